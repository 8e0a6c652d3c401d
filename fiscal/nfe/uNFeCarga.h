#pragma once
// Loading an NF-e text for the readers: one parse of the whole text, then the document's own
// elements found by name and namespace, whatever the order, quoting or spacing of their attributes.

#include <QByteArray>
#include <QString>

#include "platform/xml/XMLDoc.h"
#include "platform/xml/XMLReadTree.h"

struct TNFeCarregado {
    IXMLDocument Documento;
    pugi::xml_node NfeProc;  // empty for a bare NFe
    pugi::xml_node NFe;
    QString Versao;  // versao of infNFe, or of nfeProc when infNFe has none
};

// Removes every CR LF followed by a blank, with that one blank (a value the readers have always
// stored that way), in one pass.
void RemoveQuebrasComBranco(QByteArray& texto);

// Parses the UTF-8 text (a byte-order mark allowed; RemoveQuebrasComBranco already applied) and finds
// the first nfeProc or NFe element of the NF-e namespace, at any depth (inside a B2B wrapper too).
// Raises (Exception) on a text that does not parse, one without such an element, or an NFe without
// infNFe and its Id.
TNFeCarregado CarregaNFe(QByteArray utf8);

// An invoice of layout 4.00 in a read tree, its elements found as CarregaNFe finds them.
struct TNFe400Carregado {
    TXMLReadTree Arvore;
    const TXMLReadElement* NfeProc = nullptr;  // null for a bare NFe
    const TXMLReadElement* NFe = nullptr;
    const TXMLReadElement* InfNFe = nullptr;
};

// Reads the text (as CarregaNFe takes it) into the tree when the tokenizer takes it and it holds an
// invoice of layout 4.00; false, with nothing kept, leaves the text to CarregaNFe, which reads any
// other text as before.
bool CarregaNFe400(const QByteArray& utf8, TNFe400Carregado& nfe);
// The same invoice from a document that CarregaNFe loaded, as 4.00.
void CopiaNFe400(const TNFeCarregado& carga, TNFe400Carregado& nfe);

// The access key from the Id of infNFe: the 44 digits after whatever prefix; empty when the Id does
// not hold exactly that, so that the document builds its own key.
QString ChaveDoId(const QString& id);
