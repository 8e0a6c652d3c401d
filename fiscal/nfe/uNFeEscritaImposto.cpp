// Replaced by the tax groups.
#include "fiscal/nfe/uNFeEscritaImposto.h"

namespace NFeEscritaImposto {

void GeraImposto(const procNFe_v400::IXMLTNfeProc&, procNFe_v400::IXMLDet&, const TNotaFiscalEletronica&,
                 const TProduto&) {}
void GeraImposto(const procNFe_v310::IXMLTNfeProc&, procNFe_v310::IXMLDet&, const TNotaFiscalEletronica&,
                 const TProduto&) {}
void GeraImposto(const procNFe_v200::IXMLTNfeProc&, procNFe_v200::IXMLDet&, const TNotaFiscalEletronica&,
                 const TProduto&) {}

}  // namespace NFeEscritaImposto
