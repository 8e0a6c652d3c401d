#pragma once
// Sends every message box of the dialog service to a handler while it lives, whatever the mode: an
// operation that hands its boxes back to its caller takes them there. The handler before it comes
// back afterwards.

#include <functional>

#include "platform/ui/DialogService.h"

using TMessageHandler = std::function<TModalResult(const TMessageDialogSpec&)>;

class TMessageRedirect {
public:
    explicit TMessageRedirect(TMessageHandler handler);
    ~TMessageRedirect();
    TMessageRedirect(const TMessageRedirect&) = delete;
    TMessageRedirect& operator=(const TMessageRedirect&) = delete;

private:
    TMessageHandler previous_;
};
