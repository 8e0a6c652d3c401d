#pragma once
// The CT-e samples of the fixtures folder, each described once as a walk over its groups: the walk
// builds the sample through the setters or reads it back through the getters, so that the same
// description proves the hand-kept text and the binding agree.

#include <QString>
#include <vector>

#include "fiscal/bindings/cte300/procCTe_v300.h"

namespace cte300samples {

using namespace procCTe_v300;

// The text of a sample as it stands in the fixtures folder, and the same without the whitespace
// between tags, as the layer writes a document.
QString FixtureText(const QString& name);
QString Compact(const QString& text);

// One text accessor pair and the value the sample holds.
template <class T>
struct Field {
    QString (T::*get)() const;
    void (T::*set)(const QString&) const;
    QString value;
};
#define CTE_FIELD(cls, tag, value)                       \
    cte300samples::Field<cls> {                          \
        &cls::Get_##tag, &cls::Set_##tag, QString(value) \
    }

// Builds through the setters and Add, or reads through the getters and the item accessors.
class TWalk {
public:
    enum Mode { Build, Read };
    explicit TWalk(Mode mode) : mode_(mode) {}

    bool Building() const { return mode_ == Build; }

    template <class T>
    void operator()(const T& node, const std::vector<Field<T>>& fields) const {
        for (const Field<T>& field : fields) {
            if (Building()) {
                (node.*field.set)(field.value);
            } else {
                Expect((node.*field.get)(), field.value);
            }
        }
    }

    // The item at that index of a list: a new one when building.
    template <class List>
    auto Item(const List& list, int index) const {
        return Building() ? list.Add() : list.Items(index);
    }

    // A node's own text, for the few values the binding leaves to generic node access.
    void Text(const TXMLNode& node, const QString& value) const;

private:
    static void Expect(const QString& actual, const QString& expected);

    Mode mode_;
};

struct Sample {
    const char* file;
    IXMLCteProc (*walk)(const TWalk& walk, const IXMLCteProc& cteProc);
};

// The five samples: a normal road CT-e with toma3, a CT-e with a toma4 person and the simplified
// regime, a complementary one, an annulment one, and a substitute with previous documents.
const std::vector<Sample>& Samples();

}  // namespace cte300samples
