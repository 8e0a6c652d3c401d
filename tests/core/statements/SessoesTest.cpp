/*
 * Follows a session row in GER_SESSAO_USUARIO through its life: registration writes it and starts
 * a timer, each tick extends its validity and may clear expired rows, and removal deletes it. The
 * fixture fixes the random part of the session ID and inserts company 1, whose row also holds the
 * stamp of the last clean-up. Further tests cover the SQL monitor, which writes statements to a
 * text file in the database folder, and the masking of passwords, which needs no database.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include "core/connection/SQLMonitor.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

class Sessoes : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // A constant in place of the random part makes the session ID predictable.
        dmConexaoServer->ParteAleatoria = [] { return 42; };
        // CarimboDeLimpeza updates this row, so without it the stamp would have nowhere to go.
        ASSERT_TRUE(dmConexao->ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)")));
    }
    // The validity goes into the statement unquoted, so callers pass an SQL expression such as
    // SYSDATE - 1. A failed ASSERT_TRUE in this helper leaves only the helper; the calling test
    // goes on.
    void InsereSessao(int id, int usuario, const QString& aplicativo, const QString& validade) {
        ASSERT_TRUE(
            dmConexao->ExecutaDML(QStringLiteral("insert into GER_SESSAO_USUARIO (ID, USUARIO, "
                                                 "NOME_APLICATIVO, DTA_VALIDADE) values (%1, %2, '%3', %4)")
                                      .arg(id)
                                      .arg(usuario)
                                      .arg(aplicativo, validade)));
    }
    void CarimboDeLimpeza(TDateTime quando) {
        TSQLDataSet comando;
        comando.SetCommandText(
            QStringLiteral("update GER_EMPRESA set ULTIMA_ATUALIZACAO_SESSAO = :QUANDO where EMPRESA = 1"));
        comando.Params.ParamByName(QStringLiteral("QUANDO")).SetAsDateTime(quando);
        ASSERT_TRUE(dmConexao->ExecutaDMLParam(comando));
    }
};

TEST_F(Sessoes, RegistrationWritesTheRowAndStartsTheKeepAlive) {
    const QString sid = dmConexao->RetornaIDBD();
    dmConexao->IncluiSessaoUsuario(7);
    // The ID is the database ID followed by the random part padded to five digits: a database ID
    // of 12 would give 1200042.
    const double esperado = (sid + QStringLiteral("00042")).toDouble();
    EXPECT_EQ(dmConexao->RetornaIDSessaoUsuario(), esperado);
    EXPECT_EQ(dmConexaoServer->idUsuario, 7);
    EXPECT_TRUE(dmConexaoServer->tmrSessoes->isActive());
    // Five minutes in milliseconds, well within the thirty minutes for which a row is valid.
    EXPECT_EQ(dmConexaoServer->tmrSessoes->interval(), 300000);
    // Dividing by 1440 turns minutes into the day fractions SYSDATE works with; the range of 29 to
    // 31 minutes leaves room for the time the test takes. Format 'f' with 0 decimals keeps the
    // large ID from being printed with an exponent.
    EXPECT_EQ(Conta(QStringLiteral(
                        "GER_SESSAO_USUARIO where ID = %1 and USUARIO = 7 and EMPRESA = 1 and REVENDA = 1"
                        " and NOME_APLICATIVO = 'test_core_statements' and ID_BANCO > 0"
                        " and DTA_VALIDADE > SYSDATE + 29/1440 and DTA_VALIDADE < SYSDATE + 31/1440")
                        .arg(QString::number(esperado, 'f', 0))),
              1);

    // A new login replaces this program's row.
    dmConexaoServer->ParteAleatoria = [] { return 7; };
    // The new random part gives a different ID, so a count of one shows that the earlier row was
    // deleted and not merely updated by key.
    dmConexao->IncluiSessaoUsuario(8);
    EXPECT_EQ(Conta(QStringLiteral("GER_SESSAO_USUARIO")), 1);
    EXPECT_EQ(Conta(QStringLiteral("GER_SESSAO_USUARIO where USUARIO = 8")), 1);
}

TEST_F(Sessoes, RemovalTakesTheMainApplicationRowsWithTheUsersLastProgram) {
    InsereSessao(900, 7, QStringLiteral("VornDMSPrincipal"), QStringLiteral("SYSDATE"));
    dmConexao->IncluiSessaoUsuario(7);
    // User 7 has no other program open, so the VornDMSPrincipal row goes along with the program's
    // own.
    dmConexao->RemoveSessaoAtiva();
    EXPECT_EQ(Conta(QStringLiteral("GER_SESSAO_USUARIO")), 0);

    InsereSessao(900, 7, QStringLiteral("VornDMSPrincipal"), QStringLiteral("SYSDATE"));
    InsereSessao(901, 7, QStringLiteral("OutroPrograma"), QStringLiteral("SYSDATE"));
    dmConexao->IncluiSessaoUsuario(7);
    dmConexao->RemoveSessaoAtiva();
    // OutroPrograma still holds a session for user 7, so only the row just registered is deleted
    // and rows 900 and 901 stay.
    EXPECT_EQ(Conta(QStringLiteral("GER_SESSAO_USUARIO")), 2);
}

TEST_F(Sessoes, RemovalIsSkippedInsideATransaction) {
    dmConexao->IncluiSessaoUsuario(7);
    ASSERT_TRUE(dmConexao->IniciaTransacao());
    dmConexao->RemoveSessaoAtiva();
    EXPECT_TRUE(dmConexao->RollbackTransacao());
    EXPECT_EQ(Conta(QStringLiteral("GER_SESSAO_USUARIO")), 1);
}

TEST_F(Sessoes, CleanUpRunsOnlyWhenTheStampIsOlderThanTwentyMinutes) {
    const TDateTime agora = Now();
    // A frozen clock keeps the stamps exactly 19 and 21 minutes old, however long the statements
    // take.
    dmConexaoServer->RelogioLocal = [agora] { return agora; };
    for (const auto& [minutos, limpa] : {std::pair{19, false}, std::pair{21, true}}) {
        SCOPED_TRACE(minutos);
        // Row 500 survives the 19-minute pass and has to go before it is inserted again.
        ASSERT_TRUE(dmConexao->ExecutaDML(QStringLiteral("delete from GER_SESSAO_USUARIO")));
        InsereSessao(500, 3, QStringLiteral("Morto"), QStringLiteral("SYSDATE - 1"));
        CarimboDeLimpeza(agora - minutos / 1440.0);
        // Calls the tick handler directly, so the test need not wait for the timer.
        dmConexaoServer->tmrSessoesTimer();
        EXPECT_EQ(Conta(QStringLiteral("GER_SESSAO_USUARIO where ID = 500")), limpa ? 0 : 1);
    }
}

TEST_F(Sessoes, KeepAliveExtendsTheRowOnEveryTick) {
    dmConexao->IncluiSessaoUsuario(7);
    const QString id = QString::number(dmConexao->RetornaIDSessaoUsuario(), 'f', 0);
    ASSERT_TRUE(dmConexao->ExecutaDML(
        // Still valid for a few minutes: the first tick's clean-up must not take it.
        QStringLiteral("update GER_SESSAO_USUARIO set DTA_VALIDADE = SYSDATE + 5/1440 where ID = ") + id));
    // Shortens the interval from five minutes to 10 ms so that real ticks arrive during the test.
    dmConexaoServer->tmrSessoes->setInterval(10);
    dmConexaoServer->tmrSessoes->start();
    // The row starts with five minutes left, so it can match this condition only after a tick has
    // extended it.
    const QString estendida =
        QStringLiteral("GER_SESSAO_USUARIO where DTA_VALIDADE > SYSDATE + 29/1440 and ID = ") + id;
    // Timer ticks are delivered only while events are processed, hence the loop. The ten-second
    // limit turns a missing tick into a failed expectation instead of a hang.
    QDeadlineTimer prazo(10000);
    while (Conta(estendida) == 0 && !prazo.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(Conta(estendida), 1);
    // The clean-up stamp was set by the first tick.
    EXPECT_EQ(
        Conta(QStringLiteral("GER_EMPRESA where EMPRESA = 1 and ULTIMA_ATUALIZACAO_SESSAO is not null")),
        Conta(QStringLiteral("GER_EMPRESA where EMPRESA = 1")));
}

// Returns an empty string when the file cannot be opened, so the checks for expected text then
// fail.
QString LeMonitor(const QString& pasta) {
    QFile arquivo(pasta + QStringLiteral("/monitor.txt"));
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

TEST_F(Sessoes, MonitorWritesStampedStatementsWithPasswordsMasked) {
    dmConexao->HabilitaMonitor(true);
    // The repeated blanks are deliberate input: the monitor must write the statement with single
    // ones.
    ASSERT_TRUE(
        dmConexao->ExecutaDML(QStringLiteral("update   GER_EMPRESA  set NOME = 'x' where EMPRESA = 1")));
    dmConexao->ExecutaDML(QStringLiteral("update GER_USUARIO set SENHA = 'segredo' where USUARIO = 1"));
    const QString texto = LeMonitor(banco.Folder());
    EXPECT_TRUE(texto.contains(QStringLiteral(" -  update GER_EMPRESA set NOME = 'x' where EMPRESA = 1\n")))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("segredo")));
    EXPECT_TRUE(texto.contains(QStringLiteral("SENHA = '******'")));

    // Driver call traces are dropped.
    dmConexao->SQLMonitor1->TraceList.append(QStringLiteral("OCI   Execute"));
    // Counted after the append, so one entry less means that just the driver line was dropped.
    const qsizetype linhas = dmConexao->SQLMonitor1->TraceList.size();
    dmConexao->SQLMonitor1LogTrace();
    EXPECT_EQ(dmConexao->SQLMonitor1->TraceList.size(), linhas - 1);

    dmConexao->HabilitaMonitor(false);
    EXPECT_TRUE(dmConexao->SQLMonitor1->TraceList.isEmpty());
    // Deleting the old file first means that a file found afterwards could only come from the
    // statement run with the monitor off.
    QFile::remove(banco.Folder() + QStringLiteral("/monitor.txt"));
    dmConexao->ExecutaDML(QStringLiteral("update GER_EMPRESA set NOME = 'y' where EMPRESA = 1"));
    EXPECT_FALSE(QFile::exists(banco.Folder() + QStringLiteral("/monitor.txt")));
}

}  // namespace

// Every column that names a password hides the statement's quoted values; other statements stay.
TEST(MascaraSenhasSQL, EveryPasswordColumnHidesTheQuotedValues) {
    // One password column is enough to mask all quoted values of a statement, even the LOGIN
    // value. The mask has six asterisks whatever the length, so 'a' does not reveal its size. A
    // doubled quote belongs to its literal, so 'it''s' becomes one mask, and column names match in
    // lower case and as part of a longer name such as PWD_DATALAKE.
    const struct {
        const char* sql;
        const char* mostrado;
    } casos[] = {
        {"update GER_USUARIO set SENHA = 'a' where LOGIN = 'b'",
         "update GER_USUARIO set SENHA = '******' where LOGIN = '******'"},
        {"insert into X (PASSWORD) values ('it''s')", "insert into X (PASSWORD) values ('******')"},
        {"update X set passwd = 'a'", "update X set passwd = '******'"},
        {"update GER_EMPRESA set PWD_DATALAKE = 'dlk#1' where EMPRESA = 1",
         "update GER_EMPRESA set PWD_DATALAKE = '******' where EMPRESA = 1"},
        {"update GER_EMPRESA set NOME = 'x'", "update GER_EMPRESA set NOME = 'x'"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(MascaraSenhasSQL(QLatin1String(caso.sql)), QLatin1String(caso.mostrado)) << caso.sql;
    }
}
