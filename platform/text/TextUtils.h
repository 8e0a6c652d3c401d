#pragma once
// Text routines with the original run-time library's semantics over QString.
// Positions are 1-based; a position or count outside the text is clipped, never an error.

#include <QString>
#include <QStringList>

#include "platform/text/Exceptions.h"

enum class TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = int;
constexpr TReplaceFlags rfReplaceAll = 1;
constexpr TReplaceFlags rfIgnoreCase = 2;

int Length(const QString& s);
// Position of the first occurrence of sub in s, 0 when absent (or when sub is empty).
int Pos(const QString& sub, const QString& s);
// As Pos, starting the search at offset; 0 when offset is below 1 or past the end.
int PosEx(const QString& sub, const QString& s, int offset = 1);
QString Copy(const QString& s, int index, int count);
QString Copy(const QString& s, int index);  // to the end
void Delete(QString& s, int index, int count);
void Insert(const QString& sub, QString& s, int index);
QString LeftStr(const QString& s, int count);
QString RightStr(const QString& s, int count);
QString StringOfChar(QChar c, int count);
QString DupeString(const QString& s, int count);

// Trim removes blanks and control characters (code <= 32) at the ends.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// UpperCase/LowerCase change only A-Z/a-z; the Ansi forms change every letter.
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);
bool SameText(const QString& a, const QString& b);
int CompareText(const QString& a, const QString& b);
int CompareStr(const QString& a, const QString& b);

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags);
QString QuotedStr(const QString& s);  // 'text' with each ' doubled
QString AnsiDequotedStr(const QString& s, QChar quote);

QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);
// Accept optional blanks, sign, decimal digits or $hex; anything else raises EConvertError
// ("'x' is not a valid integer value").
int StrToInt(const QString& s);
qint64 StrToInt64(const QString& s);
int StrToIntDef(const QString& s, int defaultValue);
qint64 StrToInt64Def(const QString& s, qint64 defaultValue);
bool TryStrToInt(const QString& s, int& value);
bool TryStrToInt64(const QString& s, qint64& value);
