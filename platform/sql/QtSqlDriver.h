#pragma once
// The server kinds (Oracle, SQL Server, Firebird, DB2) over Qt SQL's driver plug-ins. Where the
// plug-in is not installed, Open raises ESQLError. On Firebird ("QIBASE") the Oracle dialect of the
// program is rewritten for the server's, every parameter mark carries its value's type (the server
// cannot tell the type of "select :A from DUAL"), an empty text is stored as NULL as on Oracle, a
// lock conflict is an ESQLError that is Busy and names the table, and a too-long text is refused
// naming its column. The driver waits for another connection's row lock without a limit: a change
// that waits past the lock wait is cancelled and fails as such a conflict.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/sql/OracleRewriter.h"
#include "platform/sql/SQLDriver.h"
#include "platform/sql/StatementWatchdog.h"

// How the rows of one statement text read: their columns, and per column whether a fixed text loses
// its padding and the decimals a Firebird number is rounded to.
struct TQtSqlRowShape {
    std::vector<TSQLColumnInfo> Columns;
    std::vector<bool> Padded;
    std::vector<int> Scales;
};

class TQtSqlDriver : public TSQLDriver {
public:
    // qtDriver: "QOCI", "QODBC", "QIBASE", "QDB2" (or any other Qt driver); params: "Name=Value".
    TQtSqlDriver(QString qtDriver, QStringList params);
    ~TQtSqlDriver() override;

    void Open() override;
    void Close() override;
    bool Connected() const override { return connected_; }

    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return inTransaction_; }

    int Execute(const QString& sql, const TParams* params, TParamValues values = {}) override;
    std::unique_ptr<TSQLCursor> OpenCursor(const QString& sql, const TParams* params) override;
    qint64 SessionId() const override { return sessionId_; }
    void SetLockWait(int milliseconds) override { lockWaitMs_ = milliseconds; }

private:
    QString Param(const QString& name) const;
    QSqlDatabase Database() const;
    void Configure(QSqlDatabase& db) const;
    void ReadSessionId();
    bool Firebird() const { return qtDriver_ == QLatin1String("QIBASE"); }
    // The text the server runs, with the parameter marks replaced by "?" and their names in order.
    QString ServerText(const QString& sql, const TParams* params, QStringList& names);
    // Runs a prepared statement; a change on Firebird is cancelled once it has waited past the lock
    // wait, and then fails as a conflict naming its table.
    int ExecuteOnce(const QString& sql, const TParams* params);
    void Run(QSqlQuery& query, const QString& sql, const TParams* params);
    [[noreturn]] void Raise(const QSqlError& error, const QString& sql, const TParams* params = nullptr) const;
    // The shape of a server text's rows, described once per connection and schema: Qt's Firebird
    // driver asks the server's catalogue for every scaled number each time it describes a result.
    std::shared_ptr<const TQtSqlRowShape> RowShape(const QString& serverText, const QSqlQuery& query);

    QString qtDriver_;
    QStringList params_;
    QString connectionName_;
    bool connected_ = false;
    bool inTransaction_ = false;
    qint64 sessionId_ = 0;
    int lockWaitMs_ = DefaultLockWaitMs;
    std::unique_ptr<TStatementWatchdog> watchdog_;
    TOracleRewriter rewriter_{TSQLDialect::Firebird};
    // Forgotten on any DDL through the connection and on closing it.
    QHash<QString, std::shared_ptr<const TQtSqlRowShape>> rowShapes_;
};
