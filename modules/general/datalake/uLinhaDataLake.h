#pragma once
// The rows the data-lake builders read, by column name, and the JSON they write (every value
// escaped, members in their order).

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"

using TJsonDataLake = nlohmann::ordered_json;

// A forward-only query whose values are read by column name; a missing column raises.
class TLinhasDataLake {
public:
    TLinhasDataLake(const QString& sql, const TParams& params);
    bool Next() { return cursor_->Next(); }
    QVariant Valor(const QString& coluna) const;
    // Text as the dataset gives it: null empty, whole numbers without decimals, trimmed.
    QString Texto(const QString& coluna) const;
    double Numero(const QString& coluna) const { return Valor(coluna).toDouble(); }
    qint64 Inteiro(const QString& coluna) const { return Valor(coluna).toLongLong(); }
    TDateTime Data(const QString& coluna) const { return Valor(coluna).toDouble(); }

private:
    std::unique_ptr<TSQLCursor> cursor_;
    QHash<QString, int> colunas_;
};

inline std::string Utf8(const QString& texto) {
    return texto.toStdString();
}

// The JSON text of a value, characters beyond ASCII kept as they are.
inline QString TextoJson(const TJsonDataLake& json) {
    return QString::fromStdString(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// "[" + the records + "]", or empty without records.
QString CorpoDataLake(const QStringList& registros);

// The NCM of a record: empty or "99" "00000000"; eight characters or more their first eight;
// shorter their first two.
QString NcmDataLake(const QString& ncm);
// A GTIN worth sending: not empty and not "SEM GTIN".
bool GtinValido(const QString& gtin);
// A date as "yyyy-mm-ddThh:nn:ssZ".
QString DataHoraDataLake(TDateTime data);
