#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls/MAEdit.h"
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
    QApplication::processEvents();
    EXPECT_EQ(dialogos.Last().Message.Text, "[13/2024] não é um Mês/Ano válido.");
    EXPECT_EQ(edit->Text(), "13/2024");
}

TEST_F(MAEditTest, CalendarChoosesAMonthOfAnotherYear) {
    edit->SetText("03/2024");
    QTimer::singleShot(0, [this] {
        TFCalMes* c = edit->Calendario();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->BtnMes[4]->text(), "MAI");
        c->BtnAnoAnt->click();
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

}  // namespace
