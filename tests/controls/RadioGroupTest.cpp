/*
 * Checks a group of radio buttons built from a list of captions: where the items go in the grid,
 * which one is chosen by index, and how an item added later joins the same numbering and signal.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGridLayout>

#include "controls/edits/RadioGroup.h"

namespace {

TEST(RadioGroupTest, ItemsFillTheColumnsRowByRow) {
    TRadioGroup grupo(QStringLiteral("Pessoa"), {"Física", "Jurídica", "Ambas"}, 2);
    auto* grade = qobject_cast<QGridLayout*>(grupo.layout());
    ASSERT_NE(grade, nullptr);
    int linha = 0, coluna = 0, linhas = 0, colunas = 0;
    // With two columns, item 2 goes to row 2 / 2 = 1 and column 2 % 2 = 0.
    grade->getItemPosition(grade->indexOf(grupo.Item(2)), &linha, &coluna, &linhas, &colunas);
    EXPECT_EQ(linha, 1);
    EXPECT_EQ(coluna, 0);
    EXPECT_EQ(grupo.Count(), 3);
    EXPECT_EQ(grupo.Item(3), nullptr);
}

TEST(RadioGroupTest, AnIndexOutsideTheItemsChoosesNone) {
    TRadioGroup grupo(QString(), {"Início", "Fim"});
    EXPECT_EQ(grupo.ItemIndex(), -1);
    grupo.SetItemIndex(1);
    EXPECT_EQ(grupo.ItemIndex(), 1);
    // Choosing another item must also uncheck the one chosen before.
    grupo.SetItemIndex(0);
    EXPECT_FALSE(grupo.Item(1)->isChecked());
    grupo.SetItemIndex(-1);
    EXPECT_EQ(grupo.ItemIndex(), -1);
    grupo.SetItemIndex(5);
    EXPECT_EQ(grupo.ItemIndex(), -1);
}

TEST(RadioGroupTest, AnAddedItemTakesTheNextIndexAndReportsItsClick) {
    TRadioGroup grupo(QString(), {"Nota", "Pedido"});
    grupo.AdicionaItem(QStringLiteral("Pedido DIMS"));
    int cliques = 0;
    QObject::connect(&grupo, &TRadioGroup::Clicado, [&cliques] { ++cliques; });
    // click() acts as a user's click, so the signal must come exactly once.
    grupo.Item(2)->click();
    EXPECT_EQ(grupo.ItemIndex(), 2);
    EXPECT_EQ(grupo.Item(2)->text(), "Pedido DIMS");
    EXPECT_EQ(cliques, 1);
}

}  // namespace
