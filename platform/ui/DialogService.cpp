/*
 * Answers the program's message and input dialogs, on screen or without a person. A message goes
 * first to the redirect handler, if one is installed, and otherwise follows the mode: queued
 * script answers, a Qt dialog, or a log line with an automatic answer. Input dialogs follow the
 * mode alone and do not consult the redirect. On-screen mode without a widget application falls
 * through to the headless path. One mutex guards the service's mode, log path, script queues and
 * record of shown dialogs, while a second, process-wide one guards the redirect handler.
 */
#include "platform/ui/DialogService.h"
#include "platform/ui/DialogRedirect.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <cstdio>

// Help has no modal result of its own and gives mrNone.
TModalResult ModalResultOf(TMsgDlgBtn button) {
    switch (button) {
        case mbYes:
            return mrYes;
        case mbNo:
            return mrNo;
        case mbOK:
            return mrOk;
        case mbCancel:
            return mrCancel;
        case mbAbort:
            return mrAbort;
        case mbRetry:
            return mrRetry;
        case mbIgnore:
            return mrIgnore;
        case mbAll:
            return mrAll;
        case mbNoToAll:
            return mrNoToAll;
        case mbYesToAll:
            return mrYesToAll;
        case mbClose:
            return mrClose;
        case mbHelp:
            break;
    }
    return mrNone;
}

// Picks the affirmative button: OK, then Yes, then Retry, and failing those the first one present
// in AllButtons order. It marks the default button on screen and is also the scripted answer when
// the queue is empty. An empty set gives mbOK.
TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons) {
    for (auto candidate : {mbOK, mbYes, mbRetry})
        if (buttons.Contains(candidate))
            return candidate;
    for (auto button : AllButtons)
        if (buttons.Contains(button))
            return button;
    return mbOK;
}

namespace {

// Label is a string literal, so the pointer stays valid for the whole run. An & in it marks the
// access key.
struct TButtonLook {
    const char* Label;
    QMessageBox::ButtonRole Role;
};

// The toolkit's own label and role of each button, used where no caption is given.
TButtonLook LookOf(TMsgDlgBtn button) {
    switch (button) {
        case mbYes:
            return {"&Yes", QMessageBox::YesRole};
        case mbNo:
            return {"&No", QMessageBox::NoRole};
        case mbOK:
            return {"OK", QMessageBox::AcceptRole};
        case mbCancel:
            return {"Cancel", QMessageBox::RejectRole};
        case mbAbort:
            return {"&Abort", QMessageBox::RejectRole};
        case mbRetry:
            return {"&Retry", QMessageBox::AcceptRole};
        case mbIgnore:
            return {"&Ignore", QMessageBox::AcceptRole};
        case mbAll:
            return {"&All", QMessageBox::YesRole};
        case mbNoToAll:
            return {"N&o to All", QMessageBox::NoRole};
        case mbYesToAll:
            return {"Yes to &All", QMessageBox::YesRole};
        case mbHelp:
            return {"&Help", QMessageBox::HelpRole};
        case mbClose:
            return {"&Close", QMessageBox::RejectRole};
    }
    return {"OK", QMessageBox::AcceptRole};
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
        case mtCustom:
            break;
    }
    return QMessageBox::NoIcon;
}

// The label of the answer a headless run writes after the question.
QString AnswerLabel(TMsgDlgBtn button) {
    switch (button) {
        case mbYes:
            return QStringLiteral("Sim");
        case mbNo:
            return QStringLiteral("Não");
        case mbOK:
            return QStringLiteral("OK");
        case mbCancel:
            return QStringLiteral("Cancelar");
        case mbAbort:
            return QStringLiteral("Abortar");
        case mbRetry:
            return QStringLiteral("Repetir");
        case mbIgnore:
            return QStringLiteral("Ignorar");
        case mbAll:
            return QStringLiteral("Todos");
        case mbNoToAll:
            return QStringLiteral("Não para todos");
        case mbYesToAll:
            return QStringLiteral("Sim para todos");
        case mbHelp:
            return QStringLiteral("Ajuda");
        case mbClose:
            return QStringLiteral("Fechar");
    }
    return QString();
}

int ButtonCount(TMsgDlgButtons buttons) {
    int count = 0;
    for (auto button : AllButtons)
        if (buttons.Contains(button))
            ++count;
    return count;
}

// Only a QApplication can show widgets. A QCoreApplication, a QGuiApplication or no application
// object at all counts as having none, as the cast then gives null.
bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

// Chooses the answer when nobody can be asked. The spec's own HeadlessAnswer wins, but only if
// that button is among those offered. Otherwise the declining buttons come first, the reverse of
// DefaultButton: Yes/No gives No and OK/Cancel gives Cancel. An operation that must go ahead in a
// headless run therefore has to set HeadlessAnswer.
TMsgDlgBtn HeadlessButton(const TMessageDialogSpec& content) {
    if (content.HeadlessAnswer && content.Buttons.Contains(*content.HeadlessAnswer))
        return *content.HeadlessAnswer;
    for (auto candidate : {mbCancel, mbNo, mbNoToAll, mbAbort, mbClose, mbOK})
        if (content.Buttons.Contains(candidate))
            return candidate;
    for (auto button : AllButtons)
        if (content.Buttons.Contains(button))
            return button;
    return mbOK;
}

TDialogService::TDialogService() = default;

// Created on first use; C++ guarantees that the initialisation runs once even if several threads
// arrive together.
TDialogService& TDialogService::Instance() {
    static TDialogService service;
    return service;
}

TDialogService& Dialogs() {
    return TDialogService::Instance();
}

TDialogMode TDialogService::Mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

void TDialogService::SetMode(TDialogMode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

QString TDialogService::HeadlessLogFile() const {
    std::lock_guard lock(mutex_);
    if (!headlessLogFile_.isEmpty())
        return headlessLogFile_;
    // applicationDirPath needs an application object, so before one exists the current folder is
    // used. The fallback is worked out on each call and not stored, so the path can change once
    // the application is created.
    const QString folder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return folder + QStringLiteral("/logeis.txt");
}

void TDialogService::SetHeadlessLogFile(const QString& path) {
    std::lock_guard lock(mutex_);
    headlessLogFile_ = path;
}

namespace {

std::mutex redirectMutex;
// Empty means that no redirect is active and the mode decides.
TMessageHandler redirectHandler;

// Installs the given handler and returns the one it displaced. The old handler leaves through the
// return value, so when the caller discards it, its destruction happens after the lock is
// released.
TMessageHandler SwapMessageHandler(TMessageHandler handler) {
    std::lock_guard<std::mutex> lock(redirectMutex);
    std::swap(redirectHandler, handler);
    return handler;
}

}  // namespace

TMessageRedirect::TMessageRedirect(TMessageHandler handler) : previous_(SwapMessageHandler(std::move(handler))) {}

// Puts back the handler that was current at construction, so nested redirects must end in reverse
// order. With A opened and then B, ending B brings A back, and ending A restores whatever was
// there before.
TMessageRedirect::~TMessageRedirect() {
    SwapMessageHandler(std::move(previous_));
}

// The redirect is checked before the mode, so a redirected message is neither logged nor recorded
// in Shown(), and the handler's result is returned as it is.
TModalResult TDialogService::ShowMessage(const TMessageDialogSpec& content) {
    TMessageHandler handler;
    {
        std::lock_guard<std::mutex> lock(redirectMutex);
        // The handler is copied under the lock and called outside it. It may take long, or open a
        // redirect of its own, which would deadlock if redirectMutex were still held.
        handler = redirectHandler;
    }
    if (handler) {
        return handler(content);
    }
    // Mode() has released mutex_ by the time a branch runs; ScriptedMessage and the log path
    // lookup take it again themselves.
    switch (Mode()) {
        case TDialogMode::Scripted:
            return ScriptedMessage(content);
        case TDialogMode::OnScreen:
            if (HasWidgets())
                return ShowMessageOnScreen(content);
            break;
        case TDialogMode::Headless:
            break;
    }
    const TMsgDlgBtn answer = HeadlessButton(content);
    // A question says in the log which answer the run took.
    WriteHeadlessLine(ButtonCount(content.Buttons) > 1
                          ? content.Text + QStringLiteral(" -> ") + AnswerLabel(answer)
                          : content.Text);
    return ModalResultOf(answer);
}

// On each path value is overwritten, with content.Default unless an answer was accepted. Without a
// person the call returns false, as if cancelled, and logs the prompt with the default.
bool TDialogService::ShowInput(const TInputDialogSpec& content, QString& value) {
    switch (Mode()) {
        case TDialogMode::Scripted:
            return ScriptedInput(content, value);
        case TDialogMode::OnScreen:
            if (HasWidgets())
                return ShowInputOnScreen(content, value);
            break;
        case TDialogMode::Headless:
            break;
    }
    WriteHeadlessLine(content.Prompt + QStringLiteral(" -> ") + content.Default);
    value = content.Default;
    return false;
}

// Answers are used in the order queued, one for each message shown in Scripted mode. The result is
// not checked against the buttons of the message that takes it.
void TDialogService::QueueAnswer(TModalResult result) {
    std::lock_guard lock(mutex_);
    answers_.push_back(result);
}

void TDialogService::QueueInput(const QString& text, bool accepted) {
    std::lock_guard lock(mutex_);
    inputs_.push_back({text, accepted});
}

// Returns a copy made under the lock, so the caller can walk it while further dialogs are being
// recorded.
std::vector<TShownDialog> TDialogService::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

// Empties both queues and the record; the mode, the log file and any active redirect stay as they
// are.
void TDialogService::ClearScript() {
    std::lock_guard lock(mutex_);
    answers_.clear();
    inputs_.clear();
    shown_.clear();
}

// Same line shape as the helper library's appending log: "[date] [time] : text". A log that cannot
// be written sends the line to the error output, so that the message is never lost.
void TDialogService::WriteHeadlessLine(const QString& text) const {
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = QStringLiteral("[") + now.toString(QStringLiteral("dd/MM/yyyy")) +
                         QStringLiteral("] [") + now.toString(QStringLiteral("HH:mm:ss")) +
                         QStringLiteral("] : ") + text;
    const QString path = HeadlessLogFile();
    QFile file(path);
    // Append creates a missing file but not a missing folder; in that case the open fails and the
    // line goes to the error output.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&file);
        out << line << "\n";
        out.flush();
        // Both flushes count: the stream passes its buffer to the file, and the file passes its
        // own to the system. A full disk may show only at this point, and returning earlier would
        // lose the line.
        if (out.status() == QTextStream::Ok && file.flush())
            return;
    }
    std::fprintf(stderr, "%s\n(%s: %s)\n", qUtf8Printable(line), qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
    std::fflush(stderr);
}

TModalResult TDialogService::ShowMessageOnScreen(const TMessageDialogSpec& content) const {
    QMessageBox box(IconOf(content.Type),
                    content.Caption.isEmpty() ? QGuiApplication::applicationDisplayName() : content.Caption,
                    content.Text);
    // Maps each created button back to its code, since Qt reports the click as a pointer. The box
    // owns the buttons, so the keys are valid only while it lives.
    std::map<QAbstractButton*, TMsgDlgBtn> buttons;
    for (auto button : AllButtons) {
        if (!content.Buttons.Contains(button))
            continue;
        // A caption given in the spec replaces only the label; the role, which governs where Qt
        // places the button, still comes from LookOf.
        const auto caption = content.ButtonCaptions.find(button);
        const TButtonLook look = LookOf(button);
        QPushButton* pushButton = box.addButton(
            caption != content.ButtonCaptions.end() ? caption->second : QString::fromLatin1(look.Label),
            look.Role);
        buttons[pushButton] = button;
        if (button == DefaultButton(content.Buttons))
            box.setDefaultButton(pushButton);
    }
    box.exec();
    const auto clicked = buttons.find(box.clickedButton());
    // Reached when the box closed without one of the mapped buttons being clicked. It counts as
    // Cancel if that was offered, otherwise as no answer.
    if (clicked == buttons.end())
        return content.Buttons.Contains(mbCancel) ? mrCancel : mrNone;
    return ModalResultOf(clicked->second);
}

bool TDialogService::ShowInputOnScreen(const TInputDialogSpec& content, QString& value) const {
    bool accepted = false;
    const QString typed = QInputDialog::getText(nullptr, content.Caption, content.Prompt, QLineEdit::Normal,
                                                content.Default, &accepted);
    // Text typed before cancelling is discarded in favour of the default.
    value = accepted ? typed : content.Default;
    return accepted;
}

// Takes the next queued answer, or the default button's result when none is left, so a script
// needs to queue only the answers that differ. The lock is held throughout, which keeps answers
// and records in the same order when threads show messages together.
TModalResult TDialogService::ScriptedMessage(const TMessageDialogSpec& content) {
    std::lock_guard lock(mutex_);
    TShownDialog shown;
    shown.Message = content;
    if (answers_.empty()) {
        shown.Result = ModalResultOf(DefaultButton(content.Buttons));
    } else {
        shown.Result = answers_.front();
        answers_.pop_front();
    }
    shown_.push_back(shown);
    return shown.Result;
}

// Unlike a message, an input with nothing queued counts as cancelled. After QueueInput("abc",
// true) the caller gets "abc" and true; with accepted false the queued text is ignored and value
// stays at the default. The entry is consumed either way.
bool TDialogService::ScriptedInput(const TInputDialogSpec& content, QString& value) {
    std::lock_guard lock(mutex_);
    TShownDialog shown;
    shown.IsInput = true;
    shown.Input = content;
    bool accepted = false;
    value = content.Default;
    if (!inputs_.empty()) {
        accepted = inputs_.front().Accepted;
        if (accepted)
            value = inputs_.front().Text;
        inputs_.pop_front();
    }
    shown.Result = accepted ? mrOk : mrCancel;
    // Records the value the caller receives, so a cancelled input shows the default here.
    shown.InputText = value;
    shown_.push_back(shown);
    return accepted;
}
