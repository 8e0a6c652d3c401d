#include "platform/data/FilterExpression.h"

#include <QRegularExpression>
#include <vector>

#include "platform/data/DataSetErrors.h"
#include "platform/data/Field.h"
#include "platform/data/FieldCompare.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"

namespace {

enum class TokKind { End, Ident, String, Number, Op, LParen, RParen };

struct Token {
    TokKind kind = TokKind::End;
    QString text;
};

[[noreturn]] void SyntaxError(const QString& text) {
    throw EDatabaseError(QStringLiteral("Invalid filter expression: %1").arg(text));
}

std::vector<Token> Tokenize(const QString& s) {
    std::vector<Token> out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString value;
            ++i;
            for (;;) {
                if (i >= n) {
                    SyntaxError(s);
                }
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            out.push_back({TokKind::String, value});
        } else if (c == QLatin1Char('[')) {
            const int close = s.indexOf(QLatin1Char(']'), i);
            if (close < 0) {
                SyntaxError(s);
            }
            out.push_back({TokKind::Ident, s.mid(i + 1, close - i - 1).trimmed()});
            i = close + 1;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && s[j].isDigit()) {
                ++j;
            }
            if (j + 1 < n && (s[j] == QLatin1Char('.') || s[j] == QLatin1Char(',')) && s[j + 1].isDigit()) {
                ++j;
                while (j < n && s[j].isDigit()) {
                    ++j;
                }
            }
            out.push_back({TokKind::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') ||
                             s[j] == QLatin1Char('$') || s[j] == QLatin1Char('#'))) {
                ++j;
            }
            out.push_back({TokKind::Ident, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('(')) {
            out.push_back({TokKind::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({TokKind::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') ||
                   c == QLatin1Char('-')) {
            QString op(c);
            if (i + 1 < n && c != QLatin1Char('=') && c != QLatin1Char('-') &&
                (s[i + 1] == QLatin1Char('=') || (c == QLatin1Char('<') && s[i + 1] == QLatin1Char('>')))) {
                op += s[i + 1];
            }
            out.push_back({TokKind::Op, op});
            i += op.size();
        } else {
            SyntaxError(s);
        }
    }
    out.push_back({TokKind::End, QString()});
    return out;
}

}  // namespace

struct TFilterExpression::TNode {
    enum Kind { Or, And, Not, Compare, IsNull, Like, Field, Literal } kind;
    QString op;  // comparison operator
    bool negated = false;
    QString name;  // field name
    TField* field = nullptr;
    QVariant literal;  // QString or double
    std::unique_ptr<TNode> left, right;
};

namespace {

using TNode = TFilterExpression::TNode;

class Parser {
public:
    Parser(const QString& text) : text_(text), toks_(Tokenize(text)) {}

    std::unique_ptr<TNode> Parse() {
        auto node = ParseOr();
        if (Peek().kind != TokKind::End) {
            SyntaxError(text_);
        }
        return node;
    }

private:
    const Token& Peek() const { return toks_[pos_]; }
    bool IsKeyword(const char* word) const {
        return Peek().kind == TokKind::Ident &&
               Peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void Expect(const char* word) {
        if (!IsKeyword(word)) {
            SyntaxError(text_);
        }
        ++pos_;
    }

    static std::unique_ptr<TNode> Make(TNode::Kind kind) {
        auto n = std::make_unique<TNode>();
        n->kind = kind;
        return n;
    }

    std::unique_ptr<TNode> ParseOr() {
        auto left = ParseAnd();
        while (IsKeyword("OR")) {
            ++pos_;
            auto n = Make(TNode::Or);
            n->left = std::move(left);
            n->right = ParseAnd();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<TNode> ParseAnd() {
        auto left = ParseNot();
        while (IsKeyword("AND")) {
            ++pos_;
            auto n = Make(TNode::And);
            n->left = std::move(left);
            n->right = ParseNot();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<TNode> ParseNot() {
        if (IsKeyword("NOT")) {
            ++pos_;
            auto n = Make(TNode::Not);
            n->left = ParseNot();
            return n;
        }
        return ParsePredicate();
    }

    std::unique_ptr<TNode> ParsePredicate() {
        if (Peek().kind == TokKind::LParen) {
            ++pos_;
            auto inner = ParseOr();
            if (Peek().kind != TokKind::RParen) {
                SyntaxError(text_);
            }
            ++pos_;
            return inner;
        }
        auto left = ParseOperand();
        if (IsKeyword("IS")) {
            ++pos_;
            auto n = Make(TNode::IsNull);
            if (IsKeyword("NOT")) {
                ++pos_;
                n->negated = true;
            }
            Expect("NULL");
            n->left = std::move(left);
            return n;
        }
        bool negated = false;
        if (IsKeyword("NOT")) {
            ++pos_;
            negated = true;
            if (!IsKeyword("LIKE")) {
                SyntaxError(text_);
            }
        }
        if (IsKeyword("LIKE")) {
            ++pos_;
            auto n = Make(TNode::Like);
            n->negated = negated;
            n->left = std::move(left);
            n->right = ParseOperand();
            return n;
        }
        if (Peek().kind != TokKind::Op || Peek().text == QLatin1String("-")) {
            SyntaxError(text_);
        }
        auto n = Make(TNode::Compare);
        n->op = toks_[pos_++].text;
        n->left = std::move(left);
        n->right = ParseOperand();
        return n;
    }

    std::unique_ptr<TNode> ParseOperand() {
        const Token t = Peek();
        if (t.kind == TokKind::String) {
            ++pos_;
            auto n = Make(TNode::Literal);
            n->literal = t.text;
            return n;
        }
        bool negative = false;
        if (t.kind == TokKind::Op && t.text == QLatin1String("-")) {
            ++pos_;
            negative = true;
        }
        if (Peek().kind == TokKind::Number) {
            QString digits = toks_[pos_++].text;
            digits.replace(QLatin1Char(','), QLatin1Char('.'));
            auto n = Make(TNode::Literal);
            n->literal = (negative ? -1.0 : 1.0) * digits.toDouble();
            return n;
        }
        if (negative || Peek().kind != TokKind::Ident || IsKeyword("AND") || IsKeyword("OR") ||
            IsKeyword("NOT")) {
            SyntaxError(text_);
        }
        auto n = Make(TNode::Field);
        n->name = toks_[pos_++].text;
        return n;
    }

    QString text_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
};

void BindNode(TNode* n, const TFilterExpression::TFieldResolver& resolve) {
    if (!n) {
        return;
    }
    if (n->kind == TNode::Field) {
        n->field = resolve(n->name);
    }
    BindNode(n->left.get(), resolve);
    BindNode(n->right.get(), resolve);
}

struct Operand {
    QVariant value;
    const TField* field = nullptr;
};

Operand ValueOf(const TNode& n, const TFilterExpression::TValueReader& read) {
    if (n.kind == TNode::Field) {
        return {read(*n.field), n.field};
    }
    return {n.literal, nullptr};
}

// Brings a literal to the type of the field it is compared with.
QVariant Coerce(const QVariant& literal, const TField& field) {
    if (literal.typeId() == QMetaType::QString && !IsStringType(field.DataType())) {
        const QString s = literal.toString();
        if (IsDateTimeType(field.DataType())) {
            return StrToDateTime(s);
        }
        if (IsNumericType(field.DataType())) {
            double d = 0;
            QString dotted = s;
            if (TryStrToFloat(s, d)) {
                return d;
            }
            return StrToFloat(dotted.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator));
        }
        return field.Normalize(literal);
    }
    if (literal.typeId() == QMetaType::Double && IsStringType(field.DataType())) {
        return FloatToStr(literal.toDouble());
    }
    return literal;
}

int CompareOperands(const Operand& a, const Operand& b, bool caseInsensitive) {
    QVariant av = a.value;
    QVariant bv = b.value;
    if (a.field && !b.field) {
        bv = Coerce(bv, *a.field);
    } else if (b.field && !a.field) {
        av = Coerce(av, *b.field);
    }
    return CompareFieldValues(av, bv, caseInsensitive);
}

QRegularExpression LikePattern(const QString& pattern, bool caseInsensitive) {
    QString rx = QStringLiteral("^");
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%')) {
            rx += QStringLiteral(".*");
        } else if (c == QLatin1Char('_')) {
            rx += QLatin1Char('.');
        } else {
            rx += QRegularExpression::escape(QString(c));
        }
    }
    rx += QLatin1Char('$');
    return QRegularExpression(rx, caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                  : QRegularExpression::NoPatternOption);
}

// Three-valued, as in SQL: a comparison with null is unknown, and only true rows pass.
enum class Truth { False, True, Unknown };

Truth Of(bool value) {
    return value ? Truth::True : Truth::False;
}

Truth Eval(const TNode& n, const TFilterExpression::TValueReader& read, bool ci) {
    switch (n.kind) {
        case TNode::Or: {
            const Truth a = Eval(*n.left, read, ci);
            if (a == Truth::True) {
                return a;
            }
            const Truth b = Eval(*n.right, read, ci);
            return b == Truth::True
                       ? b
                       : (a == Truth::Unknown || b == Truth::Unknown ? Truth::Unknown : Truth::False);
        }
        case TNode::And: {
            const Truth a = Eval(*n.left, read, ci);
            if (a == Truth::False) {
                return a;
            }
            const Truth b = Eval(*n.right, read, ci);
            return b == Truth::False
                       ? b
                       : (a == Truth::Unknown || b == Truth::Unknown ? Truth::Unknown : Truth::True);
        }
        case TNode::Not: {
            const Truth a = Eval(*n.left, read, ci);
            return a == Truth::Unknown ? a : Of(a == Truth::False);
        }
        case TNode::IsNull:
            return Of(ValueOf(*n.left, read).value.isNull() != n.negated);
        case TNode::Like: {
            const Operand a = ValueOf(*n.left, read);
            const Operand b = ValueOf(*n.right, read);
            if (a.value.isNull() || b.value.isNull()) {
                return Truth::Unknown;
            }
            const bool match = LikePattern(b.value.toString(), ci).match(a.value.toString()).hasMatch();
            return Of(match != n.negated);
        }
        case TNode::Compare: {
            const Operand a = ValueOf(*n.left, read);
            const Operand b = ValueOf(*n.right, read);
            if (a.value.isNull() || b.value.isNull()) {
                return Truth::Unknown;
            }
            const int c = CompareOperands(a, b, ci);
            if (n.op == QLatin1String("=")) {
                return Of(c == 0);
            }
            if (n.op == QLatin1String("<>")) {
                return Of(c != 0);
            }
            if (n.op == QLatin1String("<")) {
                return Of(c < 0);
            }
            if (n.op == QLatin1String(">")) {
                return Of(c > 0);
            }
            if (n.op == QLatin1String("<=")) {
                return Of(c <= 0);
            }
            return Of(c >= 0);
        }
        case TNode::Field:
        case TNode::Literal:
            break;
    }
    const QVariant v = ValueOf(n, read).value;
    return v.isNull() ? Truth::Unknown : Of(v.toBool());
}

}  // namespace

TFilterExpression::TFilterExpression(const QString& text) : root_(Parser(text).Parse()) {}

TFilterExpression::~TFilterExpression() = default;

void TFilterExpression::Bind(const TFieldResolver& resolve) {
    BindNode(root_.get(), resolve);
}

bool TFilterExpression::Evaluate(const TValueReader& read, bool caseInsensitive) const {
    return Eval(*root_, read, caseInsensitive) == Truth::True;
}
