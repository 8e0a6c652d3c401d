#pragma once
// The filter expressions of datasets: comparisons (= <> < > <= >=) of fields with quoted texts,
// numbers (decimal point or comma) or other fields, IS [NOT] NULL, [NOT] LIKE with % and _,
// AND/OR/NOT and parentheses; keywords in any case, field names optionally in [brackets].
// A comparison with a null value is unknown, as in SQL, and a row passes only when true.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TField;

class TFilterExpression {
public:
    using TFieldResolver = std::function<TField*(const QString& name)>;  // raises when absent
    using TValueReader = std::function<QVariant(const TField& field)>;

    // Parses the text; a syntax error raises EDatabaseError.
    explicit TFilterExpression(const QString& text);
    ~TFilterExpression();
    TFilterExpression(const TFilterExpression&) = delete;
    TFilterExpression& operator=(const TFilterExpression&) = delete;

    // Resolves the field names; call again whenever the dataset's fields were re-created.
    void Bind(const TFieldResolver& resolve);
    bool Evaluate(const TValueReader& read, bool caseInsensitive) const;

    struct TNode;

private:
    std::unique_ptr<TNode> root_;
};
