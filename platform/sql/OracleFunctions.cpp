/*
 * Gives a SQLite connection Oracle's built-in SQL functions, such as NVL, TO_CHAR, ADD_MONTHS and
 * LISTAGG. RegisterOracleFunctions hands SQLite a guarded callback for each name and argument
 * count; at run time the callback settles NULLs, reads its arguments through small helpers (Text,
 * Number, DateArg), computes, and answers through ResultText, ResultNumber, ResultDate or a direct
 * SQLite result call. Dates travel as plain day numbers, so the functions tell them from numbers
 * by context, such as the format model. Errors are thrown as exceptions carrying an Oracle message
 * and turned into SQL errors at the callback border. LISTAGG alone keeps state between rows, from
 * its step to its final call.
 */
#include "platform/sql/OracleFunctions.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "platform/datetime/DateTime.h"
#include "platform/sql/OracleFormat.h"
#include "platform/text/Exceptions.h"

namespace {

using TArgs = sqlite3_value**;

// Thrown inside a callback to fail the statement; the message is written as Oracle words it,
// because Guarded passes it on as the SQL error text.
class EOracleFunctionError : public Exception {
public:
    using Exception::Exception;
};

// Being noreturn, it lets callers read the optional right after testing it, with no further
// branch.
[[noreturn]] void InvalidNumber() {
    throw EOracleFunctionError(QStringLiteral("ORA-01722: invalid number"));
}

bool IsNull(sqlite3_value* value) {
    return sqlite3_value_type(value) == SQLITE_NULL;
}

// Looks at the stored type, not the content: the text '12' is not numeric here and goes through
// OracleToNumber or DateOfText instead.
bool IsNumeric(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// The text call must come before the byte count, since it may convert the value and the count must
// be that of the converted UTF-8. A number is read as SQLite writes it, with "." as the decimal
// point.
QString Text(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

// Converts text as TO_NUMBER does without a model, so '1,5' gives 1.5. Text that does not convert
// ends the call with ORA-01722. Callers settle NULL before coming here.
double Number(sqlite3_value* value) {
    if (IsNumeric(value))
        return sqlite3_value_double(value);
    const std::optional<double> number = OracleToNumber(Text(value));
    if (!number)
        InvalidNumber();
    return *number;
}

// For the functions where one NULL argument makes the whole result NULL; run it before Text,
// Number or DateArg touch the arguments.
bool AnyNull(int argc, TArgs argv) {
    return std::any_of(argv, argv + argc, [](sqlite3_value* value) { return IsNull(value); });
}

// Oracle keeps no empty texts: an empty result is NULL.
void ResultText(sqlite3_context* context, const QString& text) {
    if (text.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because utf8 is gone when
    // this function returns.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Whole results go back as INTEGER, so 6.0 shows as 6 and later takes the integer paths of Compare
// and Mod. The limit of 9.0e15 stays just under 2^53, up to which a double holds every integer.
// Larger values, fractions, infinities and NaN fail the test and go back as doubles.
void ResultNumber(sqlite3_context* context, double value) {
    if (std::trunc(value) == value && std::fabs(value) < 9.0e15) {
        sqlite3_result_int64(context, static_cast<sqlite3_int64>(value));
    } else {
        sqlite3_result_double(context, value);
    }
}

// Dates stay REAL so that they read back as day numbers.
void ResultDate(sqlite3_context* context, TDateTime value) {
    sqlite3_result_double(context, value);
}

// Oracle compares a number with a text by converting the text to a number.
int Compare(sqlite3_value* a, sqlite3_value* b) {
    if (IsNumeric(a) || IsNumeric(b)) {
        // Two integers are compared as such because doubles would merge large neighbours:
        // 9007199254740993 and 9007199254740992 become the same double.
        if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER) {
            const sqlite3_int64 x = sqlite3_value_int64(a), y = sqlite3_value_int64(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = Number(a), y = Number(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // With no number on either side the order is by character code and case counts, so '10' comes
    // before '9' and 'B' before 'a'.
    return Text(a).compare(Text(b));
}

// The powers that a double holds exactly, as pow gives them, without its cost on every row.
constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Callers pass a negative digit count with its sign turned and divide by the result, since 100 is
// exact in a double and 0.01 is not.
double Scale(int digits) {
    if (digits >= 0 && digits < static_cast<int>(std::size(ExactPowers)))
        return ExactPowers[digits];
    return std::pow(10.0, digits);
}

// A whisker against binary fractions: 2.675 is meant as the decimal number it shows. A whole
// number has no fraction to mend; pushed, a large one would reach the next number.
double Nudge(double scaled) {
    if (std::trunc(scaled) == scaled)
        return scaled;
    // The push goes away from zero, so negative values behave like positive ones. It is 1e-9 up to
    // a scaled value of a million and then grows in proportion, or it would be lost in the spacing
    // of large doubles. Example: 1.005 * 100 comes out as 100.49999999999999, and the push lifts
    // it over 100.5.
    return scaled + std::copysign(1e-9 * std::max(1.0, std::fabs(scaled) * 1e-6), scaled);
}

// The time of day as a positive share of a day, also for negative day numbers: -2.25 gives 0.25,
// which is 06:00. DateWithTime is the way back.
double TimeFraction(TDateTime value) {
    return std::fabs(value - std::trunc(value));
}

// Expects a whole day number and a positive fraction. Below zero the time is subtracted: day -2 at
// 06:00 is -2.25, while adding would give -1.75, which is day -1 at 18:00.
TDateTime DateWithTime(TDateTime date, double time) {
    return date >= 0 ? date + time : date - time;
}

// Hands the chosen argument on as it is, so its type survives: a REAL date stays a date and a text
// stays a text.
void Nvl(sqlite3_context* context, int, TArgs argv) {
    sqlite3_result_value(context, IsNull(argv[0]) ? argv[1] : argv[0]);
}

void Nvl2(sqlite3_context* context, int, TArgs argv) {
    sqlite3_result_value(context, IsNull(argv[0]) ? argv[2] : argv[1]);
}

// After the first argument come pairs of search value and result, tried from left to right; the
// first match wins. Unlike "=" in SQL, NULL matches NULL here. Compare does the rest, so a number
// against a text that is no number raises ORA-01722.
void Decode(sqlite3_context* context, int argc, TArgs argv) {
    if (argc < 3)
        throw EOracleFunctionError(QStringLiteral("ORA-00938: not enough arguments for function"));
    for (int i = 1; i + 1 < argc; i += 2) {
        const bool nulls = IsNull(argv[0]) && IsNull(argv[i]);
        if (nulls || (!IsNull(argv[0]) && !IsNull(argv[i]) && Compare(argv[0], argv[i]) == 0)) {
            sqlite3_result_value(context, argv[i + 1]);
            return;
        }
    }
    // An even argument count means one argument is left after the pairs, the default. DECODE(x, 1,
    // 'a', 2, 'b', 'c') has six: the pairs start at 1 and 3, and argument 5 is the default. With
    // five arguments there is none and the result is NULL.
    if (argc % 2 == 0) {
        sqlite3_result_value(context, argv[argc - 1]);
    } else {
        sqlite3_result_null(context);
    }
}

// Shared by GREATEST and LEAST: wanted is 1 for the largest and -1 for the smallest and turns the
// sign of Compare. On a tie the earlier argument stays, and the winner keeps its own type.
void Extreme(sqlite3_context* context, int argc, TArgs argv, int wanted) {
    if (argc == 0 || AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_value* best = argv[0];
    for (int i = 1; i < argc; ++i) {
        if (Compare(argv[i], best) * wanted > 0)
            best = argv[i];
    }
    sqlite3_result_value(context, best);
}

void Greatest(sqlite3_context* context, int argc, TArgs argv) {
    Extreme(context, argc, argv, 1);
}
void Least(sqlite3_context* context, int argc, TArgs argv) {
    Extreme(context, argc, argv, -1);
}

// A date given as text where a date is expected: the session's usual forms.
TDateTime DateOfText(const QString& text) {
    // Tried in this order, and the first form that fits gives the date. The list is static so that
    // it is built once and not on every row.
    static const QStringList formats = {QStringLiteral("DD/MM/YYYY HH24:MI:SS"), QStringLiteral("DD/MM/YYYY"),
                                        QStringLiteral("YYYY-MM-DD HH24:MI:SS"),
                                        QStringLiteral("YYYY-MM-DD")};
    QString error;
    for (const QString& format : formats) {
        if (const std::optional<TDateTime> date = OracleToDate(text, format, error))
            return *date;
    }
    throw EOracleFunctionError(error);
}

// A number is taken to be a day number already; only text is parsed. NULL has to be settled before
// the call.
TDateTime DateArg(sqlite3_value* value) {
    return IsNumeric(value) ? sqlite3_value_double(value) : DateOfText(Text(value));
}

void ToChar(sqlite3_context* context, int argc, TArgs argv) {
    if (argc < 1 || argc > 3)
        throw EOracleFunctionError(QStringLiteral("ORA-00909: invalid number of arguments"));
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    if (argc == 1) {
        ResultText(context,
                   IsNumeric(argv[0]) ? OracleNumberToChar(sqlite3_value_double(argv[0])) : Text(argv[0]));
        return;
    }
    const QString format = Text(argv[1]);
    // A stored date is an ordinary REAL, so the value cannot tell whether it is a date. The model
    // decides: with a date model 45000 is read as a day, with a number model as a quantity.
    if (IsOracleDateFormat(format)) {
        ResultText(context, OracleDateToChar(DateArg(argv[0]), format));
    } else {
        ResultText(context, OracleNumberToChar(Number(argv[0]), format));
    }
}

void ToDate(sqlite3_context* context, int argc, TArgs argv) {
    if (argc < 1 || argc > 3)
        throw EOracleFunctionError(QStringLiteral("ORA-00909: invalid number of arguments"));
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) {
        sqlite3_result_null(context);
        return;
    }
    // A value that is already a date passes through, and the model, if given, is not looked at.
    if (IsNumeric(argv[0])) {
        ResultDate(context, sqlite3_value_double(argv[0]));
        return;
    }
    if (argc == 1) {
        ResultDate(context, DateOfText(Text(argv[0])));
        return;
    }
    QString error;
    // With a model given, only that model is tried; the session's usual forms serve the
    // one-argument call alone.
    const std::optional<TDateTime> date = OracleToDate(Text(argv[0]), Text(argv[1]), error);
    if (!date)
        throw EOracleFunctionError(error);
    ResultDate(context, *date);
}

void ToNumber(sqlite3_context* context, int argc, TArgs argv) {
    if (argc < 1 || argc > 3)
        throw EOracleFunctionError(QStringLiteral("ORA-00909: invalid number of arguments"));
    if (IsNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    // A number comes back with its type untouched, so an integer beyond the exact range of a
    // double loses nothing.
    if (IsNumeric(argv[0])) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const std::optional<double> number = OracleToNumber(Text(argv[0]), argc > 1 ? Text(argv[1]) : QString());
    if (!number)
        InvalidNumber();
    ResultNumber(context, *number);
}

// TRUNC(number [, digits]) and TRUNC(date, format); a one-argument TRUNC of a date is the
// numeric one, since the day is the whole part of the day number.
void Trunc(sqlite3_context* context, int argc, TArgs argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    // The second argument chooses the meaning. A number, or text that reads as one such as '2', is
    // a digit count; other text such as 'MM' is a date format, and the first argument is then read
    // as a date.
    if (argc == 2 && !IsNumeric(argv[1]) && !OracleToNumber(Text(argv[1]))) {
        const std::optional<TDateTime> date = OracleTruncDate(DateArg(argv[0]), Text(argv[1]));
        if (!date)
            throw EOracleFunctionError(QStringLiteral("ORA-01898: too many precision specifiers"));
        ResultDate(context, *date);
        return;
    }
    const double value = Number(argv[0]);
    const int digits = argc == 2 ? static_cast<int>(Number(argv[1])) : 0;
    // Scale, push, cut, scale back. TRUNC(0.29, 2): 0.29 * 100 gives 28.999999999999996, which
    // would be cut to 28; Nudge lifts it over 29, so the result is 0.29. TRUNC(1234, -2): 1234 /
    // 100 = 12.34, cut to 12, times 100 = 1200.
    const double result = digits >= 0 ? std::trunc(Nudge(value * Scale(digits))) / Scale(digits)
                                      : std::trunc(Nudge(value / Scale(-digits))) * Scale(-digits);
    // With decimals asked for, the result stays REAL even when it happens to be whole; otherwise
    // ResultNumber makes it an INTEGER where it can.
    if (digits > 0) {
        sqlite3_result_double(context, result);
    } else {
        ResultNumber(context, result);
    }
}

void Round(sqlite3_context* context, int argc, TArgs argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    // Without a second argument it rounds to a whole number. The result type follows the same rule
    // as in Trunc.
    const int digits = argc == 2 ? static_cast<int>(Number(argv[1])) : 0;
    const double result = OracleRound(Number(argv[0]), digits);
    if (digits > 0) {
        sqlite3_result_double(context, result);
    } else {
        ResultNumber(context, result);
    }
}

void Pad(sqlite3_context* context, int argc, TArgs argv, bool left) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const qsizetype length = static_cast<qsizetype>(std::trunc(Number(argv[1])));
    const QString pad = argc == 3 ? Text(argv[2]) : QStringLiteral(" ");
    const QString text = Text(argv[0]);
    // An empty pad must be turned away here: the loop below would add nothing and never end.
    if (length < 1 || pad.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    // Text that is too long loses its end on either side of padding: LPAD('abc', 2) and
    // RPAD('abc', 2) both give 'ab'.
    if (text.size() >= length) {
        ResultText(context, text.left(length));
        return;
    }
    QString fill;
    // Whole copies of the pad are added until there is enough, then the surplus is cut. LPAD('7',
    // 6, 'ab') needs 5 characters: 'ababab' is cut to 'ababa', giving 'ababa7'.
    while (fill.size() < length - text.size())
        fill += pad;
    fill.truncate(length - text.size());
    ResultText(context, left ? fill + text : text + fill);
}

void LPad(sqlite3_context* context, int argc, TArgs argv) {
    Pad(context, argc, argv, true);
}
void RPad(sqlite3_context* context, int argc, TArgs argv) {
    Pad(context, argc, argv, false);
}

// INSTR(text, sought [, position [, occurrence]]); a negative position searches backwards
// from that many characters before the end.
void Instr(sqlite3_context* context, int argc, TArgs argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = Text(argv[0]);
    const QString sought = Text(argv[1]);
    const qsizetype position = argc > 2 ? static_cast<qsizetype>(std::trunc(Number(argv[2]))) : 1;
    const qsizetype occurrence = argc > 3 ? static_cast<qsizetype>(std::trunc(Number(argv[3]))) : 1;
    if (occurrence < 1)
        throw EOracleFunctionError(QStringLiteral("ORA-01428: argument is out of range"));
    if (sought.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    qsizetype found = -1;
    if (position > 0) {
        // SQL positions start at 1, Qt's at 0. A position of 0 enters neither branch and gives 0.
        qsizetype from = position - 1;
        for (qsizetype n = 0; n < occurrence && from <= text.size(); ++n) {
            found = text.indexOf(sought, from);
            if (found < 0)
                break;
            // Moves on by one character, not by the length of the match, so matches may overlap:
            // INSTR('aaa', 'aa', 1, 2) is 2.
            from = found + 1;
        }
    } else if (position < 0) {
        // -1 is the last character: for 'abcabc' and -1, from is 5 and 'c' is found there, giving
        // 6. A position before the start of the text makes from negative; the loop must not run
        // then, because Qt would count a negative index from the end.
        qsizetype from = text.size() + position;
        for (qsizetype n = 0; n < occurrence && from >= 0; ++n) {
            found = text.lastIndexOf(sought, from);
            if (found < 0)
                break;
            from = found - 1;
        }
    }
    sqlite3_result_int64(context, found < 0 ? 0 : found + 1);
}

// SUBSTR with Oracle's positions: 0 counts as 1, a negative one counts from the end.
void Substr(sqlite3_context* context, int argc, TArgs argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = Text(argv[0]);
    qsizetype position = static_cast<qsizetype>(std::trunc(Number(argv[1])));
    // This has to come before negative positions are converted. In 'abcdef' the position -7
    // becomes 0 below, and that means outside the text, not the first character.
    if (position == 0)
        position = 1;
    // For 'abcdef' and -3: 6 - 3 + 1 = 4, so the result starts at 'd'.
    if (position < 0)
        position = text.size() + position + 1;
    if (position < 1 || position > text.size()) {
        sqlite3_result_null(context);
        return;
    }
    if (argc == 3) {
        const double length = std::trunc(Number(argv[2]));
        if (length < 1) {
            sqlite3_result_null(context);
            return;
        }
        // The length is capped while still a double, because converting one too large for
        // qsizetype is undefined. mid stops at the end of the text anyway.
        ResultText(context, text.mid(position - 1, static_cast<qsizetype>(std::min(length, 1e9))));
    } else {
        ResultText(context, text.mid(position - 1));
    }
}

void AddMonths(sqlite3_context* context, int argc, TArgs argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const TDateTime value = DateArg(argv[0]);
    const int months = static_cast<int>(std::trunc(Number(argv[1])));
    int year, month, day;
    DecodeDate(value, year, month, day);
    const bool lastDay = day == DaysInAMonth(year, month);
    // Months are counted in one running number with January as 0, so the year carries over by
    // itself. 31 January 2024 plus 1: 2024 * 12 + 0 + 1 = 24289, which splits into year 2024 and
    // month 2. The day becomes 29; from 28 February 2023 the same step leads to 31 March.
    const int total = year * 12 + (month - 1) + months;
    const int newYear = total / 12, newMonth = total % 12 + 1;
    const int last = DaysInAMonth(newYear, newMonth);
    // Oracle keeps the end of the month at the end of the month.
    const int newDay = lastDay ? last : std::min(day, last);
    ResultDate(context, DateWithTime(EncodeDate(newYear, newMonth, newDay), TimeFraction(value)));
}

void LastDay(sqlite3_context* context, int, TArgs argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    const TDateTime value = DateArg(argv[0]);
    int year, month, day;
    DecodeDate(value, year, month, day);
    // Only the day changes; the time of day is kept.
    ResultDate(context,
               DateWithTime(EncodeDate(year, month, DaysInAMonth(year, month)), TimeFraction(value)));
}

void MonthsBetween(sqlite3_context* context, int argc, TArgs argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const TDateTime a = DateArg(argv[0]), b = DateArg(argv[1]);
    int ya, ma, da, yb, mb, db;
    DecodeDate(a, ya, ma, da);
    DecodeDate(b, yb, mb, db);
    const double months = (ya - yb) * 12.0 + (ma - mb);
    // Two month ends count as the same day, so 31 March against 28 February 2023 is exactly 1. In
    // this case, and when the days are equal, the times of day are ignored.
    const bool bothLast = da == DaysInAMonth(ya, ma) && db == DaysInAMonth(yb, mb);
    if (da == db || bothLast) {
        ResultNumber(context, months);
        return;
    }
    // The remaining days count as parts of a 31-day month, whatever the real months are. 15 March
    // against 1 January of one year: 2 + 14 / 31, about 2.45. A later second date makes the result
    // negative.
    sqlite3_result_double(context, months + ((da + TimeFraction(a)) - (db + TimeFraction(b))) / 31.0);
}

void Mod(sqlite3_context* context, int argc, TArgs argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    // Integers keep their own path so that values beyond the exact range of a double give an exact
    // remainder.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        sqlite3_result_int64(context, b == 0 ? a : a % b);
        return;
    }
    const double a = Number(argv[0]), b = Number(argv[1]);
    // The remainder takes the sign of the first operand, as % does above: MOD(-7.5, 2) is -7.5 - 2
    // * -3 = -1.5. A divisor of 0 gives the first operand back instead of an error.
    ResultNumber(context, b == 0 ? a : a - b * std::trunc(a / b));
}

// Makes a callback from a plain function of one number. Op is a template argument because the
// callback signature has no room for it; each Op yields a function of its own to register.
template <double (*Op)(double)>
void Unary(sqlite3_context* context, int, TArgs argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    ResultNumber(context, Op(Number(argv[0])));
}

double FloorOf(double value) {
    return std::floor(value);
}
double CeilOf(double value) {
    return std::ceil(value);
}
double SignOf(double value) {
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

void Power(sqlite3_context* context, int argc, TArgs argv) {
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    ResultNumber(context, std::pow(Number(argv[0]), Number(argv[1])));
}

void Concat(sqlite3_context* context, int, TArgs argv) {
    if (IsNull(argv[0]) && IsNull(argv[1])) {
        sqlite3_result_null(context);
        return;
    }
    // A single NULL counts as an empty text; the result is NULL only when nothing is left.
    ResultText(context,
               (IsNull(argv[0]) ? QString() : Text(argv[0])) + (IsNull(argv[1]) ? QString() : Text(argv[1])));
}

// What "||" becomes: NULL operands count as empty texts; numbers read as TO_CHAR writes them.
void OraConcat(sqlite3_context* context, int argc, TArgs argv) {
    QString text;
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        if (IsNull(argv[i]))
            continue;
        any = true;
        // Only REAL values need OracleNumberToChar, which writes 0.5 as ",5"; SQLite's text for an
        // integer is plain digits already.
        text += sqlite3_value_type(argv[i]) == SQLITE_FLOAT
                    ? OracleNumberToChar(sqlite3_value_double(argv[i]))
                    : Text(argv[i]);
    }
    if (any) {
        ResultText(context, text);
    } else {
        sqlite3_result_null(context);
    }
}

void Replace(sqlite3_context* context, int argc, TArgs argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    const QString sought = IsNull(argv[1]) ? QString() : Text(argv[1]);
    if (sought.isEmpty()) {
        // With nothing to look for, the first argument goes back unchanged and keeps its type, so
        // a number is not turned into text.
        sqlite3_result_value(context, argv[0]);
        return;
    }
    // A missing or NULL replacement deletes the matches; if that leaves nothing, ResultText gives
    // NULL.
    const QString replacement = argc == 3 && !IsNull(argv[2]) ? Text(argv[2]) : QString();
    ResultText(context, Text(argv[0]).replace(sought, replacement));
}

// Every letter, not only A-Z: "ção" -> "ÇÃO".
void Upper(sqlite3_context* context, int, TArgs argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    ResultText(context, Text(argv[0]).toUpper());
}

void Lower(sqlite3_context* context, int, TArgs argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    ResultText(context, Text(argv[0]).toLower());
}

void UserEnv(sqlite3_context* context, int, TArgs argv) {
    // The session copy that RegisterOracleFunctions attached to this function; SQLite owns it, so
    // it is only read here.
    const auto* session = static_cast<const TOracleSession*>(sqlite3_user_data(context));
    const QString name = IsNull(argv[0]) ? QString() : Text(argv[0]).trimmed().toUpper();
    if (name == QLatin1String("SESSIONID") || name == QLatin1String("SID")) {
        sqlite3_result_int64(context, session->SessionId);
    } else if (name == QLatin1String("CURRENT_USER") || name == QLatin1String("SESSION_USER")) {
        ResultText(context, session->UserName.toUpper());
    } else {
        throw EOracleFunctionError(QStringLiteral("ORA-02003: invalid USERENV parameter"));
    }
}

// The server clock has whole seconds.
void SysDate(sqlite3_context* context, int, TArgs) {
    int year, month, day, hour, minute, second, msec;
    // The milliseconds are split off and replaced by 0, so the time is cut to the second and never
    // rounded up to the next.
    DecodeDateTime(Now(), year, month, day, hour, minute, second, msec);
    ResultDate(context, EncodeDateTime(year, month, day, hour, minute, second, 0));
}

// LISTAGG(value, separator, ['A'|'D', key]...): the rewriter turns WITHIN GROUP (ORDER BY ...)
// into the direction and key pairs; rows are joined in key order, NULL values left out.
struct TListAggRow {
    QString Value;
    // Copies made with sqlite3_value_dup, one for each sort key. TListAgg frees them; the row
    // itself does not, so rows can be moved about freely while sorting.
    std::vector<sqlite3_value*> Keys;
};

// The state of one LISTAGG group, created by the first step and taken over and deleted by the
// final call.
struct TListAgg {
    QString Separator;
    // One entry for each sort key, at the same index as in a row's Keys; true for direction 'D'.
    std::vector<bool> Descending;
    std::vector<TListAggRow> Rows;

    ~TListAgg() {
        for (TListAggRow& row : Rows) {
            for (sqlite3_value* key : row.Keys)
                sqlite3_value_free(key);
        }
    }
};

void ListAggStep(sqlite3_context* context, int argc, TArgs argv) {
    // SQLite zeroes this memory on the first call for a group and later frees it without running
    // destructors. It therefore holds just a pointer, and a null pointer marks the group's first
    // row.
    auto** slot = static_cast<TListAgg**>(sqlite3_aggregate_context(context, sizeof(TListAgg*)));
    if (slot == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // Done before the NULL test below, so the group is set up even if its first value is NULL.
    // Separator and directions are taken from this row and hold for the whole group.
    if (*slot == nullptr) {
        *slot = new TListAgg;
        (*slot)->Separator = argc > 1 && !IsNull(argv[1]) ? Text(argv[1]) : QString();
        for (int i = 2; i + 1 < argc; i += 2)
            (*slot)->Descending.push_back(Text(argv[i]) == QLatin1String("D"));
    }
    if (IsNull(argv[0]))
        return;
    TListAggRow row{Text(argv[0]), {}};
    // Directions sit at 2, 4 and so on, keys at 3, 5 and so on. The keys are duplicated because
    // argument values are valid only during this call.
    for (int i = 3; i < argc; i += 2)
        row.Keys.push_back(sqlite3_value_dup(argv[i]));
    (*slot)->Rows.push_back(std::move(row));
}

// Sort order for one key, before the direction is applied. NULL counts as larger than any value
// and equal to another NULL, so a descending key, which turns the result, puts NULLs first.
int CompareKeys(sqlite3_value* a, sqlite3_value* b) {
    // Oracle sorts NULLs last in ascending order.
    if (IsNull(a) || IsNull(b))
        return IsNull(a) == IsNull(b) ? 0 : IsNull(a) ? 1 : -1;
    return Compare(a, b);
}

void ListAggFinal(sqlite3_context* context) {
    // A size of 0 asks for the existing memory without allocating any, so a group for which no
    // step ran yields a null pointer and the result is NULL.
    auto** slot = static_cast<TListAgg**>(sqlite3_aggregate_context(context, 0));
    if (slot == nullptr || *slot == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    // Ownership moves to state so that the group is freed on every way out, also when comparing a
    // number key with a text key throws during the sort.
    std::unique_ptr<TListAgg> state(*slot);
    *slot = nullptr;
    // The first key that differs decides. Rows equal in every key, or without keys, stay in the
    // order they arrived, which is why the sort is a stable one.
    std::stable_sort(state->Rows.begin(), state->Rows.end(), [&](const TListAggRow& a, const TListAggRow& b) {
        for (std::size_t k = 0; k < a.Keys.size() && k < b.Keys.size(); ++k) {
            const int order = CompareKeys(a.Keys[k], b.Keys[k]);
            if (order != 0)
                return state->Descending[k] ? order > 0 : order < 0;
        }
        return false;
    });
    QStringList values;
    for (const TListAggRow& row : state->Rows)
        values << row.Value;
    // If every value was NULL there are no rows, the joined text is empty and the result is NULL.
    ResultText(context, values.join(state->Separator));
}

using TFunction = void (*)(sqlite3_context*, int, TArgs);

// C callbacks must not let an exception through: it becomes the statement's error.
template <TFunction F>
void Guarded(sqlite3_context* context, int argc, TArgs argv) {
    // F is a template argument, so each instance is a plain function that SQLite can call through
    // a pointer. SQLite copies the message, which may therefore go away with the exception.
    try {
        F(context, argc, argv);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

template <TFunction F>
void GuardedStep(sqlite3_context* context, int argc, TArgs argv) {
    Guarded<F>(context, argc, argv);
}

// The final callback gets no arguments and so does not fit Guarded; it repeats the same
// protection.
void GuardedFinal(sqlite3_context* context) {
    try {
        ListAggFinal(context);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

struct TFunctionEntry {
    const char* Name;
    std::vector<int> Arities;  // -1: any number
    TFunction Function;
    // Tells SQLite that equal arguments give equal results, so that it may reuse a result within a
    // statement. It must be false for a function that depends on anything else, such as the clock.
    bool Deterministic = true;
};

}  // namespace

double OracleRound(double value, int digits) {
    // Scaling a whole number up could take it past the doubles that hold every integer.
    if (digits >= 0 && std::trunc(value) == value)
        return value;
    // Halves go away from zero. ROUND(1.005, 2): 100.49999999999999 is pushed over 100.5, rounds
    // to 101 and gives 1.01. ROUND(1250, -2): 12.5 rounds to 13 and gives 1300.
    return digits >= 0 ? std::round(Nudge(value * Scale(digits))) / Scale(digits)
                       : std::round(Nudge(value / Scale(-digits))) * Scale(-digits);
}

// Acts on this connection only, so each new one needs its own call. Where SQLite has a function of
// the same name and argument count, such as UPPER or ROUND, the one registered here takes its
// place.
void RegisterOracleFunctions(sqlite3* db, const TOracleSession& session) {
    const std::vector<TFunctionEntry> functions = {
        {"NVL", {2}, Guarded<Nvl>},
        {"NVL2", {3}, Guarded<Nvl2>},
        {"DECODE", {-1}, Guarded<Decode>},
        {"TO_CHAR", {1, 2, 3}, Guarded<ToChar>},
        {"TO_DATE", {1, 2, 3}, Guarded<ToDate>},
        {"TO_NUMBER", {1, 2, 3}, Guarded<ToNumber>},
        {"TRUNC", {1, 2}, Guarded<Trunc>},
        {"ROUND", {1, 2}, Guarded<Round>},
        {"LPAD", {2, 3}, Guarded<LPad>},
        {"RPAD", {2, 3}, Guarded<RPad>},
        {"INSTR", {2, 3, 4}, Guarded<Instr>},
        {"SUBSTR", {2, 3}, Guarded<Substr>},
        {"ADD_MONTHS", {2}, Guarded<AddMonths>},
        {"LAST_DAY", {1}, Guarded<LastDay>},
        {"MONTHS_BETWEEN", {2}, Guarded<MonthsBetween>},
        {"GREATEST", {-1}, Guarded<Greatest>},
        {"LEAST", {-1}, Guarded<Least>},
        {"MOD", {2}, Guarded<Mod>},
        {"FLOOR", {1}, Guarded<Unary<FloorOf>>},
        {"CEIL", {1}, Guarded<Unary<CeilOf>>},
        {"SIGN", {1}, Guarded<Unary<SignOf>>},
        {"POWER", {2}, Guarded<Power>},
        {"CONCAT", {2}, Guarded<Concat>},
        {"ORA_CONCAT", {-1}, Guarded<OraConcat>},
        {"REPLACE", {2, 3}, Guarded<Replace>},
        {"UPPER", {1}, Guarded<Upper>},
        {"LOWER", {1}, Guarded<Lower>},
        {"ORA_SYSDATE", {0}, Guarded<SysDate>, false},
    };
    for (const TFunctionEntry& entry : functions) {
        const int flags = SQLITE_UTF8 | (entry.Deterministic ? SQLITE_DETERMINISTIC : 0);
        // One registration for each argument count lets SQLite reject other counts itself, while
        // the same callback serves them all and looks at argc.
        for (const int arity : entry.Arities) {
            sqlite3_create_function_v2(db, entry.Name, arity, flags, nullptr, entry.Function, nullptr,
                                       nullptr, nullptr);
        }
    }
    // The session is copied to the heap because queries run long after this call; later changes to
    // the caller's session are not seen. SQLite calls the deleter when the function is replaced or
    // the connection closes.
    sqlite3_create_function_v2(db, "USERENV", 1, SQLITE_UTF8, new TOracleSession(session), Guarded<UserEnv>,
                               nullptr, nullptr,
                               [](void* data) { delete static_cast<TOracleSession*>(data); });
    // An aggregate leaves the scalar callback null and gives a step and a final one. Any argument
    // count is accepted because the number of sort keys varies.
    sqlite3_create_function_v2(db, "LISTAGG", -1, SQLITE_UTF8, nullptr, nullptr, GuardedStep<ListAggStep>,
                               GuardedFinal, nullptr);
}
