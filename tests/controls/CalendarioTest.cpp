// The drop-down calendar: where it shows, on which month, and one closing notice per showing.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QTest>

#include "controls/edits/Calendario.h"

namespace {

TEST(Calendario, ShowsAtThePointOnTheDateAndReportsItsDateOnceWhenItGoes) {
    TDropDown dropDown;
    QList<TDateTime> fechamentos;
    dropDown.OnFechaPopup = [&](QObject* sender, TDateTime data) {
        EXPECT_EQ(sender, &dropDown);
        fechamentos.append(data);
    };
    dropDown.Mostra(30, 40, EncodeDate(2023, 12, 25));
    EXPECT_EQ(dropDown.pos(), QPoint(30, 40));
    EXPECT_EQ(dropDown.Calendario->selectedDate(), QDate(2023, 12, 25));
    EXPECT_EQ(dropDown.size(), dropDown.Calendario->size() + QSize(2, 2));
    EXPECT_EQ(dropDown.windowTitle(), QStringLiteral("Selecione uma data"));

    dropDown.FormDeactivate();
    EXPECT_FALSE(dropDown.isVisible());
    EXPECT_EQ(fechamentos, QList<TDateTime>{EncodeDate(2023, 12, 25)});

    dropDown.Mostra(0, 0, 0);
    EXPECT_EQ(dropDown.Calendario->selectedDate(), QDate::currentDate());
    dropDown.hide();
    EXPECT_EQ(fechamentos.size(), 2);
    EXPECT_EQ(fechamentos.last(), 0);  // nothing chosen: the date it was shown with
}

}  // namespace
