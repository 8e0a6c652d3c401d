#pragma once
// What a connection asks of one database engine; TSQLConnection picks the implementation.

#include <QString>
#include <memory>

#include "platform/sql/SQLConnection.h"

class TSQLDriver {
public:
    // How long a statement waits for another connection's lock unless told otherwise.
    static constexpr int DefaultLockWaitMs = 10000;

    virtual ~TSQLDriver() = default;

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Connected() const = 0;

    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;

    // values, when given, hold the params' values by position (one per parameter).
    virtual int Execute(const QString& sql, const TParams* params, TParamValues values = {}) = 0;
    virtual std::unique_ptr<TSQLCursor> OpenCursor(const QString& sql, const TParams* params) = 0;
    virtual qint64 SessionId() const = 0;
    virtual TSQLStatementCounts StatementCounts() const { return {}; }
    // How long a statement waits for another connection's lock before it fails as Busy.
    virtual void SetLockWait(int milliseconds) = 0;
};
