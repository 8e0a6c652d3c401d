/*
 * Checks how texts taken from an NF-e become integers, numbers, dates, zones, codes and strings.
 * The rules themselves are pinned on QString input against results written in tables, while other
 * tests hold the UTF-8 overloads to the QString ones, so a change of rule has to be made in both.
 * A text that breaks a rule yields zero or the fallback handed in, and many cases exist to show
 * which of the two happened. The last tests compare number reading with the standard library and
 * read strings repeatedly through TextoDe to see that none is mistaken for another.
 */
#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "NFeTestes.h"
#include "fiscal/nfe/uNFeCodigos.h"
#include "fiscal/nfe/uNFeConversao.h"
#include "fiscal/nfe/uNFeLeituraComum.h"

using namespace NFeConversao;

TEST(NFeConversao, IntegerRule) {
    // Blanks are accepted before the number but not after it, and a decimal text is refused whole:
    // "12.50" gives 0, not 12. One past the largest int also gives 0 instead of wrapping. The
    // smallest int is spelled as a subtraction because 2147483648 by itself does not fit an int.
    const std::pair<const char*, int> casos[] = {{"0012", 12},      {"  -7", -7},
                                                 {"+5", 5},         {"12.50", 0},
                                                 {"", 0},           {"12 ", 0},
                                                 {"abc", 0},        {"2147483647", 2147483647},
                                                 {"2147483648", 0}, {"-2147483648", -2147483647 - 1}};
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(Inteiro(QString::fromLatin1(texto)), esperado) << texto;
    }
    // The second argument replaces zero as the answer for unreadable or empty text, which lets a
    // caller tell those apart from a written 0.
    EXPECT_EQ(Inteiro(QStringLiteral("x"), 1), 1);
    EXPECT_EQ(Inteiro(QString(), -1), -1);
}

TEST(NFeConversao, NumberRule) {
    // The decimal mark is the dot alone: "1,5" and "1.234,56" give 0, with no partial reading up
    // to the comma. Unlike integers, numbers may have blanks on both sides. A single sign, an
    // exponent and a missing digit on one side of the dot are allowed, but a lone sign is not a
    // number.
    const std::pair<const char*, double> casos[] = {{"12.50", 12.5},
                                                    {"1,5", 0},
                                                    {"", 0},
                                                    {" 3.25 ", 3.25},
                                                    {"-0.10", -0.1},
                                                    {"1.5E2", 150},
                                                    {"98450.0000000000", 98450},
                                                    {"1.234,56", 0},
                                                    {"12a", 0},
                                                    {"+4", 4},
                                                    {"+-4", 0},
                                                    {"-", 0},
                                                    {"5.", 5},
                                                    {".5", 0.5},
                                                    {"-.5", -0.5},
                                                    {"1.2.3", 0},
                                                    {"4-", 0}};
    for (const auto& [texto, esperado] : casos) {
        EXPECT_DOUBLE_EQ(Real(QString::fromLatin1(texto)), esperado) << texto;
    }
}

// The UTF-8 forms read what the element text holds in the document the same way as its QString.
TEST(NFeConversao, UTF8TextFollowsTheSameIntegerAndNumberRules) {
    // Beyond plain cases, the table holds a full-width digit one, a trailing no-break space and a
    // number far longer than a double can represent exactly. The full-width case is split in two
    // literals because a hex escape would otherwise take the following "2" as part of itself.
    const char* casos[] = {"12.50",
                           " 3.25 ",
                           "-7",
                           "+5",
                           "1.5E2",
                           "",
                           "12a",
                           "1,5",
                           "-",
                           "12 ",
                           "2147483648",
                           "\xEF\xBC\x91"
                           "2",
                           "3.5\xC2\xA0",
                           "0012",
                           "9999999999999999999999999999999999999999999999999999999999999999.5"};
    for (const char* texto : casos) {
        const QString comoTexto = QString::fromUtf8(texto);
        // Compared with EXPECT_EQ, not within a tolerance, since both overloads must arrive at the
        // identical double.
        EXPECT_EQ(Real(std::string_view(texto)), Real(comoTexto)) << texto;
        // No text of the table reads as -3, so a refusal by just one overload cannot hide behind a
        // genuine zero.
        EXPECT_EQ(Inteiro(std::string_view(texto), -3), Inteiro(comoTexto, -3)) << texto;
    }
}

// Dates and zones read from the element's UTF-8 bytes as from its QString, blanks of other scripts too.
TEST(NFeConversao, UTF8TextFollowsTheSameDateTimeAndZoneRules) {
    // The non-ASCII entries are a no-break space, an em space, a full-width two and an accented
    // letter: blanks and characters that take several bytes in UTF-8 but one position in a
    // QString.
    const char* casos[] = {"2025-03-05T10:15:00-03:00",
                           " 2025-03-05T10:15:00+01:00\t",
                           "2025-03-05T10:15:00-03:00\xC2\xA0",
                           "\xE2\x80\x83"
                           "2025-03-05T10:15:00-02:00",
                           "2025-03-05T10:15:00-03:30",
                           "2025-03-05T10:15:00+15:00",
                           "\xEF\xBC\x92"
                           "025-03-05T10:15:00-03:00",
                           "2025-03-05",
                           "10:20",
                           "05-03-2024",
                           "T+14:00",
                           "-03:00",
                           "2024-03-05T14:30:15",
                           "2024-03-05 14:30:15",
                           "2024-03-05T14:30:1\xC3\xA9",
                           " 2025-03-05\t",
                           "2025-03-05\xC2\xA0",
                           "2025-02-30",
                           ""};
    for (const char* texto : casos) {
        const QString comoTexto = QString::fromUtf8(texto);
        EXPECT_EQ(DataHora(std::string_view(texto)), DataHora(comoTexto)) << texto;
        EXPECT_EQ(Data(std::string_view(texto)), Data(comoTexto)) << texto;
        // Both variables start from the same impossible hour, so an overload that alters its
        // output where the other leaves it alone is caught by the comparison below.
        int horasUTF8 = 99;
        int horasTexto = 99;
        EXPECT_EQ(Fuso(std::string_view(texto), horasUTF8), Fuso(comoTexto, horasTexto)) << texto;
        EXPECT_EQ(horasUTF8, horasTexto) << texto;
        EXPECT_EQ(DataHoraRecebimento(std::string_view(texto), 42), DataHoraRecebimento(comoTexto, 42))
            << texto;
    }
    // A character of another script moves the protocol's positions by characters, not by bytes.
    const char* outraEscrita =
        "2024\xC3\xA9"
        "03-05T14:30:15";
    // The accented letter stands where the first dash would be, two bytes but one character.
    // Counting bytes would shift month, day and time by one; counting characters finds them where
    // the dashed text has them.
    EXPECT_EQ(DataHoraRecebimento(std::string_view(outraEscrita), 42),
              DataHoraRecebimento(QStringLiteral("2024-03-05T14:30:15"), 42));
    // Without the seconds the text is too short for the positions, and the fallback comes back.
    EXPECT_EQ(DataHoraRecebimento(std::string_view("2024-03-05T14:30"), 42), 42);
    int horas = 0;
    EXPECT_TRUE(Fuso(std::string_view("2025-03-05T10:15:00-03:00\xC2\xA0"), horas));
    EXPECT_EQ(horas, -3);
}

// A code read straight from the document's bytes gives what its text gives, beyond ASCII too.
TEST(NFeConversao, CodesReadAlikeFromUTF8AndText) {
    using namespace NFeCodigos;
    // Includes near misses of a code, such as "01", " 1" and a full-width one, where a comparison
    // of bytes and one of text could part ways.
    const char* casos[] = {"0", "1", "2", "3",  "4",  "5",        "6",
                           "7", "9", "",  "01", " 1", "\xC3\xA9", "\xEF\xBC\x91"};
    for (const char* texto : casos) {
        const std::string_view utf8(texto);
        const QString comoTexto = QString::fromUtf8(texto);
        EXPECT_EQ(CodigoTpNF(utf8), CodigoTpNF(comoTexto)) << texto;
        EXPECT_EQ(CodigoTpImp(utf8), CodigoTpImp(comoTexto)) << texto;
        EXPECT_EQ(CodigoTpAmb(utf8), CodigoTpAmb(comoTexto)) << texto;
        // This code takes a fallback of its own, and both forms must be given the same one for the
        // comparison to mean anything.
        EXPECT_EQ(CodigoTpEmis(utf8, feDPEC), CodigoTpEmis(comoTexto, feDPEC)) << texto;
        EXPECT_EQ(CodigoFinNFe(utf8), CodigoFinNFe(comoTexto)) << texto;
        EXPECT_EQ(CodigoProcEmi(utf8), CodigoProcEmi(comoTexto)) << texto;
        EXPECT_EQ(CodigoModBC(utf8), CodigoModBC(comoTexto)) << texto;
        EXPECT_EQ(CodigoModBCSTA(utf8), CodigoModBCSTA(comoTexto)) << texto;
        EXPECT_EQ(CodigoModBCSTB(utf8), CodigoModBCSTB(comoTexto)) << texto;
        EXPECT_EQ(CodigoModFrete(utf8), CodigoModFrete(comoTexto)) << texto;
    }
    // Agreement alone would also pass if both overloads were wrong together, so a few results are
    // named outright, among them what a full-width one gives as a freight code.
    EXPECT_EQ(CodigoModBCSTB(std::string_view("6")), msValorOperacao);
    EXPECT_EQ(CodigoModBCSTB(std::string_view("5")), msPauta);
    EXPECT_EQ(CodigoModFrete(std::string_view("\xEF\xBC\x91")), pcSemFrete);
}

TEST(NFeConversao, DateTimeRuleReadsClockAsWrittenIgnoringZone) {
    EXPECT_DATA(EncodeDateTime(2014, 3, 25, 10, 30, 0, 0),
                DataHora(QStringLiteral("2014-03-25T10:30:00-03:00")));
    // The offset does not move the clock: 10:15 at +02:00 stays 10:15 and is not turned into
    // another zone's time.
    EXPECT_DATA(EncodeDateTime(2024, 3, 5, 10, 15, 0, 0),
                DataHora(QStringLiteral("2024-03-05T10:15:00+02:00")));
    // Either half may stand alone: a date reads as its midnight, and a time as a fraction of a
    // day, 10:30 being 0.4375.
    EXPECT_DATA(EncodeDate(2012, 5, 20), DataHora(QStringLiteral("2012-05-20")));
    EXPECT_DATA(EncodeTime(10, 30, 0, 0), DataHora(QStringLiteral("10:30")));
    EXPECT_EQ(DataHora(QString()), 0);
    // An impossible day discards the whole text; the time after it, though well formed, is not
    // kept.
    EXPECT_EQ(DataHora(QStringLiteral("2024-02-30T10:00:00")), 0);
    EXPECT_EQ(DataHora(QStringLiteral("garbage")), 0);
    // A date in another order is neither a date nor a time.
    EXPECT_EQ(DataHora(QStringLiteral("05-03-2024")), 0);
    EXPECT_EQ(DataHora(QStringLiteral("05-03-2024T10:15:00")), 0);
    EXPECT_EQ(DataHora(QStringLiteral("7x")), 0);
}

TEST(NFeConversao, ZoneInWholeHours) {
    // The flag is needed because zero hours is a real answer: "+00:00" is read as 0, while a text
    // without a zone is not read. The end of a bare date, "-14", must not pass for an offset, and
    // -03:30 is refused since it is no whole hour.
    const struct {
        const char* texto;
        bool lido;
        int horas;
    } casos[] = {{"2025-04-14T08:05:31-03:00", true, -3}, {"2016-10-25T15:04:12-02:00", true, -2},
                 {"2025-04-14T08:05:31+00:00", true, 0},  {"2025-04-14T08:05:31+01:00 ", true, 1},
                 {"2025-04-14T08:05:31", false, 0},       {"2025-04-14", false, 0},
                 {"2025-04-14T08:05:31-03:30", false, 0}, {"", false, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        int horas = 99;
        EXPECT_EQ(Fuso(QString::fromLatin1(c.texto), horas), c.lido);
        // When nothing is read the output must keep what the caller put there, so a default set
        // beforehand survives.
        EXPECT_EQ(horas, c.lido ? c.horas : 99);
    }
}

TEST(NFeConversao, DateRuleWantsTheWholeText) {
    EXPECT_DATA(EncodeDate(2012, 5, 20), Data(QStringLiteral("2012-05-20")));
    // DataHora accepts this same text; Data gives 0 because characters remain after the day.
    EXPECT_EQ(Data(QStringLiteral("2014-03-25T10:30:00-03:00")), 0);
    EXPECT_EQ(Data(QStringLiteral("20/05/2012")), 0);
    EXPECT_EQ(Data(QString()), 0);
}

TEST(NFeConversao, AuthorisationTimeByPositions) {
    // What follows the seconds is ignored here, so the zone neither matters nor moves the time.
    EXPECT_DATA(EncodeDateTime(2024, 3, 5, 14, 30, 15, 0),
                DataHoraRecebimento(QStringLiteral("2024-03-05T14:30:15-03:00"), 0));
    EXPECT_EQ(DataHoraRecebimento(QStringLiteral("05/03/2024"), 42), 42);
}

// Plain decimals of up to 15 digits take a shorter way than the general one; both must give the very
// same double, to the last bit, as the correctly rounded reading of the text.
TEST(NFeConversao, PlainDecimalsReadToTheNearestDouble) {
    // The reference takes neither a plus sign nor leading blanks, so the texts of this test have
    // none; a text it could not read would leave zero.
    const auto exato = [](const std::string& texto) {
        double valor = 0;
        std::from_chars(texto.data(), texto.data() + texto.size(), valor);
        return valor;
    };
    // Comparing bytes tells -0.0 from 0.0, which == treats as equal.
    const auto mesmosBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The cases sit around the 15-digit limit. Without its dot, 9007199254740.993 is 2^53 + 1, the
    // first whole number a double cannot hold, so reading the digits as an integer and then
    // dividing could round twice.
    const char* casos[] = {"0.1",
                           "2.675",
                           "0.3",
                           "-0.0",
                           "0",
                           "-0",
                           "1.005",
                           "9007199254740.993",
                           "123456789012345",
                           "0.000000000000001",
                           "-8.15",
                           "3.14159265358979",
                           "999999999999999",
                           "1234567890.12345",
                           "00000000000000.7"};
    for (const char* texto : casos) {
        EXPECT_TRUE(mesmosBits(Real(std::string_view(texto)), exato(texto))) << texto;
        EXPECT_TRUE(mesmosBits(Real(QString::fromLatin1(texto)), exato(texto))) << texto;
    }
    // The fixed seed produces the same texts on every run, so a failure can be repeated.
    std::mt19937_64 gerador(20250305);
    for (int i = 0; i < 200000; ++i) {
        // One to sixteen digits, so that both sides of the 15-digit limit are drawn.
        const int digitos = 1 + static_cast<int>(gerador() % 16);
        std::string texto = (gerador() % 4 == 0) ? "-" : "";
        for (int d = 0; d < digitos; ++d) {
            texto += static_cast<char>('0' + gerador() % 10);
        }
        const int ponto = static_cast<int>(gerador() % (digitos + 1));
        // A position of zero or of all the digits means no dot, which leaves whole numbers in the
        // mix. The place is counted from the end so a minus sign does not shift it: with five
        // digits and ponto 2, "-12345" gets its dot at index 3 and becomes "-12.345".
        if (ponto > 0 && ponto < digitos) {
            texto.insert(texto.size() - static_cast<size_t>(digitos - ponto), 1, '.');
        }
        // ASSERT stops at the first mismatch instead of reporting possibly thousands.
        ASSERT_TRUE(mesmosBits(Real(std::string_view(texto)), exato(texto))) << texto;
    }
}

// Short texts are kept by their bytes: two texts that differ in any one byte, of any length up to the
// kept ones and past it, each read back as themselves, also after the other took their place; and
// many more texts than there are places, each read back as itself wherever it fell.
TEST(NFeConversao, KeptTextsAreTheirOwnBytes) {
    // For length 3 and position 1 the pair is "aaa" and "aba". A lookup that left any byte out of
    // its comparison would return one for the other.
    for (std::size_t tamanho = 1; tamanho <= 40; ++tamanho) {
        const std::string base(tamanho, 'a');
        for (std::size_t posicao = 0; posicao < tamanho; ++posicao) {
            std::string outro = base;
            outro[posicao] = 'b';
            // Each text comes twice, alternating, so the second reading happens after the other
            // has had its chance to replace it.
            for (const std::string& texto : {base, outro, base, outro}) {
                ASSERT_EQ(TextoDe(texto), QString::fromLatin1(texto.data(), static_cast<qsizetype>(tamanho)))
                    << texto;
            }
        }
    }
    // The first round reads 5000 distinct texts; the next two return to every second and every
    // third of them, so texts are read again after many others and in a different succession. The
    // largest product, 4999 * 7919, stays well within an int.
    for (int volta = 0; volta < 3; ++volta) {
        for (int i = 0; i < 5000; i += 1 + volta) {
            const std::string texto = "produto " + std::to_string(i * 7919);
            ASSERT_EQ(TextoDe(texto), QString::fromStdString(texto));
        }
    }
    EXPECT_TRUE(TextoDe(std::string_view()).isEmpty());
    // QString tells empty from null, and isEmpty is true for both, so this second check is what
    // pins an empty input to a non-null string.
    EXPECT_FALSE(TextoDe(std::string_view()).isNull());
}
