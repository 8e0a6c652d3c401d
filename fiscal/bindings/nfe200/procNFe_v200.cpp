/*
 * Opens a layout 2.00 document at either root and supplies the blank test used by that layout's
 * setters.
 */
#include "fiscal/bindings/nfe200/procNFe_v200.h"

#include "platform/text/TextUtils.h"

namespace procNFe_v200 {

const QString TargetNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

bool IsBlank(const QString& value) {
    return Trim(value).isEmpty();
}

IXMLTNfeProc GetnfeProc(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLTNfeProc>("nfeProc", TargetNamespace);
}

IXMLTNFe GetNFe(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLTNFe>("NFe", TargetNamespace);
}

// NewXMLDocument receives no tag, so the root element comes from the binding in GetnfeProc.
IXMLTNfeProc NewnfeProc() {
    return GetnfeProc(NewXMLDocument(QStringLiteral("1.0")));
}

IXMLTNFe NewNFe() {
    return GetNFe(NewXMLDocument(QStringLiteral("1.0")));
}

}  // namespace procNFe_v200
