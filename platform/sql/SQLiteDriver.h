#pragma once
// The embedded engine: an SQLite file that stands in for the Oracle server. Statements pass
// through the Oracle rewriter, are prepared once per connection and kept for reuse; the Oracle
// functions and catalogue views are installed on every connection. Like the server it runs one
// statement per text and enforces the declared column types (ColumnRules).

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "platform/sql/ColumnRules.h"
#include "platform/sql/OracleRewriter.h"
#include "platform/sql/SQLDriver.h"

struct sqlite3;
struct sqlite3_stmt;
class TSQLiteStatement;
class TWalSync;

// The value the engine bound: null, qint64, double, QString or QByteArray.
QVariant EngineValue(const TSQLRunValue& value);

class TSQLiteDriver final : public TSQLDriver {
public:
    TSQLiteDriver(QString path, QString userName);
    ~TSQLiteDriver() override;

    // A new database file, owner-only (0600), for Open to fill; a path that exists is refused.
    static void CreateDatabaseFile(const QString& path);

    // Refuses a file of no bytes instead of making it a database.
    void Open() override;
    void Close() override;
    bool Connected() const override { return db_ != nullptr; }

    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    int Execute(const QString& sql, const TParams* params, TParamValues values = {}) override;
    std::unique_ptr<TSQLCursor> OpenCursor(const QString& sql, const TParams* params) override;
    qint64 SessionId() const override { return sessionId_; }
    TSQLStatementCounts StatementCounts() const override { return counts_; }

    void SetLockWait(int milliseconds) override;
    // A number that moves whenever this connection runs a statement that writes a table the
    // query reads, or changes the schema.
    qint64 ReadVersion(const QString& sql);
    void ObserveStatements(std::function<void(TSQLRunStatement&&)> observer) {
        observer_ = std::move(observer);
    }
    // While deferred, a commit returns once it is written, before it is on disk: the WAL file is
    // synced on a thread of its own (TWalSync) while the next transaction goes on, and WaitDurable
    // waits for a commit to be there; one sync covers up to commitsPerSync commits. Off, as by
    // default, a commit is on disk when it returns.
    void DeferDurability(bool on, int commitsPerSync = 1);
    // The mark of this connection's last commit while deferred, 0 else; WaitDurable takes it.
    qint64 CommitMark() const { return commitMark_; }
    // Returns once the commits up to the mark are on disk. Raises ESQLError once a sync has failed.
    void WaitDurable(qint64 mark);
    // Starts the sync of the commits up to the mark, if they are not on disk yet, and returns.
    void HastenDurable(qint64 mark);

private:
    struct TRecentText;
    struct TCachedStatement {
        QString Sql;
        std::shared_ptr<TSQLiteStatement> Statement;
        TRecentText* Recent = nullptr;
        // Read from the text once: a kept statement runs without its text being read again.
        bool ChangesSchema = false;
    };
    // The kept statements, the one used last first: the least used one goes when room is needed.
    using TCachedStatements = std::list<TCachedStatement>;
    // A text last met in this storage and its kept statement: a caller that holds its text in one
    // place (a dataset's command, a provider's row statement) finds the statement again without
    // the text being hashed. The text held keeps the storage from being reused for another.
    struct TRecentText {
        QString Text;
        TCachedStatements::iterator Cached;
        bool Holds = false;
    };

    // The kept statement of the text, now the one used last; null when none is kept.
    TCachedStatement* CachedStatement(const QString& sql);
    void Keep(const QString& sql, std::shared_ptr<TSQLiteStatement> statement);
    void Remember(const QString& sql, TCachedStatements::iterator cached);
    TRecentText& RecentSlot(const QString& sql);
    // Refuses a text that holds more than one statement.
    std::shared_ptr<TSQLiteStatement> Prepare(const QString& sql);
    // As Prepare, with the text's kept statement already looked up (null: none is kept).
    std::shared_ptr<TSQLiteStatement> Prepare(const QString& sql, TCachedStatement* cached);
    int Run(const QString& sql, TCachedStatement* cached, const TParams* params, TParamValues values);
    void InstallColumnRules(const TTableChange& change);
    void ExecutePlainAll(const QStringList& statements);
    // Declared columns of a table or view: of the one the name finds (cached), or of the schema given.
    std::vector<TDeclaredColumn> TableColumns(const QString& table, const char* schema = nullptr);
    void ExecutePlain(const char* sql);
    enum TTransactionStep { Begin, CommitStep, RollbackStep };
    // Runs one of the statements every transaction takes, compiled once per connection.
    void ExecuteTransactionStep(TTransactionStep step);
    // Binds the values, and gives the statement with them to the observer when one is set.
    void Bind(TSQLiteStatement& statement, const TParams* params, TParamValues values) const;
    static int Authorize(void* driver, int action, const char* first, const char* second,
                         const char* database, const char* trigger);
    int TableNumber(const char* table);
    int UpperTableNumber(const char* table);
    void NoteWrites(const TSQLiteStatement& statement);
    [[noreturn]] void RaiseError() const;
    // Called by the engine after each commit while durability is deferred.
    static int WalCommitted(void* driver, sqlite3* db, const char* database, int frames);
    // A setting of the connection's own, which no observer is told of (it is no statement of the
    // program's). PragmaValue gives one of them.
    void SetPragma(const QByteArray& assignment);
    int PragmaValue(const char* name);

    QString path_;
    QString userName_;
    sqlite3* db_ = nullptr;
    qint64 sessionId_ = 0;
    TSQLStatementCounts counts_;
    TOracleRewriter rewriter_;
    static constexpr int RecentTextBits = 8;
    std::array<TRecentText, 1 << RecentTextBits> recentTexts_;
    TCachedStatements cached_;
    QHash<QString, TCachedStatements::iterator> statements_;
    QHash<QString, std::vector<TDeclaredColumn>> tableColumns_;
    std::array<sqlite3_stmt*, 3> transactionSteps_{};
    std::function<void(TSQLRunStatement&&)> observer_;
    // The statement being compiled, which the authorizer tells the tables it touches.
    TSQLiteStatement* compiling_ = nullptr;
    QHash<QByteArray, int> tableNumbers_;
    // The table TableNumber was last asked for, as the engine named it.
    QByteArray lastTableName_;
    int lastTable_ = -1;
    std::vector<qint64> tableVersions_;
    qint64 schemaVersion_ = 0;
    // While durability is deferred: the sync of the WAL file, the last commit's mark and the
    // settings it changed, as they were.
    std::unique_ptr<TWalSync> walSync_;
    qint64 commitMark_ = 0;
    int synchronousBefore_ = 0;
    int autoCheckpointPages_ = 0;
};
