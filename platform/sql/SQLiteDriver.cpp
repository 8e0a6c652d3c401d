#include "platform/sql/SQLiteDriver.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/sql/OracleCatalog.h"
#include "platform/sql/OracleFunctions.h"
#include "platform/sql/SQLLexer.h"

// Owns one prepared statement; finalized with its last user (the cache or an open cursor).
class TSQLiteStatement {
public:
    explicit TSQLiteStatement(sqlite3_stmt* handle) : Handle(handle) {}
    ~TSQLiteStatement() { sqlite3_finalize(Handle); }
    TSQLiteStatement(const TSQLiteStatement&) = delete;
    TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

    void Release() {
        sqlite3_reset(Handle);
        sqlite3_clear_bindings(Handle);
    }

    sqlite3_stmt* const Handle;
};

namespace {

constexpr int StatementCacheSize = 256;
constexpr int TextExpressionSize = 4000;
constexpr int BusyRetries = 3;

QString ErrorText(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A write that found its read snapshot outdated by another connection's commit fails at once,
// without the busy wait; the statement is simply run again.
bool IsStaleSnapshot(int rc) {
    return rc == SQLITE_BUSY_SNAPSHOT;
}

// Declared Oracle-style types: VARCHAR2(n), CHAR(n), NUMBER(p,s), DATE, CLOB, BLOB, ...
// NUMBER with decimals or without precision reads as ftFloat, as the Oracle connection does
// with BCD switched off ("EnableBCD=False").
bool ColumnFromDeclaredType(const QString& declared, TSQLColumnInfo& column) {
    static const QRegularExpression shape(
        QStringLiteral(
            R"(^\s*([A-Z_ ]*?[A-Z_0-9]*)\s*(?:\(\s*(\d+)\s*(?:(?:,|\s)\s*(-?\d+)\s*)?(?:CHAR|BYTE)?\s*\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(declared);
    if (!match.hasMatch())
        return false;
    const QString type = match.captured(1).trimmed().toUpper();
    const bool hasPrecision = !match.captured(2).isEmpty();
    const int precision = match.captured(2).toInt();
    const int scale = match.captured(3).toInt();
    column.Precision = precision;
    column.Scale = scale;
    if (type.contains(QLatin1String("CHAR")) || type == QLatin1String("STRING")) {
        column.DataType = ftString;
        column.Size = hasPrecision ? precision : TextExpressionSize;
    } else if (type == QLatin1String("NUMBER") || type == QLatin1String("NUMERIC") ||
               type == QLatin1String("DECIMAL")) {
        if (hasPrecision && scale == 0) {
            column.DataType = precision <= 9 ? ftInteger : ftLargeint;
        } else {
            column.DataType = ftFloat;
        }
    } else if (type.startsWith(QLatin1String("INT")) || type == QLatin1String("SMALLINT")) {
        column.DataType =
            type == QLatin1String("INTEGER") || type == QLatin1String("INT") ? ftInteger : ftLargeint;
    } else if (type == QLatin1String("BIGINT")) {
        column.DataType = ftLargeint;
    } else if (type == QLatin1String("FLOAT") || type == QLatin1String("REAL") ||
               type.startsWith(QLatin1String("DOUBLE")) || type.startsWith(QLatin1String("BINARY_"))) {
        column.DataType = ftFloat;
    } else if (type == QLatin1String("DATE") || type == QLatin1String("DATETIME")) {
        column.DataType = ftDateTime;
    } else if (type.startsWith(QLatin1String("TIMESTAMP"))) {
        column.DataType = ftTimeStamp;
    } else if (type == QLatin1String("CLOB") || type == QLatin1String("NCLOB") ||
               type == QLatin1String("TEXT") || type == QLatin1String("LONG")) {
        column.DataType = ftMemo;
    } else if (type == QLatin1String("BLOB") || type.contains(QLatin1String("RAW"))) {
        column.DataType = ftBlob;
    } else {
        return false;
    }
    return true;
}

// Expression columns take their type from the value of the first row.
void ColumnFromValue(sqlite3_stmt* stmt, int index, bool hasRow, TSQLColumnInfo& column) {
    switch (hasRow ? sqlite3_column_type(stmt, index) : SQLITE_NULL) {
        case SQLITE_INTEGER:
            column.DataType = ftLargeint;
            break;
        case SQLITE_FLOAT:
            column.DataType = ftFloat;
            break;
        case SQLITE_BLOB:
            column.DataType = ftBlob;
            break;
        case SQLITE_TEXT:
            if (sqlite3_column_bytes(stmt, index) > TextExpressionSize) {
                column.DataType = ftMemo;
                break;
            }
            [[fallthrough]];
        default:
            column.DataType = ftString;
            column.Size = TextExpressionSize;
    }
}

QVariant ColumnValue(sqlite3_stmt* stmt, int index, TFieldType type) {
    if (sqlite3_column_type(stmt, index) == SQLITE_NULL)
        return {};
    switch (type) {
        case ftInteger:
        case ftSmallint:
            return sqlite3_column_int(stmt, index);
        case ftLargeint:
            return static_cast<qlonglong>(sqlite3_column_int64(stmt, index));
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            return sqlite3_column_double(stmt, index);
        case ftBlob: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
            return QByteArray(data, sqlite3_column_bytes(stmt, index));
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
            return QString::fromUtf8(text, sqlite3_column_bytes(stmt, index));
        }
    }
}

void BindText(sqlite3_stmt* stmt, int index, const QString& text) {
    // The Oracle server stores an empty text as NULL; so does the engine that stands in for it.
    if (text.isEmpty()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void BindVariant(sqlite3_stmt* stmt, int index, const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Bool:
            sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob(stmt, index, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        default:
            BindText(stmt, index, value.toString());
    }
}

// Dates are day numbers; a Qt date that reached a parameter is converted to one.
double DayNumber(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime)
        return QDateTimeToDateTime(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return QDateToDateTime(value.toDate());
    return value.toDouble();
}

void BindParam(sqlite3_stmt* stmt, int index, const TParam& param) {
    if (param.Value.isNull() || !param.Value.isValid()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (param.DataType) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
            BindText(stmt, index, param.Value.toString());
            break;
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftBoolean:
            BindVariant(stmt, index, param.Value.toLongLong());
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            sqlite3_bind_double(stmt, index, DayNumber(param.Value));
            break;
        default:
            BindVariant(stmt, index, param.Value);
    }
}

void BindParams(sqlite3_stmt* stmt, const TParams* params) {
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        const TParam* param = nullptr;
        QString name;
        if (raw != nullptr) {
            name = QString::fromUtf8(raw + 1);
            param = params != nullptr ? params->FindParam(name) : nullptr;
        } else {
            name = QString::number(i);
            if (params != nullptr && i <= params->Count())
                param = &(*params)[i - 1];
        }
        if (param == nullptr)
            throw ESQLError(QStringLiteral("No value for parameter '%1'").arg(name));
        BindParam(stmt, i, *param);
    }
}

qint64 NextSessionId() {
    static std::atomic<int> counter{0};
    const qint64 pid = QCoreApplication::applicationPid() % 100000;
    return pid * 100 + (++counter % 100);
}

class TSQLiteCursor : public TSQLCursor {
public:
    TSQLiteCursor(sqlite3* db, std::shared_ptr<TSQLiteStatement> statement)
        : db_(db), statement_(std::move(statement)) {}
    ~TSQLiteCursor() override { statement_->Release(); }

    // Steps to the first row so that errors surface at the open and expression columns get
    // the type of their first value.
    void Start() {
        sqlite3_stmt* stmt = statement_->Handle;
        int rc = sqlite3_step(stmt);
        for (int retry = 0; IsStaleSnapshot(rc) && sqlite3_get_autocommit(db_) && retry < BusyRetries;
             ++retry) {
            sqlite3_reset(stmt);
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const QString message = ErrorText(db_);
            statement_->Release();
            throw ESQLError(message);
        }
        pending_ = rc == SQLITE_ROW;
        const int count = sqlite3_column_count(stmt);
        columns_.resize(count);
        for (int i = 0; i < count; ++i) {
            TSQLColumnInfo& column = columns_[i];
            column.Name = QString::fromUtf8(sqlite3_column_name(stmt, i)).toUpper();
            const char* declared = sqlite3_column_decltype(stmt, i);
            if (declared == nullptr || !ColumnFromDeclaredType(QString::fromUtf8(declared), column)) {
                ColumnFromValue(stmt, i, pending_, column);
            }
        }
        if (!pending_)
            statement_->Release();
        done_ = !pending_;
    }

    int ColumnCount() const override { return static_cast<int>(columns_.size()); }
    const TSQLColumnInfo& Column(int index) const override { return columns_.at(index); }

    bool Next() override {
        if (pending_) {
            pending_ = false;
            return true;
        }
        if (done_)
            return false;
        const int rc = sqlite3_step(statement_->Handle);
        if (rc == SQLITE_ROW)
            return true;
        done_ = true;
        const QString message = rc == SQLITE_DONE ? QString() : ErrorText(db_);
        statement_->Release();
        if (!message.isEmpty())
            throw ESQLError(message);
        return false;
    }

    QVariant Value(int index) const override {
        if (done_)
            return {};
        return ColumnValue(statement_->Handle, index, columns_.at(index).DataType);
    }

private:
    sqlite3* db_;
    std::shared_ptr<TSQLiteStatement> statement_;
    std::vector<TSQLColumnInfo> columns_;
    bool pending_ = false;
    bool done_ = false;
};

}  // namespace

TSQLiteDriver::TSQLiteDriver(QString path, QString userName)
    : path_(std::move(path)), userName_(std::move(userName)) {
    statements_.setMaxCost(StatementCacheSize);
}

TSQLiteDriver::~TSQLiteDriver() {
    Close();
}

void TSQLiteDriver::CreateDatabaseFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw ESQLError(QStringLiteral("Cannot create \"%1\": %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    // Switching to WAL writes the header, which makes the file a database that Open accepts; the
    // journals SQLite makes later take the file's owner-only mode.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    const QString message = rc == SQLITE_OK ? QString() : ErrorText(db);
    sqlite3_close_v2(db);
    if (!message.isEmpty()) {
        QFile::remove(path);
        throw ESQLError(QStringLiteral("Cannot create \"%1\": %2").arg(path, message));
    }
}

void TSQLiteDriver::Open() {
    if (db_ != nullptr)
        return;
    // SQLite would take a file of no bytes for an empty database and write into it: such a file is
    // someone else's, never one of ours (they are created with their header).
    if (const QFileInfo file(path_); file.exists() && file.size() == 0)
        throw ESQLError(
            QStringLiteral("Unable to open database \"%1\": the file is empty, not a database").arg(path_));
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    try {
        if (rc != SQLITE_OK)
            RaiseError();
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, BusyTimeoutMs);
        ExecutePlain("PRAGMA journal_mode=WAL");
        ExecutePlain("PRAGMA foreign_keys=ON");
        // The Oracle server compares LIKE patterns case-sensitively.
        ExecutePlain("PRAGMA case_sensitive_like=ON");
        sessionId_ = NextSessionId();
        RegisterOracleFunctions(db_, {sessionId_, userName_});
        for (const QString& statement : OracleCatalogStatements())
            ExecutePlain(statement.toUtf8().constData());
    } catch (const ESQLError& error) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw ESQLError(QStringLiteral("Unable to open database \"%1\": %2").arg(path_, error.Message()));
    }
}

void TSQLiteDriver::Close() {
    if (db_ == nullptr)
        return;
    statements_.clear();
    // Statements still held by open cursors keep the handle alive until they are released.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void TSQLiteDriver::StartTransaction() {
    // Transactions do not nest: a start inside an open one keeps that one.
    if (InTransaction())
        return;
    // IMMEDIATE takes the write lock now, so two connections serialise their writers instead of
    // failing later on a lock upgrade.
    ExecutePlain("BEGIN IMMEDIATE");
}

void TSQLiteDriver::Commit() {
    ExecutePlain("COMMIT");
}

void TSQLiteDriver::Rollback() {
    ExecutePlain("ROLLBACK");
}

bool TSQLiteDriver::InTransaction() const {
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

int TSQLiteDriver::Execute(const QString& sql, const TParams* params) {
    bool multiple = false;
    const std::shared_ptr<TSQLiteStatement> statement = Prepare(sql, multiple);
    if (multiple)
        return ExecuteScript(sql, params);
    sqlite3_stmt* stmt = statement->Handle;
    BindParams(stmt, params);
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    int rc = sqlite3_step(stmt);
    for (int retry = 0; IsStaleSnapshot(rc) && sqlite3_get_autocommit(db_) && retry < BusyRetries; ++retry) {
        sqlite3_reset(stmt);
        rc = sqlite3_step(stmt);
    }
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    const QString message = rc == SQLITE_DONE ? QString() : ErrorText(db_);
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE: a statement that changed
    // nothing (DDL, a SELECT) reports 0.
    const int changes = sqlite3_total_changes64(db_) != before ? sqlite3_changes(db_) : 0;
    statement->Release();
    if (!message.isEmpty())
        throw ESQLError(message);
    return changes;
}

std::unique_ptr<TSQLCursor> TSQLiteDriver::OpenCursor(const QString& sql, const TParams* params) {
    bool multiple = false;
    std::shared_ptr<TSQLiteStatement> statement = Prepare(sql, multiple);
    if (multiple)
        throw ESQLError(QStringLiteral("A query must hold a single statement"));
    try {
        BindParams(statement->Handle, params);
    } catch (...) {
        statement->Release();
        throw;
    }
    auto cursor = std::make_unique<TSQLiteCursor>(db_, std::move(statement));
    cursor->Start();
    return cursor;
}

std::shared_ptr<TSQLiteStatement> TSQLiteDriver::Prepare(const QString& sql, bool& multiple) {
    if (db_ == nullptr)
        throw ESQLError(QStringLiteral("The database connection is not open"));
    const QString text = rewriter_.Rewrite(sql);
    TCachedStatement* cached = statements_.object(text);
    // A statement still read by an open cursor cannot serve a second caller: prepare another.
    if (cached != nullptr && cached->Statement.use_count() == 1)
        return cached->Statement;

    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &handle, &tail) != SQLITE_OK) {
        RaiseError();
    }
    for (const TSQLToken& token : TokenizeSQL(QString::fromUtf8(tail))) {
        if (token.Kind != TSQLTokenKind::Space && !token.IsSymbol(";"))
            multiple = true;
    }
    if (handle == nullptr && !multiple)
        throw ESQLError(QStringLiteral("The statement is empty"));
    auto statement = std::make_shared<TSQLiteStatement>(handle);
    if (multiple)
        return statement;
    if (cached == nullptr)
        statements_.insert(text, new TCachedStatement{statement});
    return statement;
}

int TSQLiteDriver::ExecuteScript(const QString& sql, const TParams* params) {
    int changes = 0;
    for (const QString& statement : SplitSQLStatements(sql))
        changes += Execute(statement, params);
    return changes;
}

void TSQLiteDriver::ExecutePlain(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error != nullptr ? QString::fromUtf8(error) : ErrorText(db_);
        sqlite3_free(error);
        throw ESQLError(message);
    }
}

void TSQLiteDriver::RaiseError() const {
    throw ESQLError(db_ != nullptr ? ErrorText(db_) : QStringLiteral("out of memory"));
}
