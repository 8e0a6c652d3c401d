#pragma once
// What the server refuses on a write, refused by the embedded engine too: a text longer than its
// column's declared length, a value that is no number in a numeric or date column, and a number
// with more integer digits than its NUMBER(p,s) allows. More decimals than s are rounded away and
// the rounded value is stored, as the server does. Each table gets triggers made from its
// declared column types when it is created or altered: one ORA_RULES call checks a whole row and
// tells whether a value needs rounding, so that the rounding UPDATE runs only then (through a
// one-column view of the table's rules). The engine parses every trigger at each open, which keeps
// their text short.

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/sql/DeclaredType.h"

struct sqlite3;

// The check functions the triggers call; each raises the server's error naming the column.
// ORA_CHECK_TEXT, ORA_CHECK_NUMBER and ORA_CHECK_DATE check one column each: databases made
// before ORA_RULES still call them.
void RegisterColumnRuleFunctions(sqlite3* db);

// The table a CREATE TABLE or ALTER TABLE text defines, or a DROP TABLE text removes (whose rules,
// those of no columns, leave nothing behind); Table is empty for any other text.
struct TTableChange {
    QString Table;    // as the text names it
    QString Renamed;  // ALTER TABLE ... RENAME TO: the new name
    bool Altered = false;
    bool Temporary = false;
};
TTableChange TableChangedBy(const QString& sql);

// Statements that remove the rules of a table.
QStringList DropColumnRuleStatements(const QString& table);

// Statements that replace the rules of the table with rules for these columns.
QStringList ColumnRuleStatements(const QString& table, const std::vector<TDeclaredColumn>& columns,
                                 bool temporary);
