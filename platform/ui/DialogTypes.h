#pragma once
// Kinds, buttons and modal results of the message dialogs, with the ordinal values callers store.

#include <initializer_list>

// 0 warning, 1 error, 2 information, 3 confirmation, 4 custom.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};

// A set of buttons.
class TMsgDlgButtons {
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (auto button : buttons)
            Include(button);
    }
    void Include(TMsgDlgBtn button) { bits_ |= 1u << button; }
    bool Contains(TMsgDlgBtn button) const { return (bits_ & (1u << button)) != 0; }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const TMsgDlgButtons&) const = default;

private:
    unsigned bits_ = 0;
};

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

// The modal result a button gives (mbHelp gives none).
TModalResult ModalResultOf(TMsgDlgBtn button);
// The button that has the focus when the box opens: OK, else Yes, else Retry, else the first one.
TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons);
// Every button in display order.
constexpr TMsgDlgBtn AllButtons[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                     mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};
