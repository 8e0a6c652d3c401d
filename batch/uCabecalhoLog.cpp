/*
 * Answers the header's size request from a stored measure, taken again when the titles read from
 * the model differ from the last ones or when a font or style change has cleared it.
 */
#include "batch/uCabecalhoLog.h"

#include <QEvent>
#include <utility>

TCabecalhoLog::TCabecalhoLog(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // As a table view's own header behaves.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize TCabecalhoLog::sizeHint() const {
    QStringList titulos = Titulos();
    if (!medida_.isValid() || titulos != titulos_) {
        titulos_ = std::move(titulos);
        medida_ = QHeaderView::sizeHint();
    }
    return medida_;
}

void TCabecalhoLog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // An invalid size is the mark that makes the next sizeHint measure again.
        medida_ = QSize();
    }
    QHeaderView::changeEvent(event);
}

QStringList TCabecalhoLog::Titulos() const {
    QStringList titulos;
    if (model() == nullptr) {
        return titulos;
    }
    for (int secao = 0; secao < count(); ++secao) {
        titulos.append(model()->headerData(secao, orientation(), Qt::DisplayRole).toString());
    }
    return titulos;
}
