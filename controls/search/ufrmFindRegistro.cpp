/*
 * Holds the rows of a search in memory, shows them in a grid narrowed by a find box, and lets the
 * user stand on one row or mark several. SelecaoMultipla has to be set before MontaCampos, which
 * lays out fields and columns; CriaIndice then names the key fields that SelecionaRegistros needs
 * to restore marks, and Executa shows the result. Rows reach cxGrid from cdsConsRegistro through
 * dtsConsRegistro, FModelo and FFiltro, and the grid's current row and the record number follow
 * each other. The inactive-record filter runs its queries on sdsBuscaInativo, so they never
 * disturb the rows on show.
 */
#include "controls/search/ufrmFindRegistro.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/search/BuscaEstendida.h"
#include "controls/grids/DataSetModel.h"
#include "controls/search/MarcaRegistros.h"
#include "controls/search/uSelRegistro.h"
#include "core/utils/QORUtilsTexto.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

TfrmFindRegistro::TfrmFindRegistro(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmFindRegistro"));
    setWindowTitle(QStringLiteral("Selecione um registro"));
    resize(411, 431);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(8);
    setFont(fonte);

    cdsConsRegistro = new TClientDataSet(this);
    cdsConsRegistro->SetName(QStringLiteral("cdsConsRegistro"));
    dtsConsRegistro = new TDataSource(this);
    dtsConsRegistro->SetDataSet(cdsConsRegistro);
    sdsBuscaInativo = new TSQLDataSet(this);

    edtBusca = new QLineEdit(this);
    edtBusca->setObjectName(QStringLiteral("edtBusca"));
    edtBusca->setClearButtonEnabled(true);
    cxGrid = new QTableView(this);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->verticalHeader()->setDefaultSectionSize(18);
    FModelo = new TDataSetModel(this);
    FModelo->CamposEditaveis = {kCampoSel};
    FFiltro = new TFiltroBuscaEstendida(this);
    FFiltro->setSourceModel(FModelo);
    cxGrid->setModel(FFiltro);
    // Single shot, and restarted by every text change: keys struck at 0, 200 and 400 ms filter the
    // grid once, at 900 ms.
    FTempoBusca = new QTimer(this);
    FTempoBusca->setSingleShot(true);
    FTempoBusca->setInterval(500);

    btnMarcaTodos = new QPushButton(QStringLiteral("&Todos"), this);
    btnMarcaTodos->setToolTip(QStringLiteral("Marca Todos os Itens"));
    btnNenhum = new QPushButton(QStringLiteral("&Nenhum"), this);
    btnNenhum->setToolTip(QStringLiteral("Desmarca Todos os Itens"));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    StatusBar = new QStatusBar(this);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnMarcaTodos);
    botoes->addWidget(btnNenhum);
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancel);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    coluna->addWidget(edtBusca);
    coluna->addWidget(cxGrid, 1);
    coluna->addLayout(botoes);
    coluna->addWidget(StatusBar);

    connect(edtBusca, &QLineEdit::textChanged, FTempoBusca, qOverload<>(&QTimer::start));
    connect(FTempoBusca, &QTimer::timeout, this, &TfrmFindRegistro::AplicaBusca);
    connect(btnMarcaTodos, &QPushButton::clicked, this, &TfrmFindRegistro::btnMarcaTodosClick);
    connect(btnNenhum, &QPushButton::clicked, this, &TfrmFindRegistro::btnNenhumClick);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click confirms the row, except on the check column, where quick clicks are meant
    // for the box and must not close the dialog.
    connect(cxGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& indice) {
        if (FModelo->CampoDaColuna(FFiltro->mapToSource(indice).column()) != kCampoSel) {
            accept();
        }
    });
    // setModel gives the view a new selection model, so this connection has to come after it.
    // FSeguindo tells a move by the user from one the grid makes while following the result.
    connect(cxGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                if (atual.isValid() && !FSeguindo) {
                    VaiParaLinhaVisivel(atual.row());
                }
            });
    // The grid follows the result's current row.
    connect(FModelo, &TDataSetModel::LinhaAtualMudou, this, [this](int linha) {
        const QModelIndex indice = FFiltro->mapFromSource(FModelo->index(linha, 0));
        if (indice.isValid() && indice.row() != cxGrid->currentIndex().row()) {
            // Without the flag, setCurrentIndex would fire currentRowChanged and set the record
            // number again from inside the result's own move. A row the filter hides has no valid
            // index and leaves the grid where it is.
            FSeguindo = true;
            cxGrid->setCurrentIndex(indice);
            FSeguindo = false;
        }
    });
    FormCreate();
}

// The model, the source and the result are child objects, destroyed after this body; detaching
// first keeps the model from reacting to a source that is going away.
TfrmFindRegistro::~TfrmFindRegistro() {
    FModelo->SetDataSource(nullptr);
}

void TfrmFindRegistro::FormCreate() {
    cdsConsRegistro->Close();
    cdsConsRegistro->FieldDefs.Clear();
    FModelo->SetDataSource(dtsConsRegistro);
    SelecaoMultipla = false;
    BancoDados.clear();
    VAbrirOrdenada = false;
}

void TfrmFindRegistro::SetConexaoInativos(TSQLConnection* conexao) {
    sdsBuscaInativo->SetSQLConnection(conexao);
}

// The check field goes in ahead of the first field, and only while the definitions are empty, so
// it is field 0 and SelecaoMultipla must already be set on the first call. A given TCampoSQL is
// kept in LstCampos as "name;sql".
void TfrmFindRegistro::CriaCampos(const QString& TNome, TFieldType TTipo, int TTamanho,
                                  const QString& TCampoSQL) {
    if (SelecaoMultipla && cdsConsRegistro->FieldDefs.Count() == 0) {
        cdsConsRegistro->FieldDefs.Add(kCampoSel, ftBoolean, 0);
    }
    cdsConsRegistro->FieldDefs.Add(TNome, TTipo, TTamanho);
    if (!TCampoSQL.isEmpty()) {
        LstCampos << TNome + QLatin1Char(';') + TCampoSQL;
    }
}

void TfrmFindRegistro::CriaCamposGrid(const QString& TituloCampo, int Index) {
    if (TituloCampo.isEmpty()) {
        return;
    }
    const QString campo = RetiraAcentos(TituloCampo);
    // An empty title adds no column, so later indexes can run past the end and are pulled back.
    // With titles "A", "", "C", the third arrives with Index 2 while the list holds one item, and
    // lands at 1. FColunasGrid and LstNomeCol take the same position to stay parallel.
    const int posicao = std::min<int>(Index, static_cast<int>(FColunasGrid.size()));
    FColunasGrid.insert(posicao, campo);
    LstNomeCol.insert(posicao, TituloCampo);
}

void TfrmFindRegistro::AtualizaColunas() {
    QStringList colunas = FColunasGrid;
    if (SelecaoMultipla) {
        colunas.prepend(kCampoSel);
    }
    FModelo->SetColunas(colunas);
    for (int i = 0; i < colunas.size(); ++i) {
        TField* campo = cdsConsRegistro->FindField(colunas.at(i));
        if (!campo) {
            continue;
        }
        if (colunas.at(i) == kCampoSel) {
            campo->DisplayLabel = QStringLiteral("Sel.");
            cxGrid->setColumnWidth(i, 29);
            continue;
        }
        // The position is looked up again because the check column shifts i by one against
        // FColunasGrid and LstNomeCol. The caption is set before the width, which is measured from
        // it.
        const int indice = static_cast<int>(FColunasGrid.indexOf(colunas.at(i)));
        if (indice >= 0 && indice < LstNomeCol.size()) {
            campo->DisplayLabel = LstNomeCol.at(indice);
        }
        if (campo->DisplayWidth > 0) {
            cxGrid->setColumnWidth(i, LarguraColuna(campo->DisplayWidth, campo->DisplayLabel));
        }
    }
    FModelo->Recarrega();
}

int TfrmFindRegistro::LarguraColuna(int Caracteres, const QString& Titulo) const {
    // A value of as many characters as the column's width shows whole, and so does its title.
    const QFontMetrics valores = cxGrid->fontMetrics();
    const QFontMetrics titulos = cxGrid->horizontalHeader()->fontMetrics();
    const int margemCelula =
        2 * (cxGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cxGrid) + 1) + 4;
    const int margemTitulo =
        2 * cxGrid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cxGrid->horizontalHeader()) + 4;
    // With a digit 6 pixels wide and a cell margin of 10, 20 characters need 130 pixels; a title
    // that needs 140 with its margin wins.
    return std::max(valores.horizontalAdvance(QLatin1Char('0')) * Caracteres + margemCelula,
                    titulos.horizontalAdvance(Titulo) + margemTitulo);
}

void TfrmFindRegistro::CriaDataSet() {
    cdsConsRegistro->CreateDataSet();
    ListaCamposChave.clear();
}

// Must follow MontaCampos, since CriaDataSet clears ListaCamposChave. The names are those of the
// result, that is, the accent-free titles, not the fields of the source query.
void TfrmFindRegistro::CriaIndice(const QString& TIndice) {
    if (!cdsConsRegistro->Active()) {
        cdsConsRegistro->CreateDataSet();
    }
    cdsConsRegistro->SetIndexFieldNames(TIndice);
    ListaCamposChave.clear();
    for (const QString& campo : TDataSet::SplitFieldNames(TIndice)) {
        ListaCamposChave << campo;
    }
}

// "-1" repeats the last list given, or an empty one if there was none. One comma is dropped at
// each end, so ",1,2," is matched as "1,2" against the fields in ListaCamposChave.
void TfrmFindRegistro::SelecionaRegistros(const QString& RegSelecionados) {
    QString texto = RegSelecionados == QStringLiteral("-1") ? FUltimaSelecao : RegSelecionados;
    FUltimaSelecao = texto;
    if (texto.startsWith(QLatin1Char(','))) {
        texto.remove(0, 1);
    }
    if (texto.endsWith(QLatin1Char(','))) {
        texto.chop(1);
    }
    MarcaRegistrosDaLista(*cdsConsRegistro, ListaCamposChave, texto);
}

// Answers false when the menu has no row. It shares sdsBuscaInativo with the Consulta callback
// below, so each closes the dataset before and after its query.
bool TfrmFindRegistro::VerificaTipoTelaManutencao() {
    sdsBuscaInativo->Close();
    sdsBuscaInativo->SetCommandText(QStringLiteral(" select TIPO_TELA  from GER_MENU   where MENU = ") +
                                    IntToStr(MenuAtual));
    sdsBuscaInativo->Open();
    const bool manutencao =
        !sdsBuscaInativo->IsEmpty() && sdsBuscaInativo->Fields(0).AsString() == QStringLiteral("M");
    sdsBuscaInativo->Close();
    return manutencao;
}

QString TfrmFindRegistro::VerificaColunaInativo(const QString& pCommandText) {
    TFiltroInativos filtro;
    // The driver name stands in only while BancoDados is empty and is then kept, so a value set by
    // the caller wins.
    if (BancoDados.isEmpty() && sdsBuscaInativo->SQLConnection()) {
        BancoDados = sdsBuscaInativo->SQLConnection()->DriverName;
    }
    filtro.BancoDados = BancoDados;
    filtro.TelaManutencao = [this] { return VerificaTipoTelaManutencao(); };
    filtro.Consulta = [this](const QString& sql, QString& primeiro) {
        sdsBuscaInativo->Close();
        sdsBuscaInativo->SetCommandText(sql);
        sdsBuscaInativo->Open();
        const bool achou = !sdsBuscaInativo->IsEmpty();
        // The first column is copied out before Close, and emptied when no row came back, so no
        // value from an earlier query lingers.
        primeiro = achou ? sdsBuscaInativo->Fields(0).AsString() : QString();
        sdsBuscaInativo->Close();
        return achou;
    };
    return filtro.Aplica(pCommandText);
}

// The fields of origem set the count: surplus columns are ignored, and missing ones are padded
// with the field's display name, no width and no mask, so that the three lists can be indexed by
// field.
void TfrmFindRegistro::MontaCampos(TDataSet& origem, const TCamposColumns& colunas) {
    QStringList titulos;
    QList<int> larguras;
    QStringList mascaras;
    for (int i = 0; i < colunas.Count(); ++i) {
        titulos << colunas.Items(i).Titulo;
        larguras << colunas.Items(i).Tamanho;
        mascaras << colunas.Items(i).Mascara;
    }
    for (int i = 0; i < origem.FieldCount(); ++i) {
        if (i >= titulos.size()) {
            titulos << origem.Fields(i).DisplayName();
            larguras << 0;
            mascaras << QString();
        }
        CriaCamposGrid(titulos.at(i), i);
    }
    for (int i = 0; i < origem.FieldCount(); ++i) {
        const TField& campo = origem.Fields(i);
        // A mask turns the field into floating point whatever its source type, and only text
        // fields carry a size; the others pass 0.
        const TFieldType tipo = mascaras.at(i).isEmpty() ? campo.DataType() : ftFloat;
        const bool texto = campo.DataType() == ftString || campo.DataType() == ftWideString ||
                           campo.DataType() == ftFixedChar;
        CriaCampos(RetiraAcentos(titulos.at(i)), tipo, texto ? campo.Size : 0);
    }
    CriaDataSet();
    // With the check field at 0, source field 0 is result field 1. Widths and masks wait until
    // here because the fields exist only after CriaDataSet.
    const int desvio = SelecaoMultipla ? 1 : 0;
    for (int i = 0; i < origem.FieldCount(); ++i) {
        TField& campo = cdsConsRegistro->Fields(i + desvio);
        if (larguras.at(i) > 0) {
            campo.DisplayWidth = larguras.at(i);
        }
        if (!mascaras.at(i).isEmpty()) {
            campo.DisplayFormat = mascaras.at(i);
        }
    }
}

// The model lets go before the result closes. FUltimaSelecao is left alone, so a later
// SelecionaRegistros("-1") can still bring the marks back.
void TfrmFindRegistro::FinalizaSelecao() {
    FModelo->SetDataSource(nullptr);
    cdsConsRegistro->Close();
    LstNomeCol.clear();
    LstCampos.clear();
    LstCamposDetalhe.clear();
}

// Headless mode returns before exec, so the show event and FormShow do not run. Otherwise the
// dialog is centred: at 411 by 431 on a free area of 1920 by 1040, its corner goes to 959 - 205 =
// 754 and 519 - 215 = 304.
int TfrmFindRegistro::Executa() {
    if (TDialogService::Instance().Mode() == TDialogMode::Headless) {
        return QDialog::Rejected;
    }
    if (const QScreen* tela = screen()) {
        move(tela->availableGeometry().center() - rect().center());
    }
    return exec();
}

void TfrmFindRegistro::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmFindRegistro::FormShow() {
    // Comes first because it sets the captions again, and the "[*]" order mark below is appended
    // to the caption.
    AtualizaColunas();
    if (VAbrirOrdenada && cdsConsRegistro->FieldCount() > 0) {
        TField& primeiro = cdsConsRegistro->Fields(0);
        cdsConsRegistro->SetIndexFieldNames(primeiro.FieldName());
        primeiro.DisplayLabel = primeiro.DisplayName() + QStringLiteral("[*]");
    }
    btnMarcaTodos->setVisible(SelecaoMultipla);
    btnNenhum->setVisible(SelecaoMultipla);
    if (cdsConsRegistro->Active() && cdsConsRegistro->RecNo() > 0) {
        // Record numbers start at 1 and model rows at 0; a record number of 0 means there is no
        // row to stand on.
        const int linha = cdsConsRegistro->RecNo() - 1;
        cxGrid->setCurrentIndex(FFiltro->mapFromSource(FModelo->index(linha, 0)));
    }
    edtBusca->setFocus();
}

// Stopping the timer keeps a direct call from being repeated by a pending one. Moving to the first
// match also moves the result's current record, through currentRowChanged; with no match the
// record stays put.
void TfrmFindRegistro::AplicaBusca() {
    FTempoBusca->stop();
    FFiltro->SetTexto(edtBusca->text());
    if (FFiltro->rowCount() > 0) {
        cxGrid->setCurrentIndex(FFiltro->index(0, 0));
    }
}

int TfrmFindRegistro::LinhasVisiveis() const {
    return FFiltro->rowCount();
}

// Translates a filtered grid row into a record number: if the first visible row is model row 4,
// linha 0 becomes record 5. An invalid row or a closed result changes nothing.
void TfrmFindRegistro::VaiParaLinhaVisivel(int linha) {
    const QModelIndex origem = FFiltro->mapToSource(FFiltro->index(linha, 0));
    if (origem.isValid() && cdsConsRegistro->Active()) {
        cdsConsRegistro->SetRecNo(origem.row() + 1);
    }
}

// Does nothing without a check field, as in single selection. Row numbers are gathered before any
// marking, and doUltimo reverses them: 2, 5, 9 are marked as 9, 5, 2. Controls stay disabled
// meanwhile, and one reload then refreshes the grid.
void TfrmFindRegistro::Marca(bool valor, bool doUltimo) {
    if (!cdsConsRegistro->Active() || !cdsConsRegistro->FindField(kCampoSel)) {
        return;
    }
    // The rows the find box shows, or every row.
    std::vector<int> linhas;
    for (int i = 0; i < FFiltro->rowCount(); ++i) {
        linhas.push_back(FFiltro->mapToSource(FFiltro->index(i, 0)).row() + 1);
    }
    if (doUltimo) {
        std::reverse(linhas.begin(), linhas.end());
    }
    cdsConsRegistro->DisableControls();
    MarcaLinhas(*cdsConsRegistro, QList<int>(linhas.begin(), linhas.end()), valor);
    cdsConsRegistro->EnableControls();
    FModelo->Recarrega();
}

void TfrmFindRegistro::btnMarcaTodosClick() {
    // With an empty find box the rows are marked from last to first; with a text in it, in grid
    // order.
    Marca(true, edtBusca->text().isEmpty());
}

void TfrmFindRegistro::btnNenhumClick() {
    Marca(false, false);
}
