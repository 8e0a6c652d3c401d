// The branch's NF-e settings loaded into the application context and the check of the route to
// the authority, on the demo branch against the stand-in authority and a loopback middleware.
#include <gtest/gtest.h>

#include "ServicosNfeNoBanco.h"
#include <QDate>

#include "core/utils/QORUtils.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

namespace {

// Prepares a demo branch whose route can be switched between the authority and a middleware by
// changing its rows. The integracao server answers the internet check, and intermediario records
// the request it gets and returns the text held in RespostaIntermediario. Both start before the
// rows are written, because the rows store their addresses.
class NfeRevenda : public ServicosNfeNoBanco {
protected:
    void SetUp() override {
        ServicosNfeNoBanco::SetUp();
        // The cipher's key file lives with the database.
        DefineDiretorioChave(banco.Folder());
        integracao.Server().Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        intermediario.Server().Post("/", [this](const httplib::Request& pedido, httplib::Response& r) {
            PedidoIntermediario = QString::fromStdString(pedido.body);
            r.set_content(RespostaIntermediario.toStdString(), "application/xml");
        });
        integracao.Start();
        intermediario.Start();
        // The production event address is a plain word, so a test can tell from the context which
        // of the two columns was read.
        Executa("update GER_NFE_WEBSERVICE set HOM_NFESTATUSSERVICO = '" + Autoridade().Url("status") +
                "', PRO_NFESTATUSSERVICO = '" + Autoridade().Url("status") + "', PRO_NFEEVENTO = 'producao'");
        Executa("update GER_REVENDA set WS_INTEGRACAO_NFE = '" + integracao.BaseUrl() + "/', NFE_CERTIFICADO = '" +
                Aplicacao->NfeCertificado + "', PATH_CERTIFICADO = '" + Aplicacao->PathCertificado +
                "', PASSWORD_CERTIFICADO = '" + Cript(Aplicacao->PasswordCertificado) + "', NFCE_ENDERECO = '" +
                intermediario.BaseUrl() + "/' where EMPRESA = 1 and REVENDA = 1");
        // The password is remembered and then cleared together with the event address, so a right
        // value found in the context later must have been loaded by the check.
        senha = Aplicacao->PasswordCertificado;
        Aplicacao->PasswordCertificado.clear();
        Aplicacao->WsNfeEvento.clear();
    }
    // Runs the check for company 1, branch 1. The members descricao and status receive its results
    // and keep their text antes when the check leaves them alone.
    bool Verifica(bool emissao, const QString& tipo) {
        return servidor.VerificaServidoNFeQOR(1, 1, descricao, status, emissao, tipo);
    }

    LoopbackHttpServer integracao;
    LoopbackHttpServer intermediario;
    QString RespostaIntermediario =
        "<VornDmNfeRet><NfeStatus>0000</NfeStatus><NfeCStat>100</NfeCStat></VornDmNfeRet>";
    QString PedidoIntermediario;
    TdmFuncoesGeraisServer servidor;
    QString senha;
    QString descricao = "antes";
    QString status = "antes";
};

}  // namespace

TEST_F(NfeRevenda, DemoBranchInHomologationAnswersTheStandInsStatus) {
    ASSERT_TRUE(Verifica(true, "NFe")) << descricao.toStdString();
    EXPECT_EQ(status, "107");
    EXPECT_EQ(Aplicacao->NfeAmbiente, 2);
    EXPECT_EQ(Aplicacao->NfeCodigoUf, 35);
    EXPECT_EQ(Aplicacao->NfeTipoUtilizacao, "NF");
    EXPECT_EQ(Aplicacao->VersaoNfeOrigem, "4.00");
    EXPECT_EQ(Aplicacao->PasswordCertificado, senha) << "deciphered into the context";
    // These addresses were not written by SetUp above; the context must hold them after the
    // branch's settings have been loaded.
    EXPECT_EQ(Aplicacao->WsNfeConsultaProtocolo, "https://127.0.0.1:8443/ws/consulta");
    EXPECT_EQ(Aplicacao->UrlKelbClient, intermediario.BaseUrl() + "/");
}

// Production uses the production addresses, except for the one firm whose root is the setting's.
TEST_F(NfeRevenda, ProductionRootRule) {
    Executa("update GER_REVENDA set NFE_AMBIENTE = 1 where EMPRESA = 1");
    ASSERT_TRUE(Verifica(false, "NFe"));
    EXPECT_EQ(Aplicacao->WsNfeEvento, "producao");
    EXPECT_EQ(status, "antes") << "no status query without an emission";
    // The first eight digits of the branch's CNPJ, 41552908000276. With this root set, the same
    // branch gets the homologation address although its environment is still production.
    servidor.sPbRaizCnpjHomologacao = "41552908";
    ASSERT_TRUE(Verifica(false, "NFe"));
    EXPECT_EQ(Aplicacao->WsNfeEvento, "https://127.0.0.1:8443/ws/evento");
}

TEST_F(NfeRevenda, MiddlewareRouteOnlyForNFe) {
    Executa("update GER_EMPRESA set TIPOINT_NFE = 'M'");
    Executa("update GER_REVENDA set NFE_TIPO_CONTINGENCIA = 'S', NFE_UF_CONTINGENCIA = 'SP' where EMPRESA = 1");
    // A marker that shows whether the contingency address was read: the NFCe call must replace it,
    // and the NFe call below must leave it as it is.
    Aplicacao->WsNfeStatusServicoSVC = "anterior";
    ASSERT_TRUE(Verifica(false, "NFCe"));
    EXPECT_EQ(Aplicacao->NfeTipoUtilizacao, "NF");
    EXPECT_EQ(Aplicacao->WsNfeStatusServicoSVC, Autoridade().Url("status")) << "the contingency authorizer is read";

    Aplicacao->WsNfeStatusServicoSVC = "anterior";
    // The result is not checked, since this test is about the route in the context. For NFe the
    // addresses are built from the middleware's root, the event address and contingency type are
    // emptied, and the CT-e distribution keeps the authority's address.
    Verifica(false, "NFe");
    EXPECT_EQ(Aplicacao->NfeTipoUtilizacao, "MI");
    EXPECT_EQ(Aplicacao->WsNfeStatusServico, intermediario.BaseUrl() + "/Kelb/Consulta_Status");
    EXPECT_EQ(Aplicacao->WsNfeRecepcao, intermediario.BaseUrl() + "/NFe/Autoriza");
    EXPECT_EQ(Aplicacao->WsNfeEvento, "");
    EXPECT_EQ(Aplicacao->TipoContingenciaNFe, "");
    EXPECT_EQ(Aplicacao->WsNfeDistribuicaoCTe, "https://127.0.0.1:8443/ws/distribuicao-cte");
    EXPECT_EQ(Aplicacao->WsNfeStatusServicoSVC, "anterior") << "no contingency query";
}

TEST_F(NfeRevenda, SatRouteSkipsTheInternetCheckAndRefusesMC009) {
    // The address of the internet check is null, which stops an ordinary NFe check with status
    // 9909. The SAT route must get through to the status query all the same.
    Executa("update GER_REVENDA set SISTEMA_SAT = 2, WS_INTEGRACAO_NFE = null where EMPRESA = 1");
    // Both answers come from the same query, so the difference lies in the status alone: MC009 is
    // refused and 107 is accepted, and each is handed back in status.
    Autoridade().CStatStatus = "MC009";
    EXPECT_FALSE(Verifica(true, "CFe"));
    EXPECT_EQ(Aplicacao->NfeTipoUtilizacao, "SS");
    EXPECT_EQ(status, "MC009");
    Autoridade().CStatStatus = "107";
    EXPECT_TRUE(Verifica(true, "CFe"));
    EXPECT_EQ(status, "107");
}

TEST_F(NfeRevenda, NfceProbeOfTheMiddlewareDecidesAlone) {
    Executa("update GER_REVENDA set USA_NFCE = 'S', WS_INTEGRACAO_NFE = null where EMPRESA = 1");
    // A successful probe leaves status untouched, and the missing internet address does not stop
    // it.
    EXPECT_TRUE(Verifica(true, "NFCe"));
    EXPECT_EQ(status, "antes");
    // A made-up NFC-e key of the branch: state, month, CNPJ, model 65 series 871 and its check digit.
    const QString chave = "35" + QDate::currentDate().toString("yyMM") + "41552908000276" + "65871000000009101089178";
    // The text holds 2 + 4 + 14 + 23 = 43 digits, and the check digit makes it 44. The month is
    // today's, so the expected key has to be worked out when the test runs.
    EXPECT_TRUE(PedidoIntermediario.contains("<chNFe>" + chave + CalculaModulo11(chave, 9, false) + "</chNFe>"))
        << PedidoIntermediario.toStdString();
    // The handler reads this member at each request, so the next probe gets the new answer without
    // a restart of the server. The failure code lands in status and the reason in descricao.
    RespostaIntermediario = "<VornDmNfeRet><NfeStatus>M9999</NfeStatus><NfeMotivo>Servico parado</NfeMotivo></VornDmNfeRet>";
    EXPECT_FALSE(Verifica(true, "NFCe"));
    EXPECT_EQ(status, "M9999");
    EXPECT_EQ(descricao, "Vorn Kelb-e Retornou: [Servico parado]");
    // The authority must not have been asked at all: for NFC-e the middleware's answer is enough,
    // whether good or bad.
    EXPECT_TRUE(Autoridade().Pedidos().empty());
}

TEST_F(NfeRevenda, WithoutInternetTheCheckStops) {
    // Without an address the internet check fails, and the check must end there with its own code,
    // before any request reaches the authority.
    Executa("update GER_REVENDA set WS_INTEGRACAO_NFE = null where EMPRESA = 1");
    EXPECT_FALSE(Verifica(true, "NFe"));
    EXPECT_EQ(status, "9909");
    EXPECT_EQ(descricao, "Sem acesso a internet.");
    EXPECT_TRUE(Autoridade().Pedidos().empty());
}
