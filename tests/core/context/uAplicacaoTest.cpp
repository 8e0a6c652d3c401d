/*
 * Checks how the application context is built and then filled from small text files: the server
 * folder from quelta.ini, the settings from conexao.dat in that folder, and overrides from
 * memoria.txt and senhabd.dat in the update folder that conexao.dat names. The fixture gives each
 * test its own temporary folders and a context pointed at them, so a test writes its files first
 * and calls AbriArqIni or AbriArqDat after. Errors are looked for in a captured message or in a
 * log file, depending on whether a user is there to see them. The last tests cover the folder
 * dialog's own checks, the brand switch and the translated button texts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "core/context/LocalServidor.h"
#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Replaces the whole file, so a test can rewrite it in a loop with nothing left over from the
// round before. A failed ASSERT leaves only this helper; the calling test is marked as failed but
// goes on.
void EscreveArquivo(const QString& caminho, const QByteArray& conteudo) {
    QFile file(caminho);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(conteudo);
}

// A file that can't be opened reads as an empty string, so callers that expect text fail on the
// comparison instead of needing a check of their own.
QString LeArquivo(const QString& caminho) {
    QFile file(caminho);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A server folder and an update folder in a temporary directory, and a context that reads them.
class ContextoComPastas : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its temporary directory.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        QDir(temp.path()).mkdir(QStringLiteral("servidor"));
        QDir(temp.path()).mkdir(QStringLiteral("atualizacao"));
        QDir(temp.path()).mkdir(QStringLiteral("programa"));
        // The ini file and the log are looked for in this folder, which keeps both inside the
        // temporary directory.
        aplicacao.PastaExecutavel = Pasta("programa");
        aplicacao.LocalServidor = Pasta("servidor");
    }
    // The path has no separator at its end; tests that need one add it themselves.
    QString Pasta(const char* nome) const { return temp.path() + QLatin1Char('/') + QLatin1String(nome); }
    void Conexao(const QByteArray& texto) { EscreveArquivo(Pasta("servidor") + "/conexao.dat", texto); }

    QTemporaryDir temp;
    // Built together with the fixture, before the test body runs. A test that changes what the
    // constructor reads, such as an environment variable, therefore needs a context of its own.
    TAplicacao aplicacao;
};

// One file content and the check to run on the context after reading it; nome appears in the trace
// of a failure.
struct CasoConexao {
    const char* nome;
    QByteArray arquivo;
    std::function<void(const TAplicacao&)> confere;
};

TEST_F(ContextoComPastas, ConnectionFileCases) {
    // Some cases turn on exact limits. Four times ORACLE is 24 characters, and the first 20 end in
    // OR. MEMORIA accepts 70, while 5 and abc both fall back to 85. With two IDIOMA lines, 2 and
    // then es, the result is 1: the bad line does not leave the earlier 2 in place.
    const std::vector<CasoConexao> casos = {
        {"two database lines keep the first and list both",
         "[BANCODADOS]=ORACLE\n[DATABASE]=/srv/a.db\n[DATABASE]=/srv/b.db\n",
         [](const TAplicacao& a) {
             EXPECT_EQ(a.DataBase, "/srv/a.db");
             // The first line decides the database in use, but the list keeps both in file order.
             EXPECT_EQ(a.lstServers, QStringList({"/srv/a.db", "/srv/b.db"}));
         }},
        {"database kind cut to 20 characters", "[BANCODADOS]=ORACLEORACLEORACLEORACLE\n",
         [](const TAplicacao& a) { EXPECT_EQ(a.BancoDados, "ORACLEORACLEORACLEOR"); }},
        {"values are not trimmed", "[BANCODADOS]= ORACLE \n",
         [](const TAplicacao& a) { EXPECT_EQ(a.BancoDados, " ORACLE "); }},
        {"firebird user nao with a blank", "[USUARIOPADRAOFIREBIRD]=nao \n",
         [](const TAplicacao& a) { EXPECT_FALSE(a.UsuarioPadraoFirebird); }},
        {"firebird user beginning with NAO", "[USUARIOPADRAOFIREBIRD]=NAOSIM\n",
         [](const TAplicacao& a) { EXPECT_FALSE(a.UsuarioPadraoFirebird); }},
        {"firebird user N", "[USUARIOPADRAOFIREBIRD]=N\n",
         [](const TAplicacao& a) { EXPECT_TRUE(a.UsuarioPadraoFirebird); }},
        {"firebird user absent", "[BANCODADOS]=INTERBASE\n",
         [](const TAplicacao& a) { EXPECT_TRUE(a.UsuarioPadraoFirebird); }},
        {"memory 5 gives 85", "[MEMORIA]=5\n",
         [](const TAplicacao& a) { EXPECT_EQ(a.PctMaxMemoriaUsada, 85); }},
        {"memory letters give 85", "[MEMORIA]=abc\n",
         [](const TAplicacao& a) { EXPECT_EQ(a.PctMaxMemoriaUsada, 85); }},
        {"memory 70", "[MEMORIA]=70\n", [](const TAplicacao& a) { EXPECT_EQ(a.PctMaxMemoriaUsada, 70); }},
        {"azure address before the authentication line blocks it",
         "[URL_AZURE]=https://azure.invalid\n[AutenticaVornDMS]=True\n[URL_API_VORN]=https://api.invalid\n",
         [](const TAplicacao& a) {
             // The order of the lines matters: once the Azure address has been read, a later True
             // no longer switches this on, and the API address after it stays empty as well.
             EXPECT_FALSE(a.AutenticaVornDMS);
             EXPECT_EQ(a.URL_API_VORN, "");
         }},
        {"authentication line before the azure address",
         "[AutenticaVornDMS]=True\n[URL_AZURE]=https://azure.invalid\n",
         [](const TAplicacao& a) {
             // The same two keys the other way round both take effect.
             EXPECT_TRUE(a.AutenticaVornDMS);
             EXPECT_EQ(a.URLAzure, "https://azure.invalid");
         }},
        {"authentication needs exactly True", "[AutenticaVornDMS]=true\n",
         [](const TAplicacao& a) { EXPECT_FALSE(a.AutenticaVornDMS); }},
        {"comment lines change nothing", "//[BANCODADOS]=SQLSERVER\n//[DATABASE]=x\n//[MEMORIA]=50\n",
         [](const TAplicacao& a) {
             EXPECT_EQ(a.BancoDados, "");
             EXPECT_EQ(a.DataBase, "");
             EXPECT_TRUE(a.lstServers.isEmpty());
             // The commented-out 50 would be a valid percentage, so 85 shows that the line was
             // skipped and not merely rejected.
             EXPECT_EQ(a.PctMaxMemoriaUsada, 85);
         }},
        {"port is 211 after a read", "[DATABASE]=x\n",
         [](const TAplicacao& a) { EXPECT_EQ(a.Porta, "211"); }},
        {"update folder and script folder apart",
         "[DIRATUALIZACAOSCRIPT]=/srv/scripts\n[DIRATUALIZACAO]=/srv/nao-existe\n",
         [](const TAplicacao& a) {
             // The folder is kept as written although it doesn't exist, and each key fills its own
             // field even though one key begins with the other's name.
             EXPECT_EQ(a.DirAtualizacao, "/srv/nao-existe");
             EXPECT_EQ(a.DirAtualizacaoScript, "/srv/scripts");
         }},
        {"lock time not a number gives -1", "[TEMPO_LOCK]=x\n",
         [](const TAplicacao& a) { EXPECT_EQ(a.TempoLock, -1); }},
        {"lock time", "[TEMPO_LOCK]=30\n", [](const TAplicacao& a) { EXPECT_EQ(a.TempoLock, 30); }},
        {"language trimmed; not a number keeps 1", "[IDIOMA]= 2 \n[IDIOMA]=es\n",
         [](const TAplicacao& a) { EXPECT_EQ(a.Idioma, 1); }},
        {"language", "[IDIOMA]= 2 \n", [](const TAplicacao& a) { EXPECT_EQ(a.Idioma, 2); }},
        {"switches S and other", "[MONITORSQL]= S\n[ABRIR_MENUSWEB_NODESKTOP]=N\n",
         [](const TAplicacao& a) {
             EXPECT_TRUE(a.MonitorSQLNaAbertura);
             EXPECT_FALSE(a.AbrirMenusWebNoDesktop);
         }},
        {"line without = takes its value from the first character", "[EDITOR]\n",
         [](const TAplicacao& a) { EXPECT_EQ(a.EditorPadrao, "[EDITOR]"); }},
        {"windows line ends", "[BANCODADOS]=SQLSERVER\r\n[DATABASE]=srv:quelta\r\n",
         [](const TAplicacao& a) {
             EXPECT_EQ(a.BancoDados, "SQLSERVER");
             // The carriage return must not stay at the end of a value, where it would spoil
             // comparisons and paths. The colon inside the value is kept.
             EXPECT_EQ(a.DataBase, "srv:quelta");
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new context for each case, so that a value set by one file can't satisfy the check of
        // the next.
        TAplicacao contexto;
        contexto.LocalServidor = Pasta("servidor");
        Conexao(caso.arquivo);
        ASSERT_TRUE(contexto.AbriArqDat());
        caso.confere(contexto);
    }
}

// A path longer than its field would be cut into one that does not exist: it is refused whole, with
// the width named; one that fits exactly is kept.
TEST_F(ContextoComPastas, PathsLongerThanTheirFieldAreRefusedNotCut) {
    // One slash and 99 letters make exactly 100 characters, the longest path that fits; x.db adds
    // four and gives the 104 named in the message.
    const QString cabe = QStringLiteral("/") + QString(99, QLatin1Char('p'));
    const QString longo = cabe + QStringLiteral("x.db");
    for (const char* chave :
         {"[DATABASE]", "[ESPELHADO]", "[DESENVOLVIMENTO]", "[DIRATUALIZACAO]", "[DIRATUALIZACAOSCRIPT]"}) {
        SCOPED_TRACE(chave);
        TAplicacao contexto;
        contexto.LocalServidor = Pasta("servidor");
        Conexao(QByteArray(chave) + "=" + longo.toUtf8() + "\n");
        try {
            contexto.AbriArqDat();
            // Doesn't end the test, so the remaining keys are still tried after one of them fails.
            ADD_FAILURE() << "a path of 104 characters was read";
        } catch (const Exception& erro) {
            EXPECT_TRUE(erro.Message().contains(QLatin1String(chave))) << erro.Message().toStdString();
            EXPECT_TRUE(erro.Message().contains(QStringLiteral("tem 104 caracteres; o campo guarda até 100")))
                << erro.Message().toStdString();
        }
    }
    // The other side of the limit: at exactly 100 characters the path must come back complete.
    TAplicacao contexto;
    contexto.LocalServidor = Pasta("servidor");
    Conexao("[DATABASE]=" + cabe.toUtf8() + "\n");
    ASSERT_TRUE(contexto.AbriArqDat());
    EXPECT_EQ(contexto.DataBase, cabe);
}

TEST_F(ContextoComPastas, ConstructionDefaults) {
    // Compared with the lookup and not with a fixed text, because the environment can supply this
    // value.
    EXPECT_EQ(aplicacao.SenhadoBanco, ValorSegredo(TSegredoPadrao::SenhaInicialBanco));
    EXPECT_EQ(aplicacao.UsuarioOracle, "QOR");
    EXPECT_EQ(aplicacao.TempoLock, -1);
    EXPECT_EQ(aplicacao.PctMaxMemoriaUsada, 85);
    EXPECT_EQ(aplicacao.VersaoBD, "5.17");
    EXPECT_EQ(aplicacao.CaixaUsuarioRevenda, -1);
    EXPECT_EQ(aplicacao.DataProcessamento, Date());
    const QList<qint64> menus = {10000, 19000, 980000, 982000, 983000, 984000, 990000, 999000};
    // The sizes must agree before the loop reads both lists by index.
    ASSERT_EQ(aplicacao.LstMenuSempreVisivel.Count(), menus.size());
    for (int i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(aplicacao.LstMenuSempreVisivel.GetInts(i), menus[i]);
    }
    EXPECT_EQ(aplicacao.MarcaHyundai, QStringList({"HYU", "HYUN", "HYD", "HMB"}));
    EXPECT_EQ(aplicacao.PosicaoForm(), 20);
}

TEST_F(ContextoComPastas, InitialPasswordComesFromTheEnvironment) {
    const QByteArray variavel = VariavelSegredo(TSegredoPadrao::SenhaInicialBanco).toLatin1();
    qputenv(variavel.constData(), "outra-senha");
    const TAplicacao contexto;
    // Removed before the check, so later tests don't inherit it. The context still holds the value
    // because it was taken during construction.
    qunsetenv(variavel.constData());
    EXPECT_EQ(contexto.SenhadoBanco, "outra-senha");
}

TEST_F(ContextoComPastas, MemoryFileOfTheUpdateFolderOverridesTheConnectionFile) {
    // The update folder may be written with no separator, a slash or a backslash at its end. All
    // three must lead to the same file, even where a backslash is an ordinary character in file
    // names.
    for (const QString& sufixo : {QString(), QStringLiteral("/"), QStringLiteral("\\")}) {
        SCOPED_TRACE(sufixo.toStdString());
        TAplicacao contexto;
        contexto.LocalServidor = Pasta("servidor");
        Conexao("[MEMORIA]=70\n[DIRATUALIZACAO]=" + (Pasta("atualizacao") + sufixo).toUtf8() + "\n");
        // Both files give a valid percentage, 70 and 60, so the result tells which one won. The
        // second line must not disturb the first.
        EscreveArquivo(Pasta("atualizacao") + "/memoria.txt", "[MEMORIA]=60\nsegunda linha\n");
        ASSERT_TRUE(contexto.AbriArqDat());
        EXPECT_EQ(contexto.PctMaxMemoriaUsada, 60);
    }
}

TEST_F(ContextoComPastas, PasswordFileOfTheUpdateFolderReplacesTheInitialPassword) {
    // The key folder is set before Cript runs and stays the same for the reads below, since the
    // text must be decrypted with the key that encrypted it.
    DefineDiretorioChave(Pasta("servidor"));
    // Written once for all three rounds; only conexao.dat changes between them. The line after the
    // password must not become part of it.
    EscreveArquivo(Pasta("atualizacao") + "/senhabd.dat", (Cript("senha do banco") + "\nsegunda\n").toUtf8());
    for (const QString& sufixo : {QString(), QStringLiteral("/"), QStringLiteral("\\")}) {
        SCOPED_TRACE(sufixo.toStdString());
        TAplicacao contexto;
        contexto.LocalServidor = Pasta("servidor");
        Conexao("[DIRATUALIZACAO]=" + (Pasta("atualizacao") + sufixo).toUtf8() + "\n");
        ASSERT_TRUE(contexto.AbriArqDat());
        EXPECT_EQ(contexto.SenhadoBanco, "senha do banco");
    }
}

TEST_F(ContextoComPastas, WithoutPasswordFileTheInitialPasswordStays) {
    // The update folder exists but holds no senhabd.dat, which is a normal case: the read still
    // succeeds.
    Conexao("[DIRATUALIZACAO]=" + Pasta("atualizacao").toUtf8() + "\n");
    ASSERT_TRUE(aplicacao.AbriArqDat());
    EXPECT_EQ(aplicacao.SenhadoBanco, ValorSegredo(TSegredoPadrao::SenhaInicialBanco));
}

TEST_F(ContextoComPastas, MemoryFileWithoutTheKeyChangesNothing) {
    Conexao("[MEMORIA]=70\n[DIRATUALIZACAO]=" + Pasta("atualizacao").toUtf8() + "\n");
    // A bare number without its key is not taken as a percentage, so the 70 from conexao.dat
    // stands.
    EscreveArquivo(Pasta("atualizacao") + "/memoria.txt", "60\n");
    ASSERT_TRUE(aplicacao.AbriArqDat());
    EXPECT_EQ(aplicacao.PctMaxMemoriaUsada, 70);
}

TEST_F(ContextoComPastas, MissingConnectionFileIsReportedAndFails) {
    // Has to exist before the call, so that the message is captured instead of waiting for a
    // click.
    ScriptedDialogs dialogos;
    EXPECT_FALSE(aplicacao.AbriArqDat());
    ASSERT_EQ(dialogos.Shown().size(), 1u);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_EQ(dialogos.Last().Message.Text,
              "[Erro 2001] Não foi possível abrir o arquivo [" + Pasta("servidor") + "/conexao.dat].");
    // The port gets its 211 only when a file is read, so an empty value shows that the failed call
    // stopped before that.
    EXPECT_EQ(aplicacao.Porta, "");
}

TEST_F(ContextoComPastas, MissingConnectionFileWithoutUserGoesToTheLog) {
    ScriptedDialogs dialogos;
    // With this switch on, the same error goes to logeis.txt in the program folder and no dialog
    // is shown.
    aplicacao.OcultoEIS = true;
    EXPECT_FALSE(aplicacao.AbriArqDat());
    EXPECT_TRUE(dialogos.Shown().empty());
    const QString log = LeArquivo(Pasta("programa") + "/logeis.txt");
    EXPECT_TRUE(log.startsWith('[')) << log.toStdString();
    // Only the opening bracket and the ending are compared, which leaves the text inside the
    // brackets free to vary.
    EXPECT_TRUE(log.endsWith("] : [Erro 2001] Não foi possível abrir o arquivo [" + Pasta("servidor") +
                             "/conexao.dat].\n"))
        << log.toStdString();
}

TEST_F(ContextoComPastas, ServerFolderFromTheIniFile) {
    // Only the first line is used, and the folder it names is taken as it stands; the test never
    // creates it.
    EscreveArquivo(Pasta("programa") + "/quelta.ini", "/srv/quelta\nsegunda\n");
    ASSERT_TRUE(aplicacao.AbriArqIni());
    EXPECT_EQ(aplicacao.LocalServidor, "/srv/quelta");
}

// Answers the server-folder dialog once it is shown.
void RespondeDialogo(std::function<void(TfrmLocalServidor*)> resposta) {
    // Must be called before the code that opens the dialog. That code blocks in the dialog's own
    // event loop, and the zero timer fires there, when the dialog is the active modal window. The
    // answer is captured by value because this function has returned by then.
    QTimer::singleShot(0, [resposta] {
        auto* dialogo = qobject_cast<TfrmLocalServidor*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        resposta(dialogo);
    });
}

TEST_F(ContextoComPastas, ServerFolderDialogWritesTheIniFile) {
    ScriptedDialogs dialogos;
    // The dialog accepts only a folder that holds conexao.dat, so the file must be there before OK
    // is clicked.
    Conexao("[DATABASE]=x\n");
    RespondeDialogo([this](TfrmLocalServidor* dialogo) {
        dialogo->edtLocalServidor->setText(Pasta("servidor"));
        dialogo->btnOk->click();
    });
    ASSERT_TRUE(aplicacao.AbriArqIni());
    EXPECT_EQ(aplicacao.LocalServidor, Pasta("servidor"));
    // The chosen folder is saved as the first line of the ini file, the form that AbriArqIni
    // reads.
    EXPECT_EQ(LeArquivo(Pasta("programa") + "/quelta.ini"), Pasta("servidor") + "\n");
}

TEST_F(ContextoComPastas, ServerFolderDialogCancelledFails) {
    ScriptedDialogs dialogos;
    RespondeDialogo([](TfrmLocalServidor* dialogo) { dialogo->btnCancelar->click(); });
    EXPECT_FALSE(aplicacao.AbriArqIni());
    EXPECT_EQ(dialogos.Last().Message.Text,
              "[Erro 2001] Não foi possível abrir o arquivo [" + Pasta("programa") + "/quelta.ini].");
    // Cancelling must leave no ini file behind, or the next start would read it instead of asking
    // again.
    EXPECT_FALSE(QFile::exists(Pasta("programa") + "/quelta.ini"));
}

TEST_F(ContextoComPastas, MissingIniFileWithoutUserFailsWithoutTheDialog) {
    // The dialog mode and log file are shared by the whole process, so both are saved here and put
    // back before the checks that follow.
    const TDialogMode modoAnterior = Dialogs().Mode();
    const QString logAnterior = Dialogs().HeadlessLogFile();
    Dialogs().SetMode(TDialogMode::Headless);
    Dialogs().SetHeadlessLogFile(Pasta("programa") + "/logeis.txt");
    // The timer below holds a reference to this local, so it has to fire before the function
    // returns.
    bool dialogoAberto = false;
    // Closes the dialog should one open, so that a fault shows as a failure instead of a hang.
    QTimer::singleShot(0, [&dialogoAberto] {
        if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogoAberto = true;
            dialogo->reject();
        }
    });
    EXPECT_FALSE(aplicacao.AbriArqIni());
    QCoreApplication::processEvents();  // the guard must not outlive the test
    Dialogs().SetMode(modoAnterior);
    Dialogs().SetHeadlessLogFile(logAnterior);
    EXPECT_FALSE(dialogoAberto);
    EXPECT_TRUE(LeArquivo(Pasta("programa") + "/logeis.txt")
                    .contains("[Erro 2001] Não foi possível abrir o arquivo [" + Pasta("programa") +
                              "/quelta.ini]."));
}

TEST_F(ContextoComPastas, ServerFolderDialogRefusesAFolderWithoutConnectionFile) {
    ScriptedDialogs dialogos;
    // The dialog is used without being shown: click() runs the button's handler at once, so no
    // event loop or timer is needed.
    TfrmLocalServidor dialogo;
    EXPECT_FALSE(dialogo.btnOk->isEnabled());
    // Blanks alone count as no folder, so OK stays disabled.
    dialogo.edtLocalServidor->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialogo.btnOk->isEnabled());

    dialogo.edtLocalServidor->setText(Pasta("servidor"));
    ASSERT_TRUE(dialogo.btnOk->isEnabled());
    dialogo.btnOk->click();
    // Rejected is also the result of a dialog that was never closed, so the warning below is what
    // shows that the click was handled and refused.
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    EXPECT_EQ(dialogos.Last().Message.Text, "Caminho inválido. Arquivo [conexao.dat] não foi encontrado.");

    // An empty file is enough: the dialog checks that conexao.dat exists, not what it contains.
    // The slash added to the folder next must not hide it.
    Conexao("");
    dialogo.edtLocalServidor->setText(Pasta("servidor") + "/");
    dialogo.btnOk->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
}

TEST(AplicacaoMarca, AudiAndVolkswagenBranchesGetTheVWLook) {
    TAplicacao contexto;
    contexto.SetMarca(QStringLiteral("AUDI"));
    EXPECT_TRUE(contexto.QueltaVW());
    // Reusing the context shows that the look is worked out again for each brand and doesn't stay
    // on after AUDI.
    contexto.SetMarca(QStringLiteral("FIAT"));
    EXPECT_FALSE(contexto.QueltaVW());
    // Set before SetMarca, so that the brand type is in place when the brand is evaluated.
    contexto.TipoMarca = QStringLiteral("A");
    contexto.SetMarca(QStringLiteral("VW"));
    EXPECT_TRUE(contexto.QueltaVW());
}

TEST(TraduzFiltros, TheContextGivesTheStandardDialogsPortugueseTexts) {
    // The context comes before the button box because a standard button takes its text when it is
    // created.
    TAplicacao aplicacao;
    QDialogButtonBox caixa(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(caixa.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
    // Checks only that the English text is gone, without fixing the exact translation.
    EXPECT_NE(caixa.button(QDialogButtonBox::Yes)->text(), "&Yes");
    TAplicacao segunda;  // once per process: a second context adds no second translator
    QDialogButtonBox outra(QDialogButtonBox::Cancel);
    EXPECT_EQ(outra.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
}

}  // namespace
