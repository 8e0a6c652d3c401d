#pragma once
// The type of a query's result columns that name no table column. SQLite gives a column no type
// of its own, only each value's, so a number column whose first row is 10 and second 10.75 would
// read as integers, and a date (a day number) as a plain number. The type is read instead from the
// select list: an expression takes the declared types of the columns it names through the
// functions and operators around them (NVL, MAX, DECODE, CASE, date arithmetic, ...), and
// SYSDATE, TO_DATE, ADD_MONTHS and their kin give dates. What the select list does not tell is
// left to the values of all the rows (ResolveColumnType).

#include <QString>
#include <functional>
#include <vector>

#include "platform/sql/DeclaredType.h"
#include "platform/sql/SQLConnection.h"

enum class TTypeClass {
    Unknown,  // the values decide
    Null,     // a NULL literal: takes the type of what it stands beside
    Number,   // some number: integer or not, the values decide
    Integer,
    Float,
    Date,
    Text,
};

struct TExpressionType {
    TTypeClass Class = TTypeClass::Unknown;
    // The declared column when the expression passes one through unchanged (MAX(C), NVL(C, NULL)).
    TSQLColumnInfo Column;
    bool Declared = false;
};

// The columns of a table or view as declared, in order; empty when there is none by that name.
using TTableColumnsLookup = std::function<std::vector<TDeclaredColumn>(const QString& table)>;

// One entry per result column of the query, or an empty list when the select list cannot be
// matched to the result (then every value decides alone).
std::vector<TExpressionType> InferResultTypes(const QString& sql, const TTableColumnsLookup& lookup);

// What the values of one column over all rows were stored as.
struct TValueKinds {
    bool Integer = false;
    bool Real = false;
    bool Text = false;
    bool Blob = false;
    qsizetype LongestText = 0;

    bool operator==(const TValueKinds&) const = default;
};

// The field type of a column with no declared type: the inferred one where every value fits it,
// else the narrowest that holds every value.
TSQLColumnInfo ResolveColumnType(const TExpressionType& inferred, const TValueKinds& values);
