/*
 * Keeps the list of column definitions and renews stamp_ when the list changes, so that users can
 * tell when something built from it is stale. Add goes through IndexOf and AddFieldDef, and Find
 * through IndexOf.
 */
#include "platform/data/FieldDefs.h"

#include <atomic>

#include "platform/data/DataSetErrors.h"
#include "platform/text/TextUtils.h"

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType dataType, int size, bool required) {
    // Checked before anything is added, so a duplicate leaves list and stamp as they were.
    if (IndexOf(name) >= 0) {
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    }
    TFieldDef& def = AddFieldDef();
    def.Name = name;
    def.DataType = dataType;
    def.Size = size;
    def.Required = required;
    return def;
}

quint64 TFieldDefs::NewStamp() {
    static std::atomic<quint64> last{0};
    // fetch_add returns the old value, so the first stamp is 1.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TFieldDefs& TFieldDefs::operator=(const TFieldDefs& other) {
    items_ = other.items_;
    // Copying other's stamp would make two separate lists look like one.
    stamp_ = NewStamp();
    return *this;
}

void TFieldDefs::Clear() {
    items_.clear();
    stamp_ = NewStamp();
}

TFieldDef& TFieldDefs::AddFieldDef() {
    stamp_ = NewStamp();
    items_.emplace_back();
    return items_.back();
}

int TFieldDefs::IndexOf(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        if (SameText(items_[i].Name, name)) {
            return i;
        }
    }
    return -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[i];
}
