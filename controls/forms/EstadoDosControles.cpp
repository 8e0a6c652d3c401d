/*
 * Takes a picture of a form's widgets and writes it back later. Guarda walks the tree depth first,
 * keeping a guarded pointer, kind, hidden and disabled state and value of each widget, then counts
 * the objects under the form. Restaura compares that count and the pointers before it changes
 * anything. A composite control is one entry and its parts are not walked, so Valor, Composto and
 * TipoDe must agree on which classes are composite.
 */
#include "controls/forms/EstadoDosControles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "controls/search/EditSelRegistro.h"
#include "controls/edits/RadioGroup.h"

namespace {

// The value of a control that has one; the parts of a composite control are its own.
QVariant Valor(QWidget& w) {
    if (auto* selecao = qobject_cast<TEditSelRegistro*>(&w)) {
        return selecao->Text();
    }
    if (auto* grupo = qobject_cast<TRadioGroup*>(&w)) {
        return grupo->ItemIndex();
    }
    if (auto* combo = qobject_cast<QComboBox*>(&w)) {
        return combo->currentIndex();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(&w)) {
        return edit->text();
    }
    if (auto* botao = qobject_cast<QAbstractButton*>(&w); botao && botao->isCheckable()) {
        return botao->isChecked();
    }
    // An invalid value marks a control that holds none, such as a label or a button that cannot be
    // checked; RestauraControle leaves its value alone.
    return {};
}

bool Composto(const QWidget& w) {
    return qobject_cast<const TEditSelRegistro*>(&w) || qobject_cast<const TRadioGroup*>(&w) ||
           qobject_cast<const QComboBox*>(&w);
}

bool Desabilitado(const QWidget& w) {
    if (auto* selecao = qobject_cast<const TEditSelRegistro*>(&w)) {
        return !selecao->Enabled();
    }
    // The widget's own disabled mark, not isEnabled, which is also false under a disabled parent.
    // Kept from isEnabled, a child of a disabled panel would be disabled by itself on restoring
    // and stay so once the panel is enabled.
    return w.testAttribute(Qt::WA_ForceDisabled);
}

// The objects under a form, counted without listing them.
int Descendentes(const QObject& pai) {
    int total = 0;
    for (const QObject* filho : pai.children()) {
        // Counts every object, layouts and the inner parts of composite controls included, not
        // just the widgets kept.
        total += 1 + Descendentes(*filho);
    }
    return total;
}

}  // namespace

TEstadoDosControles::TTipo TEstadoDosControles::TipoDe(QWidget& w) {
    if (qobject_cast<TEditSelRegistro*>(&w)) {
        return TTipo::Selecao;
    }
    if (qobject_cast<TRadioGroup*>(&w)) {
        return TTipo::Grupo;
    }
    if (qobject_cast<QComboBox*>(&w)) {
        return TTipo::Combo;
    }
    if (qobject_cast<QLineEdit*>(&w)) {
        return TTipo::Edit;
    }
    return qobject_cast<QAbstractButton*>(&w) ? TTipo::Botao : TTipo::Outro;
}

void TEstadoDosControles::RestauraControle(const TControle& c, bool comValor) {
    QWidget& w = *c.Controle;
    if (c.Tipo == TTipo::Selecao) {
        // The casts here and below are unchecked: they rest on the kind TipoDe found with
        // qobject_cast when the control was kept.
        auto& selecao = static_cast<TEditSelRegistro&>(w);
        // The edit and the button inside have no entries of their own, so they are compared here:
        // one of them out of step is enough to set the whole control again.
        if (selecao.Enabled() == c.Desabilitado ||
            selecao.Edit->testAttribute(Qt::WA_ForceDisabled) != c.Desabilitado ||
            selecao.Botao->testAttribute(Qt::WA_ForceDisabled) != c.Desabilitado) {
            selecao.SetEnabled(!c.Desabilitado);
        }
        if (comValor && selecao.Text() != c.Valor.toString()) {
            selecao.SetText(c.Valor.toString());
        }
        return;
    }
    if (w.testAttribute(Qt::WA_ForceDisabled) != c.Desabilitado) {
        w.setEnabled(!c.Desabilitado);
    }
    if (!comValor || !c.Valor.isValid()) {
        return;
    }
    switch (c.Tipo) {
        case TTipo::Grupo:
            if (auto& grupo = static_cast<TRadioGroup&>(w); grupo.ItemIndex() != c.Valor.toInt()) {
                grupo.SetItemIndex(c.Valor.toInt());
            }
            break;
        case TTipo::Combo:
            static_cast<QComboBox&>(w).setCurrentIndex(c.Valor.toInt());
            break;
        case TTipo::Edit:
            // Setting even an equal text would move the cursor and clear the undo history.
            if (auto& edit = static_cast<QLineEdit&>(w); edit.text() != c.Valor.toString()) {
                edit.setText(c.Valor.toString());
            }
            break;
        case TTipo::Botao:
            // A button that cannot be checked has an invalid value and has already returned above.
            static_cast<QAbstractButton&>(w).setChecked(c.Valor.toBool());
            break;
        default:
            break;
    }
}

void TEstadoDosControles::Guarda(QWidget& Forma) {
    forma_ = &Forma;
    controles_.clear();
    GuardaFilhos(Forma);
    objetos_ = ObjetosDaForma();
}

void TEstadoDosControles::GuardaFilhos(QWidget& Pai) {
    for (QObject* filho : Pai.children()) {
        auto* w = qobject_cast<QWidget*>(filho);
        if (!w) {
            continue;
        }
        controles_.push_back({w, TipoDe(*w), w->isHidden(), Desabilitado(*w), Valor(*w)});
        if (!Composto(*w)) {
            GuardaFilhos(*w);
        }
    }
}

int TEstadoDosControles::ObjetosDaForma() const {
    return forma_ ? Descendentes(*forma_) : -1;
}

// Parents come before their children, so that a control shown again is shown under a parent that is.
bool TEstadoDosControles::Restaura(const std::vector<const QWidget*>& valoresMantidos) const {
    if (!forma_ || ObjetosDaForma() != objetos_) {
        return false;
    }
    // The count alone misses one control destroyed and another made in its place; the null pointer
    // of the destroyed one shows it. All pointers are checked before the first change, so a false
    // leaves no form half restored.
    for (const TControle& c : controles_) {
        if (!c.Controle) {
            return false;
        }
    }
    for (const TControle& c : controles_) {
        QWidget& w = *c.Controle;
        if (w.isHidden() != c.Oculto) {
            w.setHidden(c.Oculto);
        }
        RestauraControle(c, std::find(valoresMantidos.begin(), valoresMantidos.end(), &w) ==
                                valoresMantidos.end());
    }
    return true;
}
