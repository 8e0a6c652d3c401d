#pragma once
// A check box's caption too long for one line, wrapped in a label beside the box: it names the box
// and carries its hint, and a click on it toggles the box as a click on the box's own text would.

#include <QCheckBox>

#include "controls/forms/RotuloMedido.h"

class TLegendaCaixa : public TRotuloMedido {
public:
    TLegendaCaixa(const QString& texto, QCheckBox& caixa);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
