/*
 * Gives packets their value behaviour: field lists shared between copies, equality, and the binary
 * form used for files and for packets nested in rows. A field list is held by reference and copied
 * at the first write while another packet holds it too. Both stream operators must name the same
 * members in the same order, since the format carries no tags. The file methods wrap those
 * operators and turn a failed open, commit or read into an EDatabaseError.
 */
#include "platform/data/DataPacket.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

#include "platform/data/DataSetErrors.h"
#include "platform/text/TextUtils.h"

namespace {
constexpr quint32 kMagic = 0x51445031;  // "QDP1"
}

TPacketFields::TPacketFields(std::vector<TPacketField> fields)
    : d_(std::make_shared<std::vector<TPacketField>>(std::move(fields))) {}

// A packet without a list gets one shared empty vector, so begin() and end() come from the same
// container.
const std::vector<TPacketField>& TPacketFields::List() const {
    static const std::vector<TPacketField> none;
    return d_ ? *d_ : none;
}

// Gives a list that may be changed without touching other packets. The non-const operator[] comes
// through here as well, so even a read through it copies a shared list.
std::vector<TPacketField>& TPacketFields::Own() {
    if (!d_) {
        d_ = std::make_shared<std::vector<TPacketField>>();
    } else if (d_.use_count() > 1) {
        d_ = std::make_shared<std::vector<TPacketField>>(*d_);
    }
    return *d_;
}

int TDataPacket::FieldIndex(const QString& name) const {
    for (size_t i = 0; i < Fields.size(); ++i) {
        if (SameText(Fields[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TDataPacket::ChangeCount() const {
    int n = 0;
    for (const TDataRow& row : Rows) {
        n += row.Status != usUnmodified ? 1 : 0;
    }
    return n;
}

bool operator==(const TPacketField& a, const TPacketField& b) {
    return a.Name == b.Name && a.DataType == b.DataType && a.Size == b.Size && a.Precision == b.Precision &&
           a.Required == b.Required && a.ProviderFlags == b.ProviderFlags;
}

bool operator==(const TPacketFields& a, const TPacketFields& b) {
    // The four-iterator form compares lengths too: a list that is just the start of the other is
    // not equal.
    return a.SharesWith(b) || std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const TDataRow& a, const TDataRow& b) {
    return a.Id == b.Id && a.Status == b.Status && a.LogOrder == b.LogOrder && a.Values == b.Values &&
           a.Original == b.Original;
}

bool operator==(const TDataPacket& a, const TDataPacket& b) {
    return a.Fields == b.Fields && a.Rows == b.Rows;
}

QDataStream& operator<<(QDataStream& out, const TDataPacket& packet) {
    out << kMagic << static_cast<quint32>(packet.Fields.size());
    for (const TPacketField& f : packet.Fields) {
        // Types are written as the enum's numbers, so renumbering TFieldType would change the
        // meaning of files already written.
        out << f.Name << static_cast<qint32>(f.DataType) << qint32(f.Size) << qint32(f.Precision)
            << f.Required << quint32(f.ProviderFlags);
    }
    out << static_cast<quint32>(packet.Rows.size());
    for (const TDataRow& r : packet.Rows) {
        out << r.Id << static_cast<qint32>(r.Status) << r.LogOrder << r.Values << r.Original;
    }
    return out;
}

QDataStream& operator>>(QDataStream& in, TDataPacket& packet) {
    // A nested packet inside a row is read back by its type's name, known only once registered.
    static const int nestedType = qRegisterMetaType<TDataPacket>();
    Q_UNUSED(nestedType);
    packet = TDataPacket();
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    // A stream with nothing in it leaves magic at 0 and ends here as well, with the packet still
    // null.
    if (magic != kMagic) {
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    // The status test stops a truncated stream from running on to a large count. The entry being
    // read when it failed is still added, so a caller must check the status before using the
    // packet.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TPacketField f;
        qint32 type = 0, size = 0, precision = 0;
        quint32 flags = 0;
        in >> f.Name >> type >> size >> precision >> f.Required >> flags;
        f.DataType = static_cast<TFieldType>(type);
        f.Size = size;
        f.Precision = precision;
        f.ProviderFlags = flags;
        packet.Fields.push_back(f);
    }
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TDataRow r;
        qint32 status = 0;
        in >> r.Id >> status >> r.LogOrder >> r.Values >> r.Original;
        r.Status = static_cast<TUpdateStatus>(status);
        packet.Rows.push_back(std::move(r));
    }
    return in;
}

void TDataPacket::SaveToFile(const QString& fileName) const {
    // QSaveFile writes beside the target and replaces it at commit, so a failed save leaves the
    // earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EDatabaseError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    }
    QDataStream out(&file);
    out << *this;
    if (!file.commit()) {
        throw EDatabaseError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    }
}

TDataPacket TDataPacket::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EDatabaseError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    }
    QDataStream in(&file);
    TDataPacket packet;
    in >> packet;
    if (in.status() != QDataStream::Ok) {
        throw EDatabaseError(QStringLiteral("File \"%1\" is not a dataset file").arg(fileName));
    }
    return packet;
}
