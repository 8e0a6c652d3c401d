#pragma once
// An e-mail message as its caller composes it, and its MIME text (RFC 5322 headers with RFC 2047
// encoded words, Base64 bodies, multipart/mixed when there are attachments).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct TMailAttachment {
    QString FileName;
    QString ContentType = QStringLiteral("application/octet-stream");
    QByteArray Data;
};

class TMailMessage {
public:
    QString FromAddress;
    QString FromName;
    QString ReplyTo;
    QStringList Recipients;  // To
    QStringList CcList;
    QStringList BccList;  // envelope only, never written into the headers
    QString Subject;
    QString ContentType = QStringLiteral("text/plain");
    QString Body;
    std::vector<TMailAttachment> Attachments;

    // Adds the file as an attachment; false when it cannot be read.
    bool AttachFile(const QString& path, const QString& contentType = {});
    // Every address the message goes to: To, Cc and Bcc.
    QStringList EnvelopeRecipients() const;
    // The first address (sender, Reply-To or recipient) holding a control character, which would
    // add header lines or SMTP commands; empty when every address is clean.
    QString AddressWithControlCharacter() const;
    // The text sent after DATA, lines ended by CRLF.
    QByteArray ToMime() const;
    void Clear();
};
