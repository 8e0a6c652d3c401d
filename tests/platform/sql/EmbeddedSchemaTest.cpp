/*
 * Runs Oracle-style statements against an embedded test database and checks their results: session
 * expiry, clock and session queries, the error log, catalogue lookups and branch filters. Those
 * tests share a fixture that gives each of them its own TTestDatabase and a connection into it.
 * The builder tests at the end leave the fixture aside and look at the files themselves: their
 * permissions, the refusal of an existing path and the removal of a half-built database.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "SqlTestHelpers.h"
#include "db/DatabaseBuilder.h"
#include "support/TestDatabase.h"

namespace {

// Statements as the connection, session and branch code writes them for the Oracle kind.
class EmbeddedSchemaTest : public ::testing::Test {
protected:
    TTestDatabase database;
    // Refers into the member above, so it must stay declared after it: members are initialised in
    // declaration order.
    TSQLConnection& db = database.Connection();
};

TEST_F(EmbeddedSchemaTest, SessionRowsLiveAndExpire) {
    // Date arithmetic counts in days: 1/24/60 is one minute, times 30 gives half an hour. The
    // division has to keep its fraction, since whole-number division would make the term 0.
    db.ExecuteDirect(
        QStringLiteral("insert into GER_SESSAO_USUARIO       (ID, USUARIO, DTA_VALIDADE, NOME_APLICATIVO, "
                       "EMPRESA, REVENDA, ID_BANCO) "
                       "values (57000042 , 1, SYSDATE + (1/24/60*30), 'quelta.exe', 1, 1, 57)"));
    EXPECT_EQ(
        Scalar(db, QStringLiteral("select count(USUARIO) CONTADOR from GER_SESSAO_USUARIO where USUARIO = 1 "
                                  "and NOME_APLICATIVO <> 'VornDMSPrincipal'")),
        QStringLiteral("1"));
    // Not yet expired: the expiry lies 30 minutes ahead.
    EXPECT_EQ(
        db.ExecuteDirect(QStringLiteral("delete from GER_SESSAO_USUARIO  where DTA_VALIDADE < SYSDATE")), 0);
    // Puts the expiry 31 minutes into the past, so the same delete that took 0 rows before now
    // takes 1.
    EXPECT_EQ(db.ExecuteDirect(
                  QStringLiteral("update GER_SESSAO_USUARIO   set DTA_VALIDADE = SYSDATE - (1/24/60*31) "
                                 "where ID = 57000042")),
              1);
    EXPECT_EQ(
        db.ExecuteDirect(QStringLiteral("delete from GER_SESSAO_USUARIO  where DTA_VALIDADE < SYSDATE")), 1);
}

TEST_F(EmbeddedSchemaTest, ServerClockAndSessionQueries) {
    // Only the shape of the text is checked, because the time itself moves on between calls.
    const QRegularExpression clock(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$)"));
    EXPECT_TRUE(
        clock.match(Scalar(db, QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL")))
            .hasMatch());
    EXPECT_EQ(Scalar(db, QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL")),
              FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date()));
    // Both the SID and the AUDSID queries must answer with the connection's own SessionId.
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT DISTINCT SID FROM V$MYSTAT")),
              QString::number(db.SessionId()));
    EXPECT_EQ(
        ScalarValue(db, QStringLiteral("select AUDSID from GV$SESSION where AUDSID = userenv('sessionid')"))
            .toLongLong(),
        db.SessionId());
}

TEST_F(EmbeddedSchemaTest, ErrorLogRowTakesTheLongTexts) {
    const QString longText(4000, QLatin1Char('x'));
    // The texts bring their own quotes, while the date goes in bare because it is a TO_DATE
    // expression. Passing the values in one arg call replaces the markers in a single pass, so a
    // percent sign inside a value is not taken for a marker.
    db.ExecuteDirect(
        QStringLiteral("insert into GER_LOG_ERRO (USUARIO,    DTA_ERRO,   FORMULARIO, EMESSAGE,   SQL,       "
                       " MENSAGEM,   EMPRESA,    "
                       "REVENDA,    VORN_DMS)   values (%1,  %2,  %3,  %4,  %5,  %6,  %7,  %8,  'N' )")
            .arg(QStringLiteral("1"),
                 QStringLiteral("TO_DATE('15/03/2024 10:20:30', 'DD/MM/YYYY HH24:MI:SS')"),
                 QStringLiteral("'udmConexaoServer'"), QLatin1Char('\'') + longText + QLatin1Char('\''),
                 QStringLiteral("'select * from X where A = ''b'''"),
                 QStringLiteral("'Erro ao executar a rotina [ExecutaSQLInteger]'"), QStringLiteral("1"),
                 QStringLiteral("2")));
    auto cursor =
        db.OpenCursor(QStringLiteral("select ID, EMESSAGE, SQL, TO_CHAR(DTA_ERRO, 'DD/MM/YYYY HH24:MI') "
                                     "from GER_LOG_ERRO"));
    ASSERT_TRUE(cursor->Next());
    // The insert names no ID, so the 1 comes from the database numbering the row itself.
    EXPECT_EQ(cursor->Value(0).toInt(), 1);
    EXPECT_EQ(cursor->Value(1).toString().size(), 4000);
    // The doubled quotes of the literal come back as single ones.
    EXPECT_EQ(cursor->Value(2).toString(), QStringLiteral("select * from X where A = 'b'"));
    EXPECT_EQ(cursor->Value(3).toString(), QStringLiteral("15/03/2024 10:20"));
}

TEST_F(EmbeddedSchemaTest, PrimaryKeyLookupAndBranchQueries) {
    // The key columns must come back in key order, which the ordering by POSITION provides.
    EXPECT_EQ(
        Scalar(db, QStringLiteral("select LISTAGG(ACC.COLUMN_NAME, ',') WITHIN GROUP (ORDER BY POSITION) "
                                  "from USER_CONS_COLUMNS ACC      inner join USER_CONSTRAINTS ACO on "
                                  "         (ACC.TABLE_NAME = ACO.TABLE_NAME       and ACC.CONSTRAINT_NAME = "
                                  "ACO.CONSTRAINT_NAME) where ACO.TABLE_NAME = 'GER_REVENDA' and "
                                  "ACO.CONSTRAINT_TYPE = 'P'")),
        QStringLiteral("EMPRESA,REVENDA"));

    db.ExecuteDirect(
        QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, MARCA) "
                       "values (1, 1, 'Matriz', 'VW,AUDI'), (1, 2, 'Filial', 'FORD')"));
    // Wrapping the list in commas lets the first and last entries match whole: ',VW,AUDI,' holds
    // ',AUDI,' at position 4, whereas the bare list has no comma after AUDI.
    EXPECT_EQ(Scalar(db, QStringLiteral("select REVENDA from GER_REVENDA where EMPRESA = 1 "
                                        " AND (INSTR(',' || MARCA || ',', ',AUDI,') > 0)")),
              QStringLiteral("1"));
    db.ExecuteDirect(QStringLiteral("insert into GER_DBVERSAO (VERSAO, RELEASE) values ('5.17', 2)"));
    EXPECT_EQ(Scalar(db, QStringLiteral("select * from GER_DBVERSAO where VERSAO is not null")),
              QStringLiteral("5.17"));
    // Ten characters of date, a blank and eight of time make 19.
    EXPECT_EQ(Scalar(db, QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from GER_DBVERSAO "
                                        "where VERSAO > ' '"))
                  .size(),
              19);
}

// The database holds the dealer's data: only its owner may read it, whatever the creator's umask.
TEST(DatabaseBuilderTest, CreatesTheDatabaseOwnerOnly) {
    // With this umask a file created with the usual 0666 would end up 0644, so 0600 can't come
    // from the umask. The mask belongs to the whole process and is put back before any check can
    // leave the test.
    const mode_t umaskAnterior = ::umask(022);
    TTestDatabase banco(false);
    ::umask(umaskAnterior);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(banco.Path()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(DatabaseBuilderTest, RefusesAnExistingFileAndCleansUpAFailedScript) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existe.db"));
    QFile(existing).open(QIODevice::WriteOnly);
    // The real script folder is passed, so the existing file is what stands in the way.
    EXPECT_THROW(CreateDatabase(existing, DatabaseSourceFolder(), false), ESQLError);

    QDir(dir.path()).mkpath(QStringLiteral("db/schema"));
    QFile script(dir.filePath(QStringLiteral("db/schema/ZZZ.sql")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The second statement repeats the first, so the script fails when table A has already been
    // created and there is something to clean up.
    script.write("CREATE TABLE A (X NUMBER(1));\nCREATE TABLE A (X NUMBER(1));\n");
    script.close();
    const QString path = dir.filePath(QStringLiteral("novo.db"));
    try {
        CreateDatabase(path, dir.filePath(QStringLiteral("db")), false);
        FAIL() << "created";
    } catch (const ESQLError& error) {
        // The message has to open with the name of the script that failed.
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("ZZZ.sql: "))) << error.what();
    }
    // A leftover file would make the next attempt at this path fail as already existing.
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
