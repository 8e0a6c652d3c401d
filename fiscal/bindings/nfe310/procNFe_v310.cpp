/*
 * Opens or starts a layout 3.10 document at nfeProc or at a bare NFe; each New function passes a
 * fresh document to its Get function.
 */
#include "fiscal/bindings/nfe310/procNFe_v310.h"

namespace procNFe_v310 {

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

}  // namespace procNFe_v310
