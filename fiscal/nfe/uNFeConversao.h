#pragma once
// Conversion rules of the NF-e readers: element texts to integers, numbers and dates with the
// layout's own notation ("." decimals, year-month-day dates), independent of the process-wide
// format settings and never raising.

#include <QString>
#include <string_view>

#include "platform/datetime/DateTime.h"

namespace NFeConversao {

// Decimal digits with optional leading blanks and sign, 32-bit range; anything else gives Padrao.
int Inteiro(const QString& texto, int Padrao = 0);
// The same for a text in UTF-8.
int Inteiro(std::string_view texto, int Padrao = 0);
// True and Valor set when the text is such an integer.
bool TentaInteiro(const QString& texto, int& Valor);
bool TentaInteiro(std::string_view texto, int& Valor);
// Decimal number with "." and optional exponent, blanks around allowed; otherwise 0.
double Real(const QString& texto);
// The same for a text in UTF-8.
double Real(std::string_view texto);
// The whole text a date year-month-day with "-"; otherwise 0.
TDateTime Data(const QString& texto);
// The same for a text in UTF-8.
TDateTime Data(std::string_view texto);
// A date and, after it, an optional time of day; what follows the time (a zone) is ignored and
// not applied; a text with only a time gives that time on day 0; otherwise 0.
TDateTime DataHora(const QString& texto);
// The same for a text in UTF-8.
TDateTime DataHora(std::string_view texto);
// The zone offset of an ISO date-time in whole hours ("-03:00" gives -3); false when the text
// carries none, or one of hours and minutes the model's whole hours cannot hold.
bool Fuso(const QString& texto, int& Horas);
// The same for a text in UTF-8.
bool Fuso(std::string_view texto, int& Horas);
// dhRecbto of a protocol ("yyyy-mm-ddThh:nn:ss" and a zone) taken by character positions; Padrao
// when the pieces do not form a date and time.
TDateTime DataHoraRecebimento(const QString& texto, TDateTime Padrao);
// The same for a text in UTF-8.
TDateTime DataHoraRecebimento(std::string_view texto, TDateTime Padrao);

}  // namespace NFeConversao
