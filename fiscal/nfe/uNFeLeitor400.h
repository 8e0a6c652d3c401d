#pragma once
// The reader of NF-e layout 4.00: walks the loaded tree and fills the model group by group.
// Values convert by the layout's own notation, never by the process-wide settings.

struct TNFe400Carregado;
class TNotaFiscalEletronica;

// Fills Nota from a loaded 4.00 invoice; raises (Exception) on an element that does not hold a
// single text or a bad indProc, leaving in Nota what was read before.
void LeNFe400(const TNFe400Carregado& Carga, TNotaFiscalEletronica& Nota);
