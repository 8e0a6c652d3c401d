/*
 * Exercises the short customer registration form from typed fields to the stored customer row.
 * Much of the work hangs on leaving an edit: leaving the document sets the kind of person and may
 * ask the loyalty service, and leaving the postal code fills the address or offers to register the
 * code. The tests call those exit handlers directly after setting the text. Modal windows are
 * handled by a timer queued beforehand, and the loyalty service is played by a local HTTP server.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "ClientesNoBanco.h"
#include "controls/edits/DBEdit.h"
#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/DatePicker.h"
#include "core/context/uAplicacao.h"
#include "modules/customers/IncluirCEP.h"
#include "modules/customers/MntCliSimplificado.h"
#include "modules/customers/uCamposClientes.h"
#include "platform/data/ClientDataSet.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Adds one state with its postal-code range and one known code. Codes such as 13400000 fall inside
// the SP range but are not registered, which is the case the inclusion tests need.
class FormCadastro : public ClientesNoBanco {
protected:
    void SetUp() override {
        ClientesNoBanco::SetUp();
        Executa(
            QStringLiteral("insert into GER_ESTADO (UF, NOME, CEP_INICIAL, CEP_FINAL) values "
                           "('SP', 'SAO PAULO', 1000000, 19999999)"));
        Executa(
            QStringLiteral("insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO, BAIRRO) values "
                           "(13300000, 'SP', 'ITU', 'RUA D''OESTE', 'CENTRO')"));
    }
};

TEST_F(FormCadastro, ShowsTheRegistrationTabOnly) {
    TfrmMntCliSimplificado form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dados do Cliente"));
    EXPECT_EQ(form.pgcCliente->tabText(0), QStringLiteral("Incluir Cliente"));
    EXPECT_FALSE(form.pgcCliente->isTabVisible(1));
    EXPECT_FALSE(form.radTipoPessoa->isEnabled());
    EXPECT_EQ(form.Tipo, QStringLiteral("P"));
    // The name edit should have the focus, but a test platform may not activate the window at all;
    // then no widget has it and the check passes as well.
    EXPECT_TRUE(form.edtNome->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_TRUE(RetratoNaoVazio(form));
}

TEST_F(FormCadastro, LeavingTheDocumentSetsThePersonKind) {
    struct Caso {
        const char* texto;
        int tipo;
        const char* mostrado;  // the edit afterwards; null: a warning was shown
    };
    // Eleven digits give kind 0 and are shown with punctuation; fourteen give kind 1 and stay as
    // typed. Thirteen fit neither and warn, while an empty document leaves the kind at -1 without
    // a warning.
    const Caso casos[] = {
        {"11144477735", 0, "111.444.777-35"},
        {"11222333000181", 1, "11222333000181"},
        {"1114447773500", -1, nullptr},  // 13 digits: neither
        {"", -1, ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        // A new form for each row keeps the kind set by one document from carrying over to the
        // next.
        TfrmMntCliSimplificado form;
        form.show();
        form.edtCNPJ->setText(QString::fromLatin1(caso.texto));
        const size_t antes = dialogos.Shown().size();
        // Setting text from code does not move the focus, so the exit handler is called by hand.
        form.edtCNPJExit();
        EXPECT_EQ(form.TipoPessoa(), caso.tipo);
        if (caso.mostrado == nullptr) {
            ASSERT_EQ(dialogos.Shown().size(), antes + 1);
            // The expected text has the thirteen digits written into it; a second row with a null
            // result would need its own message.
            EXPECT_EQ(
                dialogos.Last().Message.Text,
                QStringLiteral("O CPF / CNPJ informado \"1114447773500\", é incorreto. Por favor informe um "
                               "número válido ou deixe o campo em branco."));
        } else {
            EXPECT_EQ(dialogos.Shown().size(), antes);
            EXPECT_EQ(form.edtCNPJ->text(), QString::fromLatin1(caso.mostrado));
        }
    }
}

TEST_F(FormCadastro, OkRegistersTheCustomerAndCloses) {
    TfrmMntCliSimplificado form;
    form.show();
    form.edtNome->setText(QStringLiteral("JOANA D'ARC"));
    form.edtCNPJ->setText(QStringLiteral("11144477735"));
    form.edtCNPJExit();
    form.edtDDD_Celular->setText(QStringLiteral("11"));
    form.edtCelular->setText(QStringLiteral("991234567"));
    form.edtCEP->setText(QStringLiteral("13300000"));
    // The code is in FAT_CEP, so leaving the edit fills city, street and state from that row
    // without a dialog.
    form.edtCEPExit();
    EXPECT_EQ(form.edtCidade->text(), QStringLiteral("ITU"));
    EXPECT_EQ(form.edtEndereco->text(), QStringLiteral("RUA D'OESTE"));
    EXPECT_EQ(form.cbxUF->currentText(), QStringLiteral("SP"));
    form.btnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_GT(form.Nr_Cliente, 0);
    // The stored name has lost its apostrophe: JOANA D'ARC is saved as JOANA DARC. The street
    // shown in the form keeps its own.
    EXPECT_EQ(Linhas("select NOME, CELULAR, CEP_ENTREGA from FAT_CLIENTE where CLIENTE = " +
                     QString::number(form.Nr_Cliente)),
              QStringList{QStringLiteral("JOANA DARC|991234567|13300000")});
    // The new customer's number is also left in the application object, where code outside the
    // form can read it.
    EXPECT_EQ(Aplicacao->Codigo_do_Cliente, form.Nr_Cliente);
}

TEST_F(FormCadastro, DealerIntegrationReportsEveryFaultInOneWarning) {
    TfrmMntCliSimplificado form;
    // The flag is set before show and switches on the extra checks made when OK is pressed.
    form.bPbMarcaUsoNissan = true;
    form.show();
    form.edtNome->setText(QStringLiteral("ANA"));
    // Two faults at once: a ten-digit phone is over the limit, and the e-mail has two @ signs.
    // Both must appear in the same message, so the checks cannot stop at the first fault.
    form.edtTelefone->setText(QStringLiteral("1234567890"));
    form.edtEmailCasa->setText(QStringLiteral("ana@x.com@y.com"));
    form.btnOK->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    const QString texto = dialogos.Last().Message.Text;
    EXPECT_TRUE(
        texto.startsWith(QStringLiteral("Atenção:\r\nEssa empresa utiliza o Processo Nissan Dealer")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Número Telefone excedeu o limite de caracteres")));
    EXPECT_TRUE(texto.contains(QStringLiteral("E-mail de Casa em Formato Inválido")));
    // A refused registration must not leave a customer row.
    EXPECT_EQ(Conta(QStringLiteral("FAT_CLIENTE")), 0);
}

TEST_F(FormCadastro, AnUnknownPostalCodeWithoutTheMenuIsCleared) {
    // The user is still 0; here the change of group alone is enough for the menu check to refuse.
    Aplicacao->GrupoUsu = 7;  // a group without the postal-code menu
    TfrmMntCliSimplificado form;
    form.show();
    form.edtCEP->setText(QStringLiteral("13999999"));
    // Yes is queued in advance, yet the last dialog is the refusal and the edit ends up empty, so
    // an unregistered code does not stay in the form.
    dialogos.Answer(mrYes);
    form.edtCEPExit();
    EXPECT_EQ(
        dialogos.Last().Message.Text,
        QStringLiteral("Sem permissão de acesso ao menu. \r\nMenu: [58050 - Faturamento > Cadastros > CEP]"));
    EXPECT_TRUE(form.edtCEP->text().isEmpty());
}

TEST_F(FormCadastro, AnUnknownPostalCodeOpensItsInclusion) {
    TfrmMntCliSimplificado form;
    form.show();
    form.edtCEP->setText(QStringLiteral("13400000"));
    dialogos.Answer(mrYes);
    QString codigo;
    bool retrato = false;
    // The exit handler does not return until the inclusion window closes. The timer is therefore
    // queued first and fires inside that window's own event loop, where it can fill in and close
    // the window.
    QTimer::singleShot(0, [&] {
        auto* inclusao = qobject_cast<TfrmIncluirCEP*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only the lambda, not the test; codigo and retrato then keep their
        // starting values and the checks after the handler fail.
        ASSERT_NE(inclusao, nullptr);
        retrato = RetratoNaoVazio(*inclusao);
        codigo = inclusao->edtCEP->text();
        inclusao->DBLookupComboBox3->SetValue(QStringLiteral("SP"));
        inclusao->DBEdit3->setText(QStringLiteral("PIRACICABA"));
        // The record is posted before close, since closing the inclusion with an unsaved code asks
        // a question.
        inclusao->cdsCEPCad->Post();
        inclusao->close();
    });
    form.edtCEPExit();
    EXPECT_EQ(codigo, QStringLiteral("13400000"));
    EXPECT_TRUE(retrato);
    EXPECT_EQ(Linhas(QStringLiteral("select UF, CIDADE from FAT_CEP where CEP = 13400000")),
              QStringList{QStringLiteral("SP|PIRACICABA")});
}

TEST_F(FormCadastro, APersonKnownToTheLoyaltyServiceFillsTheForm) {
    // Three routes stand in for the remote side: the token, the settings for company 1 and branch
    // 1, and the customer lookup.
    LoopbackHttpServer servidor;
    servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})",
                        "application/json");
    });
    servidor.Server().Get(R"(/Geral/Cadastros/CadastrosPalvin/ObterCadastroPalvin/1/1)",
                          [](const httplib::Request&, httplib::Response& res) {
                              res.set_content(
                                  R"({"Empresa":1,"Revenda":1,"TenantId":77,"UtilizaPalvin":"S"})",
                                  "application/json");
                          });
    // The answer holds one address, two phones of different types and two e-mails of the same
    // type, so that the form's sorting of them can be checked.
    servidor.Server().Post("/Palvin/ConsultaCliente", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            R"({"Result":true,"Id":42,"Nome":"MARIA FIEL","Documento2":"RG55",)"
            R"("DataNascimento":"1985-02-03T00:00:00",)"
            R"("Enderecos":[{"Cep":"13300000","Bairro":"CENTRO","Cidade":"ITU","Uf":"SP",)"
            R"("Complemento":"AP 1","Logradouro":"RUA A"}],)"
            R"("Telefones":[{"TipoTelefone":1,"Ddd":"11","Telefone":"44445555"},)"
            R"({"TipoTelefone":2,"Ddd":"11","Telefone":"988887777"}],)"
            R"("Redes":[{"TipoRede":1,"Endereco":"casa@x.com"},{"TipoRede":1,"Endereco":"obra@x.com"}]})",
            "application/json");
    });
    servidor.Start();
    // The server is running and its address handed over before the form is built, because the form
    // has already read its settings by the time it is shown.
    Aplicacao->SetAPIVornDMS(servidor.BaseUrl());

    TfrmMntCliSimplificado form;
    form.show();
    // The lookup depends on this setting, so the test stops here if it did not arrive.
    ASSERT_EQ(form.ConfiguracaoPalvin.UtilizaPalvin, QStringLiteral("S"));
    form.edtCNPJ->setText(QStringLiteral("11144477735"));
    form.edtCNPJExit();
    // Leaving the document is enough to run the lookup; the service's own number for the person is
    // kept next to the filled edits.
    EXPECT_EQ(form.iPvIdPalvin, 42);
    EXPECT_EQ(form.edtNome->text(), QStringLiteral("MARIA FIEL"));
    EXPECT_EQ(form.edtInscricaoEstadual->text(), QStringLiteral("RG55"));
    // The service sends 1985-02-03 and the form shows the day first, 03/02/1985.
    EXPECT_EQ(form.edtDataNascimento->Text(), QStringLiteral("03/02/1985"));
    EXPECT_EQ(form.edtCidade->text(), QStringLiteral("ITU"));
    EXPECT_EQ(form.cbxUF->currentText(), QStringLiteral("SP"));
    // The phone type picks the edit: type 1 goes to the fixed phone and type 2 to the mobile.
    EXPECT_EQ(form.edtTelefone->text(), QStringLiteral("44445555"));
    EXPECT_EQ(form.edtCelular->text(), QStringLiteral("988887777"));
    // Both e-mails have type 1, so the type cannot separate them; the first lands in the home edit
    // and the second in the work edit.
    EXPECT_EQ(form.edtEmailCasa->text(), QStringLiteral("casa@x.com"));
    EXPECT_EQ(form.edtEmailTrabalho->text(), QStringLiteral("obra@x.com"));
}

}  // namespace
