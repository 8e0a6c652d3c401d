/*
 * Pins down the text helpers with literal inputs and outputs, mostly at their edges: empty text,
 * text that is too long, trailing separators, unknown characters. Each test calls the functions
 * directly and shares no state with the others, apart from SubstituiTexto, which changes its
 * argument in place, so its three checks build on one another.
 */
#include <gtest/gtest.h>

#include "core/utils/QORUtilsTexto.h"
#include "platform/text/Exceptions.h"
#include "support/PrintQString.h"

TEST(QORUtilsTexto, CuttingAndPadding) {
    QString s = "a-b-c";
    // The replacement contains the searched text, so the inserted dashes must not be searched
    // again. The next two calls change nothing: the search is case-sensitive, and an empty search
    // text is ignored.
    SubstituiTexto("-", "--", s);
    EXPECT_EQ(s, "a--b--c");
    SubstituiTexto("B", "x", s);
    EXPECT_EQ(s, "a--b--c");
    SubstituiTexto("", "x", s);
    EXPECT_EQ(s, "a--b--c");
    EXPECT_EQ(RetiraEspacos(" a b  c "), "abc");
    EXPECT_EQ(RetiraVirgulasExtremas(" ,1,2,3, "), "1,2,3");
    // Only one comma goes from each end, so ",,1,," keeps its inner pair.
    EXPECT_EQ(RetiraVirgulasExtremas(",,1,,"), ",1,");
    EXPECT_EQ(PreencheEspacosDireita(" ab ", 4), "ab  ");
    EXPECT_EQ(PreencheEspacosDireita("abcdef", 4), "abcdef");
    EXPECT_EQ(PreencheTexto("12", 5, true, '0'), "00012");
    // A null pad character counts as a blank.
    EXPECT_EQ(PreencheTexto("12", 5, false, QChar()), "12   ");
    EXPECT_EQ(PreencheTexto("123456", 4, true, '0'), "1234");
}

TEST(QORUtilsTexto, CompletaCampoAndAlinhaTexto) {
    EXPECT_EQ(CompletaCampo("123", "N", 6), "000123");
    EXPECT_EQ(CompletaCampo("1234567", "N", 6), "123456");
    EXPECT_EQ(CompletaCampo("ab", "A", 4), "ab  ");
    // For type "X" the length must match exactly; a shorter text gives an empty result instead of
    // being padded.
    EXPECT_EQ(CompletaCampo("ab", "X", 4), "");
    EXPECT_EQ(CompletaCampo("abcd", "X", 4), "abcd");
    EXPECT_EQ(AlinhaTexto("12", 5, 'D'), "   12");
    EXPECT_EQ(AlinhaTexto("12", 5, 'r'), "   12");
    EXPECT_EQ(AlinhaTexto("12", 5, '>'), "   12");
    EXPECT_EQ(AlinhaTexto("12", 5, 'E'), "12   ");
    EXPECT_EQ(AlinhaTexto("1234567", 5, 'E'), "12345");
    EXPECT_EQ(AlinhaTexto("1234567", 5, 'D'), "12345");
}

TEST(QORUtilsTexto, TokensAndCounts) {
    // Overlapping matches count: "aa" is found in "aaa" at positions 0 and 1.
    EXPECT_EQ(ContaOcorrencias("aaa", "aa"), 2);
    EXPECT_EQ(ContaOcorrencias("abc", ""), 0);
    EXPECT_EQ(ContaTokens("a;b;;c", ';'), 4);
    EXPECT_EQ(ContaTokens("", ';'), 1);
    EXPECT_EQ(ExtraiToken("/USU=JOAO", 2, '='), "JOAO");
    EXPECT_EQ(ExtraiToken("/USU=JOAO", 3, '='), "");
    EXPECT_EQ(ExtraiToken("/USU=JOAO", 0, '='), "");
    EXPECT_EQ(ExtraiTokenW("a;;c", 2, ';'), "");
    EXPECT_EQ(QuebraTexto(";a;;b", "", ';'), QStringList({"", "a", "", "b"}));
    // A separator at the very end closes the last token and opens no new one, so "a;" gives one
    // token and "a;;" gives two, the second empty.
    EXPECT_EQ(QuebraTexto("a;", "", ';'), QStringList({"a"}));
    EXPECT_EQ(QuebraTexto("a;;", "", ';'), QStringList({"a", ""}));
    EXPECT_TRUE(QuebraTexto("", "", ';').isEmpty());
    EXPECT_EQ(BoolParaStr(true), "True");
    EXPECT_TRUE(StrParaBool("True"));
    EXPECT_FALSE(StrParaBool("true"));
    EXPECT_FALSE(StrParaBool("S"));
}

TEST(QORUtilsTexto, RetornaTagXML) {
    const QString xml =
        "<nfeProc><NFe><infNFe Id=\"NFe1\"><ide><nNF>123</nNF><nNFx>9</nNFx></ide>"
        "<vazio/></infNFe></NFe></nfeProc>";
    EXPECT_EQ(RetornaTagXML(xml, "nNF", false), "123");
    EXPECT_EQ(RetornaTagXML(xml, "nNF", true), "<nNF>123</nNF>");
    // The whole tag name must match, otherwise a search for nNF could also stop at nNFx.
    EXPECT_EQ(RetornaTagXML(xml, "nNFx", false), "9");
    EXPECT_EQ(RetornaTagXML(xml, "infNFe", true).left(24), "<infNFe Id=\"NFe1\"><ide><");
    EXPECT_EQ(RetornaTagXML(xml, "vazio", true), "<vazio/>");
    EXPECT_EQ(RetornaTagXML(xml, "serie", false), "");
    EXPECT_EQ(RetornaTagXML("<ns2:cStat>100</ns2:cStat>", "cStat", false), "100");
    EXPECT_EQ(RetornaTagXML("<a>sem fim", "a", false), "");
}

TEST(QORUtilsTexto, ClassificationCodes) {
    // Each character becomes two digits: A is 11 and Z is 36, 1 is 51 and 9 is 59, and the dash is
    // 03. So "a-1" gives 11, 03, 51, with lower case read as upper case.
    EXPECT_EQ(ConverteCodigoClassificacao("a-1"), "110351");
    EXPECT_EQ(ConverteCodigoClassificacao("Z 9./*"),
              "36005901040"
              "2");
    EXPECT_EQ(ConverteCodigoClassificacao("A#ç"), "11");
    EXPECT_EQ(MontaCodigoClassificacao("ABCDEF", "0301"), "CA");
    // The code is read in pairs, each a 1-based position in the text: 06 picks F, 02 picks B, and
    // the single 0 left over is ignored.
    EXPECT_EQ(MontaCodigoClassificacao("ABCDEF", "06020"), "FB");
    EXPECT_EQ(MontaCodigoClassificacao("ABC", "09"), "");
    EXPECT_THROW(MontaCodigoClassificacao("ABC", "x1"), EConvertError);
}

TEST(QORUtilsTexto, TrocaCaracteresEspeciais) {
    struct Case {
        const char* text;
        const char* extra;
        bool keepAmpersand;
        const char* expected;
    };
    // The fourth case holds UTF-8 bytes that were read as Latin-1, where two characters stand for
    // one accented letter. In the sixth, the euro sign and the tab each become a blank, and the
    // final line break is trimmed.
    const Case cases[] = {
        {"Pão & Cia", "", false, "Pao e Cia"},
        {"Pão & Cia", "", true, "Pao & Cia"},
        {"D'Avila", "", false, "D\"Avila"},
        {"AÃ§ÃºcarÃ£o", "", false, "Acucarao"},
        {"ÀÉÎÕÜ àéîõü Ññ Çç ªº", "", false, "AEIOU aeiou Nn Cc ao"},
        {"preço 10€\ttotal\n", "", false, "preco 10  total"},
        {"Å~^`´", "", false, ""},
        {"a~b", "~", false, "a~b"},
        {"  x  ", "", false, "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrocaCaracteresEspeciais(QString::fromUtf8(c.text), c.extra, c.keepAmpersand),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
    EXPECT_EQ(TrocaCaracteresEspeciaisPadrao(QString::fromUtf8("Pão & Cia")), "Pao e Cia");
}

TEST(QORUtilsTexto, AccentsAndBlanks) {
    EXPECT_EQ(RetiraAcentos(QString::fromUtf8("Ação, 10%")), "Acao, 10 ");
    // An accented letter outside the handled set becomes a blank, so the text keeps its length.
    EXPECT_EQ(RetiraAcentos(QString::fromUtf8("Müller")), "M ller");
    EXPECT_EQ(RetiraAcentos(QString::fromUtf8("ÁÉÍÓÚ è")), "AEIOU  ");
    EXPECT_EQ(MaiusculaAcentos(QString::fromUtf8("ação")), QString::fromUtf8("AÇÃO"));
    EXPECT_EQ(MaiusculaAcentos(QString::fromUtf8("÷ü1")), QString::fromUtf8("×Ü1"));
    EXPECT_EQ(RetiraEspacosDuplos("a    b ", true), "a b");
    EXPECT_EQ(RetiraEspacosDuplos("  a   b  ", false), " a b ");
}
