/*
 * Builds a database from the SQL scripts in the "schema" and "demo" folders, as an SQLite file or
 * on a Firebird server, and prepares connections to either. The SQLite way runs the scripts as
 * they are in one transaction. The Firebird way first gathers all statements, has the schema
 * translated and then runs them in three committed phases. ConfigureConnection chooses between the
 * two by the form of the database name and leaves opening to the caller.
 */
#include "db/DatabaseBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/sql/FirebirdClient.h"
#include "platform/sql/FirebirdSchema.h"
#include "platform/sql/SQLLexer.h"
#include "platform/sql/SQLiteDriver.h"

namespace {

QString ReadScript(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESQLError(QStringLiteral("Cannot read \"%1\"").arg(path));
    return QString::fromUtf8(file.readAll());
}

void RunFolder(TSQLConnection& connection, const QString& folder) {
    const QDir dir(folder);
    // Scripts run in name order, so a file must sort after those it depends on. Subfolders are not
    // searched, and a missing folder simply yields no scripts.
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        RunSQLScript(connection, dir.filePath(name));
    }
}

QStringList FolderStatements(const QString& folder) {
    QStringList statements;
    const QDir dir(folder);
    // The same order as in RunFolder, but the statements are collected so that they can be
    // translated or regrouped before they run.
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        statements << SplitSQLStatements(ReadScript(dir.filePath(name)));
    return statements;
}

void RunStatements(TSQLConnection& connection, const QStringList& statements) {
    for (const QString& statement : statements) {
        try {
            connection.ExecuteDirect(statement);
        } catch (const ESQLError& error) {
            // Adds the failing statement to the message. Both texts go into one arg call, so a
            // "%1" inside the message or the SQL is not taken for a placeholder.
            throw ESQLError(QStringLiteral("%1\n%2").arg(error.Message(), statement));
        }
    }
}

void RemoveDatabaseFiles(const QString& path) {
    // Besides the file itself, SQLite may leave a write-ahead log, its shared memory and a
    // rollback journal; removing one that does not exist does no harm.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

}  // namespace

QString DatabaseSourceFolder() {
    const QString source = qEnvironmentVariable("QUELTA_SOURCE_DIR");
    // The environment variable, when set and not empty, wins over the folder compiled in.
    return QDir(source.isEmpty() ? QString::fromUtf8(QUELTA_SOURCE_DIR) : source)
        .filePath(QStringLiteral("db"));
}

void RunSQLScript(TSQLConnection& connection, const QString& path) {
    // Opens no transaction of its own; the caller decides what is committed together. The first
    // failing statement ends the script.
    for (const QString& statement : SplitSQLStatements(ReadScript(path))) {
        try {
            connection.ExecuteDirect(statement);
        } catch (const ESQLError& error) {
            throw ESQLError(
                QStringLiteral("%1: %2\n%3").arg(QFileInfo(path).fileName(), error.Message(), statement));
        }
    }
}

void CreateDatabase(const QString& path, const QString& dbFolder, bool withDemo) {
    // Refusing an existing file also means that the cleanup below cannot delete a database that
    // was there before.
    if (QFileInfo::exists(path))
        throw ESQLError(QStringLiteral("The database \"%1\" already exists").arg(path));
    TSQLiteDriver::CreateDatabaseFile(path);
    try {
        // Declared inside the try block so that the connection is destroyed before the handler
        // removes the files.
        TSQLConnection connection;
        connection.Params = EmbeddedConnectionParams(QFileInfo(path).absoluteFilePath());
        connection.Open();
        // Schema and demo rows share one transaction, so no partly filled database is ever
        // committed.
        connection.StartTransaction();
        RunFolder(connection, QDir(dbFolder).filePath(QStringLiteral("schema")));
        if (withDemo)
            RunFolder(connection, QDir(dbFolder).filePath(QStringLiteral("demo")));
        connection.Commit();
        connection.Close();
    } catch (...) {
        RemoveDatabaseFiles(path);
        throw;
    }
}

QStringList EmbeddedConnectionParams(const QString& path, const QString& userName) {
    return {QStringLiteral("EnableBCD=False"),
            QStringLiteral("BlobSize=-1"),
            QStringLiteral("Oracle TransIsolation=ReadCommited"),
            QStringLiteral("DataBase=") + path,
            QStringLiteral("User_Name=") + userName,
            QStringLiteral("Password="),
            QStringLiteral("UseUnicode=True"),
            QStringLiteral("CharLength=1"),
            QStringLiteral("TrimFixedChar=True")};
}

QStringList FirebirdConnectionParams(const QString& address, const QString& password) {
    return {QStringLiteral("EnableBCD=False"),        QStringLiteral("BlobSize=-1"),
            QStringLiteral("CommitRetain=False"),     QStringLiteral("LocaleCode=0000"),
            QStringLiteral("RoleName=RoleName"),      QStringLiteral("IsolationLevel=ReadCommited"),
            QStringLiteral("WaitOnLocks=True"),       QStringLiteral("SQLDialect=3"),
            QStringLiteral("VendorLib=fbclient.dll"), QStringLiteral("DataBase=") + address,
            QStringLiteral("User_Name=sysdba"),       QStringLiteral("Password=") + password};
}

void CreateFirebirdDatabase(const QString& address, const QString& password, const QString& dbFolder,
                            bool withDemo) {
    // The overload with three texts, which takes the user name as well; it creates the database
    // that the phases below connect to.
    CreateFirebirdDatabase(address, QStringLiteral("SYSDBA"), password);
    const TFirebirdSchema schema = FirebirdSchema(FolderStatements(QDir(dbFolder).filePath(QStringLiteral("schema"))));
    QStringList definitions = schema.Definitions;
    QStringList rows;
    for (const QString& statement : FirebirdCompatibilityStatements())
        (statement.startsWith(QLatin1String("INSERT")) ? rows : definitions) << statement;
    rows << schema.Statements;
    if (withDemo)
        rows << FolderStatements(QDir(dbFolder).filePath(QStringLiteral("demo")));

    TSQLConnection connection;
    connection.DriverName = QStringLiteral("Firebird");
    connection.Params = FirebirdConnectionParams(address, password);
    connection.Open();
    // Firebird makes new tables usable for data only after the commit that creates them, so
    // definitions, functions and rows each get their own transaction, in this order. Phases
    // already committed stay when a later one fails.
    connection.StartTransaction();
    RunStatements(connection, definitions);
    connection.Commit();
    connection.StartTransaction();
    RunStatements(connection, FirebirdSchemaFunctionStatements());
    connection.Commit();
    connection.StartTransaction();
    RunStatements(connection, rows);
    connection.Commit();
    connection.Close();
}

bool IsFirebirdAddress(const QString& database) {
    // A host, an optional port after a slash, then a colon and an absolute path:
    // "server:/data/x.fdb" and "server/3051:/data/x.fdb" match, while "/data/x.db" does not, as it
    // begins with a slash.
    static const QRegularExpression address(QStringLiteral("^[^/:]+(/\\d+)?:/"));
    return address.match(database).hasMatch();
}

void ConfigureConnection(TSQLConnection& connection, const QString& database) {
    if (IsFirebirdAddress(database)) {
        connection.DriverName = QStringLiteral("Firebird");
        connection.ConnectionName = QStringLiteral("FBConnection");
        connection.Params = FirebirdConnectionParams(database, qEnvironmentVariable("QUELTA_SENHA_FIREBIRD_PADRAO"));
        return;
    }
    // Whatever is not a Firebird address is taken as a file path and made absolute, so a later
    // change of the working folder does not matter.
    connection.DriverName = QStringLiteral("ORACLE");
    connection.ConnectionName = QStringLiteral("ORACLE");
    connection.Params = EmbeddedConnectionParams(QFileInfo(database).absoluteFilePath());
}
