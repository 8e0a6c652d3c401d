/*
 * Checks a month/year combo by using it as a user would: leaving it with a bad month, choosing in
 * its popup calendar, filling and sorting its list. The fixture builds a fresh edit and a second
 * field in a shown, active window, because the check of the text is provoked by moving the focus
 * away. Messages end in the scripted dialogs, where the tests read the last one. The placement of
 * the calendar needs no window and is tested as plain arithmetic on rectangles.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls/edits/MAEdit.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

class MAEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        janela.resize(300, 200);
        edit = new TMesAnoEdit(&janela);
        outro = new QLineEdit(&janela);
        outro->move(0, 100);
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        // The focus starts on the other field, so that setFocus() on the edit in a test is a real
        // entry and leaving it a real exit.
        outro->setFocus();
    }
    ScriptedDialogs dialogos;
    QWidget janela;
    TMesAnoEdit* edit = nullptr;
    QLineEdit* outro = nullptr;
};

TEST_F(MAEditTest, NewControlShowsThisMonthAndABadMonthIsWarned) {
    EXPECT_EQ(edit->Text(), FormatDateTime("mm/yyyy", Date()));
    edit->setFocus();
    edit->SetText("13/2024");
    outro->setFocus();
    // Runs what the focus change may have queued before the message is read.
    QApplication::processEvents();
    EXPECT_EQ(dialogos.Last().Message.Text, "[13/2024] não é um Mês/Ano válido.");
    EXPECT_EQ(edit->Text(), "13/2024");
}

TEST_F(MAEditTest, CalendarChoosesAMonthOfAnotherYear) {
    edit->SetText("03/2024");
    // showPopup() returns only once the calendar is closed, so the clicks are queued first and run
    // while it is open.
    QTimer::singleShot(0, [this] {
        TFCalMes* c = edit->Calendario();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->BtnMes[4]->text(), "MAI");
        c->BtnAnoAnt->click();
        // BtnMes counts from 0, so 4 is May; one year back from 03/2024 then gives 05/2023.
        c->BtnMes[4]->click();
    });
    edit->showPopup();
    EXPECT_EQ(edit->Text(), "05/2023");
    EXPECT_FALSE(edit->CalMesAtivo);

    QTimer::singleShot(0, [this] { QTest::keyClick(edit->Calendario(), Qt::Key_Escape); });
    edit->showPopup();
    EXPECT_EQ(edit->Text(), "05/2023");
}

TEST_F(MAEditTest, ClearEmptiesTextAndItems) {
    edit->addItems({"01/2024", "02/2024"});
    edit->clear();
    edit->SetText("04/2024");
    EXPECT_EQ(edit->Text(), "04/2024");
    edit->addItem("01/2024");
    edit->Clear();
    EXPECT_EQ(edit->count(), 0);
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(MAEditTest, ItemsKeepTheirOrderOrSortedOneAndClearingThemKeepsTheText) {
    edit->SetText("07/2025");
    TComboBoxStrings& itens = edit->Items();
    for (const char* texto : {"03/2024", "01/2024", "02/2024"})
        itens.Add(texto);
    EXPECT_EQ(itens.Strings(0), "03/2024");
    EXPECT_EQ(edit->Text(), "07/2025");
    edit->SetSorted(true);
    EXPECT_EQ(itens.Strings(0), "01/2024");
    EXPECT_EQ(itens.Strings(2), "03/2024");
    // The list is 01/2024, 02/2024, 03/2024; "02/2023" sorts after "01/2024" as text, although it
    // is the earlier month, so it lands at 1.
    EXPECT_EQ(itens.Add("02/2023"), 1);  // sorted as text
    EXPECT_EQ(itens.Add("12/2024"), 4);
    // An index past the five items reads as an empty text.
    EXPECT_EQ(itens.Strings(9), "");
    itens.Clear();
    EXPECT_EQ(itens.Count(), 0);
    EXPECT_EQ(edit->Text(), "07/2025");
}

TEST_F(MAEditTest, MaxLengthOutsideOneTo255Means255) {
    const struct {
        int dado;
        int efetivo;
    } casos[] = {{0, 255}, {-3, 255}, {256, 255}, {255, 255}, {7, 7}, {1, 1}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.dado);
        edit->SetMaxLength(caso.dado);
        // The property gives back the number it was given; only the inner line edit gets the
        // corrected limit.
        EXPECT_EQ(edit->MaxLength(), caso.dado);
        EXPECT_EQ(edit->lineEdit()->maxLength(), caso.efetivo);
    }
}

TEST(MesAnoEditCalendario, OpensBelowOrAboveAndStaysOnTheScreen) {
    // In the first case the top is 225 + 1 = 226 and the bottom 226 + 172 = 398, which fits in
    // 768. From 725 it would end at 898, so the calendar goes above, at 700 - 172 = 528. At the
    // right edge 951 + 187 passes 1024, so the left becomes 836.
    const QRect tela(0, 0, 1024, 768);
    const QSize calendario(187, 172);
    const struct {
        const char* caso;
        QPoint topoEsquerdo, baseDireita, posicao;
    } casos[] = {
        {"in the middle: below, one pixel in", {100, 200}, {180, 225}, {101, 226}},
        {"at the bottom: above", {100, 700}, {180, 725}, {101, 700 - 172}},
        {"at the right edge: shifted left", {950, 200}, {1030, 225}, {1024 - 187 - 1, 226}},
        {"in the corner: above and shifted", {950, 700}, {1030, 725}, {1024 - 187 - 1, 700 - 172}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        EXPECT_EQ(TMesAnoEdit::PosicaoCalendario(caso.topoEsquerdo, caso.baseDireita, calendario, tela), caso.posicao);
    }
}

}  // namespace
