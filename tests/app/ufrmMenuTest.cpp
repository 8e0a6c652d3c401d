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
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <memory>
#include <ostream>

#include "app/ufrmMenu.h"
#include "core/SQLMonitor.h"
#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "modules/general/uFrmSobre.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The batch window's shape: a panel with the folder edit, and a page of options with a radio group.
struct JanelaOpcoes {
    JanelaOpcoes() {
        form.setObjectName(QStringLiteral("frmAtualizaDados"));
        pnlGeral = new QFrame(&form);
        pnlGeral->setObjectName(QStringLiteral("pnlGeral"));
        edtDirEntradaXML = Nome(new QLineEdit(pnlGeral), "edtDirEntradaXML");
        xedtDirEntradaXML = Nome(new QLineEdit(pnlGeral), "xedtDirEntradaXML");
        paginas = Nome(new QTabWidget(pnlGeral), "pgcOpcoes");
        auto* pagina = Nome(new QWidget, "tsPecasVeic");
        paginas->addTab(pagina, QStringLiteral("Dados para inclusão"));
        chbRemoverZeros = Nome(new QCheckBox(pagina), "chbRemoverZeros");
        rgpRetirar = Nome(new QGroupBox(pagina), "rgpRetirar");
        for (int i = 0; i < 3; ++i) {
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
            item->setCheckState(Qt::Unchecked);
        }
    }
    template <typename T>
    static T* Nome(T* w, const char* nome) {
        w->setObjectName(QString::fromLatin1(nome));
        return w;
    }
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
        Aplicacao->Usuario = 1;
        Aplicacao->LoginUsuario = QStringLiteral("DEMO");
        Aplicacao->RevendaRodape = QStringLiteral("Serra Azul Campinas");
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 9);
        menu = std::make_unique<TfrmMenu>();
    }
    void TearDown() override {
        menu.reset();
        ConexaoDeTeste::TearDown();
    }
    QString Valor(const QString& sql) { return dmConexao->ExecutaSQLString(sql); }

    ScriptedDialogs dialogos;
    std::unique_ptr<TfrmMenu> menu;
};

}  // namespace

TEST_F(MenuTest, StatusBarShowsTheSessionOffscreen) {
    menu->show();
    menu->PreencheBarraStatus();
    EXPECT_EQ(menu->pnlStatus[0]->text(), QStringLiteral("09/03/2026"));
    EXPECT_EQ(menu->pnlStatus[1]->text(), QStringLiteral("Usuário: DEMO"));
    EXPECT_EQ(menu->pnlStatus[2]->text(), QString());
    EXPECT_EQ(menu->pnlStatus[3]->text(), QStringLiteral("Empresa/Revenda [1.1] - Serra Azul Campinas"));
    EXPECT_EQ(menu->windowTitle(),
              QStringLiteral("Importa XML de NFe de entrada para Ressarcimento de ICMS-ST (Legado)"));
    EXPECT_FALSE(menu->grab().isNull());
}

TEST_F(MenuTest, ClosingClearsOnlyThisStationsMark) {
    Aplicacao->IP = QStringLiteral("10.0.0.5");
    banco.Connection().Execute("update GER_USUARIO set IP = '10.0.0.5' where USUARIO = 1");
    menu->close();
    EXPECT_EQ(Valor("select count(*) from GER_USUARIO where IP is null"), QStringLiteral("1"));
}

TEST_F(MenuTest, UpdateCheckStartsNothingWithoutANewerProgram) {
    Aplicacao->DirAtualizacao = banco.Folder() + QStringLiteral("/naoexiste/");
    EXPECT_FALSE(menu->VerificaAtualizacao());
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(QStringLiteral(
        "Não foi possível localizar o diretório configurado para verificar se há nova versão")));

    const QFileInfo programa(QCoreApplication::applicationFilePath());
    Aplicacao->DirAtualizacao = banco.Folder() + QStringLiteral("/");
    const QString copia = banco.Folder() + QStringLiteral("/") + programa.fileName();
    QFile::copy(programa.absoluteFilePath(), copia);
    QFile arquivo(copia);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadWrite));
    arquivo.setFileTime(programa.lastModified(), QFileDevice::FileModificationTime);
    arquivo.close();
    Dialogs().ClearScript();
    EXPECT_FALSE(menu->VerificaAtualizacao());
    EXPECT_TRUE(dialogos.Shown().empty());

    // A newer copy: the updater beside the program is missing, so the start fails with its message.
    ASSERT_TRUE(arquivo.open(QIODevice::ReadWrite));
    arquivo.setFileTime(programa.lastModified().addSecs(60), QFileDevice::FileModificationTime);
    arquivo.close();
    EXPECT_FALSE(menu->VerificaAtualizacao());
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(QStringLiteral("[Erro 2099]")));
}

TEST_F(MenuTest, SavedOptionsRoundTripInDeclarationOrder) {
    JanelaOpcoes janela;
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
    EXPECT_EQ(
        Valor("select CONFIGURACAO from GER_DEFAULT where FORMULARIO = 'frmAtualizaDados' and CONTADOR = 0")
            .toStdString(),
        QStringLiteral("edtDirEntradaXML||/entrada||xml;;xedtDirEntradaXML||/outra;;chbRemoverZeros||True;;"
                       "rgpRetirar||2;;cmbTipo||1;;spnDias||7;;memObs||linha 1\nlinha 2;;"
                       "lstArquivos||a.xml\r\nb.xml\r\n;;chkMarcas[0]||False;;chkMarcas[1]||True;;")
            .toStdString());

    JanelaOpcoes restaurada;
    menu->RestauraDefault(restaurada.form, *restaurada.pnlGeral, 0, false, false);
    EXPECT_EQ(restaurada.edtDirEntradaXML->text(), QStringLiteral("/entrada||xml"));
    EXPECT_EQ(restaurada.xedtDirEntradaXML->text(), QStringLiteral("/outra"));
    EXPECT_TRUE(restaurada.chbRemoverZeros->isChecked());
    EXPECT_TRUE(restaurada.rgpRetirar->findChildren<QRadioButton*>()[2]->isChecked());
    EXPECT_EQ(restaurada.cmbTipo->currentIndex(), 1);
    EXPECT_EQ(restaurada.spnDias->value(), 7);
    EXPECT_EQ(restaurada.memObs->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    EXPECT_EQ(restaurada.lstArquivos->count(), 2);
    EXPECT_EQ(restaurada.chkMarcas->item(1)->checkState(), Qt::Checked);

    // Saving again edits the same row; PGravar false deletes it.
    menu->GravaDefault(janela.form, *janela.pnlGeral, true, 0, QString());
    EXPECT_EQ(Valor("select count(*) from GER_DEFAULT"), QStringLiteral("1"));
    menu->GravaDefault(janela.form, *janela.pnlGeral, false, 0, QString());
    EXPECT_EQ(Valor("select count(*) from GER_DEFAULT"), QStringLiteral("0"));
}

TEST_F(MenuTest, ValueWithSemicolonsIsCutWhenRestored) {
    JanelaOpcoes janela;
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
    grava(0, QStringLiteral("edtDirEntradaXML||/x;;rgpRetirar||;;"));
    grava(1, QStringLiteral("chbRemoverZeros||True;;"));
    JanelaOpcoes janela;
    menu->RestauraDefault(janela.form, *janela.pnlGeral, 0, false, false);
    EXPECT_EQ(
        dialogos.Last().Message.Text.left(60),
        QStringLiteral("Não foi possível restaurar as opções de filtro gravadas para seu usuário nesta tela.")
            .left(60));
    EXPECT_EQ(janela.edtDirEntradaXML->text(), QStringLiteral("/x"));
    EXPECT_EQ(Valor("select count(*) from GER_DEFAULT"), QStringLiteral("0"));
}

namespace {

// A form with one date picker under its panel.
struct JanelaData {
    JanelaData() {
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
    const Caso casos[] = {
        {"day first", "09/03/2026", QDateTime(QDate(2026, 3, 9), QTime(0, 0))},
        {"with a short time", "09/03/2026 08:05", QDateTime(QDate(2026, 3, 9), QTime(8, 5))},
        {"another locale's order", "3/31/26", QDateTime()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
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
    QTimer::singleShot(0, [&janela] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            janela = modal->objectName();
            modal->close();
        }
    });
    menu->mniTrocaSenha->trigger();
    EXPECT_EQ(janela, QStringLiteral("frmMntSenha"));
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU where USUARIO = 1 and EMPRESA = 1 and "
                    "REVENDA = 1 and MENU = 999000 and DATAHORA_ACESSO is not null"),
              QStringLiteral("2"));
    EXPECT_EQ(Valor("select count(*) from GER_LOG_ACESSO_MENU where MENU = 14000"), QStringLiteral("1"));

    menu->mniItemFixoClick(12345);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Função Inválida. Opção: 12345"));

    menu->mniSair->trigger();
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(MenuTest, PopUpSwitchesTheSqlMonitorAndShowsItInTheStatusBar) {
    menu->PreencheBarraStatus();
    ASSERT_EQ(menu->popMenu->actions().size(), 1);  // only commands that exist
    menu->MonitordeSQLmonitortxt1->trigger();
    EXPECT_TRUE(menu->MonitordeSQLmonitortxt1->isChecked());
    EXPECT_TRUE(dmConexao->SQLMonitor1->Active());
    EXPECT_EQ(menu->pnlStatus[0]->text(), QStringLiteral("Monitor"));

    menu->MonitordeSQLmonitortxt1->trigger();
    EXPECT_FALSE(dmConexao->SQLMonitor1->Active());
    EXPECT_EQ(menu->pnlStatus[0]->text(), QStringLiteral("09/03/2026"));
}
