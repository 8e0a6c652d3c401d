/*
 * Builds and runs the modal form that completes and saves one stock item held in
 * dmPeca->cdsItemEstoque. The edits and combos are bound to that dataset through dtsCadastro, so
 * what the user types, what the NCM lookup returns and what the code computes all meet in the same
 * record. The constructor opens the datasets and fills the lists, Executa shows the form, and
 * btnOkClick completes the record before GravaItem posts it, applies it and makes sure its
 * relation row exists. Because the constructor closes and reopens the item dataset, the record to
 * fill has to be started after construction and before Executa. The group list in dmPeca is
 * filtered by brand while the form lives and released in the destructor.
 */
#include "itemdialogs/IncluiItemModal.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/edits/DBEdit.h"
#include "controls/edits/DBEditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/forms/LarguraEmCaracteres.h"
#include "controls/search/uSelRegistro.h"
#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/DataSource.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

// Field names are plain Latin-1 literals converted here once. The const overload below lets
// AplicaValoresNCM and the checks read from a dataset they must not change.
TField& Campo(TDataSet& ds, const char* nome) {
    return ds.FieldByName(QString::fromLatin1(nome));
}

const TField& Campo(const TDataSet& ds, const char* nome) {
    return ds.FieldByName(QString::fromLatin1(nome));
}

// Insert counts as editing: in both states field values may be set, whereas in dsBrowse a write
// needs Edit() first.
bool Editando(const TDataSet& ds) {
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

// The query must already declare an "Empresa" parameter. Closing first matters, because a new
// parameter value takes effect only when the statement runs again on Open.
void AbreComEmpresa(TClientDataSet& lista, const QVariant& empresa) {
    lista.Close();
    lista.Params.ParamByName(QStringLiteral("Empresa")).Value = empresa;
    lista.Open();
}

}  // namespace

// Copies the tax values of an NCM row into the item, which must already be in edit or insert
// state. The imported branch reads the _IMP columns, the national one the _NAC columns. PIS and
// COFINS bases are replaced only when CODIGO_EXTARIFARIO is 0; with any other code the item keeps
// the bases it has.
void AplicaValoresNCM(TDataSet& item, const TDataSet& ncm, bool importada) {
    const qint64 exTarifario = Campo(item, "CODIGO_EXTARIFARIO").AsInteger();
    const auto copia = [&](const char* destino, const char* origem) {
        Campo(item, destino).SetValue(Campo(ncm, origem).Value());
    };
    if (importada) {
        if (exTarifario == 0) {
            copia("BASE_PIS", "BASE_PIS_IMP");
            copia("BASE_COFINS", "BASE_COFINS_IMP");
        }
        copia("PCT_PIS_IMPORTA", "ALIQ_PIS_IMP");
        copia("PCT_COFINS_IMPORTA", "ALIQ_COFINS_IMP");
        copia("IMPOSTO_IMPORTACAO", "IMPOSTO_IMPORTACAO");
        // The imported item takes the NCM's own IPI flag, while the national branch sets the same
        // field to "N".
        copia("IPI_VENDA", "CALCULA_IPI");
        copia("ALIQ_MAJORACAO_COFINS", "ALIQ_MAJORACAO_COFINS");
        copia("ALIQUOTA_IPI", "ALIQ_IPI_IMP");
    } else {
        // Starts from the general national rate and replaces it only if one of the three exception
        // slots carries the item's code. With code 2 and CODIGO_EXTARIFARIO_2 = 2, the rate
        // becomes PCT_IPI_EXTARIFARIO_2; with a code found in no slot, ALIQ_IPI_NAC stands.
        QVariant aliquota = Campo(ncm, "ALIQ_IPI_NAC").Value();
        if (exTarifario > 0) {
            for (const auto& [codigo, percentual] :
                 {std::pair{"CODIGO_EXTARIFARIO_1", "PCT_IPI_EXTARIFARIO_1"},
                  std::pair{"CODIGO_EXTARIFARIO_2", "PCT_IPI_EXTARIFARIO_2"},
                  std::pair{"CODIGO_EXTARIFARIO_3", "PCT_IPI_EXTARIFARIO_3"}}) {
                // An unused slot is skipped, and the first slot that matches ends the search, so
                // slot 1 wins over slot 3 if both hold the same code.
                if (!Campo(ncm, codigo).IsNull() && Campo(ncm, codigo).AsInteger() == exTarifario) {
                    aliquota = Campo(ncm, percentual).Value();
                    break;
                }
            }
        }
        // Zeroed explicitly so that an item first filled as imported and then switched to national
        // does not keep its import taxes.
        for (const char* nome :
             {"PCT_PIS_IMPORTA", "PCT_COFINS_IMPORTA", "IMPOSTO_IMPORTACAO", "ALIQ_MAJORACAO_COFINS"}) {
            Campo(item, nome).SetAsFloat(0);
        }
        Campo(item, "IPI_VENDA").SetAsString(QStringLiteral("N"));
        if (exTarifario == 0) {
            copia("BASE_PIS", "BASE_PIS_NAC");
            copia("BASE_COFINS", "BASE_COFINS_NAC");
        }
        Campo(item, "ALIQUOTA_IPI").SetValue(aliquota);
    }
    // The one value that never overwrites: a CEST already on the item stays, and the NCM's is used
    // only to fill a gap.
    if (Campo(item, "CEST").IsNull() || Campo(item, "CEST").AsString().isEmpty()) {
        copia("CEST", "CEST");
    }
}

// Builds the widgets, then connects the data-change handler, then calls FormCreate. dmPeca must
// exist beforehand, since the handler and FormCreate both go through it.
TfrmIncluiItemModal::TfrmIncluiItemModal(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmIncluiItemModal"));
    setWindowTitle(QStringLiteral("Inclusão de Item Estoque"));
    // Created before the builder lambdas below run, because each bound control takes this data
    // source as soon as it is made.
    dtsCadastro = new TDataSource(this);

    auto* raiz = new QVBoxLayout(this);
    // The item's fields on the left, the NCM's beside them; each column as tall as it needs.
    auto* colunas = new QHBoxLayout;
    raiz->addLayout(colunas);
    auto* grade = new QGridLayout;
    auto* esquerda = new QVBoxLayout;
    esquerda->addLayout(grade);
    esquerda->addStretch();
    colunas->addLayout(esquerda, 1);
    int linha = 0;
    const auto rotulo = [this](const char* texto) { return new QLabel(QString::fromUtf8(texto), this); };
    // Makes a text edit bound to one item field. A tamanho of 0 sets no length limit here, as for
    // ITEM_ESTOQUE_PUB and ITEM_EDICAO.
    const auto texto = [this](const char* campo, int tamanho, bool maiusculas) {
        auto* e = new TDBEdit(this);
        e->SetDataSource(dtsCadastro);
        e->SetDataField(QString::fromLatin1(campo));
        e->Maiusculas = maiusculas;
        if (tamanho > 0) {
            e->setMaxLength(tamanho);
        }
        return e;
    };
    // Makes a numeric edit whose minimum width follows its mask: "##,###,###,##0.000" has 18
    // characters, so a price edit is made wide enough for 18, while "##0" needs only 3. A longer
    // mask therefore widens the form.
    const auto numero = [this](const char* campo, const char* mascara, unsigned decimais, double maximo) {
        auto* e = new TDBEditNumero(this);
        e->SetDataSource(dtsCadastro);
        e->SetDataField(QString::fromLatin1(campo));
        e->MascaraEdicao = QString::fromLatin1(mascara);
        e->DecimalPlaces = decimais;
        e->MaxValue = maximo;
        // Wide enough for every digit its mask allows.
        e->setMinimumWidth(LarguraParaCaracteres(*e, static_cast<int>(qstrlen(mascara))));
        return e;
    };
    // Makes a combo on the same field as the edit beside it, so that typing a code and picking a
    // name change one value. The combo starts without rows; FormCreate and dtsMarcaDataChange load
    // them through CarregaLista.
    const auto lista = [this](const char* campo) {
        auto* c = new TDBLookupComboBox(this);
        c->SetDataSource(dtsCadastro);
        c->SetDataField(QString::fromLatin1(campo));
        // As wide as the column gives, not as the longest name of the list: a long tax code name
        // would push the dialog past the screen. The open list shows each name whole.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(20);
        return c;
    };
    // Adds one labelled row to the four-column grid. With two controls the first takes column 1
    // and the second columns 2 and 3; a single control spans columns 1 to 3. Rows follow the order
    // of the calls, because linha advances at the end of each.
    const auto par = [&](const char* titulo, QWidget* a, QWidget* b = nullptr) {
        grade->addWidget(rotulo(titulo), linha, 0);
        if (b) {
            grade->addWidget(a, linha, 1);
            grade->addWidget(b, linha, 2, 1, 2);
        } else {
            grade->addWidget(a, linha, 1, 1, 3);
        }
        ++linha;
    };

    DBEdtChaves = texto("ITEM_ESTOQUE_PUB", 0, true);
    par("Código Fabricante", DBEdtChaves);
    edtMarca = texto("MARCA", 12, true);
    cbxMarca = lista("MARCA");
    par("Marca", edtMarca, cbxMarca);
    edtGrupo = numero("GRUPO", "##0", 0, 0);
    cbxGrupo = lista("GRUPO");
    par("Grupo", edtGrupo, cbxGrupo);
    edtDescricao = texto("DES_ITEM_ESTOQUE", 90, true);
    par("Descrição do Item", edtDescricao);
    edtGrupoDesconto = texto("GRUPO_DESCONTO", 12, false);
    cbxGrupoDesconto = lista("GRUPO_DESCONTO");
    par("Grupo de Desconto", edtGrupoDesconto, cbxGrupoDesconto);
    edtUnidadeMedida = texto("UNIDADE_MEDIDA", 12, true);
    cbxUnidadeMedida = lista("UNIDADE_MEDIDA");
    par("Unidade de Medida", edtUnidadeMedida, cbxUnidadeMedida);
    edtQtdEmbalagem = numero("QTD_EMBALAGEM", "##,##0.00", 2, 0);
    par("Qt.Embalagem", edtQtdEmbalagem);
    edtCategoria = numero("CATEGORIA", "##0", 0, 0);
    cbxCategoria = lista("CATEGORIA");
    par("Categoria", edtCategoria, cbxCategoria);
    edtPesoItem = numero("PESO_ITEM", "#,##0.000", 3, 0);
    par("Peso Item", edtPesoItem);

    auto* precos = new QGroupBox(QStringLiteral(" Preços "), this);
    auto* gradePrecos = new QGridLayout(precos);
    edtPrecoAVista = numero("PRECO_A_VISTA", "##,###,###,##0.000", 3, 0);
    edtPrecoPublico = numero("PRECO_PUBLICO_ATUAL", "##,###,###,##0.000", 3, 0);
    edtPrecoGarantia = numero("PRECO_GARANTIA", "##,###,###,##0.000", 3, 0);
    // One price a row: side by side, three edits of every digit their mask allows widen the form
    // past a 1024-wide screen.
    int linhaPreco = 0;
    for (const auto& [titulo, edit] :
         {std::pair{"À Vista", edtPrecoAVista}, std::pair{"Público Atual", edtPrecoPublico},
          std::pair{"Garantia", edtPrecoGarantia}}) {
        gradePrecos->addWidget(rotulo(titulo), linhaPreco, 0);
        gradePrecos->addWidget(edit, linhaPreco++, 1);
    }
    gradePrecos->setColumnStretch(2, 1);
    grade->addWidget(precos, linha++, 0, 1, 4);
    edtItemEdicao = texto("ITEM_EDICAO", 0, false);
    // Read-only because DBEditNumero2Exit computes this value from the public code and the group's
    // mask, and would overwrite anything typed.
    edtItemEdicao->SetReadOnly(true);
    par("Código Editado", edtItemEdicao);

    grpNCM = new QGroupBox(QStringLiteral("Informações do NCM (377)"), this);
    auto* ncm = new QGridLayout(grpNCM);
    int l = 0;
    const auto parNCM = [&](const char* titulo, QWidget* a, QWidget* b = nullptr) {
        ncm->addWidget(rotulo(titulo), l, 0);
        ncm->addWidget(a, l, 1);
        if (b) {
            ncm->addWidget(b, l, 2);
        }
        ++l;
    };
    lblNCM = rotulo("Posição Fiscal (NCM)");
    edtNCM = numero("POSICAO_FISCAL", "#########0", 0, 0);
    // Lets eventFilter check the code against the NCM table when the field loses focus.
    edtNCM->installEventFilter(this);
    btnSelNCM = new QPushButton(QStringLiteral("..."), this);
    // Push buttons inside a QDialog are auto-default, so Enter pressed in an edit could trigger
    // one. It is turned off here and on the other push buttons below.
    btnSelNCM->setAutoDefault(false);
    connect(btnSelNCM, &QPushButton::clicked, this, [this] { btnSelNCMClick(); });
    ncm->addWidget(lblNCM, l, 0);
    ncm->addWidget(edtNCM, l, 1);
    ncm->addWidget(btnSelNCM, l++, 2);
    edtSegmentoNCM = new TDBEditSelRegistro(this);
    edtSegmentoNCM->SetDataSource(dtsCadastro);
    edtSegmentoNCM->SetDataField(QStringLiteral("COD_SEGMENTO_NCM"));
    parNCM("Segmento NCM", edtSegmentoNCM);
    edtBasePis = numero("BASE_PIS", "##0.00", 2, 0);
    parNCM("Base PIS", edtBasePis);
    edtBaseCofins = numero("BASE_COFINS", "##0.00", 2, 0);
    parNCM("Base COFINS", edtBaseCofins);
    auto* origem = new QGroupBox(QStringLiteral("Origem da Peça"), this);
    auto* opcoes = new QHBoxLayout(origem);
    rgpOrigemPeca = new QButtonGroup(this);
    rgpOrigemPeca->setExclusive(true);
    for (const char* opcao : {"N - Nacional", "I - Importada"}) {
        auto* b = new QRadioButton(QString::fromUtf8(opcao), origem);
        // The id is the number of buttons already in the group, giving 0 for "N - Nacional" and 1
        // for "I - Importada". The click handler, the data-change handler and btnAtualizarClick
        // all rely on these ids, so the order of the options must not change.
        rgpOrigemPeca->addButton(b, rgpOrigemPeca->buttons().size());
        opcoes->addWidget(b);
    }
    // idClicked comes from the user's clicks and not from setChecked, so when the data-change
    // handler ticks a button to match the record, this code does not write the field back. In
    // browse state with no record there is nothing to write to and the click is ignored.
    connect(rgpOrigemPeca, &QButtonGroup::idClicked, this, [this](int id) {
        TDataSet& item = Item();
        if (item.Active() && (Editando(item) || (item.State() == dsBrowse && !item.IsEmpty()))) {
            if (!Editando(item)) {
                item.Edit();
            }
            Campo(item, "ORIGEM_PECA").SetAsString(id == 1 ? QStringLiteral("I") : QStringLiteral("N"));
        }
    });
    ncm->addWidget(origem, l++, 0, 1, 3);
    edtAliquotaIPI = numero("ALIQUOTA_IPI", "#0.00", 2, 0);
    parNCM("Alíquota IPI", edtAliquotaIPI);
    edtPctPisImporta = numero("PCT_PIS_IMPORTA", "##0.00", 2, 999);
    parNCM("% Alíq. PIS Imp.", edtPctPisImporta);
    edtPctCofinsImporta = numero("PCT_COFINS_IMPORTA", "##0.00", 2, 999);
    parNCM("% Alíq. COFINS Imp.", edtPctCofinsImporta);
    edtCodigoExTarifario = numero("CODIGO_EXTARIFARIO", "##0", 0, 999);
    parNCM("Cód.Ex Tarifário IPI", edtCodigoExTarifario);
    edtImpostoImportacao = numero("IMPOSTO_IMPORTACAO", "#0.00", 2, 99);
    parNCM("Imp. Importação", edtImpostoImportacao);
    edtAliqMajoracaoCofins = numero("ALIQ_MAJORACAO_COFINS", "#0.00", 2, 99);
    parNCM("% Aliq.Major.COFINS", edtAliqMajoracaoCofins);
    edtCEST = texto("CEST", 7, false);
    // The character after the semicolon is Qt's blank marker, so an empty CEST shows as
    // "__.___.__", with the dots supplied by the mask.
    edtCEST->setInputMask(QStringLiteral("99.999.99;_"));
    parNCM("CEST", edtCEST);
    btnAtualizar = new QPushButton(QStringLiteral("Atualizar Valores do NCM"), this);
    btnAtualizar->setAutoDefault(false);
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { btnAtualizarClick(); });
    ncm->addWidget(btnAtualizar, l++, 0, 1, 3);
    auto* direita = new QVBoxLayout;
    direita->addWidget(grpNCM);
    direita->addStretch();
    colunas->addLayout(direita);

    edtEanGtin = texto("COD_EAN_GTIN", 15, true);
    par("Código EAN Gtin", edtEanGtin);
    edtEanTribGtin = texto("COD_EAN_TRIB_GTIN", 15, true);
    par("Código EAN Gtin", edtEanTribGtin);
    edtTributacaoE = numero("CODIGO_TRIBUTACAO_E", "####0", 0, 0);
    cbxTributacaoE = lista("CODIGO_TRIBUTACAO_E");
    par("Código Tributação de Entrada", edtTributacaoE, cbxTributacaoE);
    edtTributacaoS = numero("CODIGO_TRIBUTACAO_S", "####0", 0, 0);
    cbxTributacaoS = lista("CODIGO_TRIBUTACAO_S");
    par("Código Tributação de Saida", edtTributacaoS, cbxTributacaoS);
    edtTributacaoBonif = numero("CODIGO_TRIBUTACAO_BONIF", "####0", 0, 0);
    cbxTributacaoBonif = lista("CODIGO_TRIBUTACAO_BONIF");
    par("Código Tributação de Saída com Gratuidade", edtTributacaoBonif, cbxTributacaoBonif);
    edtUnidadeConversao = new TDBEditSelRegistro(this);
    edtUnidadeConversao->SetDataSource(dtsCadastro);
    edtUnidadeConversao->SetDataField(QStringLiteral("UNIDADE_MEDIDA_CONVERSAO"));
    par("Unidade de Medida de Conversão", edtUnidadeConversao);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setAutoDefault(false);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);

    // Both edits recompute the edited code: leaving the group, because the group decides the mask,
    // and entering the discount group, which is the next coded field the user reaches.
    edtGrupo->installEventFilter(this);
    edtGrupoDesconto->installEventFilter(this);
    // A null campo means the whole record changed, for instance after an open or a move, so both
    // the group list and the origin buttons are refreshed. With a field given, only MARCA and
    // ORIGEM_PECA cause work.
    dtsCadastro->SetOnDataChange([this](TDataSource&, TField* campo) {
        if (!campo || campo->FieldName() == QStringLiteral("MARCA")) {
            dtsMarcaDataChange();
        }
        if (!campo || campo->FieldName() == QStringLiteral("ORIGEM_PECA")) {
            const QString origemPeca = Item().Active() ? Campo(Item(), "ORIGEM_PECA").AsString() : QString();
            // Any other value leaves the buttons as they were, since an exclusive group always
            // keeps its last choice once one is ticked.
            if (origemPeca == QStringLiteral("I") || origemPeca == QStringLiteral("N")) {
                rgpOrigemPeca->button(origemPeca == QStringLiteral("I") ? 1 : 0)->setChecked(true);
            }
        }
    });
    // Has to come last: it fills combos, configures the lookup edits and enables fields, so every
    // one of them must exist by now.
    FormCreate();
}

TfrmIncluiItemModal::~TfrmIncluiItemModal() {
    // Disconnected first because the handler uses this form's widgets, and a dataset event
    // arriving during destruction would reach a form already being taken apart.
    dtsCadastro->SetOnDataChange(nullptr);
    // The shared group list goes back to every brand.
    if (dmPeca) {
        dmPeca->cdsGrupo->SetFilter(QString());
        dmPeca->cdsGrupo->SetFiltered(false);
    }
}

// The item lives in the shared module, not in the form. Anything done through this reference is
// seen by whoever else uses dmPeca->cdsItemEstoque.
TDataSet& TfrmIncluiItemModal::Item() const {
    return *dmPeca->cdsItemEstoque;
}

// Reopens the item dataset, loads the lists for the current company and prepares the two lookup
// edits. The item dataset is attached to dtsCadastro only once open, and the lists are opened
// before the combos read them.
void TfrmIncluiItemModal::FormCreate() {
    TClientDataSet& item = *dmPeca->cdsItemEstoque;
    item.Close();
    item.CommandText = QStringLiteral("select * from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa");
    item.Params.Clear();
    item.Params.CreateParam(ftUnknown, QStringLiteral("Empresa")).Value = 0;
    item.Open();
    dtsCadastro->SetDataSet(&item);
    Editado = std::make_unique<TEditado>();
    bPvObrigarNCM = false;
    Acrescimo_Desconto = QStringLiteral("S");

    const QVariant empresa = Aplicacao->Empresa;
    AbreComEmpresa(*dmPeca->cdsGrupo, empresa);
    AbreComEmpresa(*dmPeca->cdsGrupoDesconto, empresa);
    AbreComEmpresa(*dmPeca->cdsCategoria, empresa);
    // The three lists above depend on the company and are reopened; units take no company here, so
    // a list that is already open is used as it stands.
    if (!dmPeca->cdsUnidadeMedida->Active()) {
        dmPeca->cdsUnidadeMedida->Open();
    }
    // Brands and tax codes are queried into datasets owned by this form, unlike the shared lists
    // of dmPeca, so they end with the dialog.
    cdsMarca = std::make_unique<TSQLDataSet>();
    cdsMarca->SetSQLConnection(dmConexao->SQLConnection);
    cdsMarca->SetCommandText(QStringLiteral("select MARCA, NOME_MARCA from GER_MARCA order by MARCA"));
    cdsMarca->Open();
    cdsCodigoTributacao = std::make_unique<TSQLDataSet>();
    cdsCodigoTributacao->SetSQLConnection(dmConexao->SQLConnection);
    cdsCodigoTributacao->SetCommandText(QStringLiteral(
        "select CODIGO_TRIBUTACAO, DESCRICAO as DES_CODIGO_TRIBUTACAO from GER_CODIGO_TRIBUTACAO "
        "where EMPRESA = :EMPRESA order by CODIGO_TRIBUTACAO"));
    cdsCodigoTributacao->Params.ParamByName(QStringLiteral("EMPRESA")).Value = empresa;
    cdsCodigoTributacao->Open();

    cbxMarca->CarregaLista(*cdsMarca, QStringLiteral("MARCA"), QStringLiteral("NOME_MARCA"));
    cbxGrupoDesconto->CarregaLista(*dmPeca->cdsGrupoDesconto, QStringLiteral("GRUPO_DESCONTO"),
                                   QStringLiteral("PCT_DESCONTO"));
    cbxUnidadeMedida->CarregaLista(*dmPeca->cdsUnidadeMedida, QStringLiteral("UNIDADE_MEDIDA"),
                                   QStringLiteral("DES_UNIDADE_MEDIDA"));
    cbxCategoria->CarregaLista(*dmPeca->cdsCategoria, QStringLiteral("CATEGORIA"),
                               QStringLiteral("DES_CATEGORIA"));
    // One tax code dataset serves the entry, exit and free-of-charge combos, each bound to its own
    // item field.
    for (TDBLookupComboBox* tributacao : {cbxTributacaoE, cbxTributacaoS, cbxTributacaoBonif}) {
        tributacao->CarregaLista(*cdsCodigoTributacao, QStringLiteral("CODIGO_TRIBUTACAO"),
                                 QStringLiteral("DES_CODIGO_TRIBUTACAO"));
    }
    // cbxGrupo is absent from the loads above because its rows depend on the brand; this call
    // filters the groups and fills it.
    dtsMarcaDataChange();

    edtUnidadeConversao->Connection = dmConexao->SQLConnection;
    edtUnidadeConversao->FieldIndex = QStringLiteral("UNIDADE_MEDIDA");
    edtUnidadeConversao->FieldLabel = QStringLiteral("DES_UNIDADE_MEDIDA");
    // Columns are added in the order of the select below: code, description, factor. The query
    // admits only units with a factor above 0, so a unit without a conversion cannot be picked.
    edtUnidadeConversao->Columns.Add(QStringLiteral("Cód."), 6, true, QString());
    edtUnidadeConversao->Columns.Add(QStringLiteral("Descrição"), 35, false, QString());
    edtUnidadeConversao->Columns.Add(QStringLiteral("Fator De Conversão"), 17, false, QString());
    edtUnidadeConversao->CommandText = QStringLiteral(
        "select UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA, FATOR_CONVERSAO_MEDIDA  from PEC_UNIDADE_MEDIDA where "
        "FATOR_CONVERSAO_MEDIDA > 0");
    edtSegmentoNCM->Connection = dmConexao->SQLConnection;
    edtSegmentoNCM->FieldIndex = QStringLiteral("COD_SEGMENTO_NCM");
    edtSegmentoNCM->FieldLabel = QStringLiteral("DESCRICAO_SEGMENTO_NCM");
    edtSegmentoNCM->Columns.Add(QStringLiteral("Código"), 6, true, QString());
    edtSegmentoNCM->Columns.Add(QStringLiteral("Descrição"), 20, false, QString());
    edtSegmentoNCM->CommandText =
        QStringLiteral("select COD_SEGMENTO_NCM, DESCRICAO_SEGMENTO_NCM from PEC_SEGMENTO_NCM");
    // The lookup edits are opened only after connection, key field, label field and statement are
    // all set, as they need them to run their queries.
    edtUnidadeConversao->Open();
    edtSegmentoNCM->Open();
    HabilitaCamposNCM();
    sPbTipoIndustrializacao.clear();
    dmPeca->InicializaAlertaProdutoTirvane();
}

// Enables or disables the NCM tax fields by the user's right to function 377, the number shown in
// the group's title. The NCM code, its segment, the origin buttons and btnAtualizar are not in the
// list and stay usable.
void TfrmIncluiItemModal::HabilitaCamposNCM() {
    const bool permitido = dmGeral->PermissaoFuncao(Aplicacao->Usuario, 377);
    for (QWidget* campo : std::initializer_list<QWidget*>{
             edtBasePis, edtPctPisImporta, edtBaseCofins, edtPctCofinsImporta, edtCEST, edtAliquotaIPI,
             edtCodigoExTarifario, edtImpostoImportacao, edtAliqMajoracaoCofins}) {
        campo->setEnabled(permitido);
    }
}

// Without a person at the screen the pending record is cancelled and mrCancel returned, so the
// caller sees the same result as a user's refusal. Otherwise mrOk means GravaItem succeeded and
// ItemEstoqueSelecionado holds the new item.
int TfrmIncluiItemModal::Executa() {
    if (Dialogs().Mode() == TDialogMode::Headless) {
        Item().Cancel();
        return mrCancel;
    }
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TfrmIncluiItemModal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt may send a show event more than once, for example after the dialog is hidden and shown
    // again. The flag keeps the focus move and the parameter query to the first time.
    if (!FMostrado) {
        FMostrado = true;
        FormShow();
    }
}

// Reads the parameters of the current company and branch to learn whether the NCM is mandatory. If
// there is no parameter row it is optional. btnOkClick applies the rule, and until the form is
// shown bPvObrigarNCM keeps the false given by FormCreate.
void TfrmIncluiItemModal::FormShow() {
    DBEdtChaves->setFocus();
    TClientDataSet& parametros = *dmPeca->cdsParametros;
    parametros.Close();
    parametros.Params.ParamByName(QStringLiteral("Empresa")).Value = Aplicacao->Empresa;
    parametros.Params.ParamByName(QStringLiteral("Revenda")).Value = Aplicacao->Revenda;
    parametros.Open();
    bPvObrigarNCM =
        !parametros.IsEmpty() && Campo(parametros, "OBRIGAR_NCM").AsString() == QStringLiteral("S");
    if (bPvObrigarNCM) {
        lblNCM->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
    }
}

// The group list shows the groups of the item's brand.
void TfrmIncluiItemModal::dtsMarcaDataChange() {
    TClientDataSet& grupos = *dmPeca->cdsGrupo;
    // An inactive item dataset counts as having no brand. QuotedStr puts the brand in quotes for
    // the filter, so ABC gives MARCA = 'ABC'.
    const QString marca = Item().Active() ? Campo(Item(), "MARCA").AsString() : QString();
    const QString filtro = QStringLiteral("MARCA = ") + QuotedStr(marca);
    // The data-change handler calls this on every record change, and most of them keep the brand.
    // Comparing the filter text avoids reloading the combo each time.
    if (grupos.Filtered() && grupos.Filter() == filtro) {
        return;
    }
    grupos.SetFilter(filtro);
    grupos.SetFiltered(true);
    cbxGrupo->CarregaLista(grupos, QStringLiteral("GRUPO"), QStringLiteral("DES_GRUPO"));
}

// Event filters run before the widget handles its own event. On FocusOut the edit has not yet
// stored its text, so the work waits for a zero timer; on FocusIn of the discount group the
// previous edit has already handled its loss of focus, so the call is immediate.
bool TfrmIncluiItemModal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == edtGrupo) {
        QTimer::singleShot(0, this, [this] { DBEditNumero2Exit(); });
    } else if (event->type() == QEvent::FocusIn && watched == edtGrupoDesconto) {
        DBEditNumero2Exit();
    } else if (event->type() == QEvent::FocusOut && watched == edtNCM) {
        // Once the edit has written its text into the field.
        QTimer::singleShot(0, this, [this] {
            // A refused code brings the focus back to the field, and leaving it again repeats the
            // check. Using the dialog as the timer's context drops the call if the dialog is
            // destroyed first.
            if (!edtNCMExit()) {
                edtNCM->setFocus();
            }
        });
    }
    return QDialog::eventFilter(watched, event);
}

// Derives ITEM_EDICAO and CODIGO_INVERTIDO from the public code and the two masks of the item's
// brand and group. It does nothing unless the record is being edited, so it may be called at any
// focus change.
void TfrmIncluiItemModal::DBEditNumero2Exit() {
    TDataSet& item = Item();
    if (!item.Active()) {
        return;
    }
    const QString publico = Campo(item, "ITEM_ESTOQUE_PUB").AsString();
    const QVariant mascaras =
        dmPeca->cdsGrupo->Lookup(QStringLiteral("MARCA;GRUPO"),
                                 QVariantList{Campo(item, "MARCA").Value(), Campo(item, "GRUPO").Value()},
                                 QStringLiteral("MASCARA_EDICAO;MASCARA_CLASSIFICACAO"));
    // When the group is not found the lookup yields no list, and value() then gives empty strings
    // for both masks. The edited code is in that case the public code unchanged.
    const QVariantList valores = mascaras.toList();
    const QString mascaraEdicao = valores.value(0).toString();
    const QString mascaraClassificacao = valores.value(1).toString();
    if (!Editando(item)) {
        return;
    }
    QString editado = publico;
    if (!mascaraEdicao.isEmpty()) {
        Editado->SetaMascara(mascaraEdicao + QStringLiteral(";0;"));
        Editado->SetText(publico);
        editado = Editado->DisplayText();
        // Positions the code did not fill appear as the blank character, and the text is cut at
        // the first one. If the display text is "AB-12__" and the blank is "_", the index is 5 and
        // "AB-12" remains.
        const qsizetype branco = editado.indexOf(Editado->Branco());
        if (branco >= 0) {
            editado = editado.left(branco);
        }
    }
    Campo(item, "ITEM_EDICAO").SetAsString(editado);
    // The classification code is built from the raw public code and its own mask, not from the
    // edited text just stored, so cutting at blanks does not affect it.
    Campo(item, "CODIGO_INVERTIDO")
        .SetAsString(ConverteCodigoClassificacao(MontaCodigoClassificacao(publico, mascaraClassificacao)));
}

// Returns true when the focus may leave the NCM field: it is empty, or the code exists in
// PEC_CLASS_FISCAL. Dots are removed first, so 8708.99.90 is searched as 87089990. An empty field
// passes here because whether the NCM is mandatory is decided in btnOkClick.
bool TfrmIncluiItemModal::edtNCMExit() {
    const QString ncm = edtNCM->text().remove(QLatin1Char('.')).trimmed();
    if (ncm.isEmpty()) {
        return true;
    }
    TParams chave;
    chave.CreateParam(ftUnknown, QStringLiteral("NCM")).Value = ncm;
    QString comando = QStringLiteral("select CLASSIFICACAO from PEC_CLASS_FISCAL where CLASSIFICACAO = :NCM");
    const TField& segmento = Campo(Item(), "COD_SEGMENTO_NCM");
    // Once the item has a segment, code and segment must match together, so an NCM registered only
    // under another segment is refused. Without a segment the code alone is enough.
    if (!segmento.IsNull() && !segmento.AsString().isEmpty()) {
        comando += QStringLiteral(" and COD_SEGMENTO_NCM = :SEGMENTO");
        chave.CreateParam(ftUnknown, QStringLiteral("SEGMENTO")).Value = segmento.AsString();
    }
    if (dmConexao->SQLConnection->OpenCursor(comando, &chave)->Next()) {
        return true;
    }
    ExibeMensagem(QStringLiteral("NCM não encontrado no cadastro.") + QLatin1Char('\n') +
                      QStringLiteral("Favor informar um NCM válido."),
                  mtWarning, {mbOK});
    return false;
}

// Offers the NCM table for a single choice and writes only the chosen code to POSICAO_FISCAL. The
// rates in the list are for reading; they reach the item through btnAtualizarClick.
void TfrmIncluiItemModal::btnSelNCMClick() {
    TSelRegistro busca(this);
    busca.Connection = dmConexao->SQLConnection;
    busca.CommandText = QStringLiteral(
        "select CLASSIFICACAO, COD_SEGMENTO_NCM, BASE_PIS_NAC, BASE_COFINS_NAC, BASE_PIS_IMP, ALIQ_PIS_IMP, "
        "BASE_COFINS_IMP, ALIQ_COFINS_IMP, ALIQ_IPI_NAC, ALIQ_IPI_IMP, IMPOSTO_IMPORTACAO, CALCULA_IPI, "
        "ALIQ_MAJORACAO_COFINS from PEC_CLASS_FISCAL");
    busca.Caption = QStringLiteral("Selecione um Registro");
    busca.SeparadorCampos = QStringLiteral(".");
    busca.SeparadorRegistros = QStringLiteral(",");
    busca.MultiplaEscolha = false;
    busca.Indice = 0;
    busca.BancoDados = Aplicacao->BancoDados;
    // Title, width and display mask of each column, in the order of the thirteen fields selected
    // above. Adding or moving a field in the statement requires the same change here.
    const char* const colunas[][3] = {{"NCM", "10", ""},
                                      {"Segmento NCM", "7", ""},
                                      {"Base Pis Nac.", "6", "#00.00"},
                                      {"Base Cofins Nac.", "6", "#00.00"},
                                      {"Base Pis Imp.", "6", "#00.00"},
                                      {"Aliq.Pis Imp.", "5", "#0.00"},
                                      {"Base Cofins Imp.", "6", "#00.00"},
                                      {"Aliq.Cofins Imp.", "5", "#0.00"},
                                      {"Aliq. IPI Nac.", "5", "#0.00"},
                                      {"Aliq. IPI Imp.", "5", "#0.00"},
                                      {"Imposto Importação", "5", "#0.00"},
                                      {"Calcula IPI", "1", ""},
                                      {"% Aliq. Majoração Cofins", "5", "#0.00"}};
    for (const auto& coluna : colunas) {
        busca.Columns.Add(QString::fromUtf8(coluna[0]), QByteArray(coluna[1]).toInt(),
                          QString::fromLatin1(coluna[2]));
    }
    // The key is named by its column title, which must stay equal to the first entry of the table
    // above.
    busca.SetCampoChave(QStringLiteral("NCM"));
    // Preselects the current code. Its dots are removed because "." is the field separator set for
    // this search.
    busca.Selecionados = edtNCM->text().remove(QLatin1Char('.'));
    if (busca.Execute()) {
        TDataSet& item = Item();
        // A record merely being browsed is put in edit first; if the dataset is in neither browse
        // nor an editing state, the choice is dropped.
        if (item.State() == dsBrowse) {
            item.Edit();
        }
        if (Editando(item)) {
            Campo(item, "POSICAO_FISCAL").SetAsString(busca.Selecionados);
        }
    }
    // Back in the NCM field, so that leaving it runs edtNCMExit on the chosen code.
    edtNCM->setFocus();
}

// Fetches the NCM row for the typed code and the item's segment and hands it to AplicaValoresNCM.
// If no row matches, the item is left as it was, without a message and without entering edit
// state.
void TfrmIncluiItemModal::btnAtualizarClick() {
    const QString ncm = edtNCM->text().remove(QLatin1Char('.')).trimmed();
    if (ncm.isEmpty()) {
        return;
    }
    try {
        TDataSet& item = Item();
        std::unique_ptr<TClientDataSet> valores;
        if (!dmConexao->RetornaDataset(
                valores, QStringLiteral("select * from PEC_CLASS_FISCAL where CLASSIFICACAO = ") +
                             QuotedStr(ncm) + QStringLiteral(" and COD_SEGMENTO_NCM = ") +
                             QuotedStr(Campo(item, "COD_SEGMENTO_NCM").AsString()))) {
            // A failed query takes the same way out as a failed field write: the catch below,
            // which shows its own general text.
            throw Exception(dmConexao->GetMensagemErro());
        }
        if (valores->IsEmpty()) {
            return;
        }
        valores->First();
        if (item.State() == dsBrowse) {
            item.Edit();
        }
        // Only id 1 counts as imported. If no origin is ticked, checkedId() is -1 and the item is
        // treated as national.
        AplicaValoresNCM(item, *valores, rgpOrigemPeca->checkedId() == 1);
    } catch (const std::exception&) {
        ExibeMensagem(QStringLiteral("[Erro 2111] Erro durante o processo de atualização."), mtError, {mbOK});
    }
}

// Completes the fields the form does not show, checks the NCM and saves. Each early return leaves
// the dialog open with the record as it is, and only a successful GravaItem closes it.
void TfrmIncluiItemModal::btnOkClick() {
    TDataSet& item = Item();
    if (!item.Active() || !Editando(item)) {
        return;
    }
    // Repeated here because the focus events watch the group fields, not the public code: a code
    // changed after the group was chosen would otherwise be saved with an outdated ITEM_EDICAO.
    DBEditNumero2Exit();
    Campo(item, "EMPRESA").SetAsInteger(Aplicacao->Empresa);
    Campo(item, "SITUACAO").SetAsString(QStringLiteral("A"));
    Campo(item, "ACRESCIMO_DESCONTO").SetAsString(Acrescimo_Desconto);
    // An item without a segment is stored under segment "1".
    if (Campo(item, "COD_SEGMENTO_NCM").IsNull() || Campo(item, "COD_SEGMENTO_NCM").AsString().isEmpty()) {
        Campo(item, "COD_SEGMENTO_NCM").SetAsString(QStringLiteral("1"));
    }
    // FormCreate empties this value, so the field is written only if something set it afterwards;
    // otherwise the record keeps its own.
    if (!sPbTipoIndustrializacao.isEmpty()) {
        Campo(item, "TIPO_INDUSTRIALIZACAO").SetAsString(sPbTipoIndustrializacao);
    }
    const QString ncm = Campo(item, "POSICAO_FISCAL").AsString().trimmed();
    // When the NCM is mandatory it must be a number above zero: 87089990 passes, while an empty
    // field, "0" or text with letters is refused. The message takes the field's name from the
    // label.
    if (bPvObrigarNCM && !(IsNumber(ncm) && ncm.toDouble() > 0)) {
        ExibeMensagem(QStringLiteral("Obrigatório informar o(s) seguinte(s) campo(s): ") + QLatin1Char('\n') +
                          lblNCM->text(),
                      mtWarning, {mbOK});
        return;
    }
    if (GravaItem()) {
        // Read after the save, and only on success, so the caller should use it only when Executa
        // returns mrOk.
        ItemEstoqueSelecionado = static_cast<int>(Campo(item, "ITEM_ESTOQUE").AsInteger());
        accept();
    }
}

// Posts the record, applies it to the database and then ensures its row in PEC_ITEM_RELACAO. It
// returns true only if all of this went through; errors are shown here, so btnOkClick needs no
// message of its own.
bool TfrmIncluiItemModal::GravaItem() {
    // The cast holds because Item() returns dmPeca->cdsItemEstoque, which is a TClientDataSet;
    // Post alone would not need it, but the pending-change calls do.
    auto& item = static_cast<TClientDataSet&>(Item());
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    bool iniciou = false;
    try {
        // The inner try handles only EAbort, the silent refusal. Other errors from Post go on to
        // the outer catch, which displays them.
        try {
            item.Post();
        } catch (const EAbort&) {
            return false;  // a rule refused the post and has said why
        }
        // A Post that returns with the record still being edited has not stored it, so nothing is
        // applied.
        if (Editando(item)) {
            return false;
        }
        // With -1 the update does not stop at an error limit, and rows that fail stay in the
        // change log. A count above 0 afterwards is therefore the sign that the item did not reach
        // the database.
        item.ApplyUpdates(-1);
        if (item.ChangeCount() > 0) {
            return false;
        }
        const QVariant empresa = Campo(item, "EMPRESA").Value();
        const QVariant numero = Campo(item, "ITEM_ESTOQUE").Value();
        TParams chave;
        chave.CreateParam(ftUnknown, QStringLiteral("EMPRESA")).Value = empresa;
        chave.CreateParam(ftUnknown, QStringLiteral("ITEM")).Value = numero;
        // Looks for a relation with this item as ITEM_PUBLICO, so saving an item that already has
        // one does not insert a duplicate.
        const bool existe = conexao
                                .OpenCursor(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_RELACAO where "
                                                           "EMPRESA = :EMPRESA and ITEM_PUBLICO = "
                                                           ":ITEM"),
                                            &chave)
                                ->Next();
        if (!existe) {
            // A transaction is started only if none is open. When the caller has one, the insert
            // joins it and its commit or rollback stays with the caller.
            iniciou = !conexao.InTransaction();
            if (iniciou) {
                conexao.StartTransaction();
            }
            // The item is related to itself: item 1500 gets ITEM_PUBLICO 1500 and ITEM_ESTOQUE
            // 1500.
            TParams linha;
            linha.CreateParam(ftUnknown, QStringLiteral("EMPRESA")).Value = empresa;
            linha.CreateParam(ftUnknown, QStringLiteral("ITEM_PUBLICO")).Value = numero;
            linha.CreateParam(ftUnknown, QStringLiteral("ITEM_ESTOQUE")).Value = numero;
            conexao.Execute(
                QStringLiteral("insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) "
                               "values (:EMPRESA, :ITEM_PUBLICO, :ITEM_ESTOQUE)"),
                &linha);
            if (iniciou) {
                conexao.Commit();
            }
        }
        return true;
    } catch (const std::exception& erro) {
        // Undoes only a transaction begun here, and only if it is still open, so a caller's
        // transaction is never rolled back by this method.
        if (iniciou && conexao.InTransaction()) {
            conexao.Rollback();
        }
        ExibeMensagem(QString::fromUtf8(erro.what()), mtError, {mbOK});
        return false;
    }
}

// Warns that giving up cancels the entry of the whole invoice. Any answer other than Yes returns
// to the form with the record untouched.
void TfrmIncluiItemModal::btnCancelarClick() {
    if (ExibeMensagem(
            QStringLiteral("Impossível continuar sem que todos os itens do XML sejam importados e ou "
                           "substituídos, caso seja abortado esse processo, o lançamento da nota será "
                           "cancelado. Deseja prosseguir?"),
            mtInformation, {mbYes, mbNo}) != mrYes) {
        return;
    }
    auto& item = static_cast<TClientDataSet&>(Item());
    // Cancel drops the record being edited, and CancelUpdates clears changes already posted but
    // not applied, such as those left when ApplyUpdates failed. Both are needed because the
    // dataset is shared and outlives the dialog.
    item.Cancel();
    item.CancelUpdates();
    QDialog::reject();
}
