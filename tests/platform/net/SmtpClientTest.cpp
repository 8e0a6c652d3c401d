/*
 * Drives TSmtpClient against a LoopbackSmtpServer in the same process and compares what the server
 * recorded with the message sent. Mensagem supplies the common message, and a test changes just
 * the part it is about. Send runs on the test's thread while the server answers on its own, and
 * Sessions then waits for the conversation to end. The TLS test also needs TrustedCertificate,
 * which supplies the server's context and makes the client accept its certificate. The failing
 * cases expect ESmtpError.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <functional>

#include "LoopbackSmtpServer.h"
#include "TestCertificate.h"
#include "platform/net/NetSettings.h"
#include "platform/net/SmtpClient.h"

namespace {

// The sample holds the awkward cases: a Bcc address that must not reach the headers, accented text
// that needs encoding, and a body line starting with a dot, the character that ends DATA.
TMailMessage Mensagem() {
    TMailMessage message;
    message.FromAddress = "revenda@loopback.test";
    message.FromName = "Quelta";
    message.Recipients = {"cliente@loopback.test"};
    message.BccList = {"oculto@loopback.test"};
    message.Subject = "Relatório automático";
    message.Body = "Olá,\r\n.linha com ponto\r\nfim";
    return message;
}

// Trusts the test's own certificate for the life of the object.
class TrustedCertificate {
public:
    TrustedCertificate()
        : certificate_(MakeTestCertificate(dir_.path())), context_(MakeServerContext(certificate_)) {
        // The setting outlives this object, so the earlier value is kept here and put back in the
        // destructor.
        previous_ = NetSettings().CaBundle;
        NetSettings().CaBundle = certificate_.CertificateFile;
    }
    ~TrustedCertificate() {
        NetSettings().CaBundle = previous_;
        SSL_CTX_free(context_);
    }
    SSL_CTX* Context() const { return context_; }

private:
    // Declared first because members are built in this order: the folder must exist before the
    // certificate files are written into it, and the context is loaded from those files.
    QTemporaryDir dir_;
    TestCertificate certificate_;
    SSL_CTX* context_;
    QString previous_;
};

QString DecodedBody(const QByteArray& data) {
    // The first blank line parts the headers from the body; the 4 added below is the length of
    // that separator.
    const qsizetype start = data.indexOf("\r\n\r\n");
    return QString::fromUtf8(QByteArray::fromBase64(data.mid(start + 4)));
}

}  // namespace

TEST(SmtpClient, PlainSessionDeliversTheMimeTextToEveryRecipient) {
    LoopbackSmtpServer server({});
    TSmtpClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.Send(Mensagem());

    const auto sessions = server.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const SmtpSession& session = sessions[0];
    EXPECT_FALSE(session.Tls);
    EXPECT_FALSE(session.AuthAttempted);
    EXPECT_EQ(session.MailFrom, "<revenda@loopback.test>");
    EXPECT_EQ(session.Recipients, QStringList({"<cliente@loopback.test>", "<oculto@loopback.test>"}));
    EXPECT_TRUE(session.Data.contains("From: Quelta <revenda@loopback.test>\r\n"));
    EXPECT_TRUE(session.Data.contains("To: cliente@loopback.test\r\n"));
    // The Bcc recipient got its own RCPT above but must not be named in the message text.
    EXPECT_FALSE(session.Data.contains("oculto"));
    EXPECT_TRUE(
        session.Data.contains("Subject: =?UTF-8?B?" + QString("Relatório automático").toUtf8().toBase64()));
    EXPECT_EQ(DecodedBody(session.Data), "Olá,\r\n.linha com ponto\r\nfim");
}

TEST(SmtpClient, AttachmentsMakeAMultipartMessage) {
    LoopbackSmtpServer server({});
    TMailMessage message = Mensagem();
    message.Attachments.push_back({"pedido.pdf", "application/pdf", QByteArray("%PDF-1.4 teste")});
    TSmtpClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.Send(message);
    const QByteArray data = server.Sessions().at(0).Data;
    EXPECT_TRUE(data.contains("Content-Type: multipart/mixed; boundary="));
    EXPECT_TRUE(data.contains("Content-Disposition: attachment; filename=\"pedido.pdf\""));
    EXPECT_TRUE(data.contains(QByteArray("%PDF-1.4 teste").toBase64()));
}

TEST(SmtpClient, ImplicitTlsStartsBeforeTheGreeting) {
    // Declared before the server, so it is destroyed after it: the server uses the context without
    // owning it.
    TrustedCertificate trusted;
    SmtpServerOptions options;
    options.ImplicitTls = true;
    LoopbackSmtpServer server(options, trusted.Context());
    TSmtpClient client;
    client.Host = "localhost";
    client.Port = server.Port();
    client.Tls = TSmtpTls::Implicit;
    client.Authenticate = true;
    client.Username = "conta";
    client.Password = "segredo";
    client.Send(Mensagem());
    const SmtpSession session = server.Sessions().at(0);
    EXPECT_TRUE(session.Tls);
    EXPECT_TRUE(session.AuthOverTls);
    EXPECT_EQ(session.AuthUser, "conta");
    EXPECT_EQ(session.AuthPassword, "segredo");
}

TEST(SmtpClient, SilentServerFailsAfterTheReadTimeOut) {
    SmtpServerOptions options;
    options.Silent = true;
    LoopbackSmtpServer server(options);
    TSmtpClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    // The silent server itself gives up after 10 s, so an error within 5 s comes from the client's
    // own 1 s limit.
    client.ReadTimeoutMs = 1000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Send(Mensagem()), ESmtpError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A line break in an address would add a header (Bcc) or an SMTP command: refused before connecting.
TEST(SmtpClient, AddressWithAControlCharacterIsRefused) {
    struct Caso {
        const char* nome;
        std::function<void(TMailMessage&)> altera;
    };
    const std::vector<Caso> casos = {
        {"recipient",
         [](TMailMessage& m) { m.Recipients = {"cliente@loopback.test\r\nBcc: alvo@fora.test"}; }},
        {"reply-to", [](TMailMessage& m) { m.ReplyTo = "resposta@loopback.test\nBcc: alvo@fora.test"; }},
        {"bcc", [](TMailMessage& m) { m.BccList = {"oculto@loopback.test\r"}; }},
        {"sender", [](TMailMessage& m) { m.FromAddress = QString("revenda@loopback.test") + QChar(0); }},
    };
    for (const Caso& caso : casos) {
        TMailMessage message = Mensagem();
        caso.altera(message);
        TSmtpClient client;
        client.Host = "127.0.0.1";
        // The test starts no server on this port; the message expected below shows that the
        // address check refused the message, not a failed connection.
        client.Port = 1;
        try {
            client.Send(message);
            ADD_FAILURE() << caso.nome << " was sent";
        } catch (const ESmtpError& error) {
            EXPECT_TRUE(error.Message().startsWith(
                "SMTP 127.0.0.1:1: endereço de e-mail com caractere de controle recusado: "))
                << caso.nome << ": " << error.what();
            // The refused line break must not turn up in the error text either.
            EXPECT_FALSE(error.Message().contains('\n')) << caso.nome;
        }
    }
}
