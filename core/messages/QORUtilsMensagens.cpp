/*
 * Turns a message text received through a callback into a dialog and its reply into JSON. Execute
 * hands the argument to the stored function, by default TrataMensagemServidor, which splits the
 * text at the first separator, picks the dialog by the kind it finds and returns the answer.
 * Message boxes go through DialogoLocalizado for their caption and labels, and input requests go
 * straight to the dialog service.
 */
#include "core/messages/QORUtilsMensagens.h"

#include <QCoreApplication>
#include <QStringList>

// Null until CreateCallback has run; a second run replaces the object, while holders of the
// earlier pointer keep theirs.
std::shared_ptr<TMessageCallback> cbMensagemUtils;

// The function is held by a shared pointer to const, so copies of a callback share one function
// object.
TMessageCallback::TMessageCallback(TCallBackMethod CallBackMethod)
    : FCallBackMethod(std::make_shared<const TCallBackMethod>(std::move(CallBackMethod))) {}

nlohmann::json TMessageCallback::Execute(const nlohmann::json& Arg) {
    return (*FCallBackMethod)(Arg);
}

void TMessageCallback::CreateCallback() {
    cbMensagemUtils = std::make_shared<TMessageCallback>(TrataMensagemServidor);
}

TMessageDialogSpec DialogoLocalizado(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes) {
    TMessageDialogSpec content;
    content.Text = Mensagem;
    content.Type = Tipo;
    content.Buttons = Botoes;
    switch (Tipo) {
        case mtConfirmation:
            content.Caption = QStringLiteral("Confirmação");
            break;
        case mtWarning:
            content.Caption = QStringLiteral("Aviso");
            break;
        case mtError:
            content.Caption = QStringLiteral("Erro");
            break;
        case mtInformation:
            content.Caption = QStringLiteral("Informação");
            break;
        // A custom dialog gets no caption from here.
        case mtCustom:
            break;
    }
    // The ampersand marks the shortcut letter. mbOK has no entry, so no caption is set for it.
    const std::pair<TMsgDlgBtn, const char*> labels[] = {
        {mbYes, "&Sim"},       {mbNo, "&Não"},         {mbCancel, "&Cancelar"}, {mbAbort, "&Abortar"},
        {mbRetry, "&Repetir"}, {mbIgnore, "&Ignorar"}, {mbAll, "&Todos"},       {mbHelp, "A&juda"}};
    for (const auto& [button, label] : labels)
        if (Botoes.Contains(button))
            content.ButtonCaptions[button] = QString::fromUtf8(label);
    return content;
}

TModalResult ExibeMensagem(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes) {
    return Dialogs().ShowMessage(DialogoLocalizado(Mensagem, Tipo, Botoes));
}

namespace {

// A JSON string is taken without its quotes; other values are shown as their JSON text, so the
// number 5 becomes "5".
QString TextoDoArgumento(const nlohmann::json& Arg) {
    return QString::fromStdString(Arg.is_string() ? Arg.get<std::string>() : Arg.dump());
}

// "InputBox#$#caption#$#prompt#$#default": the default is everything after the third separator.
nlohmann::json PedeTexto(const QString& texto) {
    // For "InputBox#$#Nome#$#Valor#$#a#$#b" the caption is "Nome", the prompt "Valor" and the
    // default "a#$#b". value() gives an empty string for a part that is absent.
    const QStringList partes = texto.split(SeparadorMensagem);
    TInputDialogSpec content;
    content.Caption = partes.value(1);
    content.Prompt = partes.value(2);
    content.Default = partes.size() > 3 ? partes.mid(3).join(SeparadorMensagem) : QString();
    QString valor;
    Dialogs().ShowInput(content, valor);
    return valor.toStdString();
}

}  // namespace

nlohmann::json TrataMensagemServidor(const nlohmann::json& Arg) {
    // Lets pending events run before the dialog opens; there is no event queue to serve without an
    // application.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    const QString texto = TextoDoArgumento(Arg);
    const int separador = texto.indexOf(SeparadorMensagem);
    // Text without a separator has no kind, so it is shown whole as a warning.
    if (separador < 0) {
        ExibeMensagem(texto, mtWarning, {mbOK});
        return false;
    }
    const QString mensagem = texto.mid(separador + SeparadorMensagem.size());
    if (texto.contains(QLatin1String("mtInformation"))) {
        ExibeMensagem(mensagem, mtInformation, {mbOK});
        return false;
    }
    if (texto.contains(QLatin1String("mtError"))) {
        ExibeMensagem(mensagem, mtError, {mbOK});
        return false;
    }
    if (texto.contains(QLatin1String("mtConfirmation"))) {
        const bool sim = ExibeMensagem(mensagem, mtConfirmation, {mbYes, mbNo}) == mrYes;
        // "mtConfirmationDLL" contains "mtConfirmation", so it enters this branch too and only the
        // form of the reply is decided here.
        if (texto.contains(QLatin1String("mtConfirmationDLL")))
            return sim ? "SIM" : "NAO";
        return sim;
    }
    if (texto.contains(QLatin1String("mtCustom"))) {
        ExibeMensagem(mensagem, mtCustom, {mbOK});
        return false;
    }
    if (texto.contains(QLatin1String("InputBox")))
        return PedeTexto(texto);
    // Any other kind ends as a warning with its prefix removed.
    ExibeMensagem(mensagem, mtWarning, {mbOK});
    return false;
}
