/*
 * Checks how money is typed and displayed, and how a data-bound combo translates between the items
 * it shows and the values it stores. The money tests send keys to an edit in a shown window and
 * compare its text or value after each step, with calculator operands supplied by the scripted
 * dialogs. The combo works on a dataset built in memory, and the display rules are called
 * directly, without a widget.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/cxCurrencyCalcEdit.h"
#include "platform/data/ClientDataSet.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

class MoedaTest : public ::testing::Test {
protected:
    void SetUp() override {
        janela.resize(300, 100);
        edit = new TcxMoedaEdit(&janela);
        janela.show();
        edit->setFocus();
    }
    ScriptedDialogs dialogos;
    QWidget janela;
    TcxMoedaEdit* edit = nullptr;
};

TEST_F(MoedaTest, DigitsEnterFromTheRight) {
    EXPECT_EQ(edit->text(), "0,00");
    // Position 4 is the end of "0,00", where typed digits are appended.
    edit->setCursorPosition(4);
    // Each digit moves the number one place to the left: 0,01 then 0,12 then 1,23. Backspace moves
    // it back, Escape returns it to zero and letters change nothing.
    const char* passos[][2] = {{"1", "0,01"}, {"2", "0,12"}, {"3", "1,23"}};
    for (const auto& p : passos) {
        QTest::keyClicks(edit, p[0]);
        EXPECT_EQ(edit->text(), p[1]);
    }
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "0,12");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "0,00");
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text(), "0,00");
}

TEST_F(MoedaTest, SignSymbolAndDelete) {
    edit->SetValue(1.23);
    // The point key switches the sign, and only while AceitaNegativo is on.
    QTest::keyClicks(edit, ".");
    EXPECT_EQ(edit->text(), "1,23");  // negatives not allowed
    edit->AceitaNegativo = true;
    QTest::keyClicks(edit, ".");
    EXPECT_EQ(edit->text(), "-1,23");
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red));
    QTest::keyClicks(edit, ".");
    EXPECT_EQ(edit->text(), "1,23");

    edit->SetMostrarSimboloMoeda(true);
    edit->SetValue(1234.56);
    EXPECT_EQ(edit->text(), "R$ 1.234,56");
    // The symbol and the thousands point lengthen the text, so the end is taken from its size.
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "R$ 12.345,67");
    // Delete zeroes the whole value, unlike Backspace, which takes one digit.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
}

TEST_F(MoedaTest, CalculatorResultIsPositiveWithoutNegatives) {
    edit->SetValue(10);
    // The operand is scripted before the operator key, because that key opens the calculator.
    dialogos.Type("25");
    QTest::keyClicks(edit, "-");
    EXPECT_DOUBLE_EQ(edit->Value(), 15);  // 10 - 25, made positive
    dialogos.Type("0");
    QTest::keyClicks(edit, "/");
    EXPECT_DOUBLE_EQ(edit->Value(), 0);  // "Error"
}

TEST(DBComboBoxQOR, ValueMapsItemsToStoredValues) {
    TClientDataSet cds;
    cds.FieldDefs.Add("ATIVO", ftString, 10);
    cds.CreateDataSet();
    cds.AppendRecord({"S"});
    TDataSource fonte;
    fonte.SetDataSet(&cds);
    TDBComboBoxQOR combo;
    // Values and items pair by position: "S" with "Sim", "N" with "Não". "Talvez" has no partner.
    combo.Values = {"S", "N"};
    combo.SetItems({"Sim", "Não", "Talvez"});
    combo.SetDataSource(&fonte);
    combo.SetDataField("ATIVO");
    EXPECT_EQ(combo.currentText(), "Sim");
    combo.SetValue("N");
    EXPECT_EQ(combo.currentText(), "Não");
    EXPECT_EQ(combo.Value(), "N");
    // Setting the value puts the dataset in edit state and writes the field at once, with no post,
    // which is why Cancel below can bring "Sim" back.
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_EQ(cds.FieldByName("ATIVO").AsString(), "N");
    combo.SetValue("Talvez");  // no value: matched by its text
    EXPECT_EQ(combo.currentIndex(), 2);
    combo.SetValue("X");
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.Value(), "");
    cds.Cancel();
    EXPECT_EQ(combo.currentText(), "Sim");
}

TEST(TcxCurrencyCalcProperties, DisplayRules) {
    TcxCurrencyCalcProperties padrao;
    EXPECT_EQ(padrao.DisplayFormat, "R$ ,0.00;-R$ ,0.00");
    EXPECT_EQ(padrao.PrepareDisplayValue(1234.5, false), "R$ 1.234,50");
    EXPECT_EQ(padrao.PrepareDisplayValue(-1234.5, true), "-R$ 1.234,50");  // the format also while focused
    // A null value shows as nothing, not as zero.
    EXPECT_EQ(padrao.PrepareDisplayValue(QVariant(), false), "");
    // Precision counts significant digits, so 1234.5678 with 4 gives 1235, and 0 sets no such
    // limit. Trailing zeros are dropped: 1000 with 5 gives 1E+3. 1e20 takes an exponent even
    // without the scientific flag.
    const struct {
        int precisao;
        bool cientifica;
        bool milhar;
        double valor;
        const char* texto;
    } casos[] = {
        {0, false, false, 1234567.125, "1234567,125"},
        {0, false, true, 1234567.125, "1.234.567,125"},
        {0, false, true, -1234567, "-1.234.567"},
        {0, false, true, 123, "123"},
        {4, false, false, 1234.5678, "1235"},
        {3, false, false, 0.5, "0,5"},
        {0, true, false, 1234.5, "1,2345E+3"},
        {5, true, false, 1000, "1E+3"},
        {3, true, false, -0.00125, "-1,25E-3"},
        {0, false, false, 1e20, "1E+20"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        TcxCurrencyCalcProperties propriedades;
        // The default format would decide the text by itself; without it the precision and the two
        // flags do.
        propriedades.DisplayFormat.clear();
        propriedades.Precision = caso.precisao;
        propriedades.ScientificFormat = caso.cientifica;
        propriedades.UseThousandSeparator = caso.milhar;
        EXPECT_EQ(propriedades.PrepareDisplayValue(caso.valor, false), QString::fromLatin1(caso.texto));
    }
}

}  // namespace
