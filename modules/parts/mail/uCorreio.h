#pragma once
// The users' internal mail: the received and sent lists of the session's user, the states a message
// goes through on each page and the sending of a new message. The mail windows fill these and show
// what they return.

#include <QString>

#include "platform/datetime/DateTime.h"

class TClientDataSet;

enum class TPaginaCorreio { Entrada, Enviados, Lixeira };

namespace Correio {

// The first date listed: 30 days before the processing date, or every message.
TDateTime DataInicial(bool todas);
// Reopens the received set; the sent set too when asked.
void Receber(bool todas, bool enviados);
// The page's set, filtered and ordered for it (the sent set is reopened).
TClientDataSet& Pagina(TPaginaCorreio pagina, bool todas);
// "N" to "L" on the current received row; false when the database refused it (the row stays in edit).
bool MarcaLida();
// The page's transition of the current row ("E" for the recipient or the sender, "D" from the trash);
// false when the database refused it.
bool Exclui(TPaginaCorreio pagina);
// Stores one row per recipient of "Para" (logins separated by commas, each once) or none: a blank
// field or an unknown login is warned and stores nothing, a refusal of the database is reported.
// campo receives the field to correct ("Para", "Assunto" or "Mensagem") when a check refuses.
bool Envia(const QString& para, const QString& assunto, const QString& mensagem, QString& campo);

}  // namespace Correio
