// Every control of the suite placed on one form, as the batch window and the import dialog place
// them, painted offscreen.
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QImage>
#include <QTest>

#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/DBDatePicker.h"
#include "controls/edits/DBEditNumero.h"
#include "controls/grids/DBGridQOR.h"
#include "controls/edits/DatePicker.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/edits/MAEdit.h"
#include "controls/edits/cxCurrencyCalcEdit.h"
#include "controls/grids/cxDBGridQOR.h"
#include "platform/data/ClientDataSet.h"
#include "support/ScriptedDialogs.h"

namespace {

// Binds the data-aware controls to one record, lays everything out on a single form and renders it
// to an image. Besides the picture it checks three bound controls and that no dialog came up on
// the way.
TEST(Formulario, EveryControlPaintsOffscreen) {
    ScriptedDialogs dialogos;
    TClientDataSet cds;
    cds.FieldDefs.Add("VALOR", ftFloat, 0);
    cds.FieldDefs.Add("DATA", ftDateTime, 0);
    cds.FieldDefs.Add("ATIVO", ftString, 1);
    cds.FieldDefs.Add("CODIGO", ftInteger, 0);
    cds.CreateDataSet();
    // One value for each field, in the order of the definitions above: 12.5 for the number, "S"
    // for both the combo and the check box.
    cds.AppendRecord({12.5, EncodeDate(2026, 1, 5), "S", 1});
    TDataSource fonte;
    fonte.SetDataSet(&cds);

    QWidget form;
    form.setObjectName("frmControles");
    auto* campos = new QFormLayout(&form);
    // The controls are created without a parent; the layout belongs to the form, so adding a row
    // hands them over and the form deletes them.
    campos->addRow("TEditNumero", new TEditNumero);
    auto* dbNumero = new TDBEditNumero;
    dbNumero->SetDataSource(&fonte);
    dbNumero->SetDataField("VALOR");
    campos->addRow("TDBEditNumero", dbNumero);
    campos->addRow("TcxMoedaEdit", new TcxMoedaEdit);
    campos->addRow("TDatePicker", new TDatePicker);
    auto* dbData = new TDBDatePicker;
    dbData->SetDataSource(&fonte);
    dbData->SetDataField("DATA");
    campos->addRow("TDBDatePicker", dbData);
    campos->addRow("TMesAnoEdit", new TMesAnoEdit);
    auto* combo = new TDBComboBoxQOR;
    // Values and items pair up by position: "S" in the field shows "Sim", "N" shows "Não".
    combo->Values = {"S", "N"};
    combo->SetItems({"Sim", "Não"});
    combo->SetDataSource(&fonte);
    combo->SetDataField("ATIVO");
    campos->addRow("TDBComboBoxQOR", combo);
    auto* caixa = new TDBCheckBox;
    // Shares the ATIVO field with the combo; no values are given here, and "S" has to count as
    // checked.
    caixa->SetDataSource(&fonte);
    caixa->SetDataField("ATIVO");
    campos->addRow("TDBCheckBox", caixa);
    campos->addRow("TEditSelRegistro", new TEditSelRegistro);
    auto* grade = new TcxDBGridQOR;
    grade->SetDataSource(&fonte);
    campos->addRow("TcxDBGridQOR", grade);
    auto* grid = new TDBGridQOR;
    grid->SetDataSource(&fonte);
    campos->addRow("TDBGridQOR", grid);
    auto* navegador = new TDBNavigator;
    navegador->SetDataSource(&fonte);
    campos->addRow("TDBNavigator", navegador);

    form.resize(520, 760);
    form.show();
    // The form must be on screen before it is grabbed, so that the layout has given the controls
    // their places.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage foto = form.grab().toImage();
    ASSERT_FALSE(foto.isNull());
    // Something was drawn: the picture is not one flat colour.
    const QRgb primeiro = foto.pixel(0, 0);
    bool variado = false;
    // Samples every seventh pixel in both directions and stops at the first one that differs from
    // the corner, which is enough to tell a drawn form from a blank one.
    for (int y = 0; y < foto.height() && !variado; y += 7) {
        for (int x = 0; x < foto.width() && !variado; x += 7) {
            variado = foto.pixel(x, y) != primeiro;
        }
    }
    EXPECT_TRUE(variado);
    // No mask was set, so 12.5 appears without padding as "12,5" and not "12,50".
    EXPECT_EQ(dbNumero->text(), "12,5");
    EXPECT_EQ(combo->currentText(), "Sim");
    EXPECT_EQ(caixa->checkState(), Qt::Checked);
    EXPECT_TRUE(dialogos.Shown().empty());
}

}  // namespace
