#pragma once
// Working days counted from a branch's calendar: a month, a period or one date. A full working day
// counts 1, a day worked in one turn counts the branch's half-turn value, any other day nothing.

#include <QString>

#include "platform/datetime/DateTime.h"

class TJSONCallback;

namespace uGeralCalendario {

// The month of a company and branch; a month without calendar is told through the callback as
// "[Erro 2043]" naming the branch as sEmpRev, and counts 0.
double DiasUteisMes(int Empresa, int Revenda, const QString& sEmpRev, int Mes, int Ano,
                    TJSONCallback* cbPfMensagem);
// From DataIni to DataFim inclusive in the session's branch; 0 when a month it touches has no
// calendar.
double DiasUteisPeriodo(TDateTime DataIni, TDateTime DataFim);
// One date of the session's branch; 0 without a row.
double DiasUteisData(TDateTime DataRef);

}  // namespace uGeralCalendario
