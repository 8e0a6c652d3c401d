/*
 * Works out from a refused statement's text which column was too long. The text is cut into
 * tokens, the columns set directly from parameters are read off an UPDATE's SET list or an
 * INSERT's two lists, and their values are measured against the lengths in the Firebird catalogue.
 * A statement that fits neither shape gives an empty result, so a caller must be ready to get no
 * name.
 */
#include "platform/sql/TooLongText.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include "platform/sql/SQLLexer.h"

namespace {

using TKind = TSQLTokenKind;

// Drops the spaces, so that the parsers below can look at neighbouring tokens by index.
TSQLTokens Significant(const QString& sql) {
    TSQLTokens tokens;
    for (TSQLToken& token : TokenizeSQL(sql)) {
        if (token.Kind != TKind::Space)
            tokens.push_back(std::move(token));
    }
    return tokens;
}

bool IsName(const TSQLToken& token) {
    return token.Kind == TKind::Word || token.Kind == TKind::QuotedName;
}

// A quoted name loses its quotes and both kinds end in upper case, so "Preco" and PRECO give the
// same key.
QString NameOf(const TSQLToken& token) {
    return token.Kind == TKind::QuotedName ? token.Text.mid(1, token.Text.size() - 2).toUpper()
                                           : token.Text.toUpper();
}

// The tokens from `from` split at the commas outside parentheses, up to the closing parenthesis
// of the list or, at the outer level, to a word that ends it; `end` is left at the token that ended.
std::vector<TSQLTokens> SplitList(const TSQLTokens& tokens, std::size_t from, std::size_t& end,
                                  const char* endWord = nullptr) {
    // There is at least one part, empty for an empty list. Nested parentheses stay inside their
    // part: A, F(B, C)) gives A and F(B, C) and leaves end at the last parenthesis.
    std::vector<TSQLTokens> parts(1);
    int depth = 0;
    for (end = from; end < tokens.size(); ++end) {
        const TSQLToken& token = tokens[end];
        if (token.IsSymbol("("))
            ++depth;
        if (token.IsSymbol(")") && --depth < 0)
            break;
        if (depth == 0 && endWord != nullptr && token.IsWord(endWord))
            break;
        if (depth == 0 && token.IsSymbol(","))
            parts.emplace_back();
        else
            parts.back().push_back(token);
    }
    return parts;
}

// Without a SET the list starts past the last token and comes out as one empty part, which the
// size test drops.
std::vector<TColumnFromParam> UpdatedColumns(const TSQLTokens& tokens) {
    std::vector<TColumnFromParam> columns;
    std::size_t set = 0;
    while (set < tokens.size() && !tokens[set].IsWord("SET"))
        ++set;
    std::size_t end = 0;
    // The last three tokens decide: in B = B + :P the one before the mark is a plus, so the column
    // is left out.
    for (const TSQLTokens& assignment : SplitList(tokens, set + 1, end, "WHERE")) {
        // COLUMN = :P, or ALIAS.COLUMN = :P
        if (assignment.size() >= 3 && assignment[assignment.size() - 2].IsSymbol("=") &&
            assignment.back().Kind == TKind::Param && IsName(assignment[assignment.size() - 3]))
            columns.push_back({NameOf(assignment[assignment.size() - 3]), assignment.back().Text.mid(1)});
    }
    return columns;
}

// Takes the first parenthesis as the column list's. Without such a list it is the one of the
// values, no VALUES follows it, and the result is empty.
std::vector<TColumnFromParam> InsertedColumns(const TSQLTokens& tokens) {
    std::size_t open = 0;
    while (open < tokens.size() && !tokens[open].IsSymbol("("))
        ++open;
    std::size_t end = 0;
    const std::vector<TSQLTokens> names = SplitList(tokens, open + 1, end);
    if (end + 2 >= tokens.size() || !tokens[end + 1].IsWord("VALUES") || !tokens[end + 2].IsSymbol("("))
        return {};
    const std::vector<TSQLTokens> values = SplitList(tokens, end + 3, end);
    std::vector<TColumnFromParam> columns;
    // Names and values pair by position: (A, B) values (F(:X, 1), :Y) gives B from Y alone.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i].size() == 1 && IsName(names[i][0]) && values[i].size() == 1 &&
            values[i][0].Kind == TKind::Param)
            columns.push_back({NameOf(names[i][0]), values[i][0].Text.mid(1)});
    }
    return columns;
}

// The table an INSERT INTO or UPDATE writes, upper case; empty for any other statement.
QString WrittenTableOf(const TSQLTokens& tokens) {
    if (tokens.size() >= 2 && tokens[0].IsWord("UPDATE") && IsName(tokens[1]))
        return NameOf(tokens[1]);
    if (tokens.size() >= 3 && tokens[0].IsWord("INSERT") && tokens[1].IsWord("INTO") && IsName(tokens[2]))
        return NameOf(tokens[2]);
    return {};
}

// The declared length in characters of each text column of the table.
QHash<QString, int> TextLengths(const QSqlDatabase& db, const QString& table) {
    // The catalogue pads its names with blanks, hence the trim: padded keys would not match the
    // statement's names. A query that fails gives no lengths, and the refusal then stays unnamed.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("select trim(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS RF "
                       "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "where RF.RDB$RELATION_NAME = ? and F.RDB$CHARACTER_LENGTH is not null"));
    query.addBindValue(table);
    QHash<QString, int> lengths;
    if (query.exec()) {
        while (query.next())
            lengths.insert(query.value(0).toString(), query.value(1).toInt());
    }
    return lengths;
}

}  // namespace

std::vector<TColumnFromParam> ColumnsSetFromParams(const QString& sql) {
    const TSQLTokens tokens = Significant(sql);
    if (WrittenTableOf(tokens).isEmpty())
        return {};
    return tokens[0].IsWord("UPDATE") ? UpdatedColumns(tokens) : InsertedColumns(tokens);
}

QString NameTooLongText(const QString& message, const QSqlDatabase& db, const QString& sql,
                        const TParams* params) {
    // The message is tested first, so other errors cost no parsing.
    if (params == nullptr || !message.contains(QLatin1String("string right truncation"), Qt::CaseInsensitive))
        return {};
    const std::vector<TColumnFromParam> columns = ColumnsSetFromParams(sql);
    if (columns.empty())
        return {};
    // Read only now: the catalogue costs a round trip, and a refusal is rare.
    const QString table = WrittenTableOf(Significant(sql));
    const QHash<QString, int> lengths = TextLengths(db, table);
    // Null and non-text values are passed over, as are columns without a declared text length.
    for (const TColumnFromParam& column : columns) {
        const TParam* param = params->FindParam(column.Param);
        if (param == nullptr || param->Value.isNull() || param->Value.typeId() != QMetaType::QString ||
            !lengths.contains(column.Column))
            continue;
        // The declared length counts characters but a QString counts UTF-16 units, so a character
        // that takes two units must count as one.
        const qsizetype length = param->Value.toString().toUcs4().size();
        const int maximum = lengths.value(column.Column);
        // Equal lengths fit: 30 characters in a column of 30 pass, 31 are named.
        if (length > maximum) {
            return QStringLiteral(
                       "ORA-12899: value too large for column \"%1\".\"%2\" (actual: %3, maximum: %4)")
                .arg(table, column.Column)
                .arg(length)
                .arg(maximum);
        }
    }
    return {};
}
