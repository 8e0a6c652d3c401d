// The payroll movement client against a loopback web API: the body it posts, the CPF of each
// row, the replies it reads into error lines, and the delete with its heading.
#include <QDate>

#include "FuncoesGeraisNoBanco.h"
#include "modules/general/reports/uHumanusAPI.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Handlers read resposta and status at the moment of the request, so a test can change them
// between calls. corpo holds only the latest movement body.
class HumanusAPITest : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->LoginUsuario = QStringLiteral("folha");
        Aplicacao->sPbSenhaUsuario = QStringLiteral("segredo");
        // Answers any login with the same token. It touches neither corpo nor chamadas, so those
        // describe movement requests only.
        servidor.Server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"abc","token_type":"Bearer","expires_in":60})", "application/json");
        });
        // The path ends in company and branch, both 1 for the test session; a client using other
        // values would not reach this handler.
        servidor.Server().Post("/Humanus/ImportarMovimento/1/1", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
            ++chamadas;
            corpo = req.body;
            res.status = status;
            res.set_content(resposta, "application/json");
        });
        servidor.Server().Delete("/Humanus/ExcluirMovimento/1/1", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
            ++chamadas;
            corpo = req.body;
            res.status = status;
            res.set_content(resposta, "application/json");
        });
        servidor.Start();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        // All the field definitions must be in place before CreateDataSet, which builds the
        // columns from them. There is deliberately no column for lotacao, centroCusto or
        // referencia, which leaves these to the defaults.
        for (const char* campo : {"USUARIO", "CPF", "COD_PGTO", "COMPETENCIA", "VERBA"}) {
            registros.FieldDefs.Add(QString::fromLatin1(campo), ftString, 20);
        }
        registros.FieldDefs.Add(QStringLiteral("DT_LANCAMENTO"), ftDate);
        registros.FieldDefs.Add(QStringLiteral("VALOR_COMISSAO"), ftFloat);
        registros.CreateDataSet();
    }
    // Adds a complete row in which only the user, the CPF and the amount vary. An empty usuario
    // makes a row that belongs to no user.
    void Registro(const QString& usuario, const QString& cpf, double valor) {
        registros.Append();
        registros.FieldByName(QStringLiteral("USUARIO")).SetAsString(usuario);
        registros.FieldByName(QStringLiteral("CPF")).SetAsString(cpf);
        registros.FieldByName(QStringLiteral("COD_PGTO")).SetAsString(QStringLiteral("1"));
        registros.FieldByName(QStringLiteral("COMPETENCIA")).SetAsString(QStringLiteral("202602"));
        registros.FieldByName(QStringLiteral("VERBA")).SetAsString(QStringLiteral("310"));
        registros.FieldByName(QStringLiteral("DT_LANCAMENTO")).SetAsDateTime(EncodeDate(2026, 2, 27));
        registros.FieldByName(QStringLiteral("VALOR_COMISSAO")).SetAsFloat(valor);
        registros.Post();
    }

    LoopbackHttpServer servidor;
    TClientDataSet registros;
    std::string corpo;
    // The reply of a full success: the list of refused rows is present and empty.
    std::string resposta = R"({"naoImportados": []})";
    int status = 200;
    int chamadas = 0;
};

TEST_F(HumanusAPITest, PostsTheRowsWithDefaultsAndEachRowsCpf) {
    Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, CPF) values (1, 1, 9, 31, "
                           "12345678901)"));
    // User 31 is the seller inserted above, so the CPF sent is the seller's 12345678901 and not
    // the zeros in the row. The next row has no user and keeps its own CPF.
    Registro(QStringLiteral("31"), QStringLiteral("00000000000"), 150.5);
    Registro(QString(), QStringLiteral("98765432100"), 20);
    auto api = TdmFuncoesGerais::CriaHumanusAPI();
    // Defaults fill columns the dataset lacks. CP_REFERENCIA is given twice and the body carries
    // 8, so the first value stays.
    api->AddValorDefault(QStringLiteral("COD_LOTACAO"), QStringLiteral("LOJA"))
        ->AddValorDefault(QStringLiteral("CP_REFERENCIA"), 8)
        ->AddValorDefault(QStringLiteral("CP_REFERENCIA"), 9);
    EXPECT_TRUE(api->ImportarMovimento(QStringLiteral("LOTE-7"), &registros));
    EXPECT_TRUE(api->Erros().isEmpty());
    EXPECT_EQ(api->NomeArq(), QStringLiteral("LOTE-7.txt"));
    // Compared as plain text, so key order and formats count: dates as dd/mm/yyyy, 20 without
    // decimals, and null for centroCusto, which has neither column nor default.
    EXPECT_EQ(corpo,
              R"({"identificacaoProcesso":"LOTE-7","itensMovimento":[)"
              R"({"codigoFolha":"1","competencia":"202602","rubrica":"310","dataLancamento":"27/02/2026",)"
              R"("lotacao":"LOJA","centroCusto":null,"referencia":8,"valor":150.5,"cpf":"12345678901"},)"
              R"({"codigoFolha":"1","competencia":"202602","rubrica":"310","dataLancamento":"27/02/2026",)"
              R"("lotacao":"LOJA","centroCusto":null,"referencia":8,"valor":20,"cpf":"98765432100"}],)"
              R"("continuaProcesso":true})");
}

// The dataset has a single column, so the user and CPF lookups must cope with missing fields. The
// CPF goes out as an empty string, not null, and the integer VERBA as the number 310 without
// quotes.
TEST_F(HumanusAPITest, RowWithoutCpfOrUserSendsAnEmptyCpf) {
    TClientDataSet semCpf;
    semCpf.FieldDefs.Add(QStringLiteral("VERBA"), ftInteger);
    semCpf.CreateDataSet();
    semCpf.Append();
    semCpf.FieldByName(QStringLiteral("VERBA")).SetAsInteger(310);
    semCpf.Post();
    auto api = TdmFuncoesGerais::CriaHumanusAPI();
    EXPECT_TRUE(api->ImportarMovimento(QStringLiteral("L"), &semCpf));
    EXPECT_NE(corpo.find(R"("rubrica":310,)"), std::string::npos);
    EXPECT_NE(corpo.find(R"("cpf":"")"), std::string::npos);
}

TEST_F(HumanusAPITest, EmptyOrMissingBatchSendsNothing) {
    auto api = TdmFuncoesGerais::CriaHumanusAPI();
    // The dataset is open but has no rows: the result is false with no error line, and the file
    // name is still set.
    EXPECT_FALSE(api->ImportarMovimento(QStringLiteral("L"), &registros));
    EXPECT_TRUE(api->Erros().isEmpty());
    EXPECT_EQ(api->NomeArq(), QStringLiteral("L.txt"));
    // The same object is reused, so this also shows that a null dataset clears the file name left
    // by the previous call.
    EXPECT_FALSE(api->ImportarMovimento(QStringLiteral("L"), nullptr));
    EXPECT_EQ(api->Erros(), QStringList{QStringLiteral("Registros não informados.")});
    EXPECT_TRUE(api->NomeArq().isEmpty());
    EXPECT_EQ(chamadas, 0);
}

TEST_F(HumanusAPITest, RepliesBecomeErrorLines) {
    // The order of the rows matters: the validation case names itensMovimento[1], counted from
    // zero, which must lead to the second row and its CPF 987.
    Registro(QString(), QStringLiteral("11122233344"), 1);
    Registro(QString(), QStringLiteral("987"), 2);
    struct Caso {
        const char* nome;
        std::string resposta;
        bool resultado;
        QStringList erros;
    };
    // In the validation case both messages concern row 1, so they share one line headed by its
    // CPF, and of the list "a", "curto" only the last is kept. Validation messages keep their JSON
    // quotes, while the text under error loses them. A reply that fits no known shape becomes the
    // error line itself, and a blank one counts as success.
    for (const Caso& caso : {
             Caso{"nothing refused", R"({"naoImportados": []})", true, {}},
             Caso{"a row refused", R"({"naoImportados": [{"cpf": "123", "menssagem": "X"}]})", false,
                  {QStringLiteral("CPF \"123\": X")}},
             Caso{"a reply wrapped in a string", R"("{\"naoImportados\": []}")", true, {}},
             Caso{"validation of a row, twice",
                  R"({"errors": {"itensMovimento[1].valor": ["inválido"], "itensMovimento[1].cpf": ["a", "curto"]}})",
                  false, {QStringLiteral("CPF: 987: \"inválido\", \"curto\"")}},
             Caso{"validation of no row", R"({"errors": {"geral": "falhou"}})", false, {QStringLiteral("\"falhou\"")}},
             Caso{"an error text", R"({"error": "sem folha"})", false, {QStringLiteral("sem folha")}},
             Caso{"anything else", R"({"ok": true})", false, {QStringLiteral("{\"ok\": true}")}},
             Caso{"not a list", R"({"naoImportados": 3})", false, {QStringLiteral("{\"naoImportados\": 3}")}},
             Caso{"not JSON", "falhou", false, {QStringLiteral("falhou")}},
             Caso{"a blank reply", "", true, {}},
         }) {
        resposta = caso.resposta;
        // A new client for each case keeps the error lines of one reply out of the next.
        auto api = TdmFuncoesGerais::CriaHumanusAPI();
        EXPECT_EQ(api->ImportarMovimento(QStringLiteral("L"), &registros), caso.resultado) << caso.nome;
        EXPECT_EQ(api->Erros(), caso.erros) << caso.nome;
    }
}

// With status 500 the body is not JSON either, yet only one line results. The test fixes the count
// and leaves the wording open.
TEST_F(HumanusAPITest, RefusedStatusIsOneErrorLine) {
    Registro(QString(), QStringLiteral("1"), 1);
    status = 500;
    resposta = "indisponível";
    auto api = TdmFuncoesGerais::CriaHumanusAPI();
    EXPECT_FALSE(api->ImportarMovimento(QStringLiteral("L"), &registros));
    EXPECT_EQ(api->Erros().size(), 1);
}

TEST_F(HumanusAPITest, DeleteSendsTheBatchAndHeadsItsErrors) {
    auto api = TdmFuncoesGerais::CriaHumanusAPI();
    // An empty reply with status 200 is a successful delete.
    resposta.clear();
    EXPECT_TRUE(api->ExcluirMovimento(QStringLiteral("LOTE-7")));
    EXPECT_EQ(corpo, R"({"identificacaoProcesso":"LOTE-7"})");
    // The reply is still empty, so the failure comes from the status alone. It gives two lines,
    // the heading and the error, where a refused import gives just one.
    status = 404;
    EXPECT_FALSE(api->ExcluirMovimento(QStringLiteral("LOTE-7")));
    ASSERT_EQ(api->Erros().size(), 2);
    EXPECT_EQ(api->Erros()[0], QStringLiteral("Ocorreram erros na execução:\r"));
}

}  // namespace
