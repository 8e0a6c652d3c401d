// The warehouse orders of an attendance against a loopback web API answering the warehouse routes.
#include <mutex>

#include "PecasNoBanco.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Runs the module's warehouse calls over real HTTP against a local server and compares the
// requests it receives. SetUp registers the routes, starts the server, points the application at
// its address and creates the module last. The handlers record each warehouse request in chamadas
// and answer with situacao or quantidade as they stand at that moment, so a test steers the module
// by changing these texts between calls.
class PedidosWMS : public PecasNoBanco {
protected:
    void SetUp() override {
        // The token request is not recorded, so the call counts in the tests cover warehouse
        // routes only.
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})", "application/json");
        });
        // The order number is captured from the path; company and branch are fixed at 1, so a
        // request for others would find no route.
        servidor.Server().Get(R"(/Pecas/IntegracaoWMS/ConsultaSituacaoPedido/1/1/(\d+))",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  Anota("situacao " + std::string(req.matches[1]));
                                  res.set_content(situacao, "application/json");
                              });
        for (const char* rota : {"CancelamentoPedido", "InsereChaveNfe", "ObterQuantidadePedido"}) {
            servidor.Server().Post(std::string("/Pecas/IntegracaoWMS/") + rota + "/1/1",
                                   [this, rota](const httplib::Request& req, httplib::Response& res) {
                                       Anota(std::string(rota) + " " + req.body);
                                       res.set_content(rota == std::string("ObterQuantidadePedido") ? quantidade
                                                                                                    : "\"true\"",
                                                       "application/json");
                                   });
        }
        servidor.Start();
        // The address is passed on only after Start and after the base SetUp has run.
        PecasNoBanco::SetUp();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        Executa(QStringLiteral("update GER_REVENDA set USAR_INTEGRACAO_WMS = 'S'"));
        // Contact 40 gets two packing lists, so one call on the attendance has to produce two
        // requests.
        for (int romaneio : {31, 32}) {
            Executa(QStringLiteral("insert into PEC_ROMANEIO (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, NRO_LANCAMENTO, "
                                   "ROMANEIO, TIPO) values (1, 1, 40, 13, %1, %1, 'V')")
                        .arg(romaneio));
        }
        CriaPeca();
    }
    void Anota(const std::string& chamada) {
        // The handlers run on the server's threads, so additions to the list are serialised.
        std::lock_guard trava(mutex);
        chamadas.push_back(chamada);
    }

    LoopbackHttpServer servidor;
    std::mutex mutex;
    std::vector<std::string> chamadas;
    std::string situacao = "\"PARADO\"";
    // A JSON text with a decimal comma; the module must turn it into 12.5.
    std::string quantidade = "\"12,5\"";
};

TEST_F(PedidosWMS, StatusAndStockComeFromTheirRoutes) {
    EXPECT_EQ(peca->SituacaoPedidoWMS(1, 1, 40), QStringLiteral("PARADO"));
    EXPECT_DOUBLE_EQ(peca->ConsultaEstoqueWMS(1, 1, QStringLiteral("MER-\"10452")), 12.5);
    // An empty answer counts as no stock, not as an error.
    quantidade = "";
    EXPECT_DOUBLE_EQ(peca->ConsultaEstoqueWMS(1, 1, QStringLiteral("MER-10452")), 0);
    ASSERT_EQ(chamadas.size(), 3u);
    // The quote inside the item code must arrive escaped, or the body would not be valid JSON.
    EXPECT_EQ(chamadas[1], R"(ObterQuantidadePedido {"ReferenciaCliente":"1.1","CodigoItem":"MER-\"10452"})");
}

TEST_F(PedidosWMS, CancellationSendsEachPackingListOnlyWhilePickingHasNotStarted) {
    peca->CancelaPedidoWMS(1, 1, 40);
    // One status query comes first, then one cancellation for each packing list, 31 and 32.
    ASSERT_EQ(chamadas.size(), 3u);
    EXPECT_EQ(chamadas[1], R"(CancelamentoPedido {"NumeroPedido":"31"})");
    EXPECT_EQ(chamadas[2], R"(CancelamentoPedido {"NumeroPedido":"32"})");
    EXPECT_EQ(Mensagens().value(0), QStringLiteral("Pedido [31] cancelado com sucesso no WMS. "));

    chamadas.clear();
    situacao = "\"SEPARANDO\"";
    peca->CancelaPedidoWMS(1, 1, 40);
    // Only the status query went out; SEPARANDO stops the cancellation of both lists.
    EXPECT_EQ(chamadas.size(), 1u);
}

TEST_F(PedidosWMS, TheInvoiceKeyGoesToEveryPackingListAndNothingWithoutTheSwitch) {
    peca->AtualizaChaveNFWMS(1, 1, 40, 1, 1, QStringLiteral("1"), QStringLiteral("P51"), QStringLiteral("X"));
    // Two requests and no status query: the key is sent without asking how far picking has got.
    ASSERT_EQ(chamadas.size(), 2u);
    EXPECT_EQ(chamadas[0], R"(InsereChaveNfe {"ReferenciaPedido":"31","Chave":"","ReferenciaCliente":"1.1"})");

    chamadas.clear();
    // The switch is changed after the module was created and still takes effect, so it is not
    // fixed at creation.
    Executa(QStringLiteral("update GER_REVENDA set USAR_INTEGRACAO_WMS = 'N'"));
    // With the switch off the status is N, answered without any request.
    EXPECT_EQ(peca->SituacaoPedidoWMS(1, 1, 40), QStringLiteral("N"));
    peca->CancelaPedidoWMS(1, 1, 40);
    peca->AtualizaChaveNFWMS(1, 1, 40, 1, 1, QStringLiteral("1"), QStringLiteral("P51"), QStringLiteral("V"));
    EXPECT_TRUE(chamadas.empty());
}

}  // namespace
