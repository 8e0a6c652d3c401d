/*
 * Gives typed access to a distribution answer by binding its document element, matched by tag and
 * NF-e namespace.
 */
#include "fiscal/bindings/dfe/retDistDFeInt_v100.h"

namespace retDistDFeInt_v100 {

const QString TargetNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

IXMLRetDistDFeInt GetretDistDFeInt(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLRetDistDFeInt>("retDistDFeInt", TargetNamespace);
}

}  // namespace retDistDFeInt_v100
