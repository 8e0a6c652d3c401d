#pragma once
// One-row reads of the library on a connection, with bound parameters.

#include <QString>
#include <QVariantList>
#include <optional>

#include "platform/data/Params.h"

class TSQLConnection;

namespace RV {

// The columns of the first row, or nothing when the query gives no row.
std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, const QString& sql, const TParams& params);

}  // namespace RV
