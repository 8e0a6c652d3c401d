/*
 * Ties a wrapped label to a check box as its buddy and passes on to the box a left click released
 * inside the label.
 */
#include "controls/forms/LegendaCaixa.h"

#include <QMouseEvent>

TLegendaCaixa::TLegendaCaixa(const QString& texto, QCheckBox& caixa)
    : TRotuloMedido(texto, caixa.parentWidget()) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setBuddy(&caixa);
    setToolTip(caixa.toolTip());
    caixa.setAccessibleName(texto);
}

void TLegendaCaixa::mouseReleaseEvent(QMouseEvent* event) {
    auto* caixa = static_cast<QCheckBox*>(buddy());
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        caixa->isEnabled()) {
        // Unlike setChecked, click() also emits the box's clicked signal.
        caixa->click();
    }
    TRotuloMedido::mouseReleaseEvent(event);
}
