#pragma once
// The drop-down month calendar of the date fields: a borderless window that shows a month and
// hands the date it shows back when it goes away.

#include <QWidget>
#include <functional>

#include "platform/datetime/DateTime.h"

class QCalendarWidget;

class TDropDown : public QWidget {
    Q_OBJECT
public:
    explicit TDropDown(QWidget* owner = nullptr);

    // Shows the drop-down with its top-left corner at the screen point (X, Y), the calendar on Data
    // (on today when Data is 0 or less), sized to the calendar plus its border.
    void Mostra(int X, int Y, TDateTime Data);
    // A double click closes the drop-down when it lies on the calendar's days, not on its title
    // (the top 46 pixels). posicao is in the calendar's coordinates.
    void CalendarioDblClick(const QPoint& posicao);
    // The drop-down lost activation: OnFechaPopup gets the day chosen by a double click, or the
    // date it was shown with when it went away otherwise; then it closes. Every way it goes away
    // ends here, once for each time it was shown.
    void FormDeactivate();

    QCalendarWidget* Calendario;
    TDateTime Date = 0;  // free for the owner; the drop-down does not use it
    std::function<void(QObject* Sender, TDateTime Data)> OnFechaPopup;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void VigiaCliques(QObject* objeto);
    void AplicaIdioma();
    bool avisado_ = true;
    bool escolheu_ = false;
    TDateTime dataInicial_ = 0;
};
