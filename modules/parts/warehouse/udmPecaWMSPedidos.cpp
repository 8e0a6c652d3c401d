// The warehouse orders of a workshop attendance: their picking status, their cancellation, the NF-e
// key of the invoice, and the warehouse's stock of an item, through the suite's web API.

#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace {

// Anything but exactly "S" counts as switched off. The callers run this outside their try blocks,
// so a database error here is passed on to their own callers.
bool UsaWMS(int empresa, int revenda) {
    return Pecas::Valor(QStringLiteral("select USAR_INTEGRACAO_WMS from GER_REVENDA where EMPRESA = :EMPRESA and "
                                       "REVENDA = :REVENDA"),
                        {{"EMPRESA", empresa}, {"REVENDA", revenda}})
               .toString() == QLatin1String("S");
}

// Company 1 and branch 2 with "CancelamentoPedido" give the API base followed by
// "/Pecas/IntegracaoWMS/CancelamentoPedido/1/2". The status query appends the attendance number as
// one more segment.
QString Rota(const char* operacao, int empresa, int revenda) {
    return Aplicacao->APIVornDMS() + QStringLiteral("/Pecas/IntegracaoWMS/") + QLatin1String(operacao) +
           QLatin1Char('/') + QString::number(empresa) + QLatin1Char('/') + QString::number(revenda);
}

// Takes its own copy, because remove changes the string in place. Quotes inside the text go too,
// not just the enclosing pair.
QString SemAspas(QString texto) {
    return texto.remove(QLatin1Char('"'));
}

// The bodies are built by the JSON library, so a quote in a value cannot break them.
QString Corpo(std::initializer_list<std::pair<const char*, QString>> membros) {
    // Members are written in the order in which the caller lists them.
    nlohmann::ordered_json objeto;
    for (const auto& [nome, valor] : membros) {
        objeto[nome] = valor.toStdString();
    }
    return QString::fromStdString(objeto.dump());
}

// Reads the whole list before returning, so no cursor is open while the callers send their
// requests. Without distinct, a slip number stored on several rows would be sent several times. An
// empty list makes the callers' loops do nothing, without a message.
QStringList Romaneios(int empresa, int revenda, int contato) {
    const TParams params =
        Pecas::Parametros({{"EMPRESA", empresa}, {"REVENDA", revenda}, {"CONTATO", contato}});
    auto cursor = Pecas::Conexao().OpenCursor(
        QStringLiteral("select distinct ROMANEIO from PEC_ROMANEIO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                       "and CONTATO = :CONTATO and TIPO = 'V'"),
        &params);
    QStringList lista;
    while (cursor->Next()) {
        lista << cursor->Value(0).toString();
    }
    return lista;
}

}  // namespace

// "N" stands for both a branch without the integration and a failed query; the error message shown
// to the user is the one difference. Any other result is the API's own answer without quotes.
QString TdmPeca::SituacaoPedidoWMS(int iPfEmpresa, int iPfRevenda, int iPfContato) {
    if (!UsaWMS(iPfEmpresa, iPfRevenda)) {
        return QStringLiteral("N");
    }
    try {
        return SemAspas(dmGeral->RequisicaoJSON(Rota("ConsultaSituacaoPedido", iPfEmpresa, iPfRevenda) +
                                                    QLatin1Char('/') + QString::number(iPfContato),
                                                QStringLiteral("GET"), QString(), false, true));
    } catch (const std::exception&) {
        // The request clears its answer before sending: a failure shows no reply.
        ExibeMensagem(QStringLiteral("Erro ao consultar status do(s) pedido(s) no WMS: "), mtError, {mbOK});
        return QStringLiteral("N");
    }
}

// Passes three gates before anything is cancelled: the branch uses the integration, no item of the
// attendance is already requested, and the warehouse reports the order as stopped. Apart from the
// first gate, a refusal is shown to the user; nothing is returned to the caller.
void TdmPeca::CancelaPedidoWMS(int iPfEmpresa, int iPfRevenda, int iPfContato) {
    if (!UsaWMS(iPfEmpresa, iPfRevenda)) {
        return;
    }
    if (Pecas::Valor(QStringLiteral("select count(ITEM_ESTOQUE) from OFI_PECA_SOLICITADA where EMPRESA = :EMPRESA and "
                                    "REVENDA = :REVENDA and CONTATO = :CONTATO and ROMANEIO = 'S'"),
                     {{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"CONTATO", iPfContato}})
            .toInt() > 0) {
        ExibeMensagem(QStringLiteral("O.S. possui itens requisitados no agendamento.\r\nO cancelamento automático do "
                                     "pedido no WMS não\r\npode ser realizado."),
                      mtError, {mbOK});
        return;
    }
    QString situacao;
    try {
        // Asks the API directly instead of through SituacaoPedidoWMS, which turns a failure into
        // "N"; here that would add the warning about picking in progress to the error message.
        situacao = SemAspas(dmGeral->RequisicaoJSON(Rota("ConsultaSituacaoPedido", iPfEmpresa, iPfRevenda) +
                                                        QLatin1Char('/') + QString::number(iPfContato),
                                                    QStringLiteral("GET"), QString(), false, true));
    } catch (const std::exception&) {
        ExibeMensagem(QStringLiteral("Erro ao consultar status do(s) pedido(s) no WMS: "), mtError, {mbOK});
        return;
    }
    // Any answer other than "PARADO", an empty one included, ends the cancellation with this same
    // warning.
    if (situacao != QLatin1String("PARADO")) {
        ExibeMensagem(QStringLiteral("Não é possível realizar o cancelamento automático do\r\npedido. A separação do "
                                     "pedido já está em andamento."),
                      mtWarning, {mbOK});
        return;
    }
    // One attendance can have several slips, and each is cancelled by a request of its own, so the
    // group is not all or nothing.
    for (const QString& romaneio : Romaneios(iPfEmpresa, iPfRevenda, iPfContato)) {
        QString resposta;
        try {
            resposta = SemAspas(dmGeral->RequisicaoJSON(Rota("CancelamentoPedido", iPfEmpresa, iPfRevenda),
                                                        QStringLiteral("POST"), Corpo({{"NumeroPedido", romaneio}}),
                                                        false, true));
        } catch (const std::exception&) {
            // An exception ends the loop, and the slips handled before it keep their result. With
            // three slips and a failure on the second, the first may already be cancelled and the
            // third is not tried. An answer other than "true", by contrast, is shown and the loop
            // goes on.
            ExibeMensagem(QStringLiteral("Erro ao cancelar o pedido [") + romaneio + QStringLiteral("] no WMS: "),
                          mtError, {mbOK});
            return;
        }
        if (resposta == QLatin1String("true")) {
            ExibeMensagem(QStringLiteral("Pedido [") + romaneio + QStringLiteral("] cancelado com sucesso no WMS. "),
                          mtInformation, {mbOK});
        } else {
            ExibeMensagem(QStringLiteral("Erro ao cancelar o pedido [") + romaneio + QStringLiteral("] no WMS: ") +
                              resposta,
                          mtError, {mbOK});
        }
    }
}

// Sends the access key once per slip of the attendance. Failures are shown to the user and not
// reported to the caller.
void TdmPeca::AtualizaChaveNFWMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfNumeroNF, int iPfContador,
                                 const QString& sPfSerieNF, const QString& sPfTransacao, const QString& sPfTipo) {
    if (!UsaWMS(iPfEmpresa, iPfRevenda)) {
        return;
    }
    // Stays empty for a type other than "V", and the requests below are still sent with that empty
    // key.
    QString chave;
    if (sPfTipo == QLatin1String("V")) {
        chave = Pecas::Valor(QStringLiteral("select NFE_CHAVE_ACESSO from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA "
                                            "and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and "
                                            "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO and CONTADOR "
                                            "= :CONTADOR"),
                             {{"EMPRESA", iPfEmpresa},
                              {"REVENDA", iPfRevenda},
                              {"NOTA", iPfNumeroNF},
                              {"SERIE", sPfSerieNF},
                              {"TRANSACAO", sPfTransacao},
                              {"CONTADOR", iPfContador}})
                    .toString();
    }
    // The same "company.branch" form that InsereItemWMS sends as NumeroCliente, for example "1.2".
    const QString cliente = QString::number(iPfEmpresa) + QLatin1Char('.') + QString::number(iPfRevenda);
    for (const QString& romaneio : Romaneios(iPfEmpresa, iPfRevenda, iPfContato)) {
        QString resposta;
        try {
            resposta = SemAspas(dmGeral->RequisicaoJSON(
                Rota("InsereChaveNfe", iPfEmpresa, iPfRevenda), QStringLiteral("POST"),
                Corpo({{"ReferenciaPedido", romaneio}, {"Chave", chave}, {"ReferenciaCliente", cliente}}), false,
                true));
        } catch (const std::exception&) {
            // An exception takes the same path as a refusal: the empty answer fails the test
            // below, the message ends without a reason, and the loop continues with the next slip,
            // unlike in CancelaPedidoWMS.
            resposta.clear();
        }
        if (resposta != QLatin1String("true")) {
            ExibeMensagem(QStringLiteral("Erro ao atualizar chave da NFE no pedido [") + romaneio +
                              QStringLiteral("] do WMS: ") + resposta,
                          mtError, {mbOK});
        }
    }
}

// Does not look at the branch's integration switch, so a caller that cares must check it first. A
// result of 0 can mean no stock, an empty answer or a failed request, and no message tells them
// apart.
double TdmPeca::ConsultaEstoqueWMS(int iPfEmpresa, int iPfRevenda, const QString& sPfItem) {
    const QString cliente = QString::number(iPfEmpresa) + QLatin1Char('.') + QString::number(iPfRevenda);
    try {
        const QString resposta = SemAspas(dmGeral->RequisicaoJSON(
            Rota("ObterQuantidadePedido", iPfEmpresa, iPfRevenda), QStringLiteral("POST"),
            Corpo({{"ReferenciaCliente", cliente}, {"CodigoItem", sPfItem}}), false, true));
        // The conversion sits inside the try block, so a standard exception from an unreadable
        // number also ends as 0.
        return resposta.isEmpty() ? 0 : StrParaValor(resposta);
    } catch (const std::exception&) {
        return 0;
    }
}
