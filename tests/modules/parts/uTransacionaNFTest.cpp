// Posting a stored incoming invoice into stock over the demo database: buckets, order settlement,
// pending items and their notices, the header; cancellation and deletion bringing stock back; the
// refusals and a failing statement leaving the database as it was.
#include <QDir>
#include <QFile>

#include "PecasNoBanco.h"
#include "modules/parts/udmPecaServer.h"
#include "platform/sql/SQLConnection.h"

namespace {

constexpr int kNota = 48213;

class TransacionaNF : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        Aplicacao->PastaExecutavel = pasta.path();
        CriaPeca();
    }
    // What the import stores: the header ("L" once the batch finished it), its lines and options row.
    void GravaNota(std::initializer_list<std::tuple<int, int, double, double, const char*>> linhas,
                   const char* transacao = "P21") {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, "
                               "CLIENTE, USUARIO, CONTATO) values (1, 1, %1, '1', '%2', 1, 'L', TO_DATE('05/03/2026', "
                               "'DD/MM/YYYY'), TO_DATE('10/03/2026', 'DD/MM/YYYY'), 505, 7, 0)")
                    .arg(kNota)
                    .arg(QLatin1String(transacao)));
        for (const auto& [ordem, item, quantidade, custo, pedido] : linhas) {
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
    int Posta(const char* operacao, const char* transacao = "P21") {
        return peca->Transaciona_Nota_Fiscal(&Conexao(), 1, 1, kNota, QStringLiteral("1"),
                                             QString::fromLatin1(transacao), 1, QStringLiteral("ORACLE"),
                                             QString::fromLatin1(operacao), EncodeDate(2026, 3, 10),
                                             QStringLiteral("null"), false);
    }
    static TSQLConnection& Conexao() { return *dmConexao->SQLConnection; }
    void Executa(const QString& sql) { Conexao().Execute(sql); }
    // Every value of every row on the program's connection; numbers with two decimals.
    QStringList Linhas(const QString& sql) {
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
    QStringList Item(int item, const char* colunas) {
        return Linhas(QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and "
                                     "ITEM_ESTOQUE = %2")
                          .arg(QLatin1String(colunas))
                          .arg(item));
    }
    QString Um(const QString& sql) { return Linhas(sql).value(0); }
    // A picture of every table a posting may touch, to compare before and after.
    QString Retrato() {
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
    GravaNota({{1, 13, 10, 187.40, "318"}, {2, 14, 3, 288.96, "318"}});
    const QStringList antes14 = Item(14, "QTD_CONTABIL, VAL_ESTOQUE");
    const double ordemAntes = Item(13, "ORDEM_TRANSACAO").value(0).toDouble();

    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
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
    EXPECT_EQ(Linhas(QStringLiteral("select SITUACAO, QTD_ALOCADA from OFI_PECA_SOLICITADA where CONTATO = 900001")),
              (QStringList{QStringLiteral("2.00"), QStringLiteral("4.00")}));
    EXPECT_EQ(Um(QStringLiteral("select QUANTIDADE from OFI_PECA_OS where CONTATO = 900001 and NRO_OS = 5001")), QStringLiteral("4.00"));
    EXPECT_EQ(Item(13, "QTD_ORCADA").value(0), QStringLiteral("4.00"));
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
    EXPECT_EQ(Linhas(QStringLiteral("select STATUS, TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL "
                                    "= %1")
                         .arg(kNota)),
              (QStringList{QStringLiteral("F"), QStringLiteral("476.36")}));
    EXPECT_EQ(Um(QStringLiteral("select count(*) from FAT_MOVIMENTO_ITEM where CALCULADO = 'F'")).toDouble(), 2);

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
    for (const char* tabela : {"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "FAT_PARAMETROS_IMPORTACAO_XML"}) {
        antesNotas.append(Um(QStringLiteral("select count(*) from ") + QLatin1String(tabela)));
    }
    GravaNota({{1, 14, 3, 288.96, nullptr}});
    const QStringList antes = Item(14, "QTD_CONTABIL, VAL_ESTOQUE");
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Item(14, "QTD_CONTABIL").value(0), QStringLiteral("8.00"));
    ASSERT_EQ(Posta("E"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Item(14, "QTD_CONTABIL, VAL_ESTOQUE"), antes);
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
    const TCaso casos[] = {
        {nullptr, "N", "não encontrada"},
        {"L", "X", "Operação [X] inválida"},
        {"F", "N", "situação [F]"},
        {"C", "N", "situação [C]"},
        {"C", "C", "situação [C]"},
    };
    for (const TCaso& caso : casos) {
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
    Executa(QStringLiteral("create trigger FALHA_PEDIDO before update on PEC_ITEM_PEDIDO when new.ITEM_ESTOQUE = 14 "
                           "begin select raise(abort, 'pedido bloqueado'); end"));
    Conexao().StartTransaction();
    const QString antes = Retrato();
    EXPECT_EQ(Posta("N"), 3);
    EXPECT_TRUE(peca->sPbMensagemTran().contains(QLatin1String("pedido bloqueado"))) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(Retrato(), antes);
    EXPECT_TRUE(Conexao().InTransaction());
    Conexao().Rollback();
    QFile nota(QDir(pasta.path()).filePath(QStringLiteral("integrapecas.txt")));
    ASSERT_TRUE(nota.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(nota.readAll()).startsWith(QLatin1String("cdsTrNF01: select C.STATUS")));
}

TEST_F(TransacionaNF, AReversalGivesBackOnlyTheInvoicesOwnSettledQuantity) {
    GravaNota({{1, 13, 10, 187.40, "318"}});
    ASSERT_EQ(Posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    // Another invoice settled 5 more of the line afterwards.
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = 15 where PEDIDO = 318 and ITEM_ESTOQUE = 13"));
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
    EXPECT_EQ(Posta("C"), 1);
    EXPECT_EQ(peca->sPbMensagemTran(),
              QStringLiteral("Quantidade em Estoque do Item [MER-22817] não permite Cancelamento/Exclusão."));
    EXPECT_EQ(Retrato(), antes);
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 0, QTD_LITIGIO = -1 where ITEM_ESTOQUE = 14"));
    EXPECT_EQ(Posta("C"), 2);
    EXPECT_EQ(peca->sPbMensagemTran(), QStringLiteral("Item [MER-22817] possui quantidade negativa. Verificar!"));
}

TEST_F(TransacionaNF, PendingRecordsAreServedOldestFirst) {
    // A record stored last but of the oldest contact goes first.
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '5'"));
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM) values (1, 1, "
                           "800000, 'F', 'P')"));
    Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, NRO_OS, "
                           "PEDIDO, REVENDA_PEDIDO, QUANTIDADE, STATUS_PROVIDENCIA) values (1, 1, 800000, 13, 1, 0, "
                           "318, 1, 2, '5')"));
    EXPECT_TRUE(peca->AtualizaItemPendente(1, 1, 13, QStringLiteral("318"), 3, false));
    EXPECT_EQ(Linhas(QStringLiteral("select CONTATO, STATUS_PROVIDENCIA, QUANTIDADE from OFI_PECA_PENDENTE order by "
                                    "CONTATO")),
              (QStringList{QStringLiteral("800000.00"), QStringLiteral("8"), QStringLiteral("3.00"),
                           QStringLiteral("900001.00"), QStringLiteral("5"), QStringLiteral("4.00"),
                           QStringLiteral("900002.00"), QStringLiteral("5"), QStringLiteral("8.00")}));
}

}  // namespace
