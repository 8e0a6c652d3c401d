#pragma once
// Index definitions of a client dataset: a named order over ";"-separated fields, optionally
// primary or unique (a second row with the same key is refused on Post).

#include <QString>
#include <vector>

using TIndexOptions = unsigned;
constexpr TIndexOptions ixPrimary = 1;
constexpr TIndexOptions ixUnique = 2;

struct TIndexDef {
    QString Name;
    QString Fields;
    TIndexOptions Options = 0;
    bool IsUnique() const { return (Options & (ixPrimary | ixUnique)) != 0; }
};

class TIndexDefs {
public:
    TIndexDef& Add(const QString& name, const QString& fields, TIndexOptions options) {
        items_.push_back({name, fields, options});
        return items_.back();
    }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TIndexDef& operator[](int index) { return items_.at(index); }
    const TIndexDef& operator[](int index) const { return items_.at(index); }
    const TIndexDef* Find(const QString& name) const {
        for (const TIndexDef& def : items_) {
            if (def.Name.compare(name, Qt::CaseInsensitive) == 0) {
                return &def;
            }
        }
        return nullptr;
    }

private:
    std::vector<TIndexDef> items_;
};
