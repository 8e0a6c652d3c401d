#pragma once
// The suite's date field: a masked "dd/mm/yyyy" box with a button that drops down a month
// calendar. It holds a whole day, or no date at all (0).

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPointer>
#include <functional>

#include "platform/datetime/DateTime.h"

class QLineEdit;
class QToolButton;
class TDropDown;

// A font of the calendar with its colour.
struct TFonteCalendario {
    QFont Fonte;
    QColor Cor;
};

class TDatePicker : public QFrame {
    Q_OBJECT
public:
    explicit TDatePicker(QWidget* owner = nullptr);
    ~TDatePicker() override;

    TDateTime Date() const { return FDate; }
    // Keeps the whole day; the edit shows it as "dd/mm/yyyy", or empties for 0.
    void SetDate(TDateTime Value);
    // "dd/mm/yyyy" of Date, or empty without a date.
    QString Text() const;
    // Empty clears; a date text sets Date; the edit shows the text given in every case.
    void SetText(const QString& Value);
    // The edit's text as it stands ("  /  /    " when nothing is typed).
    QString EditText() const;
    void SetEditText(const QString& Value);
    bool Enabled() const;
    void SetEnabled(bool Value);
    bool IsDroppedDown() const { return FDroppedDown; }

    void Clear();
    void SetFocus();
    virtual void Change();
    // Reads the typed text into Date; a text that is no date goes to OnDateConvertError, which
    // may supply the date to keep or ask for the conversion error to be raised (Date is then 0).
    void ValidaTexto(bool NotificaMudanca);
    // The drop-down closed on Data.
    void FechaPopup(QObject* Sender, TDateTime Data);
    void MostraCalendario();

    std::function<void(QObject* Sender)> OnChange;
    std::function<void(QObject* Sender)> OnClick;
    // The picker's own handlers unless a form assigns its own.
    std::function<void(QObject* Sender)> OnEnter;
    std::function<void(QObject* Sender)> OnExit;
    std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyUp;
    // A handler that sets Key to a null character swallows the key.
    std::function<void(QObject* Sender, QChar& Key)> OnKeyPress;
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>
        OnMouseDown;
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>
        OnMouseUp;
    std::function<void(QObject* Sender, const QString& DateString, TDateTime& Date, bool& RaiseException)>
        OnDateConvertError;

    // The look of the calendar as forms set it; the drop-down does not apply it.
    QColor HeaderColor{0x00, 0x00, 0x80};
    QColor CalendarColor{Qt::white};
    QColor FooterColor{0xC0, 0xC0, 0xC0};
    QColor TodayColor{Qt::red};
    TFonteCalendario DayNameFont;
    TFonteCalendario GrayDateFont;
    TFonteCalendario NormalDateFont;
    TFonteCalendario SelectedDateFont;
    QString TodayCaption = QStringLiteral("\"Hoje: \"d \" de \" mmmm, yyy");
    bool Checked = false;
    bool AllowNoDate = false;

    int Tag = 0;
    // The record binder this field belongs to and the property it reads and writes through Text.
    QPointer<QObject> TabelaORM;
    QString NomeCampo;

    QLineEdit* Edit;
    QToolButton* Botao;
    TDropDown* DropDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MostraData();
    void AtualizaBotao();
    void PickerEnter();
    void PickerExit();
    void FocoMudou(QWidget* antes, QWidget* agora);
    // The validation of a key or focus event: a conversion error raised there is reported as the
    // application reports an error that reaches its event loop.
    void ValidaNoEvento();

    TDateTime FDate = 0;
    bool FDroppedDown = false;
};
