/*
 * Pins the text that two rewriters produce: SubstituiColunasPreco turns stock-item price columns
 * into price-table lookups, and AdaptaSQLBanco does that first and then translates the statement
 * for SQL Server. The tables of cases compare whole statements, so odd blanks in the expected
 * texts are part of the result. The later tests ask less of the text and more of the call:
 * malformed, truncated and deeply nested statements must still come back. Those go through
 * TraduzTodosComPrazo, which runs the translator on a worker thread and watches its progress.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "core/sql/QORUtilsSQL.h"

namespace {

// The finished price-table lookup as the rewriter writes it, without the alias.
QString Preco(const QString& qualificador, const QString& coluna, int revenda, bool comZero = true) {
    // The qualifier ties the lookup to the outer stock item. The lookup finds the price table that
    // the branch's PEC_PARAMETRO row names in the same column, and coalesce falls back to the
    // item's own price and then to 0. The text begins with a blank of its own, so a qualified
    // column after "select " shows two blanks in the expected results. The runs of blanks inside
    // must match the rewriter's output exactly.
    const QString q = qualificador + QLatin1Char('.');
    return QStringLiteral(
               " coalesce((select PRECO            from PEC_TABELA_PRECO_ITEM ZZY                 inner join "
               "PEC_PARAMETRO PPZ on                           (PPZ.EMPRESA = ZZY.EMPRESA                    "
               "    "
               "and PPZ.REVENDA = ") +
           QString::number(revenda) + QStringLiteral("                       and PPZ.") + coluna +
           QStringLiteral(" = ZZY.TABELA)           where ZZY.EMPRESA      = ") + q +
           QStringLiteral("EMPRESA             and ZZY.ITEM_ESTOQUE = ") + q +
           QStringLiteral("ITEM_ESTOQUE),") + q + coluna +
           (comZero ? QStringLiteral(", 0)") : QStringLiteral(")"));
}

// One statement for the price rewriter, with the branch whose price table is read.
struct TCasoPreco {
    const char* nome;
    QString sql;
    // Written into the lookup as a literal number, so the same statement gives a different text
    // for each branch.
    int revenda;
    // Rewrites the statement even when it holds parameter marks, which otherwise make the rewriter
    // leave it as it is.
    bool forcaPreco;
    QString esperado;
};

class SubstituiColunasPrecoTest : public testing::TestWithParam<TCasoPreco> {};

// Each case passes its branch and force flag straight to the rewriter, without the dialect
// translation. A statement that must not change repeats its own text as the expected result.
TEST_P(SubstituiColunasPrecoTest, RewritesAsTheRulesSay) {
    const TCasoPreco& caso = GetParam();
    EXPECT_EQ(SubstituiColunasPreco(caso.sql, caso.revenda, caso.forcaPreco).toStdString(),
              caso.esperado.toStdString());
}

// The price column stands in the select list and is followed by a comma, so its replacement needs
// the column name as alias; without it the result column would lose the name that callers read it
// by.
const QString kSelectPublico = QStringLiteral(
    "select PEC.PRECO_PUBLICO_ATUAL, PEC.DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE PEC where PEC.EMPRESA = 1");
// Used twice, without and with force, so the two cases differ in nothing but the flag.
const QString kComParametro =
    QStringLiteral("select PEC.PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC where PEC.ITEM_ESTOQUE = :ITEM");

// A statement is left alone when it does not read PEC_ITEM_ESTOQUE, or already reads the price
// table as PTP or ZZY. Otherwise columns before "group by" are rewritten and the tail is kept. In
// the select list the lookup gets the column name as alias; inside max( ) or a condition it gets
// none, since an alias there would be a syntax error. An unqualified column is read through the
// table name itself. A qualified PRECO_GARANTIA is rewritten only if a comma follows an occurrence
// of it, as the last two cases show.
INSTANTIATE_TEST_SUITE_P(
    Casos, SubstituiColunasPrecoTest,
    testing::Values(
        TCasoPreco{
            "QualifiedInSelectListKeepsAlias", kSelectPublico, 2, false,
            QStringLiteral("select ") + Preco("PEC", "PRECO_PUBLICO_ATUAL", 2) +
                QStringLiteral(" PRECO_PUBLICO_ATUAL, PEC.DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE PEC where "
                               "PEC.EMPRESA = 1")},
        TCasoPreco{"ParameterMarksLeaveItAlone", kComParametro, 1, false, kComParametro},
        TCasoPreco{
            "ParameterMarksRewrittenWhenForced", kComParametro, 1, true,
            QStringLiteral("select ") + Preco("PEC", "PRECO_A_VISTA", 1) +
                QStringLiteral(" PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC where PEC.ITEM_ESTOQUE = :ITEM")},
        TCasoPreco{
            "AlreadyReadsPriceTablePTP",
            QStringLiteral("select PEC.PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC, PEC_TABELA_PRECO_ITEM PTP "
                           "where PTP.ITEM_ESTOQUE = PEC.ITEM_ESTOQUE"),
            1, false,
            QStringLiteral("select PEC.PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC, PEC_TABELA_PRECO_ITEM PTP "
                           "where PTP.ITEM_ESTOQUE = PEC.ITEM_ESTOQUE")},
        TCasoPreco{"AlreadyReadsPriceTableZZY",
                   QStringLiteral(
                       "select PEC.PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC join PEC_TABELA_PRECO_ITEM ZZY "
                       "on ZZY.TABELA = 1"),
                   1, false,
                   QStringLiteral(
                       "select PEC.PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC join PEC_TABELA_PRECO_ITEM ZZY "
                       "on ZZY.TABELA = 1")},
        TCasoPreco{"OnlyAfterGroupByIsNotRewritten",
                   QStringLiteral(
                       "select PEC.GRUPO from PEC_ITEM_ESTOQUE PEC group by PEC.GRUPO, PEC.PRECO_A_VISTA"),
                   1, false,
                   QStringLiteral(
                       "select PEC.GRUPO from PEC_ITEM_ESTOQUE PEC group by PEC.GRUPO, PEC.PRECO_A_VISTA")},
        TCasoPreco{
            "HeadRewrittenTailKept",
            QStringLiteral("select PEC.GRUPO, max(PEC.PRECO_A_VISTA) from PEC_ITEM_ESTOQUE PEC group by "
                           "PEC.GRUPO, PEC.PRECO_A_VISTA"),
            3, false,
            QStringLiteral("select PEC.GRUPO, max(") + Preco("PEC", "PRECO_A_VISTA", 3) +
                QStringLiteral(" ) from PEC_ITEM_ESTOQUE PEC group by PEC.GRUPO, PEC.PRECO_A_VISTA")},
        TCasoPreco{
            "ConditionGetsNoAlias",
            QStringLiteral("select PEC.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE PEC where PEC.PRECO_A_VISTA > 0"),
            1, false,
            QStringLiteral("select PEC.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE PEC where ") +
                Preco("PEC", "PRECO_A_VISTA", 1) + QStringLiteral("  > 0")},
        TCasoPreco{"NoStockItemTableUnchanged",
                   QStringLiteral("select X.PRECO_A_VISTA from OUTRA X where X.PRECO_GARANTIA > 0"), 1, false,
                   QStringLiteral("select X.PRECO_A_VISTA from OUTRA X where X.PRECO_GARANTIA > 0")},
        TCasoPreco{"UnqualifiedReadsTheTableItself",
                   QStringLiteral("select PRECO_GARANTIA, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE"), 1, false,
                   QStringLiteral("select") + Preco("PEC_ITEM_ESTOQUE", "PRECO_GARANTIA", 1) +
                       QStringLiteral(" PRECO_GARANTIA, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE")},
        TCasoPreco{"ExplicitAliasAfterQualifiedReference",
                   QStringLiteral("select PEC.PRECO_A_VISTA PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC"), 1,
                   false,
                   QStringLiteral("select ") + Preco("PEC", "PRECO_A_VISTA", 1) +
                       QStringLiteral("  PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC")},
        TCasoPreco{"ExpressionAliasIsProtected",
                   QStringLiteral("select (PEC.PRECO_A_VISTA * 2)PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC"), 1,
                   false,
                   QStringLiteral("select (") + Preco("PEC", "PRECO_A_VISTA", 1) +
                       QStringLiteral("  * 2) PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC")},
        TCasoPreco{
            "LineBreaksAndDoubledBlanksClose",
            QStringLiteral("select PEC_ITEM_ESTOQUE.ITEM_ESTOQUE,\r\n  PRECO_A_VISTA from PEC_ITEM_ESTOQUE"),
            1, false,
            QStringLiteral("select PEC_ITEM_ESTOQUE.ITEM_ESTOQUE,") +
                Preco("PEC_ITEM_ESTOQUE", "PRECO_A_VISTA", 1) +
                QStringLiteral(" PRECO_A_VISTA from PEC_ITEM_ESTOQUE")},
        TCasoPreco{"GuaranteeQualifiedOnlyBeforeComma",
                   QStringLiteral("select P.PRECO_GARANTIA, P.PRECO_GARANTIA from PEC_ITEM_ESTOQUE P"), 1,
                   false,
                   QStringLiteral("select ") + Preco("P", "PRECO_GARANTIA", 1) +
                       QStringLiteral(" PRECO_GARANTIA, ") + Preco("P", "PRECO_GARANTIA", 1) +
                       QStringLiteral(" PRECO_GARANTIA from PEC_ITEM_ESTOQUE P")},
        TCasoPreco{"GuaranteeWithoutCommaIsLeft",
                   QStringLiteral("select P.PRECO_GARANTIA from PEC_ITEM_ESTOQUE P"), 1, false,
                   QStringLiteral("select P.PRECO_GARANTIA from PEC_ITEM_ESTOQUE P")}),
    [](const testing::TestParamInfo<TCasoPreco>& info) { return std::string(info.param.nome); });

// One statement, the database kind it is meant for, and the text expected from AdaptaSQLBanco.
struct TCasoTraducao {
    const char* nome;
    QString sql;
    // Compared without regard to case, so "SqlServer" translates like "SQLSERVER". The ORACLE and
    // FIREBIRD cases come back with their outer blanks and their function names untouched.
    QString banco;
    QString esperado;
};

// Cases for the dialect rules. Concatenation with || becomes +, with columns cast to varchar(1000)
// while literals and coalesce calls stay bare, because + on numbers would add them. SUBSTR, DATE,
// NUMBER and CURRENT_DATE take their SQL Server names. The blank between an aggregate and its
// parenthesis goes, so "count (*)" becomes COUNT(*). A join condition gets parentheses when
// another keyword follows it, but not when it ends the statement.
class AdaptaSQLBancoTest : public testing::TestWithParam<TCasoTraducao> {};

// The statements in this table read no stock-item prices, so the fixed branch 1 and the missing
// force flag have no effect on them.
TEST_P(AdaptaSQLBancoTest, TranslatesAsTheRulesSay) {
    const TCasoTraducao& caso = GetParam();
    EXPECT_EQ(AdaptaSQLBanco(caso.sql, caso.banco, 1, false).toStdString(), caso.esperado.toStdString());
}

// SQL Server refuses an aggregate over a subquery, so this shape has to be rebuilt as a join to a
// derived table. It serves the case table, the counter test and the cut statements.
const QString kSomaCorrelata = QStringLiteral(
    "SELECT A.COD, SUM((SELECT SUM(I.VALOR) FROM ITENS I WHERE I.COD = A.COD)) TOTAL FROM CAPA A GROUP BY "
    "A.COD");

// The subquery moves to a left outer join on a derived table, and the aggregate reads T1.VALOR. In
// TwoCorrelatedConditions the conditions on C.EMPRESA and C.NUM go to the join's "on", and
// P.EMPRESA and P.NUM to its select list and "group by", while P.TIPO = 1 stays inside. The join
// goes after the outer alias that the conditions name, even when that alias belongs to a joined
// table, and before a comma if one follows. When no outer table is tied in, or the subquery never
// closes, it keeps its original text.
INSTANTIATE_TEST_SUITE_P(
    Casos, AdaptaSQLBancoTest,
    testing::Values(
        TCasoTraducao{"OracleOnlyRewritesPricesAndKeepsBlanks",
                      QStringLiteral("  select count (*) from T a || b  "), QStringLiteral("ORACLE"),
                      QStringLiteral("  select count (*) from T a || b  ")},
        TCasoTraducao{"AnyOtherKindIsLeftAlone", QStringLiteral(" select SUBSTR(X,1,2) from T "),
                      QStringLiteral("FIREBIRD"), QStringLiteral(" select SUBSTR(X,1,2) from T ")},
        TCasoTraducao{
            "KindComparedIgnoringCase", QStringLiteral("select count (*) from T a, U b where a.x=b.x"),
            QStringLiteral("SqlServer"), QStringLiteral("select COUNT(*) from T a, U b where a.x=b.x")},
        TCasoTraducao{
            "AggregateTouchesParenthesis", QStringLiteral("select count (*) from T a, U b where a.x=b.x"),
            QStringLiteral("SQLSERVER"), QStringLiteral("select COUNT(*) from T a, U b where a.x=b.x")},
        TCasoTraducao{
            "ConcatenationAndJoinCondition",
            QStringLiteral("SELECT A.NOME || ' - ' || B.X FROM A LEFT JOIN B ON A.X = B.X WHERE A.Y = 1"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT cast(A.NOME as varchar(1000))+' - '+cast(B.X as varchar(1000))FROM A "
                           "LEFT JOIN B ON (A.X = B.X) WHERE A.Y = 1")},
        TCasoTraducao{"BareJoinConditionWithoutKeywordAfterIt",
                      QStringLiteral("SELECT * FROM A INNER JOIN B ON A.X = B.X"),
                      QStringLiteral("SQLSERVER"),
                      QStringLiteral("SELECT * FROM A INNER JOIN B ON A.X = B.X")},
        TCasoTraducao{
            "TypeAndFunctionNames",
            QStringLiteral("SELECT SUBSTR(A.X,1,2), CAST(A.D AS DATE) FROM T A WHERE A.D = CURRENT_DATE"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT SUBSTRING( A.X,1,2), CAST(A.D AS DATETIME) FROM T A WHERE A.D = "
                           "CURRENT_TIMESTAMP")},
        TCasoTraducao{"NumberTypes",
                      QStringLiteral("SELECT CAST(X AS NUMBER(10,2)), CAST(Y AS NUMBER) FROM T"),
                      QStringLiteral("SQLSERVER"),
                      QStringLiteral("SELECT CAST(X AS NUMERIC(10,2)), CAST(Y AS NUMERIC) FROM T")},
        TCasoTraducao{
            "SumOverCorrelatedSubquery", kSomaCorrelata, QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT A.COD, SUM((T1.VALOR)) TOTAL FROM CAPA A  left outer join (select "
                           "I.COD, SUM(I.VALOR) VALOR FROM ITENS I  Group by I.COD) T1 on ( T1.COD = "
                           "A.COD)GROUP BY A.COD")},
        TCasoTraducao{
            "TwoCorrelatedConditions",
            QStringLiteral("SELECT C.NUM, MAX((SELECT MAX(P.DATA) FROM PAGTOS P WHERE P.EMPRESA = C.EMPRESA "
                           "AND P.NUM = C.NUM AND P.TIPO = 1)) ULTIMO FROM CONTAS C WHERE C.EMPRESA = 1"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT C.NUM, MAX((T1.VALOR)) ULTIMO FROM CONTAS C  left outer join (select "
                           "P.NUM, P.EMPRESA, MAX(P.DATA) VALOR FROM PAGTOS P WHERE P.TIPO = 1 Group by "
                           "P.EMPRESA, P.NUM) T1 on ( T1.EMPRESA = C.EMPRESA  and  T1.NUM = C.NUM )WHERE "
                           "C.EMPRESA = 1")},
        TCasoTraducao{
            "OuterTableIsJoined",
            QStringLiteral("SELECT A.X, SUM((SELECT SUM(I.V) FROM ITENS I WHERE I.K = C.K)) TOT FROM TA A "
                           "INNER JOIN CT C ON C.K = A.K WHERE A.Y = 1"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT A.X, SUM((T1.VALOR)) TOT FROM TA A INNER JOIN CT C ON (C.K = A.K) left "
                           "outer join (select I.K, SUM(I.V) VALOR FROM ITENS I  Group by I.K) T1 on ( "
                           "T1.K = C.K) WHERE A.Y = 1")},
        TCasoTraducao{
            "CountOverSubquery",
            QStringLiteral("SELECT A.COD, COUNT((SELECT MAX(I.SEQ) FROM ITENS I WHERE I.COD = A.COD)) QTD "
                           "FROM CAPA A GROUP BY A.COD"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT A.COD, COUNT((T1.VALOR)) QTD FROM CAPA A  left outer join (select I.COD, "
                           "MAX(I.SEQ) VALOR FROM ITENS I  Group by I.COD) T1 on ( T1.COD = A.COD)GROUP BY "
                           "A.COD")},
        TCasoTraducao{
            "SecondAggregateGetsT2",
            QStringLiteral("SELECT A.COD, SUM((SELECT SUM(I.VALOR) FROM ITENS I WHERE I.COD = A.COD)) TOTAL, "
                           "MAX((SELECT MAX(P.DATA) FROM PAGTOS P WHERE P.COD = A.COD)) ULTIMO FROM CAPA A "
                           "WHERE A.EMPRESA = 1"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT A.COD, SUM((T1.VALOR)) TOTAL, MAX((T2.VALOR)) ULTIMO FROM CAPA A  left "
                           "outer join (select P.COD, MAX(P.DATA) VALOR FROM PAGTOS P  Group by P.COD) T2 "
                           "on ( T2.COD = A.COD) left outer join (select I.COD, SUM(I.VALOR) VALOR FROM "
                           "ITENS I  Group by I.COD) T1 on ( T1.COD = A.COD)WHERE A.EMPRESA = 1")},
        TCasoTraducao{
            "AliasEndingTheStatementGetsNoJoin",
            QStringLiteral("SELECT SUM((SELECT SUM(I.VALOR) FROM ITENS I WHERE I.COD = A.COD)) TOTAL FROM "
                           "CAPA A"),
            QStringLiteral("SQLSERVER"), QStringLiteral("SELECT SUM((T1.VALOR)) TOTAL FROM CAPA A")},
        TCasoTraducao{
            "AliasBeforeCommaGetsJoinBeforeTheComma",
            QStringLiteral("SELECT SUM((SELECT SUM(I.VALOR) FROM ITENS I WHERE I.COD = A.COD)) TOTAL FROM "
                           "CAPA A, OUTRA O WHERE O.X = A.X"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT SUM((T1.VALOR)) TOTAL FROM CAPA A left outer join (select I.COD, "
                           "SUM(I.VALOR) VALOR FROM ITENS I  Group by I.COD) T1 on ( T1.COD = A.COD), OUTRA "
                           "O WHERE O.X = A.X")},
        TCasoTraducao{
            "AliasBeforeCarriageReturn",
            QStringLiteral("SELECT SUM((SELECT SUM(I.VALOR) FROM ITENS I WHERE I.COD = A.COD)) TOTAL FROM "
                           "CAPA A\r\nWHERE A.EMPRESA = 1"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT SUM((T1.VALOR)) TOTAL FROM CAPA A\r left outer join (select I.COD, "
                           "SUM(I.VALOR) VALOR FROM ITENS I  Group by I.COD) T1 on ( T1.COD = A.COD) WHERE "
                           "A.EMPRESA = 1")},
        // Outside the rules: a subquery tied to no outer table, or one that nothing closes, stays as
        // written instead of losing its text; the derived table joins in one place only.
        TCasoTraducao{
            "SubqueryWithoutOuterTableIsLeftAsWritten",
            QStringLiteral("SELECT SUM((SELECT SUM(I.V) FROM ITENS I WHERE I.X = 1)) TOT FROM CAPA A"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT SUM((SELECT SUM(I.V) FROM ITENS I WHERE I.X = 1)) TOT FROM CAPA A")},
        TCasoTraducao{
            "UnclosedSubqueryIsLeftAsWritten",
            QStringLiteral("select SUM((select SUM(I.V) from ITENS I where I.K = A.K from CAPA A\r\n"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("select SUM((select SUM(I.V) from ITENS I where I.K = A.K from CAPA A")},
        TCasoTraducao{
            "DerivedTableJoinedOnce",
            QStringLiteral("SELECT SUM((SELECT SUM(I.V) FROM ITENS I WHERE I.K = A.K)) TOT FROM CAPA A WHERE "
                           "A.X IN (SELECT X FROM OUTRA A, MAIS M)"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral(
                "SELECT SUM((T1.VALOR)) TOT FROM CAPA A  left outer join (select I.K, SUM(I.V) VALOR "
                "FROM ITENS I  Group by I.K) T1 on ( T1.K = A.K)WHERE A.X IN (SELECT X FROM OUTRA "
                "A, MAIS M)")},
        // Statements of our own that mix the rules, worked out by hand.
        TCasoTraducao{
            "MixedJoinedFromWithConcatenation",
            QStringLiteral("SELECT C.NOME || ' - ' || C.CIDADE NOMECIDADE, SUM((SELECT SUM(I.VALOR) FROM "
                           "ITENS I WHERE I.CLI = C.COD)) TOTAL FROM CAPA A INNER JOIN CLIENTES C ON C.COD "
                           "= A.CLI WHERE A.EMPRESA = 1 GROUP BY C.NOME, C.CIDADE"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("SELECT cast(C.NOME as varchar(1000))+' - '+cast(C.CIDADE as "
                           "varchar(1000))NOMECIDADE, SUM((T1.VALOR)) TOTAL FROM CAPA A INNER JOIN CLIENTES "
                           "C ON (C.COD = A.CLI) left outer join (select I.CLI, SUM(I.VALOR) VALOR FROM "
                           "ITENS I  Group by I.CLI) T1 on ( T1.CLI = C.COD) WHERE A.EMPRESA = 1 GROUP BY "
                           "C.NOME, C.CIDADE")},
        TCasoTraducao{
            "MixedLowerCaseDistinctJoinInsideSubqueryAndCoalesce",
            QStringLiteral("select coalesce(c.nome, '') || c.uf uf_nome, count ((select distinct i.cod from "
                           "itens i left join prod p on p.cod = i.prod where i.cli = c.cod and p.ativo = "
                           "'S')) qtd from clientes c left join cidades d on d.cod = c.cidade where "
                           "c.empresa = 1"),
            QStringLiteral("SQLSERVER"),
            QStringLiteral("select coalesce(c.nome, '')+cast(c.uf as varchar(1000))uf_nome, "
                           "COUNT((T1.VALOR)) qtd from clientes c  left outer join (select distinct i.cli, "
                           "i.cod  VALOR from itens i left join prod p on (p.cod = i.prod) where   p.ativo "
                           "= 'S') T1 on ( T1.cli = c.cod )left join cidades d on (d.cod = c.cidade) where "
                           "c.empresa = 1")}),
    [](const testing::TestParamInfo<TCasoTraducao>& info) { return std::string(info.param.nome); });

// The names T1, T2 and so on are numbered per statement. If the counter lived on between calls,
// the second result would use T2 and the same statement would no longer give the same text.
TEST(AdaptaSQLBanco, CounterStartsAgainOnEveryCall) {
    const QString primeira = AdaptaSQLBanco(kSomaCorrelata, QStringLiteral("SQLSERVER"), 1, false);
    EXPECT_EQ(AdaptaSQLBanco(kSomaCorrelata, QStringLiteral("SQLSERVER"), 1, false), primeira);
    // Both checks are needed: the first shows that the numbering starts at 1, the second that a
    // single subquery uses up a single number.
    EXPECT_TRUE(primeira.contains(QStringLiteral(") T1 on (")));
    EXPECT_FALSE(primeira.contains(QStringLiteral("T2")));
}

// Compares the full translation with the price rewrite alone, for a statement to which no dialect
// rule applies.
TEST(AdaptaSQLBanco, PriceRewriteComesFirstOnEveryKind) {
    const QString sql = QStringLiteral("select PEC.PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC");
    const QString reescrito = SubstituiColunasPreco(sql, 4, false);
    EXPECT_EQ(AdaptaSQLBanco(sql, QStringLiteral("ORACLE"), 4, false), reescrito);
    // The SQL Server path also strips blanks from both ends of the statement, which the Oracle
    // path does not, so only this expectation is trimmed.
    EXPECT_EQ(AdaptaSQLBanco(sql, QStringLiteral("SQLSERVER"), 4, false), reescrito.trimmed());
}

TEST(AdaptaSQLBanco, StatementsOutsideTheRulesStillComeBack) {
    // No outer alias and more than fifteen tables: outside the rules, but the call must end.
    QString tabelas;
    for (int i = 1; i <= 17; ++i) {
        // X1 to X17, and the T0 X0 added after the loop, make eighteen tables in the subquery. X2,
        // which the condition uses like an outer alias, is one of them, so the condition ties the
        // subquery to no outer table.
        tabelas += QStringLiteral("T%1 X%1, ").arg(i);
    }
    const QString sql = QStringLiteral("SELECT SUM((SELECT SUM(X1.V) FROM ") + tabelas +
                        QStringLiteral("T0 X0 WHERE X1.K = X2.K)) FROM CAPA A");
    // The exact text is not fixed here; a call that returns with something in it is enough.
    EXPECT_FALSE(AdaptaSQLBanco(sql, QStringLiteral("SQLSERVER"), 1, false).isEmpty());
}

// Translates every text in both forms on a worker thread. A text that has not come back after five
// seconds fails the test and ends the program, so that a translation without end cannot hang the run.
void TraduzTodosComPrazo(const QStringList& textos) {
    // The index of the text in work, shared between the two threads. The waiting thread uses it
    // both as a sign of progress and to name the text that got stuck.
    std::atomic<int> atual{0};
    std::atomic<bool> pronto{false};
    // The lambda works on this function's locals and on textos by reference, so the function may
    // not return while the worker is running.
    std::thread trabalho([&] {
        for (int i = 0; i < textos.size(); ++i) {
            atual = i;
            for (TFormaSQL forma : {TFormaSQL::Utils, TFormaSQL::Componentes}) {
                // The result is dropped, since only the return of the call matters. Force is on,
                // so that texts with a ":" go through the price rewriter too.
                AdaptaSQLBanco(textos[i], QStringLiteral("SQLSERVER"), 1, true, forma);
            }
        }
        // Set after the last text in both forms; the waiting loop ends on this flag and not on the
        // index, which already points at the last text while that one is still being translated.
        pronto = true;
    });
    // No valid index is -1, so the first round of the loop takes note of text 0 and starts its
    // clock.
    int visto = -1;
    auto desde = std::chrono::steady_clock::now();
    while (!pronto) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto agora = std::chrono::steady_clock::now();
        // A new index restarts the clock. The limit therefore applies to one text, with both forms
        // counted together, and a long list may take far more than five seconds in all. The check
        // runs about every 5 ms.
        if (atual != visto) {
            visto = atual;
            desde = agora;
        } else if (agora - desde > std::chrono::seconds(5)) {
            ADD_FAILURE() << "no result after 5 s for: " << textos[visto].toStdString();
            // _Exit does not flush the C streams, so without this line the failure message could
            // be lost.
            std::fflush(stdout);
            // A thread stuck in a loop can be neither joined nor stopped from here, and destroying
            // it while joinable would call std::terminate. Leaving the process at once, with a
            // failing exit code, is the way out.
            std::_Exit(EXIT_FAILURE);
        }
    }
    // Reached only once the worker has set pronto, so this waits no longer than the thread takes
    // to finish.
    trabalho.join();
}

// Correlated aggregates nested depth deep: beyond the rules, but each rewrite must stay cheap.
QString Aninhada(int profundidade) {
    // Built from the inside out. For depth 2 the first round wraps X0.V in a sum over T2 X2, and
    // the second wraps that in a sum over T1 X1, so T1 ends up outermost. Each level is tied to
    // the same outer alias A.
    QString expressao = QStringLiteral("X0.V");
    for (int k = profundidade; k >= 1; --k) {
        // The first arg puts in the expression so far, in which no % marks remain, so the second
        // replaces just the three %2 of this level.
        expressao = QStringLiteral("SUM((SELECT %1 FROM T%2 X%2 WHERE X%2.K = A.K))").arg(expressao).arg(k);
    }
    // The tail repeats alias A inside a sub-select, once before a comma and once before a carriage
    // return. Both look like places for the derived table's join, although only the outer CAPA A
    // is one.
    return QStringLiteral("SELECT ") + expressao +
           QStringLiteral(" TOT FROM CAPA A\r\nWHERE A.Z IN (SELECT Z FROM Q A, R A\r WHERE 1 = 1)");
}

// Hand-picked texts that break off where a rule expects more: an open parenthesis, an "on" with no
// condition, a "||" with nothing beside it, a quote that never closes. What they translate to is
// not checked. The last one nests forty correlated sums, where work that doubled at each level
// would run past the time limit.
TEST(AdaptaSQLBanco, MalformedTextsGiveAResult) {
    TraduzTodosComPrazo({
        QStringLiteral("SUM((  select\r"),
        QStringLiteral("select a.x, SUM((  select\r\n"),
        QStringLiteral("select a.x, SUM((  select\n\r from"),
        QStringLiteral("select a.x from T a where SUM"),
        QStringLiteral("select SUM("),
        QStringLiteral("select SUM(((((select x from T where"),
        QStringLiteral("select SUM((select x)) from T)) a where a.x = b.y)"),
        QStringLiteral("select SUM((select SUM(I.V) from ITENS I where I.K = A.K from CAPA A\r\n"),
        QStringLiteral(
            "SELECT SUM((SELECT SUM(I.V) FROM ITENS I WHERE (1) AND SELECT AND I.K = A.K)) T FROM CAPA A"),
        QStringLiteral("SELECT MAX((SELECT MAX(x) WHERE a.x = b.y)) FROM U u"),
        QStringLiteral("select * from A join B on "),
        QStringLiteral("select * from A join B on LEFT JOIN C ON WHERE "),
        QStringLiteral("select 'abc || x from T where y = 'q"),
        QStringLiteral("select a.x ||"),
        QStringLiteral("|| || ||"),
        QStringLiteral("select coalesce(a.x || (b.y || ( "),
        QStringLiteral("MIN(  ( SELECT ,"),
        Aninhada(40),
    });
}

// Garbage made of the tokens the rules look for, and every cut of real statements.
TEST(AdaptaSQLBanco, GarbageAndCutStatementsGiveAResult) {
    // Tokens separated by "~".
    const QStringList pedacos =
        QStringLiteral(
            "SUM~count~MAX~Min~AVG~(~)~( ~ )~ ~  ~\r~\n~\r\n~select~SELECT~ FROM ~ WHERE ~WHERE~ ON ~"
            " on ~ON(~ AND ~AND ~||~'~,~=~.~:~A.~I.~X~ A~ A\r~ A,~ I ~T1~LEFT ~INNER ~FULL ~JOIN ~"
            "GROUP BY ~UNION~COALESCE~DISTINCT ~CAST~ DATE ~SUBSTR(~SUBSTITUIMA~"
            " PONTO_DE_SUBSTITUICAO ~ PEC_ITEM_ESTOQUE~PRECO_A_VISTA")
            .split(QLatin1Char('~'));
    // The fixed seed makes the generator repeat its sequence, so a text that fails with one
    // standard library fails there again on the next run.
    std::mt19937 gerador(20261213);
    QStringList textos;
    for (int i = 0; i < 1500; ++i) {
        QString texto;
        // Lengths from 1 to 150 tokens give both tiny fragments and texts long enough for several
        // rules to meet.
        const int n = std::uniform_int_distribution<int>(1, 150)(gerador);
        for (int k = 0; k < n; ++k) {
            // The distribution includes its upper bound, hence size minus one. Tokens are joined
            // with nothing between them; the blanks and line breaks come from the tokens
            // themselves, so keywords also turn up glued to other text.
            texto += pedacos[std::uniform_int_distribution<int>(0, int(pedacos.size()) - 1)(gerador)];
        }
        textos << texto;
    }
    // Well-formed statements that set off the main rules: correlated aggregates, concatenation,
    // join conditions and three levels of nesting. Cutting them gives texts that are nearly right,
    // which random tokens seldom are.
    const QStringList reais = {
        kSomaCorrelata,
        QStringLiteral(
            "SELECT C.NUM, MAX((SELECT MAX(P.DATA) FROM PAGTOS P WHERE P.EMPRESA = C.EMPRESA\r\nAND "
            "P.NUM = C.NUM AND P.TIPO = 1)) ULTIMO FROM CONTAS C\r\nWHERE C.EMPRESA = 1"),
        QStringLiteral("SELECT A.NOME || ' - ' || B.X FROM A LEFT JOIN B ON A.X = B.X WHERE A.Y = 1"),
        QStringLiteral(
            "select coalesce(c.nome, '') || c.uf uf_nome, count ((select distinct i.cod from itens i "
            "left join prod p on p.cod = i.prod where i.cli = c.cod and p.ativo = 'S')) qtd from "
            "clientes c left join cidades d on d.cod = c.cidade where c.empresa = 1"),
        Aninhada(3)};
    for (const QString& real : reais) {
        // Cuts at each position inside the statement and keeps both halves, so "abc" gives "a",
        // "bc", "ab" and "c". Starting at 1 and stopping before the full size leaves neither half
        // empty. A statement of n characters adds 2(n - 1) texts.
        for (int tamanho = 1; tamanho < real.size(); ++tamanho) {
            textos << real.left(tamanho) << real.mid(tamanho);
        }
    }
    // One call takes the whole list, so a single worker runs through it and the limit still
    // applies to each text on its own.
    TraduzTodosComPrazo(textos);
}

}  // namespace
