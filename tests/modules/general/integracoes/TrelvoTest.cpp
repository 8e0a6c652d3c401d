/*
 * Exercises TrelvoCliente from end to end: its calls leave over TLS, reach a hub on the loopback
 * interface and come back as strings, while settings and sales come from the demo database. The
 * fixture starts the hub, then writes the hub's addresses into branch 1/1, because the port is
 * known only once the socket is bound. Route handlers store what they received in fixture fields,
 * which the tests compare after the client call has returned. A derived fixture adds an SMTP
 * server for the e-mail notices.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <thread>

#include "LoopbackSmtpServer.h"
#include "TestCertificate.h"
#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "modules/general/paymenthub/udmFuncoesGeraisServerTrelvo.h"
#include "modules/general/paymenthub/udmFuncoesGeraisTrelvo.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/net/NetSettings.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// A loopback HTTPS hub whose test certificate the client trusts for the test's length.
class HubTls {
public:
    // certificado_ is declared ahead of servidor_ and so is built first; the server's constructor
    // needs its two file paths.
    explicit HubTls(const QString& pasta)
        : certificado_(MakeTestCertificate(pasta)),
          servidor_(certificado_.CertificateFile.toStdString().c_str(), certificado_.KeyFile.toStdString().c_str()) {}
    // stop() ends the accept loop, which lets join() return. A std::thread still joinable when
    // destroyed would end the process; the check skips one that Inicia never started.
    ~HubTls() {
        servidor_.stop();
        if (thread_.joinable())
            thread_.join();
        // The bundle setting is shared by the whole program, so the value saved by Inicia is put
        // back before the next test.
        NetSettings().CaBundle = caAnterior_;
    }
    httplib::SSLServer& Servidor() { return servidor_; }
    void Inicia(bool confia = true) {
        // Binding comes before the thread starts, so porta_ is set and Url() usable as soon as
        // Inicia returns.
        porta_ = servidor_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { servidor_.listen_after_bind(); });
        // Waits for the accept loop, so that neither a first request nor an early stop() meets a
        // server that is not yet running.
        while (!servidor_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Saved even when confia is false, because the destructor writes it back in both cases.
        caAnterior_ = NetSettings().CaBundle;
        if (confia)
            NetSettings().CaBundle = certificado_.CertificateFile;
    }
    QString Url(const QString& caminho) const { return QStringLiteral("https://localhost:%1%2").arg(porta_).arg(caminho); }

private:
    TestCertificate certificado_;
    httplib::SSLServer servidor_;
    std::thread thread_;
    int porta_ = 0;
    QString caAnterior_;
};

class TrelvoNoBanco : public ConexaoDeTeste {
protected:
    TrelvoNoBanco() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->LoginUsuario = "DEMO";
        Aplicacao->NomeFantasia = "Serra Azul Campinas";
        geral = std::make_unique<TdmGeral>();
        hub = std::make_unique<HubTls>(pasta.path());
        // Routes are set before Inicia starts the thread, which from then on reads them.
        hub->Servidor().Post("/oauth/token", [this](const httplib::Request& q, httplib::Response& r) {
            autorizacao = q.get_header_value("Authorization");
            corpoToken = q.body;
            r.set_content(R"({"access_token":"abcdefghijklmnopqrstuvwxyz","expires_in":3600})", "application/json");
        });
        // The group catches what follows the slash: for /orders/checkout/ord-9 it is "ord-9",
        // which goes back in the body and shows which order was asked for.
        hub->Servidor().Get(R"(/orders/checkout/(.*))", [](const httplib::Request& q, httplib::Response& r) {
            if (q.get_header_value("Authorization") != "Bearer tok-valido") {
                r.status = 401;
                r.set_content(R"({"error":"invalid_token"})", "application/json");
                return;
            }
            r.set_content(R"({"order":")" + q.matches[1].str() + "\"}", "application/json");
        });
        hub->Servidor().Post("/sales/cancel", [this](const httplib::Request& q, httplib::Response& r) {
            corpoCancelamento = q.body;
            r.set_content(R"({"status":"cancelled"})", "application/json");
        });
        hub->Servidor().Post("/orders/precheckout", [this](const httplib::Request& q, httplib::Response& r) {
            // Counting the requests lets a test prove that a refused sale did not reach the hub.
            ++pedidos;
            pedido = QJsonDocument::fromJson(QByteArray::fromStdString(q.body)).object();
            r.set_content(R"({"requestId":"req-1","url":"https://pagar"})", "application/json");
        });
        hub->Inicia();
        // The lookup address is stored without an order number; the client must append a slash and
        // the number to reach the GET route.
        Executa(QString("update GER_REVENDA set URL_CREDENCIAL_TRELVO = '%1', URL_ENVIO_PAGTO_TRELVO = '%2', "
                        "URL_BUSCA_PAGTO_TRELVO = '%3' where EMPRESA = 1 and REVENDA = 1")
                    .arg(hub->Url("/oauth/token"), hub->Url("/orders/precheckout"), hub->Url("/orders/checkout")));
    }
    // The hub goes first: its destructor joins the server thread, after which no handler can write
    // to the fixture.
    void TearDown() override {
        hub.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // An absent file gives an empty string, on which a check that something is not logged passes
    // by itself. Tests therefore need a positive check beside it.
    QString Log() {
        QFile log(QDir(banco.Folder()).filePath("VornTrelvo_" + FormatDateTime("yyyymmdd", Now()) + ".log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // A counter contact 300 of customer 900, sold by the demo's seller 61.
    void Venda(const QString& nome = "Maria \"Mara\" Silva") {
        // nome goes unescaped between single quotes, so it must not contain one; its double quotes
        // are there to test the JSON escaping.
        Executa("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_ENTREGA, UF_ENTREGA) values (900, '" + nome +
                "', 'F', '1310100', 'SP')");
        // Nine digits here and seven in the postcode above lack their leading zeros; the client
        // must fill them to eleven and eight.
        Executa("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (900, '123456789')");
        Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 1, 300, 900)");
        Executa("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, VENDEDOR) values (1, 1, 1, 300, 61)");
    }
    // Builds one row per pair, each with 2 × 10.50 = 21.00 and no discount. The values are
    // appended by position, so they must follow the order of the field definitions.
    static TDataPacket Itens(std::initializer_list<std::pair<const char*, const char*>> itens) {
        TClientDataSet cds;
        cds.FieldDefs.Add("COD_ITEM", ftString, 20);
        cds.FieldDefs.Add("DES_ITEM", ftString, 60);
        for (const char* nome : {"QTDE", "VAL_UNITARIO", "VAL_TOTAL", "VAL_DESCONTO"})
            cds.FieldDefs.Add(nome, ftFloat);
        cds.CreateDataSet();
        for (const auto& [codigo, descricao] : itens)
            cds.AppendRecord({codigo, descricao, 2.0, 10.5, 21.0, 0.0});
        return cds.Data();
    }
    // Numbers the instalments from 1 at 14.00 each: three make the 42 that the pre-checkout test
    // passes, as do two items of 21.
    static TDataPacket Parcelas(int quantas) {
        TClientDataSet cds;
        cds.FieldDefs.Add("PARCELA", ftInteger);
        cds.FieldDefs.Add("VALOR", ftFloat);
        cds.CreateDataSet();
        for (int i = 1; i <= quantas; ++i)
            cds.AppendRecord({i, 14.0});
        return cds.Data();
    }

    ScriptedDialogs dialogos;
    QTemporaryDir pasta;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<HubTls> hub;
    std::string autorizacao, corpoToken, corpoCancelamento;
    int pedidos = 0;
    QJsonObject pedido;
};

// The two switches are not opposites: with full credentials the first is on, without the password
// the second is on, and branch 1/2, which the updates leave alone, has neither.
TEST_F(TrelvoNoBanco, SwitchesFollowTheBranchSettings) {
    Executa("update GER_REVENDA set USA_TRELVO = 'S', USR_TRELVO = 'cliente', PWD_TRELVO = 'segredo' "
            "where EMPRESA = 1 and REVENDA = 1");
    EXPECT_TRUE(TrelvoCliente::UtilizaTrelvo());
    EXPECT_FALSE(TrelvoCliente::UtilizaPagarme());
    Executa("update GER_REVENDA set PWD_TRELVO = null where EMPRESA = 1 and REVENDA = 1");
    EXPECT_FALSE(TrelvoCliente::UtilizaTrelvo(1, 1));
    EXPECT_TRUE(TrelvoCliente::UtilizaPagarme(1, 1));
    EXPECT_FALSE(TrelvoCliente::UtilizaTrelvo(1, 2));
    EXPECT_FALSE(TrelvoCliente::UtilizaPagarme(1, 2));
}

TEST_F(TrelvoNoBanco, TokenOrderAndCancellationOverVerifiedTls) {
    Executa("update GER_REVENDA set USR_TRELVO = 'cliente', PWD_TRELVO = 'segredo' where EMPRESA = 1 and REVENDA = 1");
    const QString token = TrelvoCliente::AutenticacaoTrelvo(1, 2);
    EXPECT_TRUE(token.contains("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(autorizacao, "Basic " + QByteArray("cliente:segredo").toBase64().toStdString())
        << "the logged-in branch's credentials, whatever branch is asked";
    EXPECT_EQ(corpoToken, "grant_type=client_credentials");

    EXPECT_EQ(TrelvoCliente::BuscaPagamentoTrelvo(1, 1, 0, "tok-valido", "ord-9"), R"({"order":"ord-9"})");
    EXPECT_EQ(TrelvoCliente::BuscaPagamentoTrelvo(1, 1, 0, "tok-vencido-00000", "ord-9"), R"({"error":"invalid_token"})")
        << "a 401 answer gives its body";

    EXPECT_EQ(TrelvoCliente::EnviaCancelTrelvo(1, 1, "tok-valido", "chave", "1_1_7_3", "req-1"),
              R"({"status":"cancelled"})");
    const QJsonObject cancelamento = QJsonDocument::fromJson(QByteArray::fromStdString(corpoCancelamento)).object();
    // The signature is SHA-256 in hexadecimal over order number, transaction type and key with
    // nothing between them: "1_1_7_3", "6" and "chave" give "1_1_7_36chave".
    EXPECT_EQ(cancelamento["signature"].toString(),
              QCryptographicHash::hash("1_1_7_36chave", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(cancelamento["transactionType"].toInt(), 6);

    // Tokens appear in the log only by their ends.
    const QString log = Log();
    EXPECT_FALSE(log.contains("abcdefghijklmnopqrstuvwxyz")) << (log).toStdString();
    // Four characters at each end remain. This also proves that the log exists, without which the
    // negative checks would pass on an empty string.
    EXPECT_TRUE(log.contains("abcd...wxyz")) << (log).toStdString();
    EXPECT_FALSE(log.contains("tok-vencido-00000"));
    EXPECT_TRUE(log.contains("Erro ao Solicitar Get-Order Trelvo [{\"error\":\"invalid_token\"}]"));
    EXPECT_FALSE(log.contains("segredo"));
}

TEST_F(TrelvoNoBanco, AnUntrustedHubCertificateIsRefused) {
    // Undoes the trust given by Inicia with the hub already up. The refusal shows as an exception,
    // unlike a 401, whose body comes back as the result.
    NetSettings().CaBundle.clear();
    EXPECT_THROW(TrelvoCliente::BuscaPagamentoTrelvo(1, 1, 0, "tok-valido", "ord-9"), ENetError);
}

TEST_F(TrelvoNoBanco, PreCheckoutSendsItemsInstallmentsAndPutsTheOrderNumberFirst) {
    Venda();
    const QString resposta = TrelvoCliente::PreCheckoutTrelvo(1, 1, 300, "tok-valido", "maria@x.test", 42, 0,
                                                             Parcelas(3), Itens({{"P1", "Filtro \"A\""}, {"P2", "Oleo"}}),
                                                             "B");
    ASSERT_EQ(pedidos, 1) << (resposta).toStdString();
    // The number joins company, branch and contact with underscores, and the test leaves the part
    // after the last one open. The hub's answer has no such field; the client inserts it ahead of
    // requestId.
    EXPECT_TRUE(resposta.startsWith(R"({"merchantOrderId":"1_1_300_)")) << (resposta).toStdString();
    EXPECT_TRUE(resposta.contains(R"(,"requestId":"req-1")"));
    const QJsonObject ordem = pedido["order"].toObject();
    EXPECT_EQ(ordem["itemsOrder"].toArray().size(), 2);
    // Each double quote in a description becomes a space, hence two spaces before the A and one
    // after it. The customer's name below keeps its quotes.
    EXPECT_EQ(ordem["itemsOrder"].toArray().at(0).toObject()["description"].toString(), "Filtro  A ");
    EXPECT_EQ(pedido["credit"].toObject()["installments"].toArray().size(), 3);
    EXPECT_EQ(pedido["customer"].toObject()["name"].toString(), "Maria \"Mara\" Silva") << "escaped, still JSON";
    EXPECT_EQ(pedido["customer"].toObject()["cpfCnpj"].toString(), "00123456789");
    // 1310100 is filled to 01310100 and then split after the fifth digit.
    EXPECT_EQ(pedido["address"].toArray().at(0).toObject()["zipCode"].toString(), "01310-100");
    EXPECT_EQ(pedido["seller"].toObject()["idSeller"].toString(), "61");
}

TEST_F(TrelvoNoBanco, PreCheckoutRefusesWithoutRequestASaleWithoutOneCustomerOrAnUndescribedItem) {
    // Runs before Venda, so contact 300 does not exist yet and no customer can be found.
    const QString semCliente = TrelvoCliente::PreCheckoutTrelvo(1, 1, 300, "tok-valido", "", 42, 0, Parcelas(1),
                                                               Itens({{"P1", "Filtro"}}), "B");
    EXPECT_TRUE(semCliente.startsWith("Erro:")) << (semCliente).toStdString();
    Venda();
    EXPECT_EQ(TrelvoCliente::PreCheckoutTrelvo(1, 1, 300, "tok-valido", "", 42, 0, Parcelas(1),
                                               Itens({{"P1", "  "}}), "B"),
              "Erro: Peça/Serviço sem descrição informada");
    EXPECT_EQ(pedidos, 0);
}

// The branch's general account on a loopback SMTP server.
class EmailTrelvoNoBanco : public TrelvoNoBanco {
protected:
    void SetUp() override {
        TrelvoNoBanco::SetUp();
        // Cript needs the key folder, so this must precede the update that stores the password.
        DefineDiretorioChave(banco.Folder());
        smtp = std::make_unique<LoopbackSmtpServer>(SmtpServerOptions{});
        // The port is filled in first and the enciphered text last, so a percent sign in that text
        // is not taken for a marker. USUARIO_RETORNO 1 is the user whom the failure test expects
        // to be told.
        Executa(QString("update GER_REVENDA set HOST_EMAIL = '127.0.0.1', PORT_EMAIL = %1, USUARIO_EMAIL = 'agenda', "
                        "SENHA_EMAIL = '%2', EMAIL_AGENDA = 'agenda@revenda.test', USUARIO_RETORNO = 1, "
                        "READTIMEOUT = 0 where EMPRESA = 1 and REVENDA = 1")
                    .arg(smtp->Port())
                    .arg(Cript("segredo")));
    }
    std::unique_ptr<LoopbackSmtpServer> smtp;
};

TEST_F(EmailTrelvoNoBanco, PaymentNoticeGoesWithItsSubjectAndStatusLine) {
    EXPECT_EQ(TrelvoCliente::EnviaEmailTrelvo("cliente@x.test", "https://pagar/1", "", "77", "R", "Pago."), "");
    const SmtpSession s = smtp->Sessions(1).at(0);
    EXPECT_EQ(s.Recipients, QStringList({"<cliente@x.test>"}));
    EXPECT_TRUE(s.Data.contains("Subject: Serra Azul Campinas - Consulta Pagamento\r\n")) << s.Data.constData();
    // The body begins after the first blank line, and its Base64 is wrapped, so the line breaks
    // are removed before decoding.
    QByteArray base64 = s.Data.mid(s.Data.indexOf("\r\n\r\n") + 4);
    const QString corpo = QString::fromUtf8(QByteArray::fromBase64(base64.replace("\r\n", "")));
    EXPECT_TRUE(corpo.contains(",\r\n\r\nPago.\r\n\r\nhttps://pagar/1\r\n")) << corpo.toStdString();
}

TEST_F(EmailTrelvoNoBanco, AFailedSendTellsTheReturnUserAndKeepsFiveCopies) {
    Executa("update GER_REVENDA set PORT_EMAIL = 1 where EMPRESA = 1 and REVENDA = 1");
    const QString anexo = QDir(pasta.path()).filePath("os.pdf");
    QFile arquivo(anexo);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("%PDF");
    arquivo.close();
    // Six old copies are one more than may remain, so the call has to delete at least one even if
    // it adds none.
    for (int i = 0; i < 6; ++i) {
        QFile antiga(QDir(banco.Folder()).filePath(QString("OSTemp2020010100000%1.pdf").arg(i)));
        ASSERT_TRUE(antiga.open(QIODevice::WriteOnly));
    }
    const QString erro = TrelvoCliente::EnviaEmailTrelvo("cliente@x.test", "https://pagar/1", anexo, "77", "O", "");
    EXPECT_TRUE(erro.startsWith("Erro ao enviar e-mail")) << (erro).toStdString();
    const QStringList avisos = Linhas("select MENSAGEM from GER_MENSAGEM where USUARIO_ORIGEM = 0 and USUARIO_DESTINO "
                                      "= 1 and ASSUNTO = 'Erro ao enviar e-mail de Pagamento via Link de Pagamento.'");
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_FALSE(avisos.at(0).contains('\''));
    EXPECT_EQ(QDir(banco.Folder()).entryList({"OSTemp*.pdf"}).size(), 5);
}

}  // namespace
