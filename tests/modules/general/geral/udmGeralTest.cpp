/*
 * Exercises TdmGeral as the program uses it: start-up, connection, counters, permissions, dates,
 * messages, web calls, taxes and customer contacts. ParGeral prepares the context; Cria builds the
 * module and CriaConectado also connects it. The constructor already checks versions and
 * libraries, so a test that changes those must do it before Cria. Part of the work goes on to the
 * object behind Servidor(), which sends its messages back through cbMensagemGeral and so to the
 * scripted dialogs. Stored results are mostly read through the test database's own connection.
 * LigacaoGeral adds the phone contacts and the readers for the telephone tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <ostream>

#include "core/connection/uRelogioDaNota.h"
#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "core/utils/QORUtils.h"
#include "modules/general/session/udmGeral.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The connection module and the context on a fresh database, as the main window builds them before
// it creates the general pair; the end of the program is recorded instead of carried out.
class ParGeral : public ConexaoDeTeste {
protected:
    ParGeral() : ConexaoDeTeste(false, false) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->Usuario = 0;
        // Has to be in place before Cria, because the constructor can already ask for the end of
        // the program.
        TerminaAplicacao = [this] { ++terminacoes; };
    }
    // The module goes before the connection it uses. The library folder is an environment variable
    // of the whole process, so it is removed here; otherwise later tests would look for their
    // libraries in a folder that no longer exists.
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
        qunsetenv("QUELTA_LIB_DIR");
    }
    // Builds the module without connecting, for tests about the constructor or about a connection
    // that fails.
    TdmGeral& Cria() {
        geral = std::make_unique<TdmGeral>();
        return *geral;
    }
    // Uses EXPECT_TRUE because the fatal assertions of googletest work only in functions that
    // return void. A failed connection is therefore reported, but the test goes on.
    TdmGeral& CriaConectado() {
        Cria();
        EXPECT_TRUE(geral->ConexaoOK());
        return *geral;
    }
    // Takes a complete select and reads the first column of its first row. No row gives -1, which
    // cannot be mistaken for a count of 0.
    int Conta(const QString& sql) {
        auto cursor = banco.Connection().OpenCursor(sql);
        return cursor->Next() ? cursor->Value(0).toInt() : -1;
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    // Counts the requests to end the program: 0 means it started normally, 1 that start-up stopped
    // it once.
    int terminacoes = 0;
};

TEST_F(ParGeral, StartsWithTheSiblingLibrariesAndConnects) {
    Executa("insert into GER_DBVERSAO (VERSAO) values ('5.17')");
    TdmGeral& dm = CriaConectado();
    EXPECT_EQ(terminacoes, 0);
    EXPECT_TRUE(dialogos.Shown().empty());
    EXPECT_TRUE(dm.cdsDBVersao->Active());
    EXPECT_EQ(dm.cdsDBVersao->RecordCount(), 1);
    EXPECT_TRUE(dm.cbMensagemGeral != nullptr);
    EXPECT_EQ(Aplicacao->DriverBanco, QStringLiteral("dbexpoda40.dll"));
    EXPECT_EQ(dm.Servidor()->iPvIDSessao, 0);
    // The global pointer and the module must lead to the same server object, or the state held
    // there would split in two.
    EXPECT_EQ(dmGeralServer, dm.Servidor());
}

TEST_F(ParGeral, WrongDatabaseVersionShowsTheMessageAndEndsTheProgram) {
    // Set before Cria because the comparison with the library's version runs in the constructor.
    Aplicacao->VersaoBD = QStringLiteral("4.90");
    Cria();
    EXPECT_EQ(terminacoes, 1);
    const TShownDialog aviso = dialogos.Last();
    EXPECT_EQ(aviso.Message.Type, mtError);
    EXPECT_EQ(aviso.Message.Text,
              QStringLiteral("Versão da DLL RAVuvev01.dll 5.17.1 incompatível com banco versão 4.90"));
}

// The folder holds a link to the first library only, so loading gets past RAVuvev01 and stops at
// KVPecas01, whose file name the message must contain.
TEST_F(ParGeral, MissingLibraryEndsTheProgram) {
    QTemporaryDir pasta;
    // The link is made before the variable changes, so that FileNameOf still answers for the usual
    // folder.
    QFile::link(TSiblingLibrary::FileNameOf(QStringLiteral("RAVuvev01")), pasta.filePath("libRAVuvev01.so"));
    qputenv("QUELTA_LIB_DIR", pasta.path().toUtf8());
    Cria();
    EXPECT_EQ(terminacoes, 1);
    EXPECT_TRUE(dialogos.Last().Message.Text.contains(QStringLiteral("libKVPecas01.so")));
}

TEST_F(ParGeral, FailedConnectionReportsError2004UnlessSilenced) {
    TdmGeral& dm = Cria();
    // The path runs through folders that do not exist, so the database file cannot be opened. The
    // connection's parameters are cleared so that it cannot go on with the settings it already
    // has.
    Aplicacao->DataBase = banco.Folder() + QStringLiteral("/sem/pasta/quelta.db");
    dmConexao->SQLConnection->Params.clear();
    EXPECT_FALSE(dm.ConexaoOK());
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados."));
    const size_t mostrados = dialogos.Shown().size();
    // The switch silences only the dialog; the caller still learns of the failure from the result.
    dm.bPbNaoMostraTela = true;
    EXPECT_FALSE(dm.ConexaoOK());
    EXPECT_EQ(dialogos.Shown().size(), mostrados);
}

// One sequence is drawn from several sides. Two draws give 1 and 2, a second connection gets 3,
// and a draw inside a transaction gets 4. The rollback returns that number, so the next draw gives
// 4 again.
TEST_F(ParGeral, CountersThroughThePairInBothVariants) {
    TdmGeral& dm = CriaConectado();
    // The test has inserted no counter row, so the first draw also shows that a missing counter
    // starts at 1.
    EXPECT_EQ(dm.BuscaProximoNumero(1, 1, "GER_OPERACAO", "OPERACAO", 1), 1);
    EXPECT_EQ(dm.BuscaProximoNumero(1, 1, "GER_OPERACAO", "OPERACAO", 1), 2);
    // A second program on the same database continues the sequence.
    auto outra = banco.OpenConnection();
    EXPECT_EQ(dm.BuscaProximoNumeroTran(outra.get(), 1, 1, "GER_OPERACAO", "OPERACAO", 1), 3);
    TSQLConnection* propria = dmConexao->SQLConnection;
    propria->StartTransaction();
    EXPECT_EQ(dm.BuscaProximoNumeroTran(propria, 1, 1, "GER_OPERACAO", "OPERACAO", 1), 4);
    propria->Rollback();
    EXPECT_EQ(dm.BuscaProximoNumero(1, 1, "GER_OPERACAO", "OPERACAO", 1), 4);
    // A failing draw reaches the user through the general callback and gives 0.
    EXPECT_EQ(dm.BuscaProximoNumero(1, 1, "GER_OPERACAO", "OPERACAO", 0), 0);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
}

// A counter drawn past 2,147,483,647 reaches the caller whole, in both variants.
TEST_F(ParGeral, CounterPastThirtyTwoBitsReachesTheCaller) {
    TdmGeral& dm = CriaConectado();
    dmConexao->SQLConnection->Execute(QStringLiteral(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values (1, 1, "
        "'CONTATO', 'CAC_CONTATO', 2147483646)"));
    // The last argument is how many numbers to draw, and the result is the first of them. Drawing
    // 2 from 2147483646 reserves that number and 2147483647, so the next draw returns 2147483648,
    // the first that no longer fits a signed 32-bit integer.
    EXPECT_EQ(dm.BuscaProximoNumero(1, 1, "CAC_CONTATO", "CONTATO", 2), Q_INT64_C(2147483646));
    EXPECT_EQ(dm.BuscaProximoNumeroTran(dmConexao->SQLConnection, 1, 1, "CAC_CONTATO", "CONTATO", 1),
              Q_INT64_C(2147483648));
    EXPECT_EQ(dm.BuscaProximoNumero(1, 1, "CAC_CONTATO", "CONTATO", 1), Q_INT64_C(2147483649));
}

// User 5 holds function 100 and user 6 holds function 200. User 0 is granted functions without a
// row of its own, as the call for 12345 shows.
TEST_F(ParGeral, FunctionAndMenuPermissions) {
    Executa("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (5, 100)");
    Executa("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (6, 200)");
    Executa("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (5, 11000, 1, 2)");
    TdmGeral& dm = CriaConectado();
    EXPECT_TRUE(dm.PermissaoFuncao(0, 12345));
    EXPECT_TRUE(dm.PermissaoFuncao(5, 100));
    EXPECT_FALSE(dm.PermissaoFuncao(5, 200));
    // The same function was refused to user 5 one line earlier, so what was loaded for that user
    // must not answer for user 6.
    EXPECT_TRUE(dm.PermissaoFuncao(6, 200));
    EXPECT_EQ(dm.iPvUsuarioFuncao, 6);
    EXPECT_TRUE(dm.Servidor()->PermissaoFuncao(0, 1));
    EXPECT_TRUE(dm.Servidor()->PermissaoFuncao(6, 200));
    EXPECT_FALSE(dm.Servidor()->PermissaoFuncaoServer(6, 100));

    Aplicacao->Usuario = 5;
    Aplicacao->GrupoUsu = 3;
    // Menu 11000 is released only in branch 2 of company 1. Without a company and branch the
    // release is found, for 1.1 it is not, and for 1.2 it is again.
    EXPECT_TRUE(dm.PermissaoMenu(11000));
    EXPECT_FALSE(dm.PermissaoMenu(11000, 1, 1));
    EXPECT_TRUE(dm.PermissaoMenu(11000, 1, 2));
    EXPECT_FALSE(dm.PermissaoMenu(14000));
    // A menu in this list is granted without a release row, so the answer for 14000 turns from
    // false to true.
    Aplicacao->LstMenuSempreVisivel.Add(14000);
    EXPECT_TRUE(dm.PermissaoMenu(14000));
    // Group 0 is not restricted: menu 99999 is granted even for company 7 and branch 7, for which
    // no row was inserted.
    Aplicacao->GrupoUsu = 0;
    EXPECT_TRUE(dm.PermissaoMenu(99999, 7, 7));
}

TEST_F(ParGeral, PasswordCheckIgnoresLetterCase) {
    DefineDiretorioChave(banco.Folder());
    // The password is stored from mixed case, and both the lower and the upper case spelling must
    // match. The shortened "segredo" shows that a matching beginning is not enough, and user 6,
    // who has no row, gives false instead of an error.
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, SENHA) values (5, 'ana', '%1')")
                .arg(Cript(QStringLiteral("Segredo9"))));
    TdmGeral& dm = CriaConectado();
    EXPECT_TRUE(dm.ValidaSenhaUsuario(5, QStringLiteral("segredo9")));
    EXPECT_TRUE(dm.ValidaSenhaUsuario(5, QStringLiteral("SEGREDO9")));
    EXPECT_FALSE(dm.ValidaSenhaUsuario(5, QStringLiteral("segredo")));
    EXPECT_FALSE(dm.ValidaSenhaUsuario(6, QStringLiteral("segredo9")));
}

TEST_F(ParGeral, DatabaseDateAndTime) {
    TdmGeral& dm = CriaConectado();
    EXPECT_EQ(dm.DataBD(), Date());
    Aplicacao->DataProcessamento = EncodeDate(2023, 12, 29);
    // With false as first argument the day comes from DataProcessamento and only the time of day
    // from the clock; with true the day is the real one as well.
    const TDateTime agora = dm.DataHoraBD(false, true);
    EXPECT_EQ(Int(agora), EncodeDate(2023, 12, 29));
    // A TDateTime counts days, so 5.0 / 86400 allows five seconds between the two readings.
    EXPECT_NEAR(Frac(agora), Frac(Now()), 5.0 / 86400);
    EXPECT_NEAR(dm.DataHoraBD(true, false), Now(), 5.0 / 86400);
}

// Within an invoice the library's clock is the invoice's moment, with the library's own hours and
// processing date, and the server is not asked again.
TEST_F(ParGeral, WithinAnInvoiceTheLibraryClockGivesTheInvoicesMoment) {
    TdmGeral& dm = CriaConectado();
    Aplicacao->DataProcessamento = EncodeDate(2023, 12, 29);
    Aplicacao->QtdHorasDifServidor = 2;
    // Holds the moment for as long as this object lives, here until the end of the test.
    const TRelogioDaNota nota;
    const TDateTime servidor = Aplicacao->DataHora(true, false);
    // Taken after the first reading, so the comparison below covers only the library's own calls:
    // an unchanged count means none of them ran a statement.
    const qint64 antes = dmConexao->SQLConnection->StatementCounts().Executed;
    EXPECT_NEAR(dm.DataHoraBD(true, false), servidor, 0.5 / 86400);
    // The second argument adds QtdHorasDifServidor, here two hours, written as 2.0 / 24 of a day.
    EXPECT_NEAR(dm.DataHoraBD(true, true), servidor + 2.0 / 24, 0.5 / 86400);
    // Only the time of day is taken from the shifted moment. With a server time of 23:00 the
    // result is 01:00 on 29 December 2023, not on the 30th.
    EXPECT_NEAR(dm.DataHoraBD(false, true), EncodeDate(2023, 12, 29) + Frac(servidor + 2.0 / 24),
                0.5 / 86400);
    EXPECT_EQ(dmConexao->SQLConnection->StatementCounts().Executed, antes);
    // Exactly the server's text read back, also once the time format changes.
    EXPECT_EQ(dm.DataHoraBD(true, false), StrToDateTime(dm.Servidor()->DataHoraBD(true, false)));
    const TFormatSettingsGuard formatos;
    // This format drops the seconds, so a moment that passes through text comes back as a whole
    // minute. The library must show the same loss as the server's text.
    FormatSettings().LongTimeFormat = QStringLiteral("hh:nn");
    EXPECT_EQ(dm.DataHoraBD(true, false), StrToDateTime(dm.Servidor()->DataHoraBD(true, false)));
    // A day has 1440 minutes, so the fraction times 1440 must be a whole number apart from
    // rounding in the floating-point value.
    const double minutos = Frac(dm.DataHoraBD(true, false)) * 1440;
    EXPECT_NEAR(minutos, std::round(minutos), 1e-6);
}

// Two reports arrive inside one server call; both are written and shown once the call returned.
TEST_F(ParGeral, ErrorReportsAreQueuedWrittenAndShown) {
    TdmGeral& dm = CriaConectado();
    dm.Servidor()->MensagemErro("frmNotas", "Falhou a gravação", "insert into X", "ORA-00001", 5, 1, 2, "",
                                dm.cbMensagemGeral.get());
    dm.Servidor()->MensagemErro("frmItens", "Segundo erro", "", "", 6, 0, 0, "", dm.cbMensagemGeral.get());
    // The reports so far have only started the timer; the count of 0 shows that nothing is written
    // while the server call is still running.
    EXPECT_TRUE(dm.tmrMensagemErro->isActive());
    EXPECT_EQ(Conta("select count(*) from GER_LOG_ERRO"), 0);
    // Called directly instead of waiting for the event loop. One run has to empty the whole queue
    // and stop the timer.
    dm.tmrMensagemErroTimer();
    EXPECT_FALSE(dm.tmrMensagemErro->isActive());
    auto cursor = banco.Connection().OpenCursor(
        "select USUARIO, FORMULARIO, MENSAGEM, SQL, EMESSAGE, EMPRESA, REVENDA, VORN_DMS from GER_LOG_ERRO "
        "order by "
        "ID");
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).toInt(), 5);
    EXPECT_EQ(cursor->Value(1).toString(), QStringLiteral("frmNotas"));
    EXPECT_EQ(cursor->Value(2).toString(), QStringLiteral("Falhou a gravação"));
    EXPECT_EQ(cursor->Value(3).toString(), QStringLiteral("insert into X"));
    EXPECT_EQ(cursor->Value(4).toString(), QStringLiteral("ORA-00001"));
    EXPECT_EQ(cursor->Value(6).toInt(), 2);
    EXPECT_EQ(cursor->Value(7).toString(), QStringLiteral("N"));
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(1).toString(), QStringLiteral("frmItens"));
    EXPECT_FALSE(cursor->Next());
    const auto mostrados = dialogos.Shown();
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(mostrados.size(), 2u);
    EXPECT_EQ(mostrados[0].Message.Caption, QStringLiteral("Aviso de Erro"));
    EXPECT_TRUE(mostrados[0].Message.Text.contains(QStringLiteral("Falhou a gravação")));
    EXPECT_TRUE(mostrados[1].Message.Text.contains(QStringLiteral("frmItens")));
}

// A server message is one text whose parts are separated by "#$#", with the kind first. The kind
// decides the dialog and the type of the result: a confirmation gives true or false, an InputBox
// gives text.
TEST_F(ParGeral, ServerMessagesByKind) {
    TdmGeral& dm = CriaConectado();
    auto envia = [&dm](const char* texto) { return dm.cbMensagemGeral->Execute(nlohmann::json(texto)); };
    // Answers are queued before the message is sent, because Execute returns only after the dialog
    // has been answered.
    dialogos.Answer(mrYes);
    EXPECT_EQ(envia("mtConfirmation#$#Continua?"), nlohmann::json(true));
    dialogos.Answer(mrNo);
    EXPECT_EQ(envia("mtConfirmation#$#Continua?"), nlohmann::json(false));
    // Without a separator there is no kind, so the whole text is shown as a warning and the result
    // is false.
    EXPECT_EQ(envia("sem separador"), nlohmann::json(false));
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("sem separador"));
    // A kind that names a component's caption is not shown itself; only the part after the
    // separator appears, as a warning.
    envia("lblInfo.Caption#$#Processando");
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Processando"));
    dialogos.Type(QStringLiteral("42"));
    // The parts after the kind are caption, prompt and default value. Typing 42 returns "42",
    // while cancelling returns the default "1", so the caller cannot tell a cancel from an
    // accepted default.
    EXPECT_EQ(envia("InputBox#$#Quantidade#$#Informe:#$#1"), nlohmann::json("42"));
    EXPECT_EQ(dialogos.Last().Input.Caption, QStringLiteral("Quantidade"));
    dialogos.CancelInput();
    EXPECT_EQ(envia("InputBox#$#Quantidade#$#Informe:#$#1"), nlohmann::json("1"));
    // A value that is not text cannot hold a message and gives false.
    EXPECT_EQ(dm.cbMensagemGeral->Execute(nlohmann::json(12)), nlohmann::json(false));
}

TEST_F(ParGeral, WebApiCallsAndApplicationLog) {
    LoopbackHttpServer servidor;
    std::string corpoLog;
    std::string autorizacao;
    // Issues the token that the log call must send back as "bearer abc".
    servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})",
                        "application/json");
    });
    servidor.Server().Post("/SisLog/GravarLogAplicacaoAsync/3",
                           [&](const httplib::Request& req, httplib::Response& res) {
                               corpoLog = req.body;
                               autorizacao = req.get_header_value("Authorization");
                               res.set_content("\"ok\"", "application/json");
                           });
    servidor.Server().Get("/eco", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    servidor.Start();
    // Asked for after Start, when the server is listening and its address is settled.
    Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
    Aplicacao->LoginUsuario = QStringLiteral("ana");
    Aplicacao->sPbSenhaUsuario = QStringLiteral("x");
    TdmGeral& dm = CriaConectado();

    // The sixth argument, 3, does not appear in the body but as the last part of the path. The
    // body is read on the next line, so the request has to be finished when this call returns.
    dm.GravaSisLogAsync(1, 2, 5, 10, 20, 3, QStringLiteral("Importação"));
    EXPECT_EQ(
        corpoLog,
        R"({"Empresa":1,"Revenda":2,"Usuario":5,"Processo":10,"Operacao":20,"Descricao":"Importação"})");
    EXPECT_EQ(autorizacao, "bearer abc");

    dmConexao->SQLMonitor1->SetActive(true);
    // Drops the lines traced so far, so those found below belong to this one request.
    dmConexao->SQLMonitor1->TraceList.clear();
    EXPECT_EQ(dm.RequisicaoJSON(servidor.BaseUrl() + "/eco", "GET", "", false, false),
              QStringLiteral("pong"));
    const QStringList rastro = dmConexao->SQLMonitor1->TraceList;
    // Compares the end of a line, so that whatever the monitor writes in front of the text does
    // not matter.
    auto rastreada = [&rastro](const QString& linha) {
        return std::any_of(rastro.begin(), rastro.end(),
                           [&linha](const QString& l) { return l.endsWith(linha); });
    };
    EXPECT_TRUE(rastreada(QStringLiteral("GET - ") + servidor.BaseUrl() + "/eco"));
    EXPECT_TRUE(rastreada(QStringLiteral("Response: pong")));
    // The GET has an empty body, and no Request line may be traced for it.
    EXPECT_FALSE(rastro.join('\n').contains(QStringLiteral("Request: ")));
}

TEST_F(ParGeral, CreditAnalysisOnlyWhenTheIntegrationIsOn) {
    LoopbackHttpServer servidor;
    servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})",
                        "application/json");
    });
    servidor.Server().Post("/IntegracaoDeps/ConsultarAnaliseCreditoDeps",
                           [](const httplib::Request&, httplib::Response& res) {
                               res.set_content("\"ok cliente|limite 500\"", "application/json");
                           });
    servidor.Start();
    Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
    TdmGeral& dm = CriaConectado();
    QString retorno;
    // Without a row in GER_INTEGRA_DEPS the answer is true and retorno stays empty, so a caller is
    // not held up when the integration is off.
    EXPECT_TRUE(dm.ConsultarAnaliseCreditoDeps(1, 1, 9, retorno, false));
    EXPECT_TRUE(retorno.isEmpty());
    Executa("insert into GER_INTEGRA_DEPS (EMPRESA, REVENDA, ATIVO) values (1, 1, 'P')");
    EXPECT_TRUE(dm.ConsultarAnaliseCreditoDeps(1, 1, 9, retorno, true));
    // The reply "ok cliente|limite 500" loses its quotes, turns to upper case and has its bar
    // replaced by a carriage return.
    EXPECT_EQ(retorno, QStringLiteral("OK CLIENTE\rLIMITE 500"));
    // A text enclosed in quotes is stripped of them and its escapes are resolved. One that has
    // only the opening quote is returned as it came.
    EXPECT_EQ(TdmGeral::TrataRetornoVornDMS(QStringLiteral("\"a\\r\\nb\"")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(TdmGeral::TrataRetornoVornDMS(QStringLiteral("\"a")), QStringLiteral("\"a"));
}

TEST_F(ParGeral, AgendaDatesFromWorkingDays) {
    Executa(
        "insert into OFI_PARAMETRO (EMPRESA, REVENDA, FABRICANTE, OS_GARANTIA_FABRICA, AGENDA_DIAS_LEMBRAR, "
        "AGENDA_DIAS_PREAGENDA, AGENDA_DIAS_TOLER_PRE, AGENDA_DIAS_TOLER_LEM) values (1, 1, 777, 'S', 2, 0, "
        "1, 0)");
    Aplicacao->DataProcessamento = EncodeDate(2024, 1, 1);
    // Replaces the calendar with the given number of working days starting on 2 January: 14 fills
    // the 2nd to the 15th, 20 the 2nd to the 21st. The day is padded to two digits to suit the
    // date format.
    auto calendario = [this](int dias) {
        Executa("delete from GER_CALENDARIO");
        for (int i = 1; i <= dias; ++i) {
            Executa(
                QStringLiteral("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) "
                               "values (1, 1, TO_DATE('%1/01/2024', 'DD/MM/YYYY'), 'N')")
                    .arg(i + 1, 2, 10, QLatin1Char('0')));
        }
    };
    TdmGeral& dm = CriaConectado();
    int cliente = 0, lembrar = 0, pre = 0, tolPre = 0, tolLem = 0;
    TDateTime dLembrar = 0, dPre = 0, dTolPre = 0, dTolLem = 0;
    bool buscar = true;
    calendario(14);
    // With 14 days the calendar is too short. The user is warned, buscar turns false, and the
    // reminder date falls back to this stored one.
    Aplicacao->DataLembrar = EncodeDate(2023, 5, 5);
    dm.AtualizaParametros(cliente, lembrar, pre, tolPre, tolLem, buscar, dLembrar, dPre, dTolPre, dTolLem);
    EXPECT_FALSE(buscar);
    EXPECT_EQ(cliente, 777);
    EXPECT_EQ(dLembrar, EncodeDate(2023, 5, 5));
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(QStringLiteral("O calendário para o próximo mês")));

    calendario(20);
    // The flag goes in and comes out, and the first call has set it to false.
    buscar = true;
    dm.AtualizaParametros(cliente, lembrar, pre, tolPre, tolLem, buscar, dLembrar, dPre, dTolPre, dTolLem);
    EXPECT_TRUE(buscar);
    // Counting from 1 January, the first working day is the 2nd and the second is the 3rd. A
    // reminder of 2 days gives the 3rd and a tolerance of 1 day gives the 2nd. The two settings of
    // 0 do not give the processing date either: the pre-schedule falls on the 3rd and the reminder
    // tolerance on the 2nd.
    EXPECT_EQ(dLembrar, EncodeDate(2024, 1, 3));
    EXPECT_EQ(dPre, EncodeDate(2024, 1, 3));
    EXPECT_EQ(dTolPre, EncodeDate(2024, 1, 2));
    EXPECT_EQ(dTolLem, EncodeDate(2024, 1, 2));
}

// The values follow a chain of rows: user 5 gives the extension 2040, the seller row of that user
// gives seller 70 and department 4, and that department gives the modality PC.
TEST_F(ParGeral, LoginVariablesKeepWhatHasNoRow) {
    Executa(
        "insert into GER_USUARIO (USUARIO, LOGIN, RAMAL_TELEFONICO, NRO_DIGITACAO_SENHA_ERRADA) values (5, "
        "'ana', "
        "'2040', 3)");
    Executa(
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 1, 70, 5, "
        "4)");
    Executa(
        "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, MODALIDADE) values (1, 1, 4, 'PC')");
    TdmGeral& dm = CriaConectado();
    // No mechanic row is inserted for the user, so this value must come out unchanged instead of
    // the 0 the variable starts with.
    Aplicacao->MecanicoUsuario = 12;
    QString ramal, modalidade, marca;
    int vendedor = 0, departamento = 0, mecanico = 0;
    dm.AtualizaVarLogin(5, 1, 1, QStringLiteral("10.0.0.9"), ramal, modalidade, marca, vendedor, departamento,
                        mecanico);
    EXPECT_EQ(ramal, QStringLiteral("2040"));
    EXPECT_EQ(vendedor, 70);
    EXPECT_EQ(departamento, 4);
    EXPECT_EQ(modalidade, QStringLiteral("PC"));
    EXPECT_EQ(mecanico, 12);
    // The login also stores the address and clears the count of wrong passwords, which was 3.
    EXPECT_EQ(
        Conta(
            "select count(*) from GER_USUARIO where IP = '10.0.0.9' and NRO_DIGITACAO_SENHA_ERRADA is null"),
        1);
}

TEST_F(ParGeral, ClosingEntryThroughThePartsLibrary) {
    Executa(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values (1, "
        "1, "
        "100, 3, 30)");
    TdmGeral& dm = CriaConectado();
    // Item 100 has stock to close and gives true; item 101 has no row and gives false without an
    // entry. The date 1 February 2024 is stored as the month '202402'.
    EXPECT_TRUE(dm.LancaEncerramentoItem(1, 1, 100, EncodeDate(2024, 2, 1), true));
    EXPECT_FALSE(dm.LancaEncerramentoItem(1, 1, 101, EncodeDate(2024, 2, 1), true));
    EXPECT_EQ(Conta("select count(*) from PEC_ENCERRAMENTO_ITEM where ANO_MES = '202402'"), 1);
    EXPECT_TRUE(dm.ListaDLL().contains(QStringLiteral("libRAVuvev01.so|")));
}

// The fourteen taxes of an adjustment-invoice line, computed by the general library from the tax
// code and the CFOP's rate.
TEST_F(ParGeral, AdjustmentInvoiceTaxesFollowTheTaxCode) {
    TdmGeral& dm = CriaConectado();
    // The rate of 18 percent belongs to the operation 5102, while the tax codes below decide how
    // much of the value it applies to.
    Executa(
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) values "
        "(1, 1, 5102, 18)");
    // In these codes OPERACAO_FISCAL 1 is taxed, 2 puts the value under exempt and 3 under other.
    // Codes 11 and 12 share a base of 61.11 percent and differ only in BCRED_ISEN_OUT, which sends
    // the cut part to exempt or, with 'O', to other.
    Executa(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, "
        "SUBSTITUICAO, BCRED_ISEN_OUT) values (1, 10, 100, 1, 'N', null)");
    Executa(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, "
        "SUBSTITUICAO, BCRED_ISEN_OUT) values (1, 11, 61.11, 1, 'N', null)");
    Executa(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, "
        "SUBSTITUICAO, BCRED_ISEN_OUT) values (1, 12, 61.11, 1, 'N', 'O')");
    Executa(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL) "
        "values (1, 13, 100, 2)");
    Executa(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL) "
        "values (1, 14, 100, 3)");
    Executa(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, "
        "SUBSTITUICAO) values (1, 15, 100, 1, 'S')");

    struct Caso {
        const char* nome;
        int codigo;
        double valor;
        bool estPecasSt;
        const char* pisCofins;
        // base, rate, ICMS, exempt, other, ST base, ST value, other base, other rate, other ICMS,
        // PIS base, PIS, COFINS base, COFINS
        std::array<double, 14> esperado;
    };
    // With code 11 a value of 1000 has a base of 611.10; 18 percent of it is 109.998, rounded to
    // 110.00, and the remaining 388.90 is exempt. With substitution the margin of 40 percent
    // raises the base from 100 to 140; 18 percent of that is 25.20, and less the 18.00 already due
    // 7.20 remains. For PIS, 80 percent of 100 gives a base of 80, and 1.65 percent of it is 1.32.
    const std::vector<Caso> casos = {
        {"full base", 10, 100, false, "N", {100, 18, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"reduced base, cut part exempt",
         11,
         1000,
         false,
         "N",
         {611.10, 18, 110.00, 388.90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"reduced base, cut part other",
         12,
         1000,
         false,
         "N",
         {611.10, 18, 110.00, 0, 388.90, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"exempt operation", 13, 250, false, "N", {0, 0, 0, 250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"other operation", 14, 250, false, "N", {0, 0, 0, 0, 250, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"substitution retained", 15, 100, false, "N", {100, 18, 18, 0, 0, 140, 7.20, 0, 0, 0, 0, 0, 0, 0}},
        {"stock already under substitution",
         15,
         100,
         true,
         "N",
         {0, 0, 0, 0, 100, 0, 0, 100, 18, 18, 0, 0, 0, 0}},
        {"PIS and COFINS", 10, 100, false, "S", {100, 18, 18, 0, 0, 0, 0, 0, 0, 0, 80, 1.32, 100, 7.60}},
        {"nothing for a zero value", 10, 0, false, "S", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::array<double, 14> t;
        // Starts the outputs at -1, which no case expects, so a value the function does not write
        // is noticed even where 0 is right.
        t.fill(-1);
        // The fixed arguments are the margin of 40, the rates 1.65 and 7.6 and the base shares 80
        // and 100. The fourteen outputs arrive in the order of the expected array.
        dm.CalculaImpostoNFAjuste(caso.codigo, 5102, 40, caso.valor, caso.estPecasSt, "S",
                                  QString::fromLatin1(caso.pisCofins), 1.65, 7.6, 80, 100, t[0], t[1], t[2],
                                  t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13]);
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_NEAR(t[i], caso.esperado[i], 1e-9) << "output " << i;
        }
    }

    double d[14];
    // The exception is caught by hand because its text matters too: it must name both the code and
    // the company. Reaching ADD_FAILURE means nothing was thrown.
    try {
        dm.CalculaImpostoNFAjuste(99, 5102, 0, 100, false, "S", "N", 0, 0, 0, 0, d[0], d[1], d[2], d[3], d[4],
                                  d[5], d[6], d[7], d[8], d[9], d[10], d[11], d[12], d[13]);
        ADD_FAILURE() << "an unknown tax code computed taxes";
    } catch (const EBibliotecaGeral& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Código de tributação 99 não cadastrado na empresa 1."));
    }
}

// The survey contact follows the workshop service: its number comes from the counter (here past
// 32 bits), its settings from the workshop parameters, and the served contact points to it.
TEST_F(ParGeral, AfterSalesContactIsStoredAndLinked) {
    TdmGeral& dm = CriaConectado();
    Executa(
        "insert into OFI_PARAMETRO (EMPRESA, REVENDA, FORMA_CONTATO, TIPO_CONTATO, SUB_TIPO_CONTATO, "
        "ORIGEM_TRAFEGO) values (1, 1, 2, 3, 4, 5)");
    // The contact's department, 9, is taken from the seller row of user 7, who is passed to the
    // call.
    Executa(
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 1, 8, 7, "
        "9)");
    Executa(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CLIENTE) values (1, 1, 50, 'F', 300)");
    Executa(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values (1, 1, "
        "'CONTATO', 'CAC_CONTATO', 3000000000)");

    // Customer 300 was served in contact 50 by the workshop, kind "O". The "I" ends up in the
    // description as "OS I", and the last argument is stored as the chassis.
    dm.GravaContatoPosVenda(1, 1, 300, 50, 7, "O", "ORACLE", "I", "", "9XY00000000000001");

    auto cursor = banco.Connection().OpenCursor(QStringLiteral(
        "select CONTATO, SITUACAO, DES_CONTATO, ATIVO_PASSIVO, DEPARTAMENTO, TIPO_CONTATO, SUB_TIPO_CONTATO, "
        "USUARIO_ABRIU, USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO, CLIENTE, FORMA_CONTATO, "
        "FORMA_CADASTRO, ORIGEM_TRAFEGO, ORIGEM, CHASSI, DTA_CONTATO from CAC_CONTATO where CONTATO <> 50"));
    ASSERT_TRUE(cursor->Next());
    // Listed in the order of the select and compared as text, so numbers and strings share one
    // loop. Form 2, type 3, subtype 4 and traffic origin 5 come from OFI_PARAMETRO. The date,
    // column 16, is checked separately because its value is not fixed.
    const QVariantList esperado = {
        Q_INT64_C(3000000000), "A", "Pós-venda de oficina - OS I", "A", 9, 3, 4, 7, 7, 7, 300, 2, "A", 5, "O",
        "9XY00000000000001"};
    for (int i = 0; i < esperado.size(); ++i) {
        EXPECT_EQ(cursor->Value(i).toString(), esperado[i].toString()) << "column " << i;
    }
    EXPECT_FALSE(cursor->Value(16).isNull());
    EXPECT_FALSE(cursor->Next());
    // The contact that was served must point to the new one by its full number.
    EXPECT_EQ(Conta("select count(*) from CAC_CONTATO where CONTATO = 50 and CONTATO_POSVENDA = 3000000000"),
              1);
}

// A customer just registered is a kind of its own: no area settings, and no area's table is needed.
TEST_F(ParGeral, AfterSalesContactOfARegistrationTakesNoAreaSettings) {
    TdmGeral& dm = CriaConectado();
    // With the three parameter tables gone, a query against one of them would fail, so the call
    // can succeed only by leaving them alone.
    Executa("drop table VEI_PARAMETRO");
    Executa("drop table OFI_PARAMETRO");
    Executa("drop table PEC_PARAMETRO");
    // A contact of 0 means there is no earlier one to link. The kind is given in lower case and
    // must be stored as 'M'.
    dm.GravaContatoPosVenda(1, 1, 300, 0, 7, "m", "ORACLE", "", "", "");
    EXPECT_EQ(Conta("select count(*) from CAC_CONTATO where CLIENTE = 300 and ORIGEM = 'M' and SITUACAO = 'A' "
                    "and FORMA_CONTATO is null and DES_CONTATO = 'Pós-venda de cadastro de cliente'"),
              1);
}

// A contact that does not exist, or an unknown kind, writes nothing and gives the number back.
TEST_F(ParGeral, AfterSalesContactFailsWhole) {
    TdmGeral& dm = CriaConectado();
    const struct {
        int contato;
        const char* tipo;
        const char* erro;
    } casos[] = {{77, "V", "Contato 77 não encontrado na revenda 1.1."},
                 {0, "X", "Tipo de pós-venda inválido: X"}};
    for (const auto& caso : casos) {
        try {
            dm.GravaContatoPosVenda(1, 1, 300, caso.contato, 7, QString::fromLatin1(caso.tipo), "ORACLE", "",
                                    "N", "");
            ADD_FAILURE() << caso.erro;
        } catch (const EBibliotecaGeral& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(caso.erro));
        }
    }
    EXPECT_EQ(Conta("select count(*) from CAC_CONTATO"), 0);
    // A result of 1 shows that neither failure used up a number.
    EXPECT_EQ(dm.BuscaProximoNumero(1, 1, "CAC_CONTATO", "CONTATO", 1), 1);
}

}  // namespace

namespace {

// A call of customer 300 at (11) 987654321 and the phone contacts it may have opened.
class LigacaoGeral : public ParGeral {
protected:
    // The base SetUp sets the user to 0, so these values have to come after it. User 7 and the
    // date turn up in the follow-up rows and in the list of open services.
    void SetUp() override {
        ParGeral::SetUp();
        Aplicacao->Usuario = 7;
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
    }
    // Adds an open contact for the number 987654321; the defaults describe the case that should
    // match, and a test changes only what it wants to differ. The texts go in through arg, which
    // fills the lowest marker first, so the order of the calls must follow the markers.
    void ContatoTelefone(int contato, int ddd, const char* origem = "T", int cliente = 300) {
        Executa(
            QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CLIENTE, DDD_1, "
                           "TELEFONE_1, ORIGEM, FORMA_CONTATO) values (1, 1, %1, 'A', %2, %3, 987654321, "
                           "'%4', 6)")
                .arg(contato)
                .arg(cliente)
                .arg(ddd)
                .arg(QLatin1String(origem)));
    }
    // Lists the closed contacts by number and checks on the way that each has a closing date.
    QStringList Fechados() {
        QStringList fechados;
        auto cursor = banco.Connection().OpenCursor(QStringLiteral(
            "select CONTATO, DTA_FECHAMENTO from CAC_CONTATO where SITUACAO = 'F' order by CONTATO"));
        while (cursor->Next()) {
            EXPECT_FALSE(cursor->Value(1).isNull());
            fechados.append(cursor->Value(0).toString());
        }
        return fechados;
    }
    // Gives each follow-up as its first nine columns joined by bars.
    QStringList Providencias() {
        QStringList linhas;
        auto cursor = banco.Connection().OpenCursor(QStringLiteral(
            "select CONTATO, PROVIDENCIA, USUARIO, FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, "
            "DES_PROVIDENCIA, ATIVO_PASSIVO, USUARIO_ENCAMINHADO, DTA_PROVIDENCIA from CAC_PROVIDENCIA "
            "order by CONTATO, PROVIDENCIA"));
        while (cursor->Next()) {
            QStringList colunas;
            for (int i = 0; i < 9; ++i) {
                colunas.append(cursor->Value(i).toString());
            }
            // The date is the processing date; the row given beforehand has none.
            EXPECT_EQ(cursor->Value(9).isNull(), colunas[4].isEmpty());
            linhas.append(colunas.join(QLatin1Char('|')));
        }
        return linhas;
    }
};

TEST_F(LigacaoGeral, TheCallStateLivesInTheServerAndTheCampaignOnEachSide) {
    TdmGeral& dm = CriaConectado();
    dm.SetAtendeLigacao(true);
    dm.SetaLigacaoTelefonica(11, 987654321);
    // Read through the server object to show that the module passes the state on instead of
    // keeping a copy.
    EXPECT_TRUE(dm.Servidor()->AtendeLigacao());
    EXPECT_EQ(dm.Servidor()->DDDLigacaoTelefonica(), 11);
    EXPECT_EQ(dm.Servidor()->NroLigacaoTelefonica(), 987654321);
    dm.SetDDDLigacaoTelefonica(0);
    dm.SetNroLigacaoTelefonica(0);
    EXPECT_EQ(dm.DDDLigacaoTelefonica(), 0);
    EXPECT_EQ(dm.NroLigacaoTelefonica(), 0);

    // The campaign is not passed on: the module returns 5 and "O", while the server still answers
    // 0 and empties the text it is given.
    dm.SetaNroCampanha(5, "O");
    QString tipo;
    EXPECT_EQ(dm.BuscaNroCampanha(tipo), 5);
    EXPECT_EQ(tipo, QStringLiteral("O"));
    EXPECT_EQ(dm.Servidor()->BuscaNroCampanha(tipo), 0);
    EXPECT_TRUE(tipo.isEmpty());

    EXPECT_FALSE(dm.UtilizaIntegracaoCentralTelefonica());
    EXPECT_FALSE(dm.MostrarCampanhas());
    // Clears the branch's row first, so that the insert leaves exactly one. Both questions were
    // answered with false just before, so the new answers show that the settings are read again on
    // each call.
    Executa("delete from CAC_PARAMETRO where EMPRESA = 1 and REVENDA = 1");
    Executa(
        "insert into CAC_PARAMETRO (EMPRESA, REVENDA, INTEGRACAO_CENTRAL_TELEFONICA, MOSTRAR_CAMPANHAS) "
        "values (1, 1, 'S', 'S')");
    EXPECT_TRUE(dm.UtilizaIntegracaoCentralTelefonica());
    EXPECT_TRUE(dm.MostrarCampanhas());
}

// Only the newest phone contact of the number is closed; a workshop contact of the same number
// and other area codes are left alone, and the follow-up continues the contact's numbering.
TEST_F(LigacaoGeral, ClosesTheNewestPhoneContactOfTheNumberWithAFollowUp) {
    TdmGeral& dm = CriaConectado();
    // Contacts 10 and 11 match and 11 is the newer. The others each differ in one thing: 12 in the
    // area code, 13 in the origin and 14 in the customer.
    ContatoTelefone(10, 11);
    ContatoTelefone(11, 11);
    ContatoTelefone(12, 21);
    ContatoTelefone(13, 11, "O");
    ContatoTelefone(14, 11, "T", 301);
    // Gives contact 11 a follow-up number 4, so the one written by the call has to be 5.
    Executa("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA) values (1, 1, 11, 4)");
    dm.SetAtendeLigacao(true);

    dm.FechaContatoLigacaoTel(1, 1, 300, 250, 11, 987654321, "O");

    // Closing the contact also ends the state of being in a call.
    EXPECT_FALSE(dm.AtendeLigacao());
    EXPECT_EQ(Fechados(), QStringList{"11"});
    EXPECT_EQ(Providencias(),
              (QStringList{"11|4|||||||", "11|5|7|6|F|R|Aberto contato nro. 250 na oficina.|P|7"}));
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());

    // Without an area code the number matches in any of them: the newest is now the one in 21.
    dm.FechaContatoLigacaoTel(1, 1, 300, 251, 0, 987654321, "P");
    EXPECT_EQ(Fechados(), (QStringList{"11", "12"}));

    // No phone contact of that number: nothing is written.
    dm.FechaContatoLigacaoTel(1, 1, 300, 252, 11, 912345678, "V");
    EXPECT_EQ(Fechados(), (QStringList{"11", "12"}));
}

TEST_F(LigacaoGeral, TheFollowUpTextFollowsTheFirstLetterOfTheOrigin) {
    TdmGeral& dm = CriaConectado();
    // "Vx" shows that only the first letter counts. "E" and the empty origin still close the
    // contact and write a follow-up, but with no text.
    const struct {
        const char* origem;
        const char* texto;
    } casos[] = {{"O", "Aberto contato nro. 40 na oficina."},
                 {"P", "Aberto contato nro. 40 em peças."},
                 {"Vx", "Aberto contato nro. 40 em veículos."},
                 {"E", ""},
                 {"", ""}};
    int contato = 20;
    for (const auto& caso : casos) {
        // Each case needs an open contact of its own, since the call closes the one it finds. The
        // numbers run from 21 to 25.
        ContatoTelefone(++contato, 11);
        dm.FechaContatoLigacaoTel(1, 1, 300, 40, 11, 987654321, QString::fromUtf8(caso.origem));
        auto cursor = banco.Connection().OpenCursor(
            QStringLiteral("select DES_PROVIDENCIA from CAC_PROVIDENCIA where CONTATO = %1").arg(contato));
        ASSERT_TRUE(cursor->Next()) << caso.origem;
        EXPECT_EQ(cursor->Value(0).toString(), QString::fromUtf8(caso.texto)) << caso.origem;
    }
}

// A follow-up that cannot be written leaves the phone contact open, alone or inside the caller's
// transaction, whose own work stays.
TEST_F(LigacaoGeral, AFailedFollowUpLeavesThePhoneContactOpen) {
    TdmGeral& dm = CriaConectado();
    ContatoTelefone(10, 11);
    // The follow-up is rejected by the database, so closing the contact has to be undone with it.
    Executa(
        "create trigger RECUSA_PROVIDENCIA before insert on CAC_PROVIDENCIA begin select "
        "raise(abort, 'recusada'); end");

    EXPECT_ANY_THROW(dm.FechaContatoLigacaoTel(1, 1, 300, 250, 11, 987654321, "O"));
    EXPECT_TRUE(Fechados().isEmpty());
    // Without a transaction of the caller, the method must end the one it opened even when it
    // fails.
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());

    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // Here the caller owns the transaction. The failure may undo only the method's own changes:
    // the transaction must stay open, and the customer inserted before must survive the commit.
    conexao.StartTransaction();
    conexao.Execute(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (300, 'DA LIGACAO')"));
    EXPECT_ANY_THROW(dm.FechaContatoLigacaoTel(1, 1, 300, 250, 11, 987654321, "O"));
    ASSERT_TRUE(conexao.InTransaction());
    conexao.Commit();
    EXPECT_TRUE(Fechados().isEmpty());
    EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE where CLIENTE = 300"), 1);
}

// Two of the seven services qualify for seller 4 and origin "O": 12 and 13. Contact 14 has a
// service order, 15 is in situation 2, 16 has another origin and 17 another seller. Contact 18 is
// valid until 14 March, the processing date itself, and is left out, while those valid until the
// 10th and the 13th are listed.
TEST_F(LigacaoGeral, OpenServicesOfASellerAsAList) {
    TdmGeral& dm = CriaConectado();
    // contact, origin, situation, seller, customer, validity day of March
    const struct {
        int contato;
        const char* origem;
        int situacao, vendedor, cliente, dia;
    } atendimentos[] = {{12, "O", 0, 4, 300, 10}, {13, "O", 1, 4, 301, 13}, {14, "O", 1, 4, 300, 10},
                        {15, "O", 2, 4, 300, 10}, {16, "P", 0, 4, 300, 10}, {17, "O", 0, 5, 300, 10},
                        {18, "O", 0, 4, 300, 14}};
    int atendimento = 0;
    for (const auto& a : atendimentos) {
        Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, ORIGEM, "
                               "SITUACAO, VENDEDOR, CLIENTE_EMISSAO_NF, DTA_VALIDADE) values (1, 1, %1, %2, "
                               "'%3', %4, %5, %6, TO_DATE('%7/03/2026', 'DD/MM/YYYY'))")
                    .arg(++atendimento)
                    .arg(a.contato)
                    .arg(QLatin1String(a.origem))
                    .arg(a.situacao)
                    .arg(a.vendedor)
                    .arg(a.cliente)
                    .arg(a.dia, 2, 10, QLatin1Char('0')));
    }
    // A service order on contact 14 means its service has gone ahead, so it no longer counts as
    // open.
    Executa("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 1, 900, 14)");

    QString contatos;
    // A customer of 0 means no filter by customer. The contacts come back as one text, separated
    // by a comma and a space.
    EXPECT_TRUE(dm.PossuiAtendimentoAberto(1, 1, 4, "O", contatos, 0));
    EXPECT_EQ(contatos, QStringLiteral("12, 13"));

    // Emptied before each further call, so the text checked below can only come from that call.
    contatos.clear();
    EXPECT_TRUE(dm.PossuiAtendimentoAberto(1, 1, 4, "O", contatos, 301));
    EXPECT_EQ(contatos, QStringLiteral("13"));

    contatos.clear();
    // Seller 6 has no services, so the answer is false and the text stays empty.
    EXPECT_FALSE(dm.PossuiAtendimentoAberto(1, 1, 6, "O", contatos, 0));
    EXPECT_TRUE(contatos.isEmpty());
}

}  // namespace
