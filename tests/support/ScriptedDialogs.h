#pragma once
// Puts the dialog service into scripted mode for the life of the object, so that a test queues the
// answers and reads what was shown; the previous mode comes back afterwards.

#include <vector>

#include "platform/ui/DialogService.h"

class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void Answer(TModalResult result);
    void Type(const QString& text);
    void CancelInput();
    std::vector<TShownDialog> Shown() const;
    // The last dialog shown; fails the test when none was.
    TShownDialog Last() const;

private:
    TDialogMode previousMode_;
};
