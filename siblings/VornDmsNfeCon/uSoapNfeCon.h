#pragma once
// The SOAP 1.2 exchange with an authority service: the request document in the service's message
// element, posted over HTTPS with the client certificate, and the answer document taken out.

#include <QByteArray>
#include <QString>

#include "siblings/VornDmsNfeCon/uCertificadoNfeCon.h"

struct TServicoSoap {
    QString Namespace;   // the service's WSDL namespace
    QString Operacao;    // its operation, for the action
    QString Mensagem;    // the body's element holding the request ("nfeDadosMsg")
    QString Envoltorio;  // an element around the message, when the service wants one
};

// Posts the document over HTTPS only and answers the first element named `resposta` of the answer's
// body, serialised with its namespace. Raises with the service's own text on a transport failure,
// an HTTP error, a SOAP fault (whatever the HTTP status), an answer without that element, an answer
// nested past the depth any authority uses, or one holding a CDATA section.
QByteArray TrocaSoap(const QString& url, const TServicoSoap& servico, const QByteArray& documento,
                     const TCertificadoNfe& certificado, const char* resposta);
