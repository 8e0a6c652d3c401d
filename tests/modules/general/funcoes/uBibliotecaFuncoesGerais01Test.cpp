// The working entries of the general-functions library, bound by name and reached through the
// server module: SMS of contacts and follow-ups against a loopback provider, the branch's sending
// interval, the data-lake customer lookup against a loopback data lake, and evaluation hand-overs.
#include <QMutex>
#include <nlohmann/json.hpp>

#include "FuncoesGeraisNoBanco.h"
#include "core/messages/QORUtilsMensagens.h"
#include "modules/general/session/uBibliotecaGeral01.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Each message must arrive as a JSON string: get<std::string>() throws on any other type, so a
// notice in another shape does not pass unnoticed.
class Avisos : public TJSONCallback {
public:
    nlohmann::json Execute(const nlohmann::json& Arg) override {
        Textos.append(QString::fromStdString(Arg.get<std::string>()));
        return false;
    }
    QStringList Textos;
};

// Holds the server module under test together with the loopback service it talks to. servidor is
// taken from funcoes and not owned here, so it must not be used once TearDown has reset funcoes.
class EntradasFuncoesGerais : public FuncoesGeraisNoBanco {
protected:
    // The base SetUp comes first because the modules are built on its connection, and servidor can
    // only be read after CriaFuncoes. CriaGeral is not called, so geral stays null in these tests.
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        servidor = funcoes->dmFuncoesGeraisServer;
    }
    // The requests the loopback service received: path with query, then body.
    QStringList Recebidas() {
        // Handlers run on a thread of the HTTP server while the test body waits for the call or
        // reads the list, so both sides take the mutex. Returning a copy lets the caller index it
        // without holding the lock.
        QMutexLocker trava(&mutex);
        return recebidas;
    }
    // Each request adds exactly two entries, so a size of 2 means one request and a size of 4
    // means two. A GET leaves an empty second entry.
    void Registra(const httplib::Request& req) {
        QMutexLocker trava(&mutex);
        QString caminho = QString::fromStdString(req.path);
        QStringList partes;
        // req.params is a multimap ordered by name, so the rebuilt query is alphabetical whatever
        // order the client sent, and its values are already URL-decoded.
        for (const auto& [nome, valor] : req.params) {
            partes << QString::fromStdString(nome + "=" + valor);
        }
        if (!partes.isEmpty()) {
            caminho += QStringLiteral("?") + partes.join(QLatin1Char('&'));
        }
        recebidas << caminho << QString::fromStdString(req.body);
    }
    // An empty result means nothing was thrown, so comparing with a non-empty text also proves
    // that the call failed. Exceptions of other types pass through and fail the test.
    template <typename F>
    QString Erro(F chamada) {
        try {
            chamada();
        } catch (const EBibliotecaGeral& e) {
            return e.Message();
        }
        return QString();
    }

    TdmFuncoesGeraisServer* servidor = nullptr;
    LoopbackHttpServer servico;
    Avisos avisos;
    QMutex mutex;
    QStringList recebidas;
};

TEST_F(EntradasFuncoesGerais, PendingSmsIsSentOnceAndItsStateKept) {
    // The reply depends on the last part of the reference, which is
    // company.branch.contact.follow-up: follow-up 2 is refused with 400, follow-up 3 meets a 503,
    // and the rest, including 0 for the contact itself, get 200.
    servico.Server().Post("/sms", [this](const httplib::Request& req, httplib::Response& res) {
        Registra(req);
        const auto corpo = nlohmann::json::parse(req.body);
        const std::string referencia = corpo.at("referencia");
        res.status = referencia == "1.1.3000000001.2" ? 400 : referencia == "1.1.3000000001.3" ? 503 : 200;
    });
    servico.Start();
    Executa(
        QStringLiteral("insert into CAC_PROVEDOR_SMS (EMPRESA, REVENDA, PROVEDOR, URL_ENVIO) values (1, 1, "
                       "'TORPEDO', '%1/sms')")
            .arg(servico.BaseUrl()));
    // The contact number is above 2147483647, so a key cut to a signed 32-bit integer anywhere on
    // the way would miss this row.
    Executa(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DES_CONTATO, PAIS_CELULAR_SMS, DDD_CELULAR_SMS, "
        "CELULAR_SMS) values (1, 1, 3000000001, 'Seu veículo está pronto.', 55, 51, 999887766)");
    Executa(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DES_CONTATO) values (1, 1, 5, 'Sem celular')");
    // One follow-up for each outcome of the handler. QString::arg replaces both %1 markers, so row
    // 2 gets the text 'Lembrete 2'.
    for (int providencia : {1, 2, 3}) {
        Executa(
            QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, "
                           "DES_PROVIDENCIA, PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS) values (1, 1, "
                           "3000000001, %1, 'Lembrete %1', 55, 51, 999887766)")
                .arg(providencia));
    }

    // The provider is stored as TORPEDO and asked for in lower case, so the lookup must ignore
    // case.
    EXPECT_EQ(servidor->EnviaSMS(1, 1, Q_INT64_C(3000000001), "torpedo", &avisos),
              QStringLiteral("SMS enviado."));
    ASSERT_EQ(Recebidas().size(), 2);
    EXPECT_EQ(Recebidas()[0], QStringLiteral("/sms"));
    // Both sides are parsed, so key order and spacing do not matter. The destination joins
    // country, area and number: 55, 51 and 999887766 give 5551999887766.
    EXPECT_EQ(nlohmann::json::parse(Recebidas()[1].toStdString()),
              nlohmann::json::parse(R"({"destino":"5551999887766","mensagem":"Seu veículo está pronto.",
                                        "referencia":"1.1.3000000001.0"})"));
    // Sent once: no longer pending.
    EXPECT_EQ(servidor->EnviaSMS(1, 1, Q_INT64_C(3000000001), "TORPEDO", &avisos), QString());
    // Without a mobile number nothing is sent.
    EXPECT_EQ(servidor->EnviaSMS(1, 1, 5, "TORPEDO", &avisos), QString());
    // Still the two entries of the first send: neither the repeated call nor the contact without a
    // number reached the provider.
    EXPECT_EQ(Recebidas().size(), 2);

    EXPECT_EQ(servidor->EnviaSMSProvidencia(1, 1, Q_INT64_C(3000000001), 1, "TORPEDO", &avisos),
              QStringLiteral("SMS enviado."));
    EXPECT_TRUE(servidor->EnviaSMSProvidencia(1, 1, Q_INT64_C(3000000001), 2, "TORPEDO", &avisos)
                    .startsWith(QStringLiteral("SMS recusado pelo provedor: ")));
    // Passes no callback, so the outcome has to come back through the returned text alone.
    EXPECT_TRUE(servidor->EnviaSMSProvidencia(1, 1, Q_INT64_C(3000000001), 3, "TORPEDO", nullptr)
                    .startsWith(QStringLiteral("SMS não enviado: ")));
    // Of all the calls that were given avisos, only the refused follow-up produced a notice;
    // successful and skipped sends stay silent. The notice is the dialog type, the separator #$#
    // and then the text.
    ASSERT_EQ(avisos.Textos.size(), 1);
    EXPECT_TRUE(avisos.Textos[0].startsWith(QStringLiteral("mtWarning#$#SMS recusado pelo provedor: ")));

    // Linhas joins the columns with | and shows null as <null>. The skipped contact 5 keeps both
    // its state and its sending date empty.
    EXPECT_EQ(Linhas("select CONTATO, STATUS_SMS, case when DTA_ENVIO_SMS is null then 'N' else 'S' end from "
                     "CAC_CONTATO order by CONTATO"),
              QStringList({"5|<null>|N", "3000000001|E|S"}));
    // Refused is final; a provider out of service leaves the message for the next round.
    EXPECT_EQ(Linhas("select PROVIDENCIA, STATUS_SMS from CAC_PROVIDENCIA order by PROVIDENCIA"),
              QStringList({"1|E", "2|R", "3|<null>"}));
}

// No provider row exists here, so the calls differ only in whether the contact or follow-up is
// found.
TEST_F(EntradasFuncoesGerais, SmsFailuresComeBackAsErrors) {
    Executa(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DES_CONTATO, PAIS_CELULAR_SMS, DDD_CELULAR_SMS, "
        "CELULAR_SMS) values (1, 1, 8, 'Oi', 55, 51, 999887766)");
    EXPECT_EQ(Erro([&] { servidor->EnviaSMS(1, 1, 8, "OUTRO", &avisos); }),
              QStringLiteral("Provedor de SMS [OUTRO] não configurado na revenda 1.1."));
    // The provider is missing here too, yet the contact is what gets reported: the message row is
    // looked up before the provider. The follow-up call below shows the same order.
    EXPECT_EQ(Erro([&] { servidor->EnviaSMS(1, 1, 9, "OUTRO", &avisos); }),
              QStringLiteral("Contato 9 não encontrado."));
    EXPECT_EQ(Erro([&] { servidor->EnviaSMSProvidencia(1, 1, 8, 4, "OUTRO", &avisos); }),
              QStringLiteral("Providência 4 do contato 8 não encontrada."));
    // A failed call leaves the state null, so the message can still be sent once the provider is
    // configured.
    EXPECT_EQ(Linhas("select STATUS_SMS from CAC_CONTATO"), QStringList({"<null>"}));
}

// The interval falls back to 5 both when the branch has no parameter row and when the stored value
// is 0; a stored 15 is returned as it is.
TEST_F(EntradasFuncoesGerais, SmsIntervalOfTheBranch) {
    EXPECT_EQ(servidor->BuscaFrequenciaSMS(1, 1), 5);
    Executa("insert into CAC_PARAMETRO (EMPRESA, REVENDA, SMS_FREQUENCIA_ENVIO) values (1, 1, 15)");
    Executa("insert into CAC_PARAMETRO (EMPRESA, REVENDA, SMS_FREQUENCIA_ENVIO) values (1, 2, 0)");
    EXPECT_EQ(servidor->BuscaFrequenciaSMS(1, 1), 15);
    EXPECT_EQ(servidor->BuscaFrequenciaSMS(1, 2), 5);
}

TEST_F(EntradasFuncoesGerais, DataLakeCustomerLookup) {
    // The keys are not in alphabetical order, so a result rebuilt through nlohmann::json, which
    // sorts them, would differ from this text.
    const std::string registro = R"({"name":"Ana","cpf":"12345678909","address":{"city":"Canoas"}})";
    servico.Server().Get("/dl/customers",
                         [this, registro](const httplib::Request& req, httplib::Response& res) {
                             Registra(req);
                             if (req.get_param_value("cpf") == "12345678909") {
                                 res.set_content(registro, "application/json");
                             } else if (req.get_param_value("cpf") == "11111111111") {
                                 res.set_content("[]", "application/json");
                             } else {
                                 res.status = 404;
                             }
                         });
    servico.Start();
    // Ends in a slash, and the recorded path still has a single one before customers.
    const QString endereco = servico.BaseUrl() + QStringLiteral("/dl/");

    // CPF and CNPJ are given with punctuation; the recorded query shows that only their digits are
    // sent.
    EXPECT_EQ(servidor->BuscaClienteDataLake("123.456.789-09", "DEMO", "12.345.678/0001-95", endereco),
              QString::fromStdString(registro));
    EXPECT_EQ(Recebidas()[0],
              QStringLiteral("/dl/customers?cnpj=12345678000195&cpf=12345678909&usuario=DEMO"));
    // The service answers 404 for this CPF, which counts as a customer not found: an empty text,
    // not an error.
    EXPECT_EQ(servidor->BuscaClienteDataLake("98765432100", "DEMO", "", endereco), QString());
    EXPECT_EQ(servidor->BuscaClienteDataLake("", "DEMO", "", endereco), QString());
    // Two requests so far. The blank CPF returned empty without calling the service, which would
    // have made it six entries.
    EXPECT_EQ(Recebidas().size(), 4);
    // A 200 reply whose body is an empty array is an error, unlike the 404 above.
    EXPECT_EQ(Erro([&] { servidor->BuscaClienteDataLake("11111111111", "DEMO", "", endereco); }),
              QStringLiteral("Resposta do data lake inválida para o CPF 11111111111."));

    // Without an address the company's setting is used.
    EXPECT_EQ(Erro([&] { servidor->BuscaClienteDataLake("12345678909", "DEMO", "", ""); }),
              QStringLiteral("Endereço do data lake não configurado na empresa 1."));
    Executa(
        QStringLiteral("insert into GER_EMPRESA (EMPRESA, URL_API_DATALAKE) values (1, '%1')").arg(endereco));
    // The same call that failed before the company row existed now finds the stored address.
    EXPECT_EQ(servidor->BuscaClienteDataLake("12345678909", "DEMO", "", ""),
              QString::fromStdString(registro));
}

// Rows are kept by evaluation: the second hand-over for 40 replaces the first, while 41 gets its
// own row.
TEST_F(EntradasFuncoesGerais, EvaluationHandOverKeepsTheLatest) {
    servidor->AtualizaBrisko(40, 900, R"({"placa":"ABC1D23"})");
    servidor->AtualizaBrisko(40, 901, R"({"placa":"ABC1D23","km":1000})");
    servidor->AtualizaBrisko(41, 902, "{}");
    // Broken JSON is rejected before anything is written, so evaluation 40 still holds 901 and not
    // 903 in the final select.
    EXPECT_EQ(Erro([&] { servidor->AtualizaBrisko(40, 903, "{placa"); }),
              QStringLiteral("Dados da avaliação 40 não são um JSON válido."));
    EXPECT_EQ(Erro([&] { servidor->AtualizaBrisko(0, 903, "{}"); }), QStringLiteral("Avaliação inválida: 0"));
    // Company and branch are not passed in the calls; the stored 1 and 1 are those of the session.
    // The data keeps its text as given, with placa before km.
    EXPECT_EQ(
        Linhas("select EMPRESA, REVENDA, AVALIACAO, ID_BRISKO, DADOS, case when DTA_ATUALIZACAO is null "
               "then 'N' else 'S' end from VEI_AVALIACAO_BRISKO order by AVALIACAO"),
        QStringList({R"(1|1|40|901|{"placa":"ABC1D23","km":1000}|S)", "1|1|41|902|{}|S"}));
}

}  // namespace
