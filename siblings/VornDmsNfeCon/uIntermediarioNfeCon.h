#pragma once
// The plain HTTPS calls of the connector: the fiscal middleware, the document service and the
// reachability probe. Each goes to the address its caller gives.

#include <QByteArray>
#include <QString>

// Posts an NFC-e or CF-e request to the middleware and answers its reply as it came.
QString PostaAoIntermediario(const QString& url, const QByteArray& documento);
// "S" when the address answers HTTP at all (any status), else "N".
QString VerificaAcesso(const QString& url);
// Posts the JSON body with the company, branch and CNPJ as headers; answers the body.
QString PostaAoSkarn(int empresa, int revenda, const QString& url, const QString& cnpj, const QString& corpoJson);

struct TVendaKelb {
    QString UrlServico, ChaveRequisicao, Estabelecimento, SerialPos, Cnpj;
    double IcmsBase = 0, ValorTotalVenda = 0;
    QString HabilitarMultiplosPagamentos, HabilitarControleAntiFraude, CodigoMoeda, EmitirCupomNFCE, OrigemPagamento;
    QString IdPagamento, IdReferenciaClient;  // in and out
};
// Starts the sale; answers the body and fills the two identifiers the middleware gives.
QString IniciaVenda(TVendaKelb& venda);
// The reconciliation of a CF-e: the body of the address followed by the key.
QString ConsultaConciliacao(const QString& url, const QString& chave);
