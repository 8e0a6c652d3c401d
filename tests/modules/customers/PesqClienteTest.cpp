/*
 * Tests the advanced customer search and the dialog that picks one customer, including the ways
 * they open each other and the registration form. The search writes its rows into a dataset
 * supplied by the caller and closes when it finds something; otherwise it stays open with a
 * message. The picking dialog hands back a customer's code and name, whether found or newly
 * registered. Nested windows are driven by timers queued before the call that opens them, since
 * that call blocks until the window closes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ClientesNoBanco.h"
#include "controls/edits/DBEdit.h"
#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/EditNumero.h"
#include "modules/customers/BuscaUmCliente.h"
#include "modules/customers/MntCliSimplificado.h"
#include "modules/customers/PesqCliente.h"
#include "modules/customers/uCamposClientes.h"
#include "platform/data/Field.h"

namespace {

// Holds one person with a mobile number and one company whose document sits in its own table, so a
// search by company document has to join the two.
class FormPesquisa : public ClientesNoBanco {
protected:
    void SetUp() override {
        ClientesNoBanco::SetUp();
        Executa(
            QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CELULAR) values "
                           "(501, 'SITIO D''OESTE', 'F', 991112222), (502, 'ACME LTDA', 'J', null)"));
        Executa(
            QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (502, '11222333000181')"));
    }
    // The receiving dataset belongs to the fixture and so outlives the forms, which are local to
    // the tests.
    TClientDataSet linhas;
};

TEST_F(FormPesquisa, FindsANameWithAnApostropheAndCloses) {
    TfrmPesqCliente form;
    // The form has no result set of its own here; the rows arrive in the dataset connected to this
    // source.
    form.dtsConCliente->SetDataSet(&linhas);
    int entregas = 0;
    form.OnObterDadosDataSet = [&](const TDataPacket&) { ++entregas; };
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Pesquisa Clientes"));
    EXPECT_TRUE(RetratoNaoVazio(form));
    // Only the start of the name is typed, and the apostrophe must reach the query as text.
    form.EdtNome->setText(QStringLiteral("SITIO D'O"));
    form.BtnPesquisar->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The caller's callback must run once for a search, not once for each field or attempt.
    EXPECT_EQ(entregas, 1);
    ASSERT_EQ(linhas.RecordCount(), 1);
    EXPECT_EQ(linhas.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("SITIO D'OESTE"));
}

TEST_F(FormPesquisa, ABalanceRangeTheWrongWayRoundIsRefusedBeforeSearching) {
    TfrmPesqCliente form;
    form.dtsConCliente->SetDataSet(&linhas);
    form.show();
    form.EdtNome->setText(QStringLiteral("SITIO"));
    // The lower bound 1.000,00 is above the upper bound 500,00.
    form.EdtValorBusca->SetText(QStringLiteral("1.000,00"));
    form.EdtValorBusca2->SetText(QStringLiteral("500,00"));
    form.BtnPesquisar->click();
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Intervalo de Saldos de Crédito Inválidos!"));
    // The dataset was never opened, which shows that the range is checked before the query runs.
    EXPECT_FALSE(linhas.Active());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(FormPesquisa, NothingFoundKeepsTheDialogOpen) {
    TfrmPesqCliente form;
    form.dtsConCliente->SetDataSet(&linhas);
    form.show();
    // Item 1 limits the search to persons; the name matches nobody, so the dialog stays open and
    // is not accepted.
    form.RgpPessoa->SetItemIndex(1);
    form.EdtNome->setText(QStringLiteral("NINGUEM"));
    form.BtnPesquisar->click();
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Nenhum registro encontrado com os parâmetros informados."));
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_F(FormPesquisa, ACompanySearchSwitchesTheFilters) {
    TfrmPesqCliente form;
    form.show();
    form.ChkNascimento->click();
    EXPECT_TRUE(form.grpNascimento->isEnabled());
    // Choosing companies disables the birth date filter even though it was ticked, and opens the
    // two business line filters.
    form.RgpPessoa->Item(2)->click();
    EXPECT_FALSE(form.ChkNascimento->isEnabled());
    EXPECT_FALSE(form.grpNascimento->isEnabled());
    EXPECT_TRUE(form.DBRAMO1->isEnabled());
    EXPECT_TRUE(form.DBRAMO2->isEnabled());
    form.RgpPessoa->Item(1)->click();
    // The tick survived the switch, so going back to persons enables the birth date group again
    // without another click.
    EXPECT_TRUE(form.grpNascimento->isEnabled());
    EXPECT_FALSE(form.DBRAMO1->isEnabled());
    form.chkCategoriaCli->click();
    EXPECT_TRUE(form.grpCategoriaCli->isEnabled());
}

// The one-customer dialog's buttons that open the advanced search and the registration.
TEST_F(FormPesquisa, TheAdvancedSearchFillsTheOneCustomerDialog) {
    TfrmBuscaUmCliente dialogo;
    dialogo.show();
    bool abriu = false;
    // Fires inside the advanced search opened by the click below, which returns only after that
    // window has closed.
    QTimer::singleShot(0, [&] {
        auto* pesquisa = qobject_cast<TfrmPesqCliente*>(QApplication::activeModalWidget());
        ASSERT_NE(pesquisa, nullptr);
        abriu = true;
        pesquisa->EdtCGCCPF->setText(QStringLiteral("11222333000181"));  // "Todas": found as a company
        pesquisa->BtnPesquisar->click();
    });
    dialogo.BtnProcurar->click();
    EXPECT_TRUE(abriu);
    // The row found by the inner search is already selected in the outer dialog, so OK can be
    // pressed at once.
    ASSERT_TRUE(dialogo.btnOk->isEnabled());
    dialogo.btnOk->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.CodigoSelecionado, 502);
}

TEST_F(FormPesquisa, ANewCustomerIsRegisteredAndHandedBack) {
    TfrmBuscaUmCliente dialogo;
    dialogo.show();
    // The fixture's user has the permissions, so registration is offered from the start.
    ASSERT_TRUE(dialogo.btnIncluiCliente->isEnabled());
    dialogo.EdtNomeCli->setText(QStringLiteral("NOVO CLIENTE"));
    QString nomeRecebido;
    QTimer::singleShot(0, [&] {
        auto* cadastro = qobject_cast<TfrmMntCliSimplificado*>(QApplication::activeModalWidget());
        ASSERT_NE(cadastro, nullptr);
        nomeRecebido = cadastro->edtNome->text();
        cadastro->btnOK->click();
        // If OK was refused, the window is still open and the click below would never return. The
        // failure is recorded with the last message, and reject lets the test finish.
        if (cadastro->isVisible()) {
            ADD_FAILURE() << "registration still open: " << dialogos.Last().Message.Text.toStdString();
            cadastro->reject();
        }
    });
    dialogo.btnIncluiCliente->click();
    EXPECT_EQ(nomeRecebido, QStringLiteral("NOVO CLIENTE"));
    // The dialog closes itself with the new customer half a second later.
    for (int i = 0; i < 40 && dialogo.isVisible(); ++i) {
        // qWait keeps the event loop running so that the dialog's delayed close can happen. Forty
        // waits of 50 ms allow two seconds for a delay of half a second.
        QTest::qWait(50);
    }
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_GT(dialogo.CodigoSelecionado, 0);
    EXPECT_EQ(dialogo.NomeSelecionado, QStringLiteral("NOVO CLIENTE"));
}

TEST_F(FormPesquisa, ARegistrationFromOutsideIsPrefilled) {
    struct Caso {
        const char* telefone;
        const char* celular;
        const char* fixo;
    };
    // One number is passed in and its form decides the edit: nine digits starting with 9 go to the
    // mobile, eight digits to the fixed phone.
    const Caso casos[] = {{"912345678", "912345678", ""}, {"33334444", "", "33334444"}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.telefone);
        TfrmBuscaUmCliente dialogo;
        // With this flag, showing the dialog opens the registration straight away, so the values
        // to pass on must be set before show.
        dialogo.InclusaoCliente = true;
        dialogo.NomeSelecionado = QStringLiteral("VINDO DE FORA");
        dialogo.sPbTelefone = QString::fromLatin1(caso.telefone);
        dialogo.cpfCNPJ = QStringLiteral("11144477735");
        QString celular, fixo, nome;
        // -2 is not a kind the registration form gives in these tests, so it reveals a lambda that
        // never ran.
        int tipo = -2;
        QTimer::singleShot(0, [&] {
            auto* cadastro = qobject_cast<TfrmMntCliSimplificado*>(QApplication::activeModalWidget());
            ASSERT_NE(cadastro, nullptr);
            celular = cadastro->edtCelular->text();
            fixo = cadastro->edtTelefone->text();
            nome = cadastro->edtNome->text();
            tipo = cadastro->TipoPessoa();
            // Cancelling closes the registration and lets the show call below return.
            cadastro->btnCancel->click();
        });
        dialogo.show();
        EXPECT_EQ(nome, QStringLiteral("VINDO DE FORA"));
        EXPECT_EQ(celular, QString::fromLatin1(caso.celular));
        EXPECT_EQ(fixo, QString::fromLatin1(caso.fixo));
        // The eleven-digit document passed in has already been evaluated as a person, with no exit
        // handler called from the test.
        EXPECT_EQ(tipo, 0);
    }
}

TEST_F(FormPesquisa, NothingFoundOffersTheRegistrationOnlyWithBothPermissions) {
    TfrmBuscaUmCliente dialogo;
    dialogo.show();
    dialogo.EdtNomeCli->setText(QStringLiteral("NINGUEM"));
    // No turns down the offer, so no registration window opens and blocks the test.
    dialogos.Answer(mrNo);
    dialogo.SpdBuscaCliClick();
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral(
                  "Nenhum registro encontrado com os parâmetros informados. Deseja incluir novo cliente?"));

    // The user is changed before the second dialog is built. With the same search and no match,
    // the message now comes without the offer to register.
    Aplicacao->Usuario = 55;  // holds neither permission
    TfrmBuscaUmCliente semPermissao;
    semPermissao.show();
    EXPECT_FALSE(semPermissao.btnIncluiCliente->isEnabled());
    semPermissao.EdtNomeCli->setText(QStringLiteral("NINGUEM"));
    semPermissao.SpdBuscaCliClick();
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Nenhum registro encontrado com os parâmetros informados."));
    EXPECT_FALSE(semPermissao.btnOk->isEnabled());
}

}  // namespace
