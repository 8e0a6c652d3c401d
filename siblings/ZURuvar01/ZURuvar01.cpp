// The exported C functions: thin conversions between the C ABI and the library's units.
// No exception crosses the boundary.

#include "siblings/ZURuvar01/ZURuvar01.h"

#include "platform/datetime/DateTime.h"
#include "siblings/SiblingExports.h"
#include "siblings/ZURuvar01/uCifraZU.h"
#include "siblings/ZURuvar01/uDatasZU.h"

using SB::GuardedResult;
using SB::In;
using SB::Safe;

extern "C" {

void DLL_Libera(ZUTexto* texto) {
    SB::Libera(texto);
}

// The argument is converted inside the lambda, so a failure there is caught by the guard as well.
// The other text exports follow the same pattern.
void DLL_DataPSql(ZUTexto* resultado, double data, ZUTextoIn bancoDados) {
    GuardedResult(resultado, [&] { return ZU::DataPSql(data, In(bancoDados)); });
}

void DLL_DataHoraPSql(ZUTexto* resultado, double dataHora, ZUTextoIn bancoDados) {
    GuardedResult(resultado, [&] { return ZU::DataHoraPSql(dataHora, In(bancoDados)); });
}

double DLL_SomaMes(double data, int32_t meses) {
    return Safe(data, [&] { return IncMonth(data, meses); });
}

double DLL_SomaAno(double data, int32_t anos) {
    // Years are added as months: 2 becomes 24, and a negative count goes back in time.
    return Safe(data, [&] { return IncMonth(data, anos * 12); });
}

// Runs without a guard, so ZU::DifMes must not let an exception out; the same holds for the other
// exports here that call straight through.
int32_t DLL_DifMes(double dataInicial, double dataFinal) {
    return ZU::DifMes(dataInicial, dataFinal);
}

void DLL_SomaMesAnoMes(ZUTexto* resultado, ZUTextoIn anoMes, int32_t meses) {
    GuardedResult(resultado, [&] { return ZU::SomaMesAnoMes(In(anoMes), meses); });
}

int32_t DLL_DmaPAmd(ZUTextoIn data) {
    return ZU::DmaPAmd(In(data));
}

void DLL_AmPMesAno(ZUTexto* resultado, ZUTextoIn anoMes) {
    GuardedResult(resultado, [&] { return ZU::AmPMesAno(In(anoMes)); });
}

int32_t DLL_Ano(double data) {
    return YearOf(data);
}

int32_t DLL_Mes(double data) {
    return MonthOf(data);
}

void DLL_StrAno4(ZUTexto* resultado, double data) {
    // Pads with zeros to four digits: the year 987 gives "0987".
    GuardedResult(resultado, [&] { return QStringLiteral("%1").arg(YearOf(data), 4, 10, QLatin1Char('0')); });
}

int32_t DLL_Juliano(double data) {
    return ZU::Juliano(data);
}

double DLL_PrimeiroDiaTdt(double data) {
    return Safe(data, [&] { return StartOfTheMonth(data); });
}

double DLL_UltimoDiaTdt(double data) {
    return Safe(data, [&] { return ZU::UltimoDiaTdt(data); });
}

int32_t DLL_IsDate(ZUTextoIn texto) {
    return ZU::IsDate(In(texto)) ? 1 : 0;
}

int32_t DLL_IsNumber(ZUTextoIn texto) {
    return ZU::IsNumber(In(texto)) ? 1 : 0;
}

// Counts one UTF-16 code unit, case-sensitively: '.' in "1.234.567" gives 2. A character that
// needs a surrogate pair cannot be counted.
int32_t DLL_NumStr(ZUTextoIn texto, char16_t caractere) {
    return int32_t(In(texto).count(QChar(caractere)));
}

void DLL_RetiraStrings(ZUTexto* resultado, ZUTextoIn caracteres, ZUTextoIn texto) {
    GuardedResult(resultado, [&] { return ZU::RetiraStrings(In(caracteres), In(texto)); });
}

// Must be called before the first non-empty text is enciphered or deciphered. The setting is
// shared by all callers in the process, and naming another folder drops the key already loaded.
void DLL_DefineDiretorioChave(ZUTextoIn diretorio) {
    ZU::DefineDiretorioChave(In(diretorio));
}

// Only composes the path; it neither looks for the file nor creates it.
void DLL_ArquivoChave(ZUTexto* resultado) {
    GuardedResult(resultado, [] { return ZU::ArquivoChave(); });
}

// The returned flag tells how to read resultado: as cipher text on 1, as the reason of the failure
// on 0.
int32_t DLL_Cript(ZUTexto* resultado, ZUTextoIn texto) {
    return GuardedResult(resultado, [&] { return ZU::Cript(In(texto)); });
}

int32_t DLL_DeCript(ZUTexto* resultado, ZUTextoIn texto) {
    return GuardedResult(resultado, [&] { return ZU::DeCript(In(texto)); });
}

}  // extern "C"
