/*
 * Sends one request document to an authority service as a SOAP 1.2 POST and gives back one element
 * of the answer as XML that stands alone. TrocaSoap runs the exchange: Envelope wraps the
 * document, the HTTP client posts it, and the answer is parsed, measured for depth, searched for a
 * fault and then for the wanted element. The depth check comes before the look-ups, and the CDATA
 * check before Serializa copies the element out. Failures found here leave as an Exception with a
 * text for the user. No state is kept between calls.
 */
#include "siblings/VornDmsNfeCon/uSoapNfeCon.h"
#include "siblings/VornDmsNfeCon/uXmlNfeCon.h"

#include <pugixml.hpp>

#include <cstring>
#include <sstream>

#include "platform/net/HttpClient.h"

namespace {

// Deeper than any answer of the authority: a document beyond it is refused before it is read.
constexpr int kProfundidadeMaxima = 64;

// The namespace in scope for the element's own prefix.
QString NamespaceDe(pugi::xml_node no) {
    const char* nome = no.name();
    const char* doisPontos = std::strchr(nome, ':');
    const std::string atributo =
        doisPontos ? "xmlns:" + std::string(nome, size_t(doisPontos - nome)) : std::string("xmlns");
    // The walk starts at the element itself, so the nearest declaration wins. For "a:ret" it looks
    // for "xmlns:a", for "ret" it looks for plain "xmlns"; with no declaration up to the root the
    // result is empty.
    for (pugi::xml_node n = no; n; n = n.parent()) {
        if (pugi::xml_attribute a = n.attribute(atributo.c_str()))
            return QString::fromUtf8(a.value());
    }
    return {};
}

// Copies the element into a document of its own before printing. A namespace declared on an
// ancestor, such as the envelope, would be lost in that copy, so the one for the element's own
// prefix is put back on it.
QByteArray Serializa(pugi::xml_node no) {
    pugi::xml_document copia;
    pugi::xml_node raiz = copia.append_copy(no);
    const char* nome = no.name();
    const char* doisPontos = std::strchr(nome, ':');
    const std::string atributo =
        doisPontos ? "xmlns:" + std::string(nome, size_t(doisPontos - nome)) : std::string("xmlns");
    if (!raiz.attribute(atributo.c_str())) {
        // Asks the original node, since the copy has no ancestors left to search.
        const QByteArray uri = NamespaceDe(no).toUtf8();
        if (!uri.isEmpty())
            raiz.prepend_attribute(atributo.c_str()).set_value(uri.constData());
    }
    std::ostringstream texto;
    // Raw format adds no indentation or line breaks, so the text content stays as received.
    raiz.print(texto, "", pugi::format_raw);
    return QByteArray::fromStdString(texto.str());
}

// The document is inserted as it stands, so it must be well-formed and carry no XML declaration of
// its own. The service namespace goes on the outermost element: on the message when Envoltorio is
// empty, else on the wrapper, from which the message inherits it.
QByteArray Envelope(const TServicoSoap& servico, const QByteArray& documento) {
    const QByteArray ns = servico.Namespace.toUtf8();
    const QByteArray mensagem = servico.Mensagem.toUtf8();
    QByteArray corpo = "<" + mensagem + (servico.Envoltorio.isEmpty() ? " xmlns=\"" + ns + "\"" : QByteArray()) +
                       ">" + documento + "</" + mensagem + ">";
    if (!servico.Envoltorio.isEmpty()) {
        const QByteArray envoltorio = servico.Envoltorio.toUtf8();
        corpo = "<" + envoltorio + " xmlns=\"" + ns + "\">" + corpo + "</" + envoltorio + ">";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>" +
           corpo + "</soap12:Body></soap12:Envelope>";
}

// The reason a SOAP fault gives (SOAP 1.2 Reason/Text, SOAP 1.1 faultstring).
QString TextoDaFalha(pugi::xml_node falha) {
    // A look-up below a null node finds nothing, so a fault without Reason ends in a null Text and
    // falls through to faultstring. With neither, the message is the bare prefix.
    pugi::xml_node texto = ProcuraNfe(ProcuraNfe(falha, "Reason"), "Text");
    if (!texto)
        texto = ProcuraNfe(falha, "faultstring");
    return QStringLiteral("Falha SOAP: ") + QString::fromUtf8(texto.text().get()).trimmed();
}

// The reason of a SOAP fault, else the HTTP status line.
QString MotivoFalha(const EHTTPProtocolError& erro) {
    // SOAP services commonly send a fault along with an HTTP error status, so the error body is
    // tried as XML first. A body that does not parse, is nested too deep or holds no Fault leaves
    // the status line as the reason.
    pugi::xml_document documento;
    const QByteArray corpo = erro.ErrorMessage.toUtf8();
    if (documento.load_buffer(corpo.constData(), size_t(corpo.size())) &&
        !MaisFundoQueNfe(documento, kProfundidadeMaxima)) {
        if (pugi::xml_node falha = ProcuraNfe(documento, "Fault"))
            return TextoDaFalha(falha);
    }
    return QStringLiteral("Erro HTTP do serviço: ") + erro.Message();
}

// The authority writes no CDATA: a section in its answer would end the reply's own one early.
void RecusaCData(pugi::xml_node documento, const char* resposta) {
    const pugi::xml_node cdata = ProcuraTipoNfe(documento, pugi::node_cdata);
    if (!cdata)
        return;
    // The service's own xMotivo explains the refusal best; without it the section's content is
    // shown, cut to 500 characters.
    QString texto = QString::fromUtf8(ProcuraNfe(documento, "xMotivo").text().get()).trimmed();
    if (texto.isEmpty())
        texto = QString::fromUtf8(cdata.value()).trimmed().left(500);
    throw Exception(
        QStringLiteral("O serviço respondeu o documento %1 com uma seção CDATA, que não é aceita: %2")
            .arg(QLatin1String(resposta), texto));
}

}  // namespace

QByteArray TrocaSoap(const QString& url, const TServicoSoap& servico, const QByteArray& documento,
                     const TCertificadoNfe& certificado, const char* resposta) {
    if (url.trimmed().isEmpty())
        throw Exception(QStringLiteral("Endereço do serviço não informado."));
    THttpRequest pedido;
    pedido.Method = QStringLiteral("POST");
    pedido.Url = url.trimmed();
    pedido.Body = Envelope(servico, documento);
    // SOAP 1.2 carries the action as a parameter of the content type, not in a SOAPAction header.
    pedido.ContentType = QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1/%2\"")
                             .arg(servico.Namespace, servico.Operacao);
    // The last segment of the namespace: one ending in "/wsdl/Abc" gives "Abc".
    pedido.Service = servico.Namespace.section(QLatin1Char('/'), -1);
    pedido.HttpsOnly = true;
    pedido.ClientCertificate = certificado.Caminho;
    pedido.ClientCertificatePassword = certificado.Senha;
    THttpResponse retorno;
    try {
        // Only the HTTP status error is translated here; other exceptions of the client pass
        // through unchanged.
        retorno = THttpClient().Execute(pedido);
    } catch (const EHTTPProtocolError& erro) {
        throw Exception(MotivoFalha(erro));
    }
    pugi::xml_document answer;
    if (!answer.load_buffer(retorno.Body.constData(), size_t(retorno.Body.size())))
        throw Exception(QStringLiteral("O serviço respondeu um texto que não é XML."));
    // A top-level node has depth 0, so 64 levels pass and a node on the 65th, text included, is
    // refused.
    if (MaisFundoQueNfe(answer, kProfundidadeMaxima))
        throw Exception(
            QStringLiteral("O serviço respondeu um documento com mais de %1 níveis, que não é lido.")
                .arg(kProfundidadeMaxima));
    const pugi::xml_node corpo = ProcuraNfe(answer, "Body");
    // Looked for whatever the status was, as a fault can also come with a success status. If Body
    // is missing, both look-ups find nothing and the call ends in the missing-document error.
    if (pugi::xml_node falha = ProcuraNfe(corpo, "Fault"))
        throw Exception(TextoDaFalha(falha));
    // Searches at any depth below Body, so result elements wrapped around the document need no
    // handling.
    pugi::xml_node documentoResposta = ProcuraNfe(corpo, resposta);
    if (!documentoResposta)
        throw Exception(QStringLiteral("O serviço não respondeu o documento ") + QLatin1String(resposta) +
                        QLatin1Char('.'));
    // Only the returned element is checked; a CDATA section elsewhere in the answer does not
    // matter.
    RecusaCData(documentoResposta, resposta);
    return Serializa(documentoResposta);
}
