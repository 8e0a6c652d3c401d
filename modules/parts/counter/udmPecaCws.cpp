// Customer-owned stock: the quantities of parts held at a customer's operation site, moved by the
// invoice that sends them there or brings them back.

#include <tuple>
#include <vector>

#include "core/context/uAplicacao.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

// Adds or subtracts the lines of one invoice in the customer's stock. The contact gives the
// operation site and the customer, the site gives the two transaction types, and these pick the
// invoice lines to move. False means that nothing was moved: the contact lacks a site or a
// customer, no line matched, the customer has no stock rows, or an update failed. Only the failed
// update sets the message through setsPbMensagemTran, so a caller must not expect a text with each
// false.
bool TdmPeca::MovimentaItensCws(const QString& sPfEmpresa, const QString& sPfRevenda, const QString& sPfContato,
                                const QString& sPsNroNfCws, const QString& sPsSerieNfCws, bool bPfCancelamento) {
    const TParams contato = Pecas::Parametros(
        {{"EMPRESA", sPfEmpresa.toInt()}, {"REVENDA", sPfRevenda.toInt()}, {"CONTATO", sPfContato.toLongLong()}});
    QVariant local, cliente;
    {
        auto cursor = Pecas::Conexao().OpenCursor(
            QStringLiteral("select ID_LOCAL_OPERACAO_CWS, ID_CLIENTE_CWS from CAC_CONTATO where EMPRESA = :EMPRESA and "
                           "REVENDA = :REVENDA and CONTATO = :CONTATO"),
            &contato);
        if (cursor->Next()) {
            local = cursor->Value(0);
            cliente = cursor->Value(1);
        }
    }
    // Both values are needed further on: the site selects the transaction types and the customer
    // selects the rows to update. A contact that was not found leaves both null and ends here too.
    if (local.isNull() || cliente.isNull()) {
        return false;
    }
    // The pair holds the sending type first and the return type second. The comparison with
    // transacoes.first below depends on that order.
    const auto transacoes = [&] {
        const TParams p = Pecas::Parametros(
            {{"EMPRESA", sPfEmpresa.toInt()}, {"REVENDA", sPfRevenda.toInt()}, {"LOCAL", local}});
        auto cursor = Pecas::Conexao().OpenCursor(
            QStringLiteral("select TIPO_TRANSACAO_ENVIO, TIPO_TRANSACAO_RETORNO from SCA_LOCAL_OPERACAO_CWS where "
                           "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ID_LOCAL_OPERACAO = :LOCAL"),
            &p);
        return cursor->Next() ? std::pair{cursor->Value(0).toString(), cursor->Value(1).toString()}
                              : std::pair{QString(), QString()};
    }();
    // Only the invoice the arguments name moves the customer's stock.
    const TParams nota = Pecas::Parametros({{"EMPRESA", Aplicacao->Empresa},
                                            {"REVENDA", Aplicacao->Revenda},
                                            {"CONTATO", sPfContato.toLongLong()},
                                            {"NOTA", sPsNroNfCws.toLongLong()},
                                            {"SERIE", sPsSerieNfCws},
                                            {"ENVIO", transacoes.first},
                                            {"RETORNO", transacoes.second}});
    // The lines are read into memory first, so the cursor is gone before the updates begin. The
    // bool records whether the line belongs to the sending type.
    std::vector<std::tuple<QVariant, qint64, bool>> itens;
    {
        auto cursor = Pecas::Conexao().OpenCursor(
            QStringLiteral("select I.ITEM_ESTOQUE, I.QUANTIDADE, C.TIPO_TRANSACAO from FAT_MOVIMENTO_CAPA C join "
                           "FAT_MOVIMENTO_ITEM I on I.EMPRESA = C.EMPRESA and I.REVENDA = C.REVENDA and "
                           "I.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and I.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL "
                           "and I.TIPO_TRANSACAO = C.TIPO_TRANSACAO and I.CONTADOR = C.CONTADOR where C.EMPRESA = "
                           ":EMPRESA and C.REVENDA = :REVENDA and C.CONTATO = :CONTATO and C.NUMERO_NOTA_FISCAL = "
                           ":NOTA and C.SERIE_NOTA_FISCAL = :SERIE and C.TIPO_TRANSACAO in (:ENVIO, :RETORNO) order by "
                           "I.ORDEM"),
            &nota);
        while (cursor->Next()) {
            itens.emplace_back(cursor->Value(0), cursor->Value(1).toLongLong(),
                               cursor->Value(2).toString() == transacoes.first);
        }
    }
    // The count asks whether the customer has any stock row in this branch, whatever the item. It
    // is skipped when the invoice gave no lines.
    if (itens.empty() ||
        Pecas::Valor(QStringLiteral("select count(*) from SCA_CLIENTE_ITENS_CWS where EMPRESA = :EMPRESA and REVENDA = "
                                    ":REVENDA and ID_CLIENTE_CWS = :CLIENTE"),
                     {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"CLIENTE", cliente}})
                .toInt() == 0) {
        return false;
    }
    Pecas::TBlocoAplicacao bloco(Pecas::Conexao(), QStringLiteral("PECA_CWS"));
    try {
        for (const auto& [item, quantidade, envio] : itens) {
            // A cancellation reverses the sign. For a quantity of 5, a sending invoice gives +5
            // and its cancellation -5, while a return gives -5 and its cancellation +5.
            const qint64 movimento = envio != bPfCancelamento ? quantidade : -quantidade;
            // This statement only updates, so an item without a row for the customer gains none
            // here. The coalesce lets a null balance count as 0; without it the sum would stay
            // null.
            Pecas::Executa(QStringLiteral("update SCA_CLIENTE_ITENS_CWS set QTD_CLIENTE = coalesce(QTD_CLIENTE, 0) + "
                                          ":QTD, NUMERO_NOTA_FISCAL = :NOTA, SERIE_NOTA_FISCAL = :SERIE, "
                                          "DTA_ENTRADA_SAIDA = :AGORA where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                          "and ID_CLIENTE_CWS = :CLIENTE and ITEM_ESTOQUE = :ITEM"),
                           {{"QTD", movimento},
                            {"NOTA", sPsNroNfCws.toLongLong()},
                            {"SERIE", sPsSerieNfCws},
                            {"AGORA", QVariant::fromValue(Pecas::TData{Now()})},
                            {"EMPRESA", Aplicacao->Empresa},
                            {"REVENDA", Aplicacao->Revenda},
                            {"CLIENTE", cliente},
                            {"ITEM", item}});
        }
        // Confirma comes after the last line, so an exception on the third of five lines reaches
        // Desfaz before anything was confirmed.
        bloco.Confirma();
        return true;
    } catch (const std::exception& erro) {
        bloco.Desfaz();
        setsPbMensagemTran(QString::fromUtf8(erro.what()));
        return false;
    }
}
