// The two-taxation client against a loopback web API: replies read and logged, refusals and
// unreadable replies turned into the error text with an error file, and the query screen's token.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "modules/general/taxes/uBitributacaoMetodos.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Common start of both routes. The handlers append the method name, so the client must build
// exactly these paths to get a reply.
const std::string kRota = "/Pecas/PecPecaDuasTributacoes/";

// The handlers capture the fixture and read resposta and status at each request, so a test can
// change the reply between two calls. What the client sent comes back through corpo and tokens.
class Bitributacao : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // Counts the logins, which lets a test tell an authenticated call from one sent without a
        // token.
        servidor.Server().Post("/token", [this](const httplib::Request&, httplib::Response& res) {
            ++tokens;
            res.set_content(R"({"access_token":"abc","expires_in":60,"token_type":"bearer"})", "application/json");
        });
        // Keeps the last body received and answers with whatever status and text the test has set
        // by then.
        servidor.Server().Post(kRota + "GravaNotaPecPecaDuasTributacoes",
                               [this](const httplib::Request& req, httplib::Response& res) {
                                   corpo = QString::fromStdString(req.body);
                                   res.status = status;
                                   res.set_content(resposta, "application/json");
                               });
        servidor.Server().Post(kRota + "ReprocessaNotasPendentes", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"([{"Codigo":0,"Mensagem":"ok"}])", "application/json");
        });
        // The routes are registered before the server starts, and its address is handed to the
        // application only afterwards.
        servidor.Start();
        Aplicacao->SetAPIVornDMS(servidor.BaseUrl());
        // The log and the error files are written under this folder. A fresh temporary one per
        // test means that whatever is found there came from that test.
        Aplicacao->PastaExecutavel = pasta.path();
        geral = std::make_unique<TdmGeral>();
    }
    // Undoes SetUp in reverse: geral was created after the base fixture was ready, so it goes
    // before the base is torn down.
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // With no log file yet, the open fails and the result is an empty string, so a check for some
    // text fails instead of crashing. The bytes are read as Latin-1, one character each.
    QString Log() {
        QFile arquivo(pasta.filePath("LogProcessoBitributacao.txt"));
        arquivo.open(QIODevice::ReadOnly);
        return QString::fromLatin1(arquivo.readAll());
    }
    // A folder that was never created gives an empty list, which is how a test sees that no error
    // was saved.
    QStringList ArquivosDeErro() { return QDir(pasta.filePath("BitributacaoErrors")).entryList(QDir::Files); }

    LoopbackHttpServer servidor;
    QTemporaryDir pasta;
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    // Default reply: code 0 and one item. It has no list of pending invoices, so reading it must
    // also cope with the missing part.
    std::string resposta = R"({"Codigo":0,"Mensagem":"Nota gravada","ItensNota":[{"Empresa":1,"ItemEstoque":9101,)"
                           R"("QuantidadeSaldo":2.5,"DataHoraDocumento":"2026-12-01T10:00:00.000Z"}]})";
    int status = 200;
    int tokens = 0;
    QString corpo;
};

}  // namespace

TEST_F(Bitributacao, ASuccessfulReplyIsReturnedAndLogged) {
    TBitributacaoMetodos metodos;
    const QString envio = R"({"Empresa":1})";
    // The caller gets the reply text exactly as the server sent it. The same text stays available
    // in Response(), which is parsed further down.
    EXPECT_EQ(metodos.GravaNotaPecPecaDuasTributacoes(envio), QString::fromStdString(resposta));
    EXPECT_EQ(corpo, envio);
    EXPECT_EQ(tokens, 1) << "the suite's own address authenticates";
    EXPECT_TRUE(Log().contains("Retorno OK ")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("Nota gravada"));
    EXPECT_TRUE(ArquivosDeErro().isEmpty());

    TRetornoBitributacao retorno;
    retorno.AssignFromJSON(metodos.Response());
    EXPECT_EQ(retorno.Codigo, 0);
    ASSERT_EQ(retorno.ItensNota.size(), 1u);
    EXPECT_EQ(retorno.ItensNota[0].ItemEstoque, 9101);
    EXPECT_DOUBLE_EQ(retorno.ItensNota[0].QuantidadeSaldo, 2.5);
    // Checks only that the date was read at all, so the result doesn't depend on how the time zone
    // is treated.
    EXPECT_GT(retorno.ItensNota[0].DataHoraDocumento, 0);
    EXPECT_TRUE(retorno.NotasPendentes.empty());
}

TEST_F(Bitributacao, ARefusalGivesTheCodeAndCleanedText) {
    status = 500;
    // The raw literal sends the backslash escapes and the quotes as they stand. The expected text
    // below has real line breaks and no quotes, so the client has to unescape the reply.
    resposta = R"("Nota inexistente\r\nVerifique")";
    TBitributacaoMetodos metodos;
    EXPECT_EQ(metodos.GravaNotaPecPecaDuasTributacoes(R"({"Empresa":1})"),
              "Código Erro:500Nota inexistente\r\nVerifique}");
    EXPECT_EQ(metodos.Error->error->code, "500");
    EXPECT_TRUE(Log().contains("Erro do retorno do Envio JSON Exception 1:"));
    EXPECT_EQ(ArquivosDeErro().size(), 1);
    // A refusal goes back to the caller as text and into the log and one error file. No dialog
    // opens at this level.
    EXPECT_TRUE(dialogos.Shown().empty());
}

// The status is still 200 here, so it is the body that fails. This takes the second logged path
// and, unlike a refusal, also opens a dialog.
TEST_F(Bitributacao, AnUnreadableReplyIsAFailureShownToTheUser) {
    resposta = "<html>proxy</html>";
    TBitributacaoMetodos metodos;
    const QString texto = metodos.GravaNotaPecPecaDuasTributacoes(R"({"Empresa":1})");
    EXPECT_TRUE(texto.startsWith("Código Erro:")) << texto.toStdString();
    EXPECT_TRUE(Log().contains("Erro do retorno do Envio JSON Exception 2:"));
    const QStringList arquivos = ArquivosDeErro();
    // Stops the test when there is no file, since first() on an empty list is not allowed.
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(arquivos.first().startsWith("Bitributacao-"));
    const QString aviso = dialogos.Last().Message.Text;
    // Only the start and the end of the message are compared, which leaves the text between them
    // free.
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("Informação da BITRIBUTAÇÃO não foi gravada")) &&
                aviso.endsWith(QStringLiteral("\nPossível causa - acesso ao VORN DMS WEB")))
        << aviso.toStdString();
}

TEST_F(Bitributacao, ReprocessingIsOnlyLoggedAndAnOwnAddressMayGoWithoutAuthentication) {
    // Setting the URL here with authentication off leads to no token request, whereas the address
    // set in SetUp costs one token per call in the first test.
    Aplicacao->URL_API_VORN = servidor.BaseUrl();
    Aplicacao->AutenticaVornDMS = false;
    TBitributacaoMetodos metodos;
    EXPECT_EQ(metodos.ReprocessaNotasPendentes("{}"), R"([{"Codigo":0,"Mensagem":"ok"}])");
    EXPECT_EQ(tokens, 0);
    EXPECT_TRUE(Log().contains("ReprocessaNotasPendentes Retorno OK "));
}

TEST_F(Bitributacao, QueryScreenAddressCarriesTheFiltersInItsToken) {
    Aplicacao->URLVornDMS = "https://dms.example";
    Aplicacao->LoginUsuario = "ana";
    TFiltrosConsultaMovimentoBiTributacao filtros(1, 1);
    filtros.ItemEstoque = 9101;
    const QString endereco = EnderecoConsultaMovimentoBiTributacao(filtros);
    const QString prefixo = "https://dms.example/#/externallogin?token=";
    ASSERT_TRUE(endereco.startsWith(prefixo));
    // Base64 text may be wrapped into lines, and a line break inside the token would break the
    // address.
    EXPECT_FALSE(endereco.contains('\n'));
    // Everything after the prefix is the token: Base64 around a JSON object that holds the
    // front-end path and the filters.
    const auto token = nlohmann::json::parse(DecodificaBase64(endereco.mid(prefixo.size())).toStdString());
    EXPECT_EQ(token["pathFrontend"], "consulta-bi-tributacao");
    EXPECT_EQ(token["data"]["ItemEstoque"], 9101);
    // A filter the caller left unset travels as -1 and is not dropped from the token.
    EXPECT_EQ(token["data"]["NumeroNotaFiscal"], -1);

    // Nothing earlier in this test writes to the log, so the file's absence covers this call as
    // well as the building of the address.
    TBitributacaoMetodos().AbreTelaExternaConsultaMovimentoBiTributacao(filtros);
    EXPECT_FALSE(QFile::exists(pasta.filePath("LogProcessoBitributacao.txt"))) << "the token is never logged";
}

TEST_F(Bitributacao, AnIssuedInvoiceIsSentWithItsAttendanceKind) {
    Executa("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, SUBTIPO_TRANSACAO, UTILIZA_OFICINA) values ('V91', 'A', "
            "'S'), ('V92', 'V', 'S'), ('V93', 'V', 'N')");
    TdmFuncoesGerais funcoes;
    // Subtype A gives A. Subtype V gives O when the transaction type uses the workshop (V92) and P
    // when it doesn't (V93). V99 has no row in the table and also falls back to P.
    const std::pair<const char*, const char*> casos[] = {{"V91", "A"}, {"V92", "O"}, {"V93", "P"}, {"V99", "P"}};
    for (const auto& [transacao, atendimento] : casos) {
        funcoes.ChamaGravaNotaPecPecaDuasTributacoes(1, 1, 96500, "1", transacao, 1);
        // Parses the body the server received, so the check covers what was really sent, not what
        // the method meant to send.
        const auto enviado = nlohmann::json::parse(corpo.toStdString());
        EXPECT_EQ(enviado["TipoAtendimento"], atendimento) << transacao;
        EXPECT_EQ(enviado["TipoTransacao"], transacao);
    }
    EXPECT_TRUE(dialogos.Shown().empty());

    // The request itself succeeds, but a code other than 0 means the invoice was not accepted. The
    // server's message must then reach the user and the log must name the invoice.
    resposta = R"({"Codigo":3,"Mensagem":"Item sem entrada"})";
    funcoes.ChamaGravaNotaPecPecaDuasTributacoes(1, 1, 96500, "1", "V91", 1);
    EXPECT_TRUE(dialogos.Last().Message.Text.endsWith("Item sem entrada")) << dialogos.Last().Message.Text.toStdString();
    EXPECT_TRUE(Log().contains("- Nota : 96500 S")) << Log().toStdString();

    // A refused request leaves an error text, not a reply to read: reported once, nothing raised.
    status = 500;
    resposta = R"("Fora do ar")";
    EXPECT_NO_THROW(funcoes.ChamaGravaNotaPecPecaDuasTributacoes(1, 1, 96500, "1", "V91", 1));
    // The count covers all six calls of this test: the four accepted ones and the reply with code
    // 3 left no error file, only the refusal did.
    EXPECT_EQ(ArquivosDeErro().size(), 1);
    EXPECT_TRUE(Log().contains("JSON Envio:{\"Empresa\":1,"));
}
