// Profitability of a sale over the demo database, worked by hand: the minimum-price calculation, the
// price of a desired profitability, the real calculation with the sale's taxes (old and new), and the
// state held between calls.
#include "PecasNoBanco.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

class Rentabilidade : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
        // Item 14: 5 units worth 481.60 (96.32 each), group 91, classes A/X; PIS on its whole base,
        // COFINS by its import rate.
        Executa(QStringLiteral(
            "update GER_REVENDA set PCT_PIS = 1.65, PCT_COFINS = 7.6, COD_TRIBUT_BCRED = 9530 where "
            "EMPRESA = 1 and REVENDA = 1"));
        Executa(QStringLiteral(
            "update PEC_ITEM_ESTOQUE set GRUPO_DESCONTO = 91, BASE_PIS = 100, BASE_COFINS = 0, "
            "PCT_PIS_IMPORTA = 0, PCT_COFINS_IMPORTA = 2.1, LOTE_ECONOMICO = null, "
            "CODIGO_TRIBUTACAO_S = 9510 where EMPRESA = 1 and ITEM_ESTOQUE = 14"));
        Executa(QStringLiteral(
            "update PEC_ITEM_REVENDA set QTD_CONTABIL = 5, VAL_ESTOQUE = 481.60, CLASS_ABC = 'A', "
            "CLASS_XYZ = 'X' where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 14"));
        for (const char* linha : {
                 "(1, 1, 2, 91, 'A', 'X', 'M', 18, 10, 5, 'N')",
                 "(1, 1, 9, 99, 'C', 'Z', 'M', 12, 8, 4, 'S')",
             }) {
            Executa(QStringLiteral("insert into PEC_PRECO_MINIMO (EMPRESA, REVENDA, DEPARTAMENTO, "
                                   "GRUPO_DESCONTO, CLASS_ABC, CLASS_XYZ, TIPO_CUSTO, PCT_IMPOSTOS, "
                                   "PCT_DESPESAS, MARGEM_CONTRIB, FORMULA_PADRAO) values ") +
                    QLatin1String(linha));
        }
        Executa(
            QStringLiteral("insert into GER_CUSTO_RENTABILIDADE (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, "
                           "PERCENTUAL) values (1, 1, 2, 202603, 5)"));
    }
    static TSQLConnection& Conexao() { return *dmConexao->SQLConnection; }
    void Executa(const QString& sql) { Conexao().Execute(sql); }

    struct TResultado {
        int Retorno = 0;
        double Renta = -99, Custo = 0, Valor = 0;
    };
    TResultado Minimo(int item, int depto, double venda, const char* uf = "", double desejada = 0,
                      int revenda = -1) {
        TResultado r;
        r.Retorno = peca->CalculaRentabilidades(item, depto, venda, QLatin1String(uf), r.Renta, r.Custo,
                                                r.Valor, -1, revenda, 0, desejada);
        return r;
    }
};

TEST_F(Rentabilidade, TheMinimumPriceCalculationWorkedByHand) {
    // Taxes 18 less COFINS 2.1 (PIS none: the item has its base) = 15.9; 15.9 + 10 + 5 % of 200 = 61.80;
    // cost 96.32 raised by the department's 5 % = 101.136.
    TResultado r = Minimo(14, 2, 200);
    EXPECT_EQ(r.Retorno, 1);
    EXPECT_NEAR(r.Valor, 61.8, 1e-9);
    EXPECT_NEAR(r.Custo, 101.136, 1e-9);
    EXPECT_NEAR(r.Renta, (200 - (101.136 + 61.8)) / 200 * 100, 1e-9);
    // The customer's state row replaces the department's percentages.
    Executa(QStringLiteral(
        "insert into PEC_PRCMINIMO_UF (EMPRESA, REVENDA, DEPARTAMENTO, GRUPO_DESCONTO, CLASS_ABC, "
        "CLASS_XYZ, UF, PCT_IMPOSTOS, PCT_DESPESAS, MARGEM_CONTRIB) values (1, 1, 2, 91, 'A', 'X', "
        "'RJ', 20, 10, 0)"));
    EXPECT_NEAR(Minimo(14, 2, 200, "RJ").Valor, (17.9 + 10) * 2, 1e-9);
    // A price of 0 leaves the caller's profitability; no department keeps the percentages at 0.
    r = Minimo(14, 2, 0);
    EXPECT_EQ(r.Renta, -99);
    r = Minimo(14, 0, 200);
    EXPECT_EQ(r.Retorno, 2);
    EXPECT_EQ(r.Valor, 0);
    EXPECT_NEAR(r.Custo, 96.32, 1e-9);
    // An item without a branch row costs 0.01.
    Executa(QStringLiteral(
        "delete from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 14"));
    r = Minimo(14, 2, 200);
    EXPECT_EQ(r.Retorno, 2);
    EXPECT_NEAR(r.Custo, 0.0105, 1e-9);
}

TEST_F(Rentabilidade, ADesiredProfitabilityGivesItsPriceOrAnErrorNamingTheItem) {
    // K = 100 / (1 - (15.9 + 10 + 5 + 10) / 100) = 169.20; 101.136 x 169.20 / 100 = 171.12.
    const TResultado r = Minimo(14, 2, 200, "", 10);
    EXPECT_NEAR(r.Valor, 171.12, 1e-9);
    EXPECT_NEAR(r.Renta, (200 - (101.136 + 171.12)) / 200 * 100, 1e-9);
    for (const double desejada : {69.1, 80.0}) {
        try {
            Minimo(14, 2, 200, "", desejada);
            ADD_FAILURE() << desejada;
        } catch (const Exception& erro) {
            EXPECT_TRUE(erro.Message().startsWith(QLatin1String("Item 14:"))) << erro.Message().toStdString();
        }
    }
}

TEST_F(Rentabilidade, TheCostPercentageFallsBackFromTheLotToTheDepartment) {
    EXPECT_EQ(peca->CalculaCustoRentabilidades(14, 2, QString(), 0, 0), 5);
    Executa(QStringLiteral(
        "update PEC_ITEM_ESTOQUE set LOTE_ECONOMICO = 3 where EMPRESA = 1 and ITEM_ESTOQUE = 14"));
    EXPECT_EQ(peca->CalculaCustoRentabilidades(14, 2, QString(), 0, 0), 5);
    for (const char* linha : {
             "(1, 1, 2, 202603, 3, 7)",
             "(1, 1, 2, 202604, 3, 2)",
         }) {
        Executa(QStringLiteral("insert into GER_CUSTO_RENTABILIDADE_LOTE (EMPRESA, REVENDA, DEPARTAMENTO, "
                               "ANO_MES, LOTE_ECONOMICO, PERCENTUAL) values ") +
                QLatin1String(linha));
    }
    EXPECT_EQ(peca->CalculaCustoRentabilidades(14, 2, QString(), 0, 0), 7);
    EXPECT_EQ(peca->CalculaCustoRentabilidades(14, 2, QStringLiteral("202604"), 1, 1), 2);
    EXPECT_EQ(peca->CalculaCustoRentabilidades(14, 3, QString(), 0, 0), 0);
}

TEST_F(Rentabilidade, TheReplacementCostAndTheStandardFormulaOfTheBranch) {
    // A cost type "R" takes the replacement cost (the cash price, group 91 has no discount) whatever
    // the stock, raised by the department's 5 %.
    Executa(QStringLiteral(
        "update PEC_ITEM_ESTOQUE set PRECO_A_VISTA = 150 where EMPRESA = 1 and ITEM_ESTOQUE = 14"));
    Executa(QStringLiteral("update PEC_PRECO_MINIMO set TIPO_CUSTO = 'R' where DEPARTAMENTO = 2"));
    EXPECT_NEAR(Minimo(14, 2, 200).Custo, 157.5, 1e-9);
    // No row for the item's key: the standard formula of its branch, 12 - 2.1 + 8 + 4 % of 200.
    Executa(QStringLiteral("delete from PEC_PRECO_MINIMO where DEPARTAMENTO = 2"));
    EXPECT_NEAR(Minimo(14, 2, 200).Valor, (9.9 + 8 + 4) * 2, 1e-9);
    // Another branch without a standard row has none: not the first branch's.
    Executa(QStringLiteral(
        "delete from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 2 and ITEM_ESTOQUE = 14"));
    Executa(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
        "CLASS_ABC, CLASS_XYZ) values (1, 2, 14, 1, 50, 'A', 'X')"));
    Executa(QStringLiteral("delete from PEC_PRECO_MINIMO where EMPRESA = 1 and REVENDA = 2"));
    const TResultado outra = Minimo(14, 2, 200, "", 0, 2);
    EXPECT_EQ(outra.Retorno, 2);
    EXPECT_EQ(outra.Valor, 0);
}

TEST_F(Rentabilidade, APriceListIsComputedFromTheBranchsCopies) {
    // Item 13: 2 units worth 100, group 91, classes A/X, PIS and COFINS at the branch's rates. Item 15
    // has no branch row.
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set GRUPO_DESCONTO = 91, BASE_PIS = 0, BASE_COFINS = 0 where "
                       "EMPRESA = 1 and ITEM_ESTOQUE = 13"));
    Executa(
        QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 2, VAL_ESTOQUE = 100, CLASS_ABC = 'A', "
                       "CLASS_XYZ = 'X' where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 13"));
    Executa(QStringLiteral(
        "delete from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 15"));
    TClientDataSet lista;
    lista.FieldDefs.Add(QStringLiteral("ITEM_ESTOQUE"), ftInteger);
    for (const char* nome : {"PRECO_PUBLICO_ATUAL", "VAL_RENTABILIDADE", "LUCRO"}) {
        lista.FieldDefs.Add(QLatin1String(nome), ftFloat);
    }
    lista.CreateDataSet();
    const double linhas[][3] = {{14, 200, 0}, {13, 100, 0}, {15, 50, 0}, {13, 100, 5}, {14, 0, 0}};
    for (const auto& [item, preco, lucro] : linhas) {
        lista.Append();
        lista.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(static_cast<int>(item));
        lista.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).SetAsFloat(preco);
        lista.FieldByName(QStringLiteral("LUCRO")).SetAsFloat(lucro);
        lista.Post();
    }
    TDataPacket pacote = lista.Data();
    peca->CalculaRentabilidadeGeralDataset(2, QString(), pacote);
    TClientDataSet resultado;
    resultado.SetData(pacote);
    // 14: taxes 18 - COFINS 7.6 (PIS on its base) + 10 + 5 = 25.4 % of 200; cost 96.32 unrounded.
    // 13: 18 - 9.25 + 15 = 23.75 % of 100, cost 50. 15: cost 0.01, no percentages.
    const double esperados[][2] = {{(200 - (96.32 + 50.8)) / 2, (200 - (96.32 + 50.8)) / 2},
                                   {26.25, 26.25},
                                   {(50 - 0.01) / 50 * 100, (50 - 0.01) / 50 * 100},
                                   {26.25, 5},
                                   {0, 0}};
    resultado.First();
    for (const auto& [rentabilidade, lucro] : esperados) {
        EXPECT_NEAR(resultado.FieldByName(QStringLiteral("VAL_RENTABILIDADE")).AsFloat(), rentabilidade, 1e-9)
            << resultado.RecNo();
        EXPECT_NEAR(resultado.FieldByName(QStringLiteral("LUCRO")).AsFloat(), lucro, 1e-9)
            << resultado.RecNo();
        resultado.Next();
    }
}

TEST_F(Rentabilidade, APriceListOfAnotherBranchDoesNotKeepTheFirstBranchsStandardFormula) {
    double renta = 0, custo = 0, valor = 0;
    Executa(QStringLiteral("delete from PEC_PRECO_MINIMO where DEPARTAMENTO = 2"));
    peca->CalculaRentabilidadeGeral(14, 2, 200, QString(), renta, custo, valor);
    EXPECT_NEAR(valor, (12 - 7.6 + 8 + 4) * 2, 1e-9);  // branch 1's standard formula
    Executa(QStringLiteral(
        "delete from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 2 and ITEM_ESTOQUE = 14"));
    Executa(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
        "CLASS_ABC, CLASS_XYZ) values (1, 2, 14, 1, 50, 'A', 'X')"));
    Executa(QStringLiteral("delete from PEC_PRECO_MINIMO where EMPRESA = 1 and REVENDA = 2"));
    Aplicacao->Revenda = 2;
    peca->CalculaRentabilidadeGeral(14, 2, 200, QString(), renta, custo, valor);
    Aplicacao->Revenda = 1;
    EXPECT_EQ(custo, 50);
    EXPECT_EQ(valor, 0);
}

class RentabilidadeReal : public Rentabilidade {
protected:
    void SetUp() override {
        Rentabilidade::SetUp();
        // Tax code 9510 is the item's (CFOP 5405 at 18 %, not taxed here); 9530 the branch's reduced
        // base, taxed on 50 %. Customer 9501 has the reduced base.
        for (const char* linha : {
                 "(1, 9510, 5405, 100, 'N')",
                 "(1, 9530, 1, 50, 'N')",
             }) {
            Executa(QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, "
                                   "OPERACAO_FISCAL, BASE_ICM, SUBSTITUICAO) values ") +
                    QLatin1String(linha));
        }
        Executa(QStringLiteral("delete from FAT_CODFISCAL_OPERACAO where CODFISCAL_OPERACAO = 5405"));
        Executa(
            QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, "
                           "ALIQUOTA_ICMS, ALIQ_DIFERIMENTO_ICMS) values (1, 1, 5405, 18, 0)"));
        Executa(
            QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (9501, 'Auto Pecas Rio', "
                           "'J')"));
        Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, BC_REDUZ) values (9501, 'S')"));
        for (const char* linha : {
                 "('R95', 'Venda', 'S', 'S', 'S', 'S')",
                 "('R96', 'Remessa', 'S', 'S', 'N', 'N')",
             }) {
            Executa(QStringLiteral(
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, ENTRADA_SAIDA, "
                        "TIPO, CALCULA_PIS_COFINS, EXCLUIR_ICMS_BASE_PIS_COFINS) values ") +
                    QLatin1String(linha));
        }
        // The real calculation reads the item by its own number and the minimum prices find nothing.
        Executa(QStringLiteral(
            "update PEC_ITEM_ESTOQUE set BASE_COFINS = 100, PCT_COFINS_IMPORTA = 0 where EMPRESA = "
            "1 and ITEM_ESTOQUE = 14"));
        Executa(QStringLiteral("delete from GER_CUSTO_RENTABILIDADE where DEPARTAMENTO = 2"));
    }
    struct TReal : TResultado {
        double ImpostosNC = 0, VendaNR = 0;
        QString Novo = QStringLiteral("?");
    };
    TReal Real(const char* transacao, double desejada = 0, double ipi = 0, double icmsSt = 0,
               int cliente = 9501) {
        TReal r;
        peca->CalculaRentabilidadeReal(14, 0, cliente, 0, 200, QString(), QLatin1String(transacao),
                                       QStringLiteral("P"), ipi, r.Renta, r.Custo, r.Valor, r.ImpostosNC,
                                       r.VendaNR, r.Novo, -1, -1, 1, icmsSt, 0, desejada);
        return r;
    }
};

TEST_F(RentabilidadeReal, TheOldCalculationAddsTheSalesTaxes) {
    // ICMS 200 x 50 % x 18 % = 18; PIS and COFINS on 200 - 18 = 182: 3.003 and 13.832.
    const TReal r = Real("R95");
    EXPECT_EQ(r.Novo, QStringLiteral("N"));  // no parameter: the old calculation
    EXPECT_NEAR(r.Custo, 96.32, 1e-9);
    EXPECT_NEAR(r.Valor, 18 + 3.003 + 13.832, 1e-9);
    EXPECT_NEAR(r.Renta, (200 - (96.32 + 34.835)) / 200 * 100, 1e-9);
    // Desired 20 %: K = 100 / (1 - (1.65 + 7.6 + 9 + 20) / 100) = 161.94; 96.32 x 161.94 / 100 = 155.98.
    EXPECT_NEAR(Real("R95", 20).VendaNR, 155.98, 1e-9);
    EXPECT_THROW(Real("R95", 90), Exception);
}

TEST_F(RentabilidadeReal, TheTransactionDecidesEachCallWhetherPisAndCofinsApply) {
    // The first call of the branch does not compute them; the next one does, with the branch's rates.
    EXPECT_NEAR(Real("R96").Valor, 18, 1e-9);
    EXPECT_NEAR(Real("R95").Valor, 34.835, 1e-9);
    EXPECT_NEAR(Real("R96").Valor, 18, 1e-9);
}

TEST_F(RentabilidadeReal, TheNewCalculationWorkedByHand) {
    Executa(
        QStringLiteral("update PEC_PARAMETRO set NOVOCALC_RENTABILIDADE = 'S', SOMAR_ICMS = 'S', "
                       "SOMAR_IPI_VALORVENDA = 'S' where EMPRESA = 1 and REVENDA = 1"));
    // Taxes 3.00 + 13.83 + 18 = 34.83 of a sale of 200 + IPI 10.
    const TReal r = Real("R95", 0, 10);
    EXPECT_EQ(r.Novo, QStringLiteral("S"));
    EXPECT_NEAR(r.ImpostosNC, 34.83, 1e-9);
    EXPECT_NEAR(r.VendaNR, 210, 1e-9);
    EXPECT_NEAR(r.Renta, (1 - 96.32 / (210 - 34.83)) * 100, 1e-9);
    // Taxes that reach the value of the sale leave no profitability to compute: an error naming the item.
    Executa(QStringLiteral(
        "update PEC_PARAMETRO set SOMAR_ICMS_DIFAL_ICMSSUB = 'S' where EMPRESA = 1 and REVENDA = "
        "1"));
    try {
        Real("R95", 0, 10, 180);
        ADD_FAILURE();
    } catch (const Exception& erro) {
        EXPECT_TRUE(erro.Message().startsWith(QLatin1String("Item 14:"))) << erro.Message().toStdString();
    }
}

}  // namespace
