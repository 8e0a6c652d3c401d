#pragma once
// What the stand-in authority checks in a request before it answers, as the real one does: edit
// characters, the official schema of the request, and each XML signature (xmlsec, the signer's
// certificate chained to the test authority).

#include <libxml/tree.h>

#include <QString>
#include <string>

struct TPedidoRecebido;

// The first element of that name at or below the node, in document order; null when there is none.
xmlNode* Procura(xmlNode* raiz, const char* nome);
// The node's text content; empty for a null node.
std::string Texto(xmlNode* no);

// Blanks or line breaks between tags, or a line break anywhere in the message (rejection 588).
bool TemCaracteresDeEdicao(const std::string& mensagem);
// The official schema file of the request document: by its name, and for envEvento by the type of
// its event. The extension request's detail has a schema of its own (DetalheProrrogacao).
QString EsquemaDoPedido(xmlNode* documento);
inline constexpr const char* kEsquemaDetalheProrrogacao = "envPProrrogNFe_v1.0.xsd";
// The validation errors of the document under that schema; empty when it is valid.
QString ValidaNoEsquema(xmlDoc* documento, const QString& esquema);
// Verifies every Signature of the document, counting signatures, valid ones and certificates.
void VerificaAssinaturas(xmlDoc* documento, const QString& autoridade, TPedidoRecebido& pedido);
