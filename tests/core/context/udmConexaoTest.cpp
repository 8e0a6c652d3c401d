/*
 * Checks how the connection module turns the settings in the application context into driver name,
 * connection name and parameter list, and what opening the connection then does. A test fills
 * Aplicacao, calls AtribuiConexao and looks at SQLConnection, in some cases after opening it on an
 * embedded database file. AtribuiConexao also creates the server half and puts it in the global
 * dmConexaoServer. The settings have to be in place before that call, and the call takes effect
 * just while the connection is closed.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "core/connection/udmConexaoServer.h"
#include "support/PrintQString.h"
#include "support/TestDatabase.h"

namespace {

// The connection module and the context as the start-up creates them, in the globals.
class ConexaoMontada : public ::testing::Test {
protected:
    void SetUp() override {
        conexao = std::make_unique<TdmConexao>();
        aplicacao = std::make_unique<TAplicacao>();
        // The globals are plain pointers to objects the fixture owns, so they are valid from here
        // until TearDown.
        dmConexao = conexao.get();
        Aplicacao = aplicacao.get();
    }
    void TearDown() override {
        // The module goes first, while the context is still alive and reachable through its
        // global. The context object itself is freed later, with the fixture.
        conexao.reset();
        dmConexao = nullptr;
        Aplicacao = nullptr;
    }
    // Server halves are children of the module, so counting them shows how many AtribuiConexao has
    // created and that earlier ones are still alive.
    int ServidoresCriados() const {
        return static_cast<int>(conexao->findChildren<TdmConexaoServer*>().size());
    }

    std::unique_ptr<TdmConexao> conexao;
    std::unique_ptr<TAplicacao> aplicacao;
};

// One row of the table below: the fields from bancoDados to usuarioPadraoFirebird are copied into
// the context, and the last three are what the connection must hold afterwards.
struct CasoConexao {
    const char* nome;
    QString bancoDados;
    QString driverBanco;
    QString dataBase;
    QString espelhado;
    bool usuarioPadraoFirebird;
    QString driverName;
    QString connectionName;
    QStringList params;
};

// Parameters are compared as whole ordered lists, so an extra, missing or moved entry fails the
// case.
TEST_F(ConexaoMontada, DriverSettingsForEachKind) {
    const QString senha = ValorSegredo(TSegredoPadrao::SenhaInicialBanco);
    const QString oracle = QStringLiteral("/srv/quelta.db");
    const QStringList paramsOracle = {
        "EnableBCD=False",    "BlobSize=-1",   "Oracle TransIsolation=ReadCommited",
        "DataBase=" + oracle, "User_Name=QOR", "Password=" + senha,
        "UseUnicode=True",    "CharLength=1",  "TrimFixedChar=True"};
    // The two Firebird cases share the user name and differ just in the password, which depends on
    // UsuarioPadraoFirebird.
    auto paramsFirebird = [](const QString& password) {
        return QStringList{"EnableBCD=False",        "BlobSize=-1",
                           "CommitRetain=False",     "LocaleCode=0000",
                           "RoleName=RoleName",      "IsolationLevel=ReadCommited",
                           "WaitOnLocks=True",       "SQLDialect=3",
                           "VendorLib=fbclient.dll", "DataBase=srv:/dados/quelta.fdb",
                           "User_Name=sysdba",       "Password=" + password};
    };
    auto paramsSQLServer = [&senha](const QString& host, const QString& banco, const QString& espelho) {
        QStringList params = {"EnableBCD=False", "BlobSize=-1", "HostName=" + host, "DataBase=" + banco};
        // The mirror entry sits between the database and the user name, and is absent altogether,
        // not empty, when no mirror is set.
        if (!espelho.isEmpty()) {
            params.append("Custom String=FailoverPartner=" + espelho);
        }
        return params + QStringList{"User_Name=QOR",
                                    "Password=" + senha,
                                    "ErrorResourceFile=",
                                    "LocaleCode=0000",
                                    "MSSQL TransIsolation=ReadCommited",
                                    "OS Authentication=False"};
    };
    // For SQL Server the database text is split at the colon: "srvbd:QUELTA" gives HostName=srvbd
    // and DataBase=QUELTA, and a bare "QUELTA" leaves HostName empty. Firebird keeps
    // "srv:/dados/quelta.fdb" whole. The alternative driver names match by exact case, as the
    // upper-case Oracle row shows.
    const std::vector<CasoConexao> casos = {
        {"oracle, standard driver", "ORACLE", "", oracle, "", true, "ORACLE", "ORACLE", paramsOracle},
        {"oracle, alternative driver", "ORACLE", "dbexpoda40.dll", oracle, "", true, "OracleAlternativo",
         "Oracle Alternativo", paramsOracle},
        {"oracle, alternative driver in upper case is the standard one", "ORACLE", "DBEXPODA40.DLL", oracle,
         "", true, "ORACLE", "ORACLE", paramsOracle},
        {"oracle, legacy driver name is the standard one", "ORACLE", "dbxora30.dll", oracle, "", true,
         "ORACLE", "ORACLE", paramsOracle},
        {"firebird, default administrator", "INTERBASE", "", "srv:/dados/quelta.fdb", "", true, "Firebird",
         "FBConnection", paramsFirebird(ValorSegredo(TSegredoPadrao::SenhaFirebirdPadrao))},
        {"firebird, other administrator", "INTERBASE", "", "srv:/dados/quelta.fdb", "", false, "Firebird",
         "FBConnection", paramsFirebird(ValorSegredo(TSegredoPadrao::SenhaFirebirdAlternativa))},
        {"db2",
         "DB2",
         "",
         "QUELTA",
         "",
         true,
         "DB2",
         "DB2",
         {"EnableBCD=False", "BlobSize=-1", "LocaleCode=0000", "DB2 TransIsolation=ReadCommited",
          "DataBase=QUELTA", "User_Name=QOR", "Password=" + senha}},
        {"sql server, host and database", "SQLSERVER", "", "srvbd:QUELTA", "", true, "MSSQL",
         "MSSQLConnection", paramsSQLServer("srvbd", "QUELTA", "")},
        {"sql server, database without host", "SQLSERVER", "", "QUELTA", "", true, "MSSQL", "MSSQLConnection",
         paramsSQLServer("", "QUELTA", "")},
        {"sql server, mirror after the database", "SQLSERVER", "dbexpsda40.dll", "srvbd:QUELTA", "espelho",
         true, "SQLServerAlternativo", "SQL Server Alternativo",
         paramsSQLServer("srvbd", "QUELTA", "espelho")},
    };
    // The same connection object goes through the whole table without being opened, so each set-up
    // applies, and a parameter left over from the row before would break the list comparison.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Aplicacao->BancoDados = caso.bancoDados;
        Aplicacao->DriverBanco = caso.driverBanco;
        Aplicacao->DataBase = caso.dataBase;
        Aplicacao->Espelhado = caso.espelhado;
        Aplicacao->UsuarioPadraoFirebird = caso.usuarioPadraoFirebird;
        dmConexao->AtribuiConexao();
        EXPECT_EQ(dmConexao->SQLConnection->DriverName, caso.driverName);
        EXPECT_EQ(dmConexao->SQLConnection->ConnectionName, caso.connectionName);
        EXPECT_EQ(dmConexao->SQLConnection->Params, caso.params);
        EXPECT_FALSE(dmConexao->SQLConnection->LoginPrompt);
        EXPECT_FALSE(dmConexao->SQLConnection->LoadParamsOnConnect);
    }
}

// AtribuiConexao changes the context too: later readers of BancoDados find "ORACLE" without the
// blanks.
TEST_F(ConexaoMontada, KindIsTrimmedAndStoredBack) {
    Aplicacao->BancoDados = QStringLiteral("  ORACLE ");
    dmConexao->AtribuiConexao();
    EXPECT_EQ(Aplicacao->BancoDados, "ORACLE");
    EXPECT_EQ(dmConexao->SQLConnection->DriverName, "ORACLE");
}

// Kinds are compared by exact case, so "oracle" in lower case is unknown. The driver name and
// parameters stay empty, and the failure surfaces at Open rather than at set-up.
TEST_F(ConexaoMontada, UnknownKindChangesNoSettingButCreatesTheServerHalf) {
    Aplicacao->BancoDados = QStringLiteral("oracle");
    dmConexao->AtribuiConexao();
    EXPECT_TRUE(dmConexao->SQLConnection->Params.isEmpty());
    EXPECT_EQ(dmConexao->SQLConnection->DriverName, "");
    ASSERT_NE(dmConexaoServer, nullptr);
    // The server half uses the module's own connection object, not a second connection, and starts
    // with -1 as its user.
    EXPECT_EQ(dmConexaoServer->sqlCon, dmConexao->SQLConnection);
    EXPECT_EQ(dmConexaoServer->idUsuario, -1);
    EXPECT_THROW(dmConexao->SQLConnection->Open(), ESQLError);
}

// Setting up these kinds succeeds. The error comes from Open, and the connection must then report
// itself as closed.
TEST_F(ConexaoMontada, KindsWithoutAnInstalledDriverFailToOpen) {
    for (const QString& kind :
         {QStringLiteral("SQLSERVER"), QStringLiteral("INTERBASE"), QStringLiteral("DB2")}) {
        SCOPED_TRACE(kind.toStdString());
        Aplicacao->BancoDados = kind;
        Aplicacao->DataBase = QStringLiteral("127.0.0.1:QUELTA");
        dmConexao->AtribuiConexao();
        EXPECT_THROW(dmConexao->SQLConnection->Open(), ESQLError);
        EXPECT_FALSE(dmConexao->SQLConnection->Connected());
    }
}

// The ORACLE kind given a file path as its database ends up on the embedded engine, so tests can
// run Oracle-style statements without a server.
TEST_F(ConexaoMontada, OracleKindOnAFileOpensTheEmbeddedDatabase) {
    TTestDatabase banco;
    Aplicacao->BancoDados = QStringLiteral("ORACLE");
    Aplicacao->DataBase = banco.Path();
    dmConexao->AtribuiConexao();
    ASSERT_EQ(ServidoresCriados(), 1);

    dmConexao->SQLConnection->Open();
    ASSERT_TRUE(dmConexao->SQLConnection->Connected());
    // NVL and DUAL are Oracle forms. The null is replaced by 7, which proves that the engine
    // behind the connection understands them.
    auto cursor = dmConexao->SQLConnection->OpenCursor(QStringLiteral("select NVL(null, 7) from DUAL"));
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).toInt(), 7);

    // While connected a second set-up changes nothing and creates no second server half.
    const QStringList params = dmConexao->SQLConnection->Params;
    Aplicacao->BancoDados = QStringLiteral("SQLSERVER");
    dmConexao->AtribuiConexao();
    EXPECT_EQ(dmConexao->SQLConnection->Params, params);
    EXPECT_EQ(ServidoresCriados(), 1);
}

// "[TEMPO_LOCK]" (seconds) bounds the wait for another connection's lock.
TEST_F(ConexaoMontada, TheLockWaitSettingBoundsTheWaitForAnotherConnectionsLock) {
    TTestDatabase banco;
    Aplicacao->BancoDados = QStringLiteral("ORACLE");
    Aplicacao->DataBase = banco.Path();
    // Set before AtribuiConexao and Open, so that the connection under test is opened with a wait
    // of one second.
    Aplicacao->TempoLock = 1;
    dmConexao->AtribuiConexao();
    dmConexao->SQLConnection->Open();
    // The placeholder is the company number. The two connections insert 91 and 92, different rows,
    // so the second insert can fail on the lock but not on a duplicate.
    const QString insere = QStringLiteral(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, "
        "PROXIMO_NUMERO) values (%1, 1, 'ESPERA', 'ESPERA', 1)");
    TSQLConnection outra;
    // Taking over the parameters and driver name leads the second connection to the same database
    // file, where the two can block one another.
    outra.Params = dmConexao->SQLConnection->Params;
    outra.DriverName = dmConexao->SQLConnection->DriverName;
    outra.Open();
    // The transaction stays open after the insert, so its write lock is held during the whole
    // measured wait.
    outra.StartTransaction();
    outra.Execute(insere.arg(91));

    QElapsedTimer relogio;
    relogio.start();
    bool ocupada = false;
    try {
        dmConexao->SQLConnection->Execute(insere.arg(92));
    } catch (const ESQLError& erro) {
        // Busy() tells a lock timeout from other SQL errors. A different error, or an insert that
        // succeeds, leaves the flag false and fails the test.
        ocupada = erro.Busy();
    }
    EXPECT_TRUE(ocupada);
    // Six seconds lies between the 1 second setting and the connection's own 10 seconds, with
    // slack for a slow machine.
    EXPECT_LT(relogio.elapsed(), 6000) << "the connection's own 10 s, not the setting, ended the wait";
    // Releases the lock and discards the row of company 91.
    outra.Rollback();
}

// The second call does not replace the first server half. Both stay children of the module, and
// the global moves on to the newer one, so a pointer kept from before refers to the older half.
TEST_F(ConexaoMontada, EverySetUpWhileClosedAddsAServerHalf) {
    Aplicacao->BancoDados = QStringLiteral("ORACLE");
    dmConexao->AtribuiConexao();
    TdmConexaoServer* primeiro = dmConexaoServer;
    dmConexao->AtribuiConexao();
    EXPECT_EQ(ServidoresCriados(), 2);
    EXPECT_NE(dmConexaoServer, primeiro);
}

// The limit itself does not count as above it: 120000 gives false and 120001 gives true.
TEST(MemoriaConexao, TrimmedOnlyAboveTheLimit) {
    EXPECT_FALSE(MemoriaAcimaDoLimite(120000));
    EXPECT_TRUE(MemoriaAcimaDoLimite(120001));
}

}  // namespace
