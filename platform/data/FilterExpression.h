#pragma once
// The filter expressions of datasets: comparisons (= <> < > <= >=) of fields, quoted texts,
// numbers (decimal point or comma) and arithmetic over them (+ - * /, + joins texts), IS [NOT]
// NULL, [NOT] LIKE with % and _, [NOT] IN (list), UPPER() and LOWER(), AND/OR/NOT and parentheses;
// keywords and functions in any case, field names optionally in [brackets]. A text compared with
// = or <> that ends in "*" matches every value that starts with the rest (partial compare).
// A comparison with a null value is unknown, as in SQL, and a row passes only when true; so is a
// division by zero.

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
    bool Evaluate(const TValueReader& read, bool caseInsensitive, bool partialCompare = true) const;

    struct TNode;

private:
    std::unique_ptr<TNode> root_;
};
