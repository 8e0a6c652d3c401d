// The client's ride request for a customer and the agenda's access rules of the session's user.
#include <QTemporaryDir>
#include <atomic>

#include "core/net/QORUtilsRest.h"
#include "platform/data/ClientDataSet.h"
#include "support/LoopbackHttpServer.h"
#include "support/NavegadorDeTeste.h"
#include "tests/modules/crm/ParCACNoBanco.h"

namespace {

// The web front end played by a loopback server that releases the ride menu, and the browser by a
// script that keeps the page it is given.
class CorridaCliente : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})", "application/json");
        });
        servidor.Server().Get("/Geral/Cadastros/Usuarios/MenusLiberadosWEB/",
                              [this](const httplib::Request&, httplib::Response& res) {
                                  ++pedidos;
                                  res.set_content(R"([{"menu":"15352","aplicacao":"VornDMSPrincipal"}])",
                                                  "application/json");
                              });
        servidor.Start();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        Aplicacao->URLVornDMS = QStringLiteral("https://app.exemplo/VornDMSPrincipal");
        Aplicacao->GrupoUsu = 0;
        Aplicacao->NavegadorPadrao = navegador.Programa();
        CriaCAC();
    }
    // The address the page given to the browser within the time given forwards to; empty when none.
    QString LinhaDoNavegador(int milissegundos) {
        navegador.Argumento(milissegundos);
        return navegador.Endereco();
    }

    QTemporaryDir pasta;
    TNavegadorDeTeste navegador{pasta.path()};
    LoopbackHttpServer servidor;
    std::atomic<int> pedidos{0};
};

TEST_F(CorridaCliente, AReleasedBranchOpensTheRideMenuForTheContact) {
    Aplicacao->LiberadoU4B = true;
    EXPECT_TRUE(cac->PermiteChamarCorridaUber());
    cac->SolicitarCorridaUber(500);
    const QString linha = LinhaDoNavegador(5000);
    const qsizetype marca = linha.indexOf(QStringLiteral("&urlParams="));
    ASSERT_GT(marca, 0) << linha.toStdString();
    EXPECT_EQ(QString::fromUtf8(DecodificaBase64(linha.mid(marca + 11))), QStringLiteral("[500]"));
    EXPECT_EQ(pedidos, 1);
}

TEST_F(CorridaCliente, AfterMovingToABranchNotReleasedEveryRequestOfTheSessionIsRefused) {
    Aplicacao->LiberadoU4B = true;
    EXPECT_TRUE(cac->PermiteChamarCorridaUber());
    Aplicacao->Revenda = 2;
    Aplicacao->LiberadoU4B = false;
    EXPECT_FALSE(cac->PermiteChamarCorridaUber());
    // The answer is kept for the session, and the web front end is not asked for it.
    Aplicacao->LiberadoU4B = true;
    EXPECT_FALSE(cac->PermiteChamarCorridaUber());
    cac->SolicitarCorridaUber(500);
    EXPECT_TRUE(LinhaDoNavegador(300).isEmpty());
    EXPECT_EQ(pedidos, 1);
}

TEST_F(ParCACNoBanco, TheAccessRulesAreTheSessionUsersOfTheSessionsCompany) {
    TdmCAC& dm = CriaCAC();
    Executa(QStringLiteral("insert into CAC_REGRA_ACESSO (EMPRESA, USUARIO, REGRA_ACESSO, REVENDA, DEPARTAMENTO) "
                           "values (1, 7, 1, 1, 10)"));
    Executa(QStringLiteral("insert into CAC_REGRA_ACESSO (EMPRESA, USUARIO, REGRA_ACESSO, REVENDA, USUARIO_ACESSO) "
                           "values (1, 7, 2, 2, 8)"));
    Executa(QStringLiteral("insert into CAC_REGRA_ACESSO (EMPRESA, USUARIO, REGRA_ACESSO, REVENDA) values (1, 8, 1, 1)"));
    Executa(QStringLiteral("insert into CAC_REGRA_ACESSO (EMPRESA, USUARIO, REGRA_ACESSO, REVENDA) values (2, 7, 1, 1)"));
    TClientDataSet& regras = dm.DataSetPorNome(QStringLiteral("cdsRegraAcesso"));
    const auto lidas = [&regras] {
        QStringList linhas;
        for (regras.First(); !regras.Eof(); regras.Next()) {
            linhas << regras.FieldByName(QStringLiteral("EMPRESA")).AsString() + QLatin1Char('|') +
                          regras.FieldByName(QStringLiteral("USUARIO")).AsString() + QLatin1Char('|') +
                          regras.FieldByName(QStringLiteral("REGRA_ACESSO")).AsString();
        }
        return linhas;
    };
    dm.AbriRegraAcesso();
    EXPECT_EQ(lidas(), (QStringList{"1|7|1", "1|7|2"}));
    // Opened again for another user: the open set is closed first.
    Aplicacao->Usuario = 8;
    dm.AbriRegraAcesso();
    EXPECT_EQ(lidas(), QStringList{"1|8|1"});
}

}  // namespace
