#pragma once
// SMTP client: connect, authenticate when asked, send one message, disconnect, in one call.
// TLS is none, implicit (handshake before the greeting) or STARTTLS required; the server
// certificate is verified. The session is bounded like every call out (connect, stall and total
// time). Failures raise ESmtpError naming the server, with its reply where there is one; an address
// holding a control character is refused before anything is sent.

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
    int ReadTimeoutMs = 0;  // connect and reply time-out; 0: the process-wide settings
    TSmtpTls Tls = TSmtpTls::None;
    bool OnlyTls12 = false;  // TLS 1.2 as the only version; otherwise 1.2 or later

    void Send(const TMailMessage& message) const;
};
