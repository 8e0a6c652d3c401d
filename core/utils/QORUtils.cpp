/*
 * Passes text, date and cipher calls on to the exports of a shared library and adds three date
 * helpers. A free function fetches the single TZURuvar01 object, whose method asks for an export
 * by name, states its C signature and converts the arguments; texts come back through TSiblingText
 * and truth values as integers. The first such call binds the library, so a binding error surfaces
 * there. Of the helpers, DiaSemanaExtenso also depends on the library, through Juliano.
 */
#include "core/utils/QORUtils.h"

#include <QRegularExpression>

#include "platform/libs/SiblingLibrary.h"
#include "platform/libs/SiblingText.h"
#include "siblings/ZURuvar01/ZURuvar01.h"

TZURuvar01::TZURuvar01() : library_(TSiblingLibrary::Bind(QStringLiteral("ZURuvar01"))) {}

TZURuvar01& TZURuvar01::Instance() {
    // Made on first use, by one thread even if several arrive together. If the constructor throws,
    // the object does not count as made and the next call tries again.
    static TZURuvar01 instance;
    return instance;
}

QString TZURuvar01::DataPSql(TDateTime Data, const QString& BancoDados) {
    // The date crosses the boundary as a double, and the template arguments give the C types of
    // the inputs in order. The date comes first here, whereas the free DataPSql takes the database
    // kind first.
    return TSiblingText::Of<double, ZUTextoIn>(library_, "DLL_DataPSql", Data, SiblingTextArg(BancoDados));
}

QString TZURuvar01::DataHoraPSql(TDateTime DataHora, const QString& BancoDados) {
    return TSiblingText::Of<double, ZUTextoIn>(library_, "DLL_DataHoraPSql", DataHora,
                                               SiblingTextArg(BancoDados));
}

TDateTime TZURuvar01::SomaMes(TDateTime Data, int Meses) {
    // The call is compiled against the function type written here, so it has to agree with the
    // export in argument order, widths and return type.
    return library_.Export<double (*)(double, int32_t)>("DLL_SomaMes")(Data, Meses);
}

TDateTime TZURuvar01::SomaAno(TDateTime Data, int Anos) {
    return library_.Export<double (*)(double, int32_t)>("DLL_SomaAno")(Data, Anos);
}

int TZURuvar01::DifMes(TDateTime DataInicial, TDateTime DataFinal) {
    return library_.Export<int32_t (*)(double, double)>("DLL_DifMes")(DataInicial, DataFinal);
}

QString TZURuvar01::SomaMesAnoMes(const QString& AnoMes, int Meses) {
    return TSiblingText::Of<ZUTextoIn, int32_t>(library_, "DLL_SomaMesAnoMes", SiblingTextArg(AnoMes), Meses);
}

int TZURuvar01::DmaPAmd(const QString& Data) {
    return library_.Export<int32_t (*)(ZUTextoIn)>("DLL_DmaPAmd")(SiblingTextArg(Data));
}

QString TZURuvar01::AmPMesAno(const QString& AnoMes) {
    return TSiblingText::Of<ZUTextoIn>(library_, "DLL_AmPMesAno", SiblingTextArg(AnoMes));
}

int TZURuvar01::Ano(TDateTime Data) {
    return library_.Export<int32_t (*)(double)>("DLL_Ano")(Data);
}

int TZURuvar01::Mes(TDateTime Data) {
    return library_.Export<int32_t (*)(double)>("DLL_Mes")(Data);
}

QString TZURuvar01::StrAno4(TDateTime Data) {
    return TSiblingText::Of<double>(library_, "DLL_StrAno4", Data);
}

int TZURuvar01::Juliano(TDateTime Data) {
    return library_.Export<int32_t (*)(double)>("DLL_Juliano")(Data);
}

TDateTime TZURuvar01::PrimeiroDiaTdt(TDateTime Data) {
    return library_.Export<double (*)(double)>("DLL_PrimeiroDiaTdt")(Data);
}

TDateTime TZURuvar01::UltimoDiaTdt(TDateTime Data) {
    return library_.Export<double (*)(double)>("DLL_UltimoDiaTdt")(Data);
}

bool TZURuvar01::IsDate(const QString& Texto) {
    // The export answers with an integer; anything other than 0 counts as true.
    return library_.Export<int32_t (*)(ZUTextoIn)>("DLL_IsDate")(SiblingTextArg(Texto)) != 0;
}

bool TZURuvar01::IsNumber(const QString& Texto) {
    return library_.Export<int32_t (*)(ZUTextoIn)>("DLL_IsNumber")(SiblingTextArg(Texto)) != 0;
}

int TZURuvar01::NumStr(const QString& Texto, QChar Caractere) {
    // The character travels as one UTF-16 unit, so a character that needs a surrogate pair cannot
    // be asked for.
    return library_.Export<int32_t (*)(ZUTextoIn, char16_t)>("DLL_NumStr")(SiblingTextArg(Texto),
                                                                           Caractere.unicode());
}

QString TZURuvar01::RetiraStrings(const QString& Caracteres, const QString& Texto) {
    // Both arguments have the same type, so swapping them would still compile: the characters go
    // first, the text second.
    return TSiblingText::Of<ZUTextoIn, ZUTextoIn>(library_, "DLL_RetiraStrings", SiblingTextArg(Caracteres),
                                                  SiblingTextArg(Texto));
}

void TZURuvar01::DefineDiretorioChave(const QString& Diretorio) {
    library_.Export<void (*)(ZUTextoIn)>("DLL_DefineDiretorioChave")(SiblingTextArg(Diretorio));
}

QString TZURuvar01::ArquivoChave() {
    return TSiblingText::Of<>(library_, "DLL_ArquivoChave");
}

QString TZURuvar01::Cript(const QString& Texto) {
    TSiblingText r(library_);
    // The out text serves both outcomes: with status 1 it is the result, with any other status it
    // becomes the message of the exception.
    if (library_.Export<int32_t (*)(ZUTexto*, ZUTextoIn)>("DLL_Cript")(r.Out(), SiblingTextArg(Texto)) != 1) {
        throw Exception(r.Text());
    }
    return r.Text();
}

QString TZURuvar01::DeCript(const QString& Texto) {
    TSiblingText r(library_);
    // Works like Cript, but every status other than 1 raises ECifraInvalida, a missing key file
    // included. As a subclass of Exception it is also caught by handlers for the general type.
    if (library_.Export<int32_t (*)(ZUTexto*, ZUTextoIn)>("DLL_DeCript")(r.Out(), SiblingTextArg(Texto)) !=
        1) {
        throw ECifraInvalida(r.Text());
    }
    return r.Text();
}

void DefineDiretorioChave(const QString& Diretorio) {
    TZURuvar01::Instance().DefineDiretorioChave(Diretorio);
}

QString ArquivoChave() {
    return TZURuvar01::Instance().ArquivoChave();
}

QString Cript(const QString& Texto) {
    return TZURuvar01::Instance().Cript(Texto);
}

QString DeCript(const QString& Texto) {
    return TZURuvar01::Instance().DeCript(Texto);
}

int NumStr(const QString& Texto, QChar Caractere) {
    return TZURuvar01::Instance().NumStr(Texto, Caractere);
}

QString RetiraStrings(const QString& Caracteres, const QString& Texto) {
    return TZURuvar01::Instance().RetiraStrings(Caracteres, Texto);
}

bool IsDate(const QString& Texto) {
    return TZURuvar01::Instance().IsDate(Texto);
}

bool IsNumber(const QString& Texto) {
    return TZURuvar01::Instance().IsNumber(Texto);
}

int Ano(TDateTime Data) {
    return TZURuvar01::Instance().Ano(Data);
}

int Mes(TDateTime Data) {
    return TZURuvar01::Instance().Mes(Data);
}

QString StrAno4(TDateTime Data) {
    return TZURuvar01::Instance().StrAno4(Data);
}

int Juliano(TDateTime Data) {
    return TZURuvar01::Instance().Juliano(Data);
}

TDateTime SomaMes(int Meses, TDateTime Data) {
    // The free functions SomaMes and SomaAno take the amount first and the date second; the order
    // is turned round here for the methods.
    return TZURuvar01::Instance().SomaMes(Data, Meses);
}

TDateTime SomaAno(int Anos, TDateTime Data) {
    return TZURuvar01::Instance().SomaAno(Data, Anos);
}

QString SomaMesAnoMes(const QString& AnoMes, int Meses) {
    return TZURuvar01::Instance().SomaMesAnoMes(AnoMes, Meses);
}

int DifMes(TDateTime DataInicial, TDateTime DataFinal) {
    return TZURuvar01::Instance().DifMes(DataInicial, DataFinal);
}

int DmaPAmd(const QString& Data) {
    return TZURuvar01::Instance().DmaPAmd(Data);
}

QString AmPMesAno(const QString& AnoMes) {
    return TZURuvar01::Instance().AmPMesAno(AnoMes);
}

TDateTime PrimeiroDiaTdt(TDateTime Data) {
    return TZURuvar01::Instance().PrimeiroDiaTdt(Data);
}

TDateTime UltimoDiaTdt(TDateTime Data) {
    return TZURuvar01::Instance().UltimoDiaTdt(Data);
}

// With the format "yyyy-mm-dd", "2019-03-01T10:20:30-03:00" first becomes "2019-03-01
// 10:20:30-03:00", then "2019-03-01 10:20:30", and is read as that time without any shift to
// another zone.
TDateTime ConverteDataHoraXML(const QString& Texto, const QString& FormatoData) {
    // The zone offset of NF-e date-times ("-03:00", "Z") is not part of the time as written.
    static const QRegularExpression zone(
        QStringLiteral("(\\d:\\d\\d(?::\\d\\d)?)\\s*(?:Z|[+-]\\d\\d:?\\d\\d)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString texto = Texto;
    texto.replace(QLatin1Char('T'), QLatin1Char(' ')).replace(QLatin1Char('t'), QLatin1Char(' '));
    texto.replace(zone, QStringLiteral("\\1"));
    // Declared before the two settings change and alive until the return, so it spans the parsing
    // that depends on them.
    TFormatSettingsGuard guard;
    FormatSettings().ShortDateFormat = FormatoData;
    FormatSettings().DateSeparator = QLatin1Char('-');
    TDateTime value = 0;
    return TryStrToDateTime(texto, value) ? value : Now();
}

TDateTime PrimeiroDiaMes(TDateTime Data) {
    // Rebuilt from year and month, so the time of day is dropped: 17 March 2019 at 15:00 gives 1
    // March 2019 at midnight.
    return EncodeDate(YearOf(Data), MonthOf(Data), 1);
}

QString DiaSemanaExtenso(int Idioma, TDateTime Data) {
    // Both lists start with Saturday because the remainder used as index is 0 on that day; a
    // remainder of 1 picks "Domingo". Their order must not change.
    static const char* const portugues[] = {"Sábado", "Domingo", "Segunda", "Terça",
                                            "Quarta", "Quinta",  "Sexta"};
    static const char* const espanhol[] = {"Sábado",    "Domingo", "Lunes",  "Martes",
                                           "Miércoles", "Jueves",  "Viernes"};
    // The index stays within 0 to 6 for day numbers from 0 up; in C++ the remainder of a negative
    // number is not positive. The library is called before the language is looked at, so even an
    // unknown language needs it.
    const int r = Juliano(Data) % 7;
    if (Idioma == 1) {
        return QString::fromUtf8(portugues[r]);
    }
    if (Idioma == 2) {
        return QString::fromUtf8(espanhol[r]);
    }
    return QString();
}
