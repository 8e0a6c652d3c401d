#include "platform/net/SmtpClient.h"

#include <QRegularExpression>
#include <cstring>

#include "platform/net/CurlSession.h"

namespace {

struct TUpload {
    QByteArray Data;
    qsizetype Offset = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* source) {
    auto* upload = static_cast<TUpload*>(source);
    const size_t left = static_cast<size_t>(upload->Data.size() - upload->Offset);
    const size_t chunk = std::min(left, size * count);
    std::memcpy(buffer, upload->Data.constData() + upload->Offset, chunk);
    upload->Offset += static_cast<qsizetype>(chunk);
    return chunk;
}

// Keeps the server's last error reply. Only what the server says is looked at, never what is sent
// (which carries the credentials).
int KeepErrorReply(CURL*, curl_infotype type, char* data, size_t size, void* target) {
    if (type == CURLINFO_HEADER_IN && size > 0 && (data[0] == '4' || data[0] == '5'))
        *static_cast<QByteArray*>(target) = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
    return 0;
}

// "530 5.7.0 Authentication required" gives "5.7.0 Authentication required".
QString ErrorReplyText(const QByteArray& reply) {
    return QString::fromUtf8(reply.mid(4)).trimmed();
}

QByteArray AngleAddress(const QString& address) {
    return "<" + address.trimmed().toUtf8() + ">";
}

}  // namespace

void TSmtpClient::Send(const TMailMessage& message) const {
    const QString server = QStringLiteral("SMTP %1:%2").arg(Host).arg(Port);
    const QString unsafe = message.AddressWithControlCharacter();
    if (!unsafe.isEmpty())
        throw ESmtpError(server +
                         QStringLiteral(": endereço de e-mail com caractere de controle recusado: ") +
                         QString(unsafe).replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")),
                                                 QStringLiteral("?")));
    TCurlSession session;
    CURL* handle = session.Handle();
    const QString scheme = Tls == TSmtpTls::Implicit ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(scheme, Host).arg(Port).toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (Tls == TSmtpTls::StartTlsRequired)
        curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (OnlyTls12)
        curl_easy_setopt(
            handle, CURLOPT_SSLVERSION,
            static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    session.SetBounds(ReadTimeoutMs, 0, ReadTimeoutMs);
    if (ReadTimeoutMs > 0)
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         std::max(1L, static_cast<long>(ReadTimeoutMs / 1000)));
    const QByteArray user = Username.toUtf8();
    const QByteArray password = Password.toUtf8();
    if (Authenticate) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = AngleAddress(message.FromAddress);
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    std::vector<QByteArray> recipients;
    for (const auto& address : message.EnvelopeRecipients())
        recipients.push_back(AngleAddress(address));
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, session.AddList(recipients));

    TUpload upload{message.ToMime()};
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    QByteArray lastError;
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, KeepErrorReply);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &lastError);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);

    const CURLcode code = session.Perform();
    if (code == CURLE_OK)
        return;
    const QString serverText = ErrorReplyText(lastError);
    // The server's own reply stands as it came; a failure of the road names the server.
    throw ESmtpError(serverText.isEmpty() ? server + QStringLiteral(": ") + session.ErrorText(code) : serverText);
}
