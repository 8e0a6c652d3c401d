#pragma once
// Edits sized for the values they hold: a code of a known number of characters must show whole.

#include <QChar>

class QLineEdit;

// The edit's width for that many characters of the sample's width (a digit unless told; a capital
// letter for codes of letters), with its frame and margins.
int LarguraParaCaracteres(const QLineEdit& edit, int caracteres, QChar amostra = QLatin1Char('0'));
// Fixes the edit's width to that.
void LarguraEmCaracteres(QLineEdit& edit, int caracteres, QChar amostra = QLatin1Char('0'));
