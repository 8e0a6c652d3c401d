/*
 * Picks a driver from the connection's settings and passes statements, transactions and cursors to
 * it. Open makes and opens the driver; embedded_ points at the same object when it is the SQLite
 * one, which lets frequent calls skip the Connected test. Statement and transaction calls run
 * through Noting, which keeps a failure of the database itself as the store fault while the
 * exception goes on to the caller. Actions that must follow a commit onto the disk queue in
 * afterDurable_ with that commit's mark, and RunDurable runs them in order.
 */
#include "platform/sql/SQLConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

#include "platform/sql/QtSqlDriver.h"
#include "platform/sql/SQLDriver.h"
#include "platform/sql/SQLiteDriver.h"

namespace {

// A database value that names a file selects the embedded engine, unless the driver is Firebird's.
// Oracle addresses such as "host:1521/ORCL" or "//host/service" are not files.
bool IsFilePath(const QString& database) {
    const QString text = database.trimmed();
    // Tested before the single slash below, which "//host/service" would match as well.
    if (text.startsWith(QLatin1String("//")))
        return false;
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("./")) ||
        text.startsWith(QLatin1String("../"))) {
        return true;
    }
    // Catches a bare relative name: "base.db" counts as a file, while "host:1521/ORCL" matches
    // nothing here.
    for (const char* extension : {".db", ".sqlite", ".sqlite3", ".fdb"}) {
        if (text.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The Qt plug-in for a driver name the connection set-up writes.
QString QtDriverFor(const QString& driverName) {
    const QString name = driverName.toUpper();
    if (name.contains(QLatin1String("ORACLE")))
        return QStringLiteral("QOCI");
    if (name.contains(QLatin1String("FIREBIRD")) || name.contains(QLatin1String("INTERBASE")))
        return QStringLiteral("QIBASE");
    if (name.contains(QLatin1String("DB2")))
        return QStringLiteral("QDB2");
    if (name.contains(QLatin1String("MSSQL")) || name.contains(QLatin1String("SQLSERVER")))
        return QStringLiteral("QODBC");
    return {};
}

// The driver a connection with these settings needs; raises ESQLError for an unknown kind.
std::unique_ptr<TSQLDriver> CreateSQLDriver(const TSQLConnection& connection) {
    const QString database = connection.ParamValue(QStringLiteral("Database"));
    // A Firebird address ("host/port:/path/file.fdb") names the server's file, not one of ours.
    const bool firebird = QtDriverFor(connection.DriverName) == QLatin1String("QIBASE");
    if (!firebird && IsFilePath(database)) {
        return std::make_unique<TSQLiteDriver>(database.trimmed(),
                                               connection.ParamValue(QStringLiteral("User_Name")));
    }
    const QString qtDriver = QtDriverFor(connection.DriverName);
    if (qtDriver.isEmpty())
        throw ESQLError(QStringLiteral("Unknown database driver \"%1\"").arg(connection.DriverName));
    return std::make_unique<TQtSqlDriver>(qtDriver, connection.Params);
}

}  // namespace

bool ESQLError::Busy() const {
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, masks to 5, which is
    // SQLITE_BUSY.
    return (engineCode_ & 0xff) == SQLITE_BUSY;
}

bool ESQLError::DuplicateKey() const {
    // Compared unmasked, since the low byte is 19 for every constraint: a NOT NULL failure (1299)
    // would otherwise pass for a taken key.
    return engineCode_ == SQLITE_CONSTRAINT_PRIMARYKEY || engineCode_ == SQLITE_CONSTRAINT_UNIQUE;
}

bool ESQLError::Unwritable() const {
    switch (engineCode_ & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return true;
        default:
            return false;
    }
}

TSQLConnection::TSQLConnection(QObject* owner) : QObject(owner) {}

TSQLConnection::~TSQLConnection() = default;

void TSQLConnection::Open() {
    if (Connected())
        return;
    // Held in a local until its Open succeeds: if that throws, driver_ and embedded_ stay as they
    // were.
    std::unique_ptr<TSQLDriver> driver = CreateSQLDriver(*this);
    driver->Open();
    driver_ = std::move(driver);
    embedded_ = dynamic_cast<TSQLiteDriver*>(driver_.get());
    if (AfterConnect)
        AfterConnect();
}

void TSQLConnection::Close() {
    if (driver_)
        driver_->Close();
    // Cleared with the driver it points to, since other methods take a non-null embedded_ to mean
    // connected. Actions in afterDurable_ are kept; RunDurable then runs them without waiting.
    embedded_ = nullptr;
    driver_.reset();
}

bool TSQLConnection::Connected() const {
    return driver_ && driver_->Connected();
}

void TSQLConnection::SetConnected(bool value) {
    if (value) {
        Open();
    } else {
        Close();
    }
}

QString TSQLConnection::ParamValue(const QString& name) const {
    for (const QString& line : Params) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The first matching line wins, and only its first '=' splits: "Database=/d/a=b.db" gives
        // "/d/a=b.db". The name is trimmed, the value is returned as written. A line that starts
        // with '=' or has none is passed over.
        if (equals > 0 && line.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

TSQLDriver& TSQLConnection::Driver() const {
    if (!Connected())
        throw ESQLError(QStringLiteral("The database connection is not open"));
    return *driver_;
}

template <typename Call>
auto TSQLConnection::Noting(Call&& call) {
    try {
        return call();
    } catch (const ESQLError& error) {
        // An unwritable database replaces whatever was kept; a busy one is kept only when nothing
        // was. After busy, full, busy the fault is the full one. Other errors, such as a duplicate
        // key, leave the store fault alone.
        if (error.Unwritable() || (error.Busy() && !storeFault_))
            storeFault_ = error;
        throw;
    }
}

void TSQLConnection::RaiseConflict(const QString& message) {
    const ESQLError conflict(message, SQLITE_BUSY);
    // A fault already kept stays, but the caller still gets this conflict thrown.
    if (!storeFault_)
        storeFault_ = conflict;
    throw conflict;
}

void TSQLConnection::StartTransaction() {
    Noting([this] { Driver().StartTransaction(); });
}

void TSQLConnection::Commit() {
    Noting([this] { Driver().Commit(); });
}

void TSQLConnection::Rollback() {
    Noting([this] { Driver().Rollback(); });
}

bool TSQLConnection::InTransaction() const {
    return Connected() && driver_->InTransaction();
}

bool TSQLConnection::Embedded() const {
    return embedded_ != nullptr;
}

int TSQLConnection::Execute(const QString& sql, const TParams* params) {
    return Execute(sql, params, {});
}

int TSQLConnection::Execute(const QString& sql, const TParams* params, TParamValues values) {
    // Empty values mean that the params' own are used, so only a non-empty list is checked; null
    // params count as 0, and 3 values for 2 parameters raise before anything is traced or run.
    if (!values.empty() && (params == nullptr || static_cast<std::size_t>(params->Count()) != values.size()))
        throw ESQLError(QStringLiteral("%1 values given for %2 parameters")
                            .arg(values.size())
                            .arg(params == nullptr ? 0 : params->Count()));
    if (OnTrace)
        OnTrace(sql);
    if (embedded_ != nullptr)
        return Noting([&] { return embedded_->Execute(sql, params, values); });
    return Noting([&] { return Driver().Execute(sql, params, values); });
}

int TSQLConnection::ExecuteDirect(const QString& sql) {
    return Execute(sql, nullptr);
}

std::unique_ptr<TSQLCursor> TSQLConnection::OpenCursor(const QString& sql, const TParams* params) {
    if (OnTrace)
        OnTrace(sql);
    if (embedded_ != nullptr)
        return Noting([&] { return embedded_->OpenCursor(sql, params); });
    return Noting([&] { return Driver().OpenCursor(sql, params); });
}

std::unique_ptr<TSQLConnection> TSQLConnection::CloneConnection() const {
    // The copy starts closed and without an owner. AfterConnect, the store fault and the waiting
    // actions stay behind, while OnTrace goes along, so statements of the copy reach the same kind
    // of receiver.
    auto clone = std::make_unique<TSQLConnection>();
    clone->Params = Params;
    clone->DriverName = DriverName;
    clone->ConnectionName = ConnectionName;
    clone->LoginPrompt = LoginPrompt;
    clone->LoadParamsOnConnect = LoadParamsOnConnect;
    clone->OnTrace = OnTrace;
    return clone;
}

qint64 TSQLConnection::ReadVersion(const QString& sql) {
    // Set only while connected: asked many times a file, without going through Driver.
    if (embedded_ != nullptr)
        return Noting([&] { return embedded_->ReadVersion(sql); });
    Driver();  // raises while not connected
    return -1;
}

void TSQLConnection::ObserveStatements(std::function<void(TSQLRunStatement&&)> observer) {
    Driver();  // raises while not connected
    if (embedded_ != nullptr)
        embedded_->ObserveStatements(std::move(observer));
}

qint64 TSQLConnection::SessionId() const {
    return Connected() ? driver_->SessionId() : 0;
}

void TSQLConnection::SetBusyTimeout(int milliseconds) {
    Driver().SetLockWait(milliseconds);
}

void TSQLConnection::DeferDurability(bool on, int commitsPerSync) {
    if (embedded_ != nullptr)
        Noting([&] { embedded_->DeferDurability(on, commitsPerSync); });
    if (!on)
        afterDurable_.clear();
}

qint64 TSQLConnection::CommitMark() const {
    return embedded_ != nullptr ? embedded_->CommitMark() : 0;
}

void TSQLConnection::AfterDurable(std::function<void()> action) {
    const qint64 mark = CommitMark();
    // An action may run at once only with an empty queue; otherwise it would overtake those still
    // waiting.
    if (afterDurable_.empty() && mark == 0) {
        action();
        return;
    }
    afterDurable_.emplace_back(mark, std::move(action));
}

// With marks 3, 5, 5, 9 and upTo 5, upper_bound stops at the 9, so the engine is asked to hasten
// 5; the loop then runs three actions and leaves the last. An empty queue, or one whose marks all
// lie above upTo, does nothing.
void TSQLConnection::RunDurable(qint64 upTo) {
    // The sync of the last action's commit starts first: the actions already on disk run meanwhile.
    const auto last = std::upper_bound(afterDurable_.begin(), afterDurable_.end(), upTo,
                                       [](qint64 mark, const auto& action) { return mark < action.first; });
    if (last != afterDurable_.begin() && embedded_ != nullptr)
        Noting([&] { embedded_->HastenDurable(std::prev(last)->first); });
    while (!afterDurable_.empty() && afterDurable_.front().first <= upTo) {
        try {
            // Without the engine's connection nothing is left to wait for: closing it ended its syncs.
            if (embedded_ != nullptr)
                Noting([&] { embedded_->WaitDurable(afterDurable_.front().first); });
        } catch (const ESQLError&) {
            // None of the remaining actions may run as if its commit had reached the disk; the
            // queue is emptied, also of marks above upTo.
            afterDurable_.clear();
            throw;
        }
        // Taken off the queue before it runs: the action may itself call AfterDurable or
        // RunDurable, and one that throws is not run again by the next call.
        const std::function<void()> action = std::move(afterDurable_.front().second);
        afterDurable_.pop_front();
        action();
    }
}

TSQLStatementCounts TSQLConnection::StatementCounts() const {
    return Connected() ? driver_->StatementCounts() : TSQLStatementCounts{};
}
