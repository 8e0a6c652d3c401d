/*
 * Keeps a dataset's rows in memory and moves one cursor over them. store_ owns the records; view_
 * points at those that pass the range and the filter, in sort order, and cur_ is an index into
 * view_. Opening loads the store, binds each field to a slot in the rows' value lists, calculates,
 * and then builds the view. An edit works on a copy in editBuffer_, which Post moves into the
 * store, noting the change when logging is on. Moves and changes go out through DataEvent to
 * nested fields and data sources.
 */
#include "platform/data/DataSet.h"

#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/data/DataSource.h"
#include "platform/data/FieldCompare.h"
#include "platform/data/FilterExpression.h"
#include "platform/data/NameIndex.h"
#include "platform/text/TextUtils.h"

namespace {

[[noreturn]] void Fail(const QString& message) {
    throw EDatabaseError(message);
}

// Position of the first table name after the top-level FROM, outside quotes and parentheses.
QString FirstFromTable(const QString& sql) {
    int depth = 0;
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Jumps to the closing quote. A doubled quote inside a text reads as two texts side by
        // side, which skips the same characters, and an unclosed one ends the scan.
        if (c == QLatin1Char('\'')) {
            const int close = sql.indexOf(QLatin1Char('\''), i + 1);
            i = close < 0 ? n : close;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (c == QLatin1Char('f') || c == QLatin1Char('F')) &&
                   sql.mid(i, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0 &&
                   (i == 0 || !sql[i - 1].isLetterOrNumber()) && (i + 4 < n && sql[i + 4].isSpace())) {
            // For "SELECT a, (SELECT MAX(b) FROM C) FROM D.E" the first FROM stands at depth 1 and
            // is passed over; the second gives "D.E". After a FROM that opens a parenthesis the
            // result is empty.
            int j = i + 4;
            while (j < n && sql[j].isSpace()) {
                ++j;
            }
            int k = j;
            while (k < n && (sql[k].isLetterOrNumber() || QStringLiteral("_$#.\"").contains(sql[k]))) {
                ++k;
            }
            return sql.mid(j, k - j);
        }
    }
    return QString();
}

// A field of a dataset type holds its nested rows; every other is a plain field.
std::unique_ptr<TField> MakeField(TDataSet& dataSet, const QString& name, TFieldType type, TFieldKind kind,
                                  int size) {
    if (type == ftDataSet && kind == fkData) {
        return std::make_unique<TDataSetField>(dataSet, name);
    }
    return std::make_unique<TField>(dataSet, name, type, kind, size);
}

// Names are mostly asked for as they were written: the plain comparison settles those.
bool SameFieldName(const QString& a, const QString& b) {
    return a == b || (a.size() == b.size() && SameText(a, b));
}

// The callable holds a reference to the list, so it must not outlive it.
auto FieldNameAt(const std::vector<std::unique_ptr<TField>>& fields) {
    return [&fields](size_t i) -> const QString& { return fields[i]->FieldName(); };
}

// Whether the defs are those of the packet's fields already (a set that opens the same columns
// again keeps them).
bool DescribesFields(const TFieldDefs& defs, const TPacketFields& fields) {
    // Names are compared exactly here, so a column that changed only in letter case counts as
    // different and the defs are rebuilt.
    if (defs.Count() != static_cast<int>(fields.size())) {
        return false;
    }
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef& def = defs[i];
        const TPacketField& pf = fields[static_cast<size_t>(i)];
        if (def.DataType != pf.DataType || def.Size != pf.Size || def.Precision != pf.Precision ||
            def.Required != pf.Required || def.ProviderFlags != pf.ProviderFlags || def.Name != pf.Name) {
            return false;
        }
    }
    return true;
}

// Whether a kept description still tells a field of its definition.
bool Describes(const TPacketField& p, const TFieldDef& def, const TField* f) {
    // With a field present its own type, size, requirement and flags are compared, because
    // DescribePacketFields lets them win over the definition.
    const bool same = f ? p.DataType == f->DataType() && p.Size == f->Size && p.Required == f->Required &&
                              p.ProviderFlags == f->ProviderFlags
                        : p.DataType == def.DataType && p.Size == def.Size && p.Required == def.Required &&
                              p.ProviderFlags == def.ProviderFlags;
    // The kept names share their texts with the definitions they were made from.
    return same && p.Precision == def.Precision &&
           (p.Name.constData() == def.Name.constData() ? p.Name.size() == def.Name.size()
                                                       : p.Name == def.Name);
}

// Below this many fields a plain scan finds a name as fast as the table.
constexpr size_t kNameIndexFrom = 8;

// Whether an edit left the row other than it was: of the columns it knows it assigned, only those
// can differ.
bool EditChanged(const TDataRow& stored, const TDataRow& edited) {
    if (!edited.Assigned.Known()) {
        return stored.Values != edited.Values;
    }
    // Rows of different length count as changed at once; the smaller width keeps the comparison
    // inside both lists.
    const qsizetype width = std::min(stored.Values.size(), edited.Values.size());
    bool changed = stored.Values.size() != edited.Values.size();
    edited.Assigned.ForEach([&](int i) {
        changed = changed || (i < width && stored.Values.at(i) != edited.Values.at(i));
    });
    return changed;
}

// A row of nulls made in one pass: the list's own fill stores its count again at every value.
QVariantList NullRow(qsizetype width) {
    if (width <= 0) {
        return QVariantList();
    }
    QArrayDataPointer<QVariant> row(QTypedArrayData<QVariant>::allocate(width));
    QVariant* const values = row.data();
    // Rows are a few hundred columns wide: the loop's own steps are shared by four cells.
#pragma GCC unroll 4
    for (qsizetype i = 0; i < width; ++i) {
        new (values + i) QVariant();
    }
    // allocate() only gives room, so the size is set by hand once every cell has been constructed.
    row.size = width;
    return QVariantList(std::move(row));
}

}  // namespace

namespace {

std::atomic<quint64> lastFieldList{0};

// Numbers come from one counter for all datasets, so two field lists do not get the same one.
// Relaxed order is enough, as nothing but the number itself is shared.
quint64 FreshFieldListStamp() {
    return lastFieldList.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

TDataSet::TDataSet(QObject* owner) : QObject(owner), fieldListStamp_(FreshFieldListStamp()) {}

void TDataSet::NewFieldList() {
    fieldListStamp_ = FreshFieldListStamp();
}

TDataSet::~TDataSet() {
    // The sources are not owned here and may live on, so their back pointers are cleared.
    for (TDataSource* source : dataSources_) {
        source->dataSet_ = nullptr;
        source->countedListening_ = false;
    }
}

// ---- open and close ----

void TDataSet::SetActive(bool value) {
    if (value) {
        Open();
    } else {
        Close();
    }
}

// Does nothing on an open set. The cursor is placed before SetState, so a listener told of the new
// state already finds the first row. An error while loading or binding empties the store and
// leaves the set closed.
void TDataSet::Open() {
    if (Active()) {
        return;
    }
    Fire(BeforeOpen);
    try {
        // The order matters: InternalOpen supplies rows and definitions, BindFields gives the
        // fields their slots, calculation reads through those slots, and the filter in ResyncView
        // may read calculated values.
        ResetStore();
        InternalOpen();
        BindFields();
        RecalculateAll();
        ResyncView(nullptr);
    } catch (...) {
        ResetStore();
        FreeDefaultFields();
        throw;
    }
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Fire(AfterOpen);
    if (!IsEmpty()) {
        Fire(AfterScroll);
    }
}

// A pending edit is dropped here, not posted. InternalClose runs before ResetStore, so an override
// can still read the rows.
void TDataSet::Close() {
    if (!Active()) {
        return;
    }
    Fire(BeforeClose);
    editBuffer_.reset();
    editTarget_ = nullptr;
    modified_ = false;
    InternalClose();
    ResetStore();
    FreeDefaultFields();
    SetState(dsInactive);
    DataEvent(deDataSetChange);
    Fire(AfterClose);
}

// Loads the rows again and returns to the same row number, not to the same record. From row 5, a
// refresh that leaves 3 rows clamps index 4 to 2, the third row.
void TDataSet::Refresh() {
    CheckActive();
    // Posts or cancels a pending edit first, since the reload replaces the records it belongs to.
    CheckBrowseMode();
    Fire(BeforeRefresh);
    const int recNo = RecNo();
    InternalRefresh();
    BindFields();
    RecalculateAll();
    ResyncView(nullptr);
    cur_ = view_.empty() ? -1 : std::clamp(recNo - 1, 0, static_cast<int>(view_.size()) - 1);
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
    DataEvent(deDataSetChange);
    Fire(AfterRefresh);
}

void TDataSet::InternalRefresh() {
    ResetStore();
    InternalOpen();
}

void TDataSet::CheckActive() const {
    if (!Active()) {
        Fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
}

void TDataSet::CheckInactive() const {
    if (Active()) {
        Fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    }
}

// Empties store_ and view_ together because view_ holds bare pointers into store_. Ids start at 1
// again, so the generation is raised to keep bookmarks of the earlier rows from matching new ones.
void TDataSet::ResetStore() {
    TouchStore();
    ++generation_;
    store_.clear();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    nextId_ = 1;
    nextLogOrder_ = 1;
    flagsFromPacket_ = false;
}

// Takes a record out of the view and then destroys it in the store. The record must be in store_,
// and the caller's pointer is dead afterwards.
void TDataSet::RemoveStoredRecord(TRecord* rec) {
    TouchStore();
    const auto inView = std::find(view_.begin(), view_.end(), rec);
    if (inView != view_.end()) {
        const int index = static_cast<int>(inView - view_.begin());
        view_.erase(inView);
        // Keeps the cursor on its row when one before it goes: at index 2, removing index 0 gives
        // 1. Removing the current row leaves the cursor on the next one, or on the new last row.
        if (index < cur_ || cur_ >= static_cast<int>(view_.size())) {
            --cur_;
        }
        if (view_.empty()) {
            cur_ = -1;
            bof_ = eof_ = true;
        }
    }
    store_.erase(std::find_if(store_.begin(), store_.end(), [rec](const auto& r) { return r.get() == rec; }));
}

// Replaces the stored rows by the packet's and brings the field definitions in line. view_ is not
// touched, so a caller must rebuild it with ResyncView before it is used again.
void TDataSet::LoadPacket(const TDataPacket& packet, bool applyFlags) {
    // A provider hands out one list of descriptions while its columns stay: the defs made from
    // that very list, untouched since, describe it still.
    const bool kept = packet.Fields.SharesWith(loadedFields_) && FieldDefs.Stamp() == loadedDefs_;
    // Definitions that still fit are left alone, which keeps their stamp and so everything cached
    // under it, such as the spare fields.
    if (!kept && !DescribesFields(FieldDefs, packet.Fields)) {
        FieldDefs.Clear();
        for (const TPacketField& pf : packet.Fields) {
            TFieldDef& def = FieldDefs.AddFieldDef();
            def.Name = pf.Name;
            def.DataType = pf.DataType;
            def.Size = pf.Size;
            def.Precision = pf.Precision;
            def.Required = pf.Required;
            def.ProviderFlags = pf.ProviderFlags;
        }
    }
    loadedFields_ = packet.Fields;
    // Read after a possible rebuild, so that the next load of the same list is recognised as kept.
    loadedDefs_ = FieldDefs.Stamp();
    TouchStore();
    store_.clear();
    const int width = static_cast<int>(packet.Fields.size());
    qint64 maxId = 0;
    qint64 maxLog = 0;
    // The highest id must be known before any row is given one. Rows with ids 7, 0 and 0 become 7,
    // 8 and 9, and the next new row gets 10.
    for (const TDataRow& row : packet.Rows) {
        maxId = std::max(maxId, row.Id);
        maxLog = std::max(maxLog, row.LogOrder);
    }
    nextId_ = maxId + 1;
    for (const TDataRow& row : packet.Rows) {
        auto rec = std::make_unique<TRecord>();
        static_cast<TDataRow&>(*rec) = row;
        if (rec->Id == 0) {
            rec->Id = nextId_++;
        }
        // Resizing a shared list copies it even to the same size: the packet's rows stay shared.
        if (rec->Values.size() != width) {
            rec->Values.resize(width);
        }
        // An empty Original means that nothing was kept, and GetOldValue tests for that, so it is
        // not filled out to the row's width.
        if (!rec->Original.isEmpty() && rec->Original.size() != width) {
            rec->Original.resize(width);
        }
        // Values may have been changed since the packet was made: every column is compared again.
        if (rec->Assigned.Known()) {
            rec->Assigned.Forget();
        }
        store_.push_back(std::move(rec));
    }
    // Later changes are numbered after those that came with the packet, which keeps the log's
    // order.
    nextLogOrder_ = maxLog + 1;
    // Read by BindFields: when set, the packet's provider flags replace those of fields that were
    // added by hand.
    flagsFromPacket_ = applyFlags;
}

// Returns the cached descriptions while they hold. Otherwise they are checked again and the stamps
// of the definitions and fields they were checked against are noted.
const TPacketFields& TDataSet::PacketFields() const {
    if (PacketFieldsHold()) {
        return packetFields_;
    }
    DescribePacketFields();
    describedDefs_ = FieldDefs.Stamp();
    describedFieldsStamp_ = fieldsStamp_;
    describedCount_ = fields_.size();
    return packetFields_;
}

void TDataSet::DescribePacketFields() const {
    const int count = FieldDefs.Count();
    const size_t width = static_cast<size_t>(count);
    const TPacketFields& kept = packetFields_;  // read without taking a list of its own
    // Fields mostly stand in the order of their columns and as they were described last: one
    // pass over both tells so.
    if (kept.size() == width && fields_.size() >= width) {
        size_t i = 0;
        while (i < width && fields_[i]->IsDataField() && fields_[i]->slot_ == static_cast<int>(i) &&
               Describes(kept[i], FieldDefs[static_cast<int>(i)], fields_[i].get())) {
            ++i;
        }
        if (i == width) {
            return;
        }
    }
    // The slow way, for fields that stand in another order than their columns. A column without a
    // field keeps a null entry and is described by its definition alone.
    std::vector<const TField*> bySlot(width, nullptr);
    for (const auto& f : fields_) {
        if (f->IsDataField() && f->slot_ >= 0 && f->slot_ < count) {
            bySlot[f->slot_] = f.get();
        }
    }
    // A field's own type, size, requirement and flags win over its definition's.
    bool same = kept.size() == width;
    for (size_t i = 0; same && i < width; ++i) {
        same = Describes(kept[i], FieldDefs[static_cast<int>(i)], bySlot[i]);
    }
    // The list is replaced only when something differs. Packets made before and after then share
    // one list, and LoadPacket recognises that list without comparing columns.
    if (!same) {
        std::vector<TPacketField> made(width);
        for (size_t i = 0; i < width; ++i) {
            const TFieldDef& def = FieldDefs[static_cast<int>(i)];
            const TField* f = bySlot[i];
            made[i] = {
                def.Name,      f ? f->DataType() : def.DataType, f ? f->Size : def.Size,
                def.Precision, f ? f->Required : def.Required,   f ? f->ProviderFlags : def.ProviderFlags};
        }
        packetFields_ = std::move(made);
    }
}

// Packs rows straight from the store, so filter and range play no part and logged deletions are
// included. With changedOnly just the logged rows are taken, in the order of their first change;
// otherwise they keep store order.
TDataPacket TDataSet::MakePacket(bool changedOnly) const {
    TDataPacket packet;
    if (!changedOnly) {
        packet.Rows.reserve(store_.size());
    }
    packet.Fields = PacketFields();
    for (const auto& rec : store_) {
        if (!changedOnly || rec->Status != usUnmodified) {
            // Copies just the TDataRow part: calculated values stay behind, and the value lists
            // are shared until one side writes.
            packet.Rows.push_back(static_cast<const TDataRow&>(*rec));
        }
    }
    // Rows mostly stand in the order they were changed: a post applied at once logs only one.
    const auto byLogOrder = [](const TDataRow& a, const TDataRow& b) { return a.LogOrder < b.LogOrder; };
    if (changedOnly && !std::is_sorted(packet.Rows.begin(), packet.Rows.end(), byLogOrder)) {
        std::stable_sort(packet.Rows.begin(), packet.Rows.end(), byLogOrder);
    }
    return packet;
}

// ---- fields ----

void TDataSet::FieldIndexError(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Returns null for an unknown name; FieldByName raises instead. Short lists are scanned, longer
// ones go through a table built at the first search.
TField* TDataSet::FindField(const QString& name) const {
    if (fields_.size() < kNameIndexFrom) {
        for (const auto& f : fields_) {
            if (f->FieldName().size() == name.size() && SameText(f->FieldName(), name)) {
                return f.get();
            }
        }
        return nullptr;
    }
    // Empty stands for not built yet. Whatever changes the field list has to clear the index, or
    // it would point at wrong positions.
    if (nameIndex_.empty()) {
        BuildNameIndex();
    }
    const int at = FindInNameIndex(nameIndex_, name, FieldNameAt(fields_), SameFieldName);
    return at < 0 ? nullptr : fields_[static_cast<size_t>(at)].get();
}

// A name that repeats (two columns of one name in a query) keeps its first field.
void TDataSet::BuildNameIndex() const {
    nameIndex_ = MakeNameIndex(fields_.size(), FieldNameAt(fields_), SameFieldName);
}

TField& TDataSet::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    if (!f) {
        Fail(QStringLiteral("Field '%1' not found").arg(name));
    }
    return *f;
}

// Needs a closed set, since slots are handed out at open. The reference stays valid as more fields
// are added, because the list holds pointers.
TField& TDataSet::AddField(const QString& fieldName, TFieldType dataType, TFieldKind kind, int size) {
    CheckInactive();
    if (FindField(fieldName)) {
        Fail(QStringLiteral("Duplicate field name '%1'").arg(fieldName));
    }
    fields_.push_back(MakeField(*this, fieldName, dataType, kind, size));
    // The name index and both stamps must follow each change of the list; otherwise caches made
    // for the old list would still pass as current.
    nameIndex_.clear();
    ++fieldsStamp_;
    NewFieldList();
    return *fields_.back();
}

void TDataSet::ClearFields() {
    CheckInactive();
    // nestedFields_, sortFields_ and rangeFields_ hold bare pointers to these fields and are
    // emptied with them. The sort and range names stay and are resolved again at the next open.
    nestedFields_.clear();
    fields_.clear();
    nameIndex_.clear();
    ++fieldsStamp_;
    NewFieldList();
    sortFields_.clear();
    rangeFields_.clear();
    defaultFields_ = false;
}

// Ties the fields to the columns now in FieldDefs. Fields added by hand are matched by name; with
// none, the fields of the last open are taken again if they fit, or else new ones are made.
void TDataSet::BindFields() {
    const bool madeNow = fields_.empty();
    if (!madeNow) {
        spareFields_.clear();
        spareNameIndex_.clear();
    } else if (TakeSpareFields()) {
        // Bound as they were renewed: data fields of plain types, each at its column.
        defaultFields_ = true;
        calcCount_ = 0;
        hasCalc_ = false;
        nestedFields_.clear();
        BindViewFields();
        return;
    } else {
        nameIndex_.clear();
        ++fieldsStamp_;
        NewFieldList();
        fieldsOwner_ = Name();
        fields_.reserve(FieldDefs.Count());
        for (int i = 0; i < FieldDefs.Count(); ++i) {
            const TFieldDef& def = std::as_const(FieldDefs)[i];
            fields_.push_back(MakeField(*this, def.Name, def.DataType, fkData, def.Size));
            fields_.back()->Precision = def.Precision;
            fields_.back()->Required = def.Required;
        }
        defaultFields_ = true;
        fieldsDefs_ = FieldDefs.Stamp();
    }
    calcCount_ = 0;
    // Data fields index a row's Values, the others its Calc, each with its own count. Fields A, X
    // (calculated), B, Y (calculated) over columns A and B get slots 0, 0, 1, 1.
    for (size_t i = 0; i < fields_.size(); ++i) {
        const auto& f = fields_[i];
        if (f->IsDataField()) {
            // Fields mostly stand in the order of their definitions: a wide set binds in one pass.
            const int index = static_cast<int>(i);
            f->slot_ = madeNow || (index < FieldDefs.Count() &&
                                   SameText(std::as_const(FieldDefs)[index].Name, f->FieldName()))
                           ? index
                           : FieldDefs.IndexOf(f->FieldName());
            // A field added by hand whose column is absent makes the open fail.
            if (f->slot_ < 0) {
                Fail(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
            }
            // Fields added by hand keep their own provider flags unless the packet's flags were
            // asked for.
            if (defaultFields_ || flagsFromPacket_) {
                f->ProviderFlags = std::as_const(FieldDefs)[f->slot_].ProviderFlags;
            }
        } else {
            f->slot_ = calcCount_++;
        }
    }
    hasCalc_ = calcCount_ > 0;
    nestedFields_.clear();
    for (const auto& f : fields_) {
        if (f->DataType() != ftDataSet) {
            continue;  // only a dataset-typed field can hold nested rows
        }
        // The cast is tested because MakeField makes a plain field of this type when its kind is
        // not fkData.
        if (auto* nested = dynamic_cast<TDataSetField*>(f.get())) {
            nestedFields_.push_back(nested);
        }
    }
    BindViewFields();
}

// Turns the names of sort, range and filter into fields of this open. All three may have been set
// while the set was closed, so an unknown name in them raises here.
void TDataSet::BindViewFields() {
    sortFields_ = ResolveFields(sortFieldNames_);
    rangeFields_ = ResolveFields(rangeFieldNames_);
    for (size_t i = 0; i < rangeFields_.size(); ++i) {
        // Values given while closed are still as the caller passed them; they take the field's
        // stored form before any row is compared.
        rangeValues_[static_cast<int>(i)] =
            rangeFields_[i]->Normalize(rangeValues_.value(static_cast<int>(i)));
    }
    if (filterExpr_) {
        filterExpr_->Bind([this](const QString& name) { return &FieldByName(name); });
    }
}

// The spare fields serve when the defs name the same columns, in the same order, of the same
// types and sizes: then each field is made what a new one would be, bound to its column.
bool TDataSet::TakeSpareFields() {
    const int count = FieldDefs.Count();
    const size_t width = static_cast<size_t>(count);
    bool same = count > 0 && spareFields_.size() == width;
    if (same) {
        const QString owner = Name();
        // A name set again has a text of its own even when it reads the same.
        const bool sameOwner =
            owner.constData() == fieldsOwner_.constData() && owner.size() == fieldsOwner_.size();
        // Definitions of the stamp the fields were bound to name their columns and types still:
        // only a size set on a field since can tell them apart.
        const bool sameDefs = FieldDefs.Stamp() == fieldsDefs_;
        // A count above zero is part of the test above, so there is a first definition to point
        // at.
        const TFieldDef* defs = &std::as_const(FieldDefs)[0];
        // Each field is made new as it is found to serve: one that does not sends them all away.
        for (size_t i = 0; same && i < width; ++i) {
            const TFieldDef& def = defs[i];
            TField& field = *spareFields_[i];
            same = def.Size == field.Size &&
                   (sameDefs || (def.DataType == field.DataType() &&
                                 // Defs kept from the last open share their names' texts with the fields.
                                 (def.Name.constData() == field.FieldName().constData()
                                      ? def.Name.size() == field.FieldName().size()
                                      : def.Name == field.FieldName())));
            if (same) {
                field.Renew(owner, sameOwner, def, static_cast<int>(i));
            }
        }
        if (same) {
            fieldsOwner_ = owner;
        }
    }
    if (!same) {
        spareFields_.clear();
        spareNameIndex_.clear();
        return false;
    }
    fields_ = std::move(spareFields_);
    // A moved-from vector is valid but not promised to be empty, so it is cleared explicitly.
    spareFields_.clear();
    nameIndex_ = std::move(spareNameIndex_);
    spareNameIndex_.clear();
    // The same field objects are back in the same order, so the list gets the stamp it had before
    // the close and not a new one.
    fieldListStamp_ = spareListStamp_;
    fieldsDefs_ = FieldDefs.Stamp();
    return true;
}

// On close, fields made from the definitions are set aside for TakeSpareFields, while fields added
// by hand stay. The sort and range pointers go in either case, as the next open resolves them
// again.
void TDataSet::FreeDefaultFields() {
    if (defaultFields_) {
        nestedFields_.clear();
    }
    sortFields_.clear();
    rangeFields_.clear();
    if (defaultFields_) {
        // Nested datasets hang on their fields: those go for good.
        const bool keep = std::none_of(fields_.begin(), fields_.end(), [](const std::unique_ptr<TField>& f) {
            return f->DataType() == ftDataSet;
        });
        spareFields_.clear();
        spareNameIndex_.clear();
        if (keep) {
            spareFields_ = std::move(fields_);
            spareNameIndex_ = std::move(nameIndex_);
            spareListStamp_ = fieldListStamp_;
        }
        fields_.clear();
        nameIndex_.clear();
        NewFieldList();
        defaultFields_ = false;
    }
}

// Blank parts are dropped: "A; ;B" gives A and B.
QStringList TDataSet::SplitFieldNames(const QString& names) {
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) {
            out << name;
        }
    }
    return out;
}

// Blank text gives an empty list and an unknown name raises. The pointers hold until the field
// list changes.
std::vector<TField*> TDataSet::ResolveFields(const QString& names) const {
    std::vector<TField*> out;
    if (names.isEmpty()) {
        return out;
    }
    // Searches mostly name one field: no list of parts for it.
    if (!names.contains(QLatin1Char(';'))) {
        const QString name = names.trimmed();
        if (!name.isEmpty()) {
            out.push_back(&FieldByName(name));
        }
        return out;
    }
    for (const QString& name : SplitFieldNames(names)) {
        out.push_back(&FieldByName(name));
    }
    return out;
}

// ---- values ----

TDataSet::TRecord* TDataSet::CurrentRecord() const {
    return cur_ >= 0 && cur_ < static_cast<int>(view_.size()) ? view_[cur_] : nullptr;
}

TDataSet::TRecord* TDataSet::ActiveRecord() const {
    // The order decides which row a field reads: the one being reconciled, then the one being
    // filtered or calculated, then the edit buffer, then the cursor's row. The override precedes
    // the buffer so that a filter run during an edit reads the row under test.
    if (reconcile_) {
        return &reconcile_->row;
    }
    if (overrideRecord_) {
        return overrideRecord_;
    }
    if ((state_ == dsEdit || state_ == dsInsert) && editBuffer_) {
        return editBuffer_.get();
    }
    return CurrentRecord();
}

QVariant TDataSet::RecordValue(const TRecord& rec, const TField& field) const {
    return RecordCell(rec, field);
}

// A slot outside the list reads as null, as with calculated cells that have not been filled yet.
// The reference holds only until the row is changed.
const QVariant& TDataSet::RecordCell(const TRecord& rec, const TField& field) const {
    static const QVariant none;
    const QVariantList& list = field.IsDataField() ? rec.Values : rec.Calc;
    return field.slot_ >= 0 && field.slot_ < list.size() ? list.at(field.slot_) : none;
}

const QVariant& TDataSet::FieldCell(const TField& field) const {
    static const QVariant none;
    const TRecord* rec = ActiveRecord();
    return rec ? RecordCell(*rec, field) : none;
}

QVariant TDataSet::GetFieldValue(const TField& field) const {
    return FieldCell(field);
}

// The row written depends on the mode: the reconciled row, the row being calculated, or the edit
// buffer. Only the last is checked for edit mode and validated.
void TDataSet::SetFieldValue(TField& field, const QVariant& value) {
    if (reconcile_) {
        SetNewValue(field, value);
        return;
    }
    // These writes bypass Stored, which would call CalculateFields again and so run OnCalcFields
    // from within itself.
    if (state_ == dsCalcFields && overrideRecord_) {
        // A data field written while fields are calculated holds a value to show: the row is not
        // edited, nothing is marked changed or posted.
        (field.IsDataField() ? overrideRecord_->Values : overrideRecord_->Calc)[field.slot_] =
            field.Normalize(value);
        // Written into the row being inserted, it is posted with it all the same.
        if (field.IsDataField()) {
            overrideRecord_->Assigned.Add(field.slot_);
        }
        return;
    }
    // The cell is fetched before the value is converted, so a write outside edit mode fails for
    // the mode and not for the value.
    QVariant& cell = WritableCell(field);
    StoreInCell(field, cell, field.Normalize(value));
}

// Follow-up of a write to the edit buffer. Calculated fields are renewed before OnChange, so its
// handler and the listeners read values that fit the new one.
[[gnu::always_inline]] inline void TDataSet::Stored(TField& field) {
    modified_ = true;
    if (field.IsDataField()) {
        editBuffer_->Assigned.Add(field.slot_);
        if (hasCalc_) {
            CalculateFields(*editBuffer_);
        }
    }
    if (field.OnChange) {
        field.OnChange(field);
    }
    // A set filled by code mostly has no source that shows its values and no nested rows to
    // tell of each value.
    if (dataListeners_ > 0 || field.DataType() == ftDataSet) {
        DataEvent(deFieldChange, &field);
    }
}

// The short way to a cell when no check, validation or recalculation can be due. Null does not
// mean an error: the writer then takes the full path, which raises the fitting message or writes
// after all.
[[gnu::always_inline]] inline QVariant* TDataSet::PlainCell(const TField& field) {
    TRecord* const buffer = editBuffer_.get();
    const int slot = field.slot_;
    if (!plainWrites_ || reconcile_ || field.OnValidate || !buffer || field.FieldKind() != fkData ||
        field.ReadOnly || slot < 0 || slot >= buffer->Values.size()) {
        return nullptr;
    }
    QVariantList& values = buffer->Values;
    if (!values.isDetached()) {
        values.detach();
    }
    // Reads through a const view because the list was detached just above and the non-const
    // operator would test that again.
    return const_cast<QVariant*>(&std::as_const(values)[slot]);
}

// Stored for a plain cell of a number or a text: a data field, never a nested set's.
[[gnu::always_inline]] inline void TDataSet::StoredPlain(TField& field) {
    modified_ = true;
    editBuffer_->Assigned.Add(field.slot_);
    if (field.OnChange) [[unlikely]] {
        field.OnChange(field);
    }
    if (dataListeners_ > 0) [[unlikely]] {
        DataEvent(deFieldChange, &field);
    }
}

// Expects the value in the field's stored form, since it is written to the buffer without
// Normalize. Rows being calculated or reconciled go through SetFieldValue, which knows those
// targets.
void TDataSet::SetStoredValue(TField& field, QVariant&& value) {
    if (QVariant* cell = PlainCell(field)) {
        cell->swap(value);  // the value replaced goes with the writer's temporary
        Stored(field);
        return;
    }
    if (reconcile_ || (state_ == dsCalcFields && overrideRecord_)) {
        SetFieldValue(field, value);
        return;
    }
    StoreInCell(field, WritableCell(field), std::move(value));
}

void TDataSet::SetStoredValue(TField& field, double value) {
    SetStoredNumber(field, value);
}

void TDataSet::SetStoredValue(TField& field, qint64 value) {
    SetStoredNumber(field, value);
}

// A number over a cell that holds nothing, or a value held in place that needs no destructor (a
// number of any kind, as a database may read one), is written where it is: no value made, none
// destroyed. Any other cell takes a new value.
template <typename T>
void TDataSet::SetStoredNumber(TField& field, T value) {
    QVariant* const cell = PlainCell(field);
    if (!cell) [[unlikely]] {
        SetStoredValue(field, QVariant(value));
        return;
    }
    constexpr QMetaType type = QMetaType::fromType<T>();
    QVariant::Private& d = cell->data_ptr();
    // A shared variant holds a counted block, and a type with a destructor owns something;
    // overwriting either in place would lose it. This leans on QVariant's private layout, so it
    // must be checked when Qt changes that.
    if (!d.is_shared && (d.packedType == 0 || !d.typeInterface()->dtor)) [[likely]] {
        d = QVariant::Private(type);
        d.set(value);
    } else {
        *cell = QVariant(value);
    }
    StoredPlain(field);
}

// A text over a cell that holds a text, nothing or a number takes the text's reference in place,
// without a value made and destroyed around it; trimmed and cut as the field's StoredText does.
void TDataSet::SetStoredText(TField& field, const QString& text) {
    QVariant* const cell = PlainCell(field);
    if (!cell) [[unlikely]] {
        SetStoredValue(field, field.StoredText(text));
        return;
    }
    const qsizetype kept = field.StoredLength(text);
    QVariant::Private& d = cell->data_ptr();
    constexpr QMetaType type = QMetaType::fromType<QString>();
    // Text of which nothing is kept is stored as null. The write still counts: StoredPlain runs
    // below even when the cell was null already.
    if (kept == 0) {
        if (d.is_shared || d.packedType != 0) {
            *cell = QVariant();
        }
    } else if (kept < text.size()) {
        *cell = QVariant(text.first(kept));
    } else if (d.is_shared) {
        *cell = QVariant(text);
    } else if (d.packedType != 0 && d.typeInterface() == type.iface()) {
        *reinterpret_cast<QString*>(&d.data) = text;
        d.is_null = false;  // a typed null text holds an empty one
    } else if (d.packedType == 0 || !d.typeInterface()->dtor) {
        // There is no QString in the storage yet, so one is constructed there; an assignment would
        // treat the old bytes as a string.
        d = QVariant::Private(type);
        new (&d.data) QString(text);
    } else {
        *cell = QVariant(text);
    }
    StoredPlain(field);
}

inline QVariant& TDataSet::WritableCell(TField& field) {
    // Tests everything at once and leaves it to CellError to find out which condition failed, so
    // conditions added here must be added there too.
    if ((state_ != dsEdit && state_ != dsInsert) || !editBuffer_ || field.ReadOnly ||
        field.FieldKind() == fkCalculated || field.FieldKind() == fkLookup) {
        CellError(field);
    }
    QVariantList& list = field.IsDataField() ? editBuffer_->Values : editBuffer_->Calc;
    if (field.slot_ < 0 || field.slot_ >= list.size()) {
        CellError(field);
    }
    // The buffer shares its values with the stored row until the first write takes its own copy:
    // every later write reaches its cell without the list's own check.
    if (!list.isDetached()) {
        list.detach();
    }
    return const_cast<QVariant&>(std::as_const(list)[field.slot_]);
}

// Out of the write's way, so that the checks before a write stay small.
void TDataSet::CellError(const TField& field) const {
    // Tests in the order in which the messages matter: a closed or browsing set is reported before
    // a read-only field, and a bad slot is what remains.
    if ((state_ != dsEdit && state_ != dsInsert) || !editBuffer_) {
        Fail(QStringLiteral("Dataset not in edit or insert mode"));
    }
    if (field.ReadOnly || field.FieldKind() == fkCalculated || field.FieldKind() == fkLookup) {
        Fail(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayName()));
    }
    Fail(QStringLiteral("Field '%1' not found").arg(field.FieldName()));
}

inline void TDataSet::StoreInCell(TField& field, QVariant& cell, QVariant&& value) {
    if (field.OnValidate) {
        // OnValidate reads the field like any other code, so the new value must be in place before
        // it runs. If it raises, the old value goes back and Stored is not reached, so this write
        // neither marks the row modified nor tells listeners.
        const QVariant previous = std::exchange(cell, std::move(value));
        try {
            field.OnValidate(field);
        } catch (...) {
            (field.IsDataField() ? editBuffer_->Values : editBuffer_->Calc)[field.slot_] = previous;
            throw;
        }
    } else {
        cell.swap(value);  // the value replaced goes with the writer's temporary
    }
    Stored(field);
}

// Gives the value from before the logged change, and null for a row that is new. Fields without a
// column have no old value, so their present one is returned.
QVariant TDataSet::GetOldValue(const TField& field) const {
    if (!field.IsDataField()) {
        return GetFieldValue(field);
    }
    if (reconcile_) {
        return reconcile_->oldValues.value(field.slot_);
    }
    // During an edit the stored row is read, not the buffer, which already holds the new values.
    const TRecord* rec = state_ == dsEdit ? editTarget_ : (state_ == dsInsert ? nullptr : CurrentRecord());
    if (!rec || rec->Status == usInserted) {
        return QVariant();
    }
    // Original dates from the first logged change. A row loaded with 5, posted as 6 and now edited
    // to 7 gives 5; without logging it gives 6, the stored value.
    const bool logged = rec->Status != usUnmodified && !rec->Original.isEmpty();
    return (logged ? rec->Original : rec->Values).value(field.slot_);
}

// While reconciling, nullopt tells a value that was not assigned from one that was assigned null.
// Otherwise this is simply the present value.
std::optional<QVariant> TDataSet::GetNewValue(const TField& field) const {
    if (reconcile_ && field.IsDataField()) {
        const size_t slot = static_cast<size_t>(field.slot_);
        if (slot < reconcile_->newAssigned.size() && reconcile_->newAssigned[slot]) {
            return reconcile_->row.Values.value(field.slot_);
        }
        return std::nullopt;
    }
    return GetFieldValue(field);
}

// Has a value only while reconciling, and then only for columns marked as read.
std::optional<QVariant> TDataSet::GetCurValue(const TField& field) const {
    if (reconcile_ && field.IsDataField()) {
        const size_t slot = static_cast<size_t>(field.slot_);
        if (slot < reconcile_->curAssigned.size() && reconcile_->curAssigned[slot]) {
            return reconcile_->curValues.value(field.slot_);
        }
    }
    return std::nullopt;
}

// Calls SetFieldValue only without reconcile_, and SetFieldValue calls back only with it, so the
// two cannot loop.
void TDataSet::SetNewValue(TField& field, const QVariant& value) {
    if (!reconcile_) {
        SetFieldValue(field, value);
        return;
    }
    if (!field.IsDataField()) {
        Fail(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayName()));
    }
    reconcile_->row.Values[field.slot_] = field.Normalize(value);
    reconcile_->newAssigned[field.slot_] = true;
}

// Fills a row's Calc list: lookups first, then OnCalcFields, whose handler can therefore read the
// lookup results.
void TDataSet::CalculateFields(TRecord& rec) {
    if (!hasCalc_) {
        return;
    }
    rec.Calc.resize(calcCount_);
    for (const auto& f : fields_) {
        if (f->FieldKind() == fkCalculated) {
            // Cleared each time, so that a value the handler does not set now is not left over
            // from an earlier run.
            rec.Calc[f->slot_] = QVariant();
        } else if (f->FieldKind() == fkLookup) {
            QVariant result;
            TDataSet* source = f->LookupDataSet.data();
            // Without an open lookup set the result is null. Lookup searches without moving that
            // set's cursor.
            if (source && source->Active()) {
                QVariantList keys;
                // Keys are read from this row as filled so far: a key that is itself a lookup
                // field must stand earlier in the field list.
                for (TField* key : ResolveFields(f->KeyFields)) {
                    keys << RecordValue(rec, *key);
                }
                result = source->Lookup(f->LookupKeyFields, keys.size() == 1 ? keys[0] : QVariant(keys),
                                        f->LookupResultField);
            }
            rec.Calc[f->slot_] = result;
        }
    }
    if (!OnCalcFields) {
        return;
    }
    // state_ is switched directly, not through SetState, so listeners hear nothing of it. Both
    // values are put back on an exception too; otherwise later reads would go on seeing this row.
    const TDataSetState savedState = state_;
    TRecord* savedOverride = overrideRecord_;
    state_ = dsCalcFields;
    overrideRecord_ = &rec;
    try {
        OnCalcFields(*this);
    } catch (...) {
        state_ = savedState;
        overrideRecord_ = savedOverride;
        throw;
    }
    state_ = savedState;
    overrideRecord_ = savedOverride;
}

void TDataSet::RecalculateAll() {
    if (!hasCalc_) {
        return;
    }
    for (auto& rec : store_) {
        CalculateFields(*rec);
    }
}

// ---- view: filter and order ----

bool TDataSet::InRange(const TRecord& rec) const {
    // Each range field must equal its value. A null or absent value lets no row through, not even
    // rows that hold null there.
    for (size_t i = 0; i < rangeFields_.size(); ++i) {
        const QVariant value = rangeValues_.value(static_cast<int>(i));
        if (value.isNull() || CompareFieldValues(RecordValue(rec, *rangeFields_[i]), value) != 0) {
            return false;
        }
    }
    return true;
}

void TDataSet::SetRange(const QString& fieldNames, const QVariantList& values) {
    // An unchanged range returns at once, which keeps the cursor where it is instead of sending it
    // to the first row.
    if (fieldNames == rangeFieldNames_ && values == rangeValues_) {
        return;
    }
    if (Active()) {
        CheckBrowseMode();
        // Fields and values are resolved into locals first, so an unknown name or an unfit value
        // raises with the old range still in force.
        std::vector<TField*> fields = ResolveFields(fieldNames);
        QVariantList typed;
        for (size_t i = 0; i < fields.size(); ++i) {
            typed << fields[i]->Normalize(values.value(static_cast<int>(i)));
        }
        rangeFields_ = std::move(fields);
        rangeFieldNames_ = fieldNames;
        rangeValues_ = typed;
        ResyncView(nullptr);
        First();
    } else {
        rangeFieldNames_ = fieldNames;
        rangeValues_ = values;
    }
}

// The range applies even with the filter off. The handler is asked only about rows the expression
// let through, and may still refuse them.
bool TDataSet::Passes(TRecord& rec) {
    if (!rangeFields_.empty() && !InRange(rec)) {
        return false;
    }
    if (!filtered_) {
        return true;
    }
    TRecord* saved = overrideRecord_;
    // Makes field reads inside the handler see the row under test and not the cursor's row.
    overrideRecord_ = &rec;
    bool accept = true;
    try {
        if (filterExpr_) {
            accept = filterExpr_->Evaluate([this, &rec](const TField& f) { return RecordValue(rec, f); },
                                           (FilterOptions & foCaseInsensitive) != 0,
                                           (FilterOptions & foNoPartialCompare) == 0);
        }
        if (accept && OnFilterRecord) {
            OnFilterRecord(*this, accept);
        }
    } catch (...) {
        overrideRecord_ = saved;
        throw;
    }
    overrideRecord_ = saved;
    return accept;
}

// Equal rows give false, as the standard sort requires of its comparison.
bool TDataSet::LessInOrder(const TRecord* a, const TRecord* b) const {
    for (const TField* f : sortFields_) {
        const int c = CompareFieldValues(RecordValue(*a, *f), RecordValue(*b, *f));
        if (c != 0) {
            return c < 0;
        }
    }
    return false;
}

// Builds the view anew from the store. The cursor goes to keep when that record is in the view;
// with null or a hidden record it stays at its index, clamped to the new size.
void TDataSet::ResyncView(const TRecord* keep) {
    insertTold_ = false;
    view_.clear();
    for (auto& rec : store_) {
        if ((rec->Status != usDeleted || showDeleted_) && Passes(*rec)) {
            view_.push_back(rec.get());
        }
    }
    if (!sortFields_.empty()) {
        // The stable sort leaves rows with equal keys in store order.
        std::stable_sort(view_.begin(), view_.end(),
                         [this](const TRecord* a, const TRecord* b) { return LessInOrder(a, b); });
    }
    const auto it = std::find(view_.begin(), view_.end(), keep);
    if (it != view_.end()) {
        cur_ = static_cast<int>(it - view_.begin());
    } else {
        cur_ = view_.empty() ? -1 : std::clamp(cur_, 0, static_cast<int>(view_.size()) - 1);
    }
    if (view_.empty()) {
        bof_ = eof_ = true;
    }
}

// Moves one posted record to its place without rebuilding the view, and puts the cursor on it.
// This relies on the other rows being in order already.
void TDataSet::PlaceInView(TRecord* rec, bool isNew) {
    int oldIndex = -1;
    const auto it = std::find(view_.begin(), view_.end(), rec);
    if (it != view_.end()) {
        oldIndex = static_cast<int>(it - view_.begin());
        view_.erase(it);
    }
    const int size = static_cast<int>(view_.size());
    if (!Passes(*rec)) {
        // A row that no longer passes drops out. The cursor takes the row that moved into its
        // place, or the last one if it was at the end.
        cur_ = size == 0 ? -1 : std::clamp(oldIndex >= 0 ? oldIndex : cur_, 0, size - 1);
        bof_ = eof_ = size == 0;
        return;
    }
    int pos = size;
    // The row goes behind those with equal keys: a 3 posted into 1, 3, 3, 5 lands at index 3.
    if (!sortFields_.empty()) {
        pos = static_cast<int>(
            std::upper_bound(view_.begin(), view_.end(), rec,
                             [this](const TRecord* a, const TRecord* b) { return LessInOrder(a, b); }) -
            view_.begin());
    } else if (oldIndex >= 0) {
        pos = oldIndex;
    } else if (isNew && insertBefore_) {
        // If the row it was inserted before is no longer in the view, find gives the end and the
        // new row comes last.
        const auto before = std::find(view_.begin(), view_.end(), insertBefore_);
        pos = static_cast<int>(before - view_.begin());
    }
    view_.insert(view_.begin() + pos, rec);
    cur_ = pos;
    bof_ = eof_ = false;
}

void TDataSet::SetFilter(const QString& text) {
    if (text == filter_ && (filterExpr_ || text.trimmed().isEmpty())) {
        return;
    }
    std::unique_ptr<TFilterExpression> expr;
    // Parsed and bound before any member changes, so a faulty text raises and the old filter stays
    // in force. On a closed set the names are bound at the next open.
    if (!text.trimmed().isEmpty()) {
        expr = std::make_unique<TFilterExpression>(text);
        if (Active()) {
            expr->Bind([this](const QString& name) { return &FieldByName(name); });
        }
    }
    if (Active() && filtered_) {
        CheckBrowseMode();
    }
    filterExpr_ = std::move(expr);
    filter_ = text;
    if (Active() && filtered_) {
        ResyncView(nullptr);
        First();
    }
}

void TDataSet::SetFiltered(bool value) {
    if (value == filtered_) {
        return;
    }
    if (Active()) {
        // A pending edit is posted while the old setting still holds; only then does the flag
        // change.
        CheckBrowseMode();
    }
    filtered_ = value;
    if (Active()) {
        ResyncView(nullptr);
        First();
    }
}

void TDataSet::SetIndexFieldNames(const QString& names) {
    indexFieldNames_ = names;
    SetSortFieldNames(names);
}

void TDataSet::SetSortFieldNames(const QString& names) {
    if (Active()) {
        CheckBrowseMode();
        // Resolved first, so an unknown name leaves the old order. Unlike a new filter or range, a
        // new order keeps the cursor on its record.
        sortFields_ = ResolveFields(names);
        sortFieldNames_ = names;
        ResyncView(CurrentRecord());
        DataEvent(deDataSetChange);
    } else {
        sortFieldNames_ = names;
    }
}

// ---- navigation ----

int TDataSet::RecordCount() const {
    // Counts the view: rows filtered out or logged as deleted are left out, and so is a new row
    // until it is posted.
    return Active() ? static_cast<int>(view_.size()) : 0;
}

int TDataSet::RecNo() const {
    return Active() && cur_ >= 0 ? cur_ + 1 : -1;
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    cur_ = static_cast<int>(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

// Moves as far as the view allows and returns the rows really moved. With 5 rows and the cursor at
// index 3, MoveBy(4) stops at 4, returns 1 and sets eof_.
int TDataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    const int size = static_cast<int>(view_.size());
    bof_ = eof_ = false;
    if (size == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    int target = cur_ + distance;
    // eof_ is set only by trying to pass the last row, so a loop of Next until the end still
    // handles that row.
    if (target >= size) {
        target = size - 1;
        eof_ = true;
    } else if (target < 0) {
        target = 0;
        bof_ = true;
    }
    const int moved = target - cur_;
    cur_ = target;
    // A move stopped at the edge tells no listener and skips AfterScroll, although BeforeScroll
    // has run.
    if (moved != 0) {
        DataEvent(deDataSetScroll);
        Fire(AfterScroll);
    }
    return moved;
}

void TDataSet::Next() {
    MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

void TDataSet::SetRecNo(int value) {
    CheckActive();
    CheckBrowseMode();
    if (view_.empty()) {
        return;
    }
    Fire(BeforeScroll);
    // Out-of-range numbers are clamped: among 5 rows, 0 goes to the first and 99 to the fifth.
    cur_ = std::clamp(value, 1, static_cast<int>(view_.size())) - 1;
    bof_ = eof_ = false;
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
}

// The caller must pass a valid index into view_. Both end marks are cleared even on the first or
// last row.
void TDataSet::ScrollTo(int index) {
    Fire(BeforeScroll);
    cur_ = index;
    bof_ = eof_ = false;
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
}

// ---- bookmarks ----

TBookmark TDataSet::GetBookmark() const {
    // Holds the record's id and not its position, so it survives sorting and filtering. The
    // generation ties it to this load of the rows.
    const TRecord* rec = Active() ? CurrentRecord() : nullptr;
    return rec ? TBookmark{generation_, rec->Id} : TBookmark();
}

// Gives -1 for a bookmark of an earlier load and for a row the filter or range hides.
int TDataSet::ViewIndexOf(const TBookmark& bookmark) const {
    if (!Active() || bookmark.IsNull() || bookmark.Generation != generation_) {
        return -1;
    }
    const auto it = std::find_if(view_.begin(), view_.end(),
                                 [&bookmark](const TRecord* rec) { return rec->Id == bookmark.Id; });
    return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    return ViewIndexOf(bookmark) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    CheckActive();
    CheckBrowseMode();
    // Searched after CheckBrowseMode, because posting an edit may move rows or drop them from the
    // view.
    const int index = ViewIndexOf(bookmark);
    if (index < 0) {
        Fail(QStringLiteral("Record not found"));
    }
    ScrollTo(index);
}

// Compares places in the present view. A bookmark that is not found counts as -1 and so comes
// before any that is; two such are equal.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    const int x = ViewIndexOf(a);
    const int y = ViewIndexOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- editing ----

void TDataSet::SetState(TDataSetState state) {
    // With calculated fields the short write path stays off, so CalculateFields may switch state_
    // directly without renewing this flag.
    plainWrites_ = (state == dsEdit || state == dsInsert) && !hasCalc_;
    if (state_ != state) {
        state_ = state;
        DataEvent(deUpdateState);
    }
}

// Runs an operation and lets the event decide on a database error: daFail raises it again, daAbort
// raises EAbort, and anything else tries once more. The operation must therefore be able to run
// again after it has failed.
template <typename F>
void TDataSet::RunChecked(F&& op, const TDataSetErrorEvent& onError) {
    // Mostly nobody handles the errors: the operation runs as it stands.
    if (!onError) {
        op();
        return;
    }
    for (;;) {
        try {
            op();
            return;
        } catch (EDatabaseError& e) {
            // The event is held by reference and may have been unset while the operation ran, so
            // it is tested again before the call.
            if (!onError) {
                throw;
            }
            TDataAction action = daFail;
            onError(*this, e, action);
            if (action == daFail) {
                throw;
            }
            if (action == daAbort) {
                throw EAbort();
            }
        }
    }
}

// Ends a pending edit before the cursor or the rows change: posted if something was written,
// cancelled if not. An error in Post goes through and stops the caller's move.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) {
        // Sent before modified_ is read, so a value a listener writes in answer is posted and not
        // thrown away.
        DataEvent(deUpdateRecord);
        if (modified_) {
            Post();
        } else {
            Cancel();
        }
    }
}

// On an empty view this starts an insert. Calling it while already editing or inserting changes
// nothing.
void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) {
        return;
    }
    if (view_.empty()) {
        Insert();
        return;
    }
    if (!CanModify()) {
        Fail(QStringLiteral("Cannot modify a read-only dataset"));
    }
    Fire(BeforeEdit);
    RunChecked(
        [this] {
            editTarget_ = CurrentRecord();
            // The copy shares its value lists with the stored row until the first write, so Cancel
            // only has to drop it.
            editBuffer_ = std::make_unique<TRecord>(*editTarget_);
            // A row in the log goes on adding to the columns its change assigned.
            if (editTarget_->Status == usUnmodified) {
                editBuffer_->Assigned.Reset(editBuffer_->Values.size());
            }
        },
        OnEditError);
    modified_ = false;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Fire(AfterEdit);
}

void TDataSet::Insert() {
    BeginInsertAppend(false);
}

void TDataSet::Append() {
    BeginInsertAppend(true);
}

// Starts a new row that lives in editBuffer_ alone: store, view and cur_ stay as they are until
// Post, so Cancel returns to the same row.
void TDataSet::BeginInsertAppend(bool append) {
    CheckActive();
    CheckBrowseMode();
    if (!CanModify()) {
        Fail(QStringLiteral("Cannot modify a read-only dataset"));
    }
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    editBuffer_ = std::make_unique<TRecord>();
    editBuffer_->Values = NullRow(FieldDefs.Count());
    editBuffer_->Assigned.Reset(FieldDefs.Count());
    if (calcCount_ > 0) {
        editBuffer_->Calc = QVariantList(calcCount_);
    }
    editTarget_ = nullptr;
    // Null, for Append or an empty view, makes the post put the row at the end of the store.
    insertBefore_ = append ? nullptr : CurrentRecord();
    if (append) {
        eof_ = true;
    }
    modified_ = false;
    // Comes before the defaults, because OnNewRecord writes through the fields and needs insert
    // state.
    SetState(dsInsert);
    // The new row takes the range's values, or it would fall outside the range and vanish when
    // posted.
    for (size_t i = 0; i < rangeFields_.size(); ++i) {
        if (rangeFields_[i]->IsDataField()) {
            editBuffer_->Values[rangeFields_[i]->slot_] =
                rangeFields_[i]->Normalize(rangeValues_.value(static_cast<int>(i)));
            editBuffer_->Assigned.Add(rangeFields_[i]->slot_);
        }
    }
    CalculateFields(*editBuffer_);
    Fire(OnNewRecord);
    modified_ = false;  // defaults alone do not make the row worth posting
    DataEvent(deDataSetChange);
    // Set after the event, since DataEvent clears it on deDataSetChange. It records that listeners
    // saw the new row, which Post needs to know.
    insertTold_ = disableCount_ == 0;
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::CheckRequired() const {
    // The list of required fields is kept while the field stamp and count stay the same, so a post
    // need not go through every field of a wide set.
    if (requiredStamp_ != fieldsStamp_ || requiredCount_ != fields_.size()) {
        requiredFields_.clear();
        for (const auto& f : fields_) {
            if (f->Required && f->IsDataField()) {
                requiredFields_.push_back(f.get());
            }
        }
        requiredStamp_ = fieldsStamp_;
        requiredCount_ = fields_.size();
    }
    for (const TField* f : requiredFields_) {
        if (RecordCell(*editBuffer_, *f).isNull()) {
            Fail(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
        }
    }
}

// Checks and stores the pending row, then returns to browse. When a check refuses it, the state
// and the buffer stay, so the row can be corrected and posted again.
void TDataSet::Post() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) {
        return;
    }
    DataEvent(deUpdateRecord);
    // Runs before the check for required fields, so the handler can still fill them in.
    Fire(BeforePost);
    CheckRequired();
    // Taken before the post touches the store.
    const bool newRowTold = state_ == dsInsert && insertTold_;
    const int rowsBefore = RecordCount();
    RunChecked([this] { InternalPost(); }, OnPostError);
    modified_ = false;
    SetState(dsBrowse);
    RowsChanged();
    // The lighter event is sent only when listeners saw the insert begin and the view grew by
    // exactly one. A new row that the filter hides, for instance, needs the full change.
    DataEvent(newRowTold && RecordCount() == rowsBefore + 1 ? deRecordInserted : deDataSetChange);
    Fire(AfterPost);
}

// Called before the post changes anything; an override refuses the row by raising. It runs again
// each time OnPostError asks for another try.
void TDataSet::CheckUniqueKeys(const TRecord&, const TRecord*) const {}

// Called when the row is in the store. The second argument is null for a new row, or else a copy
// of the row as it was before the edit.
void TDataSet::RecordPosted(const TRecord&, const TRecord*) {}

void TDataSet::InternalPost() {
    CheckUniqueKeys(*editBuffer_, editTarget_);
    const bool inserting = state_ == dsInsert;
    TRecord* placed = nullptr;
    if (inserting) {
        std::unique_ptr<TRecord> rec = std::move(editBuffer_);
        // The id is taken at the post, so a cancelled insert uses up none.
        rec->Id = nextId_++;
        rec->Original.clear();
        rec->Status = logChanges_ ? usInserted : usUnmodified;
        rec->LogOrder = logChanges_ ? NextLogOrder() : 0;
        placed = rec.get();
        auto at = store_.end();
        // The store gets the same neighbour as the view, so the row keeps its place when
        // ResyncView rebuilds an unsorted view.
        if (insertBefore_) {
            at = std::find_if(store_.begin(), store_.end(),
                              [this](const auto& r) { return r.get() == insertBefore_; });
        }
        store_.insert(at, std::move(rec));
        TouchStore();
        RecordPosted(*placed, nullptr);
    } else {
        placed = editTarget_;
        // Copied before the values are replaced, for RecordPosted to compare with.
        const TRecord previous = *placed;
        // Only the first real change is noted. A value posted as 1, then 2, then 3 keeps Original
        // 1 and its first log order, and an edit that changed nothing leaves the row out of the
        // log.
        if (logChanges_ && placed->Status == usUnmodified && EditChanged(*placed, *editBuffer_)) {
            placed->Original = placed->Values;
            placed->Status = usModified;
            placed->LogOrder = NextLogOrder();
        }
        // A row outside the log keeps no set of assigned columns; forgetting it makes the set
        // stand for every column.
        if (placed->Status == usUnmodified) {
            placed->Assigned.Forget();
        } else {
            placed->Assigned = std::move(editBuffer_->Assigned);
        }
        placed->Values = std::move(editBuffer_->Values);
        placed->Calc = std::move(editBuffer_->Calc);
        editBuffer_.reset();
        TouchStore();
        RecordPosted(*placed, &previous);
    }
    editTarget_ = nullptr;
    // state_ is still edit or insert here, but Passes sets the override, so the filter reads the
    // placed row. insertBefore_ is needed for this call and is cleared after it.
    PlaceInView(placed, inserting);
    insertBefore_ = nullptr;
}

void TDataSet::Cancel() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) {
        return;
    }
    Fire(BeforeCancel);
    editBuffer_.reset();
    editTarget_ = nullptr;
    insertBefore_ = nullptr;
    modified_ = false;
    // Takes back the eof_ that Append set; the cursor itself had not moved.
    if (cur_ >= 0) {
        eof_ = false;
    }
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Fire(AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // The new row is not stored yet, so deleting it means cancelling it.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (!CurrentRecord()) {
        Fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    }
    if (!CanModify()) {
        Fail(QStringLiteral("Cannot modify a read-only dataset"));
    }
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    // Changes pending on the current row are dropped: the stored values are what gets deleted and
    // logged.
    editBuffer_.reset();
    editTarget_ = nullptr;
    RunChecked([this] { InternalDelete(); }, OnDeleteError);
    modified_ = false;
    SetState(dsBrowse);
    RowsChanged();
    DataEvent(deDataSetChange);
    Fire(AfterDelete);
    Fire(AfterScroll);
}

void TDataSet::InternalDelete() {
    TouchStore();
    TRecord* rec = CurrentRecord();
    const bool wasLast = cur_ == static_cast<int>(view_.size()) - 1;
    view_.erase(view_.begin() + cur_);
    // A logged row leaves the view but stays in the store as deleted, so that a delta can carry
    // it. A row inserted since the log began is removed outright and leaves no trace.
    if (logChanges_ && rec->Status != usInserted) {
        // A modified row already has its Original and log order from the first change, and those
        // must stay.
        if (rec->Status == usUnmodified) {
            rec->Original = rec->Values;
            rec->LogOrder = NextLogOrder();
        }
        rec->Status = usDeleted;
    } else {
        store_.erase(
            std::find_if(store_.begin(), store_.end(), [rec](const auto& r) { return r.get() == rec; }));
    }
    const int size = static_cast<int>(view_.size());
    // The cursor keeps its index and so stands on the next row. Deleting the last of 3 rows moves
    // it from 2 to 1 and sets eof_, which ends a loop that deletes up to the end.
    cur_ = size == 0 ? -1 : std::min(cur_, size - 1);
    eof_ = wasLast || size == 0;
    bof_ = size == 0;
}

// Values go to the fields by position. Surplus values are ignored, and fields without one keep
// their default or null.
void TDataSet::AppendRecord(const QVariantList& values) {
    Append();
    for (int i = 0; i < values.size() && i < FieldCount(); ++i) {
        Fields(i).SetValue(values[i]);
    }
    Post();
}

// ---- search ----

QVariantList TDataSet::KeyValueList(const QVariant& keyValues, int count) const {
    // A single key may come bare or as a list of one. Several keys must come as a list with one
    // value per field, or the search raises.
    if (count == 1) {
        if (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1) {
            return keyValues.toList();
        }
        return {keyValues};
    }
    const QVariantList list = keyValues.toList();
    if (list.size() != count) {
        Fail(QStringLiteral("Key values do not match the key fields"));
    }
    return list;
}

// Taken to the field's form only when a row holds a value to compare: a key the field cannot
// take raises then, as it did row by row, and not over an empty set.
struct TDataSet::TSearchKey {
    QVariant Value;
    bool Prepared = false;
    QString Text;     // a text field's key
    QVariant Stored;  // another field's key, in the field's stored form
};

// Compares one row with the keys, all of which must match; null matches only null. Partial and
// case-insensitive matching apply to text fields, while other types are compared by value.
bool TDataSet::Matches(const TRecord& rec, const std::vector<TField*>& fields, std::vector<TSearchKey>& keys,
                       TLocateOptions options) const {
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField& f = *fields[i];
        const QVariant& fv = RecordCell(rec, f);
        TSearchKey& key = keys[i];
        if (key.Value.isNull() || fv.isNull()) {
            if (key.Value.isNull() != fv.isNull()) {
                return false;
            }
            continue;
        }
        const bool text = IsStringType(f.DataType());
        // The converted key is kept in keys, so one search converts each key at most once, however
        // many rows it reads.
        if (!key.Prepared) {
            if (text) {
                key.Text = key.Value.toString();
            } else {
                key.Stored = f.Normalize(key.Value);
            }
            key.Prepared = true;
        }
        if (text) {
            const QString a = fv.toString();
            const bool ok = (options & loPartialKey) ? a.startsWith(key.Text, cs) : a.compare(key.Text, cs) == 0;
            if (!ok) {
                return false;
            }
        } else if (CompareFieldValues(fv, key.Stored) != 0) {
            return false;
        }
    }
    return true;
}

// Searches the view from the top, so it finds the first match in the present order and misses rows
// hidden by filter or range.
int TDataSet::FindRow(const std::vector<TField*>& fields, const QVariantList& values,
                      TLocateOptions options) const {
    std::vector<TSearchKey> keys(fields.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].Value = values[static_cast<int>(i)];
    }
    for (size_t i = 0; i < view_.size(); ++i) {
        if (Matches(*view_[i], fields, keys, options)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Moves to the first match. Without one the cursor stays and the result is false, but a pending
// edit has been posted or cancelled by then.
bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    CheckActive();
    CheckBrowseMode();
    const std::vector<TField*> fields = ResolveFields(keyFields);
    const int row = FindRow(fields, KeyValueList(keyValues, static_cast<int>(fields.size())), options);
    if (row < 0) {
        return false;
    }
    ScrollTo(row);
    return true;
}

// Reads values of the first match without moving the cursor or ending a pending edit. The keys
// must match whole and in case. One result field gives its bare value, several give a list, and no
// match gives null.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) {
    CheckActive();
    const std::vector<TField*> fields = ResolveFields(keyFields);
    const int row = FindRow(fields, KeyValueList(keyValues, static_cast<int>(fields.size())), 0);
    if (row < 0) {
        return QVariant();
    }
    const std::vector<TField*> results = ResolveFields(resultFields);
    if (results.size() == 1) {
        return RecordValue(*view_[row], *results[0]);
    }
    QVariantList out;
    for (const TField* f : results) {
        out << RecordValue(*view_[row], *f);
    }
    return out;
}

// ---- controls ----

void TDataSet::DataEvent(TDataEvent event, TField* field) {
    // Nested rows are part of the row: they follow it even while the controls are disabled.
    if (event == deDataSetChange || event == deRecordInserted || event == deDataSetScroll ||
        event == deUpdateState || (event == deFieldChange && field && field->DataType() == ftDataSet)) {
        // Walks over a copy, so that a change to nestedFields_ during Sync does not upset the
        // loop.
        const QVarLengthArray<TDataSetField*, 8> nested(nestedFields_.begin(), nestedFields_.end());
        for (TDataSetField* nestedField : nested) {
            nestedField->Sync();
        }
    }
    // After a full change, or an event that may be held back, listeners can no longer be assumed
    // to know of the new row, so Post must send the full change.
    if (event == deDataSetChange || disableCount_ > 0) {
        insertTold_ = false;
    }
    if (disableCount_ > 0) {
        // Remembered because EnableControls has to report it separately from the change of rows.
        if (event == deUpdateState) {
            stateChangedWhileDisabled_ = true;
        }
        // deUpdateRecord passes even while disabled: it asks for values still to be written, and
        // without it they would miss the post.
        if (event != deUpdateRecord) {
            return;
        }
    }
    // Sets filled by code mostly have sources that nobody listens to: those are passed by.
    if (std::none_of(dataSources_.begin(), dataSources_.end(),
                     [event](const TDataSource* source) { return source->Listens(event); })) {
        return;
    }
    if (dataSources_.size() == 1) {
        dataSources_.front()->DataEvent(event, field);
        return;
    }
    // A copy without the heap: a handler may link or unlink sources while they are told.
    const QVarLengthArray<TDataSource*, 8> sources(dataSources_.begin(), dataSources_.end());
    for (TDataSource* source : sources) {
        source->DataEvent(event, field);
    }
}

void TDataSet::DisableControls() {
    // Calls nest, and each needs its EnableControls; only the last of those lets events through
    // again.
    ++disableCount_;
}

void TDataSet::EnableControls() {
    // A call without a matching DisableControls returns here and keeps the count from going below
    // zero.
    if (disableCount_ == 0 || --disableCount_ > 0) {
        return;
    }
    if (stateChangedWhileDisabled_) {
        stateChangedWhileDisabled_ = false;
        DataEvent(deUpdateState);
    }
    // One full change stands in for all the events held back meanwhile.
    DataEvent(deDataSetChange);
}

// ---- provider interface ----

namespace {
// Default for the provider calls that a dataset has to override before they can be used.
[[noreturn]] void NotSupported() {
    Fail(QStringLiteral("Operation not supported"));
}
}  // namespace

TParams* TDataSet::PSGetParams() {
    return nullptr;
}

QString TDataSet::PSGetCommandText() const {
    return QString();
}

void TDataSet::PSSetCommandText(const QString&) {
    NotSupported();
}

QString TDataSet::PSGetTableName() const {
    // The parsed name is kept with the command text it came from, so the text is scanned again
    // only after it has changed.
    const QString text = PSGetCommandText();
    if (text != tableCommandText_) {
        tableCommandText_ = text;
        tableName_ = FirstFromTable(text);
    }
    return tableName_;
}

int TDataSet::PSExecuteStatement(const QString&, const TParams&) {
    NotSupported();
}

// Joins the values to the parameters and passes on to the overload without values, so overriding
// that one serves both.
int TDataSet::PSExecuteStatement(const QString& sql, const TParams& params, TParamValues values) {
    return PSExecuteStatement(sql, WithValues(params, values));
}

int TDataSet::PSExecuteStatement(const QString&, const TParams&, TDataPacket&) {
    NotSupported();
}

void TDataSet::PSExecute() {
    NotSupported();
}

// Goes with the two empty methods below: by default a set is never in a transaction, and starting
// or ending one does nothing. Savepoints raise instead.
bool TDataSet::PSInTransaction() const {
    return false;
}

void TDataSet::PSStartTransaction() {}

void TDataSet::PSEndTransaction(bool) {}

void TDataSet::PSStartSavepoint() {
    NotSupported();
}

void TDataSet::PSEndSavepoint(bool) {
    NotSupported();
}

// An empty list means that no unique keys are known for the table.
std::vector<QStringList> TDataSet::PSUniqueKeys(const QString&) {
    return {};
}
