#include "controls/Calendario.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "core/uTextosBiblioteca.h"

namespace {

constexpr int kAlturaTitulo = 46;

}  // namespace

TDropDown::TDropDown(QWidget* owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("DropDown"));
    setWindowTitle(QStringLiteral("Selecione uma data"));
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(8);
    setFont(fonte);
    resize(162, 153);
    Calendario = new QCalendarWidget(this);
    Calendario->setObjectName(QStringLiteral("Calendario"));
    Calendario->move(1, 1);
    AplicaIdioma();
    Calendario->resize(Calendario->sizeHint());
    VigiaCliques(Calendario);
}

// Once the program's texts are in place the calendar names its months and days in Portuguese,
// whatever the workstation's language; a drop-down made before takes them at the language change.
void TDropDown::AplicaIdioma() {
    if (TTextosBiblioteca::Instalada()) {
        Calendario->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
}

void TDropDown::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        AplicaIdioma();
    }
    QWidget::changeEvent(event);
}

// The calendar is made of inner widgets (title bar, buttons, the grid of days): the double click
// is watched on all of them, without taking it from them.
void TDropDown::VigiaCliques(QObject* objeto) {
    objeto->installEventFilter(this);
    for (QObject* filho : objeto->children()) {
        VigiaCliques(filho);
    }
}

void TDropDown::Mostra(int X, int Y, TDateTime Data) {
    const QDate dia = DateTimeToQDate(Data <= 0 ? Now() : Data);
    Calendario->setSelectedDate(dia);
    Calendario->setCurrentPage(dia.year(), dia.month());
    move(X, Y);
    dataInicial_ = Data;
    escolheu_ = false;
    avisado_ = false;
    show();
    resize(Calendario->width() + 2, Calendario->height() + 2);
}

void TDropDown::CalendarioDblClick(const QPoint& posicao) {
    if (Calendario->rect().contains(posicao) && posicao.y() >= kAlturaTitulo) {
        escolheu_ = true;
        close();
    }
}

void TDropDown::FormDeactivate() {
    if (avisado_) {
        return;
    }
    avisado_ = true;
    // Only a day chosen changes the date; a click elsewhere gives back the date it was shown with.
    if (OnFechaPopup) {
        OnFechaPopup(this, escolheu_ ? QDateToDateTime(Calendario->selectedDate()) : dataInicial_);
    }
    if (isVisible()) {
        close();
    }
}

bool TDropDown::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        VigiaCliques(static_cast<QChildEvent*>(event)->child());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* clique = static_cast<QMouseEvent*>(event);
        CalendarioDblClick(Calendario->mapFromGlobal(clique->globalPosition().toPoint()));
    }
    return QWidget::eventFilter(watched, event);
}

// A popup goes away on a click elsewhere or when the program loses activation: that is its
// deactivation.
void TDropDown::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FormDeactivate();
}

void TDropDown::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    pintor.setPen(Qt::black);
    pintor.drawRect(rect().adjusted(0, 0, -1, -1));
}
