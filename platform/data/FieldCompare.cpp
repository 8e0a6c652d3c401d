/*
 * Orders two field values as -1, 0 or 1, testing in turn for nulls, numbers and byte arrays and
 * falling back to text. The helpers sort out the types for CompareFieldValues.
 */
#include "platform/data/FieldCompare.h"

namespace {

bool IsNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

// Meaningful once IsNumber has passed, as non-numbers would count as whole too.
bool IsWhole(const QVariant& v) {
    return v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

template <typename T>
int Sign(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareFieldValues(const QVariant& a, const QVariant& b, bool caseInsensitive) {
    const bool an = IsNullValue(a);
    const bool bn = IsNullValue(b);
    if (an || bn) {
        return an == bn ? 0 : (an ? -1 : 1);
    }
    if (IsNumber(a) && IsNumber(b)) {
        // Whole numbers stay in 64 bits, since a double cannot tell 9007199254740993 from
        // 9007199254740992.
        if (IsWhole(a) && IsWhole(b)) {
            return Sign(a.toLongLong(), b.toLongLong());
        }
        return Sign(a.toDouble(), b.toDouble());
    }
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) {
        return Sign(a.toByteArray(), b.toByteArray());
    }
    // The number 10 against the text "9" lands here and gives -1, as "10" sorts before "9".
    const int c =
        a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
