#pragma once
// The database connection of one database kind. The embedded engine (SQLite, accepting the
// Oracle dialect the system writes) is chosen when the "Database=" parameter names a file path;
// other kinds go through Qt SQL's drivers where their plug-in exists.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/data/FieldType.h"
#include "platform/data/Params.h"
#include "platform/text/Exceptions.h"

// Every failure of the database or of a statement; the message is the database's own text.
class ESQLError : public Exception {
public:
    explicit ESQLError(QString message, int engineCode = 0)
        : Exception(std::move(message)), engineCode_(engineCode) {}
    // The embedded engine's extended result code; 0 when the failure is not the engine's.
    int EngineCode() const { return engineCode_; }
    // Another connection holds the database's write lock past the wait.
    bool Busy() const;
    // The database itself cannot take a write (opened read-only, full, failing on disk): no
    // statement or row is at fault.
    bool Unwritable() const;
    // The row's key is taken (a primary or unique key).
    bool DuplicateKey() const;

private:
    int engineCode_;
};

struct TSQLColumnInfo {
    QString Name;
    TFieldType DataType = ftUnknown;  // from the declared column type
    int Size = 0;                     // characters of a text column
    int Precision = 0;
    int Scale = 0;
};

// Forward-only rows of one query; values follow the conventions of TParam (dates as day numbers).
class TSQLCursor {
public:
    virtual ~TSQLCursor() = default;
    virtual int ColumnCount() const = 0;
    virtual const TSQLColumnInfo& Column(int index) const = 0;
    virtual bool Next() = 0;  // false when no row is left
    virtual QVariant Value(int index) const = 0;
    // Stands for the columns as they are: a cursor that gives the same one (while it is held) has
    // the same columns, so that a reader of many rows knows them again without comparing them.
    // Null when the kind cannot tell.
    virtual std::shared_ptr<const void> ColumnsKey() const { return nullptr; }
};

// What a connection ran since it was opened: statements executed (queries, changes, transaction
// control) and statement texts compiled by the engine. Zero on kinds that do not count.
struct TSQLStatementCounts {
    qint64 Executed = 0;
    qint64 Prepared = 0;
    qint64 RowsRead = 0;  // rows the engine stepped through for queries and changes
};

// How a parameter binds: by its declared kind, else by the kind of value it holds.
enum class TBindKind : quint8 { Null, Whole, Number, Text, Bytes };

// A value as the embedded engine bound it to a placeholder, noted while it was bound, so that
// watching the statements costs the run next to nothing (EngineValue gives it as a QVariant).
struct TSQLRunValue {
    TBindKind Kind = TBindKind::Null;
    qint64 Bits = 0;  // a whole number, or the bits of a number
    QString Text;     // never empty: an empty text binds as null
    QByteArray Bytes;
};

// One statement as the embedded engine ran it: the text it compiled (after the dialect rewrite)
// and the values bound to its placeholders in order.
struct TSQLRunStatement {
    QByteArray Sql;
    std::vector<TSQLRunValue> Values;
};

class TSQLDriver;
class TSQLiteDriver;

class TSQLConnection : public QObject {
    Q_OBJECT
public:
    explicit TSQLConnection(QObject* owner = nullptr);
    ~TSQLConnection() override;

    // "Name=Value" lines as the connection set-up writes them (Database, User_Name, Password, ...).
    QStringList Params;
    QString DriverName;
    QString ConnectionName;
    bool LoginPrompt = false;
    bool LoadParamsOnConnect = false;
    std::function<void()> AfterConnect;
    // Receives every statement text run on the connection while set (the SQL monitor).
    std::function<void(const QString&)> OnTrace;

    void Open();  // raises ESQLError when the database cannot be opened
    void Close();
    bool Connected() const;
    void SetConnected(bool value);
    QString ParamValue(const QString& name) const;

    // One read-committed transaction at a time.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;
    // True on the embedded engine (a database file), false on a server kind.
    bool Embedded() const;

    // Statements with bound parameters (":NAME" marks); both raise ESQLError.
    int Execute(const QString& sql, const TParams* params = nullptr);  // rows affected
    // The params' values taken from values instead, one per parameter in its order.
    int Execute(const QString& sql, const TParams* params, TParamValues values);
    int ExecuteDirect(const QString& sql);
    std::unique_ptr<TSQLCursor> OpenCursor(const QString& sql, const TParams* params = nullptr);

    std::unique_ptr<TSQLConnection> CloneConnection() const;
    // The engine's own identifier of this session (userenv('sessionid') on the embedded engine).
    qint64 SessionId() const;
    TSQLStatementCounts StatementCounts() const;
    // A number that moves whenever this connection writes a table the query reads (or changes
    // the schema): an answer kept with it stands while it is the same. -1 on kinds that cannot
    // tell, where nothing may be kept.
    qint64 ReadVersion(const QString& sql);
    // Receives every statement the embedded engine runs, transaction control included, while set
    // (the import benchmark replays them); other kinds ignore it.
    void ObserveStatements(std::function<void(TSQLRunStatement&&)> observer);

    // How long a statement of the embedded engine waits for another connection's write lock.
    void SetBusyTimeout(int milliseconds);

    // While deferred, a commit of the embedded engine returns before it is on disk (its sync goes
    // on beside the next transaction); what must follow a commit onto the disk waits in
    // AfterDurable; one sync covers up to commitsPerSync commits, or fewer when RunDurable waits
    // for one. A server syncs each commit itself: there it changes nothing. Turned off, it drops
    // the actions still kept (RunDurable runs them first).
    void DeferDurability(bool on, int commitsPerSync = 1);
    // The mark of the last commit while deferred, 0 else.
    qint64 CommitMark() const;
    // Runs the action at once while no commit waits for the disk (none deferred, or none made
    // yet); else keeps it, in order, with the mark of the last commit, for RunDurable.
    void AfterDurable(std::function<void()> action);
    // Runs the kept actions whose marks are up to the one given (all of them without one), in
    // order, each once its commit is on disk. Raises ESQLError when a sync failed: the kept actions
    // are then dropped.
    void RunDurable(qint64 upTo = std::numeric_limits<qint64>::max());

    // The failure of the database itself (busy, or unwritable, which outranks busy) met since the
    // last ClearStoreFault, however its statement's caller reported it: a provider turns it into a
    // row's reconcile error, a transaction call into false. Null when there was none.
    const ESQLError* StoreFault() const { return storeFault_ ? &*storeFault_ : nullptr; }
    void ClearStoreFault() { storeFault_.reset(); }
    // A conflict with another connection that the caller found rather than the engine (a row another
    // workstation made after this transaction began): kept as the engine's own would be, then raised.
    [[noreturn]] void RaiseConflict(const QString& message);

private:
    TSQLDriver& Driver() const;  // raises ESQLError while not connected
    // Runs a call of the driver, keeping a failure of the database itself as the store fault.
    template <typename Call>
    auto Noting(Call&& call);

    std::unique_ptr<TSQLDriver> driver_;
    // The driver when it is the embedded engine's, else null: asked of every query kept by its
    // read version.
    TSQLiteDriver* embedded_ = nullptr;
    std::optional<ESQLError> storeFault_;
    // The actions AfterDurable keeps, each with the mark of the commit it waits for.
    std::deque<std::pair<qint64, std::function<void()>>> afterDurable_;
};
