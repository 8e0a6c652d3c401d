#pragma once
// HTTP(S) client: one request per call, TLS 1.2 or later with the server certificate verified
// against the configured trust chain, bounded in time (connect, stall, total) and in the size of the
// answer; a redirect is refused, never followed. An error status raises EHTTPProtocolError, any
// other failure ENetError whose text begins with the service's name.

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
    // The service's name in failure texts; empty uses the address's host.
    QString Service;
    // Refuses an address that is not https (signed or secret requests).
    bool HttpsOnly = false;
    // Bounds; 0 takes the process-wide setting (NetSettings).
    int ConnectTimeoutMs = 0;
    int ReadTimeoutMs = 0;  // a reply that stalls this long fails
    int TotalTimeoutMs = 0;
    qint64 MaxAnswerBytes = 0;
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
