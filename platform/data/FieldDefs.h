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
    TFieldDef& Add(const QString& name, TFieldType dataType, int size = 0, bool required = false);
    TFieldDef& AddFieldDef();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TFieldDef& operator[](int index) { return items_.at(index); }
    const TFieldDef& operator[](int index) const { return items_.at(index); }
    // Case-insensitive; -1 when absent.
    int IndexOf(const QString& name) const;
    const TFieldDef* Find(const QString& name) const;

private:
    std::vector<TFieldDef> items_;
};
