/*
 * Pairs the root tag retDistDFeInt with the CT-e namespace, so binding asks for both together.
 */
#include "fiscal/bindings/dfe/retDistCTeInt_v100.h"

namespace retDistCTeInt_v100 {

const QString TargetNamespace = QStringLiteral("http://www.portalfiscal.inf.br/cte");

IXMLRetDistDFeInt GetretDistDFeInt(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLRetDistDFeInt>("retDistDFeInt", TargetNamespace);
}

}  // namespace retDistCTeInt_v100
