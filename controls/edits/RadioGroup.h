#pragma once
// A framed group of exclusive choices laid in columns that stands for one value: the index of the
// chosen item, -1 when none is chosen. The one radio group of every form: a second class of this name
// in another library would clash with this one when both are loaded.

#include <QStringList>

#include "controls/forms/RotuloMedido.h"

class QAbstractButton;
class QButtonGroup;
class QGridLayout;

class TRadioGroup : public TGrupoMedido {
    Q_OBJECT
public:
    // One column.
    TRadioGroup(const QString& titulo, const QStringList& itens, QWidget* pai = nullptr);
    TRadioGroup(const QString& titulo, const QStringList& itens, int colunas, QWidget* pai = nullptr);
    int ItemIndex() const;
    // An index outside the items chooses none.
    void SetItemIndex(int indice);
    void AdicionaItem(const QString& item);
    int Count() const;
    // Null outside the items.
    QAbstractButton* Item(int indice) const;

signals:
    // The user chose an item.
    void Clicado();

private:
    QButtonGroup* grupo_;
    QGridLayout* grade_;
    int colunas_;
};
