#include "controls/BotaoMedido.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QStyle>

namespace {

struct TChave {
    char tipo;
    const QStyle* estilo;
    int dpi;
    QFont fonte;
    QString texto;
    bool operator==(const TChave&) const = default;
};

size_t qHash(const TChave& chave, size_t semente = 0) {
    return qHashMulti(semente, chave.tipo, chave.estilo, chave.dpi, chave.fonte, chave.texto);
}

// A button of the application's style with neither a style sheet nor an icon: its size follows
// from the key alone. Any other is measured as Qt measures it.
template <typename Mede>
QSize Guardado(const QAbstractButton& botao, char tipo, Mede mede) {
    botao.ensurePolished();
    const QStyle* estilo = botao.style();
    if (estilo != QApplication::style() || botao.testAttribute(Qt::WA_StyleSheet) ||
        !qApp->styleSheet().isEmpty() || !botao.icon().isNull()) {
        return mede();
    }
    static QHash<TChave, QSize> tamanhos;
    TChave chave{tipo, estilo, botao.logicalDpiY(), botao.font(), botao.text()};
    if (const auto achado = tamanhos.constFind(chave); achado != tamanhos.constEnd()) {
        return *achado;
    }
    const QSize tamanho = mede();
    tamanhos.insert(std::move(chave), tamanho);
    return tamanho;
}

}  // namespace

QSize TCaixaMedida::sizeHint() const {
    return Guardado(*this, 'C', [this] { return QCheckBox::sizeHint(); });
}

QSize TOpcaoMedida::sizeHint() const {
    return Guardado(*this, 'R', [this] { return QRadioButton::sizeHint(); });
}
