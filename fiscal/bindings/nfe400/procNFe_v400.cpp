/*
 * Opens or creates the two NF-e roots; each New function hands a fresh document to its Get twin,
 * so opening and creating share one tag and one namespace.
 */
#include "fiscal/bindings/nfe400/procNFe_v400.h"

namespace procNFe_v400 {

const QString TargetNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

IXMLTNfeProc GetnfeProc(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLTNfeProc>("nfeProc", TargetNamespace);
}

IXMLTNFe Getnfe(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLTNFe>("NFe", TargetNamespace);
}

IXMLTNfeProc NewnfeProc() {
    return GetnfeProc(NewXMLDocument(QStringLiteral("1.0")));
}

IXMLTNFe Newnfe() {
    return Getnfe(NewXMLDocument(QStringLiteral("1.0")));
}

}  // namespace procNFe_v400
