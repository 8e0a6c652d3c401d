#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <atomic>
#include <bit>
#include <chrono>
#include <mutex>
#include <thread>

#include "SqlTestHelpers.h"
#include "db/DatabaseBuilder.h"
#include "platform/sql/QtSqlDriver.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/SQLiteDriver.h"
#include "support/TestDatabase.h"

namespace {

class SQLConnectionTest : public ::testing::Test {
protected:
    TTestDatabase database;
    TSQLConnection& db = database.Connection();

    int CountCompanies(TSQLConnection& connection) {
        return Scalar(connection, QStringLiteral("select count(*) from GER_EMPRESA")).toInt();
    }
};

TEST_F(SQLConnectionTest, ColumnsTakeTheirTypeFromTheDeclaredType) {
    db.ExecuteDirect(
        QStringLiteral("create table T_TIPOS (C VARCHAR2(30), F CHAR(2), I NUMBER(9), L NUMBER(12,0), "
                       "N NUMBER(15,2), X NUMBER, D DATE, M CLOB, B BLOB)"));
    auto cursor = db.OpenCursor(QStringLiteral(
        "select C, F, I, L, N, X, D, M, B, count(*) QTD, 1.5 VALOR, 'abc' TEXTO from T_TIPOS"));
    struct TExpected {
        const char* Name;
        TFieldType Type;
        int Size;
    };
    const TExpected expected[] = {
        {"C", ftString, 30}, {"F", ftString, 2},     {"I", ftInteger, 0},   {"L", ftLargeint, 0},
        {"N", ftFloat, 0},   {"X", ftFloat, 0},      {"D", ftDateTime, 0},  {"M", ftMemo, 0},
        {"B", ftBlob, 0},    {"QTD", ftLargeint, 0}, {"VALOR", ftFloat, 0}, {"TEXTO", ftString, 4000},
    };
    ASSERT_EQ(cursor->ColumnCount(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(cursor->Column(i).Name.toStdString(), expected[i].Name);
        EXPECT_EQ(cursor->Column(i).DataType, expected[i].Type);
        if (expected[i].Size > 0) {
            EXPECT_EQ(cursor->Column(i).Size, expected[i].Size);
        }
    }
    EXPECT_EQ(cursor->Column(4).Precision, 15);
    EXPECT_EQ(cursor->Column(4).Scale, 2);
}

TEST_F(SQLConnectionTest, BoundParametersRoundTripEveryType) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("Empresa")).Value = 7;
    params.CreateParam(ftString, QStringLiteral("Nome")).Value = QStringLiteral("Ação D'Ávila");
    params.CreateParam(ftDateTime, QStringLiteral("Data")).Value = EncodeDateTime(2024, 3, 15, 13, 45, 30, 0);
    params.CreateParam(ftFloat, QStringLiteral("Filiais")).Value = 3.0;
    EXPECT_EQ(db.Execute(QStringLiteral(
                             "insert into GER_EMPRESA (EMPRESA, NOME, ULTIMA_BUSCA_SCRIPT, NUMERO_FILIAIS) "
                             "values (:EMPRESA, :Nome, :Data, :Filiais)"),
                         &params),
              1);

    TParams key;
    key.CreateParam(ftInteger, QStringLiteral("empresa")).Value = 7;
    auto cursor = db.OpenCursor(QStringLiteral("select EMPRESA, NOME, ULTIMA_BUSCA_SCRIPT, NUMERO_FILIAIS "
                                               "from GER_EMPRESA where EMPRESA = :Empresa"),
                                &key);
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0), QVariant(7));
    EXPECT_EQ(cursor->Value(1).toString(), QStringLiteral("Ação D'Ávila"));
    EXPECT_DOUBLE_EQ(cursor->Value(2).toDouble(), EncodeDateTime(2024, 3, 15, 13, 45, 30, 0));
    EXPECT_EQ(cursor->Value(3), QVariant(3));
    EXPECT_FALSE(cursor->Next());
    EXPECT_FALSE(cursor->Next());
}

TEST_F(SQLConnectionTest, ANameMayOccurTwiceAndEmptyTextIsNull) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("Codigo")).Value = 4;
    params.CreateParam(ftString, QStringLiteral("Nome")).Value = QString();
    db.Execute(
        QStringLiteral(
            "insert into GER_EMPRESA (EMPRESA, NUMERO_FILIAIS, NOME) values (:Codigo, :Codigo, :Nome)"),
        &params);
    EXPECT_EQ(Scalar(db, QStringLiteral("select NUMERO_FILIAIS from GER_EMPRESA where EMPRESA = 4")),
              QStringLiteral("4"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA where NOME is null")),
              QStringLiteral("1"));
}

// A kept statement binds each run's own params by name, whatever their order or case, and params
// renamed in place; of two params of one name the first gives the value.
TEST_F(SQLConnectionTest, EachRunBindsItsOwnParamsByName) {
    const QString sql = QStringLiteral("select :A || '-' || :b from DUAL");
    const struct {
        std::vector<std::pair<const char*, const char*>> Params;
        const char* Expected;
    } runs[] = {
        {{{"A", "1"}, {"B", "2"}}, "1-2"},
        {{{"B", "3"}, {"A", "4"}}, "4-3"},
        {{{"a", "5"}, {"b", "6"}}, "5-6"},
        {{{"X", "0"}, {"b", "7"}, {"B", "8"}, {"A", "9"}}, "9-7"},
        {{{"X", "0"}, {"b", "1"}, {"B", "8"}, {"A", "2"}}, "2-1"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Expected);
        TParams params;
        for (const auto& [name, value] : run.Params)
            params.CreateParam(ftString, QString::fromLatin1(name)).SetAsString(QString::fromLatin1(value));
        EXPECT_EQ(Scalar(db, sql, &params), QString::fromLatin1(run.Expected));
    }
    TParams renamed;
    renamed.CreateParam(ftString, QStringLiteral("A")).SetAsString(QStringLiteral("1"));
    renamed.CreateParam(ftString, QStringLiteral("B")).SetAsString(QStringLiteral("2"));
    EXPECT_EQ(Scalar(db, sql, &renamed), QStringLiteral("1-2"));
    renamed[0].Name = QStringLiteral("B");
    renamed[1].Name = QStringLiteral("A");
    EXPECT_EQ(Scalar(db, sql, &renamed), QStringLiteral("2-1"));
    TParams onlyA;
    onlyA.CreateParam(ftString, QStringLiteral("A")).SetAsString(QStringLiteral("1"));
    try {
        Scalar(db, sql, &onlyA);
        FAIL() << "no error";
    } catch (const ESQLError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("No value for parameter 'b'"));
    }
}

// A kept statement reads each run's texts where they were bound: a run's values never leak into
// the next one, whether that one binds a longer text, a null or a number in the same place.
TEST_F(SQLConnectionTest, AKeptStatementStoresEachRunsOwnTexts) {
    const QString insert = QStringLiteral(
        "insert into GER_EMPRESA (EMPRESA, NOME, DIR_FOTO_VEI) values (:EMPRESA, :NOME, :PASTA)");
    const QString longText = QString(QStringLiteral("São Ç")).repeated(8);
    const struct {
        int Company;
        QVariant Name;
        QVariant City;
        const char* Stored;
    } runs[] = {
        {1, QStringLiteral("Ana"), QStringLiteral("Rio"), "Ana/Rio"},
        {2, QVariant(), QStringLiteral("Recife"), "/Recife"},
        {3, longText, QString(), nullptr},
        {4, QStringLiteral("B"), 42, "B/42"},
    };
    for (const auto& run : runs) {
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).Value = run.Company;
        params.CreateParam(ftString, QStringLiteral("NOME")).Value = run.Name;
        params.CreateParam(ftUnknown, QStringLiteral("PASTA")).Value = run.City;
        db.Execute(insert, &params);
    }
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Company);
        const QString stored = Scalar(
            db, QStringLiteral("select NOME || '/' || DIR_FOTO_VEI from GER_EMPRESA where EMPRESA = %1")
                    .arg(run.Company));
        EXPECT_EQ(stored,
                  run.Stored != nullptr ? QString::fromUtf8(run.Stored) : longText + QStringLiteral("/"));
    }
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA where DIR_FOTO_VEI is null")),
              QStringLiteral("1"));
}

// Texts of a run are kept side by side, past the room of one block, and bound as the text's own
// UTF-8 (a lone surrogate as '?'), run after run.
TEST_F(SQLConnectionTest, TextsOfEveryLengthBindTheirOwnBytes) {
    const QString sql = QStringLiteral("select :A || '|' || :B || '|' || :C from DUAL");
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const struct {
        QString A, B, C;
        QString Expected;
    } runs[] = {
        {QString(700, u'x'), QString(2000, u'ç'), lone, QString(700, u'x') + u'|' + QString(2000, u'ç') + "|a?b"},
        {QStringLiteral("€"), lone, QString(1500, u'y'), QStringLiteral("€|a?b|") + QString(1500, u'y')},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1|2|3")},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Expected.left(10).toStdString());
        TParams params;
        params.CreateParam(ftString, QStringLiteral("A")).SetAsString(run.A);
        params.CreateParam(ftString, QStringLiteral("B")).SetAsString(run.B);
        params.CreateParam(ftString, QStringLiteral("C")).SetAsString(run.C);
        EXPECT_EQ(Scalar(db, sql, &params), run.Expected);
    }
}

// A number or null that a kept statement's run binds as the last run did stays bound; any other
// value binds anew, a number after a text, or a whole number with the bits of the real before it.
TEST_F(SQLConnectionTest, AKeptStatementBindsAgainWhateverChanged) {
    const QString sql = QStringLiteral("select :A from DUAL");
    const QVariant sameBitsAsReal = static_cast<qlonglong>(std::bit_cast<qint64>(2.5));
    const QVariant runs[] = {5,   5,   QStringLiteral("abc"), 5,   QVariant(), 5, QVariant(), QVariant(),
                             2.5, 2.5, sameBitsAsReal,        2.5, -0.5,       5};
    TParams params;
    TParam& a = params.CreateParam(ftUnknown, QStringLiteral("A"));
    for (const QVariant& value : runs) {
        SCOPED_TRACE(value.toString().toStdString());
        a.Value = value;
        EXPECT_EQ(Scalar(db, sql, &params), value.isNull() ? QStringLiteral("<null>") : value.toString());
    }
}

// A text that a kept statement's run binds as the last run did stays bound, whether it comes back
// in the same storage or in another; any other text binds anew, of the same length or not, and so
// does a text over storage its owner writes again (the kept text must not be read through it).
TEST_F(SQLConnectionTest, AKeptStatementKeepsATextOnlyWhileItIsTheSame) {
    const QString sql = QStringLiteral("select :A || '|' from DUAL");
    char16_t reused[] = u"abc";
    const auto overReused = [&] { return QString::fromRawData(reinterpret_cast<const QChar*>(reused), 3); };
    const QString abc = QStringLiteral("abc");
    TParams params;
    TParam& a = params.CreateParam(ftUnknown, QStringLiteral("A"));
    const struct {
        QVariant Value;
        const char* Expected;
    } runs[] = {
        {abc, "abc|"},
        {abc, "abc|"},
        {QString(abc.constData(), 3), "abc|"},
        {QStringLiteral("abd"), "abd|"},
        {QStringLiteral("abcd"), "abcd|"},
        {QString(), "|"},
        {QStringLiteral("abcd"), "abcd|"},
        {QByteArray("xyz"), "xyz|"},
        {QStringLiteral("abcd"), "abcd|"},
        {7, "7|"},
        {QStringLiteral("abcd"), "abcd|"},
        {overReused(), "abc|"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Expected);
        a.Value = run.Value;
        EXPECT_EQ(Scalar(db, sql, &params), QString::fromUtf8(run.Expected));
    }
    reused[0] = u'x';
    a.Value = overReused();
    EXPECT_EQ(Scalar(db, sql, &params), QStringLiteral("xbc|"));
}

// The engine compiles a kept statement anew after its table changed; the texts it held stay bound.
TEST_F(SQLConnectionTest, AKeptTextOutlastsAChangeOfTheTable) {
    db.ExecuteDirect(QStringLiteral("create table T_TEXTO (A VARCHAR2(10))"));
    const QString insert = QStringLiteral("insert into T_TEXTO (A) values (:A)");
    TParams params;
    params.CreateParam(ftString, QStringLiteral("A")).SetAsString(QStringLiteral("antes"));
    db.Execute(insert, &params);
    db.ExecuteDirect(QStringLiteral("alter table T_TEXTO add B NUMBER(5)"));
    db.Execute(insert, &params);
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from T_TEXTO where A = 'antes' and B is null")),
              QStringLiteral("2"));
}

TEST_F(SQLConnectionTest, RowsAffectedAreTheStatementsOwn) {
    EXPECT_EQ(db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1), (2)")), 2);
    EXPECT_EQ(db.ExecuteDirect(QStringLiteral("create table T_NOVA (A NUMBER(1))")), 0);
    EXPECT_EQ(db.ExecuteDirect(QStringLiteral("update GER_EMPRESA set NOME = 'x' where EMPRESA = 9")), 0);
    EXPECT_EQ(db.ExecuteDirect(QStringLiteral("select * from GER_EMPRESA")), 0);
    EXPECT_EQ(db.ExecuteDirect(QStringLiteral("delete from GER_EMPRESA")), 2);
}

TEST_F(SQLConnectionTest, MissingParameterOrBadStatementRaises) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("Outro")).Value = 1;
    EXPECT_THROW(db.Execute(QStringLiteral("delete from GER_EMPRESA where EMPRESA = :Empresa"), &params),
                 ESQLError);
    try {
        db.ExecuteDirect(QStringLiteral("select * from TABELA_QUE_NAO_EXISTE"));
        FAIL() << "no error";
    } catch (const ESQLError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << error.what();
    }
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)"));
    EXPECT_THROW(db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)")), ESQLError);
    // The connection stays usable after failures.
    EXPECT_EQ(CountCompanies(db), 1);
}

TEST_F(SQLConnectionTest, RollbackUndoesAndCommitKeeps) {
    EXPECT_FALSE(db.InTransaction());
    db.StartTransaction();
    EXPECT_TRUE(db.InTransaction());
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)"));
    db.StartTransaction();  // does not nest: the same transaction goes on
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (2)"));
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(CountCompanies(db), 0);

    db.StartTransaction();
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (3)"));
    db.Commit();
    EXPECT_EQ(CountCompanies(db), 1);
    EXPECT_THROW(db.Commit(), ESQLError);
    EXPECT_THROW(db.Rollback(), ESQLError);
}

TEST_F(SQLConnectionTest, SecondConnectionSeesOnlyCommittedRows) {
    auto other = database.OpenConnection();
    db.StartTransaction();
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)"));
    EXPECT_EQ(CountCompanies(*other), 0);
    db.Commit();
    EXPECT_EQ(CountCompanies(*other), 1);

    // Writers take turns: the other connection writes once the first is done.
    other->StartTransaction();
    other->ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (2)"));
    other->Commit();
    EXPECT_EQ(CountCompanies(db), 2);
}

TEST_F(SQLConnectionTest, ASecondWriterWaitsForTheFirstTransaction) {
    auto other = database.OpenConnection();
    db.StartTransaction();
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'primeira')"));
    std::atomic<bool> written{false};
    std::thread second([&] {
        other->StartTransaction();  // waits here until the first commits
        other->ExecuteDirect(QStringLiteral("update GER_EMPRESA set NOME = 'segunda' where EMPRESA = 1"));
        other->Commit();
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(written);
    db.Commit();
    second.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(Scalar(db, QStringLiteral("select NOME from GER_EMPRESA")), QStringLiteral("segunda"));
}

// The database's own failures are kept on the connection, however the caller reports them: a lock
// held past the wait, and a database that cannot be written, which outranks it; a statement's own
// fault is none of them.
TEST_F(SQLConnectionTest, TheDatabasesOwnFailuresAreKeptUntilCleared) {
    auto other = database.OpenConnection();
    other->StartTransaction();
    db.SetBusyTimeout(50);
    try {
        db.StartTransaction();
        ADD_FAILURE() << "the lock was taken twice";
    } catch (const ESQLError& error) {
        EXPECT_TRUE(error.Busy());
        EXPECT_FALSE(error.Unwritable());
    }
    other->Rollback();
    EXPECT_THROW(db.ExecuteDirect(QStringLiteral("select * from NO_SUCH_TABLE")), ESQLError);
    ASSERT_NE(db.StoreFault(), nullptr);
    EXPECT_TRUE(db.StoreFault()->Busy());

    db.ExecuteDirect(QStringLiteral("PRAGMA query_only = 1"));
    EXPECT_THROW(db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)")), ESQLError);
    ASSERT_NE(db.StoreFault(), nullptr);
    EXPECT_TRUE(db.StoreFault()->Unwritable());
    EXPECT_EQ(db.StoreFault()->Message(), QStringLiteral("attempt to write a readonly database"));
    db.ClearStoreFault();
    EXPECT_EQ(db.StoreFault(), nullptr);
}

// Transactions that read and then write, on two connections at once, all succeed: each takes
// the write lock at its start instead of failing when it upgrades its read to a write.
TEST_F(SQLConnectionTest, ConcurrentReadThenWriteTransactionsAllSucceed) {
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NUMERO_FILIAIS) values (1, 0)"));
    constexpr int PerThread = 150;
    std::atomic<int> failures{0};
    QStringList messages;
    std::mutex lock;
    const auto work = [&] {
        auto connection = database.OpenConnection();
        for (int i = 0; i < PerThread; ++i) {
            try {
                connection->StartTransaction();
                const int count =
                    Scalar(*connection, QStringLiteral("select NUMERO_FILIAIS from GER_EMPRESA")).toInt();
                connection->ExecuteDirect(
                    QStringLiteral("update GER_EMPRESA set NUMERO_FILIAIS = %1").arg(count + 1));
                connection->Commit();
            } catch (const ESQLError& error) {
                ++failures;
                const std::lock_guard<std::mutex> guard(lock);
                messages << error.Message();
                if (connection->InTransaction())
                    connection->Rollback();
            }
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(failures, 0) << messages.value(0).toStdString();
    EXPECT_EQ(Scalar(db, QStringLiteral("select NUMERO_FILIAIS from GER_EMPRESA")).toInt(), 2 * PerThread);
}

TEST_F(SQLConnectionTest, OneStatementPerText) {
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
    // A value that slipped into the text closes the statement and starts another.
    const QString slipped = QStringLiteral("x'; delete from GER_EMPRESA; --");
    const QString texts[] = {
        QStringLiteral("update GER_EMPRESA set NOME = '") + slipped + QStringLiteral("' where EMPRESA = 1"),
        QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (2); delete from GER_EMPRESA"),
        QStringLiteral("select NOME from GER_EMPRESA; delete from GER_EMPRESA"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        try {
            db.ExecuteDirect(text);
            FAIL() << "ran";
        } catch (const ESQLError& error) {
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("ORA-00933"))) << error.what();
        }
        EXPECT_THROW(db.OpenCursor(text), ESQLError);
    }
    EXPECT_EQ(Scalar(db, QStringLiteral("select NOME from GER_EMPRESA")), QStringLiteral("Matriz"));
    EXPECT_EQ(CountCompanies(db), 1);

    // A closing ";" followed by blanks and comments ends the one statement.
    EXPECT_EQ(
        db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (2);  -- a second row\n")),
        1);
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA ; /* two */ ;")),
              QStringLiteral("2"));
}

TEST_F(SQLConnectionTest, NestedCursorsOnTheSameTextEachGetAStatement) {
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1), (2)"));
    const QString sql = QStringLiteral("select EMPRESA from GER_EMPRESA order by EMPRESA");
    auto outer = db.OpenCursor(sql);
    QStringList pairs;
    while (outer->Next()) {
        auto inner = db.OpenCursor(sql);
        while (inner->Next())
            pairs << outer->Value(0).toString() + inner->Value(0).toString();
    }
    EXPECT_EQ(pairs, QStringList({QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("21"),
                                  QStringLiteral("22")}));
    // Reused after the cursors are gone.
    EXPECT_EQ(Scalar(db, sql), QStringLiteral("1"));
}

// A cursor holds its rows, not its statement: the same text run while they are walked reuses the
// kept statement.
TEST_F(SQLConnectionTest, ACursorsTextRunsAgainWhileItsRowsAreWalked) {
    db.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1), (2)"));
    const QString sql = QStringLiteral("select count(*) from GER_EMPRESA");
    EXPECT_EQ(Scalar(db, sql), QStringLiteral("2"));
    const TSQLStatementCounts before = db.StatementCounts();
    auto walked = db.OpenCursor(sql);
    EXPECT_EQ(Scalar(db, sql), QStringLiteral("2"));
    db.ReadVersion(sql);
    ASSERT_TRUE(walked->Next());
    EXPECT_EQ(walked->Value(0).toString(), QStringLiteral("2"));
    EXPECT_EQ(db.StatementCounts().Prepared - before.Prepared, 0);
}

// The cursors of a kept query give one key for its columns until its table changes; columns typed
// by their rows keep theirs while the rows are of the same kinds, and a set reopened on them takes
// each time's types.
TEST_F(SQLConnectionTest, AKeptQuerysColumnsAreKnownAgainUntilTheyChange) {
    db.ExecuteDirect(QStringLiteral("create table T_FORMA (A NUMBER(9))"));
    const QString sql = QStringLiteral("select * from T_FORMA");
    const std::shared_ptr<const void> first = db.OpenCursor(sql)->ColumnsKey();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(db.OpenCursor(sql)->ColumnsKey(), first);
    db.ExecuteDirect(QStringLiteral("alter table T_FORMA add B VARCHAR2(10)"));
    EXPECT_NE(db.OpenCursor(sql)->ColumnsKey(), first);

    TParams value;
    TParam& a = value.CreateParam(ftUnknown, QStringLiteral("A"));
    const auto typedKey = [&](const QVariant& given) {
        a.Value = given;
        const std::unique_ptr<TSQLCursor> cursor =
            db.OpenCursor(QStringLiteral("select :A as V from DUAL"), &value);
        EXPECT_TRUE(cursor->Next());
        EXPECT_EQ(cursor->Value(0), given);
        return cursor->ColumnsKey();
    };
    const std::shared_ptr<const void> whole = typedKey(5);
    EXPECT_EQ(typedKey(6), whole);
    const std::shared_ptr<const void> text = typedKey(QStringLiteral("abc"));
    EXPECT_NE(text, whole);
    EXPECT_EQ(typedKey(QStringLiteral("abd")), text);
    EXPECT_NE(typedKey(QStringLiteral("abcd")), text);  // a longer text widens the column
    EXPECT_NE(typedKey(7), whole);                      // kinds other than the last cursor's

    TSQLDataSet typedByRows;
    typedByRows.SetSQLConnection(&db);
    typedByRows.SetCommandText(QStringLiteral("select :A as V from DUAL"));
    const struct {
        QVariant Value;
        TFieldType Type;
        const char* Text;
    } runs[] = {{5, ftLargeint, "5"}, {5, ftLargeint, "5"}, {QStringLiteral("abc"), ftString, "abc"},
                {2.5, ftFloat, "2,5"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Text);
        typedByRows.Params.ParamByName(QStringLiteral("A")).Value = run.Value;
        typedByRows.Open();
        EXPECT_EQ(typedByRows.Fields(0).DataType(), run.Type);
        EXPECT_EQ(typedByRows.Fields(0).AsString(), QString::fromLatin1(run.Text));
        typedByRows.Close();
    }
}

// A compiled query kept for reuse describes its columns as the table now is, whichever connection
// changed it.
TEST_F(SQLConnectionTest, AKeptQueryFollowsAChangedTable) {
    db.ExecuteDirect(QStringLiteral("create table T_MUDA (A NUMBER(9))"));
    db.ExecuteDirect(QStringLiteral("insert into T_MUDA (A) values (7)"));
    const QString sql = QStringLiteral("select * from T_MUDA");
    EXPECT_EQ(db.OpenCursor(sql)->Column(0).DataType, ftInteger);

    db.ExecuteDirect(QStringLiteral("alter table T_MUDA add B VARCHAR2(10)"));
    auto cursor = db.OpenCursor(sql);
    ASSERT_EQ(cursor->ColumnCount(), 2);
    EXPECT_EQ(cursor->Column(1).Name, QStringLiteral("B"));
    EXPECT_EQ(cursor->Column(1).Size, 10);

    auto other = database.OpenConnection();
    other->ExecuteDirect(QStringLiteral("drop table T_MUDA"));
    other->ExecuteDirect(QStringLiteral("create table T_MUDA (A VARCHAR2(5))"));
    other->ExecuteDirect(QStringLiteral("insert into T_MUDA (A) values ('x')"));
    cursor = db.OpenCursor(sql);
    ASSERT_EQ(cursor->ColumnCount(), 1);
    EXPECT_EQ(cursor->Column(0).DataType, ftString);
    EXPECT_EQ(cursor->Column(0).Size, 5);
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0), QVariant(QStringLiteral("x")));
}

TEST_F(SQLConnectionTest, StatementCountsTellRunsFromCompiles) {
    const TSQLStatementCounts before = db.StatementCounts();
    TParams params;
    TParam& company = params.CreateParam(ftInteger, QStringLiteral("EMPRESA"));
    for (int i = 1; i <= 3; ++i) {
        company.SetAsInteger(i);
        db.Execute(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (:EMPRESA)"), &params);
    }
    EXPECT_EQ(CountCompanies(db), 3);
    const TSQLStatementCounts after = db.StatementCounts();
    // The insert ran three times on one compiled statement; the count once.
    EXPECT_EQ(after.Executed - before.Executed, 4);
    EXPECT_EQ(after.Prepared - before.Prepared, 2);
    db.Close();
    EXPECT_EQ(db.StatementCounts().Executed, 0);
}

// Every transaction starts and ends the same way: the engine compiles those steps once per
// connection, and one it refuses still says why in its own words.
TEST_F(SQLConnectionTest, ATransactionsStepsAreCompiledOncePerConnection) {
    if (TTestDatabase::OnFirebird()) {
        GTEST_SKIP() << "the server's client library keeps its own statements";
    }
    db.StartTransaction();
    db.Commit();
    const TSQLStatementCounts before = db.StatementCounts();
    for (int i = 0; i < 3; ++i) {
        db.StartTransaction();
        db.Rollback();
        db.StartTransaction();
        db.Commit();
    }
    EXPECT_EQ(db.StatementCounts().Executed - before.Executed, 12);
    EXPECT_EQ(db.StatementCounts().Prepared - before.Prepared, 1);
    try {
        db.Commit();
        FAIL() << "a commit without a transaction was taken";
    } catch (const ESQLError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("no transaction is active")))
            << error.Message().toStdString();
    }
    db.StartTransaction();
    db.Execute(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (7)"));
    db.Commit();
    EXPECT_EQ(CountCompanies(db), 1);
    db.Close();
}

// A text found again by where it is held still runs as the text it is now: one changed in place
// runs anew, and one whose kept statement was pushed out of the cache is compiled again.
TEST_F(SQLConnectionTest, AKeptStatementFollowsItsTextWhereverItIsHeld) {
    QString sql = QString::fromLatin1("select 1 from DUAL");
    EXPECT_EQ(Scalar(db, sql), QStringLiteral("1"));
    sql[7] = QLatin1Char('2');
    EXPECT_EQ(Scalar(db, sql), QStringLiteral("2"));
    EXPECT_EQ(Scalar(db, sql), QStringLiteral("2"));
    const TSQLStatementCounts before = db.StatementCounts();
    for (int i = 0; i < 300; ++i)
        Scalar(db, QStringLiteral("select %1 from DUAL").arg(i + 10));
    EXPECT_EQ(Scalar(db, sql), QStringLiteral("2"));
    EXPECT_EQ(db.StatementCounts().Prepared - before.Prepared, 301);
}

// A statement run again and again stays compiled while many texts run once pass through the
// cache, whether its caller finds it by where its text is held or by the text alone.
TEST_F(SQLConnectionTest, AStatementInSteadyUseOutlastsTextsRunOnce) {
    for (const bool heldInOnePlace : {true, false}) {
        SCOPED_TRACE(heldInOnePlace ? "held in one place" : "a new copy each time");
        const QString held = QStringLiteral("select 7 from DUAL");
        const auto text = [&] { return heldInOnePlace ? held : QString::fromLatin1(held.toLatin1()); };
        EXPECT_EQ(Scalar(db, text()), QStringLiteral("7"));
        const TSQLStatementCounts before = db.StatementCounts();
        for (int i = 0; i < 600; ++i) {
            Scalar(db, QStringLiteral("select %1 from DUAL").arg(i + (heldInOnePlace ? 1000 : 2000)));
            EXPECT_EQ(Scalar(db, text()), QStringLiteral("7"));
        }
        EXPECT_EQ(db.StatementCounts().Prepared - before.Prepared, 600);
    }
}

// An observer gets each run with its compiled text and its own values as given; EngineValue gives
// what the engine bound for each of them.
TEST_F(SQLConnectionTest, AnObserverSeesEachRunWithTheValuesTheEngineGot) {
    std::vector<TSQLRunStatement> runs;
    db.ObserveStatements([&](TSQLRunStatement&& run) { runs.push_back(std::move(run)); });
    TParams params;
    TParam& company = params.CreateParam(ftInteger, QStringLiteral("EMPRESA"));
    params.CreateParam(ftString, QStringLiteral("NOME")).Value = QString();
    params.CreateParam(ftDateTime, QStringLiteral("DATA")).Value = EncodeDateTime(2024, 3, 15, 13, 45, 30, 0);
    params.CreateParam(ftUnknown, QStringLiteral("FILIAIS")).Value = 2.0;
    const QString sql = QStringLiteral(
        "insert into GER_EMPRESA (EMPRESA, NOME, ULTIMA_BUSCA_SCRIPT, NUMERO_FILIAIS) "
        "values (:EMPRESA, :NOME, :DATA, :FILIAIS)");
    for (const char* value : {"7", "8"}) {
        company.Value = QString::fromLatin1(value);  // a text given to an integer parameter
        db.Execute(sql, &params);
    }
    TParams query;
    query.CreateParam(ftBlob, QStringLiteral("B")).Value = QByteArray("\x01\x00\x02", 3);
    EXPECT_EQ(Scalar(db, QStringLiteral("select length(:B) from DUAL"), &query), QStringLiteral("3"));
    db.ObserveStatements(nullptr);
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_EQ(runs[2].Values.size(), 1u);
    EXPECT_EQ(EngineValue(runs[2].Values[0]), QVariant(QByteArray("\x01\x00\x02", 3)));
    runs.pop_back();
    EXPECT_EQ(runs[0].Sql, runs[1].Sql);
    EXPECT_TRUE(runs[0].Sql.startsWith("insert into GER_EMPRESA"));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(runs[i].Values.size(), 4u);
        const QVariant company = EngineValue(runs[i].Values[0]);
        EXPECT_EQ(company.typeId(), QMetaType::LongLong);
        EXPECT_EQ(company.toLongLong(), 7 + static_cast<qint64>(i));
        EXPECT_TRUE(EngineValue(runs[i].Values[1]).isNull());
        EXPECT_EQ(EngineValue(runs[i].Values[2]), QVariant(EncodeDateTime(2024, 3, 15, 13, 45, 30, 0)));
        EXPECT_EQ(EngineValue(runs[i].Values[3]), QVariant(2.0));
    }
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA where EMPRESA in (7, 8) and NOME is null")),
              QStringLiteral("2"));
}

// Values given by position stand in for the params' own, bound by the params' types; the observer
// sees them as given, and a list that does not match the params is refused before anything runs.
TEST_F(SQLConnectionTest, ValuesGivenByPositionStandInForTheParamsOwn) {
    std::vector<TSQLRunStatement> runs;
    db.ObserveStatements([&](TSQLRunStatement&& run) { runs.push_back(std::move(run)); });
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).Value = 1;  // never bound: values stand in
    params.CreateParam(ftString, QStringLiteral("NOME")).Value = QStringLiteral("própria");
    params.CreateParam(ftDateTime, QStringLiteral("DATA"));
    const QString sql = QStringLiteral(
        "insert into GER_EMPRESA (EMPRESA, NOME, ULTIMA_BUSCA_SCRIPT) values (:EMPRESA, :NOME, :DATA)");
    const QVariant company(QStringLiteral("21"));  // a text given to an integer parameter
    const QVariant name(42);                       // a number given to a text parameter
    const QVariant date(EncodeDateTime(2024, 3, 15, 0, 0, 0, 0));
    const QVariant none;
    const QVariant* row[] = {&company, &name, &date};
    EXPECT_EQ(db.Execute(sql, &params, row), 1);
    const QVariant company2(22);
    const QVariant* nulls[] = {&company2, &none, &none};
    EXPECT_EQ(db.Execute(sql, &params, nulls), 1);
    db.ObserveStatements(nullptr);

    EXPECT_EQ(
        Scalar(db, QStringLiteral("select NOME || '/' || typeof(NOME) from GER_EMPRESA where EMPRESA = 21")),
        QStringLiteral("42/text"));
    EXPECT_EQ(
        Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA where EMPRESA = 22 and NOME is null "
                                  "and ULTIMA_BUSCA_SCRIPT is null")),
        QStringLiteral("1"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select count(*) from GER_EMPRESA where EMPRESA = 1")),
              QStringLiteral("0"));
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].Values.size(), 3u);
    EXPECT_EQ(EngineValue(runs[0].Values[0]), QVariant(qint64{21}));
    EXPECT_EQ(EngineValue(runs[0].Values[1]), QVariant(QStringLiteral("42")));
    EXPECT_EQ(EngineValue(runs[0].Values[2]), date);
    EXPECT_TRUE(EngineValue(runs[1].Values[1]).isNull());
    EXPECT_EQ(params[1].Value, QVariant(QStringLiteral("própria")));  // the params are left as they were

    const QVariant* tooFew[] = {&company2, &none};
    EXPECT_THROW(db.Execute(sql, &params, tooFew), ESQLError);
    EXPECT_THROW(db.Execute(sql, nullptr, row), ESQLError);
    EXPECT_EQ(CountCompanies(db), 2);
}

// A query's read version moves with a write of a table it reads, a trigger's write included, and
// with a schema change; not with a write elsewhere or a read.
TEST_F(SQLConnectionTest, AReadVersionMovesOnlyWithAWriteOfATableTheQueryReads) {
    db.ExecuteDirect(QStringLiteral("create table LIDA (A NUMBER(5))"));
    db.ExecuteDirect(QStringLiteral("create table OUTRA (A NUMBER(5))"));
    db.ExecuteDirect(QStringLiteral("create table ORIGEM (A NUMBER(5))"));
    db.ExecuteDirect(QStringLiteral(
        "create trigger COPIA after insert on ORIGEM begin insert into LIDA values (new.A); end"));
    const QString consulta = QStringLiteral("select count(*) from LIDA L where L.A > 0");
    qint64 versao = db.ReadVersion(consulta);
    const auto Mudou = [&] {
        const qint64 agora = db.ReadVersion(consulta);
        const bool mudou = agora != versao;
        versao = agora;
        return mudou;
    };
    db.ExecuteDirect(QStringLiteral("insert into OUTRA values (1)"));
    db.OpenCursor(consulta);
    EXPECT_FALSE(Mudou());
    db.ExecuteDirect(QStringLiteral("insert into LIDA values (1)"));
    EXPECT_TRUE(Mudou());
    db.ExecuteDirect(QStringLiteral("update LIDA set A = 2"));
    EXPECT_TRUE(Mudou());
    db.ExecuteDirect(QStringLiteral("insert into ORIGEM values (3)"));
    EXPECT_TRUE(Mudou());
    db.ExecuteDirect(QStringLiteral("delete from lida"));
    EXPECT_TRUE(Mudou());
    db.ExecuteDirect(QStringLiteral("alter table OUTRA add B NUMBER(5)"));
    EXPECT_TRUE(Mudou());
    EXPECT_FALSE(Mudou());
}

TEST_F(SQLConnectionTest, TraceCloneAndSessionIds) {
    QStringList traced;
    db.OnTrace = [&](const QString& sql) { traced << sql; };
    db.ExecuteDirect(QStringLiteral("delete from GER_EMPRESA"));
    EXPECT_EQ(traced, QStringList({QStringLiteral("delete from GER_EMPRESA")}));

    auto clone = db.CloneConnection();
    EXPECT_FALSE(clone->Connected());
    EXPECT_EQ(clone->Params, db.Params);
    clone->Open();
    EXPECT_NE(clone->SessionId(), db.SessionId());
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT DISTINCT SID FROM V$MYSTAT")),
              QString::number(db.SessionId()));
    EXPECT_EQ(
        Scalar(*clone, QStringLiteral("select AUDSID from GV$SESSION where AUDSID = userenv('sessionid')")),
        QString::number(clone->SessionId()));
    EXPECT_EQ(Scalar(db, QStringLiteral("select INSTANCE_NAME from V$INSTANCE")), QStringLiteral("QUELTA"));
}

TEST_F(SQLConnectionTest, AfterConnectRunsAndClosedConnectionRefuses) {
    TSQLConnection connection;
    connection.Params = EmbeddedConnectionParams(database.Path());
    int connects = 0;
    connection.AfterConnect = [&] { ++connects; };
    connection.SetConnected(true);
    connection.Open();
    EXPECT_EQ(connects, 1);
    connection.Close();
    EXPECT_FALSE(connection.Connected());
    EXPECT_THROW(connection.ExecuteDirect(QStringLiteral("select 1 from DUAL")), ESQLError);
}

TEST(SQLConnectionOpenTest, MissingFileOrUnknownKindFails) {
    QTemporaryDir dir;
    TSQLConnection connection;
    connection.DriverName = QStringLiteral("ORACLE");
    connection.Params = EmbeddedConnectionParams(dir.filePath(QStringLiteral("nao-existe.db")));
    EXPECT_THROW(connection.Open(), ESQLError);
    EXPECT_FALSE(connection.Connected());

    // Settings of a kind the set-up does not know (the designed remote settings) name no driver.
    connection.DriverName = QStringLiteral("Remoto");
    connection.Params = {QStringLiteral("HostName=localhost"), QStringLiteral("Port=221")};
    EXPECT_THROW(connection.Open(), ESQLError);
}

// A file of no bytes named as the database is someone else's: it is refused and left as it was.
TEST(SQLConnectionOpenTest, EmptyFileIsRefusedAndLeftUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelta.db"));
    ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
    TSQLConnection connection;
    connection.DriverName = QStringLiteral("ORACLE");
    connection.Params = EmbeddedConnectionParams(path);
    try {
        connection.Open();
        FAIL() << "opened";
    } catch (const ESQLError& error) {
        EXPECT_TRUE(error.Message().contains(path)) << error.what();
    }
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("quelta.db")}));
}

TEST(SQLConnectionOpenTest, ServerKindWithoutItsPluginFails) {
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        GTEST_SKIP() << "the ODBC plug-in is installed";
    TSQLConnection connection;
    connection.DriverName = QStringLiteral("MSSQL");
    connection.Params = {QStringLiteral("HostName=servidor"), QStringLiteral("DataBase=QOR"),
                         QStringLiteral("User_Name=QOR"), QStringLiteral("Password=x")};
    try {
        connection.Open();
        FAIL() << "opened";
    } catch (const ESQLError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("QODBC"))) << error.what();
    }
}

// The server kinds share the Qt path; the SQLite plug-in stands in for them here.
TEST(QtSqlDriverTest, BindsNamedParametersByPosition) {
    QTemporaryDir dir;
    TQtSqlDriver driver(QStringLiteral("QSQLITE"),
                        {QStringLiteral("Database=") + dir.filePath(QStringLiteral("q.db"))});
    driver.Open();
    driver.Execute(QStringLiteral("create table T (A INTEGER, B INTEGER, D DATETIME)"), nullptr);
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("Valor")).Value = 5;
    driver.StartTransaction();
    EXPECT_TRUE(driver.InTransaction());
    EXPECT_EQ(driver.Execute(QStringLiteral("insert into T (A, B) values (:Valor, :VALOR + 1)"), &params), 1);
    driver.Commit();
    auto cursor = driver.OpenCursor(QStringLiteral("select A, B from T where A = :valor"), &params);
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).toInt(), 5);
    EXPECT_EQ(cursor->Value(1).toInt(), 6);
    EXPECT_EQ(cursor->Column(1).Name, QStringLiteral("B"));
    EXPECT_FALSE(cursor->Next());
    cursor.reset();
    driver.Close();
}

}  // namespace
