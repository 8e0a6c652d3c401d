// The import dialog's window: its controls, its create, show and close steps and the handlers a
// person uses. The import itself is in uImportaNFeImportacao.cpp and the header engine in
// uImportaNFeCapa.cpp.

#include "import/ufrmImportaNFe.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/ufrmMenu.h"
#include "controls/forms/AcessibilidadeSemTela.h"
#include "controls/forms/BotaoMedido.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/forms/LarguraEmCaracteres.h"
#include "controls/forms/LegendaCaixa.h"
#include "controls/forms/RotuloMedido.h"
#include "controls/grids/cxDBGridQOR.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemDevolucao.h"
#include "import/uImportaItemMapeamento.h"
#include "import/uImportaNFeAuxiliares.h"
#include "itemdialogs/BuscaNotasImportadas.h"
#include "modules/customers/BuscaUmCliente.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/DataSource.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

// Builds the import dialog in code and takes it through its life, for a person or for a batch run
// without a window. Construction makes the controls and runs FormCreate, which loads the lists and
// the branch's options; opening, through showEvent or AbreSemTela, runs FormShow once; closing,
// through done or FechaSemTela, runs FormClose. The flag aberto_ pairs opening with closing, and
// Reinicia accepts only a closed dialog before it serves another file. FormCreate and FormShow
// therefore run repeatedly and must tolerate controls, queries and lists left from before. Setting
// a control from code raises few signals, so the handlers for supplier, transaction and origin
// invoice are also called directly.
const QString kSim = QStringLiteral("S");

// Captions and messages carry accents and are UTF-8 in the source; object names are plain Latin-1
// and do not come through here.
QString Texto(const char* s) {
    return QString::fromUtf8(s);
}

QCheckBox* Caixa(QWidget* pai, const char* nome, const char* titulo) {
    auto* caixa = new TCaixaMedida(Texto(titulo), pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    return caixa;
}

QLineEdit* Edit(QWidget* pai, const char* nome) {
    auto* edit = new QLineEdit(pai);
    edit->setObjectName(QString::fromLatin1(nome));
    return edit;
}

// A panel that builds its heavier contents the first time it shows: a batch never shows it.
class TPainelSobDemanda : public QFrame {
public:
    using QFrame::QFrame;
    // The work to do on the first show. Left empty, the panel behaves as a plain frame.
    std::function<void()> AoMostrar;

protected:
    void showEvent(QShowEvent* event) override {
        if (AoMostrar) {
            // Moved out and cleared before it runs, so a show event raised while the contents are
            // being built finds nothing left to build. The contents exist by the time the base
            // class handles the event.
            const auto constroi = std::move(AoMostrar);
            AoMostrar = nullptr;
            constroi();
        }
        QFrame::showEvent(event);
    }
};

// Each control posts itself a polish request when it is made and an update when it shows; a dialog
// of the batch dies before the event loop delivers them, and each control would then look for its
// own through the whole queue. They go here in one pass: the dialog's are dropped, as its controls'
// ends would drop them, and other windows' are delivered, which only polishes them or marks them
// for their next paint.
void DescartaEventosPendentes(QWidget& dialogo) {
    // While installed, this filter swallows whatever is sent to the dialog or to a widget inside
    // it, whatever the event's type, and lets the rest through. Another window opened over the
    // dialog does not count as inside, since isAncestorOf stays within one window.
    struct TDescarte : QObject {
        QWidget* dialogo = nullptr;
        bool eventFilter(QObject* alvo, QEvent*) override {
            return alvo == dialogo ||
                   (alvo->isWidgetType() && dialogo->isAncestorOf(static_cast<QWidget*>(alvo)));
        }
    } descarte;
    descarte.dialogo = &dialogo;
    // A null receiver makes sendPostedEvents deliver for all objects, so the filter sits on the
    // application, where it sees an event before its target does. It comes off straight after the
    // two calls, because it would go on swallowing the dialog's other events.
    qApp->installEventFilter(&descarte);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    qApp->removeEventFilter(&descarte);
}

// The query a list's rows come from, empty unless it is one statement without parameters.
QString ConsultaDaLista(const TClientDataSet& lista) {
    // The same text with other parameter values brings other rows, so such a text cannot stand for
    // the rows a combo holds. Empty tells CarregaCombo to load again.
    if (lista.Params.Count() > 0) {
        return QString();
    }
    if (!lista.CommandText.isEmpty()) {
        return lista.CommandText;
    }
    // Without a text of its own, the list takes the one of its provider's dataset. No provider,
    // another kind of dataset or a query with parameters all end in an empty text.
    const TDataSetProvider* provedor = lista.Provider();
    const auto* consulta = provedor ? dynamic_cast<const TSQLDataSet*>(provedor->DataSet()) : nullptr;
    return consulta && consulta->Params.Count() == 0 ? consulta->CommandText() : QString();
}

// A list's rows in a combo, in the order of what it shows. The dialog of a batch run serves file
// after file: its combo keeps the rows it took in the run while the run writes none of their tables.
void CarregaCombo(TLookupCombo& combo, TClientDataSet& lista, const QString& chave, const QString& mostrado) {
    TRespostasDoLote* lote = TRespostasDoLote::Atual();
    // Outside a batch run lote is null and consulta stays empty. The later uses of lote are behind
    // a non-empty consulta, so the null is not reached.
    const QString consulta = lote ? ConsultaDaLista(lista) : QString();
    // The rows stay only when the combo has some, the dataset is still open and the run still
    // vouches for this query. A combo left empty by an earlier load is therefore filled again.
    if (!consulta.isEmpty() && combo.count() > 0 && lista.Active() && lote->Vigentes(&combo, consulta)) {
        return;
    }
    lista.Close();
    lista.Open();
    lista.SetIndexFieldNames(mostrado);
    combo.CarregaLista(lista, chave, mostrado);
    if (!consulta.isEmpty()) {
        // Recorded after the load, so if opening the list throws, the combo is not marked as
        // filled and the next file tries again.
        lote->Toma(&combo, consulta);
    }
}

// A set's query by an invoice's key. A set that has it already stays as it is, open with its fields,
// for the next file: ReabreCapa finds whether the file's key needs it read again.
void ConsultaPorNota(TClientDataSet& dados, const QString& texto) {
    // The names and types here must agree with the placeholders in the key that FormCreate appends
    // to both queries.
    static const std::pair<TFieldType, QString> chave[] = {
        {ftInteger, QStringLiteral("Empresa")},      {ftInteger, QStringLiteral("Revenda")},
        {ftInteger, QStringLiteral("NumeroNota")},   {ftString, QStringLiteral("SerieNota")},
        {ftString, QStringLiteral("TipoTransacao")}, {ftInteger, QStringLiteral("Contador")}};
    // Text, parameter count and each parameter's type and name must agree for the set to be left
    // alone. Values are not compared, so those of the previous file may still be in the
    // parameters.
    bool mesma = dados.CommandText == texto && dados.Params.Count() == static_cast<int>(std::size(chave));
    for (int i = 0; mesma && i < dados.Params.Count(); ++i) {
        const auto& [tipo, nome] = chave[i];
        mesma = dados.Params[i].DataType == tipo && dados.Params[i].Name == nome;
    }
    if (mesma) {
        return;
    }
    // The set is closed before its text changes, and the new parameters have no values yet;
    // whoever opens the set has to fill them.
    dados.Close();
    dados.CommandText = texto;
    dados.Params.Clear();
    for (const auto& [tipo, nome] : chave) {
        dados.Params.CreateParam(tipo, nome);
    }
}

// The person's saved options: a batch run reads them once, for its every file, while it writes none.
std::optional<QString> LeOpcoesGravadas(const QString& sql, const TLista& chave) {
    const TListaLinhas linhas = LinhasDoLote(sql, chave);
    if (linhas.empty()) {
        // No saved row is kept apart from a saved empty text, which comes back as an empty string.
        return std::nullopt;
    }
    return linhas.front().value(0).toString();
}

}  // namespace

// ---- the two small control kinds ----

TLookupCombo::TLookupCombo(QWidget* parent) : TComboMedido(parent) {}

// Only stores the policy; event applies it at the polish. A second call before that replaces the
// first.
void TLookupCombo::AjustaTamanhoAoPolir(QComboBox::SizeAdjustPolicy politica) {
    politica_ = politica;
}

bool TLookupCombo::event(QEvent* evento) {
    // Polished before any layout of a shown window asks its size.
    if (evento->type() == QEvent::Polish && politica_) {
        // Applied once and then forgotten, so a later polish, as after a style change, does not
        // undo a policy set in the meantime. A combo that is never polished never pays for the
        // change.
        setSizeAdjustPolicy(*politica_);
        politica_.reset();
    }
    return TComboMedido::event(evento);
}

void TLookupCombo::showPopup() {
    // The list's view is built by its first use: setting its width earlier would build it for
    // every dialog.
    if (LarguraMinimaLista > 0) {
        // A width of 0 leaves the list to Qt; the origin transaction's combo asks for 300.
        view()->setMinimumWidth(LarguraMinimaLista);
    }
    QComboBox::showPopup();
}

// Copies the rows into the combo as texts, with the key as item data, so the combo no longer
// depends on the dataset afterwards. The chosen key is remembered and chosen again at the end; if
// the new rows lack it, nothing stays chosen. A closed dataset leaves the combo empty, and the
// dataset's cursor ends past its last row.
void TLookupCombo::CarregaLista(TDataSet& lista, const QString& campoChave, const QString& campoLista) {
    const QVariant atual = KeyValue();
    clear();
    if (!lista.Active()) {
        return;
    }
    for (lista.First(); !lista.Eof(); lista.Next()) {
        addItem(lista.FieldByName(campoLista).AsString(), lista.FieldByName(campoChave).AsString());
    }
    SetKeyValue(atual);
}

// Null means that nothing is chosen. Callers that take it as text or as a number get an empty
// string or 0.
QVariant TLookupCombo::KeyValue() const {
    return currentIndex() < 0 ? QVariant() : currentData();
}

// Keys are stored as text, so the number 5 and the text "5" find the same entry. A null or unknown
// key leaves nothing chosen. The combo's activated signal does not follow a change from code, so
// callers run the handlers themselves where the rest of the form must follow.
void TLookupCombo::SetKeyValue(const QVariant& chave) {
    setCurrentIndex(chave.isNull() ? -1 : findData(chave.toString()));
}

// ---- the dialog ----

TfrmImportaNFe::TfrmImportaNFe(QWidget* parent) : QDialog(parent) {
    UsaAcessibilidadeSemTela();
    setObjectName(QStringLiteral("frmImportaNFe"));
    setWindowTitle(QStringLiteral("Importar dados de NF-e"));
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(8);
    setFont(fonte);
    CriaControles();
    FormCreate();
    // Taken last, with the lists loaded and the brand's shape applied, because this is the state
    // Reinicia returns the controls to.
    controlesNovos_.Guarda(*this);
}

TfrmImportaNFe::~TfrmImportaNFe() {
    // Hiding a shown dialog takes the focus from its edits while its base is destroyed: their
    // end-of-edit handlers must not run on a form that is already gone.
    for (QObject* controle : findChildren<QObject*>()) {
        controle->disconnect(this);
    }
    // Done while the children still exist inside the dialog, since the filter recognises their
    // events by that ancestry.
    DescartaEventosPendentes(*this);
}

// Builds the widgets from top to bottom and connects the handlers. Qt's parent ownership deletes
// them with the dialog, so the member pointers do not own anything. Widgets that exist only on
// demand, such as the origin group's contents and the Nissan grid, stay null until they are built
// and must be tested or built before use.
void TfrmImportaNFe::CriaControles() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    // The options scroll only where a shown group (the devolution origin) does not fit the form;
    // OK and Cancel stay in sight below them.
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("sbxOpcoes"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* corpo = new QWidget(rolagem);
    auto* linhas = new QVBoxLayout(corpo);
    linhas->setContentsMargins(0, 0, 0, 0);
    // Close rows: at the form's size every option is in sight only so.
    linhas->setSpacing(1);
    rolagem->setWidget(corpo);
    layout->addWidget(rolagem, 1);

    grpNFe = new TGrupoMedido(Texto("Nota fiscal eletrônica"), corpo);
    auto* linhaNFe = new QHBoxLayout(grpNFe);
    linhaNFe->setContentsMargins(6, 0, 6, 2);
    edtNFe = Edit(grpNFe, "edtNFe");
    btnNFe = new QToolButton(grpNFe);
    btnNFe->setText(QStringLiteral("..."));
    btnBuscarBanco = new TBotaoMedido(QStringLiteral("Buscar do Banco de Dados"), grpNFe);
    btnBuscarBanco->setObjectName(QStringLiteral("btnBuscarBanco"));
    linhaNFe->addWidget(edtNFe, 1);
    linhaNFe->addWidget(btnNFe);
    linhaNFe->addWidget(btnBuscarBanco);
    linhas->addWidget(grpNFe);

    // The option panel saved per user: a plain frame, as the saved options enter it.
    pnlGravaDefault = new QFrame(corpo);
    pnlGravaDefault->setObjectName(QStringLiteral("pnlGravaDefault"));
    auto* opcoes = new QVBoxLayout(pnlGravaDefault);
    opcoes->setContentsMargins(0, 0, 0, 0);
    opcoes->setSpacing(1);
    auto* campos = new QGridLayout;
    campos->setHorizontalSpacing(4);
    campos->setVerticalSpacing(1);
    campos->setColumnStretch(1, 1);
    int linha = 0;
    // Puts a caption in column 0 and its controls in column 1 of the same row. The row advances in
    // the second call only; moving the increment to the first would set the controls one row below
    // their caption.
    auto campo = [&](const char* texto, QLayout* controles) {
        campos->addWidget(new TRotuloMedido(Texto(texto), pnlGravaDefault), linha, 0);
        campos->addLayout(controles, linha++, 1);
    };
    edtTransacao = Edit(pnlGravaDefault, "edtTransacao");
    LarguraEmCaracteres(*edtTransacao, 4, QLatin1Char('W'));
    cbxTipoTransacao = new TLookupCombo(pnlGravaDefault);
    cbxTipoTransacao->setObjectName(QStringLiteral("cbxTipoTransacao"));
    cbxTipoTransacao->AjustaTamanhoAoPolir(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxTipoTransacao->setMinimumContentsLength(12);
    auto* linhaTransacao = new QHBoxLayout;
    linhaTransacao->addWidget(edtTransacao);
    linhaTransacao->addStretch();
    campo("Tipo de transação", linhaTransacao);
    // The transaction's description takes the form's width under its code: beside the caption and
    // the code it is cut.
    campos->addWidget(cbxTipoTransacao, linha++, 0, 1, 2);
    cbxViaTransporte = new TLookupCombo(pnlGravaDefault);
    cbxViaTransporte->setObjectName(QStringLiteral("cbxViaTransporte"));
    cbxViaTransporte->AjustaTamanhoAoPolir(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxViaTransporte->setMinimumContentsLength(12);
    auto* linhaVia = new QHBoxLayout;
    linhaVia->addWidget(cbxViaTransporte, 1);
    campo("Via de transporte", linhaVia);
    edtCodFornecedor = new TEditNumero(pnlGravaDefault);
    edtCodFornecedor->setObjectName(QStringLiteral("edtCodFornecedor"));
    edtCodFornecedor->MascaraEdicao = QStringLiteral("#######0");
    edtCodFornecedor->DisplayFormat = QStringLiteral("######0");
    edtCodFornecedor->DecimalPlaces = 0;
    edtCodFornecedor->ShowButton = false;
    edtCodFornecedor->setMaxLength(8);
    LarguraEmCaracteres(*edtCodFornecedor, 8);
    edtNomeFornecedor = Edit(pnlGravaDefault, "edtNomeFornecedor");
    edtNomeFornecedor->setReadOnly(true);
    edtUFFornecedor = Edit(pnlGravaDefault, "edtUFFornecedor");
    edtUFFornecedor->setReadOnly(true);
    LarguraEmCaracteres(*edtUFFornecedor, 2, QLatin1Char('W'));
    btnSelFornecedor = new QToolButton(pnlGravaDefault);
    btnSelFornecedor->setObjectName(QStringLiteral("btnSelFornecedor"));
    btnSelFornecedor->setIcon(QIcon(QPixmap(QStringLiteral(":/controls/BUSCA"))));
    auto* linhaFornecedor = new QHBoxLayout;
    linhaFornecedor->addWidget(edtCodFornecedor);
    linhaFornecedor->addWidget(edtNomeFornecedor, 1);
    linhaFornecedor->addWidget(edtUFFornecedor);
    linhaFornecedor->addWidget(btnSelFornecedor);
    campo("Fornecedor", linhaFornecedor);
    edtDepartamento = new TEditSelRegistro(pnlGravaDefault);
    edtDepartamento->setObjectName(QStringLiteral("edtDepartamento"));
    auto* linhaDepartamento = new QHBoxLayout;
    linhaDepartamento->addWidget(edtDepartamento, 1);
    campo("Departamento", linhaDepartamento);
    opcoes->addLayout(campos);
    pnlCodigocomCor = new QFrame(pnlGravaDefault);
    pnlCodigocomCor->setObjectName(QStringLiteral("pnlCodigocomCor"));
    ckbCodigocomCor = Caixa(pnlCodigocomCor, "ckbCodigocomCor", "Código com Cor");
    auto* cor = new QVBoxLayout(pnlCodigocomCor);
    cor->setContentsMargins(0, 0, 0, 0);
    cor->addWidget(ckbCodigocomCor);
    opcoes->addWidget(pnlCodigocomCor);
    // Hidden and in no layout: it only holds the supplier's document, which edtCodFornecedorExit
    // fills and LeControles hands to the item engine.
    edtCNPJouCPF = Edit(pnlGravaDefault, "edtCNPJouCPF");
    edtCNPJouCPF->setReadOnly(true);
    edtCNPJouCPF->setVisible(false);

    // Both position groups use this order, and their index is what travels to the item engine: 0
    // is prefix, 1 is suffix and 2 is none. radTipoClick also depends on none being 2, so an entry
    // may not be inserted before it.
    const QStringList posicoes{QStringLiteral("Prefixo"), QStringLiteral("Sufixo"), QStringLiteral("Nenhum")};
    grpRemover = new TGrupoMedido(Texto("Remover caracteres no código público do item"), pnlGravaDefault);
    auto* remover = new QGridLayout(grpRemover);
    remover->setContentsMargins(6, 0, 6, 2);
    remover->setVerticalSpacing(0);
    ckbRemoverZeros = Caixa(grpRemover, "ckbRemoverZeros", "Zeros à esquerda");
    ckbRemoverEspacos = Caixa(grpRemover, "ckbRemoverEspacos", "Espaços");
    ckbRemoverBarras = Caixa(grpRemover, "ckbRemoverBarras", "Barras");
    ckbRemoveponto = Caixa(grpRemover, "ckbRemoveponto", "Pontos");
    ckbRemovertraco = Caixa(grpRemover, "ckbRemovertraco", "Hífen");
    remover->addWidget(ckbRemoverZeros, 0, 0);
    remover->addWidget(ckbRemoverEspacos, 0, 1);
    remover->addWidget(ckbRemoverBarras, 0, 2);
    remover->addWidget(ckbRemoveponto, 1, 0);
    remover->addWidget(ckbRemovertraco, 1, 1);
    rgpRetirar = new TRadioGroup(QString(), posicoes, 3, grpRemover);
    rgpRetirar->setObjectName(QStringLiteral("rgpRetirar"));
    rgpRetirar->SetItemIndex(0);
    EdtRetirar = Edit(grpRemover, "EdtRetirar");
    EdtRetirar->setMaxLength(3);
    LarguraEmCaracteres(*EdtRetirar, 3, QLatin1Char('W'));
    auto* linhaRetirar = new QHBoxLayout;
    linhaRetirar->addWidget(rgpRetirar, 1);
    linhaRetirar->addWidget(EdtRetirar);
    remover->addLayout(linhaRetirar, 2, 0, 1, 3);
    opcoes->addWidget(grpRemover);

    grpAcrescentar = new TGrupoMedido(Texto("Acrescentar no código público do item"), pnlGravaDefault);
    auto* acrescentar = new QHBoxLayout(grpAcrescentar);
    acrescentar->setContentsMargins(6, 0, 6, 2);
    radTipo = new TRadioGroup(QString(), posicoes, 3, grpAcrescentar);
    radTipo->setObjectName(QStringLiteral("radTipo"));
    radTipo->SetItemIndex(0);
    edtSufixo = Edit(grpAcrescentar, "edtSufixo");
    edtSufixo->setMaxLength(3);
    LarguraEmCaracteres(*edtSufixo, 3, QLatin1Char('W'));
    acrescentar->addWidget(radTipo, 1);
    acrescentar->addWidget(edtSufixo);
    opcoes->addWidget(grpAcrescentar);

    // The caption is wider than the form: it wraps beside its box.
    chkRegimeEspecialST = Caixa(pnlGravaDefault, "chkRegimeEspecialST", "");
    chkRegimeEspecialST->setToolTip(
        Texto("Regime especial de Substituição Tributária - NF com Desconto aplicado "
              "no ICMS Retido que equivale ao \"ajuste de preço\"."));
    auto* legendaRegime = new TLegendaCaixa(
        Texto("Esta NF possui desconto do ICMS Retido \"ajuste de preço\"."), *chkRegimeEspecialST);
    auto* linhaRegime = new QHBoxLayout;
    linhaRegime->setSpacing(4);
    linhaRegime->addWidget(chkRegimeEspecialST, 0, Qt::AlignTop);
    linhaRegime->addWidget(legendaRegime, 1);
    opcoes->addLayout(linhaRegime);
    // Each choice on one row: the form's height holds them only so.
    rdgImportaMVA =
        new TRadioGroup(QStringLiteral("Importar o % do MVA do:"),
                        {QStringLiteral("Arquivo xml"), Texto("Referência do CFOP")}, 2, pnlGravaDefault);
    rdgImportaMVA->setObjectName(QStringLiteral("rdgImportaMVA"));
    rdgImportaMVA->SetItemIndex(1);
    rdgImportacst = new TRadioGroup(Texto("Considerar para Referência do CFOP: "),
                                    {QStringLiteral("CST (Arquivo xml)"), Texto("Código de Tributação")}, 2,
                                    pnlGravaDefault);
    rdgImportacst->setObjectName(QStringLiteral("rdgImportacst"));
    rdgImportacst->SetItemIndex(0);
    rdgBuscaNCM = new TRadioGroup(QStringLiteral("Considerar o NCM do:"),
                                  {QStringLiteral("Arquivo xml"), QStringLiteral("Cadastro do Item")}, 2,
                                  pnlGravaDefault);
    rdgBuscaNCM->setObjectName(QStringLiteral("rdgBuscaNCM"));
    // Starts on the item's own registration. FormCreate moves it to the XML and locks it when the
    // branch validates the NCM.
    rdgBuscaNCM->SetItemIndex(1);
    // Room for the third entry some brands add.
    rgBaixaPedido =
        new TRadioGroup(QStringLiteral("Realizar baixa do pedido através do"),
                        {QStringLiteral("Pedido"), QStringLiteral("Pedido Montadora")}, 3, pnlGravaDefault);
    rgBaixaPedido->setObjectName(QStringLiteral("rgBaixaPedido"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{rdgImportaMVA, rdgImportacst, rdgBuscaNCM, rgBaixaPedido}) {
        opcoes->addWidget(w);
    }
    for (TRadioGroup* grupo :
         {rgpRetirar, radTipo, rdgImportaMVA, rdgImportacst, rdgBuscaNCM, rgBaixaPedido}) {
        // All six groups share this handler. It looks at radTipo alone, so a click in another
        // group just repeats that test.
        connect(grupo, &TRadioGroup::Clicado, this, &TfrmImportaNFe::radTipoClick);
        // The thin margins of the form's other groups: with the style's own the options overflow the form.
        grupo->layout()->setContentsMargins(6, 0, 6, 2);
    }
    // The choices inside a titled group need no frame of their own.
    for (TRadioGroup* grupo : {rgpRetirar, radTipo}) {
        grupo->setFlat(true);
        grupo->layout()->setContentsMargins(0, 0, 0, 0);
    }
    linhas->addWidget(pnlGravaDefault);

    grpAtualizaPEdido = new TGrupoMedido(QStringLiteral("Pedidos"), corpo);
    grpAtualizaPEdido->setObjectName(QStringLiteral("grpAtualizaPEdido"));
    // The caption is wider than the group: it wraps beside its box.
    chkAPedidos = Caixa(grpAtualizaPEdido, "chkAPedidos", "");
    chkAPedidos->setChecked(true);
    auto* pedidos = new QHBoxLayout(grpAtualizaPEdido);
    pedidos->setContentsMargins(6, 0, 6, 2);
    pedidos->setSpacing(4);
    pedidos->addWidget(chkAPedidos, 0, Qt::AlignTop);
    pedidos->addWidget(
        new TLegendaCaixa(Texto("Associar automaticamente os itens aos pedidos. (870) "), *chkAPedidos), 1);
    // The two one-box groups side by side, each caption wrapped in its half.
    auto* linhaCaixas = new QHBoxLayout;
    linhaCaixas->setSpacing(4);
    linhaCaixas->addWidget(grpAtualizaPEdido, 1);
    linhas->addLayout(linhaCaixas);

    grpICMSDesonerado = new TGrupoMedido(QStringLiteral("ICMS Desonerado"), corpo);
    chkICMSDesoneradoDescNota = Caixa(grpICMSDesonerado, "chkICMSDesoneradoDescNota", "");
    chkICMSDesoneradoDescNota->setToolTip(
        Texto("Ao marcá-lo, considera que o valor do ICMS Desonerado foi descontado do total da nota."));
    auto* desonerado = new QHBoxLayout(grpICMSDesonerado);
    desonerado->setContentsMargins(6, 0, 6, 2);
    desonerado->setSpacing(4);
    desonerado->addWidget(chkICMSDesoneradoDescNota, 0, Qt::AlignTop);
    desonerado->addWidget(new TLegendaCaixa(QStringLiteral("ICMS Desonerado descontado do total da nota."),
                                            *chkICMSDesoneradoDescNota),
                          1);
    linhaCaixas->addWidget(grpICMSDesonerado, 1);

    rgdNotaOrigem = new TGrupoMedido(Texto("Nota Fiscal de Origem (Devolução)"), corpo);
    rgdNotaOrigem->setObjectName(QStringLiteral("rgdNotaOrigem"));
    rgdNotaOrigem->setVisible(false);
    linhas->addWidget(rgdNotaOrigem);

    // The group's title is wider than the form: it wraps over the group.
    lblTagItemXML = new TRotuloMedido(
        QStringLiteral("Utilizar a seguinte TAG do XML para importação do código do item"), corpo);
    lblTagItemXML->setObjectName(QStringLiteral("lblTagItemXML"));
    lblTagItemXML->setTextFormat(Qt::PlainText);
    lblTagItemXML->setWordWrap(true);
    lblTagItemXML->setVisible(false);
    linhas->addWidget(lblTagItemXML);
    rdgTagItemXML =
        new TRadioGroup(QString(), {QStringLiteral("<cProd>"), QStringLiteral("<xProd>")}, 2, corpo);
    rdgTagItemXML->setObjectName(QStringLiteral("rdgTagItemXML"));
    rdgTagItemXML->SetItemIndex(0);
    rdgTagItemXML->setVisible(false);
    lblTagItemXML->setBuddy(rdgTagItemXML);
    linhas->addWidget(rdgTagItemXML);
    linhas->addStretch();

    auto* botoes = new QHBoxLayout;
    btnOK = new TBotaoMedido(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancelar = new TBotaoMedido(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    // The full height, with room for the tag rows; FormShow takes that room away when those rows
    // are hidden.
    setFixedSize(kLargura, kAltura);

    // The panel is in no layout: it lies over the dialog with its own size. The local pointer
    // keeps the concrete type, which is needed further down to set AoMostrar.
    auto* painelNissan = new TPainelSobDemanda(this);
    pnlSelecionarPedidoNissan = painelNissan;
    pnlSelecionarPedidoNissan->setObjectName(QStringLiteral("pnlSelecionarPedidoNissan"));
    pnlSelecionarPedidoNissan->resize(400, 250);
    pnlSelecionarPedidoNissan->setVisible(false);
    auto* nissan = new QVBoxLayout(pnlSelecionarPedidoNissan);
    // Made now, unlike the grid, because EscolhePedidoNaTela gives it the candidates before the
    // panel's first show.
    dtsSelecionaItemNissan = new TDataSource(this);
    painelNissan->AoMostrar = [this, nissan] {
        grdSelecionaItemNissan = new TcxDBGridQOR(pnlSelecionarPedidoNissan);
        grdSelecionaItemNissan->SetDataSource(dtsSelecionaItemNissan);
        nissan->addWidget(grdSelecionaItemNissan);
        btnSelecionouPedNissan = new TBotaoMedido(QStringLiteral("&Ok"), pnlSelecionarPedidoNissan);
        btnCancelarPedNissan = new TBotaoMedido(QStringLiteral("&Cancelar"), pnlSelecionarPedidoNissan);
        // These two stay hidden and only carry the decision. EscolhePedidoNaTela waits for their
        // clicks, which btnSelecionouPedNissanClick and btnCancelarPedNissanClick send once the
        // selection is checked or the cancelling confirmed.
        btnSelecionaPedNissan = new TBotaoMedido(pnlSelecionarPedidoNissan);
        btnCancelaPedNissan = new TBotaoMedido(pnlSelecionarPedidoNissan);
        btnSelecionaPedNissan->setVisible(false);
        btnCancelaPedNissan->setVisible(false);
        nissan->addWidget(btnSelecionouPedNissan);
        nissan->addWidget(btnCancelarPedNissan);
        connect(btnSelecionouPedNissan, &QPushButton::clicked, this,
                [this] { btnSelecionouPedNissanClick(); });
        connect(btnCancelarPedNissan, &QPushButton::clicked, this, [this] { btnCancelarPedNissanClick(); });
        // Made while the panel shows: shown with it.
        grdSelecionaItemNissan->show();
        btnSelecionouPedNissan->show();
        btnCancelarPedNissan->show();
    };

    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Nothing may cross the event loop: an abort has said what it had to, a failure is shown here.
        try {
            btnOKClick();
        } catch (const EAbort&) {
            return;
        } catch (const std::exception& e) {
            ExibeMensagem(QString::fromUtf8(e.what()), mtError, {mbOK});
            return;
        }
        // Reached only when btnOKClick returned normally. After an abort or a failure the dialog
        // stays open with what was entered.
        accept();
    });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBuscarBanco, &QPushButton::clicked, this, [this] { btnBuscarBancoClick(); });
    connect(btnSelFornecedor, &QToolButton::clicked, this, [this] { btnSelFornecedorClick(); });
    connect(edtNFe, &QLineEdit::editingFinished, this, [this] { edtNFeExit(); });
    connect(edtCodFornecedor, &QLineEdit::editingFinished, this, [this] { edtCodFornecedorExit(); });
    connect(edtTransacao, &QLineEdit::editingFinished, this, [this] { edtTransacaoExit(); });
    // This signal comes from a person's choice only. The click handler settles the origin group
    // first; the close-up handler then copies the code into its edit and applies the department.
    connect(cbxTipoTransacao, &QComboBox::activated, this, [this] {
        cbxTipoTransacaoClick();
        cbxTipoTransacaoCloseUp();
    });
    connect(btnNFe, &QToolButton::clicked, this, [this] {
        const QString arquivo = QFileDialog::getOpenFileName(this, QString(), sPvDirArquivosXML,
                                                             Texto("Nota Fiscal Eletrônica (*.xml)"));
        if (!arquivo.isEmpty()) {
            // A text set from code raises no editingFinished, so the file is read by the direct
            // call that follows.
            edtNFe->setText(arquivo);
            edtNFeExit();
        }
    });
}

void TfrmImportaNFe::CriaListasDeTrabalho() {
    // A dialog brought back for the next file empties the lists it made for the one before.
    const auto esvaziaOuCria = [](std::unique_ptr<TClientDataSet>& dados,
                                  std::unique_ptr<TClientDataSet> (*cria)()) {
        // A list is emptied in place only when it is open and browsing. One that is missing,
        // closed or left in the middle of an insert or edit is replaced by a new one.
        if (dados && dados->Active() && dados->State() == dsBrowse) {
            dados->EmptyDataSet();
        } else {
            dados = cria();
        }
    };
    esvaziaOuCria(cdsitemseleciona, CriaListaItensXML);
    esvaziaOuCria(cdsItemDevolucao, CriaListaDevolucao);
}

// Prepares the dialog for the current branch, first from the constructor and again from Reinicia.
// What is costly to build is kept when it still fits, while flags and origin references are set
// anew. It does not touch the person's saved options, which FormShow brings in later.
void TfrmImportaNFe::FormCreate() {
    const int empresa = Aplicacao->Empresa;
    const int revenda = Aplicacao->Revenda;
    edtDepartamento->Connection = dmConexao->SQLConnection;
    // Run again when a dialog serves the next file: its columns stand already.
    if (edtDepartamento->Columns.Count() == 0) {
        edtDepartamento->Columns.Add(Texto("Cód."), 6, true, QString());
        edtDepartamento->Columns.Add(QStringLiteral("Departamento"), 40, false, QString());
    }
    // Made again only for another branch: a dialog serving the next file of a run has it already.
    if (edtDepartamento->CommandText.isEmpty() || departamentosDe_ != std::pair(empresa, revenda)) {
        // The branch's numbers are written into the query's text, so the pair it was made for is
        // remembered and compared on the next run.
        departamentosDe_ = {empresa, revenda};
        const QString departamentos = QStringLiteral(
            "SELECT DEPARTAMENTO, NOME FROM GER_DEPARTAMENTO WHERE EMPRESA = %1 AND REVENDA = %2 ORDER BY "
            "NOME");
        edtDepartamento->CommandText = departamentos.arg(empresa).arg(revenda);
    }
    edtDepartamento->FieldIndex = QStringLiteral("DEPARTAMENTO");
    edtDepartamento->FieldLabel = QStringLiteral("NOME");
    edtDepartamento->MensagemInvalido = Texto("Registro não encontrado!");
    edtDepartamento->Open();

    CarregaCombo(*cbxTipoTransacao, *dmNotasEntrada->cdsTipoTransacao, QStringLiteral("TIPO_TRANSACAO"),
                 QStringLiteral("DES_TIPO_TRANSACAO"));
    CarregaCombo(*cbxViaTransporte, *dmNotasEntrada->cdsViaTransporte, QStringLiteral("VIA_TRANSPORTE"),
                 QStringLiteral("DES_VIA_TRANSPORTE"));

    const QString chave = QStringLiteral(
        " WHERE EMPRESA = :Empresa AND REVENDA = :Revenda AND NUMERO_NOTA_FISCAL = "
        ":NumeroNota AND SERIE_NOTA_FISCAL = :SerieNota AND TIPO_TRANSACAO = "
        ":TipoTransacao AND CONTADOR = :Contador");
    // Only the texts and parameters are prepared here; neither set is opened. Header and items
    // share one key, so the same six values must be given to both for the items to belong to the
    // header.
    for (TClientDataSet* dados : {dmNotasEntrada->cdsNFEntradaCon, dmNotasEntrada->cdsNFEntradaItem}) {
        ConsultaPorNota(*dados, (dados == dmNotasEntrada->cdsNFEntradaCon
                                     ? QStringLiteral("SELECT * FROM FAT_MOVIMENTO_CAPA")
                                     : QStringLiteral("SELECT * FROM FAT_MOVIMENTO_ITEM")) +
                                    chave);
    }

    // One row each, the same for a whole batch run: read without building a dataset for every dialog.
    const TLista chaveRevenda{{"EMPRESA", empresa}, {"REVENDA", revenda}};
    const TListaLinhas revendaRow = LinhasDoLote(
        QStringLiteral("SELECT DIR_ARQUIVOS_XML, CONSISTIR_CNPXML, FCI_USA_PEPS FROM GER_REVENDA "
                       "WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA"),
        chaveRevenda);
    // The columns are read by their position in the select above, so the two must change together.
    // Without a row for the branch, the three fields keep the values they had.
    if (!revendaRow.empty()) {
        sPvDirArquivosXML = revendaRow.front().value(0).toString();
        sPbObrigaXMLCNPJ = revendaRow.front().value(1).toString();
        bPvFCIUsaFEPS = revendaRow.front().value(2).toString() == kSim;
    }

    bPvIncluirNota = true;
    const TListaLinhas parametros = LinhasDoLote(
        QStringLiteral("SELECT OPCAO_ATUALIZA_NOTAS_NFENTRADA, ATUALIZA_FCI, ATUALIZAR_CEST_PECASVEIC, "
                       "SUBSTITUIR_ITENS_XML, NAO_IMPORTAR_XML_SEM_PEDIDO, NAO_ATU_GTIN_VIA_XML, "
                       "VALIDA_NCM_IMPORTA_XML FROM PEC_PARAMETRO WHERE EMPRESA = :EMPRESA AND "
                       "REVENDA = :REVENDA"),
        chaveRevenda);
    // The number is the column's place in the select above: opcao(3) reads SUBSTITUIR_ITENS_XML.
    // Only the text S turns an option on; a null, another text or a branch without a parameter row
    // leaves it off.
    auto opcao = [&](int coluna) {
        return !parametros.empty() && parametros.front().value(coluna).toString() == kSim;
    };
    bPvOpcaoAtualizaNota = opcao(0);
    bPvOpcaoAtualizaFCI = opcao(1);
    bPvOpcaoAtualizaCEST = opcao(2);
    bPvOpcaoAtualizaItem = opcao(3);
    bPvOpcaoNaoImportaXMLSemPed = opcao(4);
    bPvOpcaoNaoAtualizarGTINviaXML = opcao(5);
    bPvOpcaoValidaNCMImportaXML = opcao(6);

    // The references to an origin invoice belong to one file. Left standing, they would tie the
    // next file to the origin validated for an earlier one.
    iPbEmpresaOrigem = iPbRevendaOrigem = iPbOperacaoOrigem = 0;
    rPbNFOrigem = 0;
    iPbContador = 0;
    iPvClienteDevol = 0;
    iPvFatOperacaoOriginal = 0;
    bPbGerarPreNota = false;
    if (bPvOpcaoValidaNCMImportaXML) {
        // Index 0 is the XML's NCM. The group is also disabled, so the person cannot go back to
        // the item's registration.
        rdgBuscaNCM->SetItemIndex(0);
        rdgBuscaNCM->setEnabled(false);
    }
    // Must be set before the next call, which uses it both for the order choice and for the right
    // to associate orders.
    UsaNissanRIM = ImportaNFe::UtilizaRIMNissan();
    FormaDaMarcaEDoUsuario();
}

// What the brand and the user's rights make of the form stands when it is built: a dialog kept for
// the next file then has it already, and its showing finds nothing to change.
void TfrmImportaNFe::FormaDaMarcaEDoUsuario() {
    rgBaixaPedido->SetItemIndex(BaixaPedidoDaMarca());
    pnlCodigocomCor->setVisible(Aplicacao->Marca() == QLatin1String("YAMA"));
    // The user's right is asked once for all the files a kept dialog serves, as the session keeps
    // the user's rights.
    if (!associaDoUsuario_ || associaDoUsuario_->first != Aplicacao->Usuario) {
        // The user is stored beside the answer, so another user logging in makes the right be
        // asked again.
        associaDoUsuario_.emplace(Aplicacao->Usuario, dmGeral->PermissaoFuncao(Aplicacao->Usuario, 870));
    }
    // This says whether the person may change the association option, not whether the option is
    // on. A user with the right still gets false under UsaNissanRIM, and FormShow ticks the box
    // whenever it is false.
    bPvPodeAssociar = associaDoUsuario_->second && !UsaNissanRIM;
    grpAtualizaPEdido->setEnabled(bPvPodeAssociar);
    chkAPedidos->setEnabled(bPvPodeAssociar);
}

int TfrmImportaNFe::BaixaPedidoDaMarca() const {
    // The comparison and the || bind before the ?:, so either condition alone gives 1. Index 1 is
    // "Pedido Montadora" and 0 is "Pedido".
    return UsaNissanRIM || Aplicacao->Marca() == QLatin1String("ZRVK") ? 1 : 0;
}

// Runs once per opening and its order counts. The saved options come in first, the rules of branch
// and brand then overwrite them, and the handlers at the end derive supplier, department and
// origin group from what the controls finally hold.
void TfrmImportaNFe::FormShow() {
    if (frmMenu) {
        // Without the main window the controls keep the values they already have. The numbers 0
        // and 2 go with these panels in FormClose as well, so what is saved there and read here
        // must keep the same pair.
        frmMenu->RestauraDefault(*this, *pnlGravaDefault, 0, false, false, LeOpcoesGravadas);
        frmMenu->RestauraDefault(*this, *grpAtualizaPEdido, 2, false, false, LeOpcoesGravadas);
    }
    // The saved options may not loosen the NCM rule of the branch nor choose the orders' key.
    if (bPvOpcaoValidaNCMImportaXML) {
        rdgBuscaNCM->SetItemIndex(0);
    }
    rgBaixaPedido->SetItemIndex(BaixaPedidoDaMarca());
    // The count keeps a dialog opened again from getting the third entry twice. It is added after
    // the index is set, so the brand's choice stands.
    if (Aplicacao->Marca() == QLatin1String("MBB") && rgBaixaPedido->Count() < 3) {
        rgBaixaPedido->AdicionaItem(QStringLiteral("Pedido DIMS"));
    }
    CriaListasDeTrabalho();

    // Restored values raise no editingFinished or activated, so the dependent fields are filled by
    // these direct calls. An empty supplier code just clears the supplier's fields.
    edtCodFornecedorExit();
    cbxTipoTransacaoClick();
    if (!cbxTipoTransacao->currentText().isEmpty()) {
        // The combo wins over the typed code when it has a choice; with none, the edit keeps its
        // text and still decides the department below.
        edtTransacao->setText(cbxTipoTransacao->KeyValue().toString());
    }
    if (!edtTransacao->text().isEmpty()) {
        AplicaDepartamentoTransacao(edtTransacao->text());
    }
    if (!bPvPodeAssociar) {
        // Someone who may not change the option always works with it on, whatever was saved or set
        // before.
        chkAPedidos->setChecked(true);
    }
    lblTagItemXML->setVisible(Aplicacao->MostrarParametrosTirvane);
    rdgTagItemXML->setVisible(Aplicacao->MostrarParametrosTirvane);
    // The form is designed with the tag's caption and group; without them, it is that much shorter
    // (the two rows and the spacing above each).
    const QWidget& corpo = *rdgTagItemXML->parentWidget();
    // The caption wraps, so its height depends on the body's width and is measured again only when
    // that changes. With a caption 26 high, a group 38 high and the body's spacing of 1, the form
    // becomes 26 + 38 + 2 = 66 shorter.
    if (corpo.width() != larguraDoCorpo_) {
        larguraDoCorpo_ = corpo.width();
        alturaTag_ = lblTagItemXML->heightForWidth(corpo.width()) + rdgTagItemXML->sizeHint().height() +
                     2 * corpo.layout()->spacing();
    }
    setFixedSize(kLargura, Aplicacao->MostrarParametrosTirvane ? kAltura : kAltura - alturaTag_);
    if (edtNFe->isEnabled()) {
        edtNFe->setFocus();
    }
    sPbNaturezaOperacao.clear();
}

void TfrmImportaNFe::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored.
    // Running FormShow for those, or for a second show of an open dialog, would put the saved
    // options over what the person has changed.
    if (!event->spontaneous() && !aberto_) {
        aberto_ = true;
        FormShow();
        // Comes after FormShow, which fixes the final height that centring needs.
        CentraNaPrincipal();
    }
}

void TfrmImportaNFe::CentraNaPrincipal() {
    const QScreen* tela = screen();
    if (!tela) {
        return;
    }
    const QRect area = tela->availableGeometry();
    QRect janela(QPoint(0, 0), frameGeometry().size());
    // The frame's size is used, so the title bar counts. The centre is that of the main window
    // when it is visible, otherwise that of the screen's free area.
    janela.moveCenter(frmMenu && frmMenu->isVisible() ? frmMenu->frameGeometry().center() : area.center());
    // Keeps the whole window within the screen. On an area from 0 to 1919, a window 400 wide may
    // start at 1519 + 1 = 1520 at most. The inner max covers a window wider than the area:
    // std::clamp requires its lower bound not to exceed the upper, and the left edge then stays in
    // sight.
    janela.moveLeft(
        std::clamp(janela.left(), area.left(), std::max(area.left(), area.right() - janela.width() + 1)));
    janela.moveTop(
        std::clamp(janela.top(), area.top(), std::max(area.top(), area.bottom() - janela.height() + 1)));
    move(janela.topLeft());
}

// Opens the dialog for a batch with the same FormShow a person gets, but no window. It marks the
// dialog as open, so calling it twice changes nothing; FechaSemTela is its counterpart.
void TfrmImportaNFe::AbreSemTela() {
    if (!aberto_) {
        aberto_ = true;
        // Nobody reads what the line edits show: their texts are kept as they are set, but not shaped
        // and laid out on every file. The dialog is never shown after it served without a window.
        if (!textosSemLayout_) {
            textosSemLayout_ = true;
            for (QLineEdit* edit : findChildren<QLineEdit*>()) {
                edit->setEchoMode(QLineEdit::NoEcho);
            }
        }
        FormShow();
    }
}

// Returns a closed dialog to its just-built state for another file. False means the caller cannot
// reuse it: it is still open, in which case the controls are not touched, or its controls could
// not be restored.
bool TfrmImportaNFe::Reinicia(const std::vector<const QWidget*>& valoresDoChamador) {
    if (aberto_ || !controlesNovos_.Restaura(valoresDoChamador)) {
        return false;
    }
    // The work lists keep their fields for the next file, which empties them when it shows.
    std::unique_ptr<TClientDataSet> itens = std::move(cdsitemseleciona);
    std::unique_ptr<TClientDataSet> devolucao = std::move(cdsItemDevolucao);
    // Assigning fresh base objects resets all the fields these two classes hold, so a field added
    // to them needs no line here. The work lists are moved out first because the assignment would
    // release them.
    static_cast<TEstadoImportaNFe&>(*this) = TEstadoImportaNFe();
    static_cast<TEstadoInternoImportaNFe&>(*this) = TEstadoInternoImportaNFe();
    cdsitemseleciona = std::move(itens);
    cdsItemDevolucao = std::move(devolucao);
    // Runs after the reset, since it fills again the options and flags just cleared.
    FormCreate();
    return true;
}

// QDialog sends accept, reject and the window's close through here, so the closing steps run
// whichever way a person leaves. They run before the base hides the dialog, so Encerra still sees
// it as visible and leaves its pending events alone.
void TfrmImportaNFe::done(int result) {
    Encerra();
    QDialog::done(result);
}

// Closes without going through done: no window has to be hidden and no finished signal is raised,
// only the result is set.
void TfrmImportaNFe::FechaSemTela() {
    Encerra();
    setResult(QDialog::Rejected);
}

void TfrmImportaNFe::Encerra() {
    if (aberto_) {
        // Cleared before FormClose, so a second closing does not save or release twice. From here
        // on Reinicia accepts the dialog.
        aberto_ = false;
        FormClose();
    }
    // A dialog nobody saw has nothing to polish or paint: what it posted itself goes now, as its end
    // would drop it, and a dialog kept for the next file stays as it was built.
    if (!isVisible()) {
        DescartaEventosPendentes(*this);
    }
}

void TfrmImportaNFe::FormClose() {
    // These sets belong to one opening. Releasing cdsPvTransacaoD also makes
    // CarregaTransacoesOrigem read the origin transactions again the next time, and without
    // cdsPvItens the origin cost is 0 until an origin is validated.
    cdsPvItens.reset();
    cdsPvTransacaoD.reset();
    cdsPvAtualizaItemNotaConformeXML.reset();
    // A batch fills the dialog with its own values: they are no choice of the person who uses it.
    if (!bPbTrasquel && frmMenu) {
        // This happens on Cancel as well as on OK, since both end in done.
        frmMenu->GravaDefault(*this, *pnlGravaDefault, true, 0, QString());
        frmMenu->GravaDefault(*this, *grpAtualizaPEdido, true, 2, QString());
    }
}

// A transaction with a parts department of its own imposes it and locks the edit. A missing row, a
// null and a text of blanks all count as having none.
void TfrmImportaNFe::AplicaDepartamentoTransacao(const QString& Transacao) {
    const TListaLinhas linhas = LinhasDoLote(
        QStringLiteral("SELECT DEPARTAMENTO_PECAS FROM FAT_TIPO_TRANSACAO WHERE TIPO_TRANSACAO = :TRANSACAO"),
        {{"TRANSACAO", Transacao}});
    const QString departamento = linhas.empty() ? QString() : Trim(linhas.front().value(0).toString());
    if (!departamento.isEmpty()) {
        edtDepartamento->SetText(departamento);
        edtDepartamento->SetEnabled(false);
    } else {
        // The edit is only unlocked; its text stays for the person to keep or change.
        edtDepartamento->SetEnabled(true);
    }
}

QString TfrmImportaNFe::TransacaoEscolhida() const {
    return cbxTipoTransacao->KeyValue().toString();
}

// An unknown transaction gives an empty text, which callers comparing with "D" take as not being a
// devolution.
QString TfrmImportaNFe::SubtipoTransacao(const QString& Transacao) const {
    const TListaLinhas linhas = LinhasDoLote(
        QStringLiteral("SELECT SUBTIPO_TRANSACAO FROM FAT_TIPO_TRANSACAO WHERE TIPO_TRANSACAO = :TRANSACAO"),
        {{"TRANSACAO", Transacao}});
    return linhas.empty() ? QString() : linhas.front().value(0).toString();
}

// Presets the form from the chosen file: whether vOutro is imported, and the supplier. An empty
// path or a file that cannot be opened ends quietly and leaves the controls as they were. The
// document read here is local and is gone when the handler ends.
void TfrmImportaNFe::edtNFeExit() {
    if (edtNFe->text().isEmpty()) {
        return;
    }
    QFile arquivo(edtNFe->text());
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return;
    }
    TNotaFiscalEletronica nota;
    QString erro;
    // A true result is the failure case, with the reason in erro.
    if (XMLToNotaFiscal(arquivo.readAll(), nota, erro)) {
        ExibeMensagem(erro, mtError, {mbOK});
        return;
    }
    bool importacao = false;
    for (const auto& produto : nota.Produtos) {
        // One item is enough: a CFOP beginning with 3 is an entry from abroad, so 3102 makes the
        // whole invoice an import while 1102 does not.
        importacao = importacao || produto->CFOP.startsWith(QLatin1Char('3'));
    }
    if (!importacao) {
        bPvImportarvOutro = true;
    } else {
        TMessageDialogSpec pergunta = DialogoLocalizado(
            QStringLiteral("Importar os valores da tag <vOutro> (Embalagem) para a capa e para os itens?"),
            mtConfirmation, {mbYes, mbNo});
        // A run without a person answers No, so an import's vOutro stays out unless someone chose
        // to bring it in. Other invoices bring it in without a question.
        pergunta.HeadlessAnswer = mbNo;
        bPvImportarvOutro = Dialogs().ShowMessage(pergunta) == mrYes;
    }
    TParams params;
    QString sql;
    // An issuer with a usable CPF is sought among persons; otherwise the CNPJ is sought among
    // companies. Both queries share the parameter name DOC, so the call that opens the cursor is
    // the same.
    if (nota.Emitente->CPF.Value() != QLatin1String("00000000000") && !nota.Emitente->CPF.Value().isEmpty()) {
        params.CreateParam(ftString, QStringLiteral("DOC")).SetAsString(nota.Emitente->CPF);
        sql = QStringLiteral("SELECT CLIENTE FROM FAT_PESSOA_FISICA WHERE CPF = :DOC");
    } else {
        params.CreateParam(ftString, QStringLiteral("DOC")).SetAsString(nota.Emitente->CNPJ);
        sql = QStringLiteral("SELECT CLIENTE FROM FAT_PESSOA_JURIDICA WHERE CGC = :DOC");
    }
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    // 0 stands for no supplier found. If several rows match, the first one is taken.
    const int cliente = cursor->Next() ? cursor->Value(0).toInt() : 0;
    if (cliente > 0) {
        edtCodFornecedor->SetText(QString::number(cliente));
        edtCodFornecedorExit();
    } else {
        edtCodFornecedor->SetText(QString());
        // With the code just emptied, this call clears the name, state and document of the
        // supplier shown before.
        edtCodFornecedorExit();
        ExibeMensagem(
            QStringLiteral("Fornecedor [") + nota.Emitente->CNPJ.Value() + Texto("] não cadastrado."),
            mtWarning, {mbOK});
    }
}

// A stored XML instead of a file on disk: its file and its issuer become the dialog's.
void TfrmImportaNFe::btnBuscarBancoClick() {
    TFrmBuscaNotasImportadas busca(this);
    busca.BancoDados = Aplicacao->BancoDados;
    busca.DirArquivos = Aplicacao->DirArquivos;
    busca.CNPJDestinatario = Aplicacao->CNPJ;
    if (busca.Executa() != mrOk) {
        return;
    }
    // Setting the text raises no editingFinished, so edtNFeExit does not run from here; the
    // supplier comes from the search window's answer.
    edtNFe->setText(busca.CaminhoNotaGravada);
    if (!busca.CodigoClienteEmitente.isEmpty()) {
        edtCodFornecedor->setText(busca.CodigoClienteEmitente);
    } else {
        edtCodFornecedor->clear();
        ExibeMensagem(Texto("Fornecedor não cadastrado."), mtWarning, {mbOK});
    }
    edtCodFornecedorExit();
}

void TfrmImportaNFe::btnSelFornecedorClick() {
    // Nobody could answer the search window in a headless run, and exec would keep waiting.
    if (Dialogs().Mode() == TDialogMode::Headless) {
        return;
    }
    TfrmBuscaUmCliente busca(this);
    busca.lblPlacaVei->setVisible(false);
    busca.EdtPlacaVei->setVisible(false);
    busca.ChkExibeVeic->setVisible(false);
    if (busca.exec() != QDialog::Accepted) {
        return;
    }
    edtCodFornecedor->setText(QString::number(busca.CodigoSelecionado));
    edtCodFornecedorExit();
}

// Derives name, state and document from the supplier code. They are cleared first, so an empty or
// unknown code never stands beside another supplier's data. It is called after each change of the
// code from code as well as when the person leaves the edit.
void TfrmImportaNFe::edtCodFornecedorExit() {
    edtNomeFornecedor->clear();
    edtUFFornecedor->clear();
    edtCNPJouCPF->clear();
    const QString codigo = edtCodFornecedor->Text();
    if (codigo.isEmpty()) {
        return;
    }
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("CLIENTE"))
        .SetAsInteger(static_cast<qint64>(edtCodFornecedor->ValorFloat()));
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            "SELECT FC.NOME, FC.UF_ENTREGA, FC.FISJUR, PF.CPF, PJ.CGC FROM FAT_CLIENTE FC LEFT JOIN "
            "FAT_PESSOA_FISICA PF ON PF.CLIENTE = FC.CLIENTE LEFT JOIN FAT_PESSOA_JURIDICA PJ ON "
            "PJ.CLIENTE = FC.CLIENTE WHERE FC.CLIENTE = :CLIENTE"),
        &params);
    if (!cursor->Next()) {
        // A code that finds nothing is removed too, so later readers see no supplier instead of an
        // unknown one.
        edtCodFornecedor->SetText(QString());
        return;
    }
    edtNomeFornecedor->setText(Trim(cursor->Value(0).toString()));
    // A name longer than its edit shows its beginning, as a person reads it.
    edtNomeFornecedor->setCursorPosition(0);
    edtUFFornecedor->setText(Trim(cursor->Value(1).toString()));
    // Column 4 is the company's CGC and column 3 the person's CPF; a FISJUR other than J takes the
    // CPF. The left joins let a customer without either row be found, with an empty document.
    edtCNPJouCPF->setText(cursor->Value(2).toString() == QLatin1String("J") ? cursor->Value(4).toString()
                                                                            : cursor->Value(3).toString());
}

// Lets the typed code drive the combo. The choice is dropped first, so an empty code ends with
// nothing chosen.
void TfrmImportaNFe::edtTransacaoExit() {
    cbxTipoTransacao->SetKeyValue(QVariant());
    const QString transacao = edtTransacao->text();
    if (transacao.isEmpty()) {
        return;
    }
    cbxTipoTransacao->SetKeyValue(transacao);
    // The combo refuses a code that its list lacks, so a remaining index of -1 means the code
    // cannot be used here.
    if (cbxTipoTransacao->currentIndex() >= 0) {
        AplicaDepartamentoTransacao(transacao);
        cbxTipoTransacaoClick();
        return;
    }
    // Right 362 tells the two causes apart. A user who has it typed an invalid code, which is
    // cleared; one without it is told about the right, and the typed code stays.
    if (dmGeral->PermissaoFuncao(Aplicacao->Usuario, 362)) {
        ExibeMensagem(
            Texto("[Erro 3722] Transação informada é inválida.") + QStringLiteral("\r\n") +
                Texto("Em caso de dúvidas, verifique o Menu Faturamento > Cadastros > Tipos de Transação e "
                      "verifique o campo Utilização da transação desejada."),
            mtError, {mbOK});
        edtTransacao->clear();
    } else {
        ExibeMensagem(
            Texto("O usuário não tem a função 362 habilitada. Para realizar entradas com a finalidade de "
                  "devolução, habilite esta função em: Configuração > Cadastros > Menus/Usuários > "
                  "Usuários e Permissões."),
            mtWarning, {mbOK});
    }
}

// Copies the chosen code into the edit. With nothing chosen, a code already typed there still
// decides the department.
void TfrmImportaNFe::cbxTipoTransacaoCloseUp() {
    if (!cbxTipoTransacao->currentText().isEmpty()) {
        edtTransacao->setText(TransacaoEscolhida());
    }
    if (!edtTransacao->text().isEmpty()) {
        AplicaDepartamentoTransacao(edtTransacao->text());
    }
}

void TfrmImportaNFe::cbxTipoTransacaoExit() {
    if (!cbxTipoTransacao->currentText().isEmpty()) {
        edtTransacao->setText(TransacaoEscolhida());
        AplicaDepartamentoTransacao(edtTransacao->text());
    }
}

// Only a devolution shows the origin group: a batch of purchases never builds its contents.
void TfrmImportaNFe::CriaGrupoOrigem() {
    // The first control doubles as the mark that the group is built; cbxTipoTransacaoClick tests
    // the same pointer before it clears the group.
    if (edtNotaOrigem) {
        return;
    }
    auto* origem = new QHBoxLayout(rgdNotaOrigem);
    edtNotaOrigem = Edit(rgdNotaOrigem, "edtNotaOrigem");
    // Accepts digits only, or nothing. btnValidarClick turns the text into a number, and an empty
    // one becomes 0.
    edtNotaOrigem->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtNotaOrigem));
    edtNotaOrigem->setAlignment(Qt::AlignRight);
    edtSerieOrigem = Edit(rgdNotaOrigem, "edtSerieOrigem");
    cbxTransacaoOrigem = new TLookupCombo(rgdNotaOrigem);
    cbxTransacaoOrigem->setObjectName(QStringLiteral("cbxTransacaoOrigem"));
    cbxTransacaoOrigem->LarguraMinimaLista = 300;
    // The group's row has a fixed width: the closed list shows the start of a long description,
    // its open list the whole one.
    cbxTransacaoOrigem->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxTransacaoOrigem->setMinimumContentsLength(12);
    btnValidar = new TBotaoMedido(QStringLiteral("Validar"), rgdNotaOrigem);
    ImageOK = new TRotuloMedido(QStringLiteral("OK"), rgdNotaOrigem);
    ImageNOK = new TRotuloMedido(QStringLiteral("X"), rgdNotaOrigem);
    ImageOK->setVisible(false);
    ImageNOK->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{edtNotaOrigem, edtSerieOrigem, cbxTransacaoOrigem,
                                                      btnValidar, ImageOK, ImageNOK}) {
        origem->addWidget(w);
    }
    connect(btnValidar, &QPushButton::clicked, this, [this] { btnValidarClick(); });
    connect(cbxTransacaoOrigem, &QComboBox::activated, this, [this] { cbxTipoTransacaoClick(); });
}

// Makes sure the group and its list of outgoing transactions exist. The group comes first, because
// the combo to be filled is made with it.
void TfrmImportaNFe::CarregaTransacoesOrigem() {
    CriaGrupoOrigem();
    // A loaded set means the combo is filled already, so switching between devolution transactions
    // does not query again until FormClose releases the set.
    if (cdsPvTransacaoD) {
        return;
    }
    if (!dmConexao->RetornaDataset(
            cdsPvTransacaoD,
            QStringLiteral("SELECT TIPO_TRANSACAO, DES_TIPO_TRANSACAO FROM FAT_TIPO_TRANSACAO "
                           "WHERE TIPO = 'S' ORDER BY DES_TIPO_TRANSACAO"))) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    cbxTransacaoOrigem->CarregaLista(*cdsPvTransacaoD, QStringLiteral("TIPO_TRANSACAO"),
                                     QStringLiteral("DES_TIPO_TRANSACAO"));
}

// Adapts the form to the chosen transaction. For a devolution the origin group gets its contents
// before it becomes visible. For any other, the fields and the validated origin are cleared, so an
// origin checked earlier does not stay with a purchase.
void TfrmImportaNFe::cbxTipoTransacaoClick() {
    const bool devolucao = SubtipoTransacao(TransacaoEscolhida()) == QLatin1String("D");
    if (devolucao) {
        CarregaTransacoesOrigem();
    }
    rgdNotaOrigem->setVisible(devolucao);
    if (!devolucao) {
        // The controls exist only after a devolution was chosen at least once; until then the
        // pointer is null and there is nothing to clear.
        if (edtNotaOrigem) {
            edtNotaOrigem->clear();
            edtSerieOrigem->clear();
            cbxTransacaoOrigem->SetKeyValue(QVariant());
            ImageOK->setVisible(false);
            ImageNOK->setVisible(false);
        }
        iPbEmpresaOrigem = iPbRevendaOrigem = iPbOperacaoOrigem = 0;
        rPbNFOrigem = 0;
    }
}

// Looks for the origin invoice in the current branch by number, series, transaction and supplier,
// with CONTADOR 0, and then loads its items into cdsPvItens. The supplier is part of the search,
// so it must be filled in before validating, or another supplier's invoice with the same number is
// rightly not found.
void TfrmImportaNFe::btnValidarClick() {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    params.CreateParam(ftFloat, QStringLiteral("NUMERO")).SetAsFloat(edtNotaOrigem->text().toDouble());
    params.CreateParam(ftString, QStringLiteral("SERIE")).SetAsString(edtSerieOrigem->text());
    params.CreateParam(ftString, QStringLiteral("TRANSACAO"))
        .SetAsString(cbxTransacaoOrigem->KeyValue().toString());
    params.CreateParam(ftInteger, QStringLiteral("CLIENTE"))
        .SetAsInteger(static_cast<qint64>(edtCodFornecedor->ValorFloat()));
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            "SELECT EMPRESA, REVENDA, FATOPERACAO, NUMERO_NOTA_FISCAL, CLIENTE FROM FAT_MOVIMENTO_CAPA WHERE "
            "EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND NUMERO_NOTA_FISCAL = :NUMERO AND "
            "SERIE_NOTA_FISCAL = :SERIE AND TIPO_TRANSACAO = :TRANSACAO AND CONTADOR = 0 AND CLIENTE = "
            ":CLIENTE"),
        &params);
    // A failed search also drops the references of an earlier successful one, so they agree with
    // the mark shown.
    if (!cursor->Next()) {
        ImageNOK->move(270, ImageNOK->y());
        ImageNOK->setVisible(true);
        ImageOK->setVisible(false);
        iPbEmpresaOrigem = iPbRevendaOrigem = iPbOperacaoOrigem = 0;
        rPbNFOrigem = 0;
        return;
    }
    ImageOK->move(270, ImageOK->y());
    ImageOK->setVisible(true);
    ImageNOK->setVisible(false);
    iPbEmpresaOrigem = cursor->Value(0).toInt();
    iPbRevendaOrigem = cursor->Value(1).toInt();
    iPbOperacaoOrigem = cursor->Value(2).toInt();
    rPbNFOrigem = cursor->Value(3).toDouble();
    // These two are set for a devolution only; the general origin references above are set for any
    // invoice found.
    if (SubtipoTransacao(TransacaoEscolhida()) == QLatin1String("D")) {
        iPvClienteDevol = cursor->Value(4).toInt();
        iPvFatOperacaoOriginal = iPbOperacaoOrigem;
    }
    // The number is written without decimals or exponent: 1234567 goes in as such, where the
    // default format would give 1.23457e+06. The last three texts go through one arg call, so a %
    // inside a series is not taken for another placeholder.
    if (!dmConexao->RetornaDataset(
            cdsPvItens,
            QStringLiteral("SELECT * FROM FAT_MOVIMENTO_ITEM WHERE EMPRESA = %1 AND REVENDA = %2 AND "
                           "NUMERO_NOTA_FISCAL = %3 AND SERIE_NOTA_FISCAL = %4 AND TIPO_TRANSACAO = %5 "
                           "AND CONTADOR = 0 ORDER BY ITEM_ESTOQUE")
                .arg(iPbEmpresaOrigem)
                .arg(iPbRevendaOrigem)
                .arg(QString::number(rPbNFOrigem, 'f', 0), QuotedStr(edtSerieOrigem->text()),
                     QuotedStr(cbxTransacaoOrigem->KeyValue().toString())))) {
        throw Exception(dmConexao->GetMensagemErro());
    }
}

// Passes the OK on only when the candidates have a selected order. Otherwise the panel stays open
// and EscolhePedidoNaTela goes on waiting.
void TfrmImportaNFe::btnSelecionouPedNissanClick() {
    if (dtsSelecionaItemNissan->DataSet() &&
        ImportaNFe::PedidoNissanSelecionado(*dtsSelecionaItemNissan->DataSet())) {
        btnSelecionaPedNissan->click();
    }
}

// Only a Yes reaches the hidden button and makes EscolhePedidoNaTela return false; a No goes back
// to the panel.
void TfrmImportaNFe::btnCancelarPedNissanClick() {
    if (ExibeMensagem(Texto("Ao cancelar a seleção, nenhum item da NFe será processado. Deseja prosseguir?"),
                      mtConfirmation, {mbYes, mbNo}) == mrYes) {
        btnCancelaPedNissan->click();
    }
}

void TfrmImportaNFe::radTipoClick() {
    // Index 2 is "Nenhum": with nothing to add, the text to add is removed as well.
    if (radTipo->ItemIndex() == 2) {
        edtSufixo->clear();
    }
}

void TfrmImportaNFe::vwResultadoPropertiesChange() {
    if (dtsSelecionaItemNissan->DataSet()) {
        ImportaNFe::MantemUmPedidoSelecionado(*dtsSelecionaItemNissan->DataSet());
    }
}

// Before an origin invoice is validated there are no items to search, and the cost is 0.
double TfrmImportaNFe::RetornaCustoItemOrigem(int ItemEstoque, int Tipo) {
    return cdsPvItens ? ImportaNFe::RetornaCustoItemOrigem(*cdsPvItens, ItemEstoque, Tipo) : 0;
}

void TfrmImportaNFe::RetornaICMSRetidoRecolher(int CFOP, QString& Resultado) {
    Resultado = ImportaNFe::RetornaICMSRetidoRecolher(CFOP);
}

// The caller owns the returned dataset. An item that does not exist gives a dataset without rows,
// while a failed query throws, so the caller has to test for rows. ITEM_SUBSTITUIDO starts as the
// item itself, and the bonus tax code falls back to the normal entry code when it is null.
std::unique_ptr<TClientDataSet> TfrmImportaNFe::AbreItemEstoquePub(const QString& ItemEstoquePub) {
    std::unique_ptr<TClientDataSet> item;
    if (!dmConexao->RetornaDataset(
            item,
            QStringLiteral("SELECT ITEM_ESTOQUE, ITEM_ESTOQUE AS ITEM_SUBSTITUIDO, CODIGO_TRIBUTACAO_E, "
                           "NVL(CODIGO_TRIBUTACAO_BONIF, CODIGO_TRIBUTACAO_E) AS CODIGO_TRIBUTACAO_BONIF, "
                           "ITEM_DE_FABRICA, UNIDADE_MEDIDA, UNIDADE_MEDIDA_CONVERSAO, POSICAO_FISCAL AS NCM "
                           "FROM PEC_ITEM_ESTOQUE WHERE EMPRESA = %1 AND ITEM_ESTOQUE_PUB = %2")
                .arg(Aplicacao->Empresa)
                .arg(QuotedStr(ItemEstoquePub)))) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    return item;
}

// Inside this method the parameter hides the helper function of the same name.
void TfrmImportaNFe::RetiraPrefixoPedido(const QString& Texto, QString& Resultado) {
    Resultado = ImportaNFe::RetiraPrefixoPedido(Texto);
}
