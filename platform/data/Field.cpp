/*
 * Converts between what callers hand over or ask for and the form a row stores. Writes go through
 * Normalize, or straight to the dataset when the value already has the field's kind; reads take
 * the row's cell from the dataset and convert it, with null giving 0, false or empty. The last
 * part keeps a nested client dataset in step with a master row: Sync loads the row's packet into
 * it, WriteBack stores an edited packet in the row, and the writing_ flag keeps the second from
 * setting off the first.
 */
#include "platform/data/Field.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cstring>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldCompare.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

bool IsText(const QVariant& v) {
    return TypeOf(v) == QMetaType::QString;
}

// A number already of the kind the field stores: doubles for floats and dates, 64-bit integers
// for whole numbers, as code mostly sets them.
bool InStoredForm(const QVariant& value, TFieldType type) {
    // A whole number given to a float field is not in stored form, and neither is a double given
    // to an integer field; both go on to be converted in Normalize.
    switch (TypeOf(value)) {
        case QMetaType::Double:
            return IsFloatType(type) || IsDateTimeType(type);
        case QMetaType::LongLong:
            return IsIntegerType(type);
        default:
            return false;
    }
}

// Only the first letter counts, after trimming and in either case: " yes" is true, "No" and an
// empty text are false, and "1" raises EConvertError.
bool TextToBoolean(const QString& text) {
    const QString s = text.trimmed().toUpper();
    if (s.startsWith(QLatin1Char('T')) || s.startsWith(QLatin1Char('Y'))) {
        return true;
    }
    if (s.isEmpty() || s.startsWith(QLatin1Char('F')) || s.startsWith(QLatin1Char('N'))) {
        return false;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// The dataset's name followed by the field's, made in one allocation of its final size.
QString ComponentName(const QString& owner, const QString& fieldName) {
    if (owner.isEmpty()) {
        return fieldName;
    }
    // The characters start out uninitialized, so the two copies together must fill exactly
    // owner.size() + fieldName.size() of them.
    QString name(owner.size() + fieldName.size(), Qt::Uninitialized);
    QChar* out = name.data();
    std::copy(owner.cbegin(), owner.cend(), out);
    std::copy(fieldName.cbegin(), fieldName.cend(), out + owner.size());
    return name;
}

// Compares in place, without building the joined name. The size test has to stay first: it keeps
// both memcmp calls inside name's characters.
bool IsComponentName(const QString& name, const QString& owner, const QString& fieldName) {
    const auto sameAt = [&name](qsizetype at, const QString& part) {
        return std::memcmp(name.constData() + at, part.constData(), part.size() * sizeof(QChar)) == 0;
    };
    return name.size() == owner.size() + fieldName.size() && sameAt(0, owner) &&
           sameAt(owner.size(), fieldName);
}

}  // namespace

// Name is declared before fieldName_ and so is initialized first, while the fieldName argument
// still holds its text; swapping the declarations would build it from a moved-from string. The
// three described settings keep a pointer to the dataset's stamp, so the dataset must outlive the
// field.
TField::TField(TDataSet& dataSet, QString fieldName, TFieldType dataType, TFieldKind kind, int size)
    : Name(ComponentName(dataSet.Name(), fieldName)),
      Size(dataSet.fieldsStamp_, size),
      Required(dataSet.fieldsStamp_, false),
      ProviderFlags(dataSet.fieldsStamp_, pfInUpdate | pfInWhere),
      dataSet_(&dataSet),
      fieldName_(std::move(fieldName)),
      dataType_(dataType),
      kind_(kind) {
    madeName_ = Name;
    if (IsNumericType(dataType)) {
        Alignment = taRightJustify;
    }
}

void TField::Renew(const QString& owner, bool sameOwner, const TFieldDef& def, int slot) {
    // madeName_ shares its characters with Name, and any change to Name gives it a buffer of its
    // own. An equal pointer and size therefore prove the name untouched without reading it.
    // Otherwise the text is compared, and rebuilt only if it differs.
    const bool asMade =
        sameOwner && Name.constData() == madeName_.constData() && Name.size() == madeName_.size();
    if (!asMade && !IsComponentName(Name, owner, fieldName_)) {
        Name = ComponentName(owner, fieldName_);
        madeName_ = Name;
    }
    DisplayLabel.clear();
    DisplayFormat.clear();
    EditMask.clear();
    DisplayWidth = 0;
    Alignment = IsNumericType(dataType_) ? taRightJustify : taLeftJustify;
    Visible = true;
    ReadOnly = false;
    Precision = def.Precision;
    // Assigning an equal value does not bump the fields stamp, so reopening with unchanged columns
    // leaves the kept packet descriptions valid.
    Required = def.Required;
    ProviderFlags = def.ProviderFlags;
    ConstraintErrorMessage.clear();
    // Mostly unset: a test costs less than resetting what is already empty.
    if (!LookupDataSet.isNull()) {
        LookupDataSet.clear();
    }
    KeyFields.clear();
    LookupKeyFields.clear();
    LookupResultField.clear();
    if (OnChange || OnValidate || OnGetText || OnSetText) {
        OnChange = nullptr;
        OnValidate = nullptr;
        OnGetText = nullptr;
        OnSetText = nullptr;
    }
    slot_ = slot;
}

// Searches the list on each call, as the field does not store its position; -1 means the dataset
// does not list it.
int TField::Index() const {
    for (int i = 0; i < dataSet_->FieldCount(); ++i) {
        if (&dataSet_->Fields(i) == this) {
            return i;
        }
    }
    return -1;
}

// The order of the tests matters. Null goes first, then numbers already in stored form return
// untouched, then an empty text becomes null for every field type, so the parsers below never see
// one. For an integer field "42" becomes the 64-bit number 42 and "" becomes null.
QVariant TField::Normalize(const QVariant& value) const {
    if (IsNullValue(value)) {
        return QVariant();
    }
    if (InStoredForm(value, dataType_)) {
        return value;
    }
    const bool text = IsText(value);
    const QString s = text ? value.toString() : QString();
    if (text && s.isEmpty()) {
        return QVariant();
    }
    switch (dataType_) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftMemo:
        case ftWideMemo: {
            QString out = text ? s : ValueToString(value);
            // For a text field ValueToString ends in its default branch, a plain toString. Doubles
            // are therefore redone with FloatToStr, as other float texts are, and bytes are read
            // as UTF-8.
            if (value.typeId() == QMetaType::Double) {
                out = FloatToStr(value.toDouble());
            } else if (value.typeId() == QMetaType::QByteArray) {
                out = QString::fromUtf8(value.toByteArray());
            }
            return StoredText(std::move(out));
        }
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
            if (text) {
                return StrToInt64(s);
            }
            // VariantAsLargeInt uses the same Round when reading, so a double gives the same whole
            // number whether it is converted on the way in or out.
            if (value.typeId() == QMetaType::Double) {
                return Round(value.toDouble());
            }
            return value.toLongLong();
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            return text ? StrToFloat(s) : value.toDouble();
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            if (text) {
                return dataType_ == ftDate ? StrToDate(s)
                                           : (dataType_ == ftTime ? StrToTime(s) : StrToDateTime(s));
            }
            // Dates are stored as TDateTime numbers, so Qt's date types are converted here; what
            // remains is taken as such a number already.
            if (value.typeId() == QMetaType::QDateTime) {
                return QDateTimeToDateTime(value.toDateTime());
            }
            if (value.typeId() == QMetaType::QDate) {
                return QDateToDateTime(value.toDate());
            }
            return value.toDouble();
        case ftBoolean:
            return text ? TextToBoolean(s) : value.toBool();
        case ftBlob:
            return text ? s.toUtf8() : value.toByteArray();
        case ftDataSet:
            // Null and empty text have returned above, so a nested field can be cleared; any other
            // value must be exactly a TDataPacket.
            if (value.metaType() != QMetaType::fromType<TDataPacket>()) {
                throw EDatabaseError(QStringLiteral("Field '%1' holds a dataset").arg(DisplayName()));
            }
            return value;
        case ftUnknown:
            break;
    }
    return value;
}

// A text of nothing but blanks keeps 0 characters when trimming is on, and so is stored as null
// and not as an empty text.
QVariant TField::StoredText(QString text) const {
    const qsizetype kept = StoredLength(text);
    if (kept == 0) {
        return QVariant();
    }
    text.truncate(kept);
    return QVariant(std::move(text));
}

// Blanks come off before the cut to Size: with Size 5, "ab" followed by three blanks keeps 2
// characters and "abcdefg" keeps 5. Only spaces are trimmed, not tabs, and a Size of 0 sets no
// limit. Memos skip both steps.
qsizetype TField::StoredLength(const QString& text) const {
    qsizetype end = text.size();
    if (dataType_ != ftMemo && dataType_ != ftWideMemo) {
        if (!dataSet_->DisableStringTrim) {
            const QChar* const chars = text.constData();
            while (end > 0 && chars[end - 1] == QLatin1Char(' ')) {
                --end;
            }
        }
        if (Size > 0 && end > Size) {
            end = Size;
        }
    }
    return end;
}

// The field's type picks the format, not the value's: a stored 1.5 is written as a number by a
// ftFloat field and as a date and time by a ftDateTime field. The value should therefore come from
// this field or be in its stored form.
QString TField::ValueToString(const QVariant& v) const {
    if (!v.isValid() || v.isNull()) {
        return QString();
    }
    switch (dataType_) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
            return IntToStr(v.toLongLong());
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            return FloatToStr(v.toDouble());
        case ftDate:
            return DateToStr(v.toDouble());
        case ftTime:
            return TimeToStr(v.toDouble());
        case ftDateTime:
        case ftTimeStamp:
            return DateTimeToStr(v.toDouble());
        case ftBoolean:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case ftBlob:
            return QString::fromUtf8(v.toByteArray());
        case ftDataSet:
            return QStringLiteral("(DataSet)");
        default:
            return v.toString();
    }
}

QVariant TField::Value() const {
    return dataSet_->GetFieldValue(*this);
}

void TField::SetValue(const QVariant& value) {
    dataSet_->SetFieldValue(*this, value);
}

QString TField::AsString() const {
    return ValueToString(dataSet_->FieldCell(*this));
}

// The typed writes store a value of the field's own kind as it comes; any other goes through
// Normalize.
void TField::SetAsString(const QString& value) {
    if (IsStringType(dataType_)) {
        dataSet_->SetStoredText(*this, value);
    } else {
        SetValue(value);
    }
}

void TField::SetAsInteger(qint64 value) {
    if (!IsIntegerType(dataType_)) {
        SetValue(value);
    } else if (!dataSet_->WritePlainNumber(*this, value)) {
        dataSet_->SetStoredValue(*this, value);
    }
}

void TField::SetAsFloat(double value) {
    // SetAsDateTime comes through here as well, which is why date fields count as a match. A
    // double for an integer field takes the SetValue path.
    if (!IsFloatType(dataType_) && !IsDateTimeType(dataType_)) {
        SetValue(value);
    } else if (!dataSet_->WritePlainNumber(*this, value)) {
        dataSet_->SetStoredValue(*this, value);
    }
}

qint64 VariantAsLargeInt(const QVariant& v) {
    if (v.isNull()) {
        return 0;
    }
    if (IsText(v)) {
        return StrToInt64(v.toString());
    }
    if (v.typeId() == QMetaType::Double) {
        return Round(v.toDouble());
    }
    return v.toLongLong();
}

TDateTime VariantAsDateTime(const QVariant& v) {
    if (v.isNull()) {
        return 0;
    }
    return IsText(v) ? StrToDateTime(v.toString()) : v.toDouble();
}

// The typed reads look at the row's own value: no copy made and destroyed per read.
qint64 TField::AsLargeInt() const {
    return VariantAsLargeInt(dataSet_->FieldCell(*this));
}

double TField::AsFloat() const {
    // This refers to the row's own cell, so use it up before anything writes to the dataset.
    const QVariant& v = dataSet_->FieldCell(*this);
    if (v.isNull()) {
        return 0;
    }
    return IsText(v) ? StrToFloat(v.toString()) : v.toDouble();
}

TDateTime TField::AsDateTime() const {
    return VariantAsDateTime(dataSet_->FieldCell(*this));
}

// A text cell follows TextToBoolean's rules, so reading one that is neither true nor false raises
// EConvertError.
bool TField::AsBoolean() const {
    const QVariant& v = dataSet_->FieldCell(*this);
    if (v.isNull()) {
        return false;
    }
    return IsText(v) ? TextToBoolean(v.toString()) : v.toBool();
}

QByteArray TField::AsBytes() const {
    const QVariant& v = dataSet_->FieldCell(*this);
    // Null needs no test here: an invalid QVariant converts to an empty byte array.
    return IsText(v) ? v.toString().toUtf8() : v.toByteArray();
}

QString TField::GetText(bool displayText) const {
    // The handler replaces everything below, for null values too, and its text is returned as it
    // stands. The cast is needed because handlers take a non-const field.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField&>(*this), text, displayText);
        return text;
    }
    const QVariant v = Value();
    if (v.isNull()) {
        return QString();
    }
    // The format applies to shown text only. Edited text comes from ValueToString, so that
    // grouping signs or units from a format do not end up in what SetText has to parse.
    if (displayText && !DisplayFormat.isEmpty()) {
        if (IsNumericType(dataType_)) {
            return FormatFloat(DisplayFormat, v.toDouble());
        }
        if (IsDateTimeType(dataType_)) {
            return FormatDateTime(DisplayFormat, v.toDouble());
        }
    }
    return ValueToString(v);
}

// A handler takes over the write completely: unless it stores a value itself, the field keeps its
// old one.
void TField::SetText(const QString& text) {
    if (OnSetText) {
        OnSetText(*this, text);
    } else {
        SetAsString(text);
    }
}

QVariant TField::OldValue() const {
    return dataSet_->GetOldValue(*this);
}

std::optional<QVariant> TField::NewValue() const {
    return dataSet_->GetNewValue(*this);
}

std::optional<QVariant> TField::CurValue() const {
    return dataSet_->GetCurValue(*this);
}

void TField::SetNewValue(const QVariant& value) {
    dataSet_->SetNewValue(*this, value);
}

bool TField::CanModify() const {
    // By kind, only fkCalculated and fkLookup are turned down; the rest depend on ReadOnly and on
    // the dataset.
    return !ReadOnly && kind_ != fkCalculated && kind_ != fkLookup && dataSet_->CanModify();
}

void TField::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EDatabaseError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    }
    SetValue(file.readAll());
}

void TField::SaveToFile(const QString& fileName) const {
    QFile file(fileName);
    // Opening with WriteOnly empties a file that exists. Writing 0 bytes is not an error, so a
    // null value leaves an empty file.
    if (!file.open(QIODevice::WriteOnly) || file.write(AsBytes()) < 0) {
        throw EDatabaseError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    }
}

// ---- nested datasets ----

TDataSetField::TDataSetField(TDataSet& dataSet, QString fieldName)
    : TField(dataSet, std::move(fieldName), ftDataSet, fkData, 0) {}

// The nested dataset may belong to someone else and live on, so its pointer back is cleared. One
// held in owned_ is destroyed after this body, when it no longer points to the field.
TDataSetField::~TDataSetField() {
    if (nested_) {
        nested_->dataSetField_ = nullptr;
    }
}

TClientDataSet* TDataSetField::NestedDataSet() {
    // A dataset of its own is made only on first use and only if none is bound. SetDataSetField
    // makes the binding that fills nested_, which is what gets returned.
    if (!nested_) {
        owned_ = std::make_unique<TClientDataSet>();
        owned_->SetName(DataSet().Name() + FieldName());
        owned_->SetDataSetField(this);
    }
    return nested_.data();
}

// Inside the row being inserted the identity is the insert itself: no stored row has id -1.
qint64 TDataSetField::RowIdentity() const {
    const TDataSet& master = DataSet();
    return master.State() == dsInsert ? -1 : master.GetBookmark().Id;
}

void TDataSetField::Sync() {
    // While WriteBack stores a packet, the master's own changes may call for a sync; reloading
    // then would replace the nested rows in the middle of their own write.
    if (writing_ || !nested_) {
        return;
    }
    const TDataSet& master = DataSet();
    const bool onRow = master.Active() && (master.State() == dsInsert || !master.IsEmpty());
    if (!onRow) {
        loaded_ = QVariant();
        loadedRow_ = 0;
        nested_->Close();
        return;
    }
    const QVariant value = Value();
    const qint64 row = RowIdentity();
    // Both row and value are needed. Two master rows can hold equal packets, for instance both
    // null, so moving from row 7 to row 8 must still reload; and the same row can receive a
    // different packet.
    if (nested_->Active() && row == loadedRow_ && value == loaded_) {
        return;
    }
    // Noted only after loading succeeds, so a load that throws for a new row is tried again at the
    // next Sync.
    nested_->LoadNested(value);
    loaded_ = value;
    loadedRow_ = row;
}

void TDataSetField::WriteBack(const QVariant& packet) {
    TDataSet& master = DataSet();
    writing_ = true;
    try {
        // A master already in edit or insert just takes the packet into its pending values, to be
        // posted or cancelled with the rest of the row. Otherwise the change gets an Edit and Post
        // of its own.
        if (master.State() == dsEdit || master.State() == dsInsert) {
            SetValue(packet);
        } else {
            master.Edit();
            SetValue(packet);
            master.Post();
        }
    } catch (...) {
        // Left set, the flag would make every later Sync return at once, and the nested dataset
        // would stop following the master.
        writing_ = false;
        throw;
    }
    writing_ = false;
    // Read back from the row, not copied from packet, so the next Sync compares with what was
    // really stored and does not reload rows the nested dataset already shows. After an insert is
    // posted the identity changes from -1 to the row's id, so that Sync does reload.
    loaded_ = Value();
    loadedRow_ = RowIdentity();
}
