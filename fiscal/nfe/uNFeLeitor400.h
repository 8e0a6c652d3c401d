#pragma once
// The reader of NF-e layout 4.00: binds the loaded document and fills the model group by group.
// Values convert by the layout's own notation, never by the process-wide settings.

struct TNFeCarregado;
class TNotaFiscalEletronica;

// Fills Nota from a loaded 4.00 document; raises (Exception) on an error of the binding or a bad
// indProc, leaving in Nota what was read before.
void LeNFe400(const TNFeCarregado& Carga, TNotaFiscalEletronica& Nota);
