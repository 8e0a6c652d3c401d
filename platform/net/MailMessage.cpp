#include "platform/net/MailMessage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <algorithm>

namespace {

const QByteArray Crlf = "\r\n";

bool IsPlainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

// An RFC 2047 encoded word where the text is not plain printable ASCII.
QByteArray EncodedWord(const QString& text) {
    if (IsPlainAscii(text))
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray Mailbox(const QString& name, const QString& address) {
    if (name.isEmpty())
        return address.toUtf8();
    return EncodedWord(name) + " <" + address.toUtf8() + ">";
}

QByteArray Base64Lines(const QByteArray& data) {
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + Crlf;
    return lines;
}

QByteArray ContentTypeWithCharset(const QString& contentType) {
    QByteArray type = contentType.toLatin1();
    if (type.startsWith("text/") && !type.contains("charset"))
        type += "; charset=utf-8";
    return type;
}

QByteArray BodyPart(const QString& contentType, const QString& body) {
    return "Content-Type: " + ContentTypeWithCharset(contentType) + Crlf +
           "Content-Transfer-Encoding: base64" + Crlf + Crlf + Base64Lines(body.toUtf8());
}

QByteArray AttachmentPart(const TMailAttachment& attachment) {
    const QByteArray name = EncodedWord(attachment.FileName);
    return "Content-Type: " + attachment.ContentType.toLatin1() + "; name=\"" + name + "\"" + Crlf +
           "Content-Transfer-Encoding: base64" + Crlf + "Content-Disposition: attachment; filename=\"" +
           name + "\"" + Crlf + Crlf + Base64Lines(attachment.Data);
}

}  // namespace

bool TMailMessage::AttachFile(const QString& path, const QString& contentType) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TMailAttachment attachment;
    attachment.FileName = QFileInfo(path).fileName();
    if (!contentType.isEmpty())
        attachment.ContentType = contentType;
    attachment.Data = file.readAll();
    Attachments.push_back(std::move(attachment));
    return true;
}

QString TMailMessage::AddressWithControlCharacter() const {
    const auto hasControl = [](const QString& text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    };
    for (const QString& address : QStringList{FromAddress, ReplyTo} + EnvelopeRecipients()) {
        if (hasControl(address))
            return address;
    }
    return {};
}

QStringList TMailMessage::EnvelopeRecipients() const {
    return Recipients + CcList + BccList;
}

QByteArray TMailMessage::ToMime() const {
    QByteArray mime;
    const QString date =
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss t"));
    mime += "Date: " + date.toLatin1() + Crlf;
    mime += "From: " + Mailbox(FromName, FromAddress) + Crlf;
    if (!ReplyTo.isEmpty())
        mime += "Reply-To: " + ReplyTo.toUtf8() + Crlf;
    if (!Recipients.isEmpty())
        mime += "To: " + Recipients.join(QStringLiteral(", ")).toUtf8() + Crlf;
    if (!CcList.isEmpty())
        mime += "Cc: " + CcList.join(QStringLiteral(", ")).toUtf8() + Crlf;
    mime += "Subject: " + EncodedWord(Subject) + Crlf;
    mime +=
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@quelta>" + Crlf;
    mime += "MIME-Version: 1.0" + Crlf;
    if (Attachments.empty())
        return mime + BodyPart(ContentType, Body);

    const QByteArray boundary = "=_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    mime += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + Crlf + Crlf;
    mime += "--" + boundary + Crlf + BodyPart(ContentType, Body);
    for (const auto& attachment : Attachments)
        mime += "--" + boundary + Crlf + AttachmentPart(attachment);
    return mime + "--" + boundary + "--" + Crlf;
}

void TMailMessage::Clear() {
    *this = TMailMessage();
}
