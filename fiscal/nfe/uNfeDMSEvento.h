#pragma once
// The NF-e event command: builds envEvento from its properties (correction letter, cancellation,
// EPEC, interested party, ECONF and its cancellation, ICMS suspension extension, manifestations),
// sends it through the connector and keeps the document sent in "work" beside the program.

#include "fiscal/nfe/uNfeDMSServer.h"

class TEvento : public TNfeObjeto {
public:
    bool Executa();

    TDateTime DtHrRequisicao = 0;
    double Lote = 0;
    QString ChaveNfe;
    QString Protocolo;
    int Sequencia = 0;
    QString MotivoOUCorrecao;
    QString ProtAutNFe;
    QString TipoEvento;
    int FusoLocal = 0;
    QString UrlEvento;
    QString OrgaoRecepcaoEve;
    QString IEEmitente;
    QString CpfCnpj() const { return cpfCnpj_; }
    void SetCpfCnpj(const QString& valor);
    QString IECliente;
    TDateTime DhEmissao = 0;
    int TipoNota = 0;
    QString UF;
    double vNF = 0, vICMS = 0, vST = 0;
    QString ProtocoloEvento() const { return protocoloEvento_; }
    TDateTime DtHrRecebimento() const { return dtHrRecebimento_; }
    QString XmlEnvioEvento() const { return xmlEnvioEvento_; }
    QString XmlCompactado;
    QString Danfe;
    QString CpfCnpjAutorizado() const { return cpfCnpjAutorizado_; }
    void SetCpfCnpjAutorizado(const QString& valor);
    QString TpAutorizacao;
    double VPag = 0;
    TDateTime DPag = 0;
    QString IndPag, TPag, CNPJPag, UFPag, CNPJIF, tBand, cAut, CNPJReceb, UFReceb;

    // The envEvento document, "@Versao@" left for the connector.
    QString MontaXmlEvento() const;
    // The system's current offset from UTC in minutes, positive west.
    static void LeFusoHorario(int& Fuso);
    // The host of the national environment's services: an event address on it goes to body "91".
    static QString& DominioAmbienteNacional();
    // The folder of the copies of the documents sent: "work" beside the program.
    static QString PastaTrabalho();

private:
    QString SufixoFuso() const;
    QString OrgaoRecepcao() const;
    QString DetalheEvento(const QString& descricao) const;
    void GuardaCopiaEnviada() const;

    QString cpfCnpj_;
    QString cpfCnpjAutorizado_;
    QString protocoloEvento_;
    TDateTime dtHrRecebimento_ = 0;
    QString xmlEnvioEvento_;
};

// A CPF or CNPJ as the events write it: under 12 characters padded to 11, else cut and padded to 14.
QString NormalizaCpfCnpj(const QString& valor);
