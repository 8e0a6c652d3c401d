#include "platform/sql/DeclaredType.h"

#include <QRegularExpression>

// NUMBER with decimals or without precision reads as ftFloat, as the Oracle connection does
// with BCD switched off ("EnableBCD=False").
bool ColumnFromDeclaredType(const QString& declared, TSQLColumnInfo& column, bool* hasPrecisionOut) {
    static const QRegularExpression shape(
        QStringLiteral(
            R"(^\s*([A-Z_ ]*?[A-Z_0-9]*)\s*(?:\(\s*(\d+)\s*(?:(?:,|\s)\s*(-?\d+)\s*)?(?:CHAR|BYTE)?\s*\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(declared);
    if (!match.hasMatch())
        return false;
    const QString type = match.captured(1).trimmed().toUpper();
    const bool hasPrecision = !match.captured(2).isEmpty();
    const int precision = match.captured(2).toInt();
    const int scale = match.captured(3).toInt();
    if (hasPrecisionOut != nullptr)
        *hasPrecisionOut = hasPrecision;
    column.Precision = precision;
    column.Scale = scale;
    if (type.contains(QLatin1String("CHAR")) || type == QLatin1String("STRING")) {
        column.DataType = ftString;
        column.Size = hasPrecision ? precision : TextExpressionSize;
    } else if (type == QLatin1String("NUMBER") || type == QLatin1String("NUMERIC") ||
               type == QLatin1String("DECIMAL")) {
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
        column.DataType = ftMemo;
    } else if (type == QLatin1String("BLOB") || type.contains(QLatin1String("RAW"))) {
        column.DataType = ftBlob;
    } else {
        return false;
    }
    return true;
}
