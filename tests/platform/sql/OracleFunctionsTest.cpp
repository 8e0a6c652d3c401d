/*
 * Runs Oracle SQL expressions against the test database and checks that they give Oracle's
 * answers. Two tables hold one expression and its expected text per row; Check wraps each
 * expression in a SELECT ... FROM DUAL and compares the text that Scalar returns. What a lone
 * expression can't show has tests of its own: a date column, the clock, aggregation over several
 * rows, and arguments that must raise ESQLError. The last test needs no database and compares
 * OracleRound directly with a plain scaling formula.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SqlTestHelpers.h"
#include "platform/sql/OracleFunctions.h"
#include "support/TestDatabase.h"

namespace {

// Sql is a bare expression, not a whole statement, since Check adds the SELECT around it. Expected
// is UTF-8 text, in which <null> stands for a NULL result.
struct TCase {
    const char* Sql;
    const char* Expected;
};

// 15/03/2024 (a Friday) at 13:45:30.
#define D "TO_DATE('15/03/2024 13:45:30', 'DD/MM/YYYY HH24:MI:SS')"
// The argument must be a string literal, because the macro relies on adjacent literals being
// joined by the compiler. Having no time in its mask, the date stands at midnight.
#define DAY(text) "TO_DATE('" text "', 'DD/MM/YYYY')"

// Month and day names are Portuguese, hence ABR and SEX. Day 075 is 31 + 29 + 15, as 2024 is a
// leap year. Dates are day numbers, so 1/24/60*30 is thirty minutes and moves 13:45 to 14:15.
// ADD_MONTHS carries a month's last day to the last day of the target month: 30/04 becomes 31/05,
// not 30/05. MONTHS_BETWEEN gives a whole 1 for two month ends, 31/03 and 29/02, and otherwise
// counts days as parts of 31, so one day is 1/31, or 0.0323.
const TCase DateCases[] = {
    {"TO_CHAR(" D ", 'DD/MM/YYYY HH24:MI:SS')", "15/03/2024 13:45:30"},
    {"TO_CHAR(" D ", 'YYYY/MM/DD')", "2024/03/15"},
    {"TO_CHAR(" D ", 'DD-MON-YY')", "15-MAR-24"},
    {"TO_CHAR(" D ", 'dd/mm/yyyy hh:mi am')", "15/03/2024 01:45 pm"},
    {"TO_CHAR(" DAY("05/03/2024") ", 'fmDD/MM/YYYY')", "5/3/2024"},
    {"TO_CHAR(" D ", 'fmMonth \"de\" YYYY')", "Março de 2024"},
    {"TO_CHAR(" D ", 'DY D DDD Q')", "SEX 6 075 1"},
    {"TO_CHAR(TO_DATE('15/03/24', 'DD/MM/RR'), 'DD/MM/RRRR')", "15/03/2024"},
    {"TO_CHAR(TO_DATE('2024-03-15'), 'DD/MM/YYYY')", "15/03/2024"},
    {"TO_CHAR(TO_DATE('15-ABR-2024', 'DD-MON-YYYY'), 'DD/MM/YYYY')", "15/04/2024"},
    // Date arithmetic on day numbers.
    {"TO_CHAR(" DAY("31/12/2023") " + 1, 'DD/MM/YYYY')", "01/01/2024"},
    {DAY("01/03/2024") " - " DAY("01/02/2024"), "29"},
    {"TO_CHAR(" D " + (1/24/60*30), 'HH24:MI')", "14:15"},
    {"TO_CHAR(TRUNC(" D "), 'DD/MM/YYYY HH24:MI:SS')", "15/03/2024 00:00:00"},
    {"TO_CHAR(TRUNC(" D ", 'MM'), 'DD/MM/YYYY')", "01/03/2024"},
    {"TO_CHAR(TRUNC(" D ", 'YYYY'), 'DD/MM/YYYY')", "01/01/2024"},
    {"TO_CHAR(TRUNC(" D ", 'HH24'), 'HH24:MI:SS')", "13:00:00"},
    {"TO_CHAR(ADD_MONTHS(" DAY("31/01/2024") ", 1), 'DD/MM/YYYY')", "29/02/2024"},
    {"TO_CHAR(ADD_MONTHS(" DAY("30/04/2024") ", 1), 'DD/MM/YYYY')", "31/05/2024"},
    {"TO_CHAR(ADD_MONTHS(" DAY("15/01/2024") ", -2), 'DD/MM/YYYY')", "15/11/2023"},
    {"TO_CHAR(ADD_MONTHS(" D ", 1), 'DD/MM/YYYY HH24:MI')", "15/04/2024 13:45"},
    {"TO_CHAR(LAST_DAY(" DAY("15/02/2024") "), 'DD/MM/YYYY')", "29/02/2024"},
    {"MONTHS_BETWEEN(" DAY("31/03/2024") ", " DAY("29/02/2024") ")", "1"},
    {"MONTHS_BETWEEN(" DAY("15/01/2024") ", " DAY("15/03/2024") ")", "-2"},
    {"ROUND(MONTHS_BETWEEN(" DAY("16/03/2024") ", " DAY("15/03/2024") "), 4)", "0.0323"},
    {"ROUND((SYSDATE + (1/24/60*30) - SYSDATE) * 1440)", "30"},
    {"TO_DATE(NULL, 'DD/MM/YYYY')", "<null>"},
};

// An empty text counts as NULL, so NVL('', 'vazio') takes the fallback and LPAD('x', 0) gives
// <null>. A negative start makes INSTR search backwards: in 'abcabc' the second b from the end is
// at 2. A numeric mask keeps one place for the sign, so '999' is four wide: -5 becomes two blanks
// and -5, and 12345, which doesn't fit, becomes four # signs. TO_CHAR writes a decimal comma and
// no leading zero (,5), while a number returned as such reads 0.25. The closing LIKE case holds
// matching to be case-sensitive.
const TCase ValueCases[] = {
    {"NVL(NULL, 'x')", "x"},
    {"NVL('a', 'x')", "a"},
    {"NVL('', 'vazio')", "vazio"},
    {"NVL2(NULL, 'a', 'b')", "b"},
    {"NVL2(0, 'a', 'b')", "a"},
    {"DECODE(2, 1, 'um', 2, 'dois', 'outro')", "dois"},
    {"DECODE(3, 1, 'um', 'outro')", "outro"},
    {"DECODE(5, 1, 'um')", "<null>"},
    {"DECODE(NULL, NULL, 'nulo', 'x')", "nulo"},
    {"DECODE(1, '1', 'texto', 'x')", "texto"},
    {"LPAD('7', 3, '0')", "007"},
    {"LPAD(5, 4)", "   5"},
    {"LPAD('abcdef', 3)", "abc"},
    {"RPAD('ab', 5, '*')", "ab***"},
    {"RPAD('ab', 6, 'xy')", "abxyxy"},
    {"LPAD('x', 0)", "<null>"},
    {"INSTR('abcabc', 'b')", "2"},
    {"INSTR('abcabc', 'b', 3)", "5"},
    {"INSTR('abcabc', 'b', 1, 2)", "5"},
    {"INSTR('abcabc', 'b', -1)", "5"},
    {"INSTR('abcabc', 'b', -1, 2)", "2"},
    {"INSTR('abcabc', 'b', 1, 3)", "0"},
    {"INSTR(',' || 'VW,AUDI' || ',', ',AUDI,')", "4"},
    {"SUBSTR('abcdef', 0, 2)", "ab"},
    {"SUBSTR('abcdef', 3, 2)", "cd"},
    {"SUBSTR('abcdef', -3)", "def"},
    {"SUBSTR('abc', 5)", "<null>"},
    {"GREATEST(3, 7, 5)", "7"},
    {"LEAST('b', 'a', 'c')", "a"},
    {"GREATEST(1, NULL)", "<null>"},
    {"MOD(10, 3)", "1"},
    {"MOD(-10, 3)", "-1"},
    {"MOD(5, 0)", "5"},
    {"MOD(5.5, 2)", "1.5"},
    {"FLOOR(-2.5)", "-3"},
    {"CEIL(2.1)", "3"},
    {"POWER(2, 10)", "1024"},
    {"SIGN(-4)", "-1"},
    {"CONCAT('a', NULL)", "a"},
    {"CONCAT(NULL, NULL)", "<null>"},
    {"REPLACE('a-b-c', '-')", "abc"},
    {"REPLACE('abc', 'b', NULL)", "ac"},
    {"UPPER('ação')", "AÇÃO"},
    {"LOWER('ÇÃO')", "ção"},
    {"TO_NUMBER('1234,56')", "1234.56"},
    {"TO_NUMBER('12.5')", "12.5"},
    {"TO_NUMBER('1.234,5', '9G999D9')", "1234.5"},
    {"TO_CHAR(1234.5, 'FM999G990D00')", "1.234,50"},
    {"TO_CHAR(1234.567, '9999.99')", " 1234.57"},
    {"TO_CHAR(0.5, '990.99')", "   0.50"},
    {"TO_CHAR(-5, '999')", "  -5"},
    {"TO_CHAR(7, '000')", " 007"},
    {"TO_CHAR(12345, '999')", "####"},
    {"TO_CHAR(0.5)", ",5"},
    {"TO_CHAR(42)", "42"},
    {"TRUNC(15.79, 1)", "15.7"},
    {"TRUNC(-15.79)", "-15"},
    {"ROUND(2.675, 2)", "2.68"},
    {"ROUND(1250, -2)", "1300"},
    // A whole number has nothing to round, however many digits it holds.
    {"ROUND(999999999999999)", "999999999999999"},
    {"ROUND(500000000000001, 2)", "500000000000001"},
    {"TRUNC(999999999999999)", "999999999999999"},
    // Division is exact, as on Oracle.
    {"1/4", "0.25"},
    {"7/2", "3.5"},
    {"CASE WHEN 'ABC' LIKE 'abc%' THEN 'sim' ELSE 'nao' END", "nao"},
};

// Google Test builds a new fixture object for each test, so a row inserted through one test's
// database object is not meant for another test to use.
class OracleFunctionsTest : public ::testing::Test {
protected:
    TTestDatabase database;

    // The tables contain accented letters, so the expression must be decoded as UTF-8. The trace
    // names the statement on failure, and as EXPECT_EQ does not stop the test, the remaining rows
    // still run.
    void Check(const TCase& c) {
        const QString sql = QStringLiteral("SELECT %1 FROM DUAL").arg(QString::fromUtf8(c.Sql));
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(Scalar(database.Connection(), sql).toStdString(), c.Expected);
    }
};

TEST_F(OracleFunctionsTest, DateFunctionsAndArithmetic) {
    for (const TCase& c : DateCases)
        Check(c);
}

TEST_F(OracleFunctionsTest, ValueAndTextFunctions) {
    for (const TCase& c : ValueCases)
        Check(c);
}

// Stores D in a real column, to show that the functions work on stored dates as well as on values
// computed within the same expression.
TEST_F(OracleFunctionsTest, DatesRoundTripThroughDateColumns) {
    TSQLConnection& db = database.Connection();
    db.ExecuteDirect(
        QStringLiteral("insert into GER_EMPRESA (EMPRESA, ULTIMA_BUSCA_SCRIPT) values (1, " D ")"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select TO_CHAR(ULTIMA_BUSCA_SCRIPT + 1, 'DD/MM/YYYY HH24:MI:SS') "
                                        "from GER_EMPRESA")),
              QStringLiteral("16/03/2024 13:45:30"));
    // The stored value carries 13:45:30, so it equals the midnight value from DAY only once TRUNC
    // has removed the time.
    EXPECT_EQ(
        Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA where TRUNC(ULTIMA_BUSCA_SCRIPT) = " DAY(
                       "15/03/2024"))),
        QStringLiteral("1"));
    // The column reads back as the program's day number.
    EXPECT_DOUBLE_EQ(
        ScalarValue(db, QStringLiteral("select ULTIMA_BUSCA_SCRIPT from GER_EMPRESA")).toDouble(),
        EncodeDateTime(2024, 3, 15, 13, 45, 30, 0));
}

TEST_F(OracleFunctionsTest, SysdateIsTheClockInWholeSeconds) {
    // The lower bound is today's date without its time. An exact Now() would be too strict, as a
    // SYSDATE cut to the whole second can lie a fraction below it.
    const TDateTime before = DateOf(Now());
    const double now =
        ScalarValue(database.Connection(), QStringLiteral("select SYSDATE from DUAL")).toDouble();
    EXPECT_GE(now, before);
    // One second is 1.0 / 86400 of a day; that margin lets a value rounded up to the next second
    // pass.
    EXPECT_LE(now, Now() + 1.0 / 86400);
    // Times 86400 turns days into seconds, which must be whole. The comparison allows a few units
    // in the last place, because most seconds have no exact binary form as a fraction of a day.
    EXPECT_DOUBLE_EQ(now * 86400, std::round(now * 86400));
}

TEST_F(OracleFunctionsTest, ListAggOrdersWithinGroup) {
    TSQLConnection& db = database.Connection();
    // The rows arrive as b, a, c, while both N DESC and K ask for c, b, a, so a list built in
    // arrival order fails. The NULL row has the highest K and must leave neither a text nor a
    // trailing separator.
    const QString rows = QStringLiteral(
        "(select 'b' N, 2 K from DUAL union all select 'a', 3 from DUAL union all select 'c', 1 from DUAL "
        "union all select NULL, 4 from DUAL)");
    EXPECT_EQ(
        Scalar(db, QStringLiteral("select LISTAGG(N, ',') WITHIN GROUP (ORDER BY N DESC) from ") + rows),
        QStringLiteral("c,b,a"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select LISTAGG(N, '; ') WITHIN GROUP (ORDER BY K) from ") + rows),
              QStringLiteral("c; b; a"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select LISTAGG(N) WITHIN GROUP (ORDER BY K) from ") + rows),
              QStringLiteral("cba"));
    // An aggregate without GROUP BY still returns one row when no input row matches, and its value
    // must then be NULL. This form also omits WITHIN GROUP.
    EXPECT_EQ(
        Scalar(db, QStringLiteral("select LISTAGG(N, ',') from ") + rows + QStringLiteral(" where 1 = 0")),
        QStringLiteral("<null>"));
}

TEST_F(OracleFunctionsTest, BadArgumentsAreTheStatementsError) {
    // In turn: a text that is no number, a day that February lacks, input left over after the mask
    // ends, an unknown truncation unit, an unknown USERENV name, and an occurrence of 0, where
    // counting starts at 1. Each must fail the statement instead of yielding NULL or a guess.
    const char* failing[] = {
        "TO_NUMBER('abc')",
        "TO_DATE('31/02/2024', 'DD/MM/YYYY')",
        "TO_DATE('15/03/2024 10', 'DD/MM/YYYY')",
        "TRUNC(SYSDATE, 'XX')",
        "USERENV('NADA')",
        "INSTR('abc', 'b', 1, 0)",
    };
    for (const char* expression : failing) {
        SCOPED_TRACE(expression);
        EXPECT_THROW(Scalar(database.Connection(),
                            QStringLiteral("SELECT %1 FROM DUAL").arg(QLatin1String(expression))),
                     ESQLError);
    }
}

// Rounding to any number of digits, whole or negative, gives what scaling by pow gives.
TEST(OracleRoundTest, EveryDigitCountScalesAsPowDoes) {
    const auto byPow = [](double value, int digits) {
        // Scaling a whole number could only damage it: 500000000000001 * 100 lies above 2^53 and
        // has no exact double.
        if (digits >= 0 && std::trunc(value) == value)
            return value;
        // Decimal halves such as 2.675 are stored slightly off, so the scaled value is moved away
        // from zero before rounding. About 267.5 plus 1e-9 rounds to 268, giving 2.68, and
        // copysign makes -2.675 mirror it. Above one million the shift grows with the value, since
        // a fixed 1e-9 would be lost in a large double.
        const auto nudge = [](double scaled) {
            // Whole scaled values must stay as they are: at 1e20 the shift would be 1e5 and change
            // the number itself.
            if (std::trunc(scaled) == scaled)
                return scaled;
            return scaled + std::copysign(1e-9 * std::max(1.0, std::fabs(scaled) * 1e-6), scaled);
        };
        // For negative digits it divides by a positive power, because 0.01 and the like are
        // inexact in binary. 1250 to -2 digits is 12.5, rounded to 13, then 1300.
        return digits >= 0 ? std::round(nudge(value * std::pow(10.0, digits))) / std::pow(10.0, digits)
                           : std::round(nudge(value / std::pow(10.0, -digits))) * std::pow(10.0, -digits);
    };
    // The values cover a half of either sign, many decimals, a number that is tiny until scaled by
    // 1e30, and 7.0, which takes the whole-number shortcut.
    for (const double value : {2.675, -2.675, 0.1234567890123, 123456.789, 1e-30, 987654321.5, 7.0}) {
        for (int digits = -25; digits <= 30; ++digits) {
            SCOPED_TRACE(testing::Message() << value << " to " << digits);
            // EXPECT_EQ on doubles is exact, so OracleRound must return the very same double, not
            // a close one.
            EXPECT_EQ(OracleRound(value, digits), byPow(value, digits));
        }
    }
}

}  // namespace
