#include "controls/forms/EstadoDosControles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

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
    return w.testAttribute(Qt::WA_ForceDisabled);
}

void RestauraControle(QWidget& w, bool desabilitado, const QVariant& valor) {
    if (auto* selecao = qobject_cast<TEditSelRegistro*>(&w)) {
        selecao->SetEnabled(!desabilitado);
        if (selecao->Text() != valor.toString()) {
            selecao->SetText(valor.toString());
        }
        return;
    }
    if (w.testAttribute(Qt::WA_ForceDisabled) != desabilitado) {
        w.setEnabled(!desabilitado);
    }
    if (!valor.isValid()) {
        return;
    }
    if (auto* grupo = qobject_cast<TRadioGroup*>(&w)) {
        grupo->SetItemIndex(valor.toInt());
    } else if (auto* combo = qobject_cast<QComboBox*>(&w)) {
        combo->setCurrentIndex(valor.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(&w)) {
        if (edit->text() != valor.toString()) {
            edit->setText(valor.toString());
        }
    } else if (auto* botao = qobject_cast<QAbstractButton*>(&w)) {
        botao->setChecked(valor.toBool());
    }
}

}  // namespace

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
        controles_.push_back({w, w->isHidden(), Desabilitado(*w), Valor(*w)});
        if (!Composto(*w)) {
            GuardaFilhos(*w);
        }
    }
}

int TEstadoDosControles::ObjetosDaForma() const {
    return forma_ ? static_cast<int>(forma_->findChildren<QObject*>().size()) : -1;
}

// Parents come before their children, so that a control shown again is shown under a parent that is.
bool TEstadoDosControles::Restaura() const {
    if (!forma_ || ObjetosDaForma() != objetos_) {
        return false;
    }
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
        RestauraControle(w, c.Desabilitado, c.Valor);
    }
    return true;
}
