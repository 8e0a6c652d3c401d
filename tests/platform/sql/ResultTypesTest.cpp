/*
 * Checks which field type a query's result column gets when the engine's first row says little or
 * nothing about it. The fixture stores two stock items so that the second row holds the telling
 * value, and SecondRow opens a query and returns the type and value of its column V there. Numbers
 * must keep their decimals, expressions over dates must be dates, and text must stay text. The
 * last test calls the inference directly, with texts from which no type can be concluded.
 */
#include <gtest/gtest.h>

#include "platform/datetime/DateTime.h"
#include "platform/sql/ResultTypes.h"
#include "platform/sql/SQLDataSet.h"
#include "support/TestDatabase.h"

namespace {

// Two stock items, the second with a closing entry: the first row of a column over the entries is
// NULL, and the second row's stock value has decimals where the first's has none.
class ResultTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.ExecuteDirect(QStringLiteral(
            "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
            "values (1, 1, 1, 2, 10), (1, 1, 2, 3, 10.75)"));
        db.ExecuteDirect(QStringLiteral(
            "insert into PEC_ENCERRAMENTO_ITEM (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_MES, DTA_LANCAMENTO) "
            "values (1, 1, 2, '202403', TO_DATE('15/03/2024 10:30', 'DD/MM/YYYY HH24:MI'))"));
    }

    // The field V of the second row of the query.
    struct TSecondRow {
        TFieldType Type;
        QVariant Value;
    };
    TSecondRow SecondRow(const QString& sql) {
        TSQLDataSet query;
        query.SetSQLConnection(&db);
        query.SetCommandText(sql);
        query.Open();
        query.First();
        query.Next();
        const TField& field = query.FieldByName(QStringLiteral("V"));
        return {field.DataType(),
                field.DataType() == ftDateTime ? QVariant(field.AsDateTime()) : field.Value()};
    }

    TTestDatabase database;
    // Members are initialised in the order of declaration, so database has to stay above this
    // reference.
    TSQLConnection& db = database.Connection();
};

// The first row holds 10 and the second 10.75. Were the type taken from the first row alone, the
// column could become an integer one and lose the .75.
TEST_F(ResultTypesTest, ANumberExpressionKeepsTheDecimalsOfEveryRow) {
    const char* queries[] = {
        "select VAL_ESTOQUE*1 V from PEC_ITEM_REVENDA order by ITEM_ESTOQUE",
        "select NVL(VAL_ESTOQUE, 0) V from PEC_ITEM_REVENDA order by ITEM_ESTOQUE",
        "select SUM(VAL_ESTOQUE) V from PEC_ITEM_REVENDA group by ITEM_ESTOQUE order by ITEM_ESTOQUE",
        "select V from (select VAL_ESTOQUE + QTD_CONTABIL - QTD_CONTABIL V, ITEM_ESTOQUE from "
        "PEC_ITEM_REVENDA) order by ITEM_ESTOQUE",
        // Nothing in the select list tells: the values of all the rows do.
        "select ABS(VAL_ESTOQUE) V from PEC_ITEM_REVENDA order by ITEM_ESTOQUE",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        const TSecondRow row = SecondRow(QString::fromUtf8(sql));
        EXPECT_EQ(row.Type, ftFloat);
        EXPECT_DOUBLE_EQ(row.Value.toDouble(), 10.75);
    }
}

// With the left join the first item has no entry, so E.DTA_LANCAMENTO is NULL there and a type
// can't be read from that row; it must still come out as a date for the second.
TEST_F(ResultTypesTest, AnExpressionOverDatesIsADate) {
    const TDateTime entry = EncodeDateTime(2024, 3, 15, 10, 30, 0, 0);
    struct TCase {
        const char* Sql;
        TDateTime Expected;
    };
    // Appended to the cases that have no FROM of their own. The ORDER BY fixes which item comes
    // second.
    const char* join =
        " from PEC_ITEM_REVENDA I left join PEC_ENCERRAMENTO_ITEM E on E.ITEM_ESTOQUE = I.ITEM_ESTOQUE "
        "order by I.ITEM_ESTOQUE";
    // LAST_DAY keeps the time of day, so 15/03 10:30 gives 31/03 10:30, and minus one day 30/03
    // 10:30. In the union the first branch has only a NULL, and order by 2 puts that row first.
    const TCase cases[] = {
        {"select I.ITEM_ESTOQUE, (select max(E.DTA_LANCAMENTO) from PEC_ENCERRAMENTO_ITEM E where "
         "E.ITEM_ESTOQUE = I.ITEM_ESTOQUE) V from PEC_ITEM_REVENDA I order by I.ITEM_ESTOQUE",
         entry},
        {"select NVL(E.DTA_LANCAMENTO, TO_DATE('01/01/2024', 'DD/MM/YYYY')) V", entry},
        {"select COALESCE(E.DTA_LANCAMENTO, SYSDATE) V", entry},
        {"select DECODE(I.ITEM_ESTOQUE, 1, NULL, E.DTA_LANCAMENTO) V", entry},
        {"select CASE WHEN I.ITEM_ESTOQUE > 1 THEN E.DTA_LANCAMENTO END V", entry},
        {"select MIN(E.DTA_LANCAMENTO) V", entry},
        {"select TRUNC(E.DTA_LANCAMENTO) V", EncodeDate(2024, 3, 15)},
        {"select TRUNC(E.DTA_LANCAMENTO, 'MM') V", EncodeDate(2024, 3, 1)},
        {"select ADD_MONTHS(E.DTA_LANCAMENTO, 1) V", EncodeDateTime(2024, 4, 15, 10, 30, 0, 0)},
        {"select LAST_DAY(E.DTA_LANCAMENTO) - 1 V", EncodeDateTime(2024, 3, 30, 10, 30, 0, 0)},
        {"select TO_DATE(E.ANO_MES, 'YYYYMM') V", EncodeDate(2024, 3, 1)},
        {"select NULL V, 0 K from DUAL union all select DTA_LANCAMENTO, 1 from PEC_ENCERRAMENTO_ITEM order "
         "by 2",
         entry},
    };
    for (const TCase& c : cases) {
        QString sql = QString::fromUtf8(c.Sql);
        if (!sql.contains(QLatin1String(" from ")))
            sql += QString::fromUtf8(join);
        // MIN without grouping would return a single row, and SecondRow needs two. This must
        // follow the step that appends the join, since it is the join's order by that gets
        // replaced. The search is case-sensitive, so the lower-case max( of the first case is not
        // affected.
        if (sql.contains(QLatin1String("MIN(")))
            sql.replace(QLatin1String("order by"), QLatin1String("group by I.ITEM_ESTOQUE order by"));
        SCOPED_TRACE(sql.toStdString());
        const TSecondRow row = SecondRow(sql);
        EXPECT_EQ(row.Type, ftDateTime);
        // A tolerance of 1e-6 day is under a tenth of a second.
        EXPECT_NEAR(row.Value.toDouble(), c.Expected, 1e-6);
    }
    // A date minus a date is a number of days, not a date: from 14/03 at midnight to 15/03 at
    // 10:30 is 1 + 10.5 / 24 = 1.4375.
    const TSecondRow days = SecondRow(QStringLiteral("select E.DTA_LANCAMENTO - TO_DATE('14/03/2024', "
                                                     "'DD/MM/YYYY') V") +
                                      QString::fromUtf8(join));
    EXPECT_EQ(days.Type, ftFloat);
    EXPECT_NEAR(days.Value.toDouble(), 1.4375, 1e-9);
}

TEST_F(ResultTypesTest, DeclaredTypesPassThroughAndTextStaysText) {
    TSQLDataSet query;
    query.SetSQLConnection(&db);
    // No entry satisfies 1 = 0, yet the aggregates still yield one row. No stored value can
    // therefore reveal a type, nor the length 6 expected of A.
    query.SetCommandText(
        QStringLiteral("select max(ANO_MES) A, count(*) Q, SYSDATE D, max(QTD_CONTABIL) N, "
                       "DECODE(ITEM_ESTOQUE, 1, 'um', 2) T from PEC_ENCERRAMENTO_ITEM where 1 = 0"));
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("A")).DataType(), ftString);
    EXPECT_EQ(query.FieldByName(QStringLiteral("A")).Size, 6);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Q")).DataType(), ftLargeint);
    EXPECT_EQ(query.FieldByName(QStringLiteral("D")).DataType(), ftDateTime);
    EXPECT_EQ(query.FieldByName(QStringLiteral("N")).DataType(), ftFloat);
    // DECODE mixes a text and a number here, and the column has to be text.
    EXPECT_EQ(query.FieldByName(QStringLiteral("T")).DataType(), ftString);
}

TEST(ResultTypesInferenceTest, TextsThatAreNoSelectListGiveNoTypes) {
    // The lookup knows no columns for any table, so a bare column name can't be given a declared
    // type through it.
    const TTableColumnsLookup none = [](const QString&) { return std::vector<TDeclaredColumn>{}; };
    for (const char* sql : {"", "select", "select (", "select a from (", "select case when", "select ) from",
                            "select * from", "with x as (select 1) select * from x", "update T set A = 1",
                            "select a, from t", "select (select (select", "select a + - * b c d from"}) {
        SCOPED_TRACE(sql);
        const std::vector<TExpressionType> types = InferResultTypes(QString::fromUtf8(sql), none);
        // How many types come back is left open, and an empty list passes too. What matters is
        // that the call returns on unfinished text and that no entry claims a declared type.
        for (const TExpressionType& type : types)
            EXPECT_FALSE(type.Declared);
    }
}

}  // namespace
