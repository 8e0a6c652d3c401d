#pragma once
// Text files for the desktop's other programs: lines end with CR LF and characters are written in
// the Windows-1252 code page ("?" for what it cannot hold).

#include <QByteArray>
#include <QString>
#include <QStringList>

QByteArray TextoAnsi(const QString& texto);
QString TextoDeAnsi(const QByteArray& bytes);
// Each line followed by CR LF; the file system's error, empty when written.
QString GravaLinhasAnsi(const QString& caminho, const QStringList& linhas);
