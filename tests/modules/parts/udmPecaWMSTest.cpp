// The new-item message to the branch's warehouse system, against a loopback web API.
#include <mutex>

#include "PecasNoBanco.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Each test posts a new stock item through the module's dataset while a loopback server stands in
// for both the token and the registration endpoints. SetUp adds the handlers, starts the server,
// builds the base fixture and then points the application at the server. The registration handler
// keeps every request body in corpos and answers with resposta, so a test chooses the outcome by
// changing resposta before it calls NovoItem.
class ItemWMS : public PecasNoBanco {
protected:
    void SetUp() override {
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})",
                            "application/json");
        });
        servidor.Server().Post("/Pecas/IntegracaoWMS/CadastroNovoItem/1/1",
                               [this](const httplib::Request& req, httplib::Response& res) {
                                   // httplib runs handlers on its own worker threads, so the push
                                   // and the read of resposta are made under the lock.
                                   std::lock_guard trava(mutex);
                                   corpos.push_back(req.body);
                                   res.set_content(resposta, "application/json");
                               });
        servidor.Start();
        PecasNoBanco::SetUp();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        Concede({47});
        Executa(QStringLiteral("update GER_REVENDA set USAR_INTEGRACAO_WMS = 'S'"));
        CriaPeca();
    }
    void NovoItem() {
        TClientDataSet& itens = *peca->cdsItemEstoque;
        // The parameter has to be set before Open, which runs the query with it.
        itens.Params.ParamByName(QStringLiteral("Empresa")).Value = 1;
        itens.Open();
        itens.Append();
        itens.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
        itens.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).SetAsString(QStringLiteral("JC-100"));
        itens.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE"))
            .SetAsString(QStringLiteral("Junta do cabeçote"));
        itens.FieldByName(QStringLiteral("MARCA")).SetAsString(QStringLiteral("QLT"));
        itens.FieldByName(QStringLiteral("GRUPO")).SetAsInteger(1);
        itens.FieldByName(QStringLiteral("UNIDADE_MEDIDA")).SetAsString(QStringLiteral("PC"));
        itens.FieldByName(QStringLiteral("COD_EAN_GTIN")).SetAsString(QStringLiteral("SEM GTIN"));
        itens.FieldByName(QStringLiteral("PESO_ITEM")).SetAsFloat(0.25);
        // No test calls the sending itself after this: the request is expected as an effect of the
        // Post.
        itens.Post();
    }

    LoopbackHttpServer servidor;
    std::mutex mutex;
    std::vector<std::string> corpos;
    // The inner quotes belong to the body, which makes it a JSON string and not a JSON boolean.
    std::string resposta = "\"true\"";
};

TEST_F(ItemWMS, NewItemIsRegisteredInTheWarehouseAfterItIsStored) {
    NovoItem();
    ASSERT_EQ(corpos.size(), 1u);
    // The body shows the conversions: "cabeçote" loses its cedilla, the weight 0.25 travels as
    // "0,25" with a decimal comma, and numbers are sent as strings.
    EXPECT_EQ(
        corpos[0],
        R"({"NumeroCliente":"1.1","Nome":"Junta do cabecote","CodigoProduto":"JC-100",)"
        R"("DescricaoProduto":"Junta do cabecote","EstoqueSeguranca":"0","Lote":"0","EntradaEstoque":"0",)"
        R"("UnidadeMedida":"PC","NumeroCasasDecimais":"0","Etiqueta":"","Zona":"","Altura":"0","Largura":"0",)"
        R"("Profundidade":"0","Peso":"0,25","Volume":"0","Marca":"Pecas Multimarcas"})");
    EXPECT_TRUE(Mensagens().isEmpty());
}

TEST_F(ItemWMS, RefusalIsReportedAndTheItemStands) {
    resposta = "\"false\"";
    NovoItem();
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Erro ao enviar item [JC-100] para o WMS: false"));
    EXPECT_EQ(
        Linhas(QStringLiteral("select count(*) from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE_PUB = 'JC-100'")),
        QStringList{QStringLiteral("1")});
}

TEST_F(ItemWMS, BranchWithoutTheIntegrationSendsNothing) {
    // CriaPeca has already run in SetUp, so the flag has to be read when the item is posted and
    // not when the module is created.
    Executa(QStringLiteral("update GER_REVENDA set USAR_INTEGRACAO_WMS = 'N'"));
    NovoItem();
    EXPECT_TRUE(corpos.empty());
    QString retorno;
    EXPECT_TRUE(peca->InsereItemWMS(1, 1, 999, retorno, false));  // no branch record: nothing to send
    EXPECT_TRUE(corpos.empty());
}

}  // namespace
