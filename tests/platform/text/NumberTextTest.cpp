/*
 * Checks the rounding functions and the conversions between numbers and text against tables of
 * inputs and expected results. Two rounding rules live side by side: halves to even, and halves
 * away from zero. The text conversions in both directions read their separators from the shared
 * FormatSettings(), which the expected texts assume to hold a decimal comma, so a test that
 * switches them holds a guard.
 */
#include <gtest/gtest.h>

#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "support/PrintQString.h"

TEST(NumberText, RoundTakesHalvesToEven) {
    // A half goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. The last two pairs are no
    // halves and go to the nearest whole number.
    const std::pair<double, qint64> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2},  {-3.5, -4},
                                               {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.6, -1}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(Round(value), expected) << value;
    }
    // These three cut toward zero, not downward, and the fraction keeps the sign: -2.75 leaves
    // -0.75.
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_DOUBLE_EQ(Int(-2.7), -2.0);
    EXPECT_NEAR(Frac(-2.75), -0.75, 1e-15);
}

TEST(NumberText, RoundToAndSimpleRoundTo) {
    // The second argument is a power of ten: -2 keeps hundredths, 2 rounds to hundreds. 1250 lies
    // halfway between 1200 and 1300 and goes to 1200, whose hundreds digit is even.
    EXPECT_DOUBLE_EQ(RoundTo(1.125, -2), 1.12);
    EXPECT_DOUBLE_EQ(RoundTo(1.135, -2), 1.14);
    EXPECT_DOUBLE_EQ(RoundTo(1250, 2), 1200);
    // Here a half moves away from zero, where RoundTo takes the same 0.5 to 0.
    EXPECT_DOUBLE_EQ(SimpleRoundTo(0.5, 0), 1);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(-0.5, 0), -1);
    EXPECT_DOUBLE_EQ(RoundTo(0.5, 0), 0);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(1.2351), 1.24);
    EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
    EXPECT_FALSE(SameValue(0.3, 0.3001));
    EXPECT_TRUE(IsZero(1e-13));
}

TEST(NumberText, FloatToStrUsesFifteenSignificantDigits) {
    // 123456789012345 has fifteen digits and is written out, while 1e15 needs sixteen and turns to
    // exponent form. On the small side 0.00001 is still plain and 0.000001 is not.
    const std::pair<double, const char*> cases[] = {{0.1 + 0.2, "0,3"},
                                                    {1.0 / 3, "0,333333333333333"},
                                                    {-1234.5, "-1234,5"},
                                                    {100, "100"},
                                                    {0, "0"},
                                                    {1e15, "1E15"},
                                                    {123456789012345.0, "123456789012345"},
                                                    {0.0001, "0,0001"},
                                                    {0.00001, "0,00001"},
                                                    {0.000001, "1E-6"},
                                                    {2.5e-7, "2,5E-7"}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(FloatToStr(value), expected) << expected;
    }
}

TEST(NumberText, FormatFloatFollowsTheFormatStrings) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // The format's own comma and dot are fixed symbols; the output takes its separators from the
    // settings. Sections stand for positive, negative and zero. An empty negative section falls
    // back to the first with a minus, and 0.001 rounded to two places counts as zero.
    const Case cases[] = {
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 0, "0,00"},
        {"0.00", 2.675, "2,68"},  // decimal text of the double rounded half away from zero
        {"0.00", 1.005, "1,01"},
        {"0.00", -0.001, "0,00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"00000", 42, "00042"},
        {"#0.000", 3.14159, "3,142"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 1, "1"},
        {"#.##", 0.5, ",5"},
        {"0.00;(0.00);zero", -5, "(5,00)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;;zero", -5, "-5,00"},
        {"0.00;-0.00;zero", 0.001, "zero"},
        {"R$ #,##0.00", 1500, "R$ 1.500,00"},
        {"0 'kg'", 3, "3 kg"},
        {"00", 123, "123"},
        {"0.00", 999.999, "1000,00"},
        {"", 0.1 + 0.2, "0,3"},
        {"#,##0", 1234567, "1.234.567"},
        {"#", 0, ""},
        {"0.00", 1e20, "100000000000000000000,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
    }
}

TEST(NumberText, FormatFloatAndStrToFloatFollowSwitchedSettings) {
    // Must be made before the separators change, since it brings back the settings it found.
    TFormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = '.';
    FormatSettings().ThousandSeparator = ',';
    EXPECT_EQ(FormatFloat("#,##0.00", -1234.5), "-1,234.50");
    EXPECT_EQ(FloatToStr(0.5), "0.5");
    EXPECT_DOUBLE_EQ(StrToFloat("12.5"), 12.5);
    double v = 0;
    EXPECT_FALSE(TryStrToFloat("12,5", v));
}

TEST(NumberText, GuardRestoresTheSettings) {
    {
        TFormatSettingsGuard guard;
        FormatSettings().DecimalSeparator = '.';
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, QChar(','));
}

TEST(NumberText, StrToFloatReadsTheDecimalSeparatorOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {{"12,5", true, 12.5},   {" -0,25 ", true, -0.25}, {"1E3", true, 1000},
                          {",5", true, 0.5},      {"+2", true, 2},          {"12.5", false, 0},
                          {"1.234,56", false, 0}, {"", false, 0},           {"abc", false, 0},
                          {"inf", false, 0},      {"1,2,3", false, 0},      {"--1", false, 0}};
    for (const auto& c : cases) {
        // The odd start value shows up if a successful call leaves v unset; after a refusal v is
        // not checked.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7), 7);
    try {
        StrToFloat("1x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1x' is not a valid floating point value");
    }
}
