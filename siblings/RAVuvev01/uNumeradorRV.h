#pragma once
// Counters of GER_NUMERADOR: the next value of a named counter, handed out once across every
// connection on the database.

#include <QString>

class TSQLConnection;

namespace RV {

// Draws inside the transaction open on the connection, or in one of its own when none is.
int ProximoNumero(TSQLConnection& conexao, int empresa, int revenda, const QString& tabela,
                  const QString& campo, int incremento);

}  // namespace RV
