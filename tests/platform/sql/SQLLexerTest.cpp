/*
 * Runs short SQL texts through the statement splitter, the parameter rewriter and the tokenizer,
 * and compares whole results, so a lost blank or a wrongly read quote fails too.
 */
#include <gtest/gtest.h>

#include "platform/sql/SQLLexer.h"

namespace {

TEST(SQLLexerTest, SplitsScriptsOutsideQuotesAndComments) {
    const QString script = QStringLiteral(
        "-- heading; with a semicolon\n"
        "insert into T values ('a;b');\n"
        "/* block; */ update T set X = 'it''s; fine' where Y = \"a;b\";;\n"
        "   \n");
    // Three semicolons end a statement here. The empty piece between the two in ";;" and the blank
    // tail give no entry, and both comments are dropped.
    EXPECT_EQ(SplitSQLStatements(script),
              QStringList({QStringLiteral("insert into T values ('a;b')"),
                           QStringLiteral("update T set X = 'it''s; fine' where Y = \"a;b\"")}));
}

TEST(SQLLexerTest, PositionalParamsListEveryMarkInOrder) {
    QStringList names;
    const QString sql = PositionalParams(
        QStringLiteral("select ':SKIP', A from T where A = :Empresa and B = :REVENDA or C = :Empresa and "
                       "D = TO_CHAR(E, 'HH24:MI:SS')"),
        names);
    // The names match the question marks by position, so Empresa is listed twice. ':SKIP' and
    // ':MI' stay because they stand in quotes.
    EXPECT_EQ(sql, QStringLiteral("select ':SKIP', A from T where A = ? and B = ? or C = ? and "
                                  "D = TO_CHAR(E, 'HH24:MI:SS')"));
    EXPECT_EQ(names,
              QStringList({QStringLiteral("Empresa"), QStringLiteral("REVENDA"), QStringLiteral("Empresa")}));
}

TEST(SQLLexerTest, OuterJoinMarkIsOneToken) {
    const TSQLTokens tokens = TokenizeSQL(QStringLiteral("A.K = B.K ( + ) and F(+1)"));
    int marks = 0;
    for (const TSQLToken& token : tokens)
        marks += token.Kind == TSQLTokenKind::OuterMark ? 1 : 0;
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(JoinTokens(tokens), QStringLiteral("A.K = B.K ( + ) and F(+1)"));
}

}  // namespace
