/*
 * Converts between day-number doubles, calendar fields, Qt's date types and text. Decoding rounds
 * a value to whole milliseconds and splits it into a day count and a time of day, from which the
 * calendar fields are worked out. Encoding checks the fields' ranges, then joins day and time with
 * the sign rule for days before the origin. DateFormatter writes a value by a format string,
 * calling itself for the formats held in the settings, and DateScanner reads text from left to
 * right. The Try functions report failure by their result, while their counterparts raise
 * EConvertError.
 */
#include "platform/datetime/DateTime.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Subtracting it from a day count gives the day number of a TDateTime, so day 0 is 30 December
// 1899 and 1 January 1900 is 2.
constexpr int DateDelta = 693594;  // days from 1 January of year 1 to 30 December 1899
constexpr qint64 MSecsPerDayInt = 86400000;
constexpr int TwoDigitYearCenturyWindow = 50;

const char* const LongMonthNames[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                      "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
const char* const ShortMonthNames[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                       "jul", "ago", "set", "out", "nov", "dez"};
// Both lists of day names start on Sunday, to be indexed by DayOfWeek minus 1.
const char* const LongDayNames[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                    "quinta-feira", "sexta-feira",   "sábado"};
const char* const ShortDayNames[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};

// Date and time of a value as whole days from year 1 and milliseconds of the day. The time is the
// magnitude of the fraction, also for days before 30 December 1899.
struct TimeStamp {
    qint64 days;
    // From 0 to 86399999, for negative values too.
    qint64 msecs;
};

TimeStamp ToTimeStamp(TDateTime value) {
    // Rounding comes before the split, so a time within half a millisecond of midnight carries
    // into the next day instead of becoming 24:00. The division truncates toward zero: -1.25 is
    // -108000000 ms, which gives day -1 and 21600000 ms, that is 06:00 on 29 December 1899.
    const qint64 total = Round(value * MSecsPerDay);
    return {total / MSecsPerDayInt + DateDelta, std::llabs(total) % MSecsPerDayInt};
}

// Joins a day number and a time fraction the way the type stores days before its origin.
TDateTime Combine(double day, double time) {
    // The time must be zero or positive. Day -1 at 06:00 is stored as -1.25, as ToTimeStamp reads
    // it back; plain addition would give -0.75, which is 18:00 of day 0.
    return day >= 0 ? day + time : day - time;
}

void DecodeDays(qint64 days, int& year, int& month, int& day) {
    // Days counted from 1 January of year 1 (day 1).
    constexpr qint64 D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    // Counted from zero, so that the divisions by whole cycles of 400, 100, 4 and 1 years leave
    // the days already passed. The caller guarantees at least day 1.
    qint64 t = days - 1;
    qint64 y = 1;
    y += (t / D400) * 400;
    t %= D400;
    qint64 i = t / D100;
    qint64 d = t % D100;
    // The last day of a 400-year cycle divides into a fifth century, which does not exist. Day
    // 146097 gives t = 146096, i = 4 and d = 0; stepping back to i = 3 and d = 36524 leads on to
    // 31 December 400.
    if (i == 4) {
        --i;
        d += D100;
    }
    y += i * 100;
    y += (d / D4) * 4;
    d %= D4;
    i = d / D1;
    d %= D1;
    // The same correction for the last day of a leap year: day 1460 of a four-year cycle divides
    // into a fifth year, and becomes day 365, counted from zero, of the fourth.
    if (i == 4) {
        --i;
        d += D1;
    }
    y += i;
    year = int(y);
    month = 1;
    // Here d is the day of the year counted from zero. It is less than the year's length, so the
    // loop ends by December; past that, DaysInAMonth returns 0 and the loop would not end.
    while (true) {
        const int length = DaysInAMonth(year, month);
        if (d < length) {
            break;
        }
        d -= length;
        ++month;
    }
    day = int(d) + 1;
}

QString Pad(int value, int width) {
    // Pads but does not cut: 5 in width 2 gives "05", while a number longer than the width is
    // written whole.
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Writes a value by a format of the original run-time library.
class DateFormatter {
public:
    // The fields are decoded once here and shared by the nested Write calls. The settings are held
    // by reference and must outlive the formatter.
    DateFormatter(TDateTime value, const TFormatSettings& settings) : value_(value), settings_(settings) {
        DecodeDateTime(value, year_, month_, day_, hour_, minute_, second_, msec_);
    }

    QString Write(const QString& format, int depth = 0) {
        QString out;
        // Tokens are recognised in the upper-case copy, so a format may use either case; quoted
        // and other literal text comes from the format as given.
        const QString upper = format.toUpper();
        qsizetype i = 0;
        while (i < format.size()) {
            const QChar c = upper[i];
            const qsizetype run = RunLength(upper, i);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // Quoted text runs to the next quote of the same kind, so the other kind may stand
                // inside it. Without a closing quote the rest of the format is literal.
                const qsizetype end = format.indexOf(format[i], i + 1);
                out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
                i = end < 0 ? format.size() : end + 1;
                continue;
            }
            // Tested before the single tokens, as otherwise the "m" of "am/pm" would be taken for
            // a month or minute.
            if (c == QLatin1Char('A') && IsAmPm(upper, i)) {
                out += AmPm(format, i);
                continue;
            }
            out += Token(c, format[i], int(run), format, depth);
            // Moves on by the token's longest form, not by the run: "hhh" writes the hour with two
            // digits, then again from the remaining "h".
            i += TokenLength(c, run);
        }
        return out;
    }

private:
    static qsizetype RunLength(const QString& upper, qsizetype i) {
        qsizetype n = 1;
        while (i + n < upper.size() && upper[i + n] == upper[i]) {
            ++n;
        }
        return n;
    }

    static qsizetype TokenLength(QChar c, qsizetype run) {
        if (c == QLatin1Char('D')) {
            return std::min<qsizetype>(run, 6);
        }
        if (c == QLatin1Char('M') || c == QLatin1Char('T')) {
            return std::min<qsizetype>(run, c == QLatin1Char('M') ? 4 : 2);
        }
        if (c == QLatin1Char('Y')) {
            // The whole run counts as one year token, however long it is.
            return run;
        }
        if (c == QLatin1Char('H') || c == QLatin1Char('N') || c == QLatin1Char('S')) {
            return std::min<qsizetype>(run, 2);
        }
        if (c == QLatin1Char('Z')) {
            return std::min<qsizetype>(run, 3);
        }
        return 1;
    }

    static bool IsAmPm(const QString& upper, qsizetype i) {
        return upper.mid(i, 5) == QLatin1String("AM/PM") || upper.mid(i, 3) == QLatin1String("A/P") ||
               upper.mid(i, 4) == QLatin1String("AMPM");
    }

    QString AmPm(const QString& format, qsizetype& i) {
        const bool pm = hour_ >= 12;
        const QString upper = format.toUpper();
        if (upper.mid(i, 5) == QLatin1String("AM/PM")) {
            // Copied out of the format, so its case is kept: "am/pm" writes "pm" after noon, and
            // "AM/PM" writes "PM". The position is moved past the marker here, not by Write.
            const QString part = pm ? format.mid(i + 3, 2) : format.mid(i, 2);
            i += 5;
            return part;
        }
        if (upper.mid(i, 3) == QLatin1String("A/P")) {
            const QString part = pm ? format.mid(i + 2, 1) : format.mid(i, 1);
            i += 3;
            return part;
        }
        i += 4;
        return pm ? QStringLiteral("PM") : QStringLiteral("AM");
    }

    bool TwelveHour(const QString& format, qsizetype from) const {
        // The marker usually follows the hour, so the whole format is searched before the hour is
        // written.
        const QString rest = format.mid(from).toUpper();
        return rest.contains(QLatin1String("AM/PM")) || rest.contains(QLatin1String("A/P")) ||
               rest.contains(QLatin1String("AMPM"));
    }

    QString Token(QChar c, QChar original, int run, const QString& format, int depth) {
        switch (c.unicode()) {
            case 'C': {
                QString text = Write(settings_.ShortDateFormat, depth + 1);
                // At exactly midnight the time is left out and the date stands alone.
                if (hour_ != 0 || minute_ != 0 || second_ != 0 || msec_ != 0) {
                    text += QLatin1Char(' ') + Write(settings_.LongTimeFormat, depth + 1);
                }
                // Cleared after the nested writes, which may have set it, so that an "m" that
                // follows is a month.
                lastWasHour_ = false;
                return text;
            }
            case 'D':
                lastWasHour_ = false;
                return DayToken(run, depth);
            case 'M':
                return MonthOrMinute(run);
            case 'Y':
                lastWasHour_ = false;
                return run <= 2 ? Pad(year_ % 100, 2) : Pad(year_, 4);
            case 'H': {
                lastWasHour_ = true;
                int h = hour_;
                if (TwelveHour(format, 0)) {
                    // Midnight and noon are both written as 12, and 13 becomes 1.
                    h = h % 12 == 0 ? 12 : h % 12;
                }
                return run >= 2 ? Pad(h, 2) : QString::number(h);
            }
            case 'N':
                lastWasHour_ = false;
                return run >= 2 ? Pad(minute_, 2) : QString::number(minute_);
            case 'S':
                lastWasHour_ = false;
                return run >= 2 ? Pad(second_, 2) : QString::number(second_);
            case 'Z':
                lastWasHour_ = false;
                return run >= 3 ? Pad(msec_, 3) : QString::number(msec_);
            case 'T':
                lastWasHour_ = false;
                return Write(run >= 2 ? settings_.LongTimeFormat : settings_.ShortTimeFormat, depth + 1);
            case '/':
                // The separators and literal characters leave lastWasHour_ alone; this is what
                // lets the "mm" of "hh:mm" still be read as minutes.
                return settings_.DateSeparator;
            case ':':
                return settings_.TimeSeparator;
            default:
                return QString(original);
        }
    }

    QString DayToken(int run, int depth) {
        const int weekday = DayOfWeek(value_) - 1;
        switch (std::min(run, 6)) {
            case 1:
                return QString::number(day_);
            case 2:
                return Pad(day_, 2);
            case 3:
                return Utf8(ShortDayNames[weekday]);
            case 4:
                return Utf8(LongDayNames[weekday]);
            // Five letters stand for the short date format and six for the long one, each written
            // by a nested call.
            case 5:
                return Write(settings_.ShortDateFormat, depth + 1);
            default:
                return Write(settings_.LongDateFormat, depth + 1);
        }
    }

    QString MonthOrMinute(int run) {
        // An "m" whose last field token before it was an hour means minutes. The flag is used up
        // at once, so the next "m" is a month again.
        if (lastWasHour_) {
            lastWasHour_ = false;
            return run >= 2 ? Pad(minute_, 2) : QString::number(minute_);
        }
        switch (std::min(run, 4)) {
            case 1:
                return QString::number(month_);
            case 2:
                return Pad(month_, 2);
            case 3:
                return Utf8(ShortMonthNames[month_ - 1]);
            default:
                return Utf8(LongMonthNames[month_ - 1]);
        }
    }

    TDateTime value_;
    const TFormatSettings& settings_;
    int year_, month_, day_, hour_, minute_, second_, msec_;
    // True from an hour token until the next field token.
    bool lastWasHour_ = false;
};

// Reads date and time texts the way the original run-time library scans them.
class DateScanner {
public:
    DateScanner(const QString& text, const TFormatSettings& settings) : s_(text), settings_(settings) {}

    bool ScanDate(TDateTime& value) {
        int n[3] = {0, 0, 0};
        int digits[3] = {0, 0, 0};
        if (!ScanNumber(n[0], digits[0]) || !ScanChar(settings_.DateSeparator) ||
            !ScanNumber(n[1], digits[1])) {
            return false;
        }
        int count = 2;
        // A separator after the second number belongs to the date only if a third number follows.
        // Otherwise the scan returns here and leaves it unread, so "25/12/" later fails the check
        // for the end of the text.
        const qsizetype afterTwo = pos_;
        if (ScanChar(settings_.DateSeparator) && ScanNumber(n[2], digits[2])) {
            count = 3;
        } else {
            pos_ = afterTwo;
        }
        int year = 0, month = 0, day = 0, yearDigits = 4;
        const QString order = DateOrder();
        if (count == 2) {
            // Two numbers are a day and month of the current year. The year is already complete,
            // so yearDigits stays 4 and keeps it from being widened.
            year = YearOf(::Date());
            const bool monthFirst = order == QLatin1String("MDY") || order == QLatin1String("YMD");
            month = monthFirst ? n[0] : n[1];
            day = monthFirst ? n[1] : n[0];
        } else if (order == QLatin1String("MDY")) {
            month = n[0], day = n[1], year = n[2], yearDigits = digits[2];
        } else if (order == QLatin1String("YMD")) {
            year = n[0], month = n[1], day = n[2], yearDigits = digits[0];
        } else {
            day = n[0], month = n[1], year = n[2], yearDigits = digits[2];
        }
        // What counts is the digits typed, not the value: "24" is widened to a year near today,
        // while "0024" stays year 24.
        if (yearDigits <= 2) {
            year = WidenYear(year);
        }
        return TryEncodeDate(year, month, day, value);
    }

    bool ScanTime(TDateTime& value) {
        int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
        if (!ScanNumber(hour, digits)) {
            return false;
        }
        bool hasMinute = false;
        if (ScanChar(settings_.TimeSeparator)) {
            if (!ScanNumber(minute, digits)) {
                return false;
            }
            hasMinute = true;
            if (ScanChar(settings_.TimeSeparator)) {
                if (!ScanNumber(second, digits)) {
                    return false;
                }
                // The digits here are a number of milliseconds, not a decimal fraction: 5 after
                // the separator is 5 ms and 500 is 500 ms.
                if (ScanChar(settings_.DecimalSeparator) && !ScanNumber(msec, digits)) {
                    return false;
                }
            }
        }
        const int ampm = ScanAmPm();
        // A lone number is a time only with a marker: "2 pm" is accepted and "14" is refused.
        if (!hasMinute && ampm < 0) {
            return false;
        }
        if (ampm >= 0) {
            if (hour == 0 || hour > 12) {
                return false;
            }
            // With a marker the hour must be 1 to 12. Taking it modulo 12 first turns 12 AM into 0
            // and 12 PM into 12, while 1 PM becomes 13.
            hour = hour % 12 + (ampm == 1 ? 12 : 0);
        }
        return TryEncodeTime(hour, minute, second, msec, value);
    }

    bool AtEnd() {
        // Trailing blanks do not count as unread text.
        SkipBlanks();
        return pos_ >= s_.size();
    }

private:
    QString DateOrder() const {
        QString order;
        // The first appearance of each letter sets the order: "yyyy-MM-dd" gives YMD. A format
        // that lacks one of the three falls back to DMY.
        for (QChar c : settings_.ShortDateFormat.toUpper()) {
            if ((c == QLatin1Char('D') || c == QLatin1Char('M') || c == QLatin1Char('Y')) &&
                !order.contains(c)) {
                order += c;
            }
        }
        return order.size() == 3 ? order : QStringLiteral("DMY");
    }

    static int WidenYear(int year) {
        // Picks the year inside the hundred years that start 50 years before today. If today is in
        // 2025 the window starts at 1975: 80 becomes 1980, and 30 becomes 1930, which lies before
        // the window and so moves to 2030.
        const int century = YearOf(::Date()) - TwoDigitYearCenturyWindow;
        year += century / 100 * 100;
        if (year < century) {
            year += 100;
        }
        return year;
    }

    void SkipBlanks() {
        while (pos_ < s_.size() && s_[pos_] == QLatin1Char(' ')) {
            ++pos_;
        }
    }

    bool ScanChar(QChar c) {
        SkipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool ScanNumber(int& value, int& digits) {
        SkipBlanks();
        const qsizetype start = pos_;
        qint64 v = 0;
        // Nine digits at most, which fit in an int; further digits stay unread, and the caller's
        // next step meets them.
        while (pos_ < s_.size() && s_[pos_] >= QLatin1Char('0') && s_[pos_] <= QLatin1Char('9') &&
               pos_ - start < 9) {
            v = v * 10 + (s_[pos_].unicode() - '0');
            ++pos_;
        }
        digits = int(pos_ - start);
        value = int(v);
        return digits > 0;
    }

    // 0 for AM, 1 for PM, -1 when absent.
    int ScanAmPm() {
        SkipBlanks();
        const QString rest = s_.mid(pos_).toUpper();
        // The two-letter forms come first; if "A" were tried before "AM", the "M" would be left
        // over and the text refused.
        for (const auto& [text, kind] :
             {std::pair{"AM", 0}, std::pair{"PM", 1}, std::pair{"A", 0}, std::pair{"P", 1}}) {
            if (rest.startsWith(QLatin1String(text))) {
                pos_ += qsizetype(strlen(text));
                return kind;
            }
        }
        return -1;
    }

    QString s_;
    const TFormatSettings& settings_;
    qsizetype pos_ = 0;
};

[[noreturn]] void RaiseConvert(const QString& s, const char* what) {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
}

}  // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return days[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
}

// Takes years 1 to 9999 and leaves value untouched on failure.
bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) {
        return false;
    }
    int days = day;
    for (int m = 1; m < month; ++m) {
        days += DaysInAMonth(year, m);
    }
    const int y = year - 1;
    // Counts the days of the full years before this one, with their leap days, plus the day of the
    // year. For 1 January 1900, y is 1899: 693135 + 474 - 18 + 4 + 1 - 693594 = 2.
    value = double(y * 365 + y / 4 - y / 100 + y / 400 + days - DateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999) {
        return false;
    }
    // The result is at least 0 and less than 1, as 24:00 is refused above; Combine relies on this
    // to leave the day unchanged.
    value = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value)) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime value = 0;
    if (!TryEncodeTime(hour, minute, second, msec, value)) {
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    }
    return value;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    return Combine(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    const TimeStamp ts = ToTimeStamp(value);
    // Days before year 1 have no calendar date here, and DecodeDays needs at least 1. All three
    // fields become 0, so YearOf, MonthOf and DayOf return 0 as well.
    if (ts.days <= 0) {
        year = month = day = 0;
        return;
    }
    DecodeDays(ts.days, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    qint64 ms = ToTimeStamp(value).msecs;
    hour = int(ms / 3600000);
    ms %= 3600000;
    minute = int(ms / 60000);
    ms %= 60000;
    second = int(ms / 1000);
    msec = int(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec) {
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
}

int YearOf(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    return y;
}

int MonthOf(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    return m;
}

int DayOf(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    return d;
}

int DayOfWeek(TDateTime value) {
    // Sunday is 1 and Saturday 7. Day 1 of the count is a Monday, so a remainder of 0 is a Sunday:
    // for 30 December 1899, 693594 % 7 is 6, which gives 7, a Saturday.
    return int(ToTimeStamp(value).days % 7) + 1;
}

TDateTime Date() {
    return QDateToDateTime(QDate::currentDate());
}

TDateTime Now() {
    // The C library's conversion reads the zone's rules once; the one behind QDateTime looks at the
    // zone's file again on every call, and the clock is read several times an invoice.
    timespec agora{};
    tm local{};
    if (::clock_gettime(CLOCK_REALTIME, &agora) != 0 || ::localtime_r(&agora.tv_sec, &local) == nullptr) {
        return QDateTimeToDateTime(QDateTime::currentDateTime());
    }
    // The C structure counts years from 1900 and months from 0. Its seconds may reach 60 in a leap
    // second, which EncodeTime would refuse with an exception, so they are held at 59.
    return Combine(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                   EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                              static_cast<int>(agora.tv_nsec / 1000000)));
}

TDateTime Time() {
    return TimeOf(Now());
}

TDateTime DateOf(TDateTime value) {
    // The day as ToTimeStamp splits it, not the floor of the value: -1.25 gives -1, where a floor
    // would give -2.
    return double(ToTimeStamp(value).days - DateDelta);
}

TDateTime TimeOf(TDateTime value) {
    // The time is positive for days before the origin too, so a value is put together again with
    // Combine, not by adding DateOf and TimeOf.
    return double(ToTimeStamp(value).msecs) / MSecsPerDay;
}

TDateTime IncMonth(TDateTime value, int months) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    // Months are counted from year 0 so that a step in either direction carries into the year.
    // January 2024 plus 1 is 24289, which is year 2024 and remainder 1, February.
    const int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    // A day the target month lacks becomes its last: 31 January 2024 plus one month is 29
    // February.
    d = std::min(d, DaysInAMonth(y, m));
    return Combine(EncodeDate(y, m, d), TimeOf(value));
}

TDateTime IncDay(TDateTime value, int days) {
    return value + days;
}

TDateTime StartOfTheMonth(TDateTime value) {
    return EncodeDate(YearOf(value), MonthOf(value), 1);
}

TDateTime EndOfTheMonth(TDateTime value) {
    const int y = YearOf(value), m = MonthOf(value);
    // The month's last millisecond, so a comparison with <= takes in the times of its last day.
    return EncodeDateTime(y, m, DaysInAMonth(y, m), 23, 59, 59, 999);
}

int DaysBetween(TDateTime a, TDateTime b) {
    const TimeStamp ta = ToTimeStamp(a), tb = ToTimeStamp(b);
    // Both values are put on one even scale of milliseconds first, because the doubles of days
    // before the origin run backwards within the day.
    const qint64 ma = ta.days * MSecsPerDayInt + ta.msecs, mb = tb.days * MSecsPerDayInt + tb.msecs;
    // Counts full 24-hour periods, in either order of the arguments: from 23:00 to 01:00 the next
    // day is 0.
    return int(std::llabs(ma - mb) / MSecsPerDayInt);
}

int MonthsBetween(TDateTime a, TDateTime b) {
    const TimeStamp ta = ToTimeStamp(a), tb = ToTimeStamp(b);
    const qint64 ma = ta.days * MSecsPerDayInt + ta.msecs, mb = tb.days * MSecsPerDayInt + tb.msecs;
    // Divides by an average month, 365.25 / 12 days, and drops the fraction, so the result is not
    // a count of calendar months: 1 January to 1 February is 31 days and gives 1, while 28 days of
    // February give 0.
    return int(std::trunc(double(std::llabs(ma - mb)) / MSecsPerDay / 30.4375));
}

QString FormatDateTime(const QString& format, TDateTime value) {
    return FormatDateTime(format, value, FormatSettings());
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings) {
    return DateFormatter(value, settings).Write(format.isEmpty() ? QStringLiteral("c") : format);
}

QString DateToStr(TDateTime value) {
    return FormatDateTime(FormatSettings().ShortDateFormat, value);
}

QString TimeToStr(TDateTime value) {
    return FormatDateTime(FormatSettings().LongTimeFormat, value);
}

QString DateTimeToStr(TDateTime value) {
    return FormatDateTime(QStringLiteral("c"), value);
}

bool TryStrToDate(const QString& s, TDateTime& value) {
    return TryStrToDate(s, value, FormatSettings());
}

bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& settings) {
    DateScanner scanner(s, settings);
    TDateTime v = 0;
    // The whole text must be a date; one followed by a time is refused here. The caller's value
    // changes only on success.
    if (!scanner.ScanDate(v) || !scanner.AtEnd()) {
        return false;
    }
    value = v;
    return true;
}

bool TryStrToDateTime(const QString& s, TDateTime& value) {
    return TryStrToDateTime(s, value, FormatSettings());
}

bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& settings) {
    DateScanner scanner(s, settings);
    TDateTime date = 0, time = 0;
    if (scanner.ScanDate(date)) {
        // The time after the date is optional, and without it the result is midnight.
        if (!scanner.AtEnd() && !scanner.ScanTime(time)) {
            return false;
        }
    } else {
        // Reads again from the start with a new scanner, since the failed date scan has already
        // moved the first one. "10:30" gives 0.4375, a time on day 0.
        DateScanner timeOnly(s, settings);
        if (!timeOnly.ScanTime(time) || !timeOnly.AtEnd()) {
            return false;
        }
        value = time;
        return true;
    }
    if (!scanner.AtEnd()) {
        return false;
    }
    value = Combine(date, time);
    return true;
}

TDateTime StrToDate(const QString& s) {
    return StrToDate(s, FormatSettings());
}

TDateTime StrToDate(const QString& s, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (!TryStrToDate(s, value, settings)) {
        RaiseConvert(s, "date");
    }
    return value;
}

TDateTime StrToDateTime(const QString& s) {
    return StrToDateTime(s, FormatSettings());
}

TDateTime StrToDateTime(const QString& s, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (!TryStrToDateTime(s, value, settings)) {
        RaiseConvert(s, "date and time");
    }
    return value;
}

TDateTime StrToTime(const QString& s) {
    DateScanner scanner(s, FormatSettings());
    TDateTime value = 0;
    if (!scanner.ScanTime(value) || !scanner.AtEnd()) {
        RaiseConvert(s, "time");
    }
    return value;
}

TDateTime StrToDateDef(const QString& s, TDateTime defaultValue) {
    TDateTime value = 0;
    // An empty text fails the scan as well and gives the default.
    return TryStrToDate(s, value) ? value : defaultValue;
}

QDateTime DateTimeToQDateTime(TDateTime value) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(value, y, m, d, h, n, s, z);
    // The result is in local time. A value before year 1 decodes to a zero date, which makes an
    // invalid QDateTime.
    return QDateTime(QDate(y, m, d), QTime(h, n, s, z));
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
    if (!value.isValid()) {
        // An invalid input becomes 0, the same as 30 December 1899 at midnight.
        return 0;
    }
    const QTime t = value.time();
    return Combine(QDateToDateTime(value.date()), EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

QDate DateTimeToQDate(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    return QDate(y, m, d);
}

TDateTime QDateToDateTime(const QDate& value) {
    if (!value.isValid()) {
        return 0;
    }
    // QDate reaches beyond years 1 to 9999; for such dates EncodeDate raises EConvertError.
    return EncodeDate(value.year(), value.month(), value.day());
}
