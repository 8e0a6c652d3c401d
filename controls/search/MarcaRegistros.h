#pragma once
// The check field "Sel" of the search dialogs' result rows, set from a list of keys or on chosen rows.

#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;

// The name of the check field.
inline const QString kCampoSel = QStringLiteral("Sel");

// Ticks the rows whose key fields, points removed, equal one record of the list: records split
// on ",", values on ".", double and single quotes dropped ("1.2,1.3").
void MarcaRegistrosDaLista(TDataSet& dados, const QStringList& camposChave, const QString& lista);
// Sets the check of the rows given by number (from 1), in that order; the first row is current after.
void MarcaLinhas(TDataSet& dados, const QList<int>& linhas, bool valor);
