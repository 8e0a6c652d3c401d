/*
 * Turns the text of a declared column type into a field type, precision, scale and, for text
 * columns, a size. The text is first cut into name, precision and scale by one forward scan, then
 * the upper-cased name picks the field type through an ordered chain of tests. The pieces are
 * views into the caller's string, so nothing is copied until the name is upper-cased. A text that
 * does not fit the grammar, or a name the chain does not know, gives false.
 */
#include "platform/sql/DeclaredType.h"

namespace {

// The blanks a type text may hold: ASCII white space only.
bool IsBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

bool IsDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsNameLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

// "NAME [( PRECISION [{, | blank} SCALE] [CHAR | BYTE] )]": the name is ASCII letters, digits, '_'
// and spaces, with no space after a digit ("DOUBLE PRECISION", "VARCHAR2"); the scale may be
// negative. Read once per column of a prepared statement, so kept to a plain scan.
struct TTypeParts {
    // Views into the scanned text, valid only as long as that string; an empty Precision or Scale
    // means the part was not written.
    QStringView Name;
    QStringView Precision;
    QStringView Scale;
};

// "NUMBER(15,2)" gives NUMBER, 15 and 2; "VARCHAR2(60 CHAR)" gives VARCHAR2 and 60 with no scale.
// On false, parts may already be partly filled.
bool SplitTypeText(QStringView text, TTypeParts& parts) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i]))
            ++i;
    };
    const auto digitsFrom = [&](qsizetype from) {
        qsizetype end = from;
        while (end < n && IsDigit(text[end]))
            ++end;
        return end;
    };

    skipBlanks();
    const qsizetype nameStart = i;
    qsizetype nameEnd = i;
    bool digitSeen = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // Only a plain space can continue a name; a tab or line break ends it.
        if (c == QLatin1Char(' ')) {
            if (digitSeen)
                break;
            continue;
        }
        if (IsDigit(c)) {
            digitSeen = true;
        } else if (!IsNameLetter(c)) {
            break;
        }
        // Moves only on name characters, so in "NUMBER (5)" the space before the bracket stays out
        // of the name.
        nameEnd = i + 1;
    }
    parts.Name = text.mid(nameStart, nameEnd - nameStart);
    i = nameEnd;
    skipBlanks();
    if (i < n && text[i] == QLatin1Char('(')) {
        ++i;
        skipBlanks();
        const qsizetype precisionEnd = digitsFrom(i);
        if (precisionEnd == i)
            return false;
        parts.Precision = text.mid(i, precisionEnd - i);
        i = precisionEnd;
        skipBlanks();
        const bool blankAfter = i > precisionEnd;
        const bool comma = i < n && text[i] == QLatin1Char(',');
        if (comma || blankAfter) {
            // After a blank without a comma the scan looks ahead with j and leaves i alone: in "60
            // CHAR" no digits follow, and the unit must still be readable from i.
            qsizetype j = comma ? i + 1 : i;
            while (j < n && IsBlank(text[j]))
                ++j;
            const qsizetype signEnd = j < n && text[j] == QLatin1Char('-') ? j + 1 : j;
            const qsizetype scaleEnd = digitsFrom(signEnd);
            if (scaleEnd > signEnd) {
                // The view starts at the sign, so "-2" converts to a negative scale.
                parts.Scale = text.mid(j, scaleEnd - j);
                i = scaleEnd;
                skipBlanks();
            } else if (comma) {
                return false;
            }
        }
        for (const char* unit : {"CHAR", "BYTE"}) {
            if (text.mid(i, 4).compare(QLatin1String(unit), Qt::CaseInsensitive) == 0) {
                i += 4;
                break;
            }
        }
        skipBlanks();
        if (i >= n || text[i] != QLatin1Char(')'))
            return false;
        ++i;
    }
    skipBlanks();
    // Anything left after the closing bracket makes the text unreadable as a type.
    return i == n;
}

}  // namespace

// NUMBER with decimals or without precision reads as ftFloat, as the Oracle connection does
// with BCD switched off ("EnableBCD=False").
bool ColumnFromDeclaredType(const QString& declared, TSQLColumnInfo& column, bool* hasPrecisionOut) {
    TTypeParts parts;
    if (!SplitTypeText(declared, parts))
        return false;
    const QString type = parts.Name.toString().toUpper();
    // Kept apart from the number, because an absent precision also converts to 0.
    const bool hasPrecision = !parts.Precision.isEmpty();
    const int precision = parts.Precision.toInt();
    const int scale = parts.Scale.toInt();
    if (hasPrecisionOut != nullptr)
        *hasPrecisionOut = hasPrecision;
    // Written before the name is recognised, so column can be changed even when the result is
    // false.
    column.Precision = precision;
    column.Scale = scale;
    if (type.contains(QLatin1String("CHAR")) || type == QLatin1String("STRING")) {
        column.DataType = ftString;
        column.Size = hasPrecision ? precision : TextExpressionSize;
    } else if (type == QLatin1String("NUMBER") || type == QLatin1String("NUMERIC") ||
               type == QLatin1String("DECIMAL")) {
        // Nine digits reach 999999999 and fit 32 bits; ten can pass 2147483647, so NUMBER(10)
        // becomes ftLargeint. A negative scale, like a positive one, gives ftFloat.
        if (hasPrecision && scale == 0) {
            column.DataType = precision <= 9 ? ftInteger : ftLargeint;
        } else {
            column.DataType = ftFloat;
        }
    } else if (type.startsWith(QLatin1String("INT")) || type == QLatin1String("SMALLINT")) {
        column.DataType =
            type == QLatin1String("INTEGER") || type == QLatin1String("INT") ? ftInteger : ftLargeint;
    } else if (type == QLatin1String("BIGINT")) {
        column.DataType = ftLargeint;
    } else if (type == QLatin1String("FLOAT") || type == QLatin1String("REAL") ||
               type.startsWith(QLatin1String("DOUBLE")) || type.startsWith(QLatin1String("BINARY_"))) {
        column.DataType = ftFloat;
    } else if (type == QLatin1String("DATE") || type == QLatin1String("DATETIME")) {
        column.DataType = ftDateTime;
    } else if (type.startsWith(QLatin1String("TIMESTAMP"))) {
        column.DataType = ftTimeStamp;
    } else if (type == QLatin1String("CLOB") || type == QLatin1String("NCLOB") ||
               type == QLatin1String("TEXT") || type == QLatin1String("LONG")) {
        // LONG is matched whole, which lets "LONG RAW" fall through to the binary branch below.
        column.DataType = ftMemo;
    } else if (type == QLatin1String("BLOB") || type.contains(QLatin1String("RAW"))) {
        column.DataType = ftBlob;
    } else {
        return false;
    }
    return true;
}
