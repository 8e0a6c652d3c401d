#pragma once
// The authority services of the connector: each builds its request, signs what must be signed,
// exchanges it and answers the reply document (VornDmNfeRet).

#include <QString>

#include "siblings/VornDmsNfeCon/uCertificadoNfeCon.h"

struct TCabecalhoNfe {
    QString Versao;
    QString TipoServico;
    QString UrlWebService;
    int Ambiente = 0;
    int CodigoUF = 0;
};

QString ConsultaStatusServico(const TCabecalhoNfe& cabecalho, const QString& url, const TCertificadoNfe& certificado);
QString ConsultaProtocolo(const TCabecalhoNfe& cabecalho, const QString& url, const TCertificadoNfe& certificado,
                          const QString& chave);
QString EnviaEvento(const TCabecalhoNfe& cabecalho, const QString& url, const TCertificadoNfe& certificado,
                    const QString& evento);
QString InutilizaNumeracao(const TCabecalhoNfe& cabecalho, const QString& url, const TCertificadoNfe& certificado,
                           const QString& infInut);
// NF-e (cte false) or CT-e documents after ultNSU addressed to the CNPJ.
QString DistribuiDocumentos(const TCabecalhoNfe& cabecalho, int ultNSU, const QString& cnpj, const QString& url,
                            const TCertificadoNfe& certificado, bool cte);
