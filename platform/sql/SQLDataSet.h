#pragma once
// The server SQL dataset: a query or statement text with ":NAME" parameters run on a connection.
// Opening reads every row of the cursor; the fields come from the cursor's column information.
// It is read-only: changes go through a provider, which writes them with PSExecuteStatement.

#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/sql/SQLConnection.h"

class TSQLDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TSQLDataSet(QObject* owner = nullptr);
    ~TSQLDataSet() override;

    TSQLConnection* SQLConnection() const { return connection_.data(); }
    void SetSQLConnection(TSQLConnection* connection) { connection_ = connection; }
    QString CommandText() const { return commandText_; }
    // Re-reads the parameters from the text, keeping the values of those that remain; raises
    // on an open dataset.
    void SetCommandText(const QString& text);
    TParams Params;
    // A master's data source: its current row's fields fill the params of the same names, and the
    // set is read again whenever those values change.
    TDataSource* DataSource() const { return masterLink_->DataSource(); }
    void SetDataSource(TDataSource* source);
    bool ParamCheck = true;
    bool GetMetadata = false;  // accepted; metadata is never read
    int MaxBlobSize = -1;      // accepted; blobs are read whole

    // Runs the text as a statement without opening the dataset; execDirect sends it without
    // parameters. Returns the rows affected; failures raise ESQLError.
    int ExecSQL(bool execDirect = false);

    // Parameter names in the order of first occurrence (outside quotes and comments).
    static QStringList ParseParamNames(const QString& sql);

    bool CanModify() const override { return false; }
    TParams* PSGetParams() override { return &Params; }
    QString PSGetCommandText() const override { return commandText_; }
    void PSSetCommandText(const QString& text) override { SetCommandText(text); }
    int PSExecuteStatement(const QString& sql, const TParams& params) override;
    int PSExecuteStatement(const QString& sql, const TParams& params, TParamValues values) override;
    int PSExecuteStatement(const QString& sql, const TParams& params, TDataPacket& resultSet) override;
    void PSExecute() override { ExecSQL(); }
    bool PSInTransaction() const override;
    void PSStartTransaction() override;
    void PSEndTransaction(bool commit) override;
    void PSStartSavepoint() override;
    void PSEndSavepoint(bool keep) override;
    std::vector<QStringList> PSUniqueKeys(const QString& table) override;

protected:
    void InternalOpen() override;

private:
    static QStringList ScanParamNames(const QString& sql);
    TSQLConnection& Connection() const;
    TDataPacket ReadPacket(const QString& sql, const TParams& params);
    static std::vector<TPacketField> PacketFields(const TSQLCursor& cursor);

    QStringList MasterParamNames() const;
    void FollowMaster();

    QPointer<TSQLConnection> connection_;
    std::unique_ptr<TMasterDataLink> masterLink_;
    QString commandText_;
    // The columns last read and the packet fields made of them, again for the same columns.
    std::vector<TSQLColumnInfo> readColumns_;
    std::shared_ptr<const void> readColumnsKey_;
    TPacketFields readFields_;
};
