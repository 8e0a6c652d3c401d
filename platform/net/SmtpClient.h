#pragma once
// SMTP client: connect, authenticate when asked, send one message, disconnect, in one call.
// TLS is none, implicit (handshake before the greeting) or STARTTLS required; the server
// certificate is verified. Failures raise ESmtpError with the server's reply where there is one.

#include <QString>

#include "platform/net/MailMessage.h"
#include "platform/net/NetErrors.h"

enum class TSmtpTls { None, Implicit, StartTlsRequired };

class TSmtpClient {
public:
    QString Host;
    quint16 Port = 25;
    bool Authenticate = false;
    QString Username;
    QString Password;
    int ReadTimeoutMs = 0;  // 0: the library's default
    TSmtpTls Tls = TSmtpTls::None;
    bool OnlyTls12 = false;  // TLS 1.2 as the only version; otherwise 1.2 or later

    void Send(const TMailMessage& message) const;
};
