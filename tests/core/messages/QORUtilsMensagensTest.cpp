/*
 * Checks how a server text such as "mtError#$#text" becomes a dialog and how the user's choice
 * goes back as JSON. ScriptedDialogs stands in for the user: answers are queued first, the call
 * runs, and the recorded box is then examined. The same texts go through TMessageCallback and
 * TrataMensagemServidor, while ExibeMensagem and DialogoLocalizado are checked for captions and
 * button labels.
 */
#include <gtest/gtest.h>

#include "core/messages/QORUtilsMensagens.h"
#include "support/ScriptedDialogs.h"

namespace {

struct CasoMensagem {
    const char* texto;
    TModalResult resposta;  // answer queued for the box
    TMsgDlgType tipo;
    const char* mostrado;
    // Held as JSON because the type of the answer varies with the kind: true or false, or the
    // texts "SIM" and "NAO".
    nlohmann::json esperado;
};

}  // namespace

TEST(MensagemServidor, KindDecidesTheBoxAndTheAnswer) {
    // A text with no known kind word falls back to a warning, with or without a separator.
    // "mtConfirmationDLL" also contains "mtConfirmation", so a search for the kind words has to
    // tell the longer one apart, or its answer would be a boolean instead of a text.
    const CasoMensagem casos[] = {
        {"mtWarning#$#Texto", mrOk, mtWarning, "Texto", false},
        {"Texto sem separador", mrOk, mtWarning, "Texto sem separador", false},
        {"mtInformation#$#Atualização Efetuada com Sucesso.", mrOk, mtInformation,
         "Atualização Efetuada com Sucesso.", false},
        {"mtError#$#[Erro 2353] O vendedor", mrOk, mtError, "[Erro 2353] O vendedor", false},
        {"mtConfirmation#$#Confirma?", mrYes, mtConfirmation, "Confirma?", true},
        {"mtConfirmation#$#Confirma?", mrNo, mtConfirmation, "Confirma?", false},
        {"mtConfirmationDLL#$#Confirma?", mrNo, mtConfirmation, "Confirma?", "NAO"},
        {"mtConfirmationDLL#$#Confirma?", mrYes, mtConfirmation, "Confirma?", "SIM"},
        {"mtCustom#$#Livre", mrOk, mtCustom, "Livre", false},
        {"lblInfo.Caption#$#Classificando clientes. Aguarde... Emp/Rev: ", mrOk, mtWarning,
         "Classificando clientes. Aguarde... Emp/Rev: ", false},
        // A kind word is found anywhere in the text.
        {"mtWarning#$#falhou: mtError", mrOk, mtError, "falhou: mtError", false},
    };
    for (const auto& caso : casos) {
        // A new recorder for each case, so that the count of one box below covers this case alone.
        ScriptedDialogs dialogos;
        dialogos.Answer(caso.resposta);
        TMessageCallback::CreateCallback();
        const nlohmann::json resposta = cbMensagemUtils->Execute(std::string(caso.texto));
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(resposta, caso.esperado);
        ASSERT_EQ(dialogos.Shown().size(), 1u);
        const TShownDialog box = dialogos.Last();
        EXPECT_EQ(box.Message.Type, caso.tipo);
        EXPECT_EQ(box.Message.Text, QString::fromUtf8(caso.mostrado));
    }
}

TEST(MensagemServidor, ConfirmationAsksYesOrNoInPortuguese) {
    ScriptedDialogs dialogos;
    // The result is not examined; this test looks at the box that was recorded.
    TrataMensagemServidor("mtConfirmation#$#Confirma?");
    const TShownDialog box = dialogos.Last();
    EXPECT_EQ(box.Message.Caption, "Confirmação");
    EXPECT_TRUE(box.Message.Buttons == TMsgDlgButtons({mbYes, mbNo}));
    EXPECT_EQ(box.Message.ButtonCaptions.at(mbYes), "&Sim");
    EXPECT_EQ(box.Message.ButtonCaptions.at(mbNo), "&Não");
}

TEST(MensagemServidor, InputBoxReturnsTheTypedTextOrTheDefault) {
    ScriptedDialogs dialogos;
    dialogos.Type("25");
    // The four parts are the kind, the caption, the prompt and the default value, in this order.
    EXPECT_EQ(TrataMensagemServidor("InputBox#$#Título#$#Informe o valor#$#10"), "25");
    const TShownDialog box = dialogos.Last();
    ASSERT_TRUE(box.IsInput);
    EXPECT_EQ(box.Input.Caption, "Título");
    EXPECT_EQ(box.Input.Prompt, "Informe o valor");
    EXPECT_EQ(box.Input.Default, "10");

    dialogos.CancelInput();
    // Cancelling gives the default, so the caller cannot tell it from a user who accepted 10.
    EXPECT_EQ(TrataMensagemServidor("InputBox#$#Título#$#Informe o valor#$#10"), "10");
}

TEST(MensagemServidor, CallbackRunsTheGivenHandler) {
    // A handler passed to the constructor takes the place of the dialog: "x" goes in and "eco:x"
    // comes back as JSON.
    TMessageCallback callback(
        [](const nlohmann::json& arg) { return nlohmann::json("eco:" + arg.get<std::string>()); });
    EXPECT_EQ(callback.Execute("x"), "eco:x");
}

TEST(ExibeMensagem, CaptionByKindAndOnlyTheButtonsItHolds) {
    struct Caso {
        TMsgDlgType tipo;
        const char* titulo;
    };
    for (const Caso caso :
         {Caso{mtError, "Erro"}, Caso{mtWarning, "Aviso"}, Caso{mtInformation, "Informação"},
          Caso{mtConfirmation, "Confirmação"}, Caso{mtCustom, ""}}) {
        ScriptedDialogs dialogos;
        EXPECT_EQ(ExibeMensagem("Falhou", caso.tipo, {mbOK}), mrOk);
        const TShownDialog box = dialogos.Last();
        EXPECT_EQ(box.Message.Caption, QString::fromUtf8(caso.titulo));
        EXPECT_TRUE(box.Message.ButtonCaptions.empty());  // OK keeps its label
    }
    // Builds the description of the box without showing it, so no scripted dialog is needed. Nine
    // buttons go in and eight captions come out, since mbOK gets none.
    const TMessageDialogSpec todos = DialogoLocalizado(
        "x", mtWarning, {mbYes, mbNo, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp, mbOK});
    const std::map<TMsgDlgBtn, QString> esperado = {
        {mbYes, "&Sim"},       {mbNo, "&Não"},         {mbCancel, "&Cancelar"}, {mbAbort, "&Abortar"},
        {mbRetry, "&Repetir"}, {mbIgnore, "&Ignorar"}, {mbAll, "&Todos"},       {mbHelp, "A&juda"}};
    EXPECT_EQ(todos.ButtonCaptions, esperado);
}
