#pragma once
// Data binding of the NF-e distribution answer retDistDFeInt (layout 1.00), NF-e namespace.
// Accessor convention: platform/xml/XMLBinding.h. The CT-e twin is retDistCTeInt_v100.h.
//
//   IXMLRetDistDFeInt ret = retDistDFeInt_v100::GetretDistDFeInt(document);
//   for (int i = 0; i < ret.Get_loteDistDFeInt().Count(); ++i) ret.Get_loteDistDFeInt().Get_docZip(i).Get_NSU();

#include "platform/xml/XMLBinding.h"

#define DFE100_RetDistDFeInt(A, T, C, L)                                                                   \
    A(versao) T(tpAmb) T(verAplic) T(cStat) T(xMotivo) T(dhResp) T(ultNSU) T(maxNSU)                       \
    C(loteDistDFeInt, TXMLRetDistDFeInt_loteDistDFeInt)
// The content of docZip is the node's own text (Base64 of the gzip of the document).
#define DFE100_DocZip(A, T, C, L) A(NSU) A(schema)

namespace retDistDFeInt_v100 {

XML_ELEMENT(TXMLRetDistDFeInt_loteDistDFeInt_docZip, IXMLRetDistDFeInt_loteDistDFeInt_docZip, DFE100_DocZip)
XML_COLLECTION_ELEMENT(TXMLRetDistDFeInt_loteDistDFeInt, IXMLRetDistDFeInt_loteDistDFeInt, docZip,
                       TXMLRetDistDFeInt_loteDistDFeInt_docZip)
XML_ELEMENT(TXMLRetDistDFeInt, IXMLRetDistDFeInt, DFE100_RetDistDFeInt)

extern const QString TargetNamespace;

// Binds the document element retDistDFeInt of the NF-e namespace of a caller's loaded document.
IXMLRetDistDFeInt GetretDistDFeInt(const IXMLDocument& document);

}  // namespace retDistDFeInt_v100
