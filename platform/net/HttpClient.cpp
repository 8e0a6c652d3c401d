#include "platform/net/HttpClient.h"

#include <algorithm>

#include "platform/net/CurlSession.h"
#include "platform/net/NetSettings.h"

namespace {

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Keeps the status line of the last response (after redirects, the final one).
size_t KeepStatusLine(char* data, size_t size, size_t count, void* target) {
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        *static_cast<QString*>(target) = QString::fromLatin1(line);
    return size * count;
}

struct TMimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

std::unique_ptr<curl_mime, TMimeDeleter> BuildMime(CURL* handle, const TMultipartForm& form) {
    std::unique_ptr<curl_mime, TMimeDeleter> mime(curl_mime_init(handle));
    for (const auto& field : form.Fields()) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, field.Name.toUtf8().constData());
        curl_mime_data(part, field.Value.constData(), static_cast<size_t>(field.Value.size()));
        if (!field.ContentType.isEmpty())
            curl_mime_type(part, field.ContentType.toUtf8().constData());
        if (!field.TransferEncoding.isEmpty())
            curl_mime_encoder(part, field.TransferEncoding.toLatin1().constData());
    }
    return mime;
}

void SetMethodAndBody(CURL* handle, const THttpRequest& request) {
    if (request.Method == QLatin1String("GET")) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (request.Method != QLatin1String("POST"))
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.Method.toLatin1().constData());
    if (request.Form)
        return;
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.Body.constData());
}

}  // namespace

void TMultipartForm::AddFormField(const QString& name, const QString& value, const QString& charset,
                                  const QString& contentType, const QString& transferEncoding) {
    QString type = contentType;
    if (!type.isEmpty() && !charset.isEmpty())
        type += QStringLiteral("; charset=") + charset;
    fields_.push_back({name, value.toUtf8(), type, transferEncoding});
}

THttpResponse THttpClient::Execute(const THttpRequest& request) const {
    TCurlSession session;
    CURL* handle = session.Handle();
    THttpResponse response;
    const QByteArray url = request.Url.toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeoutMs));
    // A server that stops sending fails the request instead of holding the caller forever.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(
        handle, CURLOPT_LOW_SPEED_TIME,
        std::max(1L, static_cast<long>(
                         (request.ReadTimeoutMs > 0 ? request.ReadTimeoutMs : NetSettings().ReadTimeoutMs) /
                         1000)));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.Body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, KeepStatusLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.StatusLine);

    std::vector<QByteArray> headers;
    for (const auto& header : request.Headers)
        headers.push_back((header.Name + QStringLiteral(": ") + header.Value).toUtf8());
    if (!request.ContentType.isEmpty() && !request.Form)
        headers.push_back("Content-Type: " + request.ContentType.toUtf8());
    if (!request.Accept.isEmpty())
        headers.push_back("Accept: " + request.Accept.toUtf8());
    headers.push_back("Expect:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, session.AddList(headers));

    std::unique_ptr<curl_mime, TMimeDeleter> mime;
    if (request.Form) {
        mime = BuildMime(handle, *request.Form);
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
    }
    SetMethodAndBody(handle, request);
    const QByteArray clientCertificate = request.ClientCertificate.toLocal8Bit();
    const QByteArray clientPassword = request.ClientCertificatePassword.toUtf8();
    if (!clientCertificate.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_SSLCERT, clientCertificate.constData());
        curl_easy_setopt(handle, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(handle, CURLOPT_KEYPASSWD, clientPassword.constData());
    }

    const CURLcode code = session.Perform();
    if (code != CURLE_OK)
        throw ENetError(session.ErrorText(code));
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    if (response.Status >= 400)
        throw EHTTPProtocolError(response.Status, response.StatusLine, QString::fromUtf8(response.Body));
    return response;
}
