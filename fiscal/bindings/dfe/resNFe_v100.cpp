/*
 * Defines the NF-e namespace text and asks for the resNFe root under it.
 */
#include "fiscal/bindings/dfe/resNFe_v100.h"

namespace resNFe_v100 {

const QString TargetNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

IXMLResNFe GetresNFe(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLResNFe>("resNFe", TargetNamespace);
}

}  // namespace resNFe_v100
