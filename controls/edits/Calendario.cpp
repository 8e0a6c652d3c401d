#include "controls/edits/Calendario.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include "core/context/uTextosBiblioteca.h"

namespace {

constexpr int kAlturaTitulo = 46;

// The week days in the order Qt numbers them, Monday first.
const char* const kDiasDaSemana[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};

// The calendar's row of week days shows the date editors' words of the program, cut to three
// letters; the days themselves are painted by the calendar's own delegate.
class TDelegadoDias : public QStyledItemDelegate {
public:
    TDelegadoDias(QCalendarWidget& calendario, QAbstractItemDelegate& original)
        : QStyledItemDelegate(&calendario), calendario_(calendario), original_(original) {}

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao,
               const QModelIndex& indice) const override {
        if (indice.row() == 0 &&
            calendario_.horizontalHeaderFormat() != QCalendarWidget::NoHorizontalHeader) {
            QStyledItemDelegate::paint(pintor, opcao, indice);
        } else {
            original_.paint(pintor, opcao, indice);
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
        return original_.sizeHint(opcao, indice);
    }
    QString displayText(const QVariant& valor, const QLocale& localDaVisao) const override {
        const QLocale::FormatType formato =
            calendario_.horizontalHeaderFormat() == QCalendarWidget::LongDayNames ? QLocale::LongFormat
                                                                                  : QLocale::ShortFormat;
        const QLocale local = calendario_.locale();
        for (int dia = Qt::Monday; dia <= Qt::Sunday; ++dia) {
            if (valor.toString() == local.dayName(dia, formato) ||
                valor.toString() == local.standaloneDayName(dia, formato)) {
                return TextosBiblioteca::Texto(TextosBiblioteca::kDatas, kDiasDaSemana[dia - 1]).left(3);
            }
        }
        return QStyledItemDelegate::displayText(valor, localDaVisao);
    }

private:
    QCalendarWidget& calendario_;
    QAbstractItemDelegate& original_;
};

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
    if (auto* dias = Calendario->findChild<QTableView*>(); dias && dias->itemDelegate()) {
        dias->setItemDelegate(new TDelegadoDias(*Calendario, *dias->itemDelegate()));
    }
    AplicaIdioma();
    Calendario->resize(Calendario->sizeHint());
    VigiaCliques(Calendario);
}

// Once the date editors' words are replaced the calendar names its months in Portuguese, whatever
// the workstation's language, and its week days with the program's words; a drop-down made before
// takes them when the date formats are read again.
void TDropDown::AplicaIdioma() {
    if (TTextosBiblioteca::Substituido(TextosBiblioteca::kDatas)) {
        Calendario->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    if (auto* dias = Calendario->findChild<QTableView*>()) {
        dias->viewport()->update();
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
