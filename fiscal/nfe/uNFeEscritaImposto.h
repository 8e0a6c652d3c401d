#pragma once
// The tax part of one item of the NF-e writer: the service or goods decision, the ICMS group of the
// issuer's regime (CST or CSOSN), IPI, II, PIS, PISST, COFINS, COFINSST, ISSQN (written whole, in schema
// order) and the destination-state ICMS, each written under det/imposto in the schema order of its layout.
//
// The writer calls it once per item, after prod and before the item tail. The model is only read.
// Elements the writer has already set (ide, emit, dest) are read back through nfeProc. A value that
// cannot be written (an ICMS or IPI code without a group in the layout, a mode of the ST base the
// layout has no code for, import duty on a service item) raises Exception with its text; the writer
// turns that into its error text.

#include "fiscal/bindings/nfe200/procNFe_v200.h"
#include "fiscal/bindings/nfe310/procNFe_v310.h"
#include "fiscal/bindings/nfe400/procNFe_v400.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace NFeEscritaImposto {

void GeraImposto(const procNFe_v400::IXMLTNfeProc& nfeProc, procNFe_v400::IXMLDet& det,
                 const TNotaFiscalEletronica& nota, const TProduto& produto);
void GeraImposto(const procNFe_v310::IXMLTNfeProc& nfeProc, procNFe_v310::IXMLDet& det,
                 const TNotaFiscalEletronica& nota, const TProduto& produto);
void GeraImposto(const procNFe_v200::IXMLTNfeProc& nfeProc, procNFe_v200::IXMLDet& det,
                 const TNotaFiscalEletronica& nota, const TProduto& produto);

}  // namespace NFeEscritaImposto
