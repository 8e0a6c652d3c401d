/*
 * Drives the module's tax look-ups, roundings and calculations against rows put into a test
 * database. The fixture first runs the base class's setup, then builds the module and inserts the
 * tax codes, customers and category that the tests share. A test adds the rows of its own case and
 * compares what the module returns or writes through reference parameters. Some tests change a row
 * or the application's environment between two calls and expect the next answer to follow, so the
 * statements inside a test cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Tax codes 901 (taxed, full base, substitution, CST "60"), 902 (exempt), 903 (other), 904 (taxed on
// 61.11 %, the cut part as other) and 905 (CST "51"), 906 (CST "510") of the demo company.
class FiscalGeral : public ConexaoDeTeste {
protected:
    FiscalGeral() : ConexaoDeTeste(true, false) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // Emptied before the module is built, so a call to it during construction does nothing to
        // the test process.
        TerminaAplicacao = [] {};
        geral = std::make_unique<TdmGeral>();
        // A fatal failure here makes the test framework skip the test body, so no case runs on a
        // module without a connection.
        ASSERT_TRUE(geral->ConexaoOK());
        Executa(
            "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, "
            "SUBSTITUICAO, BCRED_ISEN_OUT, CODIGO_CST) values (1, 901, 100, '1', 'S', null, '60'), "
            "(1, 902, 100, '2', 'N', null, '40'), (1, 903, 100, '3', 'N', null, '90'), "
            "(1, 904, 61.11, '1', 'N', 'O', '20'), (1, 905, 100, '1', 'N', null, '51'), "
            "(1, 906, 100, '1', 'N', null, '510')");
        // The two customers differ where the rules branch: 9301 is a natural person delivered in
        // SP, 9302 has an empty delivery state. Both belong to category 93, which the next insert
        // marks as final consumer.
        Executa(
            "insert into FAT_CLIENTE (CLIENTE, NOME, UF_ENTREGA, FISJUR, CATEGORIA) values "
            "(9301, 'Ana', 'SP', 'F', 93), (9302, 'Oficina Sul', '', 'J', 93)");
        Executa(
            "insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA, CONSUMIDOR_FINAL) values "
            "(93, 'Varejo', 'S')");
    }
    // The module is released before the base class tears down. Left to the destructor it would
    // outlive that step, because members are destroyed only after TearDown has run.
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(FiscalGeral, TaxCodeItemAndCfopLookUps) {
    EXPECT_EQ(geral->RetornaCodigoCST(1, 901), "60");
    EXPECT_EQ(geral->RetornaSubstituicao(1, 901), "S");
    // An unknown code gives an empty text, not an error. The next line shows the company is part
    // of the key: 901 exists for company 1 but not for company 2.
    EXPECT_EQ(geral->RetornaCodigoCST(1, 999), "");
    EXPECT_EQ(geral->RetornaSubstituicao(2, 901), "");

    Executa(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, IPI_VENDA) values (1, 9301, 'S'), (1, 9302, "
        "'N')");
    EXPECT_TRUE(geral->ItemTributaIPI(1, 9301));
    EXPECT_FALSE(geral->ItemTributaIPI(1, 9302));
    // The item is taxed in company 1, but the same number asked under company 2 finds no row and
    // counts as not taxed.
    EXPECT_FALSE(geral->ItemTributaIPI(2, 9301));

    Executa(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) values "
        "(1, 1, 95102, 18), (1, 2, 95102, 12)");
    // With -1 for company and branch the 18 of branch 1 is expected, while the explicit pair 1 and
    // 2 gives the 12 of branch 2. A fiscal code without a row gives 0.
    EXPECT_EQ(geral->BuscaAliquotaICMS(95102, -1, -1), 18);
    EXPECT_EQ(geral->BuscaAliquotaICMS(95102, 1, 2), 12);
    EXPECT_EQ(geral->BuscaAliquotaICMS(95103, -1, -1), 0);

    Executa(
        "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_FCP_ST) values "
        "(1, 1, 95102, 'RJ', 2)");
    EXPECT_EQ(geral->Servidor()->BuscaAliquotaFCPSTARecolher(1, 1, 95102, "RJ"), 2);
    EXPECT_EQ(geral->Servidor()->BuscaAliquotaFCPSTARecolher(1, 1, 95102, "SP"), 0);
    // The quotes must stay part of the state being searched. If the text became part of the
    // condition, the RJ row would match and 2 would come back instead of 0.
    EXPECT_EQ(geral->Servidor()->BuscaAliquotaFCPSTARecolher(1, 1, 95102, "RJ' or '1'='1"), 0);
    EXPECT_TRUE(geral->UtilizaNovaRefCTCFOP());
}

TEST_F(FiscalGeral, IssqnRoundingModes) {
    // The mode "S" rounds a half cent up and is not a ceiling, or 5.0049 would give 5.01. The
    // double nearest to 2.005 lies slightly below it, so the expected 2.01 also needs a rounding
    // that does not take the binary value literally.
    struct Caso {
        const char* modo;
        double aliquota, esperado;
    };
    // 100 x 2.005 % = 2.005: up, to the even cent, cut; 5.0049 gives 5.00 in every mode.
    for (const Caso& c : {Caso{"S", 2.005, 2.01}, Caso{"C", 2.005, 2.00}, Caso{"", 2.005, 2.00},
                          Caso{"S", 5.0049, 5.00}, Caso{"C", 5.0049, 5.00}, Caso{"T", 5.0049, 5.00}}) {
        EXPECT_DOUBLE_EQ(geral->ArredondamentoISSQN(c.modo, 100, c.aliquota), c.esperado)
            << c.modo << c.aliquota;
    }
}

TEST_F(FiscalGeral, IcmsSplitUnderATaxCode) {
    // The first four fields go into the call, with a rate of 18 for each case; the others are the
    // expected results. For code 904, 1000 x 61.11 % gives a base of 611.1 and leaves 388.9,
    // expected as exempt. The tax is 611.1 x 18 % = 109.998, cut to 109.99 under "N". With reduz
    // "S" the tax stays the same, but the base comes back as the full 1000 and nothing is split
    // off.
    struct Caso {
        const char *arredonda, *reduz;
        double valor;
        int codigo;
        double icms, isento, outros, base;
        bool substituicao;
    };
    for (const Caso& c :
         {Caso{"S", "N", 100, 901, 18, 0, 0, 100, true}, Caso{"S", "N", 100, 902, 0, 100, 0, 0, false},
          Caso{"S", "N", 100, 903, 0, 0, 100, 0, false},
          Caso{"N", "N", 1000, 904, 109.99, 388.9, 0, 611.1, false},
          Caso{"N", "S", 1000, 904, 109.99, 0, 0, 1000, false},
          Caso{"S", "N", 100, 999, 0, 0, 0, 0, false}}) {
        // The outputs start at values no case expects, and the flag at the opposite of its
        // expected value, so an output the call leaves unwritten fails the test. This matters for
        // code 999, where zeros and false must be written even though no tax code is found.
        double isento = -1, outros = -1, base = -1, reduzido = -1;
        bool substituicao = !c.substituicao;
        const double icms = geral->Servidor()->CalculaICMSFSEE(c.arredonda, c.reduz, c.valor, 18, c.codigo,
                                                               isento, outros, base, reduzido, substituicao);
        EXPECT_NEAR(icms, c.icms, 1e-9) << c.codigo << c.reduz;
        EXPECT_NEAR(isento, c.isento, 1e-9) << c.codigo << c.reduz;
        EXPECT_NEAR(outros, c.outros, 1e-9) << c.codigo << c.reduz;
        EXPECT_NEAR(base, c.base, 1e-9) << c.codigo << c.reduz;
        EXPECT_EQ(substituicao, c.substituicao) << c.codigo;
    }
}

TEST_F(FiscalGeral, PresenceIndicatorAndFinalConsumer) {
    Executa(
        "insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, INDICADOR_PRESENCA) values (1, 931, 2), "
        "(1, 932, 4)");
    Executa("update PEC_PARAMETRO set FORMA_CONTATO = 931 where EMPRESA = 1 and REVENDA = 1");
    // Both contacts use form 932, whose indicator is 4, while the parts area points to form 931
    // with indicator 2. Only 9311 gets invoice data below, so the number returned tells which
    // source was used.
    Executa(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, FORMA_CONTATO) values "
        "(1, 1, 9311, 9301, 932), (1, 1, 9312, 9301, 932)");
    Executa(
        "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, INDICADOR_PRESENCA, "
        "CONSUMIDOR_FINAL) values (1, 1, 9311, 'P', null, 'N')");
    // Sets the sharing parameter, then asks with RJ as the state. The outputs start at 9 and "x",
    // so either of these in the answer means that the call left that output alone.
    const auto pergunta = [&](int contato, const char* partilha) {
        Executa(
            QStringLiteral("update GER_REVENDA set USAR_PER_ACRESCIMO_PARTILHA = '%1' where EMPRESA = 1 and "
                           "REVENDA = 1")
                .arg(QLatin1String(partilha)));
        int indicador = 9;
        QString consumidor = "x";
        geral->RetornaIndPresEConsFinal(1, 1, contato, indicador, consumidor, "RJ");
        return QStringLiteral("%1|%2").arg(indicador).arg(consumidor);
    };
    // Contact 0 changes neither output.
    EXPECT_EQ(pergunta(0, "N"), "9|x");
    // The invoice says "N", but a natural person of a final-consumer category is one.
    EXPECT_EQ(pergunta(9311, "N"), "2|S");  // the parts area's indicator
    EXPECT_EQ(pergunta(9311, "S"), "3|S");  // sharing on, delivered in SP from RJ
    // With the delivery state now equal to the RJ passed in, the sharing rule yields 1 instead of
    // 3.
    Executa("update FAT_CLIENTE set UF_ENTREGA = 'RJ' where CLIENTE = 9301");
    EXPECT_EQ(pergunta(9311, "S"), "1|S");
    EXPECT_EQ(pergunta(9312, "N"), "4|S");  // no invoice data: the contact's own form
    EXPECT_EQ(pergunta(9399, "N"), "2|x");  // no contact: the area's indicator
    // The row for 9311 exists but its indicator is null, and that counts as having none.
    EXPECT_TRUE(geral->ExisteIndicadorPresenca(1, 1, 9311) == false);
    Executa("update FAT_DADO_ADICIONAL set INDICADOR_PRESENCA = 5 where CONTATO = 9311");
    EXPECT_TRUE(geral->ExisteIndicadorPresenca(1, 1, 9311));
    // An indicator stored with the invoice data goes before the sharing rule, which gave 1 for
    // this same contact above.
    EXPECT_EQ(pergunta(9311, "S"), "5|S");
}

TEST_F(FiscalGeral, FiscalBenefitCodesAndPresumedCredit) {
    Executa(
        "insert into GER_PARAM_CORINGA (PARAMETRO, VALOR) values ('NT2019.001_HOM_CBENEFRBC', '01/04/2019')");
    // The MG row matches code 905 but its benefit codes are null, so a search that ends there
    // gives empty texts. The SP row holds codes, which shows in the cases below which state was
    // used.
    Executa(
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, "
        "TIPO_TRANSACAO, UF, CODIGO_TRIBUTACAO, COD_BENEF_FISCAL_RBC, COD_BENEF_CREDPRESUMIDO) values "
        "(1, 1, 93, 1, 'V01', 'SP', 905, 'SP850001', 'SP-CP01'), (1, 1, 93, 2, 'V01', 'MG', 905, null, "
        "null), "
        "(1, 1, 93, 3, 'V01', 'SP', 904, 'SP850009', 'SP-CP09')");
    // The range takes in NCM 87081000 and holds codes for MG, where the table above has none. An
    // MG800002 in the answer can therefore come only from this table.
    Executa(
        "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
        "CATEGORIA, COD_TRIBUTACAO_ORI, COD_TRIBUTACAO_DEST, COD_BENEF_FISCAL_RBC, COD_BENEF_CREDPRESUMIDO) "
        "values (1, 1, 87080000, 87089999, 'V01', 'MG', 93, 1, 905, 'MG800002', 'MG-CP02')");
    Aplicacao->NfeAmbiente = 2;
    struct Caso {
        int cliente, codigo;
        const char *uf, *ncm;
        int indicador;
        const char *rbc, *credito;
    };
    for (const Caso& c :
         {Caso{9301, 905, "MG", "", 1, "", ""},                 // presence 1: the state passed, no NCM
          Caso{9301, 905, "MG", "", 4, "SP850001", "SP-CP01"},  // the customer's state
          Caso{9301, 905, "MG", "87081000", 1, "MG800002", "MG-CP02"},
          Caso{9302, 905, "MG", "87081000", 4, "MG800002", "MG-CP02"},  // empty delivery state
          Caso{9302, 905, "MG", "8708100X", 4, "", ""},                 // an NCM that is no number
          Caso{9301, 906, "SP", "", 4, "", ""},                         // CST 510 is not 51
          Caso{9301, 904, "SP", "", 4, "", "SP-CP09"}}) {               // no CST test for the credit
        // The first call also tests the CST, the second does not. Code 904 has CST "20", so its
        // stored SP850009 is not returned, while its credit code SP-CP09 is.
        EXPECT_EQ(geral->RetornaCodBenefFiscalRBC(1, 1, c.cliente, c.codigo, "V01", c.uf, c.ncm, c.indicador),
                  c.rbc)
            << c.cliente << c.codigo << c.uf << c.ncm << c.indicador;
        EXPECT_EQ(
            geral->RetornaCodBenefCredPresumido(1, 1, c.cliente, c.codigo, "V01", c.uf, c.ncm, c.indicador),
            c.credito)
            << c.cliente << c.codigo << c.uf << c.ncm << c.indicador;
    }
    // A start date still to come, and the production parameter missing.
    Executa("update GER_PARAM_CORINGA set VALOR = '01/01/2999'");
    EXPECT_EQ(geral->RetornaCodBenefFiscalRBC(1, 1, 9301, 905, "V01", "MG", "", 4), "");
    Executa("update GER_PARAM_CORINGA set VALOR = null");
    // A parameter row without a date does not hold the code back. A missing row does: under
    // environment 1, which reads another parameter, the same call gives an empty text.
    EXPECT_EQ(geral->RetornaCodBenefFiscalRBC(1, 1, 9301, 905, "V01", "MG", "", 4), "SP850001");
    Aplicacao->NfeAmbiente = 1;
    EXPECT_EQ(geral->RetornaCodBenefFiscalRBC(1, 1, 9301, 905, "V01", "MG", "", 4), "");

    Executa("insert into FAT_ALIQ_EFETIVA (CODFISCAL_OPERACAO, ALIQ_ICMS_EF) values (95405, 7)");
    double efetiva = -1, credito = -1;
    // The effective rate of 7 % on 1000 is 70, and 120 - 70 leaves a credit of 50. The difference
    // of the rates, 12 - 7 = 5 % of 1000, gives the same 50.
    geral->CalculaValorCredPresumido(1000, 12, 120, 95405, efetiva, credito);
    EXPECT_DOUBLE_EQ(efetiva, 7);
    EXPECT_DOUBLE_EQ(credito, 50);
    // Without ICMS both outputs must be set back to 0; they still hold 7 and 50 from the call
    // before, so leaving them untouched would make the sum 57.
    geral->CalculaValorCredPresumido(1000, 12, 0, 95405, efetiva, credito);
    EXPECT_EQ(efetiva + credito, 0);
    geral->CalculaValorCredPresumido(1000, 12, 120, 95406, efetiva, credito);
    EXPECT_EQ(efetiva + credito, 0);
}

}  // namespace
