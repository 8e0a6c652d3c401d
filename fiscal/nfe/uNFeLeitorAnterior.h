#pragma once
// The readers of NF-e layouts 2.00 and 3.10: one reading over either binding, with the few points
// where the layouts differ. Values convert by the layout's own notation, never by the process-wide
// settings.

struct TNFeCarregado;
class TNotaFiscalEletronica;

// Fill Nota from a loaded document of that layout; raise (Exception) on an error of the binding,
// leaving in Nota what was read before.
void LeNFe200(const TNFeCarregado& Carga, TNotaFiscalEletronica& Nota);
void LeNFe310(const TNFeCarregado& Carga, TNotaFiscalEletronica& Nota);
