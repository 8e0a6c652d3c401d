#pragma once
// One-value queries given as text, and the customer look-ups of the registration: another holder
// already using an e-mail or a phone, and a customer's name.

#include <QString>

// The first column of the first row of a single select (or with) statement; empty, or -1, for any
// other text (nothing runs then) and for a blank value.
QString SelQueryStr(const QString& pCmd);
int SelQueryInt(const QString& pCmd);
// Name of a holder customer other than CodCli using the e-mail (home first, then work); empty when none.
QString Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli);
// Name of a holder customer other than CodCli with that phone (then that mobile); a number that is
// not numeric finds nothing.
QString Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                          const QString& celular, int CodCli);
QString BuscaNomeCliente(int Cliente);
