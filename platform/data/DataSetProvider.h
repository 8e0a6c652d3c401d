#pragma once
// The provider: reads its dataset into data packets for client datasets and applies their
// change logs back as INSERT, UPDATE and DELETE statements with bound parameters, by update mode
// and the fields' provider flags. It reaches the database only through the dataset's PS* calls.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"

using TProviderOptions = unsigned;
constexpr TProviderOptions poAllowCommandText = 1;
constexpr TProviderOptions poRetainServerOrder = 2;  // rows always keep the server's order
constexpr TProviderOptions poUseQuoteChar = 4;

enum class TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
using enum TUpdateMode;

enum class TResolverResponse { rrSkip, rrAbort, rrIgnore };
using enum TResolverResponse;

class TDataSetProvider : public QObject {
    Q_OBJECT
public:
    explicit TDataSetProvider(QObject* owner = nullptr);
    ~TDataSetProvider() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }
    TDataSet* DataSet() const { return dataSet_.data(); }
    void SetDataSet(TDataSet* dataSet) {
        dataSet_ = dataSet;
        layouts_.clear();
        uniqueKeys_.clear();
    }
    TProviderOptions Options = 0;
    TUpdateMode UpdateMode = upWhereAll;

    // May supply or replace the table the change log is written to.
    std::function<void(TDataSetProvider&, TDataSet&, QString& tableName)> OnGetTableName;
    // Runs before each row is written; setting applied skips the generated statement.
    std::function<void(TDataSetProvider&, TDataSet& sourceDS, TClientDataSet& deltaDS, TUpdateKind,
                       bool& applied)>
        BeforeUpdateRecord;
    std::function<void(TDataSetProvider&, TClientDataSet& deltaDS, Exception& e, TUpdateKind,
                       TResolverResponse&)>
        OnUpdateError;
    std::function<void(TDataSetProvider&)> AfterExecute;

    // Copies the client's params by name (and its command text when allowed) onto the dataset,
    // opens it, and returns its columns, flags and rows; the dataset is closed again.
    TDataPacket GetRecords(const TParams& params, const QString& commandText);
    TParams GetParams() const;
    void Execute(const TParams& params, const QString& commandText);
    // Writes the delta's rows in log order, inside a transaction of its own unless one is open.
    // A change or delete that touches no row, or more than one, is refused and leaves nothing
    // written; a refused change or delete comes back with the row as the database holds it now.
    // Past maxErrors (-1: no limit) it stops, and rolls its own transaction back.
    TApplyResult ApplyUpdates(TDataPacket delta, int maxErrors, int& errorCount);

private:
    TDataSet& CheckDataSet() const;
    void PrepareDataSet(const TParams& params, const QString& commandText);
    QString TableName(TDataSet& dataSet);
    QString Quote(const QString& name) const;
    void ApplyRow(TDataSet& dataSet, const QString& table, const TPacketFields& fields, const TDataRow& row,
                  TUpdateKind kind) const;
    std::vector<std::optional<QVariant>> ReadCurrent(TDataSet& dataSet, const QString& table,
                                                     const TPacketFields& fields, const TDataRow& row) const;

    // A row's statement, by the shape of its change: which columns it writes and which it finds
    // the row by (and whether by value or as null). Rows of one shape share the text, so only
    // their values are bound again, and the SQL layer finds the statement prepared.
    struct TBind {
        int Slot;
        bool Original;  // the value before the change (where terms)
    };
    struct TRowStatement {
        QString Sql;
        std::vector<TBind> Binds;
        // One per bind, named as its placeholder and typed by its field; they hold no values: a row's
        // are bound where the row holds them.
        TParams Params;
        // The fields the params were last typed by: rows of the same fields leave the types as they are.
        TPacketFields TypedBy;
        bool InUse = false;
        std::optional<bool> FindsOneRow;  // its where clause names a unique key by value
    };
    // The statements of one table with one list of columns (the last packet fields seen with them:
    // the packets of one dataset share theirs, found again without comparing names).
    struct TStatementLayout {
        QString Table;
        TPacketFields Columns;
        QHash<QByteArray, std::shared_ptr<TRowStatement>> Statements;
        // The columns every row of the update mode is found by, for the fields they were read from.
        std::vector<int> Finding;
        TPacketFields FindingOf;
        TUpdateMode FindingMode = upWhereAll;
        // Per field, what it can be to a statement (kUse* flags), for the fields they were read from.
        std::vector<char> Uses;
        TPacketFields UsesOf;
    };
    TStatementLayout& Layout(const QString& table, const TPacketFields& fields) const;
    const std::vector<int>& FindingColumns(TStatementLayout& layout, const TPacketFields& fields) const;
    const std::vector<char>& ColumnUses(TStatementLayout& layout, const TPacketFields& fields) const;
    std::shared_ptr<TRowStatement> RowStatement(TStatementLayout& layout, const TPacketFields& fields,
                                                const QByteArray& shape, TUpdateKind kind) const;
    static int ExecuteUndoingExtraRows(TDataSet& dataSet, const QString& sql, const TParams& params,
                                       TParamValues values);
    bool FindsOneRow(TDataSet& dataSet, const QString& table, const TPacketFields& fields,
                     const QByteArray& shape) const;

    QPointer<TDataSet> dataSet_;
    mutable std::vector<std::unique_ptr<TStatementLayout>> layouts_;
    // The unique keys of the tables written, as the dataset's database tells them.
    mutable QHash<QString, std::vector<QStringList>> uniqueKeys_;
};
