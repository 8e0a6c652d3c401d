#pragma once
// Labels, group boxes and combos that measure their text once per process (see MedidaGuardada.h):
// a form built for every file lays out the same captions and lists each time.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <optional>

// A label of plain text; rich text, pictures and selectable text are measured as Qt measures them.
class TRotuloMedido : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int largura) const override;
};

// A group box whose title is measured once; its contents are laid out as always.
class TGrupoMedido : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    QSize minimumSizeHint() const override;
};

// A combo that fits its entries once (the default size policy): the widest entry is measured once
// per list. Like Qt's own, the size stays as first measured until the font, the style or a sizing
// property changes; any other policy is measured as Qt measures it.
class TComboMedido : public QComboBox {
public:
    using QComboBox::QComboBox;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // The sizing properties whose change makes Qt measure the hint again.
    struct TEstado {
        int politica;
        QSize icones;
        bool editavel;
        bool operator==(const TEstado&) const = default;
    };
    struct TMedida {
        TEstado estado;
        QSize tamanho;
    };
    QSize Medida(char tipo, std::optional<TMedida>& guardada) const;
    mutable std::optional<TMedida> dica_;
    mutable std::optional<TMedida> minima_;
};
