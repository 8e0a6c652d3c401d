/*
 * Supplies the CT-e namespace text and the entry point that returns the typed cteProc root.
 */
#include "fiscal/bindings/cte300/procCTe_v300.h"

namespace procCTe_v300 {

const QString TargetNamespace = QStringLiteral("http://www.portalfiscal.inf.br/cte");

IXMLCteProc GetcteProc(const IXMLDocument& document) {
    return document->GetDocBinding<TXMLCteProc>("cteProc", TargetNamespace);
}

}  // namespace procCTe_v300
