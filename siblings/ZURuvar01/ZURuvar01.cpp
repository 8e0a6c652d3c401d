// The exported C functions: thin conversions between the C ABI and the library's units.
// No exception crosses the boundary.

#include "siblings/ZURuvar01/ZURuvar01.h"

#include <cstdlib>
#include <cstring>

#include "platform/datetime/DateTime.h"
#include "siblings/ZURuvar01/uCifraZU.h"
#include "siblings/ZURuvar01/uDatasZU.h"

namespace {

QString In(ZUTextoIn texto) {
    if (texto.Dados == nullptr || texto.Tamanho <= 0) {
        return QString();
    }
    return QString(reinterpret_cast<const QChar*>(texto.Dados), texto.Tamanho);
}

void Out(ZUTexto* resultado, const QString& texto) {
    if (resultado == nullptr) {
        return;
    }
    resultado->Tamanho = int32_t(texto.size());
    resultado->Dados = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * (texto.size() + 1)));
    if (resultado->Dados == nullptr) {
        resultado->Tamanho = 0;
        return;
    }
    std::memcpy(resultado->Dados, texto.utf16(), sizeof(char16_t) * (texto.size() + 1));
}

template <typename Body>
int32_t Guarded(ZUTexto* resultado, Body body) {
    try {
        Out(resultado, body());
        return 1;
    } catch (const std::exception& e) {
        Out(resultado, QString::fromUtf8(e.what()));
        return 0;
    }
}

template <typename T, typename Body>
T Safe(T fallback, Body body) {
    try {
        return body();
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

extern "C" {

void DLL_Libera(ZUTexto* texto) {
    if (texto != nullptr) {
        std::free(texto->Dados);
        texto->Dados = nullptr;
        texto->Tamanho = 0;
    }
}

void DLL_DataPSql(ZUTexto* resultado, double data, ZUTextoIn bancoDados) {
    Guarded(resultado, [&] { return ZU::DataPSql(data, In(bancoDados)); });
}

void DLL_DataHoraPSql(ZUTexto* resultado, double dataHora, ZUTextoIn bancoDados) {
    Guarded(resultado, [&] { return ZU::DataHoraPSql(dataHora, In(bancoDados)); });
}

double DLL_SomaMes(double data, int32_t meses) {
    return Safe(data, [&] { return IncMonth(data, meses); });
}

double DLL_SomaAno(double data, int32_t anos) {
    return Safe(data, [&] { return IncMonth(data, anos * 12); });
}

int32_t DLL_DifMes(double dataInicial, double dataFinal) {
    return ZU::DifMes(dataInicial, dataFinal);
}

void DLL_SomaMesAnoMes(ZUTexto* resultado, ZUTextoIn anoMes, int32_t meses) {
    Guarded(resultado, [&] { return ZU::SomaMesAnoMes(In(anoMes), meses); });
}

int32_t DLL_DmaPAmd(ZUTextoIn data) {
    return ZU::DmaPAmd(In(data));
}

void DLL_AmPMesAno(ZUTexto* resultado, ZUTextoIn anoMes) {
    Guarded(resultado, [&] { return ZU::AmPMesAno(In(anoMes)); });
}

int32_t DLL_Ano(double data) {
    return YearOf(data);
}

int32_t DLL_Mes(double data) {
    return MonthOf(data);
}

void DLL_StrAno4(ZUTexto* resultado, double data) {
    Guarded(resultado, [&] { return QStringLiteral("%1").arg(YearOf(data), 4, 10, QLatin1Char('0')); });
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

int32_t DLL_NumStr(ZUTextoIn texto, char16_t caractere) {
    return int32_t(In(texto).count(QChar(caractere)));
}

void DLL_RetiraStrings(ZUTexto* resultado, ZUTextoIn caracteres, ZUTextoIn texto) {
    Guarded(resultado, [&] { return ZU::RetiraStrings(In(caracteres), In(texto)); });
}

void DLL_DefineDiretorioChave(ZUTextoIn diretorio) {
    ZU::DefineDiretorioChave(In(diretorio));
}

int32_t DLL_Cript(ZUTexto* resultado, ZUTextoIn texto) {
    return Guarded(resultado, [&] { return ZU::Cript(In(texto)); });
}

int32_t DLL_DeCript(ZUTexto* resultado, ZUTextoIn texto) {
    return Guarded(resultado, [&] { return ZU::DeCript(In(texto)); });
}

}  // extern "C"
