#pragma once
// Creates a database from the suite's table scripts (db/schema/*.sql, in name order) and, when
// asked, the demo rows (db/demo/*.sql): the embedded one in a file, or one on a Firebird server with
// the same tables, rows and column rules, derived from the same scripts. Used by the tests, the
// benchmarks and the run command.

#include <QString>

#include "platform/sql/SQLConnection.h"

// The source tree's db folder: $QUELTA_SOURCE_DIR/db, else the folder this build came from.
QString DatabaseSourceFolder();

// Runs every statement of a script file (";" ends a statement outside quotes and comments).
void RunSQLScript(TSQLConnection& connection, const QString& path);

// Creates the file and fills it in one transaction; raises ESQLError naming the script and the
// statement that failed, and leaves no file behind then. An existing file is never overwritten.
void CreateDatabase(const QString& path, const QString& dbFolder, bool withDemo);

// The "Name=Value" lines the connection set-up writes for an Oracle kind on this file.
QStringList EmbeddedConnectionParams(const QString& path, const QString& userName = QStringLiteral("QOR"));

// The "Name=Value" lines the connection set-up writes for the INTERBASE kind on this server address
// ("host/port:/path/file.fdb"), with the administrator's password.
QStringList FirebirdConnectionParams(const QString& address, const QString& password);

// Creates the database at the address on a running Firebird server and fills it: the tables, indexes
// and the Oracle dialect's objects committed first (the server takes no row on the transaction that
// made the table), then every row in one transaction. Raises ESQLError naming the script statement
// that failed.
void CreateFirebirdDatabase(const QString& address, const QString& password, const QString& dbFolder,
                            bool withDemo);

// A Firebird server address ("host/port:/path" or "host:/path") rather than a file of the embedded
// engine.
bool IsFirebirdAddress(const QString& database);

// Points the connection at the database: the embedded file as the Oracle kind, or the Firebird
// address as the INTERBASE kind with the administrator's password from QUELTA_SENHA_FIREBIRD_PADRAO.
void ConfigureConnection(TSQLConnection& connection, const QString& database);
