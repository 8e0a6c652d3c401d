/*
 * Checks a request as the test authority would: it looks for edit characters, picks the schema for
 * the request document, validates against it and verifies the XML signatures. The tree walk in
 * Proximo serves both the search by name and the collection of signatures. Parsed schemas and the
 * xmlsec setup are shared by the whole process and guarded for use from several threads, while
 * validators, key managers and signature contexts are made anew for each check. Findings come back
 * as text or as counts in the request record; a schema that cannot be loaded or an xmlsec that
 * cannot start throws instead.
 */
#include "ConferenciaAutoridade.h"

#include <libxml/xmlschemas.h>
#include <xmlsec/app.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <QHash>
#include <QRegularExpression>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "AutoridadeNfeLoopback.h"

namespace {

// Compares the local name only, so an element matches whatever its namespace or prefix.
bool Nome(const xmlNode* no, const char* nome) {
    return no && no->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0;
}

// The next node in document order without recursion: first child, else the next sibling of the
// node or of its nearest ancestor that has one. The climb stops at raiz, so the walk never leaves
// its subtree. If a holds b and d, and b holds c, the walk from a gives b, c, d and then null.
xmlNode* Proximo(xmlNode* no, xmlNode* raiz) {
    if (no->children)
        return no->children;
    for (; no && no != raiz; no = no->parent) {
        if (no->next)
            return no->next;
    }
    return nullptr;
}

// Each schema is parsed once per process; validation contexts share it.
xmlSchema* Esquema(const QString& arquivo) {
    static std::mutex mutex;
    using TEsquema = std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>;
    static std::map<QString, TEsquema> carregados;
    // Held while parsing too, so two threads asking for the same schema do not both load it. The
    // map keeps ownership: callers must not free the returned pointer.
    std::lock_guard<std::mutex> trava(mutex);
    auto achado = carregados.find(arquivo);
    if (achado != carregados.end())
        return achado->second.get();
    const QByteArray caminho = (QStringLiteral(ESQUEMAS_NFE_DIR "/") + arquivo).toLocal8Bit();
    xmlSchemaParserCtxt* leitor = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchema* esquema = leitor ? xmlSchemaParse(leitor) : nullptr;
    xmlSchemaFreeParserCtxt(leitor);
    // Thrown before anything is stored, so a failed schema is tried again on the next request.
    if (!esquema)
        throw std::runtime_error("stand-in authority: schema " + arquivo.toStdString());
    carregados.emplace(arquivo, TEsquema(esquema, xmlSchemaFree));
    return esquema;
}

void JuntaErro(void* destino, const xmlError* erro) {
    auto* texto = static_cast<QString*>(destino);
    *texto += QString::fromUtf8(erro->message).trimmed() + QLatin1Char(' ');
}

// xmlsec may already be set up by the connector in this process: then it is used as it is.
void IniciaXmlSec() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        // The list having an id shows that xmlsec's core is set up, and finding RSA-SHA1 shows
        // that the crypto layer has registered its transforms. Both are needed to skip the setup.
        if (xmlSecTransformIdsGet()->id != nullptr &&
            xmlSecTransformIdListFindByHref(xmlSecTransformIdsGet(), BAD_CAST xmlSecHrefRsaSha1,
                                            xmlSecTransformUsageAny) != xmlSecTransformIdUnknown)
            return;
        // If this throws, call_once leaves its flag unset and the next request tries the setup
        // again.
        if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            throw std::runtime_error("stand-in authority: xmlsec");
    });
}

// Takes the element just before the Signature as the signed one; with none there, the signature
// counts as invalid. An authority certificate that cannot be loaded also gives false.
bool AssinaturaValida(xmlDoc* documento, xmlNode* assinatura, const QString& autoridade) {
    xmlNode* assinado = xmlPreviousElementSibling(assinatura);
    if (!assinado)
        return false;
    // Without a DTD, libxml2 does not know that Id is an identifier, and a reference such as
    // #ID110111... would find nothing. It is registered only if the document does not hold that
    // value yet.
    if (xmlAttr* id = xmlHasProp(assinado, BAD_CAST "Id")) {
        std::unique_ptr<xmlChar, decltype(xmlFree)> valor(xmlGetProp(assinado, BAD_CAST "Id"), xmlFree);
        if (!xmlGetID(documento, valor.get()))
            xmlAddID(nullptr, documento, valor.get(), id);
    }
    std::unique_ptr<xmlSecKeysMngr, decltype(&xmlSecKeysMngrDestroy)> chaves(xmlSecKeysMngrCreate(),
                                                                             xmlSecKeysMngrDestroy);
    const QByteArray ac = autoridade.toLocal8Bit();
    // The test authority is the trusted root loaded here, which the signer's certificate has to
    // chain to.
    if (!chaves || xmlSecCryptoAppDefaultKeysMngrInit(chaves.get()) < 0 ||
        xmlSecCryptoAppKeysMngrCertLoad(chaves.get(), ac.constData(), xmlSecKeyDataFormatPem,
                                        xmlSecKeyDataTypeTrusted) < 0)
        return false;
    std::unique_ptr<xmlSecDSigCtx, decltype(&xmlSecDSigCtxDestroy)> contexto(
        xmlSecDSigCtxCreate(chaves.get()), xmlSecDSigCtxDestroy);
    // A non-negative return only says that the verification ran; whether the signature matched is
    // in status.
    return contexto && xmlSecDSigCtxVerify(contexto.get(), assinatura) >= 0 &&
           contexto->status == xmlSecDSigStatusSucceeded;
}

}  // namespace

xmlNode* Procura(xmlNode* raiz, const char* nome) {
    for (xmlNode* no = raiz; no; no = Proximo(no, raiz)) {
        if (Nome(no, nome))
            return no;
    }
    return nullptr;
}

std::string Texto(xmlNode* no) {
    if (!no)
        return {};
    std::unique_ptr<xmlChar, decltype(xmlFree)> conteudo(xmlNodeGetContent(no), xmlFree);
    return conteudo ? reinterpret_cast<const char*>(conteudo.get()) : "";
}

bool TemCaracteresDeEdicao(const std::string& mensagem) {
    static const QRegularExpression entreTags(QStringLiteral(">\\s+<"));
    // Line breaks are refused even inside a text, while spaces and tabs count only when nothing
    // else stands between two tags. The spaces within a sentence in xJust therefore pass.
    const QString texto = QString::fromStdString(mensagem);
    return texto.contains(QLatin1Char('\n')) || texto.contains(QLatin1Char('\r')) ||
           texto.contains(entreTags);
}

// Needs a non-null element. A document name outside the table gives an empty string.
QString EsquemaDoPedido(xmlNode* documento) {
    static const QHash<QString, QString> porDocumento = {{"consStatServ", "consStatServ_v4.00.xsd"},
                                                         {"consSitNFe", "consSitNFe_v4.00.xsd"},
                                                         {"inutNFe", "inutNFe_v4.00.xsd"},
                                                         {"distDFeInt", "distDFeInt_v1.01.xsd"}};
    static const QHash<QString, QString> porEvento = {
        {"110110", "envCCe_v1.00.xsd"},         {"110111", "envEventoCancNFe_v1.00.xsd"},
        {"110140", "envEPEC_v1.00.xsd"},        {"110150", "envEventoAtorInteressado_v1.00.xsd"},
        {"110750", "envEventoEConf_v1.00.xsd"}, {"110751", "envEventoCancEConf_v1.00.xsd"},
        {"210200", "envConfRecebto_v1.00.xsd"}, {"210210", "envConfRecebto_v1.00.xsd"},
        {"210220", "envConfRecebto_v1.00.xsd"}, {"210240", "envConfRecebto_v1.00.xsd"}};
    const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(documento->name));
    if (nome != QLatin1String("envEvento"))
        return porDocumento.value(nome);
    // The first tpEvento in the lot decides for the whole lot: 110111 gives the cancellation
    // schema, and a type that is missing or not listed falls back to the generic event schema.
    const QString tipo = QString::fromStdString(Texto(Procura(documento, "tpEvento")));
    return porEvento.value(tipo, QStringLiteral("envEvento_v1.00.xsd"));
}

QString ValidaNoEsquema(xmlDoc* documento, const QString& esquema) {
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validador(
        xmlSchemaNewValidCtxt(Esquema(esquema)), xmlSchemaFreeValidCtxt);
    QString erros;
    xmlSchemaSetValidStructuredErrors(validador.get(), reinterpret_cast<xmlStructuredErrorFunc>(JuntaErro),
                                      &erros);
    const int resultado = xmlSchemaValidateDoc(validador.get(), documento);
    // A validator that fails without reporting a message still has to leave a text, since callers
    // read an empty result as valid.
    if (resultado != 0 && erros.isEmpty())
        erros = QStringLiteral("inválido (%1)").arg(resultado);
    return erros.trimmed();
}

// Adds to the counters in pedido without resetting them, so it expects a fresh record.
void VerificaAssinaturas(xmlDoc* documento, const QString& autoridade, TPedidoRecebido& pedido) {
    xmlNode* raiz = xmlDocGetRootElement(documento);
    std::vector<xmlNode*> assinaturas;
    for (xmlNode* no = raiz; no; no = Proximo(no, raiz)) {
        if (Nome(no, "Signature"))
            assinaturas.push_back(no);
        if (Nome(no, "X509Certificate"))
            ++pedido.Certificados;
    }
    // A request without signatures, such as a status query, never sets up xmlsec.
    if (!assinaturas.empty())
        IniciaXmlSec();
    for (xmlNode* assinatura : assinaturas) {
        ++pedido.Assinaturas;
        if (AssinaturaValida(documento, assinatura, autoridade))
            ++pedido.AssinaturasValidas;
    }
}
