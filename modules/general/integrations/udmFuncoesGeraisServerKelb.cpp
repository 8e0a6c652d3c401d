// The fiscal-module calls of the counter sale: the start of a card sale on the integrator and the
// reconciliation of a CF-e, through the connector's command objects.

#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/NFeUtil.h"
#include "fiscal/nfe/uNfeDMSDistribuicao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/integrations/udmFuncoesGeraisServerEcf.h"
#include "platform/text/Exceptions.h"

namespace EcfServer {
namespace {

// A missing key and a JSON null both give a null QString, as does an array item that is no object.
// A string comes back without its quotes and any other value as its JSON text, so the number 12
// reads as "12" and callers need not know which form the service used.
QString TextoDe(const nlohmann::json& objeto, const char* nome) {
    // The key is tested before the read because operator[] on a const json object is undefined for
    // a key that is not there.
    if (!objeto.contains(nome) || objeto[nome].is_null())
        return QString();
    const nlohmann::json& valor = objeto[nome];
    return valor.is_string() ? QString::fromStdString(valor.get<std::string>()) : QString::fromStdString(valor.dump());
}

// Gives 0 for a field that is missing, null, not a whole number or beyond the range of int; a JSON
// 12.0 is dumped as "12.0", which toInt refuses, so it also becomes 0.
int InteiroDe(const nlohmann::json& objeto, const char* nome) {
    return TextoDe(objeto, nome).toInt();
}

// The reconciliation answer mapped onto its types; a text that is no JSON object raises.
TValorRetorno LeValorRetorno(const QString& texto) {
    // Malformed text raises the JSON library's own exception, which is not an Exception;
    // ConciliarCFeMFE therefore catches std::exception to cover both kinds.
    const nlohmann::json json = nlohmann::json::parse(texto.toStdString());
    if (!json.is_object())
        throw Exception(QStringLiteral("Retorno da conciliação inválido: ") + texto);
    TValorRetorno valor;
    valor.cStat = TextoDe(json, "cStat");
    valor.chNFe = TextoDe(json, "chNFe");
    valor.nProt = TextoDe(json, "nProt");
    valor.xMotivo = TextoDe(json, "xMotivo");
    // An absent list, or one that is not an array, leaves RetornoIntegradorList empty instead of
    // raising, and the caller then has no condition to update.
    if (json.contains("RetornoIntegradorList") && json["RetornoIntegradorList"].is_array()) {
        for (const nlohmann::json& item : json["RetornoIntegradorList"]) {
            TRetornoIntegradorList r;
            r.CodigoResposta = TextoDe(item, "CodigoResposta");
            r.ValorReposta = TextoDe(item, "ValorReposta");
            r.IdReferenciaClient = InteiroDe(item, "IdReferenciaClient");
            r.IdPagamento = InteiroDe(item, "IdPagamento");
            r.IdFila = InteiroDe(item, "IdFila");
            r.Retorno = TextoDe(item, "Retorno");
            r.ValorParametro = TextoDe(item, "ValorParametro");
            valor.RetornoIntegradorList.append(r);
        }
    }
    return valor;
}

// The payment identifiers of the conditions of one client reference, each column only where it
// differs.
void AtualizaCondicoes(int empresa, int revenda, int operacao, const TRetornoIntegradorList& r) {
    // Column names cannot be bound as SQL parameters, so they are joined into the statement text
    // from these fixed literals, while the values are bound. Retorno arrives as text and becomes 0
    // when it is not a whole number.
    const struct {
        const char* coluna;
        qint64 valor;
    } colunas[] = {{"ID_PAGAMENTO_SEFAZ_SAT", r.IdPagamento},
                   {"ID_FILA_SEFAZ_SAT", r.IdFila},
                   {"ID_RETORNO_SEFAZ_SAT", r.Retorno.trimmed().toLongLong()}};
    for (const auto& c : colunas) {
        TValoresSQL v;
        v.Inteiro(QStringLiteral("EMPRESA"), empresa)
            .Inteiro(QStringLiteral("REVENDA"), revenda)
            .Inteiro(QStringLiteral("OPERACAO"), operacao)
            .Inteiro(QStringLiteral("REFERENCIA"), r.IdReferenciaClient)
            .Inteiro(QStringLiteral("VALOR"), c.valor);
        const QString coluna = QLatin1String(c.coluna);
        // The null test is needed because in SQL a null compared with <> is never true, so an
        // unfilled column would be passed over. With both tests, repeating the same reconciliation
        // changes no row.
        ExecutaSQL(QStringLiteral("update FAT_OPERACAO_CONDICAO set ") + coluna +
                       QStringLiteral(" = :VALOR where EMPRESA = :EMPRESA and REVENDA = :REVENDA and OPERACAO = "
                                      ":OPERACAO and ID_REFERENCIA_CLIENT_SAT = :REFERENCIA and (") +
                       coluna + QStringLiteral(" is null or ") + coluna + QStringLiteral(" <> :VALOR)"),
                   v.Params);
    }
}

}  // namespace

bool IniciaVendaSatKelb(int, int, const QString& pEstabelecimento, const QString& pSerialPos, const QString&,
                        double pIcmsBaseSAT, double pValorTotalVenda, QString& pReferenciaClient,
                        QString& pIdPagamento, const QString& pGuidPOS) {
    // An exception raised before the two references are copied leaves the caller's
    // pReferenciaClient and pIdPagamento as they were.
    try {
        TIniciaVendaKelbSat venda;
        venda.ChaveRequisicao = pGuidPOS.isEmpty() ? QStringLiteral("40718293-5061-7283-9405-162738495061") : pGuidPOS;
        venda.Estabelecimento = pEstabelecimento;
        venda.SerialPos = pSerialPos;
        venda.Cnpj = Aplicacao->CNPJ;
        venda.IcmsBase = pIcmsBaseSAT;
        venda.ValorTotalVenda = pValorTotalVenda;
        // These switches are handed over as the text "false", not as a boolean.
        venda.HabilitarMultiplosPagamentos = QStringLiteral("false");
        venda.HabilitarControleAntiFraude = QStringLiteral("false");
        venda.EmitirCupomNFCE = QStringLiteral("false");
        venda.OrigemPagamento = QStringLiteral("false");
        venda.CodigoMoeda = QStringLiteral("BRL");
        venda.UrlServico = Aplicacao->UrlKelbClient;
        // Without a client reference the sale did not start, whatever else came back.
        const bool iniciada = venda.Executa();
        // Both references are copied even when Executa reports failure, so the caller must judge
        // the sale by the result and not by a filled pIdPagamento.
        pReferenciaClient = venda.IdReferenciaClient;
        pIdPagamento = venda.IdPagamento;
        return iniciada && !pReferenciaClient.isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

bool ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString& pChave, TJSONCallback* cbPfMensagem) {
    try {
        TConciliarCFeMFE conciliacao;
        // The path is joined directly to UrlKelbClient, so that setting has to end with a slash.
        conciliacao.UrlGetConciliacao =
            Aplicacao->UrlKelbClient + QStringLiteral("Integrador/GetRetornoConciliacaoByChaveNota?chaveAcesso=");
        conciliacao.Chave = pChave;
        conciliacao.Executa();
        // Retorno is read only after Executa, and the whole answer is parsed before the first
        // update, so unreadable text changes no condition.
        const TValorRetorno valor = LeValorRetorno(conciliacao.Retorno);
        // The items are stored one after another; an exception in one ends the loop, and the items
        // after it are not stored.
        for (const TRetornoIntegradorList& r : valor.RetornoIntegradorList)
            AtualizaCondicoes(pEmpresa, pRevenda, pOperacao, r);
        return true;
    } catch (const std::exception& e) {
        if (cbPfMensagem) {
            // An Exception carries its text as a QString; for any other exception what() is read
            // as UTF-8 before it joins the message.
            const auto* propria = dynamic_cast<const Exception*>(&e);
            cbPfMensagem->Execute(nlohmann::json(
                (QStringLiteral("mtError") + SeparadorMensagem + QStringLiteral("Erro ao conciliar o MFE\n") +
                 (propria ? propria->Message() : QString::fromUtf8(e.what())))
                    .toStdString()));
        }
        return false;
    }
}

}  // namespace EcfServer
