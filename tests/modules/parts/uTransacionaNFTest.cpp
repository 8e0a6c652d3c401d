// Posting a stored incoming invoice into stock over the demo database: buckets, order settlement,
// pending items and their notices, the header; cancellation and deletion bringing stock back; the
// refusals and a failing statement leaving the database as it was.
#include <QDir>
#include <QFile>

#include "PecasNoBanco.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/sql/SQLConnection.h"
#include "support/GatilhoDeTeste.h"

namespace {

constexpr int kNota = 48213;

// A test stores an invoice with GravaNota, may alter rows with Executa, runs an operation through
// Posta and reads the tables back with Item, Linhas or Um; refusals compare Retrato before and
// after. The expected figures rest on the demo rows: item 13 opens with 10 units worth 187.40 and
// 24 on order, item 14 with 5 units worth 481.60 and 12 on order.
class TransacionaNF : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        // A failing statement leaves a text note in this folder. The temporary folder keeps it out
        // of the program's own and lets the failure test read it.
        Aplicacao->PastaExecutavel = pasta.path();
        CriaPeca();
    }
    // What the import stores: the header ("L" once the batch finished it), its lines and options row.
    void GravaNota(std::initializer_list<std::tuple<int, int, double, double, const char*>> linhas,
                   const char* transacao = "P21") {
        // The entry date equals the session's processing date, which Posta passes too; the
        // document date is five days earlier. Status 'L' lets a posting go ahead, while 'F' and
        // 'C' are turned away.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, "
                               "CLIENTE, USUARIO, CONTATO) values (1, 1, %1, '1', '%2', 1, 'L', TO_DATE('05/03/2026', "
                               "'DD/MM/YYYY'), TO_DATE('10/03/2026', 'DD/MM/YYYY'), 505, 7, 0)")
                    .arg(kNota)
                    .arg(QLatin1String(transacao)));
        for (const auto& [ordem, item, quantidade, custo, pedido] : linhas) {
            // custo is the value of the whole line, not of one unit, and fills both average-cost
            // columns and the line total: 187.40 for 10 units means 18.74 each. A null pedido
            // becomes SQL null in PEDIDO and REVENDA_PEDIDO, a line without an order. The order
            // number is pasted unquoted, so it must be numeric text.
            Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                   "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
                                   "VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, "
                                   "PEDIDO, REVENDA_PEDIDO, CALCULADO) values (1, 1, %1, '1', '%2', 1, %3, %4, %5, %6, "
                                   "%6, %6, 0, %7, %8, 'S')")
                        .arg(kNota)
                        .arg(QLatin1String(transacao))
                        .arg(ordem)
                        .arg(item)
                        .arg(quantidade)
                        .arg(custo)
                        .arg(pedido ? QLatin1String(pedido) : QLatin1String("null"))
                        .arg(pedido ? QLatin1String("1") : QLatin1String("null")));
        }
        Executa(QStringLiteral("insert into FAT_PARAMETROS_IMPORTACAO_XML (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, USUARIO) values (1, 1, %1, '1', '%2', 1, "
                               "7)")
                    .arg(kNota)
                    .arg(QLatin1String(transacao)));
    }
    // Runs one operation on the stored invoice: "N" posts, "C" cancels, "E" deletes. The tests
    // expect 0 for a completed run, 1 when the stock cannot cover a reversal, 2 when a quantity of
    // the item is negative and 3 for other refusals and failing statements, with the text in
    // sPbMensagemTran. The transaction type must be the one given to GravaNota.
    int Posta(const char* operacao, const char* transacao = "P21") {
        return peca->Transaciona_Nota_Fiscal(&Conexao(), 1, 1, kNota, QStringLiteral("1"),
                                             QString::fromLatin1(transacao), 1, QStringLiteral("ORACLE"),
                                             QString::fromLatin1(operacao), EncodeDate(2026, 3, 10),
                                             QStringLiteral("null"), false);
    }
    // The module works on this connection too, so Linhas and Retrato also see changes that are not
    // yet committed.
    static TSQLConnection& Conexao() { return *dmConexao->SQLConnection; }
    void Executa(const QString& sql) { Conexao().Execute(sql); }
    // Every value of every row on the program's connection; numbers with two decimals.
    QStringList Linhas(const QString& sql) {
        // Values come back in one flat list, row after row: two rows of two columns give four
        // entries. Expectations over several rows need an order by in the statement.
        QStringList valores;
        auto cursor = Conexao().OpenCursor(sql);
        while (cursor->Next()) {
            for (int i = 0; i < cursor->ColumnCount(); ++i) {
                const QVariant valor = cursor->Value(i);
                const bool numero = valor.typeId() == QMetaType::Double || valor.typeId() == QMetaType::LongLong ||
                                    valor.typeId() == QMetaType::Int;
                valores << (valor.isNull() ? QStringLiteral("<null>")
                                           : numero ? QString::number(valor.toDouble(), 'f', 2) : valor.toString());
            }
        }
        return valores;
    }
    // colunas is pasted into the select list, so it may hold expressions such as coalesce. The
    // result has one entry per column and is empty when the item has no stock row in this branch.
    QStringList Item(int item, const char* colunas) {
        return Linhas(QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and "
                                     "ITEM_ESTOQUE = %2")
                          .arg(QLatin1String(colunas))
                          .arg(item));
    }
    QString Um(const QString& sql) { return Linhas(sql).value(0); }
    // A picture of every table a posting may touch, to compare before and after.
    QString Retrato() {
        // Reads whole tables, with no filter on company, item or invoice, so a stray write to
        // another row shows up as well. A table outside this list is not compared: if a posting
        // starts to write another one, it has to be added here.
        QString texto;
        for (const char* tabela : {"PEC_ITEM_REVENDA", "PEC_ITEM_PEDIDO", "OFI_PECA_PENDENTE", "GER_MENSAGEM",
                                   "FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "OFI_PECA_SOLICITADA", "OFI_PECA_OS",
                                   "PEC_ENCERRAMENTO_ITEM", "PEC_ITEM_ARMAZEM", "PEC_ITEM_REVENDA_FCI"}) {
            auto cursor = Conexao().OpenCursor(QStringLiteral("select * from ") + QLatin1String(tabela));
            while (cursor->Next()) {
                for (int i = 0; i < cursor->ColumnCount(); ++i) {
                    texto += cursor->Value(i).toString() + QLatin1Char('|');
                }
                texto += QLatin1Char('\n');
            }
        }
        return texto;
    }
    QTemporaryDir pasta;
};

TEST_F(TransacionaNF, PostsAnOrderedPurchaseServesThePendingItemsAndCancelsBackToTheOpeningStock) {
    // Both lines arrive at the average cost the items already have, 18.74 and 96.32, so the stock
    // value grows without moving the average: 187.40 + 187.40 = 374.80 and 481.60 + 288.96 =
    // 770.56.
    GravaNota({{1, 13, 10, 187.40, "318"}, {2, 14, 3, 288.96, "318"}});
    const QStringList antes14 = Item(14, "QTD_CONTABIL, VAL_ESTOQUE");
    const double ordemAntes = Item(13, "ORDEM_TRANSACAO").value(0).toDouble();

    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    // Book stock rises and the quantity on order falls by the units received: 10 + 10 = 20 and 24
    // - 10 = 14 for item 13, then 5 + 3 = 8 and 12 - 3 = 9 for item 14.
    EXPECT_EQ(Item(13, "QTD_CONTABIL, VAL_ESTOQUE, QTD_PEDIDA"), (QStringList{QStringLiteral("20.00"), QStringLiteral("374.80"), QStringLiteral("14.00")}));
    EXPECT_EQ(Item(14, "QTD_CONTABIL, VAL_ESTOQUE, QTD_PEDIDA"), (QStringList{QStringLiteral("8.00"), QStringLiteral("770.56"), QStringLiteral("9.00")}));
    EXPECT_EQ(Item(13, "ORDEM_TRANSACAO").value(0).toDouble(), ordemAntes + 1);
    // The order lines settled in part; the snapshot is on the invoice lines.
    EXPECT_EQ(Linhas(QStringLiteral("select QTDE_BAIXADA, SITUACAO from PEC_ITEM_PEDIDO where PEDIDO = 318 and "
                                    "ITEM_ESTOQUE = 13")),
              (QStringList{QStringLiteral("10.00"), QStringLiteral("2")}));
    EXPECT_EQ(Um(QStringLiteral("select ORDEM_TRANSACAO from FAT_MOVIMENTO_ITEM where ITEM_ESTOQUE = 13")).toDouble(),
              ordemAntes + 1);
    // 10 arrived for 4 (older contact) and 8: the first in full, then served by the workshop request; the
    // second in part.
    EXPECT_EQ(Linhas(QStringLiteral("select CONTATO, STATUS_PROVIDENCIA from OFI_PECA_PENDENTE where ITEM_ESTOQUE = "
                                    "13 order by CONTATO")),
              (QStringList{QStringLiteral("900001.00"), QStringLiteral("7"), QStringLiteral("900002.00"), QStringLiteral("6")}));
    // The served record reaches the workshop: its request moves to situation 2 with 4 allocated,
    // order 5001 gets a line of 4, and the same 4 count in the item's QTD_ORCADA.
    EXPECT_EQ(Linhas(QStringLiteral("select SITUACAO, QTD_ALOCADA from OFI_PECA_SOLICITADA where CONTATO = 900001")),
              (QStringList{QStringLiteral("2.00"), QStringLiteral("4.00")}));
    EXPECT_EQ(Um(QStringLiteral("select QUANTIDADE from OFI_PECA_OS where CONTATO = 900001 and NRO_OS = 5001")), QStringLiteral("4.00"));
    EXPECT_EQ(Item(13, "QTD_ORCADA").value(0), QStringLiteral("4.00"));
    // Two notices of two columns make four entries. Newest first puts the full arrival ahead of
    // the partial one, because each further notice gets an earlier time.
    const QStringList avisos = Linhas(QStringLiteral(
        "select ASSUNTO, MENSAGEM from GER_MENSAGEM where USUARIO_ORIGEM = 7 and USUARIO_DESTINO = 7 order by "
        "DTA_MENSAGEM desc"));
    ASSERT_EQ(avisos.size(), 4) << avisos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(avisos[0], QStringLiteral("CHEGADA DE ITEM PENDENTE"));
    EXPECT_EQ(avisos[1], QStringLiteral("ITEM [MER-10452 - ") +
                             Um(QStringLiteral("select DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = "
                                               "13")) +
                             QStringLiteral("] DO PEDIDO [318] PENDENTE CONFORME CONTATO [900001] CLIENTE [Joana Prado "
                                            "Oficina] DEU ENTRADA NO ESTOQUE."));
    EXPECT_EQ(avisos[2], QStringLiteral("CHEGADA PARCIAL DE ITEM PENDENTE"));
    // Notice times step back from the processing date-time; the date of the pending rows stays.
    EXPECT_EQ(Um(QStringLiteral("select count(*) from GER_MENSAGEM where ASSUNTO like 'CHEGADA%' and DTA_MENSAGEM >= "
                                "TO_DATE('10/03/2026', 'DD/MM/YYYY')")),
              QStringLiteral("0.00"));
    // The header takes the sum of the line costs, 187.40 + 288.96 = 476.36, and status 'F', which
    // blocks a second posting but allows the reversal below.
    EXPECT_EQ(Linhas(QStringLiteral("select STATUS, TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL "
                                    "= %1")
                         .arg(kNota)),
              (QStringList{QStringLiteral("F"), QStringLiteral("476.36")}));
    EXPECT_EQ(Um(QStringLiteral("select count(*) from FAT_MOVIMENTO_ITEM where CALCULADO = 'F'")).toDouble(), 2);

    // Cancelling takes out the received units and their value, 374.80 - 187.40 = 187.40, and puts
    // them back on order, 14 + 10 = 24. Both order lines return to nothing settled and situation
    // '0'. The invoice itself stays, marked 'C' with session user 7 as the one who cancelled.
    ASSERT_EQ(Posta("C"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Item(13, "QTD_CONTABIL, VAL_ESTOQUE, QTD_PEDIDA"), (QStringList{QStringLiteral("10.00"), QStringLiteral("187.40"), QStringLiteral("24.00")}));
    EXPECT_EQ(Item(14, "QTD_CONTABIL, VAL_ESTOQUE"), antes14);
    EXPECT_EQ(Linhas(QStringLiteral("select QTDE_BAIXADA, SITUACAO from PEC_ITEM_PEDIDO where PEDIDO = 318 order by "
                                    "ITEM_ESTOQUE")),
              (QStringList{QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("0")}));
    EXPECT_EQ(Linhas(QStringLiteral("select STATUS, USUARIO_CANCELAMENTO from FAT_MOVIMENTO_CAPA where "
                                    "NUMERO_NOTA_FISCAL = %1")
                         .arg(kNota)),
              (QStringList{QStringLiteral("C"), QStringLiteral("7.00")}));
}

TEST_F(TransacionaNF, DeletionTakesTheInvoiceAndItsSideRowsAndGivesTheStockBack) {
    // The demo's own invoices stay.
    QStringList antesNotas;
    // Counted before GravaNota, so equal counts after the deletion mean that as many rows left
    // each table as the test had added.
    for (const char* tabela : {"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "FAT_PARAMETROS_IMPORTACAO_XML"}) {
        antesNotas.append(Um(QStringLiteral("select count(*) from ") + QLatin1String(tabela)));
    }
    GravaNota({{1, 14, 3, 288.96, nullptr}});
    const QStringList antes = Item(14, "QTD_CONTABIL, VAL_ESTOQUE");
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Item(14, "QTD_CONTABIL").value(0), QStringLiteral("8.00"));
    // Deletion is run on a posted invoice: it has to bring the 8 units back to 5 and also remove
    // the header, line and options row, where a cancellation keeps the header with status 'C'.
    ASSERT_EQ(Posta("E"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Item(14, "QTD_CONTABIL, VAL_ESTOQUE"), antes);
    // i walks antesNotas in step with this loop, so both table lists must keep the same order.
    int i = 0;
    for (const char* tabela : {"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "FAT_PARAMETROS_IMPORTACAO_XML"}) {
        EXPECT_EQ(Um(QStringLiteral("select count(*) from ") + QLatin1String(tabela)), antesNotas.value(i++)) << tabela;
    }
}

TEST_F(TransacionaNF, RefusedRunsEndWithResultThreeNamingTheKeyAndChangeNothing) {
    struct TCaso {
        const char* status;  // null: no header at all
        const char* operacao;
        const char* mensagem;
    };
    // The cases are an absent invoice, an unknown operation on an invoice that could be posted, a
    // second posting, a posting after cancellation and a second cancellation. Except for the
    // first, the message quotes the letter that caused the refusal.
    const TCaso casos[] = {
        {nullptr, "N", "não encontrada"},
        {"L", "X", "Operação [X] inválida"},
        {"F", "N", "situação [F]"},
        {"C", "N", "situação [C]"},
        {"C", "C", "situação [C]"},
    };
    for (const TCaso& caso : casos) {
        // Each case starts with these tables empty, the demo's own invoices included. That makes
        // the null case a true absence and lets the status update below go without a filter, since
        // the header just stored is the only one.
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM"));
        Executa(QStringLiteral("delete from FAT_PARAMETROS_IMPORTACAO_XML"));
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
        if (caso.status) {
            GravaNota({{1, 13, 10, 187.40, "318"}});
            Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = '%1'").arg(QLatin1String(caso.status)));
        }
        const QString antes = Retrato();
        EXPECT_EQ(Posta(caso.operacao), 3) << caso.operacao;
        EXPECT_TRUE(peca->sPbMensagemTran().contains(QString::fromUtf8(caso.mensagem))) << peca->sPbMensagemTran().toStdString();
        EXPECT_TRUE(peca->sPbMensagemTran().contains(QStringLiteral("1/1/%1/1/P21/1").arg(kNota)));
        EXPECT_EQ(Retrato(), antes) << caso.operacao;
    }
}

TEST_F(TransacionaNF, AStatementFailingMidwayLeavesTheDatabaseAsItWasAndWritesTheNote) {
    GravaNota({{1, 13, 10, 187.40, "318"}, {2, 14, 3, 288.96, "318"}});
    // The second line's order settlement fails, after the first line and its notices were written.
    CriaGatilhoQueRecusa(Conexao(),
                         {QStringLiteral("FALHA_PEDIDO"), QStringLiteral("before update"),
                          QStringLiteral("PEC_ITEM_PEDIDO"), QStringLiteral("new.ITEM_ESTOQUE = 14")},
                         QStringLiteral("pedido bloqueado"));
    // The test plays a caller whose transaction is already open. The picture is taken inside it
    // and compared before the rollback below, so equality shows that the posting undid its own
    // writes, and InTransaction that it left ending the transaction to the caller.
    Conexao().StartTransaction();
    const QString antes = Retrato();
    EXPECT_EQ(Posta("N"), 3);
    EXPECT_TRUE(peca->sPbMensagemTran().contains(QLatin1String("pedido bloqueado"))) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Retrato(), antes);
    EXPECT_TRUE(Conexao().InTransaction());
    Conexao().Rollback();
    // The note is a file, so undoing the database work does not remove it.
    QFile nota(QDir(pasta.path()).filePath(QStringLiteral("integrapecas.txt")));
    ASSERT_TRUE(nota.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(nota.readAll()).startsWith(QLatin1String("cdsTrNF01: select C.STATUS")));
}

TEST_F(TransacionaNF, AReversalGivesBackOnlyTheInvoicesOwnSettledQuantity) {
    GravaNota({{1, 13, 10, 187.40, "318"}});
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    // Another invoice settled 5 more of the line afterwards.
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = 15 where PEDIDO = 318 and ITEM_ESTOQUE = 13"));
    // The order line stands at 15 settled, of which this invoice brought 10. The cancellation must
    // subtract its own 10 and leave 5 in situation '2'; resetting the line would lose the other
    // settlement and give '0'.
    ASSERT_EQ(Posta("C"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("select QTDE_BAIXADA, SITUACAO from PEC_ITEM_PEDIDO where PEDIDO = 318 and "
                                    "ITEM_ESTOQUE = 13")),
              (QStringList{QStringLiteral("5.00"), QStringLiteral("2")}));
}

TEST_F(TransacionaNF, ACancellationTheStockCannotGiveStopsWithResultOne) {
    GravaNota({{1, 14, 3, 288.96, nullptr}});
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    // More reserved than the book stock plus the line: the reversal would leave reservations uncovered.
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 12 where ITEM_ESTOQUE = 14"));
    const QString antes = Retrato();
    // After the posting item 14 holds 5 + 3 = 8 units. The 12 reserved exceed even 8 + 3 = 11, so
    // the reversal ends with result 1 and names the item by its code.
    EXPECT_EQ(Posta("C"), 1);
    EXPECT_EQ(peca->sPbMensagemTran(),
              QStringLiteral("Quantidade em Estoque do Item [MER-22817] não permite Cancelamento/Exclusão."));
    EXPECT_EQ(Retrato(), antes);
    // The refused run left the invoice posted, so it can be tried again. Clearing the reservation
    // removes the first reason, and the quantity of -1 raises another with its own result code and
    // message.
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 0, QTD_LITIGIO = -1 where ITEM_ESTOQUE = 14"));
    EXPECT_EQ(Posta("C"), 2);
    EXPECT_EQ(peca->sPbMensagemTran(), QStringLiteral("Item [MER-22817] possui quantidade negativa. Verificar!"));
}

// The demo invoice's 24 units of the ordered item: the pending items of the order announced and served.
TEST_F(TransacionaNF, ACancellationOfGoodsAlreadySoldIsRefusedAndChangesNothing) {
    GravaNota({{1, 13, 24, 449.76, "318"}});
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    // 22 of the 34 units were sold since: only 12 could leave again.
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 12 where ITEM_ESTOQUE = 13"));
    const QString antes = Retrato();
    // Posting brought the book stock to 10 + 24 = 34. Taking 24 back from the 12 left would make
    // it -12, so the run is refused with the same result and text as when too much is reserved.
    EXPECT_EQ(Posta("C"), 1);
    EXPECT_EQ(peca->sPbMensagemTran(),
              QStringLiteral("Quantidade em Estoque do Item [MER-10452] não permite Cancelamento/Exclusão."));
    EXPECT_EQ(Retrato(), antes);
    EXPECT_EQ(Item(13, "QTD_CONTABIL").value(0), QStringLiteral("12.00"));
}

TEST_F(TransacionaNF, ACancellationOrDeletionGivesBackEveryFigureItsPostingChanged) {
    // Gathers the figures a posting for order 318 moves: the item's quantities, pending records,
    // workshop requests and their parts, counter sales and order settlement. coalesce makes a null
    // before and a 0 after count as equal, and the bars keep the values of one query apart from
    // the next.
    auto figuras = [this] {
        QStringList todas =
            Item(13,
                 "QTD_CONTABIL, VAL_ESTOQUE, QTD_PEDIDA, coalesce(QTD_COMPROMETIDA, 0), "
                 "coalesce(QTD_ORCADA, 0), coalesce(QTD_ALOCADA, 0), coalesce(QTD_NEGOCIACAO, 0)");
        for (const char* sql : {"select CONTATO, STATUS_PROVIDENCIA, QUANTIDADE, DTA_CONCLUSAO from "
                                "OFI_PECA_PENDENTE order by CONTATO",
                                "select CONTATO, SITUACAO, QTD_ALOCADA from OFI_PECA_SOLICITADA order by "
                                "CONTATO, NRO_LANCAMENTO",
                                "select CONTATO, NRO_LANCAMENTO_SOL, QUANTIDADE from OFI_PECA_OS order by "
                                "CONTATO, NRO_LANCAMENTO",
                                "select ATENDE_BALCAO, COMPROMETIDO, QTDE_COMPROMETIDA from PEC_PECA_BALCAO "
                                "order by ATENDE_BALCAO",
                                "select ITEM_ESTOQUE, QTDE_BAIXADA from PEC_ITEM_PEDIDO where PEDIDO = 318 "
                                "order by ITEM_ESTOQUE"}) {
            todas << QStringLiteral("|") << Linhas(QString::fromLatin1(sql));
        }
        return todas;
    };
    // Without and with 5 units committed before by another sale, which stay committed.
    for (const auto& [operacao, reservado] : {std::pair{"C", 0}, std::pair{"E", 0}, std::pair{"C", 5}}) {
        // A cancelled invoice keeps its header, so the rows are removed before the next round
        // stores the same key again.
        for (const char* tabela :
             {"FAT_MOVIMENTO_ITEM", "FAT_PARAMETROS_IMPORTACAO_XML", "FAT_MOVIMENTO_CAPA"}) {
            Executa(QStringLiteral("delete from %1 where NUMERO_NOTA_FISCAL = %2")
                        .arg(QLatin1String(tabela))
                        .arg(kNota));
        }
        Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = %1 where ITEM_ESTOQUE = 13")
                    .arg(reservado));
        GravaNota({{1, 13, 24, 449.76, "318"}});
        // Taken after the invoice is stored and the reservation set, so the difference is the work
        // of the posting alone.
        const QStringList antes = figuras();
        ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
        // Guards the final comparison: had the posting changed nothing, the reversal would pass
        // without undoing anything.
        ASSERT_NE(figuras(), antes);
        // Of the 24 units received, the 12 the order's pending items wait for are committed; the
        // workshop order's 4 then move to its budget.
        EXPECT_EQ(
            Item(13, "QTD_COMPROMETIDA, QTD_ORCADA"),
            (QStringList{QString::number(8 + reservado) + QStringLiteral(".00"), QStringLiteral("4.00")}));
        // In the round with 5 committed before, the posting takes the figure to 5 + 12 - 4 = 13,
        // and the reversal must bring it back to 5. One that simply cleared the column would give
        // 0 and fail here.
        ASSERT_EQ(Posta(operacao), 0) << peca->sPbMensagemTran().toStdString();
        EXPECT_EQ(figuras(), antes) << operacao << reservado;
    }
}

TEST_F(TransacionaNF, AnItemWithoutItsStockRowIsNamedWithTheCause) {
    GravaNota({{1, 14, 3, 288.96, nullptr}});
    // Only the stock row goes; the item and the invoice line stay. With nowhere to add the 3
    // units, the posting must stop with result 3 and name item, company and branch, not carry on
    // with an update that finds no row.
    Executa(QStringLiteral(
        "delete from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE = 14"));
    const QString antes = Retrato();
    EXPECT_EQ(Posta("N"), 3);
    EXPECT_EQ(peca->sPbMensagemTran(),
              QStringLiteral("Item [MER-22817] não possui registro de estoque na empresa [1] "
                             "revenda [1]: a nota fiscal não foi lançada."));
    EXPECT_EQ(Retrato(), antes);
}

TEST_F(TransacionaNF, PendingRecordsAreServedOldestFirst) {
    // A record stored last but of the oldest contact goes first.
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '5'"));
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 1, "
                           "800000, 'F', 'P')"));
    Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, NRO_OS, "
                           "PEDIDO, REVENDA_PEDIDO, QUANTIDADE, STATUS_PROVIDENCIA) values (1, 1, 800000, 13, 1, 0, "
                           "318, 1, 2, '5')"));
    // Calls the method directly, without an invoice, for 3 units of item 13. Contact 800000, which
    // waited for 2, takes them all: its record ends in status '8' with quantity 3. Contacts 900001
    // and 900002 get nothing and keep status '5' with their 4 and 8.
    EXPECT_TRUE(peca->AtualizaItemPendente(1, 1, 13, QStringLiteral("318"), 3, false));
    EXPECT_EQ(Linhas(QStringLiteral("select CONTATO, STATUS_PROVIDENCIA, QUANTIDADE from OFI_PECA_PENDENTE order by "
                                    "CONTATO")),
              (QStringList{QStringLiteral("800000.00"), QStringLiteral("8"), QStringLiteral("3.00"),
                           QStringLiteral("900001.00"), QStringLiteral("5"), QStringLiteral("4.00"),
                           QStringLiteral("900002.00"), QStringLiteral("5"), QStringLiteral("8.00")}));
}

TEST_F(TransacionaNF, ArrivalSMSAreSentOnlyForAPostingTheCallerCommitted) {
    Executa(QStringLiteral("update CAC_PARAMETRO set ENVIAR_MENSAGEM_SMS = 'S', SMS_PECA_REQ = 'S', "
                           "SMS_PECA_REQ_CARTA = 990004, TIPO_CONTATO_SMS = 11, FORMA_CONTATO_SMS = 12, "
                           "PAIS_CELULAR_PADRAO = 55 where EMPRESA = 1 and REVENDA = 1"));
    Executa(QStringLiteral("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 990004, 'Chegou: "
                           "<DES ITEM ESTOQUE>')"));
    Executa(QStringLiteral("update FAT_CLIENTE set ACEITA_SMS = 'S', PAIS_CELULAR = 55, DDD_CELULAR = 19, CELULAR = "
                           "991110000 + CLIENTE where CLIENTE in (701, 702)"));
    const QString sms = QStringLiteral("select CLIENTE, DES_CONTATO from CAC_CONTATO where TIPO_SMS = 'P' and CLIENTE "
                                       "in (701, 702) order by CLIENTE");
    // Stored before the first transaction opens, so the rollback undoes only the posting and the
    // same invoice can be posted again below.
    GravaNota({{1, 13, 10, 187.40, "318"}});

    // Undone by the caller: the SMS owed by the posting are dropped.
    Conexao().StartTransaction();
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    Conexao().Rollback();
    // Sending is a separate step that the caller takes after ending its transaction. The rollback
    // must also cancel what the posting owed, or customers would hear of goods the database does
    // not hold.
    peca->EnviaAvisosSMS();
    EXPECT_TRUE(Linhas(sms).isEmpty());

    // Committed: nothing before the commit, one SMS per waiting customer after it.
    Conexao().StartTransaction();
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_TRUE(Linhas(sms).isEmpty());
    Conexao().Commit();
    peca->EnviaAvisosSMS();
    const QString descricao = Um(QStringLiteral("select DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 13"));
    EXPECT_EQ(Linhas(sms), (QStringList{QStringLiteral("701.00"), QStringLiteral("Chegou: ") + descricao,
                                        QStringLiteral("702.00"), QStringLiteral("Chegou: ") + descricao}));
    // A repeated call must send nothing more: two rows of two columns remain four entries.
    peca->EnviaAvisosSMS();
    EXPECT_EQ(Linhas(sms).size(), 4);
}

TEST_F(TransacionaNF, AWarrantyPartWithoutStockGoesToItsRequestOnArrivalAndBackOnCancellation) {
    Aplicacao->SetMarca(QStringLiteral("RENA"));
    Executa(QStringLiteral("insert into REN_PARAMETRO (EMPRESA, REVENDA, NOVA_GARANTIA) values (1, 1, 'S')"));
    Executa(QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, CLIENTE, USUARIO, TIPO) values (1, 1, "
                           "990318, 505, 7, 'G')"));
    Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, SITUACAO, "
                           "QTDE_PEDIDA, QTDE_BAIXADA, CONTATO, NRO_OS) values (1, 1, 990318, 14, '1', 3, 0, 900001, "
                           "5001)"));
    // The request waits in situation 4 with 3 asked and 0 allocated, and shares contact 900001 and
    // item 14 with the order line above. Its price of 96.32 equals the invoice's unit cost, 288.96
    // / 3. NRO_LANCAMENTO 2 is what the queries below use to pick it out.
    Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, "
                           "NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, QTD_ALOCADA, SITUACAO, VAL_UNITARIO, INDTOT, "
                           "SEM_ESTOQUE, TIPO_PEDIDO_RENAULT) values (1, 1, 900001, 1, 2, 14, 3, 0, 4, 96.32, 1, 'S', "
                           "450)"));
    GravaNota({{1, 14, 3, 288.96, "990318"}});
    const QStringList antes = Item(14, "QTD_CONTABIL, QTD_ORCADA");
    const QString pedida = QStringLiteral("select SITUACAO, QTD_ALOCADA from OFI_PECA_SOLICITADA where CONTATO = "
                                          "900001 and NRO_LANCAMENTO = 2");
    const QString lancada = QStringLiteral("select NRO_OS, ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO, TIPO_SERVICO, "
                                           "SITUACAO from OFI_PECA_OS where CONTATO = 900001 and NRO_LANCAMENTO_SOL = 2");

    // On arrival the request moves to situation 2 with its 3 units allocated, and order 5001 gets
    // a part line at the request's price. The invoice line takes over the request's 450 and 'S',
    // which GravaNota does not fill in.
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Linhas(pedida), (QStringList{QStringLiteral("2.00"), QStringLiteral("3.00")}));
    EXPECT_EQ(Linhas(lancada), (QStringList{QStringLiteral("5001.00"), QStringLiteral("14.00"), QStringLiteral("3.00"),
                                            QStringLiteral("96.32"), QStringLiteral("GF"), QStringLiteral("A")}));
    EXPECT_EQ(Linhas(QStringLiteral("select TIPO_PEDIDO_RENAULT, SEM_ESTOQUE from FAT_MOVIMENTO_ITEM where "
                                    "NUMERO_NOTA_FISCAL = %1")
                         .arg(kNota)),
              (QStringList{QStringLiteral("450.00"), QStringLiteral("S")}));
    // Book stock and the request's reservation rise together; the recount keeps that reservation.
    EXPECT_EQ(Item(14, "QTD_CONTABIL, QTD_ORCADA"),
              (QStringList{QString::number(antes[0].toDouble() + 3, 'f', 2),
                           QString::number(antes[1].toDouble() + 3, 'f', 2)}));

    // The reversal has to undo the workshop side as well: the request returns to situation 4 with
    // nothing allocated and its part line is deleted. Otherwise the workshop order would hold 3
    // units that the stock no longer has.
    ASSERT_EQ(Posta("C"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Linhas(pedida), (QStringList{QStringLiteral("4.00"), QStringLiteral("0.00")}));
    EXPECT_TRUE(Linhas(lancada).isEmpty());
    EXPECT_EQ(Item(14, "QTD_CONTABIL").value(0), antes[0]);
}

TEST_F(TransacionaNF, ACancelledExitOfAnEngineMakerOrderGoesBackToItsOrderLine) {
    Aplicacao->SetMarca(QStringLiteral("CUMI"));
    // With ENTRADA_SAIDA 'S' this type takes stock out when posted and brings it back when
    // cancelled, the reverse of the P21 purchases.
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, ENTRADA_SAIDA, "
                           "SUBTIPO_TRANSACAO, TIPO) values ('P59', 'Venda de pecas de pedido', 'S', 'N', 'S')"));
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 1, "
                           "990010, 'A', 'S')"));
    // An order exit holds its quantity as committed.
    Executa(QStringLiteral("insert into CUM_PARAMETRO (EMPRESA, REVENDA, QTD_CONTROLE_SALDO_ITENS) values (1, 1, 1)"));
    struct TCaso {
        double backOrder;
        const char* situacao;
        const char* situacaoFinal;
        const char* selecaoFinal;
    };
    // The 3 cancelled units return in different ways. With a back order of 2 and situation 'A' the
    // selection takes them, 1 + 3 = 4, and the line ends in 'B'. Without a back order it ends in
    // 'S' and the selection stays 1. From 'N' with a back order it ends in 'B', also with 1.
    const TCaso casos[] = {{2, "A", "B", "4.00"}, {0, "A", "S", "1.00"}, {2, "N", "B", "1.00"}};
    for (const TCaso& caso : casos) {
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = %1").arg(kNota));
        Executa(QStringLiteral("delete from FAT_PARAMETROS_IMPORTACAO_XML where NUMERO_NOTA_FISCAL = %1").arg(kNota));
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1").arg(kNota));
        Executa(QStringLiteral("delete from CUM_PARTNET where PEDIDO = 77"));
        GravaNota({{1, 14, 3, 288.96, nullptr}}, "P59");
        Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 990010 where NUMERO_NOTA_FISCAL = %1").arg(kNota));
        // The exit columns repeat the invoice's key and its line number 1, which links this order
        // line to the exit being cancelled.
        Executa(QStringLiteral("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, "
                               "NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, "
                               "ORDEM_NOTA_SAIDA, QUANTIDADE_BO, QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, ROMANEIO) "
                               "values (1, 1, 77, '14', %1, '1', 'P59', 1, 1, %2, 3, 1, '%3', 55)")
                    .arg(kNota)
                    .arg(caso.backOrder)
                    .arg(QLatin1String(caso.situacao)));
        const QString estoque = Item(14, "QTD_CONTABIL").value(0);
        ASSERT_EQ(Posta("N", "P59"), 0) << peca->sPbMensagemTran().toStdString();
        EXPECT_EQ(Item(14, "QTD_CONTABIL").value(0), QString::number(estoque.toDouble() - 3, 'f', 2));
        ASSERT_EQ(Posta("C", "P59"), 0) << peca->sPbMensagemTran().toStdString();
        EXPECT_EQ(Item(14, "QTD_CONTABIL").value(0), estoque);
        // The link to the exit and ROMANEIO must both be null again, with nothing served, or the
        // order line would still point at a cancelled invoice.
        EXPECT_EQ(Linhas(QStringLiteral("select NUMERO_NOTA_SAIDA, QTD_ATENDIDA, SITUACAO_ITEM, QTD_SELECAO, ROMANEIO "
                                        "from CUM_PARTNET where PEDIDO = 77")),
                  (QStringList{QStringLiteral("<null>"), QStringLiteral("0.00"), QLatin1String(caso.situacaoFinal),
                               QLatin1String(caso.selecaoFinal), QStringLiteral("<null>")}))
            << caso.backOrder << caso.situacao;
    }
}

TEST_F(TransacionaNF, AnIncomingLineBeyondTheValueToleranceIsToldToTheBranchsUser) {
    Executa(QStringLiteral("update GER_REVENDA set MARCA = 'GM' where EMPRESA = 1 and REVENDA = 1"));
    Executa(QStringLiteral("insert into GMC_PARAMETRO (EMPRESA, REVENDA, TOLERANCIA_NP, USU_EMAIL_NP) values (1, 1, 5, "
                           "7)"));
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PRECO_ALTERNATIVO = 90 where EMPRESA = 1 and ITEM_ESTOQUE = 14"));
    // 3 x (90 less the order's 10 %) = 243 expected.
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set PERC_DESC_LOTE_ECONOMICO = 10 where PEDIDO = 318 and "
                           "ITEM_ESTOQUE = 14"));
    const QString avisos = QStringLiteral("select ASSUNTO, MENSAGEM from GER_MENSAGEM where ASSUNTO like "
                                          "'DIVERG%'");
    // 248.00 is off by 248 - 243 = 5, exactly the tolerance, and 250.50 by 7.50. Only the second
    // may raise a notice, so the one found after both runs must carry its figures.
    for (const double valor : {248.0, 250.5}) {
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = %1").arg(kNota));
        Executa(QStringLiteral("delete from FAT_PARAMETROS_IMPORTACAO_XML where NUMERO_NOTA_FISCAL = %1").arg(kNota));
        Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1").arg(kNota));
        GravaNota({{1, 14, 3, valor, "318"}});
        ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    }
    // The difference equal to the tolerance said nothing.
    const QString edicao = Um(QStringLiteral("select ITEM_EDICAO from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 14"));
    const QString descricao = Um(QStringLiteral("select DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 14"));
    // Two entries mean one notice. edicao and descricao go in through a single arg call, so a
    // percent sign followed by a digit in the first text cannot be taken for a placeholder of the
    // second.
    EXPECT_EQ(Linhas(avisos),
              (QStringList{QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS GM"),
                           QStringLiteral("DIVERGÊNCIA DE VALORES NA NOTA FISCAL %1 - 1\n\nITEM %2 - %3\n\nVALOR DA NOTA "
                                          "FISCAL 250,50\n\nVALOR CALCULADO PELO SISTEMA 243,00\n\nVALOR DA DIFERENÇA "
                                          "7,50\n\nVALOR DE TOLERÂNCIA 5,00")
                               .arg(kNota)
                               .arg(edicao, descricao)}));
}

TEST_F(TransacionaNF, AFordLineIsCheckedAgainstItsLoyaltyCost) {
    Executa(QStringLiteral("update GER_REVENDA set MARCA = 'FORD' where EMPRESA = 1 and REVENDA = 1"));
    Executa(QStringLiteral("delete from FOR_PARAMETRO where EMPRESA = 1 and REVENDA = 1"));
    Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, PERC_FIDELIDADE, FAT_AJUSTE_BA, "
                           "FAT_AJUSTE_SP, OPC_CALC_REPOS, TOLERANCIA_FP9, USU_EMAIL_FP9) values (1, 1, 10, 0.5, 1, "
                           "'S', 2, 7)"));
    // The expected value starts from PRECO_A_VISTA: 3 x 100 = 300, less 10 % is 270, less another
    // 10 % is 243. The alternative price of 500 makes a mix-up show, as 3 x 500 less the order's
    // 10 % would give 1350.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set MARCA = 'FORD', PRECO_A_VISTA = 100, GRUPO_DESCONTO = null, "
                           "ALIQUOTA_IPI = 0, BASE_PIS = 100, BASE_COFINS = 100, PRECO_ALTERNATIVO = 500 where "
                           "EMPRESA = 1 and ITEM_ESTOQUE = 14"));
    // 3 x 100 less the loyalty 10 % less the order's 10 % = 243 expected (the alternative price unused).
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set PERC_DESC_LOTE_ECONOMICO = 10 where PEDIDO = 318 and "
                           "ITEM_ESTOQUE = 14"));
    // 246.50 - 243 = 3.50 is above the tolerance of 2, so this line must be reported.
    GravaNota({{1, 14, 3, 246.5, "318"}});
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    const QStringList aviso = Linhas(QStringLiteral("select ASSUNTO, USUARIO_DESTINO, MENSAGEM from GER_MENSAGEM where "
                                                    "ASSUNTO like 'DIVERG%'"));
    ASSERT_EQ(aviso.size(), 3);
    EXPECT_EQ(aviso[0], QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS FORD"));
    EXPECT_EQ(aviso[1], QStringLiteral("7.00"));
    EXPECT_TRUE(aviso.value(2).contains(QStringLiteral("VALOR CALCULADO PELO SISTEMA 243,00\n\nVALOR DA DIFERENÇA "
                                                       "3,50\n\nVALOR DE TOLERÂNCIA 2,00")))
        << aviso[2].toStdString();
}

TEST_F(TransacionaNF, ACancelledSaleLeavesTheWeeklyDemandOfItsWeek) {
    Aplicacao->SetMarca(QStringLiteral("ZRVK"));
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, ENTRADA_SAIDA, "
                           "SUBTIPO_TRANSACAO, TIPO, ATUALIZA_DEMANDA) values ('P59', 'Venda de pecas', 'S', 'N', 'S', "
                           "'S')"));
    // The invoice's entry date is mapped to week 11, which with the year gives the key 202611. The
    // row for 202610 starts with the same figures, so a change to the wrong week would show.
    Executa(QStringLiteral("insert into ZRV_DATA_SEMANA (DATA, SEMANA) values (TO_DATE('10/03/2026', 'DD/MM/YYYY'), "
                           "11)"));
    for (const char* linha : {
             "(1, 1, 14, 202611, 10, 4)",
             "(1, 1, 14, 202610, 10, 4)",
         }) {
        Executa(QStringLiteral("insert into ZRV_DEMANDA_SEMANA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_SEMANA, "
                               "DEMANDA, FREQUENCIA) values ") +
                QLatin1String(linha));
    }
    GravaNota({{1, 14, 3, 288.96, nullptr}}, "P59");
    ASSERT_EQ(Posta("N", "P59"), 0) << peca->sPbMensagemTran().toStdString();
    ASSERT_EQ(Posta("C", "P59"), 0) << peca->sPbMensagemTran().toStdString();
    // After the posting and cancellation of 3 units, week 202611 stands at 10 - 3 = 7 for demand
    // and 4 - 1 = 3 for frequency: one falls by the quantity, the other by one for the line. The
    // week before keeps 10 and 4.
    EXPECT_EQ(Linhas(QStringLiteral("select ANO_SEMANA, DEMANDA, FREQUENCIA from ZRV_DEMANDA_SEMANA where "
                                    "ITEM_ESTOQUE = 14 order by ANO_SEMANA")),
              (QStringList{QStringLiteral("202610.00"), QStringLiteral("10.00"), QStringLiteral("4.00"),
                           QStringLiteral("202611.00"), QStringLiteral("7.00"), QStringLiteral("3.00")}));
}

TEST_F(TransacionaNF, AnOrderLinksTheOldestWaitingItemsWhileItsQuantityLastsAllOrNothing) {
    for (const auto& [contato, quantidade, dia] : {std::tuple{990021, 3, 1}, {990022, 4, 2}, {990023, 2, 3}}) {
        // dia is pasted after a fixed zero, so it must be a single digit: 1 gives 01/03/2026. The
        // dates rise with the contact number, which makes 990021 the oldest.
        Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, "
                               "QUANTIDADE, STATUS_PROVIDENCIA, DTA_INCLUSAO) values (1, 1, %1, 14, 1, %2, '3', "
                               "TO_DATE('0%3/03/2026', 'DD/MM/YYYY'))")
                    .arg(contato)
                    .arg(quantidade)
                    .arg(dia));
        Executa(QStringLiteral("insert into PEC_PECA_ORDEM_COMPRA (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, "
                               "ORDEM_COMPRA, QUANTIDADE) values (1, 1, %1, 14, 1, %2)")
                    .arg(contato)
                    .arg(quantidade));
    }
    const QString pedidos = QStringLiteral("select CONTATO, PEDIDO from OFI_PECA_PENDENTE where CONTATO between 990021 "
                                           "and 990023 order by CONTATO");
    // The second update fails: the first is undone with it.
    CriaGatilhoQueRecusa(Conexao(),
                         {QStringLiteral("FALHA_VINCULO"), QStringLiteral("before update"),
                          QStringLiteral("OFI_PECA_PENDENTE"), QStringLiteral("new.CONTATO = 990022")},
                         QStringLiteral("vinculo bloqueado"));
    // The trigger lets 990021 through and refuses 990022. The method must return false, keep the
    // cause in sPbMensagemTran and leave no order number on the first record, or that item would
    // count as ordered by a run that failed.
    EXPECT_FALSE(peca->dmPecaServer->AtualizaPedidoVolvo(14, QStringLiteral("4410"), 5));
    EXPECT_TRUE(peca->dmPecaServer->sPbMensagemTran.contains(QLatin1String("vinculo bloqueado")));
    const QStringList livres = {QStringLiteral("990021.00"), QStringLiteral("<null>"), QStringLiteral("990022.00"),
                                QStringLiteral("<null>"), QStringLiteral("990023.00"), QStringLiteral("<null>")};
    EXPECT_EQ(Linhas(pedidos), livres);
    Executa(QStringLiteral("drop trigger FALHA_VINCULO"));
    // 5 units: 3 and then 4 (the quantity is looked at before each), not the third.
    EXPECT_TRUE(peca->dmPecaServer->AtualizaPedidoVolvo(14, QStringLiteral("4410"), 5));
    EXPECT_EQ(Linhas(pedidos), (QStringList{QStringLiteral("990021.00"), QStringLiteral("4410.00"),
                                            QStringLiteral("990022.00"), QStringLiteral("4410.00"),
                                            QStringLiteral("990023.00"), QStringLiteral("<null>")}));
}

}  // namespace
