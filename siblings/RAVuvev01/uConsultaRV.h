#pragma once
// One-row reads of the library on a connection, with bound parameters.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <optional>
#include <utility>
#include <vector>

#include "platform/data/Params.h"

class TSQLConnection;

namespace RV {

// Parameter names and values of a query, in order.
using TValores = std::vector<std::pair<const char*, QVariant>>;

TParams Parametros(const TValores& valores);

// The columns of the first row, or nothing when the query gives no row.
std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, const QString& sql, const TParams& params);

// The register rows read while the program imports one invoice: it says when an invoice starts
// and ends, and in between nobody else writes them (the invoice's transaction holds the database).
// In a batch run the rows serve the run's next invoices: each is checked at its first use in an
// invoice, and read again when the connection has written a table its query reads since.
// A query is known by its text object, which must live as long as the library.
class TLeiturasDaNota {
public:
    std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, const QString& sql,
                                              const TValores& valores);
    // The next invoice of the run starts.
    void NovaNota() { ++nota_; }

private:
    struct TLeitura {
        std::optional<QVariantList> Linha;
        qint64 Versao = -1;
        qint64 Nota = 0;
    };
    QHash<QByteArray, TLeitura> leituras_;
    qint64 nota_ = 0;
};

// Through the invoice's reads when one is under way, else from the database.
std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, TLeiturasDaNota* leituras,
                                          const QString& sql, const TValores& valores);

}  // namespace RV
