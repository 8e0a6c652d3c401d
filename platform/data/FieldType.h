#pragma once
// Data types of fields and parameters.

enum class TFieldType {
    ftUnknown,
    ftString,
    ftFixedChar,
    ftWideString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftFMTBcd,
    ftDate,
    ftTime,
    ftDateTime,
    ftTimeStamp,
    ftMemo,
    ftWideMemo,
    ftBlob,
    ftDataSet,  // a nested dataset: the value is a TDataPacket
};

using enum TFieldType;

// Families of types, as the value conversions and the filter comparisons need them.
inline bool IsStringType(TFieldType t) {
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo || t == ftWideMemo;
}
inline bool IsIntegerType(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftLargeint;
}
inline bool IsFloatType(TFieldType t) {
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}
inline bool IsNumericType(TFieldType t) {
    return IsIntegerType(t) || IsFloatType(t);
}
inline bool IsDateTimeType(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}
inline bool IsBlobType(TFieldType t) {
    return t == ftBlob || t == ftMemo || t == ftWideMemo;
}
