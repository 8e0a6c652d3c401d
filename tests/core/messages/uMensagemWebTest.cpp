/*
 * Checks the exchange of questions and answers with a web front end, and the choice and refresh of
 * the application icon. A question is published as JSON in the shared ContextoWeb, and the caller
 * then waits there for an answer with the same id. FrontEnd plays the other side from its own
 * thread, while simpler tests place the answer before asking. Since ContextoWeb is shared, the
 * WebExchange fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <thread>

#include "core/messages/uMensagemWeb.h"
#include "support/ScriptedDialogs.h"

namespace {

// Plays the hosting side: waits for the published question and writes the answer from its thread.
class FrontEnd {
public:
    // Starts the thread at once, so the object has to be created before the call that blocks for
    // the answer. The arguments are captured by value, as the thread runs on after the constructor
    // has returned.
    explicit FrontEnd(int resposta, int tipo = ttForm, QString selecionados = {}) {
        thread_ = std::thread([=] {
            // Polls every 10 ms, at most 500 times, which is about five seconds.
            for (int i = 0; i < 500 && ContextoWeb().RetornoCallback().isEmpty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto pergunta = nlohmann::json::parse(ContextoWeb().RetornoCallback().toStdString());
            auto confirmacao = std::make_shared<TMensagemWebConfirmacao>();
            // The id ties the answer to the question; with any other id the waiting side would
            // ignore it.
            confirmacao->id = pergunta["id"].get<double>();
            confirmacao->Resposta = resposta;
            confirmacao->Tipo = tipo;
            confirmacao->ResultadoSelRegistro.retorno = true;
            confirmacao->ResultadoSelRegistro.selecionados = selecionados;
            // Handed over last, because the waiting thread may read the answer as soon as it is
            // set.
            ContextoWeb().SetMensagemWebConfirmacao(confirmacao);
        });
    }
    // Waits for the thread, so it no longer touches ContextoWeb when TearDown clears it.
    ~FrontEnd() { thread_.join(); }

private:
    std::thread thread_;
};

class WebExchange : public ::testing::Test {
protected:
    void SetUp() override { Limpa(); }
    void TearDown() override { Limpa(); }
    // Runs before and after each test. FrontEnd takes the first text it finds in RetornoCallback,
    // so one left from an earlier test would make it answer the wrong id.
    static void Limpa() {
        ContextoWeb().SetMensagemWebConfirmacao(nullptr);
        ContextoWeb().SetRetornoCallback(QString());
        ContextoWeb().MensagemPergunta.reset();
        ContextoWeb().PilhaCallback = 0;
    }
};

std::shared_ptr<TMensagemWebConfirmacao> Resposta(double id, int resposta, int tipo) {
    auto confirmacao = std::make_shared<TMensagemWebConfirmacao>();
    confirmacao->id = id;
    confirmacao->Resposta = resposta;
    confirmacao->Tipo = tipo;
    return confirmacao;
}

}  // namespace

TEST_F(WebExchange, QuestionHasARandomIdAndItsPublicMembersInJson) {
    TMensagemWebPergunta pergunta(90000, ttPergunta);
    EXPECT_GE(pergunta.id, 0);
    // The upper bound is exclusive, so ids run from 0 to 99998.
    EXPECT_LT(pergunta.id, 99999);
    pergunta.mensagem = "Confirma?";
    TResultadoSelRegistro dados;
    pergunta.dadosSelRegistro = &dados;
    const auto json = pergunta.ToJson();
    std::vector<std::string> membros;
    for (const auto& [chave, valor] : json.items())
        membros.push_back(chave);
    // The vector keeps the order in which the members are written, so a change of order fails as
    // well as a missing name.
    EXPECT_EQ(membros, (std::vector<std::string>{"id", "tipo", "mensagem", "nomeComponente", "tempoEmSegundo",
                                                 "dadosSelRegistro"}));
    EXPECT_EQ(json["mensagem"], "Confirma?");
    EXPECT_EQ(json["dadosSelRegistro"]["retorno"], false);
}

TEST_F(WebExchange, AnswerForAnotherQuestionIsIgnoredAndStaysInPlace) {
    TMensagemWebPergunta pergunta(1500, ttPergunta);
    // Adding 1 to the random id makes sure that it differs from the one being waited for.
    const auto outra = Resposta(pergunta.id + 1, 6, ttPergunta);
    ContextoWeb().SetMensagemWebConfirmacao(outra);
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(pergunta.Resposta(), 1);  // no matching answer within the time limit
    EXPECT_LT(relogio.elapsed(), 4000);
    // The same object must still be there: a question may not consume an answer meant for another.
    EXPECT_EQ(ContextoWeb().MensagemWebConfirmacao(), outra);
}

TEST_F(WebExchange, MatchingAnswerIsReturnedAndClearedUnlessItIsASelection) {
    {
        TMensagemWebPergunta pergunta(5000, ttPergunta);
        // The answer is in place before the question is asked, so no second thread is needed.
        ContextoWeb().SetMensagemWebConfirmacao(Resposta(pergunta.id, 7, ttPergunta));
        EXPECT_EQ(pergunta.Resposta(), 7);
        EXPECT_EQ(ContextoWeb().MensagemWebConfirmacao(), nullptr);
    }
    TMensagemWebPergunta selecao(5000, ttSelecionaRegistro);
    ContextoWeb().SetMensagemWebConfirmacao(Resposta(selecao.id, 1, ttSelecionaRegistro));
    EXPECT_EQ(selecao.Resposta(), 1);
    // A selection stays in the context because its caller still has to read ResultadoSelRegistro.
    // ExecutaSelRegistro clears it afterwards, as its own test shows.
    EXPECT_NE(ContextoWeb().MensagemWebConfirmacao(), nullptr);
}

TEST_F(WebExchange, FormRequestPublishesTheModuleAndRestoresTheCallbackStack) {
    QObject modulo;
    // A value other than 0 tells restoring the counter apart from resetting it.
    ContextoWeb().PilhaCallback = 3;
    FrontEnd frente(6);
    EXPECT_EQ(ExibeFormularioWeb(modulo), 6);
    EXPECT_EQ(ContextoWeb().PilhaCallback, 3);
    const auto publicada = nlohmann::json::parse(ContextoWeb().RetornoCallback().toStdString());
    EXPECT_EQ(publicada["tipo"], ttForm);
    EXPECT_EQ(publicada["nomeComponente"], "QObject");
    ASSERT_NE(ContextoWeb().MensagemPergunta, nullptr);  // the question stays published
}

TEST_F(WebExchange, RecordSelectionReturnsTheSelectionAndClearsTheQuestion) {
    TResultadoSelRegistro parametros;  // stands for the search components' parameters
    FrontEnd frente(1, ttSelecionaRegistro, "12;15");
    const QString selecao = ExecutaSelRegistro(&parametros);
    // The text is the ResultadoSelRegistro of the answer as JSON: FrontEnd set retorno and
    // selecionados, and the other two members stay empty.
    EXPECT_EQ(selecao.toStdString(),
              R"({"listaSelecionados":"","retorno":true,"descSelecionados":"","selecionados":"12;15"})");
    EXPECT_EQ(ContextoWeb().MensagemWebConfirmacao(), nullptr);
    EXPECT_EQ(ContextoWeb().MensagemPergunta, nullptr);
}

TEST_F(WebExchange, VerificaCallBackWithNothingPendingReturnsAfterOneSecond) {
    QElapsedTimer relogio;
    relogio.start();
    VerificaCallBack();
    // The lower bound is a little under the one second and the upper one well above it, to allow
    // for timer precision and a busy machine.
    EXPECT_GE(relogio.elapsed(), 900);
    EXPECT_LT(relogio.elapsed(), 2500);
}

TEST_F(WebExchange, ApplicationMessageIsLocalisedAndKeptForTheWebSide) {
    ScriptedDialogs dialogos;
    EXPECT_EQ(ExibeMensagemAplicacao("Cadastro atualizado.", mtInformation, {mbOK}), mrOk);
    const TShownDialog box = dialogos.Last();
    EXPECT_EQ(box.Message.Caption, "Informação");
    EXPECT_TRUE(box.Message.ButtonCaptions.empty());
    // Besides showing the box, the call keeps the plain text in the context.
    EXPECT_EQ(ContextoWeb().MensagemWebService, "Cadastro atualizado.");

    dialogos.Answer(mrYes);
    EXPECT_EQ(ExibeMensagemAplicacao("Confirma?", mtConfirmation, {mbYes, mbNo}), mrYes);
    EXPECT_EQ(dialogos.Last().Message.ButtonCaptions.at(mbNo), "&Não");
}

TEST(IconeAplicacao, FirstMatchingRuleDecides) {
    struct Caso {
        TEdicaoIcone edicao;
        bool outraMarca;
        const char* icone;
    };
    // The brand alone is not enough: the first and last cases share it, but their flags differ and
    // the last gets the default icon. For SUZU and MITS the outcome of the callback comes before
    // the brand's own icon.
    const Caso casos[] = {
        {{"AUDI", true, false, false, false, true}, false, "IconWAudi"},
        {{"ZRVK", false, false, true, false, false}, false, "IconZorvek"},
        {{"VW", true, false, false, false, true}, false, "IconVW"},
        {{"SUZU", false, true, false, false, false}, true, "IconXQV"},
        {{"SUZU", false, true, false, false, false}, false, "IconSUZ"},
        {{"MITS", false, true, false, false, false}, false, "IconMIT"},
        {{"MITS", false, true, false, false, false}, true, "IconXQV"},
        {{"XX", false, false, false, true, false}, false, "IconTIRVANE"},
        {{"AUDI", false, true, false, false, false}, false, "IconWQuelta"},
    };
    for (const Caso& caso : casos) {
        int consultas = 0;
        const QString icone = EscolheIconeAplicacao(caso.edicao, [&] {
            // Counts the calls, since the question about the other brand should be asked once for
            // SUZU and MITS and not at all for the rest.
            ++consultas;
            return caso.outraMarca;
        });
        EXPECT_EQ(icone, caso.icone);
        EXPECT_EQ(consultas, caso.edicao.Marca == "SUZU" || caso.edicao.Marca == "MITS" ? 1 : 0);
    }
}

TEST(IconeAplicacao, TimerStopsWhenTheIconStayedTheSameForMoreThanThirtySteps) {
    TAtualizadorIcone atualizador;
    const TEdicaoIcone vw{"VW", true, false, false, false, true};
    QString atual = "IconWQuelta";
    atualizador.AtualizaIcone(
        true, vw, [] { return false; }, atual);
    EXPECT_EQ(atual, "IconVW");
    // The call above changed the icon, so counting starts here. After 30 unchanged steps the timer
    // still runs; the 31st stops it and sets the counter back to 0.
    for (int passo = 0; passo < 30; ++passo)
        atualizador.AtualizaIcone(
            true, vw, [] { return false; }, atual);
    EXPECT_TRUE(atualizador.TimerAtivo);
    atualizador.AtualizaIcone(
        true, vw, [] { return false; }, atual);
    EXPECT_FALSE(atualizador.TimerAtivo);
    EXPECT_EQ(atualizador.Contador, 0);

    TAtualizadorIcone parado;
    QString outro = "X";
    // With false as the first argument the icon text is left as it was, even though the edition
    // has an icon of its own.
    parado.AtualizaIcone(
        false, vw, [] { return false; }, outro);
    EXPECT_EQ(outro, "X");
}
