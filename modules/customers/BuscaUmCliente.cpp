/*
 * Searches customers, shows them with their vehicles on request, and hands the chosen one back in
 * the public fields. The queries are made by dmLogica; the customers found, by the simple or by
 * the advanced search, end up in cdsPvConCliente, and btnOkClick reads its current row.
 * BtnLimparClick is the common starting point: it closes both data sets and disables what depends
 * on them, and each successful search enables it again. A newly registered customer goes through
 * BuscaCadastrado, which searches by code and lets tmrFechaTela press OK. NomeSelecionado and
 * sPbTelefone serve both as input before showing and as result afterwards.
 */
#include "modules/customers/BuscaUmCliente.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/grids/DBGridQOR.h"
#include "controls/grids/DataSetModel.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/customers/MntCliSimplificado.h"
#include "modules/customers/PesqCliente.h"
#include "modules/customers/uServicosClientes.h"
#include "modules/customers/udmBuscaUmClienteFrm.h"
#include "platform/data/Field.h"

namespace {

// Shared by the simple and the advanced search; the simple one may append a question to it.
const QString kNadaEncontrado = QStringLiteral("Nenhum registro encontrado com os parâmetros informados.");

// Builds a filter box that turns typed text into capitals. It listens to textEdited, which Qt
// emits for the user's edits but not for setText, so the handler does not trigger itself, and text
// set by code keeps its case.
QLineEdit* Edicao(QWidget* pai, const char* nome, int tamanho) {
    auto* edicao = new QLineEdit(pai);
    edicao->setObjectName(QString::fromLatin1(nome));
    edicao->setMaxLength(tamanho);
    // Typed in capitals, as the register keeps names and plates.
    QObject::connect(edicao, &QLineEdit::textEdited, edicao, [edicao](const QString& texto) {
        // setText moves the cursor to the end, so its place is saved and restored. Typing b
        // between A and C leaves the cursor at 2; setText moves it to 3, and without the restore
        // the next letter would land after the C.
        const int cursor = edicao->cursorPosition();
        edicao->setText(texto.toUpper());
        edicao->setCursorPosition(cursor);
    });
    return edicao;
}

}  // namespace

TfrmBuscaUmCliente::TfrmBuscaUmCliente(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmBuscaUmCliente"));
    setWindowTitle(QStringLiteral("Consulta de Clientes"));
    dmLogica = new TdmBuscaUmClienteFrm(this);
    // The latest dialog takes over this shared pointer. The destructor resets it only if it still
    // points to this dialog's own module, so another dialog's module is not dropped.
    dmBuscaUmClienteFrm = dmLogica;
    cdsPvConCliente = new TClientDataSet(this);
    cdsPvConVeiculo = new TClientDataSet(this);
    dtsCliente = new TDataSource(this);
    dtsVeiculo = new TDataSource(this);
    dtsVeiculo->SetDataSet(cdsPvConVeiculo);
    dtsCliente->SetDataSet(cdsPvConCliente);
    tmrFechaTela = new QTimer(this);
    // Half a second, counted from BuscaCadastrado, before the dialog confirms by itself.
    tmrFechaTela->setInterval(500);

    auto* layout = new QVBoxLayout(this);
    auto* filtros = new QGridLayout;
    EdtNomeCli = Edicao(this, "EdtNomeCli", 70);
    edtCelularCli = Edicao(this, "edtCelularCli", 70);
    EdtPlacaVei = Edicao(this, "EdtPlacaVei", 7);
    edtDN = Edicao(this, "edtDN", 6);
    lblPlacaVei = new QLabel(QStringLiteral("Placa do Veículo"), this);
    lblDN = new QLabel(QStringLiteral("Número DN"), this);
    filtros->addWidget(new QLabel(QStringLiteral("Nome do Cliente"), this), 0, 0);
    filtros->addWidget(EdtNomeCli, 1, 0);
    filtros->addWidget(new QLabel(QStringLiteral("Telefone"), this), 0, 1);
    filtros->addWidget(edtCelularCli, 1, 1);
    filtros->addWidget(lblPlacaVei, 0, 2);
    filtros->addWidget(EdtPlacaVei, 1, 2);
    filtros->addWidget(lblDN, 0, 3);
    filtros->addWidget(edtDN, 1, 3);
    // The number filter starts hidden together with its label, but SpdBuscaCliClick passes its
    // text on regardless of that.
    lblDN->hide();
    edtDN->hide();
    SpdBuscaCli = new QToolButton(this);
    SpdBuscaCli->setObjectName(QStringLiteral("SpdBuscaCli"));
    SpdBuscaCli->setToolTip(QStringLiteral("Selecionar cliente através do filtro"));
    SpdBuscaCli->setText(QStringLiteral("..."));
    filtros->addWidget(SpdBuscaCli, 1, 4);
    btnIncluiCliente = new QToolButton(this);
    btnIncluiCliente->setObjectName(QStringLiteral("btnIncluiCliente"));
    btnIncluiCliente->setToolTip(QStringLiteral("Incluir novo cliente"));
    btnIncluiCliente->setText(QStringLiteral("+"));
    filtros->addWidget(btnIncluiCliente, 1, 5);
    BtnProcurar = new QPushButton(QStringLiteral("Avançado"), this);
    BtnProcurar->setObjectName(QStringLiteral("BtnProcurar"));
    BtnProcurar->setAutoDefault(false);
    filtros->addWidget(BtnProcurar, 1, 6);
    BtnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    BtnLimpar->setObjectName(QStringLiteral("BtnLimpar"));
    BtnLimpar->setAutoDefault(false);
    filtros->addWidget(BtnLimpar, 1, 7);
    layout->addLayout(filtros);

    GrdClientes = new TDBGridQOR(this);
    GrdClientes->setObjectName(QStringLiteral("GrdClientes"));
    GrdClientes->GravarEstado = false;
    GrdClientes->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdClientes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdClientes->SetDataSource(dtsCliente);
    GrdClientes->Modelo()->SetColunas(
        {QStringLiteral("NOME"), QStringLiteral("DDD_TELEFONE"), QStringLiteral("TELEFONE"),
         QStringLiteral("DDD_CELULAR"), QStringLiteral("CELULAR"), QStringLiteral("CPF"),
         QStringLiteral("CGC"), QStringLiteral("LOGRADOURO_ENTREGA"), QStringLiteral("CLIENTE"),
         QStringLiteral("MUNICIPIO_ENTREGA"), QStringLiteral("DN")});
    // Titles go by position and must keep the order of SetColunas above: entry 8, "Código", heads
    // CLIENTE. A new column needs an entry in both lists and a higher bound in the loop. The
    // accented titles are why the text is read as UTF-8.
    const char* titulos[] = {"Nome", "DDD",      "Telefone", "DDD",       "Celular", "CPF",
                             "CGC",  "Endereço", "Código",   "Município", "DN"};
    for (int i = 0; i < 11; ++i) {
        GrdClientes->Modelo()->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(titulos[i]));
    }
    layout->addWidget(GrdClientes, 1);
    GrdVeiculos = new TDBGridQOR(this);
    GrdVeiculos->setObjectName(QStringLiteral("GrdVeiculos"));
    GrdVeiculos->GravarEstado = false;
    GrdVeiculos->SetDataSource(dtsVeiculo);
    GrdVeiculos->hide();
    layout->addWidget(GrdVeiculos, 1);

    auto* botoes = new QHBoxLayout;
    ChkExibeVeic = new QCheckBox(QStringLiteral("Exibir Veículos"), this);
    ChkExibeVeic->setObjectName(QStringLiteral("ChkExibeVeic"));
    ChkExibeVeic->setEnabled(false);
    botoes->addWidget(ChkExibeVeic);
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setEnabled(false);
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    setTabOrder(EdtNomeCli, edtCelularCli);
    setTabOrder(edtCelularCli, EdtPlacaVei);
    setTabOrder(EdtPlacaVei, edtDN);

    connect(SpdBuscaCli, &QToolButton::clicked, this, &TfrmBuscaUmCliente::SpdBuscaCliClick);
    connect(btnIncluiCliente, &QToolButton::clicked, this, &TfrmBuscaUmCliente::btnIncluiClienteClick);
    connect(BtnProcurar, &QPushButton::clicked, this, &TfrmBuscaUmCliente::BtnProcurarClick);
    connect(tmrFechaTela, &QTimer::timeout, this, [this] {
        // The timer repeats, so it is stopped first; otherwise it could fire again while
        // btnOkClick is showing its message.
        tmrFechaTela->stop();
        // click() does nothing on a disabled button, so the dialog stays open if the search for
        // the new customer found no row.
        btnOk->click();
    });
    connect(BtnLimpar, &QPushButton::clicked, this, &TfrmBuscaUmCliente::BtnLimparClick);
    // clicked is emitted for the user's click, not for setChecked, so unchecking the box from code
    // does not run the handler.
    connect(ChkExibeVeic, &QCheckBox::clicked, this, &TfrmBuscaUmCliente::ChkExibeVeicClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBuscaUmCliente::btnOkClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmBuscaUmCliente::btnCancelarClick);
    connect(GrdClientes, &QTableView::doubleClicked, this, [this] {
        if (btnOk->isEnabled()) {
            btnOkClick();
        }
    });
    // The vehicles follow the current customer.
    connect(GrdClientes->Modelo(), &TDataSetModel::LinhaAtualMudou, this, [this] {
        // Vehicles are queried on a row change only while they are displayed, which spares a query
        // for each row passed.
        if (ChkExibeVeic->isChecked()) {
            CarregaVeiculos();
        }
    });
    for (QLineEdit* edicao : {EdtNomeCli, edtCelularCli, EdtPlacaVei, edtDN}) {
        edicao->installEventFilter(this);
    }
}

// Gives the four filter boxes their own focus and key handling; other objects go straight to
// QDialog. Enter runs the simple search from name or phone and opens the advanced one from plate
// or number.
bool TfrmBuscaUmCliente::eventFilter(QObject* watched, QEvent* event) {
    const bool nomeOuTelefone = watched == EdtNomeCli || watched == edtCelularCli;
    const bool placaOuNumero = watched == EdtPlacaVei || watched == edtDN;
    if (!nomeOuTelefone && !placaOuNumero) {
        return QDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::FocusIn:
            // Entering the name or phone empties the plate; the plate or number empties the name.
            (nomeOuTelefone ? EdtPlacaVei : EdtNomeCli)->clear();
            // While a filter has the focus OK is not the default button, so Enter belongs to the
            // search; leaving the box gives the role back.
            btnOk->setDefault(false);
            break;
        case QEvent::FocusOut:
            btnOk->setDefault(true);
            break;
        case QEvent::KeyPress: {
            const int tecla = static_cast<QKeyEvent*>(event)->key();
            if (tecla == Qt::Key_Escape) {
                btnCancelarClick();
                // The key ends here; passed on, Escape would reach keyPressEvent and cancel a
                // second time.
                return true;
            }
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                nomeOuTelefone ? SpdBuscaCliClick() : BtnProcurarClick();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

TfrmBuscaUmCliente::~TfrmBuscaUmCliente() {
    // The data sources go before the grids: the customers' grid would report its row moving to this
    // form's handler while the form is half destroyed.
    disconnect(GrdClientes->Modelo(), nullptr, this, nullptr);
    // Clears the shared pointer before the module, a child of this form, is destroyed with it.
    if (dmBuscaUmClienteFrm == dmLogica) {
        dmBuscaUmClienteFrm = nullptr;
    }
    if (Aplicacao != nullptr) {
        Aplicacao->SetPosicaoForm(y());
    }
}

void TfrmBuscaUmCliente::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The preparation runs once per dialog object; showing the same object again keeps its filters
    // and rows.
    if (mostrado_) {
        return;
    }
    mostrado_ = true;
    BtnLimparClick();
    EdtNomeCli->setFocus();
    // A name given by the caller is searched at once. It is set after BtnLimparClick, which would
    // wipe it. When a registration is asked for, the name is left for btnIncluiClienteClick.
    if (!InclusaoCliente && !NomeSelecionado.isEmpty()) {
        EdtNomeCli->setText(NomeSelecionado);
        SpdBuscaCliClick();
    }
    const TResultadoBuscaOnShow permissoes = dmLogica->BuscaOnShow();
    btnIncluiCliente->setEnabled(permissoes.PermissaoFuncao82 && permissoes.PermissaoFuncao83);
    if (InclusaoCliente) {
        // Must follow setEnabled: click() has no effect on a disabled button, so without both
        // permissions the registration does not open.
        btnIncluiCliente->click();
    }
}

// Covers Escape when the focus is outside the filters. QDialog's own handling would only reject,
// without clearing the selection as btnCancelarClick does.
void TfrmBuscaUmCliente::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        btnCancelarClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs the simple search and settles one of three outcomes: rows found enable OK and the vehicle
// box; no rows without both permissions give a plain message; no rows with them give an offer to
// register the customer. An error message from dmLogica ends the method earlier, with the previous
// rows still in place.
void TfrmBuscaUmCliente::SpdBuscaCliClick() {
    TParametrosRealizaBusca filtros;
    filtros.FEdtNomeCliText = EdtNomeCli->text();
    filtros.FEdtCelularCliText = edtCelularCli->text();
    filtros.FiPvClienteSelecionado = iPvClienteSelecionado;
    // A hidden plate box counts as empty, so leftover text in it cannot narrow the search unseen.
    filtros.FEdtPlacaVeiText = EdtPlacaVei->isHidden() ? QString() : EdtPlacaVei->text();
    filtros.FEdtDNText = edtDN->text();
    filtros.FBuscaFornecedoreServicoTerceiro = bBuscaFornecedoreServicoTerceiro;
    filtros.FBuscaPossivelConjugeDependente = bPbBuscaPossivelConjugeDependente;
    filtros.FConsulta_LGPD = Consulta_LGPD;
    const TResultadoRealizaBusca resultado = dmLogica->RealizaBuscaCliente(filtros);
    if (!resultado.MensagemErro.isEmpty()) {
        ExibeMensagem(resultado.MensagemErro, mtWarning, {mbOK});
        return;
    }
    // The result's data set belongs to this method: its data goes into cdsPvConCliente first, and
    // then it is deleted.
    cdsPvConCliente->SetData(resultado.cdsConCliente->Data());
    delete resultado.cdsConCliente;
    dtsCliente->SetDataSet(cdsPvConCliente);
    if (!cdsPvConCliente->IsEmpty()) {
        ChkExibeVeic->setEnabled(true);
        btnOk->setEnabled(true);
        GrdClientes->setFocus();
    } else if (!resultado.PermissaoFuncao82 || !resultado.PermissaoFuncao83) {
        ExibeMensagem(kNadaEncontrado, mtWarning, {mbOK});
        EdtNomeCli->setFocus();
        btnOk->setEnabled(false);
    } else if (ExibeMensagem(kNadaEncontrado + QStringLiteral(" Deseja incluir novo cliente?"),
                             mtConfirmation, {mbYes, mbNo}) == mrYes) {
        TfrmMntCliSimplificado cadastro(this);
        // The name must be copied before BtnLimparClick empties its box.
        cadastro.edtNome->setText(EdtNomeCli->text());
        BtnLimparClick();
        if (cadastro.exec() == QDialog::Accepted) {
            BuscaCadastrado(cadastro.Nr_Cliente, bBuscaFornecedoreServicoTerceiro);
        }
    } else {
        btnOk->setEnabled(false);
    }
}

// Both callers have cleared the filters before, so the code in iPvClienteSelecionado is what
// identifies the customer in this search. It goes back to 0 right after, or later searches would
// still carry it.
void TfrmBuscaUmCliente::BuscaCadastrado(int codigo, bool fornecedorServico) {
    iPvClienteSelecionado = codigo;
    // The supplier mark is saved before the search, because the search is sent the same supplier
    // flag. A code of 0 or less updates nothing.
    if (fornecedorServico && codigo > 0) {
        ExecutaSQL(
            QStringLiteral("Update FAT_CLIENTE set FORNEC_SERVICO_TERCEIRO = 'S' where CLIENTE = :CLIENTE"),
            TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), codigo).Params);
    }
    SpdBuscaCliClick();
    iPvClienteSelecionado = 0;
    tmrFechaTela->start();
}

// Opens the registration form with the name already typed. With InclusaoCliente set, the caller's
// data replaces that name and fills the phone, document and e-mail as well. Once saved, the new
// customer is searched and chosen through BuscaCadastrado, without the supplier mark.
void TfrmBuscaUmCliente::btnIncluiClienteClick() {
    TfrmMntCliSimplificado cadastro(this);
    cadastro.edtNome->setText(EdtNomeCli->text());
    cadastro.bPbMarcaUsoNissan = bPbMarcaUsoNissan;
    BtnLimparClick();
    if (InclusaoCliente) {
        cadastro.edtNome->setText(NomeSelecionado);
        // The first digit decides the box: 987654321 goes to the mobile, 33334444 to the
        // telephone, and an empty number to neither.
        if (sPbTelefone.startsWith(QLatin1Char('9'))) {
            cadastro.edtCelular->setText(sPbTelefone);
        } else if (!sPbTelefone.isEmpty()) {
            cadastro.edtTelefone->setText(sPbTelefone);
        }
        // When the form demands the document, one of the types is always set: more than 11
        // characters give 1, anything else, even none, gives 0. Otherwise only exact lengths
        // count, 11 for a CPF and 14 for a CNPJ, and other lengths keep the form's own type.
        // Characters are counted, so cpfCNPJ should hold digits only: a CPF with its dots and dash
        // has 14.
        if (cadastro.bObrigaCPFParametro) {
            cadastro.SetTipoPessoa(cpfCNPJ.length() > 11 ? 1 : 0);
        } else if (cpfCNPJ.length() == 11) {
            cadastro.SetTipoPessoa(0);
        } else if (cpfCNPJ.length() == 14) {
            cadastro.SetTipoPessoa(1);
        }
        cadastro.radTipoPessoaClick();
        cadastro.edtCNPJ->setText(cpfCNPJ);
        cadastro.edtEmailCasa->setText(email);
        cadastro.edtEmailTrabalho->setText(email);
    }
    if (cadastro.exec() == QDialog::Accepted) {
        BuscaCadastrado(cadastro.Nr_Cliente, false);
    }
}

// Opens the advanced search on this dialog's own customer data set. Its rows arrive through the
// callback, so success is judged by what cdsPvConCliente holds afterwards and not by the value
// exec returns. Clearing first keeps rows of an earlier search from passing as the new result.
void TfrmBuscaUmCliente::BtnProcurarClick() {
    BtnLimparClick();
    TfrmPesqCliente pesquisa(this);
    pesquisa.dtsConCliente->SetDataSet(cdsPvConCliente);
    pesquisa.OnObterDadosDataSet = [this](const TDataPacket& dados) { ObterDadosDataSet(dados); };
    pesquisa.bBuscaFornecedoreServicoTerceiro = bBuscaFornecedoreServicoTerceiro;
    pesquisa.bPbBuscaPossivelConjugeDependente = bPbBuscaPossivelConjugeDependente;
    pesquisa.exec();
    if (cdsPvConCliente->Active() && !cdsPvConCliente->IsEmpty()) {
        ChkExibeVeic->setEnabled(true);
        btnOk->setEnabled(true);
    } else {
        ExibeMensagem(kNadaEncontrado, mtWarning, {mbOK});
        btnOk->setEnabled(false);
    }
}

void TfrmBuscaUmCliente::ObterDadosDataSet(const TDataPacket& Dados) {
    cdsPvConCliente->SetData(Dados);
}

// Returns the dialog to its state before any search. It leaves NomeSelecionado, sPbTelefone and
// the other public values alone; showEvent and btnIncluiClienteClick still read them after calling
// it.
void TfrmBuscaUmCliente::BtnLimparClick() {
    cdsPvConVeiculo->Close();
    cdsPvConCliente->Close();
    EdtNomeCli->clear();
    edtCelularCli->clear();
    EdtPlacaVei->clear();
    edtDN->clear();
    EdtNomeCli->setFocus();
    ChkExibeVeic->setChecked(false);
    ChkExibeVeic->setEnabled(false);
    btnOk->setEnabled(false);
    GrdVeiculos->hide();
}

// Loads the vehicles of the current customer row, so cdsPvConCliente must be open. The data set
// returned by dmLogica is deleted here once its data has been taken.
void TfrmBuscaUmCliente::CarregaVeiculos() {
    TParametrosRetornaVeiculo filtros;
    filtros.FCliente = cdsPvConCliente->FieldByName(QStringLiteral("CLIENTE")).AsString();
    const TResultadoRetornaVeiculo resultado = dmLogica->RetornaVeiculo(filtros);
    cdsPvConVeiculo->SetData(resultado.cdsConVeiculo->Data());
    delete resultado.cdsConVeiculo;
}

void TfrmBuscaUmCliente::ChkExibeVeicClick() {
    // With no customer to look up, the check mark is taken back and nothing is queried.
    if (!cdsPvConCliente->Active() || cdsPvConCliente->IsEmpty()) {
        ChkExibeVeic->setChecked(false);
        return;
    }
    if (ChkExibeVeic->isChecked()) {
        CarregaVeiculos();
        GrdVeiculos->show();
    } else {
        GrdVeiculos->hide();
    }
}

// Zero and empty texts mean that no customer was chosen; used on each path here that closes with
// Rejected.
void TfrmBuscaUmCliente::LimpaSelecao() {
    CodigoSelecionado = 0;
    NomeSelecionado.clear();
    sPbTelefone.clear();
    sPbDDD_Telefone.clear();
    sPbCelular.clear();
    sPbDDD_Celular.clear();
    sPbFax.clear();
    sPbDDD_Fax.clear();
}

void TfrmBuscaUmCliente::btnOkClick() {
    // Nothing chosen, or a customer who asked to be forgotten: no customer is handed back.
    if (!cdsPvConCliente->Active() || cdsPvConCliente->IsEmpty()) {
        LimpaSelecao();
        done(QDialog::Rejected);
        return;
    }
    const qint64 cliente = cdsPvConCliente->FieldByName(QStringLiteral("CLIENTE")).AsLargeInt();
    // The check is made only for callers that set Consulta_LGPD, and before any field is filled,
    // so a blocked customer's data does not reach them.
    if (Consulta_LGPD && TdmBuscaUmClienteFrm::ClienteBloqueadoLGPD(cliente)) {
        ExibeMensagem(QStringLiteral("Cliente Bloqueado conforme Função 832 (LGPD)."), mtWarning, {mbOK});
        LimpaSelecao();
        done(QDialog::Rejected);
        return;
    }
    // The code is read as 64 bits for the check above but handed back as an int, so it has to fit
    // in 32 bits.
    CodigoSelecionado = static_cast<int>(cliente);
    NomeSelecionado = cdsPvConCliente->FieldByName(QStringLiteral("NOME")).AsString();
    sPbTelefone = cdsPvConCliente->FieldByName(QStringLiteral("TELEFONE")).AsString();
    sPbDDD_Telefone = cdsPvConCliente->FieldByName(QStringLiteral("DDD_TELEFONE")).AsString();
    sPbCelular = cdsPvConCliente->FieldByName(QStringLiteral("CELULAR")).AsString();
    sPbDDD_Celular = cdsPvConCliente->FieldByName(QStringLiteral("DDD_CELULAR")).AsString();
    sPbFax = cdsPvConCliente->FieldByName(QStringLiteral("FAX")).AsString();
    sPbDDD_Fax = cdsPvConCliente->FieldByName(QStringLiteral("DDD_FAX")).AsString();
    done(QDialog::Accepted);
}

void TfrmBuscaUmCliente::btnCancelarClick() {
    LimpaSelecao();
    done(QDialog::Rejected);
}
