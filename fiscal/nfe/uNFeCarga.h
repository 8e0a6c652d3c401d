#pragma once
// Loading an NF-e text for the readers: one parse of the whole text, then the document's own
// elements found by name and namespace, whatever the order, quoting or spacing of their attributes.

#include <QByteArray>
#include <QString>

#include "platform/xml/XMLDoc.h"

struct TNFeCarregado {
    IXMLDocument Documento;
    pugi::xml_node NfeProc;  // empty for a bare NFe
    pugi::xml_node NFe;
    QString Versao;  // versao of infNFe, or of nfeProc when infNFe has none
};

// Removes every CR LF followed by a blank, with that one blank (a value the readers have always
// stored that way), in one pass.
void RemoveQuebrasComBranco(QByteArray& texto);

// Parses the UTF-8 text (a byte-order mark allowed) and finds the first nfeProc or NFe element of
// the NF-e namespace, at any depth (inside a B2B wrapper too). Raises (Exception) on a text that does
// not parse, one without such an element, or an NFe without infNFe and its Id.
TNFeCarregado CarregaNFe(QByteArray utf8);

// The access key from the Id of infNFe: the 44 digits after whatever prefix; empty when the Id does
// not hold exactly that, so that the document builds its own key.
QString ChaveDoId(const QString& id);
