/*
 * Switches the shared dialog service to scripted mode, clearing its script on entry and exit so
 * that queued answers do not pass from one test to the next.
 */
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs() : previousMode_(Dialogs().Mode()) {
    Dialogs().ClearScript();
    Dialogs().SetMode(TDialogMode::Scripted);
}

ScriptedDialogs::~ScriptedDialogs() {
    Dialogs().ClearScript();
    Dialogs().SetMode(previousMode_);
}

void ScriptedDialogs::Answer(TModalResult result) {
    Dialogs().QueueAnswer(result);
}

void ScriptedDialogs::Type(const QString& text) {
    Dialogs().QueueInput(text, true);
}

void ScriptedDialogs::CancelInput() {
    Dialogs().QueueInput(QString(), false);
}

std::vector<TShownDialog> ScriptedDialogs::Shown() const {
    return Dialogs().Shown();
}

TShownDialog ScriptedDialogs::Last() const {
    const auto shown = Shown();
    EXPECT_FALSE(shown.empty()) << "no dialog was shown";
    // EXPECT_FALSE records the failure but does not return, so the empty case needs its own value.
    return shown.empty() ? TShownDialog{} : shown.back();
}
