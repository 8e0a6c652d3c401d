/*
 * Cuts SQL text into tokens in one left-to-right pass; statement splitting and parameter
 * replacement are built on those tokens. The tokens cover the text without gaps, so joining them
 * all gives the input back. The helpers that look for the end of a run return the index just past
 * it, and an unclosed quote or comment runs to the end of the text instead of failing.
 * ChangesSchema makes its own scan, which stops after the first word.
 */
#include "platform/sql/SQLLexer.h"

namespace {

bool IsWordStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// End of a quoted run starting at i (the opening quote); a doubled quote stays inside.
qsizetype QuotedEnd(const QString& s, qsizetype i, QChar quote) {
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s[j] == quote) {
            // In 'it''s' the quote at index 3 has another at 4, so the scan resumes at 5 and the
            // run ends at 7, past the quote at 6.
            if (j + 1 < s.size() && s[j + 1] == quote) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

// Blanks and comments in any mix form one run; i itself comes back when neither stands there.
qsizetype SpaceEnd(const QString& s, qsizetype i) {
    qsizetype j = i;
    while (j < s.size()) {
        if (s[j].isSpace()) {
            ++j;
        } else if (s.mid(j, 2) == QLatin1String("--")) {
            const qsizetype eol = s.indexOf(QLatin1Char('\n'), j);
            j = eol < 0 ? s.size() : eol + 1;
        } else if (s.mid(j, 2) == QLatin1String("/*")) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), j + 2);
            j = end < 0 ? s.size() : end + 2;
        } else {
            break;
        }
    }
    return j;
}

// "(" blanks "+" blanks ")" as one mark; returns its end or -1.
qsizetype OuterMarkEnd(const QString& s, qsizetype i) {
    qsizetype j = i + 1;
    while (j < s.size() && s[j].isSpace())
        ++j;
    if (j >= s.size() || s[j] != QLatin1Char('+'))
        return -1;
    ++j;
    while (j < s.size() && s[j].isSpace())
        ++j;
    if (j >= s.size() || s[j] != QLatin1Char(')'))
        return -1;
    return j + 1;
}

}  // namespace

// A quoted name never matches, even when it spells a keyword.
bool TSQLToken::IsWord(const char* upper) const {
    return Kind == TSQLTokenKind::Word && Text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

TSQLTokens TokenizeSQL(const QString& s) {
    TSQLTokens tokens;
    qsizetype i = 0;
    // Takes the text from i up to end and moves i there. Each branch must pass an end beyond i, or
    // the loop would not finish.
    const auto push = [&](TSQLTokenKind kind, qsizetype end) {
        tokens.push_back({kind, s.mid(i, end - i)});
        i = end;
    };
    while (i < s.size()) {
        const QChar c = s[i];
        // At the last character this is a null QChar, which none of the two-character tests match.
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        if (c.isSpace() || (c == QLatin1Char('-') && next == QLatin1Char('-')) ||
            (c == QLatin1Char('/') && next == QLatin1Char('*'))) {
            push(TSQLTokenKind::Space, SpaceEnd(s, i));
        } else if (c == QLatin1Char('\'')) {
            push(TSQLTokenKind::String, QuotedEnd(s, i, c));
        } else if (c == QLatin1Char('"')) {
            push(TSQLTokenKind::QuotedName, QuotedEnd(s, i, c));
        } else if (IsWordStart(c)) {
            qsizetype j = i + 1;
            while (j < s.size() && IsWordChar(s[j]))
                ++j;
            push(TSQLTokenKind::Word, j);
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            qsizetype j = i;
            while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            if (j < s.size() && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                // The exponent is taken only when a digit follows: "1e-3" is one number, while
                // "2em" gives the number "2" and the word "em".
                qsizetype k = j + 1;
                if (k < s.size() && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < s.size() && s[k].isDigit()) {
                    while (k < s.size() && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            push(TSQLTokenKind::Number, j);
        } else if (c == QLatin1Char(':') && IsWordStart(next)) {
            // A colon with no letter or underscore after it does not get here and becomes a
            // symbol.
            qsizetype j = i + 1;
            while (j < s.size() && IsWordChar(s[j]))
                ++j;
            push(TSQLTokenKind::Param, j);
        } else if (c == QLatin1Char('(') && OuterMarkEnd(s, i) > 0) {
            push(TSQLTokenKind::OuterMark, OuterMarkEnd(s, i));
        } else {
            static const QStringList pairs = {QStringLiteral("<="), QStringLiteral(">="),
                                              QStringLiteral("<>"), QStringLiteral("!="),
                                              QStringLiteral("||")};
            // At the last character this holds one character, which is no pair, so the end stays
            // within the text.
            const QString two = s.mid(i, 2);
            push(TSQLTokenKind::Symbol, pairs.contains(two) ? i + 2 : i + 1);
        }
    }
    return tokens;
}

QString JoinTokens(const TSQLTokens& tokens, std::size_t from, std::size_t to) {
    QString text;
    for (std::size_t i = from; i < tokens.size() && i < to; ++i)
        text += tokens[i].Text;
    return text;
}

QStringList SplitSQLStatements(const QString& script) {
    QStringList statements;
    QString current;
    const auto flush = [&] {
        if (!current.trimmed().isEmpty())
            statements << current.trimmed();
        current.clear();
    };
    for (const TSQLToken& token : TokenizeSQL(script)) {
        if (token.IsSymbol(";")) {
            flush();
        } else if (token.Kind != TSQLTokenKind::Space || !current.isEmpty()) {
            // Blanks and comments before a statement are dropped, those inside it are kept. A
            // script "A; -- x" therefore yields only "A".
            current += token.Text;
        }
    }
    // The last statement needs no closing ";".
    flush();
    return statements;
}

QString PositionalParams(const QString& sql, QStringList& names) {
    names.clear();
    QString text;
    for (const TSQLToken& token : TokenizeSQL(sql)) {
        if (token.Kind == TSQLTokenKind::Param) {
            // The name is stored without its colon. "a = :X or b = :X" becomes "a = ? or b = ?"
            // with the names X, X, so names and marks agree by position.
            names << token.Text.mid(1);
            text += QLatin1Char('?');
        } else {
            text += token.Text;
        }
    }
    return text;
}

bool ChangesSchema(const QString& sql) {
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && QStringView(sql).mid(i, 2) == QLatin1String("--")) {
            // Stops on the line break itself, which the next turn skips as a blank.
            i = sql.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                return false;
        } else if (c == u'/' && QStringView(sql).mid(i, 2) == QLatin1String("/*")) {
            i = sql.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                return false;
            i += 2;
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < sql.size() && sql[end].isLetter())
        ++end;
    // Empty when no letter stands here; the size test below then fails before front() is called,
    // which an empty view does not allow. Clearing bit 0x20 turns an ASCII lower-case letter into
    // upper case, as 'c' (0x63) into 'C' (0x43).
    const QStringView word = QStringView(sql).mid(i, end - i);
    for (const QLatin1String ddl : {QLatin1String("CREATE"), QLatin1String("ALTER"), QLatin1String("DROP")}) {
        // Most statements start with a word of another length or first letter: no compare for them.
        if (word.size() == ddl.size() && (word.front().unicode() & ~0x20) == ddl.front() &&
            word.compare(ddl, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
