/*
 * Shows a dataset in a table with sorting by title, frozen first columns, a SEL tick column, a
 * saved column layout and export to text. One TDataSetModel feeds both the grid and the overlay of
 * frozen columns. An event filter on their viewports drives much of the work: paints load the
 * saved state and apply a changed FixedCols, and releases over a title go to TituloSolto, which
 * sorts, renames or freezes and then saves. Cell clicks in either view reach CelulaClicada. Export
 * asks TBuscaDirExp for a file name and then walks the dataset.
 */
#include "controls/grids/DBGridQOR.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStringEncoder>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/grids/ColunasFixas.h"
#include "controls/grids/DataSetModel.h"
#include "controls/grids/EstadoGrid.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

const QColor TDBGridQOR::CorZebra{0xDF, 0xEF, 0xFF};

namespace {
const QString kMarca = QStringLiteral("[*]");
const QString kSel = QStringLiteral("SEL");

// Works on its own copy of the title: "Nome[*]" comes back as "Nome", and a title without the mark
// comes back unchanged.
QString SemMarca(QString titulo) {
    const qsizetype i = titulo.indexOf(kMarca);
    if (i >= 0) {
        titulo.remove(i, kMarca.size());
    }
    return titulo;
}
}  // namespace

// Sorts by handing the dataset a list of index fields, and shows the sorted column by a mark in
// its title. The prefix is joined as it stands, so it must be empty or end in a semicolon. An
// unknown or calculated field leaves the index as it was.
void OrdenaColuna(TDataSetModel& modelo, int coluna, const QString& prefixo) {
    TDataSet* ds = modelo.DataSet();
    if (!ds || coluna < 0 || coluna >= modelo.columnCount()) {
        return;
    }
    for (int i = 0; i < modelo.columnCount(); ++i) {
        const QString titulo = modelo.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (titulo.contains(kMarca)) {
            modelo.setHeaderData(i, Qt::Horizontal, SemMarca(titulo));
        }
    }
    const QString campo = modelo.CampoDaColuna(coluna);
    const TField* f = ds->FindField(campo);
    if (!f || f->FieldKind() == fkCalculated) {
        return;
    }
    // A companion field replaces the column's own: with prefix "FILIAL;" and column VALOR, the
    // index is "FILIAL;VALOR_ORD" when VALOR_ORD exists. Failing that, a _ORDEMLINHA field goes
    // ahead of the column, giving "FILIAL;_ORDEMLINHA;VALOR".
    if (ds->FindField(campo + QStringLiteral("_ORD"))) {
        ds->SetIndexFieldNames(prefixo + campo + QStringLiteral("_ORD"));
    } else if (ds->FindField(QStringLiteral("_ORDEMLINHA"))) {
        ds->SetIndexFieldNames(prefixo + QStringLiteral("_ORDEMLINHA;") + campo);
    } else {
        ds->SetIndexFieldNames(prefixo + campo);
    }
    modelo.setHeaderData(coluna, Qt::Horizontal,
                         modelo.headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString() + kMarca);
}

// Takes a point in header coordinates and ignores one outside the title row. Past the last column
// logicalIndexAt gives -1, which OrdenaColuna turns away.
void OrdenaGridTitulo(QTableView& grid, int x, int y) {
    auto* modelo = qobject_cast<TDataSetModel*>(grid.model());
    if (!modelo || y < 0 || y >= grid.horizontalHeader()->height()) {
        return;
    }
    OrdenaColuna(*modelo, grid.horizontalHeader()->logicalIndexAt(x), QString());
}

// --- export dialog ----------------------------------------------------------------------------

TBuscaDirExp::TBuscaDirExp(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Seleciona Diretório de exportação "));
    resize(520, 108);
    gbxArquivo = new QGroupBox(QStringLiteral("Diretório/Nome do Arquivo "), this);
    edtArquivo = new QLineEdit(gbxArquivo);
    edtArquivo->setToolTip(QStringLiteral("Arquivo texto"));
    btnExplora = new QPushButton(QStringLiteral("..."), gbxArquivo);
    auto* linha = new QHBoxLayout(gbxArquivo);
    linha->addWidget(edtArquivo, 1);
    linha->addWidget(btnExplora);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto* coluna = new QVBoxLayout(this);
    coluna->addWidget(gbxArquivo);
    coluna->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnExplora, &QPushButton::clicked, this, &TBuscaDirExp::btnExploraClick);
}

// The texts are chosen at each showing because the caller sets iPbIdioma after construction; 2
// gives Spanish and any other value Portuguese.
void TBuscaDirExp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const bool es = iPbIdioma == 2;
    gbxArquivo->setTitle(es ? QStringLiteral("Directorio/Nombre del Archivo ")
                            : QStringLiteral("Diretório/Nome do Arquivo "));
    setWindowTitle(es ? QStringLiteral("Seleccionar el Directorio de exportación")
                      : QStringLiteral("Seleciona Diretório de exportação"));
}

// Only fills in the edit: nothing is written here, and cancelling the file box keeps the text
// already typed.
void TBuscaDirExp::btnExploraClick() {
    const QString filtro =
        bPbForcarCSV ? QStringLiteral("*.csv (*.csv);;*.* (*)") : QStringLiteral("*.* (*)");
    QFileDialog caixa(this, QStringLiteral("Save"), QString(), filtro);
    caixa.setAcceptMode(QFileDialog::AcceptSave);
    if (bPbForcarCSV) {
        caixa.setDefaultSuffix(QStringLiteral("csv"));  // a name typed without extension
    }
    if (caixa.exec() == QDialog::Accepted && !caixa.selectedFiles().isEmpty()) {
        edtArquivo->setText(caixa.selectedFiles().first());
    }
}

// --- the grid ---------------------------------------------------------------------------------

namespace {

// The cells of both views: the SEL column with its images, and the frozen columns with the default
// drawing only (no zebra).
class TDelegadoGrid : public QStyledItemDelegate {
public:
    TDelegadoGrid(TDBGridQOR* grid, bool fixa) : QStyledItemDelegate(grid), grid_(grid), fixa_(fixa) {}

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao,
               const QModelIndex& indice) const override {
        // DesenhaSelecao answers false for a cell it has not painted, and that cell then gets the
        // default drawing.
        if (!grid_->DesenhaSelecao(pintor, opcao, indice))
            QStyledItemDelegate::paint(pintor, opcao, indice);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        if (fixa_)
            opcao->backgroundBrush = QBrush();
    }

private:
    TDBGridQOR* grid_;
    bool fixa_;
};

}  // namespace

TDBGridQOR::TDBGridQOR(QWidget* owner) : QTableView(owner) {
    setObjectName(QStringLiteral("DBGridQOR"));
    FModelo = new TDataSetModel(this);
    setModel(FModelo);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsMovable(true);
    verticalHeader()->setDefaultSectionSize(18);
    SetZebrar(true);
    setItemDelegate(new TDelegadoGrid(this, false));
    // Paint and mouse events arrive at the viewports, not at the grid or its header, so the filter
    // has to sit there.
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(this, &QTableView::clicked, this,
            [this](const QModelIndex& indice) { CelulaClicada(indice.row(), indice.column()); });

    // Built after the model and the row height are set, because its constructor copies both from
    // this grid.
    FFixas = new TColunasFixas(*this, new TDelegadoGrid(this, true));
    // The frozen titles cover the grid's own and receive the clicks made there, so they need the
    // filter too.
    FFixas->horizontalHeader()->viewport()->installEventFilter(this);
    connect(FFixas, &QTableView::clicked, this,
            [this](const QModelIndex& indice) { CelulaClicada(indice.row(), indice.column()); });
}

// FixedCols is one more than the number of frozen columns: 3 freezes two, 1 freezes none. The
// value is noted so that the next paint does not apply it again.
void TDBGridQOR::AtualizaColunasFixas() {
    FFixasMostradas = FixedCols;
    FFixas->Fixa(FixedCols - 1);
}

// Paints a SEL cell as an image and returns true, or returns false with nothing drawn. It needs
// two images, the first for an unmarked record and the second for a marked one. Without a SEL
// column ColunaSel gives -1, which matches no cell.
bool TDBGridQOR::DesenhaSelecao(QPainter* pintor, const QStyleOptionViewItem& opcao,
                                const QModelIndex& indice) const {
    if (!GridSelecao || ImageListSelecao.size() < 2 || indice.column() != ColunaSel())
        return false;
    const bool selecionada = opcao.state & QStyle::State_Selected;
    const QVariant fundo = indice.data(Qt::BackgroundRole);
    // A selected cell is white, otherwise the model's own background such as the zebra is used,
    // and the palette's base comes last.
    const QBrush pincel = selecionada       ? QBrush(Qt::white)
                          : fundo.isValid() ? fundo.value<QColor>()
                                            : opcao.palette.base();
    pintor->fillRect(opcao.rect, pincel);
    const TDataSet* ds = FModelo->DataSet();
    // With the dataset closed or empty the cell keeps its background and gets no image.
    if (ds && ds->Active() && !ds->IsEmpty()) {
        const bool marcada = indice.data(Qt::EditRole).toBool();
        pintor->drawPixmap(opcao.rect.left() + 10, opcao.rect.top() + 1,
                           ImageListSelecao.at(marcada ? 1 : 0));
    }
    return true;
}

TDBGridQOR::~TDBGridQOR() {
    // The model is a child that Qt deletes later, so it is detached from the source while the grid
    // still exists.
    FModelo->SetDataSource(nullptr);
}

TDataSource* TDBGridQOR::DataSource() const {
    return FModelo->DataSource();
}

void TDBGridQOR::SetDataSource(TDataSource* fonte) {
    FModelo->SetDataSource(fonte);
}

// The model supplies the row colours, so both the flag and the colour are passed on to it.
void TDBGridQOR::SetZebrar(bool valor) {
    FZebrar = valor;
    FModelo->Zebrar = valor;
    FModelo->CorZebra = CorZebra;
}

QString TDBGridQOR::Titulo(int coluna) const {
    return FModelo->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TDBGridQOR::SetTitulo(int coluna, const QString& titulo) {
    FModelo->setHeaderData(coluna, Qt::Horizontal, titulo);
}

QString TDBGridQOR::Mensagem(const char* pt, const char* es) const {
    return QString::fromUtf8(Idioma == 2 ? es : pt);
}

// The form name is part of the key of the saved state. NomeFormPai wins over the window's object
// name; a grid that is itself the window has no name to give, and its state is then neither read
// nor saved.
QString TDBGridQOR::NomeForm() const {
    if (!NomeFormPai.isEmpty()) {
        return NomeFormPai;
    }
    const QWidget* janela = window();
    return janela && janela != this ? janela->objectName() : QString();
}

// Gives the logical index, looked up afresh at each call, so it stays right when the dataset
// brings other columns; -1 when there is none.
int TDBGridQOR::ColunaSel() const {
    for (int i = 0; i < FModelo->columnCount(); ++i) {
        if (FModelo->CampoDaColuna(i).compare(kSel, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Flips the record's mark when its SEL cell is clicked, in the grid or in the frozen view; other
// cells are ignored.
void TDBGridQOR::CelulaClicada(int linha, int coluna) {
    TDataSet* ds = FModelo->DataSet();
    if (!GridSelecao || coluna != ColunaSel() || !ds || !ds->Active() || ds->IsEmpty()) {
        return;
    }
    // Rows count from 0 and records from 1, so row 4 is record 5. The record must be current
    // before its field is read and edited.
    ds->SetRecNo(linha + 1);
    TField& sel = ds->FieldByName(FModelo->CampoDaColuna(coluna));
    ds->Edit();
    sel.SetAsBoolean(!sel.AsBoolean());
    ds->Post();
}

void TDBGridQOR::Marca(bool valor) {
    TDataSet* ds = FModelo->DataSet();
    const int sel = ColunaSel();
    if (!GridSelecao || sel < 0 || !ds || !ds->Active() || ds->IsEmpty()) {
        return;
    }
    // The loop moves the dataset to its end, so the current record is remembered and restored
    // before the controls come back on.
    const int atual = ds->RecNo();
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ds->Edit();
        ds->FieldByName(FModelo->CampoDaColuna(sel)).SetAsBoolean(valor);
        ds->Post();
    }
    ds->SetRecNo(atual);
    ds->EnableControls();
    FModelo->Recarrega();
}

void TDBGridQOR::MarcarTodos() {
    Marca(true);
}

void TDBGridQOR::DesMarcarTodos() {
    Marca(false);
}

// While the connection or the form name is lacking this returns before the flag is set, so a later
// paint tries again.
void TDBGridQOR::LeEstado() {
    if (!GravarEstado || !SQLConnection || NomeForm().isEmpty()) {
        return;
    }
    FEstadoLido = true;  // once: a failing read is not tried again at every paint
    const int fixas =
        AplicaEstadoGrid(*this, LeEstadoGrids(*SQLConnection, Usuario, NomeForm(), objectName()));
    // The saved number counts the frozen columns themselves, so 2 becomes FixedCols 3. With 0 the
    // form's own FixedCols stays.
    if (fixas > 0) {
        FixedCols = fixas + 1;
    }
}

// Removes the stored layout whether or not GravarEstado is on; the columns on screen are left as
// they are.
void TDBGridQOR::EsqueceEstado() {
    if (!SQLConnection || NomeForm().trimmed().isEmpty()) {
        return;
    }
    ApagaEstadoGrid(*SQLConnection, Usuario, NomeForm(), objectName());
}

void TDBGridQOR::GravaEstado() {
    if (!GravarEstado || !SQLConnection || NomeForm().trimmed().isEmpty()) {
        return;
    }
    try {
        // With no columns an empty list is passed instead of a layout read from the grid.
        GravaEstadoGrid(*SQLConnection, Usuario, NomeForm(), objectName(),
                        FModelo->columnCount() == 0 ? std::vector<TColunaEstado>() : ColunasDoGrid(*this, FixedCols));
    } catch (const std::exception&) {
        // the state is a convenience: the grid works on without it
    }
}

// Right button renames the column, Ctrl with the right button freezes up to it, and the left
// button sorts. A click beside the columns brings -1, which the renaming and sorting branches
// exclude.
void TDBGridQOR::TituloSolto(int coluna, Qt::MouseButton botao, Qt::KeyboardModifiers teclas) {
    if (botao == Qt::RightButton) {
        if (teclas & Qt::ControlModifier) {
            // Freezes the clicked column and those before it: visual index 1 gives FixedCols 3,
            // hence two frozen columns. Beside the columns -1 gives 1, which unfreezes them.
            FixedCols = horizontalHeader()->visualIndex(coluna) + 2;
            // The repaint is what applies the new value, through eventFilter.
            viewport()->update();
        } else if (coluna >= 0) {
            TInputDialogSpec pergunta;
            pergunta.Caption = Mensagem("Rótulo da Coluna", "Rótulo de la Columna");
            pergunta.Prompt = Mensagem("Informe o Rótulo da Coluna", "Informe el Rótulo de la Columna");
            pergunta.Default = Titulo(coluna);
            QString titulo = pergunta.Default;
            if (TDialogService::Instance().ShowInput(pergunta, titulo)) {
                SetTitulo(coluna, titulo);
            }
        }
    } else if (botao == Qt::LeftButton && Ordenar && coluna >= 0) {
        // The SEL column is not sorted by a click on its title.
        FOrdenando = FModelo->CampoDaColuna(coluna).compare(kSel, Qt::CaseInsensitive) != 0;
        if (FOrdenando) {
            // An accepted prefix gets its semicolon here, since OrdenaColuna adds none.
            QString prefixo = CamposOrdenacaoFixa.trimmed();
            const TDataSet* ds = FModelo->DataSet();
            // A fixed prefix that names no field is left out.
            prefixo =
                ds && !prefixo.isEmpty() && ds->FindField(prefixo) ? prefixo + QLatin1Char(';') : QString();
            OrdenaColuna(*FModelo, coluna, prefixo);
        }
    }
    // Runs after each branch, so a new FixedCols is stored along with the columns.
    GravaEstado();
}

bool TDBGridQOR::eventFilter(QObject* watched, QEvent* event) {
    const bool pintura = event->type() == QEvent::Paint;
    if (pintura && (watched == viewport() || watched == horizontalHeader()->viewport())) {
        // Reading at the first paint leaves the form time to set Usuario, GravarEstado and the
        // names after construction. It comes before the FixedCols check below, so a restored value
        // is applied in the same paint.
        if (watched == viewport() && GravarEstado && !FEstadoLido)
            LeEstado();
        // The SEL column's title stays empty while it shows images.
        FModelo->CampoSemTitulo = GridSelecao && ImageListSelecao.size() >= 2 ? kSel : QString();
        // FixedCols is assigned directly in several places, so each paint compares it with the
        // value last applied.
        if (FFixas && FFixasMostradas != FixedCols)
            AtualizaColunasFixas();
    }
    const bool tituloFixo = FFixas && watched == FFixas->horizontalHeader()->viewport();
    if ((watched == horizontalHeader()->viewport() || tituloFixo) &&
        event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QHeaderView* cab = tituloFixo ? FFixas->horizontalHeader() : horizontalHeader();
        // The position is relative to the header that got the event, so that header must translate
        // it. The logical index is good for both views, as they share the model.
        const int coluna = cab->logicalIndexAt(mouse->position().toPoint());
        const bool resultado = QTableView::eventFilter(watched, event);
        // Called after the base filter has seen the release, because it may open a dialog.
        TituloSolto(coluna, mouse->button(), mouse->modifiers());
        return resultado;
    }
    return QTableView::eventFilter(watched, event);
}

// The base class handles the key first; then Shift+R forgets the stored layout and Shift+E
// exports. Other modifiers held along with Shift make no difference.
void TDBGridQOR::keyPressEvent(QKeyEvent* event) {
    QTableView::keyPressEvent(event);
    if (event->modifiers() & Qt::ShiftModifier) {
        if (event->key() == Qt::Key_R) {
            EsqueceEstado();
        } else if (event->key() == Qt::Key_E) {
            ExportToTxt();
        }
    }
}

// Writes a title line and one line per record, separated by semicolons and ended by CR LF. The
// caller must have checked that there is a dataset. A file that cannot be opened or written raises
// runtime_error.
void TDBGridQOR::GravaArquivoExportacao(const QString& arquivo) {
    // Opened before the dataset is touched, so a bad path fails with the record position and the
    // controls unchanged.
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error(saida.errorString().toStdString());
    }
    QStringEncoder ansi(QStringConverter::Latin1);
    const QHeaderView* cab = horizontalHeader();
    QStringList titulos;
    // Columns go out in the order seen on screen, and hidden ones are counted too.
    for (int visual = 0; visual < cab->count(); ++visual) {
        // Values are not quoted, so a semicolon inside a text would shift the columns after it;
        // "A;B" is written as "AB".
        titulos << Titulo(cab->logicalIndex(visual)).remove(QLatin1Char(';'));
    }
    QByteArray texto = ansi.encode(titulos.join(QLatin1Char(';')) + QStringLiteral("\r\n"));
    TDataSet* ds = FModelo->DataSet();
    const int atual = ds->RecNo();
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList valores;
        for (int visual = 0; visual < cab->count(); ++visual) {
            const QString nome = FModelo->CampoDaColuna(cab->logicalIndex(visual));
            const TField* campo = nome.isEmpty() ? nullptr : ds->FindField(nome);
            // A null or unknown field still adds an empty value, which keeps the line aligned with
            // the titles.
            if (!campo || campo->IsNull()) {
                valores << QString();
            } else if (GridSelecao && nome.compare(kSel, Qt::CaseInsensitive) == 0) {
                valores << (campo->AsBoolean() ? QStringLiteral("X") : QString());
            } else {
                valores << campo->AsString().remove(QLatin1Char(';'));
            }
        }
        texto += ansi.encode(valores.join(QLatin1Char(';')) + QStringLiteral("\r\n"));
    }
    // Restored only if there was a current record at the start.
    if (atual > 0) {
        ds->SetRecNo(atual);
    }
    ds->EnableControls();
    // The whole text is written in one go; a short write or a failed flush counts as failure.
    if (saida.write(texto) != texto.size() || !saida.flush()) {
        throw std::runtime_error(saida.errorString().toStdString());
    }
}

// Returns silently when there is nothing to export; otherwise it asks for the file, writes it and
// reports the result in a message.
void TDBGridQOR::ExportToTxt() {
    TDataSet* ds = FModelo->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Created on first use and kept, so a later export opens with the name typed before.
    if (!FDialogo) {
        FDialogo = new TBuscaDirExp(this);
        FDialogo->resize(FDialogo->width(), 150);
    }
    // Set before the dialog runs, because its showEvent and its browse button read these values.
    FDialogo->bPbForcarCSV = true;
    FDialogo->iPbIdioma = Idioma;
    // In headless mode the dialog is not opened at all, and the export ends as if cancelled.
    const bool ok =
        TDialogService::Instance().Mode() != TDialogMode::Headless && FDialogo->exec() == QDialog::Accepted;
    if (!ok) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const QString arquivo = FDialogo->edtArquivo->text();
    TMessageDialogSpec aviso;
    if (arquivo.isEmpty()) {
        aviso.Type = mtWarning;
        aviso.Text = Mensagem("Campo requerido não informado: [Diretorio/Nome do arquivo de exportação]",
                              "Campo necesario no informado: [Directorio/Nombre del archivo de exportación]");
        // Each way out restores the cursor once, matching the one override above; here it happens
        // before the message, so the user does not answer it under a wait cursor.
        QApplication::restoreOverrideCursor();
        TDialogService::Instance().ShowMessage(aviso);
        return;
    }
    try {
        // The grid is hidden while the records are walked, and both the normal path and the
        // handler show it again.
        hide();
        GravaArquivoExportacao(arquivo);
        show();
        aviso.Type = mtInformation;
        aviso.Text =
            Mensagem("Arquivo Texto [", "Archivo Texto [") + arquivo + Mensagem("] gerado.", "] generado.");
    } catch (const std::exception&) {
        show();
        aviso.Type = mtError;
        aviso.Text = Mensagem("Não foi possível gerar o arquivo de exportação!",
                              "¡No fue posible generar el archivo de exportación!");
    }
    QApplication::restoreOverrideCursor();
    TDialogService::Instance().ShowMessage(aviso);
}
