#pragma once
// Enveloped XML signatures of the requests that the authority wants signed (events, voidings).

#include <QByteArray>

#include "siblings/VornDmsNfeCon/uCertificadoNfeCon.h"

// Signs each element of that local name carrying an Id attribute: a Signature element (canonical
// XML 1.0, RSA-SHA1, SHA-1 digest of "#Id", the certificate in KeyInfo) right after it. Answers the
// document's text without a declaration; raises when the text is no XML, no element has an Id, or
// the key cannot be used.
QByteArray AssinaElementos(const QByteArray& documento, const char* elemento, const TCertificadoNfe& certificado);
