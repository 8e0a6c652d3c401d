#pragma once
// The helper library: calls into the utility sibling library (libZURuvar01.so) and the date helpers.
// Including it gives the companion units of texts, numbers, tax numbers and lists as well.

#include <QString>

#include "core/utils/QORUtilsDocumentos.h"
#include "core/utils/QORUtilsListas.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/utils/QORUtilsTexto.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"

class TSiblingLibrary;

// A text that the cipher cannot take back: not one of its texts, or altered, or another key.
class ECifraInvalida : public Exception {
public:
    using Exception::Exception;
};

// The utility sibling library, bound once by name from the program's folder. Binding fails with
// ELibraryError naming the missing file or export.
class TZURuvar01 {
public:
    static TZURuvar01& Instance();

    QString DataPSql(TDateTime Data, const QString& BancoDados);
    QString DataHoraPSql(TDateTime DataHora, const QString& BancoDados);
    TDateTime SomaMes(TDateTime Data, int Meses);
    TDateTime SomaAno(TDateTime Data, int Anos);
    int DifMes(TDateTime DataInicial, TDateTime DataFinal);
    QString SomaMesAnoMes(const QString& AnoMes, int Meses);
    int DmaPAmd(const QString& Data);
    QString AmPMesAno(const QString& AnoMes);
    int Ano(TDateTime Data);
    int Mes(TDateTime Data);
    QString StrAno4(TDateTime Data);
    int Juliano(TDateTime Data);
    TDateTime PrimeiroDiaTdt(TDateTime Data);
    TDateTime UltimoDiaTdt(TDateTime Data);
    bool IsDate(const QString& Texto);
    bool IsNumber(const QString& Texto);
    int NumStr(const QString& Texto, QChar Caractere);
    QString RetiraStrings(const QString& Caracteres, const QString& Texto);
    void DefineDiretorioChave(const QString& Diretorio);
    QString ArquivoChave();
    QString Cript(const QString& Texto);
    QString DeCript(const QString& Texto);

private:
    TZURuvar01();
    TSiblingLibrary& library_;
};

// Where the cipher keeps its key file "quelta.key": the server folder (beside "conexao.dat").
// The application context calls it at start-up, before the first Cript or DeCript.
void DefineDiretorioChave(const QString& Diretorio);
// The key file of the key folder. While it does not exist, Cript makes a new key (a new
// installation) and DeCript fails naming the missing file.
QString ArquivoChave();
// The suite's reversible text cipher: deterministic, so a typed password enciphered again equals
// the stored one. Cript raises Exception when the key cannot be read or made; DeCript raises
// ECifraInvalida for a text that does not authenticate. An empty text stays empty.
QString Cript(const QString& Texto);
QString DeCript(const QString& Texto);

int NumStr(const QString& Texto, QChar Caractere);
QString RetiraStrings(const QString& Caracteres, const QString& Texto);
bool IsDate(const QString& Texto);
bool IsNumber(const QString& Texto);

int Ano(TDateTime Data);
int Mes(TDateTime Data);
QString StrAno4(TDateTime Data);
// A day number whose remainder by 7 is 1 on a Sunday ... 6 on a Friday, 0 on a Saturday.
int Juliano(TDateTime Data);
TDateTime SomaMes(int Meses, TDateTime Data);
TDateTime SomaAno(int Anos, TDateTime Data);
// Year-month texts are "yyyymm".
QString SomaMesAnoMes(const QString& AnoMes, int Meses);
int DifMes(TDateTime DataInicial, TDateTime DataFinal);
int DmaPAmd(const QString& Data);
QString AmPMesAno(const QString& AnoMes);
TDateTime PrimeiroDiaTdt(TDateTime Data);
TDateTime UltimoDiaTdt(TDateTime Data);

// Reads an NF-e date-time ("2019-03-01T10:20:30", also with a zone suffix such as "-03:00" or
// "Z", which is dropped: the time is taken as written) with the given short date format and "-"
// as date separator; the current date-time when the text cannot be read.
TDateTime ConverteDataHoraXML(const QString& Texto, const QString& FormatoData);
TDateTime PrimeiroDiaMes(TDateTime Data);
// Idioma 1 Portuguese, 2 Spanish; empty for any other language.
QString DiaSemanaExtenso(int Idioma, TDateTime Data);
