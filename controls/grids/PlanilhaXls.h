#pragma once
// A one-sheet workbook in the spreadsheet program's binary .xls format (a BIFF8 "Workbook" stream
// inside a compound file), for grids exported for people to open in their spreadsheet program.
// Numbers go as numbers; any other value as its text, cut at the format's 255 characters.

#include <QList>
#include <QString>
#include <QVariant>

// Rows of cells, the first row usually the titles. Raises Exception when the file cannot be
// written; a failed write leaves no half-written file.
void GravaPlanilhaXls(const QString& arquivo, const QString& nomeAba, const QList<QVariantList>& linhas);
