/*
 * Runs a data set's SQL over its connection and turns the result into a packet. SetCommandText
 * scans the text for ":NAME" marks and rebuilds Params; InternalOpen fills those that match a
 * field of the master, then ReadPacket reads the whole cursor and LoadPacket takes the packet.
 * When the master moves, FollowMaster reopens the query only if one of those values changed. The
 * PS methods run statements, transactions and savepoints on the same connection, which Connection
 * opens on demand. ReadPacket keeps the last result's columns, so that repeated reads of one shape
 * reuse their fields.
 */
#include "platform/sql/SQLDataSet.h"

#include <QHash>
#include <QSet>

#include "platform/data/FieldCompare.h"

namespace {

bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// The name in upper case; the engines mostly give it so already.
QString UpperName(const QString& name) {
    for (const QChar c : name) {
        // Any character outside ASCII is left to toUpper; a name already in plain upper case comes
        // back without a conversion.
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))) {
            return name.toUpper();
        }
    }
    return name;
}

const TParams* BindList(const TParams& params) {
    return params.Count() > 0 ? &params : nullptr;
}

bool IsSQLServer(const TSQLConnection& connection) {
    return connection.DriverName.contains(QLatin1String("SQLServer"), Qt::CaseInsensitive) ||
           connection.DriverName.contains(QLatin1String("MSSQL"), Qt::CaseInsensitive);
}

// The savepoint's statements, each held in one place: the connection finds its kept statement
// by where the text is held.
struct TSavepointTexts {
    QString Start;
    QString Undo;
};

const TSavepointTexts& SavepointTexts(const TSQLConnection& connection) {
    static const TSavepointTexts standard{QStringLiteral("SAVEPOINT QUELTA_GRAVACAO"),
                                          QStringLiteral("ROLLBACK TO SAVEPOINT QUELTA_GRAVACAO")};
    static const TSavepointTexts sqlServer{QStringLiteral("SAVE TRANSACTION QUELTA_GRAVACAO"),
                                           QStringLiteral("ROLLBACK TRANSACTION QUELTA_GRAVACAO")};
    return IsSQLServer(connection) ? sqlServer : standard;
}

const QString kReleaseSavepoint = QStringLiteral("RELEASE SAVEPOINT QUELTA_GRAVACAO");

}  // namespace

TSQLDataSet::TSQLDataSet(QObject* owner)
    : TDataSet(owner), masterLink_(std::make_unique<TMasterDataLink>([this] { FollowMaster(); })) {}

TSQLDataSet::~TSQLDataSet() = default;

TSQLConnection& TSQLDataSet::Connection() const {
    if (!connection_) {
        throw EDatabaseError(QStringLiteral("SQLConnection property required for this operation"));
    }
    // Opened on first use, so a method that must not connect, such as PSInTransaction, has to read
    // connection_ itself.
    if (!connection_->Connected()) {
        connection_->Open();
    }
    return *connection_;
}

QStringList TSQLDataSet::ParseParamNames(const QString& sql) {
    // Statement texts are few and come back again and again.
    constexpr int CacheLimit = 1024;
    // One cache per thread, so no lock is needed; at 1024 texts it is emptied whole and fills
    // again from the next ones.
    thread_local QHash<QString, QStringList> parsed;
    if (const auto found = parsed.constFind(sql); found != parsed.constEnd()) {
        return found.value();
    }
    if (parsed.size() >= CacheLimit) {
        parsed.clear();
    }
    QStringList names = ScanParamNames(sql);
    parsed.insert(sql, names);
    return names;
}

QStringList TSQLDataSet::ScanParamNames(const QString& sql) {
    QStringList names;
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote needs no case of its own: in 'it''s' the first quote of the pair
            // ends one literal and the second opens another. An unclosed literal sets i to n,
            // which ends the scan.
            const int close = sql.indexOf(c, i + 1);
            i = close < 0 ? n : close;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int eol = sql.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && IsNameChar(sql[i + 1]) &&
                   (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
            int j = i + 1;
            while (j < n && IsNameChar(sql[j])) {
                ++j;
            }
            const QString name = sql.mid(i + 1, j - i - 1);
            // A name used twice is listed once, in its first spelling: ":COD" and later ":cod"
            // give COD alone.
            if (!names.contains(name, Qt::CaseInsensitive)) {
                names << name;
            }
            i = j - 1;
        }
    }
    return names;
}

void TSQLDataSet::SetCommandText(const QString& text) {
    if (text == commandText_) {
        return;
    }
    // Reached only by a text that differs, so setting the same text again on an open data set
    // passes without this check.
    CheckInactive();
    commandText_ = text;
    if (!ParamCheck) {
        return;
    }
    TParams parsed;
    for (const QString& name : ParseParamNames(text)) {
        parsed.CreateParam(ftUnknown, name, ptInput);
    }
    // Params still holds the old text's list here; it must be handed over before the move below
    // replaces it.
    parsed.AssignValues(Params);
    Params = std::move(parsed);
}

void TSQLDataSet::SetDataSource(TDataSource* source) {
    if (source && source->DataSet() == this) {
        throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    }
    masterLink_->SetDataSource(source);
}

// The params that a field of the master fills.
QStringList TSQLDataSet::MasterParamNames() const {
    QStringList names;
    const TDataSet* master = masterLink_->DataSet();
    // Without a master the loop ends at once; a param with no master field of its name keeps the
    // value set in Params.
    for (int i = 0; master && i < Params.Count(); ++i) {
        if (master->FindField(Params[i].Name)) {
            names << Params[i].Name;
        }
    }
    return names;
}

void TSQLDataSet::FollowMaster() {
    if (!Active()) {
        return;
    }
    const QStringList names = MasterParamNames();
    const QVariantList values = masterLink_->Values(names);
    for (int i = 0; i < names.size(); ++i) {
        const QVariant& now = Params.ParamByName(names[i]).Value;
        // Null is compared apart from the value, so a change between null and something counts
        // whatever CompareFieldValues makes of it. One difference is enough: InternalOpen refills
        // all these params, hence the return.
        if (now.isNull() != values[i].isNull() || CompareFieldValues(now, values[i]) != 0) {
            Close();
            Open();
            return;
        }
    }
}

void TSQLDataSet::InternalOpen() {
    if (commandText_.trimmed().isEmpty()) {
        throw EDatabaseError(QStringLiteral("No SQL statement available"));
    }
    const QStringList names = MasterParamNames();
    const QVariantList values = masterLink_->Values(names);
    // Written into Params itself, where FollowMaster later finds the values this result was read
    // with.
    for (int i = 0; i < names.size(); ++i) {
        Params.ParamByName(names[i]).Value = values[i];
    }
    LoadPacket(ReadPacket(commandText_, Params), false);
}

TDataPacket TSQLDataSet::ReadPacket(const QString& sql, const TParams& params) {
    std::unique_ptr<TSQLCursor> cursor = Connection().OpenCursor(sql, BindList(params));
    TDataPacket packet;
    const int count = cursor->ColumnCount();
    std::shared_ptr<const void> columnsKey = cursor->ColumnsKey();
    // Holding the last key keeps its object alive, so an equal pointer cannot be a new object at a
    // freed address. Without a matching key the columns are compared one by one.
    const bool known = columnsKey != nullptr && columnsKey == readColumnsKey_;
    bool sameColumns = known || readColumns_.size() == static_cast<std::size_t>(count);
    for (int i = 0; !known && sameColumns && i < count; ++i) {
        const TSQLColumnInfo& column = cursor->Column(i);
        const TSQLColumnInfo& read = readColumns_[static_cast<std::size_t>(i)];
        // Scale is not compared, as PacketFields does not pass it on; whatever that method copies
        // into a field must be compared here, or old fields would be served for changed columns.
        sameColumns = column.DataType == read.DataType && column.Size == read.Size &&
                      column.Precision == read.Precision && column.Name == read.Name;
    }
    if (!sameColumns) {
        readColumns_.clear();
        readFields_ = PacketFields(*cursor);
        for (int i = 0; i < count; ++i) {
            readColumns_.push_back(cursor->Column(i));
        }
    }
    // Stored even when the columns were matched one by one, so the next read with this key skips
    // the comparison.
    readColumnsKey_ = std::move(columnsKey);
    packet.Fields = readFields_;
    while (cursor->Next()) {
        TDataRow row;
        row.Values.reserve(count);
        for (int i = 0; i < count; ++i) {
            QVariant value = cursor->Value(i);
            if (value.typeId() == QMetaType::QString &&
                static_cast<const QString*>(value.constData())->isEmpty()) {
                value = QVariant();  // an empty text is null, as on the Oracle kind
            }
            row.Values.append(std::move(value));
        }
        packet.Rows.push_back(std::move(row));
    }
    return packet;
}

// The packet's fields of a cursor's columns: a name given twice gets "_1", "_2", ...
std::vector<TPacketField> TSQLDataSet::PacketFields(const TSQLCursor& cursor) {
    std::vector<TPacketField> fields;
    // Upper-case names already given: a wide table's are kept in a hash, so that its columns are
    // told apart in one pass; a few are simply looked through.
    constexpr int FewColumns = 16;
    const int count = cursor.ColumnCount();
    QSet<QString> seen;
    QStringList given;
    if (count > FewColumns) {
        seen.reserve(count);
    } else {
        given.reserve(count);
    }
    const auto isGiven = [&](const QString& upper) {
        return count > FewColumns ? seen.contains(upper) : given.contains(upper);
    };
    for (int i = 0; i < count; ++i) {
        const TSQLColumnInfo& column = cursor.Column(i);
        QString name = column.Name;
        // The suffix goes onto the original name and counts up until the result is free, ignoring
        // case: A, a, A_1 become A, a_1, A_1_1.
        for (int k = 1; isGiven(UpperName(name)); ++k) {
            name = column.Name + QStringLiteral("_%1").arg(k);
        }
        if (count > FewColumns) {
            seen.insert(UpperName(name));
        } else {
            given.append(UpperName(name));
        }
        TPacketField field;
        field.Name = name;
        field.DataType = column.DataType == ftUnknown ? ftString : column.DataType;
        field.Size = column.Size;
        field.Precision = column.Precision;
        fields.push_back(field);
    }
    return fields;
}

int TSQLDataSet::ExecSQL(bool execDirect) {
    TSQLConnection& connection = Connection();
    return execDirect ? connection.ExecuteDirect(commandText_)
                      : connection.Execute(commandText_, BindList(Params));
}

int TSQLDataSet::PSExecuteStatement(const QString& sql, const TParams& params) {
    return Connection().Execute(sql, BindList(params));
}

int TSQLDataSet::PSExecuteStatement(const QString& sql, const TParams& params, TParamValues values) {
    return Connection().Execute(sql, BindList(params), values);
}

int TSQLDataSet::PSExecuteStatement(const QString& sql, const TParams& params, TDataPacket& resultSet) {
    resultSet = ReadPacket(sql, params);
    return static_cast<int>(resultSet.Rows.size());
}

bool TSQLDataSet::PSInTransaction() const {
    // Asked without Connection, so the question never opens a database; with no connection set the
    // answer is false.
    return connection_ && connection_->InTransaction();
}

void TSQLDataSet::PSStartTransaction() {
    Connection().StartTransaction();
}

void TSQLDataSet::PSEndTransaction(bool commit) {
    if (commit) {
        Connection().Commit();
    } else {
        Connection().Rollback();
    }
}

void TSQLDataSet::PSStartSavepoint() {
    TSQLConnection& connection = Connection();
    connection.ExecuteDirect(SavepointTexts(connection).Start);
}

// The server kinds drop a savepoint with the transaction; the embedded engine keeps a stack of
// them, so it is released at once.
void TSQLDataSet::PSEndSavepoint(bool keep) {
    TSQLConnection& connection = Connection();
    if (!keep) {
        connection.ExecuteDirect(SavepointTexts(connection).Undo);
    }
    // SQLite's ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so the
    // release follows in both cases. On a server kind, keep sends nothing at all.
    if (connection.Embedded()) {
        connection.ExecuteDirect(kReleaseSavepoint);
    }
}

// The embedded engine tells a table's unique keys by its indexes; a partial index, or one on an
// expression or under another collation than the plain one, is left out. The server kinds tell
// none here, so their changes keep the savepoint.
std::vector<QStringList> TSQLDataSet::PSUniqueKeys(const QString& table) {
    std::vector<QStringList> keys;
    TSQLConnection& connection = Connection();
    if (!connection.Embedded()) {
        return keys;
    }
    TParams params;
    params.CreateParam(ftString, QStringLiteral("TABELA"), ptInput).SetAsString(table);
    // The order brings the columns of one index together and in key order, which the grouping
    // below relies on. KEY = 1 leaves out the columns SQLite appends to an index to find the row.
    const std::unique_ptr<TSQLCursor> cursor = connection.OpenCursor(
        QStringLiteral("select IL.NAME, II.NAME, II.COLL from pragma_index_list(:TABELA) IL, "
                       "pragma_index_xinfo(IL.NAME) II where IL.\"unique\" = 1 and IL.PARTIAL = 0 and "
                       "II.KEY = 1 order by IL.SEQ, II.SEQNO"),
        &params);
    QString index;
    QStringList columns;
    bool usable = false;
    // Stores the index gathered so far; called when the name changes and once more after the last
    // row. Before the first row usable is false, so nothing is stored.
    auto keep = [&] {
        if (usable && !columns.isEmpty()) {
            keys.push_back(columns);
        }
    };
    while (cursor->Next()) {
        const QString name = cursor->Value(0).toString();
        if (name != index) {
            keep();
            index = name;
            columns.clear();
            usable = true;
        }
        const QVariant column = cursor->Value(1);
        // SQLite gives an expression no column name. One unfit column drops the whole index, since
        // the others alone need not be unique: an index on A, B and C under NOCASE gives no key,
        // not A and B.
        if (column.isNull() ||
            cursor->Value(2).toString().compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0) {
            usable = false;
        } else {
            columns << column.toString();
        }
    }
    keep();
    return keys;
}
