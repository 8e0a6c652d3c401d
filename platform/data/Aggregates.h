#pragma once
// Named aggregates of a client dataset: SUM, COUNT, MIN, MAX or AVG of a field over the visible
// rows, computed while the aggregate and the dataset's AggregatesActive are both on. Inactive
// aggregates also serve as named storage (only their names are read back).

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TClientDataSet;

class TAggregate {
public:
    explicit TAggregate(TClientDataSet& dataSet) : dataSet_(&dataSet) {}
    QString Name;
    QString Expression;  // "SUM(VALOR)", "count(*)", ...
    bool Active = false;
    bool Visible = true;
    QVariant Value() const;  // null while inactive or over no rows

private:
    TClientDataSet* dataSet_;
};

class TAggregates {
public:
    explicit TAggregates(TClientDataSet& dataSet) : dataSet_(&dataSet) {}
    TAggregate& Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TAggregate& operator[](int index) const { return *items_.at(index); }
    TAggregate* Find(const QString& name) const;
    void Clear() { items_.clear(); }

private:
    TClientDataSet* dataSet_;
    std::vector<std::unique_ptr<TAggregate>> items_;
};
