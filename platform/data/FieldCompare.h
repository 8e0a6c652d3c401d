#pragma once
// Ordering of stored field values, shared by sorting, unique keys, Locate and filters:
// null sorts first, numbers (and day numbers) by value, texts by code point.

#include <QVariant>

int CompareFieldValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);
