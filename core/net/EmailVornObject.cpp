/*
 * Fills an SMTP client from the caller's arguments, sends one message through it and turns an
 * exception into false plus a text in MensagemErro. Enviar reuses the client held by the object,
 * while Enviar365 builds its own for each call; both end in Envia, which does the actual send.
 */
#include "core/net/EmailVornObject.h"

#include <QThread>

namespace {
constexpr unsigned long PausaAntesDeConectarMs = 1000;
}  // namespace

TEmailVornObject::TEmailVornObject()
    : SSLIOHandler(std::make_unique<TTlsOpcoes>()), SMTP(std::make_unique<TSmtpClient>()) {}

bool TEmailVornObject::Enviar(const QString& ServidorSmtp, const QString& Usuario, const QString& Senha,
                              int Porta, bool UtilizaSSL, const TMailMessage& Mensagem, int iLcTimeOut,
                              bool RequerTLS) {
    SMTP->Host = ServidorSmtp;
    SMTP->Port = static_cast<quint16>(Porta);
    // Trimming serves only this test: user "ana" with a password of two blanks sends without
    // login, while accepted values go out untrimmed.
    SMTP->Authenticate = !Usuario.trimmed().isEmpty() && !Senha.trimmed().isEmpty();
    SMTP->Username = SMTP->Authenticate ? Usuario : QString();
    SMTP->Password = SMTP->Authenticate ? Senha : QString();
    // The caller gives seconds: 30 becomes 30000 ms.
    SMTP->ReadTimeoutMs = iLcTimeOut * 1000;
    if (UtilizaSSL) {
        SMTP->OnlyTls12 = SSLIOHandler->SomenteTls12;
        SMTP->Tls = RequerTLS ? TSmtpTls::StartTlsRequired : TSmtpTls::Implicit;
    }
    QThread::msleep(PausaAntesDeConectarMs);
    return Envia(*SMTP, Mensagem);
}

// Authentication is always on here, so the session must be encrypted before the password goes out:
// a server that does not offer STARTTLS fails the send instead of receiving it in the clear.
bool TEmailVornObject::Enviar365(const QString& ServidorSmtp, const QString& Usuario, const QString& Senha,
                                 int Porta, const TMailMessage& Mensagem, int iLcTimeOut) {
    // A local client keeps these fixed settings out of the shared SMTP member.
    TSmtpClient cliente;
    cliente.Tls = TSmtpTls::StartTlsRequired;
    cliente.OnlyTls12 = true;
    cliente.Host = ServidorSmtp;
    cliente.Port = static_cast<quint16>(Porta);
    cliente.Authenticate = true;
    cliente.Username = Usuario;
    cliente.Password = Senha;
    cliente.ReadTimeoutMs = iLcTimeOut * 1000;
    return Envia(cliente, Mensagem);
}

bool TEmailVornObject::Envia(const TSmtpClient& cliente, const TMailMessage& Mensagem) {
    try {
        cliente.Send(Mensagem);
        return true;
    } catch (const Exception& erro) {
        // Success leaves the old text in place, so callers must test the returned Boolean first.
        MensagemErro = QStringLiteral("Erro ao enviar e-mail: ") + erro.Message();
        return false;
    }
}
