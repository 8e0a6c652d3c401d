// The parts-with-third-parties statements on the demo rows (an empty text is null, as on the server): two oil filters (item 13) sent out
// with workshop order 5002 on 05/02/2026, and three brake pads (item 14) of customer 505 in the
// branch's warehouse in 02/2026.
#include "FuncoesGeraisNoBanco.h"
#include "core/sql/QORUtilsSQLClausulas.h"

namespace {

// Fixture for the statements on parts held by third parties. A test changes rows with Executa,
// composes a statement through Terceiros, runs it with Linhas and compares the rows as text, with
// a bar between the columns and <null> for a null.
class RelPecasTerceirosTest : public ConexaoDeTeste {
protected:
    RelPecasTerceirosTest() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The modules are made once the base has set up, and TearDown releases them in the reverse
        // order, so funcoes is gone before geral and both are gone before the base closes down.
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
    }
    void TearDown() override {
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Gives a date as Oracle SQL text, ready to be put into a statement. The day comes first and
    // the year is fixed at 2026, the year of the demo movements.
    static QString Data(int dia, int mes) { return DataPSql(QStringLiteral("ORACLE"), EncodeDate(2026, mes, dia)); }
    // Keeps company 1, branch 1 and the month 02/2026 fixed, so a test gives just what it varies.
    // Two empty dates ask for the statement without a period.
    QString Terceiros(const QString& inicio, const QString& fim, const QString& grupos = QString(),
                      const QString& marcas = QString(), bool transferencias = false) {
        return funcoes->MontaSQLQtdPecasTerceiros(1, QStringLiteral("1"), 0, inicio, fim, grupos, marcas, QString(),
                                                  QString(), 2026, 2, transferencias, 0, 0, QString());
    }
    // Item, order, quantity and the invoice's customer of each row.
    QStringList Linhas4(const QString& sql) {
        // The statement runs as a subquery, so it has to expose these four column names, and new
        // columns added to it don't disturb the tests.
        return Linhas(QStringLiteral("select ITEM_ESTOQUE, NRO_OS, QUANTIDADE, CLIENTE_NF from (") + sql +
                      QStringLiteral(") order by ITEM_ESTOQUE"));
    }

    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
};

TEST_F(RelPecasTerceirosTest, WorkshopPartsAndWarehouseStock) {
    // First row: item 13, order 5002, two units, invoice customer 701. The warehouse row has no
    // workshop order, so NRO_OS is null there and the customer is 505.
    const QStringList ambos{QStringLiteral("13|5002|2|701"), QStringLiteral("14|<null>|3|505")};
    EXPECT_EQ(Linhas4(Terceiros(QString(), QString())), ambos);
    // Sent out within the period, or before it and not back by its end.
    EXPECT_EQ(Linhas4(Terceiros(Data(1, 2), Data(28, 2))), ambos);
    // The parts left on 05/02, before this period starts on 10/02, so item 13 can come here just
    // as goods sent earlier and not yet back.
    EXPECT_EQ(Linhas4(Terceiros(Data(10, 2), Data(28, 2))), ambos);
    // Marking the parts of order 5002 as 'D' takes item 13 out of the statement without a period,
    // while the statement for February still lists it. The two forms decide differently and can't
    // replace one another.
    Executa(QStringLiteral("update OFI_PECA_OS set SITUACAO = 'D' where NRO_OS = 5002"));
    EXPECT_EQ(Linhas4(Terceiros(QString(), QString())), QStringList{QStringLiteral("14|<null>|3|505")});
    EXPECT_EQ(Linhas4(Terceiros(Data(1, 2), Data(28, 2))), ambos);
    // With no period the comparison has to be left out of the text altogether, as there is no date
    // to put on its right side.
    EXPECT_FALSE(Terceiros(QString(), QString()).contains(QStringLiteral("DTA_ENTRADA_SAIDA < ")));
}

TEST_F(RelPecasTerceirosTest, GroupListWithoutBrandsFiltersTheGroupsAlone) {
    const QString sql = Terceiros(QString(), QString(), QStringLiteral("2"));
    // The group list goes into the IN as it was given, without quotes, whereas a brand list brings
    // its own quotes, as 'OUT' does below.
    EXPECT_TRUE(sql.contains(QStringLiteral("PIE.GRUPO IN (2)")));
    EXPECT_FALSE(sql.contains(QStringLiteral("PIE.MARCA IN")));
    EXPECT_EQ(Linhas4(sql), QStringList{QStringLiteral("14|<null>|3|505")});
    // Group and brand have to match together: item 14 is in group 2 but not of brand OUT, so
    // nothing is left.
    EXPECT_EQ(Linhas4(Terceiros(QString(), QString(), QStringLiteral("2"), QStringLiteral("'OUT'"))), QStringList{});
    // A brand list alone filters nothing.
    EXPECT_EQ(Linhas4(Terceiros(QString(), QString(), QString(), QStringLiteral("'OUT'"))).size(), 2);
}

TEST_F(RelPecasTerceirosTest, TransactionsThatMoveNoStock) {
    // One parameter text with the quoted list it must turn into, ready for an SQL IN.
    struct Caso {
        const char* parametro;
        QString lista;
    };
    for (const Caso& caso : {Caso{"P62 P63", QStringLiteral("'P62','P63'")},
                             Caso{"P62  P63", QStringLiteral("'P62','P63'")},
                             Caso{" P62 ", QStringLiteral("'P62'")},
                             Caso{"", QString()}}) {
        Executa(QStringLiteral("update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = '%1' where EMPRESA = 1 and "
                               "REVENDA = 1")
                    .arg(QString::fromLatin1(caso.parametro)));
        // One module object answers for the four texts in turn, so this method has to follow a
        // changed parameter from one call to the next.
        EXPECT_EQ(funcoes->ObtemTransacoesNaoConsiderar(), caso.lista) << caso.parametro;
    }
}

TEST_F(RelPecasTerceirosTest, OutgoingLinesOfThoseTransactionsCountWhileTheListIsCachedForTheBranch) {
    // Both branches get their lists before the first statement is composed. Branch 1 names P61,
    // the transaction of the invoice inserted below, and branch 2 names P99, which that invoice
    // doesn't use.
    Executa(QStringLiteral("update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = 'P61' where EMPRESA = 1 and REVENDA = 1"));
    Executa(QStringLiteral("update PEC_PARAMETRO set TRANSACOES_NAO_MOVIMENTA = 'P99' where EMPRESA = 1 and REVENDA = 2"));
    // A remittance of its own, not tied to a workshop order.
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA, CLIENTE, FATOPERACAO, "
                           "INTEGRACAO_LIVRO_FISCAL, CONTATO) values (1, 1, 7202, 'U', 'P61', 1, 'F', "
                           "TO_DATE('06/02/2026', 'DD/MM/YYYY'), 505, 60202, 'S', 900102)"));
    // The line repeats the header's six key values (1, 1, 7202, 'U', 'P61', 1), which is how the
    // two belong together, and carries four units of item 14.
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM) values (1, "
                           "1, 7202, 'U', 'P61', 1, 1, 14, 4, 385.28)"));
    // The remittance stays a row of its own: its 4 units are not added to the 3 in the warehouse,
    // although both are item 14. It has no order, and its customer column shows 0, not the 505 of
    // the header.
    const QStringList comNota{QStringLiteral("13|5002|2|701"), QStringLiteral("14|<null>|3|505"), QStringLiteral("14|<null>|4|0")};
    EXPECT_EQ(Linhas4(Terceiros(QString(), QString())), comNota);
    EXPECT_EQ(Linhas4(Terceiros(Data(1, 2), Data(28, 2))), comNota);
    // The period ends on 05/02, a day before the new remittance, so that row drops out and two
    // remain.
    EXPECT_EQ(Linhas4(Terceiros(Data(1, 2), Data(5, 2))).size(), 2);
    // Logged into branch 2 the list is that branch's, whatever branches the statement lists.
    Aplicacao->Revenda = 2;
    // The statement still asks for branch 1, but the list is now P99, so the P61 invoice no longer
    // counts.
    EXPECT_EQ(Linhas4(Terceiros(QString(), QString())).size(), 2);
    Aplicacao->Revenda = 1;
    // Back in branch 1 the row must return: a list kept from an earlier call has to belong to the
    // branch it was read for.
    EXPECT_EQ(Linhas4(Terceiros(QString(), QString())), comNota);
}

TEST_F(RelPecasTerceirosTest, GoodsOfThirdPartiesWithWhatIsPending) {
    // P71 is an entry ('E') and P72 an exit ('S'), both of subtype 'P', so the pair can stand for
    // goods received for repair and given back.
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, SUBTIPO_TRANSACAO, "
                           "TIPO) values ('P71', 'Entrada para conserto', 'P', 'E')"));
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, SUBTIPO_TRANSACAO, "
                           "TIPO) values ('P72', 'Retorno de conserto', 'P', 'S')"));
    // Inserts an invoice header with a single line of item 13 on order 77. The original operation
    // is a text because it is pasted in as SQL, either the word null or a number. Chained arg
    // calls fill the lowest marker left, so their order must follow the markers.
    const auto nota = [this](int numero, const char* transacao, int fatoperacao, const QString& original, int quantidade) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA, CLIENTE, "
                               "FATOPERACAO, FATOPERACAO_ORIGINAL_PT, INTEGRACAO_LIVRO_FISCAL) values (1, 1, %1, 'U', "
                               "'%2', 1, 'F', TO_DATE('10/02/2026', 'DD/MM/YYYY'), 505, %3, %4, 'S')")
                    .arg(numero)
                    .arg(QString::fromLatin1(transacao))
                    .arg(fatoperacao)
                    .arg(original));
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
                               "VAL_TOTAL_NOTA_ITEM, PEDIDO) values (1, 1, %1, 'U', '%2', 1, 1, 13, %3, 10, 77)")
                    .arg(numero)
                    .arg(QString::fromLatin1(transacao))
                    .arg(quantidade));
    };
    nota(8001, "P71", 61001, QStringLiteral("null"), 5);
    // The return names 61001, the operation of invoice 8001, as its original. That link is what
    // lets 2 of the 5 units count as given back.
    nota(8002, "P72", 61002, QStringLiteral("61001"), 2);
    // Runs the statement for item 13 in February. The first argument chooses what to show, 'T' for
    // the movements or 'P' for what is pending, and the second is passed on as the statement's
    // last flag.
    const auto pertence = [this](const QString& mostrar, bool balcao) {
        return Linhas(QStringLiteral("select NUMERO_NOTA_FISCAL, QUANTIDADE, QUANTIDADE_TOTAL, PEDIDO from (") +
                      funcoes->MontaSQLQtdPecasPertenceTerceiros(1, QStringLiteral("1"), 0, Data(1, 2), Data(28, 2),
                                                                 mostrar, QString(), QString(), 0, 0, QString(),
                                                                 QString(), QStringLiteral("13"), balcao) +
                      QStringLiteral(") order by NUMERO_NOTA_FISCAL"));
    };
    // With 'T' both invoices are listed, and the return carries a minus sign in both quantities.
    EXPECT_EQ(pertence(QStringLiteral("T"), false),
              (QStringList{QStringLiteral("8001|5|5|77"), QStringLiteral("8002|-2|-2|77")}));
    const QStringList pendente = Linhas(
        QStringLiteral("select * from (") +
        funcoes->MontaSQLQtdPecasPertenceTerceiros(1, QStringLiteral("1"), 0, QString(), QString(), QStringLiteral("P"),
                                                   QString(), QString(), 0, 0, QString(), QString(), QString(), true) +
        QStringLiteral(")"));
    // The return is not a row of its own here. The check must stop the test on an empty result,
    // because the next one reads the first row.
    ASSERT_EQ(pendente.size(), 1);
    // The second quantity is what is still to return.
    EXPECT_EQ(pendente[0].section(QLatin1Char('|'), 13, 13), QStringLiteral("3"));
    EXPECT_EQ(pertence(QStringLiteral("T"), true).size(), 2);
}

TEST_F(RelPecasTerceirosTest, FulfilmentStatementRuns) {
    Executa(QStringLiteral("update PEC_PARAMETRO set TIPO_TRANSACAO_NFFULFILL = 'P61' where EMPRESA = 1 and REVENDA = 1"));
    const QString sql = funcoes->MontaSQLQtdFulfillment(1, QStringLiteral("1"), 0, Data(1, 2), Data(28, 2),
                                                        QStringLiteral("F"), QString(), QString(), QString(), 0, 0, 0, 0);
    // Two UNION ALL mean three selects joined. No demo row meets any of them, so the test covers
    // the shape of the text and the empty result, not the quantities.
    EXPECT_EQ(sql.count(QStringLiteral("UNION ALL")), 2);
    EXPECT_TRUE(Linhas(sql).isEmpty());
}

}  // namespace
