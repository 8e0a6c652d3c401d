#include "siblings/VornDmsNfeCon/uAssinaturaNfeCon.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text/Exceptions.h"

namespace {

// xmlsec writes its errors to stderr unless told otherwise; the reason goes into the exception.
void SemEco(const char*, int, const char*, const char*, const char*, int, const char*) {}

// xmlsec and its crypto engine are set up once per process and never torn down: the library
// stays loaded until the program ends.
void IniciaXmlSec() {
    static std::once_flag uma;
    static bool pronto = false;
    std::call_once(uma, [] {
        xmlInitParser();
        xmlSecErrorsSetCallback(SemEco);
        // Base64 values in one line: the authority refuses line breaks inside them.
        xmlSecBase64SetDefaultLineSize(0);
        pronto = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecCryptoAppInit(nullptr) >= 0 &&
                 xmlSecCryptoInit() >= 0;
    });
    if (!pronto)
        throw Exception(QStringLiteral("Não foi possível iniciar a assinatura digital (xmlsec)."));
}

struct TLiberaDoc {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TLiberaChave {
    void operator()(xmlSecKey* chave) const { xmlSecKeyDestroy(chave); }
};
struct TLiberaContexto {
    void operator()(xmlSecDSigCtx* contexto) const { xmlSecDSigCtxDestroy(contexto); }
};

// The node after `no` in document order below `raiz`; null past the end. Walks are loops: the
// caller's document chooses its depth.
xmlNode* Proximo(xmlNode* no, xmlNode* raiz) {
    if (no->children)
        return no->children;
    for (; no && no != raiz; no = no->parent) {
        if (no->next)
            return no->next;
    }
    return nullptr;
}

void Coleta(xmlNode* raiz, const char* elemento, std::vector<xmlNode*>& alvos) {
    for (xmlNode* no = raiz; no; no = Proximo(no, raiz)) {
        if (no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST elemento) &&
            xmlHasProp(no, BAD_CAST "Id"))
            alvos.push_back(no);
    }
}

// Removes every text of blanks and line breaks beside an element below the node: the authority
// refuses them between tags (edit characters). A value of blanks alone stays what it is.
void RetiraEspacosEntreTags(xmlNode* raiz) {
    std::vector<xmlNode*> brancos;
    for (xmlNode* no = raiz; no; no = Proximo(no, raiz)) {
        if (no->type == XML_TEXT_NODE && xmlIsBlankNode(no) && (no->prev || no->next))
            brancos.push_back(no);
    }
    for (xmlNode* no : brancos) {
        xmlUnlinkNode(no);
        xmlFreeNode(no);
    }
}

// KeyInfo with the signer's certificate alone, in one line. It is outside what the signature
// covers, so it is written after signing.
void GravaCertificado(xmlNode* assinatura, const QByteArray& certificado) {
    xmlNs* ns = assinatura->ns;
    xmlNode* keyInfo = xmlNewChild(assinatura, ns, BAD_CAST "KeyInfo", nullptr);
    xmlNode* x509Data = xmlNewChild(keyInfo, ns, BAD_CAST "X509Data", nullptr);
    xmlNewTextChild(x509Data, ns, BAD_CAST "X509Certificate", BAD_CAST certificado.toBase64().constData());
}

// The signature value without the breaks xmlsec may put around it.
void CompactaValor(xmlNode* assinatura) {
    for (xmlNode* no = assinatura->children; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE || !xmlStrEqual(no->name, BAD_CAST "SignatureValue"))
            continue;
        std::unique_ptr<xmlChar, decltype(xmlFree)> valor(xmlNodeGetContent(no), xmlFree);
        const QByteArray limpo =
            QByteArray(reinterpret_cast<const char*>(valor.get())).simplified().replace(' ', "");
        xmlNodeSetContent(no, BAD_CAST limpo.constData());
    }
}

void Assina(xmlDoc* doc, xmlNode* alvo, xmlSecKey* chave, const QByteArray& certificado) {
    xmlAttr* atributo = xmlHasProp(alvo, BAD_CAST "Id");
    std::unique_ptr<xmlChar, decltype(xmlFree)> id(xmlGetProp(alvo, BAD_CAST "Id"), xmlFree);
    if (xmlGetID(doc, id.get()) == nullptr)
        xmlAddID(nullptr, doc, id.get(), atributo);
    xmlNode* assinatura =
        xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (!assinatura)
        throw Exception(QStringLiteral("Falha ao montar a assinatura digital."));
    xmlAddNextSibling(alvo, assinatura);
    const QByteArray uri = "#" + QByteArray(reinterpret_cast<const char*>(id.get()));
    xmlNode* referencia = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                          BAD_CAST uri.constData(), nullptr);
    if (!referencia || !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId))
        throw Exception(QStringLiteral("Falha ao montar a assinatura digital."));
    RetiraEspacosEntreTags(assinatura);
    std::unique_ptr<xmlSecDSigCtx, TLiberaContexto> contexto(xmlSecDSigCtxCreate(nullptr));
    if (!contexto)
        throw Exception(QStringLiteral("Falha ao montar a assinatura digital."));
    contexto->signKey = xmlSecKeyDuplicate(chave);
    if (!contexto->signKey || xmlSecDSigCtxSign(contexto.get(), assinatura) < 0)
        throw Exception(QStringLiteral("Falha ao assinar o documento com o certificado digital."));
    CompactaValor(assinatura);
    GravaCertificado(assinatura, certificado);
}

}  // namespace

QByteArray AssinaElementos(const QByteArray& documento, const char* elemento, const TCertificadoNfe& certificado) {
    IniciaXmlSec();
    std::unique_ptr<xmlDoc, TLiberaDoc> doc(
        xmlReadMemory(documento.constData(), int(documento.size()), "envio.xml", "UTF-8", XML_PARSE_NONET));
    if (!doc || !xmlDocGetRootElement(doc.get()))
        throw Exception(QStringLiteral("O documento a assinar não é um XML válido."));
    RetiraEspacosEntreTags(xmlDocGetRootElement(doc.get()));
    std::vector<xmlNode*> alvos;
    Coleta(xmlDocGetRootElement(doc.get()), elemento, alvos);
    if (alvos.empty())
        throw Exception(QStringLiteral("O documento não tem o elemento ") + QLatin1String(elemento) +
                        QStringLiteral(" com Id a assinar."));
    const QByteArray caminho = certificado.Caminho.toLocal8Bit();
    const QByteArray senha = certificado.Senha.toUtf8();
    std::unique_ptr<xmlSecKey, TLiberaChave> chave(
        xmlSecCryptoAppKeyLoad(caminho.constData(), xmlSecKeyDataFormatPkcs12, senha.constData(), nullptr, nullptr));
    if (!chave)
        throw Exception(QStringLiteral("Não foi possível ler a chave do certificado digital."));
    const QByteArray signatario = CertificadoDoSignatario(certificado);
    for (xmlNode* alvo : alvos)
        Assina(doc.get(), alvo, chave.get(), signatario);
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> saida(xmlBufferCreate(), xmlBufferFree);
    xmlNodeDump(saida.get(), doc.get(), xmlDocGetRootElement(doc.get()), 0, 0);
    return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(saida.get())), xmlBufferLength(saida.get()));
}
