/*
 * Runs a data-lake query and turns its columns into the texts the JSON builders need. The
 * constructor opens the cursor and indexes its columns once; Valor looks names up in that index,
 * and Texto formats what Valor returns. The free functions shape NCM codes, GTINs, dates and the
 * final array.
 */
#include "modules/general/datalake/uLinhaDataLake.h"

#include <QStringList>
#include <cmath>

#include "core/connection/udmConexao.h"
#include "platform/text/Exceptions.h"

TLinhasDataLake::TLinhasDataLake(const QString& sql, const TParams& params)
    : cursor_(dmConexao->SQLConnection->OpenCursor(sql, &params)) {
    // Names are upper-cased here and again in Valor, so lookups ignore case; of two columns with
    // the same name the later one wins.
    for (int i = 0; i < cursor_->ColumnCount(); ++i)
        colunas_.insert(cursor_->Column(i).Name.toUpper(), i);
}

QVariant TLinhasDataLake::Valor(const QString& coluna) const {
    const auto i = colunas_.constFind(coluna.toUpper());
    if (i == colunas_.constEnd())
        throw Exception(QStringLiteral("Coluna não encontrada: ") + coluna);
    return cursor_->Value(*i);
}

QString TLinhasDataLake::Texto(const QString& coluna) const {
    const QVariant valor = Valor(coluna);
    if (valor.isNull())
        return QString();
    if (valor.typeId() == QMetaType::Double) {
        const double numero = valor.toDouble();
        // The bound keeps the cast within qint64 and where a double still holds whole numbers
        // exactly: 42.0 gives "42", while 2.5 falls through to the plain conversion.
        if (std::floor(numero) == numero && std::abs(numero) < 1e15)
            return QString::number(static_cast<qint64>(numero));
    }
    return valor.toString().trimmed();
}

QString CorpoDataLake(const QStringList& registros) {
    return registros.isEmpty() ? QString() : QLatin1Char('[') + registros.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString NcmDataLake(const QString& ncm) {
    if (ncm.isEmpty() || ncm == QLatin1String("99"))
        return QStringLiteral("00000000");
    // "870899901" gives "87089990", and "8708" gives "87".
    return ncm.size() >= 8 ? ncm.left(8) : ncm.left(2);
}

bool GtinValido(const QString& gtin) {
    return !gtin.isEmpty() && !gtin.contains(QLatin1String("SEM GTIN"));
}

QString DataHoraDataLake(TDateTime data) {
    return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), data) + QLatin1Char('Z');
}
