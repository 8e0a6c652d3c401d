/*
 * Covers what the fiscal commands share and several of the commands themselves. The first tests
 * feed replies straight into the common parsing and check how status, reason and success are
 * derived, then how documents are compressed and expanded. The fixture tests run status, protocol
 * and distribution queries against one loopback authority that is reset before each test. The
 * remaining tests use a small HTTP server in place of the payment middleware, and a test database
 * for the printing settings.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "AutoridadeNfeLoopback.h"
#include "fiscal/nfe/NFeUtil.h"
#include "fiscal/nfe/uNfeDMSDistribuicao.h"
#include "fiscal/nfe/uNfeDMSServer.h"
#include "platform/net/NetSettings.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestDatabase.h"

namespace {

// Feeds a reply straight to the parsing every command shares.
class TObjetoDeTeste : public TNfeObjeto {
public:
    // Puts the text where a command would leave the answer it received and runs the parsing on it,
    // so no address or certificate is needed.
    bool Trata(const QString& resposta) {
        xmlRetorno_ = resposta;
        TrataRetorno();
        return Sucesso();
    }
};

QString Reply(const QString& corpo) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VornDmNfeRet>" + corpo + "</VornDmNfeRet>";
}

// The two keys differ only in the model, digits 21 and 22: 65 here and 59 in the next one.
const QString kChave65 = "35261200000000000191650010000001231000001230";
const QString kChave59 = "35261200000000000191590010000001231000001230";

}  // namespace

TEST(NfeObjeto, ErrorReplyParsesToStatus9000WithTheMessage) {
    TObjetoDeTeste objeto;
    EXPECT_FALSE(objeto.Trata(TNfeObjeto::RespostaDeErro("Erro ao executar módulo [VornDmsNfeCon]", "falhou")));
    EXPECT_EQ(objeto.Status(), "9000");
    EXPECT_EQ(objeto.Motivo(), "Erro ao executar módulo [VornDmsNfeCon]]: <![CDATA[falhou]]>");
    EXPECT_EQ(objeto.Detalhe(), "falhou");
    EXPECT_EQ(objeto.XmlRetorno(), "");
    EXPECT_EQ(objeto.XmlEnvio(), "");
    // Compared to the letter, with the two blanks between elements included.
    EXPECT_EQ(TNfeObjeto::RespostaDeErro("M", "D"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VornDmNfeRet>  <NfeStatus>9000</NfeStatus>  "
              "<NfeMotivo>M</NfeMotivo>  <NfeDetalhe><![CDATA[D]]></NfeDetalhe></VornDmNfeRet>");
}

TEST(NfeObjeto, RepliesParseByTheirStatusRules) {
    const QString nfce = "<retConsSitNFe><cStat>100</cStat><xMotivo>Autorizado</xMotivo><nProt>2</nProt></retConsSitNFe>";
    struct TCaso {
        const char* nome;
        QString resposta;
        const char* status;
        const char* motivo;
        bool sucesso;
    };
    // NfeStatus 0000 only says that the module did its work; a status from the authority, when
    // there is one, takes its place. In the first two cases it is read from the document inside
    // NfceXmlComp, once compressed and once as plain text, and 0000 becomes 100. Otherwise
    // NfeCStat is used, so 138 replaces 0000 and succeeds while 999 fails. With neither present,
    // 0000 stands and counts as success.
    const std::vector<TCaso> casos = {
        {"NFC-e comprimida", Reply("<NfeStatus>0000</NfeStatus><NfeChave>" + kChave65 + "</NfeChave><NfceXmlComp>" +
                                   CompactaDocumento(nfce.toUtf8()) + "</NfceXmlComp><NfeXml><![CDATA[<a/>]]></NfeXml>"),
         "100", "Autorizado", true},
        {"CF-e em texto", Reply("<NfeStatus>0000</NfeStatus><NfeChave>" + kChave59 + "</NfeChave><NfceXmlComp><![CDATA[" +
                                nfce + "]]></NfceXmlComp>"),
         "100", "Autorizado", true},
        {"0000 sem status da autoridade", Reply("<NfeStatus>0000</NfeStatus><NfeMotivo>ok</NfeMotivo>"), "0000", "ok", true},
        {"status da autoridade", Reply("<NfeStatus>0000</NfeStatus><NfeCStat>138</NfeCStat><NfeXMotivo>Documento</NfeXMotivo>"),
         "138", "Documento", true},
        {"rejeição 9", Reply("<NfeStatus>0000</NfeStatus><NfeCStat>999</NfeCStat>"), "999", "", false},
        // A reply without a status is no success: nothing says the request was done.
        {"sem NfeStatus", Reply("<NfeMotivo>x</NfeMotivo>"), "", "x", false},
        {"não é XML", "resposta inesperada", "", "", false},
    };
    for (const TCaso& caso : casos) {
        TObjetoDeTeste objeto;
        EXPECT_EQ(objeto.Trata(caso.resposta), caso.sucesso) << caso.nome;
        EXPECT_EQ(objeto.Status(), caso.status) << caso.nome;
        EXPECT_EQ(objeto.Motivo(), caso.motivo) << caso.nome;
    }
    TObjetoDeTeste objeto;
    // The first case carries both a compressed document and an NfeXml element, so it shows which
    // of the two XmlRetorno ends up holding.
    objeto.Trata(casos[0].resposta);
    EXPECT_EQ(objeto.XmlRetorno(), "<a/>") << "XmlRetorno always ends as the NfeXml text";
}

TEST(NfeObjeto, CnpjIsCutAndPaddedTo14) {
    TObjetoDeTeste objeto;
    objeto.SetCnpj("123");
    EXPECT_EQ(objeto.Cnpj(), "00000000000123");
    // Fifteen digits: the first 14 are kept and the last one is dropped.
    objeto.SetCnpj("123456789012345");
    EXPECT_EQ(objeto.Cnpj(), "12345678901234");
    // An empty number is padded like any other and gives 14 zeros, not an empty text.
    objeto.SetCnpj("");
    EXPECT_EQ(objeto.Cnpj(), "00000000000000");
}

TEST(NfeObjeto, DescompactaXMLRefusesWhatIsNotBase64OfGzip) {
    EXPECT_EQ(DescompactaXML(CompactaDocumento("<x>1</x>")), "<x>1</x>");
    EXPECT_THROW(DescompactaXML("###"), Exception);
    // Valid base64 this time, so the failure has to come from the gzip step; the text before it
    // already fails as base64.
    EXPECT_THROW(DescompactaXML(QString::fromLatin1(QByteArray("not gzip").toBase64())), Exception);
    // The opening marker is recognised in lower case too, and both closing markers go, including
    // the one with no opening of its own.
    EXPECT_EQ(RetiraCDATA("<![cdata[a]]>b]]>"), "ab");
}

// A few kilobytes that would inflate to megabytes stop at the cap, with the memory of the cap alone.
TEST(NfeObjeto, CompressedDocumentThatInflatesPastTheCapIsRefused) {
    // These settings are shared by the whole process, so they are saved here and put back at the
    // end; otherwise later tests would run with the 1 MiB cap.
    const TNetSettings anterior = NetSettings();
    NetSettings().MaxInflatedBytes = 1024 * 1024;
    // 32 MiB of equal characters shrink about a thousand to one, to some 32 KiB, and base64 adds a
    // third, which stays below the 64 KiB checked next.
    const QString bomba = CompactaDocumento(QByteArray(32 * 1024 * 1024, ' '));
    EXPECT_LT(bomba.size(), 64 * 1024);
    // A try block is used because the message is checked as well as the type; it names the cap in
    // bytes, 1024 x 1024 = 1048576.
    try {
        DescompactaXML(bomba);
        ADD_FAILURE() << "inflated whole";
    } catch (const EConvertError& erro) {
        EXPECT_EQ(erro.Message(), "O documento compactado passa de 1048576 bytes ao descompactar e foi recusado.");
    }
    // The limit is inclusive: exactly 1048576 bytes expand in full.
    EXPECT_EQ(DescompactaXML(CompactaDocumento(QByteArray(1024 * 1024, ' '))).size(), 1024 * 1024)
        << "the cap itself is allowed";
    NetSettings() = anterior;
}

// Against the stand-in authority with the test certificate.
class ComandosNfe : public ::testing::Test {
protected:
    // Created once for the whole suite and shared by its tests, which is why SetUp resets it: a
    // status or document list changed by one test must not reach the next.
    static void SetUpTestSuite() { ambiente_ = new TAutoridadeDeTeste; }
    static void TearDownTestSuite() { delete ambiente_; }
    void SetUp() override { ambiente_->Reinicia(); }

    // Fills what the commands have in common; each test then adds its own address and, where
    // needed, another version.
    void Prepara(TNfeObjeto& objeto) {
        objeto.Ambiente = 2;
        objeto.CodigoUF = 35;
        objeto.Versao = "4.00";
        objeto.SetCnpj("00000000000191");
        objeto.PathCertificado = ambiente_->Certificados().ClienteP12;
        objeto.PasswordCertificado = ambiente_->Certificados().SenhaP12;
        objeto.SerialCertificado = ambiente_->Certificados().SerialCliente;
    }
    TAutoridadeNfeLoopback& Autoridade() { return ambiente_->Autoridade(); }

    static inline TAutoridadeDeTeste* ambiente_ = nullptr;
};

TEST_F(ComandosNfe, StatusQueryIsTrueOnlyForAThreeDigitAuthorityStatus) {
    TConsultaServico consulta;
    Prepara(consulta);
    consulta.UrlConsultaServico = Autoridade().Url("status");
    EXPECT_TRUE(consulta.Executa());
    EXPECT_EQ(consulta.Status(), "107");
    EXPECT_TRUE(consulta.XmlRetorno().startsWith("<retConsStatServ"));
    // Also three digits, yet it counts as a refusal.
    Autoridade().CStatStatus = "999";
    EXPECT_FALSE(consulta.Executa());
    consulta.UrlConsultaServico.clear();
    // With no address nothing can be asked, and the 999 of the previous run is replaced by the
    // module's own 9000.
    EXPECT_FALSE(consulta.Executa());
    EXPECT_EQ(consulta.Status(), "9000");
    EXPECT_TRUE(consulta.Motivo().startsWith("Erro ao executar módulo [VornDmsNfeCon]]: "));
    QString status, motivo;
    // Makes a query of its own from the arguments and hands back status and reason through the
    // last two. The authority has not been reset since the change above, so 999 is still the
    // answer.
    ConsultaStatusServico("4.00", Autoridade().Url("status"), 2, 35, "", "191", consulta.SerialCertificado,
                          consulta.PathCertificado, consulta.PasswordCertificado, "", status, motivo);
    EXPECT_EQ(status, "999");
    EXPECT_EQ(motivo, "Servico em Operacao");
}

TEST_F(ComandosNfe, ProtocolQueryReadsKeyProtocolAndMoment) {
    TConsultaNFe consulta;
    Prepara(consulta);
    consulta.UrlConsultaNfe = Autoridade().Url("consulta");
    consulta.ChaveNfe = "35261200000000000191550010000001231000001230";
    ASSERT_TRUE(consulta.Executa()) << consulta.Motivo().toStdString();
    EXPECT_EQ(consulta.Status(), "100");
    EXPECT_EQ(consulta.Protocolo(), "135260000000077");
    // The key is a field that the reply may fill in, so it is checked again after the run.
    EXPECT_EQ(consulta.ChaveNfe, "35261200000000000191550010000001231000001230");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", consulta.DtHrProcessamento()), "14/12/2026 10:00:00");
}

TEST_F(ComandosNfe, DistributionRepliesTheLotAndSkarnNullIsAFailure) {
    // The 5 comes back as the NSU attribute, padded to 15 digits.
    Autoridade().DocumentosNFe = {{5, "resNFe_v1.01.xsd", "<resNFe/>"}};
    TDistribuicaoDFe distribuicao;
    Prepara(distribuicao);
    // Replaces the 4.00 set by Prepara, since the distribution service has a version of its own.
    distribuicao.Versao = "1.00";
    distribuicao.urlDistribuicaoDFe = Autoridade().Url("distribuicao");
    ASSERT_TRUE(distribuicao.Executa()) << distribuicao.Motivo().toStdString();
    EXPECT_EQ(distribuicao.Status(), "138");
    EXPECT_TRUE(distribuicao.XmlRetorno().contains("<docZip NSU=\"000000000000005\""));

    LoopbackHttpServer skarn;
    QString resposta = "null";
    // The handler holds resposta by reference, so assigning to it later changes the next answer
    // without registering the route again.
    skarn.Server().Post("/skarn", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(resposta.toStdString(), "application/json");
    });
    skarn.Start();
    distribuicao.UrlWebService = skarn.BaseUrl() + "/skarn";
    EXPECT_FALSE(distribuicao.ExecutaSkarn());
    EXPECT_EQ(distribuicao.Status(), "138") << "the reply null keeps the earlier status";
    // In capitals it is not recognised as null: it goes through the parsing, which finds no status
    // and so clears the 138 that the first reply had left.
    resposta = "NULL";
    EXPECT_FALSE(distribuicao.ExecutaSkarn()) << "parsed, and a reply without a status fails";
    EXPECT_EQ(distribuicao.Status(), "");
}

TEST(Intermediario, SaleStartAndReconciliationReadTheMiddlewaresAnswer) {
    LoopbackHttpServer intermediario;
    QJsonObject pedido;
    // Filled by the handler while the command runs and read afterwards, to compare what arrived
    // with what was set on the command.
    std::string chavePedida;
    intermediario.Server().Post("/venda", [&](const httplib::Request& q, httplib::Response& r) {
        pedido = QJsonDocument::fromJson(QByteArray::fromStdString(q.body)).object();
        r.set_content(R"({"IdPagamento":981,"IdReferenciaClient":"REF-7"})", "application/json");
    });
    intermediario.Server().Get("/Integrador/GetRetornoConciliacaoByChaveNota",
                               [&](const httplib::Request& q, httplib::Response& r) {
                                   chavePedida = q.get_param_value("chaveAcesso");
                                   r.set_content(R"({"cStat":"100"})", "application/json");
                               });
    intermediario.Start();

    TIniciaVendaKelbSat venda;
    venda.UrlServico = intermediario.BaseUrl() + "/venda";
    venda.ChaveRequisicao = "POS-1";
    venda.Cnpj = "41552908000276";
    venda.ValorTotalVenda = 99.9;
    venda.CodigoMoeda = "BRL";
    venda.HabilitarMultiplosPagamentos = "false";
    ASSERT_TRUE(venda.Executa()) << venda.XmlRetorno().toStdString();
    // The middleware sends this as a JSON number, and the command keeps it as text.
    EXPECT_EQ(venda.IdPagamento, "981");
    EXPECT_EQ(venda.IdReferenciaClient, "REF-7");
    EXPECT_EQ(pedido.value("ChaveRequisicao").toString(), "POS-1");
    EXPECT_EQ(pedido.value("Cnpj").toString(), "41552908000276");
    EXPECT_DOUBLE_EQ(pedido.value("ValorTotalVenda").toDouble(), 99.9);
    // Travels as the word false in quotes: toString would give an empty text if it were a JSON
    // boolean.
    EXPECT_EQ(pedido.value("HabilitarMultiplosPagamentos").toString(), "false");

    TConciliarCFeMFE conciliacao;
    // The address ends just after the equals sign, because the command appends the key to it; the
    // handler checks that by reading the parameter.
    conciliacao.UrlGetConciliacao = intermediario.BaseUrl() + "/Integrador/GetRetornoConciliacaoByChaveNota?chaveAcesso=";
    conciliacao.Chave = kChave59;
    ASSERT_TRUE(conciliacao.Executa());
    EXPECT_EQ(conciliacao.Retorno, R"({"cStat":"100"})");
    EXPECT_EQ(chavePedida, kChave59.toStdString());

    // No middleware there: no reference, and the module's error text in place of the answer.
    TIniciaVendaKelbSat perdida;
    // Nothing is expected to listen on port 1 of the loopback interface, so the connection fails
    // at once without leaving the machine.
    perdida.UrlServico = "http://127.0.0.1:1/venda";
    EXPECT_FALSE(perdida.Executa());
    EXPECT_EQ(perdida.XmlRetorno(), "Erro ao executar módulo [VornDmsNfeCon]");
    TConciliarCFeMFE semEndereco;
    EXPECT_FALSE(semEndereco.Executa());

    // Any HTTP answer, an error status included, means the address is reachable.
    QString erro = "antes";
    // No route is registered for this path, so the server answers with an error status, and that
    // is enough.
    EXPECT_TRUE(VerificaAcessoInternet("MD", intermediario.BaseUrl() + "/nada", erro));
    EXPECT_EQ(erro, "");
    EXPECT_FALSE(VerificaAcessoInternet("MD", "http://127.0.0.1:1/", erro));
}

TEST(ImprimeDanfe, ReadsTheBranchSettingsOnce) {
    TTestDatabase banco(true);
    banco.Connection().Execute("update GER_REVENDA set LOGOMARCA = 'logo', USAR_4DECIMAIS_PECAS = 'S' "
                               "where EMPRESA = 1 and REVENDA = 1");
    // The flag counts only as a capital S: this lower-case one must read as off.
    banco.Connection().Execute("update GER_REVENDA set USAR_4DECIMAIS_PECAS = 's' where EMPRESA = 1 and REVENDA = 2");
    TImprimeDanfe primeira(1, 1, &banco.Connection(), "");
    EXPECT_EQ(primeira.Logotipo(), "logo");
    EXPECT_TRUE(primeira.Utiliza4DecimaisPecas());
    TImprimeDanfe segunda(1, 2, &banco.Connection(), "");
    EXPECT_EQ(segunda.Logotipo(), "");
    EXPECT_FALSE(segunda.Utiliza4DecimaisPecas());
    // There is no such branch in the test data, so the settings must fall back to their defaults
    // instead of failing.
    TImprimeDanfe nenhuma(9, 9, &banco.Connection(), "");
    EXPECT_FALSE(nenhuma.Utiliza4DecimaisPecas());
}
