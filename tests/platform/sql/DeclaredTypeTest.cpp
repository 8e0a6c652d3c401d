/*
 * Feeds a table of declared column type texts to ColumnFromDeclaredType and compares what it reads
 * with the expected field type, size, precision and scale. A row holds either a text that must be
 * recognised, with the values it must yield, or one that must be rejected. A single test walks the
 * table, with a fresh column and flag for each row, so nothing read from one text can leak into
 * the next.
 */
#include <gtest/gtest.h>

#include "platform/sql/DeclaredType.h"

namespace {

// Rows are filled by position, so the field order matters. The defaults are expectations too:
// {"INTEGER", true, ftInteger} also requires size, precision and scale 0 and no precision
// reported.
struct TDeclaredCase {
    const char* Declared;
    bool Known;
    TFieldType Type = ftUnknown;
    int Size = 0;
    // The first number in the parentheses, for texts as well: VARCHAR2(60) gives both Size 60 and
    // Precision 60, while NUMBER(9) leaves Size at 0.
    int Precision = 0;
    // May be negative: NUMBER(5,-2) gives -2. A scale other than 0 makes the number ftFloat; with
    // scale 0, NUMBER(9) is ftInteger and NUMBER(010) already ftLargeint.
    int Scale = 0;
    // Separates a length that was written from one that was not: VARCHAR2(99999999999) reports
    // true although its precision reads as 0, NUMBER reports false.
    bool HasPrecision = false;
};

// The type texts the schema writes, their spellings (case, blanks, CHAR/BYTE lengths) and the
// texts that are no type at all.
const TDeclaredCase kCases[] = {
    {"VARCHAR2(60)", true, ftString, 60, 60, 0, true},
    {"varchar2( 60 char )", true, ftString, 60, 60, 0, true},
    {"VARCHAR2(60 BYTE)", true, ftString, 60, 60, 0, true},
    {"varchar2(10char)", true, ftString, 10, 10, 0, true},
    {"CHAR(2)", true, ftString, 2, 2, 0, true},
    {"NVARCHAR2(10)", true, ftString, 10, 10, 0, true},
    {"VARCHAR2", true, ftString, TextExpressionSize, 0, 0, false},
    {"STRING", true, ftString, TextExpressionSize, 0, 0, false},
    {"VARCHAR 5", true, ftString, TextExpressionSize, 0, 0, false},
    {"VARCHAR2(99999999999)", true, ftString, 0, 0, 0, true},
    {"NUMBER(9)", true, ftInteger, 0, 9, 0, true},
    {"NUMBER(010)", true, ftLargeint, 0, 10, 0, true},
    {"NUMBER(12,0)", true, ftLargeint, 0, 12, 0, true},
    {"\tnumber ( 12 , 0 ) \n", true, ftLargeint, 0, 12, 0, true},
    {"NUMBER(15,2)", true, ftFloat, 0, 15, 2, true},
    {"NUMBER(15 2)", true, ftFloat, 0, 15, 2, true},
    {"NUMBER(5,-2)", true, ftFloat, 0, 5, -2, true},
    {"NUMBER(5 -2)", true, ftFloat, 0, 5, -2, true},
    {"NUMBER(15,2 BYTE)", true, ftFloat, 0, 15, 2, true},
    {"NUMBER", true, ftFloat, 0, 0, 0, false},
    {"NUMBER ", true, ftFloat, 0, 0, 0, false},
    {"NUMERIC(9)", true, ftInteger, 0, 9, 0, true},
    {"DECIMAL(18,0)", true, ftLargeint, 0, 18, 0, true},
    {"DECIMAL ", true, ftFloat, 0, 0, 0, false},
    {"INTEGER", true, ftInteger},
    {"INTEGER ", true, ftInteger},
    {"int", true, ftInteger},
    {"INT8", true, ftLargeint},
    {"SMALLINT", true, ftLargeint},
    {"BIGINT", true, ftLargeint},
    {"FLOAT", true, ftFloat},
    {"REAL", true, ftFloat},
    {"DOUBLE PRECISION", true, ftFloat},
    {"BINARY_DOUBLE", true, ftFloat},
    {"DATE", true, ftDateTime},
    {" date ", true, ftDateTime},
    {"DATETIME", true, ftDateTime},
    {"TIMESTAMP", true, ftTimeStamp},
    {"TIMESTAMP(6)", true, ftTimeStamp, 0, 6, 0, true},
    {"CLOB", true, ftMemo},
    {"NCLOB", true, ftMemo},
    {"TEXT", true, ftMemo},
    {"LONG", true, ftMemo},
    {"LONG RAW", true, ftBlob},
    {"BLOB", true, ftBlob},
    {"RAW(16)", true, ftBlob, 0, 16, 0, true},
    {"", false},
    {"   ", false},
    {"(10)", false},
    {"GEOMETRY", false},
    {"NUMBER 5", false},
    {"DATE(RETROACTIVE ENTRY)", false},
    {"NUMBER(10,)", false},
    {"NUMBER(10-2)", false},
    {"NUMBER(,2)", false},
    {"NUMBER(12,0)x", false},
    {"NUMBER(12", false},
    {"VARCHAR2(x)", false},
    {"VARCHAR2(10 CHARS)", false},
    {"A2 B", false},
    {"DOUBLE\tPRECISION", false},
    {"NUMBER(12) (3)", false},
    {"NÚMERO", false},
};

TEST(DeclaredTypeTest, EachTypeTextReadsAsItsFieldType) {
    for (const TDeclaredCase& expected : kCases) {
        SCOPED_TRACE(expected.Declared);
        TSQLColumnInfo column;
        bool hasPrecision = false;
        // A wrong answer here ends the whole test, so the rows after it go unchecked; the EXPECT
        // lines below let the loop go on.
        ASSERT_EQ(ColumnFromDeclaredType(QString::fromUtf8(expected.Declared), column, &hasPrecision),
                  expected.Known);
        // For a rejected text only the return value counts; what the column holds then is not
        // checked.
        if (!expected.Known)
            continue;
        EXPECT_EQ(column.DataType, expected.Type);
        EXPECT_EQ(column.Size, expected.Size);
        EXPECT_EQ(column.Precision, expected.Precision);
        EXPECT_EQ(column.Scale, expected.Scale);
        EXPECT_EQ(hasPrecision, expected.HasPrecision);
    }
}

}  // namespace
