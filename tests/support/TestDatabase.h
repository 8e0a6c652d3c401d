#pragma once
// A fresh database built from db/schema (and db/demo when asked), with a connection opened on it as
// the connection set-up opens its kind. The embedded engine in a temporary folder by default; a
// database on the program's private Firebird server when the environment sets
// QUELTA_TESTE_FIREBIRD=1 (CTest runs the database test programs a second time so). Either way the
// temporary folder holds the test's other files.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "platform/sql/SQLConnection.h"

class TTestDatabase {
public:
    explicit TTestDatabase(bool withDemo = false);
    ~TTestDatabase();

    // Whether this program's test databases are on the Firebird server.
    static bool OnFirebird();
    // The connection kind the program is set to for this database: "ORACLE" (the embedded engine)
    // or "INTERBASE".
    static QString Kind();

    TSQLConnection& Connection() { return *connection_; }
    // The database as the connection kind names it: the embedded file, or the Firebird address.
    QString Path() const { return path_; }
    // The temporary folder, for further files of the test; removed with the database.
    QString Folder() const { return dir_.path(); }
    // Another connection on the same file (a second program, or a clone), already open.
    std::unique_ptr<TSQLConnection> OpenConnection() const;
    // Tests of the import road start from the demo's registers without the demo's own invoices, so
    // the invoices they count are the ones they import.
    void RemoveDemoInvoices();
    // The names of the database's own tables, in order; TablesQuery() is the query that reads them,
    // for a test that reads them on a connection of its own.
    QStringList Tables() const;
    static QString TablesQuery();
    // The tables that hold rows, as read on the connection, in one statement: on the server a
    // statement per table costs a round trip each, and most of the tables are empty.
    QStringList TablesWithRows(TSQLConnection& connection) const;
    // The demo's invoices, each as "EMPRESA-REVENDA-NUMERO_NOTA_FISCAL-SERIE-TIPO_TRANSACAO-CONTADOR",
    // for tests that read a database the program built itself.
    static const QStringList& DemoInvoiceKeys();
    // The embedded database built once per test program from db/ (and db/demo), for tests that copy it.
    static const QString& Template(bool withDemo);

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TSQLConnection> connection_;
};
