/*
 * Lets a form's handler restyle a cell after Qt fills in its options from the model, so the
 * handler's values win.
 */
#include "controls/grids/DesenhaCelula.h"

#include <utility>

TDesenhaCelula::TDesenhaCelula(TAoDesenhar aoDesenhar, QObject* owner)
    : QStyledItemDelegate(owner), FAoDesenhar(std::move(aoDesenhar)) {}

void TDesenhaCelula::initStyleOption(QStyleOptionViewItem* aparencia, const QModelIndex& celula) const {
    QStyledItemDelegate::initStyleOption(aparencia, celula);
    if (FAoDesenhar) {
        FAoDesenhar(celula, *aparencia);
    }
}
