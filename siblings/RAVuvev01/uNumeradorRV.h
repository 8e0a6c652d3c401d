#pragma once
// Counters of GER_NUMERADOR: the next value of a named counter, handed out once across every
// connection on the database.

#include <QString>
#include <QtGlobal>

class TSQLConnection;

namespace RV {

// Draws inside the transaction open on the connection, or in one of its own when none is. Counters
// run past 32 bits: PROXIMO_NUMERO holds 15 digits.
qint64 ProximoNumero(TSQLConnection& conexao, int empresa, int revenda, const QString& tabela,
                     const QString& campo, int incremento);

}  // namespace RV
