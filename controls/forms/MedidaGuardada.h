#pragma once
// Sizes kept per process for controls that a form built for every file measures again and again:
// shaping a caption costs more than the rest of the control. A size is kept only for a control of
// the application's own style without a style sheet, under a key that holds everything its
// measure reads.

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QWidget>

// True when the widget's size follows from its own properties alone: drawn by the application's
// style, with no style sheet of its own or of the application.
inline bool MedidaPorChave(const QWidget& controle) {
    controle.ensurePolished();
    return controle.style() == QApplication::style() && !controle.testAttribute(Qt::WA_StyleSheet) &&
           qApp->styleSheet().isEmpty();
}

// The size kept under the key, measured the first time. Captions that change with the data would
// grow the table without end: past a bound it starts again.
template <typename Chave, typename Mede>
QSize MedidaGuardada(Chave chave, Mede mede) {
    static QHash<Chave, QSize> tamanhos;
    if (const auto achado = tamanhos.constFind(chave); achado != tamanhos.constEnd()) {
        return *achado;
    }
    const QSize tamanho = mede();
    if (tamanhos.size() >= 4096) {
        tamanhos.clear();
    }
    tamanhos.insert(std::move(chave), tamanho);
    return tamanho;
}
