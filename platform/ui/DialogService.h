#pragma once
// The one dialog service: every message box, question and input box of the system goes through it.
// On screen it shows a real Qt dialog; headless (no user at the screen) it writes the text and the
// answer taken to a log file and never opens a box; scripted (tests) it answers from a queue and keeps
// what was shown. Whether a person is there is the run's setting, made by the program entry.

#include <QString>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ui/DialogTypes.h"

enum class TDialogMode { OnScreen, Headless, Scripted };

// What a message box shows. An empty Caption keeps the application title; a button without an
// entry in ButtonCaptions keeps the toolkit's own label.
struct TMessageDialogSpec {
    QString Text;
    TMsgDlgType Type = mtInformation;
    TMsgDlgButtons Buttons{mbOK};
    QString Caption;
    std::map<TMsgDlgBtn, QString> ButtonCaptions;
    // The answer a run without a person takes; unset, it takes the one that changes nothing.
    std::optional<TMsgDlgBtn> HeadlessAnswer;
};

// What an input box shows.
struct TInputDialogSpec {
    QString Caption;
    QString Prompt;
    QString Default;
};

// One dialog as the service handled it (kept in scripted mode).
struct TShownDialog {
    bool IsInput = false;
    TMessageDialogSpec Message;  // message boxes
    TInputDialogSpec Input;      // input boxes
    TModalResult Result = mrNone;
    QString InputText;  // what an input box returned
};

class TDialogService {
public:
    static TDialogService& Instance();

    // On screen until the run says otherwise; the window platform has no say.
    TDialogMode Mode() const;
    void SetMode(TDialogMode mode);

    // The file that receives the texts of a headless run; "logeis.txt" in the program's folder
    // until the application context says otherwise.
    QString HeadlessLogFile() const;
    void SetHeadlessLogFile(const QString& path);

    TModalResult ShowMessage(const TMessageDialogSpec& content);
    // True when confirmed; value holds the typed text, or the default when cancelled.
    bool ShowInput(const TInputDialogSpec& content, QString& value);

    // Scripted mode: answers are taken in order; without a queued answer the default is given.
    void QueueAnswer(TModalResult result);
    void QueueInput(const QString& text, bool accepted = true);
    std::vector<TShownDialog> Shown() const;
    void ClearScript();

private:
    TDialogService();
    struct TQueuedInput {
        QString Text;
        bool Accepted = true;
    };
    void WriteHeadlessLine(const QString& text) const;
    TModalResult ShowMessageOnScreen(const TMessageDialogSpec& content) const;
    bool ShowInputOnScreen(const TInputDialogSpec& content, QString& value) const;
    TModalResult ScriptedMessage(const TMessageDialogSpec& content);
    bool ScriptedInput(const TInputDialogSpec& content, QString& value);

    mutable std::mutex mutex_;
    TDialogMode mode_ = TDialogMode::OnScreen;
    QString headlessLogFile_;
    std::deque<TModalResult> answers_;
    std::deque<TQueuedInput> inputs_;
    std::vector<TShownDialog> shown_;
};

// The button a run without a person presses: the box's own HeadlessAnswer, else Cancel, No, Abort,
// Close, OK, in that order of preference, else the first button.
TMsgDlgBtn HeadlessButton(const TMessageDialogSpec& content);

// Shorthand for TDialogService::Instance().
TDialogService& Dialogs();
