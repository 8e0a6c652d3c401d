/*
 * Writes a panel of three of the suite's own edits to one options string with ObjetoToDefault,
 * blanks them, and reads the same string back with DefaultToObjeto.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLineEdit>

#include "app/uDefaultTela.h"
#include "controls/edits/DatePicker.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "platform/datetime/DateTime.h"
#include "support/PrintQString.h"

namespace {

// The suite's own controls keep their values in the saved options and get them back.
TEST(OpcoesSalvas, OwnControlsRoundTrip) {
    QWidget form;
    auto* painel = new QFrame(&form);
    painel->setObjectName("pnlFiltro");
    auto* numero = new TEditNumero(painel);
    numero->setObjectName("edtFornecedor");
    numero->MascaraEdicao = "#,##0.00";
    auto* data = new TDatePicker(painel);
    data->setObjectName("dtpEmissao");
    auto* codigo = new TEditSelRegistro(painel);
    codigo->setObjectName("edtRevenda");

    numero->SetText("1234,5");
    data->SetDate(EncodeDate(2026, 3, 9));
    codigo->SetText("12");
    QString config;
    ObjetoToDefault(form, config);
    // The numeric edit is saved as its masked text: 1234,5 under #,##0.00 becomes 1.234,50, with
    // the comma as decimal sign.
    EXPECT_EQ(config, "edtFornecedor||1.234,50;;dtpEmissao||09/03/2026;;edtRevenda||12;;");

    // Without this blanking the checks below would pass on what the controls still held, even if
    // nothing was read from config.
    numero->SetText("");
    data->SetDate(0);
    codigo->SetText("");
    DefaultToObjeto(form, config);
    EXPECT_EQ(numero->text(), "1.234,50");
    EXPECT_DOUBLE_EQ(numero->Value(), 1234.5);
    EXPECT_EQ(data->Date(), EncodeDate(2026, 3, 9));
    EXPECT_EQ(codigo->Text(), "12");
}

}  // namespace
