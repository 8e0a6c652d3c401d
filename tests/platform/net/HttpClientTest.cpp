/*
 * Runs the HTTP client against servers on the local machine and checks what arrives there and what
 * comes back. Routes are added before a server starts, then a THttpRequest is filled in and passed
 * to Execute, which returns the response or throws. EHTTPProtocolError carries an error status or
 * a redirect, and ENetError covers refused addresses, limits, timeouts and TLS failures. Tests
 * that change the shared NetSettings() restore them at the end.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>

#include "LoopbackSmtpServer.h"
#include "TestCertificate.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetSettings.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Echoes method, headers and body of every request as text.
void AddEcho(httplib::Server& server) {
    const auto echo = [](const httplib::Request& request, httplib::Response& response) {
        std::string text = request.method + "|" + request.body + "|" +
                           request.get_header_value("Content-Type") + "|" +
                           request.get_header_value("Accept") + "|" + request.get_header_value("X-Teste");
        response.set_content(text, "text/plain");
    };
    server.Get("/eco", echo);
    server.Post("/eco", echo);
    server.Put("/eco", echo);
    server.Delete("/eco", echo);
}

}  // namespace

TEST(HttpClient, SendsEachVerbWithItsBodyAndHeaders) {
    LoopbackHttpServer server;
    AddEcho(server.Server());
    server.Start();
    struct Caso {
        const char* metodo;
        const char* esperado;
    };
    // The fields are method, body, Content-Type, Accept and X-Teste. The GET row has nothing
    // between its first two bars because it sends no body, yet its content type still arrives.
    for (const Caso caso : {Caso{"GET", "GET||application/json|application/json|v"},
                            Caso{"POST", "POST|{\"a\":1}|application/json|application/json|v"},
                            Caso{"PUT", "PUT|{\"a\":1}|application/json|application/json|v"},
                            Caso{"DELETE", "DELETE|{\"a\":1}|application/json|application/json|v"}}) {
        THttpRequest request;
        request.Method = caso.metodo;
        request.Url = server.BaseUrl() + "/eco";
        request.Headers = {{"X-Teste", "v"}};
        if (request.Method != "GET")
            request.Body = R"({"a":1})";
        request.ContentType = "application/json";
        request.Accept = "application/json";
        const THttpResponse response = THttpClient().Execute(request);
        EXPECT_EQ(response.Status, 200);
        EXPECT_EQ(response.Body.toStdString(), caso.esperado);
    }
}

TEST(HttpClient, ErrorStatusRaisesWithCodeAndServerText) {
    LoopbackHttpServer server;
    server.Server().Get("/falha", [](const httplib::Request&, httplib::Response& response) {
        response.status = 422;
        response.set_content("\"CNPJ inválido\"", "application/json");
    });
    server.Start();
    THttpRequest request;
    request.Url = server.BaseUrl() + "/falha";
    try {
        THttpClient().Execute(request);
        FAIL() << "no exception";
    } catch (const EHTTPProtocolError& error) {
        EXPECT_EQ(error.ErrorCode, 422);
        // The body is handed over as the server sent it, with the JSON quotes still around the
        // text.
        EXPECT_EQ(error.ErrorMessage, "\"CNPJ inválido\"");
        EXPECT_TRUE(error.Message().startsWith("HTTP/1.1 422"));
    }
}

// A redirect is the server's answer, never followed: not to another origin, not with the body again.
TEST(HttpClient, RedirectIsRefusedNotFollowed) {
    LoopbackHttpServer server;
    int pedidos = 0;
    AddEcho(server.Server());
    server.Server().Post("/velho", [&](const httplib::Request&, httplib::Response& response) {
        ++pedidos;
        // Status 307 asks the client to repeat the same method and body at the new address. The
        // target /eco accepts POST, so a client that followed would get a 200 and reach the FAIL
        // below, having sent the body twice.
        response.set_redirect("/eco", 307);
    });
    server.Start();
    THttpRequest request;
    request.Method = "POST";
    request.Body = "segredo";
    request.Url = server.BaseUrl() + "/velho";
    request.Service = "Serviço de teste";
    try {
        THttpClient().Execute(request);
        FAIL() << "a redirect was followed";
    } catch (const EHTTPProtocolError& error) {
        EXPECT_EQ(error.ErrorCode, 307);
        EXPECT_TRUE(
            error.Message().startsWith("Serviço de teste: o serviço respondeu com um redirecionamento"))
            << error.what();
    }
    EXPECT_EQ(pedidos, 1);
}

TEST(HttpClient, HttpsOnlyRequestRefusesAPlainAddressBeforeSendingAnything) {
    LoopbackHttpServer server;
    bool chegou = false;
    // The handler only records that a request arrived, so the flag staying false shows that the
    // refusal came before the request was sent.
    server.Server().Post("/assinado", [&](const httplib::Request&, httplib::Response&) { chegou = true; });
    server.Start();
    THttpRequest request;
    request.Method = "POST";
    request.Url = server.BaseUrl() + "/assinado";
    request.HttpsOnly = true;
    request.Service = "Autoridade";
    try {
        THttpClient().Execute(request);
        FAIL() << "a plain address was used";
    } catch (const ENetError& error) {
        EXPECT_EQ(error.Message(),
                  "Autoridade: o endereço não usa HTTPS; este serviço só é chamado por HTTPS");
    }
    EXPECT_FALSE(chegou);
}

// Each bound ends the call with its own message, the service named: the answer's size, a server
// that trickles, one that sends briskly but never ends.
TEST(HttpClient, EveryCallIsBoundedInSizeAndTime) {
    LoopbackHttpServer server;
    server.Server().Get("/enorme", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(3 * 1024 * 1024, 'x'), "text/plain");
    });
    // Builds a handler that sends tamanho bytes after each pause and never marks the body as
    // finished. /gota sends 1 byte every 200 ms and /sem-fim 400 bytes every 100 ms, so neither
    // pause reaches the read timeout of 1000 ms. In two seconds /sem-fim sends about 8000 bytes,
    // far below the 1 MiB limit. Only the total time can end these two calls.
    const auto fluxo = [](size_t tamanho, int pausaMs) {
        return [=](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [=](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pausaMs));
                return sink.write(std::string(tamanho, 'x').data(), tamanho);
            });
        };
    };
    server.Server().Get("/gota", fluxo(1, 200));
    server.Server().Get("/sem-fim", fluxo(400, 100));
    server.Start();
    // A full copy, put back after the loop. The loop reports with ADD_FAILURE, which lets the test
    // go on, whereas FAIL would return at once and leave the small limits in force for later
    // tests.
    const TNetSettings previous = NetSettings();
    NetSettings().ReadTimeoutMs = 1000;
    NetSettings().TotalTimeoutMs = 2000;
    NetSettings().MaxAnswerBytes = 1024 * 1024;
    struct Caso {
        const char* caminho;
        const char* motivo;
    };
    for (const Caso caso : {Caso{"/enorme", "127.0.0.1: a resposta passa do limite de 1048576 bytes"},
                            Caso{"/gota", "127.0.0.1: o serviço não respondeu dentro do prazo"},
                            Caso{"/sem-fim", "127.0.0.1: o serviço não respondeu dentro do prazo"}}) {
        // No Service is set here, so the expected messages begin with the host instead.
        THttpRequest request;
        request.Url = server.BaseUrl() + caso.caminho;
        const auto start = std::chrono::steady_clock::now();
        try {
            THttpClient().Execute(request);
            ADD_FAILURE() << caso.caminho << " was read whole";
        } catch (const ENetError& error) {
            EXPECT_TRUE(error.Message().startsWith(caso.motivo)) << error.what();
        }
        // The total limit is 2000 ms, which leaves one second of slack for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000)) << caso.caminho;
    }
    NetSettings() = previous;
}

TEST(HttpClient, MultipartFieldsCarryTheirTypeAndEncoding) {
    LoopbackHttpServer server;
    std::string tipoSenha, valorSenha, usuario;
    server.Server().Post("/form", [&](const httplib::Request& request, httplib::Response& response) {
        usuario = request.get_file_value("username").content;
        valorSenha = request.get_file_value("password").content;
        tipoSenha = request.get_file_value("password").content_type;
        response.set_content("ok", "text/plain");
    });
    server.Start();
    TMultipartForm form;
    form.AddFormField("username", "joão");
    // The charset and the content type are given apart and must reach the server joined, as
    // application/json; charset=utf-8.
    form.AddFormField("password", "s3nha", "utf-8", "application/json", "8bit");
    THttpRequest request;
    request.Method = "POST";
    request.Url = server.BaseUrl() + "/form";
    // The request holds the address of the form, so the form has to live until Execute returns.
    request.Form = &form;
    EXPECT_EQ(THttpClient().Execute(request).Body, "ok");
    EXPECT_EQ(usuario, "joão");
    EXPECT_EQ(valorSenha, "s3nha");
    EXPECT_EQ(tipoSenha, "application/json; charset=utf-8");
}

TEST(HttpClient, SilentServerFailsAfterTheReadTimeOut) {
    LoopbackHttpServer server;
    server.Server().Get("/lento", [](const httplib::Request&, httplib::Response& response) {
        // The answer comes after 4 seconds and the client waits 1 second for data. Ending in under
        // 3.5 seconds therefore shows that the client gave up by itself and did not wait for the
        // late answer.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        response.set_content("tarde", "text/plain");
    });
    server.Start();
    const int previous = NetSettings().ReadTimeoutMs;
    NetSettings().ReadTimeoutMs = 1000;
    THttpRequest request;
    request.Url = server.BaseUrl() + "/lento";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(THttpClient().Execute(request), ENetError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    NetSettings().ReadTimeoutMs = previous;
}

TEST(HttpClient, HttpsRejectsAServerCertificateThatIsNotTrusted) {
    QTemporaryDir dir;
    // The certificate is made for this test alone, so the client's chain of trust cannot confirm
    // it and the handshake has to fail.
    const TestCertificate certificate = MakeTestCertificate(dir.path());
    SSL_CTX* context = MakeServerContext(certificate);
    SmtpServerOptions options;
    options.ImplicitTls = true;  // any TLS listener will do: the handshake is what is checked
    {
        // The listener uses the context, so this block makes sure it is destroyed before
        // SSL_CTX_free runs. FAIL would leave the function before that call.
        LoopbackSmtpServer tlsListener(options, context);
        THttpRequest request;
        request.Url = QStringLiteral("https://localhost:%1/").arg(tlsListener.Port());
        try {
            THttpClient().Execute(request);
            FAIL() << "an untrusted certificate was accepted";
        } catch (const ENetError& error) {
            // The message has to name the setting that holds the chain of trust, so that a reader
            // knows where to look.
            EXPECT_TRUE(
                error.Message().contains("não foi confirmado pela cadeia de confiança da "
                                         "configuração QUELTA_CADEIA_CONFIANCA"))
                << error.what();
        }
    }
    SSL_CTX_free(context);
}
