#pragma once
// Matching a code against a stored comma list.

#include <QString>

// Whether Campo is an item of lista. Items are separated by a comma and one blank (the character
// after each comma is skipped), single quotes are ignored, and the comparison is exact.
bool EncontrouCampo(const QString& lista, const QString& Campo);
// "S" when EncontrouCampo finds Campo in lista, else "N".
QString EncontrouCampoSN(const QString& lista, const QString& Campo);
