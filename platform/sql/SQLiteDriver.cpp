#include "platform/sql/SQLiteDriver.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/data/FieldCompare.h"
#include "platform/sql/ColumnRules.h"
#include "platform/sql/DeclaredType.h"
#include "platform/sql/OracleCatalog.h"
#include "platform/sql/OracleFunctions.h"
#include "platform/sql/ResultTypes.h"
#include "platform/sql/SQLLexer.h"
#include "platform/sql/SchemaFunctions.h"
#include "platform/sql/WalSync.h"

// The select list of a prepared statement as the engine describes it.
struct TResultShape {
    // Shared by the cursors that read them as they are, and never changed once made.
    std::shared_ptr<const std::vector<TSQLColumnInfo>> Columns;
    std::vector<bool> Declared;  // the column has a declared type the engine knows
    bool AllDeclared = true;
    // The select list's types when some column has no declared type, one per column; else empty.
    std::vector<TExpressionType> Inferred;
};

// A placeholder of a statement: ":NAME" (and "?NNN", named by its number) or a bare "?".
struct TPlaceholder {
    QString Name;
    bool Named = false;
};

// Owns one prepared statement; finalized with its last user (the cache or an open cursor).
class TSQLiteStatement {
public:
    explicit TSQLiteStatement(sqlite3_stmt* handle)
        : Handle(handle), kept_(static_cast<std::size_t>(sqlite3_bind_parameter_count(handle))) {}
    ~TSQLiteStatement() { sqlite3_finalize(Handle); }
    TSQLiteStatement(const TSQLiteStatement&) = delete;
    TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

    // Ready for the next use. The bindings stay, and so do the texts they point at, each with its
    // placeholder until that is bound again.
    void Release() { sqlite3_reset(Handle); }

    // Whether the placeholder at position must be bound to hold a null or number (kind and bits):
    // the engine keeps a binding from one run to the next, so one that comes back as it was is
    // left in place.
    bool NeedsBinding(int position, TBindKind kind, qint64 bits) {
        TKeptBinding& kept = kept_[static_cast<std::size_t>(position) - 1];
        if (kept.Kind == kind && kept.Bits == bits)
            return false;
        kept.Kind = kind;
        kept.Bits = bits;
        return true;
    }
    // Whether the placeholder at position holds the text already: the same characters were bound
    // there last.
    bool HoldsText(int position, const QString& text) const {
        const TKeptBinding& kept = kept_[static_cast<std::size_t>(position) - 1];
        return kept.Kind == TBindKind::Text && kept.Source.size() == text.size() &&
               (kept.Source.constData() == text.constData() ||
                std::memcmp(kept.Source.constData(), text.constData(),
                            static_cast<std::size_t>(text.size()) * sizeof(QChar)) == 0);
    }
    // The text's bytes in UTF-8 for the placeholder at position, kept for the engine, which reads
    // them in place, until the placeholder is bound again or the statement ends. Each placeholder
    // keeps its own bytes, so one whose text comes back the same is left as it is bound.
    QByteArrayView KeepText(int position, const QString& text) {
        TKeptBinding& kept = kept_[static_cast<std::size_t>(position) - 1];
        kept.Kind = TBindKind::Text;
        // Held so that its characters stay as they are: a text over storage it does not own is
        // copied.
        kept.Source = text.data_ptr().isMutable() ? text : QString(text.constData(), text.size());
        QByteArray& utf8 = kept.Utf8;
        utf8.resize(utf8_.requiredSpace(text.size()));
        char* end = utf8_.appendToBuffer(utf8.data(), text);
        if (utf8_.hasError()) {
            // A lone surrogate: written as QString::toUtf8 writes it.
            utf8_.resetState();
            utf8 = text.toUtf8();
            return utf8;
        }
        return {utf8.constData(), end};
    }
    // The placeholder is bound to bytes, which bind at every run.
    void BindsBytes(int position) { kept_[static_cast<std::size_t>(position) - 1].Kind = TBindKind::Bytes; }

    // The result columns, described once and again only after the engine compiled the statement
    // anew (a schema change); valid once the statement has stepped.
    const TResultShape& Shape(const TTableColumnsLookup& tableColumns) {
        const int compiled = sqlite3_stmt_status(Handle, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!shape_ || compiled != shapeCompiled_) {
            shape_ = ReadShape(tableColumns);
            shapeCompiled_ = compiled;
        }
        return *shape_;
    }

    const std::vector<TPlaceholder>& Placeholders() {
        if (!placeholders_) {
            placeholders_.emplace(static_cast<std::size_t>(sqlite3_bind_parameter_count(Handle)));
            for (std::size_t i = 0; i < placeholders_->size(); ++i) {
                const char* raw = sqlite3_bind_parameter_name(Handle, static_cast<int>(i) + 1);
                if (raw != nullptr)
                    (*placeholders_)[i] = {QString::fromUtf8(raw + 1), true};
            }
        }
        return *placeholders_;
    }

    // The index in params of each placeholder's value (-1: none): a name finds its parameter as
    // TParams::FindParam does, a bare "?" takes the parameter at its position. Worked out again
    // only when the names of the params differ from the last ones bound. When each parameter
    // has one placeholder, the names are left for the binder to check (HoldsBoundName) as it
    // reads each parameter anyway: namesToCheck is set then.
    const std::vector<int>& ParamIndexes(const TParams* params, bool& namesToCheck) {
        const int count = params != nullptr ? params->Count() : 0;
        namesToCheck = boundOnce_ && boundNames_.size() == static_cast<std::size_t>(count);
        if (namesToCheck || (boundIndexes_.has_value() && SameNames(params, count)))
            return *boundIndexes_;
        namesToCheck = false;
        boundNames_.clear();
        for (int k = 0; k < count; ++k)
            boundNames_.push_back((*params)[k].Name);
        const std::vector<TPlaceholder>& placeholders = Placeholders();
        std::vector<int> indexes(placeholders.size(), -1);
        for (std::size_t i = 0; i < placeholders.size(); ++i) {
            if (!placeholders[i].Named) {
                if (static_cast<int>(i) < count)
                    indexes[i] = static_cast<int>(i);
                continue;
            }
            const TParam* found = params != nullptr ? params->FindParam(placeholders[i].Name) : nullptr;
            for (int k = 0; found != nullptr && k < count; ++k) {
                if (&(*params)[k] == found) {
                    indexes[i] = k;
                    break;
                }
            }
        }
        std::vector<int> sorted = indexes;
        std::sort(sorted.begin(), sorted.end());
        boundOnce_ = sorted.size() == static_cast<std::size_t>(count);
        for (std::size_t k = 0; boundOnce_ && k < sorted.size(); ++k)
            boundOnce_ = sorted[k] == static_cast<int>(k);
        boundIndexes_ = std::move(indexes);
        return *boundIndexes_;
    }

    // Whether the parameter at index holds the name it had when the indexes were worked out.
    bool HoldsBoundName(int index, const QString& name) const {
        const QString& bound = boundNames_[static_cast<std::size_t>(index)];
        return (name.data_ptr().data() == bound.data_ptr().data() && name.size() == bound.size()) ||
               name == bound;
    }
    // The indexes are worked out again at the next binding.
    void ForgetParamIndexes() {
        boundIndexes_.reset();
        boundOnce_ = false;
    }

    // Whether the params hold the names last bound. The same names mostly come back as the same
    // shared texts, told equal by where they are held.
    bool SameNames(const TParams* params, int count) const {
        if (boundNames_.size() != static_cast<std::size_t>(count))
            return false;
        for (int k = 0; k < count; ++k) {
            if (!HoldsBoundName(k, (*params)[k].Name))
                return false;
        }
        return true;
    }

    // The compiled text, made once for an observer of the statements run.
    const QByteArray& Text() {
        if (text_.isNull())
            text_ = QByteArray(sqlite3_sql(Handle));
        return text_;
    }

    // The columns of a shape whose undeclared columns are settled for rows of these kinds: the same
    // as the last cursor's when its rows were of the same kinds, so that a reader knows them again.
    std::shared_ptr<const std::vector<TSQLColumnInfo>> SettledColumns(const TResultShape& shape,
                                                                      const std::vector<TValueKinds>& kinds) {
        if (settled_ && settledShape_ == shape.Columns && settledKinds_ == kinds)
            return settled_;
        auto columns = std::make_shared<std::vector<TSQLColumnInfo>>(*shape.Columns);
        const std::vector<TExpressionType>& inferred = shape.Inferred;
        for (std::size_t i = 0; i < columns->size(); ++i) {
            if (shape.Declared[i])
                continue;
            TSQLColumnInfo& column = (*columns)[i];
            const QString name = column.Name;
            column = ResolveColumnType(columns->size() == inferred.size() ? inferred[i] : TExpressionType{},
                                       kinds[i]);
            column.Name = name;
        }
        settled_ = std::move(columns);
        settledShape_ = shape.Columns;
        settledKinds_ = kinds;
        return settled_;
    }

    sqlite3_stmt* const Handle;
    // The tables the statement reads and writes (triggers included), by the driver's numbers,
    // as the engine's authorizer named them while it compiled the statement.
    std::vector<int> Reads;
    std::vector<int> Writes;

private:
    TResultShape ReadShape(const TTableColumnsLookup& tableColumns) const {
        TResultShape shape;
        const int count = sqlite3_column_count(Handle);
        std::vector<TSQLColumnInfo> columns(static_cast<std::size_t>(count));
        shape.Declared.resize(static_cast<std::size_t>(count));
        bool expressions = false;
        for (int i = 0; i < count; ++i) {
            TSQLColumnInfo& column = columns[static_cast<std::size_t>(i)];
            column.Name = QString::fromUtf8(sqlite3_column_name(Handle, i)).toUpper();
            const char* type = sqlite3_column_decltype(Handle, i);
            const bool declared = type != nullptr && ColumnFromDeclaredType(QString::fromUtf8(type), column);
            shape.Declared[static_cast<std::size_t>(i)] = declared;
            expressions = expressions || !declared;
        }
        if (expressions)
            shape.Inferred = InferResultTypes(QString::fromUtf8(sqlite3_sql(Handle)), tableColumns);
        shape.Columns = std::make_shared<const std::vector<TSQLColumnInfo>>(std::move(columns));
        shape.AllDeclared = !expressions;
        return shape;
    }

    std::optional<TResultShape> shape_;
    int shapeCompiled_ = 0;
    std::shared_ptr<const std::vector<TSQLColumnInfo>> settled_;
    std::shared_ptr<const std::vector<TSQLColumnInfo>> settledShape_;
    std::vector<TValueKinds> settledKinds_;
    // What each placeholder was last bound to: a null or number (Bits), a text (Source, its
    // bytes in Utf8), or bytes; Bytes too before its first binding.
    struct TKeptBinding {
        TBindKind Kind = TBindKind::Bytes;
        qint64 Bits = 0;
        QString Source;
        QByteArray Utf8;
    };
    std::vector<TKeptBinding> kept_;
    std::optional<std::vector<TPlaceholder>> placeholders_;
    std::vector<QString> boundNames_;
    std::optional<std::vector<int>> boundIndexes_;
    // Each parameter has exactly one placeholder in the indexes.
    bool boundOnce_ = false;
    QStringEncoder utf8_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    QByteArray text_;
};

namespace {

constexpr int StatementCacheSize = 256;
constexpr int BusyRetries = 3;

QString ErrorText(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The engine counts its memory under a process-wide lock at every allocation and release, for
// figures nothing here reads. Set before the engine's first use; a process that used it before
// keeps the count.
void ConfigureEngine() {
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(configured);
}

// A write that found its read snapshot outdated by another connection's commit fails at once,
// without the busy wait; the statement is simply run again.
bool IsStaleSnapshot(int rc) {
    return rc == SQLITE_BUSY_SNAPSHOT;
}

// A value as SQLite stored it, for a column whose type is settled once every row is read.
QVariant StoredValue(sqlite3_stmt* stmt, int index, TValueKinds& kinds) {
    switch (sqlite3_column_type(stmt, index)) {
        case SQLITE_INTEGER:
            kinds.Integer = true;
            return static_cast<qlonglong>(sqlite3_column_int64(stmt, index));
        case SQLITE_FLOAT:
            kinds.Real = true;
            return sqlite3_column_double(stmt, index);
        case SQLITE_BLOB: {
            kinds.Blob = true;
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
            return QByteArray(data, sqlite3_column_bytes(stmt, index));
        }
        case SQLITE_TEXT: {
            kinds.Text = true;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
            QString value = QString::fromUtf8(text, sqlite3_column_bytes(stmt, index));
            kinds.LongestText = std::max(kinds.LongestText, value.size());
            return value;
        }
        default:
            return {};
    }
}

// A stored value read as the column's settled type; ResolveColumnType gives a numeric type only
// to a column that holds numbers alone.
QVariant SettledValue(const QVariant& stored, TFieldType type) {
    if (stored.isNull())
        return {};
    switch (type) {
        case ftInteger:
        case ftSmallint:
            return static_cast<int>(stored.toLongLong());
        case ftLargeint:
            return stored.toLongLong();
        case ftBlob:
            return stored.typeId() == QMetaType::QByteArray ? stored : QVariant(stored.toString().toUtf8());
        case ftString:
        case ftMemo:
            if (stored.typeId() == QMetaType::Double) {
                // As SQLite writes a real number as text.
                QString text = QString::number(stored.toDouble(), 'g', 15);
                if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
                    !text.contains(QLatin1Char('n'))) {
                    text += QStringLiteral(".0");
                }
                return text;
            }
            if (stored.typeId() == QMetaType::QByteArray)
                return QString::fromUtf8(stored.toByteArray());
            return stored.toString();
        default:
            return stored.toDouble();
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

// Noted as bound in seen, when an observer watches the statements.
void BindText(TSQLiteStatement& statement, int index, const QString& text, TSQLRunValue* seen) {
    // The Oracle server stores an empty text as NULL; so does the engine that stands in for it.
    if (text.isEmpty()) {
        if (statement.NeedsBinding(index, TBindKind::Null, 0))
            sqlite3_bind_null(statement.Handle, index);
        return;
    }
    if (!statement.HoldsText(index, text)) {
        const QByteArrayView utf8 = statement.KeepText(index, text);
        sqlite3_bind_text(statement.Handle, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    }
    if (seen != nullptr) {
        seen->Kind = TBindKind::Text;
        seen->Text = text;
    }
}

// Dates are day numbers; a Qt date that reached a parameter is converted to one.
[[gnu::always_inline]] inline double DayNumber(const QVariant& value) {
    switch (TypeOf(value)) {
        case QMetaType::Double:
            // Read in place: most values are already the number they bind as.
            return *static_cast<const double*>(value.constData());
        case QMetaType::QDateTime:
            return QDateTimeToDateTime(value.toDateTime());
        case QMetaType::QDate:
            return QDateToDateTime(value.toDate());
        default:
            return value.toDouble();
    }
}

// As toLongLong, reading the integers a parameter mostly holds in place.
[[gnu::always_inline]] inline qint64 WholeNumber(const QVariant& value) {
    switch (TypeOf(value)) {
        case QMetaType::Int:
            return *static_cast<const int*>(value.constData());
        case QMetaType::LongLong:
            return *static_cast<const qlonglong*>(value.constData());
        default:
            return value.toLongLong();
    }
}

// A text parameter's value, its own text bound without a copy.
void BindTextValue(TSQLiteStatement& statement, int index, const QVariant& value, TSQLRunValue* seen) {
    if (TypeOf(value) == QMetaType::QString)
        BindText(statement, index, *static_cast<const QString*>(value.constData()), seen);
    else
        BindText(statement, index, value.toString(), seen);
}

// The kind a parameter's declared type binds as; Null when the type declares none, and the
// value's own type decides.
[[gnu::always_inline]] inline TBindKind DeclaredKind(TFieldType type) {
    switch (type) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
            return TBindKind::Text;
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftBoolean:
            return TBindKind::Whole;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            return TBindKind::Number;
        default:
            return TBindKind::Null;
    }
}

TBindKind BindKindOf(TFieldType type, const QVariant& value) {
    // A value of no type is null too.
    if (IsNullValue(value))
        return TBindKind::Null;
    if (const TBindKind declared = DeclaredKind(type); declared != TBindKind::Null)
        return declared;
    switch (TypeOf(value)) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            return TBindKind::Whole;
        case QMetaType::Double:
        case QMetaType::Float:
            return TBindKind::Number;
        case QMetaType::QByteArray:
            return TBindKind::Bytes;
        default:
            return TBindKind::Text;
    }
}

// Binds a null or number unless the placeholder holds it already (the engine keeps a binding
// from one run to the next).
[[gnu::always_inline]] inline void BindNumber(TSQLiteStatement& statement, int index, TBindKind kind,
                                              qint64 bits, TSQLRunValue* seen) {
    if (seen != nullptr) {
        seen->Kind = kind;
        seen->Bits = bits;
    }
    if (!statement.NeedsBinding(index, kind, bits))
        return;
    if (kind == TBindKind::Whole)
        sqlite3_bind_int64(statement.Handle, index, bits);
    else if (kind == TBindKind::Number)
        sqlite3_bind_double(statement.Handle, index, std::bit_cast<double>(bits));
    else
        sqlite3_bind_null(statement.Handle, index);
}

// Any value, converted to the kind it binds as; noted as bound in seen, when an observer watches
// the statements.
void BindConverted(TSQLiteStatement& statement, int index, TFieldType type, const QVariant& value,
                   TSQLRunValue* seen) {
    switch (const TBindKind kind = BindKindOf(type, value)) {
        case TBindKind::Null:
            BindNumber(statement, index, kind, 0, seen);
            break;
        case TBindKind::Whole:
            BindNumber(statement, index, kind, WholeNumber(value), seen);
            break;
        case TBindKind::Number:
            BindNumber(statement, index, kind, std::bit_cast<qint64>(DayNumber(value)), seen);
            break;
        case TBindKind::Text:
            BindTextValue(statement, index, value, seen);
            break;
        case TBindKind::Bytes: {
            statement.BindsBytes(index);
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob(statement.Handle, index, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
            if (seen != nullptr) {
                seen->Kind = kind;
                seen->Bytes = bytes;
            }
            break;
        }
    }
}

// Noted as bound in seen, when an observer watches the statements. The values parameters mostly
// hold, a number of the parameter's own kind or a text, are read where the variant holds them,
// its type read once; any other goes through the conversions. Made in place in each run over the
// placeholders, where seen is known to be given or not.
[[gnu::always_inline]] inline void BindParam(TSQLiteStatement& statement, int index, TFieldType type,
                                             const QVariant& value, TSQLRunValue* seen) {
    // The types read in place are never pointers: one of them is null by its flag alone, and each
    // lies within the variant.
    const QVariant::Private& held = value.data_ptr();
    if (!held.is_null) {
        const TBindKind declared = DeclaredKind(type);
        switch (TypeOf(value)) {
            case QMetaType::Double:
                if (declared != TBindKind::Number && declared != TBindKind::Null)
                    break;
                BindNumber(statement, index, TBindKind::Number, std::bit_cast<qint64>(held.get<double>()),
                           seen);
                return;
            case QMetaType::Int:
                if (declared != TBindKind::Whole && declared != TBindKind::Null)
                    break;
                BindNumber(statement, index, TBindKind::Whole, held.get<int>(), seen);
                return;
            case QMetaType::LongLong:
                if (declared != TBindKind::Whole && declared != TBindKind::Null)
                    break;
                BindNumber(statement, index, TBindKind::Whole, held.get<qlonglong>(), seen);
                return;
            case QMetaType::QString:
                if (declared != TBindKind::Text && declared != TBindKind::Null)
                    break;
                BindText(statement, index, held.get<QString>(), seen);
                return;
            default:
                break;
        }
    }
    BindConverted(statement, index, type, value, seen);
}

// Binds each placeholder the value of its parameter (at indexes), taken from values when ByPosition,
// and notes it in seen when Watched: made for each case apart, so that the run over the
// placeholders does not ask again at each one. False when a parameter was renamed since its
// indexes were worked out.
template <bool ByPosition, bool Watched>
bool BindEach(TSQLiteStatement& statement, const TParams* params, TParamValues values,
              const std::vector<int>& indexes, bool namesToCheck, TSQLRunValue* seen) {
    // Read once: the loop's stores could otherwise be taken to change them.
    const int* const placeholderIndexes = indexes.data();
    const std::size_t count = indexes.size();
    for (std::size_t i = 0; i < count; ++i) {
        const int position = static_cast<int>(i) + 1;
        const int index = placeholderIndexes[i];
        if (index < 0) {
            const TPlaceholder& placeholder = statement.Placeholders()[i];
            throw ESQLError(QStringLiteral("No value for parameter '%1'")
                                .arg(placeholder.Named ? placeholder.Name : QString::number(position)));
        }
        const TParam& param = (*params)[index];
        if (namesToCheck && !statement.HoldsBoundName(index, param.Name))
            return false;
        const QVariant& value = ByPosition ? *values[static_cast<std::size_t>(index)] : param.Value;
        BindParam(statement, position, param.DataType, value, Watched ? seen + i : nullptr);
    }
    return true;
}

// Each value as bound goes to seen when given: one per placeholder, in order.
void BindParams(TSQLiteStatement& statement, const TParams* params, TParamValues values,
                std::vector<TSQLRunValue>* seen) {
    bool namesToCheck = false;
    const std::vector<int>& indexes = statement.ParamIndexes(params, namesToCheck);
    bool bound = false;
    if (seen != nullptr) {
        seen->clear();
        seen->resize(indexes.size());
        bound = values.empty()
                    ? BindEach<false, true>(statement, params, values, indexes, namesToCheck, seen->data())
                    : BindEach<true, true>(statement, params, values, indexes, namesToCheck, seen->data());
    } else {
        bound = values.empty()
                    ? BindEach<false, false>(statement, params, values, indexes, namesToCheck, nullptr)
                    : BindEach<true, false>(statement, params, values, indexes, namesToCheck, nullptr);
    }
    if (!bound) {
        // A parameter renamed since the last run: every placeholder is looked up again.
        statement.ForgetParamIndexes();
        BindParams(statement, params, values, seen);
    }
}

qint64 NextSessionId() {
    static std::atomic<int> counter{0};
    const qint64 pid = QCoreApplication::applicationPid() % 100000;
    return pid * 100 + (++counter % 100);
}

// Reads every row at the open: errors surface there, the statement is free again at once, and
// a column with no declared type gets one that holds all of its rows.
class TSQLiteCursor : public TSQLCursor {
public:
    TSQLiteCursor(sqlite3* db, std::shared_ptr<TSQLiteStatement> statement)
        : db_(db), statement_(std::move(statement)) {}
    ~TSQLiteCursor() override {
        if (statement_)
            statement_->Release();
    }

    void Start(const TTableColumnsLookup& tableColumns, qint64& rowsRead) {
        sqlite3_stmt* stmt = statement_->Handle;
        int rc = sqlite3_step(stmt);
        for (int retry = 0; IsStaleSnapshot(rc) && sqlite3_get_autocommit(db_) && retry < BusyRetries;
             ++retry) {
            sqlite3_reset(stmt);
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail(rc);
        const TResultShape& shape = statement_->Shape(tableColumns);
        const std::vector<TSQLColumnInfo>& described = *shape.Columns;
        const int count = static_cast<int>(described.size());
        std::vector<TValueKinds> kinds(shape.AllDeclared ? 0 : static_cast<std::size_t>(count));
        while (rc == SQLITE_ROW) {
            std::vector<QVariant>& row = rows_.emplace_back(count);
            for (int i = 0; i < count; ++i) {
                row[i] = shape.Declared[i] ? ColumnValue(stmt, i, described[i].DataType)
                                           : StoredValue(stmt, i, kinds[i]);
            }
            ++rowsRead;
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_DONE)
            Fail(rc);
        statement_->Release();
        if (shape.AllDeclared)
            columns_ = shape.Columns;
        else
            columns_ = SettledColumns(shape, kinds);
        // Every row is read: the statement may serve its next caller while these rows are walked.
        statement_.reset();
    }

    int ColumnCount() const override { return static_cast<int>(columns_->size()); }
    const TSQLColumnInfo& Column(int index) const override { return columns_->at(index); }
    std::shared_ptr<const void> ColumnsKey() const override { return columns_; }

    bool Next() override {
        if (next_ >= rows_.size()) {
            current_ = rows_.size();
            return false;
        }
        current_ = next_++;
        return true;
    }

    QVariant Value(int index) const override {
        if (current_ >= rows_.size())
            return {};
        return rows_[current_].at(index);
    }

private:
    // The columns with no declared type given the type that holds all of their rows, which are
    // read again as that type.
    std::shared_ptr<const std::vector<TSQLColumnInfo>> SettledColumns(const TResultShape& shape,
                                                                      const std::vector<TValueKinds>& kinds) {
        std::shared_ptr<const std::vector<TSQLColumnInfo>> columns = statement_->SettledColumns(shape, kinds);
        for (std::size_t i = 0; i < columns->size(); ++i) {
            if (shape.Declared[i])
                continue;
            const TFieldType type = (*columns)[i].DataType;
            for (std::vector<QVariant>& row : rows_)
                row[i] = SettledValue(row[i], type);
        }
        return columns;
    }

    [[noreturn]] void Fail(int rc) {
        const QString message = ErrorText(db_);
        statement_->Release();
        throw ESQLError(message, rc);
    }

    sqlite3* db_;
    std::shared_ptr<TSQLiteStatement> statement_;
    std::shared_ptr<const std::vector<TSQLColumnInfo>> columns_;
    std::vector<std::vector<QVariant>> rows_;
    std::size_t next_ = 0;
    std::size_t current_ = SIZE_MAX;
};

}  // namespace

QVariant EngineValue(const TSQLRunValue& value) {
    switch (value.Kind) {
        case TBindKind::Null:
            break;
        case TBindKind::Whole:
            return value.Bits;
        case TBindKind::Number:
            return std::bit_cast<double>(value.Bits);
        case TBindKind::Text:
            return value.Text;
        case TBindKind::Bytes:
            return value.Bytes;
    }
    return {};
}

TSQLiteDriver::TSQLiteDriver(QString path, QString userName)
    : path_(std::move(path)), userName_(std::move(userName)) {}

TSQLiteDriver::~TSQLiteDriver() {
    Close();
}

void TSQLiteDriver::CreateDatabaseFile(const QString& path) {
    ConfigureEngine();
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
    ConfigureEngine();
    // SQLite would take a file of no bytes for an empty database and write into it: such a file is
    // someone else's, never one of ours (they are created with their header).
    if (const QFileInfo file(path_); file.exists() && file.size() == 0)
        throw ESQLError(
            QStringLiteral("Unable to open database \"%1\": the file is empty, not a database").arg(path_));
    // A connection and its statement cache serve one thread at a time, so the engine's own lock
    // around every call buys nothing.
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK)
            RaiseError();
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, DefaultLockWaitMs);
        ExecutePlain("PRAGMA journal_mode=WAL");
        ExecutePlain("PRAGMA foreign_keys=ON");
        // The Oracle server compares LIKE patterns case-sensitively.
        ExecutePlain("PRAGMA case_sensitive_like=ON");
        sessionId_ = NextSessionId();
        RegisterOracleFunctions(db_, {sessionId_, userName_});
        RegisterColumnRuleFunctions(db_);
        RegisterSchemaFunctions(db_);
        sqlite3_set_authorizer(db_, &TSQLiteDriver::Authorize, this);
        for (const QString& statement : OracleCatalogStatements())
            ExecutePlain(statement.toUtf8().constData());
    } catch (const ESQLError& error) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw ESQLError(QStringLiteral("Unable to open database \"%1\": %2").arg(path_, error.Message()),
                        error.EngineCode());
    }
}

void TSQLiteDriver::SetLockWait(int milliseconds) {
    if (db_ != nullptr)
        sqlite3_busy_timeout(db_, milliseconds);
}

void TSQLiteDriver::Close() {
    if (db_ == nullptr)
        return;
    // The syncs asked for end first: the engine may remove the WAL file as it closes.
    DeferDurability(false);
    for (TRecentText& recent : recentTexts_)
        recent = {};
    statements_.clear();
    cached_.clear();
    for (sqlite3_stmt*& step : transactionSteps_) {
        sqlite3_finalize(step);
        step = nullptr;
    }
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
    ExecuteTransactionStep(Begin);
}

void TSQLiteDriver::Commit() {
    ExecuteTransactionStep(CommitStep);
}

void TSQLiteDriver::Rollback() {
    ExecuteTransactionStep(RollbackStep);
}

void TSQLiteDriver::DeferDurability(bool on, int commitsPerSync) {
    if (db_ == nullptr || on == (walSync_ != nullptr))
        return;
    if (on) {
        walSync_ = std::make_unique<TWalSync>(
            QString::fromUtf8(sqlite3_filename_wal(sqlite3_db_filename(db_, "main"))), commitsPerSync);
        synchronousBefore_ = PragmaValue("synchronous");
        autoCheckpointPages_ = PragmaValue("wal_autocheckpoint");
        // Written, not synced, by the engine: the WAL file keeps the database whole whatever stops it.
        SetPragma("synchronous=NORMAL");
        sqlite3_wal_hook(db_, &TSQLiteDriver::WalCommitted, this);
        return;
    }
    // The engine's own checkpoints come back with its hook.
    sqlite3_wal_autocheckpoint(db_, autoCheckpointPages_);
    SetPragma("synchronous=" + QByteArray::number(synchronousBefore_));
    // Ends once the syncs asked for have ended.
    walSync_.reset();
    commitMark_ = 0;
}

void TSQLiteDriver::WaitDurable(qint64 mark) {
    if (walSync_ != nullptr)
        walSync_->Durable(mark, true);
}

void TSQLiteDriver::HastenDurable(qint64 mark) {
    if (walSync_ != nullptr)
        walSync_->Hasten(mark);
}

int TSQLiteDriver::WalCommitted(void* driver, sqlite3* db, const char* database, int frames) {
    auto* self = static_cast<TSQLiteDriver*>(driver);
    self->commitMark_ = self->walSync_->Request();
    // The checkpoint the engine's own hook makes, at the same size of the WAL file.
    if (self->autoCheckpointPages_ > 0 && frames >= self->autoCheckpointPages_)
        sqlite3_wal_checkpoint(db, database);
    return SQLITE_OK;
}

void TSQLiteDriver::SetPragma(const QByteArray& assignment) {
    const QByteArray sql = "PRAGMA " + assignment;
    sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
}

int TSQLiteDriver::PragmaValue(const char* name) {
    const QByteArray sql = QByteArray("PRAGMA ") + name;
    sqlite3_stmt* stmt = nullptr;
    int value = 0;
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

bool TSQLiteDriver::InTransaction() const {
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

int TSQLiteDriver::Execute(const QString& sql, const TParams* params, TParamValues values) {
    // A closed connection keeps no statement: it finds none here and refuses in Prepare.
    TCachedStatement* cached = CachedStatement(sql);
    if (cached != nullptr ? !cached->ChangesSchema : !ChangesSchema(sql))
        return Run(sql, cached, params, values);
    ++schemaVersion_;
    tableColumns_.clear();
    const TTableChange change = TableChangedBy(sql);
    // SQLite keeps a column that a trigger names: an altered table's rules go first and come back
    // after, whatever the outcome.
    if (change.Altered)
        ExecutePlainAll(DropColumnRuleStatements(change.Table));
    try {
        const int changes = Run(sql, CachedStatement(sql), params, values);
        InstallColumnRules(change);
        return changes;
    } catch (const ESQLError&) {
        if (change.Altered)
            InstallColumnRules(change);
        throw;
    }
}

int TSQLiteDriver::Run(const QString& sql, TCachedStatement* cached, const TParams* params,
                       TParamValues values) {
    const std::shared_ptr<TSQLiteStatement> statement = Prepare(sql, cached);
    sqlite3_stmt* stmt = statement->Handle;
    Bind(*statement, params, values);
    NoteWrites(*statement);
    ++counts_.Executed;
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    int rc = sqlite3_step(stmt);
    for (int retry = 0; IsStaleSnapshot(rc) && sqlite3_get_autocommit(db_) && retry < BusyRetries; ++retry) {
        sqlite3_reset(stmt);
        rc = sqlite3_step(stmt);
    }
    while (rc == SQLITE_ROW) {
        ++counts_.RowsRead;
        rc = sqlite3_step(stmt);
    }
    const QString message = rc == SQLITE_DONE ? QString() : ErrorText(db_);
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE: a statement that changed
    // nothing (DDL, a SELECT) reports 0.
    const int changes = sqlite3_total_changes64(db_) != before ? sqlite3_changes(db_) : 0;
    statement->Release();
    if (!message.isEmpty())
        throw ESQLError(message, rc);
    return changes;
}

std::unique_ptr<TSQLCursor> TSQLiteDriver::OpenCursor(const QString& sql, const TParams* params) {
    std::shared_ptr<TSQLiteStatement> statement = Prepare(sql);
    try {
        Bind(*statement, params, {});
    } catch (...) {
        statement->Release();
        throw;
    }
    NoteWrites(*statement);
    ++counts_.Executed;
    auto cursor = std::make_unique<TSQLiteCursor>(db_, statement);
    cursor->Start([this](const QString& table) { return TableColumns(table); }, counts_.RowsRead);
    return cursor;
}

int TSQLiteDriver::TableNumber(const char* table) {
    // Named at each column a statement being compiled reads, mostly the table named just before;
    // else upper-cased and looked up in place.
    if (lastTable_ >= 0 && std::strcmp(table, lastTableName_.constData()) == 0)
        return lastTable_;
    lastTableName_ = table;
    lastTable_ = UpperTableNumber(table);
    return lastTable_;
}

int TSQLiteDriver::UpperTableNumber(const char* table) {
    QVarLengthArray<char, 64> upper;
    for (const char* c = table; *c != '\0'; ++c)
        upper.append(*c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c);
    const auto found = tableNumbers_.constFind(QByteArray::fromRawData(upper.constData(), upper.size()));
    if (found != tableNumbers_.cend())
        return *found;
    const int number = static_cast<int>(tableVersions_.size());
    tableNumbers_.insert(QByteArray(upper.constData(), upper.size()), number);
    tableVersions_.push_back(0);
    return number;
}

int TSQLiteDriver::Authorize(void* driver, int action, const char* first, const char*, const char*,
                             const char*) {
    auto* self = static_cast<TSQLiteDriver*>(driver);
    TSQLiteStatement* compiling = self->compiling_;
    if (compiling == nullptr || first == nullptr)
        return SQLITE_OK;
    std::vector<int>* tables = nullptr;
    if (action == SQLITE_READ)
        tables = &compiling->Reads;
    else if (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE)
        tables = &compiling->Writes;
    if (tables != nullptr) {
        const int number = self->TableNumber(first);
        if (std::find(tables->begin(), tables->end(), number) == tables->end())
            tables->push_back(number);
    }
    return SQLITE_OK;
}

void TSQLiteDriver::NoteWrites(const TSQLiteStatement& statement) {
    for (const int table : statement.Writes)
        ++tableVersions_[static_cast<std::size_t>(table)];
}

qint64 TSQLiteDriver::ReadVersion(const QString& sql) {
    // A kept statement tells the tables it reads without being taken, even while a cursor reads it.
    const TCachedStatement* cached = db_ != nullptr ? CachedStatement(sql) : nullptr;
    std::shared_ptr<TSQLiteStatement> prepared;
    const TSQLiteStatement& statement = cached != nullptr ? *cached->Statement : *(prepared = Prepare(sql));
    qint64 version = schemaVersion_;
    for (const int table : statement.Reads)
        version += tableVersions_[static_cast<std::size_t>(table)];
    return version;
}

std::shared_ptr<TSQLiteStatement> TSQLiteDriver::Prepare(const QString& sql) {
    // Kept by the caller's text: a text met before costs one look-up, and the rewrite it needs is
    // fixed by the text alone.
    return Prepare(sql, CachedStatement(sql));
}

std::shared_ptr<TSQLiteStatement> TSQLiteDriver::Prepare(const QString& sql, TCachedStatement* cached) {
    if (db_ == nullptr)
        throw ESQLError(QStringLiteral("The database connection is not open"));
    // A statement still read by an open cursor cannot serve a second caller: prepare another.
    if (cached != nullptr && cached->Statement.use_count() == 1)
        return cached->Statement;

    const QByteArray utf8 = rewriter_.Rewrite(sql).toUtf8();
    ++counts_.Prepared;
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    TSQLiteStatement tables(nullptr);
    compiling_ = &tables;
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &handle, &tail);
    compiling_ = nullptr;
    if (rc != SQLITE_OK)
        RaiseError();
    auto statement = std::make_shared<TSQLiteStatement>(handle);
    statement->Reads = std::move(tables.Reads);
    statement->Writes = std::move(tables.Writes);
    // The server runs one statement per text; a second one that a value slipped in must not run.
    for (const TSQLToken& token : TokenizeSQL(QString::fromUtf8(tail))) {
        if (token.Kind != TSQLTokenKind::Space && !token.IsSymbol(";"))
            throw ESQLError(
                QStringLiteral("ORA-00933: SQL command not properly ended (the text holds more "
                               "than one statement)"));
    }
    if (handle == nullptr)
        throw ESQLError(QStringLiteral("The statement is empty"));
    if (cached == nullptr)
        Keep(sql, statement);
    return statement;
}

TSQLiteDriver::TRecentText& TSQLiteDriver::RecentSlot(const QString& sql) {
    // Texts lie at addresses that repeat their low bits (sizes round up to blocks): the address
    // is mixed so that every bit of it picks the slot.
    const auto storage = static_cast<quint64>(reinterpret_cast<quintptr>(sql.constData()));
    return recentTexts_[(storage * 0x9E3779B97F4A7C15ULL) >> (64 - RecentTextBits)];
}

TSQLiteDriver::TCachedStatement* TSQLiteDriver::CachedStatement(const QString& sql) {
    const TRecentText& recent = RecentSlot(sql);
    TCachedStatements::iterator cached;
    if (recent.Holds && recent.Text.constData() == sql.constData() && recent.Text.size() == sql.size()) {
        cached = recent.Cached;
    } else {
        const auto found = statements_.constFind(sql);
        if (found == statements_.cend())
            return nullptr;
        cached = *found;
        Remember(sql, cached);
    }
    // A statement found by where its text is held is in use as much as one found by its text.
    if (cached != cached_.begin())
        cached_.splice(cached_.begin(), cached_, cached);
    return &*cached;
}

void TSQLiteDriver::Keep(const QString& sql, std::shared_ptr<TSQLiteStatement> statement) {
    if (cached_.size() >= static_cast<std::size_t>(StatementCacheSize)) {
        TCachedStatement& oldest = cached_.back();
        if (oldest.Recent != nullptr)
            oldest.Recent->Holds = false;
        statements_.remove(oldest.Sql);
        cached_.pop_back();
    }
    cached_.push_front({sql, std::move(statement), nullptr, ChangesSchema(sql)});
    statements_.insert(sql, cached_.begin());
    Remember(sql, cached_.begin());
}

void TSQLiteDriver::Remember(const QString& sql, TCachedStatements::iterator cached) {
    TRecentText& recent = RecentSlot(sql);
    if (recent.Holds)
        recent.Cached->Recent = nullptr;
    if (cached->Recent != nullptr)
        cached->Recent->Holds = false;
    recent.Text = sql;
    recent.Cached = cached;
    recent.Holds = true;
    cached->Recent = &recent;
}

// A table created or altered gets the rules of its declared columns.
void TSQLiteDriver::InstallColumnRules(const TTableChange& change) {
    tableColumns_.clear();
    const QString table = change.Renamed.isEmpty() ? change.Table : change.Renamed;
    if (table.isEmpty())
        return;
    ExecutePlainAll(ColumnRuleStatements(table, TableColumns(table, change.Temporary ? "temp" : "main"),
                                         change.Temporary));
}

void TSQLiteDriver::ExecutePlainAll(const QStringList& statements) {
    for (const QString& statement : statements)
        ExecutePlain(statement.toUtf8().constData());
}

std::vector<TDeclaredColumn> TSQLiteDriver::TableColumns(const QString& table, const char* schema) {
    const QString key = table.toUpper();
    if (schema == nullptr) {
        const auto found = tableColumns_.constFind(key);
        if (found != tableColumns_.constEnd())
            return found.value();
    }
    sqlite3_stmt* stmt = nullptr;
    const char* sql = schema == nullptr ? "SELECT name, type FROM pragma_table_info(?1)"
                                        : "SELECT name, type FROM pragma_table_info(?1, ?2)";
    std::vector<TDeclaredColumn> columns;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (schema != nullptr)
            sqlite3_bind_text(stmt, 2, schema, -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            columns.push_back(
                {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)))});
        }
    }
    sqlite3_finalize(stmt);
    if (schema == nullptr)
        tableColumns_.insert(key, columns);
    return columns;
}

void TSQLiteDriver::Bind(TSQLiteStatement& statement, const TParams* params, TParamValues values) const {
    if (!observer_) {
        BindParams(statement, params, values, nullptr);
        return;
    }
    // The values are noted as they are bound, already in the form the engine takes.
    TSQLRunStatement run;
    BindParams(statement, params, values, &run.Values);
    run.Sql = statement.Text();
    observer_(std::move(run));
}

void TSQLiteDriver::ExecutePlain(const char* sql) {
    if (observer_)
        observer_({QByteArray(sql), {}});
    ++counts_.Executed;
    ++counts_.Prepared;
    char* error = nullptr;
    if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
        const QString message = error != nullptr ? QString::fromUtf8(error) : ErrorText(db_);
        sqlite3_free(error);
        throw ESQLError(message, rc);
    }
}

void TSQLiteDriver::ExecuteTransactionStep(TTransactionStep step) {
    static constexpr std::array<const char*, 3> texts = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
    const char* sql = texts[step];
    if (db_ == nullptr)
        throw ESQLError(QStringLiteral("The database connection is not open"));
    if (observer_)
        observer_({QByteArray(sql), {}});
    ++counts_.Executed;
    sqlite3_stmt*& statement = transactionSteps_[step];
    if (statement == nullptr) {
        ++counts_.Prepared;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            RaiseError();
    }
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement);
        return;
    }
    // The engine's message is read before the reset, which may replace it.
    const QString message = ErrorText(db_);
    sqlite3_reset(statement);
    throw ESQLError(message, rc);
}

void TSQLiteDriver::RaiseError() const {
    if (db_ == nullptr)
        throw ESQLError(QStringLiteral("out of memory"), SQLITE_NOMEM);
    throw ESQLError(ErrorText(db_), sqlite3_extended_errcode(db_));
}
