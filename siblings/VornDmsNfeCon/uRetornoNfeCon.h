#pragma once
// The reply document VornDmNfeRet that the connector gives back for an authority's answer.

#include <QByteArray>
#include <QString>

struct TRetornoNfe {
    QString Motivo = QStringLiteral("Processado");
    QString CStat;
    QString XMotivo;
    QString Chave;
    QString Protocolo;
    QString DtHrProcessamento;
    bool Inutilizacao = false;
    QByteArray InutNFe;     // inner content of the request's inutNFe (voiding only)
    QByteArray RetInutNFe;  // inner content of the answer's retInutNFe (voiding only)
    QByteArray Xml;         // the answer document
    QByteArray Env;         // the document sent

    // The reply, NfeStatus "0000" first.
    QString Texto() const;
};

// Fills the authority's fields from its answer: the status and reason of the element `resultado`
// when the answer has one (an event's retEvento, a voiding's infInut), else of the answer itself;
// the key, protocol and processing moment found in it.
TRetornoNfe RetornoDaResposta(const QByteArray& resposta, const char* resultado);
