#pragma once
// Message boxes of the helper library and the server-to-client message text: a server method sends
// "kind#$#text" through the callback its client passed in, and the callback shows it on the
// user-interface thread and answers with a JSON value.

#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/ui/DialogService.h"
#include "platform/ui/DialogTypes.h"

// The callback that server methods receive: takes a JSON value and returns the JSON answer.
class TJSONCallback {
public:
    virtual ~TJSONCallback() = default;
    virtual nlohmann::json Execute(const nlohmann::json& Arg) = 0;
};

using TCallBackMethod = std::function<nlohmann::json(const nlohmann::json&)>;

class TMessageCallback : public TJSONCallback {
public:
    explicit TMessageCallback(TCallBackMethod CallBackMethod);
    nlohmann::json Execute(const nlohmann::json& Arg) override;

    // Makes cbMensagemUtils with the standard handler.
    static void CreateCallback();

private:
    std::shared_ptr<const TCallBackMethod> FCallBackMethod;
};

// The helper library's own callback, made by TMessageCallback::CreateCallback.
extern std::shared_ptr<TMessageCallback> cbMensagemUtils;

// The separator between the kind and the text.
inline const QString SeparadorMensagem = QStringLiteral("#$#");

// The standard handler: shows the message by its kind and answers false, true/false for a
// confirmation, "SIM"/"NAO" for a library confirmation, the typed text for an input request.
nlohmann::json TrataMensagemServidor(const nlohmann::json& Arg);

// The localised message box: caption by kind and Portuguese button labels.
TMessageDialogSpec DialogoLocalizado(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes);
TModalResult ExibeMensagem(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes);
