/*
 * Lays a second table view over the left of a grid so that its first columns stay put. The
 * constructor shares the grid's model and selection and ties the scroll bars and header signals
 * together. Header changes, viewport resizes and Fixa all lead to Atualiza, which works out
 * columns and geometry again from the grid's present state.
 */
#include "controls/grids/ColunasFixas.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// The zebra is the grid's: a frozen cell keeps the plain background.
class TDelegadoSemFundo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call copies the model's BackgroundRole into the brush, so the brush is cleared
    // after it.
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        opcao->backgroundBrush = QBrush();
    }
};

}  // namespace

TColunasFixas::TColunasFixas(QTableView& grade, QAbstractItemDelegate* delegado)
    : QTableView(&grade), grade_(grade), vistaGrade_(grade.viewport()) {
    setObjectName(QStringLiteral("ColunasFixas"));
    // Read once, here: the grid needs its model and selection model before this view is built.
    setModel(grade.model());
    setSelectionModel(grade.selectionModel());
    setSelectionBehavior(grade.selectionBehavior());
    setItemDelegate(delegado ? delegado : new TDelegadoSemFundo(this));
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(grade.verticalHeader()->defaultSectionSize());
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::NoFrame);
    hide();
    grade.viewport()->stackUnder(this);
    // A wheel or a drag over the frozen rows scrolls the grid, and the grid's rows scroll them.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, grade.verticalScrollBar(),
            &QAbstractSlider::setValue);
    // The two links do not loop, since a slider emits valueChanged on a real change of value.
    connect(grade.verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    for (QHeaderView* cab : {grade.horizontalHeader(), grade.verticalHeader()}) {
        connect(cab, &QHeaderView::geometriesChanged, this, &TColunasFixas::Atualiza);
    }
    connect(grade.horizontalHeader(), &QHeaderView::sectionResized, this, &TColunasFixas::Atualiza);
    connect(grade.horizontalHeader(), &QHeaderView::sectionMoved, this, &TColunasFixas::Atualiza);
    connect(grade.horizontalHeader(), &QHeaderView::sectionCountChanged, this, &TColunasFixas::Atualiza);
    vistaGrade_->installEventFilter(this);
}

void TColunasFixas::Fixa(int fixas) {
    fixas_ = std::max(fixas, 0);
    Atualiza();
}

void TColunasFixas::Atualiza() {
    const QHeaderView* cab = grade_.horizontalHeader();
    QHeaderView* meuCab = horizontalHeader();
    const int fixas = std::min(fixas_, cab->count());
    int largura = 0;
    for (int visual = 0; visual < cab->count(); ++visual) {
        const int logica = cab->logicalIndex(visual);
        // A hidden column still uses up its place: with fixas 3 and visual column 1 hidden,
        // columns 0 and 2 are frozen.
        const bool fixa = visual < fixas && !grade_.isColumnHidden(logica);
        setColumnHidden(logica, !fixa);
        // Going left to right, the places before this one are settled, and the move shifts later
        // sections.
        if (meuCab->visualIndex(logica) != visual)
            meuCab->moveSection(meuCab->visualIndex(logica), visual);
        if (fixa) {
            setColumnWidth(logica, grade_.columnWidth(logica));
            largura += grade_.columnWidth(logica);
        }
    }
    if (largura == 0) {
        hide();
        return;
    }
    // Over the first cells of the rows, from the title row down.
    const QRect linhas = grade_.viewport()->geometry();
    // The viewport starts below the title, so the view is moved up by its height: a viewport at 21
    // under a 20-pixel title gives top 1.
    const int titulo = cab->isVisible() ? cab->height() : 0;
    setGeometry(linhas.left(), linhas.top() - titulo, largura, linhas.height() + titulo);
    meuCab->setVisible(cab->isVisible());
    meuCab->setFixedHeight(cab->height());
    verticalScrollBar()->setValue(grade_.verticalScrollBar()->value());
    show();
}

bool TColunasFixas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vistaGrade_ && event->type() == QEvent::Resize)
        Atualiza();
    return QTableView::eventFilter(watched, event);
}
