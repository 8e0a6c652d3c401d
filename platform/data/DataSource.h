#pragma once
// The link between a dataset and what shows or edits it: state and data changes are passed on
// to the data source's handlers and its data links (the data-aware controls build on TDataLink).
// Works without any window: code reads the current row through a data source too.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "platform/data/DataSet.h"

class TDataSource;

class TDataLink {
public:
    virtual ~TDataLink();
    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const;

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() {}
    // A posted new row joined the view as the current row, the others as they were.
    virtual void RecordInserted() { DataSetChanged(); }
    virtual void DataSetScrolled() {}
    virtual void RecordChanged(TField*) {}
    virtual void UpdateData() {}

private:
    TDataSource* source_ = nullptr;
};

// The link of a detail dataset to its master's data source: told whenever the master opens,
// closes, moves or changes, so that the detail follows the master's current row.
class TMasterDataLink : public TDataLink {
public:
    explicit TMasterDataLink(std::function<void()> onMasterChange)
        : onMasterChange_(std::move(onMasterChange)) {}
    // The values of the master's current row for these fields; nulls without a current row.
    QVariantList Values(const QStringList& fieldNames) const;

protected:
    void ActiveChanged() override { onMasterChange_(); }
    void DataSetChanged() override { onMasterChange_(); }
    void DataSetScrolled() override { onMasterChange_(); }

private:
    std::function<void()> onMasterChange_;
};

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    TDataSetState State() const { return dataSet_ ? dataSet_->State() : dsInactive; }
    // A disabled source tells nothing but its state. Set through here, as the data handler is:
    // the dataset counts the sources that show its values to pass each write by when none does.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    void SetOnDataChange(std::function<void(TDataSource&, TField*)> handler);  // null field: row or dataset changed

    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    // Whether telling it the event does anything: a state change is always noted.
    bool Listens(TDataEvent event) const {
        if (!enabled_) {
            return false;
        }
        if (event == deUpdateState) {
            return true;
        }
        return !links_.empty() || (event == deUpdateRecord ? bool(OnUpdateData) : bool(onDataChange_));
    }
    // Brings the dataset's count of sources that show its values up to date with this one.
    void CountListening();
    void DataEvent(TDataEvent event, TField* field);
    void Unlink();  // leaves the dataset without telling anyone

    TDataSet* dataSet_ = nullptr;
    TDataSetState lastState_ = dsInactive;
    std::vector<TDataLink*> links_;
    std::function<void(TDataSource&, TField*)> onDataChange_;
    bool enabled_ = true;
    bool countedListening_ = false;  // counted in dataSet_'s sources that show its values
};
