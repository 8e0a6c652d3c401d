/*
 * Joins a masked line edit and a drop-down calendar to one dataset field. Typing only puts the
 * dataset into edit and marks the link modified; the text is parsed by ValidaTexto on Enter or on
 * leaving, and GravaCampo then writes FDate. A day picked on the calendar and a double click go
 * through SetDate, which needs no parsing. Changes in the data come back through DadoAlterado and
 * LeCampo. Two locks keep these paths from feeding each other: one for text loaded by the code,
 * one for data changes that the picker causes itself.
 */
#include "controls/edits/DBDatePicker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

#include "controls/edits/Calendario.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DialogService.h"

TDBDatePicker::TDBDatePicker(QWidget* owner) : QFrame(owner) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Edit = new QLineEdit(this);
    Edit->setFrame(false);
    Botao = new QToolButton(this);
    Botao->setFixedWidth(18);
    Botao->setFocusPolicy(Qt::NoFocus);
    Botao->setIcon(QIcon(QPixmap(QStringLiteral(":/controls/DATEPICKER"))));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    linha->addWidget(Edit);
    linha->addWidget(Botao);
    DropDown = new TDropDown(this);
    DropDown->OnFechaPopup = [this](QObject* sender, TDateTime data) { FechaPopup(sender, data); };
    FDataLink.OnDataChange = [this] { DadoAlterado(); };
    FDataLink.OnUpdateData = [this] { GravaCampo(); };
    setFocusProxy(Edit);
    Edit->installEventFilter(this);
    connect(Edit, &QLineEdit::textChanged, this, [this] { Change(); });
    connect(Botao, &QToolButton::clicked, this, [this] { MostraCalendario(); });
    resize(120, 21);
    AplicaMascara();
    // Showing the current moment is not a user's entry, so Change has to stop before it reaches
    // the data link.
    FTextLocked = true;
    FDate = Now();
    AtualizaTexto();
    FTextLocked = false;
}

TDBDatePicker::~TDBDatePicker() {
    // The callbacks go first, so that detaching the source cannot call into a picker that is being
    // destroyed.
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.SetDataSource(nullptr);
}

// The separators of an untouched mask stay in the text, so "//" counts as no value, while a single
// digit makes it one.
bool TDBDatePicker::SemValor(const QString& texto) {
    for (const QChar c : texto) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('_') && c != QLatin1Char('/') &&
            c != QLatin1Char(':')) {
            return false;
        }
    }
    return true;
}

void TDBDatePicker::AplicaMascara() {
    const bool segundos = FTimeFormat == TTimeFormat::hhmmss;
    QString mascara;
    switch (FKind) {
        case TDisplayKind::dtkDate:
            mascara = QStringLiteral("00/00/0000");
            break;
        case TDisplayKind::dtkDateTime:
            mascara = segundos ? QStringLiteral("00/00/0000 00:00:00") : QStringLiteral("00/00/0000 00:00");
            break;
        case TDisplayKind::dtkTime:
            mascara = segundos ? QStringLiteral("00:00:00") : QStringLiteral("00:00");
            break;
    }
    // Setting a mask can change the text and fire textChanged, which must not start an edit. The
    // earlier state is put back instead of false, so a lock held by the caller survives.
    const bool antes = FTextLocked;
    FTextLocked = true;
    Edit->setInputMask(mascara + QStringLiteral("; "));
    FTextLocked = antes;
    // The calendar chooses days, so a time alone has no use for its button.
    Botao->setVisible(FKind != TDisplayKind::dtkTime);
}

QString TDBDatePicker::TextoDe(TDateTime valor) const {
    const bool segundos = FTimeFormat == TTimeFormat::hhmmss;
    switch (FKind) {
        case TDisplayKind::dtkDate:
            return FormatDateTime(QStringLiteral("dd/mm/yyyy"), valor);
        case TDisplayKind::dtkDateTime:
            return FormatDateTime(
                segundos ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : QStringLiteral("dd/mm/yyyy hh:nn"), valor);
        case TDisplayKind::dtkTime:
            return FormatDateTime(segundos ? QStringLiteral("hh:nn:ss") : QStringLiteral("hh:nn"), valor);
    }
    return {};
}

void TDBDatePicker::AtualizaTexto() {
    if (FDate == 0) {
        Edit->clear();
        return;
    }
    const QString texto = TextoDe(FDate);
    if (Edit->text() != texto) {
        Edit->setText(texto);
    }
}

void TDBDatePicker::SetDate(TDateTime valor) {
    if (valor == FDate) {
        return;
    }
    FDate = valor;
    // The text has to change before the write, because GravaCampo decides between null and a value
    // by what Edit shows, not by FDate.
    AtualizaTexto();
    GravaCampo();
}

void TDBDatePicker::SetKind(TDisplayKind valor) {
    FKind = valor;
    AplicaMascara();
    AtualizaTexto();
}

void TDBDatePicker::SetTimeFormat(TTimeFormat valor) {
    FTimeFormat = valor;
    AplicaMascara();
    AtualizaTexto();
}

void TDBDatePicker::Clear() {
    if (TField* campo = FDataLink.Field()) {
        campo->Clear();
    }
}

void TDBDatePicker::Change() {
    // The handler hears of text loaded by the code as well; only the data link is kept out of that
    // by the lock.
    if (OnChange) {
        OnChange(this);
    }
    if (FTextLocked) {
        return;
    }
    // Entering edit can report a data change, and without the lock DadoAlterado would load the old
    // field value over what was just typed.
    FDatasetLocked = true;
    FDataLink.Edit();
    FDataLink.SetModified();
    FDatasetLocked = false;
}

void TDBDatePicker::FechaPopup(QObject*, TDateTime Data) {
    TDateTime hora = 0;
    // The calendar supplies the day and the typed text supplies the time. A text ending in 18:00
    // reads as a day plus 0.75, so hora is 0.75 and the picked day keeps 18:00. A text that does
    // not parse gives midnight.
    if (FKind == TDisplayKind::dtkDateTime) {
        TDateTime lida = 0;
        if (TryStrToDateTime(Edit->text(), lida)) {
            hora = lida - std::trunc(lida);
        }
    }
    FDroppedDown = false;
    SetDate(std::trunc(Data) + hora);
    Edit->setFocus();
}

void TDBDatePicker::MostraCalendario() {
    const bool estava = FDroppedDown;
    FDroppedDown = !FDroppedDown;
    if (estava) {
        return;
    }
    // pos() is relative to the parent, so the parent has to translate it. The calendar opens at
    // the lower left corner of the frame.
    const QPoint canto = parentWidget() ? parentWidget()->mapToGlobal(pos()) : mapToGlobal(QPoint(0, 0));
    DropDown->Mostra(canto.x(), canto.y() + height(), FDate);
}

void TDBDatePicker::ValidaTexto(bool LevantaErro) {
    // Passing through without typing leaves the record alone (a date kind would drop the field's time).
    if (!Edit->isModified()) {
        return;
    }
    const QString texto = Edit->text();
    if (SemValor(texto)) {
        FDate = 0;
        GravaCampo();
        return;
    }
    TDateTime valor = 0;
    bool ok = false;
    switch (FKind) {
        case TDisplayKind::dtkDate:
            ok = TryStrToDate(texto, valor);
            break;
        case TDisplayKind::dtkDateTime:
            ok = TryStrToDateTime(QString(texto)
                                      .replace(QStringLiteral("  :  "), QStringLiteral("00:00"))
                                      .replace(QStringLiteral(":  "), QStringLiteral(":00")),
                                  valor);
            break;
        case TDisplayKind::dtkTime:
            // The other two kinds report a bad text by their return value, StrToTime by an
            // exception. Catching it here brings all three to the same ok flag and the same error
            // handling below.
            try {
                valor = StrToTime(QString(texto).replace(QLatin1Char(' '), QLatin1Char('0')));
                ok = true;
            } catch (const EConvertError&) {
                ok = false;
            }
            break;
    }
    if (ok) {
        FDate = valor;
        GravaCampo();
        return;
    }
    // The handler receives copies that start as the current date and the caller's wish to raise.
    // It may change both, and what it leaves there decides the outcome.
    bool levanta = LevantaErro;
    TDateTime substituta = FDate;
    if (OnDateConvertError) {
        OnDateConvertError(this, texto, substituta, levanta);
    }
    if (levanta) {
        FDate = 0;
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(texto));
    }
    FDate = substituta;
    Edit->setText(substituta == 0 ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), substituta));
}

void TDBDatePicker::GravaCampo() {
    TField* campo = FDataLink.Field();
    if (!campo) {
        return;
    }
    // The field can only take a value while its dataset is editing, and SetDate may arrive with
    // the dataset still browsing.
    if (!FDataLink.Editing()) {
        FDatasetLocked = true;
        FDataLink.DataSet()->Edit();
        FDatasetLocked = false;
    }
    const QString texto = Edit->text();
    FDatasetLocked = true;
    if (SemValor(texto)) {
        campo->Clear();
    } else {
        campo->SetAsDateTime(FDate);
    }
    FDatasetLocked = false;
    // Since setText clears the modified mark, setting it here makes ValidaTexto look at this text
    // again on the next Enter or on leaving, unless LeCampo loads the field first.
    Edit->setModified(true);
}

void TDBDatePicker::DadoAlterado() {
    if (FDatasetLocked) {
        return;
    }
    FTextLocked = true;
    LeCampo();
    FTextLocked = false;
}

void TDBDatePicker::LeCampo() {
    TField* campo = FDataLink.Field();
    if (campo && FDataLink.CanModify()) {
        const TDateTime valor = campo->IsNull() ? 0 : campo->AsDateTime();
        if (valor == 0) {
            FDate = 0;
            Edit->clear();
        } else if (TextoDe(valor) != Edit->text()) {
            FDate = valor;
            Edit->setText(TextoDe(valor));
        }
    }
    // Loaded text is not typed text; with the mark off, ValidaTexto returns at once until the user
    // changes something.
    Edit->setModified(false);
}

// A conversion error of a key or focus event is reported as the application reports an error that
// reaches its event loop.
void TDBDatePicker::ValidaNoEvento() {
    try {
        ValidaTexto(true);
    } catch (const Exception& e) {
        TMessageDialogSpec erro;
        erro.Text = e.Message();
        erro.Type = mtError;
        TDialogService::Instance().ShowMessage(erro);
    }
}

bool TDBDatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit) {
        if (event->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(event)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                ValidaNoEvento();
            }
        } else if (event->type() == QEvent::KeyRelease) {
            auto* tecla = static_cast<QKeyEvent*>(event);
            // A typed character that changes the text already starts the edit through Change. This
            // also covers keys that carry text but leave the content as it was.
            if (FDataLink.Field() && !FDataLink.Editing() && FDataLink.CanModify() &&
                !tecla->text().isEmpty()) {
                FDataLink.Edit();
            }
            if (OnKeyUp) {
                // The handler gets a copy of the key code, so changing it there does not alter the
                // event.
                int codigo = tecla->key();
                OnKeyUp(this, codigo, tecla->modifiers());
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            SetDate(Now());
        } else if (event->type() == QEvent::FocusOut && !DropDown->isVisible()) {
            // While the calendar is open the focus loss does not count as leaving the field, and
            // FechaPopup brings the focus back.
            ValidaNoEvento();
        }
    }
    return QFrame::eventFilter(watched, event);
}
