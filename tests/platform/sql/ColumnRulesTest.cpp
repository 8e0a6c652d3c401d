/*
 * Checks that the embedded SQLite engine enforces column types with Oracle's errors and rounding:
 * text length, number precision and scale, and dates. Statements run against a TTestDatabase;
 * ErrorOf turns the outcome into a string, either the error message or "<accepted>", and Scalar or
 * ScalarValue reads back what was stored. Later tests look at how the rules, kept in triggers,
 * follow a table through create, alter, rename and drop. The last one calls the SQL function
 * ORA_RULES directly with rules texts of its own.
 */
#include <gtest/gtest.h>

#include "SqlTestHelpers.h"
#include "support/TestDatabase.h"

namespace {

// Writes the server refuses are refused on the embedded engine, with the server's wording.
class ColumnRulesTest : public ::testing::Test {
protected:
    // Declared before db, which is initialised from it; the opposite order would call Connection()
    // on an object not yet built.
    TTestDatabase database;
    TSQLConnection& db = database.Connection();

    // Returns the message instead of letting the exception through, so refusals and accepted
    // writes can both be compared as strings.
    QString ErrorOf(const QString& sql, const TParams* params = nullptr) {
        try {
            db.Execute(sql, params);
        } catch (const ESQLError& error) {
            return error.Message();
        }
        return QStringLiteral("<accepted>");
    }
};

TEST_F(ColumnRulesTest, RefusesWhatTheServerRefusesNamingTheColumn) {
    struct TCase {
        QString Sql;
        QString Error;
    };
    const QString tooLong = QString(200, QLatin1Char('x'));
    // The values break their limits in different ways: 200 characters against 60, a text that is
    // no number, six digits against a precision of 5, a value that grows by rounding, and a date
    // text the column does not take.
    const TCase cases[] = {
        {QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, '%1')").arg(tooLong),
         QStringLiteral("ORA-12899: value too large for column \"GER_EMPRESA\".\"NOME\" (actual: 200, "
                        "maximum: 60)")},
        {QStringLiteral("insert into GER_EMPRESA (EMPRESA, NUMERO_FILIAIS) values (1, 'abc')"),
         QStringLiteral("ORA-01722: invalid number for column \"GER_EMPRESA\".\"NUMERO_FILIAIS\"")},
        {QStringLiteral("insert into GER_EMPRESA (EMPRESA, NUMERO_FILIAIS) values (1, 123456)"),
         QStringLiteral("ORA-01438: value larger than specified precision allowed for column "
                        "\"GER_EMPRESA\".\"NUMERO_FILIAIS\" (precision 5, scale 0)")},
        // Rounded to four decimals it reaches 1000, one integer digit more than NUMBER(7,4) holds.
        {QStringLiteral(
             "insert into PEC_PARAMETRO (EMPRESA, REVENDA, PCT_POLITICA_1) values (1, 1, 999.99995)"),
         QStringLiteral("ORA-01438: value larger than specified precision allowed for column "
                        "\"PEC_PARAMETRO\".\"PCT_POLITICA_1\" (precision 7, scale 4)")},
        {QStringLiteral("insert into GER_EMPRESA (EMPRESA, ULTIMA_BUSCA_SCRIPT) values (1, '15/03/2024')"),
         QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected for "
                        "column \"GER_EMPRESA\".\"ULTIMA_BUSCA_SCRIPT\"")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql.left(90).toStdString());
        EXPECT_EQ(ErrorOf(c.Sql).toStdString(), c.Error.toStdString());
    }
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from PEC_PARAMETRO")), QStringLiteral("0"));
}

TEST_F(ColumnRulesTest, UpdatesAndBoundValuesAreCheckedToo) {
    // Gives the updates below a row to change; without one no value would be checked.
    db.ExecuteDirect(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN) values (1, 'DEMO')"));
    TParams params;
    params.CreateParam(ftString, QStringLiteral("Login")).Value = QString(31, QLatin1Char('L'));
    EXPECT_TRUE(ErrorOf(QStringLiteral("update GER_USUARIO set LOGIN = :Login where USUARIO = 1"), &params)
                    .startsWith(QStringLiteral(
                        "ORA-12899: value too large for column \"GER_USUARIO\".\"LOGIN\" (actual: 31")));
    // Thirty of them take 60 bytes in UTF-8 and must still fit the limit of 30, so a count of
    // bytes would fail here.
    params.ParamByName(QStringLiteral("Login")).Value = QString(30, QChar(0xE7));  // "ç": one character each
    EXPECT_EQ(ErrorOf(QStringLiteral("update GER_USUARIO set LOGIN = :Login where USUARIO = 1"), &params),
              QStringLiteral("<accepted>"));
    EXPECT_TRUE(ErrorOf(QStringLiteral("update GER_USUARIO set GERENTE = 'x' where USUARIO = 1"))
                    .startsWith(QStringLiteral("ORA-01722")));
    EXPECT_EQ(Scalar(db, QStringLiteral("select GERENTE from GER_USUARIO")), QStringLiteral("<null>"));
}

TEST_F(ColumnRulesTest, ExtraDecimalsAreRoundedAwayAsTheServerStoresThem) {
    // Two scales side by side: 2.123456 becomes 2.1235 and 10.756 becomes 10.76.
    db.ExecuteDirect(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
        "values (1, 1, 1, 2.123456, 10.756)"));
    // The number arrives as text and is converted before rounding, so '12.6' ends up as 13.
    db.ExecuteDirect(
        QStringLiteral("insert into GER_EMPRESA (EMPRESA, NUMERO_FILIAIS, ULTIMA_BUSCA_SCRIPT) "
                       "values (1, '12.6', TO_DATE('15/03/2024', 'DD/MM/YYYY'))"));
    EXPECT_DOUBLE_EQ(ScalarValue(db, QStringLiteral("select VAL_ESTOQUE from PEC_ITEM_REVENDA")).toDouble(),
                     10.76);
    EXPECT_DOUBLE_EQ(ScalarValue(db, QStringLiteral("select QTD_CONTABIL from PEC_ITEM_REVENDA")).toDouble(),
                     2.1235);
    EXPECT_EQ(ScalarValue(db, QStringLiteral("select NUMERO_FILIAIS from GER_EMPRESA")), QVariant(13));
    // A computed value is rounded on update as well: 10.76 / 3 is 3.58666..., stored as 3.59.
    db.ExecuteDirect(QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = VAL_ESTOQUE / 3"));
    EXPECT_DOUBLE_EQ(ScalarValue(db, QStringLiteral("select VAL_ESTOQUE from PEC_ITEM_REVENDA")).toDouble(),
                     3.59);
    // A date is a day number.
    EXPECT_DOUBLE_EQ(
        ScalarValue(db, QStringLiteral("select ULTIMA_BUSCA_SCRIPT from GER_EMPRESA")).toDouble(),
        EncodeDate(2024, 3, 15));
}

TEST_F(ColumnRulesTest, TablesCreatedOrAlteredLaterGetTheRules) {
    // The comments before the statement must not keep the new table from being recognised.
    db.ExecuteDirect(
        QStringLiteral("/* work table */ -- of this test\n create table T_NOVA (A VARCHAR2(3))"));
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_NOVA (A) values ('abcd')"))
                    .startsWith(QStringLiteral("ORA-12899: value too large for column \"T_NOVA\".\"A\"")));
    db.ExecuteDirect(QStringLiteral("alter table T_NOVA add B NUMBER(3,1)"));
    // NUMBER(3,1) leaves two digits before the point, so 100 is one too many.
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_NOVA (A, B) values ('abc', 100)"))
                    .startsWith(QStringLiteral("ORA-01438")));
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_NOVA (A) values ('abcd')"))
                    .startsWith(QStringLiteral("ORA-12899")));
    // 99.94 rounds to 99.9, the largest value the column holds.
    EXPECT_EQ(ErrorOf(QStringLiteral("insert into T_NOVA (A, B) values ('abc', 99.94)")),
              QStringLiteral("<accepted>"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select B from T_NOVA")), QStringLiteral("99.9"));

    // A column the rules name can still be dropped, and a renamed table keeps its rules.
    db.ExecuteDirect(QStringLiteral("alter table T_NOVA drop column B"));
    db.ExecuteDirect(QStringLiteral("alter table T_NOVA rename to T_OUTRA"));
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_OUTRA (A) values ('abcd')"))
                    .startsWith(QStringLiteral("ORA-12899: value too large for column \"T_OUTRA\".\"A\"")));
    // There is no column C, so this fails, and the table must keep its rules all the same, which
    // the next check shows.
    EXPECT_THROW(db.ExecuteDirect(QStringLiteral("alter table T_OUTRA drop column C")), ESQLError);
    EXPECT_TRUE(
        ErrorOf(QStringLiteral("update T_OUTRA set A = 'abcd'")).startsWith(QStringLiteral("ORA-12899")));
}

TEST_F(ColumnRulesTest, WholeNumbersAreRoundedAndKeptToTheLastDigit) {
    // G takes 15 digits, and V has 17 - 2 = 15 digits before the point, so the 15-digit values
    // below fit both and must come back exact.
    db.ExecuteDirect(
        QStringLiteral("create table T_INTEIROS (N NUMBER(5,0), G NUMBER(15,0), V NUMBER(17,2))"));
    // The server rounds NUMBER(p,0) as well: 1.5 is stored as 2.
    db.ExecuteDirect(
        QStringLiteral("insert into T_INTEIROS (N, G, V) values (1.5, 999999999999999, 500000000000001)"));
    // Halves go away from zero: -2.5 becomes -3 and 0.125 becomes 0.13, read below as 13 after
    // multiplying by 100.
    db.ExecuteDirect(
        QStringLiteral("insert into T_INTEIROS (N, G, V) values (-2.5, -999999999999999, 0.125)"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select N || ' ' || G || ' ' || V from T_INTEIROS where N > 0")),
              QStringLiteral("2 999999999999999 500000000000001"));
    EXPECT_EQ(
        Scalar(db, QStringLiteral("select N || ' ' || G || ' ' || 100 * V from T_INTEIROS where N < 0")),
        QStringLiteral("-3 -999999999999999 13"));
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_INTEIROS (G) values (1000000000000000)"))
                    .startsWith(QStringLiteral("ORA-01438: value larger than specified precision allowed for "
                                               "column \"T_INTEIROS\".\"G\" (precision 15, scale 0)")));
    // The limit applies to the rounded value: 99999.5 has five digits before the point but becomes
    // 100000, which has six.
    EXPECT_TRUE(
        ErrorOf(QStringLiteral("update T_INTEIROS set N = 99999.5")).startsWith(QStringLiteral("ORA-01438")));
}

TEST_F(ColumnRulesTest, AWideTableIsCheckedAndRoundedInEveryColumn) {
    // More columns than one function call takes arguments.
    QStringList columns;
    for (int i = 1; i <= 130; ++i)
        columns << QStringLiteral("C%1 NUMBER(4,1)").arg(i);
    // Semicolons separate the entries of a rules text, so a name that contains one has to be
    // escaped there, as "A;;B" is in the last test.
    columns << QStringLiteral("\"NOME;CURTO\" VARCHAR2(2)");
    db.ExecuteDirect(QStringLiteral("create table T_LARGA (%1)").arg(columns.join(QStringLiteral(", "))));
    // The three columns stand at the start, past the hundredth and at the last of the numbered
    // ones. The values are exact in binary, so 1.25, 2.25 and 3.25 are true halves and round up to
    // 1.3, 2.3 and 3.3.
    db.ExecuteDirect(QStringLiteral("insert into T_LARGA (C1, C101, C130) values (1.25, 2.25, 3.25)"));
    EXPECT_EQ(
        Scalar(db, QStringLiteral("select 10 * C1 || ' ' || 10 * C101 || ' ' || 10 * C130 from T_LARGA")),
        QStringLiteral("13 23 33"));
    EXPECT_TRUE(ErrorOf(QStringLiteral("update T_LARGA set C125 = 1000"))
                    .startsWith(QStringLiteral("ORA-01438: value larger than specified precision allowed for "
                                               "column \"T_LARGA\".\"C125\"")));
    EXPECT_EQ(ErrorOf(QStringLiteral("update T_LARGA set \"NOME;CURTO\" = 'abc'")),
              QStringLiteral("ORA-12899: value too large for column \"T_LARGA\".\"NOME;CURTO\" (actual: 3, "
                             "maximum: 2)"));
}

// A dropped table leaves none of its rules behind: a leftover naming it would refuse the renaming
// of any other table, and the table made again under its name gets its rules afresh.
TEST_F(ColumnRulesTest, ADroppedTableTakesItsRulesWithIt) {
    // SQLite lists a temporary table and its triggers in sqlite_temp_master, not in sqlite_master,
    // so both kinds of table are tried.
    const char* creates[] = {"create table T_IDA (B NUMBER(3,1))", "create temp table T_IDA (B NUMBER(3,1))"};
    db.ExecuteDirect(QStringLiteral("create table T_FICA (A VARCHAR2(3))"));
    for (const char* create : creates) {
        SCOPED_TRACE(create);
        for (int round = 0; round < 2; ++round) {
            db.ExecuteDirect(QString::fromLatin1(create));
            db.ExecuteDirect(QStringLiteral("insert into T_IDA (B) values (12.34)"));
            EXPECT_EQ(Scalar(db, QStringLiteral("select B from T_IDA")), QStringLiteral("12.3"));
            EXPECT_TRUE(
                ErrorOf(QStringLiteral("update T_IDA set B = 123")).startsWith(QStringLiteral("ORA-01438")));
            db.ExecuteDirect(QStringLiteral("drop table if exists T_IDA"));
        }
        // The pattern ends in the table name, so it finds the table itself and triggers named like
        // ORA_RULES_I_T_IDA, in either schema.
        EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from (select name from sqlite_master union all "
                                            "select name from sqlite_temp_master) where name like '%T_IDA'")),
                  QStringLiteral("0"));
        db.ExecuteDirect(QStringLiteral("alter table T_FICA rename to T_FICOU"));
        db.ExecuteDirect(QStringLiteral("alter table T_FICOU rename to T_FICA"));
    }
    // T_FICA has been renamed four times by now and must still be checked.
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_FICA (A) values ('abcd')"))
                    .startsWith(QStringLiteral("ORA-12899")));
}

// Databases made before the rules took one call per row keep their triggers, which call the
// functions of one column each.
TEST_F(ColumnRulesTest, RulesOfTheEarlierFormStillRefuseAndRound) {
    db.ExecuteDirect(QStringLiteral("create table T_VELHA (A VARCHAR2(3), B NUMBER(3,1), C DATE)"));
    // The create statement installed the current triggers. They are dropped first, so that the
    // earlier form acts alone and its trigger name is free again.
    db.ExecuteDirect(QStringLiteral("drop trigger ORA_RULES_I_T_VELHA"));
    db.ExecuteDirect(QStringLiteral("drop trigger ORA_RULES_U_T_VELHA"));
    // The SELECT calls the checks, which refuse by raising an error; the UPDATE then rounds B
    // where rounding changes it. Just the insert trigger is made again, so the checks below use
    // inserts.
    db.ExecuteDirect(QStringLiteral(
        "CREATE TRIGGER \"ORA_RULES_I_T_VELHA\" AFTER INSERT ON \"T_VELHA\" BEGIN SELECT "
        "ORA_CHECK_TEXT(NEW.\"A\", 3, 'T_VELHA', 'A'), ORA_CHECK_NUMBER(NEW.\"B\", 3, 1, 'T_VELHA', 'B'), "
        "ORA_CHECK_DATE(NEW.\"C\", 'T_VELHA', 'C'); UPDATE \"T_VELHA\" SET \"B\" = ROUND(\"B\", 1) "
        "WHERE rowid = NEW.rowid AND (\"B\" <> ROUND(\"B\", 1)); END"));
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_VELHA (A) values ('abcd')"))
                    .startsWith(QStringLiteral("ORA-12899: value too large for column \"T_VELHA\".\"A\"")));
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_VELHA (B) values (100)"))
                    .startsWith(QStringLiteral("ORA-01438")));
    EXPECT_TRUE(ErrorOf(QStringLiteral("insert into T_VELHA (C) values ('x')"))
                    .startsWith(QStringLiteral("ORA-01858")));
    // C is left null, which the date check has to accept. 12.34 passes the number check and the
    // trigger's UPDATE stores 12.3.
    db.ExecuteDirect(QStringLiteral("insert into T_VELHA (A, B) values ('abc', 12.34)"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select B from T_VELHA")), QStringLiteral("12.3"));
}

}  // namespace

namespace {

// The rules are read once per text and kept: texts of one length that differ in a digit, taken in
// turns, must each keep their own limits and names.
TEST_F(ColumnRulesTest, EachRulesTextKeepsItsOwnLimitsWhenTakenInTurns) {
    // A rules text holds the table name and then an entry per column: a type letter with its
    // limits, a space and the column name. A semicolon ends each part and is doubled inside a
    // name. T carries a length, N precision and scale, D nothing. Result is the error message, or
    // 1 when the value needs rounding and 0 when it can stay as it is.
    struct TCase {
        const char* Rules;
        const char* Value;
        QString Result;
    };
    const QString tooLarge = QStringLiteral(
        "ORA-01438: value larger than specified precision allowed for column \"T\".\"%1\" (precision %2, "
        "scale %3)");
    // N2,0 refuses 99.5 because it rounds to 100, which has three digits. N3,1 answers 1 for
    // 12.25, which has a second decimal to round away, and 0 for 12.5.
    const TCase cases[] = {
        {"T;N2,0 A;", "123", tooLarge.arg(QStringLiteral("A")).arg(2).arg(0)},
        {"T;N3,0 A;", "123", QStringLiteral("0")},
        {"T;N2,0 B;", "99.5", tooLarge.arg(QStringLiteral("B")).arg(2).arg(0)},
        {"T;N3,1 A;", "12.25", QStringLiteral("1")},
        {"T;N3,1 A;", "12.5", QStringLiteral("0")},
        {"T;T3 A;;B;", "'abcd'",
         QStringLiteral("ORA-12899: value too large for column \"T\".\"A;B\" (actual: 4, maximum: 3)")},
        {"T;T4 A;;B;", "'abcd'", QStringLiteral("0")},
        {"T;D A;", "'x'",
         QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected for "
                        "column \"T\".\"A\"")},
        {"T;N0,0 A;", "'x'", QStringLiteral("ORA-01722: invalid number for column \"T\".\"A\"")},
    };
    // The second round meets each text after the others have been used, so a kept entry mixed up
    // with another of the same length would show.
    for (int round = 0; round < 2; ++round) {
        for (const TCase& c : cases) {
            const QString sql = QStringLiteral("select ORA_RULES('%1', %2)")
                                    .arg(QLatin1String(c.Rules), QLatin1String(c.Value));
            SCOPED_TRACE(sql.toStdString());
            QString result;
            try {
                result = Scalar(db, sql);
            } catch (const ESQLError& error) {
                result = error.Message();
            }
            EXPECT_EQ(result.toStdString(), c.Result.toStdString());
        }
    }
}

}  // namespace
