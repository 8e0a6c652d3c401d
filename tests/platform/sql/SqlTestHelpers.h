#pragma once
// Reading single values in the tests of the connection.

#include <QString>
#include <QVariant>

#include "platform/sql/SQLConnection.h"

// First column of the first row; "<null>" for NULL, "<no row>" when nothing came back.
inline QVariant ScalarValue(TSQLConnection& connection, const QString& sql, const TParams* params = nullptr) {
    auto cursor = connection.OpenCursor(sql, params);
    if (!cursor->Next())
        return QStringLiteral("<no row>");
    return cursor->Value(0);
}

inline QString Scalar(TSQLConnection& connection, const QString& sql, const TParams* params = nullptr) {
    const QVariant value = ScalarValue(connection, sql, params);
    return value.isNull() ? QStringLiteral("<null>") : value.toString();
}
