#include "platform/data/DataSetProvider.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/data/FieldCompare.h"

namespace {

TUpdateKind KindOf(TUpdateStatus status) {
    return status == usInserted ? ukInsert : (status == usDeleted ? ukDelete : ukModify);
}

const QVariant kNull;

// A row's value without a copy; null past the end, as QList::value gives it.
inline const QVariant& ValueAt(const QVariantList& values, int i) {
    return i < values.size() ? values.at(i) : kNull;
}

template <typename T>
bool Differ(const QVariant& a, const QVariant& b) {
    const T& x = *static_cast<const T*>(a.constData());
    const T& y = *static_cast<const T*>(b.constData());
    return x < y || y < x;
}

// A null and a value compare as different. Two values of one common type are compared where they
// are held; the others as CompareFieldValues orders them.
bool Changed(const TDataRow& row, int i) {
    const QVariant& now = ValueAt(row.Values, i);
    const QVariant& before = ValueAt(row.Original, i);
    const bool nowNull = IsNullValue(now);
    const bool beforeNull = IsNullValue(before);
    if (nowNull || beforeNull) {
        return nowNull != beforeNull;
    }
    const int type = now.typeId();
    if (type == before.typeId()) {
        switch (type) {
            case QMetaType::Int:
                return Differ<int>(now, before);
            case QMetaType::LongLong:
                return Differ<qlonglong>(now, before);
            case QMetaType::Double:
                return Differ<double>(now, before);
            case QMetaType::QString:
                return *static_cast<const QString*>(now.constData()) !=
                       *static_cast<const QString*>(before.constData());
            default:
                break;
        }
    }
    return CompareFieldValues(now, before) != 0;
}

// The packets of one dataset share their names' texts: the same text is the same name at once.
bool SameName(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// Nested datasets travel inside their master's row; they are no column of its table.
bool IsColumn(const TPacketField& field) {
    return field.DataType != ftDataSet;
}

// The placeholders' names P1, P2, ..., made once a thread: the statements' params share their texts.
const QString& PlaceholderName(size_t number) {
    thread_local std::vector<QString> names;
    while (names.size() < number) {
        names.push_back(QLatin1Char('P') + QString::number(names.size() + 1));
    }
    return names[number - 1];
}

const QString kNotFound = QStringLiteral("Record not found or changed by another user");
const QString kTooMany = QStringLiteral("Update affected more than 1 record.");

// Undoes the statement after a failure of its own; the statement's error is the one reported.
void UndoQuietly(TDataSet& dataSet) {
    try {
        dataSet.PSEndSavepoint(false);
    } catch (const Exception& e) {
        qWarning("Could not undo a refused statement: %s", e.what());
    }
}

}  // namespace

TDataSetProvider::TDataSetProvider(QObject* owner) : QObject(owner) {}

TDataSetProvider::~TDataSetProvider() = default;

TDataSet& TDataSetProvider::CheckDataSet() const {
    if (!dataSet_) {
        throw EDatabaseError(QStringLiteral("Missing DataSet property"));
    }
    return *dataSet_;
}

void TDataSetProvider::PrepareDataSet(const TParams& params, const QString& commandText) {
    TDataSet& ds = CheckDataSet();
    if (!commandText.isEmpty()) {
        if (!(Options & poAllowCommandText)) {
            throw EDatabaseError(QStringLiteral("CommandText changes are not allowed"));
        }
        ds.PSSetCommandText(commandText);
    }
    if (params.Count() > 0) {
        if (TParams* own = ds.PSGetParams()) {
            own->AssignValues(params);
            // An open hook that wrote the values into the text cleared the dataset's params; the
            // client's still travel, so the hook sees this open's values again.
            for (int i = 0; i < params.Count(); ++i) {
                if (!own->FindParam(params[i].Name)) {
                    own->CreateParam(params[i].DataType, params[i].Name, params[i].ParamType).Value =
                        params[i].Value;
                }
            }
        }
    }
}

TDataPacket TDataSetProvider::GetRecords(const TParams& params, const QString& commandText) {
    TDataSet& ds = CheckDataSet();
    // A new text cannot be set on an open dataset (it raises); new params need a fresh read.
    PrepareDataSet(params, commandText);
    if (ds.Active() && params.Count() > 0) {
        ds.Close();
    }
    const bool wasActive = ds.Active();
    if (!wasActive) {
        ds.Open();
    }
    TDataPacket packet = ds.MakePacket(false);
    if (!wasActive) {
        ds.Close();
    }
    return packet;
}

TParams TDataSetProvider::GetParams() const {
    TParams* own = CheckDataSet().PSGetParams();
    return own ? *own : TParams();
}

void TDataSetProvider::Execute(const TParams& params, const QString& commandText) {
    PrepareDataSet(params, commandText);
    CheckDataSet().PSExecute();
    if (AfterExecute) {
        AfterExecute(*this);
    }
}

QString TDataSetProvider::TableName(TDataSet& dataSet) {
    QString table = dataSet.PSGetTableName();
    if (OnGetTableName) {
        OnGetTableName(*this, dataSet, table);
    }
    if (table.trimmed().isEmpty()) {
        throw EDatabaseError(QStringLiteral("Unable to resolve records.  Table name not found."));
    }
    return table.trimmed();
}

QString TDataSetProvider::Quote(const QString& name) const {
    if (!(Options & poUseQuoteChar) || name.contains(QLatin1Char('"'))) {
        return name;
    }
    // Unquoted, a name stands for its upper-case form (the table as a statement's text writes it):
    // quoted, it must still name that object on a server that keeps the case of quoted names.
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString& part : parts) {
        part = QLatin1Char('"') + part.toUpper() + QLatin1Char('"');
    }
    return parts.join(QLatin1Char('.'));
}

// What a row's statement does with each column.
constexpr char kWrite = 1;       // an inserted column, or a changed one that is set
constexpr char kWhereValue = 2;  // finds the row by its original value
constexpr char kWhereNull = 4;   // finds the row by its original value being null
constexpr int kShapeHeader = 2;  // kind and quoting stand before the columns' codes
// What a field can be to a row's statement.
constexpr char kUseColumn = 1;  // a column of the table (a nested dataset is none)
constexpr char kUseWrite = 2;   // a column with the update flag
constexpr char kUseWhere = 4;   // a column with the where flag that is no blob
// Bounds on the texts kept: a long run of changes of ever new shapes cannot grow without end.
constexpr int kMaxLayouts = 16;
constexpr qsizetype kMaxStatements = 1024;

TDataSetProvider::TStatementLayout& TDataSetProvider::Layout(const QString& table,
                                                             const TPacketFields& fields) const {
    TStatementLayout* layout = nullptr;
    for (const auto& candidate : layouts_) {
        if (candidate->Table != table) {
            continue;
        }
        if (candidate->Columns.SharesWith(fields)) {
            layout = candidate.get();
            break;
        }
        if (std::equal(
                fields.begin(), fields.end(), candidate->Columns.begin(), candidate->Columns.end(),
                [](const TPacketField& a, const TPacketField& b) { return SameName(a.Name, b.Name); })) {
            candidate->Columns = fields;
            layout = candidate.get();
            break;
        }
    }
    if (!layout) {
        if (layouts_.size() >= static_cast<size_t>(kMaxLayouts)) {
            layouts_.erase(layouts_.begin());
        }
        auto made = std::make_unique<TStatementLayout>();
        made->Table = table;
        made->Columns = fields;
        layouts_.push_back(std::move(made));
        layout = layouts_.back().get();
    }
    return *layout;
}

// What each field can be to a row's statement, worked out once for a list of fields.
const std::vector<char>& TDataSetProvider::ColumnUses(TStatementLayout& layout,
                                                      const TPacketFields& fields) const {
    if (layout.UsesOf.SharesWith(fields)) {
        return layout.Uses;
    }
    layout.Uses.assign(fields.size(), 0);
    for (size_t i = 0; i < fields.size(); ++i) {
        const TPacketField& f = fields[i];
        if (!IsColumn(f)) {
            continue;
        }
        char use = kUseColumn;
        if (f.ProviderFlags & pfInUpdate) {
            use |= kUseWrite;
        }
        if ((f.ProviderFlags & pfInWhere) && !IsBlobType(f.DataType)) {
            use |= kUseWhere;
        }
        layout.Uses[i] = use;
    }
    layout.UsesOf = fields;
    return layout.Uses;
}

// Which columns find a row does not depend on the row but where the changed ones add to them.
const std::vector<int>& TDataSetProvider::FindingColumns(TStatementLayout& layout,
                                                         const TPacketFields& fields) const {
    if (layout.FindingOf.SharesWith(fields) && layout.FindingMode == UpdateMode) {
        return layout.Finding;
    }
    layout.Finding.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
        const TPacketField& f = fields[i];
        const bool use = UpdateMode == upWhereAll ? (f.ProviderFlags & pfInWhere) && !IsBlobType(f.DataType)
                                                  : (f.ProviderFlags & pfInKey) != 0;
        if (IsColumn(f) && use) {
            layout.Finding.push_back(static_cast<int>(i));
        }
    }
    layout.FindingOf = fields;
    layout.FindingMode = UpdateMode;
    return layout.Finding;
}

std::shared_ptr<TDataSetProvider::TRowStatement> TDataSetProvider::RowStatement(TStatementLayout& layout,
                                                                                const TPacketFields& fields,
                                                                                const QByteArray& shape,
                                                                                TUpdateKind kind) const {
    const auto found = layout.Statements.constFind(shape);
    if (found != layout.Statements.constEnd()) {
        return *found;
    }
    if (layout.Statements.size() >= kMaxStatements) {
        layout.Statements.clear();
    }
    auto made = std::make_shared<TRowStatement>();
    TRowStatement& st = *made;
    auto code = [&shape](size_t i) { return shape.at(static_cast<qsizetype>(i) + kShapeHeader); };
    // The text is written in one go: a wide row's statement has a hundred terms or more.
    QString& sql = st.Sql;
    sql.reserve(64 + static_cast<qsizetype>(fields.size()) * 28);
    auto bind = [&st, &sql](int slot, bool original) {
        st.Binds.push_back({slot, original});
        const QString& name = PlaceholderName(st.Binds.size());
        st.Params.CreateParam(ftUnknown, name, ptInput);
        sql += QLatin1Char(':');
        sql += name;
    };
    auto where = [&]() {
        const char* separator = " where ";
        for (size_t i = 0; i < fields.size(); ++i) {
            if (code(i) & (kWhereNull | kWhereValue)) {
                sql += QLatin1StringView(separator);
                separator = " and ";
                sql += Quote(fields[i].Name);
                if (code(i) & kWhereNull) {
                    sql += QLatin1StringView(" is null");
                } else {
                    sql += QLatin1StringView(" = ");
                    bind(static_cast<int>(i), true);
                }
            }
        }
    };
    if (kind == ukInsert) {
        sql += QLatin1StringView("insert into ");
        sql += Quote(layout.Table);
        const char* separator = " (";
        for (size_t i = 0; i < fields.size(); ++i) {
            if (code(i) & kWrite) {
                sql += QLatin1StringView(separator);
                separator = ", ";
                sql += Quote(fields[i].Name);
            }
        }
        separator = ") values (";
        for (size_t i = 0; i < fields.size(); ++i) {
            if (code(i) & kWrite) {
                sql += QLatin1StringView(separator);
                separator = ", ";
                bind(static_cast<int>(i), false);
            }
        }
        sql += QLatin1Char(')');
    } else if (kind == ukModify) {
        sql += QLatin1StringView("update ");
        sql += Quote(layout.Table);
        const char* separator = " set ";
        for (size_t i = 0; i < fields.size(); ++i) {
            if (code(i) & kWrite) {
                sql += QLatin1StringView(separator);
                separator = ", ";
                sql += Quote(fields[i].Name);
                sql += QLatin1StringView(" = ");
                bind(static_cast<int>(i), false);
            }
        }
        where();
    } else {
        sql += QLatin1StringView("delete from ");
        sql += Quote(layout.Table);
        where();
    }
    sql.squeeze();
    layout.Statements.insert(QByteArray(shape.constData(), shape.size()), made);
    return made;
}

// One statement per row; values only ever travel as bound parameters.
void TDataSetProvider::ApplyRow(TDataSet& dataSet, const QString& table, const TPacketFields& fields,
                                const TDataRow& row, TUpdateKind kind) const {
    // The shape is looked up where it is made; only a new statement keeps a copy of it.
    QVarLengthArray<char, 512> shapeCodes(static_cast<qsizetype>(fields.size()) + kShapeHeader);
    char* codes = shapeCodes.data();
    std::memset(codes, 0, static_cast<size_t>(shapeCodes.size()));
    codes[0] = static_cast<char>(kind);
    codes[1] = (Options & poUseQuoteChar) ? 1 : 0;
    bool writes = false;
    bool finds = false;
    TStatementLayout& layout = Layout(table, fields);
    // Held in locals: the codes are stored as chars, which may alias whatever the loop reads.
    const size_t count = fields.size();
    const char* const uses = ColumnUses(layout, fields).data();
    const QVariant* const rowValues = row.Values.constData();
    const size_t valueCount = std::min(count, static_cast<size_t>(row.Values.size()));
    const QVariant* const originals = row.Original.constData();
    const size_t originalCount = static_cast<size_t>(row.Original.size());
    const TUpdateMode mode = UpdateMode;
    auto whereCode = [originals, originalCount](size_t slot) {
        return slot >= originalCount || IsNullValue(originals[slot]) ? kWhereNull : kWhereValue;
    };
    // The values the statement binds: an insert's are found with its columns, in their order,
    // which is the order its statement binds them in.
    QVarLengthArray<const QVariant*, 256> values(static_cast<qsizetype>(count) + 1);
    const QVariant** const bound = values.data();
    size_t boundCount = 0;
    // A column an insert writes: one with the update flag that holds a value.
    auto insertColumn = [&](int slot) {
        const size_t i = static_cast<size_t>(slot);
        if (i < valueCount && (uses[i] & kUseWrite) && !IsNullValue(rowValues[i])) {
            codes[i + kShapeHeader] = kWrite;
            bound[boundCount++] = &rowValues[i];
        }
    };
    // A column a change sets when its value changed (and, by changed columns, finds the row by).
    auto modifyColumn = [&](int slot) {
        const size_t i = static_cast<size_t>(slot);
        if (i >= count || !(uses[i] & kUseColumn) || !Changed(row, slot)) {
            return;
        }
        char code = (uses[i] & kUseWrite) ? kWrite : 0;
        if (mode == upWhereChanged && (uses[i] & kUseWhere)) {
            code |= whereCode(i);
        }
        codes[i + kShapeHeader] = code;
        writes = writes || (code & kWrite);
        finds = finds || (code & (kWhereValue | kWhereNull));
    };
    // Only the columns the change assigned can differ from what the row held.
    if (kind == ukInsert) {
        if (row.Assigned.Known()) {
            row.Assigned.ForEach(insertColumn);
        } else {
            for (size_t i = 0; i < count; ++i) {
                insertColumn(static_cast<int>(i));
            }
        }
        if (boundCount == 0) {
            throw EDatabaseError(QStringLiteral("No fields to insert"));
        }
    } else if (kind == ukModify) {
        if (row.Assigned.Known()) {
            row.Assigned.ForEach(modifyColumn);
        } else {
            for (size_t i = 0; i < count; ++i) {
                modifyColumn(static_cast<int>(i));
            }
        }
        if (!writes) {
            return;
        }
    }
    if (kind != ukInsert) {
        for (const int slot : FindingColumns(layout, fields)) {
            codes[slot + kShapeHeader] |= whereCode(static_cast<size_t>(slot));
            finds = true;
        }
    }
    if (kind != ukInsert && !finds) {
        throw EDatabaseError(QStringLiteral("Unable to find record.  No key specified."));
    }

    const QByteArray shape = QByteArray::fromRawData(shapeCodes.constData(), shapeCodes.size());
    const std::shared_ptr<TRowStatement> st = RowStatement(layout, fields, shape, kind);
    const QString& sql = st->Sql;
    // The kept parameters take this row's types; a row of the same shape written from inside this
    // statement's run (a database hook) types a copy of them instead.
    std::optional<TParams> copy;
    if (st->InUse) {
        copy.emplace(st->Params);
    }
    TParams& params = copy ? *copy : st->Params;
    struct TInUse {
        TRowStatement* st;
        bool kept;
        ~TInUse() {
            if (kept) {
                st->InUse = false;
            }
        }
    } inUse{st.get(), !copy};
    st->InUse = true;
    if (copy || !st->TypedBy.SharesWith(fields)) {
        for (size_t i = 0; i < st->Binds.size(); ++i) {
            params[static_cast<int>(i)].DataType = fields[st->Binds[i].Slot].DataType;
        }
        if (!copy) {
            st->TypedBy = fields;
        }
    }
    // The values go to the engine from the row itself, by position.
    if (kind != ukInsert) {
        const size_t binds = st->Binds.size();
        if (binds > static_cast<size_t>(values.size())) {
            values.resize(static_cast<qsizetype>(binds));
        }
        const QVariant** const out = values.data();
        const TBind* const bind = st->Binds.data();
        const size_t allValues = static_cast<size_t>(row.Values.size());
        for (size_t i = 0; i < binds; ++i) {
            const size_t slot = static_cast<size_t>(bind[i].Slot);
            if (bind[i].Original) {
                out[i] = slot < originalCount ? &originals[slot] : &kNull;
            } else {
                out[i] = slot < allValues ? &rowValues[slot] : &kNull;
            }
        }
        boundCount = binds;
    }
    const TParamValues boundValues(values.constData(), boundCount);
    if (kind == ukInsert) {
        dataSet.PSExecuteStatement(sql, params, boundValues);
        return;
    }
    if (!st->FindsOneRow) {
        st->FindsOneRow = FindsOneRow(dataSet, table, fields, shape);
    }
    int rows = 0;
    if (*st->FindsOneRow) {
        // A failed statement is undone by the engine itself: no savepoint is needed.
        rows = dataSet.PSExecuteStatement(sql, params, boundValues);
    } else {
        rows = ExecuteUndoingExtraRows(dataSet, sql, params, boundValues);
    }
    if (rows == 0) {
        throw EDatabaseError(kNotFound);
    }
    if (rows > 1) {
        throw EDatabaseError(kTooMany);
    }
}

// A change or delete must touch exactly its own row: a key that matches several rows would
// change them all, so the statement runs inside a savepoint and is undone unless it hit one.
int TDataSetProvider::ExecuteUndoingExtraRows(TDataSet& dataSet, const QString& sql, const TParams& params,
                                              TParamValues values) {
    dataSet.PSStartSavepoint();
    int rows = 0;
    try {
        rows = dataSet.PSExecuteStatement(sql, params, values);
    } catch (...) {
        UndoQuietly(dataSet);
        throw;
    }
    dataSet.PSEndSavepoint(rows <= 1);
    return rows;
}

// Whether the statement finds its row by every column of one of the table's unique keys, each by
// a value: it then touches one row at most. A database that cannot tell its keys has none here.
bool TDataSetProvider::FindsOneRow(TDataSet& dataSet, const QString& table, const TPacketFields& fields,
                                   const QByteArray& shape) const {
    auto keys = uniqueKeys_.find(table);
    if (keys == uniqueKeys_.end()) {
        std::vector<QStringList> read;
        try {
            read = dataSet.PSUniqueKeys(table);
        } catch (const Exception& e) {
            qWarning("Could not read the unique keys of %s: %s", qUtf8Printable(table), e.what());
        }
        keys = uniqueKeys_.insert(table, std::move(read));
    }
    auto foundByValue = [&](const QString& column) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if ((shape.at(static_cast<qsizetype>(i) + kShapeHeader) & kWhereValue) &&
                fields[i].Name.compare(column, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    };
    return std::any_of(keys->begin(), keys->end(), [&](const QStringList& key) {
        return std::all_of(key.begin(), key.end(), foundByValue);
    });
}

// The refused row as the database holds it now, found by the original values of its key fields;
// nothing when it has no key, is gone, or the key finds more than one row.
std::vector<std::optional<QVariant>> TDataSetProvider::ReadCurrent(TDataSet& dataSet, const QString& table,
                                                                   const TPacketFields& fields,
                                                                   const TDataRow& row) const {
    TParams params;
    QStringList columns;
    std::vector<int> read;
    QStringList keys;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TPacketField& f = fields[i];
        if (!IsColumn(f) || !(f.ProviderFlags & (pfInUpdate | pfInWhere | pfInKey))) {
            continue;
        }
        columns << Quote(f.Name);
        read.push_back(static_cast<int>(i));
        if (f.ProviderFlags & pfInKey) {
            const QVariant old = row.Original.value(static_cast<int>(i));
            if (old.isNull()) {
                keys << Quote(f.Name) + QStringLiteral(" is null");
            } else {
                const QString name = QStringLiteral("P%1").arg(params.Count() + 1);
                params.CreateParam(f.DataType, name, ptInput).Value = old;
                keys << Quote(f.Name) + QStringLiteral(" = :") + name;
            }
        }
    }
    if (keys.isEmpty()) {
        return {};
    }
    const QString sql =
        QStringLiteral("select %1 from %2 where %3")
            .arg(columns.join(QStringLiteral(", ")), Quote(table), keys.join(QStringLiteral(" and ")));
    TDataPacket found;
    try {
        if (dataSet.PSExecuteStatement(sql, params, found) != 1 || found.Rows.empty()) {
            return {};
        }
    } catch (const Exception& e) {
        qWarning("Could not read the refused row again: %s", e.what());
        return {};
    }
    std::vector<std::optional<QVariant>> current(fields.size());
    for (size_t j = 0; j < read.size(); ++j) {
        current[read[j]] = found.Rows.front().Values.value(static_cast<int>(j));
    }
    return current;
}

TApplyResult TDataSetProvider::ApplyUpdates(TDataPacket delta, int maxErrors, int& errorCount) {
    TApplyResult result;
    errorCount = 0;
    TDataSet& ds = CheckDataSet();
    const QString table = TableName(ds);
    std::unique_ptr<TClientDataSet> deltaDS;
    if (BeforeUpdateRecord || OnUpdateError) {
        deltaDS = std::make_unique<TClientDataSet>();
        deltaDS->OpenDelta(delta);
    }
    const bool ownTransaction = !ds.PSInTransaction();
    if (ownTransaction) {
        ds.PSStartTransaction();
    }
    bool exceeded = false;
    try {
        for (size_t i = 0; i < delta.Rows.size() && !exceeded; ++i) {
            const TDataRow& row = delta.Rows[i];
            if (row.Status == usUnmodified) {
                continue;
            }
            const TUpdateKind kind = KindOf(row.Status);
            if (deltaDS) {
                deltaDS->SetRecNo(static_cast<int>(i) + 1);
            }
            try {
                bool applied = false;
                if (BeforeUpdateRecord) {
                    BeforeUpdateRecord(*this, ds, *deltaDS, kind, applied);
                }
                if (!applied) {
                    ApplyRow(ds, table, delta.Fields, row, kind);
                }
                result.Applied.push_back(row.Id);
            } catch (EAbort&) {
                throw;
            } catch (Exception& e) {
                TResolverResponse response = rrSkip;
                if (OnUpdateError) {
                    OnUpdateError(*this, *deltaDS, e, kind, response);
                }
                if (response == rrIgnore) {
                    result.Applied.push_back(row.Id);
                    continue;
                }
                ++errorCount;
                result.Errors.push_back({row.Id, kind, e.Message(), QString(), 0, row, {}});
                exceeded = response == rrAbort || (maxErrors >= 0 && errorCount > maxErrors);
            }
        }
    } catch (...) {
        if (ownTransaction) {
            ds.PSEndTransaction(false);
        }
        throw;
    }
    if (ownTransaction) {
        const bool commit = !(maxErrors >= 0 && errorCount > maxErrors);
        ds.PSEndTransaction(commit);
        if (!commit) {
            result.Applied.clear();
        }
    }
    for (TUpdateError& error : result.Errors) {
        if (error.Kind != ukInsert) {
            error.Current = ReadCurrent(ds, table, delta.Fields, error.Row);
        }
    }
    result.ErrorCount = errorCount;
    result.Fields = std::move(delta.Fields);
    return result;
}
