/*
 * Numbers each radio button in the group with its position among the items, so the checked id is
 * the item index and the grid cell follows from the same number. Items are only appended, which
 * keeps the ids running from 0 without gaps.
 */
#include "controls/edits/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <algorithm>

#include "controls/forms/BotaoMedido.h"

TRadioGroup::TRadioGroup(const QString& titulo, const QStringList& itens, QWidget* pai)
    : TRadioGroup(titulo, itens, 1, pai) {}

TRadioGroup::TRadioGroup(const QString& titulo, const QStringList& itens, int colunas, QWidget* pai)
    : TGrupoMedido(titulo, pai),
      grupo_(new QButtonGroup(this)),
      grade_(new QGridLayout(this)),
      colunas_(std::max(colunas, 1)) {
    for (const QString& item : itens) {
        AdicionaItem(item);
    }
    // idClicked follows a click on a button; setChecked does not raise it, so SetItemIndex emits
    // no Clicado.
    connect(grupo_, &QButtonGroup::idClicked, this, &TRadioGroup::Clicado);
}

int TRadioGroup::ItemIndex() const {
    return grupo_->checkedId();
}

void TRadioGroup::SetItemIndex(int indice) {
    // The group checks one button at most: the chosen one, or none.
    if (grupo_->checkedId() == indice) {
        return;
    }
    // An exclusive group cannot be left with no button checked.
    grupo_->setExclusive(false);
    for (QAbstractButton* botao : grupo_->buttons()) {
        botao->setChecked(grupo_->id(botao) == indice);
    }
    grupo_->setExclusive(true);
}

void TRadioGroup::AdicionaItem(const QString& item) {
    // The count before the button joins is its id: with two columns the sixth item gets id 5, row
    // 2 and column 1.
    const int indice = Count();
    auto* botao = new TOpcaoMedida(item, this);
    grupo_->addButton(botao, indice);
    grade_->addWidget(botao, indice / colunas_, indice % colunas_);
}

int TRadioGroup::Count() const {
    return static_cast<int>(grupo_->buttons().size());
}

QAbstractButton* TRadioGroup::Item(int indice) const {
    return grupo_->button(indice);
}
