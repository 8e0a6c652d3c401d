#pragma once
// A stand-in tax authority on 127.0.0.1 for the connector's tests: HTTPS that requires a client
// certificate signed by the test authority. Like the real one it refuses edit characters between
// tags (588), validates each request against its official schema (225) and verifies each signature
// with xmlsec (297), then answers the NF-e services from small fixtures. On demand it is a hostile
// peer instead: silent, trickling, huge, deep, CDATA, a fault at HTTP 200, garbage or a redirect.

// The system's cpp-httplib is a compiled library built with these options (see LoopbackHttpServer.h).
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CertificadosDeTeste.h"

struct TDocumentoDistribuido {
    long long NSU = 0;
    QString Schema;  // "procNFe_v4.00.xsd", "resNFe_v1.01.xsd", "procCTe_v3.00.xsd", ...
    QByteArray Xml;  // sent gzip-compressed and in Base64
};

struct TPedidoRecebido {
    QString Documento;  // local name of the request document (consStatServ, envEvento, ...)
    QByteArray Corpo;   // the whole envelope
    QString Acao;       // the action of the content type
    QString Esquema;    // the official schema it was validated with
    QString ErroEsquema;  // what the validation found; empty when valid
    QString Rejeicao;     // cStat of a refusal (588, 225, 297); empty when accepted
    int Assinaturas = 0;
    int AssinaturasValidas = 0;
    int Certificados = 0;  // X509Certificate elements over every signature
};

// What the stand-in does instead of answering as the authority.
enum class THostil {
    Nenhum,
    Silencio,          // accepts and never answers
    Gotejamento,       // a byte every 200 ms, for ever
    Enorme,            // 200 MB of answer
    Profundo,          // an answer nested 100,000 deep
    Cdata,             // a valid answer holding a CDATA section
    FalhaEm200,        // a SOAP fault with HTTP 200
    Lixo,              // a text that is no XML
    Redirecionamento,  // 307 to another address of its own
};

class TAutoridadeNfeLoopback {
public:
    explicit TAutoridadeNfeLoopback(const TCertificadosDeTeste& certificados);
    ~TAutoridadeNfeLoopback();

    // "https://127.0.0.1:<port>/ws/<servico>"
    QString Url(const QString& servico) const;
    std::vector<TPedidoRecebido> Pedidos() const;

    // Answers, changeable before a request.
    QString CStatStatus = "107";
    QString CStatConsulta = "100";
    QString CStatEvento = "135";
    QString CStatInutilizacao = "102";
    QString ProtocoloEvento = "135260000000001";
    std::vector<TDocumentoDistribuido> DocumentosNFe;
    std::vector<TDocumentoDistribuido> DocumentosCTe;
    QString CnpjAutorizado;  // the distribution answers "CNPJ não autorizado" to any other when set
    THostil Hostil = THostil::Nenhum;

private:
    std::string Responde(const std::string& corpo, const std::string& tipo);
    void RespondeHostil(httplib::Response& resposta);

    TCertificadosDeTeste certificados_;
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<TPedidoRecebido> pedidos_;
    std::shared_ptr<std::atomic<bool>> parando_ = std::make_shared<std::atomic<bool>>(false);
};

// The Base64 of the gzip of a text, as the distribution sends documents.
QString CompactaDocumento(const QByteArray& xml);

// For a whole test program: fresh certificates in a temporary folder, the process trusting the
// test authority while it lives, and one stand-in authority.
class TAutoridadeDeTeste {
public:
    TAutoridadeDeTeste();
    ~TAutoridadeDeTeste();

    const TCertificadosDeTeste& Certificados() const { return certificados_; }
    TAutoridadeNfeLoopback& Autoridade() { return *autoridade_; }
    // A new authority with the default answers.
    void Reinicia();

private:
    std::unique_ptr<class QTemporaryDir> pasta_;
    TCertificadosDeTeste certificados_;
    QString caAnterior_;
    std::unique_ptr<TAutoridadeNfeLoopback> autoridade_;
};
