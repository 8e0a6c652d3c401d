/*
 * Turns SQL written for Oracle into text that SQLite or Firebird accepts, working on a token list
 * rather than on the raw string. A text not met before is tokenized, single words are replaced in
 * one pass, and then a loop applies larger steps, one place at a time, until none of them finds
 * work. Each step locates its shape by parenthesis depth, builds the new text and splices it in,
 * which makes earlier indices stale, so it returns true and the loop starts afresh. A shape a step
 * does not recognise stays as written. Firebird gets extra steps and a last pass over the
 * concatenations; finished texts are kept in a cache.
 */
#include "platform/sql/OracleRewriter.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "platform/sql/FirebirdSchema.h"
#include "platform/sql/SQLLexer.h"

namespace {

// Stands for "no such token". It must be tested before it is used as an index or handed on:
// NextSignificant adds 1 to its argument, which would wrap SIZE_MAX to 0 and start the search at
// the first token.
constexpr std::size_t None = SIZE_MAX;
using TKind = TSQLTokenKind;

// The search starts after i, so i itself is not looked at; a caller that may already stand on a
// significant token has to test that one first, as PrimaryEnd does.
std::size_t NextSignificant(const TSQLTokens& tokens, std::size_t i) {
    for (std::size_t j = i + 1; j < tokens.size(); ++j) {
        if (tokens[j].Kind != TKind::Space)
            return j;
    }
    return None;
}

// Here i is exclusive and may be tokens.size(), which gives the last significant token of the
// text. The loop tests before it decrements, so i = 0 yields None instead of wrapping.
std::size_t PrevSignificant(const TSQLTokens& tokens, std::size_t i) {
    for (std::size_t j = i; j-- > 0;) {
        if (tokens[j].Kind != TKind::Space)
            return j;
    }
    return None;
}

// Paren depth of every token; a closing parenthesis carries the depth outside it.
std::vector<int> Depths(const TSQLTokens& tokens) {
    // For "F(A)" the depths are 0, 0, 1, 0: both parentheses carry the outer level and only the
    // content is deeper. That is why callers read depths[open + 1] to learn the level of a call's
    // arguments.
    std::vector<int> depths(tokens.size());
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].IsSymbol(")"))
            --depth;
        depths[i] = depth;
        if (tokens[i].IsSymbol("("))
            ++depth;
    }
    return depths;
}

// The token at open has to be the "(" itself: it raises the count to 1, and the parenthesis that
// brings it back to 0 is the partner. Unbalanced text gives None.
std::size_t MatchingParen(const TSQLTokens& tokens, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].IsSymbol("("))
            ++depth;
        if (tokens[i].IsSymbol(")") && --depth == 0)
            return i;
    }
    return None;
}

// Where the clause that starts at `from` ends at its own level.
std::size_t LevelEnd(const TSQLTokens& tokens, const std::vector<int>& depths, std::size_t from, int depth,
                     const QStringList& stopWords) {
    // The closing parenthesis of a subquery already carries the lower depth, so it ends the clause
    // and is not part of it. Deeper tokens are skipped, so an ORDER inside a nested query does not
    // stop the search. The result is an exclusive end, tokens.size() when nothing stops it.
    for (std::size_t j = from; j < tokens.size(); ++j) {
        if (depths[j] < depth)
            return j;
        if (depths[j] != depth)
            continue;
        if (tokens[j].IsSymbol(";"))
            return j;
        if (tokens[j].Kind == TKind::Word && stopWords.contains(tokens[j].Text.toUpper()))
            return j;
    }
    return tokens.size();
}

// Parts of tokens [from, to) split at a separator of the given level.
std::vector<std::pair<std::size_t, std::size_t>> SplitLevel(const TSQLTokens& tokens,
                                                            const std::vector<int>& depths, std::size_t from,
                                                            std::size_t to, int depth, bool atAnd) {
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t start = from;
    // The first AND after BETWEEN belongs to BETWEEN and does not separate: "A between 1 and 2 and
    // B = 3" gives two parts, "A between 1 and 2" and "B = 3".
    bool inBetween = false;
    for (std::size_t j = from; j < to; ++j) {
        if (depths[j] != depth)
            continue;
        if (atAnd && tokens[j].IsWord("BETWEEN"))
            inBetween = true;
        const bool separator = atAnd ? tokens[j].IsWord("AND") : tokens[j].IsSymbol(",");
        if (!separator)
            continue;
        if (inBetween) {
            inBetween = false;
            continue;
        }
        parts.emplace_back(start, j);
        start = j + 1;
    }
    // The rest after the last separator is added even when it is empty, so the result has one part
    // more than there are separators, and an empty range gives one empty part.
    parts.emplace_back(start, to);
    return parts;
}

// The tokens' text with each run of blanks and comments as one blank; literals stay as written.
QString Trimmed(const TSQLTokens& tokens, std::size_t from, std::size_t to, bool dropMarks = false) {
    // dropMarks leaves out the (+) marks, which mean nothing once a condition has moved into an
    // ON. The endsWith test keeps the blanks on both sides of a dropped mark from doubling.
    QString text;
    for (std::size_t i = from; i < to; ++i) {
        if (dropMarks && tokens[i].Kind == TKind::OuterMark)
            continue;
        if (tokens[i].Kind != TKind::Space) {
            text += tokens[i].Text;
        } else if (!text.isEmpty() && !text.endsWith(QLatin1Char(' '))) {
            text += QLatin1Char(' ');
        }
    }
    return text.trimmed();
}

// Replaces tokens [from, to) by the tokens of the text; from == to only inserts and an empty text
// only deletes. The text is tokenized again so that later steps see its words and symbols one by
// one. Indices at or after from, and any depths computed before, no longer hold afterwards.
void Splice(TSQLTokens& tokens, std::size_t from, std::size_t to, const QString& text) {
    const TSQLTokens inserted = TokenizeSQL(text);
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                 tokens.begin() + static_cast<std::ptrdiff_t>(to));
    tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(from), inserted.begin(), inserted.end());
}

// SYSDATE and its kin become the engine's clock; '' is NULL; "/" divides exactly as on Oracle, where 1/24 is
// not 0. Multiplying the left side by 1.0 keeps the operator's place in the expression.
// Firebird divides integers as integers too; a double operand makes the division exact.
const QString kExactDivision = QStringLiteral("* 1.0 /");
// In Firebird 1.0 is an exact decimal whose quotient keeps a fixed number of places, so 1 * 1.0 /
// 24 would come out as 0.0; the literal 1e0 is a double and keeps the fraction.
const QString kFirebirdExactDivision = QStringLiteral("* 1e0 /");

// Changes only the text of a token and leaves its Kind, so "ORA_SYSDATE()" is still one Word and
// the NULL put in for an empty literal is still a String; both go on counting as values in
// IsValueToken. It may run only once per text: after a Splice the division is split into "*",
// "1.0" and "/" again, and a second run would add another factor.
bool RewriteWords(TSQLTokens& tokens, TSQLDialect dialect) {
    bool changed = false;
    for (TSQLToken& token : tokens) {
        if (token.IsWord("SYSDATE") || token.IsWord("SYSTIMESTAMP") || token.IsWord("CURRENT_DATE")) {
            token.Text = QStringLiteral("ORA_SYSDATE()");
            changed = true;
        } else if (token.Kind == TKind::String && token.Text == QLatin1String("''")) {
            // Oracle has no empty text: the literal '' is NULL.
            token.Text = QStringLiteral("NULL");
            changed = true;
        } else if (token.IsSymbol("/")) {
            token.Text = dialect == TSQLDialect::Firebird ? kFirebirdExactDivision : kExactDivision;
            changed = true;
        }
    }
    return changed;
}

// LISTAGG(x, sep) WITHIN GROUP (ORDER BY k [DESC], ...) -> LISTAGG(x, sep, 'A'|'D', k, ...).
bool RewriteListAgg(TSQLTokens& tokens) {
    // "LISTAGG(N, ',') WITHIN GROUP (ORDER BY K DESC)" becomes "LISTAGG(N, ',', 'D', K)". The
    // result has no WITHIN after it, so the next round passes over it and the loop can end.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("LISTAGG"))
            continue;
        const std::size_t open = NextSignificant(tokens, i);
        if (open == None || !tokens[open].IsSymbol("("))
            continue;
        const std::size_t close = MatchingParen(tokens, open);
        const std::size_t within = close == None ? None : NextSignificant(tokens, close);
        if (within == None || !tokens[within].IsWord("WITHIN"))
            continue;
        const std::size_t group = NextSignificant(tokens, within);
        const std::size_t orderOpen = group == None ? None : NextSignificant(tokens, group);
        if (orderOpen == None || !tokens[group].IsWord("GROUP") || !tokens[orderOpen].IsSymbol("("))
            continue;
        const std::size_t orderClose = MatchingParen(tokens, orderOpen);
        const std::size_t order = NextSignificant(tokens, orderOpen);
        const std::size_t by = order == None ? None : NextSignificant(tokens, order);
        // Up to here only the shape is tested, and any mismatch moves on to the next LISTAGG
        // without a change. The depths, which cost a pass over the whole text, are computed only
        // for a call that fits.
        if (orderClose == None || by == None || !tokens[order].IsWord("ORDER") || !tokens[by].IsWord("BY"))
            continue;

        const std::vector<int> depths = Depths(tokens);
        QString args = Trimmed(tokens, open + 1, close);
        // A call without a separator gets one added, so the pairs of direction and key begin at
        // the third argument in either case.
        if (SplitLevel(tokens, depths, open + 1, close, depths[open + 1], false).size() < 2)
            args += QStringLiteral(", ''");
        for (const auto& [from, to] : SplitLevel(tokens, depths, by + 1, orderClose, depths[by], false)) {
            std::size_t keyEnd = to;
            QString direction = QStringLiteral("'A'");
            for (std::size_t j = from; j < to; ++j) {
                // The key's text ends at the first of these words: "K DESC NULLS LAST" yields 'D'
                // and K. A key without DESC counts as ascending.
                if (tokens[j].IsWord("DESC") || tokens[j].IsWord("ASC") || tokens[j].IsWord("NULLS")) {
                    if (tokens[j].IsWord("DESC"))
                        direction = QStringLiteral("'D'");
                    keyEnd = std::min(keyEnd, j);
                }
            }
            args += QStringLiteral(", ") + direction + QStringLiteral(", ") + Trimmed(tokens, from, keyEnd);
        }
        Splice(tokens, i, orderClose + 1, QStringLiteral("LISTAGG(") + args + QLatin1Char(')'));
        return true;
    }
    return false;
}

// Gives the number of rows a ROWNUM comparison lets through, or nothing when it is no plain upper
// bound with a whole number, such as one with ">" or a parameter.
std::optional<qint64> RowLimit(const TSQLToken& op, const TSQLToken& number) {
    if (number.Kind != TKind::Number || number.Text.contains(QLatin1Char('.')))
        return std::nullopt;
    const qint64 n = number.Text.toLongLong();
    if (op.IsSymbol("<="))
        return n;
    // "< 10" lets 9 rows through; "< 0" would give -1 and is raised to 0.
    if (op.IsSymbol("<"))
        return std::max<qint64>(0, n - 1);
    // Oracle numbers rows as they pass the condition, beginning at 1. "= 1" therefore gives one
    // row, while "= 2" can never be met, since no first row would have passed, and becomes a limit
    // of 0.
    if (op.IsSymbol("="))
        return n == 1 ? 1 : 0;
    return std::nullopt;
}

// "where ROWNUM <= n" / "and ROWNUM = 1" -> LIMIT n (Firebird: ROWS n) at the end of the same query level.
bool RewriteRowNum(TSQLTokens& tokens, TSQLDialect dialect) {
    const std::vector<int> depths = Depths(tokens);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("ROWNUM"))
            continue;
        const std::size_t before = PrevSignificant(tokens, i);
        const std::size_t op = NextSignificant(tokens, i);
        const std::size_t number = op == None ? None : NextSignificant(tokens, op);
        if (before == None || number == None)
            continue;
        // Only a ROWNUM directly behind WHERE or AND is a condition that can be taken out whole.
        // One in a select list or behind OR is left alone.
        const bool afterWhere = tokens[before].IsWord("WHERE");
        if (!afterWhere && !tokens[before].IsWord("AND"))
            continue;
        const std::optional<qint64> limit = RowLimit(tokens[op], tokens[number]);
        if (!limit)
            continue;

        const int depth = depths[i];
        // No stop words are given, so the limit lands behind an ORDER BY of the same level. In a
        // subquery the end is its closing parenthesis, and the limit stays inside.
        const std::size_t end = LevelEnd(tokens, depths, number + 1, depth, {});
        const std::size_t after = NextSignificant(tokens, number);
        const QString clause = dialect == TSQLDialect::Firebird ? QStringLiteral(" ROWS %1 ") : QStringLiteral(" LIMIT %1 ");
        // The clause goes in before the condition is removed: it stands further right, so the
        // smaller indices used below stay valid. Its blanks keep it apart from the neighbouring
        // words.
        Splice(tokens, end, end, clause.arg(*limit));
        // "where ROWNUM <= 5 and A = 1" has to keep its WHERE, so "ROWNUM <= 5 and" is removed. In
        // the other cases the word in front goes with the condition: "where A = 1 and ROWNUM <= 5"
        // leaves "where A = 1". The test after < end matters because the new clause now stands at
        // end.
        if (afterWhere && after != None && after < end && tokens[after].IsWord("AND")) {
            Splice(tokens, i, after + 1, QString());
        } else {
            Splice(tokens, before, number + 1, QString());
        }
        return true;
    }
    return false;
}

// The table alias the (+) mark at index `mark` makes optional: "ALIAS.COLUMN (+)".
QString MarkedAlias(const TSQLTokens& tokens, std::size_t from, std::size_t mark) {
    // Steps back over the column, the dot and the alias without leaving the condition that starts
    // at from. "B.Y (+)" gives B; a column without an alias gives an empty text, on which
    // RewriteOuterJoin gives up. Upper case makes it comparable with ItemAlias.
    const std::size_t column = PrevSignificant(tokens, mark);
    const std::size_t dot = column == None || column <= from ? None : PrevSignificant(tokens, column);
    const std::size_t alias = dot == None || dot <= from ? None : PrevSignificant(tokens, dot);
    if (alias == None || alias < from || !tokens[dot].IsSymbol(".") || tokens[alias].Kind != TKind::Word)
        return {};
    return tokens[alias].Text.toUpper();
}

// Takes the last word of a FROM item: "ORDERS O" gives O and plain "ORDERS" gives ORDERS. A
// subquery without an alias ends in ")" and gives an empty text, so no condition can be tied to
// it.
QString ItemAlias(const TSQLTokens& tokens, std::size_t from, std::size_t to) {
    const std::size_t last = PrevSignificant(tokens, to);
    if (last == None || last < from || tokens[last].Kind != TKind::Word)
        return {};
    return tokens[last].Text.toUpper();
}

// Comma joins with "A.X = B.Y (+)" conditions -> LEFT JOIN B ON A.X = B.Y, the optional tables
// after the others, in their FROM order. Gives up (returns false) on any other shape.
bool RewriteOuterJoin(TSQLTokens& tokens) {
    // "from T A, U B where A.X = B.Y (+) and A.Z = 1" becomes "from T A LEFT JOIN U B ON A.X = B.Y
    // WHERE A.Z = 1". The first mark decides which query level is treated. The tokens are not
    // touched before the Splice at the end, so every early return leaves the text as it was.
    std::size_t mark = None;
    for (std::size_t i = 0; i < tokens.size() && mark == None; ++i) {
        if (tokens[i].Kind == TKind::OuterMark)
            mark = i;
    }
    if (mark == None)
        return false;
    const std::vector<int> depths = Depths(tokens);
    const int depth = depths[mark];
    std::size_t where = None, from = None;
    // Walks back from the mark at its own level and stops as soon as the depth falls below it,
    // which is the start of a subquery. FROM counts only once WHERE has been found, so the mark
    // must stand in the WHERE clause.
    for (std::size_t j = mark; j-- > 0 && depths[j] >= depth;) {
        if (depths[j] != depth)
            continue;
        if (where == None && tokens[j].IsWord("WHERE"))
            where = j;
        if (where != None && tokens[j].IsWord("FROM")) {
            from = j;
            break;
        }
    }
    if (from == None)
        return false;
    static const QStringList clauseEnds = {QStringLiteral("GROUP"),     QStringLiteral("ORDER"),
                                           QStringLiteral("HAVING"),    QStringLiteral("UNION"),
                                           QStringLiteral("INTERSECT"), QStringLiteral("MINUS"),
                                           QStringLiteral("EXCEPT"),    QStringLiteral("LIMIT")};
    // What follows the conditions, such as GROUP BY or ORDER BY, lies outside the replaced range
    // and stays behind the new text.
    const std::size_t end = LevelEnd(tokens, depths, where + 1, depth, clauseEnds);
    // Conditions may be moved one by one only when AND alone links them; taking one side of an OR
    // into an ON would change the meaning. An OR inside parentheses does no harm, as it travels
    // with its whole condition.
    for (std::size_t j = where + 1; j < end; ++j) {
        if (depths[j] == depth && tokens[j].IsWord("OR"))
            return false;
    }
    // The tables are split at commas, and an item that already holds a JOIN could not be placed by
    // a single alias.
    for (std::size_t j = from + 1; j < where; ++j) {
        if (tokens[j].IsWord("JOIN"))
            return false;
    }

    // One part of the WHERE clause as the token range [From, To), with the alias of the table that
    // its marks make optional. The ranges hold only until the Splice.
    struct TCondition {
        std::size_t From, To;
        QString Alias;  // empty for a plain condition
    };
    std::vector<TCondition> conditions;
    for (const auto& [a, b] : SplitLevel(tokens, depths, where + 1, end, depth, true)) {
        TCondition condition{a, b, {}};
        for (std::size_t j = a; j < b; ++j) {
            if (tokens[j].Kind != TKind::OuterMark)
                continue;
            const QString alias = MarkedAlias(tokens, a, j);
            // A mark without a readable alias, or one inside deeper parentheses, cannot be
            // assigned to a table.
            if (alias.isEmpty() || depths[j] != depth)
                return false;
            // Several marks in one condition are fine when they name the same table. With two
            // different tables there would be no single join to carry the condition.
            if (!condition.Alias.isEmpty() && condition.Alias != alias)
                return false;
            condition.Alias = alias;
        }
        conditions.push_back(condition);
    }

    // Tables without a marked condition stay a comma list in front, and the others become joins
    // behind them, so an ON can refer to any table of the comma list. placed counts the conditions
    // that found their table.
    QStringList inner, outer;
    int placed = 0;
    for (const auto& [a, b] : SplitLevel(tokens, depths, from + 1, where, depth, false)) {
        const QString alias = ItemAlias(tokens, a, b);
        QStringList on;
        for (const TCondition& condition : conditions) {
            // A plain condition has an empty alias, so without the first test it would match an
            // item whose alias could not be read. Several conditions on one table end up in the
            // same ON, linked by AND.
            if (!alias.isEmpty() && condition.Alias == alias)
                on << Trimmed(tokens, condition.From, condition.To, true);
        }
        placed += static_cast<int>(on.size());
        if (on.isEmpty()) {
            inner << Trimmed(tokens, a, b);
        } else {
            outer << QStringLiteral(" LEFT JOIN ") + Trimmed(tokens, a, b) + QStringLiteral(" ON ") +
                         on.join(QStringLiteral(" AND "));
        }
    }
    QStringList remaining;
    int joined = 0;
    for (const TCondition& condition : conditions) {
        if (condition.Alias.isEmpty()) {
            const QString text = Trimmed(tokens, condition.From, condition.To);
            if (!text.isEmpty())
                remaining << text;
        } else {
            ++joined;
        }
    }
    // With no unmarked table there is nothing for the first LEFT JOIN to stand on.
    if (inner.isEmpty() || placed < joined)
        return false;  // a mark on a table not in this FROM

    // The Splice also removes the blank behind FROM and the one before the next clause, so the
    // text brings its own blank at each end.
    QString text = QLatin1Char(' ') + inner.join(QStringLiteral(", ")) + outer.join(QString());
    if (!remaining.isEmpty())
        text += QStringLiteral(" WHERE ") + remaining.join(QStringLiteral(" AND "));
    text += QLatin1Char(' ');
    Splice(tokens, from + 1, end, text);
    return true;
}

// Words that end an operand of "||" instead of belonging to it.
bool IsKeyword(const TSQLToken& token) {
    // In "THEN (A) || B" this list keeps THEN from being taken for a function called with (A).
    // NULL is not listed, because it is a value and may be an operand.
    static const QStringList keywords = {
        QStringLiteral("SELECT"),    QStringLiteral("FROM"),   QStringLiteral("WHERE"),
        QStringLiteral("AND"),       QStringLiteral("OR"),     QStringLiteral("NOT"),
        QStringLiteral("WHEN"),      QStringLiteral("THEN"),   QStringLiteral("ELSE"),
        QStringLiteral("END"),       QStringLiteral("CASE"),   QStringLiteral("AS"),
        QStringLiteral("ON"),        QStringLiteral("BY"),     QStringLiteral("IN"),
        QStringLiteral("IS"),        QStringLiteral("LIKE"),   QStringLiteral("BETWEEN"),
        QStringLiteral("SET"),       QStringLiteral("VALUES"), QStringLiteral("HAVING"),
        QStringLiteral("DISTINCT"),  QStringLiteral("ALL"),    QStringLiteral("UNION"),
        QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("MINUS"),
        QStringLiteral("ORDER"),     QStringLiteral("GROUP"),  QStringLiteral("JOIN"),
        QStringLiteral("LEFT"),      QStringLiteral("INNER"),  QStringLiteral("ESCAPE"),
        QStringLiteral("LIMIT"),     QStringLiteral("INTO"),   QStringLiteral("EXISTS"),
        QStringLiteral("ASC"),       QStringLiteral("DESC"),   QStringLiteral("RETURNING"),
    };
    return token.Kind == TKind::Word && keywords.contains(token.Text.toUpper());
}

// "*" and "/" bind tighter than "||" on Oracle; "+" and "-" do not.
bool IsProductOperator(const TSQLToken& token) {
    // RewriteWords leaves a division as one symbol token with the whole text "* 1.0 /", while a
    // Splice breaks it into "*", "1.0" and "/". Both forms can occur in the same list, so both are
    // accepted.
    return token.Kind == TKind::Symbol &&
           (token.Text == QLatin1String("*") || token.Text == QLatin1String("/") ||
            token.Text == QLatin1String("%") || token.Text == kExactDivision ||
            token.Text == kFirebirdExactDivision);
}

bool IsSign(const TSQLToken& token) {
    return token.IsSymbol("-") || token.IsSymbol("+");
}

// Tells whether a token can be an operand, or the start or end of one. Any word that IsKeyword
// does not know counts, so a keyword absent from that list would be taken for a column.
bool IsValueToken(const TSQLToken& token) {
    return token.Kind == TKind::Number || token.Kind == TKind::String || token.Kind == TKind::Param ||
           token.Kind == TKind::QuotedName || (token.Kind == TKind::Word && !IsKeyword(token));
}

// The mirror of MatchingParen: it starts on the ")" at close and runs to the left, with None when
// the parenthesis was never opened.
std::size_t MatchingOpen(const TSQLTokens& tokens, std::size_t close) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (tokens[i].IsSymbol(")"))
            ++depth;
        if (tokens[i].IsSymbol("(") && --depth == 0)
            return i;
    }
    return None;
}

// CASE ... END as one operand: the index just past END, or of CASE, by direction.
std::size_t MatchingCase(const TSQLTokens& tokens, std::size_t at, bool forward) {
    // at must be the CASE when going forward and the END when going back. Nested ones are counted:
    // "CASE ... CASE ... END END" goes 1, 2, 1, 0 and ends at the outer END. The two results fit
    // the exclusive end of PrimaryEnd and the inclusive start of PrimaryStart.
    int depth = 0;
    for (std::size_t i = at; i < tokens.size(); forward ? ++i : --i) {
        if (tokens[i].IsWord(forward ? "CASE" : "END"))
            ++depth;
        if (tokens[i].IsWord(forward ? "END" : "CASE") && --depth == 0)
            return forward ? i + 1 : i;
        if (!forward && i == 0)
            break;
    }
    return None;
}

// One primary value starting at or after `from`: its end (exclusive), or None.
std::size_t PrimaryEnd(const TSQLTokens& tokens, std::size_t from) {
    if (from >= tokens.size())
        return None;  // a text that ends in an operator
    // NextSignificant looks only behind its index, so from itself is used when it is no blank.
    std::size_t i = tokens[from].Kind == TKind::Space ? NextSignificant(tokens, from) : from;
    // A sign here follows an operator and so belongs to the value, as in "A || -1".
    if (i != None && IsSign(tokens[i]))
        i = NextSignificant(tokens, i);
    if (i == None)
        return None;
    if (tokens[i].IsWord("CASE"))
        return MatchingCase(tokens, i, true);
    if (tokens[i].IsSymbol("(")) {
        const std::size_t close = MatchingParen(tokens, i);
        return close == None ? None : close + 1;
    }
    // A keyword or another operator cannot start an operand; None makes the caller leave this
    // concatenation as written.
    if (!IsValueToken(tokens[i]))
        return None;
    std::size_t end = i + 1;
    // Lengthens the value over owner names and a call: for "PKG.F(X)" the end moves from PKG to F
    // and then past the closing parenthesis. A call ends the value, so nothing behind it is drawn
    // in.
    for (std::size_t next = NextSignificant(tokens, i); next != None;
         next = NextSignificant(tokens, end - 1)) {
        const std::size_t after = NextSignificant(tokens, next);
        if (tokens[next].IsSymbol(".") && after != None && IsValueToken(tokens[after])) {
            end = after + 1;
        } else if (tokens[next].IsSymbol("(")) {
            const std::size_t close = MatchingParen(tokens, next);
            return close == None ? None : close + 1;
        } else {
            break;
        }
    }
    return end;
}

// Takes in the factors that bind tighter than "||": in "A || B * 2" the operand is "B * 2", while
// "A || B + 1" stops at B and becomes ORA_CONCAT(A, B) + 1. A product operator with no value
// behind it makes the whole operand None.
std::size_t OperandEnd(const TSQLTokens& tokens, std::size_t from) {
    std::size_t end = PrimaryEnd(tokens, from);
    while (end != None) {
        const std::size_t op = NextSignificant(tokens, end - 1);
        if (op == None || !IsProductOperator(tokens[op]))
            break;
        end = PrimaryEnd(tokens, op + 1);
    }
    return end;
}

// Start of the primary value that ends at `last` (inclusive), or None.
std::size_t PrimaryStart(const TSQLTokens& tokens, std::size_t last) {
    std::size_t start = None;
    if (tokens[last].IsWord("END")) {
        start = MatchingCase(tokens, last, false);
    } else if (tokens[last].IsSymbol(")")) {
        start = MatchingOpen(tokens, last);
        const std::size_t name = start == None ? None : PrevSignificant(tokens, start);
        // A word directly before the parenthesis that is no keyword is the function's name, so in
        // "UPPER(A) || B" the operand starts at UPPER.
        if (name != None && tokens[name].Kind == TKind::Word && !IsKeyword(tokens[name]))
            start = name;
    } else if (IsValueToken(tokens[last])) {
        start = last;
    }
    // Goes left over the owner names: for "S.T.C" the start moves from C to T and then to S.
    while (start != None) {
        const std::size_t dot = PrevSignificant(tokens, start);
        const std::size_t owner = dot == None ? None : PrevSignificant(tokens, dot);
        if (dot == None || owner == None || !tokens[dot].IsSymbol(".") || !IsValueToken(tokens[owner]))
            break;
        start = owner;
    }
    if (start == None)
        return None;
    // A sign in front belongs to the value unless it follows another value.
    const std::size_t sign = PrevSignificant(tokens, start);
    // In "THEN -1 || A" the sign follows a keyword, so the operand starts at the sign. A sign at
    // the very start of the text has no token before it and belongs to the value as well.
    const std::size_t before = sign == None ? None : PrevSignificant(tokens, sign);
    if (sign != None && IsSign(tokens[sign]) &&
        (before == None ||
         !(IsValueToken(tokens[before]) || tokens[before].IsSymbol(")") || tokens[before].IsWord("END")))) {
        start = sign;
    }
    return start;
}

// The mirror of OperandEnd, from the "||" at bar to the left. The result is None when "||" stands
// first or when a factor cannot be read.
std::size_t OperandStart(const TSQLTokens& tokens, std::size_t bar) {
    const std::size_t last = PrevSignificant(tokens, bar);
    std::size_t start = last == None ? None : PrimaryStart(tokens, last);
    while (start != None) {
        const std::size_t op = PrevSignificant(tokens, start);
        if (op == None || !IsProductOperator(tokens[op]))
            break;
        const std::size_t previous = PrevSignificant(tokens, op);
        start = previous == None ? None : PrimaryStart(tokens, previous);
    }
    return start;
}

// a || b || c -> ORA_CONCAT(a, b, c): on Oracle a NULL operand counts as an empty text, where
// SQLite's || would make the whole NULL.
bool RewriteConcat(TSQLTokens& tokens) {
    // Goes from left to right, so the first "||" of a chain gathers all its operands into one
    // call. In "(A || B) || C" the inner pair comes first, and the next round finds the outer one
    // with the call as its operand.
    for (std::size_t bar = 0; bar < tokens.size(); ++bar) {
        if (!tokens[bar].IsSymbol("||"))
            continue;
        const std::size_t start = OperandStart(tokens, bar);
        if (start == None)
            continue;
        QStringList operands = {Trimmed(tokens, start, bar)};
        std::size_t end = None;
        // Each turn reads the operand behind the current "||" and moves to the next one, if
        // another follows directly. If one operand cannot be read, end is None and nothing of this
        // chain is replaced from here; the search goes on at the next "||".
        for (std::size_t at = bar; at != None && tokens[at].IsSymbol("||");) {
            end = OperandEnd(tokens, at + 1);
            if (end == None)
                break;
            operands << Trimmed(tokens, at + 1, end);
            // end is exclusive, so the search has to start from end - 1 in order not to skip the
            // token at end.
            at = NextSignificant(tokens, end - 1);
        }
        if (end == None)
            continue;
        Splice(tokens, start, end,
               QStringLiteral("ORA_CONCAT(") + operands.join(QStringLiteral(", ")) + QLatin1Char(')'));
        return true;
    }
    return false;
}

// The arguments of the call whose "(" is at `open`, as texts; empty when it does not close.
QStringList CallArguments(const TSQLTokens& tokens, std::size_t open, std::size_t close) {
    // close must be the partner of open. A call without arguments gives a list with one empty
    // text, not an empty list, so a size of 1 does not prove that there is an argument.
    const std::vector<int> depths = Depths(tokens);
    QStringList arguments;
    for (const auto& [from, to] : SplitLevel(tokens, depths, open + 1, close, depths[open + 1], false))
        arguments << Trimmed(tokens, from, to);
    return arguments;
}

// ORA_CONCAT(a, b, ...) -> NULLIF(COALESCE(a || '', '') || ..., ''): each operand turned into text, a
// NULL one into an empty text, and an empty whole into NULL, as on Oracle. Inner calls first.
QString FirebirdConcat(const QString& sql);

bool ExpandFirebirdConcat(TSQLTokens& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::size_t open = NextSignificant(tokens, i);
        if (!tokens[i].IsWord("ORA_CONCAT") || open == None || !tokens[open].IsSymbol("("))
            continue;
        const std::size_t close = MatchingParen(tokens, open);
        if (close == None)
            return false;
        QStringList operands;
        // The argument is expanded before it is put into the new text, so no ORA_CONCAT is left
        // inside it. The extra parentheses hold an argument such as "A + 1" together in front of
        // the "||" that turns it into text.
        for (const QString& argument : CallArguments(tokens, open, close))
            operands << QStringLiteral("COALESCE((") + FirebirdConcat(argument) + QStringLiteral(") || '', '')");
        Splice(tokens, i, close + 1,
               QStringLiteral("NULLIF(") + operands.join(QStringLiteral(" || ")) + QStringLiteral(", '')"));
        return true;
    }
    return false;
}

QString FirebirdConcat(const QString& sql) {
    // Ends the recursion from ExpandFirebirdConcat: an argument without such a call comes back
    // unchanged and is not tokenized.
    if (!sql.contains(QLatin1String("ORA_CONCAT"), Qt::CaseInsensitive))
        return sql;
    TSQLTokens tokens = TokenizeSQL(sql);
    // Every turn removes one call together with those in its arguments, so the loop ends when the
    // last call at the top is gone, or after 256 of them.
    for (int guard = 0; guard < 256 && ExpandFirebirdConcat(tokens); ++guard) {
    }
    return JoinTokens(tokens);
}

// A column named by a word Firebird reserves is quoted (its table was made so); RELEASE SAVEPOINT
// stays a statement.
bool QuoteFirebirdReservedColumns(TSQLTokens& tokens) {
    bool changed = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Kind != TKind::Word || !IsFirebirdReservedWord(tokens[i].Text))
            continue;
        // A reserved word before a parenthesis is a function call there, and quoting it would turn
        // it into a plain name.
        const std::size_t next = NextSignificant(tokens, i);
        if (next != None && (tokens[next].IsSymbol("(") || tokens[next].IsWord("SAVEPOINT")))
            continue;
        const std::size_t before = PrevSignificant(tokens, i);
        // DATEADD(n DAY TO ...), EXTRACT(YEAR FROM ...): the word is the unit there.
        if (before != None && (tokens[before].Kind == TKind::Number || tokens[before].IsSymbol("(")) &&
            next != None && (tokens[next].IsWord("TO") || tokens[next].IsWord("FROM")))
            continue;
        // Firebird stores unquoted names in upper case and compares quoted ones exactly, so the
        // word has to be raised before it is quoted. As a QuotedName it still counts as a value in
        // a concatenation.
        tokens[i] = {TKind::QuotedName, QLatin1Char('"') + tokens[i].Text.toUpper() + QLatin1Char('"')};
        changed = true;
    }
    return changed;
}

// The Oracle functions Firebird has under another name. Functions it lacks altogether are created
// in the database instead, under their Oracle names.
bool RenameFirebirdFunctions(TSQLTokens& tokens) {
    static const QHash<QString, QString> renamed = {
        {QStringLiteral("NVL"), QStringLiteral("COALESCE")},
        {QStringLiteral("GREATEST"), QStringLiteral("MAXVALUE")},
        {QStringLiteral("LEAST"), QStringLiteral("MINVALUE")},
        {QStringLiteral("LENGTH"), QStringLiteral("CHAR_LENGTH")},
    };
    // Only a word followed by "(" is renamed, so a column called LENGTH keeps its name. The text
    // changes in place and no token is added, so one pass can handle every call.
    bool changed = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::size_t next = NextSignificant(tokens, i);
        if (tokens[i].Kind != TKind::Word || next == None || !tokens[next].IsSymbol("("))
            continue;
        if (const auto found = renamed.constFind(tokens[i].Text.toUpper()); found != renamed.constEnd()) {
            tokens[i].Text = found.value();
            changed = true;
        }
    }
    return changed;
}

// TRUNC of a date rather than a number: the format is a text, or the value one of the date
// functions; Firebird's own TRUNC takes numbers only.
bool IsFirebirdDateTrunc(const QStringList& arguments) {
    // With two arguments the second decides: TRUNC(D, 'MM') is a date, TRUNC(X, 2) a number.
    if (arguments.size() == 2)
        return arguments[1].startsWith(QLatin1Char('\''));
    // SYSDATE has already become ORA_SYSDATE() when this is tested, hence that name in the
    // pattern. The \b keeps a longer name with the same beginning from matching.
    static const QRegularExpression date(QStringLiteral("^(ORA_SYSDATE|TO_DATE|ADD_MONTHS|LAST_DAY)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return arguments.size() == 1 && date.match(arguments[0]).hasMatch();
}

// The Oracle forms Firebird writes otherwise: SUBSTR, INSTR, NVL2, USERENV('SESSIONID'), seq.NEXTVAL.
bool RewriteFirebirdForms(TSQLTokens& tokens) {
    // Handles one form per call. The arguments are copied as they stand, so a form nested in them,
    // as in SUBSTR(SUBSTR(A, 2), 3), is found in a later round. The names written here are not
    // among those looked for, so a replacement is not taken up again.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Kind != TKind::Word)
            continue;
        const std::size_t next = NextSignificant(tokens, i);
        // seq.NEXTVAL / seq.CURRVAL: the sequence's next or current value.
        if (next != None && tokens[next].IsSymbol(".")) {
            const std::size_t member = NextSignificant(tokens, next);
            if (member != None && (tokens[member].IsWord("NEXTVAL") || tokens[member].IsWord("CURRVAL"))) {
                // GEN_ID adds the step to the sequence and returns the result: 1 gives the next
                // value, 0 reads the current one without moving it.
                const QString step = tokens[member].IsWord("NEXTVAL") ? QStringLiteral("1") : QStringLiteral("0");
                Splice(tokens, i, member + 1, QStringLiteral("GEN_ID(") + tokens[i].Text + QStringLiteral(", ") + step + QLatin1Char(')'));
                return true;
            }
        }
        if (next == None || !tokens[next].IsSymbol("("))
            continue;
        const QString name = tokens[i].Text.toUpper();
        const std::size_t close = MatchingParen(tokens, next);
        if (close == None)
            continue;
        const QStringList arguments = CallArguments(tokens, next, close);
        QString replacement;
        if (name == QLatin1String("SUBSTR") && (arguments.size() == 2 || arguments.size() == 3)) {
            // SUBSTR(A, 2, 3) becomes SUBSTRING(A FROM 2 FOR 3); without a length the FOR part is
            // left out and the rest of the text is meant.
            replacement = QStringLiteral("SUBSTRING(") + arguments[0] + QStringLiteral(" FROM ") + arguments[1] +
                          (arguments.size() == 3 ? QStringLiteral(" FOR ") + arguments[2] : QString()) +
                          QLatin1Char(')');
        } else if (name == QLatin1String("INSTR") && arguments.size() == 2) {
            // POSITION wants the sought text first, so the arguments change places: INSTR(A, 'x')
            // becomes POSITION('x', A). Calls with a start position or an occurrence stay as they
            // are.
            replacement = QStringLiteral("POSITION(") + arguments[1] + QStringLiteral(", ") + arguments[0] + QLatin1Char(')');
        } else if (name == QLatin1String("TRUNC") && IsFirebirdDateTrunc(arguments)) {
            // TRUNC of a date: to the day, or to the unit a format names.
            replacement = arguments.size() == 1
                              ? QStringLiteral("CAST(CAST(") + arguments[0] + QStringLiteral(" AS DATE) AS TIMESTAMP)")
                              : QStringLiteral("ORA_TRUNC_DATE(") + arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else if (name == QLatin1String("NVL2") && arguments.size() == 3) {
            // The test is for NULL, while NVL2 names the value for "not NULL" first, so the last
            // two arguments are swapped: NVL2(A, B, C) becomes IIF(A IS NULL, C, B).
            replacement = QStringLiteral("IIF(") + arguments[0] + QStringLiteral(" IS NULL, ") + arguments[2] +
                          QStringLiteral(", ") + arguments[1] + QLatin1Char(')');
        } else if (name == QLatin1String("USERENV") && arguments.size() == 1 &&
                   arguments[0].compare(QLatin1String("'SESSIONID'"), Qt::CaseInsensitive) == 0) {
            replacement = QStringLiteral("CURRENT_CONNECTION");
        }
        // An empty replacement means that the name or the number of arguments fitted no form; the
        // search goes on with the next word.
        if (!replacement.isEmpty()) {
            Splice(tokens, i, close + 1, replacement);
            return true;
        }
    }
    return false;
}

// The table (or its alias) whose columns a bare name at `at` means: the one table of the UPDATE,
// DELETE or SELECT at that level; empty when there are several or none.
QString OuterQualifier(const TSQLTokens& tokens, const std::vector<int>& depths, std::size_t at) {
    const int depth = depths[at];
    std::size_t clause = None;
    // Looks back for the nearest UPDATE or FROM of the same level, and does not go past the
    // parenthesis that opens this query. A DELETE is found by its FROM.
    for (std::size_t j = at; j-- > 0 && depths[j] >= depth;) {
        if (depths[j] == depth && (tokens[j].IsWord("UPDATE") || tokens[j].IsWord("FROM"))) {
            clause = j;
            break;
        }
    }
    const std::size_t table = clause == None ? None : NextSignificant(tokens, clause);
    if (table == None || tokens[table].Kind != TKind::Word || IsKeyword(tokens[table]))
        return {};
    if (tokens[clause].IsWord("FROM")) {
        // A comma or JOIN between the table and WHERE means several tables, and a bare name could
        // belong to any of them.
        for (std::size_t j = table + 1; j < at && !tokens[j].IsWord("WHERE"); ++j) {
            if (depths[j] == depth && (tokens[j].IsSymbol(",") || tokens[j].IsWord("JOIN")))
                return {};
        }
    }
    std::size_t alias = NextSignificant(tokens, table);
    if (alias != None && tokens[alias].IsWord("AS"))
        alias = NextSignificant(tokens, alias);
    // The word after the table is its alias unless it begins the next clause: "UPDATE T SET" gives
    // T, "UPDATE T X SET" gives X. Where there is an alias it has to be used, since it hides the
    // table's name.
    const bool aliased = alias != None && alias < at && tokens[alias].Kind == TKind::Word &&
                         !IsKeyword(tokens[alias]) && !tokens[alias].IsWord("SET") &&
                         !tokens[alias].IsWord("WHERE");
    return tokens[aliased ? alias : table].Text;
}

// A bare name: one word that is no keyword, alone in [from, to).
bool IsBareName(const TSQLTokens& tokens, std::size_t from, std::size_t to) {
    // "T.A" consists of three tokens and is therefore not bare; such a name already says which
    // table it means and is used as written.
    std::size_t found = None;
    for (std::size_t j = from; j < to; ++j) {
        if (tokens[j].Kind == TKind::Space)
            continue;
        if (found != None)
            return false;
        found = j;
    }
    return found != None && tokens[found].Kind == TKind::Word && !IsKeyword(tokens[found]);
}

// (A, B) IN (SELECT X, Y FROM ... [WHERE w]) -> EXISTS (SELECT 1 FROM ... WHERE (w) AND X = T.A AND Y = T.B):
// Firebird compares one value at a time. A subquery with more than FROM and WHERE at its level, or
// an outer name that cannot be told apart from the inner ones, is left as written.
bool RewriteRowValueIn(TSQLTokens& tokens) {
    for (std::size_t open = 0; open < tokens.size(); ++open) {
        if (!tokens[open].IsSymbol("("))
            continue;
        const std::size_t close = MatchingParen(tokens, open);
        const std::size_t in = close == None ? None : NextSignificant(tokens, close);
        const std::size_t subOpen = in == None ? None : NextSignificant(tokens, in);
        const std::size_t select = subOpen == None ? None : NextSignificant(tokens, subOpen);
        // IN must follow the list directly, so "(A, B) NOT IN (...)" does not match and stays as
        // it is.
        if (select == None || !tokens[in].IsWord("IN") || !tokens[subOpen].IsSymbol("(") ||
            !tokens[select].IsWord("SELECT"))
            continue;
        const std::size_t subClose = MatchingParen(tokens, subOpen);
        if (subClose == None)
            continue;
        const std::vector<int> depths = Depths(tokens);
        const auto left = SplitLevel(tokens, depths, open + 1, close, depths[open + 1], false);
        const int inner = depths[select];
        std::size_t from = None, where = None;
        // Turns false when the subquery has a clause that an added WHERE condition could not
        // simply be put behind. Only words at the subquery's own level count, so a GROUP BY nested
        // deeper does no harm.
        bool plain = true;
        for (std::size_t j = select + 1; j < subClose; ++j) {
            if (depths[j] != inner || tokens[j].Kind != TKind::Word)
                continue;
            const QString word = tokens[j].Text.toUpper();
            if (word == QLatin1String("FROM") && from == None) {
                from = j;
            } else if (word == QLatin1String("WHERE") && where == None && from != None) {
                where = j;
            } else if (QStringList{QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("ORDER"),
                                   QStringLiteral("UNION"), QStringLiteral("INTERSECT"),
                                   QStringLiteral("MINUS"), QStringLiteral("EXCEPT"),
                                   QStringLiteral("DISTINCT")}
                           .contains(word)) {
                plain = false;
            }
        }
        // A list of one value, as in "(A) IN (SELECT ...)", needs no rewriting.
        if (left.size() < 2 || from == None || !plain)
            continue;
        const auto right = SplitLevel(tokens, depths, select + 1, from, inner, false);
        // The columns are paired by position, so both sides must have the same number.
        if (right.size() != left.size())
            continue;
        const QString qualifier = OuterQualifier(tokens, depths, open);
        QStringList pairs;
        for (std::size_t k = 0; k < left.size(); ++k) {
            QString outer = Trimmed(tokens, left[k].first, left[k].second);
            // A bare name means the outer table's column, which the inner table may have too.
            if (IsBareName(tokens, left[k].first, left[k].second)) {
                // Without a qualifier the name would be looked up in the inner table first and
                // could compare a column with itself.
                if (qualifier.isEmpty())
                    return false;
                outer = qualifier + QLatin1Char('.') + outer;
            }
            pairs << Trimmed(tokens, right[k].first, right[k].second) + QStringLiteral(" = ") + outer;
        }
        const QString source = Trimmed(tokens, from + 1, where == None ? subClose : where);
        // The parentheses keep an OR of the old condition together: without them "P = 1 OR Q = 2
        // AND X = T.A" would tie the comparison to the second half only.
        const QString condition = where == None ? QString()
                                                : QLatin1Char('(') + Trimmed(tokens, where + 1, subClose) +
                                                      QStringLiteral(") AND ");
        Splice(tokens, open, subClose + 1,
               QStringLiteral("EXISTS (SELECT 1 FROM ") + source + QStringLiteral(" WHERE ") + condition +
                   pairs.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
        return true;
    }
    return false;
}

// MayNeedRewrite answers from this list, and "+" stands for the (+) mark. A new form handled for
// SQLite has to be added here, or a text holding only that form is returned unchanged. If it
// begins with a letter other than S, C, R or L, the letter test in MayNeedRewrite needs it too.
constexpr const char* kRewrittenForms[] = {
    "SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "ROWNUM", "LISTAGG", "/", "+", "||", "''"};

// Searches the raw text, so a "/" inside a literal or comment also counts. Such a false alarm
// costs only a tokenizing, while a missed form would reach the engine unrewritten.
bool MayNeedRewrite(const QString& sql) {
    // One pass over a plain ASCII text; a text with other characters is searched with Unicode
    // case folding.
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (sql[i].unicode() >= 0x80) {
            for (const char* form : kRewrittenForms) {
                if (sql.contains(QLatin1String(form), Qt::CaseInsensitive))
                    return true;
            }
            return false;
        }
    }
    const QStringView text(sql);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'/' || c == u'+')
            return true;
        // Two equal characters in a row are "||" or an empty literal; a doubled quote inside a
        // longer literal matches too and merely leads to a closer look.
        if ((c == u'|' || c == u'\'') && i + 1 < n && text[i + 1].unicode() == c)
            return true;
        // Setting this bit turns an ASCII capital into its small letter, 'S' (0x53) into 's'
        // (0x73). It only sorts out most positions cheaply; the comparison below decides.
        const char16_t letter = c | 0x20;
        if (letter != u's' && letter != u'c' && letter != u'r' && letter != u'l')
            continue;
        for (const char* form : kRewrittenForms) {
            const QLatin1String word(form);
            if ((word.front().unicode() | 0x20) == letter &&
                text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

QString TOracleRewriter::Rewrite(const QString& sql) {
    // A text met before costs one hash look-up, whether it needed a rewrite or not: the scan for the
    // forms to rewrite costs more than that on every statement of the hot road.
    const auto found = cache_.constFind(sql);
    // The key is the source text alone, without the dialect, so the entries hold only as long as
    // dialect_ stays the same.
    if (found != cache_.constEnd())
        return found.value();
    // A full cache is emptied as a whole, which bounds its memory even when statements differ only
    // in their literals. Texts still in use come back with their next call.
    if (cache_.size() >= CacheLimit)
        cache_.clear();
    // Firebird skips the quick test, because it also needs changes that the list does not name,
    // such as NVL, SUBSTR or reserved column names.
    const bool needed = dialect_ == TSQLDialect::Firebird || MayNeedRewrite(sql);
    const QString text = needed ? RewriteUncached(sql, dialect_) : sql;
    cache_.insert(sql, text);
    return text;
}

QString TOracleRewriter::RewriteUncached(const QString& sql, TSQLDialect dialect) {
    const bool firebird = dialect == TSQLDialect::Firebird;
    TSQLTokens tokens = TokenizeSQL(sql);
    bool changed = RewriteWords(tokens, dialect);
    if (firebird && RenameFirebirdFunctions(tokens))
        changed = true;
    // This runs before the loop, so words that later steps write themselves, such as ROWS or
    // POSITION, are not tested and cannot end up in quotes.
    if (firebird && QuoteFirebirdReservedColumns(tokens))
        changed = true;
    // Each step rewrites one place and starts again; a text holds few of them.
    for (int guard = 0; guard < 256; ++guard) {
        // The first step that changes something ends the round, because || and && stop there, and
        // the next round begins with RewriteListAgg again. The Firebird forms thus get their turn
        // only when no earlier step finds work, and see concatenations already as ORA_CONCAT
        // calls. The bound ends the loop even if a step should keep finding its own output.
        if (!RewriteListAgg(tokens) && !RewriteRowNum(tokens, dialect) && !RewriteOuterJoin(tokens) &&
            !RewriteConcat(tokens) &&
            !(firebird && (RewriteFirebirdForms(tokens) || RewriteRowValueIn(tokens)))) {
            break;
        }
        changed = true;
    }
    // A text in which nothing applied is returned itself and not put together again from its
    // tokens.
    if (!changed)
        return sql;
    const QString text = JoinTokens(tokens);
    // ORA_CONCAT is expanded only after the loop: the expansion writes "||" again, which
    // RewriteConcat would otherwise turn straight back into a call.
    return firebird ? FirebirdConcat(text) : text;
}
