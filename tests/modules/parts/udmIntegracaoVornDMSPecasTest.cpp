// The parts classification of the demo branch worked by hand: a four-month calendar of 20 working
// days, a frequency model of three months and one replenishment model; the class edge cases, the
// rounding thresholds, a failing item undoing the run, the branch-list run carrying a due branch into
// its month and the special-customer batch.
#include <nlohmann/json.hpp>

#include "PecasNoBanco.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/connection/udmConexao.h"
#include "modules/parts/monthend/udmIntegracaoVornDMSPecas.h"
#include "platform/sql/SQLConnection.h"
#include "support/GatilhoDeTeste.h"

namespace {

// Records the text of each progress message so that a test can check how a run ended. The argument
// must hold a JSON string: get<std::string>() throws on any other JSON type. Execute answers true
// to each message, so no test here exercises a callback that refuses.
class TRespostasClassificacao : public TJSONCallback {
public:
    nlohmann::json Execute(const nlohmann::json& Arg) override {
        Mensagens << QString::fromStdString(Arg.get<std::string>());
        return true;
    }
    QStringList Mensagens;
};

// Fixture with one scenario whose figures can be checked on paper. SetUp leaves item 13 ready but
// runs no classification; each test calls Classifica or the module itself, then reads the result
// back by SQL. CriaPeca comes before the updates because they change rows of item 13 in place, and
// an update that matches no row changes nothing without an error.
class Classificacao : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
        // January to April 2026: 20 working days each.
        Executa(QStringLiteral("delete from GER_CALENDARIO where EMPRESA = 1 and REVENDA = 1 and DTA_CALENDARIO < "
                               "TO_DATE('01/05/2026', 'DD/MM/YYYY')"));
        // The dates before May were deleted above, so these 80 rows are the only ones left for the
        // four months. The 20 days of a month are the divisor of its demand: 10 units in March
        // give 10/20 = 0.5 a day. A leftover date would shift the rates the tests expect.
        for (int mes = 1; mes <= 4; ++mes) {
            for (int dia = 1; dia <= 20; ++dia) {
                Executa(QStringLiteral("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) "
                                       "values (1, 1, TO_DATE('%1/%2/2026', 'DD/MM/YYYY'), 'N')")
                            .arg(dia, 2, 10, QLatin1Char('0'))
                            .arg(mes, 2, 10, QLatin1Char('0')));
            }
        }
        // The two fractions are rounding limits scaled by 100000: 30000 acts as 0.3 below one unit
        // and 50000 as 0.5 from one to two. VAL_PECA_1 and VAL_PECA_3 bound the value classes from
        // above and below.
        Executa(QStringLiteral("update PEC_PARAMETRO set VAL_PECA_1 = 100, VAL_PECA_3 = 10, FRACAO_0_1 = 30000, "
                               "FRACAO_1_2 = 50000, REPOSICAO_MARCA_GRUPO = 'N', CALCULO_ESTOQUE_MAXIMO = 'P' where "
                               "EMPRESA = 1 and REVENDA = 1"));
        // MES01 weighs the month just before the run, so for 30 April it is March (4), then
        // February (3) and January (3). A month scores its weight only if it had demand. The
        // totals needed are 10 for A, 6 for B and 3 for C; demand in all three months would reach
        // exactly 10.
        Executa(QStringLiteral("insert into PEC_MODELO_FREQUENCIA (EMPRESA, MODELO, MES01, MES02, MES03, MES04, "
                               "VAL_PONTUACAO_A, VAL_PONTUACAO_B, VAL_PONTUACAO_C, CLASSIFICA_ITEM_NOVO) values (1, "
                               "990001, 4, 3, 3, 0, 10, 6, 3, 'N')"));
        // Equal weights make the daily rate a plain mean of the three months: (0.5 + 0 + 0.3) / 3
        // = 0.26667.
        Executa(QStringLiteral("insert into PEC_MODELO_CONSUMO (EMPRESA, MODELO, MES01, MES02, MES03) values (1, "
                               "990001, 1, 1, 1)"));
        // The models hang on the group and not on the item, so any other item of the same brand
        // and group is classified by them too.
        Executa(QStringLiteral("update PEC_GRUPO set MODELO = 990001, MODELO_CONSUMO = 990001 where exists (select 1 "
                               "from PEC_ITEM_ESTOQUE E where E.EMPRESA = 1 and E.ITEM_ESTOQUE = 13 and E.MARCA = "
                               "PEC_GRUPO.MARCA and E.GRUPO = PEC_GRUPO.GRUPO)"));
        // Clears the B/2 pair first so that the row inserted next is the only one its figures can
        // come from. The B/2 item of the worked example depends on it.
        Executa(QStringLiteral("delete from PEC_MODELO_REPOSICAO where EMPRESA = 1 and REVENDA = 1 and CLASS_ABC = "
                               "'B' and CLASS_XYZ = '2'"));
        Executa(QStringLiteral("insert into PEC_MODELO_REPOSICAO (EMPRESA, REVENDA, CLASS_ABC, CLASS_XYZ, GIRO_IDEAL, "
                               "PRAZO_RESERVA, PRAZO_ENTREGA) values (1, 1, 'B', '2', 2, 10, 5)"));
        // Replacement cost 50: value class 2.
        Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set SITUACAO = 'A', PRECO_A_VISTA = 50, GRUPO_DESCONTO = null "
                               "where EMPRESA = 1 and ITEM_ESTOQUE = 13"));
        // An entry date more than two years back keeps the item from counting as new, which would
        // turn a weak class into N.
        Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_PRIM_ENTRADA = TO_DATE('01/01/2024', 'DD/MM/YYYY') "
                               "where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 13"));
        Historico(3, 10);
        Historico(2, 0);
        Historico(1, 6);
    }
    // Replaces the row of one month of 2026, so a test may call it again with another demand. The
    // row starts with class C, which makes a change to B visible. Only the counter demand varies;
    // workshop and telemarketing stay at zero.
    void Historico(int mes, double balcao) {
        Executa(QStringLiteral("delete from PEC_DEMANDA_HISTORICA where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = "
                               "13 and ANO = 2026 and MES = %1")
                    .arg(mes));
        Executa(QStringLiteral("insert into PEC_DEMANDA_HISTORICA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, "
                               "DEMANDABALCAO, DEMANDAOFICINA, DEMANDATELEMARK, CLASS_ABC) values (1, 1, 13, 2026, %1, "
                               "%2, 0, 0, 'C')")
                    .arg(mes)
                    .arg(balcao));
    }
    // Runs the classification of company 1, branch 1 as of 30 April 2026. By default it is limited
    // to item 13; -1 lifts that limit. With retroativo set, data names a day in the month whose
    // history is to be classified.
    void Classifica(bool retroativo = false, const QString& data = QString(), int item = 13) {
        modulo.ExecutaClassificacao(Aplicacao, dmConexao->SQLConnection, QStringLiteral("ORACLE"), QString(), 1, 1, 7,
                                    0, EncodeDate(2026, 4, 30), &respostas, false, false, retroativo, data, item,
                                    QString());
    }
    // Returns one string per row with the columns joined by a bar, in the order asked for, so the
    // expected text must follow the column list.
    QStringList Item13(const char* colunas) {
        return Linhas(QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and "
                                     "ITEM_ESTOQUE = 13")
                          .arg(QLatin1String(colunas)));
    }

    TdmIntegracaoVornDMSPecas modulo;
    // Messages pile up over the runs of one test. The framework builds a new fixture for each
    // test, so the list starts empty there.
    TRespostasClassificacao respostas;
};

// Follows one item from its points to its stock levels. The reorder point of 4 is the reserve of 3
// plus the lead-time demand of 1, and DEMANDA_MEDIA is the mean month: (10 + 0 + 6) / 3 = 5.33.
TEST_F(Classificacao, ClassifiesAnItemWorkedByHand) {
    Classifica();
    EXPECT_TRUE(modulo.bPvProcessou);
    EXPECT_EQ(respostas.Mensagens.last(), QStringLiteral("lblInfo.Caption#$#Classificação Executada!"));
    // Points 4 (March) + 3 (January) = 7: "B". Daily demands 10/20, 0 and 6/20, weighed alike: 0.26667.
    // Reserve 10 x 0.26667 rounds up from .5 to 3, lead 5 x 0.26667 stays 1, average 20 x 0.26667 / 2 is 3,
    // maximum (3 - 3) x 2 + 3.
    EXPECT_EQ(Item13("CLASS_ABC, CLASS_XYZ, round(TAXA_ESGOTAMENTO, 4), QTD_RESERVA, PONTO_REPOSICAO, "
                     "ESTOQUE_MEDIO, ESTOQUE_MAXIMO, DEMANDA_MEDIA"),
              QStringList({"B|2|0.2667|3|4|3|3|5.33"}));
    // The run also writes each month's own daily rate back to the history: 6/20 for January, 0 for
    // February and 10/20 for March.
    EXPECT_EQ(Linhas(QStringLiteral("select MES, TAXA_ESGOTAMENTO from PEC_DEMANDA_HISTORICA where ITEM_ESTOQUE = 13 "
                                    "and ANO = 2026 and MES between 1 and 3 order by MES")),
              QStringList({"1|0.3", "2|0", "3|0.5"}));
    // The thresholds of the branch: FRACAO_1_2 50000 and FRACAO_0_1 30000.
    for (const auto& [valor, esperado] : {std::pair{1.5, 2.0}, {1.49, 1.0}, {0.3, 1.0}, {0.29, 0.0}}) {
        // The whole part picks the limit and a fraction equal to the limit rounds up: 1.5 meets
        // 0.5 and becomes 2, while 0.29 stays under 0.3 and becomes 0.
        EXPECT_EQ(modulo.ArredondaFracao(valor), esperado) << valor;
    }
}

TEST_F(Classificacao, ClassEdgeCases) {
    struct TCaso {
        double peca1, peca3;    // value-class limits; the item's cost is 50
        double marco, janeiro;  // demand of the two months with points
        const char* primeiraEntrada;
        const char* esperado;
    };
    // Both value limits include the cost itself: 50 against an upper limit of 50 is class 1, and
    // against a lower limit of 50 class 3. March alone scores 4 points, a C; no demand is a D. For
    // an item first received on 10 April, N replaces C or D, but the 7 points of a B still stand.
    const TCaso casos[] = {
        {50, 10, 10, 6, "01/01/2024", "B|1"},     {50.01, 10, 10, 6, "01/01/2024", "B|2"},
        {100, 50, 10, 6, "01/01/2024", "B|3"},    {100, 49.99, 10, 6, "01/01/2024", "B|2"},
        {100, 10, 10, 0, "01/01/2024", "C|2"},    {100, 10, 0, 0, "01/01/2024", "D|2"},
        {100, 10, 0, 0, "10/04/2026", "N|2"},     {100, 10, 10, 0, "10/04/2026", "N|2"},
        {100, 10, 10, 6, "10/04/2026", "B|2"},
    };
    for (const TCaso& caso : casos) {
        // Each case sets both limits, the entry date and both demands again, so nothing carries
        // over from the case before. February keeps its zero from SetUp.
        Executa(QStringLiteral("update PEC_PARAMETRO set VAL_PECA_1 = %1, VAL_PECA_3 = %2 where EMPRESA = 1 and "
                               "REVENDA = 1")
                    .arg(caso.peca1)
                    .arg(caso.peca3));
        Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_PRIM_ENTRADA = TO_DATE('%1', 'DD/MM/YYYY') where "
                               "EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 13")
                    .arg(QLatin1String(caso.primeiraEntrada)));
        Historico(3, caso.marco);
        Historico(1, caso.janeiro);
        Classifica();
        EXPECT_EQ(Item13("CLASS_ABC, CLASS_XYZ"), QStringList({QLatin1String(caso.esperado)}))
            << caso.peca1 << " " << caso.peca3 << " " << caso.marco << " " << caso.primeiraEntrada;
    }
}

// One refused update must cancel the run as a whole, whichever item is reached first: new figures
// already written for item 13 may not survive either. The failure shows in bPvProcessou and in the
// last message, not as an exception.
TEST_F(Classificacao, AFailingItemUndoesTheWholeRun) {
    // Item 14 has to be active for the run to reach it and fire the trigger.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set SITUACAO = 'A' where EMPRESA = 1 and ITEM_ESTOQUE = 14"));
    CriaGatilhoQueRecusa(banco.Connection(),
                         {QStringLiteral("FALHA_CLASSE"), QStringLiteral("before update"),
                          QStringLiteral("PEC_ITEM_REVENDA"), QStringLiteral("new.ITEM_ESTOQUE = 14")},
                         QStringLiteral("item bloqueado"));
    // Taken after the status change and the trigger, so the comparison covers only what the run
    // itself did.
    const QStringList antes = Banco();
    Classifica(false, QString(), -1);
    EXPECT_FALSE(modulo.bPvProcessou);
    EXPECT_EQ(respostas.Mensagens.last(), QStringLiteral("lblInfo.Caption#$#Classificação Cancelada!"));
    EXPECT_EQ(Banco(), antes);
}

TEST_F(Classificacao, ARetroactiveRunChangesOnlyTheHistoryOfItsMonthWithItsAudit) {
    // No classification has run yet, so these are the item's figures as SetUp left them.
    const QStringList antes = Item13("CLASS_ABC, TAXA_ESGOTAMENTO, QTD_RESERVA");
    // Gives April a history row of class C for the run to change. Its demand of zero does not
    // count: the B comes from March and January, 4 + 3 = 7. Were April taken as the first month,
    // March would weigh 3 and January 0, which is only a C.
    Historico(4, 0);
    Classifica(true, QStringLiteral("15/04/2026"));
    EXPECT_EQ(Item13("CLASS_ABC, TAXA_ESGOTAMENTO, QTD_RESERVA"), antes);
    EXPECT_EQ(Linhas(QStringLiteral("select CLASS_ABC from PEC_DEMANDA_HISTORICA where ITEM_ESTOQUE = 13 and ANO = "
                                    "2026 and MES = 4")),
              QStringList({"B"}));
    // The key text is company, branch, item, year and month. A single row is expected, so the
    // class is the only column logged under that key.
    EXPECT_EQ(Linhas(QStringLiteral("select L.TABELA, I.CAMPO, I.VALOR_ANTERIOR, I.VALOR_ATUAL from GER_LOG_CADASTROS "
                                    "L join GER_LOG_CADASTROS_ITENS I on I.LOG_CADASTROS = L.LOG_CADASTROS where "
                                    "I.CONTEUDO_CHAVE = '1-1-13-2026-4'")),
              QStringList({"PEC_DEMANDA_HISTORICA|CLASS_ABC|C|B"}));
}

TEST_F(Classificacao, ABranchListCarriesADueBranchIntoItsMonthOnce) {
    // A closing date in March makes the branch due when the run is dated 30 April.
    Executa(QStringLiteral("update PEC_PARAMETRO set DATA_ENCERRAMENTO = TO_DATE('20/03/2026', 'DD/MM/YYYY') where "
                           "EMPRESA = 1 and REVENDA = 1"));
    Executa(QStringLiteral("delete from PEC_ESTOQUEINICIAL where EMPRESA = 1 and REVENDA = 1 and ANO = 2026 and MES in "
                           "(3, 4) and ITEM_ESTOQUE = 13"));
    // Only March has an opening balance, so an April row can come only from the run. The stock is
    // worth 70 / 7 = 10 a unit while the item costs 50, which shows where PRECO_CUSTO is taken
    // from.
    Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
                           "VAL_ESTOQUE) values (1, 1, 13, 2026, 3, 7, 70)"));
    // The text right after the callback selects the overload that takes a list of branches, each
    // written as company.branch.
    const auto lista = [&](const QString& entradas) {
        modulo.ExecutaClassificacao(Aplicacao, dmConexao->SQLConnection, QStringLiteral("ORACLE"), QString(), 1, 1, 7,
                                    0, EncodeDate(2026, 4, 30), &respostas, entradas, false, false, QString(), 13,
                                    QString());
    };
    // A list of blanks is no error and does nothing: not even a message is sent.
    lista(QStringLiteral("  "));
    EXPECT_TRUE(respostas.Mensagens.isEmpty());
    lista(QStringLiteral("1.1"));
    // April opens from March, at the item's replacement cost; the branch is stamped with the day.
    EXPECT_EQ(Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE, PRECO_CUSTO from PEC_ESTOQUEINICIAL where "
                                    "ITEM_ESTOQUE = 13 and ANO = 2026 and MES = 4")),
              QStringList({"7|70|50"}));
    EXPECT_EQ(Linhas(QStringLiteral("select to_char(DATA_ENCERRAMENTO, 'DD/MM/YYYY') from PEC_PARAMETRO where EMPRESA "
                                    "= 1 and REVENDA = 1")),
              QStringList({"30/04/2026"}));
    // The carry does not replace the classification: the same call goes on to classify the item.
    EXPECT_EQ(Item13("CLASS_ABC"), QStringList({"B"}));
    // Not due any more: the opening stock stays as the first run left it.
    Executa(QStringLiteral("update PEC_ESTOQUEINICIAL set QTD_CONTABIL = 9 where ITEM_ESTOQUE = 13 and ANO = 2026 and "
                           "MES = 3"));
    // The first run stamped 30 April, so this one skips the carry. Had it carried again, April
    // would show March's new 9.
    lista(QStringLiteral("1.1"));
    EXPECT_EQ(Linhas(QStringLiteral("select QTD_CONTABIL from PEC_ESTOQUEINICIAL where ITEM_ESTOQUE = 13 and ANO = 2026 "
                                    "and MES = 4")),
              QStringList({"7"}));
    // The comma leaves an empty second entry, which throws, unlike a list that is blank as a
    // whole.
    EXPECT_THROW(lista(QStringLiteral("1.1,")), std::exception);
}

// For 15 March the stamp is 30 April, the end of the following month. Customer 990501, one day
// short of it, is moved there. 990502 already holds that date and reads the same either way.
// 990503 has the oldest date but TIPOCLI N, and stays as it was.
TEST_F(Classificacao, TheCustomerBatchTakesThoseWhoseClassificationRunsOut) {
    for (const char* linha : {
             "(990501, 'A', '1', TO_DATE('29/04/2026', 'DD/MM/YYYY'))",
             "(990502, 'B', '2', TO_DATE('30/04/2026', 'DD/MM/YYYY'))",
             "(990503, 'C', 'N', TO_DATE('01/01/2026', 'DD/MM/YYYY'))",
         }) {
        Executa(QStringLiteral(
                    "insert into FAT_CLIENTE (CLIENTE, NOME, TIPOCLI, DTA_ULTIMA_CLASSIFICACAO) values ") +
                QLatin1String(linha));
    }
    modulo.ExecutaClassificacaoCliente(dmConexao->SQLConnection, QStringLiteral("ORACLE"), 1, 1,
                                       EncodeDate(2026, 3, 15), &respostas, true);
    EXPECT_EQ(Linhas(QStringLiteral("select CLIENTE, to_char(DTA_ULTIMA_CLASSIFICACAO, 'DD/MM/YYYY') from FAT_CLIENTE "
                                    "where CLIENTE between 990501 and 990503 order by CLIENTE")),
              QStringList({"990501|30/04/2026", "990502|30/04/2026", "990503|01/01/2026"}));
    EXPECT_EQ(respostas.Mensagens.last(),
              QStringLiteral("lblInfo.Caption#$#3a. parte do encerramento Executado! 1.1 "));
}

}  // namespace
