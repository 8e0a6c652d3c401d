#include "platform/sql/QtSqlDriver.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "platform/sql/FirebirdClient.h"
#include "platform/sql/SQLLexer.h"
#include "platform/sql/TooLongText.h"

namespace {

QString NextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("quelta-sql-%1").arg(++counter);
}

bool IsDateType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

QVariant BoundValue(const TParam& param, bool emptyIsNull) {
    if (param.Value.isNull() || !param.Value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    // The Oracle server stores an empty text as NULL; a server of another kind is told so.
    if (emptyIsNull && param.Value.typeId() == QMetaType::QString && param.Value.toString().isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    if (IsDateType(param.DataType))
        return DateTimeToQDateTime(param.Value.toDouble());
    return param.Value;
}

// Firebird gives a text column's length in bytes of the connection's character set, UTF8 here: four
// to a character.
constexpr int kFirebirdBytesPerCharacter = 4;

TSQLColumnInfo ColumnOf(const QSqlField& field, bool firebird) {
    TSQLColumnInfo column;
    column.Name = field.name().toUpper();
    column.Precision = field.length() > 0 ? field.length() : 0;
    column.Scale = field.precision() > 0 ? field.precision() : 0;
    switch (field.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UInt:
            column.DataType = ftInteger;
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            column.DataType = ftLargeint;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            column.DataType = ftFloat;
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            column.DataType = ftDateTime;
            break;
        case QMetaType::QTime:
            column.DataType = ftTime;
            break;
        case QMetaType::QByteArray:
            column.DataType = ftBlob;
            break;
        case QMetaType::Bool:
            column.DataType = ftBoolean;
            break;
        default:
            column.DataType = ftString;
            column.Size = field.length() > 0 ? field.length() / (firebird ? kFirebirdBytesPerCharacter : 1) : 4000;
    }
    return column;
}

void Bind(QSqlQuery& query, const QStringList& names, const TParams* params, bool emptyIsNull) {
    for (int i = 0; i < names.size(); ++i) {
        const TParam* param = params != nullptr ? params->FindParam(names[i]) : nullptr;
        if (param == nullptr)
            throw ESQLError(QStringLiteral("No value for parameter '%1'").arg(names[i]));
        query.bindValue(i, BoundValue(*param, emptyIsNull));
    }
}

// A text goes as a VARCHAR just long enough for it, in steps so that texts of like length share one
// statement text: the server and the client set aside the declared length, four bytes a character, in
// every message that carries the value, and VARCHAR(8191) on each text cost milliseconds a statement.
QString FirebirdTextType(const QVariant& value) {
    constexpr qsizetype kLongest = 8191;  // the longest VARCHAR of four-byte characters
    const qsizetype wanted = value.toString().size();
    qsizetype length = 32;
    while (length < wanted && length < kLongest)
        length *= 2;
    return QStringLiteral("VARCHAR(%1)").arg(std::min(length, kLongest));
}

// The Firebird type a parameter's value is sent as.
QString FirebirdParamType(const TParam& param) {
    TFieldType type = param.DataType;
    if (type == ftUnknown) {
        switch (param.Value.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                type = ftLargeint;
                break;
            case QMetaType::Double:
                type = ftFloat;
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime:
                type = ftDateTime;
                break;
            default:
                type = ftString;
        }
    }
    if (IsIntegerType(type) || type == ftBoolean)
        return QStringLiteral("BIGINT");
    if (IsFloatType(type))
        return QStringLiteral("DOUBLE PRECISION");
    if (IsDateTimeType(type))
        return QStringLiteral("TIMESTAMP");
    if (type == ftBlob)
        return QStringLiteral("BLOB");
    if (IsBlobType(type))
        return QStringLiteral("BLOB SUB_TYPE TEXT");
    return FirebirdTextType(param.Value);
}

// The conflicts of two transactions over one row, as the server words them.
bool IsLockConflict(const QString& message) {
    for (const char* words : {"deadlock", "update conflicts with concurrent update", "lock conflict", "lock time-out"}) {
        if (message.contains(QLatin1String(words), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The table a statement writes (UPDATE t, INSERT INTO t, DELETE FROM t); empty for any other.
QString WrittenTable(const QString& sql) {
    QStringList words;
    for (const TSQLToken& token : TokenizeSQL(sql)) {
        if (token.Kind == TSQLTokenKind::Word || token.Kind == TSQLTokenKind::QuotedName)
            words << token.Text;
        if (words.size() == 3)
            break;
    }
    if (words.size() >= 2 && words[0].compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0)
        return words[1];
    if (words.size() == 3 && (words[0].compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0 ||
                              words[0].compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0))
        return words[2];
    return {};
}

// A Firebird number with decimals is a whole number and a scale, which Qt's driver multiplies by a
// power of ten: 8096 at scale 2 reads 80.96000000000001. Divided instead, it is the number written.
double ScaledNumber(double read, int scale) {
    const double power = std::pow(10.0, scale);
    return std::round(read * power) / power;
}

// Firebird's type of a fixed-length text (CHAR), whose values come padded with blanks.
constexpr int kFirebirdFixedText = 452;

TQtSqlRowShape RowShapeOf(const QSqlRecord& record, bool firebird) {
    TQtSqlRowShape shape;
    for (int i = 0; i < record.count(); ++i) {
        const TSQLColumnInfo& column = shape.Columns.emplace_back(ColumnOf(record.field(i), firebird));
        // As the Oracle kind's connection does (TrimFixedChar): a fixed text loses its padding.
        shape.Padded.push_back(firebird && (record.field(i).typeID() & ~1) == kFirebirdFixedText);
        shape.Scales.push_back(firebird && IsFloatType(column.DataType) ? column.Scale : 0);
    }
    return shape;
}

// The distinct texts a connection keeps the shapes of; past it they are described afresh.
constexpr qsizetype kRowShapesKept = 512;
// How often a change outside a transaction meets another's committed change before it gives up.
constexpr int kAttemptsAlone = 5;

class TQtSqlCursor : public TSQLCursor {
public:
    TQtSqlCursor(QSqlQuery query, std::shared_ptr<const TQtSqlRowShape> shape)
        : query_(std::move(query)), shape_(std::move(shape)) {}

    int ColumnCount() const override { return static_cast<int>(shape_->Columns.size()); }
    const TSQLColumnInfo& Column(int index) const override { return shape_->Columns.at(index); }
    // A row the server fails to give is an error with the server's message, never the end of the rows.
    bool Next() override {
        if (query_.next())
            return true;
        if (query_.lastError().isValid())
            throw ESQLError(query_.lastError().text());
        return false;
    }

    QVariant Value(int index) const override {
        const QVariant value = query_.value(index);
        if (value.isNull())
            return {};
        if (value.typeId() == QMetaType::QDateTime)
            return QDateTimeToDateTime(value.toDateTime());
        if (value.typeId() == QMetaType::QDate)
            return QDateToDateTime(value.toDate());
        if (const int scale = shape_->Scales[static_cast<std::size_t>(index)]; scale > 0)
            return ScaledNumber(value.toDouble(), scale);
        if (shape_->Padded[static_cast<std::size_t>(index)]) {
            QString text = value.toString();
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            return text;
        }
        return value;
    }

private:
    QSqlQuery query_;
    std::shared_ptr<const TQtSqlRowShape> shape_;
};

}  // namespace

TQtSqlDriver::TQtSqlDriver(QString qtDriver, QStringList params)
    : qtDriver_(std::move(qtDriver)), params_(std::move(params)), connectionName_(NextConnectionName()) {}

TQtSqlDriver::~TQtSqlDriver() {
    Close();
}

QString TQtSqlDriver::Param(const QString& name) const {
    for (const QString& line : params_) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

QSqlDatabase TQtSqlDriver::Database() const {
    return QSqlDatabase::database(connectionName_, false);
}

void TQtSqlDriver::Configure(QSqlDatabase& db) const {
    if (qtDriver_ == QLatin1String("QODBC")) {
        // ODBC takes one connection string; braces keep separators inside values literal.
        const auto braced = [](QString value) {
            return QLatin1Char('{') + value.replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
        };
        QString text =
            QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=%1;DATABASE=%2;UID=%3;PWD=%4")
                .arg(braced(Param(QStringLiteral("HostName"))), braced(Param(QStringLiteral("Database"))),
                     braced(Param(QStringLiteral("User_Name"))), braced(Param(QStringLiteral("Password"))));
        const QString custom = Param(QStringLiteral("Custom String"));
        if (custom.startsWith(QLatin1String("FailoverPartner="), Qt::CaseInsensitive)) {
            text += QStringLiteral(";Failover_Partner=") + braced(custom.mid(16));
        }
        db.setDatabaseName(text);
        return;
    }
    db.setHostName(Param(QStringLiteral("HostName")));
    db.setDatabaseName(Param(QStringLiteral("Database")));
    db.setUserName(Param(QStringLiteral("User_Name")));
    db.setPassword(Param(QStringLiteral("Password")));
}

void TQtSqlDriver::Open() {
    if (connected_)
        return;
    if (!QSqlDatabase::isDriverAvailable(qtDriver_)) {
        throw ESQLError(QStringLiteral("The database driver %1 is not installed").arg(qtDriver_));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(qtDriver_, connectionName_);
        Configure(db);
        if (!db.open()) {
            const QString message = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName_);
            throw ESQLError(message);
        }
    }
    connected_ = true;
    ReadSessionId();
    if (Firebird()) {
        const auto attachment = Database().driver()->handle().value<unsigned int>();
        watchdog_ =
            std::make_unique<TStatementWatchdog>([attachment] { CancelFirebirdOperation(attachment); });
    }
}

void TQtSqlDriver::ReadSessionId() {
    QString sql;
    if (Firebird())
        sql = QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    if (qtDriver_ == QLatin1String("QODBC"))
        sql = QStringLiteral("SELECT @@SPID");
    if (qtDriver_ == QLatin1String("QOCI"))
        sql = QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL");
    if (sql.isEmpty())
        return;
    QSqlQuery query(Database());
    if (query.exec(sql) && query.next())
        sessionId_ = query.value(0).toLongLong();
}

void TQtSqlDriver::Close() {
    if (!connected_)
        return;
    watchdog_.reset();
    {
        QSqlDatabase db = Database();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    connected_ = false;
    inTransaction_ = false;
    rowShapes_.clear();
}

void TQtSqlDriver::StartTransaction() {
    if (inTransaction_)
        return;
    QSqlDatabase db = Database();
    if (!db.transaction())
        throw ESQLError(db.lastError().text());
    inTransaction_ = true;
}

void TQtSqlDriver::Commit() {
    QSqlDatabase db = Database();
    inTransaction_ = false;
    if (!db.commit()) {
        // Qt's Firebird driver gives no text when no transaction is open.
        const QString message = db.lastError().text();
        throw ESQLError(message.trimmed().isEmpty() ? QStringLiteral("No transaction is active to commit") : message);
    }
}

void TQtSqlDriver::Rollback() {
    QSqlDatabase db = Database();
    inTransaction_ = false;
    if (!db.rollback())
        throw ESQLError(db.lastError().text());
}

QString TQtSqlDriver::ServerText(const QString& sql, const TParams* params, QStringList& names) {
    if (!Firebird())
        return PositionalParams(sql, names);
    QString text;
    for (const TSQLToken& token : TokenizeSQL(rewriter_.Rewrite(sql))) {
        const TParam* param =
            token.Kind == TSQLTokenKind::Param && params != nullptr ? params->FindParam(token.Text.mid(1)) : nullptr;
        text += param == nullptr ? token.Text
                                 : QStringLiteral("CAST(") + token.Text + QStringLiteral(" AS ") +
                                       FirebirdParamType(*param) + QLatin1Char(')');
    }
    return PositionalParams(text, names);
}

void TQtSqlDriver::Run(QSqlQuery& query, const QString& sql, const TParams* params) {
    const QString table = watchdog_ ? WrittenTable(sql) : QString();
    if (table.isEmpty()) {
        if (!query.exec())
            Raise(query.lastError(), sql, params);
        return;
    }
    watchdog_->Start(std::chrono::milliseconds(lockWaitMs_));
    const bool done = query.exec();
    const bool cancelled = watchdog_->Stop();
    if (done)
        return;
    if (cancelled && query.lastError().text().contains(QLatin1String("cancelled"), Qt::CaseInsensitive)) {
        throw ESQLError(
            QStringLiteral("Esgotou-se a espera de %1 s por um registro bloqueado por outra conexão "
                           "(tabela %2)")
                .arg(QLocale::c().toString(lockWaitMs_ / 1000.0), table),
            SQLITE_BUSY_TIMEOUT);
    }
    Raise(query.lastError(), sql, params);
}

// A conflict carries the embedded engine's busy code, a taken key its key code, a too-long text the
// column's name: both engines' failures read alike (Busy, DuplicateKey).
void TQtSqlDriver::Raise(const QSqlError& error, const QString& sql, const TParams* params) const {
    const QString message = error.text();
    if (Firebird() && message.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive))
        throw ESQLError(message, SQLITE_CONSTRAINT_PRIMARYKEY);
    if (const QString named = Firebird() ? NameTooLongText(message, Database(), sql, params) : QString();
        !named.isEmpty())
        throw ESQLError(named);
    if (!Firebird() || !IsLockConflict(message))
        throw ESQLError(message);
    const QString table = WrittenTable(sql);
    throw ESQLError(table.isEmpty() ? message : message + QStringLiteral(" (tabela ") + table + QLatin1Char(')'),
                    SQLITE_BUSY);
}

int TQtSqlDriver::Execute(const QString& sql, const TParams* params, TParamValues values) {
    if (!values.empty()) {
        const TParams bound = WithValues(*params, values);
        return Execute(sql, &bound, {});
    }
    if (!connected_)
        throw ESQLError(QStringLiteral("The database connection is not open"));
    if (ChangesSchema(sql))
        rowShapes_.clear();
    // A change of its own transaction that met another workstation's committed change had no effect:
    // run again, it applies over that change, as one made a moment later would.
    for (int attempt = 1;; ++attempt) {
        try {
            return ExecuteOnce(sql, params);
        } catch (const ESQLError& error) {
            if (inTransaction_ || !Firebird() || error.EngineCode() != SQLITE_BUSY || attempt == kAttemptsAlone)
                throw;
        }
    }
}

int TQtSqlDriver::ExecuteOnce(const QString& sql, const TParams* params) {
    QStringList names;
    QSqlQuery query(Database());
    if (!query.prepare(ServerText(sql, params, names)))
        Raise(query.lastError(), sql);
    Bind(query, names, params, Firebird());
    Run(query, sql, params);
    // Qt's Firebird driver counts the rows of changes only.
    return Firebird() && WrittenTable(sql).isEmpty() ? 0 : query.numRowsAffected();
}

std::unique_ptr<TSQLCursor> TQtSqlDriver::OpenCursor(const QString& sql, const TParams* params) {
    if (!connected_)
        throw ESQLError(QStringLiteral("The database connection is not open"));
    QStringList names;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    const QString text = ServerText(sql, params, names);
    if (!query.prepare(text))
        Raise(query.lastError(), sql);
    Bind(query, names, params, Firebird());
    Run(query, sql, params);
    std::shared_ptr<const TQtSqlRowShape> shape = RowShape(text, query);
    return std::make_unique<TQtSqlCursor>(std::move(query), std::move(shape));
}

std::shared_ptr<const TQtSqlRowShape> TQtSqlDriver::RowShape(const QString& serverText,
                                                             const QSqlQuery& query) {
    if (const auto kept = rowShapes_.constFind(serverText); kept != rowShapes_.cend())
        return *kept;
    if (rowShapes_.size() >= kRowShapesKept)
        rowShapes_.clear();
    auto shape = std::make_shared<const TQtSqlRowShape>(RowShapeOf(query.record(), Firebird()));
    rowShapes_.insert(serverText, shape);
    return shape;
}
