#pragma once
// The SMS of the general-functions library: sending the pending message of a contact or a
// follow-up through the branch's provider, and the branch's sending interval (rules in
// VIVarevovEdivad01.h).

#include <QString>
#include <functional>

class TSQLConnection;

namespace VV {

// A warning for the user, "mtWarning#$#..."; may be empty.
using TAviso = std::function<void(const QString&)>;

// providencia 0 sends the contact's own message. Answers the outcome text.
QString EnviaSMS(TSQLConnection& conexao, int empresa, int revenda, qint64 contato, int providencia,
                 const QString& provedor, const TAviso& aviso);
int BuscaFrequenciaSMS(TSQLConnection& conexao, int empresa, int revenda);

}  // namespace VV
