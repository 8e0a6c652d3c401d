/*
 * Gives QString the 1-based, clipping text routines and the number conversions that callers
 * expect. The position routines turn a 1-based index into Qt's 0-based one after checking or
 * clipping it. The integer conversions are layered: TryStrToInt64 does the parsing, TryStrToInt
 * adds the int range check, and the StrToInt and Def forms only decide what a failure becomes, an
 * EConvertError or the caller's default. Nothing here keeps state between calls.
 */
#include "platform/text/TextUtils.h"

#include <cctype>
#include <limits>

namespace {

bool IsBlankOrControl(QChar c) {
    return c.unicode() <= 32;
}

ushort AsciiUpper(ushort c) {
    return (c >= 'a' && c <= 'z') ? ushort(c - 32) : c;
}

ushort AsciiLower(ushort c) {
    return (c >= 'A' && c <= 'Z') ? ushort(c + 32) : c;
}

// Shared by StrToInt and StrToInt64 so that both raise the same text, quoting the input exactly as
// it was passed, blanks included.
[[noreturn]] void RaiseNotInteger(const QString& s) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

int Length(const QString& s) {
    return int(s.size());
}

int Pos(const QString& sub, const QString& s) {
    return PosEx(sub, s, 1);
}

// The search starts at offset - 1 and the found index is moved back by one, so an absent sub gives
// -1 + 1 = 0. PosEx("a", "banana", 3) searches from index 2, finds index 3 and returns 4.
int PosEx(const QString& sub, const QString& s, int offset) {
    if (sub.isEmpty() || offset < 1 || offset > s.size()) {
        return 0;
    }
    return int(s.indexOf(sub, offset - 1, Qt::CaseSensitive)) + 1;
}

// An index below 1 is moved to 1 without shortening count: Copy("abc", 0, 2) is "ab". A count
// reaching past the end is cut by mid.
QString Copy(const QString& s, int index, int count) {
    if (index < 1) {
        index = 1;
    }
    if (count <= 0 || index > s.size()) {
        return QString();
    }
    return s.mid(index - 1, count);
}

QString Copy(const QString& s, int index) {
    return Copy(s, index, std::numeric_limits<int>::max());
}

// Unlike Copy and Insert, an index below 1 is not moved to 1; the text is left as it was.
void Delete(QString& s, int index, int count) {
    if (index < 1 || index > s.size() || count <= 0) {
        return;
    }
    s.remove(index - 1, count);
}

void Insert(const QString& sub, QString& s, int index) {
    if (index < 1) {
        index = 1;
    }
    // Past the end means append. Without this clip QString::insert would fill the gap with spaces.
    if (index > s.size()) {
        index = int(s.size()) + 1;
    }
    s.insert(index - 1, sub);
}

QString LeftStr(const QString& s, int count) {
    return count <= 0 ? QString() : s.left(count);
}

QString RightStr(const QString& s, int count) {
    return count <= 0 ? QString() : s.right(count);
}

QString StringOfChar(QChar c, int count) {
    return count <= 0 ? QString() : QString(count, c);
}

QString DupeString(const QString& s, int count) {
    return count <= 0 ? QString() : s.repeated(count);
}

QString Trim(const QString& s) {
    return TrimRight(TrimLeft(s));
}

QString TrimLeft(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && IsBlankOrControl(s[i])) {
        ++i;
    }
    return s.mid(i);
}

QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && IsBlankOrControl(s[n - 1])) {
        --n;
    }
    return s.left(n);
}

// Works on a copy, one code unit at a time, so the length never changes and accented letters stay
// as they are. AnsiUpperCase follows Unicode instead and may lengthen the text, as with "ß"
// becoming "SS".
QString UpperCase(const QString& s) {
    QString r = s;
    for (QChar& c : r) {
        c = QChar(AsciiUpper(c.unicode()));
    }
    return r;
}

QString LowerCase(const QString& s) {
    QString r = s;
    for (QChar& c : r) {
        c = QChar(AsciiLower(c.unicode()));
    }
    return r;
}

QString AnsiUpperCase(const QString& s) {
    return s.toUpper();
}

QString AnsiLowerCase(const QString& s) {
    return s.toLower();
}

bool SameText(const QString& a, const QString& b) {
    return CompareText(a, b) == 0;
}

// Folds only a-z before comparing, so "é" and "É" differ. The result is a difference, not just a
// sign: "abc" against "ABD" gives -1, and "ab" against "ABCD" gives the length difference, -2.
// Callers should test only its sign.
int CompareText(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(AsciiUpper(a[i].unicode())) - int(AsciiUpper(b[i].unicode()));
        if (d != 0) {
            return d;
        }
    }
    return int(a.size() - b.size());
}

// Sign reduces Qt's result to -1, 0 or 1.
int CompareStr(const QString& a, const QString& b) {
    return Sign(QString::compare(a, b, Qt::CaseSensitive));
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags) {
    // An empty pattern would be found at index 0 by the search below, putting newPattern in front
    // of the text.
    if (oldPattern.isEmpty()) {
        return s;
    }
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags & rfReplaceAll) {
        return QString(s).replace(oldPattern, newPattern, cs);
    }
    const qsizetype at = s.indexOf(oldPattern, 0, cs);
    if (at < 0) {
        return s;
    }
    return QString(s).replace(at, oldPattern.size(), newPattern);
}

QString QuotedStr(const QString& s) {
    return QLatin1Char('\'') + QString(s).replace(QLatin1String("'"), QLatin1String("''")) +
           QLatin1Char('\'');
}

// Reads from the opening quote to the first quote that is not doubled; what follows that closing
// quote is dropped. With ' as the quote, 'it''s' tail gives it's. Text that does not begin with
// the quote comes back unchanged.
QString AnsiDequotedStr(const QString& s, QChar quote) {
    if (s.isEmpty() || s[0] != quote) {
        return s;
    }
    QString text;
    qsizetype i = 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                text += quote;
                i += 2;
                continue;
            }
            break;
        }
        text += s[i];
        ++i;
    }
    return text.isEmpty() ? s : text;
}

QString IntToStr(qint64 value) {
    return QString::number(value);
}

// The cast to unsigned makes a negative value print as its 64-bit two's complement, so -1 gives
// sixteen F digits. The digits argument is a minimum width: IntToHex(255, 4) is "00FF", and longer
// results are not cut.
QString IntToHex(qint64 value, int digits) {
    QString r = QString::number(quint64(value), 16).toUpper();
    if (r.size() < digits) {
        r = QString(digits - r.size(), QLatin1Char('0')) + r;
    }
    return r;
}

// Parses in a fixed order: leading spaces, one sign, a $ or 0x prefix, then digits up to the end.
// "-$10" gives -16, while "5 " fails because trailing blanks are not skipped.
bool TryStrToInt64(const QString& s, qint64& value) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' ')) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == QLatin1Char('0') &&
               (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    const QString digits = s.mid(i);
    if (digits.isEmpty()) {
        return false;
    }
    // Each character is checked here because Qt's own conversion is more lenient, for instance
    // about surrounding whitespace. The test against 128 comes first, since isdigit and isxdigit
    // are defined only for unsigned char values and EOF.
    for (QChar c : digits) {
        const bool ok = c.unicode() < 128 &&
                        (base == 10 ? std::isdigit(c.unicode()) != 0 : std::isxdigit(c.unicode()) != 0);
        if (!ok) {
            return false;
        }
    }
    bool ok = false;
    if (base == 16) {
        // Hex digits are read as an unsigned 64-bit pattern, so sixteen F digits give -1 instead
        // of overflowing.
        const quint64 u = digits.toULongLong(&ok, 16);
        value = negative ? -qint64(u) : qint64(u);
        return ok;
    }
    // The sign is joined to the digits before converting, because -9223372036854775808 has no
    // positive counterpart in qint64.
    value = (negative ? QLatin1String("-") + digits : digits).toLongLong(&ok, 10);
    return ok;
}

// Parses at 64 bits and then narrows, so "2147483648" is refused rather than wrapped. On failure
// value keeps what it held.
bool TryStrToInt(const QString& s, int& value) {
    qint64 v = 0;
    if (!TryStrToInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return false;
    }
    value = int(v);
    return true;
}

int StrToInt(const QString& s) {
    int v = 0;
    if (!TryStrToInt(s, v)) {
        RaiseNotInteger(s);
    }
    return v;
}

qint64 StrToInt64(const QString& s) {
    qint64 v = 0;
    if (!TryStrToInt64(s, v)) {
        RaiseNotInteger(s);
    }
    return v;
}

int StrToIntDef(const QString& s, int defaultValue) {
    int v = 0;
    return TryStrToInt(s, v) ? v : defaultValue;
}

qint64 StrToInt64Def(const QString& s, qint64 defaultValue) {
    qint64 v = 0;
    return TryStrToInt64(s, v) ? v : defaultValue;
}
