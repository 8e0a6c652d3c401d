#pragma once
// Enveloped XML signatures of the requests that the authority wants signed (events, voidings).

#include <QByteArray>

#include "siblings/VornDmsNfeCon/uCertificadoNfeCon.h"

// Signs each element of that local name carrying an Id attribute: a Signature element (canonical
// XML 1.0, RSA-SHA1, SHA-1 digest of "#Id", the signer's certificate alone in KeyInfo) right after
// it. Blanks and line breaks between tags are removed first and none is written, Base64 values are
// one line: the authority refuses edit characters. Answers the document's text without a
// declaration; raises when the text is no XML, no element has an Id, or the key cannot be used.
QByteArray AssinaElementos(const QByteArray& documento, const char* elemento, const TCertificadoNfe& certificado);
