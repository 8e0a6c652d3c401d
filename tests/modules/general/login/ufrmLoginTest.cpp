/*
 * Runs the whole login against a demo database and checks the context it fills in Aplicacao, the
 * rows it leaves in GER_USUARIO and GER_SESSAO_USUARIO, and where a refusal is told. Tests enter
 * through LoginAutomatico for a login from the switches, or through login->LogaUsuario for the
 * dialog, bare parameters and the token. They prepare rows with Executa, log in, then read the
 * tables with Valor, the boxes in dialogos or the text of LogQuelta. Aplicacao keeps its values
 * between two logins of one test, so some tests clear LoginUsuario in between.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "SessaoDemo.h"
#include "modules/general/session/ufrmMntSenha.h"
#include "support/LoopbackHttpServer.h"

using LoginTest = SessaoDemo;

TEST_F(LoginTest, SwitchesLogTheDemoUserInAndFillTheContext) {
    ASSERT_TRUE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    EXPECT_EQ(Aplicacao->LoginUsuario, QStringLiteral("DEMO"));
    EXPECT_EQ(Aplicacao->Usuario, 1);
    EXPECT_EQ(Aplicacao->Empresa, 1);
    EXPECT_EQ(Aplicacao->Revenda, 1);
    EXPECT_EQ(Aplicacao->CNPJ, QStringLiteral("41552908000276"));
    EXPECT_EQ(Aplicacao->sPbSenhaUsuario, QStringLiteral("QUELTA2026"));
    EXPECT_TRUE(Aplicacao->JaLogou);
    // A login leaves exactly one session row. The context now holds the password as typed, and the
    // check after this one makes sure that the log does not.
    EXPECT_EQ(Valor("select count(*) from GER_SESSAO_USUARIO where USUARIO = 1"), QStringLiteral("1"));
    EXPECT_FALSE(LogQuelta().contains(QStringLiteral("QUELTA2026")));
}

TEST_F(LoginTest, CriterionZeroComparesThePasswordWithoutCase) {
    // Nothing is changed before this login, so it runs under the demo branch's own criterion. The
    // next test sets the criterion to 1, and the same lower-case password is refused.
    EXPECT_TRUE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("quelta2026")));
}

TEST_F(LoginTest, CriterionOneComparesThePasswordAsTyped) {
    Executa("update GER_REVENDA set CRITERIO_SEGURANCA_SENHA = 1");
    EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("quelta2026")));
    EXPECT_TRUE(LogQuelta().contains(QStringLiteral("Usuário ou senha inválida.")));
}

TEST_F(LoginTest, AutomaticRefusalsGoToTheLogFileAndEndTheLogin) {
    struct Caso {
        const char* nome;
        const char* preparo;
        const char* senha;
        const char* texto;
    };
    // A null preparo means the demo rows stay as they are. The unknown user is made by renaming
    // the demo row, so DEMO is no longer found; the answer is the same text as for a wrong
    // password.
    const Caso casos[] = {
        {"wrong password", nullptr, "ERRADA", "Usuário ou senha inválida."},
        {"unknown user", "update GER_USUARIO set LOGIN = 'OUTRO'", "QUELTA2026",
         "Usuário ou senha inválida."},
        {"inactive", "update GER_USUARIO set ATIVO = 'N'", "QUELTA2026",
         "Usuário inativo não permite Login."},
        {"blocked", "update GER_USUARIO set BLOQUEADO = 'S'", "QUELTA2026",
         "Usuário bloqueado não permite Login."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The first two cases expect the same text, so a log left over from one would let the
        // other pass without writing anything.
        QFile::remove(banco.Folder() + QStringLiteral("/logquelta.txt"));
        if (caso.preparo) {
            Executa(QString::fromUtf8(caso.preparo));
        }
        EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QString::fromUtf8(caso.senha)));
        EXPECT_TRUE(login->bPbEncerra);
        EXPECT_TRUE(LogQuelta().contains(QString::fromUtf8(caso.texto))) << LogQuelta().toStdString();
        EXPECT_FALSE(LogQuelta().contains(QString::fromUtf8(caso.senha)) &&
                     QString::fromUtf8(caso.senha) != QLatin1String("QUELTA2026"));
        // Undoes whatever the case prepared. With LOGIN left as OUTRO, for instance, the inactive
        // case would be refused as an unknown user.
        Executa("update GER_USUARIO set LOGIN = 'DEMO', ATIVO = 'S', BLOQUEADO = 'N'");
    }
}

TEST_F(LoginTest, SingleSessionRefusesASessionRefreshedWithinSixMinutes) {
    Executa("update GER_USUARIO set UTILIZAR_SESSAO_UNICA = 'S', IP = '10.0.0.9'");
    // The session row carries the file name of the running test program, so it stands for another
    // copy of this same application.
    const QString programa = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    Executa(
        QStringLiteral("insert into GER_SESSAO_USUARIO (ID, USUARIO, DTA_VALIDADE, NOME_APLICATIVO) values "
                       "(7, 1, SYSDATE + 25/1440, '%1')")
            .arg(programa));
    // A session is valid for 30 minutes from its last refresh, so 25 minutes left means it was
    // refreshed 5 minutes ago. That is within the six minutes, and the login is refused.
    EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    const TShownDialog aviso = dialogos.Last();
    EXPECT_EQ(aviso.Message.Text,
              QStringLiteral("Usuário [DEMO] já está logado no sistema. Estação [10.0.0.9]. "
                             "Não é permitido abrir nova sessão."));

    // With 20 minutes left the last refresh was 10 minutes ago, beyond the six, so the same row no
    // longer stops the login.
    Executa("update GER_SESSAO_USUARIO set DTA_VALIDADE = SYSDATE + 20/1440");
    EXPECT_TRUE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
}

// A copy that died leaves its session row valid for half an hour: a start of the same user on the
// same station takes it over, unless a copy that still runs there holds it.
TEST_F(LoginTest, SingleSessionTakesOverASessionOfThisStationWhoseCopyNoLongerRuns) {
    Executa("update GER_USUARIO set UTILIZAR_SESSAO_UNICA = 'S', IP = '10.0.0.5'");
    const QString programa = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    Executa(
        QStringLiteral("insert into GER_SESSAO_USUARIO (ID, USUARIO, DTA_VALIDADE, NOME_APLICATIVO) values "
                       "(7, 1, SYSDATE + 25/1440, '%1')")
            .arg(programa));
    // Plays the copy that still runs by holding an exclusive lock on the station's session file
    // for user 1. An flock lock belongs to the open file, not to the process, so it also stands in
    // the way of the login in this same process when that opens the file for itself.
    const int viva = ::open(QFile::encodeName(TfrmLogin::ArquivoSessaoNaEstacao(1)).constData(),
                            O_RDWR | O_CREAT, 0600);
    ASSERT_GE(viva, 0);
    // LOCK_NB makes the test fail at once, instead of hanging, if something else already holds the
    // lock.
    ASSERT_EQ(::flock(viva, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Usuário [DEMO] já está logado no sistema. Estação [10.0.0.5]. "
                             "Não é permitido abrir nova sessão."));

    ::close(viva);
    // Closing the descriptor drops the lock, as the end of a process would, but leaves the file on
    // disk: it is the lock that counts, not the file. The login removes the dead copy's row 7 and
    // leaves one row of its own.
    EXPECT_TRUE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    EXPECT_EQ(Valor("select count(*) from GER_SESSAO_USUARIO where ID = 7"), QStringLiteral("0"));
    EXPECT_EQ(Valor("select count(*) from GER_SESSAO_USUARIO where USUARIO = 1"), QStringLiteral("1"));
}

TEST_F(LoginTest, AnotherStationIsOnlyWarnedAndNeverUnderAProcess) {
    Executa("update GER_USUARIO set IP = '10.0.0.9'");
    // Without the single-session setting, a user marked at another station still gets in and the
    // log carries the warning.
    EXPECT_TRUE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    EXPECT_TRUE(LogQuelta().contains(
        QStringLiteral("Usuário [DEMO] já está logado no sistema. Estação [10.0.0.9].")));

    // The first login's warning has to go from the log, or the last check would find it. Clearing
    // LoginUsuario lets the second login start without a previous user, and with this special
    // address in Aplicacao->IP it gives no warning.
    QFile::remove(banco.Folder() + QStringLiteral("/logquelta.txt"));
    Aplicacao->IP = QStringLiteral("999.999.999.999");
    Aplicacao->LoginUsuario.clear();
    EXPECT_TRUE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    EXPECT_FALSE(LogQuelta().contains(QStringLiteral("já está logado")));
}

TEST_F(LoginTest, DialogLoginTakesTheTypedUserAndPassword) {
    // LogaUsuario blocks in the dialog's own event loop, so the typing is queued beforehand and
    // runs as soon as that loop turns. The empty arguments give the login no user or password,
    // which is what brings up the dialog.
    QTimer::singleShot(0, login.get(), [this] {
        login->edtUsuario->setText(QStringLiteral("DEMO"));
        login->edtSenha->setText(QStringLiteral("QUELTA2026"));
        login->btnOk->click();
    });
    EXPECT_TRUE(login->LogaUsuario(QString(), QString(), QString(), QString(), QString(), QString()));
    EXPECT_EQ(Aplicacao->LoginUsuario, QStringLiteral("DEMO"));
}

TEST_F(LoginTest, DialogStaysOpenAfterAWrongPasswordAndCancelEndsTheLogin) {
    QTimer::singleShot(0, login.get(), [this] {
        login->edtUsuario->setText(QStringLiteral("DEMO"));
        login->edtSenha->setText(QStringLiteral("ERRADA"));
        login->btnOk->click();
        // The click returns after the refusal has been shown and answered, so the dialog must
        // still be open here. Without the cancel that follows, LogaUsuario would go on waiting.
        EXPECT_TRUE(login->isVisible());
        login->btnCancelar->click();
    });
    EXPECT_FALSE(login->LogaUsuario(QString(), QString(), QString(), QString(), QString(), QString()));
    // The refusal is looked up as the first box shown, so it must come before any other box.
    EXPECT_EQ(dialogos.Shown().front().Message.Text, QStringLiteral("Usuário ou senha inválida."));
    EXPECT_TRUE(Aplicacao->LoginUsuario.isEmpty());
}

// A start without a screen and without user and password must not wait on a dialog nobody sees.
TEST_F(LoginTest, HeadlessStartWithoutCredentialsEndsTheLoginInsteadOfWaiting) {
    Dialogs().SetMode(TDialogMode::Headless);
    bool esperou = false;
    // A watchdog: should the dialog open after all, it is closed after half a second and noted in
    // esperou, so the test fails instead of hanging. When the login returns at once, as it should,
    // esperou stays false.
    QTimer::singleShot(500, login.get(), [this, &esperou] {
        if (login->isVisible()) {
            esperou = true;
            login->reject();
        }
    });
    EXPECT_FALSE(login->LogaUsuario(QString(), QString(), QString(), QString(), QString(), QString()));
    EXPECT_FALSE(esperou);
    EXPECT_TRUE(login->bPbEncerra);
    EXPECT_TRUE(LogQuelta().contains(QStringLiteral("Login sem usuário e senha informados")));
    EXPECT_TRUE(Aplicacao->LoginUsuario.isEmpty());
}

TEST_F(LoginTest, TwoBareParametersAreUserAndPassword) {
    // The arguments of LogaUsuario stay empty, so user and password can come from this list alone,
    // the user first.
    login->ParametrosLinha = {QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")};
    EXPECT_TRUE(login->LogaUsuario(QString(), QString(), QString(), QString(), QString(), QString()));
    EXPECT_EQ(Aplicacao->LoginUsuario, QStringLiteral("DEMO"));
}

TEST_F(LoginTest, UnconvertedDatabaseEndsTheProgramBeforeAnyUserCheck) {
    bool terminou = false;
    // TerminaAplicacao is a replaceable function shared by the program. The test swaps in one that
    // sets a flag, so that the test run itself is not ended, and puts the old one back before it
    // checks anything.
    auto anterior = TerminaAplicacao;
    TerminaAplicacao = [&terminou] { terminou = true; };
    Executa("update GER_DBVERSAO set ATUALIZADO = 'N'");
    // NINGUEM does not exist. Had the user been checked first, the log would hold the refusal for
    // a wrong user or password; the empty log below proves that the database version is looked at
    // earlier.
    EXPECT_FALSE(LoginAutomatico(QStringLiteral("NINGUEM"), QStringLiteral("X")));
    TerminaAplicacao = anterior;
    EXPECT_TRUE(terminou);
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
        QStringLiteral("Para continuar, é necessário rodar o conversor de encerramento mensal.")));
    EXPECT_TRUE(LogQuelta().isEmpty());
}

TEST_F(LoginTest, StockCountBlocksEveryUserButUserZero) {
    Executa(
        "insert into GER_USUARIO (USUARIO, LOGIN, NOME, ATIVO, BLOQUEADO) values (2, 'CONTADOR', 'Conta "
        "Estoque', "
        "'S', 'N')");
    // User 2 holds a session marked as counting the stock in company 1, branch 1, where DEMO logs
    // in as user 1. The message names the counting user by NOME, not by LOGIN.
    Executa(
        "insert into GER_SESSAO_USUARIO (ID, USUARIO, EMPRESA, REVENDA, ACERTA_ESTOQUE) values (9, 2, 1, 1, "
        "'S')");
    EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral(
                  "O usuário Conta Estoque está executando o processo de Apuração de quantidades e saldos "
                  "do estoque, para todo o estoque. Login cancelado."));
}

// A first access stops the login at the password change: a person at the screen (a login from the
// switches too) gets the form; a run without one ends with the reason in the log.
TEST_F(LoginTest, FirstAccessPasswordChangeShowsTheFormOrEndsARunWithoutAPerson) {
    // The branch setting and the user's own flag are both set to ask for the change at first
    // access.
    Executa("update GER_REVENDA set TROCA_SENHA_USR_NOVO = 'S'");
    Executa("update GER_USUARIO set ALTERA_SENHA_PRIMEIRO_ACESSO = 'S'");
    QString formulario;
    // The form is created inside the login, so the test has no pointer to it and searches the
    // top-level windows from a queued call. Rejecting it ends the form's wait, and the login then
    // returns false.
    QTimer::singleShot(0, qApp, [&formulario] {
        for (QWidget* janela : QApplication::topLevelWidgets()) {
            if (auto* troca = qobject_cast<TfrmMntSenha*>(janela); troca && troca->isVisible()) {
                formulario = troca->windowTitle();
                troca->reject();
            }
        }
    });
    EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    EXPECT_FALSE(formulario.isEmpty());
    EXPECT_FALSE(LogQuelta().contains(QStringLiteral("precisa alterar a senha")));

    // The second run repeats the login without a screen. The queued call has already been used up,
    // so a form opened now would find nobody to close it.
    Aplicacao->LoginUsuario.clear();
    Dialogs().SetMode(TDialogMode::Headless);
    EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("QUELTA2026")));
    EXPECT_TRUE(LogQuelta().contains(QStringLiteral("precisa alterar a senha")));
}

// The token is accepted only when the service confirms it for the typed login.
TEST_F(LoginTest, TokenLoginIsValidatedForTheTypedLogin) {
    LoopbackHttpServer servidor;
    std::string corpoRecebido;
    // Answers true when both the login and the token match, and false otherwise, as plain text.
    // The handler runs on a server thread; the test reads corpoRecebido after LogaUsuario has
    // returned.
    servidor.Server().Post("/api/Geral/Cadastros/Usuarios/ValidarToken",
                           [&corpoRecebido](const httplib::Request& pedido, httplib::Response& resposta) {
                               corpoRecebido = pedido.body;
                               const bool confere =
                                   pedido.body.find("\"Login\": \"DEMO\"") != std::string::npos &&
                                   pedido.body.find("\"Token\": \"tok-1\"") != std::string::npos;
                               resposta.set_content(confere ? "true" : "false", "text/plain");
                           });
    servidor.Start();
    // The setting ends in /api and the login adds the rest of the path, so together they must give
    // the address registered above.
    Executa(QStringLiteral("update GER_REVENDA set URL_VORN_DMS = '%1/api'").arg(servidor.BaseUrl()));
    Aplicacao->ELoginAutomatico = true;
    EXPECT_TRUE(login->LogaUsuario(QStringLiteral("DEMO"), QString(), QString(), QString(), QString(),
                                   QStringLiteral("tok-1")));
    // The body is compared to the letter, spaces and order of the fields included. No password is
    // passed to LogaUsuario, yet the context must end up with the demo user's.
    EXPECT_EQ(corpoRecebido, "{ \"Token\": \"tok-1\", \"Login\": \"DEMO\" }");
    EXPECT_EQ(Aplicacao->sPbSenhaUsuario, QStringLiteral("QUELTA2026"));

    Aplicacao->LoginUsuario.clear();
    QFile::remove(banco.Folder() + QStringLiteral("/logquelta.txt"));
    // The login is the same but the token differs, so the service answers false and the refusal
    // goes to the log, which was removed just before.
    EXPECT_FALSE(login->LogaUsuario(QStringLiteral("DEMO"), QString(), QString(), QString(), QString(),
                                    QStringLiteral("tok-de-outro")));
    EXPECT_TRUE(
        LogQuelta().contains(QStringLiteral("Token inválido, verifique se login VornDMS(web) está ativo!")));
}

namespace {

// The run without a person: boxes go to the log in the program's folder and are never opened.
class LoginSemUsuario : public SessaoDemo {
protected:
    void SetUp() override {
        SessaoDemo::SetUp();
        Dialogs().SetMode(TDialogMode::Headless);
        Dialogs().SetHeadlessLogFile(banco.Folder() + QStringLiteral("/logeis.txt"));
    }
    void TearDown() override {
        // Dialogs() is shared by the whole test program, so the path is taken back; otherwise
        // later boxes would be logged to the folder of a test that is over.
        Dialogs().SetHeadlessLogFile(QString());
        SessaoDemo::TearDown();
    }
    // Gives an empty text when the file does not exist, so a check for a missing message fails in
    // the ordinary way.
    QString LogEis() const {
        QFile arquivo(banco.Folder() + QStringLiteral("/logeis.txt"));
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    }
};

}  // namespace

TEST_F(LoginSemUsuario, QuestionsTakeTheAnswerThatChangesNothing) {
    // User 0 while another user counts the stock: nobody confirms, so the login does not go on.
    Executa("update GER_USUARIO set USUARIO = 0 where USUARIO = 1");
    // The user's link to the branch has to follow the new number 0, or the login could stop for
    // want of a branch before it gets to the question.
    Executa("update GER_USUARIO_REVENDA set USUARIO = 0 where USUARIO = 1");
    Executa("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (5, 'ANA', 'Ana')");
    Executa(
        "insert into GER_SESSAO_USUARIO (ID, USUARIO, EMPRESA, REVENDA, ACERTA_ESTOQUE) values (9, 5, 1, 1, "
        "'S')");
    EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QString::fromLatin1(kSenha)));
    EXPECT_TRUE(
        LogEis().contains(QStringLiteral("O usuário Ana está executando o processo de Apuração de "
                                         "quantidades e saldos do estoque, para todo o estoque. "
                                         "Fazer login? -> Não")))
        << LogEis().toStdString();
    EXPECT_TRUE(Aplicacao->LoginUsuario.isEmpty());

    // An expired password is not changed now: the log says so and the login stops.
    Executa("delete from GER_SESSAO_USUARIO");
    // The last change was 40 days ago and passwords last 30, so this one has expired. The session
    // rows were deleted first, so that the stock count does not stop the login before the password
    // is looked at.
    Executa(
        "update GER_REVENDA set TROCA_SENHA_PERIODICA = 'S', QTDE_DIAS_TROCA_SENHA = 30, "
        "QTDE_DIAS_AVISA_TROCA = 5");
    Executa("update GER_USUARIO set DTA_ULT_TROCA_SENHA = SYSDATE - 40");
    Aplicacao->ELoginAutomatico = false;
    login->ParametrosLinha = {QStringLiteral("DEMO"), QString::fromLatin1(kSenha)};
    EXPECT_FALSE(login->LogaUsuario(QString(), QString(), QString(), QString(), QString(), QString()));
    EXPECT_TRUE(LogEis().contains(QStringLiteral("Sua Senha expirou.\r\nDeseja alterá-la agora? -> Não")))
        << LogEis().toStdString();
}

TEST_F(LoginTest, LoginThatCannotRecordItselfFailsWithTheDatabasesMessage) {
    struct Caso {
        const char* nome;
        const char* gatilho;
    };
    // Three writes belong to a login, and each trigger makes one of them fail. The station mark
    // and the clearing of the previous user's station both update IP, so the condition on new.IP
    // tells them apart: a value for the mark, null for the clearing.
    const Caso casos[] = {
        {"session row",
         "create trigger FALHA before insert on GER_SESSAO_USUARIO begin select raise(abort, 'database or "
         "disk is full'); end"},
        {"station mark",
         "create trigger FALHA before update of IP on GER_USUARIO when new.IP is not null begin select "
         "raise(abort, 'database or disk is full'); end"},
        {"previous user's station",
         "create trigger FALHA before update of IP on GER_USUARIO when new.IP is null begin select "
         "raise(abort, 'database or disk is full'); end"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The three cases expect the same text, so the log must start out empty for each one.
        QFile::remove(banco.Folder() + QStringLiteral("/logquelta.txt"));
        // A login before in this process, whose station is cleared first.
        Aplicacao->LoginUsuario = QStringLiteral("DEMO");
        Aplicacao->Usuario = 1;
        Executa("update GER_USUARIO set IP = '10.0.0.5'");
        Executa(QString::fromUtf8(caso.gatilho));

        EXPECT_FALSE(LoginAutomatico(QStringLiteral("DEMO"), QString::fromLatin1(kSenha)));
        EXPECT_TRUE(login->bPbEncerra);
        EXPECT_FALSE(Aplicacao->JaLogou);
        EXPECT_TRUE(LogQuelta().contains(QStringLiteral("database or disk is full")))
            << LogQuelta().toStdString();
        Executa("drop trigger FALHA");
    }
}

TEST_F(LoginTest, RefusalThatCannotBeLoggedIsToldOnTheErrorOutput) {
    // The program's folder is a file: nothing can be written there.
    QFile arquivo(banco.Folder() + QStringLiteral("/programa"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    // A path below a plain file cannot be created, so writing the log fails whatever rights the
    // test runs with.
    Aplicacao->PastaExecutavel = arquivo.fileName();
    ::testing::internal::CaptureStderr();
    // The result is kept and checked later, so that the capture holds the output of the login
    // alone. The last check makes sure that the password tried is not part of it.
    const bool logado = LoginAutomatico(QStringLiteral("DEMO"), QStringLiteral("ERRADA"));
    const QString erro = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_FALSE(logado);
    EXPECT_TRUE(erro.contains(QStringLiteral("Usuário ou senha inválida."))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("ERRADA")));
}
