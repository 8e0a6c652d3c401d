/*
 * Makes the plain HTTP calls that do not speak SOAP: XML to the middleware, JSON to the document
 * and sale services, a reconciliation query and a reachability probe. The posts share one helper
 * that refuses a blank address and sets body, content type and headers; the other two build their
 * own request. Replies are decoded as UTF-8 and returned whole, without a check of their content.
 * Except in the probe, what the HTTP client raises goes on to the caller.
 */
#include "siblings/VornDmsNfeCon/uIntermediarioNfeCon.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "platform/net/HttpClient.h"

namespace {

// Raises on a blank address before a request is executed; otherwise gives it without outer blanks.
QString Exige(const QString& url) {
    if (url.trimmed().isEmpty())
        throw Exception(QStringLiteral("Endereço do serviço não informado."));
    return url.trimmed();
}

THttpResponse Posta(const QString& url, const QByteArray& corpo, const QString& tipo,
                    const QList<THttpHeader>& cabecalhos = {}) {
    THttpRequest pedido;
    pedido.Method = QStringLiteral("POST");
    pedido.Url = Exige(url);
    pedido.Body = corpo;
    pedido.ContentType = tipo;
    pedido.Headers = cabecalhos;
    return THttpClient().Execute(pedido);
}

// A number is written in full without decimals: 1234567 gives "1234567", where Qt's default format
// would give "1.23457e+06". Texts come as they are, and other kinds, null included, give an empty
// text.
QString Membro(const QJsonObject& objeto, const QString& nome) {
    const QJsonValue valor = objeto.value(nome);
    if (valor.isDouble())
        return QString::number(valor.toDouble(), 'f', 0);
    return valor.toString();
}

}  // namespace

QString PostaAoIntermediario(const QString& url, const QByteArray& documento) {
    return QString::fromUtf8(Posta(url, documento, QStringLiteral("application/xml; charset=utf-8")).Body);
}

// A blank address counts as unreachable here, where the other calls raise.
QString VerificaAcesso(const QString& url) {
    if (url.trimmed().isEmpty())
        return QStringLiteral("N");
    THttpRequest pedido;
    pedido.Url = url.trimmed();
    pedido.ConnectTimeoutMs = 5000;
    try {
        // Only whether the call got through matters, so the response is dropped. An HTTP protocol
        // error still means that something answered, hence "S"; a network error gives "N", and
        // other exceptions pass to the caller.
        THttpClient().Execute(pedido);
    } catch (const EHTTPProtocolError&) {
        return QStringLiteral("S");
    } catch (const ENetError&) {
        return QStringLiteral("N");
    }
    return QStringLiteral("S");
}

QString PostaAoSkarn(int empresa, int revenda, const QString& url, const QString& cnpj, const QString& corpoJson) {
    const QList<THttpHeader> cabecalhos = {{QStringLiteral("Empresa"), QString::number(empresa)},
                                           {QStringLiteral("Revenda"), QString::number(revenda)},
                                           {QStringLiteral("Cnpj"), cnpj.trimmed()}};
    return QString::fromUtf8(
        Posta(url, corpoJson.toUtf8(), QStringLiteral("application/json; charset=utf-8"), cabecalhos).Body);
}

// The two identifiers travel both ways: their current values go out in the request, and the answer
// may replace them in the caller's object.
QString IniciaVenda(TVendaKelb& venda) {
    const QJsonObject pedido{{QStringLiteral("ChaveRequisicao"), venda.ChaveRequisicao},
                             {QStringLiteral("Estabelecimento"), venda.Estabelecimento},
                             {QStringLiteral("SerialPos"), venda.SerialPos},
                             {QStringLiteral("Cnpj"), venda.Cnpj},
                             {QStringLiteral("IcmsBase"), venda.IcmsBase},
                             {QStringLiteral("ValorTotalVenda"), venda.ValorTotalVenda},
                             {QStringLiteral("HabilitarMultiplosPagamentos"), venda.HabilitarMultiplosPagamentos},
                             {QStringLiteral("HabilitarControleAntiFraude"), venda.HabilitarControleAntiFraude},
                             {QStringLiteral("CodigoMoeda"), venda.CodigoMoeda},
                             {QStringLiteral("EmitirCupomNFCE"), venda.EmitirCupomNFCE},
                             {QStringLiteral("OrigemPagamento"), venda.OrigemPagamento},
                             {QStringLiteral("IdPagamento"), venda.IdPagamento},
                             {QStringLiteral("IdReferenciaClient"), venda.IdReferenciaClient}};
    const QByteArray corpo = Posta(venda.UrlServico, QJsonDocument(pedido).toJson(QJsonDocument::Compact),
                                   QStringLiteral("application/json; charset=utf-8"))
                                 .Body;
    // A body that is not a JSON object gives an empty object here, so both identifiers keep their
    // values and the body is still returned.
    const QJsonObject resposta = QJsonDocument::fromJson(corpo).object();
    // Presence is tested, not content: an absent member leaves the identifier alone, while one
    // that is present but null empties it.
    if (resposta.contains(QStringLiteral("IdPagamento")))
        venda.IdPagamento = Membro(resposta, QStringLiteral("IdPagamento"));
    if (resposta.contains(QStringLiteral("IdReferenciaClient")))
        venda.IdReferenciaClient = Membro(resposta, QStringLiteral("IdReferenciaClient"));
    return QString::fromUtf8(corpo);
}

QString ConsultaConciliacao(const QString& url, const QString& chave) {
    THttpRequest pedido;
    // Nothing is put between address and key, so the address must already end where the key
    // begins. The key is percent-encoded, so a "/" in it becomes "%2F" and cannot change the path.
    pedido.Url = Exige(url) + QString::fromLatin1(QUrl::toPercentEncoding(chave.trimmed()));
    return QString::fromUtf8(THttpClient().Execute(pedido).Body);
}
