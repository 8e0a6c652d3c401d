/*
 * Turns an authority's answer into the fields of the reply, and those fields into the reply's
 * text. Reading comes first: the answer is parsed once, and each field is looked for in the
 * element that holds the request's own result, with the whole answer as a fallback for some. The
 * caller then adds what the answer cannot tell, such as the document sent, before asking for the
 * text. Missing elements give empty fields, not failures.
 */
#include "siblings/VornDmsNfeCon/uRetornoNfeCon.h"
#include "siblings/VornDmsNfeCon/uXmlNfeCon.h"

#include <pugixml.hpp>

#include <cstring>

namespace {

QString Texto(pugi::xml_node no, const char* local) {
    return QString::fromUtf8(ProcuraNfe(no, local).text().get());
}

// The direct child's text: a lot's own status, not an inner one.
QString TextoFilho(pugi::xml_node no, const char* local) {
    for (pugi::xml_node filho : no.children()) {
        if (filho.type() == pugi::node_element && std::strcmp(NomeLocalNfe(filho.name()), local) == 0)
            return QString::fromUtf8(filho.text().get());
    }
    // No deeper search follows, so a status found only further down is not mistaken for this
    // element's own.
    return {};
}

QString Elemento(const QString& tag, const QString& conteudo) {
    return QLatin1Char('<') + tag + QLatin1Char('>') + conteudo + QStringLiteral("</") + tag + QLatin1Char('>');
}

QString Escapa(QString texto) {
    // The ampersand goes first: replaced last, it would turn the "&lt;" already written for "<"
    // into "&amp;lt;".
    return texto.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// The XML goes in unescaped, so it must not hold "]]>" itself, which would close the section
// early.
QString CData(const QByteArray& xml) {
    return QStringLiteral("<![CDATA[") + QString::fromUtf8(xml) + QStringLiteral("]]>");
}

}  // namespace

QString TRetornoNfe::Texto() const {
    QString texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><VornDmNfeRet>");
    texto += Elemento(QStringLiteral("NfeStatus"), QStringLiteral("0000"));
    texto += Elemento(QStringLiteral("NfeMotivo"), Escapa(Motivo));
    texto += Elemento(QStringLiteral("NfeCStat"), Escapa(CStat));
    texto += Elemento(QStringLiteral("NfeXMotivo"), Escapa(XMotivo));
    texto += Elemento(QStringLiteral("NfeChave"), Escapa(Chave));
    texto += Elemento(QStringLiteral("NfeProtocolo"), Escapa(Protocolo));
    texto += Elemento(QStringLiteral("NfeDtHrProcessamento"), Escapa(DtHrProcessamento));
    // These two contents are already XML and go in as markup, unescaped; the caller must set the
    // flag for them to appear.
    if (Inutilizacao) {
        texto += Elemento(QStringLiteral("inutNFe"), QString::fromUtf8(InutNFe));
        texto += Elemento(QStringLiteral("retInutNFe"), QString::fromUtf8(RetInutNFe));
    }
    texto += Elemento(QStringLiteral("NfeXml"), CData(Xml));
    texto += Elemento(QStringLiteral("NfeEnv"), CData(Env));
    texto += Elemento(QStringLiteral("NfeDetalhe"), CData({}));
    return texto + QStringLiteral("</VornDmNfeRet>");
}

TRetornoNfe RetornoDaResposta(const QByteArray& resposta, const char* resultado) {
    TRetornoNfe retorno;
    retorno.Xml = resposta;
    pugi::xml_document doc;
    doc.load_buffer(resposta.constData(), size_t(resposta.size()));
    const pugi::xml_node raiz = doc.document_element();
    // Without a result name, or when the answer lacks that element, the root is read instead. A
    // lot refused before its events are handled thus reports the lot's own status.
    pugi::xml_node origem = resultado ? ProcuraNfe(raiz, resultado) : pugi::xml_node();
    if (!origem)
        origem = raiz;
    retorno.CStat = TextoFilho(origem, "cStat");
    retorno.XMotivo = TextoFilho(origem, "xMotivo");
    retorno.Chave = Texto(raiz, "chNFe");
    // The result's own protocol wins; the search of the whole answer only fills a gap.
    retorno.Protocolo = Texto(origem, "nProt");
    if (retorno.Protocolo.isEmpty())
        retorno.Protocolo = Texto(raiz, "nProt");
    // The list is an order of preference, and each name is tried in the result and then in the
    // whole answer before the next. An answer with both dhRegEvento and dhResp gives the former;
    // one with dhResp alone gives that.
    for (const char* momento : {"dhRegEvento", "dhRecbto", "dhResp"}) {
        retorno.DtHrProcessamento = Texto(origem, momento);
        if (retorno.DtHrProcessamento.isEmpty())
            retorno.DtHrProcessamento = Texto(raiz, momento);
        if (!retorno.DtHrProcessamento.isEmpty())
            break;
    }
    return retorno;
}
