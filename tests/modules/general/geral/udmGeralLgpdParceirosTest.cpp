// The personal-data log sent to a loopback web API, and the partners' pages handed to the desktop's
// URL handler.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQString.h"

namespace {

// Plays the web API inside the test: the routes keep what the module sent in enviados and
// cpfPedido, and the tests look there after the module's call has returned. The routes are
// registered before the server starts, and its address reaches Aplicacao before the module is
// built.
class Lgpd : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // Hands out a fixed bearer token; the other routes do not check for it.
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})", "application/json");
        });
        // The reply is left untouched, so the module gets an empty success answer.
        servidor.Server().Post("/GerLogLgpd/Gravar", [this](const httplib::Request& req, httplib::Response&) {
            enviados.push_back(req.body);
        });
        servidor.Server().Get(R"(/GerLogLgpd/BuscaCodCliente/(.*))",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  cpfPedido = QString::fromStdString(req.matches[1]);
                                  res.set_content(resposta, "application/json");
                              });
        servidor.Start();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        geral = std::make_unique<TdmGeral>();
    }
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Varies only the key and the process name; the customer is 40 in each entry, and the tests
    // look for it in the body sent.
    void Adiciona(int chave, const char* processo) {
        geral->AdicionaLogLgpd(chave, 1, 2, 7, 40, QString::fromLatin1(processo), "Cadastro", "Banco", "123",
                               geral->MontaDadosEnviadosLgpd("Ana", "Rua A", "Campinas", "Centro", "SP", "13000",
                                                             "1999"));
    }

    LoopbackHttpServer servidor;
    std::vector<std::string> enviados;
    QString cpfPedido;
    // The raw body of the customer look-up's reply. A test changes it before the call to play
    // another answer.
    std::string resposta = "321";
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(Lgpd, EntriesOfOneKeyGoInOneRequestAndTheLogEndsWithIt) {
    Adiciona(1, "sem log");  // nothing open yet: not kept
    // With nothing kept under the key there is nothing to send, and the result is false.
    EXPECT_FALSE(geral->EnviaLogLgpd(1));
    geral->CriaLogLgpd(1);
    Adiciona(1, "financiamento");
    // Key 2 needs no CriaLogLgpd of its own because a log is already open. It stays apart from key
    // 1 and must not appear in that key's request.
    Adiciona(2, "seguro");  // a second key opens its own log
    Adiciona(1, "consorcio");
    // Data that cannot be parsed as JSON does not lose the entry: it is sent as the third one,
    // with an empty DadosEnviados list.
    geral->AdicionaLogLgpd(1, 1, 2, 7, 40, "sem dados", "", "", "", "{quebrado");
    EXPECT_TRUE(geral->EnviaLogLgpd(1));
    ASSERT_EQ(enviados.size(), 1u);
    const auto log = nlohmann::json::parse(enviados[0]);
    ASSERT_EQ(log["Filtro"].size(), 3u);
    EXPECT_EQ(log["Filtro"][0]["Capa"]["Processo"], "financiamento");
    EXPECT_EQ(log["Filtro"][1]["Capa"]["Processo"], "consorcio");
    EXPECT_EQ(log["Filtro"][0]["Capa"]["Sequencia"], 0);
    EXPECT_EQ(log["Filtro"][0]["Capa"]["Cliente"], 40);
    EXPECT_EQ(log["Filtro"][0]["Item"]["DadosEnviados"][0]["Cidade"], "Campinas");
    EXPECT_TRUE(log["Filtro"][2]["Item"]["DadosEnviados"].empty());
    // The sending time has a blank between date and time, not the "T" of ISO 8601.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")
                    .match(QString::fromStdString(log["Filtro"][0]["Capa"]["DataEnvio"].get<std::string>()))
                    .hasMatch());
    EXPECT_FALSE(geral->EnviaLogLgpd(1));  // already ended

    // Sending key 1 ended only that key's log, so the entry for key 2 is still waiting.
    EXPECT_TRUE(geral->EnviaLogLgpd(2));
    Adiciona(3, "depois");  // the last log ended: nothing is open
    EXPECT_FALSE(geral->EnviaLogLgpd(3));
    // Two requests in all: the calls that returned false posted nothing.
    EXPECT_EQ(enviados.size(), 2u);
}

TEST_F(Lgpd, ACustomerCodeIsReadFromTheReplyOrIsZero) {
    EXPECT_EQ(geral->BuscaCodCliente("12345678909"), 321);
    EXPECT_EQ(cpfPedido, "12345678909");
    // The question mark has to be percent-encoded on the way. Sent bare it would start the query
    // part, and the route would capture just "123".
    EXPECT_EQ(geral->BuscaCodCliente("123?cpf=9"), 321);
    EXPECT_EQ(cpfPedido, "123?cpf=9");  // the whole text is the path's last segment
    // Valid JSON, but a text and not a number, so the code is 0.
    resposta = "\"nao encontrado\"";
    EXPECT_EQ(geral->BuscaCodCliente("1"), 0);
    // No test server is set up at this address. The failed request also ends in 0, not in an
    // exception.
    Aplicacao->SetAPIVornDMS("http://127.0.0.1:1");
    EXPECT_EQ(geral->BuscaCodCliente("1"), 0);
}

// The desktop's URL handler played by an object that keeps the addresses it was given.
class Navegador : public QObject {
    Q_OBJECT
public:
    QStringList abertos;
public slots:
    // Kept fully encoded, so the expected addresses can show escapes such as %2F and %20 exactly.
    // The desktop services call this slot by its name, so renaming it means changing the text
    // passed to setUrlHandler as well.
    void Abre(const QUrl& url) { abertos << url.toString(QUrl::FullyEncoded); }
};

// Sets up two branches that differ on purpose. Branch 1 has the bank's page and the integration
// switched on; branch 2 has no page, and its integration is switched off although an address is
// stored.
class Parceiros : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        // Takes over these schemes so that opening an address adds to navegador's list instead of
        // starting a browser. With "file" included, a file address that got through would be
        // recorded too.
        for (const char* esquema : {"http", "https", "file"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(esquema), &navegador, "Abre");
        }
        Executa("insert into GER_EMPRESA (EMPRESA) values (1)");
        Executa("insert into GER_REVENDA (EMPRESA, REVENDA, WS_CAPTURA_LEADS_ITAU) values (1, 1, "
                "'https://Leads.Banco.example/Loja/Captura-Lead.html')");
        Executa("insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 2)");
        Executa("insert into VEI_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO_AVONALE, URL_AVONALE) values (1, 1, "
                "'S', 'https://fi.example')");
        Executa("insert into VEI_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO_AVONALE, URL_AVONALE) values (1, 2, "
                "'N', 'https://fi.example')");
        // The CPF is a number here, so its leading zeros are gone; the pages must get it padded to
        // 11 digits, 00000000123.
        Executa("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, CPF) values (1, 1, 5, 123)");
        Aplicacao->CNPJ = QStringLiteral("11222333000181");
    }
    void TearDown() override {
        // The handlers hold for the whole process and point to navegador, which is destroyed with
        // the fixture, so they must be removed first.
        for (const char* esquema : {"http", "https", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(esquema));
        }
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    Navegador navegador;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(Parceiros, TheFAndIPageCarriesTheSalespersonsPaddedCpfAndEncodedValues) {
    QString mensagem;
    // Type "I" sends the proposal number, while type "M" sends monitoracao=true and accepts a
    // proposal of 0. The odd CNPJ shows that a value cannot add parameters of its own: "/", "&"
    // and "=" arrive as %2F, %26 and %3D.
    EXPECT_TRUE(geral->IntegracaoFIAvonale("I", "11.222/0001&x=1", 5, 1, 1, 77, false, mensagem));
    EXPECT_EQ(mensagem, "");
    EXPECT_TRUE(geral->IntegracaoFIAvonale("M", "11222333000181", 5, 1, 1, 0, false, mensagem));
    EXPECT_EQ(navegador.abertos,
              (QStringList{"https://fi.example/IntegracaoDMS.aspx?ReturnUrl=IntegracaoDMSInciarIntegracaoForm.aspx?"
                           "Proposta=77,cpf=00000000123,CnpjLoja=11.222%2F0001%26x%3D1",
                           "https://fi.example/IntegracaoDMS.aspx?ReturnUrl=IntegracaoDMSInciarIntegracaoForm.aspx?"
                           "monitoracao=true,cpf=00000000123,CnpjLoja=11222333000181"}));

    struct Caso {
        const char* tipo;
        int revenda;
        int vendedor;
        int proposta;
        const char* mensagem;
    };
    // The first case fails because branch 2 has the integration off, even with its address stored.
    // The second lacks a proposal, which type "I" requires. In the third, salesperson 9 has no row
    // and so no CPF, and the message for type "S" leaves the proposal out.
    const Caso casos[] = {
        {"I", 2, 5, 77, "URL não informada. Verifique os parâmetros de veículos aba <F&&I Avonale>."},
        {"I", 1, 5, 0, "Proposta, Cnpj da loja ou Cpf do vendedor não informado."},
        {"S", 1, 9, 0, "Cnpj da loja ou Cpf do vendedor não informado."},
    };
    for (const Caso& caso : casos) {
        EXPECT_FALSE(geral->IntegracaoFIAvonale(caso.tipo, "1", caso.vendedor, 1, caso.revenda, caso.proposta, false,
                                                mensagem));
        EXPECT_EQ(mensagem, QString::fromUtf8(caso.mensagem)) << caso.tipo;
    }
    // The refused calls opened nothing; the two addresses are those from the start of the test.
    EXPECT_EQ(navegador.abertos.size(), 2);
}

TEST_F(Parceiros, TheBanksPagesOpenWithTheirParametersAndOnlyWebAddressesOpen) {
    QString mensagem;
    // The panel's address is derived from the branch's lead page: the last part of the path
    // becomes dashboard-cross.html and the rest is put in lower case. The lead page itself keeps
    // the case of its path.
    EXPECT_TRUE(geral->IntegracaoItauPainelDeControle(1, 1, 0, mensagem));
    EXPECT_FALSE(geral->IntegracaoItauPainelDeControle(1, 2, 5, mensagem));
    EXPECT_EQ(mensagem, "URL não informada. Verifique no cadastro de empresas/revendas aba <iCarros/Itaú> campo "
                        "\"URL Captura de Leads\".");

    TIndicacaoItau lead;
    lead.Nome = QStringLiteral("Ana & Rui");
    lead.CPF = 123;
    // 4 May 1990 has a day and a month that could be swapped unnoticed by a parser; the expected
    // text 04/05/1990 fixes the day first.
    lead.DataNascimento = EncodeDate(1990, 5, 4);
    lead.Ano = 2024;
    geral->IndiqueItau(1, 1, lead);
    geral->IndiqueItau(1, 2, lead);  // no page: nothing opens
    EXPECT_EQ(navegador.abertos,
              (QStringList{"https://leads.banco.example/loja/dashboard-cross.html?&CNPJPDV=11222333000181&CNPJCORBAN="
                           "11222333000181&Usuario=MASTER",
                           "https://leads.banco.example/Loja/Captura-Lead.html?CPF=00000000123&Nome=Ana%20%26%20Rui&"
                           "DataNascimento=04%2F05%2F1990&Ano=2024"}));

    // An address that is not a web address must be dropped before it reaches the desktop. The
    // "file" handler would have recorded it, so the count staying at two shows that it was never
    // handed over.
    Executa("update GER_REVENDA set WS_CAPTURA_LEADS_ITAU = 'file:///bin/sh' where REVENDA = 1");
    geral->IndiqueItau(1, 1, lead);
    geral->ExecutaShell("/usr/bin/xterm");
    EXPECT_EQ(navegador.abertos.size(), 2);
}

}  // namespace

#include "udmGeralLgpdParceirosTest.moc"
