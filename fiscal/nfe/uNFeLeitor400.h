#pragma once
// The reader of NF-e layout 4.00: prepares the text, binds it as nfeProc and fills the document
// group by group. Values convert by the layout's own notation, never by the process-wide settings.

#include <QString>

class TNotaFiscalEletronica;

// Fills Nota from a 4.00 text; raises (Exception) on a text that does not parse or bind, or on a bad
// indProc, leaving in Nota what was read before.
void LeNFe400(const QString& Xml, TNotaFiscalEletronica& Nota);
