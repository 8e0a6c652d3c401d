#pragma once
// Sends one ready-made e-mail message over SMTP and reports success as a Boolean plus an error
// text. Enviar serves ordinary servers (TLS by the caller's flags); Enviar365 always authenticates
// and always switches to TLS 1.2 by STARTTLS first.

#include <QString>
#include <memory>

#include "platform/net/MailMessage.h"
#include "platform/net/SmtpClient.h"

// The TLS settings Enviar attaches to its SMTP client when asked for TLS.
struct TTlsOpcoes {
    bool SomenteTls12 = true;
};

class TEmailVornObject {
public:
    TEmailVornObject();

    bool Enviar(const QString& ServidorSmtp, const QString& Usuario, const QString& Senha, int Porta,
                bool UtilizaSSL, const TMailMessage& Mensagem, int iLcTimeOut, bool RequerTLS);
    bool Enviar365(const QString& ServidorSmtp, const QString& Usuario, const QString& Senha, int Porta,
                   const TMailMessage& Mensagem, int iLcTimeOut);

    std::unique_ptr<TTlsOpcoes> SSLIOHandler;
    std::unique_ptr<TSmtpClient> SMTP;
    QString MensagemErro;  // reason of the last failure

private:
    bool Envia(const TSmtpClient& cliente, const TMailMessage& Mensagem);
};
