#pragma once
// Ordering of stored field values, shared by sorting, unique keys, Locate and filters:
// null sorts first, numbers (and day numbers) by value, texts by code point.

#include <QVariant>

// QVariant::isNull without the library call: stored values are tested a great many times, and
// most of them are plain numbers and texts. Unset, made null, or holding a null pointer.
inline bool IsNullValue(const QVariant& v) {
    const QVariant::Private& d = v.data_ptr();
    const auto* type = d.typeInterface();
    return !type || d.is_null || ((type->flags & QMetaType::IsPointer) && v.isNull());
}

// A value's type id without the library call: 0 when unset, and for a type not yet registered,
// which no built-in type is.
inline int TypeOf(const QVariant& v) {
    const auto* type = v.data_ptr().typeInterface();
    return type ? type->typeId.loadRelaxed() : 0;
}

int CompareFieldValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);
