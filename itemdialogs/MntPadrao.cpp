/*
 * Builds and drives a maintenance window with a list on the left and the current record on the
 * right, both fed by one TDataSource. MontaForm creates the controls, DefineColunas stores the
 * column definitions in FColunas, and the grids, the ordering, the printed report and the sheet
 * all read from there. On the first show FormShow replaces the plain grid with one that has a
 * filter row, so the columns must be defined before that. Keys and buttons act on the bound
 * dataset, its state changes come back through dtsCadastroStateChange, and closing passes through
 * FormClose, which settles a pending edit first.
 */
#include "itemdialogs/MntPadrao.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/grids/ColunasPorCampo.h"
#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/edits/DBDatePicker.h"
#include "controls/edits/DBEdit.h"
#include "controls/grids/DataSetModel.h"
#include "controls/edits/DatePicker.h"
#include "controls/grids/FiltroColuna.h"
#include "controls/forms/TeclasCadastro.h"
#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DialogService.h"

namespace {

// A row being inserted counts as editing, so saving, cancelling and the question on close treat it
// like a changed one.
bool Editando(const TDataSet* ds) {
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// False for no dataset and for a closed one, not just while editing; callers must not read it as
// the opposite of Editando.
bool Navegando(const TDataSet* ds) {
    return ds && ds->State() == dsBrowse;
}

// The parameter of the maintained dataset by that name, when it is a client dataset that has one.
TParam* ParametroDe(TDataSet* ds, const QString& nome) {
    // The cast yields null both for a null dataset and for one of another class, so callers need
    // just one check on the result.
    auto* cds = qobject_cast<TClientDataSet*>(ds);
    return cds ? cds->Params.FindParam(nome) : nullptr;
}

}  // namespace

// A virtual call made during construction reaches the FormCreate of this class, never an override.
// No dataset is bound yet either, so nothing is opened here. A derived class that needs its own
// FormCreate uses the three-argument constructor and calls it when its controls are ready.
TfrmMntPadrao::TfrmMntPadrao(QWidget* owner, bool web) : TfrmMntPadrao(owner, web, true) {
    FormCreate();
}

// The unnamed bool only selects this overload; its value is not read. The caller takes over the
// duty of running FormCreate.
TfrmMntPadrao::TfrmMntPadrao(QWidget* owner, bool web, bool) : QDialog(owner), bpvWeb(web) {
    MontaForm();
}

TfrmMntPadrao::~TfrmMntPadrao() {
    // The controls leave the data source before it goes.
    FModeloClassico->SetDataSource(nullptr);
    FModeloTV->SetDataSource(nullptr);
}

void TfrmMntPadrao::MontaForm() {
    setObjectName(QStringLiteral("frmMntPadrao"));
    setWindowTitle(QStringLiteral("frmMntPadrao"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(722, 586);
    dtsCadastro = new TDataSource(this);
    dtsCadastro->OnStateChange = [this](TDataSource&) { dtsCadastroStateChange(); };

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    splCentral = new QSplitter(Qt::Horizontal, this);
    raiz->addWidget(splCentral, 1);

    pnlEsquerdo = new QWidget(splCentral);
    pnlEsquerdo->setMinimumWidth(233);
    auto* esquerdo = new QVBoxLayout(pnlEsquerdo);
    esquerdo->setContentsMargins(0, 0, 0, 0);
    grdCadastro = new QTableView(pnlEsquerdo);
    // This model is bound at once, while FModeloTV gets its data source in FormShow, when its
    // columns are known.
    FModeloClassico = new TDataSetModel(grdCadastro);
    FModeloClassico->SetDataSource(dtsCadastro);
    grdCadastro->setModel(FModeloClassico);
    grdCadastro->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCadastro->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grdCadastro->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { grdCadastroTituloClick(coluna); });
    esquerdo->addWidget(grdCadastro, 1);

    cxGrdMntPadrao = new QWidget(pnlEsquerdo);
    auto* cx = new QVBoxLayout(cxGrdMntPadrao);
    cx->setContentsMargins(0, 0, 0, 0);
    cx->setSpacing(0);
    // The filter row lies over the columns: it scrolls with them, as wide as they are.
    auto* rolagemFiltro = new QScrollArea(cxGrdMntPadrao);
    rolagemFiltro->setObjectName(QStringLiteral("sbxFiltroTV"));
    rolagemFiltro->setFrameShape(QFrame::NoFrame);
    rolagemFiltro->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagemFiltro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    pnlFiltroTV = new QWidget;
    auto* linhaFiltro = new QHBoxLayout(pnlFiltroTV);
    linhaFiltro->setContentsMargins(0, 0, 0, 0);
    linhaFiltro->setSpacing(0);
    // Keeps the panel exactly as wide as its filters together. FormShow adds them and later
    // resizes them, and the scroll range has to follow or the row would drift from the columns.
    linhaFiltro->setSizeConstraint(QLayout::SetFixedSize);
    rolagemFiltro->setWidget(pnlFiltroTV);
    // A temporary filter gives the height, since the real ones do not exist until FormShow.
    rolagemFiltro->setFixedHeight(TFiltroColuna().sizeHint().height());
    grdCadastroTV = new QTableView(cxGrdMntPadrao);
    grdCadastroTV->setObjectName(QStringLiteral("grdCadastroTV"));
    FModeloTV = new TDataSetModel(grdCadastroTV);
    grdCadastroTV->setModel(FModeloTV);
    grdCadastroTV->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCadastroTV->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCadastroTV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grdCadastroTV->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { grdCadastroTVDataControllerSortingChanged(coluna); });
    // Grid rows count from 0 and record numbers from 1, so clicking row 0 goes to record 1.
    connect(grdCadastroTV, &QTableView::clicked, this, [this](const QModelIndex& indice) {
        if (TDataSet* ds = dtsCadastro->DataSet(); ds && ds->Active() && indice.isValid()) {
            ds->SetRecNo(indice.row() + 1);
        }
    });
    // The way back from dataset to grid: a move made by the navigator or a key selects the
    // matching row. selectRow does not emit clicked, so this does not set off the handler above. A
    // negative row means there is nothing to select.
    connect(FModeloTV, &TDataSetModel::LinhaAtualMudou, this, [this](int linha) {
        if (linha >= 0) {
            grdCadastroTV->selectRow(linha);
        }
    });
    // The filter row has no scroll bar of its own to drag; it copies the grid's position.
    connect(grdCadastroTV->horizontalScrollBar(), &QScrollBar::valueChanged,
            rolagemFiltro->horizontalScrollBar(), &QScrollBar::setValue);
    cx->addWidget(rolagemFiltro);
    cx->addWidget(grdCadastroTV, 1);
    // Stays hidden until FormShow fills it and hides grdCadastro in its place.
    cxGrdMntPadrao->hide();
    esquerdo->addWidget(cxGrdMntPadrao, 1);

    pnlProcura = new QWidget(pnlEsquerdo);
    auto* procura = new QHBoxLayout(pnlProcura);
    procura->setContentsMargins(2, 2, 2, 2);
    lblProcura = new QLabel(QStringLiteral("Procurar por"), pnlProcura);
    edtProcura = new QLineEdit(pnlProcura);
    connect(edtProcura, &QLineEdit::textChanged, this, [this] { edtProcuraChange(); });
    procura->addWidget(lblProcura);
    procura->addWidget(edtProcura, 1);
    esquerdo->addWidget(pnlProcura);

    pnlNovoMntPadrao = new QWidget(pnlEsquerdo);
    auto* novo = new QHBoxLayout(pnlNovoMntPadrao);
    novo->setContentsMargins(2, 2, 2, 2);
    btnExcelNovoMntPadrao = new QToolButton(pnlNovoMntPadrao);
    btnExcelNovoMntPadrao->setText(QStringLiteral("Excel"));
    btnImpressoraNovoMntPadrao = new QToolButton(pnlNovoMntPadrao);
    btnImpressoraNovoMntPadrao->setText(QStringLiteral("Imprimir"));
    connect(btnExcelNovoMntPadrao, &QToolButton::clicked, this, [this] { btnExcelNovoMntPadraoClick(); });
    connect(btnImpressoraNovoMntPadrao, &QToolButton::clicked, this,
            [this] { btnImpressoraNovoMntPadraoClick(); });
    novo->addWidget(btnExcelNovoMntPadrao);
    novo->addWidget(btnImpressoraNovoMntPadrao);
    novo->addStretch(1);
    pnlNovoMntPadrao->hide();
    esquerdo->addWidget(pnlNovoMntPadrao);

    pnlCentral = new QWidget(splCentral);
    auto* central = new QVBoxLayout(pnlCentral);
    // Bound to the data source but to no field; the derived form names the key field.
    edtChave = new TDBEdit(pnlCentral);
    edtChave->setObjectName(QStringLiteral("edtChave"));
    edtChave->SetDataSource(dtsCadastro);
    central->addWidget(edtChave);
    central->addStretch(1);
    // Extra width goes to the record panel when the window grows; the list keeps its size.
    splCentral->setStretchFactor(1, 1);

    pnlNavigator = new QWidget(this);
    auto* nav = new QHBoxLayout(pnlNavigator);
    nav->setContentsMargins(2, 2, 2, 2);
    navCadastro = new TDBNavigator(pnlNavigator);
    navCadastro->SetDataSource(dtsCadastro);
    // The texts are matched to the navigator's buttons by position, 0 to 9, so they must follow
    // the order of TBotao.
    static const char* const dicas[] = {"Primeiro registro-Ctrl+Home",
                                        "Registro anterior-Seta para Cima",
                                        "Próximo registro-Seta para Baixo",
                                        "Último registro-Ctrl+End",
                                        "Inclui registro-F3",
                                        "Exclui registro-Ctrl+Delete",
                                        "Altera registro",
                                        "Grava registro-F2",
                                        "Cancela alteração-F9",
                                        "Relê tabela"};
    for (int i = 0; i < 10; ++i) {
        navCadastro->Botao(static_cast<TDBNavigator::TBotao>(i))->setToolTip(QString::fromUtf8(dicas[i]));
    }
    nav->addWidget(navCadastro);
    // These buttons start hidden; FormCreate and FormShow show them when bpvWeb is set, in place
    // of the navigator.
    const auto botao = [this, nav](const char* texto) {
        auto* b = new QPushButton(QString::fromUtf8(texto), pnlNavigator);
        b->hide();
        nav->addWidget(b);
        return b;
    };
    btnIncluiPadrao = botao("Inclui");
    btnAlteraPadrao = botao("Altera");
    btnGravaPadrao = botao("Grava");
    btnCancelaPadrao = botao("Cancela");
    btnExcluirPadrao = botao("Exclui");
    nav->addStretch(1);
    btnFechar = new QPushButton(QStringLiteral("Fechar"), pnlNavigator);
    btnFechar->setToolTip(QStringLiteral("Fecha janela-ESC"));
    // Keeps Enter pressed in an edit from triggering this button and closing the window.
    btnFechar->setAutoDefault(false);
    connect(btnFechar, &QPushButton::clicked, this, [this] { btnFecharClick(); });
    nav->addWidget(btnFechar);
    raiz->addWidget(pnlNavigator);

    barMsg = new QStatusBar(this);
    barMsg->setSizeGripEnabled(false);
    raiz->addWidget(barMsg);
}

// Must run after MontaForm, which makes the model, and before the first show, when FormShow copies
// FColunas. SetColunas goes before the titles because those are set on the fields it defines.
void TfrmMntPadrao::DefineColunas(const QList<TColunaCadastro>& colunas) {
    FColunas = colunas;
    QStringList campos;
    for (const TColunaCadastro& coluna : colunas) {
        campos.append(coluna.FieldName);
    }
    FModeloClassico->SetColunas(campos);
    // Kept by field: the list's columns come and go with its dataset.
    QHash<QString, TColunaCampo> larguras;
    for (const TColunaCadastro& coluna : colunas) {
        FModeloClassico->SetTituloCampo(coluna.FieldName, coluna.Titulo);
        // The second value means hidden, so Visivel is inverted: a column of width 64 with Visivel
        // false is stored as {64, true}. A field listed twice keeps the settings of its last
        // entry.
        larguras.insert(coluna.FieldName, {coluna.Largura, !coluna.Visivel});
    }
    ColunasPorCampo(*grdCadastro, larguras);
}

// Gives the title as displayed, so the ordered column comes back with the "[*]" that OrdenaPor
// adds.
QString TfrmMntPadrao::TituloColuna(int coluna) const {
    return FModeloClassico->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TfrmMntPadrao::Status(const QString& texto) {
    if (texto.isEmpty()) {
        barMsg->clearMessage();
    } else {
        barMsg->showMessage(texto);
    }
}

// Gives the window its starting state: buttons or navigator, a fresh report title, the dataset
// reopened for the current company, and the plain titles that OrdenaPor restores. Without a bound
// dataset the query part is skipped.
void TfrmMntPadrao::FormCreate() {
    for (QPushButton* b :
         {btnIncluiPadrao, btnAlteraPadrao, btnGravaPadrao, btnCancelaPadrao, btnExcluirPadrao}) {
        b->setVisible(bpvWeb);
    }
    navCadastro->setVisible(!bpvWeb);
    sLcTituloRelatorio.clear();
    LstNomeCol = std::make_unique<QStringList>();
    if (TDataSet* ds = dtsCadastro->DataSet()) {
        // Each parameter is optional and set on its own. They must be in place before Open, and
        // the Close comes first because an already open dataset would keep the rows of the earlier
        // values.
        if (TParam* empresa = ParametroDe(ds, QStringLiteral("EMPRESA"))) {
            empresa->Value = Aplicacao->Empresa;
        }
        if (TParam* revenda = ParametroDe(ds, QStringLiteral("REVENDA"))) {
            revenda->Value = Aplicacao->Revenda;
        }
        ds->Close();
        ds->Open();
    }
    // A copy of the titles without the order mark. If the columns are defined after this point the
    // list stays short, and OrdenaPor falls back on FColunas by checking its size.
    for (const TColunaCadastro& coluna : FColunas) {
        LstNomeCol->append(coluna.Titulo);
    }
    VAbrirOrdenada = false;
    VCom_Tabs = false;
}

void TfrmMntPadrao::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Qt can send more than one show event in a window's life. The filled FCamposTV marks the setup as
// done, so columns, filters and connections are not added twice.
void TfrmMntPadrao::FormShow() {
    if (!FCamposTV.isEmpty()) {
        return;
    }
    QList<int> larguras;
    QList<bool> visiveis;
    QStringList titulos;
    for (const TColunaCadastro& coluna : FColunas) {
        // Columns without a field are left out, so positions here can differ from FColunas: with
        // fields A, none, C, index 1 is C in FCamposTV but the blank column in FColunas. OrdenaPor
        // uses the latter numbering, the filter grid the former.
        if (coluna.FieldName.isEmpty()) {
            continue;
        }
        FCamposTV.append(coluna.FieldName);
        titulos.append(coluna.Titulo);
        larguras.append(LarguraDaColuna(*grdCadastroTV, coluna.Titulo, coluna.Largura));
        visiveis.append(coluna.Visivel);
    }
    FModeloTV->SetDataSource(dtsCadastro);
    FModeloTV->SetColunas(FCamposTV);
    auto* filtros = static_cast<QHBoxLayout*>(pnlFiltroTV->layout());
    int soma = 0;
    for (int i = 0; i < FCamposTV.size(); ++i) {
        FModeloTV->setHeaderData(i, Qt::Horizontal, titulos[i]);
        grdCadastroTV->setColumnWidth(i, larguras[i]);
        grdCadastroTV->setColumnHidden(i, !visiveis[i]);
        auto* filtro = new TFiltroColuna(pnlFiltroTV);
        filtro->setFixedWidth(larguras[i]);
        filtro->setVisible(visiveis[i]);
        connect(filtro, &TFiltroColuna::Mudou, this, [this] { grdCadastroTVDataControllerFilterChanged(); });
        filtros->addWidget(filtro);
        FiltrosTV.append(filtro);
        soma += larguras[i];
    }
    // Connected before the last column is stretched below, so that its filter receives the new
    // width too. The size check covers sections that have no filter.
    connect(grdCadastroTV->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int coluna, int, int largura) {
                if (coluna < FiltrosTV.size()) {
                    FiltrosTV[coluna]->setFixedWidth(largura);
                }
            });
    grdCadastro->hide();
    pnlProcura->hide();
    pnlNovoMntPadrao->show();
    cxGrdMntPadrao->show();
    const int disponivel = pnlEsquerdo->width() - 31;
    // The last column takes the space left over. With a panel of 431, 400 is available; if the
    // widths add up to 350 and the last is 100, it becomes 100 + 400 - 350 = 150. When the columns
    // already fill the space, nothing changes.
    if (!FCamposTV.isEmpty() && soma < disponivel) {
        const int ultima = static_cast<int>(FCamposTV.size()) - 1;
        grdCadastroTV->setColumnWidth(ultima, larguras.last() + disponivel - soma);
    }
    if (TDataSet* ds = dtsCadastro->DataSet(); ds && ds->Active() && !FCamposTV.isEmpty()) {
        // Counting down gives the leftmost data column the last word on the order. A column whose
        // field is not a data field is ignored by the sort, so the order then stays with the
        // nearest one to its right. First at the end puts the user on the top row.
        for (int i = static_cast<int>(FCamposTV.size()) - 1; i >= 1; --i) {
            grdCadastroTVDataControllerSortingChanged(i);
            ds->Last();
        }
        grdCadastroTVDataControllerSortingChanged(0);
        ds->First();
    }
    // Repeated here for derived forms whose FormCreate does not show them. Grava and Cancela are
    // not touched.
    if (bpvWeb) {
        btnIncluiPadrao->show();
        btnAlteraPadrao->show();
        btnExcluirPadrao->show();
    }
    // Comes last so that the walk also finds the filter edits created above.
    AtribuiTeclas(this);
}

// Walks the tree of controls and installs this window as event filter on each input it meets,
// without going inside it. Other item views, the table grids among them, are skipped with their
// children and keep their own keys. Inputs created after this call do not get the shortcuts.
void TfrmMntPadrao::AtribuiTeclas(QWidget* container) {
    for (QObject* filho : container->children()) {
        auto* controle = qobject_cast<QWidget*>(filho);
        if (!controle) {
            continue;
        }
        const bool editavel = qobject_cast<QLineEdit*>(controle) || qobject_cast<QTextEdit*>(controle) ||
                              qobject_cast<QPlainTextEdit*>(controle) || qobject_cast<QComboBox*>(controle) ||
                              qobject_cast<QCheckBox*>(controle) ||
                              qobject_cast<QAbstractSpinBox*>(controle) ||
                              qobject_cast<QListView*>(controle) || qobject_cast<TDatePicker*>(controle) ||
                              qobject_cast<TDBDatePicker*>(controle);
        if (editavel) {
            controle->installEventFilter(this);
        } else if (!qobject_cast<QAbstractItemView*>(controle)) {
            AtribuiTeclas(controle);
        }
    }
    // Recursive calls pass an inner container, so the focus is set once, after the whole walk.
    if (container == this && edtChave->isVisible() && edtChave->isEnabled()) {
        edtChave->setFocus();
    }
}

// A key that EditKeyDown handled stops here; returning true keeps the edit from also acting on it.
bool TfrmMntPadrao::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (EditKeyDown(tecla->key(), tecla->modifiers())) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true when the key was used. Esc depends on the state: while editing it cancels the
// change, and pressed again in browse it closes the window. With no dataset or a closed one it is
// not used here and goes on to the control and the dialog.
bool TfrmMntPadrao::EditKeyDown(int Key, Qt::KeyboardModifiers Shift) {
    TDataSet* ds = dtsCadastro->DataSet();
    const bool navegando = Navegando(ds);
    const bool editando = Editando(ds);
    switch (Key) {
        case Qt::Key_Escape:
            if (navegando) {
                // close() sends a close event, so FormClose runs, which applies the same cleanup
                // as the Fechar button.
                close();
                return true;
            }
            if (editando) {
                ds->Cancel();
                return true;
            }
            return false;
        case Qt::Key_F2:
            if (editando) {
                try {
                    ds->Post();
                } catch (const EAbort&) {
                    // The rule that refused the post has said why.
                }
                return true;
            }
            return false;
        case Qt::Key_F8:
            if (navegando && !FColunas.isEmpty()) {
                OrdenaPor(0);
                edtProcura->setFocusPolicy(Qt::StrongFocus);
                edtProcura->setFocus();
                return true;
            }
            return false;
        default:
            // Keys without a case of their own go to the shared handler, which gets the dataset
            // and the modifiers.
            return TeclasCadastro::Trata(ds, Key, Shift);
    }
}

// Orders the list by a designed column and marks its title. The titles come back from the list
// the create handler made; a form whose create handler did not make one keeps the designed titles.
void TfrmMntPadrao::OrdenaPor(int coluna) {
    TDataSet* ds = dtsCadastro->DataSet();
    if (!ds || coluna < 0 || coluna >= FColunas.size()) {
        return;
    }
    Status(QStringLiteral("Ordenando tabela. Aguarde ..."));
    // Resetting all the titles first removes the mark from the column ordered before, so a single
    // one carries it.
    for (int i = 0; i < FColunas.size(); ++i) {
        const QString titulo = LstNomeCol && i < LstNomeCol->size() ? LstNomeCol->at(i) : FColunas[i].Titulo;
        FModeloClassico->setHeaderData(i, Qt::Horizontal, titulo);
    }
    const QString titulo =
        LstNomeCol && coluna < LstNomeCol->size() ? LstNomeCol->at(coluna) : FColunas[coluna].Titulo;
    // This index is also what edtProcuraChange searches by. Ordering by "Código XML" titles that
    // column "Código XML[*]" and makes the label read "Procura por Código XML", without the mark.
    ds->SetIndexFieldNames(FColunas[coluna].FieldName);
    FModeloClassico->setHeaderData(coluna, Qt::Horizontal, titulo + QStringLiteral("[*]"));
    lblProcura->setText(QStringLiteral("Procura por ") + titulo);
    lblProcura->setEnabled(true);
    edtProcura->setEnabled(true);
    Status(QString());
}

void TfrmMntPadrao::grdCadastroTituloClick(int coluna) {
    OrdenaPor(coluna);
}

// Searches as the user types, in the first field of the current order. With the index "A;B" it
// looks in A; without an index the name is empty and nothing is searched. Text fields match by
// their beginning, in either case; fields that are neither text nor numeric are left alone.
void TfrmMntPadrao::edtProcuraChange() {
    TDataSet* ds = dtsCadastro->DataSet();
    const QString texto = edtProcura->text();
    if (texto.isEmpty() || !ds || !ds->Active()) {
        return;
    }
    Status(QStringLiteral("Procurando registro. Aguarde ..."));
    const QString nome = TDataSet::SplitFieldNames(ds->IndexFieldNames()).value(0);
    if (TField* campo = nome.isEmpty() ? nullptr : ds->FindField(nome)) {
        const TFieldType tipo = campo->DataType();
        if (IsStringType(tipo)) {
            ds->Locate(nome, texto, loCaseInsensitive | loPartialKey);
        } else if (IsNumericType(tipo)) {
            bool inteiro = false;
            const qint64 valor = texto.toLongLong(&inteiro);
            if (!inteiro) {
                ExibeMensagem(QStringLiteral("Valor informado deve ser numérico."), mtWarning, {mbOK});
                // Clearing the edit fires this handler again, and that nested call returns at the
                // empty-text check.
                edtProcura->clear();
            } else {
                ds->Locate(nome, valor, loCaseInsensitive | loPartialKey);
            }
        }
    }
    Status(QString());
}

// Joins the conditions of the filters in use with AND; a filter that yields no condition is left
// out, so an empty result means no filter at all. A field the dataset lacks is passed on as
// ftUnknown.
QString TfrmMntPadrao::TextoFiltroTV() const {
    const TDataSet* ds = dtsCadastro->DataSet();
    QStringList condicoes;
    for (int i = 0; i < FiltrosTV.size() && i < FCamposTV.size(); ++i) {
        const TField* campo = ds ? ds->FindField(FCamposTV[i]) : nullptr;
        const QString condicao = FiltrosTV[i]->Condicao(FCamposTV[i], campo ? campo->DataType() : ftUnknown);
        if (!condicao.isEmpty()) {
            condicoes.append(condicao);
        }
    }
    return condicoes.join(QStringLiteral(" AND "));
}

void TfrmMntPadrao::grdCadastroTVDataControllerFilterChanged() {
    TDataSet* ds = dtsCadastro->DataSet();
    if (!ds) {
        return;
    }
    bool linhaComFoco = false;
    bool campoNaoDado = false;
    // Looks for a filled filter whose field is absent or not a data field, such as a calculated
    // one. While the user is still in the filter row, one such filter leaves the dataset's present
    // filter as it is, even if other filters changed.
    for (int i = 0; i < FiltrosTV.size() && i < FCamposTV.size(); ++i) {
        linhaComFoco = linhaComFoco || FiltrosTV[i]->Valor->hasFocus();
        const TField* campo = ds->FindField(FCamposTV[i]);
        if (!FiltrosTV[i]->Valor->text().trimmed().isEmpty() && (!campo || campo->FieldKind() != fkData)) {
            campoNaoDado = true;
        }
    }
    if (linhaComFoco && campoNaoDado) {
        return;
    }
    const QString filtro = TextoFiltroTV();
    if (!filtro.trimmed().isEmpty()) {
        // The whole expression goes to upper case, typed values included, so the case used in the
        // filter row makes no difference.
        ds->SetFilter(filtro.toUpper());
        ds->SetFiltered(true);
    } else {
        ds->SetFilter(QString());
        ds->SetFiltered(false);
    }
}

// Only an ascending sort on a data field is honoured; the current record stays current.
void TfrmMntPadrao::grdCadastroTVDataControllerSortingChanged(int coluna) {
    TDataSet* ds = dtsCadastro->DataSet();
    if (!ds || !ds->Active() || coluna < 0 || coluna >= FCamposTV.size()) {
        return;
    }
    const TField* campo = ds->FindField(FCamposTV[coluna]);
    if (!campo || campo->FieldKind() != fkData) {
        return;
    }
    // Changing the index can move the cursor, so the record is remembered and found again. The
    // controls are off meanwhile to hide the jump, and each DisableControls needs its
    // EnableControls, or the grids would stop following the dataset.
    const TBookmark atual = ds->GetBookmark();
    ds->DisableControls();
    ds->SetIndexFieldNames(FCamposTV[coluna]);
    if (!atual.IsNull() && ds->BookmarkValid(atual)) {
        ds->GotoBookmark(atual);
    }
    ds->EnableControls();
}

// Clears the status bar on each change, so browsing shows no text, then announces an insert or an
// edit.
void TfrmMntPadrao::dtsCadastroStateChange() {
    TDataSet* ds = dtsCadastro->DataSet();
    Status(QString());
    if (!ds) {
        return;
    }
    if (ds->State() == dsInsert) {
        Status(QStringLiteral("INSERINDO"));
        // A dataset with both parameters holds rows per company and dealership, so a new row gets
        // the current pair, matching what FormCreate filtered by. With only one of them nothing is
        // filled.
        if (ParametroDe(ds, QStringLiteral("EMPRESA")) && ParametroDe(ds, QStringLiteral("REVENDA"))) {
            ds->FieldByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa);
            ds->FieldByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda);
        }
        if (edtChave->isVisible() && !VCom_Tabs) {
            edtChave->setFocus();
        }
    } else if (ds->State() == dsEdit) {
        Status(QStringLiteral("ALTERANDO"));
    }
    if (Editando(ds)) {
        AjustaCampoIndeterminado(*this);
    }
}

// Turns the action chosen by FormClose into Qt's terms: caNone keeps the window open, caHide
// closes it, and caFree also has Qt delete it. Under caFree the window must have been created with
// new and must not be used after closing. An override that leaves the action alone gets caHide.
void TfrmMntPadrao::closeEvent(QCloseEvent* event) {
    TCloseAction acao = caHide;
    FormClose(acao);
    if (acao == caNone) {
        event->ignore();
        return;
    }
    if (acao == caFree) {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QDialog::closeEvent(event);
}

// Settles a pending edit before the window goes: Yes posts it, No cancels it, and a save that did
// not complete keeps the window open with the record as it is.
void TfrmMntPadrao::FormClose(TCloseAction& Action) {
    TDataSet* ds = dtsCadastro->DataSet();
    if (Editando(ds)) {
        if (ExibeMensagem(QStringLiteral("Registro ainda não foi gravado. Deseja salvar ?"), mtConfirmation,
                          {mbYes, mbNo}) == mrYes) {
            try {
                ds->Post();
            } catch (const EAbort&) {
                // Refused by a rule, which has said why; the record stays in edit.
            }
            auto* cds = qobject_cast<TClientDataSet*>(ds);
            // Leaving the edit state is not enough for a client dataset: a posted row can still
            // wait in its change log to be applied. Either case counts as unsaved.
            if (Editando(ds) || (cds && cds->ChangeCount() > 0)) {
                Action = caNone;
                if (!VCom_Tabs && edtChave->isVisible()) {
                    edtChave->setFocus();
                }
                return;
            }
        } else {
            ds->Cancel();
        }
    }
    // The dataset can outlive this window, so the conditions typed in the filter row must not stay
    // on it.
    if (ds) {
        ds->SetFilter(QString());
        ds->SetFiltered(false);
    }
    if (Aplicacao->FecharAposExecucao) {
        QApplication::quit();
    }
    Action = caFree;
}

void TfrmMntPadrao::btnFecharClick() {
    close();
}

// Worked out once from the window title and kept until FormCreate clears it, so a later change of
// title does not reach the report.
QString TfrmMntPadrao::TituloRelatorio() {
    if (sLcTituloRelatorio.isEmpty()) {
        QString titulo = windowTitle();
        // The bare word must come last. "Manutenção de Itens XML" becomes "Itens XML"; had the
        // bare word been removed first, "de Itens XML" would be left.
        for (const char* prefixo : {"Manutenção de ", "Manutenção da ", "Manutenção das ", "Manutenção do ",
                                    "Manutenção dos ", "Manutenção"}) {
            const QString texto = QString::fromUtf8(prefixo);
            const qsizetype onde = titulo.indexOf(texto);
            if (onde >= 0) {
                titulo.remove(onde, texto.size());
            }
        }
        sLcTituloRelatorio = titulo.trimmed();
    }
    return sLcTituloRelatorio;
}

namespace {

// The visible columns of the list and its rows as shown, read without moving the user's row.
struct TTabela {
    QStringList Titulos;
    // One entry per column, in the order of Titulos: true for text. A field that the dataset lacks
    // counts as text.
    QList<bool> Texto;
    QList<QStringList> Linhas;
};

// Walks the bound dataset itself, so the rows come out in its current order and under its current
// filter. A missing or closed dataset gives the titles with no rows.
TTabela LeTabela(TDataSet* ds, const QStringList& campos, const QStringList& titulos) {
    TTabela tabela;
    tabela.Titulos = titulos;
    for (const QString& campo : campos) {
        const TField* f = ds ? ds->FindField(campo) : nullptr;
        tabela.Texto.append(!f || IsStringType(f->DataType()));
    }
    if (!ds || !ds->Active()) {
        return tabela;
    }
    const TBookmark atual = ds->GetBookmark();
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList linha;
        for (const QString& campo : campos) {
            const TField* f = ds->FindField(campo);
            // An absent field still adds an empty cell, which keeps the later cells under their
            // own titles.
            linha.append(f ? f->DisplayText() : QString());
        }
        tabela.Linhas.append(linha);
    }
    // The user's record is restored before the controls are enabled again, so the grids do not
    // show the walk.
    if (!atual.IsNull() && ds->BookmarkValid(atual)) {
        ds->GotoBookmark(atual);
    }
    ds->EnableControls();
    return tabela;
}

// Serves both the report and the sheet; planilha only adds the text format to the text columns.
// Other columns are aligned to the right. Titles and cells are escaped, so a "<" in the data
// cannot break the table.
QString LinhasHtml(const TTabela& tabela, bool planilha) {
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
    for (const QString& titulo : tabela.Titulos) {
        html += QStringLiteral("<th>") + titulo.toHtmlEscaped() + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr>\n");
    // Codes stay text in the sheet (leading zeros and long numbers kept).
    const QString comoTexto = planilha ? QStringLiteral(" style=\"mso-number-format:'\\@'\"") : QString();
    for (const QStringList& linha : tabela.Linhas) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < linha.size(); ++i) {
            html += (tabela.Texto.value(i) ? QStringLiteral("<td") + comoTexto + QLatin1Char('>')
                                           : QStringLiteral("<td align=\"right\">")) +
                    linha[i].toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

}  // namespace

QString TfrmMntPadrao::RelatorioHtml() {
    QStringList campos;
    QStringList titulos;
    for (const TColunaCadastro& coluna : FColunas) {
        if (!coluna.FieldName.isEmpty() && coluna.Visivel) {
            campos.append(coluna.FieldName);
            titulos.append(coluna.Titulo);
        }
    }
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // The four values go through one arg call, which replaces the markers in a single pass: a "%1"
    // inside a company name stays as it is. The percent signs in the widths have no digit after
    // them and are left alone. Company 1 with dealership 2 prints "Empresa: 1.2".
    const QString cabecalho =
        QStringLiteral(
            "<table width=\"100%\"><tr><td width=\"33%\">%1<br>%2</td><td width=\"34%\" align=\"center\">"
            "<br><br><b>%3</b></td><td width=\"33%\" align=\"right\">  Data: %4</td></tr></table>\n")
            .arg(QStringLiteral("Empresa: %1.%2")
                     .arg(Aplicacao->Empresa)
                     .arg(Aplicacao->Revenda)
                     .toHtmlEscaped(),
                 (QStringLiteral("Revenda: ") + Aplicacao->RazaoSocial).toHtmlEscaped(),
                 TituloRelatorio().toHtmlEscaped(), agora);
    return QStringLiteral("<html><body>") + cabecalho +
           LinhasHtml(LeTabela(dtsCadastro->DataSet(), campos, titulos), false) +
           QStringLiteral("<p align=\"right\">") + Aplicacao->NomeUsuario.toHtmlEscaped() +
           QStringLiteral("</p></body></html>");
}

void TfrmMntPadrao::btnImpressoraNovoMntPadraoClick() {
    ImprimeCadastro();
}

// The preview is for a person at the screen; a run without one prints nothing.
void TfrmMntPadrao::ImprimeCadastro() {
    // Built before the mode check, so the report is read from the dataset in either mode.
    const QString html = RelatorioHtml();
    if (Dialogs().Mode() != TDialogMode::OnScreen) {
        return;
    }
    QPrinter impressora(QPrinter::HighResolution);
    QPrintPreviewDialog previa(&impressora, this);
    // The preview asks for painting again when its settings change. It draws from the same text
    // each time, and capturing it by reference holds because exec returns before html goes out of
    // scope.
    connect(&previa, &QPrintPreviewDialog::paintRequested, this, [&html](QPrinter* destino) {
        QTextDocument documento;
        documento.setHtml(html);
        documento.print(destino);
    });
    previa.exec();
}

// Writes the visible columns as an HTML table that a spreadsheet program can open. Failures leave
// as an exception, so the caller has to catch it.
void TfrmMntPadrao::ExportaPlanilha(const QString& arquivo) {
    QStringList campos;
    QStringList titulos;
    for (int i = 0; i < FColunas.size(); ++i) {
        if (!FColunas[i].FieldName.isEmpty() && FColunas[i].Visivel) {
            campos.append(FColunas[i].FieldName);
            titulos.append(FColunas[i].Titulo);
        }
    }
    const QString html = QStringLiteral(
                             "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=utf-8\"></head><body>\n") +
                         LinhasHtml(LeTabela(dtsCadastro->DataSet(), campos, titulos), true) +
                         QStringLiteral("</body></html>\n");
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed export
    // leaves an earlier sheet intact. The checks run in order and stop at the first failure, whose
    // reason goes into the message.
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(html.toUtf8()) < 0 || !saida.commit()) {
        throw Exception(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, saida.errorString()));
    }
}

void TfrmMntPadrao::btnExcelNovoMntPadraoClick() {
    ExportaExcel();
}

// The save dialog and the opening of the sheet need a person at the screen.
void TfrmMntPadrao::ExportaExcel() {
    if (Dialogs().Mode() != TDialogMode::OnScreen) {
        return;
    }
    // Override cursors stack up, so each one set needs its restore. The wait cursor is lifted
    // while the dialog is open and set again for the writing, leaving one for the restore at the
    // end or in the catch. Should the dialog itself throw, the extra restore does nothing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const QString proposto = Aplicacao->PastaExecutavel + QStringLiteral("/ArquivoExportação.xls");
        QFileDialog dialogo(this, QStringLiteral("Exportação Arquivo XLS"), proposto,
                            QStringLiteral("Arquivo XLS (*.xls);;Otros (*)"));
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets one: "lista" is saved as "lista.xls".
        dialogo.setDefaultSuffix(QStringLiteral("xls"));
        QApplication::restoreOverrideCursor();
        const bool escolheu = dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (escolheu) {
            const QString arquivo = dialogo.selectedFiles().constFirst();
            ExportaPlanilha(arquivo);
            if (QFileInfo::exists(arquivo)) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo));
            }
        }
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& erro) {
        QApplication::restoreOverrideCursor();
        ExibeMensagem(QString::fromUtf8(erro.what()), mtError, {mbOK});
    }
}
