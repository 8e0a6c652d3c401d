/*
 * Pins down the edge cases of the string helpers: one-based positions, clipping, trimming, letter
 * case, quoting and integer texts. The tests share no state and compare plain return values,
 * except where Delete and Insert change their argument in place.
 */
#include <gtest/gtest.h>

#include "platform/text/TextUtils.h"
#include "support/PrintQString.h"

TEST(TextUtils, PositionsAreOneBasedAndClipped) {
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("x", "abc"), 0);
    // The search starts at position 3, but the result counts from the start of the text. A start
    // of 0, or one past the end, finds nothing.
    EXPECT_EQ(PosEx("b", "abcb", 3), 4);
    EXPECT_EQ(PosEx("b", "abcb", 0), 0);
    EXPECT_EQ(PosEx("b", "abcb", 5), 0);
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    // A start of 0 is taken as 1 and the count is not shortened, so two characters still come
    // back.
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 5, 99), "ef");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(Copy("abcdef", 4), "def");
    QString s = "abcdef";
    Delete(s, 2, 2);
    EXPECT_EQ(s, "adef");
    // Past the end Delete changes nothing, whereas Insert appends.
    Delete(s, 9, 1);
    EXPECT_EQ(s, "adef");
    Insert("XY", s, 2);
    EXPECT_EQ(s, "aXYdef");
    Insert("!", s, 99);
    EXPECT_EQ(s, "aXYdef!");
}

TEST(TextUtils, TrimDropsBlanksAndControlCharacters) {
    EXPECT_EQ(Trim(QString("\t\r\n  a b \x01")), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    // A no-break space is not a blank of the original.
    EXPECT_EQ(Trim(QString(QChar(0xA0)) + "a"), QString(QChar(0xA0)) + "a");
}

TEST(TextUtils, UpperCaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperCase("ação"), "AçãO");
    EXPECT_EQ(AnsiUpperCase("ação"), "AÇÃO");
    EXPECT_EQ(LowerCase("ÁB"), "Áb");
    EXPECT_TRUE(SameText("abc", "ABC"));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareStr("b", "a"), 0);
}

TEST(TextUtils, ReplaceAndQuote) {
    EXPECT_EQ(StringReplace("aXbXc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
    EXPECT_EQ(StringReplace("aXbXc", "X", "-", 0), "a-bXc");
    EXPECT_EQ(StringReplace("aXbXc", "x", "-", rfReplaceAll), "aXbXc");
    EXPECT_EQ(QuotedStr("D'AVILA"), "'D''AVILA'");
    EXPECT_EQ(AnsiDequotedStr("'D''AVILA'", '\''), "D'AVILA");
    // Text that is not enclosed in the quote comes back as it was.
    EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
}

TEST(TextUtils, IntegerTexts) {
    struct Case {
        const char* text;
        bool ok;
        qint64 value;
    };
    // A dollar sign or 0x marks hexadecimal. Blanks may lead but not trail or follow the sign, and
    // digits outside ASCII are refused.
    const Case cases[] = {{"42", true, 42},   {" -7", true, -7}, {"+3", true, 3}, {"$1F", true, 31},
                          {"0x10", true, 16}, {"12a", false, 0}, {"", false, 0},  {"1 ", false, 0},
                          {"1.0", false, 0},  {"- 1", false, 0}, {"٣", false, 0}};
    for (const auto& c : cases) {
        qint64 v = 0;
        EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(StrToIntDef("x", 9), 9);
    // The value does not fit 32 bits, so the default comes back instead of a wrapped number.
    EXPECT_EQ(StrToIntDef("3000000000", -1), -1);
    EXPECT_EQ(StrToInt64("3000000000"), 3000000000LL);
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(IntToStr(-15), "-15");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
}
