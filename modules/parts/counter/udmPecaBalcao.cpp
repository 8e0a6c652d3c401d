// Undoing and keeping a counter attendance: its auto-giro document, the attendance itself and the
// expedition history of its lines.

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace {

const QString kSavepointAutoGiro = QStringLiteral("PECA_AUTO_GIRO");

// The auto-giro document of an attendance: number = contact, series "R", counter 0.
const QString kDocumento = QStringLiteral(
    " EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :CONTATO and SERIE_NOTA_FISCAL = 'R' and "
    "TIPO_TRANSACAO = :TRANSACAO and CONTADOR = 0");

// Runs on the connection it is given, so the statement belongs to the caller's transaction and is
// undone with it. The Pecas::Executa used by GuardaItensBalcao takes no connection.
int Executa(TSQLConnection& conexao, const QString& sql, Pecas::TValores valores) {
    const TParams params = Pecas::Parametros(valores);
    return conexao.Execute(sql, &params);
}

// The engine-maker order lines the document took, each with the quantity its item left on. The
// line's codes are texts (the engine maker's own, or the stock item's number written out): the item
// is compared as the same text, as the posting does, never the codes as numbers.
const QString kLinhasMotor = QStringLiteral(
    "select P.PEDIDO, P.ITEM_ESTOQUE_CUMMINS, coalesce(P.QUANTIDADE_BO, 0), coalesce(P.QTD_ATENDIDA, 0), "
    "P.SITUACAO_ITEM, coalesce(I.QUANTIDADE, 0) from %1 P, FAT_MOVIMENTO_ITEM I where P.EMPRESA = :EMPRESA and "
    "P.REVENDA = :REVENDA and P.NUMERO_NOTA_SAIDA = :CONTATO and P.SERIE_NOTA_SAIDA = 'R' and "
    "P.TIPO_TRANSACAO_SAIDA = :TRANSACAO and P.CONTADOR_SAIDA = 0 and I.EMPRESA = P.EMPRESA and I.REVENDA = "
    "P.REVENDA and I.NUMERO_NOTA_FISCAL = P.NUMERO_NOTA_SAIDA and I.SERIE_NOTA_FISCAL = P.SERIE_NOTA_SAIDA and "
    "I.TIPO_TRANSACAO = P.TIPO_TRANSACAO_SAIDA and I.CONTADOR = P.CONTADOR_SAIDA and cast(I.ITEM_ESTOQUE as "
    "varchar(30)) in (P.ITEM_ESTOQUE_CUMMINS, P.ITEM_SUBSTITUTO_CUMMINS)");

}  // namespace

// Gives the engine-maker order lines the document took back to the order: served quantity lowered
// by what was invoiced, back to selection (back-order) or served.
void TdmPecaServer::CancelaPedidoMotor(TSQLConnection& conexao, int Empresa, int Revenda, int Contato,
                                       const QString& TipoTransacao, bool vodida) {
    // Both tables must offer the columns named in kLinhasMotor and in the update below, since only
    // the table name changes. It is inserted as text because SQL cannot bind an identifier.
    const QString tabela = vodida ? QStringLiteral("CUM_VODIDA_PEDIDO_ITENS") : QStringLiteral("CUM_PARTNET");
    struct TLinhaMotor {
        QVariant pedido, item;
        double backOrder, atendida;
        QString situacao;
        double quantidade;
    };
    // The lines are read to the end and the cursor is closed before the first update, because the
    // updates clear the very document columns that the select filters on.
    std::vector<TLinhaMotor> linhas;
    {
        const TParams params = Pecas::Parametros(
            {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CONTATO", Contato}, {"TRANSACAO", TipoTransacao}});
        auto cursor = conexao.OpenCursor(kLinhasMotor.arg(tabela), &params);
        while (cursor->Next()) {
            linhas.push_back({cursor->Value(0), cursor->Value(1), cursor->Value(2).toDouble(),
                              cursor->Value(3).toDouble(), cursor->Value(4).toString(), cursor->Value(5).toDouble()});
        }
    }
    for (const TLinhaMotor& linha : linhas) {
        // Without a back-order quantity the line simply returns as served, 'S'. With one it goes
        // back to 'B', and unless it stood at 'N' the selection quantity also grows by what had
        // been served before this undo.
        QString situacao = QStringLiteral(", SITUACAO_ITEM = 'S'");
        if (linha.backOrder > 0) {
            situacao = linha.situacao == QLatin1String("N")
                           ? QStringLiteral(", SITUACAO_ITEM = 'B'")
                           : QStringLiteral(", SITUACAO_ITEM = 'B', QTD_SELECAO = coalesce(QTD_SELECAO, 0) + :ANTES");
        }
        // The condition still names the document, and the update clears it. A line that the join
        // returned twice is therefore changed only by its first row, as the second update no
        // longer finds it. A line with 5 served and 3 on the document's item is left with 2
        // served. ANTES is always bound, though only the back-order form of the SQL uses it.
        Executa(conexao,
                QStringLiteral("update ") + tabela +
                    QStringLiteral(" set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', TIPO_TRANSACAO_SAIDA = '', "
                                   "CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, QTD_ATENDIDA = :ATENDIDA") +
                    situacao +
                    QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_SAIDA = :CONTATO "
                                   "and SERIE_NOTA_SAIDA = 'R' and TIPO_TRANSACAO_SAIDA = :TRANSACAO and "
                                   "CONTADOR_SAIDA = 0 and PEDIDO = :PEDIDO and ITEM_ESTOQUE_CUMMINS = :ITEM"),
                {{"EMPRESA", Empresa},
                 {"REVENDA", Revenda},
                 {"CONTATO", Contato},
                 {"TRANSACAO", TipoTransacao},
                 {"PEDIDO", linha.pedido},
                 {"ITEM", linha.item},
                 {"ATENDIDA", linha.atendida - ArredondaValor(0, linha.quantidade)},
                 {"ANTES", linha.atendida}});
    }
    // back() needs at least one line, hence the test for an empty list; when nothing was given
    // back, no order is stamped.
    if (vodida && !linhas.empty()) {
        AtualizaDataERPVodida(conexao, Empresa, Revenda, linhas.back().pedido.toString());
    }
}

// Uses the connection of CancelaPedidoMotor, so the stamp disappears too if the surrounding block
// is undone.
void TdmPecaServer::AtualizaDataERPVodida(TSQLConnection& conexao, int Empresa, int Revenda, const QString& Pedido) {
    Executa(conexao,
            QStringLiteral("update CUM_VODIDA_ORDER set DTA_ATUALIZACAO_ERP = :DATA where EMPRESA = :EMPRESA and "
                           "REVENDA = :REVENDA and ID = :PEDIDO"),
            {{"DATA", QVariant::fromValue(Pecas::TData{Aplicacao->DataHora(false, true)})},
             {"EMPRESA", Empresa},
             {"REVENDA", Revenda},
             {"PEDIDO", Pedido}});
}

// Removes the auto-giro document and reverses its effects as one block. A standard exception does
// not reach the caller: it becomes a false return with the text in sPbMensagemTran, so the result
// has to be tested. The brand in Marca decides between returning stock, releasing buy-back lines
// and reopening engine-maker orders.
bool TdmPecaServer::Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato,
                                      const QString& TipoTransacao, const QString& Origem, TDateTime DataOperacao,
                                      const QString& Marca) {
    // Without a connection from the caller the work runs on the application's shared one.
    TSQLConnection& alvo = conexao != nullptr ? *conexao : *dmConexao->SQLConnection;
    // The time is cut off because DTA_OPERACAO is compared for equality further down; with a time
    // of day left in, a row stored by date alone would not be found.
    const QVariant data = QVariant::fromValue(Pecas::TData{DateOf(DataOperacao)});
    const Pecas::TValores chave = {{"EMPRESA", Empresa},         {"REVENDA", Revenda}, {"CONTATO", Contato},
                                   {"TRANSACAO", TipoTransacao}, {"ORIGEM", Origem}};
    const TParams params = Pecas::Parametros(chave);
    // Declared outside the try so that the handler can still reach it to undo the work.
    Pecas::TBlocoAplicacao bloco(alvo, kSavepointAutoGiro);
    try {
        QVariant operacao;
        bool vodida = false;
        {
            // The header is read before it is deleted, because its operation number is needed for
            // the last delete and its process code picks the engine-maker table. Without a header,
            // operacao stays invalid and vodida false.
            auto capa = alvo.OpenCursor(
                QStringLiteral("select FATOPERACAO, PROCESSO_CUMMINS from FAT_MOVIMENTO_CAPA where") + kDocumento,
                &params);
            if (capa->Next()) {
                operacao = capa->Value(0);
                vodida = capa->Value(1).toString() == QLatin1String("C");
            }
        }
        // For every brand except CUMI the quantities, cost and withheld ICMS of the items return
        // to the branch's stock record.
        if (Marca != QLatin1String("CUMI")) {
            std::vector<std::tuple<QVariant, double, double, double, double>> linhas;
            {
                auto cursor = alvo.OpenCursor(QStringLiteral("select ITEM_ESTOQUE, coalesce(QUANTIDADE, 0), "
                                                             "coalesce(VAL_CUSTO_MEDIO, 0), "
                                                             "coalesce(VAL_BASE_ICM_RETIDO, 0), "
                                                             "coalesce(VAL_ICMS_RETIDO, 0) from FAT_MOVIMENTO_ITEM "
                                                             "where") +
                                                  kDocumento,
                                              &params);
                while (cursor->Next()) {
                    linhas.emplace_back(cursor->Value(0), cursor->Value(1).toDouble(), cursor->Value(2).toDouble(),
                                        cursor->Value(3).toDouble(), cursor->Value(4).toDouble());
                }
            }
            // The items are already in memory and their cursor is closed, so the updates on the
            // same connection do not run while it is being read.
            for (const auto& [item, quantidade, custo, base, icms] : linhas) {
                const Pecas::TValores valores = {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"ITEM", item},
                                                 {"CONTATO", Contato}, {"QTD", quantidade},  {"CUSTO", custo},
                                                 {"BASE", base},       {"ICMS", icms}};
                const QString linha = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
                // The coalesce on the stock columns matters: in SQL null plus 3 is null, so a
                // column never filled would otherwise lose the returned amount.
                Executa(alvo,
                        QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = coalesce(QTD_CONTABIL, 0) + :QTD, "
                                       "QTD_CONFERENCIA = coalesce(QTD_CONFERENCIA, 0) + :QTD, VAL_ESTOQUE = "
                                       "coalesce(VAL_ESTOQUE, 0) + :CUSTO, BASE_ICMS_RETIDO = "
                                       "coalesce(BASE_ICMS_RETIDO, 0) + :BASE, VAL_ICMS_RETIDO = "
                                       "coalesce(VAL_ICMS_RETIDO, 0) + :ICMS") +
                            linha,
                        valores);
                // Releases the reservation in the column that fits the attendance's line, normal
                // or boutique. It is set to 0 only if it does not exceed the returned quantity and
                // the contact has a committed counter line of that kind: with 3 returned, a
                // reservation of 2 becomes 0 and one of 5 stays. The same bound values serve this
                // update and the one above.
                for (const auto& [coluna, boutique] : {std::pair{"QTD_NEGOCIACAO", "N"}, std::pair{"QTD_NEGOCIACAO_BOUTIQUE", "S"}}) {
                    Executa(alvo,
                            QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(QLatin1String(coluna)) + linha +
                                QStringLiteral(" and %1 <= :QTD and exists (select 1 from PEC_PECA_BALCAO B where "
                                               "B.EMPRESA = :EMPRESA and B.REVENDA = :REVENDA and B.ATENDE_BALCAO = "
                                               ":CONTATO and B.ITEM_ESTOQUE = :ITEM and B.COMPROMETIDO = 'S' and "
                                               "B.CONTATO_BOUTIQUE = '%2')")
                                    .arg(QLatin1String(coluna), QLatin1String(boutique)),
                            valores);
                }
            }
        }
        // Limited to the given ORIGEM, so cash-desk entries of the same contact from another
        // origin remain.
        Executa(alvo,
                QStringLiteral("delete from FAT_FRENTE_CAIXA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                               "CONTATO = :CONTATO and ORIGEM = :ORIGEM"),
                chave);
        // An empty name means that the brand has no buy-back table to release; CUMI is among these
        // and is handled in the branch below.
        const QString tabela = Marca == QLatin1String("GM")     ? QStringLiteral("GMC_RECOMPRA")
                               : Marca == QLatin1String("MBB")  ? QStringLiteral("MBB_RECOMPRA")
                               : Marca == QLatin1String("NISS") ? QStringLiteral("NIS_DI_PEDIDO_DEVOLUCAO")
                                                                : QString();
        if (!tabela.isEmpty()) {
            Executa(alvo,
                    QStringLiteral("update ") + tabela +
                        QStringLiteral(" set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', TIPO_TRANSACAO_SAIDA = "
                                       "'', CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, SITUACAO_ITEM = 'C' where "
                                       "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_SAIDA = :CONTATO and "
                                       "SERIE_NOTA_SAIDA = 'R' and TIPO_TRANSACAO_SAIDA = :TRANSACAO and "
                                       "CONTADOR_SAIDA = 0"),
                    chave);
        } else if (Marca == QLatin1String("CUMI")) {
            // Has to run while the item rows still exist, because kLinhasMotor joins them to learn
            // how much each order line must give back.
            CancelaPedidoMotor(alvo, Empresa, Revenda, Contato, TipoTransacao, vodida);
        }
        // The deletes come after the last reading of the document. Moved further up, they would
        // leave the stock return and the order lines without rows to work from, and the undo would
        // finish without giving anything back.
        Executa(alvo, QStringLiteral("delete from FAT_MOVIMENTO_ITEM where") + kDocumento, chave);
        Executa(alvo, QStringLiteral("delete from FAT_MOVIMENTO_CAPA where") + kDocumento, chave);
        // A missing header or a null operation number skips this delete, as there is no operation
        // to look for.
        if (!operacao.isNull() && operacao.isValid()) {
            Executa(alvo,
                    QStringLiteral("delete from FAT_OPERACAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                   "DTA_OPERACAO = :DATA and OPERACAO = :OPERACAO"),
                    {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"DATA", data}, {"OPERACAO", operacao}});
        }
        bloco.Confirma();
        return true;
    } catch (const std::exception& erro) {
        // The undo covers the stock, order and document changes made since the block began, so a
        // false return leaves none of them half done.
        bloco.Desfaz();
        sPbMensagemTran = QString::fromUtf8(erro.what());
        return false;
    }
}

// Opens no block and catches nothing, unlike Cancela_Auto_Giro: an exception reaches the caller,
// and the steps stand or fall together only inside a transaction the caller holds. It has no false
// return, so failure shows only as an exception.
bool TdmPecaServer::Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato) {
    TSQLConnection& alvo = conexao != nullptr ? *conexao : *dmConexao->SQLConnection;
    const Pecas::TValores chave = {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CONTATO", Contato}};
    // Ends in "and", so each statement must add at least one condition after it.
    const QString daRevenda = QStringLiteral(" EMPRESA = :EMPRESA and REVENDA = :REVENDA and ");
    Executa(alvo, QStringLiteral("update PEC_PECA_BALCAO set SITUACAO = 'N' where") + daRevenda +
                      QStringLiteral("ATENDE_BALCAO = :CONTATO"),
            chave);
    // The total is changed relative to its stored value, so the effect adds up: 100 with a
    // discount of 10 becomes 90, and a second call would take it to 80.
    Executa(alvo, QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = coalesce(TOT_NOTA_FISCAL, 0) - "
                                 "coalesce(VALDESCONTO, 0) where") +
                      daRevenda + QStringLiteral("NUMERO_NOTA_FISCAL = :CONTATO and SERIE_NOTA_FISCAL = 'EP'"),
            chave);
    const TParams params = Pecas::Parametros(chave);
    QString tipoAtendimento;
    {
        auto cursor = alvo.OpenCursor(QStringLiteral("select TIPO_ATENDIMENTO from OFI_ATENDIMENTO where") + daRevenda +
                                          QStringLiteral("CONTATO = :CONTATO"),
                                      &params);
        // No service attendance for the contact gives empty text, which skips the release of the
        // order's parts.
        tipoAtendimento = cursor->Next() ? cursor->Value(0).toString() : QString();
    }
    if (tipoAtendimento == QLatin1String("R")) {
        // The transaction type is found through FAT_FRENTE_CAIXA, so it must be read before the
        // delete that closes this method.
        QString tipo;
        {
            auto cursor = alvo.OpenCursor(QStringLiteral("select T.TIPO from FAT_FRENTE_CAIXA F, FAT_TIPO_TRANSACAO T "
                                                         "where T.TIPO_TRANSACAO = F.TIPO_TRANSACAO and F.EMPRESA = "
                                                         ":EMPRESA and F.REVENDA = :REVENDA and F.CONTATO = :CONTATO"),
                                          &params);
            tipo = cursor->Next() ? cursor->Value(0).toString() : QString();
        }
        // Type 'S' frees the shipment link; another type, or no cash-desk row at all, frees the
        // return link. The same column is then both set to null and used as the filter, so only
        // parts tied to this contact change.
        const QString coluna =
            tipo == QLatin1String("S") ? QStringLiteral("CONTATO_NF_REMESSA") : QStringLiteral("CONTATO_NF_RETORNO");
        Executa(alvo, QStringLiteral("update OFI_PECA_OS set ") + coluna + QStringLiteral(" = null where") + daRevenda +
                          coluna + QStringLiteral(" = :CONTATO"),
                chave);
    }
    // Stays last because the type lookup above reads these rows. There is no filter on ORIGEM
    // here, so the contact's entries of every origin go.
    Executa(alvo, QStringLiteral("delete from FAT_FRENTE_CAIXA where") + daRevenda + QStringLiteral("CONTATO = :CONTATO"),
            chave);
    return true;
}

// Deletes the earlier copy before inserting, so a repeated call replaces the history instead of
// duplicating it. An attendance without counter lines ends with no history, even if it had some
// before.
void TdmPecaServer::GuardaItensBalcao(int Empresa, int Revenda, int Contato) {
    const Pecas::TValores chave = {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CONTATO", Contato}};
    Pecas::Executa(QStringLiteral("delete from PEC_PECA_BALCAO_HISTORICO where EMPRESA = :EMPRESA and REVENDA = "
                                  ":REVENDA and CONTATO = :CONTATO"),
                   chave);
    // Columns are paired by position, and ATENDE_BALCAO of the counter line becomes CONTATO in the
    // history. A column added to one list must be added at the same place in the other.
    Pecas::Executa(QStringLiteral("insert into PEC_PECA_BALCAO_HISTORICO (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, "
                                  "ORDEM, NRO_ROMANEIO, DTA_EXPEDICAO, DTA_EXPEDICAO_FIM, USUARIO) select EMPRESA, "
                                  "REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, NRO_ROMANEIO, DTA_EXPEDICAO, "
                                  "DTA_EXPEDICAO_FIM, USUARIO from PEC_PECA_BALCAO where EMPRESA = :EMPRESA and "
                                  "REVENDA = :REVENDA and ATENDE_BALCAO = :CONTATO"),
                   chave);
}
