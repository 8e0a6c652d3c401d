#pragma once
// Helpers of the NF-e connector's clients: compressed documents of the replies, CDATA markers, and
// the reconciliation types of the fiscal middleware.

#include <QByteArray>
#include <QList>
#include <QString>

// Inflates a gzip stream; raises EConvertError when the bytes are no gzip or would inflate past the
// process-wide cap (NetSettings().MaxInflatedBytes).
QByteArray DescompactaGzip(const QByteArray& dados);
// Base64 (the text in the ANSI code page) of a gzip stream, inflated and read back in that code
// page. Raises when the text is no Base64 or the bytes no gzip.
QString DescompactaXML(const QString& Texto);
// Removes every "<![CDATA[" and then every "]]>", in any letter case.
QString RetiraCDATA(const QString& Texto);

struct TRetornoIntegradorList {
    QString CodigoResposta;
    QString ValorReposta;
    int IdReferenciaClient = 0;
    int IdPagamento = 0;
    int IdFila = 0;
    QString Retorno;
    QString ValorParametro;
};

struct TValorRetorno {
    QString cStat, chNFe, ID, XmlCompactado, dhRetorno, Danfe, nProt, xMotivo, xUrlDanfe, nCFe, nSerieSAT;
    QList<TRetornoIntegradorList> RetornoIntegradorList;
};
