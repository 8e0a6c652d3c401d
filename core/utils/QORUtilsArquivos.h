#pragma once
// The helper library's dealings with the operating system: text logs, surplus-file clean-up,
// starting a program and waiting for it, and the process's own file and memory.

#include <QString>
#include <QStringList>

// Appends the lines at the file's end in one write, made if missing; a file whose last line lacks its
// break gets it first, as a rewrite would. False when the file cannot be opened or written whole.
// The last file appended to stays open for the next lines while its path still leads to it.
bool AcrescentaLinhas(const QString& Arquivo, const QStringList& Linhas);

// The lines as the file takes them: UTF-8, each ending in its break. Lines written long after they
// were made are best converted at once, while their text is still in the processor's caches.
QByteArray LinhasDoArquivo(const QStringList& Linhas);

// The same append, of lines made by LinhasDoArquivo.
bool AcrescentaLinhas(const QString& Arquivo, const QByteArray& Linhas);

// Appends "[date] [time] : Texto" as one line to the file; returns "NULL".
QString GravaLogArquivo(const QString& Arquivo, const QString& Texto);

// Appends "yyyy/mm/dd - hh:nn:ss:zzz : " + Rotulo + Texto as one line. A file grown past 500000
// bytes is renamed to "Log" + the time ("yyyymmddhhnnsszzz") + ".txt" in its folder, so that the
// next line starts a new file. Never raises: a log that cannot be written is reported as a warning.
void GravaLogRotativo(const QString& Arquivo, const QString& Rotulo, const QString& Texto);

// Deletes the first entries matching Mascara (a folder and a wildcard name, such as
// "OSTemp*.pdf") beyond Maximo, in name order.
void LimpaArquivosExcedentes(const QString& Mascara, int Maximo);

// Starts Programa with its arguments (no shell reads them) and waits for it at most one hour.
// Returns 0, or the system error code when it cannot start (2 for a program that does not exist).
int ExecutaEAguarda(const QString& Programa, const QStringList& Argumentos);

// Gives the process's unused heap back to the system, then lets pending events through.
void LiberaMemoria();

// The process's resident memory in KB; 0 when the system cannot tell.
int MemoriaUsadaKB();

// The full path of the running program.
QString NomeModulo();
