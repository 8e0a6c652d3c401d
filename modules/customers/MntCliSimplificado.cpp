/*
 * Builds and runs a dialog that registers a customer with a short set of fields, or links a
 * telephone to an existing customer. The widgets are made in code, and the data access and final
 * decisions sit in the module dmLogica: each handler gathers widget values, calls one method of
 * that module and writes the result back. The constructor builds both tabs first and then applies
 * the settings from RetornaOnCreate; the first show event loads the lookup lists through FormShow.
 * Leaving the postal code or the CPF/CNPJ field starts a lookup that fills other fields. The
 * person kind, the lookup datasets and the id found by the document lookup are kept between
 * handlers, and btnOKClick sends them with the rest.
 */
#include "modules/customers/MntCliSimplificado.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/DatePicker.h"
#include "core/utils/QORUtilsDocumentos.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "modules/customers/BuscaCEP.h"
#include "modules/customers/BuscaUmCliente.h"
#include "modules/customers/IncluirCEP.h"
#include "modules/customers/uCamposClientes.h"
#include "modules/customers/udmMntCliSimplificadoFrm.h"
#include "platform/data/Field.h"

namespace {

// The parent owns the label, so callers can drop the returned pointer. A null nome leaves the
// object name empty; labels that are kept in members get a name.
QLabel* Rotulo(QWidget* pai, const QString& texto, const char* nome = nullptr) {
    auto* rotulo = new QLabel(texto, pai);
    if (nome != nullptr) {
        rotulo->setObjectName(QString::fromLatin1(nome));
    }
    return rotulo;
}

// Works on a copy of the label's palette and changes one role, so the background and the other
// colours stay as the style set them. QLabel draws its text with the WindowText role.
void Cor(QLabel* rotulo, Qt::GlobalColor cor) {
    QPalette paleta = rotulo->palette();
    paleta.setColor(QPalette::WindowText, cor);
    rotulo->setPalette(paleta);
}

// Read-only instead of disabled: the user can still select and copy the text, and setText from
// code still emits textChanged, on which edtCodCliente depends.
QLineEdit* SoLeitura(QWidget* pai, const char* nome) {
    auto* edicao = new QLineEdit(pai);
    edicao->setObjectName(QString::fromLatin1(nome));
    edicao->setReadOnly(true);
    return edicao;
}

// The combo starts empty. FormShow loads its rows and keys with CarregaLookup, so no key should be
// set on it before that load.
TDBComboBoxQOR* Lookup(QWidget* pai, const char* nome) {
    auto* combo = new TDBComboBoxQOR(pai);
    combo->setObjectName(QString::fromLatin1(nome));
    return combo;
}

// A QToolButton takes no part in a dialog's default-button handling, so these search buttons do
// not compete with btnOK for the Enter key.
QToolButton* BotaoBusca(QWidget* pai, const char* nome, const QString& dica) {
    auto* botao = new QToolButton(pai);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setText(QStringLiteral("..."));
    botao->setToolTip(dica);
    return botao;
}

// A date sent by the loyalty service: "yyyy-mm-dd", possibly followed by a time.
TDateTime DataDoServico(const QString& texto) {
    // Only the first ten characters are parsed, so "1980-05-07T00:00:00" is read as 1980-05-07.
    // Text that is empty, short or in another format gives an invalid QDate, and the function then
    // returns 0.
    const QDate data = QDate::fromString(texto.left(10), QStringLiteral("yyyy-MM-dd"));
    TDateTime valor = 0;
    if (!data.isValid() || !TryEncodeDate(data.year(), data.month(), data.day(), valor)) {
        return 0;
    }
    return valor;
}

}  // namespace

// The order matters: the module must exist before it is asked for settings, and the widgets must
// exist before those settings show, hide or resize them. The lookup lists are not loaded here but
// at the first show.
TfrmMntCliSimplificado::TfrmMntCliSimplificado(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmMntCliSimplificado"));
    setWindowTitle(QStringLiteral("Dados do Cliente"));
    // The dialog keeps its own pointer to the module and also publishes it in the global
    // dmMntCliSimplificadoFrm. The destructor takes the global back.
    dmLogica = new TdmMntCliSimplificadoFrm(this);
    dmMntCliSimplificadoFrm = dmLogica;
    Tipo = QStringLiteral("P");

    auto* layout = new QVBoxLayout(this);
    pgcCliente = new QTabWidget(this);
    pgcCliente->setObjectName(QStringLiteral("pgcCliente"));
    layout->addWidget(pgcCliente);
    // MontaIncluir must run first: the tabs get their index in the order they are added, and the
    // lines below address them as 0 and 1.
    MontaIncluir();
    MontaVincular();
    pgcCliente->setCurrentIndex(0);
    // The linking tab needs the number of a call in progress, which this program never has.
    pgcCliente->setTabVisible(1, false);
    pnlDadosAdicionais->hide();

    const TResultadoRetornaOnCreate criacao = dmLogica->RetornaOnCreate();
    // The settings are copied field by field into the form's own record, which the document lookup
    // and btnOKClick read later. When no configuration comes back, that record keeps its initial
    // values.
    if (criacao.ConfiguracaoPalvin) {
        const TPalvinConfiguracaoModel& origem = *criacao.ConfiguracaoPalvin;
        ConfiguracaoPalvin.Empresa = origem.Empresa;
        ConfiguracaoPalvin.Revenda = origem.Revenda;
        ConfiguracaoPalvin.TenantId = origem.TenantId;
        ConfiguracaoPalvin.Email = origem.Email;
        ConfiguracaoPalvin.Senha = origem.Senha;
        ConfiguracaoPalvin.ClientId = origem.ClientId;
        ConfiguracaoPalvin.DateLastSync = origem.DateLastSync;
        ConfiguracaoPalvin.DateLastPayload = origem.DateLastPayload;
        ConfiguracaoPalvin.StatusUltimoEnvio = origem.StatusUltimoEnvio;
        ConfiguracaoPalvin.UtilizaPalvin = origem.UtilizaPalvin;
        ConfiguracaoPalvin.Token = origem.Token;
    }
    pnlDadosAdicionais->setVisible(criacao.pnlDadosAdicionaisVisible);
    ObrigaCPF = criacao.ObrigaCPF;
    bObrigaCPFParametro = criacao.ObrigaCPF;
    btnBuscaClienteDataLake->setVisible(criacao.UsaConsultaCliDataLake);
    edt_ICMS_COMO_DESCONTO->setVisible(criacao.edt_ICMS_Como_DescontoVisible);
    // The address field has a minimum width of 361 pixels, or 313 when the country code of the
    // mobile number is shown. It is a minimum, so the layout may still make the field wider.
    edtEndereco->setMinimumWidth(361);
    if (criacao.UsaSMS) {
        labPaisCelular->show();
        edtPaisCelular->show();
        edtEndereco->setMinimumWidth(313);
        // A country code of 55 is shown as "55", while zero or a negative value leaves the field
        // empty. The cast to an integer makes the text plain digits.
        edtPaisCelular->setText(criacao.edtPaisCelularValue > 0
                                    ? QString::number(static_cast<qint64>(criacao.edtPaisCelularValue))
                                    : QString());
    }
    // Hidden widgets take no room in a layout, so the size is computed after the settings have
    // decided what is visible.
    adjustSize();
}

// Lays the fields out on a six-column grid, one row per group, with a nested horizontal layout
// where a row holds several small controls. Values that depend on settings or on the database are
// left for the constructor and FormShow.
void TfrmMntCliSimplificado::MontaIncluir() {
    tabIncluir = new QWidget;
    tabIncluir->setObjectName(QStringLiteral("tabIncluir"));
    // The tab widget takes ownership of the page, which is why the page is created without a
    // parent.
    pgcCliente->addTab(tabIncluir, QStringLiteral("Incluir Cliente"));
    auto* grade = new QGridLayout(tabIncluir);
    QWidget* t = tabIncluir;

    edtNome = EdicaoTexto(t, "edtNome", 70);
    grade->addWidget(Rotulo(t, QStringLiteral("Nome ")), 0, 0);
    grade->addWidget(edtNome, 0, 1, 1, 5);

    edtDDD = EdicaoDigitos(t, "edtDDD", 3);
    edtTelefone = EdicaoDigitos(t, "edtTelefone", 10);
    edtRamal = EdicaoDigitos(t, "edtRamal", 6);
    edtDDD_Celular = EdicaoDigitos(t, "edtDDD_Celular", 3);
    edtCelular = EdicaoDigitos(t, "edtCelular", 10);
    edtPaisCelular = EdicaoDigitos(t, "edtPaisCelular", 4);
    edtPaisCelular->setToolTip(QStringLiteral("Código do País do Celular."));
    LabTelefone = Rotulo(t, QStringLiteral("Telefone"), "LabTelefone");
    labPaisCelular = Rotulo(t, QStringLiteral("País Cel."), "labPaisCelular");
    auto* telefones = new QHBoxLayout;
    telefones->addWidget(edtDDD);
    telefones->addWidget(edtTelefone);
    telefones->addWidget(Rotulo(t, QStringLiteral("Ramal")));
    telefones->addWidget(edtRamal);
    telefones->addWidget(labPaisCelular);
    telefones->addWidget(edtPaisCelular);
    telefones->addWidget(Rotulo(t, QStringLiteral("Celular")));
    telefones->addWidget(edtDDD_Celular);
    telefones->addWidget(edtCelular);
    grade->addWidget(LabTelefone, 1, 0);
    grade->addLayout(telefones, 1, 1, 1, 5);
    // The country code and its label start hidden; the constructor shows them when RetornaOnCreate
    // reports UsaSMS.
    labPaisCelular->hide();
    edtPaisCelular->hide();

    edtCEP = EdicaoDigitos(t, "edtCEP", 9);
    btnProcura = BotaoBusca(t, "btnProcura", QStringLiteral("Pesquisa CEP"));
    cbxTipoVia = Lookup(t, "cbxTipoVia");
    grade->addWidget(Rotulo(t, QStringLiteral("CEP")), 2, 0);
    auto* cep = new QHBoxLayout;
    cep->addWidget(edtCEP);
    cep->addWidget(btnProcura);
    cep->addWidget(Rotulo(t, QStringLiteral("Tipo Via")));
    cep->addWidget(cbxTipoVia);
    grade->addLayout(cep, 2, 1, 1, 5);

    edtEndereco = EdicaoTexto(t, "edtEndereco", 60);
    edtComplemento = EdicaoTexto(t, "edtComplemento", 15);
    grade->addWidget(Rotulo(t, QStringLiteral("Endereço")), 3, 0);
    grade->addWidget(edtEndereco, 3, 1, 1, 3);
    grade->addWidget(Rotulo(t, QStringLiteral("Complemento")), 3, 4);
    grade->addWidget(edtComplemento, 3, 5);

    edtBairro = EdicaoTexto(t, "edtBairro", 30);
    edtCidade = EdicaoTexto(t, "edtCidade", 50);
    cbxUF = Lookup(t, "cbxUF");
    grade->addWidget(Rotulo(t, QStringLiteral("Bairro")), 4, 0);
    grade->addWidget(edtBairro, 4, 1);
    grade->addWidget(Rotulo(t, QStringLiteral("Cidade")), 4, 2);
    grade->addWidget(edtCidade, 4, 3);
    grade->addWidget(Rotulo(t, QStringLiteral("UF")), 4, 4);
    grade->addWidget(cbxUF, 4, 5);

    edtEmailCasa = EdicaoTexto(t, "edtEmailCasa", 50, TCaixa::Minusculas);
    edtEmailTrabalho = EdicaoTexto(t, "edtEmailTrabalho", 50, TCaixa::Minusculas);
    grade->addWidget(Rotulo(t, QStringLiteral("E-mail de Casa")), 5, 0);
    grade->addWidget(edtEmailCasa, 5, 1, 1, 2);
    grade->addWidget(Rotulo(t, QStringLiteral("E-mail do Trabalho")), 5, 3);
    grade->addWidget(edtEmailTrabalho, 5, 4, 1, 2);

    edtOrigemCadastro = EdicaoTexto(t, "edtOrigemCadastro", 50);
    // The text cannot be typed: it comes from the selection made in btnSelOrigemClick, and
    // btnOKClick sends it as it stands.
    edtOrigemCadastro->setReadOnly(true);
    btnSelOrigem = BotaoBusca(t, "btnSelOrigem", QStringLiteral("Selecionar Origem do Cadastro"));
    grade->addWidget(Rotulo(t, QStringLiteral("Origem do Cadastro")), 6, 0);
    auto* origem = new QHBoxLayout;
    origem->addWidget(edtOrigemCadastro);
    origem->addWidget(btnSelOrigem);
    grade->addLayout(origem, 6, 1, 1, 5);

    cbxCategoria = Lookup(t, "cbxCategoria");
    cbxSegmento = Lookup(t, "cbxSegmento");
    grade->addWidget(Rotulo(t, QStringLiteral("Categoria")), 7, 0);
    grade->addWidget(cbxCategoria, 7, 1, 1, 2);
    grade->addWidget(Rotulo(t, QStringLiteral("Segmento")), 7, 3);
    grade->addWidget(cbxSegmento, 7, 4, 1, 2);

    edtDataNascimento = new TDatePicker(t);
    edtDataNascimento->setObjectName(QStringLiteral("edtDataNascimento"));
    edtDataNascimento->Clear();
    edtEstadoCivil = new QComboBox(t);
    edtEstadoCivil->setObjectName(QStringLiteral("edtEstadoCivil"));
    // The position in this list is what btnOKClick sends, not the text: 0 is "Solteiro", 4 is
    // "Viúvo", 8 is "Outros". Inserting or reordering an item changes the meaning of the number
    // passed on.
    edtEstadoCivil->addItems({QStringLiteral("Solteiro"), QStringLiteral("Casado com comunhão de bens"),
                              QStringLiteral("Casado com comunhão parcial de bens"),
                              QStringLiteral("Casado com separação de bens"), QStringLiteral("Viúvo"),
                              QStringLiteral("Desquitado"), QStringLiteral("Divorciado"),
                              QStringLiteral("Separado"), QStringLiteral("Outros")});
    // Adding items to an empty combo selects the first one, so without this line a customer would
    // default to "Solteiro". An index of -1 says that nothing was chosen.
    edtEstadoCivil->setCurrentIndex(-1);
    labDataNascimento = Rotulo(t, QStringLiteral("Data Nascimento"), "labDataNascimento");
    labEstadoCivil = Rotulo(t, QStringLiteral("Estado Civil"), "labEstadoCivil");
    grade->addWidget(labDataNascimento, 8, 0);
    grade->addWidget(edtDataNascimento, 8, 1);
    grade->addWidget(labEstadoCivil, 8, 2);
    grade->addWidget(edtEstadoCivil, 8, 3, 1, 3);

    edt_ICMS_COMO_DESCONTO = new QCheckBox(QStringLiteral("Considerar ICMS como Desconto"), t);
    edt_ICMS_COMO_DESCONTO->setObjectName(QStringLiteral("edt_ICMS_COMO_DESCONTO"));
    grade->addWidget(edt_ICMS_COMO_DESCONTO, 9, 1, 1, 5);

    labCNPJCPF = Rotulo(t, QStringLiteral("CPF / CNPJ"), "labCNPJCPF");
    edtCNPJ = EdicaoTexto(t, "edtCNPJ", 14, TCaixa::Normal);
    edtCNPJ->setToolTip(QStringLiteral(
        "Preencha aqui o CPF oU CNPJ do novo cliente. O Tipo de Pessoa será ajustado de forma automática"));
    btnBuscaClienteDataLake = new QPushButton(QStringLiteral("..."), t);
    btnBuscaClienteDataLake->setObjectName(QStringLiteral("btnBuscaClienteDataLake"));
    btnBuscaClienteDataLake->setToolTip(QStringLiteral("Consulta on-line de cliente"));
    // Push buttons in a dialog react to Enter when they have the focus. Turning that off leaves
    // Enter to btnOK, so the key does not start an online query.
    btnBuscaClienteDataLake->setAutoDefault(false);
    labID = Rotulo(t, QStringLiteral("R.G. / I.E."), "labID");
    edtInscricaoEstadual = EdicaoTexto(t, "edtInscricaoEstadual", 20);
    grade->addWidget(labCNPJCPF, 10, 0);
    auto* documento = new QHBoxLayout;
    documento->addWidget(edtCNPJ);
    documento->addWidget(btnBuscaClienteDataLake);
    grade->addLayout(documento, 10, 1, 1, 2);
    grade->addWidget(labID, 10, 3);
    grade->addWidget(edtInscricaoEstadual, 10, 4, 1, 2);

    labProfissao = Rotulo(t, QStringLiteral("Atividade (Ramo/Profissão)"), "labProfissao");
    cbxRamoAtividade = Lookup(t, "cbxRamoAtividade");
    grade->addWidget(labProfissao, 11, 0);
    grade->addWidget(cbxRamoAtividade, 11, 1, 1, 5);

    radTipoPessoa = new QGroupBox(QStringLiteral("Tipo de Pessoa"), t);
    radTipoPessoa->setObjectName(QStringLiteral("radTipoPessoa"));
    rbtFisica = new QRadioButton(QStringLiteral("Física"), radTipoPessoa);
    rbtJuridica = new QRadioButton(QStringLiteral("Jurídica"), radTipoPessoa);
    auto* tipos = new QHBoxLayout(radTipoPessoa);
    tipos->addWidget(rbtFisica);
    tipos->addWidget(rbtJuridica);
    // The ids are the values that TipoPessoa returns and the module receives: 0 for an individual,
    // 1 for a company. With neither button checked the group reports -1.
    grpTipoPessoa = new QButtonGroup(this);
    grpTipoPessoa->addButton(rbtFisica, 0);
    grpTipoPessoa->addButton(rbtJuridica, 1);
    radTipoPessoa->setEnabled(false);  // the CPF/CNPJ decides it
    grade->addWidget(radTipoPessoa, 12, 0, 1, 3);

    // The fields below have this frame as parent, so hiding or showing it handles all of them at
    // once. FormShow also uses its visibility to decide whether to preselect the salesperson.
    pnlDadosAdicionais = new QFrame(t);
    pnlDadosAdicionais->setObjectName(QStringLiteral("pnlDadosAdicionais"));
    auto* adicionais = new QGridLayout(pnlDadosAdicionais);
    cbxRegiao = Lookup(pnlDadosAdicionais, "cbxRegiao");
    cbxVendedor = Lookup(pnlDadosAdicionais, "cbxVendedor");
    btnSelVendedor = BotaoBusca(pnlDadosAdicionais, "btnSelVendedor", QString());
    edtVendedor = EdicaoDigitos(pnlDadosAdicionais, "edtVendedor", 10);
    // Shows the salesperson number taken from the key chosen in cbxVendedor; the user picks in the
    // combo or through the search button instead of typing here.
    edtVendedor->setReadOnly(true);
    labCNH = Rotulo(pnlDadosAdicionais, QStringLiteral("CNH"), "labCNH");
    edtCNH = EdicaoDigitos(pnlDadosAdicionais, "edtCNH", 15);
    adicionais->addWidget(Rotulo(pnlDadosAdicionais, QStringLiteral("Região")), 0, 0);
    adicionais->addWidget(cbxRegiao, 0, 1, 1, 3);
    adicionais->addWidget(Rotulo(pnlDadosAdicionais, QStringLiteral("Vendedor ")), 1, 0);
    adicionais->addWidget(cbxVendedor, 1, 1);
    adicionais->addWidget(btnSelVendedor, 1, 2);
    adicionais->addWidget(edtVendedor, 1, 3);
    adicionais->addWidget(labCNH, 2, 0);
    adicionais->addWidget(edtCNH, 2, 1, 1, 3);
    grade->addWidget(pnlDadosAdicionais, 13, 0, 1, 6);

    btnOK = new QPushButton(QStringLiteral("OK"), t);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancelar"), t);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancel);
    grade->addLayout(botoes, 14, 0, 1, 6);

    // These two fields act when the focus leaves them, and edtCNPJ also restricts its keys. A
    // field added to this list needs its own branch in eventFilter, or nothing will happen for it.
    for (QLineEdit* edicao : {edtCEP, edtCNPJ}) {
        edicao->installEventFilter(this);
    }
    connect(btnOK, &QPushButton::clicked, this, &TfrmMntCliSimplificado::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnProcura, &QToolButton::clicked, this, &TfrmMntCliSimplificado::btnProcuraClick);
    connect(btnSelOrigem, &QToolButton::clicked, this, &TfrmMntCliSimplificado::btnSelOrigemClick);
    connect(btnSelVendedor, &QToolButton::clicked, this, &TfrmMntCliSimplificado::btnSelVendedorClick);
    // The activated signal is sent for a choice made by the user. Code that sets the combo itself
    // must refresh edtVendedor too, as btnSelVendedorClick and FormShow do.
    connect(cbxVendedor, &QComboBox::activated, this, &TfrmMntCliSimplificado::cbxVendedorClick);
    connect(btnBuscaClienteDataLake, &QPushButton::clicked, this,
            &TfrmMntCliSimplificado::btnBuscaClienteDataLakeClick);
    // idClicked reports clicks and not setChecked, so SetTipoPessoa does not reach the handler
    // through this connection. Code that changes the person kind calls radTipoPessoaClick
    // afterwards.
    connect(grpTipoPessoa, &QButtonGroup::idClicked, this, &TfrmMntCliSimplificado::radTipoPessoaClick);
}

// Builds the page that links a telephone to an existing customer: the customer on top, then one
// row per kind of telephone with a radio button, area code and number. The values are display only
// and come from the customer search.
void TfrmMntCliSimplificado::MontaVincular() {
    tabVincular = new QWidget;
    tabVincular->setObjectName(QStringLiteral("tabVincular"));
    pgcCliente->addTab(tabVincular, QStringLiteral("Vincular à Cliente"));
    QWidget* t = tabVincular;
    auto* grade = new QGridLayout(t);
    edtCodCliente = SoLeitura(t, "edtCodCliente");
    edtNomeClienteSel = SoLeitura(t, "edtNomeClienteSel");
    btnProcuraCliente = BotaoBusca(t, "btnProcuraCliente", QStringLiteral("Procura cliente"));
    grade->addWidget(Rotulo(t, QStringLiteral("Cliente")), 0, 0);
    grade->addWidget(edtCodCliente, 0, 1);
    grade->addWidget(edtNomeClienteSel, 0, 2, 1, 2);
    grade->addWidget(btnProcuraCliente, 0, 4);
    grade->addWidget(Rotulo(t, QStringLiteral("Selecione o telefone que deseja incluir/substituir:")), 1, 0,
                     1, 5);
    // Takes the member pointers by reference and fills them, so one call creates the three widgets
    // of a telephone row, stores them in the class and places them in grid row n.
    const auto linha = [&](int n, QRadioButton*& botao, const char* nomeBotao, const QString& texto,
                           QLineEdit*& ddd, const char* nomeDDD, QLineEdit*& numero, const char* nomeNumero) {
        botao = new QRadioButton(texto, t);
        botao->setObjectName(QString::fromLatin1(nomeBotao));
        // Radio buttons with the same parent exclude each other by default, and then one of them
        // stays checked. With that off, all rows can be unmarked, a second click on a marked row
        // clears it, and MarcaTelefone keeps the marks single.
        botao->setAutoExclusive(false);
        ddd = SoLeitura(t, nomeDDD);
        numero = SoLeitura(t, nomeNumero);
        grade->addWidget(botao, n, 0);
        grade->addWidget(ddd, n, 1);
        grade->addWidget(numero, n, 2);
    };
    linha(2, rbtTelefone, "rbtTelefone", QStringLiteral("Telefone"), edtIncDDDTelefone, "edtIncDDDTelefone",
          edtIncTelefone, "edtIncTelefone");
    linha(3, rbtCelular, "rbtCelular", QStringLiteral("Celular"), edtIncDDDCelular, "edtIncDDDCelular",
          edtIncCelular, "edtIncCelular");
    linha(4, rbtFax, "rbtFax", QStringLiteral("Fax"), edtIncDDDFax, "edtIncDDDFax", edtIncFax, "edtIncFax");
    // This row has no caption on its button because the wording depends on the customer:
    // edtCodClienteChange writes it into lblComercial, which stands below the number.
    linha(5, rbtComercial, "rbtComercial", QString(), edtIncDDDComercial, "edtIncDDDComercial",
          edtIncComercial, "edtIncComercial");
    lblDDDComercial = Rotulo(t, QStringLiteral("DDD"), "lblDDDComercial");
    lblComercial = Rotulo(t, QStringLiteral("Comercial"), "lblComercial");
    grade->addWidget(lblDDDComercial, 6, 1);
    grade->addWidget(lblComercial, 6, 2);
    BtnAtualizaCliente = new QPushButton(QStringLiteral("OK"), t);
    BtnAtualizaCliente->setObjectName(QStringLiteral("BtnAtualizaCliente"));
    BtnCancelaInclusao = new QPushButton(QStringLiteral("Cancelar"), t);
    BtnCancelaInclusao->setObjectName(QStringLiteral("BtnCancelaInclusao"));
    grade->addWidget(BtnAtualizaCliente, 7, 3);
    grade->addWidget(BtnCancelaInclusao, 7, 4);
    connect(btnProcuraCliente, &QToolButton::clicked, this, &TfrmMntCliSimplificado::btnProcuraClienteClick);
    // The field is read-only, so its changes come from setText in btnProcuraClienteClick.
    // textChanged covers that case, where textEdited would stay silent.
    connect(edtCodCliente, &QLineEdit::textChanged, this, &TfrmMntCliSimplificado::edtCodClienteChange);
    for (QRadioButton* botao : {rbtTelefone, rbtCelular, rbtFax, rbtComercial}) {
        // The button is captured by value because the loop variable is gone by the time of the
        // click. Passing this as context ends the connection together with the dialog.
        connect(botao, &QRadioButton::clicked, this, [this, botao] { MarcaTelefone(botao); });
    }
    connect(BtnAtualizaCliente, &QPushButton::clicked, this,
            &TfrmMntCliSimplificado::BtnAtualizaClienteClick);
    connect(BtnCancelaInclusao, &QPushButton::clicked, this, &QDialog::reject);
    // Runs the handler once with an empty customer code, which hides the row of the commercial
    // telephone. It must come last, since the handler touches the labels and fields created above.
    edtCodClienteChange();
}

// Another dialog of this class may have put its own module into the global since. The comparison
// clears the pointer only while it still refers to this dialog's module.
TfrmMntCliSimplificado::~TfrmMntCliSimplificado() {
    if (dmMntCliSimplificadoFrm == dmLogica) {
        dmMntCliSimplificadoFrm = nullptr;
    }
}

// Returns 0 for an individual, 1 for a company and -1 while no valid document has decided the
// kind.
int TfrmMntCliSimplificado::TipoPessoa() const {
    return grpTipoPessoa->checkedId();
}

// An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
// change; otherwise an index of -1 could not clear the choice. The dependent fields are not
// updated here: the caller runs radTipoPessoaClick next.
void TfrmMntCliSimplificado::SetTipoPessoa(int indice) {
    grpTipoPessoa->setExclusive(false);
    rbtFisica->setChecked(indice == 0);
    rbtJuridica->setChecked(indice == 1);
    grpTipoPessoa->setExclusive(true);
}

void TfrmMntCliSimplificado::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event also arrives when the dialog is hidden and shown again. Without the flag,
    // FormShow would reload the lists and put defaults over what the user has chosen.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

// Resets the state of the form, fetches the datasets in one call and then fills the combos from
// them. Each combo is loaded before a key is set on it, because a key can be matched only against
// rows that are there.
void TfrmMntCliSimplificado::FormShow() {
    VerificaTelefone = false;
    BPVCategoria = false;
    iPvIdPalvin = 0;
    iPVCategoria = 0;
    Cor(LabTelefone, Qt::darkBlue);
    const TResultadoRetornaOnShow exibicao = dmLogica->RetornaOnShow();
    // "S" makes the telephone required: the label turns from dark blue to black, and the flag goes
    // to the module with btnOKClick, which reports a missing number.
    if (exibicao.REQUISITAR_TELEFONE == QLatin1String("S")) {
        Cor(LabTelefone, Qt::black);
        VerificaTelefone = true;
    }
    BPVCategoria = exibicao.BPVCategoria;
    iPVCategoria = static_cast<int>(exibicao.iPVCategoria);

    // The datasets stay in members because later handlers read them again: radTipoPessoaClick
    // switches between two of them and btnOKClick looks up the salesperson row.
    cdsPvCategoriaCliente = exibicao.cdsPvCategoriaCliente;
    cdsPvTipoVia = exibicao.cdsPvTipoVia;
    cdsPvSegmento = exibicao.cdsPvSegmento;
    cdsPvEstado = exibicao.cdsPvEstado;
    cdsPvCEP = exibicao.cdsPvCEP;
    cdsPvRegiao = exibicao.cdsPvRegiao;
    cdsPvRamoAtividade = exibicao.cdsPvRamoAtividade;
    cdsPvProfissoes = exibicao.cdsPvProfissoes;
    cdsPvVendedor = exibicao.cdsPvVendedor;
    cdsPvCadastro = exibicao.cdsPvCadastro;

    // The last argument filters the rows. A category is kept when the column INATIVO_CONSULTAS is
    // absent, null or "N", and any other value drops it from the list.
    CarregaLookup(*cbxCategoria, *cdsPvCategoriaCliente, QStringLiteral("CATEGORIA"),
                  QStringLiteral("DES_CATEGORIA_CLIENTE"), [](TDataSet& linha) {
                      const TField* inativo = linha.FindField(QStringLiteral("INATIVO_CONSULTAS"));
                      return inativo == nullptr || inativo->IsNull() ||
                             inativo->AsString() == QLatin1String("N");
                  });
    // A default of -1 means that no category was given, so the first one that passed the filter is
    // used. If the filter left no rows, the value stays -1.
    if (iPVCategoria == -1 && !cbxCategoria->Values.isEmpty()) {
        iPVCategoria = cbxCategoria->Values.first().toInt();
    }
    cbxCategoria->SetValue(QString::number(iPVCategoria));
    CarregaLookup(*cbxTipoVia, *cdsPvTipoVia, QStringLiteral("TIPOVIA"), QStringLiteral("DES_TIPOVIA"));
    CarregaLookup(*cbxSegmento, *cdsPvSegmento, QStringLiteral("SEGMENTO"), QStringLiteral("DES_SEGMENTO"));
    // findText compares the whole text and respects case, so "Outros" would not match. When there
    // is no such segment, the selection stays as the load left it.
    const int outros = cbxSegmento->findText(QStringLiteral("OUTROS"));
    if (outros >= 0) {
        cbxSegmento->setCurrentIndex(outros);
    }
    // The same column serves as key and as text, which is why other handlers can set the state by
    // its code, such as "SP", and btnOKClick can send the displayed text.
    CarregaLookup(*cbxUF, *cdsPvEstado, QStringLiteral("UF"), QStringLiteral("UF"));
    CarregaLookup(*cbxRegiao, *cdsPvRegiao, QStringLiteral("REGIAO"), QStringLiteral("DES_REGIAO"));
    // The key CHAVE joins company, branch and salesperson with dots, since the salesperson number
    // alone would not tell the branches apart. The parts are read back in btnOKClick and
    // cbxVendedorClick.
    CarregaLookup(*cbxVendedor, *cdsPvVendedor, QStringLiteral("CHAVE"), QStringLiteral("NOME"));
    radTipoPessoaClick();  // the activity list of the person kind

    // isVisibleTo asks whether the panel itself was hidden, whatever the state of the dialog on
    // screen. For company 1, branch 2 and salesperson 35 the combo gets the key "1.2.35" and the
    // field beside it shows "35".
    if (pnlDadosAdicionais->isVisibleTo(this)) {
        cbxVendedor->SetValue(QStringLiteral("%1.%2.%3")
                                  .arg(Aplicacao->Empresa)
                                  .arg(Aplicacao->Revenda)
                                  .arg(Aplicacao->VendedorUsuario));
        edtVendedor->setText(QString::number(Aplicacao->VendedorUsuario));
    }
    // Black marks a required field.
    Cor(labCNPJCPF, ObrigaCPF ? Qt::black : Qt::darkBlue);
    Cor(labID, ObrigaCPF ? Qt::black : Qt::darkBlue);
    edtNome->setFocus();
}

// Watches edtCEP and edtCNPJ for two things: which keys may enter the document, and when the user
// leaves either field. Returning true swallows an event; the others go on to the field.
bool TfrmMntCliSimplificado::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtCNPJ && event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        const bool apaga = tecla->key() == Qt::Key_Backspace;
        const bool cola = tecla->matches(QKeySequence::Paste);
        // isDigit also accepts digits of other scripts, so the code point is limited to ASCII as
        // well. The document checks need plain 0 to 9.
        const bool digito =
            tecla->text().size() == 1 && tecla->text().at(0).isDigit() && tecla->text().at(0).unicode() < 128;
        const bool navega = tecla->text().isEmpty() && !apaga;  // arrows, Tab, Home ...
        // A letter or a punctuation key ends here and does not reach the field. Pasted text is let
        // through whole, so dots, slashes and hyphens can still get in; edtCNPJExit removes them
        // before it validates.
        if (!apaga && !cola && !digito && !navega) {
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Only a move to another control of the form counts as leaving the field.
        const Qt::FocusReason razao = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a context menu also takes the focus away.
        // Reacting to that would validate or look up a value that is still half typed.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            if (watched == edtCEP) {
                edtCEPExit();
            } else if (watched == edtCNPJ) {
                edtCNPJExit();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the checks that need no database, copies the form into one parameter record and lets the
// module validate and save. The dialog closes when the module says so; in the other cases it stays
// open with the typed data.
void TfrmMntCliSimplificado::btnOKClick() {
    if (ObrigaCPF && edtCNPJ->isEnabled() && edtCNPJ->text().isEmpty()) {
        ExibeMensagem(QStringLiteral("Cadastro de CPF é obrigatório."), mtWarning, {mbOK});
        return;
    }
    // When this brand flag is set, the telephone and e-mail rules are stricter. The problems are
    // collected into one text, so the user sees all of them in a single message instead of one per
    // attempt.
    if (bPbMarcaUsoNissan) {
        QString avisos;
        // The field is measured by the length of its text: nine characters pass, while
        // "1234567890" with ten is reported. The area code has its own field and does not count.
        if (edtTelefone->text().length() > 9) {
            avisos +=
                QStringLiteral("Número Telefone excedeu o limite de caracteres(Permitido 9 caracteres),");
        }
        if (edtCelular->text().length() > 9) {
            avisos +=
                QStringLiteral("Número Celular excedeu o limite de caracteres(Permitido 9 caracteres),");
        }
        // The second test runs for addresses that ValidaEmail accepted and catches text with more
        // than one "@", such as two addresses typed into the same field.
        const auto confere = [&avisos](const QString& email, const QString& nome) {
            if (!ValidaEmail(email)) {
                avisos += QStringLiteral("%1 em Formato Inválido,").arg(nome);
            } else if (email.count(QLatin1Char('@')) > 1) {
                avisos += QStringLiteral(" - %1 em Formato Inválido").arg(nome);
            }
        };
        confere(edtEmailCasa->text(), QStringLiteral("E-mail de Casa"));
        confere(edtEmailTrabalho->text(), QStringLiteral("E-mail do Trabalho"));
        if (!avisos.isEmpty()) {
            ExibeMensagem(QStringLiteral("Atenção:\r\nEssa empresa utiliza o Processo Nissan Dealer "
                                         "Integration.\r\nConferir os campos abaixo:\r\n") +
                              RetiraVirgulasExtremas(avisos),
                          mtWarning, {mbOK});
            return;
        }
    }

    TParametrosbtnOKClick p;
    p.FObrigaCPF = ObrigaCPF;
    p.FedtCNPJEnabled = edtCNPJ->isEnabled();
    p.FedtCNPJText = edtCNPJ->text();
    p.FedtCEPText = edtCEP->text();
    p.FedtCidadeText = edtCidade->text();
    p.FcbxUFText = cbxUF->currentText();
    p.FedtInscricaoEstadualText = edtInscricaoEstadual->text();
    p.FedtNometext = edtNome->text();
    p.FedtCelularText = edtCelular->text();
    p.FVerificaTelefone = VerificaTelefone;
    p.FedtTelefoneText = edtTelefone->text();
    p.FradTipoPessoaItemIndex = TipoPessoa();
    p.FBPVCategoria = BPVCategoria;
    p.FcbxCategoriaText = cbxCategoria->currentText();
    // The key is read when a category is displayed; with an empty combo the parameter keeps its
    // initial value and the empty text tells the module that nothing was chosen.
    if (!p.FcbxCategoriaText.isEmpty()) {
        p.FcbxCategoriaKeyValue = ChaveLookup(*cbxCategoria);
    }
    p.FcbxTipoViaText = cbxTipoVia->currentText();
    p.FedtDDDText = edtDDD->text();
    p.FedtDDD_CelularText = edtDDD_Celular->text();
    p.FedtEmailCasaText = edtEmailCasa->text();
    p.FedtEmailTrabalhoText = edtEmailTrabalho->text();
    p.FTipo = Tipo;
    p.FedtCNHText = edtCNH->text();
    // A negative key is sent as 0, as for the region and the segment below. The number belongs to
    // the activity table or to the profession table, depending on the person kind sent in the same
    // record.
    p.FcbxRamoAtividadeKeyValue = std::max(0, ChaveLookup(*cbxRamoAtividade));
    p.FedtRamalText = edtRamal->text();
    p.FedtPaisCelularText = edtPaisCelular->text();
    p.FedtEnderecoText = edtEndereco->text();
    p.FedtComplementoText = edtComplemento->text();
    p.FedtBairroText = edtBairro->text();
    p.FcbxRegiaoKeyValue = std::max(0, ChaveLookup(*cbxRegiao));
    p.FedtOrigemCadastroText = edtOrigemCadastro->text();
    p.FcbxSegmentoKeyValue = std::max(0, ChaveLookup(*cbxSegmento));
    // The combo holds a joined key, so the row is located in the dataset and its separate columns
    // are copied. This moves the dataset's current row. With no choice or no matching row, the
    // salesperson parameters keep their initial values.
    if (!cbxVendedor->Value().isEmpty() && cdsPvVendedor != nullptr &&
        cdsPvVendedor->Locate(QStringLiteral("CHAVE"), cbxVendedor->Value())) {
        p.FcdsVendedorEMPRESA = cdsPvVendedor->FieldByName(QStringLiteral("EMPRESA")).AsInteger();
        p.FcdsVendedorREVENDA = cdsPvVendedor->FieldByName(QStringLiteral("REVENDA")).AsInteger();
        p.FcdsVendedorVENDEDOR = cdsPvVendedor->FieldByName(QStringLiteral("VENDEDOR")).AsInteger();
        p.FcdsVendedorDEPARTAMENTO = cdsPvVendedor->FieldByName(QStringLiteral("DEPARTAMENTO")).AsInteger();
        // What is passed as the key is the plain salesperson number, not the dotted text held by
        // the combo.
        p.FcbxVendedorKeyValue = p.FcdsVendedorVENDEDOR;
    }
    p.FedtDataNascimentoDate = edtDataNascimento->Date();
    p.FedtEstadoCivilItemIndex = edtEstadoCivil->currentIndex();
    p.FbUtilizaNissanDI = bPbMarcaUsoNissan;
    // The id is above zero when the last document lookup found the customer in the external
    // service. It links the saved record to that entry, so edtCNPJExit resets it for each new
    // document.
    if (iPvIdPalvin > 0) {
        p.FIdPalvin = iPvIdPalvin;
    }
    p.FTenantId = ConfiguracaoPalvin.TenantId;
    p.FUtilizaPalvin = ConfiguracaoPalvin.UtilizaPalvin;
    p.FEmpresa = ConfiguracaoPalvin.Empresa;
    p.FRevenda = ConfiguracaoPalvin.Revenda;
    p.FbICMS_COMO_DESCONTO = edt_ICMS_COMO_DESCONTO->isChecked();

    const TResultadobtnOKClick resultado = dmLogica->btnOKClick(p);
    // "00000" is the one status that means success. Any other shows the module's message and
    // leaves the dialog open, with nothing copied back into the form.
    if (resultado.Status != QLatin1String("00000")) {
        ExibeMensagem(resultado.MensagemErro, mtWarning, {mbOK});
        return;
    }
    edtInscricaoEstadual->setText(resultado.edtInscricaoEstadualText);
    // The name and number are stored before accept ends the dialog, so they are already in place
    // when exec returns.
    Nome_Cliente = resultado.Nome_Cliente;
    Nr_Cliente = resultado.nr_cliente;
    // An empty type in the answer keeps the current one, which is "P" from the constructor unless
    // an earlier answer replaced it.
    if (!resultado.Tipo.isEmpty()) {
        Tipo = resultado.Tipo;
    }
    // A successful status alone does not close the dialog; the module must also ask for it.
    if (resultado.ModalResultOK) {
        accept();
    }
}

// Runs when the focus leaves the postal code and also at the end of btnProcuraClick. An empty
// field asks nothing and leaves the address as it is.
void TfrmMntCliSimplificado::edtCEPExit() {
    if (edtCEP->text().isEmpty()) {
        return;
    }
    // The code is looked up as a number, so leading zeros have no weight: "01310100" becomes
    // 1310100. Text that is not a number converts to 0.
    const TResultadoedtCEPExit resultado = dmLogica->edtCEPExit(edtCEP->text().toLongLong());
    cdsPvCEP = resultado.cdsCEP;
    if (cdsPvCEP != nullptr && !cdsPvCEP->IsEmpty()) {
        // A null column leaves the field as typed. This matters for codes that cover a whole city
        // and have no street or district: what the user wrote there survives the lookup.
        const auto copia = [this](const char* coluna, QLineEdit* edicao) {
            const TField& campo = cdsPvCEP->FieldByName(QString::fromLatin1(coluna));
            if (!campo.IsNull()) {
                edicao->setText(campo.AsString());
            }
        };
        copia("CIDADE", edtCidade);
        copia("LOGRADOURO", edtEndereco);
        copia("BAIRRO", edtBairro);
        const TField& tipoVia = cdsPvCEP->FieldByName(QStringLiteral("TIPOVIA"));
        if (!tipoVia.IsNull()) {
            cbxTipoVia->SetValue(tipoVia.AsString());
        }
        cbxUF->SetValue(cdsPvCEP->FieldByName(QStringLiteral("UF")).AsString());
    } else if (ExibeMensagem(QStringLiteral("CEP não encontrado, deseja cadastrá-lo?"), mtConfirmation,
                             {mbYes, mbNo}) != mrYes) {
        // Refusing to register the unknown code empties the field, so a code that is not in the
        // register does not stay on the form.
        edtCEP->clear();
    } else if (resultado.PermissaoMenu58050) {
        // The typed code is handed to the registration dialog so that the user need not repeat it.
        // The outcome of exec is not examined, and the address fields here stay as they were.
        TfrmIncluirCEP inclusao(this);
        inclusao.sPbCEP = edtCEP->text();
        inclusao.exec();
    } else {
        ExibeMensagem(QStringLiteral("Sem permissão de acesso ao menu. \r\nMenu: [%1]")
                          .arg(QStringLiteral("58050 - Faturamento > Cadastros > CEP")),
                      mtInformation, {mbOK});
        edtCEP->clear();
    }
    edtCEP->setFocus();
}

void TfrmMntCliSimplificado::btnProcuraClick() {
    TfrmBuscaCEP busca(this);
    if (busca.exec() == QDialog::Accepted) {
        // The search returns a number, so it is padded to eight digits: 1310100 is written as
        // "01310100".
        edtCEP->setText(QStringLiteral("%1").arg(busca.CEP, 8, 10, QLatin1Char('0')));
        edtCidade->setText(busca.Cidade);
        edtBairro->setText(busca.Bairro);
        edtEndereco->setText(busca.Logradouro);
    }
    // The lookup adds what the search does not copy, the street type and the state. It also runs
    // after a cancelled search, using the code already in the field.
    edtCEPExit();
}

// Decides the person kind from the typed document, then lets the module check it again and search
// for the customer. For an individual found in the external service the form is filled in. Each
// failed check shows a message and returns the focus to the field.
void TfrmMntCliSimplificado::edtCNPJExit() {
    // The id belongs to the document looked up before. Clearing it first keeps a new or invalid
    // document from being saved with the id of another person.
    iPvIdPalvin = 0;
    const QString texto = edtCNPJ->text();
    QString digitos = texto;
    // Removes spaces, dots, slashes and hyphens, so "12.345.678/0001-95" becomes "12345678000195".
    // The hyphen stands last in the brackets so that it is not read as a range.
    digitos.remove(QRegularExpression(QStringLiteral("[ ./-]")));
    // The kinds are tried in order, CPF first and then CNPJ, and the first check that accepts the
    // digits sets the kind. An empty field falls through to the last branch, which clears the kind
    // without a message.
    if (!texto.isEmpty() && ValidaCPF(digitos, false)) {
        SetTipoPessoa(0);
    } else if (!texto.isEmpty() && ValidaCNPJ(digitos)) {
        SetTipoPessoa(1);
    } else if (!texto.isEmpty()) {
        ExibeMensagem(
            ObrigaCPF
                ? QStringLiteral("O CPF / CNPJ informado \"%1\", é incorreto. Por favor informe um número "
                                 "válido.")
                      .arg(texto)
                : QStringLiteral("O CPF / CNPJ informado \"%1\", é incorreto. Por favor informe um número "
                                 "válido ou deixe o campo em branco.")
                      .arg(texto),
            mtWarning, {mbOK});
        // The kind is cleared and the dependent fields are refreshed before returning, so they do
        // not keep the state of the previous document. The module is not called for a number that
        // failed both checks.
        SetTipoPessoa(-1);
        radTipoPessoaClick();
        edtCNPJ->setFocus();
        return;
    } else {
        SetTipoPessoa(-1);
    }
    // Setting the kind from code does not trigger the click handler, so the activity list and the
    // fields for individuals are brought up to date here.
    radTipoPessoaClick();

    // The module gets the text as typed, not the stripped digits. The call is made for an empty
    // document too, but the branches below then leave the form alone.
    TParametrosedtCNPJExit p;
    p.FedtCNPJText = texto;
    p.FradTipoPessoaItemIndex = TipoPessoa();
    p.FTenantId = ConfiguracaoPalvin.TenantId;
    p.FUtilizaPalvin = ConfiguracaoPalvin.UtilizaPalvin;
    p.FEmpresa = ConfiguracaoPalvin.Empresa;
    p.FRevenda = ConfiguracaoPalvin.Revenda;
    const TResultadoedtCNPJExit resultado = dmLogica->edtCNPJExit(p);

    if (TipoPessoa() == 0 && !texto.isEmpty()) {
        if (!resultado.CPFValido) {
            ExibeMensagem(QStringLiteral("CPF informado não é válido."), mtWarning, {mbOK});
            edtCNPJ->setFocus();
            return;
        }
        // The module's version of the number replaces the typed one, which puts it in the form in
        // which it is sent on save.
        edtCNPJ->setText(resultado.edtCNPJText);
        // Present when the external service knows this CPF. Its name, second document and address
        // overwrite the form, while e-mail addresses go only into fields that are still empty.
        if (resultado.ClientePalvin) {
            const TClientePalvinResult& cliente = *resultado.ClientePalvin;
            if (!cliente.DataNascimento.isEmpty()) {
                edtDataNascimento->SetDate(DataDoServico(cliente.DataNascimento));
            }
            edtNome->setText(cliente.Nome);
            edtInscricaoEstadual->setText(cliente.Documento2);
            iPvIdPalvin = cliente.Id;
            // Only the first address is used. Writing the postal code by setText does not start
            // edtCEPExit, which waits for the focus to leave that field, so the address shown is
            // the one from the service.
            if (!cliente.Enderecos.empty()) {
                const auto& endereco = cliente.Enderecos.front();
                edtCEP->setText(endereco.Cep);
                edtBairro->setText(endereco.Bairro);
                edtCidade->setText(endereco.Cidade);
                cbxUF->SetValue(endereco.Uf);
                edtComplemento->setText(endereco.Complemento);
                edtEndereco->setText(endereco.Logradouro);
            }
            // Type 1 fills the telephone and type 2 the mobile number; other types are skipped. If
            // the service sends several of one type, the last one stays.
            for (const auto& telefone : cliente.Telefones) {
                if (telefone.TipoTelefone == 1) {
                    edtDDD->setText(telefone.Ddd);
                    edtTelefone->setText(telefone.Telefone);
                } else if (telefone.TipoTelefone == 2) {
                    edtDDD_Celular->setText(telefone.Ddd);
                    edtCelular->setText(telefone.Telefone);
                }
            }
            // Entries of type 1 are taken as e-mail addresses. With both fields empty, the first
            // goes to the home address, the second to the work address, and a third is dropped. An
            // address typed earlier is kept.
            for (const auto& rede : cliente.Redes) {
                if (rede.TipoRede != 1) {
                    continue;
                }
                if (edtEmailCasa->text().isEmpty()) {
                    edtEmailCasa->setText(rede.Endereco);
                } else if (edtEmailTrabalho->text().isEmpty()) {
                    edtEmailTrabalho->setText(rede.Endereco);
                }
            }
        }
    } else if (TipoPessoa() == 1 && !texto.isEmpty() && !resultado.CGCValido) {
        // For a company only the verdict is used: the typed CNPJ is left as it is, and no customer
        // data is filled in.
        ExibeMensagem(QStringLiteral("CNPJ informado não é válido."), mtWarning, {mbOK});
        edtCNPJ->setFocus();
    }
}

// One combo serves two tables: business activities for a company, professions otherwise. An
// undecided kind of -1 counts as an individual, which is why FormShow can call this before a
// document is typed.
void TfrmMntCliSimplificado::radTipoPessoaClick() {
    const bool juridica = TipoPessoa() == 1;
    if (juridica) {
        CarregaLookup(*cbxRamoAtividade, *cdsPvRamoAtividade, QStringLiteral("RAMO_ATIVIDADE"),
                      QStringLiteral("DES_RAMO_ATIVIDADE"));
    } else if (cdsPvProfissoes != nullptr) {
        CarregaLookup(*cbxRamoAtividade, *cdsPvProfissoes, QStringLiteral("PROFISSAO"),
                      QStringLiteral("DES_PROFISSAO"));
    }
    // The licence, birth date and marital status apply to individuals. They are disabled and not
    // cleared, so they are still filled in if the kind changes back. The list needs its explicit
    // type because the widgets are of different classes.
    for (QWidget* controle : std::initializer_list<QWidget*>{
             labCNH, edtCNH, labDataNascimento, edtDataNascimento, labEstadoCivil, edtEstadoCivil}) {
        controle->setEnabled(!juridica);
    }
}

void TfrmMntCliSimplificado::btnSelOrigemClick() {
    // The current text is passed along with the request. When Execute is false, the field keeps
    // that text.
    const TResultadobtnSelOrigemClick resultado = dmLogica->btnSelOrigemClick(edtOrigemCadastro->text());
    if (resultado.Execute) {
        edtOrigemCadastro->setText(resultado.Selecionados);
    }
}

void TfrmMntCliSimplificado::btnSelVendedorClick() {
    const TResultadobtnSelVendedorClick resultado = dmLogica->btnSelVendedorClick(edtVendedor->text());
    if (resultado.Execute) {
        // The selection is applied as a combo key, so it has to be in the dotted form of CHAVE.
        // Setting it from code does not emit activated, hence the direct call that refreshes the
        // number beside it.
        cbxVendedor->SetValue(resultado.Selecionados);
        cbxVendedorClick();
    }
}

void TfrmMntCliSimplificado::cbxVendedorClick() {
    // Takes the third part of the key: "1.2.35" gives "35", the same number that FormShow displays
    // for the current user.
    edtVendedor->setText(ExtraiToken(cbxVendedor->Value(), 3, QLatin1Char('.')));
}

// Queries a customer by the document in the field and writes the answer over the form, including
// the home e-mail even if one was typed. When Execute is false, nothing is changed.
void TfrmMntCliSimplificado::btnBuscaClienteDataLakeClick() {
    const TResultadobtnBuscaClienteDataLakeClick resultado =
        dmLogica->btnBuscaClienteDataLakeClick(edtCNPJ->text());
    if (!resultado.Execute) {
        return;
    }
    edtNome->setText(resultado.Nome);
    edtTelefone->setText(resultado.Telefone);
    edtCEP->setText(resultado.Cep);
    // The street and the house number arrive apart but share one field here, so "Rua A" and "10"
    // become "Rua A 10".
    edtEndereco->setText(resultado.Endereco + QLatin1Char(' ') + resultado.Numero);
    edtComplemento->setText(resultado.Complemento);
    edtBairro->setText(resultado.Bairro);
    edtCidade->setText(resultado.Cidade);
    cbxUF->SetValue(resultado.Estado);
    edtEmailCasa->setText(resultado.Email);
}

void TfrmMntCliSimplificado::btnProcuraClienteClick() {
    // The form of the previous search is deleted at the next one and not right after exec, because
    // its public fields are read below. A fresh form also starts without the earlier selection.
    delete frmBuscaUmCliente;
    frmBuscaUmCliente = new TfrmBuscaUmCliente(this);
    if (frmBuscaUmCliente->exec() == QDialog::Accepted) {
        // Writing the code runs edtCodClienteChange at once, so the commercial telephone is loaded
        // before the name and the other numbers are filled in. Choosing the same customer again
        // does not emit the signal.
        edtCodCliente->setText(QString::number(frmBuscaUmCliente->CodigoSelecionado));
        edtNomeClienteSel->setText(frmBuscaUmCliente->NomeSelecionado);
        edtIncDDDTelefone->setText(frmBuscaUmCliente->sPbDDD_Telefone);
        edtIncTelefone->setText(frmBuscaUmCliente->sPbTelefone);
        edtIncDDDCelular->setText(frmBuscaUmCliente->sPbDDD_Celular);
        edtIncCelular->setText(frmBuscaUmCliente->sPbCelular);
        edtIncDDDFax->setText(frmBuscaUmCliente->sPbDDD_Fax);
        edtIncFax->setText(frmBuscaUmCliente->sPbFax);
    }
}

// Loads the commercial telephone of the chosen customer and shows its row when there is one. The
// person kind is cleared first, so an empty code or a customer without such a row does not keep
// the value of the one before.
void TfrmMntCliSimplificado::edtCodClienteChange() {
    sPvFisJur.clear();
    bool comercial = false;
    if (!edtCodCliente->text().isEmpty()) {
        const TResultadoedtCodClienteChange resultado = dmLogica->edtCodClienteChange(edtCodCliente->text());
        if (resultado.cdsDigitro != nullptr && !resultado.cdsDigitro->IsEmpty()) {
            comercial = true;
            // Removes a mark made for the previous customer, so the new number is not picked for
            // update until the user chooses it.
            rbtComercial->setChecked(false);
            edtIncComercial->setText(
                resultado.cdsDigitro->FieldByName(QStringLiteral("TELEFONE")).AsString());
            edtIncDDDComercial->setText(resultado.cdsDigitro->FieldByName(QStringLiteral("DDD")).AsString());
            sPvFisJur = resultado.cdsDigitro->FieldByName(QStringLiteral("FISJUR")).AsString();
            // "F" captions the number "Comercial" and any other kind "Locador". The same kind is
            // sent by BtnAtualizaClienteClick along with the marks.
            lblComercial->setText(sPvFisJur == QLatin1String("F") ? QStringLiteral("Comercial")
                                                                  : QStringLiteral("Locador"));
        }
    }
    // The labels, fields and button of this row appear and vanish together, so no empty row is
    // offered for a customer without that telephone.
    for (QWidget* controle : std::initializer_list<QWidget*>{lblDDDComercial, lblComercial, edtIncComercial,
                                                             edtIncDDDComercial, rbtComercial}) {
        controle->setVisible(comercial);
    }
}

// Takes the place of Qt's own exclusivity, which MontaVincular turns off: it unmarks the other
// rows and leaves the clicked button in the state the click gave it. The commercial button is
// skipped while its row is hidden.
void TfrmMntCliSimplificado::MarcaTelefone(QRadioButton* marcado) {
    for (QRadioButton* botao : {rbtTelefone, rbtCelular, rbtFax, rbtComercial}) {
        if (botao != marcado && (botao != rbtComercial || !rbtComercial->isHidden())) {
            botao->setChecked(false);
        }
    }
}

// Needs a customer and a marked telephone before it calls the module. The marks are sent as
// separate flags, and on an error the dialog stays open with the selection intact.
void TfrmMntCliSimplificado::BtnAtualizaClienteClick() {
    const bool algum = rbtTelefone->isChecked() || rbtCelular->isChecked() || rbtFax->isChecked() ||
                       rbtComercial->isChecked();
    if (!algum || edtCodCliente->text().isEmpty()) {
        ExibeMensagem(QStringLiteral("Selecione um cliente e o tipo de telefone para atualização."),
                      mtWarning, {mbOK});
        return;
    }
    TParametrosBtnAtualizaClienteClick p;
    p.FedtCodClienteText = edtCodCliente->text();
    p.FrbtTelefoneChecked = rbtTelefone->isChecked();
    p.FrbtCelularChecked = rbtCelular->isChecked();
    p.FrbtFaxChecked = rbtFax->isChecked();
    p.FrbtComercialChecked = rbtComercial->isChecked();
    p.FsPvFisJur = sPvFisJur;
    const TResultadoBtnAtualizaClienteClick resultado = dmLogica->BtnAtualizaClienteClick(p);
    if (resultado.Status != QLatin1String("00000")) {
        ExibeMensagem(resultado.MensagemErro, mtWarning, {mbOK});
        return;
    }
    // The customer goes into the shared application context before accept, so it is there when
    // exec returns. A code that is not a number would be stored as 0.
    Aplicacao->Codigo_do_Cliente = resultado.FCodigo_do_Cliente.toInt();
    accept();
}
