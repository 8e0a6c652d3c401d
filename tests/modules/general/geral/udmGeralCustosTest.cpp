/*
 * Checks the cost and price calculations of TdmGeral against a few rows whose results can be
 * worked out by hand. SetUp writes parts, brand parameters, stock and transaction types through
 * Executa; the tests then call geral, sometimes changing one column between calls to see its
 * effect. The loyalty cost is asked part by part, with and without the cache, and then for a whole
 * dataset packet, while the other tests follow the percentages of a transaction type. geral is
 * built after the base SetUp and released before the base TearDown.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Part 9101 of brand FORD (cash price 100, group 91 with 10 % and 20 % for single-phase parts, IPI
// 10 %, PIS and COFINS bases 100), part 9102 of another brand; the branch's loyalty 5 % with the
// "B" factor 0.9; 9101 has 10 units worth 505.55 in stock.
class CustosPecas : public ConexaoDeTeste {
protected:
    CustosPecas() : ConexaoDeTeste(true, false) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // Replaced by an empty function before TdmGeral is constructed, so a call to this hook
        // does nothing during the test.
        TerminaAplicacao = [] {};
        geral = std::make_unique<TdmGeral>();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(geral->ConexaoOK());
        Executa(
            "insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO, PCT_DESCONTO, PCT_DESC_MONOFASICAS) "
            "values (1, 91, 10, 20)");
        Executa(
            "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, MARCA, "
            "ALIQUOTA_IPI, BASE_PIS, BASE_COFINS, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) values "
            "(1, 9101, 91, 100, 'FORD', 10, 100, 100, 1, 1), (1, 9102, 91, 100, 'GM', 10, 100, 100, 1, 1)");
        // Emptied first so that the row inserted next is the only one, which also leaves branch 2
        // without parameters.
        Executa("delete from FOR_PARAMETRO");
        Executa(
            "insert into FOR_PARAMETRO (EMPRESA, REVENDA, PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, "
            "OPC_CALC_REPOS) values (1, 1, 5, 0.9, 0.8, 'B')");
        Executa(
            "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values "
            "(1, 1, 9101, 10, 505.55), (1, 1, 9102, 0, 0)");
        // T1 and T3 are valued 'M' and T2 is valued 'V'. T1 has 10 % with USA_PCT_ACRESC_DESC_TRAN
        // 'S', T2 the same 10 % with 'N', and T3 has only the 3.65 % for PIS and COFINS.
        Executa(
            "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, VALORIZACAO, PCT_ACRESC_CUSTO_MED, "
            "APLICA_PCT_ACRESC_CUSTOMED, PCT_ACRE_CUSMED_PISCOF, APLICA_ACRESC_CUSTMED_PISCOF, "
            "CALCULA_PIS_COFINS, USA_PCT_ACRESC_DESC_TRAN) values "
            "('T1', 'S', 'M', 10, 'N', 0, 'N', 'N', 'S'), ('T2', 'S', 'V', 10, 'S', 5, 'S', 'S', 'N'), "
            "('T3', 'S', 'M', 0, 'N', 3.65, 'S', 'S', null)");
    }
    void TearDown() override {
        // Released by hand because a member would otherwise live until the fixture's destructor,
        // after the base TearDown has run.
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(CustosPecas, LoyaltyCostOfTheBrandsPartsInBothWays) {
    for (bool cache : {false, true}) {
        // 100 x 0.9 (group) x 0.9 (factor) x 0.95 (loyalty) / 1.1 (IPI).
        EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 1, 9101, 0, cache), 69.9545454545, 1e-9) << cache;
        // The fourth argument is a further discount in percent: 69.9545 x 0.90 = 62.9591.
        EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 1, 9101, 10, cache), 62.9590909091, 1e-9) << cache;
        // A part of another brand and a part that does not exist both cost 0 instead of raising an
        // error.
        EXPECT_EQ(geral->CalculaCustoFidelidade(1, 1, 9102, 0, cache), 0) << cache;
        EXPECT_EQ(geral->CalculaCustoFidelidade(1, 1, 9999, 0, cache), 0) << cache;
    }
    // Single-phase parts take their own discount; the cached way does not see the change until the
    // branch asked for changes.
    Executa("update PEC_ITEM_ESTOQUE set BASE_PIS = 0, BASE_COFINS = 0 where ITEM_ESTOQUE = 9101");
    // The group's 20 % replaces its 10 %: 100 x 0.8 x 0.9 x 0.95 / 1.1 = 62.1818.
    EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 1, 9101, 0, false), 62.1818181818, 1e-9);
    EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 1, 9101, 0, true), 69.9545454545, 1e-9);
    EXPECT_EQ(geral->CalculaCustoFidelidade(1, 2, 9101, 0, true), 0);  // branch 2 has no parameters
    // The call for branch 2 in between made the cached way read again, so it now agrees with the
    // uncached result.
    EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 1, 9101, 0, true), 62.1818181818, 1e-9);
    // 'S' takes FAT_AJUSTE_SP (0.8) where 'B' took FAT_AJUSTE_BA (0.9); the part still has its
    // single-phase discount.
    Executa("update FOR_PARAMETRO set OPC_CALC_REPOS = 'S'");
    EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 1, 9101, 0, false), 100 * 0.8 * 0.8 * 0.95 / 1.1, 1e-9);
}

TEST_F(CustosPecas, GridOfLoyaltyCosts) {
    TClientDataSet grade;
    for (const char* nome :
         {"ITEM_ESTOQUE", "VAL_UNITARIO", "CUSTO_MEDIO_CALC", "CUSTO_TOTAL", "PUBLICO", "CUSTO_REPOSICAO",
          "LUCRO", "DESCONTO_1", "DESCONTO_2", "DESCONTO_3", "DESCONTO_4", "DESCONTO_5"}) {
        grade.FieldDefs.Add(QLatin1String(nome), QLatin1String(nome) == "ITEM_ESTOQUE" ? ftInteger : ftFloat);
    }
    grade.CreateDataSet();
    for (int item : {9101, 9102}) {
        grade.Append();
        grade.FieldByName("ITEM_ESTOQUE").SetAsInteger(item);
        grade.FieldByName("VAL_UNITARIO").SetAsFloat(1);
        for (int i = 1; i <= 5; ++i) {
            grade.FieldByName(QStringLiteral("DESCONTO_%1").arg(i)).SetAsFloat(i * 10);
        }
        grade.Post();
    }
    const auto calcula = [&] {
        // The method hands its results back in the same packet, which is why pacote is loaded into
        // a second dataset afterwards.
        TDataPacket pacote = grade.Data();
        geral->CalculaCustoFidelidadeDataset(pacote);
        TClientDataSet resultado;
        resultado.SetData(pacote);
        QStringList linhas;
        for (resultado.First(); !resultado.Eof(); resultado.Next()) {
            QStringList valores;
            for (const char* nome :
                 {"VAL_UNITARIO", "CUSTO_MEDIO_CALC", "CUSTO_TOTAL", "PUBLICO", "CUSTO_REPOSICAO", "LUCRO"}) {
                // QString::number gives six significant digits, so 62.96 here means the method
                // rounded to cents; 62.9591 would show otherwise.
                valores << QString::number(resultado.FieldByName(QLatin1String(nome)).AsFloat());
            }
            linhas << valores.join('|');
        }
        return linhas;
    };
    Aplicacao->SetMarca("GM");
    // The five columns after VAL_UNITARIO take DESCONTO_1 to DESCONTO_5 off 69.9545, for example
    // 69.9545 x 0.70 = 48.97. Under GM the unit value stays at 1, while under FORD it is
    // overwritten by the cost, even when that is 0.
    EXPECT_EQ(calcula(), QStringList({"1|62.96|55.96|48.97|41.97|34.98", "1|0|0|0|0|0"}));
    Aplicacao->SetMarca("FORD");
    EXPECT_EQ(calcula(), QStringList({"69.95|62.96|55.96|48.97|41.97|34.98", "0|0|0|0|0|0"}));
}

TEST_F(CustosPecas, PriceWithTheTransactionsIncrease) {
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoAcrescimo(1, 1, 9101, "", 50), 50);
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoAcrescimo(1, 1, 9101, "T1", 50), 55);
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoAcrescimo(1, 1, 9101, "T2", 50), 50);  // not used by T2
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoAcrescimo(1, 1, 9101, "ZZ", 50), 50);
}

TEST_F(CustosPecas, CostPriceForATransaction) {
    // Unit cost 50.555 -> 50.56 (rounded by the query).
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoCusto(1, 1, 9101, "", 0), 50.56);
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoCusto(1, 1, 9101, "T2", 0), 50.56);  // not valued at average cost
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoCusto(1, 1, 9101, "T1", 0), 55.62);  // 50.56 x 1.10 = 55.616
    // PIS and COFINS increase: 50.56 + round(50.56 x 3.65 %) = 50.56 + 1.85.
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoCusto(1, 1, 9101, "T3", 0), 52.41);
    Executa("update PEC_ITEM_ESTOQUE set BASE_PIS = 0 where ITEM_ESTOQUE = 9101");
    // One base at zero is enough to drop the increase, as BASE_COFINS is still 100.
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoCusto(1, 1, 9101, "T3", 0), 50.56);
    EXPECT_DOUBLE_EQ(geral->CalculaPrecoCusto(1, 1, 9102, "T1", 0), 0);  // no stock quantity
}

}  // namespace
