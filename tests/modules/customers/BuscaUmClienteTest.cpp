/*
 * Exercises the single-customer search dialog and the client for the Palvin loyalty service. The
 * dialog tests fill in the name, run the search, confirm, and then read the result and the chosen
 * customer's fields. The service tests talk to a local HTTP server with canned answers, so both
 * the request sent and the handling of the reply can be checked.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "ClientesNoBanco.h"
#include "modules/customers/BuscaUmCliente.h"
#include "modules/customers/GerPalvinMetodos.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Adds customer 7, with an apostrophe in the name, and customer 8, flagged in FAT_CLIENTE_LGPD
// with the right to be forgotten for company 1, branch 1. Customer 8 does have a CPF and a phone,
// so blanks in the search result come from the flag and not from lacking data.
class UmCliente : public ClientesNoBanco {
protected:
    void SetUp() override {
        ClientesNoBanco::SetUp();
        Executa(
            QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, TELEFONE) values "
                           "(7, 'FORNECEDOR D''OESTE', 'J', 33334444), (8, 'ESQUECIDO', 'F', 55556666)"));
        Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (8, '11144477735')"));
        Executa(
            QStringLiteral("insert into FAT_CLIENTE_LGPD (EMPRESA, REVENDA, CLIENTE, DIREITO_ESQUECIMENTO) "
                           "values (1, 1, 8, 'S')"));
    }
};

TEST_F(UmCliente, OkHandsBackTheChosenCustomer) {
    TfrmBuscaUmCliente dialogo;
    dialogo.show();
    // A partial name with an apostrophe: the search must treat the quote as text and still find
    // the full name.
    dialogo.EdtNomeCli->setText(QStringLiteral("FORNECEDOR D'O"));
    dialogo.SpdBuscaCliClick();
    // click() does nothing on a disabled button, so the test ends here if the search did not
    // enable it.
    ASSERT_TRUE(dialogo.btnOk->isEnabled());
    dialogo.btnOk->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.CodigoSelecionado, 7);
    EXPECT_EQ(dialogo.NomeSelecionado, QStringLiteral("FORNECEDOR D'OESTE"));
    EXPECT_EQ(dialogo.sPbTelefone, QStringLiteral("33334444"));
}

// Confirming without a usable customer must end as Rejected with code 0, so callers can treat it
// like a cancel. A blocked customer also brings up a message.
TEST_F(UmCliente, NothingChosenOrABlockedCustomerIsACancel) {
    TfrmBuscaUmCliente vazio;
    vazio.show();
    vazio.btnOkClick();
    EXPECT_EQ(vazio.result(), QDialog::Rejected);
    EXPECT_EQ(vazio.CodigoSelecionado, 0);

    TfrmBuscaUmCliente dialogo;
    // Set before the search, since it affects what the listing shows.
    dialogo.Consulta_LGPD = true;
    dialogo.show();
    dialogo.EdtNomeCli->setText(QStringLiteral("ESQUECIDO"));
    dialogo.SpdBuscaCliClick();
    // Listed without its document and phone.
    EXPECT_EQ(dialogo.dtsCliente->DataSet()->FieldByName(QStringLiteral("CPF")).AsString(), QString());
    EXPECT_EQ(dialogo.dtsCliente->DataSet()->FieldByName(QStringLiteral("TELEFONE")).AsString(), QString());
    // Calls the handler directly, so the blocking is tested whatever the state of the button.
    dialogo.btnOkClick();
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
    EXPECT_EQ(dialogo.CodigoSelecionado, 0);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Cliente Bloqueado conforme Função 832 (LGPD)."));
}

// Plays the remote service: a token, the settings for company 1 and branch 2, and a registration
// that is refused.
class Fidelidade : public ClientesNoBanco {
protected:
    void SetUp() override {
        ClientesNoBanco::SetUp();
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})",
                            "application/json");
        });
        servidor.Server().Get(R"(/Geral/Cadastros/CadastrosPalvin/ObterCadastroPalvin/1/2)",
                              [](const httplib::Request&, httplib::Response& res) {
                                  res.set_content(R"({"TenantId":77,"UtilizaPalvin":"S","Senha":"segredo",)"
                                                  R"("Token":"tk-1"})",
                                                  "application/json");
                              });
        // The refusal arrives as a normal HTTP reply with Result false, so only the body tells
        // that the registration failed. The request body is kept for the test to compare.
        servidor.Server().Post(
            "/Palvin/CadastraCliente", [this](const httplib::Request& req, httplib::Response& res) {
                corpo = QString::fromStdString(req.body);
                res.set_content(R"({"Result":false,"Message":"Loja desconhecida"})", "application/json");
            });
        // Routes are in place before the server starts, and the application is pointed at it only
        // afterwards.
        servidor.Start();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
    }
    LoopbackHttpServer servidor;
    QString corpo;
};

TEST_F(Fidelidade, SecretsAreNotKeptAndARefusalIsAFailure) {
    // Tracing must be on before the call, or the checks that the secrets are absent would have
    // nothing to search.
    dmConexao->SQLMonitor1->SetActive(true);
    TGerPalvinMetodos palvin;
    const TPalvinConfiguracaoModel configuracao = palvin.GetConfiguracaoPalvin(1, 2);
    EXPECT_EQ(configuracao.TenantId, 77);
    EXPECT_EQ(configuracao.UtilizaPalvin, QStringLiteral("S"));
    EXPECT_TRUE(configuracao.Senha.isEmpty());
    EXPECT_TRUE(configuracao.Token.isEmpty());
    const QString rastro = dmConexao->SQLMonitor1->TraceList.join('\n');
    EXPECT_FALSE(rastro.contains(QStringLiteral("segredo")));
    EXPECT_FALSE(rastro.contains(QStringLiteral("tk-1")));

    // The refused registration must surface as an exception, although the HTTP exchange itself
    // succeeded.
    EXPECT_THROW(palvin.CadastraClientePalvin(1, 2, 9, 77), Exception);
    // The store code 77 goes out as text, while the other three values go out as numbers.
    EXPECT_EQ(corpo, QStringLiteral(R"({"Empresa":1,"Revenda":2,"CodigoCliente":9,"CodigoLoja":"77"})"));
}

}  // namespace
