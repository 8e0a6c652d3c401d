/*
 * Predicts the column types of a query's result from its text and the declared columns of its
 * tables, then settles each type against the values really seen. InferResultTypes turns the text
 * into tokens and hands them to TInference, a recursive descent over half-open index ranges [b,
 * e). Select reads the FROM part into a scope first, because the select items are typed against
 * it, and each item then passes through Expression, Product and Primary, which go back to
 * Expression or Select for nested parts. What cannot be typed yields a default-constructed type
 * instead of an error. ResolveColumnType is the separate second step, in which values can overrule
 * the inferred type.
 */
#include "platform/sql/ResultTypes.h"

#include "platform/sql/DeclaredType.h"
#include "platform/sql/SQLLexer.h"

namespace {

// Means "not found" in the index searches; a token index cannot reach this value.
constexpr std::size_t None = SIZE_MAX;
using TKind = TSQLTokenKind;
using TRange = std::pair<std::size_t, std::size_t>;

// Serves both as a select item and as a column of a source, so the items of a subquery in FROM
// become that source's columns without conversion.
struct TNamedType {
    QString Name;  // upper case; empty for an expression without alias
    TExpressionType Type;
};

// Known stays false when a subquery cannot be listed or the lookup returns no columns. A "*" over
// such a source makes the whole listing fail, while a column named singly may merely stay without
// a type.
struct TSource {
    QString Alias;  // upper case: the alias, else the table name
    std::vector<TNamedType> Columns;
    bool Known = false;
};

// Outer borrows the scope of the enclosing query, a local of a Select call further up the stack,
// so a scope must not be kept beyond the recursion.
struct TScope {
    std::vector<TSource> Sources;
    const TScope* Outer = nullptr;
};

bool IsAnyWord(const TSQLToken& token, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (token.IsWord(word))
            return true;
    }
    return false;
}

// Words that end a FROM item or a select item instead of naming an alias.
bool IsReserved(const TSQLToken& token) {
    return IsAnyWord(
        token, {"SELECT",  "FROM",   "WHERE",    "GROUP",   "ORDER", "HAVING", "UNION", "MINUS", "INTERSECT",
                "EXCEPT",  "LIMIT",  "ON",       "USING",   "JOIN",  "LEFT",   "RIGHT", "FULL",  "INNER",
                "OUTER",   "CROSS",  "NATURAL",  "CONNECT", "START", "END",    "AND",   "OR",    "NOT",
                "NULL",    "CASE",   "WHEN",     "THEN",    "ELSE",  "AS",     "IS",    "IN",    "LIKE",
                "BETWEEN", "EXISTS", "DISTINCT", "ALL",     "FOR",   "WINDOW"});
}

// Quoted names are folded to upper case as well, so "Id" in quotes and a plain ID compare equal.
// Aliases and columns are matched by plain string comparison and rely on this folding on both
// sides.
QString NameOf(const TSQLToken& token) {
    const QString text =
        token.Kind == TKind::QuotedName ? token.Text.mid(1, token.Text.size() - 2) : token.Text;
    return text.toUpper();
}

// The reserved words are tested on plain words only: ORDER in quotes is still a name.
bool IsName(const TSQLToken& token) {
    return (token.Kind == TKind::Word && !IsReserved(token)) || token.Kind == TKind::QuotedName;
}

// Sets nothing but the class; the description of a declared column comes only from FromDeclared
// and is lost wherever a result is rebuilt here.
TExpressionType OfClass(TTypeClass typeClass) {
    TExpressionType type;
    type.Class = typeClass;
    return type;
}

// Column may be partly filled when the declared text is not understood. That does no harm, since
// Declared is not set then and ResolveColumnType reads Column only when it is.
TExpressionType FromDeclared(const QString& declared) {
    TExpressionType type;
    if (!ColumnFromDeclaredType(declared, type.Column))
        return type;
    switch (type.Column.DataType) {
        case ftString:
        case ftMemo:
            type.Class = TTypeClass::Text;
            break;
        case ftInteger:
        case ftLargeint:
            type.Class = TTypeClass::Integer;
            break;
        case ftFloat:
            type.Class = TTypeClass::Float;
            break;
        case ftDateTime:
        case ftTimeStamp:
            type.Class = TTypeClass::Date;
            break;
        default:
            // A fresh value drops the Column already filled in, so a data type outside these cases
            // leaves the decision to the values.
            return {};
    }
    type.Declared = true;
    return type;
}

// Number is the numeric class that does not say whether the values are whole; ResolveColumnType
// lets the values choose between an integer and a float for it.
bool IsNumeric(TTypeClass typeClass) {
    return typeClass == TTypeClass::Number || typeClass == TTypeClass::Integer ||
           typeClass == TTypeClass::Float;
}

// The type of values that stand for one another (NVL, COALESCE, DECODE and CASE results, ...).
TExpressionType Combine(const std::vector<TExpressionType>& types) {
    const TExpressionType* single = nullptr;
    int nonNull = 0;
    bool date = false, text = false, unknown = false, number = false, floating = false, integer = false;
    for (const TExpressionType& type : types) {
        // A NULL alternative says nothing about the type: NVL(NULL, 5) is an Integer.
        if (type.Class == TTypeClass::Null)
            continue;
        ++nonNull;
        single = &type;
        date = date || type.Class == TTypeClass::Date;
        text = text || type.Class == TTypeClass::Text;
        unknown = unknown || type.Class == TTypeClass::Unknown;
        number = number || type.Class == TTypeClass::Number;
        floating = floating || type.Class == TTypeClass::Float;
        integer = integer || type.Class == TTypeClass::Integer;
    }
    // No alternatives at all give Unknown, while alternatives that are all NULL give Null.
    if (nonNull == 0)
        return OfClass(types.empty() ? TTypeClass::Unknown : TTypeClass::Null);
    // A lone typed alternative is returned whole, with its declared column and size: DECODE(X, 1,
    // NAME, NULL) reads like NAME. With two or more, only a class survives, even if both are the
    // same column.
    if (nonNull == 1)
        return *single;
    // The order of these tests is the precedence. A date wins over a text, and a text over an
    // unknown; if text values then turn up in a supposed date, ResolveColumnType drops the date.
    if (date)
        return OfClass(TTypeClass::Date);
    if (text)
        return OfClass(TTypeClass::Text);
    // An unknown alternative beside a numeric one could bring fractions, so the result is Number
    // and not Integer.
    if (unknown)
        return OfClass(number || floating || integer ? TTypeClass::Number : TTypeClass::Unknown);
    if (floating)
        return OfClass(TTypeClass::Float);
    // Only Number and Integer are left here, and a single Number is enough to leave the choice to
    // the values.
    return OfClass(number ? TTypeClass::Number : TTypeClass::Integer);
}

// Owns the tokens but only refers to the lookup, which must outlive the object. The tokens are not
// changed after construction, so nested calls can share them by index.
class TInference {
public:
    TInference(TSQLTokens tokens, const TTableColumnsLookup& lookup)
        : tokens_(std::move(tokens)), lookup_(lookup) {}

    std::size_t Size() const { return tokens_.size(); }
    const TSQLToken& At(std::size_t i) const { return tokens_[i]; }

    // The items of the query [b, e) that starts with SELECT; false when they cannot be listed.
    bool Select(std::size_t b, std::size_t e, const TScope* outer, std::vector<TNamedType>& items) {
        if (b >= e || !tokens_[b].IsWord("SELECT"))
            return false;
        std::size_t i = b + 1;
        while (i < e && IsAnyWord(tokens_[i], {"DISTINCT", "ALL", "UNIQUE"}))
            ++i;
        // FindTop skips bracketed parts, so the FROM of a scalar subquery in the select list does
        // not end the list.
        std::size_t listEnd = FindTop(i, e, [](const TSQLToken& t) {
            return IsAnyWord(t, {"FROM", "WHERE", "GROUP", "ORDER", "UNION", "MINUS", "INTERSECT", "EXCEPT",
                                 "LIMIT", "INTO"});
        });
        if (listEnd == None)
            listEnd = e;
        TScope scope;
        // The link lets a subquery used as a value see the columns of the queries around it.
        scope.Outer = outer;
        if (listEnd < e && tokens_[listEnd].IsWord("FROM")) {
            std::size_t fromEnd = FindTop(listEnd + 1, e, [](const TSQLToken& t) {
                return IsAnyWord(t, {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "MINUS", "INTERSECT",
                                     "EXCEPT", "LIMIT", "CONNECT", "START", "WINDOW"});
            });
            ParseFrom(listEnd + 1, fromEnd == None ? e : fromEnd, scope);
        }
        // One item that cannot be listed fails the whole query. The result is matched by position,
        // and a gap of unknown width would shift every later column.
        for (const auto& [from, to] : SplitTop(i, listEnd)) {
            if (!Item(from, to, scope, items))
                return false;
        }
        // The parts of a UNION stand for one another, column by column.
        const std::size_t setOperator = FindTop(listEnd, e, [](const TSQLToken& t) {
            return IsAnyWord(t, {"UNION", "MINUS", "INTERSECT", "EXCEPT"});
        });
        // The recursion takes in the rest of the chain, so for A UNION B UNION C the types of B
        // and C are combined before they meet those of A. If the rest cannot be listed or has
        // another number of columns, the types of the first part stand. The parts do not see each
        // other's tables, hence outer and not scope. Items must be empty on entry, as it is
        // matched index by index here.
        if (setOperator != None) {
            std::size_t next = setOperator + 1;
            if (next < e && tokens_[next].IsWord("ALL"))
                ++next;
            std::vector<TNamedType> others;
            if (Select(next, e, outer, others) && others.size() == items.size()) {
                for (std::size_t k = 0; k < items.size(); ++k)
                    items[k].Type = Combine({items[k].Type, others[k].Type});
            }
        }
        return true;
    }

private:
    // Finds the first token outside brackets that satisfies the predicate. CASE and END count as
    // brackets too, so the "=" in CASE WHEN A = 1 is not taken for a comparison of the whole
    // expression. The bracket tokens themselves never reach the predicate.
    template <class TPredicate>
    std::size_t FindTop(std::size_t b, std::size_t e, TPredicate predicate) const {
        int depth = 0;
        for (std::size_t i = b; i < e; ++i) {
            const TSQLToken& token = tokens_[i];
            if (token.IsSymbol("(") || token.IsWord("CASE")) {
                ++depth;
            } else if (token.IsSymbol(")") || token.IsWord("END")) {
                --depth;
            } else if (depth == 0 && predicate(token)) {
                return i;
            }
        }
        return None;
    }

    // In "A, F(B, C), D" the comma inside F does not split, which gives three parts. A trailing
    // comma adds no part, but two commas in a row leave an empty one, which Item refuses.
    std::vector<TRange> SplitTop(std::size_t b, std::size_t e) const {
        std::vector<TRange> parts;
        while (b < e) {
            std::size_t comma = FindTop(b, e, [](const TSQLToken& t) { return t.IsSymbol(","); });
            if (comma == None)
                comma = e;
            parts.emplace_back(b, comma);
            b = comma + 1;
        }
        return parts;
    }

    // The index of the token that closes the group opened at `open` ("(" or CASE), or None.
    std::size_t Close(std::size_t open, std::size_t e) const {
        if (open >= e || !(tokens_[open].IsSymbol("(") || tokens_[open].IsWord("CASE")))
            return None;
        int depth = 0;
        for (std::size_t i = open; i < e; ++i) {
            if (tokens_[i].IsSymbol("(") || tokens_[i].IsWord("CASE"))
                ++depth;
            // The decrement stands behind the token test, so it runs for closing tokens only. For
            // "( A ( B ) )" the depth goes 1, 2, 1, 0, and the index of the last bracket is
            // returned.
            if ((tokens_[i].IsSymbol(")") || tokens_[i].IsWord("END")) && --depth == 0)
                return i;
        }
        return None;
    }

    // Collects the sources in the order written. The kind of join is ignored, since it does not
    // change a column's type, and every pass moves forward by at least one token, so unexpected
    // text cannot stall the loop.
    void ParseFrom(std::size_t b, std::size_t e, TScope& scope) {
        std::size_t i = b;
        while (i < e) {
            if (tokens_[i].IsSymbol(",") || IsAnyWord(tokens_[i], {"LEFT", "RIGHT", "FULL", "INNER", "OUTER",
                                                                   "CROSS", "NATURAL", "JOIN"})) {
                ++i;
                continue;
            }
            TSource source;
            if (tokens_[i].IsSymbol("(")) {
                const std::size_t close = Close(i, e);
                // An unclosed bracket ends the parse; the sources gathered so far stay in the
                // scope.
                if (close == None)
                    return;
                // A subquery in FROM gets no outer scope, so its columns are typed from its own
                // tables alone. A bracket that does not start with SELECT gives a source that is
                // not Known.
                source.Known = Select(i + 1, close, nullptr, source.Columns);
                i = close + 1;
            } else if (IsName(tokens_[i])) {
                QString table = NameOf(tokens_[i++]);
                // Of a qualified name such as S.T only T is looked up and kept as the default
                // alias.
                if (i + 1 < e && tokens_[i].IsSymbol(".") && IsName(tokens_[i + 1])) {
                    table = NameOf(tokens_[i + 1]);
                    i += 2;
                }
                for (const TDeclaredColumn& column : lookup_(table))
                    source.Columns.push_back({column.Name.toUpper(), FromDeclared(column.Type)});
                source.Known = !source.Columns.empty();
                source.Alias = table;
            } else {
                ++i;
                continue;
            }
            if (i < e && tokens_[i].IsWord("AS"))
                ++i;
            // An alias replaces the table name: after "ORDERS O" a column qualified with O is
            // found through this source, one qualified with ORDERS is not.
            if (i < e && IsName(tokens_[i]))
                source.Alias = NameOf(tokens_[i++]);
            scope.Sources.push_back(std::move(source));
            // The join condition is skipped up to the next comma or join word outside brackets;
            // otherwise the column names in it would be read as further sources.
            if (i < e && tokens_[i].IsWord("ON")) {
                const std::size_t next = FindTop(i + 1, e, [](const TSQLToken& t) {
                    return t.IsSymbol(",") ||
                           IsAnyWord(t, {"LEFT", "RIGHT", "FULL", "INNER", "CROSS", "NATURAL", "JOIN"});
                });
                i = next == None ? e : next;
            } else if (i + 1 < e && tokens_[i].IsWord("USING") && tokens_[i + 1].IsSymbol("(")) {
                const std::size_t close = Close(i + 1, e);
                i = close == None ? e : close + 1;
            }
        }
    }

    bool Item(std::size_t b, std::size_t e, const TScope& scope, std::vector<TNamedType>& items) {
        if (b >= e)
            return false;
        // Only a lone "*" and the three tokens of "T.*" are expansions; any other item goes on to
        // be read as an expression.
        if (tokens_[e - 1].IsSymbol("*") && (e - b == 1 || (e - b == 3 && tokens_[b + 1].IsSymbol(".")))) {
            const QString alias = e - b == 3 ? NameOf(tokens_[b]) : QString();
            for (const TSource& source : scope.Sources) {
                if (!alias.isEmpty() && source.Alias != alias)
                    continue;
                // The columns of an unknown source cannot be counted, so the listing is given up.
                if (!source.Known)
                    return false;
                items.insert(items.end(), source.Columns.begin(), source.Columns.end());
            }
            return true;
        }
        std::size_t end = e;
        QString name;
        // A last name is an alias if what precedes it can end an expression. In "PRICE * 2 TOTAL"
        // the 2 does, so TOTAL is cut off and "PRICE * 2" is typed; in "A + B" the "+" does not,
        // so B stays an operand. The "." test keeps the ID of T.ID from being cut off.
        if (e - b >= 2 && IsName(tokens_[e - 1]) && !tokens_[e - 2].IsSymbol(".")) {
            const TSQLToken& before = tokens_[e - 2];
            if (before.IsWord("AS") || before.IsSymbol(")") || before.IsWord("END") || IsName(before) ||
                before.Kind == TKind::Number || before.Kind == TKind::String) {
                name = NameOf(tokens_[e - 1]);
                end = before.IsWord("AS") ? e - 2 : e - 1;
            }
        }
        // A plain or qualified column names itself, T.ID as ID, so that an enclosing query can
        // find it.
        if (name.isEmpty() && IsName(tokens_[e - 1]))
            name = NameOf(tokens_[e - 1]);
        items.push_back({name, Expression(b, end, scope)});
        return true;
    }

    // Takes the loosest operators first: comparisons and conditions, then "||", then "+" and "-",
    // and leaves the tighter ones to Product.
    TExpressionType Expression(std::size_t b, std::size_t e, const TScope& scope) {
        if (b >= e)
            return {};
        const std::size_t other = FindTop(b, e, [](const TSQLToken& t) {
            return t.IsSymbol("=") || t.IsSymbol("<") || t.IsSymbol(">") || t.IsSymbol("<=") ||
                   t.IsSymbol(">=") || t.IsSymbol("<>") || t.IsSymbol("!=") ||
                   IsAnyWord(t, {"AND", "OR", "NOT", "IS", "IN", "LIKE", "BETWEEN", "EXISTS", "OVER"});
        });
        // Conditions and window functions get no type here; their values decide.
        if (other != None)
            return {};
        if (FindTop(b, e, [](const TSQLToken& t) { return t.IsSymbol("||"); }) != None)
            return OfClass(TTypeClass::Text);
        // Terms joined by binary + and -, read left to right.
        TExpressionType result;
        std::size_t termStart = b;
        QString pending;
        int depth = 0;
        // The loop runs one step past the last token so that the final term is added too; atEnd
        // keeps it from reading a token there.
        for (std::size_t i = b; i <= e; ++i) {
            const bool atEnd = i == e;
            if (!atEnd) {
                const TSQLToken& token = tokens_[i];
                if (token.IsSymbol("(") || token.IsWord("CASE")) {
                    ++depth;
                    continue;
                }
                if (token.IsSymbol(")") || token.IsWord("END")) {
                    --depth;
                    continue;
                }
                // A sign at the start of a term or after an operator belongs to the operand, as in
                // "A * -3", and Primary handles it. The termStart test comes first, so the token
                // before the range is never looked at.
                if (depth != 0 || !(token.IsSymbol("+") || token.IsSymbol("-")) || i == termStart ||
                    IsOperator(tokens_[i - 1]))
                    continue;
            }
            const TExpressionType term = Product(termStart, i, scope);
            // A single term passes through untouched and keeps its declared column. Working left
            // to right matters for dates: in "D1 - 1 - D2" the first step gives a Date and the
            // second a Float.
            result = pending.isEmpty() ? term : Arithmetic(result, pending, term);
            if (!atEnd)
                pending = tokens_[i].Text;
            termStart = i + 1;
        }
        return result;
    }

    // A closing bracket can end an operand, so the minus in "(A) - B" is binary.
    static bool IsOperator(const TSQLToken& token) {
        return token.Kind == TKind::Symbol && !token.IsSymbol(")");
    }

    // The difference of two dates is a number of days with a fraction, hence Float; a date plus or
    // minus a number stays a date. A number minus a date has no such meaning and falls through to
    // Numeric, which returns Number.
    static TExpressionType Arithmetic(const TExpressionType& left, const QString& op,
                                      const TExpressionType& right) {
        const bool minus = op == QLatin1String("-");
        if (left.Class == TTypeClass::Date && right.Class == TTypeClass::Date)
            return OfClass(minus ? TTypeClass::Float : TTypeClass::Unknown);
        if (left.Class == TTypeClass::Date && IsNumeric(right.Class))
            return OfClass(TTypeClass::Date);
        if (right.Class == TTypeClass::Date && IsNumeric(left.Class) && !minus)
            return OfClass(TTypeClass::Date);
        return Numeric({left, right}, false);
    }

    // The type of numbers combined by arithmetic; a date or a text in it leaves it to the values.
    static TExpressionType Numeric(const std::vector<TExpressionType>& types, bool division) {
        // Division starts out as Float, because a quotient of two integers such as 1 / 2 can have
        // a fraction.
        bool floating = division, number = false;
        for (const TExpressionType& type : types) {
            if (type.Class == TTypeClass::Null)
                return OfClass(TTypeClass::Null);
            if (!IsNumeric(type.Class))
                return OfClass(TTypeClass::Number);
            floating = floating || type.Class == TTypeClass::Float;
            number = number || type.Class == TTypeClass::Number;
        }
        // Float outranks Number, and Number outranks Integer: Integer with Number gives Number,
        // and only integers alone give Integer.
        return OfClass(floating ? TTypeClass::Float : number ? TTypeClass::Number : TTypeClass::Integer);
    }

    TExpressionType Product(std::size_t b, std::size_t e, const TScope& scope) {
        std::vector<TExpressionType> factors;
        bool division = false;
        std::size_t start = b;
        while (true) {
            const std::size_t op = FindTop(start, e, [](const TSQLToken& t) {
                return t.IsSymbol("*") || t.IsSymbol("/") || t.IsSymbol("%");
            });
            factors.push_back(Primary(start, op == None ? e : op, scope));
            if (op == None)
                break;
            // "%" counts as a division here as well, so its result is Float when all factors are
            // numeric.
            division = division || !tokens_[op].IsSymbol("*");
            start = op + 1;
        }
        // A lone factor is returned whole, so a bare column still carries its declared size.
        return factors.size() == 1 ? factors.front() : Numeric(factors, division);
    }

    TExpressionType Primary(std::size_t b, std::size_t e, const TScope& scope) {
        if (b >= e)
            return {};
        const TSQLToken& first = tokens_[b];
        // A sign keeps the numeric class but drops the declared column; before anything not
        // numeric it yields no type.
        if (first.IsSymbol("+") || first.IsSymbol("-")) {
            const TExpressionType operand = Primary(b + 1, e, scope);
            return IsNumeric(operand.Class) ? OfClass(operand.Class) : TExpressionType{};
        }
        if (e - b == 1) {
            switch (first.Kind) {
                case TKind::Number:
                    // 10 is an Integer, while 2.5 and 1e3 are Floats.
                    return OfClass(first.Text.contains(QLatin1Char('.')) ||
                                           first.Text.contains(QLatin1Char('e'), Qt::CaseInsensitive)
                                       ? TTypeClass::Float
                                       : TTypeClass::Integer);
                case TKind::String:
                    return OfClass(TTypeClass::Text);
                case TKind::Word:
                    // NULL is a reserved word, so it must be caught before the IsName test below
                    // would turn it away.
                    if (first.IsWord("NULL"))
                        return OfClass(TTypeClass::Null);
                    return IsName(first) ? ColumnType(QString(), NameOf(first), scope) : TExpressionType{};
                case TKind::QuotedName:
                    return ColumnType(QString(), NameOf(first), scope);
                default:
                    return {};
            }
        }
        // The group must span the whole range: "(A)" qualifies, "(A) B" does not. At least two
        // tokens are left at this point, so reading the one after the first is within range.
        if (Close(b, e) == e - 1) {
            if (first.IsWord("CASE"))
                return CaseType(b, e, scope);
            if (tokens_[b + 1].IsWord("SELECT")) {
                std::vector<TNamedType> items;
                // A scalar subquery has the type of its first item and receives this scope as its
                // outer one, because it may name columns of the enclosing query.
                return Select(b + 1, e - 1, &scope, items) && !items.empty() ? items.front().Type
                                                                             : TExpressionType{};
            }
            return Expression(b + 1, e - 1, scope);
        }
        if (first.Kind == TKind::Word && e - b >= 3 && tokens_[b + 1].IsSymbol("(") &&
            Close(b + 1, e) == e - 1)
            return FunctionType(first.Text.toUpper(), b + 2, e - 1, scope);
        if (e - b == 3 && IsName(first) && tokens_[b + 1].IsSymbol(".") && IsName(tokens_[b + 2]))
            return ColumnType(NameOf(first), NameOf(tokens_[b + 2]), scope);
        return {};
    }

    // The range includes both CASE and its END, unlike the bracketed groups, whose brackets are
    // stripped by the caller.
    TExpressionType CaseType(std::size_t b, std::size_t e, const TScope& scope) {
        // The results follow THEN and ELSE at the CASE's own level.
        std::vector<TExpressionType> results;
        std::size_t start = None;
        int depth = 0;
        for (std::size_t i = b + 1; i < e; ++i) {
            const TSQLToken& token = tokens_[i];
            const bool atLevel = depth == 0;
            if (token.IsSymbol("(") || token.IsWord("CASE")) {
                ++depth;
                continue;
            }
            // The last END is this CASE's own and is let through, because it has to close the
            // final result below.
            if ((token.IsSymbol(")") || token.IsWord("END")) && i != e - 1) {
                --depth;
                continue;
            }
            if (!atLevel)
                continue;
            // A result is closed before a new one is opened, since ELSE does both. In CASE WHEN A
            // = 1 THEN 1 ELSE 2.5 END, THEN opens the first result, ELSE closes it as Integer and
            // opens the next, END closes that as Float, and the whole becomes Float.
            if (IsAnyWord(token, {"WHEN", "ELSE", "END"}) && start != None) {
                results.push_back(Expression(start, i, scope));
                start = None;
            }
            if (IsAnyWord(token, {"THEN", "ELSE"}))
                start = i + 1;
        }
        return Combine(results);
    }

    TExpressionType FunctionType(const QString& name, std::size_t b, std::size_t e, const TScope& scope) {
        std::vector<TRange> args = SplitTop(b, e);
        // The quantifier is not part of the argument: MAX(DISTINCT X) has to be typed as X.
        if (!args.empty() && args.front().first < args.front().second &&
            IsAnyWord(tokens_[args.front().first], {"DISTINCT", "ALL"})) {
            ++args.front().first;
        }
        const auto arg = [&](std::size_t k) {
            // An argument is typed only when asked for, and a missing one gives an empty type
            // rather than an access out of range.
            return k < args.size() ? Expression(args[k].first, args[k].second, scope) : TExpressionType{};
        };
        const auto isAny = [&](std::initializer_list<const char*> names) {
            for (const char* candidate : names) {
                if (name == QLatin1String(candidate))
                    return true;
            }
            return false;
        };
        if (isAny({"TO_DATE", "ORA_SYSDATE", "SYSDATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"}))
            return OfClass(TTypeClass::Date);
        if (isAny({"TRUNC", "ROUND"})) {
            const TExpressionType value = arg(0);
            if (value.Class == TTypeClass::Date)
                return OfClass(TTypeClass::Date);
            // Only a literal above zero shows that decimals are kept: ROUND(X, 2) is Float.
            // ROUND(X, 0) and ROUND(X, -2), whose sign is a token of its own, go on to the class
            // of X.
            const bool decimals = args.size() == 2 && args[1].second == args[1].first + 1 &&
                                  tokens_[args[1].first].Kind == TKind::Number &&
                                  tokens_[args[1].first].Text.toDouble() > 0;
            if (decimals)
                return OfClass(TTypeClass::Float);
            return OfClass(value.Class == TTypeClass::Integer ? TTypeClass::Integer : TTypeClass::Number);
        }
        if (isAny({"NVL", "COALESCE", "GREATEST", "LEAST", "NVL2", "DECODE"})) {
            std::vector<TExpressionType> types;
            if (name == QLatin1String("DECODE")) {
                // After the tested value come pairs of search and result, so the results are at 2,
                // 4 and so on. An even number of arguments means the last is the default:
                // DECODE(X, 1, 'A', 2, 'B', 'C') has six, with results at 2 and 4 and the default
                // at 5.
                for (std::size_t k = 2; k < args.size(); k += 2)
                    types.push_back(arg(k));
                if (args.size() >= 4 && args.size() % 2 == 0)
                    types.push_back(arg(args.size() - 1));
            } else {
                // The first argument of NVL2 is only tested for NULL and never returned, so it is
                // left out.
                for (std::size_t k = name == QLatin1String("NVL2") ? 1 : 0; k < args.size(); ++k)
                    types.push_back(arg(k));
            }
            return Combine(types);
        }
        // The result is one of the column's own values, so the declared type stays valid as a
        // whole.
        if (isAny({"MAX", "MIN"}))
            return arg(0);
        if (name == QLatin1String("SUM")) {
            // Only the class is kept, because a sum can outgrow the declared type of its column.
            const TTypeClass value = arg(0).Class;
            return OfClass(value == TTypeClass::Integer || value == TTypeClass::Float ? value
                                                                                      : TTypeClass::Number);
        }
        if (isAny({"AVG", "MEDIAN", "STDDEV", "VARIANCE"}))
            return OfClass(TTypeClass::Float);
        if (name == QLatin1String("COUNT"))
            return OfClass(TTypeClass::Integer);
        if (isAny({"TO_CHAR", "SUBSTR", "LPAD", "RPAD", "UPPER", "LOWER", "REPLACE", "TRIM", "LTRIM", "RTRIM",
                   "CONCAT", "ORA_CONCAT", "LISTAGG", "INITCAP", "CHR", "TRANSLATE"}))
            return OfClass(TTypeClass::Text);
        // Some of these can return fractions and some cannot, so the values settle it.
        if (isAny({"TO_NUMBER", "MOD", "FLOOR", "CEIL", "ABS", "POWER", "SIGN", "LENGTH", "INSTR",
                   "MONTHS_BETWEEN"}))
            return OfClass(TTypeClass::Number);
        return {};
    }

    static TExpressionType Find(const TSource& source, const QString& column) {
        for (const TNamedType& named : source.Columns) {
            if (named.Name == column)
                return named.Type;
        }
        return {};
    }

    // Find returns an empty type both for a missing column and for one without a known type. This
    // test tells them apart, so that an untyped inner column still hides an outer one of the same
    // name.
    static bool Has(const TSource& source, const QString& column) {
        for (const TNamedType& named : source.Columns) {
            if (named.Name == column)
                return true;
        }
        return false;
    }

    // A column named in an expression, looked up from the innermost query outwards.
    static TExpressionType ColumnType(const QString& qualifier, const QString& column, const TScope& scope) {
        for (const TScope* level = &scope; level != nullptr; level = level->Outer) {
            for (const TSource& source : level->Sources) {
                // A matching alias ends the search even when the column is not in it; an outer
                // source with the same alias is hidden.
                if (!qualifier.isEmpty() && source.Alias == qualifier)
                    return Find(source, column);
                if (qualifier.isEmpty() && Has(source, column))
                    return Find(source, column);
            }
        }
        return {};
    }

    TSQLTokens tokens_;
    const TTableColumnsLookup& lookup_;
};

}  // namespace

// Gives one type per result column, in order, or an empty list when the columns cannot be listed,
// as for a statement that does not begin with SELECT.
std::vector<TExpressionType> InferResultTypes(const QString& sql, const TTableColumnsLookup& lookup) {
    TSQLTokens tokens;
    for (TSQLToken& token : TokenizeSQL(sql)) {
        // The parser looks at neighbouring tokens by index, so spaces would break tests such as
        // the one for "T . ID".
        if (token.Kind != TKind::Space && token.Kind != TKind::OuterMark)
            tokens.push_back(std::move(token));
    }
    // A final semicolon would otherwise count as part of the last item or clause.
    while (!tokens.empty() && tokens.back().IsSymbol(";"))
        tokens.pop_back();
    TInference inference(std::move(tokens), lookup);
    std::vector<TNamedType> items;
    if (!inference.Select(0, inference.Size(), nullptr, items))
        return {};
    std::vector<TExpressionType> types;
    types.reserve(items.size());
    for (TNamedType& item : items)
        types.push_back(std::move(item.Type));
    return types;
}

// The inferred class holds only as long as the values do not contradict it; otherwise the kinds of
// values alone decide.
TSQLColumnInfo ResolveColumnType(const TExpressionType& inferred, const TValueKinds& values) {
    TSQLColumnInfo column = inferred.Declared ? inferred.Column : TSQLColumnInfo{};
    // Also true when no value was seen, so an empty result still gets its inferred type.
    const bool onlyNumbers = !values.Text && !values.Blob;
    const auto text = [&](int size) {
        // With a declared size of 20, a longest value of 12 keeps 20, and one of 35 that is still
        // within TextExpressionSize raises the size to TextExpressionSize. Anything longer than
        // that becomes a memo, which has no size.
        if (values.LongestText > TextExpressionSize) {
            column.DataType = ftMemo;
            column.Size = 0;
        } else {
            column.DataType = ftString;
            column.Size = values.LongestText > size ? TextExpressionSize : size;
        }
        return column;
    };
    switch (inferred.Class) {
        case TTypeClass::Date:
            if (onlyNumbers) {
                // A declared column keeps its own choice between ftDateTime and ftTimeStamp.
                if (!inferred.Declared)
                    column.DataType = ftDateTime;
                return column;
            }
            break;
        case TTypeClass::Float:
            if (onlyNumbers) {
                column.DataType = ftFloat;
                return column;
            }
            break;
        case TTypeClass::Integer:
            if (onlyNumbers) {
                // A fractional value overrules even a declared integer, which could not hold it.
                // Without one, a declared ftInteger stays as it is and an undeclared integer gets
                // the wide type.
                if (values.Real) {
                    column.DataType = ftFloat;
                } else if (!inferred.Declared) {
                    column.DataType = ftLargeint;
                }
                return column;
            }
            break;
        case TTypeClass::Text:
            // Numbers among the values do not contradict a text; only a blob does.
            if (!values.Blob) {
                if (inferred.Declared && inferred.Column.DataType == ftMemo)
                    return column;
                return text(inferred.Declared ? inferred.Column.Size : TextExpressionSize);
            }
            break;
        default:
            break;
    }
    // The declared description is discarded, since the values contradict it or the class alone
    // does not settle the type.
    column = TSQLColumnInfo{};
    // The kinds are tested from the least to the most restrictive, so with mixed values the column
    // takes a type meant for the broadest kind: text before numbers, fractions before whole
    // numbers.
    if (values.Blob) {
        column.DataType = ftBlob;
    } else if (values.Text) {
        return text(TextExpressionSize);
    } else if (values.Real) {
        column.DataType = ftFloat;
    } else if (values.Integer) {
        column.DataType = ftLargeint;
    } else if (inferred.Class == TTypeClass::Number || inferred.Class == TTypeClass::Integer) {
        // With no values to go by, a Number becomes a float, which also has room for fractions.
        column.DataType = inferred.Class == TTypeClass::Integer ? ftLargeint : ftFloat;
    } else {
        // Neither the text of the query nor a value says anything, as for a column of NULLs, so it
        // reads as text.
        return text(TextExpressionSize);
    }
    return column;
}
