#pragma once
// The client dataset: an in-memory table with a change log. It is filled from a provider (its
// query with Params and CommandText), from a data packet (Data), from a file (FileName) or
// created empty from FieldDefs; its changes go back through the provider with ApplyUpdates,
// and refused rows come back to OnReconcileError.

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/data/Aggregates.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/IndexDefs.h"

class TDataSetProvider;

enum class TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };
using enum TReconcileAction;

class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    using TReconcileErrorEvent =
        std::function<void(TClientDataSet&, EReconcileError&, TUpdateKind, TReconcileAction&)>;

    explicit TClientDataSet(QObject* owner = nullptr);
    ~TClientDataSet() override;

    // The provider this set reads from and applies to; ProviderName is the name it was found by.
    QString ProviderName;
    void SetProvider(TDataSetProvider* provider);
    TDataSetProvider* Provider() const;
    QString CommandText;
    TParams Params;
    void FetchParams();      // Params become the provider's dataset parameters
    void Execute();          // runs CommandText with Params through the provider
    int PacketRecords = -1;  // every row is fetched at once
    QString FileName;        // loaded on open when it exists, written on close

    // Data packets and the change log.
    TDataPacket Data() const;
    void SetData(const TDataPacket& packet);  // replaces the rows and opens the set
    TDataPacket Delta() const;
    int ChangeCount() const;
    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool value) { logChanges_ = value; }
    TUpdateStatus UpdateStatus() const;
    void MergeChangeLog();
    void CancelUpdates();
    // Posts a pending edit, applies the change log through the provider and reconciles;
    // maxErrors -1 has no limit. Returns the number of refused rows.
    int ApplyUpdates(int maxErrors);
    // Merges the applied rows and hands each refused one to OnReconcileError (the proposed
    // action is raSkip, which keeps the row in the change log). True without errors.
    bool Reconcile(const TApplyResult& result);
    TReconcileErrorEvent OnReconcileError;

    void CreateDataSet();
    void EmptyDataSet();
    // Opens over a delta packet, listing its deleted rows too (for provider events).
    void OpenDelta(const TDataPacket& delta);

    // Master and detail: only the rows whose first index fields (IndexFieldNames or the index of
    // IndexName) hold the values of MasterFields in the master's current row are seen, and a new
    // row takes those values. The set follows the master as it moves.
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    QString MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString& names);

    // The field of a master dataset whose rows this set shows (nested dataset); its changes
    // go back into that field, so the set keeps no change log of its own.
    TDataSetField* DataSetField() const { return dataSetField_; }
    void SetDataSetField(TDataSetField* field);

    TIndexDefs IndexDefs;
    QString IndexName() const { return indexName_; }
    void SetIndexName(const QString& name);
    void SetIndexFieldNames(const QString& names) override;
    bool FindKey(const QVariantList& values);  // exact match on the current index's fields

    TAggregates Aggregates{*this};
    bool AggregatesActive = false;
    QVariant AggregateValue(const QString& expression) const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void CheckUniqueKeys(const TRecord& rec, const TRecord* replacing) const override;
    void RecordPosted(const TRecord& rec, const TRecord* previous) override;
    void RowsChanged() override;

private:
    TRecord* FindById(qint64 id) const;
    void RemoveRecord(TRecord* rec);
    void Revert(TRecord* rec);
    void Accept(TRecord* rec);
    TDataPacket RequestPacket();
    QString KeyOf(const TRecord& rec, const std::vector<TField*>& fields) const;
    std::vector<std::vector<TField*>> UniqueIndexFields() const;
    QString UniqueSignature() const;
    void EnsureKeyCache() const;

    void FollowMaster();
    QString MasterRangeFields() const;
    friend class TDataSetField;
    void LoadNested(const QVariant& value);

    QPointer<TDataSetProvider> provider_;
    std::unique_ptr<TMasterDataLink> masterLink_;
    QString masterFields_;
    TDataSetField* dataSetField_ = nullptr;
    std::unique_ptr<TDataPacket> pendingPacket_;
    bool creating_ = false;
    QString indexName_;
    // Key counts per unique index, valid for one store version: posts update it in place.
    mutable quint64 keyCacheVersion_ = ~quint64(0);
    mutable std::vector<QHash<QString, int>> keyCache_;
    mutable QString keyCacheSignature_;
};
