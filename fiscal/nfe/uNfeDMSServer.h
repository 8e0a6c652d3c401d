#pragma once
// Command objects of the NF-e connector: one object per request, filled, run once by Executa and
// read. The base class parses the connector's reply; a failed call (the library missing included)
// becomes the error reply, status "9000". A reply without a status is a failure.

#include <QString>
#include <memory>

#include "fiscal/nfe/uConectorNfeDms.h"
#include "platform/datetime/DateTime.h"

class TSQLConnection;
class TSQLDataSet;

class TNfeObjeto {
public:
    TNfeObjeto() = default;
    virtual ~TNfeObjeto() = default;

    QString Cnpj() const { return cnpj_; }
    // Cut to 14 characters and padded with "0" on the left to 14.
    void SetCnpj(const QString& valor);
    QString XmlRetorno() const { return xmlRetorno_; }
    QString XmlEnvio() const { return xmlEnvio_; }
    QString Status() const { return status_; }
    QString Motivo() const { return motivo_; }
    QString Detalhe() const { return detalhe_; }

    QString TipoServico;
    QString UrlWebService;
    int Ambiente = 0;
    int CodigoUF = 0;
    QString Versao;
    QString SerialCertificado;
    QString PathCertificado;
    QString PasswordCertificado;

    // The document put in place of the reply when the connector call fails.
    static QString RespostaDeErro(const QString& motivo, const QString& detalhe);

protected:
    TChamadaConector Chamada() const;
    // Runs the connector call into XmlRetorno; a failure of the platform's kind becomes the error
    // reply with that reason, other throws pass on.
    void ChamaConector(const std::function<QString()>& chamada,
                       const QString& motivoErro = QStringLiteral("Erro ao executar módulo [VornDmsNfeCon]"));
    void TrataRetorno();
    // The protocol inside a compressed NF-e/NFC-e document; an empty document leaves it alone.
    static void ExtraiProtocolo(QString& Protocolo, const QString& XmlCompactado);
    // Success of the parsing commands: a status, and not one of the "9" failures.
    bool Sucesso() const;

    QString xmlRetorno_;

private:
    QString cnpj_ = QStringLiteral("00000000000000");
    QString xmlEnvio_;
    QString status_;
    QString motivo_;
    QString detalhe_;
};

// The processing moment of a reply, "yyyy/mm/dd hh:nn:ss" with "-", "T" or a blank; now when
// missing or unreadable.
TDateTime LeDtHrProcessamento(const QString& reply);

class TConsultaNFe : public TNfeObjeto {
public:
    bool Executa();

    QString Protocolo() const { return protocolo_; }
    TDateTime DtHrProcessamento() const { return dtHrProcessamento_; }
    QString ChaveNfe;
    QString UrlConsultaNfe;
    QString UrlDanfe;
    QString XmlCompactado;
    QString Danfe;

private:
    QString protocolo_;
    TDateTime dtHrProcessamento_ = 0;
};

class TConsultaServico : public TNfeObjeto {
public:
    // True only for a three-character authority status that does not begin with "9".
    bool Executa();
    QString UrlConsultaServico;
};

// The DANFE print settings of a company and branch, read once when created.
class TImprimeDanfe : public TNfeObjeto {
public:
    TImprimeDanfe(int PEmpresa, int PRevenda, TSQLConnection* PConexao, const QString& PChaveNfe);
    ~TImprimeDanfe() override;

    QString Logotipo() const { return logotipo_; }
    QString MarcaDagua() const { return QString(); }
    bool Utiliza4DecimaisPecas() const { return utiliza4Decimais_; }

private:
    void CarregaParametros();

    int empresa_;
    int revenda_;
    QString chaveNfe_;
    std::unique_ptr<TSQLDataSet> consulta_;
    QString logotipo_;
    bool utiliza4Decimais_ = false;
};

// Status and reason of the authority's service, through a TConsultaServico.
void ConsultaStatusServico(const QString& Versao, const QString& UrlConsultaServico, int Ambiente, int CodigoUF,
                           const QString& UrlWebService, const QString& Cnpj, const QString& SerialCertificado,
                           const QString& PathCertificado, const QString& PasswordCertificado,
                           const QString& TipoServico, QString& Status, QString& Motivo);

// Whether the connector reaches the internet; the reason in Erro when it could not ask.
bool VerificaAcessoInternet(const QString& TipoUtilizacao, const QString& UrlIntegracao, QString& Erro);
