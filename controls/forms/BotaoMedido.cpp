#include "controls/forms/BotaoMedido.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QMenu>

#include "controls/forms/MedidaGuardada.h"

namespace {

struct TChave {
    char tipo;
    int realce;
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
QSize Guardado(const QAbstractButton& botao, char tipo, Mede mede, int realce = 0) {
    if (!MedidaPorChave(botao) || !botao.icon().isNull()) {
        return mede();
    }
    return MedidaGuardada(
        TChave{tipo, realce, botao.style(), botao.logicalDpiY(), botao.font(), botao.text()}, mede);
}

}  // namespace

QSize TCaixaMedida::sizeHint() const {
    return Guardado(*this, 'C', [this] { return QCheckBox::sizeHint(); });
}

QSize TOpcaoMedida::sizeHint() const {
    return Guardado(*this, 'R', [this] { return QRadioButton::sizeHint(); });
}

// The style draws a default, a dialog's and a flat button with margins of their own.
QSize TBotaoMedido::sizeHint() const {
    if (menu() != nullptr || qobject_cast<const QDialogButtonBox*>(parentWidget()) != nullptr) {
        return QPushButton::sizeHint();
    }
    const int realce = (isDefault() ? 1 : 0) | (autoDefault() ? 2 : 0) | (isFlat() ? 4 : 0);
    return Guardado(
        *this, 'P', [this] { return QPushButton::sizeHint(); }, realce);
}
