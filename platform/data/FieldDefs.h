#pragma once
// Field definitions: the columns a dataset is created with or was read with.

#include <QString>
#include <vector>

#include "platform/data/FieldType.h"

// Which generated statements a field takes part in when a change log is applied.
enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = unsigned;

class TFieldDef {
public:
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;  // as read from a data packet
};

class TFieldDefs {
public:
    TFieldDefs() = default;
    TFieldDefs(const TFieldDefs& other) : items_(other.items_) {}
    TFieldDefs& operator=(const TFieldDefs& other);

    TFieldDef& Add(const QString& name, TFieldType dataType, int size = 0, bool required = false);
    TFieldDef& AddFieldDef();
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    // A definition reached for writing may change: what was made from the definitions is made again.
    TFieldDef& operator[](int index) {
        stamp_ = NewStamp();
        return items_.at(index);
    }
    const TFieldDef& operator[](int index) const { return items_.at(index); }
    // Case-insensitive; -1 when absent.
    int IndexOf(const QString& name) const;
    const TFieldDef* Find(const QString& name) const;
    // Taken anew, unique in the process, whenever definitions are added, cleared or assigned:
    // what was made from the definitions holds while the stamp stays.
    quint64 Stamp() const { return stamp_; }

private:
    std::vector<TFieldDef> items_;
    quint64 stamp_ = NewStamp();

    static quint64 NewStamp();
};
