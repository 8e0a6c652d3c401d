// Counter attendance operations and invoice side postings over the demo database.
#include "PecasNoBanco.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/sql/SQLConnection.h"
#include "support/GatilhoDeTeste.h"

namespace {

// Fixture for operations called straight on peca. Most tests insert the few rows an operation
// needs, call it once or more, and compare single rows read back as text.
class Balcao : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
    }
    // Looks the connection up at each call instead of keeping it, so it needs dmConexao to be set
    // up. The same connection is handed to the operations, which therefore see the rows the tests
    // insert.
    static TSQLConnection& Conexao() { return *dmConexao->SQLConnection; }
    void Executa(const QString& sql) { Conexao().Execute(sql); }
    // Reads only the first row, so a query should select a single one. Having no row and having a
    // null column give different texts, and an expected value can tell them apart.
    QString Um(const QString& sql) {
        auto cursor = Conexao().OpenCursor(sql);
        if (!cursor->Next()) {
            return QStringLiteral("<none>");
        }
        QStringList valores;
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            const QVariant v = cursor->Value(i);
            // The null test comes first because a null number would otherwise be printed as 0.00.
            // Only columns delivered as double get two decimals; others keep their own text, which
            // is why a count reads 0 and a quantity 7.00.
            valores << (v.isNull() ? QStringLiteral("<null>")
                        : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2)
                                                          : v.toString());
        }
        return valores.join(QLatin1Char('|'));
    }
    // The auto-giro document of attendance 77: one line of 2 units of item 14.
    void DocumentoAutoGiro() {
        // The header points to this operation through FATOPERACAO; that link is how the
        // cancellation can find and remove row 9001.
        Executa(QStringLiteral("insert into FAT_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO) values (1, 1, "
                               "9001, TO_DATE('10/03/2026', 'DD/MM/YYYY'))"));
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, FATOPERACAO) values (1, 1, 77, "
                               "'R', 'P51', 0, 'A', 9001)"));
        // VAL_CUSTO_MEDIO holds the cost of the whole line, 2 x 96.32 = 192.64, not that of one
        // unit.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
                               "VAL_CUSTO_MEDIO) values (1, 1, 77, 'R', 'P51', 0, 1, 14, 2, 192.64)"));
        // The number 77 serves as invoice number, cashier contact and counter attendance at once,
        // and it ties these rows together.
        Executa(QStringLiteral("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, SEQUENCIA, ORIGEM) values (1, "
                               "1, 77, 1, 'B')"));
        Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, "
                               "ORDEM, COMPROMETIDO, QTDE_COMPROMETIDA, CONTATO_BOUTIQUE) values (1, 1, 77, 14, 2, 1, "
                               "'S', 2, 'N')"));
        // The two units are also held as under negotiation, the figure that the cancellation has
        // to release.
        Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 2 where ITEM_ESTOQUE = 14"));
    }
};

// Stock goes from 5 to 7 units and its value to 7 x 96.32 = 674.24, so the line's cost is added
// once and not multiplied by the quantity again. The two negotiated units drop to zero.
TEST_F(Balcao, AutoGiroCancellationGivesTheStockBackAndRemovesTheDocument) {
    DocumentoAutoGiro();
    EXPECT_TRUE(peca->Cancela_Auto_Giro(&Conexao(), 1, 1, 77, QStringLiteral("P51"), QStringLiteral("B"),
                                        EncodeDate(2026, 3, 10), QStringLiteral("QLT")));
    EXPECT_EQ(Um(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE, QTD_NEGOCIACAO from PEC_ITEM_REVENDA where "
                                "ITEM_ESTOQUE = 14")),
              QStringLiteral("7.00|674.24|0.00"));
    // The operation row is checked with the others: it has no invoice number and would be easy to
    // leave behind.
    for (const char* consulta : {"select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 77",
                                 "select count(*) from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 77",
                                 "select count(*) from FAT_FRENTE_CAIXA where CONTATO = 77",
                                 "select count(*) from FAT_OPERACAO where OPERACAO = 9001"}) {
        EXPECT_EQ(Um(QLatin1String(consulta)), QStringLiteral("0")) << consulta;
    }
}

// The cashier row is refused after the document is in place, and the stock, the negotiated
// quantity and the header must all read as before. The database error does not reach the caller as
// an exception: the answer is false and its text is kept in sPbMensagemTran.
TEST_F(Balcao, AFailingStepOfTheAutoGiroCancellationUndoesItAllAndAnswersFalse) {
    DocumentoAutoGiro();
    CriaGatilhoQueRecusa(Conexao(),
                         {QStringLiteral("FALHA_CAIXA"), QStringLiteral("before delete"),
                          QStringLiteral("FAT_FRENTE_CAIXA"), QString()},
                         QStringLiteral("caixa bloqueado"));
    EXPECT_FALSE(peca->Cancela_Auto_Giro(&Conexao(), 1, 1, 77, QStringLiteral("P51"), QStringLiteral("B"),
                                         EncodeDate(2026, 3, 10), QStringLiteral("QLT")));
    EXPECT_TRUE(peca->sPbMensagemTran().contains(QLatin1String("caixa bloqueado")));
    EXPECT_EQ(Um(QStringLiteral("select QTD_CONTABIL, QTD_NEGOCIACAO from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 14")),
              QStringLiteral("5.00|2.00"));
    EXPECT_EQ(Um(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 77")),
              QStringLiteral("1"));
}

// With this brand code the quantities go back to the order line that the document served, while
// the stock of the item stays at 5 and 2. The header's process column decides which of two order
// tables is updated.
TEST_F(Balcao, AnEngineMakerCancellationGivesTheOrderLinesBackAndLeavesTheStock) {
    struct TCaso {
        const char* processo;  // the header's PROCESSO_CUMMINS
        const char* tabela;
        double backOrder, atendida, quantidade;
        const char* situacao;
        const char* esperado;  // QTD_ATENDIDA|SITUACAO_ITEM|QTD_SELECAO|NUMERO_NOTA_SAIDA|ORDEM_NOTA_SAIDA
    };
    // The attended quantity falls by the cancelled one: 5 - 3 = 2. A line with a back order
    // returns to B, one without to S. QTD_SELECAO grows from 1 to 6 only where a back order meets
    // status A; in the other cases it keeps its 1. The link to the outgoing invoice is cleared
    // each time.
    const TCaso casos[] = {
        {"N", "CUM_PARTNET", 2, 5, 3, "A", "2.00|B|6.00|<null>|0"},
        {"N", "CUM_PARTNET", 2, 5, 3, "N", "2.00|B|1.00|<null>|0"},
        {"N", "CUM_PARTNET", 0, 5, 3, "A", "2.00|S|1.00|<null>|0"},
        {"N", "CUM_PARTNET", 0, 5, 2.5, "A", "2.00|S|1.00|<null>|0"},  // 2.5 counts as 3
        {"C", "CUM_VODIDA_PEDIDO_ITENS", 2, 5, 3, "A", "2.00|B|6.00|<null>|0"},
    };
    for (const TCaso& caso : casos) {
        // The order rows outlive the cancellation, so those of the previous case are removed
        // before the same numbers are inserted again.
        Executa(QStringLiteral("delete from %1 where PEDIDO in (4410, 4411)").arg(QLatin1String(caso.tabela)));
        Executa(QStringLiteral("delete from CUM_VODIDA_ORDER where ID = '4410'"));
        DocumentoAutoGiro();
        // C sends the cancellation to CUM_VODIDA_PEDIDO_ITENS, N to CUM_PARTNET. It must agree
        // with the table of the case, or the line that is checked would not be the one updated.
        Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set PROCESSO_CUMMINS = '%1' where NUMERO_NOTA_FISCAL = 77")
                    .arg(QLatin1String(caso.processo)));
        Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1 where NUMERO_NOTA_FISCAL = 77")
                    .arg(caso.quantidade));
        // The line stands for item 14 through its substitute; a line of another document stays.
        const QString insercao =
            QStringLiteral(
                "insert into %1 (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, "
                "ITEM_SUBSTITUTO_CUMMINS, SITUACAO_ITEM, ORDEM_NOTA_SAIDA, NUMERO_NOTA_SAIDA, "
                "SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, QUANTIDADE_BO, "
                "QTD_ATENDIDA, QTD_SELECAO) values ")
                .arg(QLatin1String(caso.tabela));
        // The outgoing invoice columns repeat the key of the document line (77, R, P51, counter 0,
        // order 1), which is how the cancellation recognises the line.
        Executa(insercao + QStringLiteral("(1, 1, 4410, 'C-3921', '14', '%1', 1, 77, 'R', 'P51', 0, %2, %3, 1)")
                            .arg(QLatin1String(caso.situacao))
                            .arg(caso.backOrder)
                            .arg(caso.atendida));
        // Same item and same order number, but invoice 78: if the invoice number were left out of
        // the match, this line would change too.
        Executa(insercao + QStringLiteral("(1, 1, 4411, 'C-3921', '14', 'A', 1, 78, 'R', 'P51', 0, 0, 5, 1)"));
        Executa(QStringLiteral("insert into CUM_VODIDA_ORDER (EMPRESA, REVENDA, ID) values (1, 1, '4410')"));
        // Stops the test at a failure, since a document left in place would clash with the one the
        // next case inserts. The last argument is the only one that differs from the cancellations
        // above that give the stock back.
        ASSERT_TRUE(peca->Cancela_Auto_Giro(&Conexao(), 1, 1, 77, QStringLiteral("P51"), QStringLiteral("B"),
                                            EncodeDate(2026, 3, 10), QStringLiteral("CUMI")))
            << peca->sPbMensagemTran().toStdString();
        // Only the table is filled in here; the second marker stays open, so the same text serves
        // both orders below.
        const QString linha = QStringLiteral("select QTD_ATENDIDA, SITUACAO_ITEM, QTD_SELECAO, NUMERO_NOTA_SAIDA, "
                                             "ORDEM_NOTA_SAIDA from %1 where PEDIDO = %2")
                                  .arg(QLatin1String(caso.tabela));
        EXPECT_EQ(Um(linha.arg(4410)), QLatin1String(caso.esperado)) << caso.tabela << caso.situacao;
        EXPECT_EQ(Um(linha.arg(4411)), QStringLiteral("5.00|A|1.00|78|1"));
        // The order header gets its update date only in the C process. For N the row is present as
        // well and must keep a null date.
        const bool vodida = QLatin1String(caso.processo) == QLatin1String("C");
        EXPECT_EQ(Um(QStringLiteral("select count(*) from CUM_VODIDA_ORDER where ID = '4410' and DTA_ATUALIZACAO_ERP is "
                                    "not null")),
                  vodida ? QStringLiteral("1") : QStringLiteral("0"));
        // The brand's stock figures are not touched; the document and the cashier row are gone.
        EXPECT_EQ(Um(QStringLiteral("select QTD_CONTABIL, QTD_NEGOCIACAO from PEC_ITEM_REVENDA where ITEM_ESTOQUE = "
                                    "14")),
                  QStringLiteral("5.00|2.00"));
        EXPECT_EQ(Um(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 77")),
                  QStringLiteral("0"));
        EXPECT_EQ(Um(QStringLiteral("select count(*) from FAT_FRENTE_CAIXA where CONTATO = 77")), QStringLiteral("0"));
        // The counter line is removed by hand because the next case inserts the same one again.
        Executa(QStringLiteral("delete from PEC_PECA_BALCAO where ATENDE_BALCAO = 77"));
    }
}

// Covers the numbering of lines within an attendance, the commitment of stock and the copy to the
// history.
TEST_F(Balcao, CounterLinesAreNumberedAndTheHistoryKeepsOneCopy) {
    struct TCaso {
        int item;
        double disponivel;
        bool compromete;
        const char* esperado;  // ORDEM|QTDE_COMPROMETIDA|COMPROMETIDO
    };
    // The order of the cases matters, as each line takes the next number of attendance 500. With
    // commitment asked for, the available quantity is what gets committed: 3, although the line
    // asks for 1.5. With nothing available the flag stays null, which differs from the N of a line
    // that asked for no commitment.
    const TCaso casos[] = {
        {13, 0, false, "1|0.00|N"},
        {14, 3, true, "2|3.00|S"},
        {15, 0, true, "3|0.00|<null>"},
    };
    for (const TCaso& caso : casos) {
        // The last amount is the line total: 1.5 x 1234.5 = 1851.75.
        ASSERT_TRUE(peca->GravaItemBalcao(1, 1, 7, 500, caso.item, 1.5, caso.disponivel, 0, 1234.5, 1851.75,
                                          caso.compromete));
        EXPECT_EQ(Um(QStringLiteral("select ORDEM, QTDE_COMPROMETIDA, COMPROMETIDO from PEC_PECA_BALCAO where "
                                    "ATENDE_BALCAO = 500 and ITEM_ESTOQUE = %1")
                         .arg(caso.item)),
                  QLatin1String(caso.esperado));
    }
    // The same item again is refused by the attendance's key, and nothing is left behind.
    EXPECT_FALSE(peca->GravaItemBalcao(1, 1, 7, 500, 13, 1, 0, 0, 1, 1, false));
    EXPECT_EQ(Um(QStringLiteral("select count(*) from PEC_PECA_BALCAO where ATENDE_BALCAO = 500")), QStringLiteral("3"));
    // Called twice on purpose: the second call must find the lines already kept, or the count
    // would be 6 instead of 3.
    peca->GuardaItensBalcao(1, 1, 500);
    peca->GuardaItensBalcao(1, 1, 500);
    EXPECT_EQ(Um(QStringLiteral("select count(*) from PEC_PECA_BALCAO_HISTORICO where CONTATO = 500")),
              QStringLiteral("3"));
}

// No cashier row is inserted for attendance 88, and the cancellation must succeed without one.
TEST_F(Balcao, AttendanceCancellationUnlinksTheReturnSideWithoutACashierRow) {
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, TIPO_ATENDIMENTO) "
                           "values (1, 1, 88, 88, 'R')"));
    // The part belongs to contact 5 and names 88 as both its outgoing and its return attendance.
    // Only the return link may be cleared, so the two columns start equal to show which one was
    // touched.
    Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, ITEM_ESTOQUE, "
                           "SEQUENCIA, CONTATO_NF_REMESSA, CONTATO_NF_RETORNO) values (1, 1, 30, 1, 5, 13, 1, 88, 88)"));
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, "
                           "SITUACAO) values (1, 1, 88, 13, 1, 'A')"));
    EXPECT_TRUE(peca->Cancela_Atendimento_Balcao(&Conexao(), 1, 1, 88));
    EXPECT_EQ(Um(QStringLiteral("select CONTATO_NF_REMESSA, CONTATO_NF_RETORNO from OFI_PECA_OS where CONTATO = 5")),
              QStringLiteral("88|<null>"));
    // The counter line is kept and marked N rather than deleted.
    EXPECT_EQ(Um(QStringLiteral("select SITUACAO from PEC_PECA_BALCAO where ATENDE_BALCAO = 88")), QStringLiteral("N"));
}

// The sign passed in decides whether the invoice adds to the future delivery quantity or takes
// from it; the future sale quantity stays null throughout.
TEST_F(Balcao, ABillingOnlyInvoiceMovesTheFutureQuantitiesByItsSign) {
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, NF_SIMPLES_FATURA, NF_SIMPLES_FAT_SAI) values (1, 1, 600, '1', "
                           "'P51', 1, 'S', 'S')"));
    // Two lines with the same code show that the quantities add up: 2 x 1.5 = 3. The lines carry
    // an item code and not the stock number, so the posting has to find item 13 through it.
    for (int ordem : {1, 2}) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE) values "
                               "(1, 1, 600, '1', 'P51', 1, %1, 'MER-10452', 1.5)")
                    .arg(ordem));
    }
    // Calls the server module behind peca directly, as the posting is one of its own methods.
    TdmPecaServer& servidor = *peca->dmPecaServer;
    auto posta = [&](const char* sinal) {
        return servidor.TransacionaNotaSimplesFatura(&Conexao(), 1, 1, QStringLiteral("600"), QStringLiteral("1"),
                                                     QStringLiteral("P51"), QStringLiteral("1"), QString(), QString(),
                                                     QString(), QLatin1String(sinal), nullptr);
    };
    const QString saldo = QStringLiteral(
        "select QTD_ENTREGA_FUTURA, QTD_VENDA_FUTURA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 13");
    ASSERT_TRUE(posta("+"));
    EXPECT_EQ(Um(saldo), QStringLiteral("3.00|<null>"));
    // The first reversal brings 3 back to 0. The second would give -3, but the quantity stops at
    // zero.
    ASSERT_TRUE(posta("-"));
    ASSERT_TRUE(posta("-"));
    EXPECT_EQ(Um(saldo), QStringLiteral("0.00|<null>"));
}

// Tracks the parts a customer keeps, starting from one unit of item 13. The contact leads to
// customer 701 and to location 3, which names P51 as its sending transaction, the type of both
// invoices.
TEST_F(Balcao, CustomerOwnedStockFollowsOnlyTheNamedInvoice) {
    for (const char* sql : {
             "update CAC_CONTATO set ID_LOCAL_OPERACAO_CWS = 3, ID_CLIENTE_CWS = 701 where CONTATO = 900002",
             "insert into SCA_LOCAL_OPERACAO_CWS (EMPRESA, REVENDA, ID_LOCAL_OPERACAO, TIPO_TRANSACAO_ENVIO, "
             "TIPO_TRANSACAO_RETORNO) values (1, 1, 3, 'P51', 'P23')",
             "insert into SCA_CLIENTE_ITENS_CWS (EMPRESA, REVENDA, ID_CLIENTE_CWS, ITEM_ESTOQUE, QTD_CLIENTE) values "
             "(1, 1, 701, 13, 1)",
             "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CONTATO) values (1, 1, 801, '1', 'P51', 1, 900002)",
             "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 1, 801, '1', 'P51', 1, 1, 13, 2)",
             "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CONTATO) values (1, 1, 802, '1', 'P51', 1, 900002)",
             "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 1, 802, '1', 'P51', 1, 1, 13, 5)"}) {
        Executa(QString::fromLatin1(sql));
    }
    // Has no filter, so it relies on the single customer row inserted above.
    const QString quantidade = QStringLiteral("select QTD_CLIENTE, NUMERO_NOTA_FISCAL from SCA_CLIENTE_ITENS_CWS");
    // Adds the 2 units of invoice 801 to the 1 held and notes the invoice on the row. Invoice 802
    // has the same contact and item; counting it as well would give 1 + 2 + 5 = 8.
    EXPECT_TRUE(peca->MovimentaItensCws(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("900002"),
                                        QStringLiteral("801"), QStringLiteral("1"), false));
    EXPECT_EQ(Um(quantidade), QStringLiteral("3|801"));
    // The last argument reverses the movement: 3 - 2 = 1. The row keeps the number 801.
    EXPECT_TRUE(peca->MovimentaItensCws(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("900002"),
                                        QStringLiteral("801"), QStringLiteral("1"), true));
    EXPECT_EQ(Um(quantidade), QStringLiteral("1|801"));
    // This contact was given no location or customer number above, and the answer is false.
    EXPECT_FALSE(peca->MovimentaItensCws(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("900001"),
                                         QStringLiteral("801"), QStringLiteral("1"), false));
}

}  // namespace
