#include "controls/BotaoMedido.h"

#include <QFont>

#include "controls/MedidaGuardada.h"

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

// A button without an icon: its size follows from the key alone. Any other is measured as Qt
// measures it.
template <typename Mede>
QSize Guardado(const QAbstractButton& botao, char tipo, Mede mede) {
    if (!MedidaPorChave(botao) || !botao.icon().isNull()) {
        return mede();
    }
    return MedidaGuardada(TChave{tipo, botao.style(), botao.logicalDpiY(), botao.font(), botao.text()}, mede);
}

}  // namespace

QSize TCaixaMedida::sizeHint() const {
    return Guardado(*this, 'C', [this] { return QCheckBox::sizeHint(); });
}

QSize TOpcaoMedida::sizeHint() const {
    return Guardado(*this, 'R', [this] { return QRadioButton::sizeHint(); });
}
