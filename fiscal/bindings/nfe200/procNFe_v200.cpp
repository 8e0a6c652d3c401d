#include "fiscal/bindings/nfe200/procNFe_v200.h"

#include "platform/text/TextUtils.h"

namespace procNFe_v200 {

const QString TargetNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString SignatureNamespace = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");

bool IsBlank(const QString& value) {
    return Trim(value).isEmpty();
}

TXMLSignatureType SignatureOf(const TXMLNode& parent) {
    const IXMLDocument& document = parent.OwnerDocument();
    for (pugi::xml_node child = parent.DOMNode().first_child(); child; child = child.next_sibling()) {
        const TXMLNode node(child, nullptr);
        if (child.type() == pugi::node_element && node.LocalName() == QLatin1String("Signature") &&
            node.NamespaceURI().compare(SignatureNamespace, Qt::CaseInsensitive) == 0) {
            return TXMLSignatureType(child, document);
        }
    }
    if (document && !document->CreatesOnRead()) {
        return TXMLSignatureType(pugi::xml_node(), document);
    }
    pugi::xml_node created = parent.DOMNode().append_child("Signature");
    created.append_attribute("xmlns").set_value(SignatureNamespace.toUtf8().constData());
    if (document) {
        document->ElementsChanged();
    }
    return TXMLSignatureType(created, document);
}

IXMLTNfeProc GetnfeProc(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLTNfeProc>("nfeProc", TargetNamespace);
}

IXMLTNFe GetNFe(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLTNFe>("NFe", TargetNamespace);
}

IXMLTNfeProc NewnfeProc() {
    return GetnfeProc(NewXMLDocument(QStringLiteral("1.0")));
}

IXMLTNFe NewNFe() {
    return GetNFe(NewXMLDocument(QStringLiteral("1.0")));
}

}  // namespace procNFe_v200
