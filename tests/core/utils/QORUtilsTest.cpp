/*
 * Checks the date, text, cipher and SQL helpers by calling them with fixed inputs and comparing
 * the results with literals. A TDateTime counts days, so dates are compared as doubles and a time
 * tolerance is a fraction of a day. The cipher test depends on call order: DefineDiretorioChave
 * picks the folder whose key the later Cript and DeCript calls use.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/utils/QORUtils.h"
#include "support/PrintQString.h"

TEST(QORUtils, ConverteDataHoraXMLReadsNFeDateTimes) {
    const TDateTime expected = EncodeDateTime(2019, 3, 1, 10, 20, 30, 0);
    const char* texts[] = {"2019-03-01T10:20:30", "2019-03-01T10:20:30-03:00", "2019-03-01t10:20:30+01:00",
                           "2019-03-01T10:20:30Z", "2019-03-01T10:20:30-0300"};
    for (const char* text : texts) {
        // The zone suffix is accepted but not applied: +01:00, Z and -0300 all give 10:20:30 as
        // written.
        EXPECT_DOUBLE_EQ(ConverteDataHoraXML(text, "yyyy-mm-dd"), expected) << text;
    }
    EXPECT_DOUBLE_EQ(ConverteDataHoraXML("2019-03-01", "yyyy-mm-dd"), EncodeDate(2019, 3, 1));
    EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/mm/yyyy");  // restored after the call
    EXPECT_EQ(FormatSettings().DateSeparator, QChar('/'));
}

TEST(QORUtils, ConverteDataHoraXMLGivesNowForUnreadableText) {
    for (const char* text : {"", "ontem", "2019-13-01T10:20:30", "01/03/2019 10:20:30"}) {
        // Unreadable text yields the current time, so the check allows 2.0 / 86400 of a day, that
        // is two seconds, between the two clock readings.
        EXPECT_NEAR(ConverteDataHoraXML(text, "yyyy-mm-dd"), Now(), 2.0 / 86400) << text;
    }
}

TEST(QORUtils, DatesThroughTheUtilityLibrary) {
    EXPECT_EQ(Ano(EncodeDate(2019, 3, 1)), 2019);
    EXPECT_EQ(Mes(EncodeDate(2019, 3, 1)), 3);
    EXPECT_EQ(StrAno4(EncodeDate(2019, 3, 1)), "2019");
    // A day missing from the target month falls back to that month's last day, here from 31
    // January to 28 February.
    EXPECT_DOUBLE_EQ(SomaMes(1, EncodeDate(2019, 1, 31)), EncodeDate(2019, 2, 28));
    EXPECT_DOUBLE_EQ(SomaAno(-1, EncodeDate(2020, 2, 29)), EncodeDate(2019, 2, 28));
    EXPECT_EQ(DifMes(EncodeDate(2019, 1, 10), EncodeDate(2020, 1, 10)), 12);
    EXPECT_EQ(SomaMesAnoMes("201911", 3), "202002");
    EXPECT_EQ(AmPMesAno(QString::number(DmaPAmd("15/03/2019"))), "03/2019");
    EXPECT_DOUBLE_EQ(PrimeiroDiaTdt(EncodeDate(2019, 3, 15)), EncodeDate(2019, 3, 1));
    EXPECT_DOUBLE_EQ(UltimoDiaTdt(EncodeDate(2019, 2, 15)), EncodeDate(2019, 2, 28));
    EXPECT_DOUBLE_EQ(PrimeiroDiaMes(EncodeDateTime(2019, 3, 15, 9, 0, 0, 0)), EncodeDate(2019, 3, 1));
    EXPECT_EQ(NumStr("1.234.567", '.'), 2);
    EXPECT_EQ(RetiraStrings("-/", "01/03-2019"), "01032019");
    EXPECT_TRUE(IsDate("29/02/2020"));
    EXPECT_FALSE(IsDate("29/02/2019"));
    EXPECT_TRUE(IsNumber("-3,5"));
    EXPECT_FALSE(IsNumber(""));
}

TEST(QORUtils, DiaSemanaExtensoByLanguage) {
    struct Case {
        int day;  // of March 2019; the 3rd was a Sunday
        const char* portugues;
        const char* espanhol;
    };
    const Case cases[] = {{3, "Domingo", "Domingo"},  {4, "Segunda", "Lunes"}, {5, "Terça", "Martes"},
                          {6, "Quarta", "Miércoles"}, {7, "Quinta", "Jueves"}, {8, "Sexta", "Viernes"},
                          {9, "Sábado", "Sábado"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DiaSemanaExtenso(1, EncodeDate(2019, 3, c.day)), QString::fromUtf8(c.portugues));
        EXPECT_EQ(DiaSemanaExtenso(2, EncodeDate(2019, 3, c.day)), QString::fromUtf8(c.espanhol));
    }
    // Codes 1 and 2 choose Portuguese and Spanish; code 3 gives an empty text, not a default
    // language.
    EXPECT_EQ(DiaSemanaExtenso(3, EncodeDate(2019, 3, 3)), "");
}

TEST(QORUtils, CipherPairThroughTheHelperLibrary) {
    QTemporaryDir folder;
    DefineDiretorioChave(folder.path());
    const QString stored = Cript("SENHA123");
    EXPECT_EQ(Cript("SENHA123"), stored);  // a typed password compares with the stored one
    EXPECT_NE(Cript("senha123"), stored);
    EXPECT_EQ(DeCript(stored), "SENHA123");
    // A changed first character: "A" unless the stored text already starts with it.
    const QChar trocado = stored.startsWith(QLatin1Char('A')) ? QLatin1Char('B') : QLatin1Char('A');
    // Only the first character differs, so the throw shows that an altered text is detected
    // instead of being turned into a wrong password.
    EXPECT_THROW(DeCript(trocado + stored.mid(1)), ECifraInvalida);
    EXPECT_THROW(DeCript("texto em claro"), ECifraInvalida);

    QTemporaryDir other;  // another server folder has another key
    DefineDiretorioChave(other.path());
    EXPECT_THROW(DeCript(stored), ECifraInvalida);
}

TEST(QORUtils, SqlDateLiteralsThroughTheBinding) {
    const TDateTime when = EncodeDateTime(2019, 3, 1, 10, 20, 30, 0);
    // DataPSql drops the time of day, while DataHoraPSql below keeps it.
    EXPECT_EQ(TZURuvar01::Instance().DataPSql(when, "ORACLE"), "TO_DATE('01/03/2019','DD/MM/YYYY')");
    EXPECT_EQ(TZURuvar01::Instance().DataHoraPSql(when, "SQLSERVER"),
              "convert(datetime, '2019-03-01T10:20:30', 126)");
}
