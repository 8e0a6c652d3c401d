#pragma once
// Firebird 3 refuses a text longer than its column without saying which column, where the embedded
// engine names it as the Oracle server does. A refused write is named here from its statement and
// its parameters, so that the clerk reads the same message on either kind.

#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "platform/data/Params.h"

// A column an INSERT or UPDATE sets from a lone parameter mark.
struct TColumnFromParam {
    QString Column;  // upper case, as the server keeps an unquoted name
    QString Param;   // the mark's name, without the colon
};

// The columns in the statement's order: "update T set A = :X, B = B + 1" gives A from X, and
// "insert into T (A, B) values (:X, 2)" gives A from X. Any other statement gives none.
std::vector<TColumnFromParam> ColumnsSetFromParams(const QString& sql);

// The server's refusal of a too-long text, as the Oracle server words it, naming the first column
// the statement sets from a parameter whose text is longer than the column's declared length; empty
// when the message is no such refusal or no parameter is too long.
QString NameTooLongText(const QString& message, const QSqlDatabase& db, const QString& sql,
                        const TParams* params);
