#pragma once
// HTTP(S) client: one request per call, TLS 1.2 or later with the server certificate verified,
// redirects followed. An error status raises EHTTPProtocolError, any other failure ENetError.

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

#include "platform/net/NetErrors.h"

struct THttpHeader {
    QString Name;
    QString Value;
};

// A multipart/form-data body.
class TMultipartForm {
public:
    struct TField {
        QString Name;
        QByteArray Value;
        QString ContentType;  // with its charset, e.g. "application/json; charset=utf-8"
        QString TransferEncoding;
    };
    void AddFormField(const QString& name, const QString& value, const QString& charset = {},
                      const QString& contentType = {}, const QString& transferEncoding = {});
    const std::vector<TField>& Fields() const { return fields_; }

private:
    std::vector<TField> fields_;
};

struct THttpRequest {
    QString Method = QStringLiteral("GET");  // GET, POST, PUT or DELETE
    QString Url;
    QList<THttpHeader> Headers;
    QByteArray Body;
    QString ContentType;
    QString Accept;
    const TMultipartForm* Form = nullptr;  // posted instead of Body when set
    int ConnectTimeoutMs = 10000;
    int ReadTimeoutMs = 0;  // 0: the process-wide setting
    // Client certificate with its key, a PKCS#12 file, for servers that ask for one.
    QString ClientCertificate;
    QString ClientCertificatePassword;
};

struct THttpResponse {
    int Status = 0;
    QString StatusLine;
    QByteArray Body;
};

class THttpClient {
public:
    THttpResponse Execute(const THttpRequest& request) const;
};
