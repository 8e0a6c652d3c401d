/*
 * Drives the numeric edits through real key presses and focus changes and reads back both text and
 * value. A mask limits what can be typed; leaving the edit writes the text again with the mask,
 * and entering it takes the thousands dots out. One fixture puts an edit beside a plain line edit
 * that serves to take the focus away. A second one builds on it with a one-record dataset, so that
 * typing, posting and read-only links can be followed down to the field. Expected texts use the
 * decimal comma and the thousands dot unless a test sets other separators.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "controls/edits/DBEditNumero.h"
#include "controls/edits/EditNumero.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/FormatSettings.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

class EditNumeroTest : public ::testing::Test {
protected:
    void SetUp() override {
        janela.resize(300, 200);
        edit = new TEditNumero(&janela);
        outro = new QLineEdit(&janela);
        outro->move(0, 100);
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        // Showing the window may give the first child the focus, so it is moved away; a later
        // Entra() is then a real focus-in.
        Sai();
    }
    void Entra() {
        edit->setFocus();
        QApplication::processEvents();
    }
    void Sai() {
        outro->setFocus();
        QApplication::processEvents();
    }
    // The old content is deleted before typing, so the typing rule judges each character against
    // the new text alone.
    void Digita(const QString& texto) {
        Entra();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, texto);
    }

    // Declared first and so destroyed last, after the window and the edits it owns.
    ScriptedDialogs dialogos;
    QWidget janela;
    TEditNumero* edit = nullptr;
    QLineEdit* outro = nullptr;
};

TEST_F(EditNumeroTest, TypingIsCutToWhatTheMaskHolds) {
    struct Caso {
        QString mascara, digitado, fica;
    };
    // Each key is judged on its own: with "##0.00", "12,345" loses its third decimal and "1234"
    // its fourth whole digit, while the rest stays.
    const Caso casos[] = {
        {"##0.00", "12,345", "12,34"},
        {"##0.00", "1234", "123"},
        {"##0.00", "12a", "12"},
        {"##0.00", "12-", "12,00"},  // written again without the sign, so formatted
        {",0.##", "12,5", "125"},    // no decimals: the comma is refused
        {"", "-45", "-45"},
    };
    for (const Caso& c : casos) {
        edit->MascaraEdicao = c.mascara;
        Digita(c.digitado);
        EXPECT_EQ(edit->text(), c.fica) << c.mascara.toStdString() << " " << c.digitado.toStdString();
        // Leaves only after the check, because leaving would format the text, and so that the next
        // turn enters the edit afresh.
        Sai();
    }
}

TEST_F(EditNumeroTest, LeavingFormatsWithTheMask) {
    edit->MascaraEdicao = "##0.00";
    Digita("12,5");
    Sai();
    EXPECT_EQ(edit->text(), "12,50");
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);
}

TEST_F(EditNumeroTest, TextAndValueWrites) {
    edit->MascaraEdicao = "#,##0.00";
    edit->SetText("1.234,56");
    EXPECT_EQ(edit->text(), "1.234,56");
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.56);
    // A text that is no number empties the edit and makes the value 0.
    edit->SetText("abc");
    EXPECT_EQ(edit->text(), "");
    EXPECT_DOUBLE_EQ(edit->Value(), 0);

    edit->MascaraEdicao = "0.00";
    // The value is rounded to the mask's decimals and not just shown so: 1.239 becomes 1,24, and
    // Value() then reads 1.24.
    edit->SetValue(1.239);
    EXPECT_EQ(edit->text(), "1,24");
    EXPECT_DOUBLE_EQ(edit->Value(), 1.24);

    edit->SetText("1.234,5");
    edit->MascaraEdicao.clear();
    edit->setText("1.234,5");
    // Without a mask the thousands dot is still understood: "1.234,5" reads as 1234.5, and an
    // empty text as 0.
    EXPECT_DOUBLE_EQ(edit->ValorFloat(), 1234.5);
    edit->setText("");
    EXPECT_DOUBLE_EQ(edit->ValorFloat(), 0);
}

// The same text written again follows a change of the mask or of the separators in between.
TEST_F(EditNumeroTest, TheSameTextAgainTakesTheMaskAndSeparatorsOfTheMoment) {
    struct Caso {
        const char* mascara;
        QChar decimal;
        QChar milhar;
        const char* esperado;
    };
    // The last case repeats the first, so going back to an earlier mask and separators is checked
    // too.
    for (const Caso& caso : {Caso{"######0", ',', '.', "1234"}, Caso{"#,##0.00", ',', '.', "1.234,00"},
                             Caso{"#,##0.00", '.', ',', "1,234.00"}, Caso{"######0", ',', '.', "1234"}}) {
        const TFormatSettingsGuard guarda;
        FormatSettings().DecimalSeparator = caso.decimal;
        FormatSettings().ThousandSeparator = caso.milhar;
        edit->MascaraEdicao = QString::fromLatin1(caso.mascara);
        edit->SetText("1234");
        EXPECT_EQ(edit->text(), QString::fromLatin1(caso.esperado)) << caso.mascara;
        EXPECT_DOUBLE_EQ(edit->Value(), 1234);
    }
}

// Entering an edit whose mask groups thousands used to feed its own dots to the typing rule,
// which ate the number character by character.
TEST_F(EditNumeroTest, GroupedMaskAcceptsItsOwnText) {
    edit->MascaraEdicao = "#,##0.00";
    edit->SetText("1234,5");
    ASSERT_EQ(edit->text(), "1.234,50");
    Entra();
    EXPECT_EQ(edit->text(), "1234,50");
    Sai();
    EXPECT_EQ(edit->text(), "1.234,50");
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5);
}

TEST_F(EditNumeroTest, TwoCtrlPressesOpenTheCalculator) {
    edit->MascaraEdicao = "##0";
    Entra();
    QTest::keyClick(edit, Qt::Key_Control);
    // Another key between two Ctrl presses breaks the pair, so the Ctrl after it counts as a first
    // press again.
    QTest::keyClick(edit, Qt::Key_Shift);
    QTest::keyClick(edit, Qt::Key_Control);
    EXPECT_TRUE(dialogos.Shown().empty());

    dialogos.Type("150");
    // One press is enough here: it pairs with the last Ctrl above. The answer is queued beforehand
    // because the calculator runs inside this key press.
    QTest::keyClick(edit, Qt::Key_Control);
    EXPECT_EQ(edit->text(), "150");

    dialogos.Type("1500");
    QTest::keyClick(edit, Qt::Key_Control);
    QTest::keyClick(edit, Qt::Key_Control);
    // 1500 has four digits where "##0" holds three, so the result is refused with a message and
    // the edit emptied.
    EXPECT_EQ(dialogos.Last().Message.Text, "Número inválido!");
    EXPECT_EQ(edit->text(), "");

    edit->MascaraEdicao.clear();
    edit->setText("7");
    dialogos.Type("9");
    QTest::keyClick(edit, Qt::Key_Control);
    QTest::keyClick(edit, Qt::Key_Control);
    // Without a mask the two presses leave the text alone; the 9 does not arrive.
    EXPECT_EQ(edit->text(), "7");
}

class DBEditNumeroTest : public EditNumeroTest {
protected:
    void SetUp() override {
        EditNumeroTest::SetUp();
        cds.FieldDefs.Add("VALOR", ftFloat, 0);
        cds.CreateDataSet();
        cds.AppendRecord({1234.5});
        fonte.SetDataSet(&cds);
        db = new TDBEditNumero(&janela);
        db->move(0, 50);
        db->MascaraEdicao = "#,##0.00";
        db->SetDataSource(&fonte);
        db->SetDataField("VALOR");
        // A child added to a window already on screen stays hidden until shown, and a hidden edit
        // could not take the focus.
        db->show();
    }
    void EntraDb() {
        db->setFocus();
        QApplication::processEvents();
    }

    // Destroyed before the base fixture's window, so db, which the window owns, is deleted after
    // its dataset and data source.
    TClientDataSet cds;
    TDataSource fonte;
    TDBEditNumero* db = nullptr;
};

TEST_F(DBEditNumeroTest, ShowsTheFieldAndWritesBackOnLeaving) {
    EXPECT_EQ(db->text(), "1.234,50");
    EntraDb();
    EXPECT_EQ(db->text(), "1234,50");
    db->selectAll();
    QTest::keyClicks(db, "12,345");
    // Typing alone puts the dataset into edit state; the field itself is checked only after
    // leaving.
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_EQ(db->text(), "12,34");
    Sai();
    EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), 12.34);
    EXPECT_EQ(db->text(), "12,34");
}

TEST_F(DBEditNumeroTest, TypingOverTheWholeTextStartsANewValue) {
    EntraDb();
    db->selectAll();
    QTest::keyClick(db, Qt::Key_7);
    EXPECT_EQ(db->text(), "7");
    EXPECT_TRUE(db->Modified());
    EXPECT_EQ(cds.State(), dsEdit);
    // Posted with the focus still in the edit: the pending 7 must reach the field without leaving
    // first.
    cds.Post();
    EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), 7);
}

TEST_F(DBEditNumeroTest, ReadOnlyKeepsTheField) {
    db->SetReadOnly(true);
    EntraDb();
    QTest::keyClicks(db, "9");
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), 1234.5);
}

}  // namespace
