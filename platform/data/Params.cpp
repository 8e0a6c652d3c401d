/*
 * Converts a parameter's stored QVariant to the type a caller asks for, and keeps parameters in an
 * owning list that is searched and copied by name. The getters read the value by DataType or by
 * the type the variant holds, and the typed setters change both together. The list holds each
 * parameter in its own allocation, so copies of a list are deep. AssignValues carries values
 * between lists by name, through a hash index when the source is long, while WithValues replaces
 * them by position.
 */
#include "platform/data/Params.h"

#include "platform/data/DataSetErrors.h"
#include "platform/data/NameIndex.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

TParam::TParam(QString name, TFieldType dataType, TParamType paramType)
    : Name(std::move(name)), DataType(dataType), ParamType(paramType) {}

bool TParam::IsNull() const {
    return Value.isNull();
}

void TParam::Clear() {
    Value = QVariant();
}

QString TParam::AsString() const {
    if (IsNull()) {
        return QString();
    }
    // DataType is asked before the variant's own type because dates and times are stored as plain
    // doubles: without this step a date would print as its day number.
    switch (DataType) {
        case ftDate:
            return DateToStr(Value.toDouble());
        case ftTime:
            return TimeToStr(Value.toDouble());
        case ftDateTime:
        case ftTimeStamp:
            return DateTimeToStr(Value.toDouble());
        default:
            break;
    }
    switch (Value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return FloatToStr(Value.toDouble());
        case QMetaType::Bool:
            return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::QByteArray:
            return QString::fromUtf8(Value.toByteArray());
        default:
            return Value.toString();
    }
}

int TParam::AsInteger() const {
    // Shares the rules of AsLargeInt for null, text and fractions; the value must fit in an int.
    return static_cast<int>(AsLargeInt());
}

qint64 TParam::AsLargeInt() const {
    if (IsNull()) {
        return 0;
    }
    if (Value.typeId() == QMetaType::QString) {
        return StrToInt64(Value.toString());
    }
    // A stored double goes through Round, the same function the date code uses, rather than
    // QVariant's own conversion.
    if (Value.typeId() == QMetaType::Double) {
        return Round(Value.toDouble());
    }
    return Value.toLongLong();
}

double TParam::AsFloat() const {
    if (IsNull()) {
        return 0;
    }
    if (Value.typeId() == QMetaType::QString) {
        return StrToFloat(Value.toString());
    }
    return Value.toDouble();
}

TDateTime TParam::AsDateTime() const {
    if (IsNull()) {
        // Null reads as day 0, which is also 30 December 1899, so a caller that must tell them
        // apart asks IsNull first.
        return 0;
    }
    if (Value.typeId() == QMetaType::QString) {
        return StrToDateTime(Value.toString());
    }
    return Value.toDouble();
}

bool TParam::AsBoolean() const {
    if (IsNull()) {
        return false;
    }
    if (Value.typeId() == QMetaType::QString) {
        // The first letter after trimming decides, in either case: "true" and " yes" are true,
        // while "1" and an empty text are false.
        const QString s = Value.toString().trimmed().toUpper();
        return s.startsWith(QLatin1Char('T')) || s.startsWith(QLatin1Char('Y'));
    }
    return Value.toBool();
}

QByteArray TParam::AsBlob() const {
    if (Value.typeId() == QMetaType::QString) {
        return Value.toString().toUtf8();
    }
    return Value.toByteArray();
}

// Each typed setter gives the parameter its type, as the statement binds by it.
void TParam::SetAsString(const QString& value) {
    // The other two text types survive, so the statement still binds by them. An empty text is a
    // value here, not NULL.
    DataType = (DataType == ftWideString || DataType == ftFixedChar) ? DataType : ftString;
    Value = value;
}

void TParam::SetAsInteger(qint64 value) {
    DataType = (DataType == ftSmallint || DataType == ftLargeint) ? DataType : ftInteger;
    Value = value;
}

void TParam::SetAsFloat(double value) {
    DataType = ftFloat;
    Value = value;
}

void TParam::SetAsBCD(double value) {
    // Stored as a double just like SetAsFloat; DataType alone tells the two apart.
    DataType = ftBCD;
    Value = value;
}

void TParam::SetAsDate(TDateTime value) {
    DataType = ftDate;
    Value = value;
}

void TParam::SetAsDateTime(TDateTime value) {
    DataType = ftDateTime;
    Value = value;
}

void TParam::SetAsTimeStamp(TDateTime value) {
    DataType = ftTimeStamp;
    Value = value;
}

void TParam::SetAsBoolean(bool value) {
    DataType = ftBoolean;
    Value = value;
}

void TParam::SetAsBlob(const QByteArray& value) {
    DataType = ftBlob;
    Value = value;
}

void TParam::LoadFromStream(QIODevice& stream, TFieldType blobType) {
    const QByteArray bytes = stream.readAll();
    DataType = blobType;
    // Text types are decoded from UTF-8, the counterpart of AsBlob, which encodes text that way.
    Value = IsStringType(blobType) ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
}

void TParam::Assign(const TParam& other) {
    Name = other.Name;
    DataType = other.DataType;
    ParamType = other.ParamType;
    Value = other.Value;
}

TParams::TParams(const TParams& other) {
    *this = other;
}

TParams& TParams::operator=(const TParams& other) {
    // Without this test the clear below would destroy the parameters about to be copied.
    if (this == &other) {
        return *this;
    }
    items_.clear();
    for (const auto& p : other.items_) {
        items_.push_back(std::make_unique<TParam>(*p));
    }
    return *this;
}

void TParams::OutOfBounds(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TParams::TParams(std::initializer_list<std::pair<TFieldType, QString>> typesAndNames) {
    for (const auto& [dataType, name] : typesAndNames) {
        CreateParam(dataType, name);
    }
}

TParam& TParams::CreateParam(TFieldType dataType, const QString& name, TParamType paramType) {
    // The reference returned stays valid while the list grows, since only the pointers move; Clear
    // or assigning to the list ends it.
    items_.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return *items_.back();
}

namespace {

// SameText for two names of one length, without a call per name of a wide list.
bool SameName(const QString& a, const QString& b) {
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0, n = a.size(); i < n; ++i) {
        const char16_t c = x[i].unicode();
        const char16_t d = y[i].unicode();
        // Setting bit 0x20 folds case, but only letters may match that way: "A" (0x41) equals "a"
        // (0x61), while "@" (0x40) and "`" (0x60) stay different. Accented letters must match
        // exactly.
        if (c != d && ((c | 0x20) != (d | 0x20) || (c | 0x20) < u'a' || (c | 0x20) > u'z')) {
            return false;
        }
    }
    return true;
}

}  // namespace

TParam* TParams::FindParam(const QString& name) const {
    for (const auto& p : items_) {
        // Names of another length never match: most of a wide statement's names go by that alone.
        if (p->Name.size() == name.size() && SameName(p->Name, name)) {
            return p.get();
        }
    }
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) const {
    TParam* p = FindParam(name);
    if (!p) {
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    }
    return *p;
}

void TParams::Clear() {
    items_.clear();
}

void TParams::AssignValues(const TParams& source) {
    // The values of a statement of many rows are copied in one pass instead of a search per name.
    constexpr int FewParams = 8;
    const auto nameAt = [&source](size_t i) -> const QString& { return source[static_cast<int>(i)].Name; };
    // Names that meet in the index can differ in length, and SameName reads both up to the length
    // of the first, so the sizes are compared before it.
    const auto same = [](const QString& a, const QString& b) {
        return a.size() == b.size() && SameName(a, b);
    };
    std::vector<int> index;
    // Hashing all source names pays off only for a long source and more than one target. For
    // repeated names both ways give the first, so the result is the same.
    if (source.Count() > FewParams && Count() > 1) {
        index = MakeNameIndex(static_cast<size_t>(source.Count()), nameAt, same);
    }
    const auto find = [&](const QString& name) -> const TParam* {
        // A built index has at least 16 slots, so an empty one means it was not built.
        if (index.empty()) {
            return source.FindParam(name);
        }
        const int at = FindInNameIndex(index, name, nameAt, same);
        return at < 0 ? nullptr : &source[at];
    };
    for (const auto& p : items_) {
        if (const TParam* s = find(p->Name)) {
            p->Value = s->Value;
            // A source without a type passes on its value alone, and the target keeps the type it
            // binds by.
            if (s->DataType != ftUnknown) {
                p->DataType = s->DataType;
            }
        }
    }
}

TParams WithValues(const TParams& params, TParamValues values) {
    TParams copy(params);
    // Surplus values are ignored, and parameters beyond the last value keep their own. Types stay
    // as they were, and the pointers must not be null.
    for (int i = 0; i < copy.Count() && static_cast<std::size_t>(i) < values.size(); ++i) {
        copy[i].Value = *values[static_cast<std::size_t>(i)];
    }
    return copy;
}
