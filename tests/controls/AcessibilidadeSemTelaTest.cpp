#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QPushButton>

#include "controls/forms/AcessibilidadeSemTela.h"

// The stand-in rests on this: without a screen nothing can turn accessibility on, so no reader ever
// asks for a description.
TEST(AcessibilidadeSemTela, WithoutAScreenAccessibilityCannotBeTurnedOn) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QAccessible::setActive(true);
    EXPECT_FALSE(QAccessible::isActive());
}

// Qt still keeps a description per control; the stand-in's is bound to its control and says nothing.
TEST(AcessibilidadeSemTela, WithoutAScreenEachControlGetsAPlainDescription) {
    UsaAcessibilidadeSemTela();
    QPushButton botao(QStringLiteral("Importar"));
    QAccessibleInterface* descricao = QAccessible::queryAccessibleInterface(&botao);
    ASSERT_NE(descricao, nullptr);
    EXPECT_EQ(descricao->object(), &botao);
    EXPECT_TRUE(descricao->isValid());
    EXPECT_EQ(descricao->role(), QAccessible::NoRole);
    EXPECT_TRUE(descricao->text(QAccessible::Name).isEmpty());
}
