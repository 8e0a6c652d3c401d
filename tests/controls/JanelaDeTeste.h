#pragma once
// An offscreen window that holds a date picker and a second field to move the focus to, shown and
// active, with the dialogs scripted.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "controls/edits/DatePicker.h"
#include "support/ScriptedDialogs.h"

class JanelaDeTeste : public ::testing::Test {
protected:
    void SetUp() override {
        janela.resize(400, 300);
        janela.move(0, 0);
        picker = new TDatePicker(&janela);
        picker->move(10, 10);
        outro = new QLineEdit(&janela);
        outro->move(10, 250);
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    }

    // Types the digits into the picker's edit as a user would, from its first position.
    void Digita(const QString& digitos) {
        picker->Edit->setFocus();
        picker->Edit->selectAll();
        QTest::keyClick(picker->Edit, Qt::Key_Delete);
        picker->Edit->setCursorPosition(0);
        QTest::keyClicks(picker->Edit, digitos);
    }

    ScriptedDialogs dialogos;
    QWidget janela;
    TDatePicker* picker = nullptr;
    QLineEdit* outro = nullptr;
};
