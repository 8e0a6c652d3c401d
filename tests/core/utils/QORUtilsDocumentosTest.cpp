/*
 * Checks document numbers, text masks, e-mail shapes and password strength with tables of inputs
 * and expected results. The functions are called directly and share no state, so cases can be
 * added or reordered freely. Failing cases in the loops print their input.
 */
#include <gtest/gtest.h>

#include "core/utils/QORUtilsDocumentos.h"
#include "support/PrintQString.h"

TEST(QORUtilsDocumentos, ValidaCNPJ) {
    // Thirteen digits pass because a missing leading zero is supplied: 3141592000150 counts as
    // 03141592000150. Punctuation is refused, so a masked number must go through RetiraMascara
    // first, while an empty text is accepted. The invalid variants change one check digit at a
    // time.
    const std::pair<const char*, bool> cases[] = {{"27182818000129", true},      {"27182818000128", false},
                                                  {"27182818000139", false},     {"3141592000150", true},
                                                  {"03141592000150", true},      {"271828180001290", false},
                                                  {"27.182.818/0001-29", false}, {"", true},
                                                  {"2718281800012a", false}};
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(ValidaCNPJ(text), valid) << text;
    }
}

TEST(QORUtilsDocumentos, ValidaCPF) {
    struct Case {
        const char* text;
        bool rejectZeros;
        bool valid;
    };
    // For 314159265 the weighted sum is 189, which leaves 2 modulo 11, so the first check digit is
    // 11 - 2 = 9; the second sum, 243, leaves 1 and gives 0. A zero number passes only when
    // rejectZeros is false.
    const Case cases[] = {{"31415926590", false, true},
                          {"31415926591", false, false},
                          {"31415926580", false, false},
                          {"1234567890", false, true},
                          {"01234567890", true, true},
                          {"0", false, true},
                          {"0", true, false},
                          {"abc", false, true},
                          {"314.159.265-90", true, false},
                          {"314159265900", false, false},
                          {"-1234567890", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ValidaCPF(c.text, c.rejectZeros), c.valid) << c.text << " " << c.rejectZeros;
    }
}

TEST(QORUtilsDocumentos, Masks) {
    EXPECT_EQ(FormataCPF("1234567890"), "012.345.678-90");
    EXPECT_EQ(FormataCNPJ("3141592000150"), "03.141.592/0001-50");
    // Filling runs from the right: 45, then 123, and the two places left over become blanks while
    // the point stays.
    EXPECT_EQ(AplicaMascaraDireita("12345", "##.###-##"), "  .123-45");
    EXPECT_EQ(AplicaMascaraDireita("1#2", "####"), " 1#2");
    struct Case {
        const char* value;
        const char* mask;
        const char* expected;
    };
    // A mask of zeros pads on the left and keeps the sign in front, so -42 becomes -0042. A mask
    // of # fills from the left and leaves unused places blank at the end, whereas 9 aligns to the
    // right.
    const Case cases[] = {{"42", "00000", "00042"},
                          {"-42", "00000", "-0042"},
                          {"12345678", "00", "12"},
                          {"4,5", "00000", "004,5"},
                          {"12345", "##.###-#", "12.345- "},
                          {" ab ", "(##)", "(ab)"},
                          {"123", "999-99", "  1-23"},
                          {"12", "9 9", " 12"},
                          {"x", "ABC", "ABC"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AplicaMascara(c.value, c.mask), c.expected) << c.value << " " << c.mask;
    }
    EXPECT_EQ(RetiraMascara("12.345.678/0001-90"), "12345678000190");
    EXPECT_EQ(RetiraMascara("a\\b,c:d e"), "abcd e");
}

TEST(QORUtilsDocumentos, ValidaEmail) {
    // The rejected cases show the minimum of two characters before the @, between it and the dot,
    // and after the dot.
    const std::pair<const char*, bool> cases[] = {
        {"ab@cd.ef", true}, {"a@cd.ef", false}, {"ab@c.ef", false},   {"ab@cd.e", false},
        {"abcd.ef", false}, {"ab@cd", false},   {"ab@cd.ef@x", true}, {"x.y@cd.com.br", true}};
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(ValidaEmail(text), valid) << text;
    }
}

TEST(QORUtilsDocumentos, ForcaSenha) {
    // Length and character kinds count together: "Abc12!x" has seven characters and reaches only
    // 1, while "Abcde12!" has eight and reaches 2. The ¨ is not ASCII, hence the fromUtf8 below.
    const std::pair<const char*, int> cases[] = {{"Ab1!xy", 0},   {"", 0},         {"abcdef12x", 0},
                                                 {"Abcdef12", 1}, {"Abcde12!", 2}, {"Abc12!x", 1},
                                                 {"abcdefgh", 0}, {"ABCdef¨12", 2}};
    for (const auto& [text, strength] : cases) {
        EXPECT_EQ(ForcaSenha(QString::fromUtf8(text)), strength) << text;
    }
}
