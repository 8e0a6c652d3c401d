/*
 * Drives a TDBDatePicker bound to a date field of an in-memory dataset, in a real window with a
 * second edit beside it. Data goes both ways: moving the dataset changes the text shown, and
 * typing or choosing a date changes the field. Moving the focus to the other edit is how the tests
 * make the picker finish a typed text, so the window must be active before they begin.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "controls/edits/Calendario.h"
#include "controls/edits/DBDatePicker.h"
#include "platform/data/ClientDataSet.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

class DBDatePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        cds.FieldDefs.Add("EMISSAO", ftDateTime, 0);
        cds.CreateDataSet();
        cds.AppendRecord({EncodeDateTime(2024, 3, 15, 10, 30, 0, 0)});
        // A null date, which the picker reports as 0.
        cds.AppendRecord({QVariant()});
        cds.First();
        fonte.SetDataSet(&cds);
        janela.resize(300, 200);
        picker = new TDBDatePicker(&janela);
        picker->SetDataSource(&fonte);
        picker->SetDataField("EMISSAO");
        outro = new QLineEdit(&janela);
        outro->move(0, 100);
        janela.show();
        janela.activateWindow();
        // Focus changes reach the widgets only in an active window, so the tests that leave the
        // picker would prove nothing without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        outro->setFocus();
    }
    ScriptedDialogs dialogos;
    // Members are destroyed in reverse order: janela takes the picker with it before the data
    // source and the dataset go.
    TClientDataSet cds;
    TDataSource fonte;
    QWidget janela;
    TDBDatePicker* picker = nullptr;
    QLineEdit* outro = nullptr;
};

TEST_F(DBDatePickerTest, FollowsTheRecordAndWritesTheTypedDate) {
    EXPECT_EQ(picker->Edit->text(), "15/03/2024");
    cds.Next();
    EXPECT_EQ(picker->Date(), 0);
    picker->Edit->setFocus();
    picker->Edit->setCursorPosition(0);
    // Digits alone are typed, from the first position; 01022025 fills the day, month and year
    // around the separators and is read as 1 February 2025.
    QTest::keyClicks(picker->Edit, "01022025");
    EXPECT_EQ(cds.State(), dsEdit);
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(cds.FieldByName("EMISSAO").AsDateTime(), EncodeDate(2025, 2, 1));
    cds.Post();
}

TEST_F(DBDatePickerTest, SameDateWritesNothingAndTimeKindHidesTheButton) {
    picker->SetDate(picker->Date());
    EXPECT_EQ(cds.State(), dsBrowse);
    picker->SetKind(TDisplayKind::dtkTime);
    picker->SetTimeFormat(TTimeFormat::hhmm);
    // A child of a hidden window is never visible, so this check has meaning because SetUp showed
    // janela.
    EXPECT_FALSE(picker->Botao->isVisible());
    EXPECT_EQ(picker->Edit->text(), "10:30");
}

TEST_F(DBDatePickerTest, CalendarKeepsTheTypedTime) {
    picker->SetKind(TDisplayKind::dtkDateTime);
    EXPECT_EQ(picker->Edit->text(), "15/03/2024 10:30:00");
    // Calls the closing handler directly, without opening the calendar. The date comes without a
    // time, and 10:30 is carried over from the value already shown.
    picker->FechaPopup(picker->DropDown, EncodeDate(2024, 4, 2));
    EXPECT_EQ(picker->Edit->text(), "02/04/2024 10:30:00");
    EXPECT_EQ(cds.FieldByName("EMISSAO").AsDateTime(), EncodeDateTime(2024, 4, 2, 10, 30, 0, 0));
}

TEST_F(DBDatePickerTest, ReadOnlyDatasetDoesNotLoad) {
    // The next record holds a null date, so a text that still reads 15/03/2024 shows that the
    // picker did not load it.
    cds.ReadOnly = true;
    cds.Next();
    EXPECT_EQ(picker->Edit->text(), "15/03/2024");
}

TEST_F(DBDatePickerTest, BadTextIsReportedOnLeaving) {
    picker->Edit->setFocus();
    picker->Edit->setCursorPosition(0);
    // 99 is no day of a month. Leaving the field raises one message, which the scripted dialogs
    // record, and the date then reads 0.
    QTest::keyClicks(picker->Edit, "99");
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialogos.Shown().size(), 1u);
    EXPECT_EQ(picker->Date(), 0);
}

}  // namespace
