#pragma once
// The suite's tables on a Firebird server, derived from the same Oracle-style scripts the embedded
// engine runs: each table as one CREATE TABLE that already holds the columns later ALTER TABLE ...
// ADD statements give it, with the Oracle types in Firebird's (VARCHAR2 -> VARCHAR, NUMBER(p,s) ->
// NUMERIC, DATE -> TIMESTAMP, CLOB -> text BLOB), then the indexes, then any other statement as
// written. Firebird takes no row of its tables on the transaction that creates them, and one table
// made in one statement keeps the creation short.

#include <QString>
#include <QStringList>

struct TFirebirdSchema {
    QStringList Definitions;  // CREATE TABLE, CREATE INDEX, in the scripts' order
    QStringList Statements;   // the rest, run after the definitions are committed
};

// The statements of the scripts, in order (each one statement of the Oracle dialect).
TFirebirdSchema FirebirdSchema(const QStringList& oracleStatements);

// A word Firebird reserves that Oracle lets a column take; such a column is written quoted.
bool IsFirebirdReservedWord(const QString& word);

// One Oracle column type in Firebird's terms ("VARCHAR2(60)" -> "VARCHAR(60)").
QString FirebirdColumnType(const QString& oracleType);

// What the Oracle dialect of the program needs from the database beyond Firebird's own: the DUAL
// table, the catalogue views it asks (V$MYSTAT, GV$SESSION, V$INSTANCE, USER_CONSTRAINTS,
// USER_CONS_COLUMNS, USER_TAB_COLUMNS) and the functions Firebird lacks (ORA_SYSDATE, TO_CHAR and TO_DATE over dates, ADD_MONTHS,
// LAST_DAY, TO_NUMBER), created under those names.
QStringList FirebirdCompatibilityStatements();

// The schema's own functions, as the embedded engine provides them (SchemaFunctions.h):
// custo_repos. They read the tables, so they are created once the tables are committed.
QStringList FirebirdSchemaFunctionStatements();
