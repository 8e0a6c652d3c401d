#pragma once
// Fields found by a literal name and remembered, beside FieldByName for code that asks for the same
// few names of a set over and over.

#include <QHash>
#include <QString>
#include <cstddef>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

// A field's name as the code writes it, a literal: its hash is worked out when the code is compiled,
// so that finding what was remembered of it hashes nothing.
class TFieldNameLiteral {
public:
    consteval TFieldNameLiteral(const char* name) : name_(name), hash_(Hash(name)) {}
    const char* Text() const { return name_; }
    quint32 Code() const { return hash_; }

private:
    static consteval quint32 Hash(const char* name) {
        quint32 hash = 2166136261u;
        for (; *name; ++name) {
            hash = (hash ^ static_cast<unsigned char>(*name)) * 16777619u;
        }
        return hash;
    }
    const char* name_;
    quint32 hash_;
};

// Fields of a dataset by literal name, each found once while the set's list of fields stands (its
// stamp says so); a set reopened mostly has the same name at the same place, taken from there,
// else it is found again by name. Rules that ask for a field many times per row find the usual
// case, the list unchanged, with one compare here in line.
class TRememberedFields {
public:
    TField& Field(const TDataSet& dataSet, TFieldNameLiteral name) {
        const std::size_t mask = table_.size() - 1;
        for (std::size_t i = name.Code() & mask;; i = (i + 1) & mask) {
            const TEntry& entry = table_[i];
            if (entry.name == name.Text()) {
                if (entry.stamp == dataSet.FieldListStamp()) {
                    return *entry.field;
                }
                break;
            }
            if (!entry.name) {
                break;
            }
        }
        return Find(dataSet, name);
    }

private:
    // 32 bytes: the table's size is its span over a shift.
    struct TEntry {
        const char* name = nullptr;
        TField* field = nullptr;
        quint64 stamp = 0;  // the set's list of fields the field was found in; none is 0
        quint32 code = 0;
        int place = -1;
    };
    TField& Find(const TDataSet& dataSet, TFieldNameLiteral name);
    TEntry& EntryOf(TFieldNameLiteral name);
    int PlaceOf(const TDataSet& dataSet, const TField& field);
    // Open addressing by the name's hash; at most a quarter full, so that a name is mostly at its
    // first slot.
    std::vector<TEntry> table_ = std::vector<TEntry>(1024);
    std::size_t used_ = 0;
    QHash<const TField*, int> places_;
};
