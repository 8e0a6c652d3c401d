#pragma once
// The dataset core: fields over a store of rows, states, navigation over a filtered and sorted
// view, editing with its events, Locate/Lookup, and the hooks a provider runs a server dataset
// through. Subclasses fill the store when they open (TClientDataSet from packets, TSQLDataSet
// from a cursor).

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/data/DataPacket.h"
#include "platform/data/DataSetErrors.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/Params.h"

class TDataSource;
class TFilterExpression;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
using enum TDataSetState;

using TLocateOptions = unsigned;
constexpr TLocateOptions loCaseInsensitive = 1;
constexpr TLocateOptions loPartialKey = 2;

using TFilterOptions = unsigned;
constexpr TFilterOptions foCaseInsensitive = 1;
constexpr TFilterOptions foNoPartialCompare = 2;  // a text ending in "*" is compared as it stands

enum class TDataAction { daFail, daAbort, daRetry };
using enum TDataAction;

// What a dataset tells its data sources.
enum class TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    // A posted new row took its place in the view as the current row, and nothing else changed
    // since the controls were last told: they may add that one row instead of reading them all.
    deRecordInserted,
    deDataSetScroll,
    deUpdateRecord,
    deUpdateState
};
using enum TDataEvent;

// A row's place, kept while the dataset stays open whatever moves, orders or filters it.
struct TBookmark {
    quint64 Generation = 0;  // the dataset's store the row belongs to
    qint64 Id = 0;
    bool IsNull() const { return Id == 0; }
    bool operator==(const TBookmark&) const = default;
};

class TDataSet : public QObject {
    Q_OBJECT
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
    using TDataSetErrorEvent = std::function<void(TDataSet&, EDatabaseError&, TDataAction&)>;

    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool value);
    void Open();
    void Close();
    virtual void Refresh();

    // Navigation over the visible rows (filter and order applied). RecNo is 1-based, -1 when empty.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const;
    void SetRecNo(int value);
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }

    // Bookmarks: the current row (null when there is none), and the way back to it. A row that
    // was deleted, filtered out or read again by a close or refresh is not valid any more, and
    // going to it raises "Record not found".
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;
    void FreeBookmark(TBookmark& bookmark) const { bookmark = TBookmark(); }
    // The order of two rows in the view: negative, 0 or positive; a null or lost bookmark first.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // Fields: created from FieldDefs on open unless fields were added before (persistent fields,
    // which must all be found in the opened data).
    TFieldDefs FieldDefs;
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const {
        if (static_cast<size_t>(index) >= fields_.size()) {
            FieldIndexError(index);
        }
        return *fields_[static_cast<size_t>(index)];
    }
    TField& FieldByName(const QString& name) const;  // raises "Field 'X' not found"
    // Which list of fields the set holds: a number no other list of any set had, new whenever
    // fields are made, added, cleared or given up; fields taken up again bring theirs back. A
    // field found in the list stays the one for its name while the number holds.
    quint64 FieldListStamp() const { return fieldListStamp_; }
    TField* FindField(const QString& name) const;
    TField& AddField(const QString& fieldName, TFieldType dataType, TFieldKind kind = fkData, int size = 0);
    void ClearFields();  // only while closed

    // Editing. Post and Cancel outside edit or insert do nothing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const QVariantList& values);
    void CheckBrowseMode();  // posts a modified row, cancels an untouched one
    bool Modified() const { return modified_; }
    // False only when the pending edit surely leaves the data field as its OldValue: not assigned
    // since Edit, on a row with no earlier change waiting in the log. An audit of a wide row
    // compares just the fields this lets through.
    bool MayHaveChanged(const TField& field) const;
    virtual bool CanModify() const { return !ReadOnly; }
    bool ReadOnly = false;
    // String values lose their trailing blanks unless set.
    bool DisableStringTrim = false;

    // Search over the visible rows; keyValues is one value, or a QVariantList for several fields.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    // The result field(s) of the first matching row, without moving; null when none matches.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    QString Filter() const { return filter_; }
    void SetFilter(const QString& text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool value);
    TFilterOptions FilterOptions = 0;
    QString IndexFieldNames() const { return indexFieldNames_; }
    virtual void SetIndexFieldNames(const QString& names);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    std::function<void(TDataSet&, bool& accept)> OnFilterRecord;  // set before switching Filtered on
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

    // What a provider runs a server dataset through; the default raises "not supported".
    virtual TParams* PSGetParams();
    virtual QString PSGetCommandText() const;
    virtual void PSSetCommandText(const QString& text);
    virtual QString PSGetTableName() const;  // first table of the FROM clause
    virtual int PSExecuteStatement(const QString& sql, const TParams& params);  // rows affected
    // The same with the params' values taken from values, by position; by default through a copy.
    virtual int PSExecuteStatement(const QString& sql, const TParams& params, TParamValues values);
    // Runs a query; its rows come back in resultSet. Returns the number of rows.
    virtual int PSExecuteStatement(const QString& sql, const TParams& params, TDataPacket& resultSet);
    virtual void PSExecute();
    virtual bool PSInTransaction() const;
    virtual void PSStartTransaction();
    virtual void PSEndTransaction(bool commit);
    // A mark inside the open transaction; ending it keeps or undoes what ran since.
    virtual void PSStartSavepoint();
    virtual void PSEndSavepoint(bool keep);
    // The column sets of the table's unique keys, as far as the database tells them; none here.
    virtual std::vector<QStringList> PSUniqueKeys(const QString& table);

    // The stored rows as a packet (the data fields with their provider flags); changedOnly keeps
    // the rows of the change log, in its order.
    TDataPacket MakePacket(bool changedOnly) const;

    static QStringList SplitFieldNames(const QString& names);  // ";"-separated, trimmed

protected:
    struct TRecord : TDataRow {
        QVariantList Calc;  // calculated and looked-up fields
    };

    // Fill FieldDefs and the store (LoadPacketRows); raise to refuse the open.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    virtual void InternalRefresh();
    // Raises EDatabaseError("Key violation.") when rec breaks a unique key.
    virtual void CheckUniqueKeys(const TRecord& rec, const TRecord* replacing) const;
    // Told after each post (previous: the row before an edit), so that key caches can follow.
    virtual void RecordPosted(const TRecord& rec, const TRecord* previous);
    // Told after a post or delete changed the rows.
    virtual void RowsChanged() {}
    // Every other change to the store's rows or values bumps the version.
    void TouchStore() {
        ++storeVersion_;
        insertTold_ = false;
    }
    quint64 StoreVersion() const { return storeVersion_; }

    void CheckActive() const;
    void CheckInactive() const;
    // Defs from the packet's fields, rows with their statuses; applyFlags gives the packet's
    // provider flags to every field (client side), else only to fields made from the defs.
    void LoadPacket(const TDataPacket& packet, bool applyFlags = true);
    void ResetStore();
    void RemoveStoredRecord(TRecord* rec);  // out of the store and the view
    void ResyncView(const TRecord* keep);
    void DataEvent(TDataEvent event, TField* field = nullptr);
    std::vector<std::unique_ptr<TRecord>>& Store() { return store_; }
    const std::vector<std::unique_ptr<TRecord>>& Store() const { return store_; }
    TRecord* CurrentRecord() const;
    const std::vector<TRecord*>& View() const { return view_; }
    QVariant RecordValue(const TRecord& rec, const TField& field) const;
    std::vector<TField*> ResolveFields(const QString& names) const;
    void CalculateFields(TRecord& rec);
    void RecalculateAll();
    qint64 NextLogOrder() { return nextLogOrder_++; }

    bool logChanges_ = true;
    bool showDeleted_ = false;  // delta views list the deleted rows too

    // A refused row being reconciled: fields read it, OldValue/NewValue/CurValue come from it.
    struct TReconcileRow {
        TRecord row;  // new values (old ones for a delete)
        QVariantList oldValues;
        std::vector<bool> newAssigned;
        QVariantList curValues;  // the database's row, where it differs from the old values
        std::vector<bool> curAssigned;
        TUpdateKind kind = ukModify;
    };
    TReconcileRow* reconcile_ = nullptr;

private:
    friend class TField;
    friend class TDataSetField;
    friend class TDataSource;

    QVariant GetFieldValue(const TField& field) const;
    // The field's value in the active row itself, for a read that takes no copy; null without one.
    const QVariant& FieldCell(const TField& field) const;
    void SetFieldValue(TField& field, const QVariant& value);
    // A value already in the field's stored form (typed writes): the same checks and events as
    // SetFieldValue without turning the value over again.
    void SetStoredValue(TField& field, QVariant&& value);
    void SetStoredValue(TField& field, double value);
    void SetStoredValue(TField& field, qint64 value);
    template <typename T>
    void SetStoredNumber(TField& field, T value);
    // A text for a field of a text type, as it comes from the writer (not yet trimmed or cut).
    void SetStoredText(TField& field, const QString& text);
    // The cell of the common write, a data field of the row being edited without a check of its
    // own, reached without the general way's calls; null for any other write, which goes that way
    // and raises where it must or keeps the previous value of a validated write.
    QVariant* PlainCell(const TField& field);
    // A number written in place by the field itself, when the write has nothing to check or tell
    // and the row holds its own values already; false when it must go the general way.
    template <typename T>
    bool WritePlainNumber(TField& field, T value);
    // The cell of the row being edited a field writes; raises when the field cannot be written.
    QVariant& WritableCell(TField& field);
    [[noreturn]] void CellError(const TField& field) const;  // why the field's cell cannot be written
    void StoreInCell(TField& field, QVariant& cell, QVariant&& value);
    // What follows a value stored in the edited row: the row marked changed, its calculated
    // fields, the field's OnChange and the sources that show it.
    void Stored(TField& field);
    void StoredPlain(TField& field);
    [[noreturn]] static void FieldIndexError(int index);
    QVariant GetOldValue(const TField& field) const;
    std::optional<QVariant> GetNewValue(const TField& field) const;
    std::optional<QVariant> GetCurValue(const TField& field) const;
    void SetNewValue(TField& field, const QVariant& value);
    TRecord* ActiveRecord() const;

    void BindFields();
    // The packet field descriptions of the data fields, made again only when a field changed.
    const TPacketFields& PacketFields() const;
    void DescribePacketFields() const;
    // Whether the descriptions kept by the last PacketFields still hold: the same definitions and
    // the same fields, none of them set differently since.
    bool PacketFieldsHold() const {
        return describedDefs_ == FieldDefs.Stamp() && describedFieldsStamp_ == fieldsStamp_ &&
               describedCount_ == fields_.size();
    }
    bool TakeSpareFields();
    // The fields a sort, a range or a filter reads, found again after the fields are bound.
    void BindViewFields();
    void FreeDefaultFields();
    void BuildNameIndex() const;
    void ScrollTo(int index);
    int ViewIndexOf(const TBookmark& bookmark) const;
    void SetState(TDataSetState state);
    void BeginInsertAppend(bool append);
    void InternalPost();
    void InternalDelete();
    template <typename F>
    void RunChecked(F&& op, const TDataSetErrorEvent& onError);
    bool Passes(TRecord& rec);
    // A searched value, taken to the field's form when a row is first compared with it.
    struct TSearchKey;
    bool Matches(const TRecord& rec, const std::vector<TField*>& fields, std::vector<TSearchKey>& keys,
                 TLocateOptions options) const;
    QVariantList KeyValueList(const QVariant& keyValues, int count) const;
    int FindRow(const std::vector<TField*>& fields, const QVariantList& values, TLocateOptions options) const;
    // The row's value itself, without a copy; null for a slot the row lacks.
    const QVariant& RecordCell(const TRecord& rec, const TField& field) const;
    void PlaceInView(TRecord* rec, bool isNew);
    bool LessInOrder(const TRecord* a, const TRecord* b) const;
    void CheckRequired() const;
    void Fire(const TDataSetNotifyEvent& event) {
        if (event) {
            event(*this);
        }
    }

    TDataSetState state_ = dsInactive;
    // Whether the state lets a write take the plain way: edit or insert, and no calculated fields
    // to work out after it. Set with the state, so a write asks one flag for both.
    bool plainWrites_ = false;
    std::vector<std::unique_ptr<TField>> fields_;
    // FindField's table over the names as SameText sees them (open addressing, field index + 1,
    // 0 free); empty until the next look-up after the fields change.
    mutable std::vector<int> nameIndex_;
    // The default fields of the last close and their name table, taken up again by an open that
    // reads the same columns; never seen from outside.
    std::vector<std::unique_ptr<TField>> spareFields_;
    std::vector<int> spareNameIndex_;
    QString fieldsOwner_;     // the name the default fields' names were made from
    quint64 fieldsDefs_ = 0;  // the definitions' stamp the default fields were last bound to
    std::vector<TDataSetField*> nestedFields_;
    mutable TPacketFields packetFields_;
    // The descriptions the definitions were last loaded from, and the definitions' stamp then.
    TPacketFields loadedFields_;
    quint64 loadedDefs_ = 0;
    // What packetFields_ was made from: the definitions' stamp, the fields' stamp and their count.
    mutable quint64 describedDefs_ = 0;
    mutable quint64 describedFieldsStamp_ = 0;
    mutable size_t describedCount_ = 0;
    // Bumped whenever the fields are made, given up or set differently (a field's described
    // settings bump it themselves); the spare fields taken up again keep it.
    quint64 fieldsStamp_ = 1;
    quint64 fieldListStamp_;
    quint64 spareListStamp_ = 0;  // of the spare fields
    void NewFieldList();
    // The data fields a post needs a value in, for the fields' stamp and count they were found at.
    mutable std::vector<const TField*> requiredFields_;
    mutable quint64 requiredStamp_ = 0;
    mutable size_t requiredCount_ = 0;
    bool defaultFields_ = false;
    bool flagsFromPacket_ = false;
    int calcCount_ = 0;
    bool hasCalc_ = false;

    std::vector<std::unique_ptr<TRecord>> store_;
    std::vector<TRecord*> view_;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    qint64 nextId_ = 1;
    qint64 nextLogOrder_ = 1;
    quint64 storeVersion_ = 0;
    quint64 generation_ = 1;

    std::unique_ptr<TRecord> editBuffer_;
    TRecord* editTarget_ = nullptr;    // the stored row being edited
    TRecord* insertBefore_ = nullptr;  // where an inserted row goes (null: at the end)
    bool modified_ = false;
    TRecord* overrideRecord_ = nullptr;  // row read while calculating or filtering

    QString filter_;
    bool filtered_ = false;
    std::unique_ptr<TFilterExpression> filterExpr_;
    QString indexFieldNames_;
    std::vector<TField*> sortFields_;

    // The table of the last command text a provider asked about: every row it applies asks again.
    mutable QString tableCommandText_;
    mutable QString tableName_;

    int disableCount_ = 0;
    bool stateChangedWhileDisabled_ = false;
    // The insert under way began with the controls told of every row, and no change came since.
    bool insertTold_ = false;
    std::vector<TDataSource*> dataSources_;
    int dataListeners_ = 0;  // of the sources, those that show the values (a link or a data handler)

protected:
    // Sorting by fields other than IndexFieldNames (the current index of a client dataset).
    void SetSortFieldNames(const QString& names);
    QString sortFieldNames_;

    // A range: only the rows whose fields hold these values are seen (none when a value is
    // null), and a new row starts with them. Empty names: every row.
    void SetRange(const QString& fieldNames, const QVariantList& values);
    bool InRange(const TRecord& rec) const;
    QString rangeFieldNames_;
    QVariantList rangeValues_;

private:
    std::vector<TField*> rangeFields_;
};

// Inline in the field's typed writes: hundreds of numbers an invoice each take a few loads.
template <typename T>
[[gnu::always_inline]] inline bool TDataSet::WritePlainNumber(TField& field, T value) {
    TRecord* const buffer = editBuffer_.get();
    if (!plainWrites_ || !buffer || reconcile_ || dataListeners_ > 0 || field.kind_ != fkData || field.ReadOnly ||
        field.OnValidate || field.OnChange) {
        return false;
    }
    const QVariantList& values = buffer->Values;
    const int slot = field.slot_;
    if (static_cast<quint64>(slot) >= static_cast<quint64>(values.size()) || !values.isDetached()) {
        return false;
    }
    // Only a cell that needs no destructor is written over: a number, or nothing.
    QVariant::Private& d = const_cast<QVariant&>(values.constData()[slot]).data_ptr();
    if (d.is_shared || (d.packedType != 0 && d.typeInterface()->dtor)) {
        return false;
    }
    d = QVariant::Private(QMetaType::fromType<T>());
    d.set(value);
    modified_ = true;
    buffer->Assigned.Add(slot);
    return true;
}

// Asked of each field of a wide row by an audit: inline, as cheap as the answer.
inline bool TDataSet::MayHaveChanged(const TField& field) const {
    if (state_ != dsEdit || reconcile_ || overrideRecord_ || !editTarget_ || !field.IsDataField() ||
        editTarget_->Status != usUnmodified) {
        return true;
    }
    return editBuffer_->Assigned.Has(field.slot_);
}
