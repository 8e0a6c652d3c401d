#include "controls/forms/RotuloMedido.h"

#include <QEvent>
#include <QTextDocument>

#include "controls/forms/MedidaGuardada.h"

namespace {

struct TChaveRotulo {
    char tipo;
    const QStyle* estilo;
    int dpi;
    QFont fonte;
    QString texto;
    int alinhamento;
    bool quebra;
    int margem;
    int recuo;
    int moldura;
    int larguraMoldura;
    QMargins margens;
    QSize minimo;
    QSize maximo;
    int direcao;
    bool atalho;
    int largura;  // of a height for a width; 0 for the hints
    bool operator==(const TChaveRotulo&) const = default;
};

size_t qHash(const TChaveRotulo& chave, size_t semente = 0) {
    return qHashMulti(semente, chave.tipo, chave.estilo, chave.dpi, chave.fonte, chave.texto,
                      chave.alinhamento, chave.largura);
}

struct TChaveGrupo {
    const QStyle* estilo;
    int dpi;
    QFont fonte;
    QString titulo;
    int alinhamento;
    bool plano;
    bool marcavel;
    int direcao;
    QSize conteudo;
    bool operator==(const TChaveGrupo&) const = default;
};

size_t qHash(const TChaveGrupo& chave, size_t semente = 0) {
    return qHashMulti(semente, chave.estilo, chave.dpi, chave.fonte, chave.titulo, chave.conteudo.width(),
                      chave.conteudo.height());
}

struct TChaveCombo {
    char tipo;
    const QStyle* estilo;
    int dpi;
    QFont fonte;
    int politica;
    int minimoCaracteres;
    QSize icones;
    bool editavel;
    bool moldura;
    QString marcador;
    QString atual;
    QStringList itens;
    bool operator==(const TChaveCombo&) const = default;
};

size_t qHash(const TChaveCombo& chave, size_t semente = 0) {
    return qHashMulti(semente, chave.tipo, chave.estilo, chave.dpi, chave.fonte, chave.atual, chave.itens);
}

// Plain text shaped by the label itself; rich text and selectable text go through a text document.
bool TextoSimples(const QLabel& rotulo) {
    if (!rotulo.pixmap().isNull() || !rotulo.picture().isNull() || rotulo.movie() != nullptr) {
        return false;
    }
    if (rotulo.textInteractionFlags() &
        (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)) {
        return false;
    }
    switch (rotulo.textFormat()) {
        case Qt::PlainText:
            return true;
        case Qt::AutoText:
            return !Qt::mightBeRichText(rotulo.text());
        default:
            return false;
    }
}

template <typename Mede>
QSize Rotulo(const QLabel& rotulo, char tipo, int largura, Mede mede) {
    if (!MedidaPorChave(rotulo) || !TextoSimples(rotulo)) {
        return mede();
    }
    return MedidaGuardada(
        TChaveRotulo{tipo, rotulo.style(), rotulo.logicalDpiY(), rotulo.font(), rotulo.text(),
                     static_cast<int>(rotulo.alignment()), rotulo.wordWrap(), rotulo.margin(),
                     rotulo.indent(), rotulo.frameStyle(), rotulo.frameWidth(), rotulo.contentsMargins(),
                     rotulo.minimumSize(), rotulo.maximumSize(), static_cast<int>(rotulo.layoutDirection()),
                     rotulo.buddy() != nullptr, largura},
        mede);
}

}  // namespace

QSize TRotuloMedido::sizeHint() const {
    return Rotulo(*this, 'S', 0, [this] { return QLabel::sizeHint(); });
}

QSize TRotuloMedido::minimumSizeHint() const {
    return Rotulo(*this, 'M', 0, [this] { return QLabel::minimumSizeHint(); });
}

// A wrapping caption is asked its height again at every layout pass of the form.
int TRotuloMedido::heightForWidth(int largura) const {
    return Rotulo(*this, 'H', largura, [this, largura] { return QSize(0, QLabel::heightForWidth(largura)); })
        .height();
}

// Qt takes the larger of the title's size and the contents' least size; the contents' size is part
// of the key, so the title is shaped once.
QSize TGrupoMedido::minimumSizeHint() const {
    if (!MedidaPorChave(*this)) {
        return QGroupBox::minimumSizeHint();
    }
    return MedidaGuardada(
        TChaveGrupo{style(), logicalDpiY(), font(), title(), static_cast<int>(alignment()), isFlat(),
                    isCheckable(), static_cast<int>(layoutDirection()), QWidget::minimumSizeHint()},
        [this] { return QGroupBox::minimumSizeHint(); });
}

QSize TComboMedido::Medida(char tipo, std::optional<TMedida>& guardada) const {
    const auto mede = [this, tipo] {
        return tipo == 'S' ? QComboBox::sizeHint() : QComboBox::minimumSizeHint();
    };
    // Qt keeps a measure until one of these changes (the least size: until the style does); the
    // entries added since do not count, as in Qt.
    TEstado estado{};
    if (tipo == 'S') {
        estado = TEstado{static_cast<int>(sizeAdjustPolicy()), iconSize(), isEditable()};
    }
    if (guardada && guardada->estado == estado) {
        return guardada->tamanho;
    }
    guardada.reset();
    if (sizeAdjustPolicy() != AdjustToContentsOnFirstShow || !MedidaPorChave(*this)) {
        return mede();
    }
    QStringList itens;
    itens.reserve(count());
    for (int i = 0; i < count(); ++i) {
        if (!itemIcon(i).isNull()) {
            return mede();
        }
        itens << itemText(i);
    }
    const QSize tamanho =
        MedidaGuardada(TChaveCombo{tipo, style(), logicalDpiY(), font(), static_cast<int>(sizeAdjustPolicy()),
                                   minimumContentsLength(), iconSize(), isEditable(), hasFrame(),
                                   placeholderText(), currentText(), std::move(itens)},
                       mede);
    guardada = TMedida{std::move(estado), tamanho};
    return tamanho;
}

QSize TComboMedido::sizeHint() const {
    return Medida('S', dica_);
}

QSize TComboMedido::minimumSizeHint() const {
    return Medida('M', minima_);
}

void TComboMedido::changeEvent(QEvent* event) {
    // As Qt: a new font measures the hint again, a new style both sizes.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        dica_.reset();
    }
    if (event->type() == QEvent::StyleChange) {
        minima_.reset();
    }
    QComboBox::changeEvent(event);
}
