#pragma once
// Creates an embedded database from the suite's table scripts (db/schema/*.sql, in name order)
// and, when asked, the demo rows (db/demo/*.sql). Used by the tests and by the run command.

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
