#include "siblings/VornDmsNfeCon/uAssinaturaNfeCon.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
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

void Coleta(xmlNode* no, const char* elemento, std::vector<xmlNode*>& alvos) {
    for (xmlNode* filho = no; filho; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(filho->name, BAD_CAST elemento) && xmlHasProp(filho, BAD_CAST "Id"))
            alvos.push_back(filho);
        Coleta(filho->children, elemento, alvos);
    }
}

void Assina(xmlDoc* doc, xmlNode* alvo, xmlSecKey* chave) {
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
    xmlNode* x509 = referencia ? xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr))
                               : nullptr;
    if (!x509 || !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId) ||
        !xmlSecTmplX509DataAddCertificate(x509))
        throw Exception(QStringLiteral("Falha ao montar a assinatura digital."));
    std::unique_ptr<xmlSecDSigCtx, TLiberaContexto> contexto(xmlSecDSigCtxCreate(nullptr));
    if (!contexto)
        throw Exception(QStringLiteral("Falha ao montar a assinatura digital."));
    contexto->signKey = xmlSecKeyDuplicate(chave);
    if (!contexto->signKey || xmlSecDSigCtxSign(contexto.get(), assinatura) < 0)
        throw Exception(QStringLiteral("Falha ao assinar o documento com o certificado digital."));
}

}  // namespace

QByteArray AssinaElementos(const QByteArray& documento, const char* elemento, const TCertificadoNfe& certificado) {
    IniciaXmlSec();
    std::unique_ptr<xmlDoc, TLiberaDoc> doc(
        xmlReadMemory(documento.constData(), int(documento.size()), "envio.xml", "UTF-8", XML_PARSE_NONET));
    if (!doc || !xmlDocGetRootElement(doc.get()))
        throw Exception(QStringLiteral("O documento a assinar não é um XML válido."));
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
    for (xmlNode* alvo : alvos)
        Assina(doc.get(), alvo, chave.get());
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> saida(xmlBufferCreate(), xmlBufferFree);
    xmlNodeDump(saida.get(), doc.get(), xmlDocGetRootElement(doc.get()), 0, 0);
    return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(saida.get())), xmlBufferLength(saida.get()));
}
