#include "platform/data/RememberedFields.h"

#include <cstring>
#include <utility>

// A field first asked for, or of a set whose fields changed since.
TField& TRememberedFields::Find(const TDataSet& dataSet, TFieldNameLiteral name) {
    TEntry& entry = EntryOf(name);
    // A set opened again mostly holds the same columns: the name is first looked for at its place.
    TField* field = nullptr;
    if (entry.place >= 0 && entry.place < dataSet.FieldCount()) {
        TField& atPlace = dataSet.Fields(entry.place);
        if (atPlace.FieldName() == QLatin1StringView(name.Text())) {
            field = &atPlace;
        }
    }
    if (!field) {
        field = &dataSet.FieldByName(QString::fromLatin1(name.Text()));
        entry.place = PlaceOf(dataSet, *field);
    }
    entry.field = field;
    entry.stamp = dataSet.FieldListStamp();
    return *field;
}

// The places of all the set's fields are taken in one pass whenever one is not known.
int TRememberedFields::PlaceOf(const TDataSet& dataSet, const TField& field) {
    const auto found = places_.constFind(&field);
    if (found != places_.cend() && *found < dataSet.FieldCount() && &dataSet.Fields(*found) == &field) {
        return *found;
    }
    places_.clear();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        places_.insert(&dataSet.Fields(i), i);
    }
    return places_.value(&field, -1);
}

TRememberedFields::TEntry& TRememberedFields::EntryOf(TFieldNameLiteral name) {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = name.Code() & mask;; i = (i + 1) & mask) {
        TEntry& entry = table_[i];
        if (entry.name == name.Text()) {
            return entry;
        }
        if (!entry.name) {
            break;
        }
        // The same literal may live at another address in another unit.
        if (entry.code == name.Code() && std::strcmp(entry.name, name.Text()) == 0) {
            return entry;
        }
    }
    if (4 * (used_ + 1) > table_.size()) {
        std::vector<TEntry> old(table_.size() * 2);
        old.swap(table_);
        const std::size_t newMask = table_.size() - 1;
        for (TEntry& entry : old) {
            if (entry.name) {
                std::size_t i = entry.code & newMask;
                while (table_[i].name) {
                    i = (i + 1) & newMask;
                }
                table_[i] = std::move(entry);
            }
        }
    }
    const std::size_t newMask = table_.size() - 1;
    std::size_t i = name.Code() & newMask;
    while (table_[i].name) {
        i = (i + 1) & newMask;
    }
    ++used_;
    table_[i].name = name.Text();
    table_[i].code = name.Code();
    return table_[i];
}
