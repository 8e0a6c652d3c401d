/*
 * Runs TEmailVornObject against an SMTP server in the same process and compares what the caller
 * gets back, a Boolean and MensagemErro, with what the server recorded about encryption and login.
 * A test picks the server's options, passes its port to Enviar or Enviar365 and then looks at the
 * outcome. The CA bundle is a process-wide setting: SetUp points it at the fixture's own
 * certificate and TearDown puts the old value back.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "LoopbackSmtpServer.h"
#include "TestCertificate.h"
#include "core/net/EmailVornObject.h"
#include "platform/net/NetSettings.h"

namespace {

// senha matters to the one test that needs a refused login: the server is given "certa" and the
// client sends "errada".
SmtpServerOptions Opcoes(bool oferecerStartTls, bool exigirAutenticacao = false, const QString& senha = {}) {
    SmtpServerOptions options;
    options.OfferStartTls = oferecerStartTls;
    options.RequireAuth = exigirAutenticacao;
    options.Password = senha;
    return options;
}

// A loopback mail server and a certificate the client trusts for the test.
class EmailLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The certificate comes first, because both the server's context and the client's CA
        // bundle below are taken from it.
        certificate_ = MakeTestCertificate(dir_.path());
        context_ = MakeServerContext(certificate_);
        // Saved before it is overwritten; otherwise later tests in the process would keep a path
        // into a deleted directory.
        previousBundle_ = NetSettings().CaBundle;
        NetSettings().CaBundle = certificate_.CertificateFile;
        mensagem_.FromAddress = "revenda@loopback.test";
        mensagem_.Recipients = {"cliente@loopback.test"};
        mensagem_.Subject = "Aviso";
        mensagem_.Body = "Texto";
    }
    void TearDown() override {
        NetSettings().CaBundle = previousBundle_;
        // Servers are built with this pointer and are locals of the test bodies, so they are gone
        // before TearDown frees it.
        SSL_CTX_free(context_);
    }
    std::unique_ptr<LoopbackSmtpServer> Server(SmtpServerOptions options) {
        return std::make_unique<LoopbackSmtpServer>(options, context_);
    }

    QTemporaryDir dir_;
    TestCertificate certificate_;
    SSL_CTX* context_ = nullptr;
    QString previousBundle_;
    TMailMessage mensagem_;
};

}  // namespace

// The password is two spaces, not empty, and still counts as no password: the client skips the
// login, and the server's own refusal follows the fixed prefix in MensagemErro.
TEST_F(EmailLoopback, EnviarWithBlankPasswordDoesNotAuthenticateAndReportsTheRefusal) {
    auto server = Server(Opcoes(false, true));
    TEmailVornObject email;
    EXPECT_FALSE(email.Enviar("127.0.0.1", "conta", "  ", server->Port(), false, mensagem_, 5, false));
    EXPECT_EQ(email.MensagemErro, "Erro ao enviar e-mail: 5.7.0 Authentication required");
    EXPECT_FALSE(server->Sessions().at(0).AuthAttempted);
}

// STARTTLS is offered and the last argument asks for it, but the false after the port decides: the
// session stays plain and the mail is still delivered.
TEST_F(EmailLoopback, EnviarWithoutSslIgnoresRequerTls) {
    auto server = Server(Opcoes(true));
    TEmailVornObject email;
    EXPECT_TRUE(email.Enviar("127.0.0.1", "conta", "segredo", server->Port(), false, mensagem_, 5, true));
    const SmtpSession session = server->Sessions().at(0);
    EXPECT_FALSE(session.Tls);
    EXPECT_EQ(session.AuthUser, "conta");
    EXPECT_TRUE(session.Data.contains("Subject: Aviso"));
    EXPECT_TRUE(email.MensagemErro.isEmpty());
}

TEST_F(EmailLoopback, EnviarWithRequiredStartTlsEncryptsBeforeAuthenticating) {
    auto server = Server(Opcoes(true, true));
    TEmailVornObject email;
    EXPECT_TRUE(email.Enviar("localhost", "conta", "segredo", server->Port(), true, mensagem_, 5, true))
        << email.MensagemErro.toStdString();
    const SmtpSession session = server->Sessions().at(0);
    EXPECT_TRUE(session.Tls);
    // Tls alone would also hold if the login came before the upgrade; this flag pins the order.
    EXPECT_TRUE(session.AuthOverTls);
}

TEST_F(EmailLoopback, EnviarWithRequiredStartTlsFailsWhenTheServerDoesNotOfferIt) {
    auto server = Server(Opcoes(false));
    TEmailVornObject email;
    EXPECT_FALSE(email.Enviar("localhost", "conta", "segredo", server->Port(), true, mensagem_, 5, true));
    EXPECT_TRUE(email.MensagemErro.startsWith("Erro ao enviar e-mail: "));
    EXPECT_FALSE(server->Sessions().at(0).AuthAttempted);
}

// Unlike Enviar with a blank password, an empty user and password still lead to a login.
TEST_F(EmailLoopback, Enviar365SwitchesToTlsAndAlwaysAuthenticates) {
    auto server = Server(Opcoes(true));
    TEmailVornObject email;
    EXPECT_TRUE(email.Enviar365("localhost", "", "", server->Port(), mensagem_, 5))
        << email.MensagemErro.toStdString();
    const SmtpSession session = server->Sessions().at(0);
    EXPECT_TRUE(session.Tls);
    EXPECT_TRUE(session.AuthAttempted);
    EXPECT_TRUE(session.AuthOverTls);
    EXPECT_EQ(session.AuthUser, "");
}

TEST_F(EmailLoopback, Enviar365NeverSendsThePasswordOverAPlainSession) {
    auto server = Server(Opcoes(false));  // no STARTTLS offered
    TEmailVornObject email;
    EXPECT_FALSE(email.Enviar365("localhost", "conta", "segredo", server->Port(), mensagem_, 5));
    EXPECT_TRUE(email.MensagemErro.startsWith("Erro ao enviar e-mail: ")) << email.MensagemErro.toStdString();
    EXPECT_FALSE(email.MensagemErro.contains("segredo"));
    EXPECT_FALSE(server->Sessions().at(0).AuthAttempted);
}

TEST_F(EmailLoopback, UntrustedCertificateFailsTheSend) {
    // Nothing creates this file, so the server's certificate cannot be verified. STARTTLS is
    // offered below, which leaves the certificate as the cause of the failure.
    NetSettings().CaBundle = dir_.filePath("nenhum.pem");
    auto server = Server(Opcoes(true));
    TEmailVornObject email;
    EXPECT_FALSE(email.Enviar365("localhost", "conta", "segredo", server->Port(), mensagem_, 5));
    EXPECT_FALSE(server->Sessions().at(0).AuthAttempted);
}

TEST_F(EmailLoopback, TwoFailuresKeepOnlyTheLastText) {
    auto refusing = Server(Opcoes(true, false, "certa"));
    TEmailVornObject email;
    EXPECT_FALSE(email.Enviar365("localhost", "conta", "errada", refusing->Port(), mensagem_, 5));
    const QString primeira = email.MensagemErro;
    refusing.reset();
    auto plain = Server(Opcoes(false));
    EXPECT_FALSE(email.Enviar365("localhost", "conta", "errada", plain->Port(), mensagem_, 5));
    EXPECT_NE(email.MensagemErro, primeira);
    // The two failures differ in cause, a refused login and then a missing STARTTLS. Appending the
    // second text to the first would give a count of 2.
    EXPECT_EQ(email.MensagemErro.count("Erro ao enviar e-mail: "), 1);
}
