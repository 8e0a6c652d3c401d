/*
 * Checks how Oracle SQL text is turned into text that SQLite or Firebird can take. The first tests
 * only compare strings: tables of Oracle statements with the expected result for each dialect,
 * then broken statements that must still give some text. The fixture at the end sends Oracle
 * statements through a live connection and looks at the rows, which shows that the rewritten forms
 * also mean the same. A form the rewriter doesn't handle is left as written, and the engine then
 * reports it.
 */
#include <gtest/gtest.h>

#include "SqlTestHelpers.h"
#include "platform/sql/OracleRewriter.h"
#include "support/TestDatabase.h"

namespace {

struct TRewrite {
    const char* Oracle;
    const char* Expected;  // blanks compared collapsed; nullptr: left as written
};

// Names inside literals and comments must stay untouched. The 1.0 keeps division of two integers
// from dropping the fraction. A ROWNUM condition leaves the WHERE clause and becomes a LIMIT after
// any ORDER BY; ROWNUM < 5 admits four rows, hence LIMIT 4. A table marked (+) moves behind the
// unmarked ones, so that its ON clause can refer to them, and takes its marked conditions along.
// Marks under OR, or on an unlisted alias, leave the text alone. A chain of || becomes one
// ORA_CONCAT: B * 2 binds tighter and goes inside, + 1 stays outside.
const TRewrite Rewrites[] = {
    {"select SYSDATE from DUAL", "select ORA_SYSDATE() from DUAL"},
    {"select systimestamp, current_date from DUAL", "select ORA_SYSDATE(), ORA_SYSDATE() from DUAL"},
    {"select 'SYSDATE / (+) ROWNUM' from DUAL -- SYSDATE", nullptr},
    {"select A / B from T", "select A * 1.0 / B from T"},
    {"update T set A = '' where B = 'it''s'", "update T set A = NULL where B = 'it''s'"},
    {"select * from T where ROWNUM <= 300", "select * from T LIMIT 300"},
    {"select * from T where ROWNUM < 5", "select * from T LIMIT 4"},
    {"select 'Ação', SysDate from DUAL", "select 'Ação', ORA_SYSDATE() from DUAL"},
    {"select * from T where RowNum <= 3", "select * from T LIMIT 3"},
    {"select * from T where A = 1 and ROWNUM = 1 order by B",
     "select * from T where A = 1 order by B LIMIT 1"},
    {"select * from T where ROWNUM <= 10 and A = 1", "select * from T where A = 1 LIMIT 10"},
    {"select * from (select X from T order by D desc) where rownum = 1",
     "select * from (select X from T order by D desc) LIMIT 1"},
    {"select ROWNUM, A from T", nullptr},
    // The customer searches: comma joins with optional individual and company rows.
    {"select FC.CLIENTE, FPF.CPF, FPJ.CGC  from FAT_CLIENTE FC, FAT_PESSOA_FISICA FPF, "
     "       FAT_PESSOA_JURIDICA FPJ  where FC.CLIENTE = FPF.CLIENTE (+)    and FC.CLIENTE = FPJ.CLIENTE (+) "
     "   and FC.NOME like 'A%' order by 2 ",
     "select FC.CLIENTE, FPF.CPF, FPJ.CGC from FAT_CLIENTE FC LEFT JOIN FAT_PESSOA_FISICA FPF ON FC.CLIENTE "
     "= "
     "FPF.CLIENTE LEFT JOIN FAT_PESSOA_JURIDICA FPJ ON FC.CLIENTE = FPJ.CLIENTE WHERE FC.NOME like 'A%' "
     "order by 2"},
    {"select FC.NOME from FAT_CLIENTE FC, FAT_PESSOA_FISICA FPF, OFI_FICHA_PROPRIETARIO FP "
     "where FC.CLIENTE = FPF.CLIENTE (+) and FP.CLIENTE = FC.CLIENTE",
     "select FC.NOME from FAT_CLIENTE FC, OFI_FICHA_PROPRIETARIO FP LEFT JOIN FAT_PESSOA_FISICA FPF ON "
     "FC.CLIENTE = "
     "FPF.CLIENTE WHERE FP.CLIENTE = FC.CLIENTE"},
    {"select * from A X, B Y where X.K = Y.K(+) and Y.T(+) = 'S'",
     "select * from A X LEFT JOIN B Y ON X.K = Y.K AND Y.T = 'S'"},
    {"select * from A X, B Y where X.K = Y.K (+) and X.D between 1 and 2",
     "select * from A X LEFT JOIN B Y ON X.K = Y.K WHERE X.D between 1 and 2"},
    {"select * from T where T.A in (select X.A from A X, B Y where X.K = Y.K (+))",
     "select * from T where T.A in (select X.A from A X LEFT JOIN B Y ON X.K = Y.K )"},
    {"select * from A X, B Y where X.K = Y.K (+) or X.Z = 1", nullptr},
    {"select * from A X, B Y where X.K = Z.K (+)", nullptr},
    {"select A || B from T", "select ORA_CONCAT(A, B) from T"},
    {"select TO_CHAR(VV.DTA_ENTRADA,'YYYY/MM/DD')||'E'||VV.NUMERO_NOTA DADOS, 'E' TIPO from V VV",
     "select ORA_CONCAT(TO_CHAR(VV.DTA_ENTRADA,'YYYY/MM/DD'), 'E', VV.NUMERO_NOTA) DADOS, 'E' TIPO from V "
     "VV"},
    {"select * from R where (INSTR(',' || MARCA || ',', ',VW,') > 0)",
     "select * from R where (INSTR(ORA_CONCAT(',', MARCA, ','), ',VW,') > 0)"},
    {"select CASE WHEN A = 1 THEN 'x' END || B * 2 + 1, -A || (B || C) from T",
     "select ORA_CONCAT(CASE WHEN A = 1 THEN 'x' END, B * 2) + 1, ORA_CONCAT(-A, (ORA_CONCAT(B, C))) from T"},
    {"select LISTAGG(N, ',') WITHIN GROUP (ORDER BY N DESC, K) from T",
     "select LISTAGG(N, ',', 'D', N, 'A', K) from T"},
};

// One rewriter serves the whole table, so texts cached for earlier rows are present while later
// ones are handled, and none may be returned for another statement.
TEST(OracleRewriterTest, RewritesTheFormsSQLiteCannotTake) {
    TOracleRewriter rewriter;
    for (const TRewrite& r : Rewrites) {
        const QString oracle = QString::fromUtf8(r.Oracle);
        SCOPED_TRACE(r.Oracle);
        const QString rewritten = rewriter.Rewrite(oracle);
        if (r.Expected == nullptr) {
            // A text left as written is compared exactly, blanks included.
            EXPECT_EQ(rewritten.toStdString(), oracle.toStdString());
        } else {
            // simplified() also collapses blanks within literals, so this comparison can't tell
            // whether a literal kept its spacing; the engine test on concatenation checks that.
            EXPECT_EQ(rewritten.simplified().toStdString(), r.Expected);
        }
        EXPECT_EQ(rewriter.Rewrite(oracle), rewritten) << "the cached text differs";
    }
}

// The same Oracle texts for a Firebird server: its own names and forms.
const TRewrite FirebirdRewrites[] = {
    {"select NVL(A, 0), GREATEST(A, B), LEAST(A, B), LENGTH(N) from T",
     "select COALESCE(A, 0), MAXVALUE(A, B), MINVALUE(A, B), CHAR_LENGTH(N) from T"},
    {"select SUBSTR(N, 2, 3), SUBSTR(N, 4), INSTR(N, 'x') from T",
     "select SUBSTRING(N FROM 2 FOR 3), SUBSTRING(N FROM 4), POSITION('x', N) from T"},
    {"select * from T where ROWNUM <= 300", "select * from T ROWS 300"},
    {"select A / B from T", "select A * 1e0 / B from T"},
    {"select A || B from T", "select NULLIF(COALESCE((A) || '', '') || COALESCE((B) || '', ''), '') from T"},
    {"select SEQ_NOTA.NEXTVAL, SEQ_NOTA.CURRVAL from DUAL", "select GEN_ID(SEQ_NOTA, 1), GEN_ID(SEQ_NOTA, 0) from DUAL"},
    {"select USERENV('SESSIONID') from DUAL", "select CURRENT_CONNECTION from DUAL"},
    {"select TRUNC(SYSDATE), TRUNC(D, 'MM'), TRUNC(V, 2) from T",
     "select CAST(CAST(ORA_SYSDATE() AS DATE) AS TIMESTAMP), ORA_TRUNC_DATE(D, 'MM'), TRUNC(V, 2) from T"},
    {"select RELEASE from GER_DBVERSAO", "select \"RELEASE\" from GER_DBVERSAO"},
    {"RELEASE SAVEPOINT GRAVACAO", "RELEASE SAVEPOINT GRAVACAO"},
    {"select COLUMN_NAME from USER_CONS_COLUMNS order by POSITION",
     "select COLUMN_NAME from USER_CONS_COLUMNS order by \"POSITION\""},
    {"select * from A X, B Y where X.K = Y.K (+)", "select * from A X LEFT JOIN B Y ON X.K = Y.K"},
    {"UPDATE P SET A = :A WHERE (K1, K2) IN (SELECT C.K1, C.K2 FROM C2 C WHERE C.X = :X AND C.Y = 1)",
     "UPDATE P SET A = :A WHERE EXISTS (SELECT 1 FROM C2 C WHERE (C.X = :X AND C.Y = 1) AND C.K1 = P.K1 AND C.K2 = P.K2)"},
    {"delete from P Q where Z = 1 and (K1, Q.K2) in (select K1, K2 + 1 from C)",
     "delete from P Q where Z = 1 and EXISTS (SELECT 1 FROM C WHERE K1 = Q.K1 AND K2 + 1 = Q.K2)"},
    // Whose K a bare K is cannot be told with two outer tables, nor a grouped subquery's rows by one.
    {"select * from A, B where (K, L) in (select X, Y from C)", "select * from A, B where (K, L) in (select X, Y from C)"},
    {"select * from A where (K, L) in (select X, max(Y) from C group by X)",
     "select * from A where (K, L) in (select X, max(Y) from C group by X)"},
};

// Firebird joins texts with || but gives NULL if either side is NULL, so each side passes through
// COALESCE and NULLIF turns an empty total back into NULL: 'x' and NULL give 'x', two NULLs give
// NULL. A row comparison such as (K1, K2) IN becomes EXISTS with one equality per column; the
// subquery's own condition is put in brackets so that an OR inside it can't escape the added ANDs.
// RELEASE and POSITION are quoted as column names, but RELEASE stays bare where it starts a
// statement.
TEST(OracleRewriterTest, RewritesTheOracleFormsForFirebird) {
    TOracleRewriter rewriter(TSQLDialect::Firebird);
    for (const TRewrite& r : FirebirdRewrites) {
        SCOPED_TRACE(r.Oracle);
        // Expected goes straight into the comparison, so a statement that should stay unchanged is
        // written out twice in this table; nullptr is not understood here as it is in Rewrites.
        EXPECT_EQ(rewriter.Rewrite(QString::fromUtf8(r.Oracle)).simplified().toStdString(), r.Expected);
    }
}

// Malformed texts come back (rewritten or as written) for the engine to report.
TEST(OracleRewriterTest, MalformedTextsStillGiveAText) {
    // The texts break off or go wrong in an operand, a bracket, a literal, a (+) mark, a CASE or
    // an ORDER BY list, the places where a scanner could run past the end or wait for a closing
    // token.
    const char* texts[] = {
        "select A ||",
        "select A || B *",
        "select (A ||",
        "|| B",
        "select A || ||",
        "select A from T where ROWNUM",
        "select * from T where X = Y (+",
        "select LISTAGG(",
        "select LISTAGG(A) WITHIN GROUP (ORDER",
        "select CASE WHEN A || ",
        "select A from T)) where ROWNUM <= 1",
        "select 'a",
        "select A from T, U where (+) = 1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // What the text looks like is left open. The call has to return, without throwing, and
        // give something that is not empty.
        EXPECT_FALSE(TOracleRewriter::RewriteUncached(QString::fromUtf8(text)).isEmpty());
    }
}

// Runs Oracle statements on real tables. TA has keys 1, 2 and 3, TB only 1 and 3, so key 2 is the
// row without a partner; TB's two rows also differ in T, for conditions on the optional side.
class OracleRewriterOnEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, so these statements count on a database that does not yet
        // hold TA or TB.
        TSQLConnection& db = database.Connection();
        db.ExecuteDirect(QStringLiteral("create table TA (K NUMBER(5), N VARCHAR2(10))"));
        db.ExecuteDirect(QStringLiteral("create table TB (K NUMBER(5), V VARCHAR2(10), T VARCHAR2(1))"));
        db.ExecuteDirect(QStringLiteral("insert into TA values (1, 'a'), (2, 'b'), (3, 'c')"));
        db.ExecuteDirect(QStringLiteral("insert into TB values (1, 'x', 'S'), (3, 'z', 'N')"));
    }

    // Gives one string per row, with the columns separated by a blank and NULL shown as a dash.
    // Test data should avoid a lone dash or inner blanks as values, since they would read the same
    // as a NULL or two columns.
    QStringList Rows(const QString& sql) {
        QStringList rows;
        auto cursor = database.Connection().OpenCursor(sql);
        // The cursor starts before the first row, so Next must succeed before a value is read; a
        // result without rows gives an empty list.
        while (cursor->Next()) {
            QStringList values;
            for (int i = 0; i < cursor->ColumnCount(); ++i) {
                values << (cursor->Value(i).isNull() ? QStringLiteral("-") : cursor->Value(i).toString());
            }
            rows << values.join(QLatin1Char(' '));
        }
        return rows;
    }

    TTestDatabase database;
};

// Row b has no partner and must appear with a NULL, where an inner join would drop it. In the
// second query the partner of c has T = 'N': as part of the ON clause the condition only empties
// V, but in the WHERE clause it would remove both b and c.
TEST_F(OracleRewriterOnEngineTest, OuterJoinMarksKeepRowsWithoutPartner) {
    EXPECT_EQ(Rows(QStringLiteral("select A.N, B.V from TA A, TB B where A.K = B.K (+) order by A.N")),
              QStringList({QStringLiteral("a x"), QStringLiteral("b -"), QStringLiteral("c z")}));
    // A marked constant belongs to the join: it hides the partner, not the row.
    EXPECT_EQ(Rows(QStringLiteral("select A.N, B.V from TA A, TB B where A.K = B.K (+) and B.T (+) = 'S' "
                                  "order by A.N")),
              QStringList({QStringLiteral("a x"), QStringLiteral("b -"), QStringLiteral("c -")}));
}

TEST_F(OracleRewriterOnEngineTest, ConcatenationSkipsNullsAsOracleDoes) {
    // A NULL between two texts vanishes, giving ab, yet NULLs alone stay NULL, shown as a dash.
    // The number 0.5 joins as ,5, the same form TO_CHAR gives it.
    EXPECT_EQ(
        Rows(QStringLiteral("select 'a' || NULL || 'b', NULL || NULL, 'x' || 0.5, K || '.' || N from TA "
                            "where K = 1")),
        QStringList({QStringLiteral("ab - x,5 1.a")}));
    // Literals keep their blanks through the rewrite.
    EXPECT_EQ(Scalar(database.Connection(), QStringLiteral("select 'x' || '  ' || 'y' from DUAL")),
              QStringLiteral("x  y"));
    // No N equals the literal, so all three rows remain, with b kept by the outer join.
    EXPECT_EQ(
        Rows(QStringLiteral("select A.N from TA A, TB B where A.K = B.K (+) and A.N <> 'a  b' order by 1")),
        QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(OracleRewriterOnEngineTest, RowNumKeepsTheFirstRowsOfTheInnerOrder) {
    // The inner query sorts c, b, a and the limit applies to its outcome, so the single row is c.
    // Limiting before that sort could give any row.
    EXPECT_EQ(Rows(QStringLiteral("select N from (select N from TA order by N desc) where ROWNUM = 1")),
              QStringList({QStringLiteral("c")}));
    // Only the number of rows is checked, as the statement itself doesn't settle which two rows
    // ROWNUM lets through before the sort.
    EXPECT_EQ(Rows(QStringLiteral("select N from TA where ROWNUM <= 2 and K > 0 order by N")).size(), 2);
}

// ROWNUM in a select list is not rewritten, so it reaches the engine as an unknown column, and the
// failure must arrive as ESQLError.
TEST_F(OracleRewriterOnEngineTest, UnsupportedFormIsTheEnginesOwnError) {
    EXPECT_THROW(Rows(QStringLiteral("select ROWNUM, N from TA")), ESQLError);
}

}  // namespace
