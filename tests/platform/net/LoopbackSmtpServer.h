#pragma once
// A small SMTP responder on 127.0.0.1 for the tests: EHLO, STARTTLS, AUTH PLAIN/LOGIN, MAIL,
// RCPT, DATA, QUIT, with implicit TLS when asked. It records what the client did.

#include <openssl/ssl.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct SmtpServerOptions {
    bool OfferStartTls = false;
    bool ImplicitTls = false;
    bool RequireAuth = false;  // MAIL FROM before AUTH gets 530
    bool Silent = false;       // accepts and never answers
    QString Password;          // when set, AUTH with another password gets 535
};

struct SmtpSession {
    bool Tls = false;  // the session ended up encrypted
    bool AuthAttempted = false;
    bool AuthOverTls = false;
    QString AuthUser;
    QString AuthPassword;
    QString MailFrom;
    QStringList Recipients;
    QByteArray Data;
};

class LoopbackSmtpServer {
public:
    // ServerContext is needed for STARTTLS or implicit TLS; not owned.
    explicit LoopbackSmtpServer(SmtpServerOptions options, SSL_CTX* serverContext = nullptr);
    ~LoopbackSmtpServer();
    LoopbackSmtpServer(const LoopbackSmtpServer&) = delete;
    LoopbackSmtpServer& operator=(const LoopbackSmtpServer&) = delete;

    quint16 Port() const { return port_; }
    // The sessions served so far, after waiting up to 5 s until at least atLeast have ended.
    std::vector<SmtpSession> Sessions(size_t atLeast = 1) const;

private:
    class Connection;
    void Serve();
    void Handle(int socket);

    SmtpServerOptions options_;
    SSL_CTX* context_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    std::vector<SmtpSession> sessions_;
    std::thread thread_;
};
