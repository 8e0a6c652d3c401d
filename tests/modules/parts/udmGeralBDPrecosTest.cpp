// The part selection's computed values over the demo database: classes and replacement model, the
// real price through policies, promotions and the average-cost fallback, and the sharing surcharge.
#include "PecasNoBanco.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/parts/selection/udmGeralBDServer.h"
#include "platform/sql/SQLConnection.h"

namespace {

// A part-search statement for item 14 of branch 1, with the selection's columns.
const QString kSelecao = QStringLiteral(
    "select case when PIE.DRT_MBB = 'S' then 'Sim' else 'Não' end DRT_MBB, PIE.ITEM_ESTOQUE, "
    "PIE.ITEM_ESTOQUE_PUB, "
    "PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.GRUPO_DESCONTO, PIE.ITEM_ESTOQUE_SUBSTITUTO, "
    "PIE.UNIDADE_MEDIDA, "
    "PIE.UTILIZACAO_ITEM, PIE.PRECO_PUBLICO_ATUAL PRECO, PIE.PRECO_GARANTIA, PIE.PRECO_GARANTIA_BALCAO, "
    "PIE.PRECO_BASE_GARANTIA, PIE.CLASSE_FABRICA, PIE.PRECO_A_VISTA, PIE.GRUPO, PIE.DTA_DO_CADASTRO, "
    "PIE.QTD_EMBALAGEM, NIE.QT_PEDIDO_MINIMO, PIE.CATEGORIA, PIE.ALIQUOTA_IPI, PIE.DTA_PRECO_ATUAL, "
    "PIE.DEMANDA_DIARIA_GMB, PIE.ITEM_DE_FABRICA, PIE.ACRESCIMO_DESCONTO, PIE.IPI_VENDA, PIE.FORNECEDOR, "
    "PIE.LOTE_ECONOMICO, PGR.GRUPO_DA_MONTADORA, PGD.PCT_DESCONTO_VENDA, PGD.PCT_DESCONTO, "
    "PIE.PRECO_ALTERNATIVO, "
    "PIE.CANCEL_DISTRIB, PIE.DTA_CANCEL_DISTRIB, PIE.SITUACAO, 'N' TEM_PROMOCAO, PIE.CANCELADO_FABRICA, "
    "PIE.BASE_DA_TROCA, PIE.CODIGO_TRIBUTACAO_S, PGD.PCT_DESCONTO MVA, PIE.LOTE_ECONOMICO NRO_DIAS, "
    "PIE.BASE_PIS, "
    "PIE.ITEM_RECON, PIE.BASE_COFINS, PIRJ.CODIGO_ITEM_VELTRAM, PIE.LOTE_COMPRA, PGD.PCT_DESCONTO "
    "DISPONIVEL, "
    "PIE.PRECO_A_VISTA PRECO_ACRESCIMO_PARTILHA, PIRJ.QTD_CONTABIL QTD_PERTENCE_TERCEIROS, PIRJ.QTD_CONTABIL "
    "QTD_CLIENTE_CWS, PIRJ.QTD_CONTABIL QTD_ESTOQUE_PADRAO, PIE.ITEM_ESTOQUE_PUB ITEM_PUB_REFERENCIADO, "
    "PIE.PCT_PIS_IMPORTA, PIE.SUBSTITUIDO_VNR_FIAT, PIE.SUBSTITUIDO_CITROEN_PEUGEOT, PIE.ORIGEM_PECA "
    "from PEC_ITEM_ESTOQUE PIE left join NIS_ITEM_ESTOQUE NIE on NIE.EMPRESA = PIE.EMPRESA and "
    "NIE.ITEM_ESTOQUE = "
    "PIE.ITEM_ESTOQUE left join PEC_GRUPO_DESCONTO PGD on PGD.EMPRESA = PIE.EMPRESA and PGD.GRUPO_DESCONTO = "
    "PIE.GRUPO_DESCONTO left join PEC_GRUPO PGR on PGR.MARCA = PIE.MARCA and PGR.GRUPO = PIE.GRUPO inner "
    "join "
    "PEC_ITEM_REVENDA PIRJ on PIRJ.EMPRESA = PIE.EMPRESA and PIRJ.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE where "
    "PIE.ITEM_ESTOQUE = 14 and PIRJ.REVENDA = 1");

// Fixture that fixes the figures the expected prices are worked from: stock value, classes, one
// replacement model, promotion prices, a department policy and the application's policy settings.
// Tests either call the server's calculation through Calcula or open the selection and read the
// computed row.
class PrecosSelecao : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        geralBD = std::make_unique<TdmGeralBD>();
        // The average cost expected throughout comes from these two numbers: 481.60 / 5 = 96.32.
        // Changing either one shifts PRC_CUSTO and the price used when a row has none.
        Executa(QStringLiteral(
            "update PEC_ITEM_REVENDA set QTD_CONTABIL = 5, VAL_ESTOQUE = 481.60, CLASS_ABC = 'A', "
            "CLASS_XYZ = 'X' where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 14"));
        // Item 15 serves as the substitute. Its classes differ from those of item 14, so a result
        // of BY proves which item classified the row.
        Executa(QStringLiteral(
            "update PEC_ITEM_REVENDA set CLASS_ABC = 'B', CLASS_XYZ = 'Y' where EMPRESA = 1 and "
            "REVENDA = 1 and ITEM_ESTOQUE = 15"));
        // Clears the demo models of classes A and B in all branches, so the A/X row inserted next
        // is the one model left for them and B/Y finds none.
        Executa(
            QStringLiteral("delete from PEC_MODELO_REPOSICAO where EMPRESA = 1 and CLASS_ABC in ('A', 'B')"));
        Executa(QStringLiteral(
            "insert into PEC_MODELO_REPOSICAO (EMPRESA, REVENDA, CLASS_ABC, CLASS_XYZ, GIRO_IDEAL, "
            "PRAZO_ENTREGA) values (1, 1, 'A', 'X', 6, 12)"));
        // Promotion 8801 prices item 13 and not item 14, so a list that starts with 8801 has to
        // move on to its next promotion.
        for (const char* linha : {
                 "(1, 1, 8802, 14, 77.7)",
                 "(1, 1, 8803, 14, 66.6)",
                 "(1, 1, 8801, 13, 10)",
             }) {
            Executa(QStringLiteral("insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, "
                                   "PRECO_PROMOCAO) values ") +
                    QLatin1String(linha));
        }
        // The department and curve match the 5 that Calcula passes and the class A of item 14.
        // Policy 12 turns a price of 100 into 112, which no other setting here yields.
        Executa(QStringLiteral(
            "insert into PEC_POLT_DEPTO_ABC (EMPRESA, REVENDA, DEPTO, CURVA, VALORIZACAO, POLITICA) "
            "values (1, 1, 5, 'A', 'V', 12)"));
        // Tests overwrite these shared settings, so each one starts from the same values again.
        // Politica_2 is a fraction, not a percentage: 0.1 raises 100 to 110.
        Aplicacao->Usa_Politica_Preco = false;
        Aplicacao->Politica_Atual = 2;
        Aplicacao->Politica_2 = 0.1;
        Aplicacao->UltimoMenuChamado = 0;
    }
    void TearDown() override {
        // Released before the base fixture is torn down, the reverse of the order in SetUp.
        geralBD.reset();
        PecasNoBanco::TearDown();
    }
    static TSQLConnection& Conexao() { return *dmConexao->SQLConnection; }
    void Executa(const QString& sql) { Conexao().Execute(sql); }

    // The numbers start at -1, which no expected result uses, so a field the calculation left
    // alone can be told from one it set to zero.
    struct TLinha {
        double Giro = -1, Preco = -1, Custo = -1, Disponivel = -1;
        int Prazo = -1;
        QString Classes, Promocao;
    };
    // Runs one calculation with defaults for an ordinary row of item 14: valuation V, no
    // promotions, no substitute. An origem of -1 stands for no origin percentage, while 0 is a
    // real percentage that displaces the policies. The fixed 7.5 is the percentage behind the
    // warranty case: 33.33 * 0.075 = 2.49975, rounded to 2.50, gives 35.83.
    TLinha Calcula(double preco, const char* valorizacao = "V", const char* promocoes = "",
                   double origem = -1, bool politicaItem = false, int item = 14, int substituto = 0,
                   bool semPreco = false) {
        TLinha l;
        // The first seven arguments are filled by reference, so the order of l's fields here must
        // follow the server's parameters. Giro, Preco, Custo and Disponivel are all doubles, and
        // swapping two of them would still compile.
        geralBD->dmGeralBDServer->AtualizaSelPeca(l.Giro, l.Preco, l.Custo, l.Disponivel, l.Prazo, l.Classes,
                                                  l.Promocao, item, substituto, semPreco,
                                                  QLatin1String(valorizacao), QLatin1String(promocoes), 0,
                                                  7.5, 0, 0, preco, politicaItem, 5, origem);
        return l;
    }

    std::unique_ptr<TdmGeralBD> geralBD;
};

TEST_F(PrecosSelecao, ClassesModelAndCostOfTheRow) {
    const TLinha l = Calcula(100);
    EXPECT_EQ(l.Classes, QStringLiteral("AX"));
    EXPECT_EQ(l.Giro, 6);
    EXPECT_EQ(l.Prazo, 12);
    EXPECT_EQ(l.Preco, 100);
    EXPECT_EQ(l.Promocao, QStringLiteral("N"));
    EXPECT_NEAR(l.Custo, 96.32, 1e-9);
    // A substitute classifies the row (its classes have no model); price and cost stay the item's.
    const TLinha s = Calcula(100, "V", "", -1, false, 14, 15);
    EXPECT_EQ(s.Classes, QStringLiteral("BY"));
    // Zero, not the initial -1: when the classes have no model the calculation still writes the
    // turnover.
    EXPECT_EQ(s.Giro, 0);
    EXPECT_NEAR(s.Custo, 96.32, 1e-9);
    // A row without a price gets its classes only.
    const TLinha c = Calcula(100, "V", "", -1, false, 14, 0, true);
    EXPECT_EQ(c.Classes, QStringLiteral("AX"));
    // Price and cost keep the -1 from TLinha, which shows that the calculation did not write them
    // at all.
    EXPECT_EQ(c.Preco, -1);
    EXPECT_EQ(c.Custo, -1);
}

TEST_F(PrecosSelecao, TheRealPriceThroughPoliciesPromotionsAndAverageCost) {
    // One row of the table: the settings in force, the arguments for Calcula, and the price and
    // promotion flag expected. The nome text is printed when a check fails, since all cases share
    // the same two checks.
    struct TCaso {
        const char* nome;
        bool usaPolitica, deptoAbc, politicaItem;
        int politicaAtual;
        const char* valorizacao;
        double origem, preco;
        const char* promocoes;
        int menu;
        double esperado;
        const char* promocao;
    };
    // Where several rules could apply, the expected value tells which one won. An origin of 0
    // keeps 100 although the current policy would give 110, and an origin of 20 gives 120. With
    // the department switch on, the item flag chooses between 112 from the curve policy and 110
    // from the current policy, even though Usa_Politica_Preco is false. In the list 8801, 8803,
    // 8802 the first has no price for item 14, so 8803 supplies 66.6. A zero price becomes 96.32,
    // except under menu 83100, where it stays 0.
    const TCaso casos[] = {
        {"rounded to cents, no policy", false, false, false, 2, "V", -1, 10.126, "", 0, 10.13, "N"},
        {"the current policy's factor", true, false, false, 2, "V", -1, 100, "", 0, 110, "N"},
        {"a policy number outside 1..4", true, false, false, 5, "V", -1, 100, "", 0, 100, "N"},
        {"warranty surcharge rounded first", true, false, false, 2, "G", -1, 33.33, "", 0, 35.83, "N"},
        {"warranty policy at 0 changes nothing", true, false, false, 1, "G", -1, 33.33, "", 0, 33.33, "N"},
        {"an origin of 0 wins", true, false, true, 2, "V", 0, 100, "", 0, 100, "N"},
        {"the origin percentage", true, false, false, 2, "V", 20, 100, "", 0, 120, "N"},
        {"the department's curve policy", false, true, true, 2, "V", -1, 100, "", 0, 112, "N"},
        {"department policy off by the item flag", false, true, false, 2, "V", -1, 100, "", 0, 110, "N"},
        {"the first promotion that prices the item", false, false, false, 2, "V", -1, 100, "8801\n8803\n8802",
         0, 66.6, "S"},
        {"no price: the average cost", false, false, false, 2, "V", -1, 0, "", 0, 96.32, "N"},
        {"no price under the menu without fallback", false, false, false, 2, "V", -1, 0, "", 83100, 0, "N"},
    };
    // Every setting is written again for each case, so none carries over from the case before.
    for (const TCaso& caso : casos) {
        Aplicacao->Usa_Politica_Preco = caso.usaPolitica;
        Aplicacao->Politica_Atual = caso.politicaAtual;
        Aplicacao->UltimoMenuChamado = caso.menu;
        // The switch changes in the database while the same module stays alive, so the calculation
        // has to notice the new value. One remembered from the first case, where it is N, would
        // break the curve policy case.
        Executa(QStringLiteral(
                    "update PEC_PARAMETRO set UTILIZA_POLT_DEPTO_ABC = '%1' where EMPRESA = 1 and REVENDA "
                    "= 1")
                    .arg(caso.deptoAbc ? QLatin1Char('S') : QLatin1Char('N')));
        const TLinha l =
            Calcula(caso.preco, caso.valorizacao, caso.promocoes, caso.origem, caso.politicaItem);
        EXPECT_NEAR(l.Preco, caso.esperado, 1e-9) << caso.nome;
        EXPECT_EQ(l.Promocao, QLatin1String(caso.promocao)) << caso.nome;
    }
}

// The percentage is handed back through a reference that stays untouched when no surcharge
// applies, so callers must set their own starting value.
TEST_F(PrecosSelecao, TheSharingSurchargeOfTheCustomersState) {
    Executa(QStringLiteral(
        "update GER_REVENDA set USAR_PER_ACRESCIMO_PARTILHA = 'S' where EMPRESA = 1 and REVENDA = "
        "1"));
    // Old rows for operation 6108 are removed from both tables, so that the states seeded below
    // are the only ones it has and BA is sure to find nothing.
    Executa(QStringLiteral("delete from FAT_CODFISCAL_OPERACAO where CODFISCAL_OPERACAO = 6108"));
    Executa(QStringLiteral("delete from FAT_CFOP_UF where CODFISCAL_OPERACAO = 6108"));
    Executa(QStringLiteral(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, IDENT_DESTINO) "
        "values (1, 1, 6108, '2')"));
    // Each row gives the destination rate, the other state's rate and the surcharge. RJ has 18
    // against 12 and yields 3.5. MG has equal rates and ES has a rate of 0, so their 4 and 5 must
    // not be returned.
    for (const char* linha : {
             "(1, 1, 6108, 'RJ', 18, 12, 3.5)",
             "(1, 1, 6108, 'MG', 12, 12, 4)",
             "(1, 1, 6108, 'ES', 17, 0, 5)",
         }) {
        Executa(
            QStringLiteral("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, "
                           "ALIQ_ICMS_UF_DESTINO, ALIQ_ICMS_UF_ENVOLVI, PER_ACRESCIMO_PARTILHA) values ") +
            QLatin1String(linha));
    }
    TdmGeralBDServer& servidor = *geralBD->dmGeralBDServer;
    for (const auto& [uf, esperado] :
         {std::pair{"RJ", 3.5}, std::pair{"MG", -1.0}, std::pair{"ES", -1.0}, std::pair{"BA", -1.0}}) {
        // Reset on each pass; otherwise the 3.5 found for RJ would still be there when MG is
        // checked.
        double percentual = -1;
        servidor.RetornaPercAcrePartilha(6108, QLatin1String(uf), percentual);
        EXPECT_EQ(percentual, esperado) << uf;
    }
    // With the branch switch off even RJ, which gave 3.5 above, leaves the value alone. The same
    // server object answers, so the switch has to take effect between calls.
    Executa(QStringLiteral(
        "update GER_REVENDA set USAR_PER_ACRESCIMO_PARTILHA = 'N' where EMPRESA = 1 and REVENDA = "
        "1"));
    double percentual = -1;
    servidor.RetornaPercAcrePartilha(6108, QStringLiteral("RJ"), percentual);
    EXPECT_EQ(percentual, -1);
}

TEST_F(PrecosSelecao, TheSelectionShowsTheComputedRowWithThePromotionsOfTheDepartment) {
    // Only 8802 qualifies for department 5: its list '3, 5' holds the number after a comma and a
    // space, 8803 is for department 4, and 8801 starts on 11 March. The result depends on the
    // working date falling between 1 and 10 March 2026.
    for (const char* linha : {
             "(1, 1, 8802, '3, 5', TO_DATE('01/03/2026', 'DD/MM/YYYY'), TO_DATE('10/03/2026', 'DD/MM/YYYY'))",
             "(1, 1, 8803, '4', TO_DATE('01/03/2026', 'DD/MM/YYYY'), TO_DATE('31/03/2026', 'DD/MM/YYYY'))",
             "(1, 1, 8801, '5', TO_DATE('11/03/2026', 'DD/MM/YYYY'), TO_DATE('31/03/2026', 'DD/MM/YYYY'))",
         }) {
        Executa(QStringLiteral("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, "
                               "DEPARTAMENTOS_VALIDADE, DTA_INICIO, DTA_FIM) values ") +
                QLatin1String(linha));
    }
    // Only this test's promotions are in force.
    Executa(QStringLiteral("delete from PEC_PROMOCAO where EMPRESA = 1 and REVENDA = 1 and PROMOCAO < 8801"));
    // These values feed the calculation that runs as the selection opens, so they must be set
    // before Open.
    geralBD->sPbDeptoPromo = QStringLiteral("5");
    geralBD->sPbValorizacao = QStringLiteral("V");
    geralBD->sPbUFCLiente = Aplicacao->UFRevenda;
    TClientDataSet& selecao = *geralBD->cdsSelPeca;
    selecao.CommandText = kSelecao;
    selecao.Open();
    // Opening the selection is what collects the promotions in force; nothing here asks for them
    // separately.
    EXPECT_EQ(geralBD->Promocoes, QStringList{QStringLiteral("8802")});
    EXPECT_EQ(geralBD->Validades, (QStringList{QStringLiteral("S"), QStringLiteral("N")}));
    ASSERT_EQ(selecao.RecordCount(), 1);
    const auto texto = [&selecao](const char* nome) {
        return selecao.FieldByName(QLatin1String(nome)).AsString();
    };
    EXPECT_EQ(texto("CL_ABC123"), QStringLiteral("AX"));
    // The statement selects a constant 'N' for this column, so an S can only come from the
    // calculation.
    EXPECT_EQ(texto("TEM_PROMOCAO"), QStringLiteral("S"));
    // 77.7 is the price of 8802 for item 14. A result of 66.6 would mean that 8803, meant for
    // another department, had been let in.
    EXPECT_NEAR(selecao.FieldByName(QStringLiteral("PRECO_REAL")).AsFloat(), 77.7, 1e-9);
    EXPECT_NEAR(selecao.FieldByName(QStringLiteral("PRC_CUSTO")).AsFloat(), 96.32, 1e-9);
    EXPECT_EQ(selecao.FieldByName(QStringLiteral("GIRO_IDEAL")).AsFloat(), 6);
    // Shown, not changed: the row is not in edit and nothing waits to be applied.
    EXPECT_EQ(selecao.State(), dsBrowse);
    EXPECT_EQ(selecao.ChangeCount(), 0);
    // The availability text of the row just computed, then asked again for it.
    QString disponivel, outraVez;
    TField& campo = selecao.FieldByName(QStringLiteral("DISPONIVEL"));
    // The handler is called directly, twice on the same row, so a second request must not depend
    // on anything the first one used up.
    geralBD->cdsSelPecaDISPONIVELGetText(campo, disponivel, true);
    geralBD->cdsSelPecaDISPONIVELGetText(campo, outraVez, true);
    EXPECT_EQ(disponivel, outraVez);
    EXPECT_FALSE(disponivel.isEmpty());
}

}  // namespace
