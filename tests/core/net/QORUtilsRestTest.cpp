/*
 * Checks the REST helpers against an HTTP server on the loopback, and the token record and Base64
 * functions without one. The fixture's /token route hands out a bearer token for the right
 * password, while /api/rota and /api/falha record the request and echo its method and body. The
 * handlers run on the server's threads and store what they see under mutex_; the tests look at it
 * once the call has returned. The client's pending headers and last status are globals, so several
 * tests check what a call leaves in them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <atomic>
#include <mutex>

#include "core/net/QORUtilsRest.h"
#include "support/LoopbackHttpServer.h"

namespace {

// A loopback stand-in for the suite's API: a token service and one route that records its headers.
class ApiLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is global, so headers left by an earlier test would otherwise go out with this
        // one's requests.
        CabecalhosHttp.clear();
        auto& http = server_.Server();
        http.Post("/token", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            tokenHeaders_ = request.headers;
            // get_file_value reads the parts of a multipart form. A token request encoded in
            // another way would leave these strings empty and end in the 401 below.
            tokenUser_ = request.get_file_value("username").content;
            tokenPassword_ = request.get_file_value("password").content;
            tokenPasswordType_ = request.get_file_value("password").content_type;
            tokenGrant_ = request.get_file_value("grant_type").content;
            if (tokenPassword_ != "s3nh@") {
                response.status = 401;
                return;
            }
            response.set_content(R"({"access_token":"abc123","expires_in":3600,"token_type":"Bearer"})",
                                 "application/json");
        });
        // One handler serves both paths and all four verbs. Only the status depends on the path;
        // the echo is the same, so a POST of "corpo" gives "POST:corpo" even with a 500.
        const auto rota = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            ++calls_;
            lastHeaders_ = request.headers;
            lastBody_ = request.body;
            lastMethod_ = request.method;
            response.status = request.path == "/api/falha" ? 500 : 200;
            response.set_content(request.method + ":" + request.body, "application/json");
        };
        for (const char* path : {"/api/rota", "/api/falha"}) {
            http.Get(path, rota);
            http.Post(path, rota);
            http.Put(path, rota);
            http.Delete(path, rota);
        }
        // Started last, so no request can arrive before the routes exist.
        server_.Start();
    }
    std::string LastHeader(const std::string& name) {
        std::lock_guard lock(mutex_);
        const auto item = lastHeaders_.find(name);
        return item == lastHeaders_.end() ? std::string("<none>") : item->second;
    }
    QString Url(const char* path) const { return server_.BaseUrl() + path; }

    LoopbackHttpServer server_;
    std::mutex mutex_;
    // Counts requests to the two API routes; token requests do not raise it.
    int calls_ = 0;
    httplib::Headers tokenHeaders_, lastHeaders_;
    std::string tokenUser_, tokenPassword_, tokenPasswordType_, tokenGrant_, lastBody_, lastMethod_;
};

}  // namespace

// The server echoes DELETE like the other verbs, but the helper returns an empty string for it.
// The status and the recorded method show that the request was sent all the same.
TEST_F(ApiLoopback, EachVerbReturnsWhatThePartSays) {
    struct Caso {
        const char* verbo;
        const char* texto;
    };
    for (const Caso caso : {Caso{"GET", "GET:"}, Caso{"POST", "POST:{\"x\":1}"}, Caso{"PUT", "PUT:{\"x\":1}"},
                            Caso{"DELETE", ""}}) {
        // Reset so that the 200 below cannot be left over from the previous round.
        UltimoStatusHttp = 0;
        EXPECT_EQ(ExecutaRequisicao(Url("/api/rota"), caso.verbo, R"({"x":1})", true, "application/json"),
                  caso.texto);
        EXPECT_EQ(UltimoStatusHttp, 200);
        EXPECT_EQ(lastMethod_, caso.verbo);
        EXPECT_EQ(LastHeader("Accept"), "application/json");
    }
}

TEST_F(ApiLoopback, ResponseStreamTakesTheReplyOfGetAndPost) {
    QBuffer fluxo;
    fluxo.open(QIODevice::ReadWrite);
    EXPECT_EQ(ExecutaRequisicao(Url("/api/rota"), "GET", "", true, "application/json", &fluxo), "");
    EXPECT_EQ(fluxo.data(), "GET:");
    EXPECT_EQ(ExecutaRequisicao(Url("/api/rota"), "POST", "corpo", true, "text/plain", &fluxo), "");
    // The second reply is written where the first one ended, after the 4 bytes of "GET:", so one
    // stream collects both.
    EXPECT_EQ(fluxo.data(), "GET:POST:corpo");
}

TEST_F(ApiLoopback, UnknownOrLowerCaseVerbSendsNothing) {
    // Folding the verb to upper case would reach the GET route and raise calls_.
    EXPECT_EQ(ExecutaRequisicao(Url("/api/rota"), "get", "", true, "application/json"), "");
    EXPECT_EQ(ExecutaRequisicao(Url("/api/rota"), "PATCH", "x", true, "application/json"), "");
    EXPECT_EQ(calls_, 0);
}

TEST_F(ApiLoopback, BodyIsUtf8OnlyWhenAsked) {
    ExecutaRequisicao(Url("/api/rota"), "POST", "ação", true, "text/plain");
    EXPECT_EQ(lastBody_, "ação");
    ExecutaRequisicao(Url("/api/rota"), "POST", "ação", false, "text/plain");
    // Without UTF-8 each character is one byte, 4 in all; the UTF-8 form above takes 6, since ç
    // and ã need two bytes each.
    EXPECT_EQ(lastBody_, "a\xE7\xE3o");
}

TEST_F(ApiLoopback, AuthenticatedCallFetchesTheTokenAndSendsExactlyTwoHeaders) {
    // A leftover header must reach neither the token request nor the API call, and the list must
    // be empty afterwards. The path is passed without its leading slash, which the helper has to
    // add to match the route.
    CabecalhosHttp = {{"X-Resto", "de uma chamada anterior"}};
    const QString resposta = ExecutaRequisicaoAutenticada(server_.BaseUrl(), "api/rota", "POST", R"({"n":1})",
                                                          "joao", "s3nh@", 42);

    EXPECT_EQ(resposta, R"(POST:{"n":1})");
    EXPECT_EQ(tokenUser_, "joao");
    EXPECT_EQ(tokenPassword_, "s3nh@");
    EXPECT_EQ(tokenPasswordType_, "application/json; charset=utf-8");
    EXPECT_EQ(tokenGrant_, "client_credentials");
    EXPECT_EQ(tokenHeaders_.count("Authorization"), 0u);
    EXPECT_EQ(tokenHeaders_.count("X-Resto"), 0u);
    EXPECT_EQ(LastHeader("Authorization"), "Bearer abc123");
    EXPECT_EQ(LastHeader("CodUser"), "42");
    EXPECT_EQ(LastHeader("X-Resto"), "<none>");
    EXPECT_EQ(LastHeader("Content-Type"), "application/json");
    EXPECT_TRUE(CabecalhosHttp.isEmpty());
}

TEST_F(ApiLoopback, HeadersAreClearedWhenTheCallFails) {
    // Here the token is granted and the API call itself fails, so the bearer header was already
    // pending when the exception left the function.
    EXPECT_THROW(ExecutaRequisicaoAutenticada(server_.BaseUrl(), "api/falha", "GET", "", "joao", "s3nh@", 7),
                 EHTTPProtocolError);
    EXPECT_TRUE(CabecalhosHttp.isEmpty());
    EXPECT_EQ(UltimoStatusHttp, 500);

    // A refused token leaves nothing pending either.
    EXPECT_THROW(ExecutaRequisicaoAutenticada(server_.BaseUrl(), "api/rota", "GET", "", "joao", "errada", 7),
                 EHTTPProtocolError);
    EXPECT_TRUE(CabecalhosHttp.isEmpty());

    // The next plain request carries no bearer token.
    ExecutaRequisicao(Url("/api/rota"), "GET", "", true, "application/json");
    EXPECT_EQ(LastHeader("Authorization"), "<none>");
}

TEST(RetornoAutenticacao, ReadsTheReplyByFieldNameAndWritesItBack) {
    const auto retorno = TRetornoAutenticacaoVornDMS::FromJson(
        R"({"token_type":"Bearer","access_token":"t","expires_in":60})");
    // The fields are written in a fixed order, not in the order in which they arrived.
    EXPECT_EQ(retorno.ToJson().dump(), R"({"access_token":"t","expires_in":60,"token_type":"Bearer"})");
    EXPECT_THROW(TRetornoAutenticacaoVornDMS::FromJson("<html>"), EJSONException);
}

TEST(Base64, BreaksLinesEvery76CharactersAndDecodesBack) {
    EXPECT_EQ(CodificaBase64(""), "");
    EXPECT_EQ(CodificaBase64("Man"), "TWFu");
    // The text is encoded as UTF-8 first: ç becomes the bytes C3 A7. Its single Latin-1 byte E7
    // would give "5w==" instead.
    EXPECT_EQ(CodificaBase64("ç"), "w6c=");
    const QString longo(58, QLatin1Char('a'));  // 58 bytes give 80 characters
    const QString codificado = CodificaBase64(longo);
    // Of the 80 characters, 76 fill the first line and 4 follow the break. The break only
    // separates lines, so none comes at the end, and decoding has to skip it.
    EXPECT_EQ(codificado.indexOf("\r\n"), 76);
    EXPECT_FALSE(codificado.endsWith("\r\n"));
    EXPECT_EQ(DecodificaBase64(codificado), longo.toUtf8());
    EXPECT_THROW(DecodificaBase64("não é base64!"), EConvertError);
}
