/*
 * A modal-style search dialog for customers, which gathers filter values from its controls and
 * leaves the query itself to a data module it owns. The constructor builds the controls, creates
 * that module and fills the lookup combos from the datasets it returns. A search copies the state
 * of the controls into one parameter structure, passes it to the module with the dataset bound to
 * dtsConCliente, and then shows the returned error or hands the returned data to the
 * OnObterDadosDataSet callback. The module's result also decides whether the dialog closes as
 * accepted. Small click handlers keep dependent controls enabled or disabled in step with the
 * person type and the check boxes.
 */
#include "modules/customers/PesqCliente.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/DatePicker.h"
#include "controls/edits/EditNumero.h"
#include "core/messages/QORUtilsMensagens.h"
#include "modules/customers/uCamposClientes.h"
#include "modules/customers/udmPesqClienteFrm.h"
#include "platform/datetime/DateTime.h"

namespace {

QLabel* Rotulo(QWidget* pai, const QString& texto) {
    return new QLabel(texto, pai);
}

// The mask is held in a member of TEditNumero, so it is set after construction. The parent widget
// owns the returned edit.
TEditNumero* Numero(QWidget* pai, const char* nome, const QString& mascara) {
    auto* edicao = new TEditNumero(pai);
    edicao->setObjectName(QString::fromLatin1(nome));
    edicao->MascaraEdicao = mascara;
    return edicao;
}

TDBComboBoxQOR* Lookup(QWidget* pai, const char* nome) {
    auto* combo = new TDBComboBoxQOR(pai);
    combo->setObjectName(QString::fromLatin1(nome));
    return combo;
}

// Gives a combo a white background when active and the palette's button colour otherwise, so an
// unavailable lookup looks like part of the form. QPalette::setColor without a colour group
// changes the active, inactive and disabled groups alike, so the colour also shows while the combo
// is disabled.
void PintaCombo(QWidget* combo, bool ativo) {
    QPalette paleta = combo->palette();
    paleta.setColor(QPalette::Base, ativo ? QColor(Qt::white) : paleta.color(QPalette::Button));
    combo->setPalette(paleta);
}

}  // namespace

// The order matters: the controls must exist before the lookups are loaded, and the module must
// have answered BuscaOnCreate before its datasets are used. Widgets and module get a parent inside
// this dialog, so Qt deletes them with it.
TfrmPesqCliente::TfrmPesqCliente(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPesqCliente"));
    setWindowTitle(QStringLiteral("Pesquisa Clientes"));
    dtsConCliente = new TDataSource(this);

    auto* layout = new QVBoxLayout(this);
    auto* cabecalho = Rotulo(this, QStringLiteral(" Pesquisa no Cadastro de Clientes"));
    cabecalho->setObjectName(QStringLiteral("lblCabecalho"));
    layout->addWidget(cabecalho);
    // The grid has four columns, label and field twice per row. Rows that need the full width,
    // such as the radio groups and the balance range, span all four, and a row added in the middle
    // means renumbering those after it.
    auto* grade = new QGridLayout;
    layout->addLayout(grade);

    // The position of a caption is its meaning: RgpPessoaClick tests for index 2, the third
    // caption, and the search receives the bare index. Reordering or inserting captions changes
    // both.
    RgpPessoa = new TRadioGroup(QStringLiteral("Pessoa"),
                                {QStringLiteral("&Todas"), QStringLiteral("&Física"),
                                 QStringLiteral("&Jurídica"), QStringLiteral("&Outras")},
                                3, this);
    RgpPessoa->setObjectName(QStringLiteral("RgpPessoa"));
    grade->addWidget(RgpPessoa, 0, 0, 1, 4);

    // A CNPJ has 14 digits and a CPF 11, so one field serves both.
    EdtCGCCPF = EdicaoDigitos(this, "EdtCGCCPF", 14);
    edtrg = Numero(this, "edtrg", QStringLiteral("###############"));
    // The length matches the 15 places of the mask, so the two have to change together.
    edtrg->setMaxLength(15);
    edtrg->DecimalPlaces = 0;
    grade->addWidget(Rotulo(this, QStringLiteral("CNPJ / CPF")), 1, 0);
    grade->addWidget(EdtCGCCPF, 1, 1);
    grade->addWidget(Rotulo(this, QStringLiteral("Identidade (RG)")), 1, 2);
    grade->addWidget(edtrg, 1, 3);

    EdtNome = EdicaoTexto(this, "EdtNome", 70);
    grade->addWidget(Rotulo(this, QStringLiteral("Nome")), 2, 0);
    grade->addWidget(EdtNome, 2, 1, 1, 3);
    EdtCidade = EdicaoTexto(this, "EdtCidade", 50);
    EdtUf = EdicaoTexto(this, "EdtUf", 2);
    grade->addWidget(Rotulo(this, QStringLiteral("Cidade")), 3, 0);
    grade->addWidget(EdtCidade, 3, 1);
    grade->addWidget(Rotulo(this, QStringLiteral("UF")), 3, 2);
    grade->addWidget(EdtUf, 3, 3);
    edtEndereco = EdicaoTexto(this, "edtEndereco", 60);
    grade->addWidget(Rotulo(this, QStringLiteral("Endereço")), 4, 0);
    grade->addWidget(edtEndereco, 4, 1, 1, 3);

    EdtCep = EdicaoDigitos(this, "EdtCep", 8);
    EdtDDD = EdicaoDigitos(this, "EdtDDD", 3);
    EdtTelefone = EdicaoDigitos(this, "EdtTelefone", 10);
    edtDDDCelular = EdicaoDigitos(this, "edtDDDCelular", 3);
    edtCelular = EdicaoDigitos(this, "edtCelular", 10);
    // The postal code and the two phone numbers share a single grid cell through their own row
    // layout, which keeps their widths independent of the columns above.
    auto* numeros = new QHBoxLayout;
    numeros->addWidget(Rotulo(this, QStringLiteral("CEP")));
    numeros->addWidget(EdtCep);
    numeros->addWidget(Rotulo(this, QStringLiteral("DDD")));
    numeros->addWidget(EdtDDD);
    numeros->addWidget(Rotulo(this, QStringLiteral("Telefone")));
    numeros->addWidget(EdtTelefone);
    numeros->addWidget(Rotulo(this, QStringLiteral("DDD")));
    numeros->addWidget(edtDDDCelular);
    numeros->addWidget(Rotulo(this, QStringLiteral("Celular")));
    numeros->addWidget(edtCelular);
    grade->addLayout(numeros, 5, 0, 1, 4);

    ChkNascimento = new QCheckBox(QStringLiteral("Nascimento entre "), this);
    ChkNascimento->setObjectName(QStringLiteral("ChkNascimento"));
    grpNascimento = new QGroupBox(this);
    grpNascimento->setObjectName(QStringLiteral("grpNascimento"));
    DtpIni = new TDatePicker(grpNascimento);
    DtpIni->setObjectName(QStringLiteral("DtpIni"));
    DtpFim = new TDatePicker(grpNascimento);
    DtpFim->setObjectName(QStringLiteral("DtpFim"));
    auto* datas = new QHBoxLayout(grpNascimento);
    datas->addWidget(DtpIni);
    datas->addWidget(Rotulo(grpNascimento, QStringLiteral("e")));
    datas->addWidget(DtpFim);
    // Starts disabled to match the unticked check box. Disabling a group box also disables the
    // widgets in it, so both dates follow from this one call.
    grpNascimento->setEnabled(false);
    grade->addWidget(ChkNascimento, 6, 0);
    grade->addWidget(grpNascimento, 6, 1, 1, 3);

    // As with the person type, the search is given only the index of the chosen caption, so the
    // order here is part of what the module receives.
    RgpClassifica =
        new TRadioGroup(QStringLiteral("Classificação"),
                        {QStringLiteral("&Todos"), QStringLiteral("&Cliente"), QStringLiteral("&Fornecedor"),
                         QStringLiteral("&Revenda"), QStringLiteral("&Ambos")},
                        3, this);
    RgpClassifica->setObjectName(QStringLiteral("RgpClassifica"));
    grade->addWidget(RgpClassifica, 7, 0, 1, 4);

    chkCategoriaCli = new QCheckBox(QStringLiteral("Categoria"), this);
    chkCategoriaCli->setObjectName(QStringLiteral("chkCategoriaCli"));
    grpCategoriaCli = new QGroupBox(this);
    grpCategoriaCli->setObjectName(QStringLiteral("grpCategoriaCli"));
    DBCbxCategoria = Lookup(grpCategoriaCli, "DBCbxCategoria");
    (new QHBoxLayout(grpCategoriaCli))->addWidget(DBCbxCategoria);
    grpCategoriaCli->setEnabled(false);
    PintaCombo(DBCbxCategoria, false);
    grade->addWidget(chkCategoriaCli, 8, 0);
    grade->addWidget(grpCategoriaCli, 8, 1, 1, 3);

    auto* ramos = new QGroupBox(QStringLiteral("Ramo de Atividade 1 e 2"), this);
    ramos->setObjectName(QStringLiteral("grpRamoAtividade"));
    DBRAMO1 = Lookup(ramos, "DBRAMO1");
    DBRAMO2 = Lookup(ramos, "DBRAMO2");
    auto* linhaRamos = new QHBoxLayout(ramos);
    linhaRamos->addWidget(DBRAMO1);
    linhaRamos->addWidget(DBRAMO2);
    // The activity lookups are available only for person index 2, and RgpPessoaClick is what turns
    // them on.
    DBRAMO1->setEnabled(false);
    DBRAMO2->setEnabled(false);
    grade->addWidget(ramos, 9, 0, 1, 4);

    auto* saldo = new QGroupBox(QStringLiteral("Saldo de Crédito"), this);
    saldo->setObjectName(QStringLiteral("grpSaldo"));
    EdtValorBusca = Numero(saldo, "EdtValorBusca", QStringLiteral("###,###,##0.00"));
    EdtValorBusca2 = Numero(saldo, "EdtValorBusca2", QStringLiteral("###,###,##0.00"));
    auto* linhaSaldo = new QHBoxLayout(saldo);
    linhaSaldo->addWidget(EdtValorBusca);
    linhaSaldo->addWidget(Rotulo(saldo, QStringLiteral("à")));
    linhaSaldo->addWidget(EdtValorBusca2);
    grade->addWidget(saldo, 10, 0, 1, 4);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    BtnPesquisar = new QPushButton(QStringLiteral("Executar"), this);
    BtnPesquisar->setObjectName(QStringLiteral("BtnPesquisar"));
    BtnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    BtnLimpar->setObjectName(QStringLiteral("BtnLimpar"));
    BtnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    for (QPushButton* botao : {BtnPesquisar, BtnLimpar, BtnFechar}) {
        // A push button in a QDialog is auto-default unless told otherwise and could then be
        // triggered by Enter. Turning it off leaves Enter in the edits to eventFilter.
        botao->setAutoDefault(false);
        botoes->addWidget(botao);
    }
    layout->addLayout(botoes);

    DtpIni->SetDate(Date());
    DtpFim->SetDate(Date());
    Ultimo_Contato.clear();
    dmLogica = new TdmPesqClienteFrm(this);
    // The global pointer is shared by every instance of this dialog, so the one built last holds
    // it. The dialog itself works through dmLogica.
    dmPesqClienteFrm = dmLogica;
    const TResultadoBuscaOnCreate criacao = dmLogica->BuscaOnCreate();
    cdsPvCategoriaCli = criacao.cdsCategoriaCli;
    cdsPvRamoAtividade = criacao.cdsRamoAtividade;
    // The loader is given references, so BuscaOnCreate has to return both datasets non-null. The
    // two activity combos are filled from the same dataset.
    CarregaLookup(*DBCbxCategoria, *cdsPvCategoriaCli, QStringLiteral("CATEGORIA"),
                  QStringLiteral("DES_CATEGORIA_CLIENTE"));
    CarregaLookup(*DBRAMO1, *cdsPvRamoAtividade, QStringLiteral("RAMO_ATIVIDADE"),
                  QStringLiteral("DES_RAMO_ATIVIDADE"));
    CarregaLookup(*DBRAMO2, *cdsPvRamoAtividade, QStringLiteral("RAMO_ATIVIDADE"),
                  QStringLiteral("DES_RAMO_ATIVIDADE"));
    bPbBuscaPossivelConjugeDependente = false;

    // The search is recursive, so edits inside the group boxes are included. It finds only what
    // exists at this moment: an edit created after this loop would miss the Enter and Escape
    // handling.
    for (QLineEdit* edicao : findChildren<QLineEdit*>()) {
        edicao->installEventFilter(this);
    }
    connect(BtnPesquisar, &QPushButton::clicked, this, &TfrmPesqCliente::BtnPesquisarClick);
    connect(BtnLimpar, &QPushButton::clicked, this, &TfrmPesqCliente::BtnLimparClick);
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(RgpPessoa, &TRadioGroup::Clicado, this, &TfrmPesqCliente::RgpPessoaClick);
    // The clicked signal comes from the user or click(), not from setChecked(). Code that ticks a
    // box itself must also update the matching group.
    connect(ChkNascimento, &QCheckBox::clicked, this, &TfrmPesqCliente::ChkNascimentoClick);
    connect(chkCategoriaCli, &QCheckBox::clicked, this, &TfrmPesqCliente::chkCategoriaCliClick);
}

TfrmPesqCliente::~TfrmPesqCliente() {
    // Clears the global only while it still refers to this dialog's module. If a second dialog was
    // built meanwhile, its pointer stays. The module is a child object, deleted after this body
    // has run, so the comparison is made while it still exists.
    if (dmPesqClienteFrm == dmLogica) {
        dmPesqClienteFrm = nullptr;
    }
}

void TfrmPesqCliente::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Resets the filters on the first show only, when the focus set by BtnLimparClick can take
    // effect. Hiding and showing the dialog again keeps what was typed, while values put into the
    // cleared fields before the first show are lost.
    if (!mostrado_) {
        mostrado_ = true;
        BtnLimparClick();
    }
}

// Makes Enter run the search and Escape cancel from within an edit. Returning true consumes the
// key, so neither the edit nor the dialog's own key handling acts on it a second time.
bool TfrmPesqCliente::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched) != nullptr) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // Going through click() respects the button's state: a disabled button ignores it.
            BtnPesquisar->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPesqCliente::BtnLimparClick() {
    RgpPessoa->SetItemIndex(0);
    // The casts give the list a single element type, which a braced list in a range-for needs for
    // its deduction.
    for (QLineEdit* edicao :
         {EdtCGCCPF, static_cast<QLineEdit*>(edtrg), EdtNome, EdtCidade, EdtUf, EdtCep, EdtDDD, EdtTelefone,
          edtDDDCelular, edtCelular, static_cast<QLineEdit*>(EdtValorBusca),
          static_cast<QLineEdit*>(EdtValorBusca2)}) {
        edicao->clear();
    }
    DtpIni->SetDate(Date());
    DtpFim->SetDate(Date());
    RgpClassifica->SetItemIndex(0);
    DBRAMO1->SetValue(QStringLiteral("0"));
    DBRAMO2->SetValue(QStringLiteral("0"));
    EdtCGCCPF->setFocus();
}

void TfrmPesqCliente::RgpPessoaClick() {
    // Both lookups are switched off first, so only the branch for index 2 has to switch them on.
    DBRAMO1->setEnabled(false);
    DBRAMO2->setEnabled(false);
    const int pessoa = RgpPessoa->ItemIndex();
    if (pessoa == 0) {
        return;
    }
    if (pessoa == 2) {
        ChkNascimento->setEnabled(false);
        grpNascimento->setEnabled(false);
        DBRAMO1->setEnabled(true);
        DBRAMO2->setEnabled(true);
    } else {
        ChkNascimento->setEnabled(true);
        // Index 2 disables the group whatever the check box says, but the tick itself survives.
        // Going from 2 to 1 with the box ticked therefore enables the dates again, and with it
        // unticked they stay disabled.
        grpNascimento->setEnabled(ChkNascimento->isChecked());
    }
}

void TfrmPesqCliente::ChkNascimentoClick() {
    grpNascimento->setEnabled(ChkNascimento->isChecked());
}

void TfrmPesqCliente::chkCategoriaCliClick() {
    grpCategoriaCli->setEnabled(chkCategoriaCli->isChecked());
    PintaCombo(DBCbxCategoria, chkCategoriaCli->isChecked());
}

// Runs the search in three steps: check the balance range, copy the controls into the parameters,
// then act on the module's result.
void TfrmPesqCliente::BtnPesquisarClick() {
    // The bounds are compared only when both are filled in. A range of 500 to 100 is refused, 100
    // to 100 passes, and a single bound goes to the search unchecked.
    if (!EdtValorBusca->text().isEmpty() && !EdtValorBusca2->text().isEmpty() &&
        EdtValorBusca->ValorFloat() > EdtValorBusca2->ValorFloat()) {
        ExibeMensagem(QStringLiteral("Intervalo de Saldos de Crédito Inválidos!"), mtWarning, {mbOK});
        EdtValorBusca->setFocus();
        return;
    }
    // Qt keeps override cursors on a stack, so this call needs exactly one matching restore. The
    // range check returns before it, leaving nothing to undo.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TParametrosBtnPesquisarClick p;
    p.FEdtCGCCPFText = EdtCGCCPF->text();
    p.FEdtNomeText = EdtNome->text();
    p.FedtEnderecoText = edtEndereco->text();
    p.FEdtCidadeText = EdtCidade->text();
    p.FEdtUfText = EdtUf->text();
    p.FEdtCepText = EdtCep->text();
    p.FEdtDDDText = EdtDDD->text();
    p.FEdtTelefoneText = EdtTelefone->text();
    p.FEdtDDDCelularText = edtDDDCelular->text();
    p.FEdtCelularText = edtCelular->text();
    p.FDBCbxCategoriaText = DBCbxCategoria->currentText();
    p.FEdtRGText = edtrg->Text();
    p.FDBramo1Text = DBRAMO1->currentText();
    p.FDBramo2Text = DBRAMO2->currentText();
    p.FUltimo_Contato = Ultimo_Contato;
    p.FEdtValorBuscaText = EdtValorBusca->text();
    p.FEdtValorBusca2Text = EdtValorBusca2->text();
    p.FRgpPessoaItemIndex = RgpPessoa->ItemIndex();
    // Lookups are passed both as the displayed text and as the key, since the module receives
    // plain values and has no access to the combos through this structure.
    p.FDBCbxCategoriaKeyValue = ChaveLookup(*DBCbxCategoria);
    p.FRgpClassificaItemIndex = RgpClassifica->ItemIndex();
    p.FDBramo1KeyValue = ChaveLookup(*DBRAMO1);
    p.FDBramo2KeyValue = ChaveLookup(*DBRAMO2);
    p.FchkCategoriaCliChecked = chkCategoriaCli->isChecked();
    p.FEdtRGEnabled = edtrg->isEnabled();
    // Enabled and checked travel separately because disabling the box does not untick it. With
    // person index 2 a ticked box arrives as checked but not enabled.
    p.FChkNascimentoEnabled = ChkNascimento->isEnabled();
    p.FChkNascimentoChecked = ChkNascimento->isChecked();
    p.FBuscaPossivelConjugeDependente = bPbBuscaPossivelConjugeDependente;
    p.FBuscaFornecedoreServicoTerceiro = bBuscaFornecedoreServicoTerceiro;
    p.FDtpIniDate = DtpIni->Date();
    p.FDtpFimDate = DtpFim->Date();

    // The cast gives null when no dataset is bound or when the bound one is not a TClientDataSet,
    // so the module must accept a null target.
    auto* destino = qobject_cast<TClientDataSet*>(dtsConCliente->DataSet());
    const TResultadoBtnPesquisarClick resultado = dmLogica->BuscaBtnPesquisarClick(p, destino);
    // Restored before any message appears, so the user does not answer it under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!resultado.MensagemErro.isEmpty()) {
        ExibeMensagem(resultado.MensagemErro, mtWarning, {mbOK});
    } else {
        // The callback is optional and runs only when the result carries a dataset.
        if (resultado.cdsConCliente != nullptr && OnObterDadosDataSet) {
            OnObterDadosDataSet(resultado.cdsConCliente->Data());
        }
        // The source is read again because the callback may have bound another dataset to it. This
        // also covers a dataset that is not a TClientDataSet, for which destino is null.
        if (TDataSet* linhas = dtsConCliente->DataSet()) {
            linhas->SetIndexFieldNames(QStringLiteral("NOME"));
        }
    }
    // Tested after both branches, so a result can show its message and still close the dialog.
    // Closing here yields Accepted, whereas the close button and Escape yield Rejected.
    if (resultado.Fechar) {
        accept();
    }
}
