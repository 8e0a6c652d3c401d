/*
 * Plays the server side of an SMTP dialogue on a background thread. Serve polls the listening
 * socket and hands an accepted client to Handle, which runs that conversation to its end before
 * the next client is taken. Handle answers line by line through a Connection, which switches its
 * reads and writes to TLS after StartTls, and appends a session record to sessions_ under mutex_.
 * Sessions waits on the same mutex and condition variable, so a test lets its client finish and
 * then asks for the records.
 */
#include "LoopbackSmtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

// One client connection, plain or over TLS.
class LoopbackSmtpServer::Connection {
public:
    explicit Connection(int socket) : socket_(socket) {}
    ~Connection() {
        if (ssl_) {
            SSL_shutdown(ssl_);
            // SSL_set_fd leaves the descriptor with its owner, so SSL_free does not close the
            // socket and the close below is needed with TLS too.
            SSL_free(ssl_);
        }
        ::close(socket_);
    }
    bool StartTls(SSL_CTX* context) {
        ssl_ = SSL_new(context);
        SSL_set_fd(ssl_, socket_);
        return SSL_accept(ssl_) == 1;
    }
    bool Tls() const { return ssl_ != nullptr; }
    void Send(const QByteArray& line) {
        const QByteArray data = line + "\r\n";
        if (ssl_)
            SSL_write(ssl_, data.constData(), static_cast<int>(data.size()));
        else
            ::send(socket_, data.constData(), static_cast<size_t>(data.size()), MSG_NOSIGNAL);
    }
    // One line without its CRLF; false when the client went away or stayed silent for 10 s.
    bool ReadLine(QByteArray& line) {
        // A read may bring several lines or part of one. The rest stays in buffer_, so a line that
        // is already complete is returned without touching the socket.
        while (!buffer_.contains("\r\n")) {
            char chunk[4096];
            // Bytes OpenSSL has already decrypted no longer show up as readable on the socket, so
            // polling then could wait the full 10 s for data that is at hand.
            if (!ssl_ || SSL_pending(ssl_) == 0) {
                pollfd waiting{socket_, POLLIN, 0};
                if (::poll(&waiting, 1, 10000) <= 0)
                    return false;
            }
            const int got = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk)
                                 : static_cast<int>(::recv(socket_, chunk, sizeof chunk, 0));
            if (got <= 0)
                return false;
            buffer_.append(chunk, got);
        }
        const qsizetype end = buffer_.indexOf("\r\n");
        line = buffer_.left(end);
        buffer_.remove(0, end + 2);
        return true;
    }

private:
    int socket_;
    SSL* ssl_ = nullptr;
    QByteArray buffer_;
};

LoopbackSmtpServer::LoopbackSmtpServer(SmtpServerOptions options, SSL_CTX* serverContext)
    : options_(std::move(options)), context_(serverContext) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0, which lets the system pick a free port; getsockname below reads back the
    // one chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback SMTP server could not listen");
    port_ = ntohs(address.sin_port);
    // Started last, because Serve uses the listening socket at once.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackSmtpServer::~LoopbackSmtpServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
}

std::vector<SmtpSession> LoopbackSmtpServer::Sessions(size_t atLeast) const {
    std::unique_lock lock(mutex_);
    // On a timeout the list is returned as it stands, possibly shorter than atLeast, so callers
    // check its size.
    ended_.wait_for(lock, std::chrono::seconds(5), [&] { return sessions_.size() >= atLeast; });
    return sessions_;
}

void LoopbackSmtpServer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 100 ms limit makes the loop look at stopping_ again even when no client connects.
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0)
            continue;
        Handle(socket);
    }
}

namespace {

QByteArray FromBase64(const QByteArray& text) {
    return QByteArray::fromBase64(text.trimmed());
}

}  // namespace

void LoopbackSmtpServer::Handle(int socket) {
    Connection connection(socket);
    SmtpSession session;
    // Runs at the end of a conversation, since STARTTLS can change Tls() halfway through.
    const auto keep = [&] {
        session.Tls = connection.Tls();
        std::lock_guard lock(mutex_);
        sessions_.push_back(session);
        ended_.notify_all();
    };
    if (options_.ImplicitTls && !connection.StartTls(context_))
        return keep();
    // Reads and drops input so that the client's disconnect is noticed; 10 s without input end the
    // session as well.
    if (options_.Silent) {
        QByteArray ignored;
        while (connection.ReadLine(ignored)) {
        }
        return keep();
    }
    connection.Send("220 localhost ESMTP loopback");
    bool authenticated = false;
    QByteArray line;
    const auto checkCredentials = [&](const QByteArray& user, const QByteArray& password) {
        session.AuthAttempted = true;
        session.AuthOverTls = connection.Tls();
        session.AuthUser = QString::fromUtf8(user);
        session.AuthPassword = QString::fromUtf8(password);
        authenticated = options_.Password.isEmpty() || options_.Password == session.AuthPassword;
        connection.Send(authenticated ? "235 2.7.0 Authentication successful"
                                      : "535 5.7.8 Authentication credentials invalid");
    };
    while (connection.ReadLine(line)) {
        const QByteArray verb = line.left(4).toUpper();
        if (verb == "EHLO") {
            connection.Send("250-localhost");
            if (options_.OfferStartTls && !connection.Tls())
                connection.Send("250-STARTTLS");
            connection.Send("250-AUTH PLAIN LOGIN");
            connection.Send("250 8BITMIME");
        } else if (verb == "HELO") {
            connection.Send("250 localhost");
        } else if (line.toUpper() == "STARTTLS" && options_.OfferStartTls && !connection.Tls()) {
            connection.Send("220 2.0.0 Ready to start TLS");
            if (!connection.StartTls(context_))
                break;
        } else if (line.toUpper().startsWith("AUTH PLAIN")) {
            // Skips the 11 characters of "AUTH PLAIN "; a client that sent no initial response
            // leaves this empty and is prompted with 334.
            QByteArray payload = line.mid(11);
            if (payload.trimmed().isEmpty()) {
                connection.Send("334 ");
                if (!connection.ReadLine(payload))
                    break;
            }
            // The decoded text is identity, user and password parted by NUL bytes:
            // "\0conta\0segredo" splits into "", "conta" and "segredo". value() yields an empty
            // array for a part that is absent.
            const QList<QByteArray> parts = FromBase64(payload).split('\0');
            checkCredentials(parts.value(1), parts.value(2));
        } else if (line.toUpper().startsWith("AUTH LOGIN")) {
            QByteArray user, password;
            connection.Send("334 VXNlcm5hbWU6");
            if (!connection.ReadLine(user))
                break;
            connection.Send("334 UGFzc3dvcmQ6");
            if (!connection.ReadLine(password))
                break;
            checkCredentials(FromBase64(user), FromBase64(password));
        } else if (verb == "MAIL") {
            if (options_.RequireAuth && !authenticated) {
                connection.Send("530 5.7.0 Authentication required");
                continue;
            }
            // Drops the 10 characters of "MAIL FROM:", so the angle brackets stay in the record.
            session.MailFrom = QString::fromUtf8(line.mid(10));
            connection.Send("250 2.1.0 Ok");
        } else if (verb == "RCPT") {
            session.Recipients << QString::fromUtf8(line.mid(8));
            connection.Send("250 2.1.5 Ok");
        } else if (verb == "DATA") {
            connection.Send("354 End data with <CR><LF>.<CR><LF>");
            // Lines are kept as they came over the wire, so a dot the client doubled at the start
            // of a line stays doubled.
            while (connection.ReadLine(line) && line != ".")
                session.Data += line + "\r\n";
            connection.Send("250 2.0.0 Ok: queued");
        } else if (verb == "QUIT") {
            connection.Send("221 2.0.0 Bye");
            break;
        } else if (verb == "RSET" || verb == "NOOP") {
            connection.Send("250 2.0.0 Ok");
        } else {
            connection.Send("502 5.5.2 Command not recognized");
        }
    }
    keep();
}
