#pragma once
// Calendar arithmetic, SQL date literals and small text tests of the utility library.

#include <QString>

#include "platform/datetime/DateTime.h"

namespace ZU {

QString DataPSql(TDateTime data, const QString& bancoDados);
QString DataHoraPSql(TDateTime dataHora, const QString& bancoDados);
int DifMes(TDateTime dataInicial, TDateTime dataFinal);
QString SomaMesAnoMes(const QString& anoMes, int meses);  // empty when the text is not "yyyymm"
int DmaPAmd(const QString& data);                         // 0 when the text is not a date
QString AmPMesAno(const QString& anoMes);                 // empty when the text is not read
int Juliano(TDateTime data);
TDateTime UltimoDiaTdt(TDateTime data);
bool IsDate(const QString& texto);
bool IsNumber(const QString& texto);
QString RetiraStrings(const QString& caracteres, const QString& texto);

}  // namespace ZU
