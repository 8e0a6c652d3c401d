#pragma once
// Document distribution (NF-e and CT-e) and the fiscal-middleware commands of the connector.

#include "fiscal/nfe/uNfeDMSServer.h"

class TDistribuicaoDFe : public TNfeObjeto {
public:
    // After it, XmlRetorno holds the distribution answer (retDistDFeInt).
    bool Executa();
    // Hands SkarnCorpoJson to the document service; the reply "null" is a failure without a status.
    bool ExecutaSkarn();

    QString urlDistribuicaoDFe;
    int ultNSU = 0;
    int SkarnEmpresa = 0;
    int SkarnRevenda = 0;
    QString SkarnCorpoJson;
};

class TDistribuicaoCTe : public TNfeObjeto {
public:
    bool Executa();

    QString urlDistribuicaoCTe;
    int ultNSU = 0;
};

class TIniciaVendaKelbSat : public TNfeObjeto {
public:
    // True when the middleware gave a client reference; the reply is not parsed.
    bool Executa();

    QString ChaveRequisicao;
    QString Estabelecimento;
    QString SerialPos;
    QString Cnpj;  // its own plain value, apart from the normalised one of the base
    double IcmsBase = 0;
    double ValorTotalVenda = 0;
    QString HabilitarMultiplosPagamentos;
    QString HabilitarControleAntiFraude;
    QString CodigoMoeda;
    QString EmitirCupomNFCE;
    QString OrigemPagamento;
    QString IdReferenciaClient;
    QString IdPagamento;
    QString UrlServico;
};

class TConciliarCFeMFE : public TNfeObjeto {
public:
    // True when the middleware answered the reconciliation.
    bool Executa();

    QString Retorno;
    QString UrlGetConciliacao;
    QString Chave;
};
