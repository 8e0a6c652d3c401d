/*
 * Keeps rows in memory with a log of their changes, and exchanges them as packets with a provider,
 * a file or a field of another dataset. Opening loads one packet or starts empty from field
 * definitions. Changed rows carry a status; ApplyUpdates sends them as a delta, and Reconcile then
 * accepts, reverts, rebases or leaves each answered row. The index fields also serve key searches
 * and the range that ties a detail set to its master, so a change of index re-applies that range.
 * Unique indexes are checked against counted keys, cached for one store version.
 */
#include "platform/data/ClientDataSet.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/data/DataSetProvider.h"
#include "platform/data/FieldCompare.h"

namespace {
const QString kMissingProvider = QStringLiteral("Missing data provider or data packet.");
}

TClientDataSet::TClientDataSet(QObject* owner)
    : TDataSet(owner), masterLink_(std::make_unique<TMasterDataLink>([this] { FollowMaster(); })) {}

// A set bound to a file keeps it up to date even when it is destroyed open.
TClientDataSet::~TClientDataSet() {
    // A set opened on a delta is left out, because saving it would replace the file's rows with a
    // list of changes.
    if (Active() && !FileName.isEmpty() && !showDeleted_) {
        // An exception leaving a destructor would end the program, so a failed save is only
        // logged.
        try {
            MakePacket(false).SaveToFile(FileName);
        } catch (const Exception& e) {
            qWarning("Could not save %s: %s", qUtf8Printable(FileName), e.what());
        }
    }
}

void TClientDataSet::SetProvider(TDataSetProvider* provider) {
    provider_ = provider;
}

TDataSetProvider* TClientDataSet::Provider() const {
    return provider_.data();
}

void TClientDataSet::FetchParams() {
    if (!provider_) {
        throw EDatabaseError(kMissingProvider);
    }
    // The whole parameter list is replaced, so values assigned earlier have to be set again after
    // this call.
    Params = provider_->GetParams();
}

void TClientDataSet::Execute() {
    if (!provider_) {
        throw EDatabaseError(kMissingProvider);
    }
    provider_->Execute(Params, CommandText);
}

// ---- opening ----

TDataPacket TClientDataSet::RequestPacket() {
    if (!provider_) {
        throw EDatabaseError(kMissingProvider);
    }
    return provider_->GetRecords(Params, CommandText);
}

void TClientDataSet::InternalOpen() {
    // The sources are tried in a fixed order: a packet handed over by SetData, an empty creation,
    // the provider, then the file. With a provider set, the file is written on close but not read
    // here.
    if (pendingPacket_) {
        // The packet is moved out before loading, so it is used once even if LoadPacket throws,
        // and the next Open turns to the usual sources.
        const std::unique_ptr<TDataPacket> packet = std::move(pendingPacket_);
        LoadPacket(*packet);
    } else if (creating_) {
        // Definitions given by the caller win. Only without them is the structure taken from the
        // fields, leaving out those that are not data fields.
        if (FieldDefs.Count() == 0) {
            for (int i = 0; i < FieldCount(); ++i) {
                const TField& f = Fields(i);
                if (f.IsDataField()) {
                    FieldDefs.Add(f.FieldName(), f.DataType(), f.Size, f.Required).Precision = f.Precision;
                }
            }
        }
    } else if (provider_) {
        LoadPacket(RequestPacket());
    } else if (!FileName.isEmpty() && QFile::exists(FileName)) {
        LoadPacket(TDataPacket::LoadFromFile(FileName));
    } else {
        throw EDatabaseError(kMissingProvider);
    }
    // A name without a definition leaves the set unsorted instead of failing the open, unlike
    // SetIndexName, which throws.
    if (!indexName_.isEmpty()) {
        const TIndexDef* def = IndexDefs.Find(indexName_);
        sortFieldNames_ = def ? def->Fields : QString();
    }
    // This must follow the index lookup, since MasterRangeFields takes the detail fields from
    // sortFieldNames_.
    if (masterLink_->DataSource()) {
        SetRange(MasterRangeFields(), masterLink_->Values(SplitFieldNames(masterFields_)));
    }
}

void TClientDataSet::InternalClose() {
    if (!FileName.isEmpty() && !showDeleted_) {
        MakePacket(false).SaveToFile(FileName);
    }
    // Cleared after the save test above, so a delta view leaves the file alone and the next open
    // is an ordinary one.
    showDeleted_ = false;
}

void TClientDataSet::InternalRefresh() {
    // Reloading replaces the whole store, which would silently drop changes not yet applied.
    if (ChangeCount() > 0) {
        throw EDatabaseError(QStringLiteral("Must apply updates before refreshing data."));
    }
    // The new rows are fetched before the store is reset, so a failing request leaves the present
    // rows in place.
    TDataPacket packet = RequestPacket();
    ResetStore();
    LoadPacket(packet);
}

void TClientDataSet::CreateDataSet() {
    Close();
    // Tells InternalOpen to start without rows. It is cleared on success and on failure, otherwise
    // a later Open would create an empty set again instead of loading.
    creating_ = true;
    try {
        Open();
    } catch (...) {
        creating_ = false;
        throw;
    }
    creating_ = false;
}

void TClientDataSet::SetData(const TDataPacket& packet) {
    Close();
    // A null packet just leaves the set closed.
    if (packet.IsNull()) {
        return;
    }
    pendingPacket_ = std::make_unique<TDataPacket>(packet);
    try {
        Open();
    } catch (...) {
        // If Open fails before InternalOpen takes the packet, it must not stay behind for a later,
        // unrelated Open.
        pendingPacket_.reset();
        throw;
    }
}

void TClientDataSet::OpenDelta(const TDataPacket& delta) {
    Close();
    // Set after Close, because InternalClose resets this flag.
    showDeleted_ = true;
    try {
        SetData(delta);
    } catch (...) {
        showDeleted_ = false;
        throw;
    }
}

void TClientDataSet::EmptyDataSet() {
    CheckActive();
    Cancel();
    TouchStore();
    // Rows vanish without being logged as deleted. ChangeCount is 0 afterwards, and ApplyUpdates
    // has nothing to send.
    Store().clear();
    ResyncView(nullptr);
    RowsChanged();
    First();
}

// ---- change log ----

TDataPacket TClientDataSet::Data() const {
    return Active() ? MakePacket(false) : TDataPacket();
}

TDataPacket TClientDataSet::Delta() const {
    return Active() ? MakePacket(true) : TDataPacket();
}

int TClientDataSet::ChangeCount() const {
    // Counts rows, not edits: a row changed three times counts once, and a deleted row counts for
    // as long as it stays in the store.
    return static_cast<int>(std::count_if(Store().begin(), Store().end(),
                                          [](const auto& r) { return r->Status != usUnmodified; }));
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
    // A row still being inserted reports usInserted from the dataset's state, whatever record is
    // current.
    if (State() == dsInsert) {
        return usInserted;
    }
    const TRecord* rec = CurrentRecord();
    return rec ? rec->Status : usUnmodified;
}

TDataSet::TRecord* TClientDataSet::FindById(qint64 id) const {
    // A linear search over the store, deleted rows included. Callers keep ids across operations
    // that may free records, and use 0 when there was no current row.
    for (const auto& r : Store()) {
        if (r->Id == id) {
            return r.get();
        }
    }
    return nullptr;
}

void TClientDataSet::RemoveRecord(TRecord* rec) {
    RemoveStoredRecord(rec);
}

// The row's logged change is undone.
void TClientDataSet::Revert(TRecord* rec) {
    TouchStore();
    // Undoing an insertion removes the row itself, so the caller must not use rec afterwards.
    if (rec->Status == usInserted) {
        RemoveRecord(rec);
        return;
    }
    // An empty Original means no earlier values were saved, so Values already hold the base.
    if (rec->Status != usUnmodified && !rec->Original.isEmpty()) {
        rec->Values = rec->Original;
    }
    rec->Status = usUnmodified;
    rec->Original.clear();
    rec->Assigned.Forget();
    rec->LogOrder = 0;
    CalculateFields(*rec);
}

// The row's logged change becomes its base.
void TClientDataSet::Accept(TRecord* rec) {
    // Accepting a deletion makes it final: the record leaves the store and rec must not be used
    // again.
    if (rec->Status == usDeleted) {
        RemoveRecord(rec);
        return;
    }
    rec->Status = usUnmodified;
    rec->Original.clear();
    rec->Assigned.Forget();
    rec->LogOrder = 0;
}

void TClientDataSet::MergeChangeLog() {
    CheckActive();
    const TRecord* current = CurrentRecord();
    // Changed rows are collected first, because Accept can remove records from the store while a
    // loop over it would still be running.
    std::vector<TRecord*> changed;
    for (const auto& r : Store()) {
        if (r->Status != usUnmodified) {
            changed.push_back(r.get());
        }
    }
    for (TRecord* rec : changed) {
        Accept(rec);
    }
    ResyncView(current);
    DataEvent(deDataSetChange);
}

void TClientDataSet::CancelUpdates() {
    CheckActive();
    Cancel();
    // The id is kept rather than the pointer, since Revert frees inserted rows. If the current row
    // was one of them, FindById returns null and the view is rebuilt without it.
    const qint64 currentId = CurrentRecord() ? CurrentRecord()->Id : 0;
    std::vector<TRecord*> changed;
    for (const auto& r : Store()) {
        if (r->Status != usUnmodified) {
            changed.push_back(r.get());
        }
    }
    for (TRecord* rec : changed) {
        Revert(rec);
    }
    ResyncView(FindById(currentId));
    DataEvent(deDataSetChange);
}

int TClientDataSet::ApplyUpdates(int maxErrors) {
    CheckActive();
    CheckBrowseMode();
    // With an empty log the call succeeds even without a provider.
    if (ChangeCount() == 0) {
        return 0;
    }
    if (!provider_) {
        throw EDatabaseError(kMissingProvider);
    }
    int errorCount = 0;
    // Refused rows come back in the result and are settled by Reconcile. The number returned is
    // the provider's count, even when the handler resolves the errors.
    const TApplyResult result = provider_->ApplyUpdates(Delta(), maxErrors, errorCount);
    Reconcile(result);
    return errorCount;
}

bool TClientDataSet::Reconcile(const TApplyResult& result) {
    const qint64 currentId = CurrentRecord() ? CurrentRecord()->Id : 0;
    for (const qint64 id : result.Applied) {
        // Accepting a deleted row frees it, and an id that no longer has a row is passed over.
        if (TRecord* rec = FindById(id)) {
            Accept(rec);
        }
    }
    // Map the result's columns onto this set's columns by name; only refused rows need it.
    std::vector<int> column(result.Errors.empty() ? 0 : FieldDefs.Count(), -1);
    // A column absent from the result keeps -1 and is skipped below. For fields ID, NAME and a
    // result ordered NAME, ID, the map is {1, 0}.
    for (int i = 0; i < FieldDefs.Count() && !result.Errors.empty(); ++i) {
        for (size_t j = 0; j < result.Fields.size(); ++j) {
            if (result.Fields[j].Name.compare(std::as_const(FieldDefs)[i].Name, Qt::CaseInsensitive) == 0) {
                column[i] = static_cast<int>(j);
            }
        }
    }
    // Nullness is compared first, so a change between null and 0 counts as a difference whatever
    // the value comparison says.
    auto differs = [](const QVariant& a, const QVariant& b) {
        return a.isNull() != b.isNull() || CompareFieldValues(a, b) != 0;
    };
    for (const TUpdateError& error : result.Errors) {
        TReconcileRow rr;
        rr.kind = error.Kind;
        const int width = FieldDefs.Count();
        rr.row.Values = QVariantList(width);
        rr.oldValues = QVariantList(width);
        rr.newAssigned.assign(width, false);
        rr.curValues = QVariantList(width);
        rr.curAssigned.assign(width, false);
        std::vector<bool> curRead(width, false);
        for (int i = 0; i < width; ++i) {
            if (column[i] < 0) {
                continue;
            }
            const QVariant now = error.Row.Values.value(column[i]);
            const QVariant old = error.Row.Original.value(column[i]);
            // An insert has no old values and a delete shows its old values as the row. For a
            // modify from 5 to 7, the old value is 5, the new one 7, and newAssigned is true; if
            // the database now holds 6, curAssigned is true as well.
            rr.oldValues[i] = error.Kind == ukInsert ? QVariant() : old;
            rr.row.Values[i] = error.Kind == ukDelete ? old : now;
            rr.newAssigned[i] = error.Kind == ukInsert   ? !now.isNull()
                                : error.Kind == ukModify ? differs(now, old)
                                                         : false;
            const size_t at = static_cast<size_t>(column[i]);
            // Current values are optional per column. An unread one stays null in curValues, and
            // curRead tells it apart from a null that was really read.
            if (at < error.Current.size() && error.Current[at]) {
                curRead[i] = true;
                rr.curValues[i] = *error.Current[at];
                rr.curAssigned[i] = differs(rr.curValues[i], rr.oldValues[i]);
            }
        }
        const bool currentRead = std::find(curRead.begin(), curRead.end(), true) != curRead.end();
        // Without a handler, or if it leaves the action alone, the row keeps its change in the log
        // and goes out again with the next apply.
        TReconcileAction action = raSkip;
        if (OnReconcileError) {
            EReconcileError e(error.Message, error.Context, error.ErrorCode);
            // The handler reaches this row's values through reconcile_. It points to a local
            // variable, so it is cleared on both ways out.
            reconcile_ = &rr;
            try {
                OnReconcileError(*this, e, error.Kind, action);
            } catch (...) {
                reconcile_ = nullptr;
                throw;
            }
            reconcile_ = nullptr;
        }
        // Looked up only after the handler has run, so a row removed meanwhile is found missing
        // instead of being used through an old pointer.
        TRecord* rec = FindById(error.RowId);
        // This row and the remaining refused ones keep their changes. Rows already accepted or
        // settled before it stay as they are.
        if (action == raAbort) {
            break;
        }
        if (!rec) {
            continue;
        }
        if (action == raRefresh && currentRead) {
            // The database's row becomes the row's base, without the refused change.
            Revert(rec);
            for (int i = 0; i < width; ++i) {
                if (curRead[i]) {
                    rec->Values[i] = rr.curValues[i];
                }
            }
            CalculateFields(*rec);
        } else if (action == raMerge && currentRead) {
            // The change now stands on the database's row: applied again, it meets that row.
            TouchStore();
            // For a modify with original price 10 and stock 3, local price 12, and a database row
            // of 11 and 5, Original becomes {11, 5} and Values {12, 5}. Columns not read keep
            // their old base.
            QVariantList base = rec->Original.isEmpty() ? rec->Values : rec->Original;
            for (int i = 0; i < width; ++i) {
                if (curRead[i]) {
                    base[i] = rr.curValues[i];
                }
            }
            QVariantList merged = base;
            for (int i = 0; i < width; ++i) {
                if (rr.newAssigned[i] && error.Kind == ukModify) {
                    merged[i] = rec->Values[i];
                }
            }
            rec->Original = base;
            rec->Values = merged;
            rec->Assigned.Forget();  // its columns compared again on the next apply
            CalculateFields(*rec);
        } else if (action == raCancel || action == raRefresh) {
            // A refresh arrives here only when no current value was read, and then just falls back
            // to the original values.
            Revert(rec);
        } else if (action == raMerge) {
            Accept(rec);
        } else if (action == raCorrect && error.Kind != ukDelete) {
            TouchStore();
            // Only columns the refused change had assigned are taken over from the handler's row.
            // The status is untouched, so the corrected row is sent with the next apply.
            for (int i = 0; i < FieldDefs.Count(); ++i) {
                if (rr.newAssigned[i]) {
                    rec->Values[i] = rr.row.Values[i];
                    rec->Assigned.Add(i);
                }
            }
            CalculateFields(*rec);
        }
    }
    if (Active()) {
        // Rows only taken into their base keep their values and places: the view stands as it is.
        if (!result.Errors.empty()) {
            ResyncView(FindById(currentId));
        }
        DataEvent(deDataSetChange);
    }
    // False whenever the provider refused a row, even if the handler's action settled it.
    return result.Errors.empty();
}

// ---- master and detail ----

TDataSource* TClientDataSet::MasterSource() const {
    return masterLink_->DataSource();
}

void TClientDataSet::SetMasterSource(TDataSource* source) {
    if (source && source->DataSet() == this) {
        throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    }
    masterLink_->SetDataSource(source);
}

void TClientDataSet::SetMasterFields(const QString& names) {
    masterFields_ = names;
    // May be called on a closed set: the names are kept, and InternalOpen applies the range later.
    FollowMaster();
}

// The detail fields: the first index fields, one for each master field.
QString TClientDataSet::MasterRangeFields() const {
    const QStringList master = SplitFieldNames(masterFields_);
    const QStringList index = SplitFieldNames(sortFieldNames_);
    if (index.size() < master.size()) {
        throw EDatabaseError(QStringLiteral("Master fields and index fields do not match"));
    }
    // With master fields "ID;YEAR" and index fields "CUST;Y;NO", the result is "CUST;Y". The
    // pairing is by position, so names may differ but the order must agree.
    return index.mid(0, master.size()).join(QLatin1Char(';'));
}

void TClientDataSet::FollowMaster() {
    // Without a master or master fields the range is cleared, so rows are no longer limited to one
    // master row.
    if (!masterLink_->DataSource() || masterFields_.trimmed().isEmpty()) {
        SetRange(QString(), {});
    } else if (Active()) {
        SetRange(MasterRangeFields(), masterLink_->Values(SplitFieldNames(masterFields_)));
    }
}

// ---- nested dataset ----

void TClientDataSet::SetDataSetField(TDataSetField* field) {
    if (dataSetField_ == field) {
        return;
    }
    // The links on both sides are kept in step, so a field has one nested set and a set has one
    // field. The old field is released first, and a set already attached to the new field is
    // detached.
    if (dataSetField_) {
        dataSetField_->nested_ = nullptr;
    }
    dataSetField_ = field;
    if (field) {
        if (field->nested_ && field->nested_ != this) {
            field->nested_->dataSetField_ = nullptr;
        }
        field->nested_ = this;
        field->loadedRow_ = 0;
        // Nested rows are written back as part of the parent's field value, so they keep no change
        // log of their own.
        logChanges_ = false;
        field->Sync();
    }
}

void TClientDataSet::LoadNested(const QVariant& value) {
    // A value of another type, null included, is treated as a null packet.
    const TDataPacket packet =
        value.metaType() == QMetaType::fromType<TDataPacket>() ? value.value<TDataPacket>() : TDataPacket();
    if (!packet.IsNull()) {
        SetData(packet);
    } else if (FieldDefs.Count() > 0 || FieldCount() > 0) {
        CreateDataSet();  // no rows yet: the structure the set was given or last read
    } else {
        Close();
    }
}

void TClientDataSet::RowsChanged() {
    if (dataSetField_) {
        // The whole set of rows is packed and written to the parent field at each call, not just
        // the row that changed.
        dataSetField_->WriteBack(QVariant::fromValue(MakePacket(false)));
    }
}

// ---- indexes ----

void TClientDataSet::SetIndexName(const QString& name) {
    if (name.isEmpty()) {
        indexName_.clear();
        // Without a named index, the order falls back to the one given in IndexFieldNames.
        SetSortFieldNames(IndexFieldNames());
        FollowMaster();
        return;
    }
    const TIndexDef* def = IndexDefs.Find(name);
    // Checked before anything is assigned, so an unknown name leaves the present index in force.
    if (!def) {
        throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
    }
    SetSortFieldNames(def->Fields);
    indexName_ = def->Name;
    // The detail range is built on the leading index fields, so it has to be computed again for
    // the new index.
    FollowMaster();
}

void TClientDataSet::SetIndexFieldNames(const QString& names) {
    // Naming fields directly replaces a named index. If the name were kept, the next open would
    // sort by it again.
    indexName_.clear();
    TDataSet::SetIndexFieldNames(names);
    FollowMaster();
}

bool TClientDataSet::FindKey(const QVariantList& values) {
    const QStringList fields = SplitFieldNames(sortFieldNames_);
    // Fewer values than index fields are allowed and match the leading ones: two values on "A;B;C"
    // search by "A;B".
    if (values.isEmpty() || values.size() > fields.size()) {
        throw EDatabaseError(QStringLiteral("Key values do not match the index fields"));
    }
    return Locate(fields.mid(0, values.size()).join(QLatin1Char(';')),
                  values.size() == 1 ? values[0] : QVariant(values));
}

QString TClientDataSet::KeyOf(const TRecord& rec, const std::vector<TField*>& fields) const {
    QString key;
    for (const TField* f : fields) {
        const QVariant v = RecordValue(rec, *f);
        if (v.isNull()) {
            // A marker of its own keeps null apart from an empty string. Two nulls give the same
            // key and so count as duplicates.
            key += QLatin1Char('\x01');
        } else if (IsNumericType(f->DataType()) || IsDateTimeType(f->DataType())) {
            const double d = v.toDouble();
            // Whole numbers below 1e15 are written as integers, so 5 and 5.0 both give "5". Others
            // get 17 digits, enough to keep different doubles apart.
            key += (d == std::floor(d) && std::fabs(d) < 1e15) ? QString::number(static_cast<qint64>(d))
                                                               : QString::number(d, 'g', 17);
        } else {
            key += v.toString();
        }
        // The separator ends each part, so "AB", "C" and "A", "BC" do not run together into the
        // same key.
        key += QLatin1Char('\x1f');
    }
    return key;
}

std::vector<std::vector<TField*>> TClientDataSet::UniqueIndexFields() const {
    std::vector<std::vector<TField*>> out;
    for (int i = 0; i < IndexDefs.Count(); ++i) {
        if (IndexDefs[i].IsUnique()) {
            out.push_back(ResolveFields(IndexDefs[i].Fields));
        }
    }
    return out;
}

QString TClientDataSet::UniqueSignature() const {
    QStringList parts;
    for (int i = 0; i < IndexDefs.Count(); ++i) {
        if (IndexDefs[i].IsUnique()) {
            parts << IndexDefs[i].Fields;
        }
    }
    // Identifies the unique indexes by their fields, for example "A;B|C", so that adding, removing
    // or redefining one makes the cached counts stale.
    return parts.join(QLatin1Char('|'));
}

void TClientDataSet::EnsureKeyCache() const {
    const QString signature = UniqueSignature();
    if (keyCacheVersion_ == StoreVersion() && keyCacheSignature_ == signature) {
        return;
    }
    keyCacheSignature_ = signature;
    const auto indexes = UniqueIndexFields();
    keyCache_.assign(indexes.size(), {});
    for (size_t k = 0; k < indexes.size(); ++k) {
        for (const auto& rec : Store()) {
            // Deleted rows are still stored until accepted, but their keys are free for other rows
            // to use.
            if (rec->Status != usDeleted) {
                // Occurrences are counted rather than just noted, so duplicates already in the
                // store are handled correctly when one of them changes.
                ++keyCache_[k][KeyOf(*rec, indexes[k])];
            }
        }
    }
    keyCacheVersion_ = StoreVersion();
}

void TClientDataSet::CheckUniqueKeys(const TRecord& rec, const TRecord* replacing) const {
    const auto indexes = UniqueIndexFields();
    if (indexes.empty()) {
        return;
    }
    EnsureKeyCache();
    for (size_t k = 0; k < indexes.size(); ++k) {
        const QString key = KeyOf(rec, indexes[k]);
        int count = keyCache_[k].value(key);
        // The row being replaced is in the counts itself. Keeping its key 7 gives 1 - 1 = 0 and
        // passes, while changing to an 8 held by another row leaves 1 and throws.
        if (replacing && KeyOf(*replacing, indexes[k]) == key) {
            --count;
        }
        if (count > 0) {
            throw EDatabaseError(QStringLiteral("Key violation."));
        }
    }
}

void TClientDataSet::RecordPosted(const TRecord& rec, const TRecord* previous) {
    // The counts can be adjusted only if this post is the single store change since they were
    // built and the unique indexes are the same.
    if (keyCacheVersion_ + 1 != StoreVersion() || keyCacheSignature_ != UniqueSignature()) {
        return;  // stale already: rebuilt at the next check
    }
    const auto indexes = UniqueIndexFields();
    for (size_t k = 0; k < indexes.size(); ++k) {
        // There is no previous record for an insertion. When a key changes from 7 to 8, the count
        // of 7 drops and its entry is removed at zero, then 8 is counted.
        if (previous) {
            const QString old = KeyOf(*previous, indexes[k]);
            if (--keyCache_[k][old] <= 0) {
                keyCache_[k].remove(old);
            }
        }
        ++keyCache_[k][KeyOf(rec, indexes[k])];
    }
    // Taking over the new version spares a full recount at the next check.
    keyCacheVersion_ = StoreVersion();
}

// ---- aggregates ----

QVariant TClientDataSet::AggregateValue(const QString& expression) const {
    // Case and surrounding spaces do not matter: " sum( VALOR ) " gives the function SUM and the
    // field VALOR. Static, so the pattern is built once.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*(SUM|COUNT|MIN|MAX|AVG)\s*\(\s*([^)]*?)\s*\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(expression);
    // The form is checked before the open state, so a malformed expression throws even on a closed
    // set.
    if (!m.hasMatch()) {
        throw EDatabaseError(QStringLiteral("Invalid aggregate expression: %1").arg(expression));
    }
    const QString fn = m.captured(1).toUpper();
    const QString name = m.captured(2);
    if (!Active()) {
        return QVariant();
    }
    const TField* field = name == QLatin1String("*") ? nullptr : &FieldByName(name);
    int count = 0;
    double sum = 0;
    QVariant best;
    for (const TRecord* rec : View()) {
        // For "*" each row stands in with the value 1, so COUNT(*) counts all visible rows, while
        // COUNT of a field leaves out its nulls.
        const QVariant v = field ? RecordValue(*rec, *field) : QVariant(1);
        if (v.isNull()) {
            continue;
        }
        ++count;
        if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
            sum += v.toDouble();
        } else if ((fn == QLatin1String("MIN") && (best.isNull() || CompareFieldValues(v, best) < 0)) ||
                   (fn == QLatin1String("MAX") && (best.isNull() || CompareFieldValues(v, best) > 0))) {
            best = v;
        }
    }
    // Must come before the test for no values: COUNT over nothing is 0, while the other functions
    // give null.
    if (fn == QLatin1String("COUNT")) {
        return count;
    }
    if (count == 0) {
        return QVariant();
    }
    if (fn == QLatin1String("SUM")) {
        return sum;
    }
    if (fn == QLatin1String("AVG")) {
        // Nulls are not part of the divisor: 10, null and 20 average to 15.
        return sum / count;
    }
    return best;
}
