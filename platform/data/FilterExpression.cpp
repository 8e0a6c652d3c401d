/*
 * Turns a filter text into a tree of conditions and tests records against it. Tokenize splits the
 * text, Parser builds the tree by recursive descent, and malformed text throws EDatabaseError
 * before a tree exists. Bind must then give each field node its TField, because Evaluate reads
 * values through those pointers. Evaluate walks the tree with two functions: Test yields the truth
 * of a condition, and ValueOf yields a value with its type, which decides how literals are
 * converted before CompareFieldValues orders the two sides.
 */
#include "platform/data/FilterExpression.h"

#include <QRegularExpression>
#include <vector>

#include "platform/data/DataSetErrors.h"
#include "platform/data/Field.h"
#include "platform/data/FieldCompare.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"

namespace {

// Keywords such as AND and LIKE have no kind of their own: they come out as Ident, and the parser
// tells them apart by position and text.
enum class TokKind { End, Ident, String, Number, Op, LParen, RParen, Comma };

struct Token {
    TokKind kind = TokKind::End;
    QString text;
    int start = 0;  // position in the text, to tell "10,5" from "10, 5"
    int end = 0;
};

[[noreturn]] void SyntaxError(const QString& text) {
    throw EDatabaseError(QStringLiteral("Invalid filter expression: %1").arg(text));
}

std::vector<Token> Tokenize(const QString& s) {
    std::vector<Token> out;
    int i = 0;
    const int n = s.size();
    auto push = [&out](TokKind kind, QString text, int start, int end) {
        out.push_back({kind, std::move(text), start, end});
    };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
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
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A
                    // single quote ends the string, and reaching the end of the text first is a
                    // syntax error.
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
            push(TokKind::String, value, start, i);
        } else if (c == QLatin1Char('[')) {
            // Brackets let a name contain spaces or other signs a bare name cannot have, as in
            // [Order Date]. The name cannot contain a closing bracket, as the first one ends it.
            const int close = s.indexOf(QLatin1Char(']'), i);
            if (close < 0) {
                SyntaxError(s);
            }
            i = close + 1;
            push(TokKind::Ident, s.mid(start + 1, close - start - 1).trimmed(), start, i);
        } else if (c.isDigit()) {
            while (i < n && s[i].isDigit()) {
                ++i;
            }
            // The point is taken only when a digit follows it, so 10.5 is one number, while in
            // "10." the point is left over and is rejected as an unknown character.
            if (i + 1 < n && s[i] == QLatin1Char('.') && s[i + 1].isDigit()) {
                ++i;
                while (i < n && s[i].isDigit()) {
                    ++i;
                }
            }
            push(TokKind::Number, s.mid(start, i - start), start, i);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') ||
                             s[i] == QLatin1Char('$') || s[i] == QLatin1Char('#'))) {
                ++i;
            }
            push(TokKind::Ident, s.mid(start, i - start), start, i);
        } else if (c == QLatin1Char('(')) {
            push(TokKind::LParen, QStringLiteral("("), start, ++i);
        } else if (c == QLatin1Char(')')) {
            push(TokKind::RParen, QStringLiteral(")"), start, ++i);
        } else if (c == QLatin1Char(',')) {
            push(TokKind::Comma, QStringLiteral(","), start, ++i);
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')) {
            QString op(c);
            // Joins <=, >= and <>. An = stays alone, so "==" gives two operators, which the parser
            // then rejects.
            if (i + 1 < n && c != QLatin1Char('=') &&
                (s[i + 1] == QLatin1Char('=') || (c == QLatin1Char('<') && s[i + 1] == QLatin1Char('>')))) {
                op += s[i + 1];
            }
            i += op.size();
            push(TokKind::Op, op, start, i);
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') ||
                   c == QLatin1Char('/')) {
            push(TokKind::Op, QString(c), start, ++i);
        } else {
            SyntaxError(s);
        }
    }
    out.push_back({TokKind::End, QString(), n, n});
    return out;
}

}  // namespace

// One node of the tree. Unary kinds and IS NULL use left alone, binary ones left and right, and IN
// tests left against list. The negated flag serves IS NOT NULL, NOT LIKE and NOT IN.
struct TFilterExpression::TNode {
    enum Kind { Or, And, Not, Compare, IsNull, Like, In, Arith, Negate, Upper, Lower, Field, Literal } kind;
    QString op;  // comparison or arithmetic operator
    bool negated = false;
    QString name;  // field name
    // Null until Bind; ValueOf dereferences it, so a resolver has to supply a field for every
    // name.
    TField* field = nullptr;
    QVariant literal;  // QString or double
    std::unique_ptr<TNode> left, right;
    std::vector<std::unique_ptr<TNode>> list;  // the values of IN

    // Relies on the order of Kind: conditions come first and end with In, values follow. A new
    // kind has to go on the right side of In.
    bool IsCondition() const { return kind <= In; }
};

namespace {

using TNode = TFilterExpression::TNode;

// Recursive descent, one method per precedence level, from OR at the loosest through AND, NOT,
// predicates, + and -, * and / down to unary minus and primaries. Each parsing method leaves pos_
// on the first token it did not use.
class Parser {
public:
    Parser(const QString& text) : text_(text), toks_(Tokenize(text)) {}

    std::unique_ptr<TNode> Parse() {
        auto node = ParseOr();
        // Left-over tokens mean the text went on past a complete expression. A bare value such as
        // a field name is refused too, even for a boolean field: the filter has to be a condition.
        if (Peek().kind != TokKind::End || !node->IsCondition()) {
            SyntaxError(text_);
        }
        return node;
    }

private:
    // Clamped to the last token, which is End, so looking past the end is allowed and yields End.
    const Token& Peek(size_t ahead = 0) const { return toks_[std::min(pos_ + ahead, toks_.size() - 1)]; }
    bool IsKeyword(const char* word) const {
        return Peek().kind == TokKind::Ident &&
               Peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool IsOp(const char* op) const { return Peek().kind == TokKind::Op && Peek().text == QLatin1String(op); }
    void Expect(TokKind kind) {
        if (Peek().kind != kind) {
            SyntaxError(text_);
        }
        ++pos_;
    }

    static std::unique_ptr<TNode> Make(TNode::Kind kind) {
        auto n = std::make_unique<TNode>();
        n->kind = kind;
        return n;
    }
    static std::unique_ptr<TNode> Binary(TNode::Kind kind, std::unique_ptr<TNode> left,
                                         std::unique_ptr<TNode> right) {
        auto n = Make(kind);
        n->left = std::move(left);
        n->right = std::move(right);
        return n;
    }
    // Conditions and values do not mix: AND over a number or arithmetic over a comparison.
    std::unique_ptr<TNode> Condition(std::unique_ptr<TNode> n) const {
        if (!n->IsCondition()) {
            SyntaxError(text_);
        }
        return n;
    }
    std::unique_ptr<TNode> Value(std::unique_ptr<TNode> n) const {
        if (n->IsCondition()) {
            SyntaxError(text_);
        }
        return n;
    }

    std::unique_ptr<TNode> ParseOr() {
        // The left side is checked as a condition just when an OR follows, because this method
        // also parses what stands in parentheses. In (A + 1) * 2 > 4 the inner part comes back as
        // a value.
        auto left = ParseAnd();
        while (IsKeyword("OR")) {
            ++pos_;
            left = Binary(TNode::Or, Condition(std::move(left)), Condition(ParseAnd()));
        }
        return left;
    }

    std::unique_ptr<TNode> ParseAnd() {
        auto left = ParseNot();
        while (IsKeyword("AND")) {
            ++pos_;
            left = Binary(TNode::And, Condition(std::move(left)), Condition(ParseNot()));
        }
        return left;
    }

    std::unique_ptr<TNode> ParseNot() {
        if (IsKeyword("NOT")) {
            ++pos_;
            auto n = Make(TNode::Not);
            // Recursing into ParseNot allows NOT NOT A = 1. NOT binds looser than a comparison, so
            // NOT A = 1 means NOT (A = 1).
            n->left = Condition(ParseNot());
            return n;
        }
        return ParsePredicate();
    }

    std::unique_ptr<TNode> ParsePredicate() {
        auto left = ParseAdditive();
        if (IsKeyword("IS")) {
            ++pos_;
            auto n = Make(TNode::IsNull);
            if (IsKeyword("NOT")) {
                ++pos_;
                n->negated = true;
            }
            if (!IsKeyword("NULL")) {
                SyntaxError(text_);
            }
            ++pos_;
            n->left = Value(std::move(left));
            return n;
        }
        bool negated = false;
        if (IsKeyword("NOT")) {
            ++pos_;
            negated = true;
            if (!IsKeyword("LIKE") && !IsKeyword("IN")) {
                SyntaxError(text_);
            }
        }
        if (IsKeyword("LIKE")) {
            ++pos_;
            auto n = Binary(TNode::Like, Value(std::move(left)), Value(ParseAdditive()));
            n->negated = negated;
            return n;
        }
        if (IsKeyword("IN")) {
            ++pos_;
            auto n = Make(TNode::In);
            n->negated = negated;
            n->left = Value(std::move(left));
            Expect(TokKind::LParen);
            // Raised while the values are read, so that the comma in IN (10,5) separates two
            // numbers and is not a decimal comma.
            ++listDepth_;
            n->list.push_back(Value(ParseAdditive()));
            while (Peek().kind == TokKind::Comma) {
                ++pos_;
                n->list.push_back(Value(ParseAdditive()));
            }
            --listDepth_;
            Expect(TokKind::RParen);
            return n;
        }
        if (Peek().kind == TokKind::Op &&
            (IsOp("=") || IsOp("<>") || IsOp("<") || IsOp(">") || IsOp("<=") || IsOp(">="))) {
            auto n = Make(TNode::Compare);
            n->op = toks_[pos_++].text;
            n->left = Value(std::move(left));
            n->right = Value(ParseAdditive());
            return n;
        }
        return left;  // a parenthesised condition, or a value inside parentheses
    }

    std::unique_ptr<TNode> ParseAdditive() {
        auto left = ParseMultiplicative();
        // The loop makes operators group from the left: 10 - 3 - 2 becomes (10 - 3) - 2, which is
        // 5.
        while (IsOp("+") || IsOp("-")) {
            const QString op = toks_[pos_++].text;
            left = Binary(TNode::Arith, Value(std::move(left)), Value(ParseMultiplicative()));
            left->op = op;
        }
        return left;
    }

    std::unique_ptr<TNode> ParseMultiplicative() {
        auto left = ParseUnary();
        while (IsOp("*") || IsOp("/")) {
            const QString op = toks_[pos_++].text;
            left = Binary(TNode::Arith, Value(std::move(left)), Value(ParseUnary()));
            left->op = op;
        }
        return left;
    }

    std::unique_ptr<TNode> ParseUnary() {
        if (IsOp("-")) {
            ++pos_;
            auto operand = Value(ParseUnary());
            // A minus on a number is folded into the literal, which keeps it untyped. Compared
            // with a string field, -5 is then turned into text by Coerce; a Negate node would
            // carry ftFloat and miss that.
            if (operand->kind == TNode::Literal && operand->literal.typeId() == QMetaType::Double) {
                operand->literal = -operand->literal.toDouble();
                return operand;
            }
            auto n = Make(TNode::Negate);
            n->left = std::move(operand);
            return n;
        }
        return ParsePrimary();
    }

    std::unique_ptr<TNode> ParsePrimary() {
        const Token t = Peek();
        switch (t.kind) {
            case TokKind::String: {
                ++pos_;
                auto n = Make(TNode::Literal);
                n->literal = t.text;
                return n;
            }
            case TokKind::Number: {
                ++pos_;
                QString digits = t.text;
                // "10,5" is a decimal comma, except between the values of a list.
                if (listDepth_ == 0 && Peek().kind == TokKind::Comma && Peek().start == t.end &&
                    Peek(1).kind == TokKind::Number && Peek(1).start == Peek().end && !t.text.contains('.')) {
                    digits += QLatin1Char('.') + Peek(1).text;
                    pos_ += 2;
                }
                auto n = Make(TNode::Literal);
                n->literal = digits.toDouble();
                return n;
            }
            case TokKind::LParen: {
                ++pos_;
                // Parentheses inside a list start afresh at depth 0, so IN ((10,5), 3) holds 10.5
                // and 3. The saved depth brings list commas back afterwards.
                const int savedDepth = listDepth_;
                listDepth_ = 0;
                auto inner = ParseOr();
                listDepth_ = savedDepth;
                Expect(TokKind::RParen);
                return inner;
            }
            case TokKind::Ident:
                break;
            default:
                SyntaxError(text_);
        }
        // A keyword where a value is due, as in A = AND B = 1, would otherwise be read as a field
        // name.
        if (IsKeyword("AND") || IsKeyword("OR") || IsKeyword("NOT") || IsKeyword("IS") || IsKeyword("LIKE") ||
            IsKeyword("IN")) {
            SyntaxError(text_);
        }
        // Looks one token ahead: a name followed by a parenthesis is a function call, and UPPER
        // and LOWER are the two known. Without the parenthesis they are ordinary field names.
        if (Peek(1).kind == TokKind::LParen) {
            const bool upper = IsKeyword("UPPER");
            if (!upper && !IsKeyword("LOWER")) {
                SyntaxError(text_);
            }
            pos_ += 2;
            auto n = Make(upper ? TNode::Upper : TNode::Lower);
            const int savedDepth = listDepth_;
            listDepth_ = 0;
            n->left = Value(ParseAdditive());
            listDepth_ = savedDepth;
            Expect(TokKind::RParen);
            return n;
        }
        auto n = Make(TNode::Field);
        n->name = toks_[pos_++].text;
        return n;
    }

    QString text_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int listDepth_ = 0;
};

// Visits both children and the IN list; children may be null, hence the test at the top.
void BindNode(TNode* n, const TFilterExpression::TFieldResolver& resolve) {
    if (!n) {
        return;
    }
    if (n->kind == TNode::Field) {
        n->field = resolve(n->name);
    }
    BindNode(n->left.get(), resolve);
    BindNode(n->right.get(), resolve);
    for (const auto& item : n->list) {
        BindNode(item.get(), resolve);
    }
}

// A value with the type it has in the dataset (ftUnknown for a literal, which takes the type of
// what it is compared with).
struct Operand {
    QVariant value;
    TFieldType type = ftUnknown;
    const TField* field = nullptr;
};

struct TContext {
    const TFilterExpression::TValueReader& read;
    bool ci;
    bool partial;
};

// Bool and Float are not counted here, unlike in CompareFieldValues, so arithmetic on them runs in
// double.
bool IsNumberValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

QString TextOf(const Operand& o) {
    if (o.field) {
        return o.field->ValueToString(o.value);
    }
    return o.value.typeId() == QMetaType::Double ? FloatToStr(o.value.toDouble()) : o.value.toString();
}

// Brings a literal to the type of the value it is compared with.
QVariant Coerce(const QVariant& literal, const Operand& other) {
    const TFieldType type = other.type;
    if (type == ftUnknown) {
        return literal;
    }
    // Without this, an integer field holding 10 would meet '9' as text and sort before it. As a
    // number, '9' becomes 9.0 and 10 is the greater.
    if (literal.typeId() == QMetaType::QString && !IsStringType(type)) {
        const QString s = literal.toString();
        if (IsDateTimeType(type)) {
            return StrToDateTime(s);
        }
        if (IsNumericType(type)) {
            double d = 0;
            QString dotted = s;
            // The text is tried as it stands first; then its points are replaced by the decimal
            // separator, so that '10.5' also reads where that is a comma.
            if (TryStrToFloat(s, d)) {
                return d;
            }
            return StrToFloat(dotted.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator));
        }
        return other.field ? other.field->Normalize(literal) : literal;
    }
    if (literal.typeId() == QMetaType::Double && IsStringType(type)) {
        return FloatToStr(literal.toDouble());
    }
    return literal;
}

int CompareOperands(const Operand& a, const Operand& b, bool caseInsensitive) {
    QVariant av = a.value;
    QVariant bv = b.value;
    // Exactly one side has to be untyped. Two fields, or two literals, are compared as they are.
    if (a.type != ftUnknown && b.type == ftUnknown) {
        bv = Coerce(bv, a);
    } else if (b.type != ftUnknown && a.type == ftUnknown) {
        av = Coerce(av, b);
    }
    return CompareFieldValues(av, bv, caseInsensitive);
}

QRegularExpression LikePattern(const QString& pattern, bool caseInsensitive) {
    QString rx = QStringLiteral("^");
    // The % and _ wildcards are translated and the rest is escaped, so a point in the pattern
    // matches a point. A_1% becomes ^A.1.*$, anchored so that the whole text has to match.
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

Truth Test(const TNode& n, const TContext& ctx);

// Computes a value node for the current record. Results of functions and arithmetic carry a type
// but no field, so TextOf formats them without a field's help.
Operand ValueOf(const TNode& n, const TContext& ctx) {
    switch (n.kind) {
        case TNode::Field:
            return {ctx.read(*n.field), n.field->DataType(), n.field};
        case TNode::Literal:
            return {n.literal, ftUnknown, nullptr};
        case TNode::Upper:
        case TNode::Lower: {
            const Operand a = ValueOf(*n.left, ctx);
            if (a.value.isNull()) {
                return {QVariant(), ftString, nullptr};
            }
            const QString text = TextOf(a);
            return {n.kind == TNode::Upper ? text.toUpper() : text.toLower(), ftString, nullptr};
        }
        case TNode::Negate: {
            const Operand a = ValueOf(*n.left, ctx);
            if (a.value.isNull()) {
                return {QVariant(), ftFloat, nullptr};
            }
            return {IsNumberValue(a.value) && a.value.typeId() != QMetaType::Double
                        ? QVariant(-a.value.toLongLong())
                        : QVariant(-a.value.toDouble()),
                    a.type == ftUnknown ? ftFloat : a.type, nullptr};
        }
        case TNode::Arith: {
            const Operand a = ValueOf(*n.left, ctx);
            const Operand b = ValueOf(*n.right, ctx);
            // Types and values are both checked, because a string literal has ftUnknown as its
            // type and a null text field has no string value to show.
            const bool text = IsStringType(a.type) || IsStringType(b.type) ||
                              a.value.typeId() == QMetaType::QString ||
                              b.value.typeId() == QMetaType::QString;
            if (a.value.isNull() || b.value.isNull()) {
                return {QVariant(), text ? ftString : ftFloat, nullptr};
            }
            if (text) {
                // Found while evaluating and not while parsing, since field types are known only
                // after Bind. With a null on either side the result is null before this is
                // reached.
                if (n.op != QLatin1String("+")) {
                    throw EDatabaseError(
                        QStringLiteral("Invalid filter expression: %1 between texts").arg(n.op));
                }
                return {TextOf(a) + TextOf(b), ftString, nullptr};
            }
            // A date moved by days stays a date.
            const TFieldType type =
                IsDateTimeType(a.type) && n.op.size() == 1 && QStringLiteral("+-").contains(n.op)
                    ? a.type
                    : (IsDateTimeType(b.type) && n.op == QLatin1String("+") ? b.type : ftFloat);
            const QVariant& av = a.value;
            const QVariant& bv = b.value;
            const double x = av.toDouble();
            const double y = bv.toDouble();
            const QChar op = n.op[0];
            if (op == QLatin1Char('/')) {
                // Division runs in double, so 7 / 2 is 3.5 for integers too. Dividing by zero
                // gives null, which makes a comparison around it Unknown.
                return {y == 0 ? QVariant() : QVariant(x / y), type, nullptr};
            }
            // Two integers are computed in 64 bits and stay exact where double would round. Number
            // literals are doubles, so Qty + 1 takes the double path below.
            const bool whole = av.typeId() != QMetaType::Double && bv.typeId() != QMetaType::Double &&
                               IsNumberValue(av) && IsNumberValue(bv);
            if (whole) {
                const qint64 i = av.toLongLong();
                const qint64 j = bv.toLongLong();
                return {op == QLatin1Char('+') ? i + j : (op == QLatin1Char('-') ? i - j : i * j), type,
                        nullptr};
            }
            return {op == QLatin1Char('+') ? x + y : (op == QLatin1Char('-') ? x - y : x * y), type, nullptr};
        }
        default: {
            const Truth t = Test(n, ctx);
            return {t == Truth::Unknown ? QVariant() : QVariant(t == Truth::True), ftBoolean, nullptr};
        }
    }
}

// "ABC*" compared with = or <>: does the value start with ABC?
bool IsPartial(const TNode& n, const TContext& ctx) {
    return ctx.partial && n.kind == TNode::Literal && n.literal.typeId() == QMetaType::QString &&
           n.literal.toString().endsWith(QLatin1Char('*'));
}

Truth Test(const TNode& n, const TContext& ctx) {
    switch (n.kind) {
        case TNode::Or: {
            const Truth a = Test(*n.left, ctx);
            // True decides OR whatever the other side is, so the right side is not evaluated.
            // Unknown does not decide: Unknown OR True is True, Unknown OR False is Unknown.
            if (a == Truth::True) {
                return a;
            }
            const Truth b = Test(*n.right, ctx);
            return b == Truth::True
                       ? b
                       : (a == Truth::Unknown || b == Truth::Unknown ? Truth::Unknown : Truth::False);
        }
        case TNode::And: {
            const Truth a = Test(*n.left, ctx);
            // The mirror of OR: False decides alone. Unknown AND False is False, Unknown AND True
            // is Unknown.
            if (a == Truth::False) {
                return a;
            }
            const Truth b = Test(*n.right, ctx);
            return b == Truth::False
                       ? b
                       : (a == Truth::Unknown || b == Truth::Unknown ? Truth::Unknown : Truth::True);
        }
        case TNode::Not: {
            const Truth a = Test(*n.left, ctx);
            // Unknown stays Unknown, so NOT (A = 1) does not let a row with a null A through.
            return a == Truth::Unknown ? a : Of(a == Truth::False);
        }
        case TNode::IsNull:
            // The null test gives True or False and never Unknown; comparing with != flips the
            // answer for IS NOT NULL.
            return Of(ValueOf(*n.left, ctx).value.isNull() != n.negated);
        case TNode::Like: {
            const Operand a = ValueOf(*n.left, ctx);
            const Operand b = ValueOf(*n.right, ctx);
            if (a.value.isNull() || b.value.isNull()) {
                return Truth::Unknown;
            }
            const bool match = LikePattern(TextOf(b), ctx.ci).match(TextOf(a)).hasMatch();
            return Of(match != n.negated);
        }
        case TNode::In: {
            const Operand a = ValueOf(*n.left, ctx);
            if (a.value.isNull()) {
                return Truth::Unknown;
            }
            // A null in the list is remembered, since a later value may still match. Without a
            // match it makes the result Unknown: 3 NOT IN (1, B) with a null B is not True,
            // because B might be 3.
            bool unknown = false;
            for (const auto& item : n.list) {
                const Operand b = ValueOf(*item, ctx);
                if (b.value.isNull()) {
                    unknown = true;
                } else if (CompareOperands(a, b, ctx.ci) == 0) {
                    return Of(!n.negated);
                }
            }
            return unknown ? Truth::Unknown : Of(n.negated);
        }
        case TNode::Compare: {
            const Operand a = ValueOf(*n.left, ctx);
            const Operand b = ValueOf(*n.right, ctx);
            if (a.value.isNull() || b.value.isNull()) {
                return Truth::Unknown;
            }
            // Just = and <> look at the star, and on the right side alone. 'ABC*' is chopped to
            // ABC, so = accepts ABCD and <> rejects it; with < the star is an ordinary character.
            if ((n.op == QLatin1String("=") || n.op == QLatin1String("<>")) && IsPartial(*n.right, ctx)) {
                const QString prefix = b.value.toString().chopped(1);
                const bool starts =
                    TextOf(a).startsWith(prefix, ctx.ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
                return Of(starts == (n.op == QLatin1String("=")));
            }
            const int c = CompareOperands(a, b, ctx.ci);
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
        default:
            break;
    }
    const QVariant v = ValueOf(n, ctx).value;
    return v.isNull() ? Truth::Unknown : Of(v.toBool());
}

}  // namespace

// Parses at once, so an object exists only for well-formed text. Field nodes are still without a
// TField.
TFilterExpression::TFilterExpression(const QString& text) : root_(Parser(text).Parse()) {}

TFilterExpression::~TFilterExpression() = default;

void TFilterExpression::Bind(const TFieldResolver& resolve) {
    BindNode(root_.get(), resolve);
}

bool TFilterExpression::Evaluate(const TValueReader& read, bool caseInsensitive, bool partialCompare) const {
    // Three values become two here: Unknown counts as failing, just like False.
    return Test(*root_, TContext{read, caseInsensitive, partialCompare}) == Truth::True;
}
