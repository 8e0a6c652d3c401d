/*
 * Compares labels, group boxes and combos that keep their measured sizes with the plain Qt widgets
 * they derive from. Each table case puts a fresh pair of widgets, one of each kind, in the same
 * state with the same function, and the size hints must be equal. The pair is then changed and
 * compared again, which shows whether a kept size is dropped when it no longer holds. No expected
 * size is written down, so the tests do not depend on the fonts or style of the machine.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <functional>

#include "controls/forms/RotuloMedido.h"

namespace {

// Works on a copy, so the widget's font changes only through setFont(). The font must be sized in
// points, since pointSize() is -1 for one sized in pixels.
QFont Maior(QFont fonte) {
    fonte.setPointSize(fonte.pointSize() + 6);
    return fonte;
}

QFont Negrito(QFont fonte) {
    fonte.setBold(true);
    return fonte;
}

// Shared by many cases on purpose: if a size were kept by the caption alone, the bold or framed
// label would get the size of the plain one and fail.
const QString kLegenda = QStringLiteral("Tipo de transação");

// Whatever was measured before, a kept size is the one Qt gives a plain label in the same state.
TEST(RotuloMedidoTest, AKeptLabelSizeIsTheSizeOfAPlainLabelInTheSameState) {
    // The function takes the base class, so the same one sets up both the measured label and the
    // plain one.
    struct Caso {
        const char* nome;
        std::function<void(QLabel&)> ajusta;
    };
    // The order counts: the plain caption is measured first, and the later cases repeat it with
    // one property changed, so a size wrongly shared between states shows up.
    const Caso casos[] = {
        {"caption", [](QLabel& l) { l.setText(kLegenda); }},
        {"same caption again", [](QLabel& l) { l.setText(kLegenda); }},
        {"longer caption", [](QLabel& l) { l.setText(kLegenda + QStringLiteral(" de entrada")); }},
        {"larger font", [](QLabel& l) { l.setText(kLegenda), l.setFont(Maior(l.font())); }},
        {"bold font", [](QLabel& l) { l.setText(kLegenda), l.setFont(Negrito(l.font())); }},
        {"word wrap",
         [](QLabel& l) {
             // With word wrap the height depends on the width offered, which the heightForWidth()
             // checks below exercise.
             l.setText(kLegenda + QStringLiteral(" com uma legenda longa que quebra em linhas"));
             l.setWordWrap(true);
         }},
        {"margin", [](QLabel& l) { l.setText(kLegenda), l.setMargin(7); }},
        {"indent", [](QLabel& l) { l.setText(kLegenda), l.setIndent(11); }},
        {"frame",
         [](QLabel& l) {
             l.setText(kLegenda);
             l.setFrameStyle(QFrame::Panel | QFrame::Sunken);
             l.setLineWidth(3);
         }},
        {"frame without indent",
         [](QLabel& l) {
             // Qt gives a framed label with no indent set an indent of its own, taken from the
             // width of an "x" in its font, so both frame and font enter the size.
             l.setText(kLegenda);
             l.setFrameStyle(QFrame::Box);
             l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
         }},
        {"contents margins", [](QLabel& l) { l.setText(kLegenda), l.setContentsMargins(3, 5, 9, 2); }},
        {"minimum width", [](QLabel& l) { l.setText(kLegenda), l.setMinimumWidth(260); }},
        {"maximum width with wrap",
         [](QLabel& l) {
             // The limit of 90 pixels is narrower than the caption, so wrapping and the maximum
             // width act together.
             l.setText(kLegenda + QStringLiteral(" com uma legenda longa que quebra em linhas"));
             l.setWordWrap(true);
             l.setMaximumWidth(90);
         }},
        {"right to left", [](QLabel& l) { l.setText(kLegenda), l.setLayoutDirection(Qt::RightToLeft); }},
        {"rich text", [](QLabel& l) { l.setText(QStringLiteral("<b>Tipo</b> de <i>transação</i>")); }},
        {"selectable",
         [](QLabel& l) { l.setText(kLegenda), l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"style sheet",
         [](QLabel& l) { l.setText(kLegenda), l.setStyleSheet(QStringLiteral("padding: 12px")); }},
        {"picture",
         [](QLabel& l) {
             // This label has no text at all; its size comes from the 40 by 30 picture.
             QPixmap figura(40, 30);
             figura.fill(Qt::red);
             l.setPixmap(figura);
         }},
    };
    for (const Caso& caso : casos) {
        // New widgets for each case, so a size that is still known from an earlier case can only
        // come from what is kept outside the widget.
        TRotuloMedido medido;
        QLabel simples;
        caso.ajusta(medido);
        caso.ajusta(simples);
        EXPECT_EQ(medido.sizeHint(), simples.sizeHint()) << caso.nome;
        EXPECT_EQ(medido.minimumSizeHint(), simples.minimumSizeHint()) << caso.nome;
        // At 60 a long wrapped caption needs more lines than at 200, so a height kept for one
        // width would be wrong for the other.
        for (const int largura : {60, 200}) {
            EXPECT_EQ(medido.heightForWidth(largura), simples.heightForWidth(largura)) << caso.nome << largura;
        }
        // Setting a text would replace the picture, so this case ends here.
        if (!medido.pixmap().isNull()) {
            continue;
        }
        // A caption changed after the first measure is measured again.
        medido.setText(medido.text() + QStringLiteral(" mais"));
        // The plain label gets the same change, so that it stays the reference.
        simples.setText(simples.text() + QStringLiteral(" mais"));
        EXPECT_EQ(medido.sizeHint(), simples.sizeHint()) << caso.nome << " (changed)";
        EXPECT_EQ(medido.minimumSizeHint(), simples.minimumSizeHint()) << caso.nome << " (changed)";
        EXPECT_EQ(medido.heightForWidth(60), simples.heightForWidth(60)) << caso.nome << " (changed)";
    }
}

TEST(RotuloMedidoTest, AShortcutLabelWithItsBuddyIsMeasuredWithoutTheMarker) {
    QLineEdit edit;
    TRotuloMedido medido(QStringLiteral("&Fornecedor"));
    QLabel simples(QStringLiteral("&Fornecedor"));
    // Measured before the buddy is set, so that a size for this same text may already be kept.
    const QSize semParceiro = medido.sizeHint();
    EXPECT_EQ(semParceiro, simples.sizeHint());
    // Without a buddy the "&" is drawn as a character; with one it only marks the shortcut. The
    // text stays the same while the width changes, so the text alone cannot identify the size.
    medido.setBuddy(&edit);
    simples.setBuddy(&edit);
    EXPECT_EQ(medido.sizeHint(), simples.sizeHint());
    EXPECT_EQ(medido.minimumSizeHint(), simples.minimumSizeHint());
}

// A group's least size is its title's or its contents', whichever is larger, as Qt gives it.
TEST(RotuloMedidoTest, AKeptGroupSizeIsTheSizeOfAPlainGroupInTheSameState) {
    const QString titulo = QStringLiteral("Remover caracteres no código público do item");
    struct Caso {
        const char* nome;
        std::function<void(QGroupBox&)> ajusta;
    };
    // The functions that capture do so by reference, which holds because titulo outlives the table
    // and the loop.
    const Caso casos[] = {
        {"title", [&](QGroupBox& g) { g.setTitle(titulo); }},
        {"same title again", [&](QGroupBox& g) { g.setTitle(titulo); }},
        {"short title", [](QGroupBox& g) { g.setTitle(QStringLiteral("Pedidos")); }},
        {"no title", [](QGroupBox&) {}},
        {"larger font", [&](QGroupBox& g) { g.setTitle(titulo), g.setFont(Maior(g.font())); }},
        {"bold font", [&](QGroupBox& g) { g.setTitle(titulo), g.setFont(Negrito(g.font())); }},
        {"flat", [&](QGroupBox& g) { g.setTitle(titulo), g.setFlat(true); }},
        {"checkable", [&](QGroupBox& g) { g.setTitle(titulo), g.setCheckable(true); }},
        {"centred title", [&](QGroupBox& g) { g.setTitle(titulo), g.setAlignment(Qt::AlignHCenter); }},
        {"contents wider than the title",
         [](QGroupBox& g) {
             g.setTitle(QStringLiteral("Pedidos"));
             auto* conteudo =
                 new QLabel(QStringLiteral("Associar automaticamente os itens aos pedidos."), &g);
             // 500 pixels is meant to exceed the short title, so that the contents decide the
             // width. The label and the layout belong to the group and go with it.
             conteudo->setMinimumWidth(500);
             (new QVBoxLayout(&g))->addWidget(conteudo);
         }},
        {"contents narrower than the title",
         [&](QGroupBox& g) {
             // The reverse case: the long title must decide, although the layout asks for less.
             g.setTitle(titulo);
             (new QVBoxLayout(&g))->addWidget(new QLabel(QStringLiteral("Zeros"), &g));
         }},
        {"style sheet",
         [&](QGroupBox& g) { g.setTitle(titulo), g.setStyleSheet(QStringLiteral("margin: 9px")); }},
    };
    for (const Caso& caso : casos) {
        TGrupoMedido medido;
        QGroupBox simples;
        caso.ajusta(medido);
        caso.ajusta(simples);
        EXPECT_EQ(medido.minimumSizeHint(), simples.minimumSizeHint()) << caso.nome;
        EXPECT_EQ(medido.sizeHint(), simples.sizeHint()) << caso.nome;
        // The longer title must be measured again, also in the groups whose layout has already
        // been asked for its size.
        medido.setTitle(medido.title() + QStringLiteral(" e mais um pouco de texto"));
        simples.setTitle(simples.title() + QStringLiteral(" e mais um pouco de texto"));
        EXPECT_EQ(medido.minimumSizeHint(), simples.minimumSizeHint()) << caso.nome << " (changed)";
        EXPECT_EQ(medido.heightForWidth(60), simples.heightForWidth(60)) << caso.nome << " (changed)";
    }
}

// The entries differ in length and the longest is last, so a combo measured from its first or
// current entry alone would come out too narrow.
const QStringList kTransacoes{QStringLiteral("Compra para revenda"), QStringLiteral("Devolução de venda"),
                              QStringLiteral("Entrada em consignação de peças e acessórios")};

// A combo is measured from its entries once, as Qt measures it; the list a combo had when first
// measured gives its size afterwards too, as in Qt.
TEST(RotuloMedidoTest, AKeptComboSizeIsTheSizeOfAPlainComboInTheSameState) {
    // ajusta sets the state before the first measure and depois changes it afterwards, to show
    // which changes must drop the kept size and which must not.
    struct Caso {
        const char* nome;
        std::function<void(QComboBox&)> ajusta;
        std::function<void(QComboBox&)> depois;
    };
    // For cases with no later change; the second comparison then checks that asking again gives
    // the same size.
    const auto nada = [](QComboBox&) {};
    const Caso casos[] = {
        {"entries", [](QComboBox& c) { c.addItems(kTransacoes); }, nada},
        {"same entries again", [](QComboBox& c) { c.addItems(kTransacoes); }, nada},
        {"no entries", nada, nada},
        {"one short entry", [](QComboBox& c) { c.addItem(QStringLiteral("Frete")); }, nada},
        {"chosen entry",
         [](QComboBox& c) {
             // Choosing the longest entry must not alter the size, which comes from the whole
             // list.
             c.addItems(kTransacoes);
             c.setCurrentIndex(2);
         },
         nada},
        {"larger font",
         [](QComboBox& c) {
             c.addItems(kTransacoes);
             c.setFont(Maior(c.font()));
         },
         nada},
        {"editable",
         [](QComboBox& c) {
             c.addItems(kTransacoes);
             c.setEditable(true);
         },
         nada},
        {"least contents length",
         [](QComboBox& c) {
             c.addItems(kTransacoes);
             c.setMinimumContentsLength(30);
         },
         nada},
        {"placeholder",
         [](QComboBox& c) {
             // The placeholder is longer than the only entry, so it takes part in the width.
             c.addItem(QStringLiteral("Frete"));
             c.setPlaceholderText(QStringLiteral("Escolha uma via de transporte"));
         },
         nada},
        {"without frame",
         [](QComboBox& c) {
             c.addItems(kTransacoes);
             c.setFrame(false);
         },
         nada},
        {"icon",
         [](QComboBox& c) {
             // The icon adds to the width of the entry and may add to its height.
             QPixmap figura(24, 24);
             figura.fill(Qt::red);
             c.addItem(QIcon(figura), QStringLiteral("Frete"));
             c.setIconSize(QSize(24, 24));
         },
         nada},
        {"adjusted to every change",
         [](QComboBox& c) {
             // Under this policy Qt measures again whenever the entries change, so the long ones
             // added later widen the combo. Under the default policy, in the next case, they leave
             // the first size standing.
             c.setSizeAdjustPolicy(QComboBox::AdjustToContents);
             c.addItem(QStringLiteral("Frete"));
         },
         [](QComboBox& c) { c.addItems(kTransacoes); }},
        {"entries added after the first measure", [](QComboBox& c) { c.addItem(QStringLiteral("Frete")); },
         [](QComboBox& c) { c.addItems(kTransacoes); }},
        {"font changed after the first measure", [](QComboBox& c) { c.addItems(kTransacoes); },
         [](QComboBox& c) { c.setFont(Negrito(c.font())); }},
        {"least contents length set after the first measure", [](QComboBox& c) { c.addItems(kTransacoes); },
         [](QComboBox& c) { c.setMinimumContentsLength(40); }},
        {"icon size set after the first measure", [](QComboBox& c) { c.addItems(kTransacoes); },
         [](QComboBox& c) { c.setIconSize(QSize(40, 40)); }},
        {"made editable after the first measure", [](QComboBox& c) { c.addItems(kTransacoes); },
         [](QComboBox& c) { c.setEditable(true); }},
        {"placeholder set after the first measure", [](QComboBox& c) { c.addItem(QStringLiteral("Frete")); },
         [](QComboBox& c) { c.setPlaceholderText(QStringLiteral("Escolha uma via de transporte")); }},
        {"frame removed after the first measure", [](QComboBox& c) { c.addItems(kTransacoes); },
         [](QComboBox& c) { c.setFrame(false); }},
        {"policy changed after the first measure", [](QComboBox& c) { c.addItem(QStringLiteral("Frete")); },
         [](QComboBox& c) {
             // The entries come first, while the old policy still keeps the size; it is the change
             // of policy that makes Qt measure again with all of them.
             c.addItems(kTransacoes);
             c.setSizeAdjustPolicy(QComboBox::AdjustToContents);
         }},
        {"style sheet",
         [](QComboBox& c) {
             c.addItems(kTransacoes);
             c.setStyleSheet(QStringLiteral("padding: 10px"));
         },
         nada},
    };
    for (const Caso& caso : casos) {
        TComboMedido medido;
        QComboBox simples;
        caso.ajusta(medido);
        caso.ajusta(simples);
        // Both combos must be measured before depois runs, or the later state would be their first
        // measure and the cases about later changes would prove nothing.
        EXPECT_EQ(medido.sizeHint(), simples.sizeHint()) << caso.nome;
        EXPECT_EQ(medido.minimumSizeHint(), simples.minimumSizeHint()) << caso.nome;
        caso.depois(medido);
        caso.depois(simples);
        EXPECT_EQ(medido.sizeHint(), simples.sizeHint()) << caso.nome << " (after)";
        EXPECT_EQ(medido.minimumSizeHint(), simples.minimumSizeHint()) << caso.nome << " (after)";
    }
}

}  // namespace
