#pragma once
// The server kinds (Oracle, SQL Server, Firebird, DB2) over Qt SQL's driver plug-ins. Where the
// plug-in is not installed, Open raises ESQLError.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "platform/sql/SQLDriver.h"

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

    int Execute(const QString& sql, const TParams* params) override;
    std::unique_ptr<TSQLCursor> OpenCursor(const QString& sql, const TParams* params) override;
    qint64 SessionId() const override { return sessionId_; }

private:
    QString Param(const QString& name) const;
    QSqlDatabase Database() const;
    void Configure(QSqlDatabase& db) const;
    void ReadSessionId();

    QString qtDriver_;
    QStringList params_;
    QString connectionName_;
    bool connected_ = false;
    bool inTransaction_ = false;
    qint64 sessionId_ = 0;
};
