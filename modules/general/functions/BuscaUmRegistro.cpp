/*
 * Shows a dialog where the user finds and picks records from a query or from rows put in
 * beforehand. The caller declares fields with CriaCampos, opens the data sets and key through
 * CriaIndice, then calls Executa; showing the dialog runs FormShow, which lays out the mode and
 * loads the rows through CarregaRegistros. Rows live in cdsConsRegistro, with optional details in
 * cdsConsDetalhe, and reach the grids through models attached once loading is done. The pick is
 * the current record, the rows with Sel set, or the copies in cdsSelecionado, depending on
 * SelecaoMultipla and EscolhaSelecao. Read it before FinalizaSelecao, which closes all three sets.
 */
#include "modules/general/functions/BuscaUmRegistro.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "controls/search/BuscaEstendida.h"
#include "controls/grids/DataSetModel.h"
#include "controls/search/MarcaRegistros.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/ui/DialogService.h"

namespace {

// Name of the boolean mark field in cdsConsRegistro. CriaCampos adds it, the grid edits it and
// Marca sets it in bulk, so they must all agree on this spelling.
const QString kSel = QStringLiteral("Sel");

// Returns the same pointer it was given, so a widget can be created, named and stored in one
// expression.
template <typename T>
T* Nomeado(T* w, const char* nome) {
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// When vista is given the grid shows it and ignores modelo, so vista must already have its source
// model. The search grid uses this to put the find filter between the data and the view.
QTableView* Grade(QWidget* pai, const char* nome, TDataSetModel* modelo, QAbstractItemModel* vista = nullptr) {
    auto* grade = Nomeado(new QTableView(pai), nome);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->setDefaultSectionSize(18);
    grade->setModel(vista ? vista : modelo);
    return grade;
}

QFrame* Painel(QWidget* pai, const char* nome) {
    return Nomeado(new QFrame(pai), nome);
}

// Copies the mapped query columns ("field;column" entries) of the current row.
void CopiaCampos(const QStringList& mapa, TDataSet& origem, TDataSet& destino) {
    // An entry such as "CODIGO;COD_CLI" sets destino's CODIGO from origem's COD_CLI. Only the
    // first semicolon splits. destino must already be in insert or edit state, as the callers
    // append before the call and post after it.
    for (const QString& entrada : mapa) {
        const QString campo = entrada.section(QLatin1Char(';'), 0, 0);
        const QString coluna = entrada.section(QLatin1Char(';'), 1);
        destino.FieldByName(campo).SetValue(origem.FieldByName(coluna).Value());
    }
}

}  // namespace

TfrmBuscaUmRegistro::TfrmBuscaUmRegistro(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmBuscaUmRegistro"));
    setWindowTitle(QStringLiteral("Selecione um registro"));
    resize(640, 480);

    cdsConsRegistro = new TClientDataSet(this);
    cdsConsRegistro->SetName(QStringLiteral("cdsConsRegistro"));
    cdsConsRegistro->Params.CreateParam(ftString, QStringLiteral("FUNCAO"));
    dtsConsRegistro = new TDataSource(this);
    dtsConsRegistro->SetDataSet(cdsConsRegistro);
    cdsConsDetalhe = new TClientDataSet(this);
    cdsConsDetalhe->SetName(QStringLiteral("cdsConsDetalhe"));
    dtsConDetalhe = new TDataSource(this);
    dtsConDetalhe->SetDataSet(cdsConsDetalhe);
    cdsSelecionado = new TClientDataSet(this);
    cdsSelecionado->SetName(QStringLiteral("cdsSelecionado"));
    cdsSelecionado->Params.CreateParam(ftString, QStringLiteral("FUNCAO"));
    dtsSelecionado = new TDataSource(this);
    dtsSelecionado->SetDataSet(cdsSelecionado);

    FModelo = new TDataSetModel(this);
    // Sel is the one column the user may change in the grid; AtualizaColunas withdraws even that
    // when the dialog is not in multiple selection.
    FModelo->CamposEditaveis = {kSel};
    FFiltro = new TFiltroBuscaEstendida(this);
    FFiltro->setSourceModel(FModelo);
    FModeloDetalhe = new TDataSetModel(this);
    FModeloSelecionado = new TDataSetModel(this);

    pnlSELECAO = Painel(this, "pnlSELECAO");
    lblCampoBusca = Nomeado(new QLabel(QStringLiteral("Seleciona"), pnlSELECAO), "lblCampoBusca");
    edtSeleciona = Nomeado(new QLineEdit(pnlSELECAO), "edtSeleciona");
    SpdBuscaCli = Nomeado(new QPushButton(QStringLiteral("Buscar"), pnlSELECAO), "SpdBuscaCli");
    SpdBuscaCli->setToolTip(QStringLiteral("Selecionar cliente através do filtro"));
    SpdBuscaCli->setEnabled(false);
    auto* selecao = new QHBoxLayout(pnlSELECAO);
    selecao->addWidget(lblCampoBusca);
    selecao->addWidget(edtSeleciona, 1);
    selecao->addWidget(SpdBuscaCli);

    pnlConsulta = Painel(this, "pnlConsulta");
    edtProcura = Nomeado(new QLineEdit(pnlConsulta), "edtProcura");
    edtProcura->setClearButtonEnabled(true);
    edtProcura->setPlaceholderText(QStringLiteral("Procurar..."));
    cxdbgrdcnpConsulta = Grade(pnlConsulta, "cxdbgrdcnpConsulta", FModelo, FFiltro);
    auto* consulta = new QVBoxLayout(pnlConsulta);
    consulta->setContentsMargins(0, 0, 0, 0);
    consulta->addWidget(edtProcura);
    consulta->addWidget(cxdbgrdcnpConsulta, 1);

    pnlDetalhe = Painel(this, "pnlDetalhe");
    cxdbgrdcnpDetalhe = Grade(pnlDetalhe, "cxdbgrdcnpDetalhe", FModeloDetalhe);
    (new QVBoxLayout(pnlDetalhe))->addWidget(cxdbgrdcnpDetalhe);
    pnlDetalhe->layout()->setContentsMargins(0, 0, 0, 0);

    PanelBotoes = Painel(this, "PanelBotoes");
    pnlButtons = Painel(PanelBotoes, "pnlButtons");
    btnSelecionar = Nomeado(new QPushButton(QStringLiteral("Seleciona"), pnlButtons), "btnSelecionar");
    btnRemover = Nomeado(new QPushButton(QStringLiteral("Remove"), pnlButtons), "btnRemover");
    btnSelTodos = Nomeado(new QPushButton(QStringLiteral("Seleciona Todos"), pnlButtons), "btnSelTodos");
    BitBtn2 = Nomeado(new QPushButton(QStringLiteral("Remove Todos"), pnlButtons), "BitBtn2");
    // Nothing can be chosen until CarregaRegistros has found rows; it enables both buttons then.
    btnSelecionar->setEnabled(false);
    btnSelTodos->setEnabled(false);
    auto* barra = new QHBoxLayout(pnlButtons);
    barra->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnSelecionar, btnRemover, btnSelTodos, BitBtn2}) {
        barra->addWidget(b);
    }
    auto* centro = new QHBoxLayout(PanelBotoes);
    centro->addStretch();
    centro->addWidget(pnlButtons);
    centro->addStretch();

    pnlSelecionado = Painel(this, "pnlSelecionado");
    cxdbgrdcnpSelecionado = Grade(pnlSelecionado, "cxdbgrdcnpSelecionado", FModeloSelecionado);
    // The chosen rows show their last column (the name) in the room the key columns leave.
    cxdbgrdcnpSelecionado->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(pnlSelecionado))->addWidget(cxdbgrdcnpSelecionado);
    pnlSelecionado->layout()->setContentsMargins(0, 0, 0, 0);

    pnlProcura = Painel(this, "pnlProcura");
    btnMarcaTodos = Nomeado(new QPushButton(QStringLiteral("&Todos"), pnlProcura), "btnMarcaTodos");
    btnMarcaTodos->setToolTip(QStringLiteral("Marca Todos os Itens"));
    btnNenhum = Nomeado(new QPushButton(QStringLiteral("&Nenhum"), pnlProcura), "btnNenhum");
    btnNenhum->setToolTip(QStringLiteral("Desmarca Todos os Itens"));
    btnOk = Nomeado(new QPushButton(QStringLiteral("OK"), pnlProcura), "btnOk");
    btnOk->setDefault(true);
    btnCancel = Nomeado(new QPushButton(QStringLiteral("Cancelar"), pnlProcura), "btnCancel");
    auto* procura = new QHBoxLayout(pnlProcura);
    procura->addWidget(btnMarcaTodos);
    procura->addWidget(btnNenhum);
    procura->addStretch();
    procura->addWidget(btnOk);
    procura->addWidget(btnCancel);
    barMsg = Nomeado(new QStatusBar(this), "barMsg");

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    coluna->addWidget(pnlSELECAO);
    coluna->addWidget(pnlConsulta, 1);
    coluna->addWidget(pnlDetalhe, 1);
    coluna->addWidget(PanelBotoes);
    coluna->addWidget(pnlSelecionado, 1);
    coluna->addWidget(pnlProcura);
    coluna->addWidget(barMsg);

    connect(edtSeleciona, &QLineEdit::textChanged, this,
            [this](const QString& texto) { SpdBuscaCli->setEnabled(!texto.isEmpty()); });
    connect(edtSeleciona, &QLineEdit::returnPressed, this, [this] {
        if (!edtSeleciona->text().isEmpty()) {
            CarregaRegistros();
        }
    });
    connect(SpdBuscaCli, &QPushButton::clicked, this, &TfrmBuscaUmRegistro::CarregaRegistros);
    connect(edtProcura, &QLineEdit::textChanged, FFiltro, &TFiltroBuscaEstendida::SetTexto);
    connect(btnMarcaTodos, &QPushButton::clicked, this, &TfrmBuscaUmRegistro::btnMarcaTodosClick);
    connect(btnNenhum, &QPushButton::clicked, this, &TfrmBuscaUmRegistro::btnNenhumClick);
    connect(btnSelecionar, &QPushButton::clicked, this, &TfrmBuscaUmRegistro::btnSelecionarClick);
    connect(btnSelTodos, &QPushButton::clicked, this, &TfrmBuscaUmRegistro::btnSelTodosClick);
    connect(btnRemover, &QPushButton::clicked, this, &TfrmBuscaUmRegistro::btnRemoverClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmBuscaUmRegistro::BitBtn2Click);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // setModel gives the view a new selection model, so this connection has to come after Grade
    // has set it. The grid row is a row of the filter and must be mapped back: if the find box
    // leaves source row 4 as the first line, row 0 maps to 4 and the record number is 5, since
    // SetRecNo counts from 1. Moving the record is what makes the details and btnSelecionarClick
    // follow the highlighted line.
    connect(cxdbgrdcnpConsulta->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                const QModelIndex origem = FFiltro->mapToSource(atual);
                if (origem.isValid() && cdsConsRegistro->Active()) {
                    cdsConsRegistro->SetRecNo(origem.row() + 1);
                    FiltraDetalhe();
                }
            });
    // Accepts a detail row when each field that is in CamposChave and exists in both sets has the
    // same text as in the current main record. Key fields the detail set lacks are passed over,
    // and the first mismatch ends the loop. It reads the main set's current record, so it has to
    // be run again whenever that record changes.
    cdsConsDetalhe->OnFilterRecord = [this](TDataSet& detalhe, bool& aceita) {
        for (int i = 0; aceita && i < cdsConsRegistro->FieldCount(); ++i) {
            const TField& campo = cdsConsRegistro->Fields(i);
            if (CamposChave.contains(campo.FieldName()) && detalhe.FindField(campo.FieldName())) {
                aceita = detalhe.FieldByName(campo.FieldName()).AsString() == campo.AsString();
            }
        }
    };
    FormCreate();
}

// The data sets, sources and models are children of the dialog and are deleted after this body.
// Detaching the models first keeps them from holding a source while the children are being
// destroyed.
TfrmBuscaUmRegistro::~TfrmBuscaUmRegistro() {
    FModelo->SetDataSource(nullptr);
    FModeloDetalhe->SetDataSource(nullptr);
    FModeloSelecionado->SetDataSource(nullptr);
}

// Runs at the end of the constructor, before the caller declares any field, so both sets start
// closed and without definitions. Each dialog created also moves the application's shared form
// position on by 30.
void TfrmBuscaUmRegistro::FormCreate() {
    for (TClientDataSet* dados : {cdsConsRegistro, cdsConsDetalhe}) {
        dados->Close();
        dados->FieldDefs.Clear();
    }
    LstCampos.clear();
    LstCamposDetalhe.clear();
    LstNomeCol.clear();
    if (Aplicacao) {
        Aplicacao->SetPosicaoForm(Aplicacao->PosicaoForm() + 30);
    }
}

// Declares one column of the main set; call it before CriaDataSet or CriaIndice opens the set.
// TCampoSQL names the query column that fills it; left empty, the field exists but no query loads
// it.
void TfrmBuscaUmRegistro::CriaCampos(const QString& TNome, TFieldType TTipo, int TTamanho,
                                     const QString& TCampoSQL) {
    // Sel goes in just ahead of the first declared field, so SelecaoMultipla and EscolhaSelecao
    // must be set before the first call. Setting SelecaoMultipla later would leave the set without
    // the field that FormShow and Marca work on.
    if (SelecaoMultipla && !EscolhaSelecao && cdsConsRegistro->FieldDefs.Count() == 0) {
        cdsConsRegistro->FieldDefs.Add(kSel, ftBoolean, 0);
    }
    cdsConsRegistro->FieldDefs.Add(TNome, TTipo, TTamanho);
    FColunas << TNome;
    LstNomeCol << TNome;
    ++iColuna;
    // The chosen set gets the same field names as the main set, which lets CopiaParaSelecionados
    // copy a row by name. EscolhaSelecao must therefore be on before the fields are declared.
    if (EscolhaSelecao) {
        cdsSelecionado->FieldDefs.Add(TNome, TTipo, TTamanho);
        ++iColunaSelecao;
    }
    if (!TCampoSQL.isEmpty()) {
        LstCampos << TNome + QLatin1Char(';') + TCampoSQL;
    }
}

void TfrmBuscaUmRegistro::CriaCamposDetalhe(const QString& TNome, TFieldType TTipo, int TTamanho,
                                            const QString& TCampoSQL) {
    cdsConsDetalhe->FieldDefs.Add(TNome, TTipo, TTamanho);
    FColunasDetalhe << TNome;
    ++iColunaDetalhe;
    if (!TCampoSQL.isEmpty()) {
        LstCamposDetalhe << TNome + QLatin1Char(';') + TCampoSQL;
    }
}

void TfrmBuscaUmRegistro::CriaDataSet() {
    cdsConsRegistro->CreateDataSet();
    if (TemDetalhes) {
        cdsConsDetalhe->CreateDataSet();
    }
    // A chosen set that is already open is left as it is, so rows picked earlier survive the
    // rebuilding of the search set.
    if (EscolhaSelecao && !cdsSelecionado->Active()) {
        cdsSelecionado->CreateDataSet();
    }
    ListaCamposChave.clear();
    SelecaoString.clear();
}

// Opens the sets if needed and gives them the same index. TIndice is a field list such as
// "EMPRESA;CODIGO", which becomes two entries in ListaCamposChave for marking rows, while vIndice
// keeps the whole text for finding duplicates.
void TfrmBuscaUmRegistro::CriaIndice(const QString& TIndice) {
    if (!cdsConsRegistro->Active()) {
        CriaDataSet();
    }
    cdsConsRegistro->SetIndexFieldNames(TIndice);
    if (TemDetalhes && cdsConsDetalhe->Active()) {
        cdsConsDetalhe->SetIndexFieldNames(TIndice);
    }
    if (EscolhaSelecao && cdsSelecionado->Active()) {
        cdsSelecionado->SetIndexFieldNames(TIndice);
    }
    // This must follow CriaDataSet, which clears ListaCamposChave.
    ListaCamposChave = TDataSet::SplitFieldNames(TIndice);
    if (!LinhaSELECT.isEmpty()) {
        MontaSQLBusca();
    }
    vIndice = TIndice;
}

// Joins the pieces with no separator, so LinhaJOIN and LinhaORDEM must bring their own leading
// space. With "SELECT COD FROM CLI", no join and CampoBUSCA "NOME", the result is "SELECT COD FROM
// CLI WHERE NOME LIKE :BUSCA". When there is a join the condition is added with AND, so LinhaJOIN
// must end in a condition that AND can extend.
void TfrmBuscaUmRegistro::MontaSQLBusca() {
    SQL_Busca = LinhaSELECT;
    if (!LinhaJOIN.isEmpty()) {
        SQL_Busca += LinhaJOIN;
    }
    if (!CampoBUSCA.isEmpty()) {
        // The typed text is a bound value, never part of the statement.
        SQL_Busca += (LinhaJOIN.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral("   AND ")) + CampoBUSCA +
                     QStringLiteral(" LIKE :BUSCA");
    }
    if (!LinhaORDEM.isEmpty()) {
        SQL_Busca += LinhaORDEM;
    }
}

// Reloads the main and detail sets from the database. The main set must already be open, because
// rows are appended to it. Both sets are emptied before the query, so a search that finds nothing
// leaves empty lists and a warning.
void TfrmBuscaUmRegistro::CarregaRegistros() {
    // The statement is built once and kept; changing one of its pieces afterwards takes effect
    // only after another MontaSQLBusca or CriaIndice.
    if (SQL_Busca.isEmpty()) {
        MontaSQLBusca();
    }
    for (TClientDataSet* dados : {cdsConsRegistro, cdsConsDetalhe}) {
        if (dados->Active()) {
            dados->EmptyDataSet();
        }
    }
    TSQLDataSet consulta;
    consulta.SetSQLConnection(dmConexao->SQLConnection);
    consulta.SetCommandText(SQL_Busca);
    if (!CampoBUSCA.isEmpty()) {
        // The search matches the beginning of the field: typing "AN" binds "AN%", which finds
        // values starting with AN.
        consulta.Params.ParamByName(QStringLiteral("BUSCA")).SetAsString(edtSeleciona->text() + QLatin1Char('%'));
    }
    consulta.Open();
    if (consulta.IsEmpty()) {
        ExibeMensagem(QStringLiteral("Nenhum registro foi encontrado para as opções informadas."), mtWarning, {mbOK});
        return;
    }
    cdsConsRegistro->DisableControls();
    for (; !consulta.Eof(); consulta.Next()) {
        cdsConsRegistro->Append();
        CopiaCampos(LstCampos, consulta, *cdsConsRegistro);
        // Marks in advance the rows whose NomeCampoSelecionados value is in CamposSelecionados,
        // compared as text. The other rows keep a null Sel, which FormShow turns into false.
        if (SelecaoMultipla && !NomeCampoSelecionados.isEmpty() && !CamposSelecionados.isEmpty() &&
            CamposSelecionados.contains(consulta.FieldByName(NomeCampoSelecionados).AsString())) {
            cdsConsRegistro->FieldByName(kSel).SetAsBoolean(true);
        }
        cdsConsRegistro->Post();
    }
    cdsConsRegistro->First();
    cdsConsRegistro->EnableControls();
    AjustaColunas();
    btnSelecionar->setEnabled(true);
    btnSelTodos->setEnabled(true);
    // The details of all main rows are read at once and then narrowed in memory by FiltraDetalhe,
    // so moving through the main grid needs no further query.
    if (TemDetalhes && !LinhaSELECT_Detalhe.isEmpty()) {
        TSQLDataSet detalhe;
        detalhe.SetSQLConnection(dmConexao->SQLConnection);
        detalhe.SetCommandText(LinhaSELECT_Detalhe);
        detalhe.Open();
        for (; !detalhe.Eof(); detalhe.Next()) {
            cdsConsDetalhe->Append();
            CopiaCampos(LstCamposDetalhe, detalhe, *cdsConsDetalhe);
            cdsConsDetalhe->Post();
        }
        FiltraDetalhe();
    }
}

void TfrmBuscaUmRegistro::FiltraDetalhe() {
    if (!TemDetalhes || !cdsConsDetalhe->Active()) {
        return;
    }
    // With no main field listed in CamposChave there is nothing to relate the two sets, so the
    // filter stays off and every detail row is shown.
    bool algumaChave = false;
    for (int i = 0; i < cdsConsRegistro->FieldCount(); ++i) {
        algumaChave = algumaChave || CamposChave.contains(cdsConsRegistro->Fields(i).FieldName());
    }
    // Switching the filter off and on again makes the set test its rows against the new main
    // record.
    cdsConsDetalhe->SetFiltered(false);
    cdsConsDetalhe->SetFiltered(algumaChave);
}

// Marks the rows whose keys are in a comma-separated list. "-1" repeats the last list given, which
// CriaDataSet forgets; an empty list leaves the marks as they are. One comma at each end is
// dropped, so ",10,20," is applied as "10,20". Call it after CriaIndice, which supplies the key
// fields.
void TfrmBuscaUmRegistro::SelecionaRegistros(const QString& RegSelecionados) {
    QString texto = RegSelecionados == QLatin1String("-1") ? SelecaoString : RegSelecionados;
    if (texto.isEmpty()) {
        return;
    }
    SelecaoString = texto;
    if (texto.startsWith(QLatin1Char(','))) {
        texto.remove(0, 1);
    }
    if (texto.endsWith(QLatin1Char(','))) {
        texto.chop(1);
    }
    MarcaRegistrosDaLista(*cdsConsRegistro, ListaCamposChave, texto);
}

// Models are detached before the sets close, so the grids are not left reading closed data. The
// column maps are cleared too, so another load needs its fields mapped again.
void TfrmBuscaUmRegistro::FinalizaSelecao() {
    FModelo->SetDataSource(nullptr);
    FModeloDetalhe->SetDataSource(nullptr);
    FModeloSelecionado->SetDataSource(nullptr);
    for (TClientDataSet* dados : {cdsConsRegistro, cdsConsDetalhe, cdsSelecionado}) {
        dados->Close();
    }
    LstCampos.clear();
    LstCamposDetalhe.clear();
    LstNomeCol.clear();
}

// In headless mode it answers Rejected without showing anything, so FormShow does not run and no
// rows are loaded. Otherwise it centres the dialog: on a free area of 1920 by 1080 the centre is
// (959, 539), a 640 by 480 dialog has its own at (319, 239), and it moves to (640, 300).
int TfrmBuscaUmRegistro::Executa() {
    if (TDialogService::Instance().Mode() == TDialogMode::Headless) {
        return QDialog::Rejected;
    }
    if (const QScreen* tela = screen()) {
        move(tela->availableGeometry().center() - rect().center());
    }
    return exec();
}

// Loading hangs on the show event, so the mode flags and SQL pieces have to be set before Executa.
void TfrmBuscaUmRegistro::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmBuscaUmRegistro::AtualizaColunas() {
    QStringList colunas = FColunas;
    // Sel is not among FColunas, so it is put in front here, and only in multiple selection. The
    // chosen grid never shows it, as that set has no such field.
    if (SelecaoMultipla && cdsConsRegistro->FindField(kSel)) {
        colunas.prepend(kSel);
    }
    FModelo->SetColunas(colunas);
    if (TField* sel = cdsConsRegistro->FindField(kSel)) {
        sel->DisplayLabel = QStringLiteral("Sel.");
    }
    FModelo->CamposEditaveis = SelecaoMultipla ? QStringList{kSel} : QStringList{};
    FModeloDetalhe->SetColunas(FColunasDetalhe);
    FModeloSelecionado->SetColunas(FColunas);
}

// Settles the mode, fills the main set and only then attaches the models.
void TfrmBuscaUmRegistro::FormShow() {
    // Searching by typed text rules out multiple selection. This has to come before
    // AtualizaColunas and the visibility lines, which read the flag.
    if (!CampoBUSCA.isEmpty()) {
        SelecaoMultipla = false;
    }
    AtualizaColunas();
    btnMarcaTodos->setVisible(SelecaoMultipla);
    btnNenhum->setVisible(SelecaoMultipla);
    PanelBotoes->setVisible(!SelecaoMultipla && EscolhaSelecao);
    pnlDetalhe->setVisible(TemDetalhes);
    pnlSelecionado->setVisible(false);
    pnlSELECAO->setVisible(false);
    // With a search field the dialog waits for the user's text; without one the query runs at
    // once. An empty LinhaSELECT runs no query here and shows the rows already in the set.
    if (!LinhaSELECT.isEmpty()) {
        if (!CampoBUSCA.isEmpty()) {
            pnlSELECAO->setVisible(true);
            edtSeleciona->setFocus();
        } else {
            CarregaRegistros();
        }
    }
    // Choosing into a second list takes the place of the detail panel, even when TemDetalhes is
    // set. The button bar is narrowed when the two buttons that act on all rows are hidden.
    if (EscolhaSelecao) {
        pnlDetalhe->setVisible(false);
        pnlSelecionado->setVisible(true);
        btnSelTodos->setVisible(PermiteSelTodos);
        BitBtn2->setVisible(PermiteSelTodos);
        pnlButtons->setFixedWidth(PermiteSelTodos ? 441 : 210);
    }
    // Gives every unmarked row an explicit false, including rows the caller added itself, so Sel
    // is either true or false and not null.
    if (SelecaoMultipla && cdsConsRegistro->Active()) {
        cdsConsRegistro->DisableControls();
        for (cdsConsRegistro->First(); !cdsConsRegistro->Eof(); cdsConsRegistro->Next()) {
            if (cdsConsRegistro->FieldByName(kSel).IsNull()) {
                cdsConsRegistro->Edit();
                cdsConsRegistro->FieldByName(kSel).SetAsBoolean(false);
                cdsConsRegistro->Post();
            }
        }
        cdsConsRegistro->EnableControls();
    }
    FModelo->SetDataSource(dtsConsRegistro);
    FModeloDetalhe->SetDataSource(dtsConDetalhe);
    FModeloSelecionado->SetDataSource(dtsSelecionado);
    // The load above may have measured the columns while the models were still detached; this call
    // measures them with the data in place.
    AjustaColunas();
    if (cdsConsRegistro->Active()) {
        cdsConsRegistro->First();
    }
}

// Widens the dialog until the main grid's columns fit, but never shrinks it and never goes beyond
// the screen.
void TfrmBuscaUmRegistro::AjustaColunas() {
    QTableView& grade = *cxdbgrdcnpConsulta;
    QHeaderView& colunas = *grade.horizontalHeader();
    // A stretched last column would report the leftover room instead of the width its content
    // needs, so stretching is off while measuring and back on before any return.
    colunas.setStretchLastSection(false);
    grade.resizeColumnsToContents();
    int necessaria = grade.verticalHeader()->width() + 2 * grade.frameWidth() +
                     grade.verticalScrollBar()->sizeHint().width();
    for (int i = 0; i < colunas.count(); ++i) {
        necessaria += colunas.sectionSize(i);
    }
    // The last column takes whatever room is left.
    colunas.setStretchLastSection(true);
    // If the columns need 900 and the grid is 630 wide, 270 is missing and a 640 wide dialog grows
    // to 910. The cap takes the window borders off the screen width, and the move recentres the
    // dialog without passing the left edge.
    const int falta = necessaria - grade.width();
    const QScreen* tela = screen();
    if (falta <= 0 || tela == nullptr) {
        return;
    }
    const QRect area = tela->availableGeometry();
    const int largura = std::min(width() + falta, area.width() - (frameGeometry().width() - width()));
    if (largura > width()) {
        resize(largura, height());
        move(std::max(area.left(), area.center().x() - frameGeometry().width() / 2), y());
    }
}

// Does nothing when the set is closed or has no Sel field.
void TfrmBuscaUmRegistro::Marca(bool valor) {
    if (!cdsConsRegistro->Active() || !cdsConsRegistro->FindField(kSel)) {
        return;
    }
    // The rows the find box shows, or every row.
    QList<int> linhas;
    // The rows are gathered before the model is detached, because the filter has nothing to map
    // afterwards. Filter lines over source rows 0 and 4 give records 1 and 5.
    for (int i = 0; i < FFiltro->rowCount(); ++i) {
        linhas << FFiltro->mapToSource(FFiltro->index(i, 0)).row() + 1;
    }
    FModelo->SetDataSource(nullptr);
    MarcaLinhas(*cdsConsRegistro, linhas, valor);
    FModelo->SetDataSource(dtsConsRegistro);
}

void TfrmBuscaUmRegistro::btnMarcaTodosClick() {
    Marca(true);
}

void TfrmBuscaUmRegistro::btnNenhumClick() {
    Marca(false);
}

// Copies the current main record to the chosen set, unless one with the same key is already there.
// Without vIndice there is no key to compare, so the same record can be added twice.
void TfrmBuscaUmRegistro::CopiaParaSelecionados() {
    if (!vIndice.isEmpty()) {
        QVariantList chave;
        for (const QString& campo : TDataSet::SplitFieldNames(vIndice)) {
            chave << cdsConsRegistro->FieldByName(campo).Value();
        }
        // Locate is given a plain value for a one-field key and a list for a compound one:
        // "CODIGO" gives 20, "EMPRESA;CODIGO" gives the list 1, 20.
        const QVariant valores = chave.size() == 1 ? chave.first() : QVariant(chave);
        if (cdsSelecionado->Locate(vIndice, valores)) {
            return;
        }
    }
    cdsSelecionado->Append();
    for (int i = 0; i < cdsSelecionado->FieldCount(); ++i) {
        TField& campo = cdsSelecionado->Fields(i);
        campo.SetValue(cdsConsRegistro->FieldByName(campo.FieldName()).Value());
    }
    cdsSelecionado->Post();
}

void TfrmBuscaUmRegistro::btnSelecionarClick() {
    if (cdsConsRegistro->Active() && !cdsConsRegistro->IsEmpty()) {
        CopiaParaSelecionados();
    }
}

// Goes through the whole main set, including rows the find box hides, since that filter acts on
// the view and not on the data. Rows already chosen are skipped by CopiaParaSelecionados.
void TfrmBuscaUmRegistro::btnSelTodosClick() {
    if (!cdsConsRegistro->Active()) {
        return;
    }
    const int linhas = cdsConsRegistro->RecordCount();
    // Up to 99 rows are copied without asking; from 100 on, any answer but Yes leaves the chosen
    // list unchanged. Each row costs a key lookup in the chosen set, so the time grows with both
    // lists.
    if (linhas > 99 &&
        ExibeMensagem(QStringLiteral("A Consulta atual tem %1 registros. Selecionar todos eles é uma operação que "
                                     "pode ser demorada.\nContinuar mesmo assim?")
                          .arg(linhas),
                      mtConfirmation, {mbYes, mbNo}) != mrYes) {
        return;
    }
    cdsSelecionado->DisableControls();
    for (cdsConsRegistro->First(); !cdsConsRegistro->Eof(); cdsConsRegistro->Next()) {
        CopiaParaSelecionados();
    }
    cdsSelecionado->EnableControls();
}

void TfrmBuscaUmRegistro::btnRemoverClick() {
    if (cdsSelecionado->Active() && !cdsSelecionado->IsEmpty()) {
        cdsSelecionado->Delete();
    }
}

// Empties the chosen list but keeps the set open, so rows can be chosen again straight away.
void TfrmBuscaUmRegistro::BitBtn2Click() {
    if (cdsSelecionado->Active()) {
        cdsSelecionado->EmptyDataSet();
    }
}
