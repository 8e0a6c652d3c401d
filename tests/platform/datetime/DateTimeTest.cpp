/*
 * Checks date and time values held as a double, whose whole part counts days from 30 December 1899
 * and whose fraction is the time of day. Encoding, month arithmetic, formatting and parsing are
 * compared with tables of expected results. Formatting and parsing follow the shared
 * FormatSettings(), so the tests that alter them do so after the asserts that need the usual ones.
 * The last test changes the time zone of the whole process and puts it back.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <ctime>

#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "support/PrintQString.h"

TEST(DateTime, DayNumbersOfKnownDates) {
    struct Case {
        int y, m, d;
        double day;
    };
    const Case cases[] = {{1899, 12, 30, 0},    {1899, 12, 31, 1},   {1900, 1, 1, 2},
                          {1899, 12, 29, -1},   {2000, 1, 1, 36526}, {2019, 3, 1, 43525},
                          {2024, 2, 29, 45351}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465}};
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.day, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(2019, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(2019, 13, 1, v));
    EXPECT_THROW(EncodeDate(2019, 2, 30), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, TimeBeforeTheOriginKeepsTheFractionAsTimeOfDay) {
    // 29 December 1899 is day -1 and 06:00 is 6/24 = 0.25, yet the value is -1.25, not -0.75.
    // Before the origin the fraction takes the sign of the day, so decoding has to use its size,
    // still counted forward from midnight.
    const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    EXPECT_DOUBLE_EQ(v, -1.25);
    int y, m, d, h, n, s, z;
    DecodeDateTime(v, y, m, d, h, n, s, z);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(n, 0);
}

TEST(DateTime, DecodeTimeRoundsToTheMillisecond) {
    const TDateTime v = EncodeDateTime(2019, 3, 1, 10, 20, 30, 456);
    int h, n, s, z;
    DecodeTime(v, h, n, s, z);
    // Packs the four parts into one number to compare them at once. A double seldom holds a
    // millisecond exactly, so cutting instead of rounding could give 455.
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 102030456);
    EXPECT_EQ(DayOfWeek(EncodeDate(2019, 3, 1)), 6);  // a Friday
    EXPECT_EQ(DayOfWeek(0), 7);                       // 30 December 1899 was a Saturday
}

TEST(DateTime, IncMonthClipsTheDay) {
    struct Case {
        TDateTime from;
        int months;
        TDateTime expected;
    };
    // A day that the target month lacks becomes its last day: 31 January plus one month is 28
    // February in 2019 and 29 February in 2020. Thirteen months back from January 2019 crosses two
    // year ends, to December 2017. The last row keeps its time of day.
    const Case cases[] = {
        {EncodeDate(2019, 1, 31), 1, EncodeDate(2019, 2, 28)},
        {EncodeDate(2020, 1, 31), 1, EncodeDate(2020, 2, 29)},
        {EncodeDate(2019, 3, 31), -1, EncodeDate(2019, 2, 28)},
        {EncodeDate(2019, 1, 15), -13, EncodeDate(2017, 12, 15)},
        {EncodeDate(2019, 11, 30), 3, EncodeDate(2020, 2, 29)},
        {EncodeDateTime(2019, 1, 31, 12, 0, 0, 0), 1, EncodeDateTime(2019, 2, 28, 12, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(IncMonth(c.from, c.months), c.expected) << c.from;
    }
    EXPECT_DOUBLE_EQ(EndOfTheMonth(EncodeDate(2019, 2, 10)), EncodeDateTime(2019, 2, 28, 23, 59, 59, 999));
    EXPECT_DOUBLE_EQ(StartOfTheMonth(EncodeDate(2019, 2, 10)), EncodeDate(2019, 2, 1));
    // The later date comes first and the result is still positive: 31 days of January plus 28 of
    // February.
    EXPECT_EQ(DaysBetween(EncodeDate(2019, 3, 1), EncodeDate(2019, 1, 1)), 59);
    EXPECT_EQ(MonthsBetween(EncodeDate(2019, 1, 1), EncodeDate(2019, 3, 31)), 2);
}

TEST(DateTime, FormatDateTimePatterns) {
    const TDateTime v = EncodeDateTime(2019, 3, 1, 14, 5, 9, 7);
    struct Case {
        const char* format;
        const char* expected;
    };
    // The place of a letter matters: mm is the month in dd/mm/yyyy but the minutes after hh.
    // Quoted text is copied, while the unquoted Data is read as a pattern: D gives the day 1, t
    // gives the short time 14:05, and each a is copied.
    const Case cases[] = {{"dd/mm/yyyy", "01/03/2019"}, {"d/m/yy", "1/3/19"},
                          {"yyyymmdd", "20190301"},     {"yyyy-mm-dd\"T\"hh:nn:ss", "2019-03-01T14:05:09"},
                          {"hh:mm", "14:05"},           {"h:n:s.zzz", "14:5:9.007"},
                          {"hh:nn AM/PM", "02:05 PM"},  {"dddd, d 'de' mmmm", "sexta-feira, 1 de março"},
                          {"ddd mmm", "sex mar"},       {"c", "01/03/2019 14:05:09"},
                          {"ddddd", "01/03/2019"},      {"t", "14:05"},
                          {"'Data:' dd", "Data: 01"},   {"Data", "1a14:05a"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime(c.format, v), QString::fromUtf8(c.expected)) << c.format;
    }
    EXPECT_EQ(DateTimeToStr(EncodeDate(2019, 3, 1)), "01/03/2019");
    TFormatSettingsGuard guard;
    // The slash in a pattern stands for the current date separator, so the pattern that gave
    // slashes above now gives dashes.
    FormatSettings().DateSeparator = '-';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", v), "01-03-2019");
}

TEST(DateTime, StrToDateUnderTheSettings) {
    EXPECT_DOUBLE_EQ(StrToDate("01/03/2019"), EncodeDate(2019, 3, 1));
    EXPECT_DOUBLE_EQ(StrToDate(" 1/3/2019 "), EncodeDate(2019, 3, 1));
    EXPECT_DOUBLE_EQ(StrToDate("01/03/19"), EncodeDate(2019, 3, 1));
    EXPECT_DOUBLE_EQ(StrToDateTime("01/03/2019 10:20:30"), EncodeDateTime(2019, 3, 1, 10, 20, 30, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime("01/03/2019 10:20"), EncodeDateTime(2019, 3, 1, 10, 20, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime("10:20"), EncodeTime(10, 20, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime("02:00 PM"), EncodeTime(14, 0, 0, 0));
    const char* bad[] = {"31/02/2019", "01-03-2019", "", "abc", "01/03/2019x", "01/03/2019 25:00"};
    for (const char* text : bad) {
        TDateTime v = 0;
        EXPECT_FALSE(TryStrToDateTime(text, v)) << text;
    }
    try {
        StrToDate("32/01/2019");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'32/01/2019' is not a valid date");
    }
    TFormatSettingsGuard guard;
    FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    FormatSettings().DateSeparator = '-';
    EXPECT_DOUBLE_EQ(StrToDateTime("2019-03-01 10:20:30"), EncodeDateTime(2019, 3, 1, 10, 20, 30, 0));
}

TEST(DateTime, QtConversionsRoundTrip) {
    const QDateTime q(QDate(2019, 3, 1), QTime(10, 20, 30, 400));
    EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(q)), q);
    EXPECT_EQ(DateTimeToQDate(EncodeDate(2024, 2, 29)), QDate(2024, 2, 29));
    EXPECT_NEAR(Now(), QDateTimeToDateTime(QDateTime::currentDateTime()), 1.0 / 86400);
    EXPECT_DOUBLE_EQ(Date(), DateOf(Now()));
}

// The clock is the local time of the zone in force, also of a zone set while the program runs.
TEST(DateTime, NowIsTheLocalTimeOfTheZoneInForce) {
    const QByteArray zona = qgetenv("TZ");
    // qgetenv returns an empty array for an unset variable and for an empty one, so this flag is
    // needed to restore the right state.
    const bool tinhaZona = qEnvironmentVariableIsSet("TZ");
    // POSIX zone strings count hours west of Greenwich, so AAA+3 is three hours behind UTC and
    // BBB-5 is five ahead.
    const struct {
        const char* tz;
        int horas;
    } zonas[] = {{"AAA+3", -3}, {"BBB-5", 5}, {"UTC0", 0}};
    for (const auto& z : zonas) {
        qputenv("TZ", z.tz);
        tzset();
        EXPECT_NEAR(Now(), QDateTimeToDateTime(QDateTime::currentDateTimeUtc()) + z.horas / 24.0, 1.0 / 86400)
            << z.tz;
    }
    if (tinhaZona) {
        qputenv("TZ", zona);
    } else {
        qunsetenv("TZ");
    }
    tzset();
}
