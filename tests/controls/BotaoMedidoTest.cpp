/*
 * Compares the size hints of TCaixaMedida, TOpcaoMedida and TBotaoMedido with those of the Qt
 * classes they stand beside. A measured button and a plain one are put in the same state and must
 * answer the same sizeHint(), so no pixel size is written here and the checks do not depend on the
 * style or font in use. The first test varies caption, font, style sheet and icon; the second
 * varies what a push button's margins depend on, including its parent.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "controls/forms/BotaoMedido.h"

namespace {

// Whatever was measured before, a kept size is the one Qt gives a plain button in the same state.
template <typename Medido, typename Simples>
void ComparaComOSimples() {
    struct Caso {
        const char* nome;
        std::function<void(QAbstractButton&)> ajusta;
    };
    // The order matters. The second case repeats the first caption on new buttons, and the font,
    // style sheet and icon cases reuse it too, so a size remembered by caption alone would come
    // back wrong for them.
    const Caso casos[] = {
        {"caption", [](QAbstractButton& b) { b.setText(QStringLiteral("Zeros à esquerda")); }},
        {"same caption again", [](QAbstractButton& b) { b.setText(QStringLiteral("Zeros à esquerda")); }},
        {"longer caption",
         [](QAbstractButton& b) { b.setText(QStringLiteral("Zeros à esquerda e à direita")); }},
        {"larger font",
         [](QAbstractButton& b) {
             b.setText(QStringLiteral("Zeros à esquerda"));
             QFont fonte = b.font();
             fonte.setPointSize(fonte.pointSize() + 6);
             b.setFont(fonte);
         }},
        {"bold font",
         [](QAbstractButton& b) {
             b.setText(QStringLiteral("Zeros à esquerda"));
             QFont fonte = b.font();
             fonte.setBold(true);
             b.setFont(fonte);
         }},
        {"style sheet",
         [](QAbstractButton& b) {
             b.setText(QStringLiteral("Zeros à esquerda"));
             b.setStyleSheet(QStringLiteral("padding: 12px"));
         }},
        {"icon",
         [](QAbstractButton& b) {
             b.setText(QStringLiteral("Zeros à esquerda"));
             QPixmap figura(32, 32);
             figura.fill(Qt::red);
             b.setIcon(QIcon(figura));
             b.setIconSize(QSize(32, 32));
         }},
    };
    for (const Caso& caso : casos) {
        Medido medido;
        Simples simples;
        caso.ajusta(medido);
        caso.ajusta(simples);
        // This call also makes the button measure itself. Without it, the check after the caption
        // change would have no earlier size that could go stale.
        EXPECT_EQ(medido.sizeHint(), simples.sizeHint()) << caso.nome;
        // A caption changed after the first measure is measured again.
        medido.setText(medido.text() + QStringLiteral(" mais"));
        simples.setText(simples.text() + QStringLiteral(" mais"));
        EXPECT_EQ(medido.sizeHint(), simples.sizeHint()) << caso.nome << " (changed)";
    }
}

// The three pairs run one after another over the same captions, so a size kept for a check box and
// handed to a radio or push button would show as a difference.
TEST(BotaoMedidoTest, AKeptSizeIsTheSizeOfAPlainButtonInTheSameState) {
    ComparaComOSimples<TCaixaMedida, QCheckBox>();
    ComparaComOSimples<TOpcaoMedida, QRadioButton>();
    ComparaComOSimples<TBotaoMedido, QPushButton>();
}

// A push button's margins follow from its default, flat and dialog state, its menu and a button box.
TEST(BotaoMedidoTest, APushButtonKeepsASizePerDefaultFlatAndDialogState) {
    struct Caso {
        const char* nome;
        std::function<void(QPushButton&)> ajusta;
    };
    const Caso casos[] = {
        {"plain", [](QPushButton&) {}},
        {"default", [](QPushButton& b) { b.setDefault(true); }},
        {"auto default", [](QPushButton& b) { b.setAutoDefault(true); }},
        {"flat", [](QPushButton& b) { b.setFlat(true); }},
        {"menu", [](QPushButton& b) { b.setMenu(new QMenu(&b)); }},
    };
    for (const bool emDialogo : {false, true}) {
        QDialog dialogo;
        QDialogButtonBox caixa;
        for (const Caso& caso : casos) {
            for (const bool naCaixa : {false, true}) {
                // The button box wins over the dialog: with naCaixa set, the parent is caixa
                // whatever emDialogo says. The cast gives both branches a common pointer type,
                // which QDialogButtonBox and QDialog do not have between them.
                QWidget* pai = naCaixa ? static_cast<QWidget*>(&caixa) : emDialogo ? &dialogo : nullptr;
                // Both buttons die at the end of the pass, before their parent, and a dying child
                // leaves its parent's list, so dialogo and caixa never delete an object that lives
                // on the stack.
                TBotaoMedido medido(QStringLiteral("Cancelar"), pai);
                QPushButton simples(QStringLiteral("Cancelar"), pai);
                caso.ajusta(medido);
                caso.ajusta(simples);
                EXPECT_EQ(medido.sizeHint(), simples.sizeHint())
                    << caso.nome << (emDialogo ? " in a dialog" : "") << (naCaixa ? " in a button box" : "");
            }
        }
    }
}

}  // namespace
