/*
 * These tests exercise the change of company and branch, first on the selection window alone and
 * then through the main window's commands. The first fixture logs user 1 in and creates a session
 * row; the tests fill the window with FormShow, choose an entry and hand FormClose a dialog
 * result, then compare the Aplicacao context and the session row in the database. The second
 * fixture adds a visible main window, whose modal dialogs are driven by timers queued before the
 * command that opens them. Both share the global Aplicacao and dmConexao, so set-up runs from the
 * base fixture outwards and tear-down in reverse.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <memory>

#include "app/ufrmMenu.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/ufrmMntAmbiente.h"
#include "modules/parts/mail/uCorreio.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/parts/mail/ufrmCorreio.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The demo user logged in on branch 1 with a session row, the general pair created.
class TrocaAmbiente : public ConexaoDeTeste {
protected:
    TrocaAmbiente() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->Usuario = 1;
        Aplicacao->LoginUsuario = QStringLiteral("DEMO");
        Aplicacao->GrupoUsu = 1;
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 9);
        geral = std::make_unique<TdmGeral>();
        ASSERT_TRUE(geral->ConexaoOK());
        // Creates the row that Sessao() reads back; it stands at 1|1 until a switch moves it.
        ASSERT_TRUE(dmConexao->IncluiSessaoUsuario(1));
        // Branch 3 goes into the register without a GER_USUARIO_REVENDA row for user 1, which is
        // what separates the group 1 list from the group 0 list.
        Executa(
            "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, "
            "USA_NOME_FANTASIA_RODAPE, "
            "CNPJ) values (1, 3, 'Serra Azul Sorocaba Ltda', 'Sorocaba', 'N', '41552908000438')");
    }
    void TearDown() override {
        // Released by hand because a member would otherwise live until the fixture's destructor,
        // after the base class has torn its connection down.
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    QStringList Lista(TfrmMntAmbiente& ambiente) {
        QStringList itens;
        for (int i = 0; i < ambiente.cbxRevenda->count(); ++i) {
            itens << ambiente.cbxRevenda->itemText(i);
        }
        return itens;
    }
    // The session row as "company|branch", for example "1|2". The ID is printed with format 'f'
    // and no decimals because the default format keeps six significant digits and would turn
    // 1234567 into 1.23457e+06, which matches no row.
    QString Sessao() {
        return Linhas(QStringLiteral("select EMPRESA, REVENDA from GER_SESSAO_USUARIO where ID = ") +
                      QString::number(dmConexao->RetornaIDSessaoUsuario(), 'f', 0))
            .join(QLatin1Char(';'));
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(TrocaAmbiente, GroupUserSeesHisBranchesAndGroupZeroEveryBranch) {
    TfrmMntAmbiente ambiente;
    ambiente.FormShow();
    EXPECT_EQ(Lista(ambiente), (QStringList{"[1.1] Serra Azul Campinas", "[1.2] Serra Azul Jundiai"}));
    EXPECT_EQ(ambiente.cbxRevenda->currentIndex(), 0);
    EXPECT_EQ(ambiente.lblBanco->text(), QStringLiteral("ORACLE"));
    Aplicacao->GrupoUsu = 0;
    // The preselected entry follows the context's branch: branch 1 gave index 0 above, and branch
    // 3 must give index 2.
    Aplicacao->Revenda = 3;
    // Shown a second time on the same object, so the exact comparison also proves that the list is
    // rebuilt and not appended to.
    ambiente.FormShow();
    EXPECT_EQ(Lista(ambiente), (QStringList{"[1.1] Serra Azul Campinas", "[1.2] Serra Azul Jundiai",
                                            "[1.3] Serra Azul Sorocaba Ltda"}));
    EXPECT_EQ(ambiente.cbxRevenda->currentIndex(), 2);
}

TEST_F(TrocaAmbiente, OkRecordsTheChoiceMovesTheSessionAndLoadsTheCashDesk) {
    // Ties user 1 to salesperson 44 and department 10 in branch 2 only, so those numbers can reach
    // the context only through the switch to that branch.
    Executa(
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 2, 44, 1, "
        "10)");
    TfrmMntAmbiente ambiente;
    ambiente.FormShow();
    ambiente.cbxRevenda->setCurrentIndex(1);
    ambiente.dtpData->setDate(QDate(2026, 3, 10));
    // Called directly with the button's result. The returned value is the result that stands: a
    // refused switch turns Accepted into Rejected, as the tests below show.
    EXPECT_EQ(ambiente.FormClose(QDialog::Accepted), QDialog::Accepted);
    EXPECT_EQ(ambiente.NovaEmpresa, 1);
    EXPECT_EQ(ambiente.NovaRevenda, 2);
    EXPECT_EQ(ambiente.NovaData, EncodeDate(2026, 3, 10));
    EXPECT_EQ(Aplicacao->CaixaUsuarioRevenda, 3);
    EXPECT_EQ(Aplicacao->VendedorUsuario, 44);
    EXPECT_EQ(Aplicacao->DepartamentoUsuario, 10);
    EXPECT_EQ(Sessao(), QStringLiteral("1|2"));
    // The window leaves the context's company and branch to the main form.
    EXPECT_EQ(Aplicacao->Revenda, 1);
}

TEST_F(TrocaAmbiente, BranchWithoutTheUsersRowLeavesNoCashDesk) {
    // Group 0 is needed to have branch 3 on the list at all, at index 2.
    Aplicacao->GrupoUsu = 0;
    // A value other than zero beforehand, so that the 0 expected below proves the old cash desk
    // was cleared.
    Aplicacao->CaixaUsuarioRevenda = 3;
    TfrmMntAmbiente ambiente;
    ambiente.FormShow();
    ambiente.cbxRevenda->setCurrentIndex(2);
    EXPECT_EQ(ambiente.FormClose(QDialog::Accepted), QDialog::Accepted);
    EXPECT_EQ(Aplicacao->CaixaUsuarioRevenda, 0);
    EXPECT_EQ(Sessao(), QStringLiteral("1|3"));
}

TEST_F(TrocaAmbiente, CancelAndAnEmptyListChangeNothing) {
    TfrmMntAmbiente ambiente;
    ambiente.FormShow();
    ambiente.cbxRevenda->setCurrentIndex(1);
    EXPECT_EQ(ambiente.FormClose(QDialog::Rejected), QDialog::Rejected);
    EXPECT_EQ(Sessao(), QStringLiteral("1|1"));
    // Without links a group 1 user has no branch to choose, and even OK must then come back as
    // Rejected with NovaEmpresa still 0.
    Executa("delete from GER_USUARIO_REVENDA");
    ambiente.FormShow();
    EXPECT_EQ(ambiente.cbxRevenda->count(), 0);
    EXPECT_EQ(ambiente.FormClose(QDialog::Accepted), QDialog::Rejected);
    EXPECT_EQ(ambiente.NovaEmpresa, 0);
    EXPECT_EQ(Sessao(), QStringLiteral("1|1"));
}

TEST_F(TrocaAmbiente, StockCountLockRefusesEveryoneButUserZero) {
    // Another user's session marked with ACERTA_ESTOQUE = 'S' is what raises the lock; the message
    // names that user, 41.
    Executa(
        "insert into GER_SESSAO_USUARIO (ID, USUARIO, EMPRESA, REVENDA, ACERTA_ESTOQUE) values (9, 41, 1, 2, "
        "'S')");
    const QString texto = QStringLiteral(
        "O usuário Atendente do Balcao está executando o processo de Apuração de quantidades e saldos do "
        "estoque, para todo o estoque.");
    TfrmMntAmbiente ambiente;
    ambiente.FormShow();
    ambiente.cbxRevenda->setCurrentIndex(1);
    EXPECT_EQ(ambiente.FormClose(QDialog::Accepted), QDialog::Rejected);
    EXPECT_EQ(dialogos.Last().Message.Text, texto + QStringLiteral(" Troca de ambiente não permitida."));
    EXPECT_EQ(dialogos.Last().Message.Type, mtInformation);

    // User 0 gets a question instead of a refusal. Each answer is queued before the FormClose that
    // asks it: No keeps the session at 1|1, Yes moves it to 1|2.
    Aplicacao->Usuario = 0;
    dialogos.Answer(mrNo);
    EXPECT_EQ(ambiente.FormClose(QDialog::Accepted), QDialog::Rejected);
    EXPECT_EQ(dialogos.Last().Message.Text, texto + QStringLiteral(" Continuar a troca de ambiente?"));
    EXPECT_EQ(Sessao(), QStringLiteral("1|1"));
    dialogos.Answer(mrYes);
    EXPECT_EQ(ambiente.FormClose(QDialog::Accepted), QDialog::Accepted);
    EXPECT_EQ(Sessao(), QStringLiteral("1|2"));
}

TEST_F(TrocaAmbiente, WindowLaysOutEveryControlVisibly) {
    TfrmMntAmbiente ambiente;
    ambiente.show();
    for (const QSize tamanho : {ambiente.size(), QSize(1024, 768)}) {
        ambiente.resize(tamanho);
        // Applies the new geometry at once; otherwise the layout would wait for an event that this
        // test never processes.
        ambiente.layout()->activate();
        for (QWidget* filho : ambiente.findChildren<QWidget*>()) {
            // Qt's own inner parts of a control are the control's business.
            if (!filho->isVisible() || filho->objectName().startsWith(QLatin1String("qt_"))) {
                continue;
            }
            // A child's own position is relative to its parent, which may be a nested container,
            // so it is mapped to the window before the comparison.
            const QRect area = QRect(filho->mapTo(&ambiente, QPoint(0, 0)), filho->size());
            EXPECT_TRUE(ambiente.rect().contains(area)) << filho->objectName().toStdString();
            // A widget without a size hint reports -1 here and passes.
            EXPECT_GE(filho->width(), filho->minimumSizeHint().width()) << filho->objectName().toStdString();
            EXPECT_GE(filho->height(), filho->minimumSizeHint().height())
                << filho->objectName().toStdString();
        }
    }
}

// ---- the main window's command ----

class TrocaAmbienteMenu : public TrocaAmbiente {
protected:
    void SetUp() override {
        TrocaAmbiente::SetUp();
        // The demo's parts are closed up to last month: today is a date the branches accept.
        Aplicacao->DataProcessamento = Date();
        ASSERT_TRUE(Aplicacao->BuscaDadosRevenda(false));
        menu = std::make_unique<TfrmMenu>();
        menu->show();
        menu->PreencheBarraStatus();
    }
    void TearDown() override {
        // The main window goes first, while the general pair and the connection it was created on
        // still exist.
        menu.reset();
        TrocaAmbiente::TearDown();
    }
    // Picks the entry that starts with the text in the window about to open and presses OK.
    void EscolheAoAbrir(const QString& entrada) {
        // The command blocks in the modal window's own event loop, so the choice has to be queued
        // before it. The zero timer fires once that loop runs, and the text is captured by value
        // because this method has returned by then.
        QTimer::singleShot(0, [entrada] {
            auto* ambiente = qobject_cast<TfrmMntAmbiente*>(QApplication::activeModalWidget());
            ASSERT_NE(ambiente, nullptr);
            ambiente->cbxRevenda->setCurrentIndex(
                ambiente->cbxRevenda->findText(entrada, Qt::MatchStartsWith));
            ambiente->btnOK->click();
        });
    }
    std::unique_ptr<TfrmMenu> menu;
};

TEST_F(TrocaAmbienteMenu, Command11000MovesTheSessionToTheSecondBranch) {
    EscolheAoAbrir(QStringLiteral("[1.2]"));
    menu->mniItemFixoClick(11000);
    EXPECT_EQ(Aplicacao->Revenda, 2);
    EXPECT_EQ(menu->pnlStatus[3]->text(), QStringLiteral("Empresa/Revenda [1.2] - Serra Azul Jundiai"));
    EXPECT_EQ(Sessao(), QStringLiteral("1|2"));
}

TEST_F(TrocaAmbienteMenu, DoubleClickOnTheStatusBarOpensTheSwitch) {
    EscolheAoAbrir(QStringLiteral("[1.2]"));
    QMouseEvent duplo(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Delivered synchronously: the call returns only after the modal window has closed, so the
    // results can be checked straight away.
    QApplication::sendEvent(menu->pnlStatus[3], &duplo);
    EXPECT_EQ(Aplicacao->Revenda, 2);
    EXPECT_EQ(Sessao(), QStringLiteral("1|2"));
}

TEST_F(TrocaAmbienteMenu, BranchWhoseDataCannotBeLoadedPutsEverythingBack) {
    // Linked to the user but missing from the register.
    Executa(
        "insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, PADRAO) values (1, 1, 9, 0, "
        "'N')");
    EscolheAoAbrir(QStringLiteral("[1.9]"));
    menu->mniItemFixoClick(11000);
    EXPECT_EQ(Aplicacao->Revenda, 1);
    EXPECT_EQ(Aplicacao->DataProcessamento, Date());
    // OK in the window moves the session row, so 1|1 here means that the failed load moved it back
    // along with the context.
    EXPECT_EQ(Sessao(), QStringLiteral("1|1"));
    EXPECT_EQ(menu->pnlStatus[3]->text(), QStringLiteral("Empresa/Revenda [1.1] - Serra Azul Campinas"));
}

// A cancelled switch leaves the work area empty: the work area's own pop-up brings the batch
// window back, without a restart.
TEST_F(TrocaAmbienteMenu, AfterACancelledSwitchTheWorkAreasMenuOpensTheBatchWindowAgain) {
    int criadas = 0;
    // A plain widget takes the batch window's place, and the counter tells a newly created window
    // from a surviving one. Both the widget and its frame delete themselves on close, so a closed
    // window does not linger in the work area.
    menu->CriaTelaLote = [&criadas](TfrmMenu& principal) {
        ++criadas;
        auto* tela = new QWidget;
        tela->setAttribute(Qt::WA_DeleteOnClose);
        principal.mdiArea->addSubWindow(tela)->setAttribute(Qt::WA_DeleteOnClose);
        tela->show();
        return tela;
    };
    menu->AbreTelaLote();
    ASSERT_EQ(menu->mdiArea->subWindowList().size(), 1);
    QTimer::singleShot(0, [] {
        auto* ambiente = qobject_cast<TfrmMntAmbiente*>(QApplication::activeModalWidget());
        ASSERT_NE(ambiente, nullptr);
        ambiente->reject();
    });
    menu->mniItemFixoClick(11000);
    // Lets the work that closing the windows left in the event queue run before the list is read.
    QApplication::processEvents();
    EXPECT_TRUE(menu->mdiArea->subWindowList().isEmpty());

    // The work area is a scroll area, so a real right click lands on its viewport and not on the
    // area itself.
    QWidget& area = *menu->mdiArea->viewport();
    QContextMenuEvent direito(QContextMenuEvent::Mouse, QPoint(20, 20), area.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&area, &direito);
    ASSERT_TRUE(menu->popMenu->isVisible());
    QAction* abre = nullptr;
    for (QAction* item : menu->popMenu->actions()) {
        if (item->text() == QStringLiteral("Abre tela programa")) {
            abre = item;
        }
    }
    ASSERT_NE(abre, nullptr);
    menu->popMenu->close();
    // Triggering the action does not need the menu open; the factory must then run a second time,
    // making the count 2.
    abre->trigger();
    EXPECT_EQ(criadas, 2);
    ASSERT_EQ(menu->mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(menu->TelaLote(), menu->mdiArea->subWindowList().front()->widget());
}

TEST_F(TrocaAmbienteMenu, Command16000ShowsTheOneMailWindowWithTheOtherUsersMessage) {
    TdmGeralBD geralBD;
    geralBD.PreparaCampos();
    // The message is sent as user 41, then the context returns to user 1, the DEMO login it is
    // addressed to, before the inbox opens.
    Aplicacao->Usuario = 41;
    QString campo;
    ASSERT_TRUE(Correio::Envia(QStringLiteral("DEMO"), QStringLiteral("Balcao chamando"),
                               QStringLiteral("Oi"), campo));
    Aplicacao->Usuario = 1;
    menu->mniItemFixoClick(16000);
    // Repeated on purpose: the second command must reuse the open window, so exactly one is found
    // below.
    menu->mniItemFixoClick(16000);
    const auto janelas = menu->findChildren<TfrmCorreio*>();
    ASSERT_EQ(janelas.size(), 1);
    EXPECT_TRUE(janelas.front()->isVisible());
    QTableWidget& entrada = *janelas.front()->grdEntrada;
    QStringList assuntos;
    for (int i = 0; i < entrada.rowCount(); ++i) {
        assuntos << entrada.item(i, 1)->text() + QLatin1Char('|') + entrada.item(i, 2)->text();
    }
    // Column 1 holds the sender and column 2 the subject. Only membership is checked, so other
    // messages in the inbox do not matter.
    EXPECT_TRUE(assuntos.contains(QStringLiteral("BALCAO|Balcao chamando")))
        << assuntos.join(';').toStdString();
    janelas.front()->btnFechar->click();
    EXPECT_TRUE(menu->mdiArea->subWindowList().isEmpty());
}

}  // namespace
