#pragma once
// Data binding of the CT-e distribution answer retDistDFeInt (layout 1.00), CT-e namespace.
// Accessor convention: platform/xml/XMLBinding.h. The NF-e twin is retDistDFeInt_v100.h.
//
//   IXMLRetDistDFeInt ret = retDistCTeInt_v100::GetretDistDFeInt(document);
//   for (int i = 0; i < ret.Get_loteDistDFeInt().Count(); ++i) ret.Get_loteDistDFeInt().Get_docZip(i).Get_NSU();

#include "fiscal/bindings/dfe/retDistDFeInt_v100.h"

namespace retDistCTeInt_v100 {

XML_ELEMENT(TXMLRetDistDFeInt_loteDistDFeInt_docZip, IXMLRetDistDFeInt_loteDistDFeInt_docZip, DFE100_DocZip)
XML_COLLECTION_ELEMENT(TXMLRetDistDFeInt_loteDistDFeInt, IXMLRetDistDFeInt_loteDistDFeInt, docZip,
                       TXMLRetDistDFeInt_loteDistDFeInt_docZip)
XML_ELEMENT(TXMLRetDistDFeInt, IXMLRetDistDFeInt, DFE100_RetDistDFeInt)

extern const QString TargetNamespace;

// Binds the document element retDistDFeInt of the CT-e namespace of a caller's loaded document.
IXMLRetDistDFeInt GetretDistDFeInt(const IXMLDocument& document);

}  // namespace retDistCTeInt_v100
