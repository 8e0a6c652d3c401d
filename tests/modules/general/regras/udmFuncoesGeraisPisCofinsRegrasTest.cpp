// PIS/COFINS situation by rule, EFD record groups and models, and ICMS relief reasons by CST.
#include <gtest/gtest.h>

#include "modules/general/functions/udmFuncoesGerais.h"
#include "support/PrintQString.h"

using F = TdmFuncoesGerais;

// With a base of 100, CFOP 1102 gives 50 to a company (J), but a person (F) gets 50 only with
// subtype D and 98 with V. CFOP 1949 gives 70 or 73 in the same way. With no base, 1102 gives 73.
TEST(PisCofinsRegras, SituationOfAnIncomingItem) {
    struct Caso {
        double base;
        const char *cfop, *subtipo, *pessoa, *cst;
    };
    const Caso casos[] = {
        {100, "1102", "V", "J", "50"}, {100, "1949", "V", "J", "70"}, {100, "1353", "V", "F", "60"},
        {100, "1102", "D", "F", "50"}, {100, "1102", "V", "F", "98"}, {100, "1949", "D", "F", "73"},
        {0, "1102", "D", "J", "73"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(F::RetornaCSTPisCofinsPorRegra(c.base, c.cfop, c.subtipo, c.pessoa), c.cst) << c.cfop << c.pessoa;
    }
}

TEST(PisCofinsRegras, NatureOfTheCreditBase) {
    // The pairs test the ends of two ranges, 50 to 56 and 60 to 66. The value 57 is the first one
    // past the end and has no nature.
    const std::pair<const char*, const char*> casos[] = {{"70", "13"}, {"50", "03"}, {"56", "03"}, {"60", "03"},
                                                         {"66", "03"}, {"57", ""},   {"98", ""},   {"", ""},
                                                         // Not a number: no base, no exception.
                                                         {"5A", ""}};
    for (const auto& [cst, natureza] : casos) {
        EXPECT_EQ(F::RetornaNatBCCreditoPISCOFINSPorRegra(cst), natureza) << cst;
    }
}

TEST(PisCofinsRegras, RecordGroupAndModelOfADocument) {
    // For model 22 the CFOP decides between C500, D500 and F. Models 55 and SERVICO keep their own
    // group whatever the CFOP: 55 with 1251 stays C100.
    const std::tuple<const char*, const char*, const char*> blocos[] = {
        {"SERVICO", "5102", "A100"}, {"55", "1251", "C100"}, {"66", "5102", "C500"}, {"22", "1253", "C500"},
        {"57", "2353", "D100"},      {"22", "1303", "D500"}, {"22", "5102", "F"},
    };
    for (const auto& [modelo, cfop, bloco] : blocos) {
        EXPECT_EQ(F::RetornaBlocoPisCofins(modelo, cfop), bloco) << modelo << " " << cfop;
    }
    // ECF in the first argument wins over the model 55 passed next to it.
    EXPECT_EQ(F::fRetornaModeloNF("ECF", "55", "", "", "5102", 0), "2D");
    // A model other than 01 is kept even when the third argument is filled, while 01 becomes 55 in
    // that case.
    EXPECT_EQ(F::fRetornaModeloNF("1", "57", "k", "", "5102", 0), "57");
    // With no model, the CFOP decides: 1301 leaves it empty and 5102 falls back to 01.
    EXPECT_EQ(F::fRetornaModeloNF("1", "", "", "", "1301", 0), "");
    EXPECT_EQ(F::fRetornaModeloNF("1", "01", "k", "", "5102", 0), "55");
    EXPECT_EQ(F::fRetornaModeloNF("1", "01", "", "s", "5102", 0), "SERVICO");
    // An amount above zero in the last argument is enough to make it a service, even with the
    // fourth one empty.
    EXPECT_EQ(F::fRetornaModeloNF("1", "01", "", "", "5102", 10), "SERVICO");
    EXPECT_EQ(F::fRetornaModeloNF("1", "", "", "", "5102", 0), "01");
}

TEST(PisCofinsRegras, ReliefReasonAcceptedByTheCST) {
    QString erro = "antes";
    EXPECT_TRUE(F::VerificaMotivoDesoneracaoPorCST("20", "9", erro));
    // A success clears the old text, so the caller may pass the same variable again.
    EXPECT_EQ(erro, "");
    EXPECT_TRUE(F::VerificaMotivoDesoneracaoPorCST("00", "1", erro)) << "a CST without a list takes any reason";
    // Several CSTs come in one text separated by a slash, here with three digits each. Reason 12
    // is on the list of CST 20 printed below, yet the pair refuses it.
    EXPECT_TRUE(F::VerificaMotivoDesoneracaoPorCST("020/040", "3", erro));
    EXPECT_FALSE(F::VerificaMotivoDesoneracaoPorCST("020/040", "12", erro)) << "only what both lists accept";

    EXPECT_FALSE(F::VerificaMotivoDesoneracaoPorCST("20", "1", erro));
    // The message names the refused reason and then lists every accepted one. Its lines are split
    // by a carriage return alone.
    EXPECT_EQ(erro, "Motivo da Desoneração informada \"1=Táxi\" Incorreta.\r\rInforme os seguintes motivos aceitos "
                    "para esta(s) CST(s) \"20\":\r3=Produtor Agropecuário\r9=Outros\r12=Órgão de fomento e "
                    "desenvolvimento agropecuário");
}
