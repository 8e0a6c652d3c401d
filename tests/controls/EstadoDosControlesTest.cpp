#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include "controls/edits/RadioGroup.h"
#include "controls/forms/EstadoDosControles.h"
#include "controls/search/EditSelRegistro.h"

namespace {

// What a form's controls held when kept comes back whichever way they were changed since: the
// group's choice, a selection disabled through one of its parts or as a whole, and controls that
// kept their state are left as they are.
TEST(EstadoDosControlesTest, RestauraBringsBackWhatChangedAndLeavesTheRest) {
    QWidget forma;
    auto* grupo = new TRadioGroup(QString(), {"Nota", "Pedido", "Ambos"}, &forma);
    auto* parado = new TRadioGroup(QString(), {"Sim", "Não"}, &forma);
    auto* selecao = new TEditSelRegistro(&forma);
    auto* desabilitada = new TEditSelRegistro(&forma);
    grupo->SetItemIndex(1);
    parado->SetItemIndex(0);
    selecao->SetText(QStringLiteral("505"));
    desabilitada->SetEnabled(false);
    TEstadoDosControles estado;
    estado.Guarda(forma);

    grupo->SetItemIndex(2);
    selecao->Edit->setEnabled(false);
    selecao->SetText(QStringLiteral("504"));
    desabilitada->Botao->setEnabled(true);
    ASSERT_TRUE(estado.Restaura());

    EXPECT_EQ(grupo->ItemIndex(), 1);
    EXPECT_FALSE(grupo->Item(2)->isChecked());
    EXPECT_EQ(parado->ItemIndex(), 0);
    EXPECT_TRUE(selecao->Enabled());
    EXPECT_TRUE(selecao->Edit->isEnabled());
    EXPECT_TRUE(selecao->Botao->isEnabled());
    EXPECT_EQ(selecao->Text(), QStringLiteral("505"));
    EXPECT_FALSE(desabilitada->Enabled());
    EXPECT_FALSE(desabilitada->Edit->isEnabled());
    EXPECT_FALSE(desabilitada->Botao->isEnabled());

    selecao->SetEnabled(false);
    grupo->SetItemIndex(-1);
    ASSERT_TRUE(estado.Restaura());
    EXPECT_TRUE(selecao->Enabled());
    EXPECT_TRUE(selecao->Edit->isEnabled());
    EXPECT_EQ(grupo->ItemIndex(), 1);
}

// The controls whose value the caller sets again keep it; whether they are hidden or enabled still
// comes back, and so does every other control's value, and all of them without the list.
TEST(EstadoDosControlesTest, RestauraLeavesTheValuesItIsToldToKeep) {
    QWidget forma;
    auto* arquivo = new QLineEdit(&forma);
    auto* selecao = new TEditSelRegistro(&forma);
    auto* grupo = new TRadioGroup(QString(), {"Nota", "Pedido"}, &forma);
    auto* outro = new QLineEdit(&forma);
    TEstadoDosControles estado;
    estado.Guarda(forma);

    arquivo->setText(QStringLiteral("nota.xml"));
    arquivo->setEnabled(false);
    arquivo->hide();
    selecao->SetText(QStringLiteral("10"));
    selecao->SetEnabled(false);
    grupo->SetItemIndex(1);
    outro->setText(QStringLiteral("x"));
    ASSERT_TRUE(estado.Restaura({arquivo, selecao, grupo}));
    EXPECT_EQ(arquivo->text(), QStringLiteral("nota.xml"));
    EXPECT_TRUE(arquivo->isEnabled());
    EXPECT_FALSE(arquivo->isHidden());
    EXPECT_EQ(selecao->Text(), QStringLiteral("10"));
    EXPECT_TRUE(selecao->Enabled());
    EXPECT_TRUE(selecao->Edit->isEnabled());
    EXPECT_EQ(grupo->ItemIndex(), 1);
    EXPECT_EQ(outro->text(), QString());

    ASSERT_TRUE(estado.Restaura());
    EXPECT_EQ(arquivo->text(), QString());
    EXPECT_EQ(selecao->Text(), QString());
    EXPECT_EQ(grupo->ItemIndex(), -1);
}

}  // namespace
