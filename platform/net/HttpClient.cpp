#include "platform/net/HttpClient.h"

#include <QUrl>

#include "platform/net/CurlSession.h"
#include "platform/net/NetSettings.h"

namespace {

// The answer's body, refused past its cap instead of growing with whatever the server sends.
struct TBodySink {
    QByteArray* Body = nullptr;
    qint64 Cap = 0;
    bool Exceeded = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<TBodySink*>(target);
    const qint64 length = static_cast<qint64>(size * count);
    if (sink->Body->size() + length > sink->Cap) {
        sink->Exceeded = true;
        return 0;  // aborts the transfer
    }
    sink->Body->append(data, static_cast<qsizetype>(length));
    return size * count;
}

// Keeps the status line of the response.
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

QString ServiceName(const THttpRequest& request) {
    if (!request.Service.isEmpty())
        return request.Service;
    const QString host = QUrl(request.Url).host();
    return host.isEmpty() ? QStringLiteral("Serviço") : host;
}

[[noreturn]] void Fail(const THttpRequest& request, const QString& why) {
    throw ENetError(ServiceName(request) + QStringLiteral(": ") + why);
}

void CheckAddress(const THttpRequest& request) {
    const QString scheme = QUrl(request.Url).scheme().toLower();
    if (scheme == QLatin1String("https"))
        return;
    if (scheme != QLatin1String("http"))
        Fail(request, QStringLiteral("endereço inválido: use https://"));
    if (request.HttpsOnly)
        Fail(request, QStringLiteral("o endereço não usa HTTPS; este serviço só é chamado por HTTPS"));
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
    CheckAddress(request);
    TCurlSession session;
    CURL* handle = session.Handle();
    THttpResponse response;
    const QByteArray url = request.Url.toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, request.HttpsOnly ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    session.SetBounds(request.ConnectTimeoutMs, request.TotalTimeoutMs, request.ReadTimeoutMs);
    TBodySink sink{&response.Body,
                   request.MaxAnswerBytes > 0 ? request.MaxAnswerBytes : NetSettings().MaxAnswerBytes};
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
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
    if (sink.Exceeded)
        Fail(request, QStringLiteral("a resposta passa do limite de %1 bytes e foi recusada").arg(sink.Cap));
    if (code != CURLE_OK)
        Fail(request, session.ErrorText(code));
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    if (response.Status >= 300 && response.Status < 400) {
        const QString why =
            QStringLiteral(": o serviço respondeu com um redirecionamento (%1), que não é seguido");
        throw EHTTPProtocolError(response.Status, ServiceName(request) + why.arg(response.StatusLine),
                                 QString::fromUtf8(response.Body));
    }
    if (response.Status >= 400)
        throw EHTTPProtocolError(response.Status, response.StatusLine, QString::fromUtf8(response.Body));
    return response;
}
