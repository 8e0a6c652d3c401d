// Side postings of an invoice: the future quantities of a billing-only invoice and the hand-over of
// its items to the automaker's parts integration.

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

// Adjusts the future quantities of the items on a billing-only invoice, and copies an invoice's
// items into the parts integration table. Both methods do their writes inside one block that is
// confirmed after the last statement and undone on any exception, so an invoice is posted whole or
// not at all. Failures do not leave as exceptions: the method returns false and the reason stays
// in sPbMensagemTran for the caller to read. The first method runs on the caller's connection when
// one is given and also logs its SQL on failure, while the second always uses the module's shared
// connection.
bool TdmPecaServer::TransacionaNotaSimplesFatura(TSQLConnection* conexao, int Empresa, int Revenda,
                                                 const QString& NotaFiscal, const QString& SerieNotaFiscal,
                                                 const QString& Transacao, const QString& Contador, const QString&,
                                                 const QString&, const QString&, const QString& PSinal,
                                                 TJSONCallback*) {
    sPbMensagemTran.clear();
    TSQLConnection& alvo = conexao != nullptr ? *conexao : *dmConexao->SQLConnection;
    // Invoice lines are summed per item code, so two lines of 2 and 3 of the same code arrive as
    // one row of 5. The left join keeps codes with no stock record in the result, with a null
    // ITEM_ESTOQUE, so that the loop below can refuse them instead of silently losing them.
    const QString leitura = QStringLiteral(
        "select E.ITEM_ESTOQUE, sum(D.QUANTIDADE), C.NF_SIMPLES_FATURA, C.NF_SIMPLES_FAT_SAI from "
        "FAT_MOVIMENTO_DESC_LIVRE D join FAT_MOVIMENTO_CAPA C on C.EMPRESA = D.EMPRESA and C.REVENDA = D.REVENDA and "
        "C.NUMERO_NOTA_FISCAL = D.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = D.SERIE_NOTA_FISCAL and "
        "C.TIPO_TRANSACAO = D.TIPO_TRANSACAO and C.CONTADOR = D.CONTADOR left join PEC_ITEM_ESTOQUE E on E.EMPRESA = "
        "D.EMPRESA and E.ITEM_ESTOQUE_PUB = D.CODIGO_ITEM where D.EMPRESA = :EMPRESA and D.REVENDA = :REVENDA and "
        "D.NUMERO_NOTA_FISCAL = :NOTA and D.SERIE_NOTA_FISCAL = :SERIE and D.TIPO_TRANSACAO = :TRANSACAO and "
        "D.CONTADOR = :CONTADOR group by D.CODIGO_ITEM, E.ITEM_ESTOQUE, C.NF_SIMPLES_FATURA, C.NF_SIMPLES_FAT_SAI");
    // Only the sign's own character enters the statement.
    const QString sinal = PSinal.trimmed() == QLatin1String("-") ? QStringLiteral(" - ") : QStringLiteral(" + ");
    // Declared outside the try so that the catch can log the last update built. It is still empty
    // when the failure came from reading the invoice.
    QString atualizacao;
    Pecas::TBlocoAplicacao bloco(alvo, QStringLiteral("PECA_NOTA_SIMPLES"));
    try {
        const TParams chave = Pecas::Parametros({{"EMPRESA", Empresa},
                                                 {"REVENDA", Revenda},
                                                 {"NOTA", NotaFiscal},
                                                 {"SERIE", SerieNotaFiscal},
                                                 {"TRANSACAO", Transacao},
                                                 {"CONTADOR", Contador}});
        // All rows are read into memory and the cursor goes out of scope before the first update,
        // so no read is open on this connection while it writes.
        std::vector<std::tuple<QVariant, double, QString>> linhas;
        {
            auto cursor = alvo.OpenCursor(leitura, &chave);
            while (cursor->Next()) {
                // NF_SIMPLES_FATURA is tested first and wins when both flags are S. With neither
                // flag the column name stays empty and the row is skipped, so such an invoice
                // changes nothing and still returns true.
                const QString coluna = cursor->Value(2).toString() == QLatin1String("S")
                                           ? QStringLiteral("QTD_ENTREGA_FUTURA")
                                       : cursor->Value(3).toString() == QLatin1String("S")
                                           ? QStringLiteral("QTD_VENDA_FUTURA")
                                           : QString();
                linhas.emplace_back(cursor->Value(0), cursor->Value(1).toDouble(), coluna);
            }
        }
        for (const auto& [item, quantidade, coluna] : linhas) {
            if (coluna.isEmpty()) {
                continue;
            }
            // Checked only after the empty column test, so an unregistered item stops the posting
            // only when the invoice really moves a future quantity. The exception also undoes the
            // items already updated.
            if (item.isNull() || !item.isValid()) {
                throw Exception(QStringLiteral("Item da nota sem cadastro no estoque."));
            }
            const TParams valores = Pecas::Parametros(
                {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"ITEM", item}, {"QTD", quantidade}});
            const QString onde = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
            // The column name has to be concatenated because SQL cannot bind an identifier, and it
            // can only be one of the two literals chosen above. A null balance counts as zero:
            // null plus 4 gives 4, and 10 minus 4 gives 6.
            atualizacao = QStringLiteral("update PEC_ITEM_REVENDA set ") + coluna + QStringLiteral(" = coalesce(") +
                          coluna + QStringLiteral(", 0)") + sinal + QStringLiteral(":QTD") + onde;
            alvo.Execute(atualizacao, &valores);
            // Anything below 0.01 becomes zero, which removes both negative balances and rounding
            // residue. A balance of 3 less 4 gives -1 and is stored as 0, and a leftover of 0.004
            // is stored as 0 too.
            alvo.Execute(QStringLiteral("update PEC_ITEM_REVENDA set ") + coluna + QStringLiteral(" = 0") + onde +
                             QStringLiteral(" and ") + coluna + QStringLiteral(" < 0.01"),
                         &valores);
        }
        bloco.Confirma();
        return true;
    } catch (const std::exception& erro) {
        bloco.Desfaz();
        sPbMensagemTran = QString::fromUtf8(erro.what());
        // The log receives the statement texts with their parameter names, not the bound values.
        GravaLogIntegraPecas(QStringLiteral("cdsTrNF01: ") + leitura + QStringLiteral("\r\nsdsTrNF02: ") + atualizacao);
        return false;
    }
}

// Queues the items of an invoice in ITC_PECAS with a single insert-select, so there is no loop
// over items here. An invoice without items inserts nothing and still counts as success.
bool TdmPecaServer::GravaMovPecasNissan(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerie,
                                        const QString& pTransacao, int pContador) {
    const Pecas::TValores chave = {{"EMPRESA", pEmpresa},      {"REVENDA", pRevenda},   {"NOTA", pNumeroNota},
                                   {"SERIE", pSerie},          {"TRANSACAO", pTransacao}, {"CONTADOR", pContador}};
    // A dealership whose parameter is not S has nothing to hand over. That is reported as success,
    // so the caller cannot tell it from a completed insert by the result alone.
    if (Pecas::Valor(QStringLiteral("select INTEGRA_SIN_PECA from NIS_PARAMETRO where EMPRESA = :EMPRESA and REVENDA "
                                    "= :REVENDA"),
                     chave)
            .toString() != QLatin1String("S")) {
        return true;
    }
    // New ids continue from the highest ID_PECA: with 120 in the table, three items get 121, 122
    // and 123. Lines are numbered before the join to PEC_ITEM_ESTOQUE, so an item missing there is
    // left out and its number is skipped. An item without a PEC_ITEM_REVENDA row is still sent,
    // with quantity 0, because each balance falls back to zero. With 50 in QTD_CONTABIL, 5 in
    // QTD_ALOCADA and 3 in QTD_ORDEM, the quantity sent is 42.
    Pecas::TBlocoAplicacao bloco(Pecas::Conexao(), QStringLiteral("PECA_NISSAN"));
    try {
        // The quantity sent is what the item has available, not what the invoice moved.
        Pecas::Executa(
            QStringLiteral(
                "insert into ITC_PECAS (ID_PECA, PARTNUMBER, DESCRICAO, QUANTIDADE, VAL_PECA, TIPO, PECA_DMS) select "
                "(select coalesce(max(ID_PECA), 0) from ITC_PECAS) + I.ORDEM_LINHA, E.ITEM_ESTOQUE_PUB, "
                "E.DES_ITEM_ESTOQUE, coalesce(R.QTD_CONTABIL, 0) - (coalesce(R.QTD_NEGOCIACAO, 0) + "
                "coalesce(R.QTD_BOUTIQUE, 0) + coalesce(R.QTD_RES_OFICINA, 0) + coalesce(R.QTD_ALOCADA, 0) + "
                "coalesce(R.QTD_ORCADA, 0) + coalesce(R.QTD_LITIGIO, 0) + coalesce(R.QTD_TERCEIROS, 0) + "
                "coalesce(R.QTD_ORDEM, 0) + coalesce(R.QTD_CONFERENCIA, 0) + coalesce(R.QTD_FULFILLMENT, 0) + "
                "coalesce(R.QTD_NEGOCIACAO_FULFILLMEN, 0) + coalesce(R.QTD_COMPROMETIDA, 0)), "
                "E.PRECO_PUBLICO_ATUAL, 'E', I.ITEM_ESTOQUE from (select ITEM_ESTOQUE, row_number() over (order by "
                "ORDEM) ORDEM_LINHA from FAT_MOVIMENTO_ITEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                "NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO and "
                "CONTADOR = :CONTADOR) I join PEC_ITEM_ESTOQUE E on E.EMPRESA = :EMPRESA and E.ITEM_ESTOQUE = "
                "I.ITEM_ESTOQUE left join PEC_ITEM_REVENDA R on R.EMPRESA = :EMPRESA and R.REVENDA = :REVENDA and "
                "R.ITEM_ESTOQUE = I.ITEM_ESTOQUE"),
            chave);
        bloco.Confirma();
        return true;
    } catch (const std::exception& erro) {
        bloco.Desfaz();
        sPbMensagemTran = QString::fromUtf8(erro.what());
        return false;
    }
}
