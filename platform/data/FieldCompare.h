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

int CompareFieldValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);
