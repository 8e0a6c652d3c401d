#pragma once
// The view laid over a grid's first columns that keeps them on screen while the rest scrolls. It
// shares the grid's model and selection, follows its rows, column widths, order and title height,
// and draws its own title cells over the grid's; its cells take the default drawing, without the
// zebra. Hidden while no column is frozen.

#include <QTableView>

class TColunasFixas : public QTableView {
public:
    // delegado draws the frozen cells (null: the default drawing without a row background).
    explicit TColunasFixas(QTableView& grade, QAbstractItemDelegate* delegado = nullptr);
    // The first fixas columns in the grid's order stay on screen (0 or less: none).
    void Fixa(int fixas);
    int Fixas() const { return fixas_; }
    // Follows the grid's columns and size.
    void Atualiza();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& grade_;
    // The grid's viewport, kept from the start: the grid cannot be asked for it while it is being
    // destroyed, and the viewport's own end still passes through the filter.
    QWidget* vistaGrade_;
    int fixas_ = 0;
};
