#pragma once
// The custom drawing of a grid's cells: a form's handler changes the look (font colour,
// background) of the cell being drawn, as the grids' custom-draw-cell event did.

#include <QStyledItemDelegate>
#include <functional>

class TDesenhaCelula : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TAoDesenhar = std::function<void(const QModelIndex& celula, QStyleOptionViewItem& aparencia)>;
    explicit TDesenhaCelula(TAoDesenhar aoDesenhar, QObject* owner = nullptr);

    // The look of a cell as it will be drawn, the handler applied.
    void initStyleOption(QStyleOptionViewItem* aparencia, const QModelIndex& celula) const override;

private:
    TAoDesenhar FAoDesenhar;
};
