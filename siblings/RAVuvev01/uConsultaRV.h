#pragma once
// One-row reads of the library on a connection, with bound parameters.

#include <QString>
#include <QVariantList>
#include <deque>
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
// A query is known by its text object, which must live as long as the library.
class TLeiturasDaNota {
public:
    std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, const QString& sql,
                                              const TValores& valores);

private:
    struct TLeitura {
        const QString* Sql;
        TValores Valores;
        std::optional<QVariantList> Linha;
    };
    std::deque<TLeitura> leituras_;
};

// Through the invoice's reads when one is under way, else from the database.
std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, TLeiturasDaNota* leituras,
                                          const QString& sql, const TValores& valores);

}  // namespace RV
