/*
 * Evaluates aggregates by handing their expression to the owning dataset on each read, and keeps
 * each one in its own allocation so references from Add survive later additions.
 */
#include "platform/data/Aggregates.h"

#include "platform/data/ClientDataSet.h"

QVariant TAggregate::Value() const {
    if (!Active || !dataSet_->AggregatesActive) {
        return QVariant();
    }
    return dataSet_->AggregateValue(Expression);
}

TAggregate& TAggregates::Add() {
    items_.push_back(std::make_unique<TAggregate>(*dataSet_));
    return *items_.back();
}

TAggregate* TAggregates::Find(const QString& name) const {
    for (const auto& a : items_) {
        if (a->Name.compare(name, Qt::CaseInsensitive) == 0) {
            return a.get();
        }
    }
    return nullptr;
}
