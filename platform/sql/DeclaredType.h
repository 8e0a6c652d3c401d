#pragma once
// Reading an Oracle-style declared column type (VARCHAR2(n), CHAR(n), NUMBER(p,s), DATE, CLOB,
// BLOB, ...) into the field type and size a result column of that type gets.

#include <QString>

#include "platform/sql/SQLConnection.h"

struct TDeclaredColumn {
    QString Name;
    QString Type;  // as declared: "VARCHAR2(60)", "NUMBER(15,2)", ...
};

// Characters of a text column whose size nothing declares (an expression).
constexpr int TextExpressionSize = 4000;

// False for a type the engine does not know (the column's type then comes from its values).
// HasPrecision tells NUMBER(p[,s]) from a bare NUMBER, which takes any number.
bool ColumnFromDeclaredType(const QString& declared, TSQLColumnInfo& column, bool* hasPrecision = nullptr);
