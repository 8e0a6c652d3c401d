/*
 * Exercises the exports of the VornDmsNfeCon library over HTTPS against a loopback authority,
 * checking both the reply the caller gets and the request the authority recorded. The fixture
 * makes the certificates once for the suite and a new authority for each test; tests with a table
 * of cases call SetUp again before each one, so no case inherits the last one's settings or
 * recorded requests. The head and certificate arguments are built from fixture members at call
 * time, so a test changes those members first and calls afterwards. The trusted bundle and the
 * network limits are process-wide, which is why they are saved and put back.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QTemporaryDir>
#include <chrono>

#include "AutoridadeNfeLoopback.h"
#include "platform/libs/SiblingText.h"
#include "platform/net/NetSettings.h"
#include "siblings/VornDmsNfeCon/VornDmsNfeCon.h"

namespace {

const QString kChave = "35261200000000000191550010000001231000001230";

// Returns the text between the first opening and the first closing tag of that name. The opening
// tag must have no attributes, and the 2 stands for its angle brackets: for NfeCStat, 8 letters,
// the text starts 10 characters after the tag does. A missing element gives an empty string, the
// same as an empty one.
QString Tag(const QString& xml, const QString& tag) {
    const qsizetype inicio = xml.indexOf('<' + tag + '>');
    const qsizetype fim = xml.indexOf("</" + tag + '>');
    return inicio < 0 || fim < 0 ? QString() : xml.mid(inicio + tag.size() + 2, fim - inicio - tag.size() - 2);
}

// Drives the library as its callers do: text arguments through SiblingTextArg, replies through
// TSiblingText, and exports looked up by name with their function type.
class ConectorNfe : public ::testing::Test {
protected:
    // Runs once for the suite, because generating four RSA keys is slow. The bundle in force
    // before the tests is kept here, ahead of the first SetUp that replaces it.
    static void SetUpTestSuite() {
        pasta_ = new QTemporaryDir;
        certificados_ = new TCertificadosDeTeste(CriaCertificadosDeTeste(pasta_->path()));
        anterior_ = NetSettings().CaBundle;
    }
    static void TearDownTestSuite() {
        NetSettings().CaBundle = anterior_;
        delete certificados_;
        delete pasta_;
    }
    // Also called inside tests to start a case afresh. It restores every member and setting that
    // the cases change, except the network limits, which TLimitesCurtos handles. The new authority
    // is up before the assignment destroys the old one.
    void SetUp() override {
        NetSettings().CaBundle = certificados_->Autoridade;
        autoridade_ = std::make_unique<TAutoridadeNfeLoopback>(*certificados_);
        versao_ = "4.00";
        senha_ = certificados_->SenhaP12;
        caminho_ = certificados_->ClienteP12;
        serial_ = certificados_->SerialCliente;
    }
    // The 2 and the 35 reach the status request as tpAmb and cUF, which the first test checks.
    NCCabecalho Cabecalho() {
        return {SiblingTextArg(versao_), SiblingTextArg(tipo_), SiblingTextArg(integracao_), 2, 35};
    }
    NCCertificado Certificado() {
        return {SiblingTextArg(serial_), SiblingTextArg(caminho_), SiblingTextArg(senha_)};
    }
    TSiblingLibrary& Biblioteca() { return TSiblingLibrary::Bind("VornDmsNfeCon"); }

    // Calls an export taking (reply, head, url, certificate, text); answers its result and reply.
    std::pair<int, QString> Chama(const char* nome, const QString& url, const QString& texto) {
        using TFuncao = int32_t (*)(SBTexto*, const NCCabecalho*, SBTextoIn, const NCCertificado*, SBTextoIn);
        TSiblingText resposta(Biblioteca());
        // The head and the certificate are locals because the export takes their addresses, so
        // both must outlive the call.
        const NCCabecalho cabecalho = Cabecalho();
        const NCCertificado certificado = Certificado();
        const int ok = Biblioteca().Export<TFuncao>(nome)(resposta.Out(), &cabecalho, SiblingTextArg(url),
                                                          &certificado, SiblingTextArg(texto));
        return {ok, resposta.Text()};
    }
    // ConsultaStatus takes no text argument, so it needs a function type of its own. An empty url
    // means the status service of the current authority.
    std::pair<int, QString> Status(QString url = {}) {
        using TFuncao = int32_t (*)(SBTexto*, const NCCabecalho*, SBTextoIn, const NCCertificado*);
        TSiblingText resposta(Biblioteca());
        const NCCabecalho cabecalho = Cabecalho();
        const NCCertificado certificado = Certificado();
        if (url.isEmpty())
            url = autoridade_->Url("status");
        const int ok = Biblioteca().Export<TFuncao>("ConsultaStatus")(resposta.Out(), &cabecalho, SiblingTextArg(url),
                                                                      &certificado);
        return {ok, resposta.Text()};
    }
    // Asks on behalf of a fixed CNPJ, starting after ultNsu. The head version is the caller's to
    // set beforehand.
    std::pair<int, QString> Distribuicao(int ultNsu) {
        using TFuncao =
            int32_t (*)(SBTexto*, const NCCabecalho*, int32_t, SBTextoIn, SBTextoIn, const NCCertificado*);
        TSiblingText resposta(Biblioteca());
        const NCCabecalho cabecalho = Cabecalho();
        const NCCertificado certificado = Certificado();
        const QString url = autoridade_->Url("distribuicao");
        const int ok = Biblioteca().Export<TFuncao>("DistribuicaoNFe")(
            resposta.Out(), &cabecalho, ultNsu, SiblingTextArg(QStringLiteral("00000000000191")), SiblingTextArg(url),
            &certificado);
        return {ok, resposta.Text()};
    }

    // Static because GoogleTest makes a new fixture object for each test, while the folder and the
    // certificates serve the whole suite.
    static inline QTemporaryDir* pasta_ = nullptr;
    static inline TCertificadosDeTeste* certificados_ = nullptr;
    static inline QString anterior_;
    std::unique_ptr<TAutoridadeNfeLoopback> autoridade_;
    QString versao_, tipo_, integracao_, senha_, caminho_, serial_;
};

// An unsigned cancellation event with the @Versao@ placeholder where the connector has to put the
// version. Its Id joins the event type, the key and the sequence number, so these must change
// together. It is built from kChave, which therefore has to stay defined above it.
const QString kEvento =
    "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"@Versao@\"><idLote>000000000000012</idLote>"
    "<evento versao=\"@Versao@\"><infEvento Id=\"ID110111" + kChave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
    "<CNPJ>00000000000191</CNPJ><chNFe>" + kChave + "</chNFe><dhEvento>2026-12-14T09:00:00-03:00</dhEvento>"
    "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>@Versao@</verEvento>"
    "<detEvento versao=\"@Versao@\"><descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
    "<xJust>Erro na digitacao dos dados</xJust></detEvento></infEvento></evento></envEvento>";

// Only the infInut element: the connector adds the inutNFe around it and the signature. The Id
// repeats the fields below it, ending in the first and last numbers padded to nine digits,
// 000000010 and 000000020.
const QString kInutilizacao = "<infInut Id=\"ID35260000000000019155001000000010000000020\"><tpAmb>2</tpAmb>"
                              "<xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano><CNPJ>00000000000191</CNPJ>"
                              "<mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin>"
                              "<xJust>Numeracao pulada por falha</xJust></infInut>";

// The event as a person would lay it out, a blank line and indentation between its tags.
QString Formatado(const QString& xml) {
    // Works on a copy, since replace changes the string in place. The second replacement only
    // affects kEvento; it does not touch envEvento, whose name starts differently after the
    // bracket.
    return QString(xml).replace("><", ">\n    <").replace("<evento", "\n\n<evento");
}

// The process's bounds made short for the hostile peers, put back afterwards.
class TLimitesCurtos {
public:
    // The whole settings object is copied before the body changes it, so the destructor can
    // restore every field, even when an assertion ends the test early.
    TLimitesCurtos() : anterior_(NetSettings()) {
        NetSettings().ConnectTimeoutMs = 1000;
        NetSettings().ReadTimeoutMs = 1000;
        // The read timeout alone cannot stop a peer that sends a byte every 200 ms, because each
        // byte arrives well within 1000 ms. This total is what ends that case.
        NetSettings().TotalTimeoutMs = 3000;
        // 1048576 bytes, the figure the "enorme" case expects in its message.
        NetSettings().MaxAnswerBytes = 1024 * 1024;
    }
    ~TLimitesCurtos() { NetSettings() = anterior_; }

private:
    TNetSettings anterior_;
};

// The highest resident memory the process has reached, in kilobytes on Linux. It never goes down,
// so the difference between two readings is how much the peak rose in between.
long PicoDeMemoriaKb() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

}  // namespace

TEST_F(ConectorNfe, StatusGoesOverTlsWithTheClientCertificateAndRepliesTheAuthoritysStatus) {
    const auto [ok, resposta] = Status();
    ASSERT_EQ(ok, 1) << resposta.toStdString();
    EXPECT_EQ(Tag(resposta, "NfeStatus"), "0000");
    EXPECT_EQ(Tag(resposta, "NfeCStat"), "107");
    EXPECT_EQ(Tag(resposta, "NfeXMotivo"), "Servico em Operacao");
    EXPECT_EQ(Tag(resposta, "NfeDtHrProcessamento"), "2026-12-14T10:00:00-03:00");
    EXPECT_TRUE(Tag(resposta, "NfeXml").contains("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    // Asserted, not just expected, because reading the first request below needs one to be there.
    ASSERT_EQ(autoridade_->Pedidos().size(), 1u);
    // A copy on purpose: Pedidos returns a temporary vector, and a reference into it would dangle
    // after this statement.
    const TPedidoRecebido pedido = autoridade_->Pedidos().at(0);
    EXPECT_EQ(pedido.Documento, "consStatServ");
    EXPECT_EQ(pedido.Acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    EXPECT_TRUE(pedido.Corpo.contains("<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ>"));
}

TEST_F(ConectorNfe, EventIsSignedWithTheCertificateAndItsOwnStatusIsReplied) {
    const auto [ok, resposta] = Chama("EventoNfe", autoridade_->Url("evento"), kEvento);
    ASSERT_EQ(ok, 1) << resposta.toStdString();
    EXPECT_EQ(Tag(resposta, "NfeCStat"), "135");
    EXPECT_EQ(Tag(resposta, "NfeProtocolo"), "135260000000001");
    EXPECT_EQ(Tag(resposta, "NfeChave"), kChave);
    const TPedidoRecebido pedido = autoridade_->Pedidos().at(0);
    EXPECT_EQ(pedido.Assinaturas, 1);
    EXPECT_EQ(pedido.AssinaturasValidas, 1);
    EXPECT_FALSE(pedido.Corpo.contains("@Versao@"));
    // The head says 4.00, but events travel with their own version, 1.00.
    EXPECT_TRUE(pedido.Corpo.contains("<verEvento>1.00</verEvento>"));
    // NfeEnv gives back the request as it was sent, so the signature and its reference to the
    // event's Id can be checked from the caller's side too.
    const QString enviado = Tag(resposta, "NfeEnv");
    EXPECT_TRUE(enviado.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_TRUE(enviado.contains("<Reference URI=\"#ID110111" + kChave + "01\">"));
}

TEST_F(ConectorNfe, VoidingSignsInfInutAndRepliesRequestAndAnswer) {
    const auto [ok, resposta] = Chama("InutilizaNfe", autoridade_->Url("inutilizacao"), kInutilizacao);
    ASSERT_EQ(ok, 1) << resposta.toStdString();
    EXPECT_EQ(autoridade_->Pedidos().at(0).AssinaturasValidas, 1);
    EXPECT_EQ(Tag(resposta, "NfeCStat"), "102");
    EXPECT_EQ(Tag(resposta, "NfeProtocolo"), "135260000000099");
    // Tag matches only a tag without attributes, so these lines also check that the reply carries
    // both elements bare.
    EXPECT_TRUE(Tag(resposta, "inutNFe").startsWith("<infInut Id=\"ID3526"));
    EXPECT_TRUE(Tag(resposta, "inutNFe").contains("</Signature>"));
    EXPECT_TRUE(Tag(resposta, "retInutNFe").startsWith("<infInut><tpAmb>2</tpAmb>"));
}

TEST_F(ConectorNfe, DistributionAsksFromTheNsuAndRepliesTheLot) {
    // Two documents around the starting point: asking from NSU 7 must skip 7 itself and bring 9,
    // which then becomes the ultNSU of the lot.
    autoridade_->DocumentosNFe = {{7, "resNFe_v1.01.xsd", "<resNFe/>"}, {9, "procNFe_v4.00.xsd", "<nfeProc/>"}};
    using TFuncao =
        int32_t (*)(SBTexto*, const NCCabecalho*, int32_t, SBTextoIn, SBTextoIn, const NCCertificado*);
    TSiblingText resposta(Biblioteca());
    // Set before Cabecalho reads it. The request still goes out as 1.01, checked below, since the
    // distribution has its own version.
    versao_ = "1.00";
    const NCCabecalho cabecalho = Cabecalho();
    const NCCertificado certificado = Certificado();
    const QString cnpj = "00000000000191";
    const QString url = autoridade_->Url("distribuicao");
    ASSERT_EQ(Biblioteca().Export<TFuncao>("DistribuicaoNFe")(resposta.Out(), &cabecalho, 7, SiblingTextArg(cnpj),
                                                              SiblingTextArg(url), &certificado),
              1)
        << resposta.Text().toStdString();
    EXPECT_EQ(Tag(resposta.Text(), "NfeCStat"), "138");
    const QString lote = Tag(resposta.Text(), "NfeXml");
    EXPECT_TRUE(lote.contains("<ultNSU>000000000000009</ultNSU>"));
    EXPECT_FALSE(lote.contains("NSU=\"000000000000007\""));
    EXPECT_TRUE(lote.contains("NSU=\"000000000000009\" schema=\"procNFe_v4.00.xsd\""));
    const QByteArray corpo = autoridade_->Pedidos().at(0).Corpo;
    EXPECT_TRUE(corpo.contains("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"));
    EXPECT_TRUE(corpo.contains("<CNPJ>00000000000191</CNPJ><distNSU><ultNSU>000000000000007</ultNSU></distNSU>"));
}

// Every refusal is a failure whose reason names neither the password nor the key.
TEST_F(ConectorNfe, CertificateAndServerProblemsAreFailures) {
    struct TCaso {
        const char* nome;
        std::function<void()> prepara;
        const char* motivo;
    };
    // Each preparation runs after SetUp, which would otherwise overwrite the member or setting it
    // changes.
    const std::vector<TCaso> casos = {
        {"senha errada", [&] { senha_ = "outra-senha"; }, "senha informada"},
        {"serial diferente", [&] { serial_ = "FF 00 11"; }, "número de série"},
        {"arquivo ausente", [&] { caminho_ = pasta_->filePath("nenhum.p12"); }, "não encontrado"},
        {"cliente sem cadeia", [&] { caminho_ = certificados_->ClienteEstranho; serial_.clear(); }, ""},
        {"servidor não confiável", [&] { NetSettings().CaBundle = certificados_->Cliente; },
         "configuração QUELTA_CADEIA_CONFIANCA"},
    };
    for (const TCaso& caso : casos) {
        SetUp();
        caso.prepara();
        const auto [ok, resposta] = Status();
        EXPECT_EQ(ok, 0) << caso.nome;
        EXPECT_TRUE(resposta.contains(QString::fromUtf8(caso.motivo))) << caso.nome << ": " << resposta.toStdString();
        EXPECT_FALSE(resposta.contains(certificados_->SenhaP12)) << caso.nome;
    }
    // The last case left the trusted bundle pointing at the client's certificate. Without this
    // reset the call below would fail over TLS whatever the serial.
    SetUp();
    serial_ = "00:1a:2b:3c";
    EXPECT_EQ(Status().first, 1) << "the serial compares without case, colons or leading zeros";
}

// The authority refuses edit characters (588), a request off its schema (225) and a signature that
// does not verify (297): every request kind passes all three, signed ones with the signer's
// certificate alone even when the file carries its chain.
TEST_F(ConectorNfe, EveryRequestValidatesAgainstItsOfficialSchemaWithOneCertificateAndNoEditCharacter) {
    struct TCaso {
        const char* nome;
        std::function<std::pair<int, QString>()> chama;
        const char* esquema;
    };
    // The calls are lambdas so that the address is asked of the authority the loop has just made,
    // not of one already replaced.
    const std::vector<TCaso> casos = {
        {"status", [&] { return Status(); }, "consStatServ_v4.00.xsd"},
        {"consulta", [&] { return Chama("ConsultaNfe", autoridade_->Url("consulta"), kChave); },
         "consSitNFe_v4.00.xsd"},
        {"evento", [&] { return Chama("EventoNfe", autoridade_->Url("evento"), kEvento); },
         "envEventoCancNFe_v1.00.xsd"},
        {"evento formatado, certificado com cadeia",
         [&] {
             // This file also holds the authority's certificate, yet the request must carry the
             // signer's alone. The certificate count below would be 2 against 1 signature if the
             // chain went along.
             caminho_ = certificados_->ClienteComCadeia;
             return Chama("EventoNfe", autoridade_->Url("evento"), Formatado(kEvento));
         },
         "envEventoCancNFe_v1.00.xsd"},
        {"inutilização, certificado com cadeia",
         [&] {
             caminho_ = certificados_->ClienteComCadeia;
             return Chama("InutilizaNfe", autoridade_->Url("inutilizacao"), Formatado(kInutilizacao));
         },
         "inutNFe_v4.00.xsd"},
        {"distribuição", [&] { versao_ = "1.00"; return Distribuicao(7); }, "distDFeInt_v1.01.xsd"},
    };
    for (const TCaso& caso : casos) {
        SetUp();
        const auto [ok, resposta] = caso.chama();
        ASSERT_EQ(ok, 1) << caso.nome << ": " << resposta.toStdString();
        ASSERT_EQ(autoridade_->Pedidos().size(), 1u) << caso.nome;
        const TPedidoRecebido pedido = autoridade_->Pedidos().at(0);
        EXPECT_EQ(pedido.Rejeicao, "") << caso.nome << ": " << resposta.toStdString();
        EXPECT_EQ(pedido.Esquema, caso.esquema) << caso.nome;
        EXPECT_EQ(pedido.ErroEsquema, "") << caso.nome;
        // These comparisons serve unsigned requests as well: with no signature, all three counts
        // are 0.
        EXPECT_EQ(pedido.AssinaturasValidas, pedido.Assinaturas) << caso.nome;
        EXPECT_EQ(pedido.Certificados, pedido.Assinaturas) << caso.nome;
        EXPECT_FALSE(pedido.Corpo.contains('\n')) << caso.nome;
        EXPECT_FALSE(pedido.Corpo.contains("> ")) << caso.nome;
    }
}

// Whatever the peer does, the call ends within its deadline with a message of its own, its memory
// bounded, and nothing of the answer is taken as a success.
TEST_F(ConectorNfe, HostileAnswersEndWithTheirMessageWithinTheDeadline) {
    // Lives for the whole test. SetUp in the loop touches only the trusted bundle, so the short
    // limits stay in force for every case.
    const TLimitesCurtos limites;
    struct TCaso {
        const char* nome;
        THostil hostil;
        const char* motivo;
    };
    const std::vector<TCaso> casos = {
        {"silêncio", THostil::Silencio, "NFeStatusServico4: o serviço não respondeu dentro do prazo"},
        {"gotejamento", THostil::Gotejamento, "NFeStatusServico4: o serviço não respondeu dentro do prazo"},
        {"enorme", THostil::Enorme, "passa do limite de 1048576 bytes"},
        {"profundo", THostil::Profundo, "mais de 64 níveis"},
        {"CDATA", THostil::Cdata, "seção CDATA, que não é aceita: Servico em Operacao"},
        {"falha em 200", THostil::FalhaEm200, "Falha SOAP: Servico temporariamente indisponivel"},
        {"lixo", THostil::Lixo, "não é XML"},
        {"redirecionamento", THostil::Redirecionamento, "redirecionamento (HTTP/1.1 307"},
        {"http sem TLS", THostil::Nenhum, "não usa HTTPS"},
    };
    // Read before the first case, so that only the growth during the loop is measured.
    const long memoriaAntes = PicoDeMemoriaKb();
    for (const TCaso& caso : casos) {
        SetUp();
        autoridade_->Hostil = caso.hostil;
        QString url = autoridade_->Url("status");
        // Nenhum marks the one case where the peer behaves: the address is switched to plain HTTP,
        // and the connector has to refuse it by itself.
        if (caso.hostil == THostil::Nenhum)
            url.replace("https://", "http://");
        // A steady clock, so a change of the system time cannot distort the measure.
        const auto inicio = std::chrono::steady_clock::now();
        const auto [ok, resposta] = Status(url);
        const auto duracao = std::chrono::steady_clock::now() - inicio;
        EXPECT_EQ(ok, 0) << caso.nome;
        EXPECT_TRUE(resposta.contains(QString::fromUtf8(caso.motivo))) << caso.nome << ": " << resposta.toStdString();
        // One second of slack over the total limit of 3000 ms.
        EXPECT_LT(duracao, std::chrono::seconds(4)) << caso.nome;
        // At most one, not exactly one, since a call refused before sending leaves no request. A
        // followed redirect would record a second.
        EXPECT_LE(autoridade_->Pedidos().size(), 1u) << caso.nome << ": a redirect is never followed";
        // Stops this case's authority now, outside the measured time, so it is gone before the
        // next one is built.
        autoridade_.reset();
    }
    // 64 MB leaves room for the authority, which runs in this same process and counts in the
    // reading, but not for a 200 MB answer held in memory.
    EXPECT_LT(PicoDeMemoriaKb() - memoriaAntes, 64 * 1024) << "no answer is held whole past its cap";
}
