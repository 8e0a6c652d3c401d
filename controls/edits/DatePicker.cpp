/*
 * Runs a masked date box with a calendar button and keeps one whole day in FDate, where 0 means no
 * date. SetDate stores a day and rewrites the edit, while typed text reaches FDate when
 * ValidaTexto reads it: on a plain Enter and, by default, when the focus leaves the picker. Until
 * then the edit and FDate may differ. Text changes come back through the edit's signal to Change,
 * and an event filter on the edit and the button feeds the form's mouse and key handlers.
 */
#include "controls/edits/DatePicker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <cmath>

#include "controls/edits/Calendario.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DialogService.h"

namespace {

// What the edit displays with nothing typed. ValidaTexto compares against it, so it must match the
// mask set in the constructor, character for character.
const QString kMascaraVazia = QStringLiteral("  /  /    ");
const QString kFormato = QStringLiteral("dd/mm/yyyy");

bool Dentro(const QWidget* controle, const QWidget* widget) {
    return widget && (widget == controle || controle->isAncestorOf(widget));
}

// The drop-down button of the designed 18 pixels: its glyph with a pixel of border, which is all
// a flat button needs to be read; its hint says so.
class TBotaoCalendario : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override { return {18, QToolButton::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

TDatePicker::TDatePicker(QWidget* owner) : QFrame(owner) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette cores = palette();
    cores.setColor(QPalette::Window, Qt::white);
    setPalette(cores);

    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setFrame(false);
    // Digits may be left blank while typing; the mask keeps the separators in place.
    Edit->setInputMask(QStringLiteral("00/00/0000; "));
    Botao = new TBotaoCalendario(this);
    Botao->setObjectName(QStringLiteral("Botao"));
    Botao->setFixedWidth(18);
    Botao->setFocusPolicy(Qt::NoFocus);
    Botao->setAutoRaise(true);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    linha->addWidget(Edit);
    linha->addWidget(Botao);

    DropDown = new TDropDown(this);
    DropDown->OnFechaPopup = [this](QObject* sender, TDateTime data) { FechaPopup(sender, data); };

    const QFont fonte = font();
    DayNameFont = {fonte, Qt::black};
    DayNameFont.Fonte.setBold(true);
    GrayDateFont = {fonte, QColor(0xC0, 0xC0, 0xC0)};
    NormalDateFont = {fonte, Qt::black};
    SelectedDateFont = {fonte, Qt::blue};
    SelectedDateFont.Fonte.setBold(true);

    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(Edit);
    OnEnter = [this](QObject*) { PickerEnter(); };
    OnExit = [this](QObject*) { PickerExit(); };

    Edit->installEventFilter(this);
    Botao->installEventFilter(this);
    // The date set at the end already fires Change, but OnChange is still empty then, so
    // construction notifies nobody.
    connect(Edit, &QLineEdit::textChanged, this, [this] { Change(); });
    connect(Botao, &QToolButton::clicked, this, [this] { MostraCalendario(); });
    connect(qApp, &QApplication::focusChanged, this, &TDatePicker::FocoMudou);

    resize(120, 21);
    SetDate(::Date());
}

TDatePicker::~TDatePicker() = default;

void TDatePicker::SetDate(TDateTime Value) {
    // Drops the time of day: 45000.75 is kept as 45000.
    FDate = std::trunc(Value);
    MostraData();
}

// The edit follows Date: its change notice fires Change.
void TDatePicker::MostraData() {
    // QLineEdit emits textChanged only when the text differs, so setting the date already shown
    // does not fire Change.
    Edit->setText(FDate != 0 ? FormatDateTime(kFormato, FDate) : QString());
}

QString TDatePicker::Text() const {
    return FDate != 0 ? FormatDateTime(kFormato, FDate) : QString();
}

void TDatePicker::SetText(const QString& Value) {
    TDateTime data = 0;
    if (Value.isEmpty()) {
        Clear();
    } else if (TryStrToDate(Value, data)) {
        SetDate(data);
    }
    // Runs last so that the given text stands over what SetDate wrote. A text that is no date
    // leaves FDate as it was.
    Edit->setText(Value);
}

QString TDatePicker::EditText() const {
    // displayText keeps the mask's blanks; text() would strip them, and an empty box would not
    // match kMascaraVazia.
    return Edit->displayText();
}

void TDatePicker::SetEditText(const QString& Value) {
    Edit->setText(Value);
}

bool TDatePicker::Enabled() const {
    return isEnabled();
}

void TDatePicker::SetEnabled(bool Value) {
    setEnabled(Value);
    Edit->setEnabled(Value);
    Botao->setEnabled(Value);
}

void TDatePicker::Clear() {
    SetDate(0);
}

void TDatePicker::SetFocus() {
    setFocus();
    if (isEnabled() && Edit->isEnabled()) {
        Edit->setFocus();
    }
}

void TDatePicker::Change() {
    if (OnChange) {
        OnChange(this);
    }
}

// Settles the typed text in one of four ways: blank gives 0, a readable date is stored with the
// text left as typed, a bad text goes to OnDateConvertError, and without that handler the edit
// returns to the date held. With 02/01/2024 held, typing 99/99/2024 ends in 02/01/2024 again.
void TDatePicker::ValidaTexto(bool NotificaMudanca) {
    const QString texto = EditText();
    TDateTime data = 0;
    if (texto.isEmpty() || texto == kMascaraVazia) {
        FDate = 0;
    } else if (TryStrToDate(texto, data)) {
        FDate = std::trunc(data);
    } else if (OnDateConvertError) {
        TDateTime oferecida = FDate;
        bool levanta = false;
        OnDateConvertError(this, texto, oferecida, levanta);
        if (levanta) {
            // Zeroed first because the next call throws, which also skips the Change below.
            FDate = 0;
            StrToDate(texto);  // raises the conversion error of the text
        }
        SetDate(oferecida);
    } else {
        MostraData();
    }
    if (NotificaMudanca) {
        Change();
    }
}

// Key and focus handling run under Qt's event loop, which does not support exceptions passing
// through it, so the error ends here in a dialog. A direct caller of ValidaTexto gets the
// exception.
void TDatePicker::ValidaNoEvento() {
    try {
        ValidaTexto(true);
    } catch (const std::exception& e) {
        const auto* propria = dynamic_cast<const Exception*>(&e);
        TMessageDialogSpec erro;
        erro.Text = propria ? propria->Message() : QString::fromUtf8(e.what());
        erro.Type = mtError;
        Dialogs().ShowMessage(erro);
    }
}

void TDatePicker::FechaPopup(QObject*, TDateTime Data) {
    // Without this the next click on the button would count as the closing one and open nothing.
    FDroppedDown = false;
    SetDate(Data);
    Edit->setFocus();
}

void TDatePicker::MostraCalendario() {
    if (OnClick) {
        OnClick(this);
    }
    // The button toggles: a click while the flag is set only clears it, and the calendar is shown
    // on the way from closed to open. OnClick fires in both cases.
    const bool estava = FDroppedDown;
    FDroppedDown = !FDroppedDown;
    if (estava) {
        return;
    }
    // Screen position of the picker's lower left corner: a top at 100 and a height of 21 put the
    // drop-down at 121.
    const QPoint canto = parentWidget() ? parentWidget()->mapToGlobal(pos()) : mapToGlobal(QPoint(0, 0));
    DropDown->Mostra(canto.x(), canto.y() + height(), FDate);
}

void TDatePicker::PickerEnter() {
    if (Edit->isEnabled() && !Edit->hasFocus()) {
        Edit->setFocus();
    }
}

void TDatePicker::PickerExit() {
    ValidaNoEvento();
}

// Entering and leaving are moves of the focus inside the picker's window; the drop-down and other
// windows taking the focus for a while are neither.
void TDatePicker::FocoMudou(QWidget* antes, QWidget* agora) {
    if (!antes || !agora || antes->window() != window() || agora->window() != window()) {
        return;
    }
    const bool estava = Dentro(this, antes);
    const bool esta = Dentro(this, agora);
    if (!estava && esta && OnEnter) {
        OnEnter(this);
    } else if (estava && !esta && OnExit) {
        OnExit(this);
    }
}

// Watches the children's events and lets them through, except a key that OnKeyPress turned into a
// null character.
bool TDatePicker::eventFilter(QObject* watched, QEvent* event) {
    const auto mouse = [this, event](const decltype(OnMouseDown)& handler) {
        if (handler) {
            const auto* clique = static_cast<QMouseEvent*>(event);
            const QPoint ponto = mapFromGlobal(clique->globalPosition().toPoint());
            handler(this, clique->button(), clique->modifiers(), ponto.x(), ponto.y());
        }
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            mouse(OnMouseDown);
            break;
        case QEvent::MouseButtonRelease:
            mouse(OnMouseUp);
            // The button's click reports OnClick from MostraCalendario, so only the edit counts
            // here; otherwise one click would fire it twice.
            if (watched == Edit && OnClick) {
                OnClick(this);
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (watched == Edit) {
                SetDate(::Date());
            }
            break;
        case QEvent::KeyPress: {
            if (watched != Edit) {
                break;
            }
            auto* tecla = static_cast<QKeyEvent*>(event);
            int chave = tecla->key();
            const bool enter = chave == Qt::Key_Return || chave == Qt::Key_Enter;
            // The keypad flag is left out of the mask, so Enter on the numeric keypad validates
            // like Return.
            const Qt::KeyboardModifiers turnos =
                tecla->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            // Validation precedes OnKeyDown, whose handler therefore finds Date already updated.
            if (enter && turnos == Qt::NoModifier) {
                ValidaNoEvento();
            }
            if (OnKeyDown) {
                OnKeyDown(this, chave, tecla->modifiers());
            }
            if (OnKeyPress && !tecla->text().isEmpty()) {
                QChar caractere = tecla->text().at(0);
                OnKeyPress(this, caractere);
                if (caractere.isNull()) {
                    return true;
                }
            }
            break;
        }
        case QEvent::KeyRelease:
            if (watched == Edit && OnKeyUp) {
                auto* tecla = static_cast<QKeyEvent*>(event);
                int chave = tecla->key();
                OnKeyUp(this, chave, tecla->modifiers());
            }
            break;
        default:
            break;
    }
    return QFrame::eventFilter(watched, event);
}

void TDatePicker::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    AtualizaBotao();
}

void TDatePicker::AtualizaBotao() {
    const QPixmap glifo(QStringLiteral(":/controls/DATEPICKER"));
    Botao->setIcon(QIcon(glifo));
    Botao->setIconSize(glifo.size());
}
