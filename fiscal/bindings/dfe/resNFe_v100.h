#pragma once
// Data binding of the NF-e summary resNFe (layout 1.00) that the distribution service delivers
// when the full document is not available. Accessor convention: platform/xml/XMLBinding.h.

#include "platform/xml/XMLBinding.h"

#define RES100_ResNFe(A, T, C, L)                                                                          \
    A(versao) T(chNFe) T(CNPJ) T(CPF) T(xNome) T(IE) T(dhEmi) T(tpNF) T(vNF) T(digVal) T(dhRecbto) T(nProt) \
    T(cSitNFe)

namespace resNFe_v100 {

XML_ELEMENT(TXMLResNFe, IXMLResNFe, RES100_ResNFe)

extern const QString TargetNamespace;

// Binds the document element resNFe of the NF-e namespace of a caller's loaded document.
IXMLResNFe GetresNFe(const IXMLDocument& document);

}  // namespace resNFe_v100
