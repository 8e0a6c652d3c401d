#pragma once
// The data packet: a dataset's column definitions (with provider flags) and rows, with each row's
// update status and original values, so that the pending change log travels with it. A plain
// value: copy it between client datasets, hand it to a provider and back, keep it in a file.

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/data/Field.h"
#include "platform/data/FieldType.h"

enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
using enum TUpdateStatus;

enum class TUpdateKind { ukModify, ukInsert, ukDelete };
using enum TUpdateKind;

// Columns of a row by position, shared between copies of the row as its values are. A set that
// was never sized is not known: it stands for every column.
class TColumnSet {
public:
    bool Known() const { return !words_.isEmpty(); }
    void Reset(qsizetype width) { words_ = QList<quint64>(std::max<qsizetype>(1, (width + 63) / 64)); }
    void Forget() { words_.clear(); }
    // Inline at every write of a field: the list's own detach, out of line, only when shared.
    [[gnu::always_inline]] void Add(int column) {
        const qsizetype word = column >> 6;
        if (word < words_.size()) {
            if (!words_.isDetached()) {
                words_.detach();
            }
            const_cast<quint64*>(std::as_const(words_).constData())[word] |= quint64(1) << (column & 63);
        }
    }
    bool Has(int column) const {
        const qsizetype word = column >> 6;
        return word >= words_.size() || (words_.at(word) >> (column & 63) & 1);
    }
    // Each column of a known set, in order.
    template <typename F>
    void ForEach(F&& f) const {
        for (qsizetype w = 0; w < words_.size(); ++w) {
            for (quint64 bits = words_.at(w); bits != 0; bits &= bits - 1) {
                f(static_cast<int>(w * 64 + std::countr_zero(bits)));
            }
        }
    }

private:
    QList<quint64> words_;
};

struct TDataRow {
    qint64 Id = 0;  // identifies the row within its dataset, also in deltas and errors
    TUpdateStatus Status = usUnmodified;
    qint64 LogOrder = 0;    // order of the row's first logged change
    QVariantList Values;    // current values, one per packet field
    QVariantList Original;  // values before the logged change (modified and deleted rows)
    // The columns the logged change assigned: every value it made differ (or, inserted, not null)
    // is among them, so that a provider compares only those. Kept by the dataset that logs the
    // change; not known in a packet from anywhere else. Not part of the row's value or its file.
    TColumnSet Assigned = {};
};

struct TPacketField {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
};

// A packet's field descriptions, shared by the packets made from one dataset: a copy costs a
// reference, and a list is copied only when it is changed while shared.
class TPacketFields {
public:
    using const_iterator = std::vector<TPacketField>::const_iterator;

    TPacketFields() = default;
    TPacketFields(std::vector<TPacketField> fields);  // NOLINT(google-explicit-constructor)

    size_t size() const { return d_ ? d_->size() : 0; }
    bool empty() const { return size() == 0; }
    const TPacketField& operator[](size_t i) const { return (*d_)[i]; }
    TPacketField& operator[](size_t i) { return Own()[i]; }
    const_iterator begin() const { return List().begin(); }
    const_iterator end() const { return List().end(); }
    void push_back(TPacketField field) { Own().push_back(std::move(field)); }
    void reserve(size_t n) { Own().reserve(n); }
    void clear() { d_.reset(); }
    // The same list, not merely equal ones.
    bool SharesWith(const TPacketFields& other) const { return d_ == other.d_; }

private:
    const std::vector<TPacketField>& List() const;
    std::vector<TPacketField>& Own();

    std::shared_ptr<std::vector<TPacketField>> d_;
};

class TDataPacket {
public:
    TPacketFields Fields;
    std::vector<TDataRow> Rows;

    bool IsNull() const { return Fields.empty(); }
    int FieldIndex(const QString& name) const;  // case-insensitive, -1 when absent
    int ChangeCount() const;

    // The packet in a file of our own binary format; reading a file of another kind raises.
    void SaveToFile(const QString& fileName) const;
    static TDataPacket LoadFromFile(const QString& fileName);
};

bool operator==(const TPacketField& a, const TPacketField& b);
bool operator==(const TPacketFields& a, const TPacketFields& b);
bool operator==(const TDataRow& a, const TDataRow& b);
bool operator==(const TDataPacket& a, const TDataPacket& b);
// The packet's binary form, also inside a row as the value of a nested dataset field.
QDataStream& operator<<(QDataStream& out, const TDataPacket& packet);
QDataStream& operator>>(QDataStream& in, TDataPacket& packet);

Q_DECLARE_METATYPE(TDataPacket)

// One row the database refused while a change log was applied.
struct TUpdateError {
    qint64 RowId = 0;
    TUpdateKind Kind = ukModify;
    QString Message;
    QString Context;
    int ErrorCode = 0;
    TDataRow Row;  // the delta row: new values and, for changes and deletes, the original ones
    // The row as the database holds it now, read again by its key after a refused change or
    // delete, one entry per field (nullopt: not read); empty when the row was not found.
    std::vector<std::optional<QVariant>> Current;
};

// What a provider hands back after applying a delta.
struct TApplyResult {
    TPacketFields Fields;         // of the delta, to read the error rows by name
    std::vector<qint64> Applied;  // rows now in the database (none when rolled back)
    std::vector<TUpdateError> Errors;
    int ErrorCount = 0;
};
