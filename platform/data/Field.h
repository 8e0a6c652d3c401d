#pragma once
// A field of a dataset: one column of the current row, its metadata, its provider flags and its
// value conversions. Texts follow the process-wide format settings. Fields are owned by their
// dataset; a field keeps no value of its own, it reads and writes the dataset's active row.

#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/data/FieldDefs.h"
#include "platform/data/FieldType.h"
#include "platform/datetime/DateTime.h"

class TDataSet;

// A value read from the database as a field of any type reads it: null is 0, a text is parsed.
qint64 VariantAsLargeInt(const QVariant& v);
TDateTime VariantAsDateTime(const QVariant& v);

enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
using enum TFieldKind;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

// A setting of a field that the dataset's packet descriptions tell (size, requirement, provider
// flags). Read and written as a plain value; a value that differs from the one held bumps the
// dataset's fields stamp, so kept descriptions hold without comparing every field again.
template <typename T>
class TDescribedSetting {
public:
    TDescribedSetting(quint64& stamp, T value) : stamp_(&stamp), value_(value) {}
    TDescribedSetting(const TDescribedSetting&) = delete;
    TDescribedSetting& operator=(const TDescribedSetting& other) { return *this = other.value_; }
    TDescribedSetting& operator=(T value) {
        if (value != value_) {
            value_ = value;
            ++*stamp_;
        }
        return *this;
    }
    TDescribedSetting& operator|=(T bits) { return *this = value_ | bits; }
    TDescribedSetting& operator&=(T bits) { return *this = value_ & bits; }
    operator T() const { return value_; }  // NOLINT(google-explicit-constructor)

private:
    quint64* stamp_;
    T value_;
};

class TField {
public:
    TField(TDataSet& dataSet, QString fieldName, TFieldType dataType, TFieldKind kind, int size);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet& DataSet() const { return *dataSet_; }
    const QString& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return kind_; }
    bool IsDataField() const { return kind_ == fkData; }
    int Index() const;  // position in the dataset's field list
    QString DisplayName() const { return DisplayLabel.isEmpty() ? fieldName_ : DisplayLabel; }

    QString Name;  // component name: dataset name + field name
    TDescribedSetting<int> Size;
    int Precision = 0;
    QString DisplayLabel;
    QString DisplayFormat;
    QString EditMask;
    int DisplayWidth = 0;
    TAlignment Alignment = taLeftJustify;
    bool Visible = true;
    TDescribedSetting<bool> Required;
    bool ReadOnly = false;
    TDescribedSetting<TProviderFlags> ProviderFlags;
    QString ConstraintErrorMessage;

    // Looked-up fields: KeyFields of this dataset matched to LookupKeyFields of LookupDataSet.
    QPointer<TDataSet> LookupDataSet;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;

    std::function<void(TField&)> OnChange;
    std::function<void(TField&)> OnValidate;  // sees the new value; raising rejects it
    std::function<void(TField&, QString& text, bool displayText)> OnGetText;
    std::function<void(TField&, const QString& text)> OnSetText;

    QVariant Value() const;  // invalid QVariant is null
    void SetValue(const QVariant& value);
    bool IsNull() const { return Value().isNull(); }
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    // A value of this field's type as AsString writes it (old and new values of audits and
    // reconcile errors); null or unassigned gives an empty text.
    QString ValueToString(const QVariant& v) const;
    void SetAsString(const QString& value);
    int AsInteger() const { return static_cast<int>(AsLargeInt()); }
    qint64 AsLargeInt() const;
    void SetAsInteger(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value) { SetAsFloat(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& value) { SetValue(value); }

    // Text shown (displayText) or edited: OnGetText, else DisplayFormat for shown numbers and dates.
    QString DisplayText() const { return GetText(true); }
    QString Text() const { return GetText(false); }
    void SetText(const QString& text);

    // The value before the pending change; the new value and the database's current value while
    // a refused row is reconciled (nullopt: unassigned, which is not null). The current value is
    // assigned only where the database's row, read again by its key, differs from the old value.
    QVariant OldValue() const;
    std::optional<QVariant> NewValue() const;
    std::optional<QVariant> CurValue() const;
    void SetNewValue(const QVariant& value);

    bool CanModify() const;

    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
    void LoadFromStream(QIODevice& stream) { SetValue(stream.readAll()); }
    void SaveToStream(QIODevice& stream) const { stream.write(AsBytes()); }

    // Turns a value into this field's stored form (typed, strings trimmed and cut to Size).
    QVariant Normalize(const QVariant& value) const;

private:
    friend class TDataSet;
    QString GetText(bool displayText) const;
    // A text as a field of a text type stores it: trailing blanks off (unless the dataset keeps
    // them) and cut to Size, but for memos; empty is null.
    QVariant StoredText(QString text) const;
    // How much of text StoredText keeps: 0 when it stores null.
    qsizetype StoredLength(const QString& text) const;
    // Back to the state the constructor gives, bound to column slot of def, for a dataset (named
    // owner) that opens the same columns again. sameOwner: the owner's name is the very text the
    // field's name was last made from.
    void Renew(const QString& owner, bool sameOwner, const TFieldDef& def, int slot);

    TDataSet* dataSet_;
    QString fieldName_;
    QString madeName_;  // Name as made last: shares its text while nobody set Name since
    TFieldType dataType_;
    TFieldKind kind_;
    int slot_ = -1;  // column of the row store (data) or of the calculated values (others)
};

class TClientDataSet;

// A field of type ftDataSet: its value in each row is a packet of detail rows, shown and edited
// through NestedDataSet, a client dataset that follows the row and writes its changes back into
// it (a master row in browse is edited and posted; one being edited or inserted takes them into
// its pending values). Nested rows travel with their master's packets and files; a provider does
// not write them to a table.
class TDataSetField : public TField {
public:
    TDataSetField(TDataSet& dataSet, QString fieldName);
    ~TDataSetField() override;

    // The dataset bound to this field (TClientDataSet::SetDataSetField), else one of its own.
    TClientDataSet* NestedDataSet();

private:
    friend class TDataSet;
    friend class TClientDataSet;
    // Loads the current row's detail rows into the nested dataset, unless it holds them already.
    void Sync();
    void WriteBack(const QVariant& packet);
    qint64 RowIdentity() const;

    QPointer<TClientDataSet> nested_;
    std::unique_ptr<TClientDataSet> owned_;
    bool writing_ = false;
    QVariant loaded_;  // the value the nested dataset holds, and the row it came from
    qint64 loadedRow_ = 0;
};
