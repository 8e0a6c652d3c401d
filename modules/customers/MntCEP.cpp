/*
 * Searches and maintains the rows of FAT_CEP through a dataset borrowed from the invoicing module
 * for the life of the form. The constructor builds both pages and installs the form's own dataset
 * handlers; the destructor puts the earlier ones back. The result grid and the maintenance fields
 * work on the same dataset. A post passes through CadastroCEPBeforePost, which validates, fills
 * the city and writes the audit, and then CadastroCEPAfterPost, which applies and commits. Between
 * the two, auditoriaPendente_ tells whether this form opened the transaction and so has to end it.
 */
#include "modules/customers/MntCEP.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/DBEdit.h"
#include "controls/edits/DBEditNumero.h"
#include "controls/grids/DBGridQOR.h"
#include "controls/grids/DataSetModel.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/search/uSelRegistro.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/crm/udmFaturamento.h"
#include "modules/crm/udmModeloPadrao.h"
#include "modules/customers/uCamposClientes.h"
#include "modules/customers/uPontoEntrada.h"
#include "modules/customers/uServicosClientes.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"

namespace {

QLabel* Rotulo(QWidget* pai, const QString& texto) {
    return new QLabel(texto, pai);
}

// Binds a new edit to one column of the source. The widget belongs to its parent, so the returned
// pointer is for wiring and layout and must not be deleted by the caller.
TDBEdit* Campo(QWidget* pai, const char* nome, const char* campo, int tamanho, TDataSource* fonte,
               bool maiusculas = false) {
    auto* edicao = new TDBEdit(pai);
    edicao->Maiusculas = maiusculas;
    edicao->setObjectName(QString::fromLatin1(nome));
    edicao->setMaxLength(tamanho);
    edicao->SetDataSource(fonte);
    edicao->SetDataField(QString::fromLatin1(campo));
    return edicao;
}

TDBComboBoxQOR* Combo(QWidget* pai, const char* nome, const char* campo, TDataSource* fonte) {
    auto* combo = new TDBComboBoxQOR(pai);
    combo->setObjectName(QString::fromLatin1(nome));
    combo->SetDataSource(fonte);
    combo->SetDataField(QString::fromLatin1(campo));
    return combo;
}

// Null while the connection module does not exist, so code that starts or rolls back a transaction
// tests the result first. The commit in CadastroCEPAfterPost relies on auditoriaPendente_ instead,
// which is set only after a connection was found.
TSQLConnection* Conexao() {
    return dmConexao != nullptr ? dmConexao->SQLConnection : nullptr;
}

}  // namespace

TfrmMntCEP::TfrmMntCEP(QWidget* owner) : TfrmMntPadraoAva(owner) {
    setObjectName(QStringLiteral("frmMntCEP"));
    setWindowTitle(QStringLiteral("Manutenção de C.E.P."));
    // The register dataset lives in that module, so this has to be checked before the pointer is
    // used on the next step.
    if (dmFaturamento == nullptr) {
        throw Exception(QStringLiteral("Módulo de faturamento não criado."));
    }
    cdsCEPCad = dmFaturamento->cdsCEPCad;
    dtsCadastro->SetDataSet(cdsCEPCad);
    cdsEstado = new TClientDataSet(this);
    cdsTipoVia = new TClientDataSet(this);
    // The lists of states and street types are loaded once, into datasets of this form. A state
    // added to the table while the form exists does not appear in its combos.
    cdsEstado->SetData(ConsultaDataSet(QStringLiteral("select * from GER_ESTADO order by UF"))->Data());
    cdsTipoVia->SetData(
        ConsultaDataSet(QStringLiteral("select * from GER_TIPOVIA order by TIPOVIA"))->Data());

    // Filter tab.
    auto* filtro = new QGridLayout(pnlFiltro);
    edtCEPCon = EdicaoDigitos(pnlFiltro, "edtCEPCon", 8);
    edtCidadeCon = EdicaoTexto(pnlFiltro, "edtCidadeCon", 50);
    edtLogradouroCon = EdicaoTexto(pnlFiltro, "edtLogradouroCon", 50);
    edtBairroCon = EdicaoTexto(pnlFiltro, "edtBairroCon", 50);
    const std::pair<const char*, QLineEdit*> filtros[] = {{"CEP", edtCEPCon},
                                                          {"Cidade", edtCidadeCon},
                                                          {"Logradouro", edtLogradouroCon},
                                                          {"Bairro", edtBairroCon}};
    int linha = 0;
    for (const auto& [rotulo, edicao] : filtros) {
        filtro->addWidget(Rotulo(pnlFiltro, QString::fromUtf8(rotulo)), linha, 0);
        filtro->addWidget(edicao, linha, 1);
        ++linha;
    }
    grdResultado->Modelo()->SetColunas({QStringLiteral("CEP"), QStringLiteral("TIPOVIA"),
                                        QStringLiteral("UF"), QStringLiteral("CIDADE"),
                                        QStringLiteral("LOGRADOURO")});
    // Titles are addressed by position in the column list above, counted from 0: 1 is TIPOVIA, 3
    // is CIDADE and 4 is LOGRADOURO. Reordering the columns means renumbering these calls.
    grdResultado->SetTitulo(1, QStringLiteral("Tipo de Via"));
    grdResultado->SetTitulo(3, QStringLiteral("Cidade"));
    grdResultado->SetTitulo(4, QStringLiteral("Logradouro"));

    // Maintenance page.
    QWidget* p = pnlCampos;
    auto* grade = new QGridLayout(p);
    // Thirteen rows in the window's designed height: close rows, the copy group beside the last three.
    grade->setContentsMargins(0, 0, 0, 0);
    grade->setVerticalSpacing(2);
    edtCEP = Campo(p, "edtCEP", "CEP", 9, dtsCadastro);
    DBLookupComboBox2 = Combo(p, "DBLookupComboBox2", "TIPOVIA", dtsCadastro);
    CarregaLookup(*DBLookupComboBox2, *cdsTipoVia, QStringLiteral("TIPOVIA"), QStringLiteral("DES_TIPOVIA"));
    // Shares the TIPOVIA column with the combo above, so the type can be picked from the list or
    // typed.
    DBEdit5 = Campo(p, "DBEdit5", "TIPOVIA", 5, dtsCadastro, true);
    DBLookupComboBox1 = Combo(p, "DBLookupComboBox1", "UF", dtsCadastro);
    CarregaLookup(*DBLookupComboBox1, *cdsEstado, QStringLiteral("UF"), QStringLiteral("NOME"));
    // Both state combos are bound to UF, one listing names and the other the codes, so a choice in
    // either goes to the same column. This one also supplies, through Value(), the state used by
    // the municipality queries.
    DBLookupComboBox3 = Combo(p, "DBLookupComboBox3", "UF", dtsCadastro);
    CarregaLookup(*DBLookupComboBox3, *cdsEstado, QStringLiteral("UF"), QStringLiteral("UF"));
    DBEdit3 = Campo(p, "DBEdit3", "CIDADE", 50, dtsCadastro, true);
    DBEdit4 = Campo(p, "DBEdit4", "LOGRADOURO", 50, dtsCadastro, true);
    DBEdit1 = Campo(p, "DBEdit1", "BAIRRO", 50, dtsCadastro, true);
    edtMunicipio = new TDBEditSelRegistro(p);
    edtMunicipio->setObjectName(QStringLiteral("edtMunicipio"));
    edtMunicipio->MensagemInvalido = QStringLiteral("Registro não encontrado!");
    edtMunicipio->SetDataSource(dtsCadastro);
    edtMunicipio->SetDataField(QStringLiteral("COD_MUNICIPIO"));
    DBEdit6 = Campo(p, "DBEdit6", "SIAFI_MUNICIPIO", 10, dtsCadastro);
    DBEdit6->setToolTip(QStringLiteral("Código do SIAFI que define o município"));
    edtCodANP = Campo(p, "edtCodANP", "COD_MUNICIPIO_ANP", 5, dtsCadastro);
    edtCodTom = Campo(p, "edtCodTom", "COD_TOM", 8, dtsCadastro);
    DBEditNumero2 = new TDBEditNumero(p);
    DBEditNumero2->setObjectName(QStringLiteral("DBEditNumero2"));
    DBEditNumero2->MascaraEdicao = QStringLiteral("#######0.00");
    DBEditNumero2->SetDataSource(dtsCadastro);
    DBEditNumero2->SetDataField(QStringLiteral("ALIQUOTA_ISSQN"));
    DBEditNumero3 = Campo(p, "DBEditNumero3", "COD_MUNICIPIO_POMPEIA", 4, dtsCadastro);
    dbEdtCOD_MUNICIPIO_GOIANIA =
        Campo(p, "dbEdtCOD_MUNICIPIO_GOIANIA", "COD_MUNICIPIO_GOIANIA", 6, dtsCadastro);
    dbEdtCOD_MUNICIPIO_GOIANIA->setToolTip(QStringLiteral(
        "Código do Município com seis posições onde sera utilizado\r\nao gerar o arquivo REST de Goiânia."));
    btnLegenda = new QToolButton(p);
    btnLegenda->setObjectName(QStringLiteral("btnLegenda"));
    btnLegenda->setText(QStringLiteral("?"));
    btnLegenda->setToolTip(QStringLiteral("Legenda"));
    gbxLegenda = new QGroupBox(p);
    gbxLegenda->setObjectName(QStringLiteral("gbxLegenda"));
    auto* legenda = new QVBoxLayout(gbxLegenda);
    legenda->addWidget(new QLabel(QStringLiteral("Os códigos do SIAFI podem ser carregados pelo programa de "
                                                 "suporte do sistema."),
                                  gbxLegenda));
    gbxLegenda->hide();
    const QString dicaDuplicacao =
        QStringLiteral("Duplicação desta alíquota de ISSQN nos municípios aqui selecionados.");
    gpbDuplicacao = new QGroupBox(QStringLiteral("Duplicação"), p);
    gpbDuplicacao->setObjectName(QStringLiteral("gpbDuplicacao"));
    gpbDuplicacao->setToolTip(dicaDuplicacao);
    auto* duplicacao = new QHBoxLayout(gpbDuplicacao);
    spbSelMunic = new QToolButton(gpbDuplicacao);
    spbSelMunic->setObjectName(QStringLiteral("spbSelMunic"));
    spbSelMunic->setText(QStringLiteral("..."));
    spbSelMunic->setToolTip(QStringLiteral("Selecionar Municípios com esta Alíquota de ISSQN."));
    btnGrava = new QPushButton(QStringLiteral("Gravar"), gpbDuplicacao);
    btnGrava->setObjectName(QStringLiteral("btnGrava"));
    btnGrava->setToolTip(dicaDuplicacao);
    // In a dialog, Qt lets Enter press an auto-default button. Without this, Enter in a field
    // could start the update of the selected cities.
    btnGrava->setAutoDefault(false);
    duplicacao->addWidget(spbSelMunic);
    duplicacao->addWidget(btnGrava);

    grade->addWidget(Rotulo(p, QStringLiteral("CEP")), 0, 0);
    grade->addWidget(edtCEP, 0, 1);
    grade->addWidget(Rotulo(p, QStringLiteral("Tipo de Via")), 1, 0);
    grade->addWidget(DBLookupComboBox2, 1, 1);
    grade->addWidget(DBEdit5, 1, 2);
    grade->addWidget(Rotulo(p, QStringLiteral("Estado")), 2, 0);
    grade->addWidget(DBLookupComboBox1, 2, 1);
    grade->addWidget(DBLookupComboBox3, 2, 2);
    grade->addWidget(Rotulo(p, QStringLiteral("Cidade")), 3, 0);
    grade->addWidget(DBEdit3, 3, 1, 1, 2);
    grade->addWidget(Rotulo(p, QStringLiteral("Logradouro")), 4, 0);
    grade->addWidget(DBEdit4, 4, 1, 1, 2);
    grade->addWidget(Rotulo(p, QStringLiteral("Bairro")), 5, 0);
    grade->addWidget(DBEdit1, 5, 1, 1, 2);
    grade->addWidget(Rotulo(p, QStringLiteral("Cód. Município (455)")), 6, 0);
    grade->addWidget(edtMunicipio, 6, 1, 1, 2);
    grade->addWidget(Rotulo(p, QStringLiteral("Cód. do SIAFI")), 7, 0);
    grade->addWidget(DBEdit6, 7, 1);
    grade->addWidget(btnLegenda, 7, 2);
    lblCodANP = Rotulo(p, QStringLiteral("Cód. ANP"));
    grade->addWidget(lblCodANP, 8, 0);
    grade->addWidget(edtCodANP, 8, 1);
    grade->addWidget(Rotulo(p, QStringLiteral("Cód. Tomador")), 9, 0);
    grade->addWidget(edtCodTom, 9, 1);
    grade->addWidget(Rotulo(p, QStringLiteral("% ISSQN do município")), 10, 0);
    grade->addWidget(DBEditNumero2, 10, 1);
    grade->addWidget(gpbDuplicacao, 10, 2, 3, 1, Qt::AlignTop);
    grade->addWidget(Rotulo(p, QStringLiteral("Cód. Município 4")), 11, 0);
    grade->addWidget(DBEditNumero3, 11, 1);
    grade->addWidget(Rotulo(p, QStringLiteral("Cód. Município Goiânia")), 12, 0);
    grade->addWidget(dbEdtCOD_MUNICIPIO_GOIANIA, 12, 1);
    // The same cell and span are repeated in btnLegendaClick, which takes the box out and puts it
    // back; the two places must agree.
    grade->addWidget(gbxLegenda, 13, 0, 1, 3);

    selecionaRegistros = new TSelRegistro(this);
    selecionaRegistros->setObjectName(QStringLiteral("selecionaRegistros"));
    // With these separators a choice of two cities reads like CAMPINAS;SP,BETIM;MG.
    // PreencheCidades cuts that text at the commas and btnGravaClick cuts each piece at the
    // semicolon, so a change of separator has to be made in all three places.
    selecionaRegistros->SeparadorCampos = QStringLiteral(";");
    selecionaRegistros->SeparadorRegistros = QStringLiteral(",");
    selecionaRegistros->Tecnologia = QStringLiteral("CLIENTSERVER");
    tmrMunicipio = new QTimer(this);
    // Twice a second HabilitaCidade looks at the municipality code of the current row, which
    // catches a code changed without scrolling. FormShow starts the timer and FormClose stops it.
    tmrMunicipio->setInterval(500);

    // Codes outside the municipality list only for users allowed to type them.
    edtMunicipio->LiberaInvalidos = true;
    edtMunicipio->LiberaInvalidos = dmGeral != nullptr && dmGeral->PermissaoFuncao(Aplicacao->Usuario, 455);
    // The search is set up again just before each find, so it filters by the state chosen at that
    // moment. After the find, the name of the municipality is copied to the city.
    edtMunicipio->OnBeforeFind = [this](QObject*) { DBEdit3Exit(); };
    edtMunicipio->OnAfterFind = [this](QObject*) { PreencheCidade(); };
    // The shared dataset may arrive here open or even in edit. This runs before the handlers are
    // exchanged, so a pending edit the user chooses to save is still posted through the earlier
    // ones.
    LimpaCadastro();
    sPvCidades.clear();
    // Saved before the assignments below replace them. The new handlers capture this form, so the
    // destructor must take them out again, or the module's dataset would call into a destroyed
    // object.
    anteriores_ = {cdsCEPCad->AfterScroll, cdsCEPCad->BeforePost, cdsCEPCad->AfterPost,
                   cdsCEPCad->OnPostError};
    cdsCEPCad->AfterScroll = [this](TDataSet&) { HabilitaCidade(); };
    cdsCEPCad->BeforePost = [this](TDataSet& ds) { CadastroCEPBeforePost(ds); };
    cdsCEPCad->AfterPost = [this](TDataSet& ds) { CadastroCEPAfterPost(ds); };
    // AfterPost does not run for a failed post, so the transaction opened in BeforePost has to be
    // undone from here.
    cdsCEPCad->OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { DesfazAuditoria(); };

    for (int b = TDBNavigator::nbFirst; b <= TDBNavigator::nbRefresh; ++b) {
        // Qt emits pressed before clicked, so the trimmed texts are already in the row when an
        // action tied to the click runs.
        connect(navManutencao->Botao(static_cast<TDBNavigator::TBotao>(b)), &QToolButton::pressed, this,
                &TfrmMntCEP::navManutencaoBeforeAction);
    }
    connect(btnProcurar, &QPushButton::clicked, this, &TfrmMntCEP::btnProcurarClick);
    connect(spbSelMunic, &QToolButton::clicked, this, &TfrmMntCEP::spbSelMunicClick);
    connect(btnGrava, &QPushButton::clicked, this, &TfrmMntCEP::btnGravaClick);
    connect(btnLegenda, &QToolButton::clicked, this, &TfrmMntCEP::btnLegendaClick);
    connect(tmrMunicipio, &QTimer::timeout, this, &TfrmMntCEP::HabilitaCidade);
    connect(DBEdit3, &QLineEdit::editingFinished, this, &TfrmMntCEP::DBEdit3Exit);
    MarcaSaidaPropria(*DBEdit3);
}

TfrmMntCEP::~TfrmMntCEP() {
    // A transaction left pending by an unfinished post is rolled back first, since the handlers
    // that would end it are about to be removed.
    DesfazAuditoria();
    // Handlers are given back only if the module still exists and still holds the same dataset;
    // otherwise the pointer kept by this form must not be used.
    if (dmFaturamento != nullptr && cdsCEPCad == dmFaturamento->cdsCEPCad) {
        // The register dataset goes back to the invoicing module's own handlers.
        cdsCEPCad->AfterScroll = anteriores_.AfterScroll;
        cdsCEPCad->BeforePost = anteriores_.BeforePost;
        cdsCEPCad->AfterPost = anteriores_.AfterPost;
        cdsCEPCad->OnPostError = anteriores_.OnPostError;
    }
}

void TfrmMntCEP::FormShow() {
    TfrmMntPadraoAva::FormShow();
    resize(570, 425);
    sPvCidades.clear();
    PrimeiroCampo = edtCEP;
    PrimeiroCampoConsulta = edtCEPCon;
    const bool anp = Aplicacao->TipoMarca == QLatin1String("P");
    edtCodANP->setVisible(anp);
    lblCodANP->setVisible(anp);
    btnLimparClick();
    // Read for the current branch each time the form is shown. Only the exact value S turns the
    // flag on: HabilitaCidade then keeps the city locked, and CadastroCEPBeforePost demands a
    // municipality code that exists for the state.
    bLcBloqCampoMunicipio =
        PrimeiroValorSQL(
            QStringLiteral("Select OBRIGAR_INF_COD_MUNICIPIO_VAL from FAT_PARAMETRO  where EMPRESA = "
                           ":EMPRESA   and REVENDA = :REVENDA"),
            TValoresSQL()
                .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
                .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda)
                .Params)
            .toString() == QLatin1String("S");
    // Started last, so the first tick already works with the flag just read.
    tmrMunicipio->start();
}

// Brings the dataset back to an open state without rows. A pending edit is settled with the user
// first, because closing the dataset would drop it. The condition CEP = -1 is there to fetch the
// columns and no data, which keeps the bound controls and a later Insert working. The parameters
// are cleared because those of the last search do not belong to this command.
void TfrmMntCEP::LimpaCadastro() {
    if (Editando()) {
        if (ExibeMensagem(QStringLiteral("Esta transação ainda não foi salva.\r\nDeseja salvar?"),
                          mtConfirmation, {mbYes, mbNo}) == mrYes) {
            cdsCEPCad->Post();
        } else {
            cdsCEPCad->Cancel();
        }
    }
    cdsCEPCad->Close();
    cdsCEPCad->Params.Clear();
    cdsCEPCad->CommandText = QStringLiteral("select * from FAT_CEP where CEP = -1");
    cdsCEPCad->Open();
    barMsg->clearMessage();
}

// Builds the where clause from the filled filters alone, with each parameter named after its
// column. The code is compared as a number and must match exactly, while the texts match by their
// beginning: SAO in the city and CENTRO in the district give CIDADE like :CIDADE and BAIRRO like
// :BAIRRO, with the values SAO% and CENTRO%. With no filter filled the search is refused, so the
// register is not loaded whole.
void TfrmMntCEP::btnProcurarClick() {
    sPvCidades.clear();
    QStringList condicoes;
    TParams valores;
    if (!edtCEPCon->text().isEmpty()) {
        condicoes << QStringLiteral(" CEP = :CEP");
        valores.CreateParam(ftLargeint, QStringLiteral("CEP")).SetAsInteger(edtCEPCon->text().toLongLong());
    }
    const std::pair<const char*, QLineEdit*> textos[] = {
        {"CIDADE", edtCidadeCon}, {"LOGRADOURO", edtLogradouroCon}, {"BAIRRO", edtBairroCon}};
    for (const auto& [coluna, edicao] : textos) {
        if (!edicao->text().isEmpty()) {
            const QString nome = QString::fromLatin1(coluna);
            condicoes << QStringLiteral(" %1 like :%1").arg(nome);
            valores.CreateParam(ftString, nome).SetAsString(edicao->text() + QLatin1Char('%'));
        }
    }
    if (condicoes.isEmpty()) {
        ExibeMensagem(QStringLiteral("Nenhuma opção do filtro foi preenchida. Utilize os campos da tela para "
                                     "filtrar os registros desejados."),
                      mtWarning, {mbOK});
        LimpaCadastro();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        cdsCEPCad->Close();
        // The word where ends without a space, so each condition brings its own in front.
        cdsCEPCad->CommandText = QStringLiteral("select * from FAT_CEP where") +
                                 condicoes.join(QStringLiteral(" and ")) + QStringLiteral(" order by CEP");
        cdsCEPCad->Params = valores;
        cdsCEPCad->Open();
    } catch (...) {
        // Qt keeps override cursors on a stack. A failed query has to pop this one as well, or the
        // wait cursor would stay after the error.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (cdsCEPCad->IsEmpty()) {
        ExibeMensagem(QStringLiteral("Nenhum registro foi encontrado para as opções informadas."), mtWarning,
                      {mbOK});
        LimpaCadastro();
        return;
    }
    MostraResultado();
    // A single hit leaves nothing to choose, so it opens straight in the maintenance page; with
    // more, the focus goes to the grid.
    if (cdsCEPCad->RecordCount() == 1) {
        MostraManutencao();
    } else {
        grdResultado->setFocus();
    }
}

// Writes the three texts to the row without outer blanks, reading them from the controls because a
// field being typed in may not have reached the dataset yet. Outside an edit or insert the row
// cannot be written, hence the early return.
void TfrmMntCEP::navManutencaoBeforeAction() {
    if (!Editando()) {
        return;
    }
    cdsCEPCad->FieldByName(QStringLiteral("CIDADE")).SetAsString(DBEdit3->text().trimmed());
    cdsCEPCad->FieldByName(QStringLiteral("BAIRRO")).SetAsString(DBEdit1->text().trimmed());
    cdsCEPCad->FieldByName(QStringLiteral("LOGRADOURO")).SetAsString(DBEdit4->text().trimmed());
}

// An empty result is the answer for a code that is unknown or belongs to another state, and
// callers test for just that. A municipality without UF matches whatever state is chosen. The
// state comes from the combo and not from the row.
QString TfrmMntCEP::BuscaNomeMunicipio(qint64 codigo) const {
    return PrimeiroValorSQL(
               QStringLiteral("select MUNICIPIO      from FAT_COD_MUNICIPIO   where COD_MUNICIPIO =   "
                              ":CODIGO   and (UF = :UF or UF is null)"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("CODIGO"), codigo)
                   .Texto(QStringLiteral("UF"), DBLookupComboBox3->Value())
                   .Params)
        .toString();
}

// The city is open for typing only while the municipality code leads to no name; otherwise the
// name comes from the table. The last code is remembered because the timer calls this twice a
// second: going from 0 to 100 costs one query, and the following ticks with 100 cost none. A null
// code counts as 0.
void TfrmMntCEP::HabilitaCidade() {
    if (bLcBloqCampoMunicipio) {
        // With the flag on, the code alone decides the city, so no lookup is needed to lock the
        // field.
        DBEdit3->setEnabled(false);
        return;
    }
    if (!cdsCEPCad->Active()) {
        return;
    }
    const TField& campo = cdsCEPCad->FieldByName(QStringLiteral("COD_MUNICIPIO"));
    const qint64 codigo = campo.IsNull() ? 0 : campo.AsLargeInt();
    if (codigo != iLcCodMunicipioAnt) {
        DBEdit3->setEnabled(BuscaNomeMunicipio(codigo).isEmpty());
        iLcCodMunicipioAnt = codigo;
    }
}

// Prepares and opens the municipality search, both on leaving the city field and before a find.
// Since it runs many times, the columns are cleared first so they do not pile up. With SP chosen
// the command ends in where (UF = 'SP' or UF is null); with no state it lists the whole table. The
// state is pasted into the text and not passed as a parameter, which is why it is quoted.
void TfrmMntCEP::DBEdit3Exit() {
    edtMunicipio->Connection = Conexao();
    edtMunicipio->SetCampoChave(QStringLiteral("cod_municipio"));
    edtMunicipio->FieldIndex = QStringLiteral("cod_municipio");
    edtMunicipio->FieldLabel = QStringLiteral("municipio");
    edtMunicipio->Columns.Clear();
    edtMunicipio->Columns.Add(QStringLiteral("Cód."), 20, true, QString());
    edtMunicipio->Columns.Add(QStringLiteral("UF"), 2, false, QString());
    edtMunicipio->Columns.Add(QStringLiteral("Município"), 40, false, QString());
    QString comando = QStringLiteral(
        "select cod_municipio,        UF,                   municipio        from fat_cod_municipio  ");
    const QString uf = DBLookupComboBox3->Value();
    if (!uf.isEmpty()) {
        comando += QStringLiteral("where (UF = ") + QuotedStr(uf) + QStringLiteral(" or UF is null)");
    }
    edtMunicipio->CommandText = comando;
    edtMunicipio->Open();
}

// Copies the name of the row's municipality to CIDADE and returns true only when it did. A dataset
// in browse is put in edit first, so a municipality picked on a row that is merely displayed
// starts the change. With a null code, an empty municipality field or an unknown code the city
// stays as typed.
bool TfrmMntCEP::PreencheCidade() {
    if (cdsCEPCad->State() == dsBrowse) {
        cdsCEPCad->Edit();
    }
    if (!Editando()) {
        return false;
    }
    const TField& codigo = cdsCEPCad->FieldByName(QStringLiteral("COD_MUNICIPIO"));
    if (codigo.IsNull() || edtMunicipio->Text().isEmpty()) {
        return false;
    }
    const QString nome = BuscaNomeMunicipio(codigo.AsLargeInt());
    if (nome.isEmpty()) {
        return false;
    }
    // Upper case matches what the city field is set to produce when typed by hand.
    cdsCEPCad->FieldByName(QStringLiteral("CIDADE")).SetAsString(QLocale().toUpper(nome));
    return true;
}

// Last stop before the row is posted. The checks come before the transaction is opened, so a
// refused row leaves none behind, and Abort leaves the handler before the audit is reached.
void TfrmMntCEP::CadastroCEPBeforePost(TDataSet& ds) {
    if (bLcBloqCampoMunicipio) {
        const TField& codigo = ds.FieldByName(QStringLiteral("COD_MUNICIPIO"));
        if (codigo.IsNull()) {
            ExibeMensagem(QStringLiteral("Código do município não informado."), mtError, {mbOK});
            Abort();
        }
        if (BuscaNomeMunicipio(codigo.AsLargeInt()).isEmpty()) {
            ExibeMensagem(
                QStringLiteral("Código do município não cadastrado no Cadastro de Municípios ou não "
                               "corresponde a UF informada."),
                mtError, {mbOK});
            Abort();
        }
    }
    // Comes before the audit, so the logged row already carries the city that will be saved.
    PreencheCidade();
    // The audit is written inside the transaction of the apply that follows, so a refused row
    // leaves no audit behind.
    TSQLConnection* conexao = Conexao();
    // If a transaction is already open, the audit simply joins it and the flag stays false, which
    // leaves the commit or rollback to whoever opened it.
    if (conexao != nullptr && !conexao->InTransaction()) {
        conexao->StartTransaction();
        auditoriaPendente_ = true;
    }
    try {
        // The log is keyed by the postal code. The state must be read here, while the row is still
        // being edited: dsEdit is logged as A, an insertion as I.
        dmFuncoesGerais->GravaLogAlteracao(ds, QStringLiteral("FAT_CEP"),
                                           ds.FieldByName(QStringLiteral("CEP")).AsString(),
                                           ds.State() == dsEdit ? QStringLiteral("A") : QStringLiteral("I"),
                                           Aplicacao->Empresa, Aplicacao->Revenda);
    } catch (...) {
        DesfazAuditoria();
        throw;
    }
}

// Sends the posted row to the database and closes the transaction opened in BeforePost, so the row
// and its audit are kept or dropped together. The cast holds because this handler is installed
// only on cdsCEPCad, a client dataset.
void TfrmMntCEP::CadastroCEPAfterPost(TDataSet& ds) {
    auto& cds = static_cast<TClientDataSet&>(ds);
    int erros = 0;
    try {
        // With -1 there is no limit of errors, so refused rows come back as a count instead of
        // stopping the apply.
        erros = cds.ApplyUpdates(-1);
    } catch (...) {
        DesfazAuditoria();
        throw;
    }
    if (erros > 0) {
        DesfazAuditoria();
        // The row goes back to edit so the user can correct it and post again, which writes a new
        // audit.
        cds.Edit();
        return;
    }
    if (auditoriaPendente_) {
        auditoriaPendente_ = false;
        Conexao()->Commit();
    }
}

// May be called more than once for the same post: the flag is dropped before the rollback, so a
// second call does nothing. The transaction is tested too, since it may have ended elsewhere. A
// transaction this form did not open is left alone, because the flag was not set for it.
void TfrmMntCEP::DesfazAuditoria() {
    if (auditoriaPendente_) {
        auditoriaPendente_ = false;
        if (TSQLConnection* conexao = Conexao(); conexao != nullptr && conexao->InTransaction()) {
            conexao->Rollback();
        }
    }
}

void TfrmMntCEP::tabManutencaoShow() {
    TfrmMntPadraoAva::tabManutencaoShow();
    // A code other than zero turns the display of this page into an insertion. The number is
    // completed with zeros to eight characters, because one such as 1310100 has only seven digits.
    // Insert comes first so that the text goes to the new row.
    if (CodigoCep != 0) {
        cdsCEPCad->Insert();
        edtCEP->setText(CompletaCampo(QString::number(CodigoCep), QStringLiteral("0"), 8));
    }
}

// Lets the user mark the cities that will receive the rate. The key fixes the shape of each
// choice, city first and state second, which btnGravaClick relies on; ESTADO is the alias given to
// UF in the query, so the two names must match. Earlier choices are handed back in, and a
// cancelled selection leaves sPvCidades as it was.
void TfrmMntCEP::spbSelMunicClick() {
    selecionaRegistros->Connection = Conexao();
    selecionaRegistros->SetCampoChave(QStringLiteral("CIDADE;ESTADO"));
    selecionaRegistros->Caption = QStringLiteral("Selecione um Registro");
    selecionaRegistros->ChaveTipoString = true;
    selecionaRegistros->Columns.Clear();
    selecionaRegistros->Columns.Add(QStringLiteral("Cidade"), 30);
    selecionaRegistros->Columns.Add(QStringLiteral("Estado"), 8);
    selecionaRegistros->CommandText = QStringLiteral(
        " SELECT DISTINCT CIDADE, UF ESTADO  FROM FAT_CEP  WHERE CIDADE IS NOT NULL  AND CIDADE <> ' '  AND "
        "UF IS "
        "NOT NULL  ORDER BY CIDADE   ");
    selecionaRegistros->Indice = 0;
    selecionaRegistros->MultiplaEscolha = true;
    selecionaRegistros->ExecutaSelRegistro = ExecutaSelRegistroAplicacao;
    selecionaRegistros->Selecionados = sPvCidades;
    if (selecionaRegistros->Execute(true)) {
        sPvCidades = selecionaRegistros->Selecionados;
    }
    PreencheCidades();
}

// Splits the selection at the commas. From CAMPINAS;SP,BETIM;MG the first pass takes CAMPINAS;SP
// and leaves BETIM;MG, which has no comma and is taken whole. The loop ends when fewer than two
// characters are left, so a comma at the end adds no empty city.
void TfrmMntCEP::PreencheCidades() {
    // Every city chosen is kept: the list has no fixed size.
    Cidades.clear();
    QString resto = sPvCidades;
    while (resto.trimmed().length() >= 2) {
        const int virgula = resto.indexOf(QLatin1Char(','));
        if (resto.length() < 3 || virgula < 0) {
            Cidades << resto;
            break;
        }
        Cidades << resto.left(virgula);
        resto.remove(0, virgula + 1);
    }
}

// Writes the rate of the current row to the codes of the selected cities with direct updates,
// outside the dataset. The piece CAMPINAS;SP supplies CIDADE and UF, and both are needed because
// the same city name can exist in two states.
void TfrmMntCEP::btnGravaClick() {
    if (Cidades.isEmpty()) {
        ExibeMensagem(QStringLiteral("Nenhuma opção foi selecionada"), mtWarning, {mbOK});
        return;
    }
    const double aliquota = cdsCEPCad->FieldByName(QStringLiteral("ALIQUOTA_ISSQN")).AsFloat();
    const QString sql =
        QStringLiteral("UPDATE FAT_CEP SET ALIQUOTA_ISSQN = :ALIQUOTA WHERE CIDADE = :CIDADE AND UF = :UF");
    int alteradas = 0;
    for (const QString& cidade : std::as_const(Cidades)) {
        // Each city has its own try, so a failed update is reported and the remaining cities are
        // still attempted.
        try {
            alteradas +=
                ExecutaSQL(sql, TValoresSQL()
                                    .Numero(QStringLiteral("ALIQUOTA"), aliquota)
                                    .Texto(QStringLiteral("CIDADE"), ExtraiToken(cidade, 1, QLatin1Char(';')))
                                    .Texto(QStringLiteral("UF"), ExtraiToken(cidade, 2, QLatin1Char(';')))
                                    .Params);
        } catch (const Exception& e) {
            dmGeral->MensagemErro(
                objectName(), QStringLiteral("Erro ao atualizar a Alíquota de ISSQN no cad. de CEP."), sql,
                e.Message(), Aplicacao->Usuario, Aplicacao->Empresa, Aplicacao->Revenda, Now());
        }
    }
    // Success only when some code took the rate.
    if (alteradas > 0) {
        ExibeMensagem(QStringLiteral("Alíquota de ISSQN duplicada com sucesso!"), mtInformation, {mbOK});
        // The updates went straight to the table, so the loaded rows would go on showing the old
        // rates.
        cdsCEPCad->Refresh();
    }
}

// Borrows the legend box from the page and shows it in a dialog of its own. The box has to leave
// that dialog before the method ends, because Qt destroys the children of the local dialog along
// with it.
void TfrmMntCEP::btnLegendaClick() {
    QDialog legenda(this);
    legenda.setWindowTitle(QStringLiteral("Legenda"));
    QWidget* lugar = gbxLegenda->parentWidget();
    auto* layout = new QVBoxLayout(&legenda);
    layout->setContentsMargins(1, 1, 1, 1);
    gbxLegenda->setParent(&legenda);
    layout->addWidget(gbxLegenda);
    gbxLegenda->show();
    legenda.resize(gbxLegenda->sizeHint() + QSize(2, 2));
    // In headless mode nobody could close a modal dialog, so it is built and taken apart without
    // being run.
    if (TDialogService::Instance().Mode() != TDialogMode::Headless) {
        legenda.exec();
    }
    layout->removeWidget(gbxLegenda);
    gbxLegenda->hide();
    gbxLegenda->setParent(lugar);
    // Changing the parent took the box out of the grid, so it has to be added again at its place.
    if (auto* grade = qobject_cast<QGridLayout*>(lugar->layout())) {
        grade->addWidget(gbxLegenda, 13, 0, 1, 3);
    }
    gbxLegenda->hide();
}

// The base class may refuse to close, and then the timer must go on running. Once closing is
// accepted the timer stops, so it no longer queries for a form that is not in use, and the search
// page is selected for the next opening.
bool TfrmMntCEP::FormClose() {
    if (!TfrmMntPadraoAva::FormClose()) {
        return false;
    }
    tmrMunicipio->stop();
    pgePrincipal->setCurrentWidget(tabConsulta);
    return true;
}
