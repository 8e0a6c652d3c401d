/*
 * Checks TDlgFrontend, a queue of messages and questions for a front end that also keeps the
 * answers sent back. The Dialogo methods add a message and may set the interruption and the error
 * flag, AddRespostaFront stores answers that BuscarResposta finds by name, and ToJson writes the
 * whole state. Messages and answers are cleared by separate calls.
 */
#include <gtest/gtest.h>

#include "core/messages/DlgFrontend.h"

TEST(DlgFrontend, FirstInterruptionWinsAndLaterMessagesAreStillQueued) {
    TDlgFrontend fila;
    fila.DialogoAviso("Aviso", 7, itExit, 100);
    fila.DialogoConfirmacao("Continua?", 7, itAbort, 101, "CONTINUA");

    EXPECT_EQ(fila.TotalMsgs(), 2);
    // The itExit of the first message stays in force; the itAbort of the second is queued with its
    // message but does not replace it.
    EXPECT_TRUE(fila.InterrupcaoExit());
    EXPECT_TRUE(fila.ErroProcesso);
    EXPECT_EQ(fila.BuscarMensagem(1), "Continua?");
    const TDlgMensagem& pergunta = *fila.ListaDlgMsg[1];
    EXPECT_EQ(pergunta.StatusCode, 208);
    EXPECT_EQ(pergunta.IdentificadorIcone, '?');
    // The name under which the answer will be looked up, as BuscarResposta does with the stored
    // ones.
    EXPECT_EQ(pergunta.VarResposta, "CONTINUA");
    ASSERT_EQ(pergunta.ListaDeBotoes.size(), 2u);
    EXPECT_EQ(pergunta.ListaDeBotoes[0]->TextoDoBotao, "Sim");
    EXPECT_EQ(pergunta.ListaDeBotoes[0]->IdentificadorIcone, 'U');
    EXPECT_EQ(pergunta.ListaDeBotoes[1]->TextoDoBotao, "Não");
    EXPECT_EQ(pergunta.ListaDeBotoes[1]->IdentificadorIcone, 'D');
}

TEST(DlgFrontend, WarningWithoutInterruptionLetsTheRunGoOn) {
    TDlgFrontend fila;
    fila.DialogoAviso("Só aviso", 1, itSemInterrupcao, 5);
    EXPECT_TRUE(fila.TemMensagem());
    EXPECT_TRUE(fila.SemInterrupcao());
    EXPECT_FALSE(fila.ErroProcesso);
    // A message without interruption does not count as the first one, so this itAbort still takes
    // effect.
    fila.DialogoAbortar("Pare", 1, itAbort, 5);
    EXPECT_TRUE(fila.InterrupcaoAbort());
    EXPECT_EQ(fila.ListaDlgMsg[1]->StatusCode, 413);
}

TEST(DlgFrontend, AnswersSurviveLimparAndTheLastOneWins) {
    TDlgFrontend fila;
    fila.AddRespostaFront(std::make_unique<TRespostaFront>("CONTINUA", 'N'));
    fila.AddRespostaFront(std::make_unique<TRespostaFront>("OUTRA", 'N'));
    EXPECT_EQ(fila.AddRespostaFront(std::make_unique<TRespostaFront>("CONTINUA", 'S')), 2);
    fila.DialogoAviso("Aviso", 1, itExit, 1);

    // Drops the messages and resets the interruption and the error flag, but leaves the answers
    // for LimparRespFront.
    fila.Limpar();

    EXPECT_FALSE(fila.TemMensagem());
    EXPECT_TRUE(fila.SemInterrupcao());
    EXPECT_FALSE(fila.ErroProcesso);
    EXPECT_EQ(fila.BuscarResposta("CONTINUA"), "S");
    // Names are matched with their case, and a name that is not found gives an empty text, not an
    // error.
    EXPECT_EQ(fila.BuscarResposta("continua"), "");
    fila.LimparRespFront();
    EXPECT_EQ(fila.BuscarResposta("CONTINUA"), "");
}

TEST(DlgFrontend, MessageLimparClearsToItsBlankState) {
    TDlgFrontend fila;
    fila.DialogoAviso("Aviso", 3, itExit, 9);
    TDlgMensagem& mensagem = *fila.ListaDlgMsg[0];
    // Numbers go back to -1 and the icon to a space, so 0 is not the mark for an unset function or
    // user.
    mensagem.Limpar();
    EXPECT_EQ(mensagem.TextoDeConfirmacao, "");
    EXPECT_EQ(mensagem.FFuncao, -1);
    EXPECT_EQ(mensagem.UsuarioAprovador, -1);
    EXPECT_EQ(mensagem.IdentificadorIcone, ' ');
    EXPECT_TRUE(mensagem.ListaDeBotoes.empty());
}

TEST(DlgFrontend, JsonKeepsTheMemberOrder) {
    TDlgFrontend fila;
    fila.DialogoAviso("Falta o pedido", 12, itSemInterrupcao, 3050);
    const std::string esperado =
        R"({"Interrupcao":0,"ListaDlgMsg":[{"TextoDeConfirmacao":"Falta o pedido","FFuncao":3050,)"
        R"("IdentificadorIcone":"!","UsuarioAprovador":12,"ListaDeBotoes":[{"IdentificadorIcone":"V",)"
        R"("PosicaoDoIcone":"L","TextoDoBotao":"Ok","Valor":null}],"InformacoesComplementares":null,)"
        R"("StatusCode":412,"VarResposta":""}],"ErroProcesso":false,"ListaRespFront":[],)"
        R"("InformacoesComplementares":null})";
    // Comparing the dumped text makes the order of the members part of the check. A JSON type that
    // sorts its keys would put ErroProcesso first and fail here.
    EXPECT_EQ(fila.ToJson().dump(), esperado);
}

TEST(DlgFrontend, ReferencedObjectsAreWrittenNested) {
    // Declared before fila, so it outlives the queue that keeps its plain address.
    TDlgFrontend extra;
    extra.AddRespostaFront(std::make_unique<TRespostaFront>("X", 'S'));
    TDlgFrontend fila;
    fila.InformacoesComplementares = &extra;
    fila.DialogoConfirmacao("Ok?", 1, itExit, 1, "X");
    const auto json = fila.ToJson();
    EXPECT_EQ(json["InformacoesComplementares"]["ListaRespFront"][0]["Resposta"], "S");
    EXPECT_EQ(json["ErroProcesso"], true);
    EXPECT_EQ(json["Interrupcao"], 1);
}
