/*
 * Passes a dataset's state and data events on to data links and handlers, and keeps both ends of
 * each connection in step. A link registers itself in its source's list, and a source registers
 * itself in its dataset's list. TDataSet calls DataEvent, which turns one event into the matching
 * virtual call on the links and then runs the source's handler. Alongside this, CountListening
 * keeps the dataset's dataListeners_ equal to the number of sources that want field changes, so
 * whatever alters a link, handler, dataset or the enabled flag has to recount.
 */
#include "platform/data/DataSource.h"

#include <QVarLengthArray>
#include <algorithm>

// By now the derived part is gone, so the ActiveChanged that this triggers is the empty base
// version and no override runs.
TDataLink::~TDataLink() {
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source_ == source) {
        return;
    }
    // Leaving can take away the old source's last link, which may end its interest in field
    // changes, hence the recount.
    if (source_) {
        auto& links = source_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        source_->CountListening();
    }
    source_ = source;
    if (source_) {
        source_->links_.push_back(this);
        source_->CountListening();
    }
    // Comes after both lists are settled, so an override that asks for DataSet() or Active() gets
    // the new answer. It is told on detaching too.
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const {
    return source_ ? source_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    return DataSet() && DataSet()->Active();
}

QVariantList TMasterDataLink::Values(const QStringList& fieldNames) const {
    TDataSet* master = DataSet();
    // A row being inserted counts as a current row even when the dataset is still empty. Without a
    // row the list keeps its length, one null per name.
    const bool onRow = master && master->Active() && (!master->IsEmpty() || master->State() == dsInsert);
    QVariantList values;
    for (const QString& name : fieldNames) {
        values << (onRow ? master->FieldByName(name).Value() : QVariant());
    }
    return values;
}

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

// The source's own handlers may capture what is already gone when it is destroyed: none runs.
// Its links outlive it and learn that they show nothing now.
TDataSource::~TDataSource() {
    Unlink();
    const std::vector<TDataLink*> links = std::move(links_);
    links_.clear();
    // Every link is cut loose before the first one is told, so an override that looks at another
    // link finds no pointer to the dying source.
    for (TDataLink* link : links) {
        link->source_ = nullptr;
    }
    for (TDataLink* link : links) {
        link->ActiveChanged();
    }
}

void TDataSource::Unlink() {
    if (dataSet_) {
        if (countedListening_) {
            --dataSet_->dataListeners_;
            countedListening_ = false;
        }
        auto& sources = dataSet_->dataSources_;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
        dataSet_ = nullptr;
    }
}

// Takes over the new dataset's state at once, so the next deUpdateState is compared with that
// dataset and not with the one left behind. The links are copied first because ActiveChanged may
// attach or detach links.
void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet) {
        return;
    }
    Unlink();
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->dataSources_.push_back(this);
        CountListening();
    }
    lastState_ = State();
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        link->ActiveChanged();
    }
    if (OnStateChange) {
        OnStateChange(*this);
    }
}

void TDataSource::SetEnabled(bool value) {
    enabled_ = value;
    CountListening();
}

void TDataSource::SetOnDataChange(std::function<void(TDataSource&, TField*)> handler) {
    onDataChange_ = std::move(handler);
    CountListening();
}

// Changes the count only when this source's answer flips: a first link on an enabled source adds
// 1, a second adds nothing. Without a dataset the answer is false and Unlink has already cleared
// the flag, so dataSet_ is not dereferenced.
void TDataSource::CountListening() {
    const bool listening = dataSet_ && Listens(deFieldChange);
    if (listening != countedListening_) {
        countedListening_ = listening;
        dataSet_->dataListeners_ += listening ? 1 : -1;
    }
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
    if (!enabled_) {
        return;
    }
    const QVarLengthArray<TDataLink*, 8> links(links_.begin(), links_.end());
    switch (event) {
        case deUpdateState: {
            const TDataSetState previous = lastState_;
            lastState_ = State();
            // Opening or closing outranks editing: going from dsEdit straight to dsInactive makes
            // both flags true, yet links hear only ActiveChanged. From dsEdit to dsInsert neither
            // is true, so links hear nothing while OnStateChange still runs.
            const bool activeChanged = (previous == dsInactive) != (lastState_ == dsInactive);
            const bool editingChanged = (previous == dsEdit || previous == dsInsert) !=
                                        (lastState_ == dsEdit || lastState_ == dsInsert);
            for (TDataLink* link : links) {
                if (activeChanged) {
                    link->ActiveChanged();
                } else if (editingChanged) {
                    link->EditingChanged();
                }
            }
            if (OnStateChange) {
                OnStateChange(*this);
            }
            break;
        }
        case deUpdateRecord:
            for (TDataLink* link : links) {
                link->UpdateData();
            }
            if (OnUpdateData) {
                OnUpdateData(*this);
            }
            break;
        // TMasterDataLink does not override RecordChanged, so these events leave a detail dataset
        // alone; the group below does reach its callback.
        case deFieldChange:
        case deRecordChange:
            for (TDataLink* link : links) {
                link->RecordChanged(field);
            }
            if (onDataChange_) {
                onDataChange_(*this, field);
            }
            break;
        case deDataSetChange:
        case deRecordInserted:
        case deDataSetScroll:
            for (TDataLink* link : links) {
                if (event == deDataSetScroll) {
                    link->DataSetScrolled();
                } else if (event == deRecordInserted) {
                    link->RecordInserted();
                } else {
                    link->DataSetChanged();
                }
            }
            if (onDataChange_) {
                onDataChange_(*this, nullptr);
            }
            break;
    }
}
