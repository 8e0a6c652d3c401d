#pragma once
// A small SQL tokenizer: enough to find words, parameter marks, operators and the Oracle
// outer-join mark outside string literals, quoted names and comments.

#include <QString>
#include <QStringList>
#include <vector>

enum class TSQLTokenKind {
    Space,  // blanks, line breaks and comments
    Word,   // identifier or keyword
    Number,
    String,      // 'text' with '' inside
    QuotedName,  // "name"
    Param,       // :NAME
    OuterMark,   // (+)
    Symbol,      // one operator or punctuation character, or <=, >=, <>, !=, ||
};

struct TSQLToken {
    TSQLTokenKind Kind;
    QString Text;

    bool IsWord(const char* upper) const;  // word equal to upper, ignoring case
    bool IsSymbol(const char* symbol) const {
        return Kind == TSQLTokenKind::Symbol && Text == QLatin1String(symbol);
    }
};

using TSQLTokens = std::vector<TSQLToken>;

TSQLTokens TokenizeSQL(const QString& sql);
QString JoinTokens(const TSQLTokens& tokens, std::size_t from = 0, std::size_t to = SIZE_MAX);

// Splits a script at ";" outside literals and comments; blank statements are dropped.
QStringList SplitSQLStatements(const QString& script);

// Replaces every ":NAME" mark by "?" and lists the names in order (a name may repeat).
QString PositionalParams(const QString& sql, QStringList& names);

// Whether the text is DDL: its first word, past blanks and comments, is CREATE, ALTER or DROP.
bool ChangesSchema(const QString& sql);
