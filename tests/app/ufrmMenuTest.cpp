/*
 * Drives the TfrmMenu window against a test database: status bar, saved options, menu tree,
 * outside programs, child windows, message checks and scheduled runs. MenuTest puts the session
 * into the shared Aplicacao object and creates the window; the menu tree and outside program
 * fixtures derive from it and add their own rows and files. A test acts through a menu action or a
 * direct call and then looks at the widgets, the database rows and the dialogs recorded by
 * ScriptedDialogs. Table contents and session values must be in place before the call that reads
 * them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <memory>
#include <ostream>

#include "app/ufrmMenu.h"
#include "core/connection/SQLMonitor.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uFrmSobre.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The batch window's shape: a panel with the folder edit, and a page of options with a radio group.
struct JanelaOpcoes {
    // The order of creation matters: the save test expects the controls in this order in the saved
    // text, so moving one changes the string.
    JanelaOpcoes() {
        // This name becomes the FORMULARIO of the saved row, by which a restore finds it again.
        form.setObjectName(QStringLiteral("frmAtualizaDados"));
        pnlGeral = new QFrame(&form);
        pnlGeral->setObjectName(QStringLiteral("pnlGeral"));
        edtDirEntradaXML = Nome(new QLineEdit(pnlGeral), "edtDirEntradaXML");
        // Its name ends in the whole name of the edit before it, so a search for the bare name
        // inside the saved text would confuse the two.
        xedtDirEntradaXML = Nome(new QLineEdit(pnlGeral), "xedtDirEntradaXML");
        paginas = Nome(new QTabWidget(pnlGeral), "pgcOpcoes");
        auto* pagina = Nome(new QWidget, "tsPecasVeic");
        // addTab takes the page into the tab widget, which puts its controls below pnlGeral
        // although the page was created without a parent.
        paginas->addTab(pagina, QStringLiteral("Dados para inclusão"));
        chbRemoverZeros = Nome(new QCheckBox(pagina), "chbRemoverZeros");
        rgpRetirar = Nome(new QGroupBox(pagina), "rgpRetirar");
        for (int i = 0; i < 3; ++i) {
            // Buttons with the same parent exclude one another. They get no names, because the
            // group is saved as the index of the checked button, here 0 to 2.
            new QRadioButton(rgpRetirar);
        }
        cmbTipo = Nome(new QComboBox(pagina), "cmbTipo");
        cmbTipo->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        spnDias = Nome(new QSpinBox(pagina), "spnDias");
        memObs = Nome(new QPlainTextEdit(pagina), "memObs");
        lstArquivos = Nome(new QListWidget(pagina), "lstArquivos");
        chkMarcas = Nome(new QListWidget(pagina), "chkMarcas");
        for (const char* marca : {"GM", "KIA"}) {
            auto* item = new QListWidgetItem(QString::fromLatin1(marca), chkMarcas);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // An item shows a check box only once it has a state; this one is also what gives
            // chkMarcas[0] its False in the saved text.
            item->setCheckState(Qt::Unchecked);
        }
    }
    // Names a widget and returns it with its own type, so that creating, naming and storing it fit
    // in one expression. JanelaData uses it as well.
    template <typename T>
    static T* Nome(T* w, const char* nome) {
        w->setObjectName(QString::fromLatin1(nome));
        return w;
    }
    // Owns everything below it: the raw pointers are descendants of form, are deleted with it, and
    // hold only as long as this struct lives.
    QWidget form;
    QFrame* pnlGeral;
    QLineEdit* edtDirEntradaXML;
    QLineEdit* xedtDirEntradaXML;
    QTabWidget* paginas;
    QCheckBox* chbRemoverZeros;
    QGroupBox* rgpRetirar;
    QComboBox* cmbTipo;
    QSpinBox* spnDias;
    QPlainTextEdit* memObs;
    QListWidget* lstArquivos;
    QListWidget* chkMarcas;
};

class MenuTest : public ConexaoDeTeste {
protected:
    MenuTest() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // The values the status bar and the user's rows are checked against: user 1, login DEMO,
        // and a fixed processing date instead of today's.
        Aplicacao->Usuario = 1;
        Aplicacao->LoginUsuario = QStringLiteral("DEMO");
        Aplicacao->RevendaRodape = QStringLiteral("Serra Azul Campinas");
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 9);
        // Comes last, so that the window finds the connection and the session already set up.
        menu = std::make_unique<TfrmMenu>();
    }
    void TearDown() override {
        // The reverse of SetUp: the window goes before the base fixture takes down what it works
        // with.
        menu.reset();
        ConexaoDeTeste::TearDown();
    }
    // Returns the single value of a query as text, which is why counts are compared with strings
    // such as "1".
    QString Valor(const QString& sql) { return dmConexao->ExecutaSQLString(sql); }

    // Being a member, it exists before SetUp runs and so before the window that may raise dialogs.
    ScriptedDialogs dialogos;
    std::unique_ptr<TfrmMenu> menu;
};

}  // namespace

TEST_F(MenuTest, StatusBarShowsTheSessionOffscreen) {
    menu->show();
    menu->PreencheBarraStatus();
    EXPECT_EQ(menu->pnlStatus[0]->text(), QStringLiteral("09/03/2026"));
    EXPECT_EQ(menu->pnlStatus[1]->text(), QStringLiteral("Usuário: DEMO"));
    // Panel 2 starts empty; menu hints and message notices are written there later. In panel 3,
    // [1.1] is company 1 and branch 1.
    EXPECT_EQ(menu->pnlStatus[2]->text(), QString());
    EXPECT_EQ(menu->pnlStatus[3]->text(), QStringLiteral("Empresa/Revenda [1.1] - Serra Azul Campinas"));
    EXPECT_EQ(menu->windowTitle(),
              QStringLiteral("Importa XML de NFe de entrada para Ressarcimento de ICMS-ST (Legado)"));
    // grab paints the window into a pixmap, so the drawing code runs without a visible screen.
    EXPECT_FALSE(menu->grab().isNull());
}

TEST_F(MenuTest, ClosingClearsOnlyThisStationsMark) {
    Aplicacao->IP = QStringLiteral("10.0.0.5");
    // The row carries the same address as the session, which is the case in which closing has to
    // clear it.
    banco.Connection().Execute("update GER_USUARIO set IP = '10.0.0.5' where USUARIO = 1");
    menu->close();
    EXPECT_EQ(Valor("select count(*) from GER_USUARIO where IP is not null"), QStringLiteral("0"));
}

TEST_F(MenuTest, UpdateCheckStartsNothingWithoutANewerProgram) {
    // A folder that does not exist is reported in a dialog, and the result is false as well.
    Aplicacao->DirAtualizacao = banco.Folder() + QStringLiteral("/naoexiste/");
    EXPECT_FALSE(menu->VerificaAtualizacao());
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(QStringLiteral(
        "Não foi possível localizar o diretório configurado para verificar se há nova versão")));

    const QFileInfo programa(QCoreApplication::applicationFilePath());
    Aplicacao->DirAtualizacao = banco.Folder() + QStringLiteral("/");
    const QString copia = banco.Folder() + QStringLiteral("/") + programa.fileName();
    QFile::copy(programa.absoluteFilePath(), copia);
    QFile arquivo(copia);
    // setFileTime needs an open file, so the copy is opened although nothing is written to it.
    ASSERT_TRUE(arquivo.open(QIODevice::ReadWrite));
    // A fresh copy may bear the time of copying and look newer. With exactly the program's own
    // time it is equal, and equal does not count as an update.
    arquivo.setFileTime(programa.lastModified(), QFileDevice::FileModificationTime);
    arquivo.close();
    // Drops the message of the first check, so that Shown speaks of the next one alone.
    Dialogs().ClearScript();
    EXPECT_FALSE(menu->VerificaAtualizacao());
    EXPECT_TRUE(dialogos.Shown().empty());

    // A newer copy: the updater beside the program is missing, so the start fails with its message.
    ASSERT_TRUE(arquivo.open(QIODevice::ReadWrite));
    arquivo.setFileTime(programa.lastModified().addSecs(60), QFileDevice::FileModificationTime);
    arquivo.close();
    // False here means that the updater did not start, not that no newer program was found.
    EXPECT_FALSE(menu->VerificaAtualizacao());
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(QStringLiteral("[Erro 2099]")));
}

TEST_F(MenuTest, SavedOptionsRoundTripInDeclarationOrder) {
    JanelaOpcoes janela;
    // The value contains the mark that separates name from value. It comes back whole, so only the
    // first || of an entry splits it.
    janela.edtDirEntradaXML->setText(QStringLiteral("/entrada||xml"));
    janela.xedtDirEntradaXML->setText(QStringLiteral("/outra"));
    janela.chbRemoverZeros->setChecked(true);
    janela.rgpRetirar->findChildren<QRadioButton*>()[2]->setChecked(true);
    janela.cmbTipo->setCurrentIndex(1);
    janela.spnDias->setValue(7);
    janela.memObs->setPlainText(QStringLiteral("linha 1\nlinha 2"));
    janela.lstArquivos->addItems({QStringLiteral("a.xml"), QStringLiteral("b.xml")});
    janela.chkMarcas->item(1)->setCheckState(Qt::Checked);

    menu->GravaDefault(janela.form, *janela.pnlGeral, true, 0, QString());
    // An entry is name||value;; and controls without a value, such as the tab widget, leave none.
    // Choices are saved as zero-based indexes, so B in the combo box is 1. A plain list writes a
    // line end after each item, while a check list writes one entry per item, numbered as in
    // chkMarcas[1].
    EXPECT_EQ(
        Valor("select CONFIGURACAO from GER_DEFAULT where FORMULARIO = 'frmAtualizaDados' and CONTADOR = 0")
            .toStdString(),
        QStringLiteral("edtDirEntradaXML||/entrada||xml;;xedtDirEntradaXML||/outra;;chbRemoverZeros||True;;"
                       "rgpRetirar||2;;cmbTipo||1;;spnDias||7;;memObs||linha 1\nlinha 2;;"
                       "lstArquivos||a.xml\r\nb.xml\r\n;;chkMarcas[0]||False;;chkMarcas[1]||True;;")
            .toStdString());

    // A second, untouched window takes the values, so nothing left over in the first one can
    // satisfy the checks.
    JanelaOpcoes restaurada;
    menu->RestauraDefault(restaurada.form, *restaurada.pnlGeral, 0, false, false);
    EXPECT_EQ(restaurada.edtDirEntradaXML->text(), QStringLiteral("/entrada||xml"));
    EXPECT_EQ(restaurada.xedtDirEntradaXML->text(), QStringLiteral("/outra"));
    EXPECT_TRUE(restaurada.chbRemoverZeros->isChecked());
    EXPECT_TRUE(restaurada.rgpRetirar->findChildren<QRadioButton*>()[2]->isChecked());
    EXPECT_EQ(restaurada.cmbTipo->currentIndex(), 1);
    EXPECT_EQ(restaurada.spnDias->value(), 7);
    EXPECT_EQ(restaurada.memObs->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    // The saved list has a line end after b.xml too; the count of 2 shows that it does not turn
    // into an empty third item.
    EXPECT_EQ(restaurada.lstArquivos->count(), 2);
    EXPECT_EQ(restaurada.chkMarcas->item(1)->checkState(), Qt::Checked);

    // Saving again edits the same row; PGravar false deletes it.
    menu->GravaDefault(janela.form, *janela.pnlGeral, true, 0, QString());
    EXPECT_EQ(Valor("select count(*) from GER_DEFAULT"), QStringLiteral("1"));
    menu->GravaDefault(janela.form, *janela.pnlGeral, false, 0, QString());
    EXPECT_EQ(Valor("select count(*) from GER_DEFAULT"), QStringLiteral("0"));
}

// Only the row of this branch, form, user and counter fills the panel.
TEST_F(MenuTest, RestoringTakesOnlyThePanelsOwnRow) {
    struct Caso {
        const char* chave;  // EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR of the saved row
        const char* esperado;
    };
    // The session is company 1, branch 1 and user 1, and counter 0 is asked for. After the
    // matching first row, each one differs in a single column: branch, form, user, then the
    // counter twice. An empty text means that the panel stayed as created.
    const Caso casos[] = {{"1, 1, 'frmAtualizaDados', 1, 0", "/sua"},
                          {"1, 2, 'frmAtualizaDados', 1, 0", ""},
                          {"1, 1, 'frmOutra', 1, 0", ""},
                          {"1, 1, 'frmAtualizaDados', 2, 0", ""},
                          {"1, 1, 'frmAtualizaDados', 1, 1", ""},
                          {"1, 1, 'frmAtualizaDados', 1, -1", ""}};
    for (const Caso& caso : casos) {
        // Leaves the row inserted next as the only candidate, so a match from the pass before
        // cannot fill the panel.
        banco.Connection().Execute(QStringLiteral("delete from GER_DEFAULT"));
        banco.Connection().Execute(
            QStringLiteral("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, "
                           "CONFIGURACAO) values (%1, 'edtDirEntradaXML||/sua;;')")
                .arg(QLatin1String(caso.chave)));
        JanelaOpcoes janela;
        menu->RestauraDefault(janela.form, *janela.pnlGeral, 0, false, false);
        EXPECT_EQ(janela.edtDirEntradaXML->text(), QLatin1String(caso.esperado)) << caso.chave;
    }
}

TEST_F(MenuTest, ValueWithSemicolonsIsCutWhenRestored) {
    JanelaOpcoes janela;
    // ;; ends an entry and is not escaped on saving, so a;;b comes back as a. A value with || in
    // it does survive, as the round trip above shows.
    janela.edtDirEntradaXML->setText(QStringLiteral("a;;b"));
    menu->GravaDefault(janela.form, *janela.pnlGeral, true, 0, QString());
    JanelaOpcoes restaurada;
    menu->RestauraDefault(restaurada.form, *restaurada.pnlGeral, 0, false, false);
    EXPECT_EQ(restaurada.edtDirEntradaXML->text(), QStringLiteral("a"));
}

TEST_F(MenuTest, BrokenSavedValueDeletesTheUsersRowsOfThatForm) {
    auto grava = [this](int contador, const QString& config) {
        banco.Connection().Execute(
            QStringLiteral("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, "
                           "CONTADOR, CONFIGURACAO) values (1, 1, 'frmAtualizaDados', 1, %1, "
                           "'%2')")
                .arg(contador)
                .arg(config));
    };
    // The radio group's value is empty and so no button index. It stands second, so the restore
    // breaks after the edit has already been filled.
    grava(0, QStringLiteral("edtDirEntradaXML||/x;;rgpRetirar||;;"));
    // A well-formed row under another counter, there to show how far the deletion reaches: it goes
    // too, although only counter 0 was being restored.
    grava(1, QStringLiteral("chbRemoverZeros||True;;"));
    JanelaOpcoes janela;
    menu->RestauraDefault(janela.form, *janela.pnlGeral, 0, false, false);
    // Both texts are cut to 60 characters, so only the opening of the message is compared.
    EXPECT_EQ(
        dialogos.Last().Message.Text.left(60),
        QStringLiteral("Não foi possível restaurar as opções de filtro gravadas para seu usuário nesta tela.")
            .left(60));
    // What was applied before the broken entry stays in the panel; the failed restore does not
    // take it back.
    EXPECT_EQ(janela.edtDirEntradaXML->text(), QStringLiteral("/x"));
    EXPECT_EQ(Valor("select count(*) from GER_DEFAULT"), QStringLiteral("0"));
}

namespace {

// A form with one date picker under its panel.
struct JanelaData {
    JanelaData() {
        // The same form name as in JanelaOpcoes, because the rows that the date tests insert by
        // hand are stored under it.
        form.setObjectName(QStringLiteral("frmAtualizaDados"));
        pnlGeral = JanelaOpcoes::Nome(new QFrame(&form), "pnlGeral");
        dtpInicio = JanelaOpcoes::Nome(new QDateEdit(pnlGeral), "dtpInicio");
    }
    QWidget form;
    QFrame* pnlGeral;
    QDateEdit* dtpInicio;
};

}  // namespace

TEST_F(MenuTest, SavedDatesKeepOneFormWhateverTheLocale) {
    struct Caso {
        const char* nome;
        QDateTime data;
        const char* gravado;
    };
    // Midnight is saved as a date alone, while another time adds hours, minutes and seconds. 31
    // can only be a day, so the second row also shows that the day comes first.
    const Caso casos[] = {
        {"date alone", QDateTime(QDate(2026, 3, 9), QTime(0, 0)), "dtpInicio||09/03/2026;;"},
        {"date and time", QDateTime(QDate(2026, 12, 31), QTime(14, 30, 15)),
         "dtpInicio||31/12/2026 14:30:15;;"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        JanelaData janela;
        janela.dtpInicio->setDateTime(caso.data);
        menu->GravaDefault(janela.form, *janela.pnlGeral, true, 0, QString());
        // No where clause is needed: the second pass saves under the same key and overwrites the
        // first row, so the table holds just one.
        EXPECT_EQ(Valor("select CONFIGURACAO from GER_DEFAULT"), QString::fromLatin1(caso.gravado));
        JanelaData restaurada;
        menu->RestauraDefault(restaurada.form, *restaurada.pnlGeral, 0, false, false);
        EXPECT_EQ(restaurada.dtpInicio->dateTime(), caso.data);
    }
}

TEST_F(MenuTest, SavedDateRowsOfEarlierRunsStillRead) {
    struct Caso {
        const char* nome;
        const char* gravado;
        QDateTime esperado;  // invalid: the restore fails and the rows are deleted
    };
    // Read day first, 3/31/26 would need a month 31, so it gives no date and fails like any broken
    // value. A time without seconds is accepted, and 08:05 is restored with zero seconds.
    const Caso casos[] = {
        {"day first", "09/03/2026", QDateTime(QDate(2026, 3, 9), QTime(0, 0))},
        {"with a short time", "09/03/2026 08:05", QDateTime(QDate(2026, 3, 9), QTime(8, 5))},
        {"another locale's order", "3/31/26", QDateTime()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Starts each pass with no recorded dialogs, because both branches below judge by whether
        // Shown is empty.
        Dialogs().ClearScript();
        banco.Connection().Execute(
            QStringLiteral("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, "
                           "CONFIGURACAO) values (1, 1, 'frmAtualizaDados', 1, 0, 'dtpInicio||%1;;')")
                .arg(QString::fromLatin1(caso.gravado)));
        JanelaData janela;
        menu->RestauraDefault(janela.form, *janela.pnlGeral, 0, false, false);
        if (caso.esperado.isValid()) {
            EXPECT_EQ(janela.dtpInicio->dateTime(), caso.esperado);
            EXPECT_TRUE(dialogos.Shown().empty());
        } else {
            EXPECT_FALSE(dialogos.Shown().empty());
        }
        // A successful restore keeps its row, which would still be there under the same key when
        // the next pass inserts its own.
        banco.Connection().Execute("delete from GER_DEFAULT");
    }
}

TEST_F(MenuTest, MenuCommandsRunAndRecordTheirUse) {
    menu->show();
    menu->mniSobre->trigger();
    menu->mniSobre->trigger();  // the open about box comes forward, no second one
    const auto sobre = menu->findChildren<TFrmSobre*>();
    ASSERT_EQ(sobre.size(), 1);
    EXPECT_TRUE(sobre.front()->isVisible());
    sobre.front()->close();

    QString janela;
    // Has to be queued before the trigger, because the password window is modal and trigger
    // returns only once it is closed. The timer fires inside that window's event loop, notes its
    // name and closes it.
    QTimer::singleShot(0, [&janela] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            janela = modal->objectName();
            modal->close();
        }
    });
    menu->mniTrocaSenha->trigger();
    EXPECT_EQ(janela, QStringLiteral("frmMntSenha"));
    // Two rows, although the second click only brought the open box forward: the use is recorded
    // per command, not per window created.
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU where USUARIO = 1 and EMPRESA = 1 and "
                    "REVENDA = 1 and MENU = 999000 and DATAHORA_ACESSO is not null"),
              QStringLiteral("2"));
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU where MENU = 14000"), QStringLiteral("1"));

    // A number that no fixed command answers to ends in a message naming it.
    menu->mniItemFixoClick(12345);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Função Inválida. Opção: 12345"));

    menu->mniSair->trigger();
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(MenuTest, PopUpSwitchesTheSqlMonitorAndShowsItInTheStatusBar) {
    // Puts the date into panel 0. The monitor writes over it while it is on, and switching it off
    // has to bring the date back.
    menu->PreencheBarraStatus();
    // Only commands that exist: the monitor switch and the way back to the batch window.
    QStringList itens;
    for (const QAction* acao : menu->popMenu->actions()) {
        itens.append(acao->text());
    }
    ASSERT_EQ(itens, (QStringList{QStringLiteral("Monitor de SQL (monitor.txt)"),
                                  QStringLiteral("Abre tela programa")}));
    // The ASSERT above guarantees that the text is in the list, so indexOf cannot return -1 here.
    QAction* monitor =
        menu->popMenu->actions().at(itens.indexOf(QStringLiteral("Monitor de SQL (monitor.txt)")));
    monitor->trigger();
    EXPECT_TRUE(monitor->isChecked());
    EXPECT_TRUE(dmConexao->SQLMonitor1->Active());
    EXPECT_EQ(menu->pnlStatus[0]->text(), QStringLiteral("Monitor"));

    monitor->trigger();
    EXPECT_FALSE(dmConexao->SQLMonitor1->Active());
    EXPECT_EQ(menu->pnlStatus[0]->text(), QStringLiteral("09/03/2026"));
}

namespace {

// The menu tree of the builder's tests: a leading separator, commands of this program and of
// others, an inactive entry, a submenu of the program's range and the window submenu.
class MenuBuilderTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The demo's own menu tree gives way to this fixture's rows.
        for (const char* tabela : {"GER_USUARIO_MENU", "GER_GRUPO_MENU", "GER_MENU"}) {
            // GER_MENU is emptied last, since the rows of GER_USUARIO_MENU refer to its numbers.
            Executa(QStringLiteral("delete from ") + QLatin1String(tabela));
        }
        // The columns are those of the insert below. A null parent puts an entry at the root, the
        // text '-' makes a separator, and the entries with a null TIPO are the ones that have
        // children. TIPO V goes with a program to start, F with a command of the window itself.
        const char* linhas[] = {
            "10000, null, '-', 'F', null, 'S'",           "19000, null, 'Sai&r', 'F', null, 'S'",
            "500, null, 'Outro sistema', 'F', null, 'S'", "220010, null, 'Notas', null, null, 'S'",
            "220011, 220010, 'Importar', 'F', null, 'S'", "220012, 220010, 'Conferir', 'V', 'confere', 'S'",
            "220020, null, 'Desativado', 'F', null, 'N'", "979999, null, '-', 'F', null, 'S'",
            "980000, null, 'Janelas', null, null, 'S'",   "982000, 980000, 'Cascata', 'F', null, 'S'",
            "982500, 980000, '-', 'F', null, 'S'",        "983000, 980000, 'Lado a lado', 'F', null, 'S'",
        };
        for (const char* linha : linhas) {
            Executa(QStringLiteral("insert into GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, PROGRAMA, ATIVO) "
                                   "values (%1)")
                        .arg(QString::fromLatin1(linha)));
        }
    }
    // The object names of the entries of a level, separators as "-".
    static QStringList Nomes(const QList<QAction*>& acoes) {
        QStringList nomes;
        for (QAction* acao : acoes) {
            // Built entries are named mni plus their number. Separators need such a name too, or
            // they would be skipped here before isSeparator is asked.
            if (!acao->objectName().startsWith(QLatin1String("mni"))) {
                continue;  // the fixed menu the window starts with
            }
            nomes << (acao->isSeparator() ? QStringLiteral("-") : acao->objectName());
        }
        return nomes;
    }
    // Searches all levels and returns null for an entry that has not been built, as with the
    // children of a submenu not yet opened; callers check for that before using the menu.
    QAction* Item(const char* nome) { return menu->findChild<QAction*>(QString::fromLatin1(nome)); }
};

}  // namespace

TEST_F(MenuBuilderTest, RootLevelShowsThisProgramsActiveEntriesAndSubmenusFillWhenOpened) {
    // A null entry stands for the root level.
    menu->MontaMenu(nullptr);
    // Of the seven root rows, 10000 is dropped as a leading separator, 500 as another program's
    // entry and 220020 as inactive. The separator 979999 stays, because it stands between two
    // visible entries.
    EXPECT_EQ(Nomes(menu->mnuPrincipal->actions()), (QStringList{"mni19000", "mni220010", "-", "mni980000"}));

    // A submenu shows its first child before it opens, and the rest once it does, once.
    QAction* notas = Item("mni220010");
    ASSERT_TRUE(notas && notas->menu());
    EXPECT_EQ(Nomes(notas->menu()->actions()), QStringList{"mni220011"});
    emit notas->menu()->aboutToShow();
    emit notas->menu()->aboutToShow();
    EXPECT_EQ(Nomes(notas->menu()->actions()), (QStringList{"mni220011", "mni220012"}));

    QAction* janelas = Item("mni980000");
    ASSERT_TRUE(janelas && janelas->menu());
    // A second way to fill a level: highlighting the entry on the menu bar does for this submenu
    // what aboutToShow did for the one above.
    menu->MenuPrincipalHighlighted(janelas);
    EXPECT_EQ(Nomes(janelas->menu()->actions()), (QStringList{"mni982000", "-", "mni983000"}));

    // A filled level is not read again.
    menu->MenuPrincipalHighlighted(nullptr);
    EXPECT_EQ(Nomes(menu->mnuPrincipal->actions()).size(), 4);

    // A fixed entry runs its command and records its use; its hint names it on the status bar.
    Item("mni982000")->trigger();
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU where MENU = 982000"), QStringLiteral("1"));
    emit menu->mnuPrincipal->hovered(notas);
    EXPECT_EQ(menu->pnlStatus[2]->text(), QStringLiteral("220010"));
}

TEST_F(MenuBuilderTest, EachKindOfUserSeesItsOwnEntries) {
    // Granted to the group user: the inactive entry (still hidden) and the submenu.
    Executa("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (1, 220010, 1, 1)");
    Executa("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (1, 220020, 1, 1)");
    // The same entry granted for another branch. The group user's expected list has mni220010
    // once, so this row must not add a second one.
    Executa("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (1, 220010, 1, 2)");
    struct Caso {
        const char* nome;
        int usuario;
        int grupo;
        QStringList raiz;
    };
    // User 0 is the administrator and group 0 means no group. Grants narrow the menu only for a
    // user who has a group, here 3.
    const Caso casos[] = {
        {"administrator sees the inactive too",
         0,
         0,
         {"mni19000", "mni220010", "mni220020", "-", "mni980000"}},
        {"user without a group sees the active", 1, 0, {"mni19000", "mni220010", "-", "mni980000"}},
        // Granted entries, the always-visible ones and the separators; the branch's grant only.
        {"group user", 1, 3, {"mni19000", "mni220010", "-", "mni980000"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A window does not read a filled root level again, so each case needs a new one. User and
        // group may be set after it is created, because MontaMenu is what reads them.
        menu = std::make_unique<TfrmMenu>();
        Aplicacao->Usuario = caso.usuario;
        Aplicacao->GrupoUsu = caso.grupo;
        menu->MontaMenu(nullptr);
        EXPECT_EQ(Nomes(menu->mnuPrincipal->actions()), caso.raiz);
    }
    // The group user's submenus: ungranted children outside the always-visible list stay away.
    Executa("delete from GER_USUARIO_MENU");
    // Aplicacao still holds user 1 in group 3 from the last case, now without any grant.
    menu = std::make_unique<TfrmMenu>();
    menu->MontaMenu(nullptr);
    // 220010 was there through its grant alone and disappears. 19000 and the window submenu belong
    // to the always-visible entries and stay.
    EXPECT_EQ(Nomes(menu->mnuPrincipal->actions()), (QStringList{"mni19000", "-", "mni980000"}));
    menu->MenuPrincipalHighlighted(Item("mni980000"));
    EXPECT_EQ(Nomes(Item("mni980000")->menu()->actions()), (QStringList{"mni982000", "-", "mni983000"}));
}

TEST_F(MenuTest, MenuHintShowsTheEntrysNumberOnlyForMenuEntries) {
    // The mark may stand alone or after a |, and its case counts. At most 20 characters of the
    // number are kept, so the one with 24 digits loses its last four.
    const std::pair<const char*, const char*> casos[] = {
        {"MenuOpcao:220010", "220010"},
        {"Notas|MenuOpcao:19000", "19000"},
        {"MenuOpcao:123456789012345678901234", "12345678901234567890"},
        {"Sair", ""},
        {"Notas|Sair", ""},
        {"menuopcao:1", ""},
    };
    for (const auto& [dica, painel] : casos) {
        SCOPED_TRACE(dica);
        // The text set beforehand shows that a hint without a menu number clears the panel instead
        // of leaving it as it was.
        menu->pnlStatus[2]->setText(QStringLiteral("antes"));
        menu->DisplayHint(QString::fromLatin1(dica));
        EXPECT_EQ(menu->pnlStatus[2]->text(), QString::fromLatin1(painel));
    }
}

namespace {

// A folder of programs with a stand-in that writes its arguments, one a line, and the password it
// found in its environment, then marks that it is done.
class ProgramaExternoTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        pasta = banco.Folder() + QStringLiteral("/programas");
        ASSERT_TRUE(QDir().mkpath(pasta));
        // The folder in which programs must lie to be started; the refusal test depends on it.
        Aplicacao->PastaExecutavel = pasta;
        Aplicacao->LoginUsuario = QStringLiteral("DEMO");
        Aplicacao->sPbSenhaUsuario = QStringLiteral("s3nh@ secreta");
        // One argument a line keeps the blanks inside an argument visible, and the password is
        // written without a line end so that it can be compared exactly. The mark is made last, so
        // once it exists the other two files are complete.
        Escreve(pasta + QStringLiteral("/registra.sh"),
                "#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "printf '%s\\n' \"$@\" > \"$d/argumentos.txt\"\n"
                "printf '%s' \"$QUELTA_SENHA_LOGIN\" > \"$d/senha.txt\"\n"
                "touch \"$d/pronto\"\n",
                true);
    }
    static void Escreve(const QString& caminho, const char* texto, bool executavel) {
        QFile arquivo(caminho);
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(texto);
        arquivo.close();
        if (executavel) {
            // Without this step the file has no right to run, which is what the refusal test needs
            // for texto.sh.
            arquivo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // Adds a menu entry of the kind that starts a program. The values are bound, not pasted into
    // the statement, so quotes and signs in a program or its parameters reach the columns
    // unchanged.
    void Linha(int numero, const QString& programa, const QString& parametros) {
        TParams valores;
        valores.CreateParam(ftInteger, QStringLiteral("MENU")).SetAsInteger(numero);
        valores.CreateParam(ftString, QStringLiteral("PROGRAMA")).SetAsString(programa);
        valores.CreateParam(ftString, QStringLiteral("PARAMETROS")).SetAsString(parametros);
        banco.Connection().Execute(
            QStringLiteral(
                "insert into GER_MENU (MENU, TIPO, PROGRAMA, PARAMETROS, ATIVO) values (:MENU, 'V', "
                ":PROGRAMA, :PARAMETROS, 'S')"),
            &valores);
    }
    // What the stand-in recorded: its arguments and the password of its environment.
    std::pair<QStringList, QString> Registro() {
        // The started program runs on its own, so its mark is polled for: 500 rounds of 10 ms,
        // five seconds at most.
        const QString pronto = pasta + QStringLiteral("/pronto");
        for (int i = 0; i < 500 && !QFileInfo::exists(pronto); ++i) {
            QThread::msleep(10);
        }
        EXPECT_TRUE(QFileInfo::exists(pronto));
        QFile argumentos(pasta + QStringLiteral("/argumentos.txt"));
        QFile senha(pasta + QStringLiteral("/senha.txt"));
        argumentos.open(QIODevice::ReadOnly);
        senha.open(QIODevice::ReadOnly);
        QStringList lista = QString::fromUtf8(argumentos.readAll()).split(QLatin1Char('\n'));
        // The last line ends in a line end too, so the split leaves an empty piece behind it: DEMO
        // and a line end give DEMO and an empty text. Only the latter is removed.
        lista.removeLast();
        return {lista, QString::fromUtf8(senha.readAll())};
    }
    QString pasta;
};

}  // namespace

TEST_F(ProgramaExternoTest, LoginProgramsGetTheUserAsArgumentAndThePasswordOnlyInTheEnvironment) {
    // For a login program such as 40001 the user's name takes the place of the stored parameters,
    // so --ignorado must not arrive.
    Linha(40001, QStringLiteral("registra.sh"), QStringLiteral("--ignorado"));
    menu->mniItemVariavelClick(40001);
    const auto [argumentos, senha] = Registro();
    EXPECT_EQ(argumentos, QStringList{QStringLiteral("DEMO")});
    EXPECT_EQ(senha, QStringLiteral("s3nh@ secreta"));
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(ProgramaExternoTest, OtherProgramsGetTheirParametersAsArgumentsWithoutAShellOrThePassword) {
    // Set in this process, which a child would normally inherit. The empty password checked below
    // shows that the start takes it out of the program's environment.
    qputenv("QUELTA_SENHA_LOGIN", "herdada");
    // An absolute path is accepted here because it points into the program folder.
    Linha(220012, pasta + QStringLiteral("/registra.sh"),
          QStringLiteral("-a \"dois termos\" ; touch $HOME/x"));
    menu->mniItemVariavelClick(220012);
    const auto [argumentos, senha] = Registro();
    qunsetenv("QUELTA_SENHA_LOGIN");
    // Quotes group words, and that is the only sign interpreted. A shell would have ended the
    // command at the semicolon, run touch and replaced $HOME; here they all arrive as plain
    // arguments.
    EXPECT_EQ(argumentos, (QStringList{"-a", "dois termos", ";", "touch", "$HOME/x"}));
    EXPECT_EQ(senha, QString());
}

TEST_F(ProgramaExternoTest, ProgramsOutsideTheFolderOrNotExecutableAreRefused) {
    // Started by its own path, this program would leave the mark that the end of the test looks
    // for.
    Escreve(banco.Folder() + QStringLiteral("/fora.sh"),
            "#!/bin/sh\ntouch \"$(dirname \"$0\")/programas/pronto\"\n", true);
    Escreve(pasta + QStringLiteral("/texto.sh"), "#!/bin/sh\n", false);
    // The link lies inside the folder and its target outside, so the refusal has to go by where
    // the file really is.
    QFile::link(banco.Folder() + QStringLiteral("/fora.sh"), pasta + QStringLiteral("/atalho.sh"));
    // Ways out by .., by absolute path and by link, then a file without the right to run, a
    // missing one, a Windows path and no name at all. They share one error, which quotes PROGRAMA
    // as stored.
    const QString programas[] = {
        QStringLiteral("../fora.sh"),
        banco.Folder() + QStringLiteral("/fora.sh"),
        QStringLiteral("atalho.sh"),
        QStringLiteral("texto.sh"),
        QStringLiteral("naoexiste.sh"),
        QStringLiteral("C:\\Quelta\\registra.sh"),
        QString(),
    };
    int numero = 220100;
    for (const QString& programa : programas) {
        SCOPED_TRACE(programa.toStdString());
        Linha(numero, programa, QString());
        // The number moves on only after the click, so row and click agree and the next program
        // gets a row of its own.
        menu->mniItemVariavelClick(numero++);
        EXPECT_EQ(dialogos.Last().Message.Type, mtError);
        EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
            QStringLiteral("[Erro 2014] Programa não encontrado no Diretório: [") + programa +
            QStringLiteral(
                "]. \r\nAcesse: Configuração > Cadastros > Menus/Usuários > Manutenção de Menus.\r\n")));
    }
    // A program runs on its own once started, so it gets a moment to leave its mark before the
    // absence of the mark is taken as proof.
    QThread::msleep(100);
    EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("/pronto")));

    // No row has this number, which is error 2013; 2014 is for a row whose program cannot be
    // started.
    menu->mniItemVariavelClick(999999);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("[Erro 2013] Programa não foi encontrado."));
}

TEST_F(MenuTest, BatchWindowCommandCreatesItOnceThenShowsIt) {
    int criadas = 0;
    // The menu window creates its batch window through this function, so the test can supply a
    // plain widget and count the calls.
    menu->CriaTelaLote = [&criadas](TfrmMenu& principal) -> QWidget* {
        ++criadas;
        auto* tela = new QWidget;
        tela->setObjectName(QStringLiteral("frmAtualizaDados"));
        principal.mdiArea->addSubWindow(tela)->show();
        return tela;
    };
    menu->show();
    menu->mniItemFixoClick(42900);
    ASSERT_TRUE(menu->TelaLote());
    // Hidden, not closed, so the second command finds the same window and has to show it again.
    // Its use is recorded both times.
    menu->TelaLote()->hide();
    menu->mniItemFixoClick(42900);
    EXPECT_EQ(criadas, 1);
    EXPECT_TRUE(menu->TelaLote()->isVisible());
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU where MENU = 42900"), QStringLiteral("2"));
}

TEST_F(MenuTest, WindowCommandsCascadeTileAndCloseTheChildWindows) {
    menu->resize(900, 700);
    menu->show();
    // QPointer turns null when a child window is deleted, so the check after the closing accepts
    // windows that are gone as well as hidden ones.
    QList<QPointer<QMdiSubWindow>> janelas;
    for (int i = 0; i < 2; ++i) {
        QMdiSubWindow* janela = menu->mdiArea->addSubWindow(new QWidget);
        janela->resize(300, 200);
        janela->show();
        janelas << janela;
    }
    // 982000 cascades, 983000 tiles and 984000 closes. Overlap tells the two layouts apart:
    // cascaded windows step right and down but still cover one another, tiled ones do not.
    menu->mniItemFixoClick(982000);
    EXPECT_GT(janelas[1]->pos().x(), janelas[0]->pos().x());
    EXPECT_GT(janelas[1]->pos().y(), janelas[0]->pos().y());
    EXPECT_TRUE(janelas[0]->geometry().intersects(janelas[1]->geometry()));

    menu->mniItemFixoClick(983000);
    EXPECT_FALSE(janelas[0]->geometry().intersects(janelas[1]->geometry()));

    menu->mniItemFixoClick(984000);
    for (const auto& janela : janelas) {
        EXPECT_TRUE(!janela || !janela->isVisible());
    }
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU where MENU in (982000, 983000, 984000)"),
              QStringLiteral("3"));
}

TEST_F(MenuTest, MessageCheckRunsAtOnceAndThenEveryIntervalOfTheUser) {
    TdmGeral geral;  // the check goes through the general module, as after the start-up
    struct Caso {
        int minutos;
        bool ativo;
    };
    // An interval of 0 still checks once but leaves the timer off; 5 minutes starts it with 300000
    // ms.
    for (const Caso caso : {Caso{0, false}, Caso{5, true}}) {
        SCOPED_TRACE(caso.minutos);
        Executa(
            QStringLiteral("update GER_USUARIO set INTERVALO_MSG = %1 where USUARIO = 1").arg(caso.minutos));
        int mensagens = 0;
        int aprovacoes = 0;
        // The trace sees the text of each statement, so counting by table name tells how often the
        // check ran without needing any rows.
        dmConexao->SQLConnection->OnTrace = [&](const QString& sql) {
            mensagens += sql.contains(QLatin1String("GER_MENSAGEM")) ? 1 : 0;
            aprovacoes += sql.contains(QLatin1String("GER_APROVACAO")) ? 1 : 0;
        };
        menu->IniciaVerificacaoMensagens();
        EXPECT_EQ(mensagens, 1);
        EXPECT_EQ(aprovacoes, 2);  // approvals to decide and answers to the user's requests
        EXPECT_EQ(menu->tmrIntervaloMsg->isActive(), caso.ativo);
        if (caso.ativo) {
            EXPECT_EQ(menu->tmrIntervaloMsg->interval(), caso.minutos * 60000);
            // Sends the timer's signal by name, which runs the connected check at once instead of
            // after five minutes.
            QMetaObject::invokeMethod(menu->tmrIntervaloMsg, "timeout");
            EXPECT_EQ(mensagens, 2);
        }
        // The function holds references to the two counters of this pass, so it has to be taken
        // off before they go out of scope.
        dmConexao->SQLConnection->OnTrace = nullptr;
    }
}

TEST_F(MenuTest, MessageCheckShowsNewMailAndPendingApprovalsOnTheStatusBar) {
    TdmGeral geral;
    menu->tmrIntervaloMsgTimer();
    EXPECT_EQ(menu->pnlStatus[2]->text(), QString());
    Executa(
        "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, SITUACAO) values "
        "(SYSDATE, 2, 1, 'Pedido', 'N')");
    // Both rows are for user 1, the session's user, and their two notices share panel 2, joined by
    // a dash.
    Executa("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_APROV) values (1, 1, 1, 1)");
    menu->tmrIntervaloMsgTimer();
    EXPECT_EQ(menu->pnlStatus[2]->text(), QStringLiteral("Nova mensagem - Autorização pendente"));
}

TEST_F(MenuTest, MissingScheduledProcessRunsNoCommandAndEndsTheProgram) {
    menu->show();
    // The process number is the CONTADOR of the schedule row and the argument of ExecutaAgenda its
    // MENU; together they pick the row. None exists for 7 here.
    menu->ProcessoLoginAutomatico = QStringLiteral("7");
    menu->ExecutaAgenda(QStringLiteral("42900"));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Processo agendado [7] do menu [42900] não encontrado."));
    // The schedule is looked up before the menu command runs, so a missing process leaves no
    // record of use, yet the window still closes.
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU"), QStringLiteral("0"));
}

// The demo schedule's own folder replaces the user's saved one, its dates roll to today, and the
// panel is saved back before the button is pressed.
TEST_F(MenuTest, ScheduledProcessRestoresRollsAndSavesItsPanelFirst) {
    TdmGeral geral;
    TdmFuncoesGerais funcoes;
    const TDateTime hoje = Date();
    TParams ultima;
    // Noon, five days ago. The panel's dates move by the days since the last run, and the half day
    // must not change that count of five.
    ultima.CreateParam(ftDateTime, QStringLiteral("ULTIMA")).SetAsDateTime(hoje - 5 + 0.5);
    // The demo row already holds the folder's entry; the date entry is added behind it.
    banco.Connection().Execute(
        QStringLiteral("update GER_AGENDAMENTO set ULTIMA_GERACAO = :ULTIMA, CONFIGURACAO = CONFIGURACAO || "
                       "'edtIniData||01/03/2026;;' where MENU = 42900 and CONTADOR = 1"),
        &ultima);
    const QString antes =
        Valor("select ULTIMA_GERACAO from GER_AGENDAMENTO where MENU = 42900 and CONTADOR = 1");
    QString pastaNoClique;
    QPointer<QWidget> tela;
    menu->CriaTelaLote = [&](TfrmMenu& principal) -> QWidget* {
        tela = new QWidget;
        tela->setObjectName(QStringLiteral("frmAtualizaDados"));
        auto* painel = new QFrame(tela);
        painel->setObjectName(QStringLiteral("pnlGeral"));
        // Stands for the user's own choice, which the schedule's folder has to replace before the
        // button is pressed.
        auto* pasta = new QLineEdit(QStringLiteral("/opcoes-do-usuario"), painel);
        pasta->setObjectName(QStringLiteral("edtDirEntradaXML"));
        new QDateEdit(painel);
        painel->findChild<QDateEdit*>()->setObjectName(QStringLiteral("edtIniData"));
        auto* botao = new QPushButton(tela);
        botao->setObjectName(QStringLiteral("btnExecutar"));
        // The folder is noted at the moment of the click, which proves that the panel was filled
        // first and not just by the end of the run.
        QObject::connect(botao, &QPushButton::clicked,
                         [&pastaNoClique, pasta] { pastaNoClique = pasta->text(); });
        principal.mdiArea->addSubWindow(tela)->show();
        return tela;
    };
    menu->show();
    menu->ProcessoLoginAutomatico = QStringLiteral("1");
    // The whole run takes place inside this call, from creating the batch window to closing the
    // menu, so the checks can follow directly.
    menu->ExecutaAgenda(QStringLiteral("42900"));
    EXPECT_EQ(pastaNoClique, QStringLiteral("entrada-agendada"));
    // 01/03/2026 moved by five days is 06/03/2026, whatever today's date is. The folder is no date
    // and stays as it was.
    EXPECT_EQ(Valor("select CONFIGURACAO from GER_AGENDAMENTO where MENU = 42900 and CONTADOR = 1"),
              QStringLiteral("edtDirEntradaXML||entrada-agendada;;edtIniData||06/03/2026;;"));
    // The last run moves on as well, so the next run counts its days from this one.
    EXPECT_NE(Valor("select ULTIMA_GERACAO from GER_AGENDAMENTO where MENU = 42900 and CONTADOR = 1"), antes);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(MenuTest, ScheduledProcessOpensItsFormPressesItsButtonAndEnds) {
    // The row names the form and the button by object name. Its panel does not exist in the window
    // built below and it has no saved options, yet the button must still be pressed.
    Executa(
        "insert into GER_AGENDAMENTO (MENU, CONTADOR, FORMULARIO, PANEL, BOTAO, DIRETORIO, EMAIL_DESTINO) "
        "values (42900, 7, 'frmAtualizaDados', 'pnlGeral', 'btnExecutar', '/saida', 'lote@example.com')");
    int pressionado = 0;
    QPointer<QWidget> tela;
    menu->CriaTelaLote = [&](TfrmMenu& principal) -> QWidget* {
        tela = new QWidget;
        tela->setObjectName(QStringLiteral("frmAtualizaDados"));
        auto* botao = new QPushButton(tela);
        botao->setObjectName(QStringLiteral("btnExecutar"));
        QObject::connect(botao, &QPushButton::clicked, [&pressionado] { ++pressionado; });
        principal.mdiArea->addSubWindow(tela)->show();
        return tela;
    };
    menu->show();
    menu->ProcessoLoginAutomatico = QStringLiteral("7");
    menu->ExecutaAgenda(QStringLiteral("42900"));
    EXPECT_EQ(pressionado, 1);
    // The run may delete the window or only hide it, and the QPointer allows for both.
    EXPECT_TRUE(!tela || !tela->isVisible());
    EXPECT_FALSE(menu->isVisible());
    // The folder and the mail address of the schedule row are handed on through the shared
    // Aplicacao object.
    EXPECT_EQ(Aplicacao->AgendCamin, QStringLiteral("/saida"));
    EXPECT_EQ(Aplicacao->AgendDest, QStringLiteral("lote@example.com"));
    // Counted over the whole table, so a single date also shows that no other schedule was marked
    // as run.
    EXPECT_EQ(Valor("select count(*) from GER_AGENDAMENTO where ULTIMA_GERACAO is not null"),
              QStringLiteral("1"));
    // The batch window was opened by its menu command, so a scheduled run is recorded like a
    // click.
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU where MENU = 42900"), QStringLiteral("1"));
}
