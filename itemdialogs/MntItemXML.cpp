/*
 * Pairs each item code read from a supplier's XML with an item of the company's stock, on top of
 * the base maintenance window. The constructor lays the record's fields over the base's controls,
 * hides the navigator buttons that do not fit a list held in memory, and swaps the base's state
 * handler for one that compares tax codes on each data change. BitBtn1Click passes the item picked
 * in the search window to SubstituiPor, which copies its codes and description into the current
 * row. The list must be bound to dtsCadastro and open, otherwise comparison and substitution do
 * nothing.
 */
#include "itemdialogs/MntItemXML.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>

#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/edits/DBEdit.h"
#include "controls/forms/LegendaCaixa.h"
#include "controls/grids/ColunasPorCampo.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "itemdialogs/SelUmItem.h"
#include "platform/data/DataSource.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/DialogService.h"

namespace {

// Read-only and out of the tab order, since dtsCadastroDataChange writes the text; empty means
// there is nothing to report for the pair.
QLineEdit* Mensagem(QWidget* pai) {
    auto* edit = new QLineEdit(pai);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setStyleSheet(QStringLiteral("color: red;"));
    return edit;
}

}  // namespace

// The third argument picks the base constructor that builds the controls without running
// FormCreate, so this class calls its own at the end. That one is empty: the bound list is not
// closed and reopened, and LstNomeCol stays null, which makes OrdenaPor use the designed titles.
TfrmMntItemXML::TfrmMntItemXML(QWidget* owner, bool web) : TfrmMntPadrao(owner, web, true) {
    setObjectName(QStringLiteral("frmMntItemXML"));
    setWindowTitle(QStringLiteral("Manutenção de Itens XML"));
    resize(870, 431);
    // ORDEM is hidden but stays first: FormShow sorts from the last column to the first, so the
    // list opens in ORDEM order when that is a data field.
    const QList<TColunaCadastro> colunas{
        {QStringLiteral("ORDEM"), QStringLiteral("Ordem"), 64, false},
        {QStringLiteral("ITEM_ESTOQUE_XML"), QStringLiteral("Código XML"), 90, true},
        {QStringLiteral("DES_ITEM_ESTOQUE_XML"), QStringLiteral("Des. Cód. XML"), 110, true},
        {QStringLiteral("ITEM_ESTOQUE"), QStringLiteral("Código Substituto"), 90, true},
        {QStringLiteral("DES_ITEM_ESTOQUE"), QStringLiteral("Des. Cód. Substituto"), 110, true}};
    DefineColunas(colunas);
    // The list shows its columns whole beside the record, its scroll bar and frame included.
    int lista = 2 * grdCadastro->frameWidth() + grdCadastro->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (const TColunaCadastro& coluna : colunas) {
        lista += coluna.Visivel ? LarguraDaColuna(*grdCadastro, coluna.Titulo, coluna.Largura) : 0;
    }
    splCentral->setSizes({lista, width() - lista});

    auto* grade = new QGridLayout;
    // Sixteen rows in the window's 431: a label sits close over its edit.
    grade->setVerticalSpacing(2);
    static_cast<QBoxLayout*>(pnlCentral->layout())->insertLayout(0, grade);
    const auto campo = [this](const char* nome, bool habilitado, bool somenteLeitura) {
        auto* edit = new TDBEdit(pnlCentral);
        edit->SetDataSource(dtsCadastro);
        edit->SetDataField(QString::fromLatin1(nome));
        edit->setEnabled(habilitado);
        edit->SetReadOnly(somenteLeitura);
        return edit;
    };
    int linha = 0;
    const auto rotulo = [&](const char* texto) {
        grade->addWidget(new QLabel(QString::fromUtf8(texto), pnlCentral), linha++, 0, 1, 3);
    };
    rotulo("Código XML");
    edtChave->SetDataField(QStringLiteral("ITEM_ESTOQUE_XML"));
    edtChave->setEnabled(false);
    edtChave->Maiusculas = true;
    edtChave->setMaxLength(40);
    grade->addWidget(edtChave, linha++, 0, 1, 3);
    rotulo("Descrição Código XML");
    DBEdit6 = campo("DES_ITEM_ESTOQUE_XML", true, true);
    grade->addWidget(DBEdit6, linha++, 0, 1, 3);
    rotulo("Código Substituto");
    DBEdit2 = campo("ITEM_ESTOQUE", false, false);
    BitBtn1 = new QPushButton(QStringLiteral("Procurar"), pnlCentral);
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    grade->addWidget(DBEdit2, linha, 0, 1, 2);
    grade->addWidget(BitBtn1, linha++, 2);
    rotulo("Descrição Código Substituto");
    DBEdit7 = campo("DES_ITEM_ESTOQUE", true, true);
    grade->addWidget(DBEdit7, linha++, 0, 1, 3);
    // Takes two grid rows: captions on the first, then the XML value, the registered value and the
    // message side by side. The new controls come back through the reference parameters, which
    // sets the members.
    const auto comparacao = [&](const char* xml, const char* cadastro, TDBEdit*& a, const char* campoA,
                                TDBEdit*& b, const char* campoB, QLineEdit*& mensagem) {
        grade->addWidget(new QLabel(QString::fromUtf8(xml), pnlCentral), linha, 0);
        grade->addWidget(new QLabel(QString::fromUtf8(cadastro), pnlCentral), linha++, 1);
        a = campo(campoA, false, false);
        b = campo(campoB, false, false);
        mensagem = Mensagem(pnlCentral);
        grade->addWidget(a, linha, 0);
        grade->addWidget(b, linha, 1);
        grade->addWidget(mensagem, linha++, 2);
    };
    comparacao("CEST XML", "CEST Cadastro", DBEdit1, "CEST_XML", DBEdit3, "CEST_CAD", edtmsgcest);
    comparacao("NCM XML", "NCM Cadastro", DBEdit4, "NCM_XML", DBEdit5, "NCM_CAD", edtmsgncm);
    comparacao("EXTIPI XML", "EXTIPI Cadastro", dbedtEXTIPI_XML, "EXTIPI_XML", dbedtEXTIPI_Cad, "EXTIPI_CAD",
               edtMsgEXTIPI);
    dbchkSUBSTITUIR_ITEM_CADASTRADO = new TDBCheckBox(pnlCentral);
    // The caption is wider than the record panel: it wraps beside its box.
    auto* legenda =
        new TLegendaCaixa(QStringLiteral("Para esse fornecedor sempre substituir o item, independente "
                                         "se o Código XML já estiver cadastrado no estoque."),
                          *dbchkSUBSTITUIR_ITEM_CADASTRADO);
    dbchkSUBSTITUIR_ITEM_CADASTRADO->SetDataSource(dtsCadastro);
    dbchkSUBSTITUIR_ITEM_CADASTRADO->SetDataField(QStringLiteral("SUBSTITUIR_ITEM_CADASTRADO"));
    dbchkSUBSTITUIR_ITEM_CADASTRADO->ValueChecked = QStringLiteral("S");
    dbchkSUBSTITUIR_ITEM_CADASTRADO->ValueUnchecked = QStringLiteral("N");
    auto* substituir = new QHBoxLayout;
    substituir->addWidget(dbchkSUBSTITUIR_ITEM_CADASTRADO, 0, Qt::AlignTop);
    substituir->addWidget(legenda, 1);
    grade->addLayout(substituir, linha++, 0, 1, 3);

    // The list is the mapping step's in-memory set: it has no provider to read again, and its
    // key is not typed here, so neither a new row nor a refresh can be made from this window.
    for (auto botao : {TDBNavigator::nbDelete, TDBNavigator::nbInsert, TDBNavigator::nbRefresh}) {
        navCadastro->Botao(botao)->hide();
    }
    // Without the base's handler the status bar does not announce ALTERANDO or INSERINDO in this
    // window.
    dtsCadastro->OnStateChange = nullptr;
    dtsCadastro->SetOnDataChange([this](TDataSource&, TField*) { dtsCadastroDataChange(); });
    FormCreate();
}

// The handler captures this and uses members of this class, so it must go before the base
// destructor, where the models still detach from dtsCadastro.
TfrmMntItemXML::~TfrmMntItemXML() {
    dtsCadastro->SetOnDataChange(nullptr);
}

// The empty FormClose leaves the action at caHide, so closing ends exec without deleting the
// window.
int TfrmMntItemXML::Executa() {
    if (Dialogs().Mode() == TDialogMode::Headless) {
        return mrCancel;
    }
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// Every message follows the current row.
void TfrmMntItemXML::dtsCadastroDataChange() {
    TDataSet* lista = dtsCadastro->DataSet();
    if (!lista || !lista->Active()) {
        return;
    }
    // Codes are compared as numbers, so leading zeros do not count: 0100100 and 100100 agree.
    const auto inteiro = [lista](const char* nome) {
        return lista->FieldByName(QString::fromLatin1(nome)).AsInteger();
    };
    edtmsgcest->setText(inteiro("CEST_XML") != inteiro("CEST_CAD") ? QStringLiteral("Divergências do CEST")
                                                                   : QString());
    edtmsgncm->setText(inteiro("NCM_XML") != inteiro("NCM_CAD") ? QStringLiteral("Divergências do NCM")
                                                                : QString());
    // Only an XML value of 1 can raise this message: 1 against 0 diverges, while 0 against 1 stays
    // blank.
    edtMsgEXTIPI->setText(inteiro("EXTIPI_XML") == 1 && inteiro("EXTIPI_XML") != inteiro("EXTIPI_CAD")
                              ? QStringLiteral("Divergências do EXTIPI")
                              : QString());
}

void TfrmMntItemXML::BitBtn1Click() {
    TfrmSelUmItem busca(this);
    busca.btnIncluirItem->show();
    if (busca.Executa() != mrOk) {
        return;
    }
    SubstituiPor(busca.ItemEstoqueSelecionado);
}

bool TfrmMntItemXML::SubstituiPor(int itemEstoque) {
    TDataSet* lista = dtsCadastro->DataSet();
    if (!lista || !lista->Active()) {
        return false;
    }
    TParams chave;
    chave.CreateParam(ftUnknown, QStringLiteral("EMPRESA")).Value = Aplicacao->Empresa;
    chave.CreateParam(ftUnknown, QStringLiteral("ITEM")).Value = itemEstoque;
    // The column order matters below: Value(2) is POSICAO_FISCAL, which feeds NCM_CAD, Value(3)
    // the CEST and Value(4) the EX tariff code.
    auto item = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            "select ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, POSICAO_FISCAL, CEST, CODIGO_EXTARIFARIO from "
            "PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
        &chave);
    // Editing starts before the item is known to exist, which is why a failed search leaves the
    // row in edit. Nothing is posted here; the user still has to save the row.
    if (lista->State() != dsEdit && lista->State() != dsInsert) {
        lista->Edit();
    }
    if (!item->Next()) {
        return false;
    }
    const auto atribui = [lista](const char* campo, const QVariant& valor) {
        lista->FieldByName(QString::fromLatin1(campo)).SetValue(valor);
    };
    // Turns the stored text into a number: " 0100100" gives 100100, while null, empty or
    // punctuated text such as 8708.99.90 gives 0.
    const auto inteiro = [](const QVariant& valor) { return valor.toString().trimmed().toLongLong(); };
    // The row receives the public code, not the internal number passed in as itemEstoque.
    atribui("ITEM_ESTOQUE", item->Value(0));
    atribui("DES_ITEM_ESTOQUE", item->Value(1));
    atribui("CEST_CAD", inteiro(item->Value(3)));
    atribui("NCM_CAD", inteiro(item->Value(2)));
    atribui("EXTIPI_CAD", inteiro(item->Value(4)));
    return true;
}
