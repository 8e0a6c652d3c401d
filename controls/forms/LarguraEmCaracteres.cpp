#include "controls/forms/LarguraEmCaracteres.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

int LarguraParaCaracteres(const QLineEdit& edit, int caracteres, QChar amostra) {
    // One character's advance is kept by the font engine; shaping a whole text is not.
    const QFontMetrics medidas(edit.font());
    const QMargins margens = edit.textMargins();
    const int texto = medidas.horizontalAdvance(amostra) * caracteres + margens.left() + margens.right();
    // The inner margin a line edit keeps on both sides of its text, and its frame.
    constexpr int kMargemInterna = 2 * 2;
    const int moldura = 2 * edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    return texto + kMargemInterna + moldura + 2;
}

void LarguraEmCaracteres(QLineEdit& edit, int caracteres, QChar amostra) {
    edit.setFixedWidth(LarguraParaCaracteres(edit, caracteres, amostra));
}
