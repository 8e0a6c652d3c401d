#pragma once
// A fresh embedded database built from db/schema (and db/demo when asked) in a temporary folder,
// with a connection opened on it as the connection set-up opens the Oracle kind.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "platform/sql/SQLConnection.h"

class TTestDatabase {
public:
    explicit TTestDatabase(bool withDemo = false);
    ~TTestDatabase();

    TSQLConnection& Connection() { return *connection_; }
    QString Path() const { return path_; }
    // The temporary folder, for further files of the test; removed with the database.
    QString Folder() const { return dir_.path(); }
    // Another connection on the same file (a second program, or a clone), already open.
    std::unique_ptr<TSQLConnection> OpenConnection() const;
    // Tests of the import road start from the demo's registers without the demo's own invoices, so
    // the invoices they count are the ones they import.
    void RemoveDemoInvoices();
    // The demo's invoices, each as "EMPRESA-REVENDA-NUMERO_NOTA_FISCAL-SERIE-TIPO_TRANSACAO-CONTADOR",
    // for tests that read a database the program built itself.
    static const QStringList& DemoInvoiceKeys();
    // The database built once per test program from db/ (and db/demo), for tests that copy it.
    static const QString& Template(bool withDemo);

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TSQLConnection> connection_;
};
