// The date field: today at creation, typed dates taken on Enter and on leaving, texts that are no
// date, the double click for today and the drop-down calendar.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QTableView>
#include <QToolButton>

#include "JanelaDeTeste.h"
#include "controls/edits/Calendario.h"
#include "platform/text/Exceptions.h"
#include "support/PrintQString.h"

namespace {

using DatePicker = JanelaDeTeste;

// The fixture's picker is used just as created, so the first three checks cover its starting
// state. After Clear the three readings differ: Date() is 0, Text() is empty, and EditText() still
// shows the mask.
TEST_F(DatePicker, NewPickerShowsTodayAndClearEmptiesIt) {
    EXPECT_EQ(picker->Date(), Date());
    EXPECT_EQ(picker->Text(), FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date()));
    EXPECT_EQ(picker->EditText(), picker->Text());
    int mudancas = 0;
    // Set only after creation, so the count holds just what Clear causes, and today's date being
    // filled in does not add to it.
    picker->OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, picker);
        ++mudancas;
    };
    picker->Clear();
    EXPECT_EQ(picker->Date(), 0);
    EXPECT_EQ(picker->Text(), QString());
    // The emptied edit keeps the two slashes and fills the places of 2, 2 and 4 digits with
    // blanks, ten characters in all. Test for an empty date with Text() or Date(), not with
    // EditText().
    EXPECT_EQ(picker->EditText(), QStringLiteral("  /  /    "));
    EXPECT_EQ(mudancas, 1);
    // The time is dropped when the date is stored: 13:30 would add 0.5625 of a day, and the next
    // check wants the bare day.
    picker->SetDate(EncodeDateTime(2024, 3, 15, 13, 30, 0, 0));
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(picker->EditText(), QStringLiteral("15/03/2024"));
}

TEST_F(DatePicker, TypedDateIsTakenOnEnterAndOnLeaving) {
    int mudancas = 0;
    QList<int> teclas;
    // Records each key, to prove further down that Enter still reaches OnKeyDown although the
    // picker also uses it to take the date.
    picker->OnKeyDown = [&](QObject*, int& chave, Qt::KeyboardModifiers) { teclas.append(chave); };
    // Only the eight digits are typed; the slashes come from the mask.
    Digita(QStringLiteral("15032024"));
    EXPECT_EQ(picker->EditText(), QStringLiteral("15/03/2024"));
    // Hooked up after the typing, so the single change counted comes from Enter alone.
    picker->OnChange = [&](QObject*) { ++mudancas; };
    QTest::keyClick(picker->Edit, Qt::Key_Return);
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(mudancas, 1);
    EXPECT_EQ(teclas.last(), int(Qt::Key_Return));

    Digita(QStringLiteral("01012025"));
    // Reset after the typing, so that only the change made by leaving the edit is counted.
    mudancas = 0;
    outro->setFocus();
    EXPECT_EQ(picker->Date(), EncodeDate(2025, 1, 1));
    EXPECT_EQ(mudancas, 1);

    // An emptied edit leaves no date behind.
    Digita(QString());
    // Leaving with nothing typed gives date 0 and no dialog, unlike leaving with an impossible
    // date.
    outro->setFocus();
    EXPECT_EQ(picker->Date(), 0);
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(DatePicker, TextThatIsNoDateOnLeaving) {
    picker->SetDate(EncodeDate(2024, 1, 20));
    // February has no 31st. With no OnDateConvertError set, leaving puts back the last good date,
    // which is why a known one is stored first.
    Digita(QStringLiteral("31022024"));
    outro->setFocus();
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 1, 20));
    EXPECT_EQ(picker->EditText(), QStringLiteral("20/01/2024"));

    QString oferecido;
    // The handler answers through its references: writing data supplies a replacement date, and
    // leaving the bool alone means no error is raised.
    picker->OnDateConvertError = [&](QObject*, const QString& texto, TDateTime& data, bool&) {
        oferecido = texto;
        data = EncodeDate(2024, 2, 10);
    };
    Digita(QStringLiteral("31022024"));
    outro->setFocus();
    // The handler gets the text as shown in the edit, with slashes, not the bare digits that were
    // typed.
    EXPECT_EQ(oferecido, QStringLiteral("31/02/2024"));
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 2, 10));
    EXPECT_EQ(picker->EditText(), QStringLiteral("10/02/2024"));
    EXPECT_TRUE(dialogos.Shown().empty());

    // A handler that asks for the error: the date is gone and the error reaches the user.
    picker->OnDateConvertError = [](QObject*, const QString&, TDateTime&, bool& levanta) { levanta = true; };
    Digita(QStringLiteral("31022024"));
    // Called directly, so the exception reaches the test itself; through the keyboard below, the
    // same error ends up as a dialog.
    EXPECT_THROW(picker->ValidaTexto(true), EConvertError);
    EXPECT_EQ(picker->Date(), 0);
    // A good date goes back in first, so the 0 expected after Enter must come from the key and not
    // from the call above.
    picker->SetDate(EncodeDate(2024, 1, 20));
    Digita(QStringLiteral("31022024"));
    // Key_Enter is the keypad's key, while the earlier test presses Key_Return; both have to take
    // the date.
    QTest::keyClick(picker->Edit, Qt::Key_Enter);
    EXPECT_EQ(picker->Date(), 0);
    // Exactly one dialog also shows that the direct ValidaTexto call opened none. It is an ASSERT
    // because Last() below needs an entry.
    ASSERT_EQ(dialogos.Shown().size(), 1u);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_TRUE(dialogos.Last().Message.Text.contains(QStringLiteral("31/02/2024")));
}

TEST_F(DatePicker, AssignedTextIsShownAsGivenAndSetsOnlyADate) {
    picker->SetDate(EncodeDate(2024, 1, 20));
    // Assigning a text that is no date changes only what the edit shows. Date() and Text() stay on
    // 20/01/2024 until a real date or an empty text is assigned.
    picker->SetText(QStringLiteral("31/02/2024"));
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 1, 20));
    EXPECT_EQ(picker->EditText(), QStringLiteral("31/02/2024"));
    EXPECT_EQ(picker->Text(), QStringLiteral("20/01/2024"));
    picker->SetText(QStringLiteral("05/06/2024"));
    // The day comes first: 05/06 is the 5th of June.
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 6, 5));
    picker->SetText(QString());
    EXPECT_EQ(picker->Date(), 0);
    EXPECT_EQ(picker->Text(), QString());
}

TEST_F(DatePicker, DoubleClickOnTheEditSetsToday) {
    // A new picker already holds today, so it is emptied first; otherwise the check would pass
    // without the double click doing anything.
    picker->Clear();
    QTest::mouseDClick(picker->Edit, Qt::LeftButton);
    EXPECT_EQ(picker->Date(), Date());
}

// Closing the calendar by a click elsewhere chooses nothing: the picker keeps what it held.
TEST_F(DatePicker, DropDownClosedElsewhereLeavesTheDateAsItWas) {
    picker->Clear();
    int cliques = 0;
    picker->OnClick = [&](QObject*) { ++cliques; };
    QTest::mouseClick(picker->Botao, Qt::LeftButton);
    EXPECT_EQ(cliques, 1);
    ASSERT_TRUE(picker->IsDroppedDown());
    ASSERT_TRUE(picker->DropDown->isVisible());
    // The drop-down is placed in screen coordinates, with its top left corner at the picker's
    // bottom left one.
    EXPECT_EQ(picker->DropDown->pos(), picker->mapToGlobal(QPoint(0, picker->height())));
    // With no date held the calendar opens on today, yet that is only a proposal: Date() is still
    // 0 after closing.
    EXPECT_EQ(picker->DropDown->Calendario->selectedDate(), QDate::currentDate());

    // The open drop-down takes every click: one outside it, on the window, closes it.
    const QPoint fora = picker->DropDown->mapFromGlobal(janela.mapToGlobal(QPoint(390, 290)));
    // The point must lie outside the drop-down, or the click would land on the calendar instead of
    // closing it.
    ASSERT_FALSE(picker->DropDown->rect().contains(fora));
    QTest::mouseClick(picker->DropDown, Qt::LeftButton, {}, fora);
    EXPECT_FALSE(picker->DropDown->isVisible());
    EXPECT_FALSE(picker->IsDroppedDown());
    EXPECT_EQ(picker->Date(), 0);
    EXPECT_EQ(picker->Text(), "");

    picker->SetDate(EncodeDate(2024, 3, 15));
    picker->MostraCalendario();
    picker->DropDown->Calendario->setSelectedDate(QDate(2024, 3, 20));  // moved, not chosen
    // Hiding does not copy the calendar's selection: the picker stays on the 15th although the
    // calendar stood on the 20th.
    picker->DropDown->hide();
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 3, 15));
}

TEST_F(DatePicker, DoubleClickOnADayClosesTheCalendarOneOnTheTitleDoesNot) {
    picker->SetDate(EncodeDate(2024, 3, 15));
    picker->MostraCalendario();
    QCalendarWidget& calendario = *picker->DropDown->Calendario;
    ASSERT_TRUE(picker->DropDown->isVisible());
    EXPECT_EQ(calendario.selectedDate(), QDate(2024, 3, 15));

    auto* dias = calendario.findChild<QTableView*>();
    ASSERT_NE(dias, nullptr);
    // Row 4 of the calendar's table lies past the 15th in March 2024 whichever day starts the
    // week, so the choice differs from the date held.
    const QRect celula = dias->visualRect(dias->model()->index(4, 3));
    // A user's double click: the first click selects the day, the second press comes as the double click.
    QTest::mouseClick(dias->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(dias->viewport(), Qt::LeftButton, {}, celula.center());
    EXPECT_FALSE(picker->DropDown->isVisible());
    EXPECT_FALSE(picker->IsDroppedDown());
    // Compared with the calendar's own selection, because the exact day in that cell depends on
    // the first weekday of the locale.
    EXPECT_EQ(picker->Date(), QDateToDateTime(calendario.selectedDate()));
    EXPECT_NE(picker->Date(), EncodeDate(2024, 3, 15));

    // A point of the title bar between its buttons (a button would open its own menu).
    picker->MostraCalendario();
    ASSERT_TRUE(picker->DropDown->isVisible());
    QPoint noTitulo;
    // Walks along y = 10 until it meets a child that is neither a button nor a spin box. A point
    // found there is never null, even at x = 0, since its y is 10, so isNull() can serve as the
    // "not found" mark.
    for (int x = 0; x < calendario.width() && noTitulo.isNull(); ++x) {
        QWidget* alvo = calendario.childAt(x, 10);
        if (alvo && !qobject_cast<QAbstractButton*>(alvo) && !qobject_cast<QAbstractSpinBox*>(alvo)) {
            noTitulo = QPoint(x, 10);
        }
    }
    ASSERT_FALSE(noTitulo.isNull());
    QWidget* titulo = calendario.childAt(noTitulo);
    // The point was found in the calendar's coordinates and has to be mapped to the child that
    // receives the event.
    QTest::mouseDClick(titulo, Qt::LeftButton, {}, titulo->mapFrom(&calendario, noTitulo));
    EXPECT_TRUE(picker->DropDown->isVisible());
    EXPECT_TRUE(picker->IsDroppedDown());
    // Called directly in place of a real loss of activation; it ends the dropped-down state.
    picker->DropDown->FormDeactivate();
    EXPECT_FALSE(picker->IsDroppedDown());
}

TEST_F(DatePicker, EnabledGoesToEditAndButtonTogether) {
    picker->SetEnabled(false);
    EXPECT_FALSE(picker->Edit->isEnabled());
    EXPECT_FALSE(picker->Botao->isEnabled());
    picker->SetEnabled(true);
    // Focus given to the picker goes on to its inner edit. The picker must be enabled again first,
    // since Qt gives no focus to a disabled widget.
    picker->SetFocus();
    EXPECT_TRUE(picker->Edit->hasFocus());
    EXPECT_FALSE(picker->Botao->icon().isNull());
}

}  // namespace
