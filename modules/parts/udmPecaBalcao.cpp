// Undoing and keeping a counter attendance: its auto-giro document, the attendance itself and the
// expedition history of its lines.

#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "modules/parts/uComandosPeca.h"
#include "modules/parts/udmPecaServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace {

// A name of its own keeps this savepoint apart from PECA_APLICACAO when both are set within one
// transaction.
const QString kSavepointAutoGiro = QStringLiteral("PECA_AUTO_GIRO");

// The auto-giro document of an attendance: number = contact, series "R", counter 0.
const QString kDocumento = QStringLiteral(
    " EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :CONTATO and SERIE_NOTA_FISCAL = 'R' and "
    "TIPO_TRANSACAO = :TRANSACAO and CONTADOR = 0");

// Runs on the connection it is given, whereas Pecas::Executa goes to the program's own. Statements
// of one cancellation must share a connection, or the block could not undo them together.
int Executa(TSQLConnection& conexao, const QString& sql, Pecas::TValores valores) {
    const TParams params = Pecas::Parametros(valores);
    return conexao.Execute(sql, &params);
}

}  // namespace

// Undoes the document in one block: it reads the header's operation and the lines, puts quantities
// and values back into PEC_ITEM_REVENDA, and then deletes the document with the rows tied to it. A
// null conexao means the program's own connection. A std::exception raised inside the try ends in
// false with its text in sPbMensagemTran, so the caller has to test the result. DataOperacao
// counts by its date alone; the time of day is dropped.
bool TdmPecaServer::Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato,
                                      const QString& TipoTransacao, const QString& Origem, TDateTime DataOperacao,
                                      const QString& Marca) {
    TSQLConnection& alvo = conexao != nullptr ? *conexao : *dmConexao->SQLConnection;
    const QVariant data = QVariant::fromValue(Pecas::TData{DateOf(DataOperacao)});
    // One key serves several statements; ORIGEM is named by the FAT_FRENTE_CAIXA deletion alone.
    const Pecas::TValores chave = {{"EMPRESA", Empresa},         {"REVENDA", Revenda}, {"CONTATO", Contato},
                                   {"TRANSACAO", TipoTransacao}, {"ORIGEM", Origem}};
    const TParams params = Pecas::Parametros(chave);
    // Declared before the try so that the catch can still reach it. A failure to open the
    // transaction or set the savepoint therefore leaves as an exception, not as false.
    Pecas::TBlocoAplicacao bloco(alvo, kSavepointAutoGiro);
    try {
        QVariant operacao;
        {
            // The operation has to be read now, because the header that names it is deleted
            // further down. The inner braces close the cursor before other statements run on the
            // connection.
            auto capa = alvo.OpenCursor(QStringLiteral("select FATOPERACAO from FAT_MOVIMENTO_CAPA where") + kDocumento,
                                        &params);
            if (capa->Next()) {
                operacao = capa->Value(0);
            }
        }
        if (Marca != QLatin1String("CUMI")) {
            // The lines are copied out first and the cursor closed, so the updates below do not
            // run while a result set is open on the same connection. The tuple holds item,
            // quantity, cost, retained ICMS base and retained ICMS, in the order of the select.
            // With the CUMI mark no stock figure is touched, but the deletions still take place.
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
            for (const auto& [item, quantidade, custo, base, icms] : linhas) {
                const Pecas::TValores valores = {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"ITEM", item},
                                                 {"CONTATO", Contato}, {"QTD", quantidade},  {"CUSTO", custo},
                                                 {"BASE", base},       {"ICMS", icms}};
                const QString linha = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
                // The coalesce is needed since null plus a number is null in SQL: a null
                // QTD_CONTABIL and a line of 3 give 3. An item on two lines is added twice, once
                // for each line's quantity.
                Executa(alvo,
                        QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = coalesce(QTD_CONTABIL, 0) + :QTD, "
                                       "QTD_CONFERENCIA = coalesce(QTD_CONFERENCIA, 0) + :QTD, VAL_ESTOQUE = "
                                       "coalesce(VAL_ESTOQUE, 0) + :CUSTO, BASE_ICMS_RETIDO = "
                                       "coalesce(BASE_ICMS_RETIDO, 0) + :BASE, VAL_ICMS_RETIDO = "
                                       "coalesce(VAL_ICMS_RETIDO, 0) + :ICMS") +
                            linha,
                        valores);
                // QTD_NEGOCIACAO goes with attendance lines marked 'N' in CONTATO_BOUTIQUE and the
                // boutique column with those marked 'S'. A column is cleared only if this contact
                // has a committed line of the item with that mark and the figure does not exceed
                // the quantity returned; otherwise it stays as it is.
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
        Executa(alvo,
                QStringLiteral("delete from FAT_FRENTE_CAIXA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                               "CONTATO = :CONTATO and ORIGEM = :ORIGEM"),
                chave);
        // Three marks have a table whose rows point at the outgoing document; any other mark
        // leaves the name empty and skips the update. The name is joined into the SQL because a
        // table cannot be a bound parameter, and it comes from these literals alone.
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
        }
        // The lines go before their header, and the header before the operation it refers to. Both
        // deletions use the same document condition as the reads above, so exactly what was read
        // is removed.
        Executa(alvo, QStringLiteral("delete from FAT_MOVIMENTO_ITEM where") + kDocumento, chave);
        Executa(alvo, QStringLiteral("delete from FAT_MOVIMENTO_CAPA where") + kDocumento, chave);
        // Without a header, or with a null FATOPERACAO in it, there is no operation to delete.
        if (!operacao.isNull() && operacao.isValid()) {
            Executa(alvo,
                    QStringLiteral("delete from FAT_OPERACAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                   "DTA_OPERACAO = :DATA and OPERACAO = :OPERACAO"),
                    {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"DATA", data}, {"OPERACAO", operacao}});
        }
        bloco.Confirma();
        return true;
    } catch (const std::exception& erro) {
        // Undone before the message is stored, so a caller that gets false finds its own
        // transaction as it was before the call.
        bloco.Desfaz();
        sPbMensagemTran = QString::fromUtf8(erro.what());
        return false;
    }
}

// Marks the attendance's lines 'N', lowers the total of its 'EP' document, unlinks the workshop
// parts when the attendance is of type 'R' and deletes its till rows. It opens no block and
// catches nothing: a failed statement leaves as an exception, and the earlier ones can be undone
// with it only if the caller holds a transaction. The result is true whenever the end is reached.
bool TdmPecaServer::Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato) {
    TSQLConnection& alvo = conexao != nullptr ? *conexao : *dmConexao->SQLConnection;
    const Pecas::TValores chave = {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CONTATO", Contato}};
    const QString daRevenda = QStringLiteral(" EMPRESA = :EMPRESA and REVENDA = :REVENDA and ");
    Executa(alvo, QStringLiteral("update PEC_PECA_BALCAO set SITUACAO = 'N' where") + daRevenda +
                      QStringLiteral("ATENDE_BALCAO = :CONTATO"),
            chave);
    // Each run takes the discount off again: a total of 100 with a discount of 10 becomes 90, and
    // a second run would make it 80. Call this once for an attendance.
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
        // A contact without a row in OFI_ATENDIMENTO gives an empty type and so skips the
        // unlinking.
        tipoAtendimento = cursor->Next() ? cursor->Value(0).toString() : QString();
    }
    if (tipoAtendimento == QLatin1String("R")) {
        QString tipo;
        {
            // This look-up goes through FAT_FRENTE_CAIXA, so it has to come before the deletion at
            // the end of the method.
            auto cursor = alvo.OpenCursor(QStringLiteral("select T.TIPO from FAT_FRENTE_CAIXA F, FAT_TIPO_TRANSACAO T "
                                                         "where T.TIPO_TRANSACAO = F.TIPO_TRANSACAO and F.EMPRESA = "
                                                         ":EMPRESA and F.REVENDA = :REVENDA and F.CONTATO = :CONTATO"),
                                          &params);
            tipo = cursor->Next() ? cursor->Value(0).toString() : QString();
        }
        // Type 'S' selects the remittance column; any other type, and also a missing till row,
        // selects the return column.
        const QString coluna =
            tipo == QLatin1String("S") ? QStringLiteral("CONTATO_NF_REMESSA") : QStringLiteral("CONTATO_NF_RETORNO");
        // The column that is cleared is also the one searched, so parts linked to another contact
        // keep their link.
        Executa(alvo, QStringLiteral("update OFI_PECA_OS set ") + coluna + QStringLiteral(" = null where") + daRevenda +
                          coluna + QStringLiteral(" = :CONTATO"),
                chave);
    }
    Executa(alvo, QStringLiteral("delete from FAT_FRENTE_CAIXA where") + daRevenda + QStringLiteral("CONTATO = :CONTATO"),
            chave);
    return true;
}

// Replaces the contact's history with a copy of its present lines. Deleting first makes the call
// repeatable without doubling rows. Both statements run on the program's own connection, unlike
// the cancellations above, which accept another.
void TdmPecaServer::GuardaItensBalcao(int Empresa, int Revenda, int Contato) {
    const Pecas::TValores chave = {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CONTATO", Contato}};
    Pecas::Executa(QStringLiteral("delete from PEC_PECA_BALCAO_HISTORICO where EMPRESA = :EMPRESA and REVENDA = "
                                  ":REVENDA and CONTATO = :CONTATO"),
                   chave);
    // Columns are matched by position, so both lists must change together; ATENDE_BALCAO is what
    // lands in CONTATO. With no counter lines left, nothing is inserted and the history ends up
    // empty.
    Pecas::Executa(QStringLiteral("insert into PEC_PECA_BALCAO_HISTORICO (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, "
                                  "ORDEM, NRO_ROMANEIO, DTA_EXPEDICAO, DTA_EXPEDICAO_FIM, USUARIO) select EMPRESA, "
                                  "REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, NRO_ROMANEIO, DTA_EXPEDICAO, "
                                  "DTA_EXPEDICAO_FIM, USUARIO from PEC_PECA_BALCAO where EMPRESA = :EMPRESA and "
                                  "REVENDA = :REVENDA and ATENDE_BALCAO = :CONTATO"),
                   chave);
}
