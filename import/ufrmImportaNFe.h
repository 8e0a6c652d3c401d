#pragma once
// The import dialog of one NF-e file: its options, the work lists of its engines, and the import
// itself (btnOKClick). A person chooses the file and presses OK; the batch fills the same controls,
// sets bPbTrasquel and calls ImportaXMLPub. One import is one database transaction: the invoice is
// written whole or not at all.

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "controls/forms/EstadoDosControles.h"
#include "controls/edits/RadioGroup.h"
#include "controls/forms/RotuloMedido.h"
#include "import/uImportaItemApoio.h"
#include "platform/data/ClientDataSet.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TEditNumero;
class TEditSelRegistro;
class TNotaFiscalEletronica;
class TProduto;
struct TOpcoesItemXML;
class TcxDBGridQOR;
class TDataSource;

// A combo whose entries are the rows of a list: the key of the chosen row is its value.
class TLookupCombo : public TComboMedido {
    Q_OBJECT
public:
    explicit TLookupCombo(QWidget* parent = nullptr);
    // Takes the rows of the list (its key and shown fields) in their order.
    void CarregaLista(TDataSet& lista, const QString& campoChave, const QString& campoLista);
    // Null when no entry is chosen.
    QVariant KeyValue() const;
    // Chooses the entry of that key; a key not in the list chooses none.
    void SetKeyValue(const QVariant& chave);
    // The least width of the open list, 0 for the combo's own.
    int LarguraMinimaLista = 0;
    // The size rule, taken when the combo is first polished: Qt builds the list's view to take it,
    // and a dialog nobody sees never needs that view.
    void AjustaTamanhoAoPolir(QComboBox::SizeAdjustPolicy politica);
    void showPopup() override;

protected:
    bool event(QEvent* evento) override;

private:
    std::optional<QComboBox::SizeAdjustPolicy> politica_;
};

// What one import of the dialog reads and leaves behind: its work lists and its run state and
// outcome. A new dialog holds these values; a dialog used again for the next file gets them back
// whole (TfrmImportaNFe::Reinicia).
struct TEstadoImportaNFe {
    // Work lists.
    std::unique_ptr<TClientDataSet> cdsitemseleciona;
    std::unique_ptr<TClientDataSet> cdsItemDevolucao;
    std::unique_ptr<TClientDataSet> cdsPvTransacaoD;
    // The validated origin invoice's items: none until a person validates one (each cost is 0 then).
    std::unique_ptr<TClientDataSet> cdsPvItens;
    std::unique_ptr<TClientDataSet> cdsPvAtualizaItemNotaConformeXML;
    std::unique_ptr<TClientDataSet> cdsFreteNFe;

    // Run state and outcome.
    bool bPbTrasquel = false;
    bool bPbNotaImportada = false;
    QString sPbMsgErroTrasquel;
    QString sPbMsgAdvertTrasquel;
    int iPbContador = 0;
    QString sPbSerie;
    // The screen named in the error log of the devolution links.
    QString sPbOrigemExecucao = QStringLiteral("TfrmImportaNFe");
    QString sPbNaturezaOperacao;
    QString sPbTemBaseICMSReduzido;
    QString sPbCliForSimplesNacional;
    QString sPbInfCpl;
    bool bPbGerarPreNota = false;
    int iPbNumeroPreNF = 0;
    bool bPbItemComTrocaTributacao = false;
    QString sPbObrigaXMLCNPJ;
    int iPbEmpresaOrigem = 0;
    int iPbRevendaOrigem = 0;
    int iPbOperacaoOrigem = 0;
    double rPbNFOrigem = 0;
    int ipbempresatra = 0;
    int ipbrevendatra = 0;
    int iPbOperacaotra = 0;
    double iPbNFOrigemtran = 0;
    int Tipo_Contato = 0;
    int Sub_Tipo_Contato = 0;
    int Forma_Contato = 0;
    int Origem_Trafego = 0;
};

// The dialog's own state of one import: the branch's options FormCreate reads and what the steps
// keep between them.
struct TEstadoInternoImportaNFe {
    bool bPvIncluirNota = true;
    // This import's key was read with counter 0 and no header holds it: the counter needs no search.
    bool bPvContadorZeroLivre = false;
    bool bPvOpcaoAtualizaNota = false;
    bool bPvOpcaoAtualizaFCI = false;
    bool bPvOpcaoAtualizaCEST = false;
    bool bPvOpcaoAtualizaItem = false;
    bool bPvOpcaoNaoImportaXMLSemPed = false;
    bool bPvOpcaoNaoAtualizarGTINviaXML = false;
    bool bPvOpcaoValidaNCMImportaXML = false;
    bool bPvFCIUsaFEPS = false;
    bool bPvSubtItensComConfirmacaoAutomatica = false;
    bool bPvImportarvOutro = false;
    bool UsaNissanRIM = false;
    // The user may link the items to their orders (function 870) and the brand lets him.
    bool bPvPodeAssociar = false;
    bool bNaoImportaXMLSemPedido = false;
    int iPvClienteDevol = 0;
    int iPvFatOperacaoOriginal = 0;
    int iPvContaNotaDevol = 0;
    int iPvNumeroPreNF = 0;
    QString sPvSeriePreNF;
    int iPvContadorPreNF = 0;
    bool bPvExistePreNF = false;
    QString sPvPedidoVolvo;
    QString sPvPedidosNaoEncontrado;
    QStringList strPvArquivoPedidosNaoEncontrado;
    double rLcTotBaseIpi = 0;
    double fLcValBaseFCPST = 0;
    double fLcValFCPST = 0;
    double fPvValICMSDiferido = 0;
    QString sPvMotivoDesonerado;
    QString sPvCalcularICMSSTBruto;
    QString sPvDirArquivosXML;
    QString sPvNumeroNota;
    bool aberto_ = false;
    std::shared_ptr<TOpcoesItemXML> opcoesItem_;
};

class TfrmImportaNFe : public QDialog, public TEstadoImportaNFe, private TEstadoInternoImportaNFe {
    Q_OBJECT
    // The incoming-invoice module's payload import runs this dialog's engine with a caller's options.
    friend class TImportacaoNfePayload;

public:
    // The designed client area.
    static constexpr int kLargura = 366;
    static constexpr int kAltura = 703;

    // Runs FormCreate: the session's connection and modules must stand.
    explicit TfrmImportaNFe(QWidget* parent = nullptr);
    ~TfrmImportaNFe() override;

    void FormCreate();
    // Run by showing the dialog and by closing it.
    void FormShow();
    void FormClose();
    // A run without a person takes the dialog's steps without a window nobody sees: what showing
    // it runs, without laying it out; FechaSemTela then runs what closing it runs.
    void AbreSemTela();
    // What AbreSemTela opened: runs what closing it runs, without QDialog's closing of a window
    // that never was.
    void FechaSemTela();
    // Brings a dialog that has imported, and was closed, back to what a new one is, so that a run
    // without a person builds one dialog for all its files: the state and outcome of the import,
    // the controls as a new dialog has them, then FormCreate again. False, with the dialog left as
    // it was, when its controls changed in a way only building it again undoes. The controls in
    // valoresDoChamador keep their value: the caller sets each again before anything reads it.
    bool Reinicia(const std::vector<const QWidget*>& valoresDoChamador = {});

    // Interactive handlers.
    void edtNFeExit();
    void edtCodFornecedorExit();
    void btnBuscarBancoClick();
    void btnSelFornecedorClick();
    void edtTransacaoExit();
    void cbxTipoTransacaoCloseUp();
    void cbxTipoTransacaoExit();
    void cbxTipoTransacaoClick();
    void btnValidarClick();
    void btnSelecionouPedNissanClick();
    void btnCancelarPedNissanClick();
    void radTipoClick();
    void vwResultadoPropertiesChange();
    void AplicaDepartamentoTransacao(const QString& Transacao);

    // The import: the batch passes false (the item mapping confirms itself).
    void ImportaXMLPub(bool pMostrarSUBSTITUIR_ITENS_XML);
    void btnOKClick();

    // Header engine; false when the existing header of the key is not open.
    bool ImportaCapaXML(TNotaFiscalEletronica& Nota);
    bool ExisteNotaCapa(const QString& Serie, const QString& TipoTransacao, int Contador, double NumeroNota);
    void ExcluiParametrosImportacaoXML(const QString& Serie, const QString& TipoTransacao, int Contador,
                                       double NumeroNota);
    bool ConfirmaNovoContador(bool ComObservacaoRIM);

    // Item engine: one XML item into one row of FAT_MOVIMENTO_ITEM; false refuses the item and with it
    // the invoice. The engine's side of the dialog, which may stand in for it.
    virtual bool ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice);

    // Look-ups of the dialog that the item engine calls.
    double RetornaCustoItemOrigem(int ItemEstoque, int Tipo);
    void RetornaICMSRetidoRecolher(int CFOP, QString& Resultado);
    std::unique_ptr<TClientDataSet> AbreItemEstoquePub(const QString& ItemEstoquePub);
    void RetiraPrefixoPedido(const QString& Texto, QString& Resultado);

    // Run inside the import's transaction once the invoice stands, before the commit (the batch
    // marks its invoice here); an exception undoes the whole import.
    std::function<void(TNotaFiscalEletronica&)> AntesDeConfirmar;
    // The transaction the caller opened (the batch, around its key check) is this import's own: the
    // import commits or rolls it back as if it had begun it.
    bool AssumeTransacaoAberta = false;

    // The windows the item engine opens with a person: the new stock item for an XML item it does
    // not know (the new item's number, 0 when not confirmed), the choice among Nissan orders (the
    // chosen row left current; false when not confirmed) and the item mapping over its list. Unset,
    // the dialog opens the suite's windows; a batch run never opens them.
    std::function<int(const TProduto& item, const QString& codigo)> IncluiItemNovo;
    std::function<bool(TClientDataSet& candidatos)> SelecionaPedidoNissan;
    std::function<void(TClientDataSet& lista)> MostraMapeamento;

    // Controls, as the form places them.
    QGroupBox* grpNFe;
    QLineEdit* edtNFe;
    QToolButton* btnNFe;
    QPushButton* btnBuscarBanco;
    QFrame* pnlGravaDefault;
    QLineEdit* edtTransacao;
    TLookupCombo* cbxTipoTransacao;
    TLookupCombo* cbxViaTransporte;
    TEditNumero* edtCodFornecedor;
    QLineEdit* edtNomeFornecedor;
    QLineEdit* edtUFFornecedor;
    QToolButton* btnSelFornecedor;
    TEditSelRegistro* edtDepartamento;
    QFrame* pnlCodigocomCor;
    QCheckBox* ckbCodigocomCor;
    QLineEdit* edtCNPJouCPF;
    QGroupBox* grpRemover;
    QCheckBox* ckbRemoverZeros;
    QCheckBox* ckbRemoverEspacos;
    QCheckBox* ckbRemoverBarras;
    QCheckBox* ckbRemoveponto;
    QCheckBox* ckbRemovertraco;
    TRadioGroup* rgpRetirar;
    QLineEdit* EdtRetirar;
    QGroupBox* grpAcrescentar;
    TRadioGroup* radTipo;
    QLineEdit* edtSufixo;
    QCheckBox* chkRegimeEspecialST;
    TRadioGroup* rdgImportaMVA;
    TRadioGroup* rdgImportacst;
    TRadioGroup* rdgBuscaNCM;
    TRadioGroup* rgBaixaPedido;
    QGroupBox* grpAtualizaPEdido;
    QCheckBox* chkAPedidos;
    QGroupBox* grpICMSDesonerado;
    QCheckBox* chkICMSDesoneradoDescNota;
    QGroupBox* rgdNotaOrigem;
    // The origin group's contents: null until a devolution transaction is first chosen.
    QLineEdit* edtNotaOrigem = nullptr;
    QLineEdit* edtSerieOrigem = nullptr;
    TLookupCombo* cbxTransacaoOrigem = nullptr;
    QPushButton* btnValidar = nullptr;
    QLabel* ImageOK = nullptr;
    QLabel* ImageNOK = nullptr;
    // The tag group's title, wrapped over the group.
    QLabel* lblTagItemXML;
    TRadioGroup* rdgTagItemXML;
    QPushButton* btnOK;
    QPushButton* btnCancelar;
    QFrame* pnlSelecionarPedidoNissan;
    // The Nissan panel's contents: null until the panel first shows.
    TcxDBGridQOR* grdSelecionaItemNissan = nullptr;
    QPushButton* btnSelecionouPedNissan = nullptr;
    QPushButton* btnCancelarPedNissan = nullptr;
    QPushButton* btnSelecionaPedNissan = nullptr;
    QPushButton* btnCancelaPedNissan = nullptr;

    TDataSource* dtsSelecionaItemNissan;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void CriaControles();
    // What closing the dialog runs, shown or not.
    void Encerra();
    // Centred on the main window, of which the dialog is no child, and whole on its screen.
    void CentraNaPrincipal();
    void CriaListasDeTrabalho();
    void FormaDaMarcaEDoUsuario();
    // The orders' key the brand takes: the saved options do not choose it.
    int BaixaPedidoDaMarca() const;
    void CriaGrupoOrigem();
    // The choices of the origin group, read the first time it shows.
    void CarregaTransacoesOrigem();
    // Import of the open model inside the transaction (steps from the header on).
    void ImportaNoBanco(TNotaFiscalEletronica& Nota);
    void SomaItensNaCapa(TNotaFiscalEletronica& Nota);
    void GravaPedidosNaoEncontrados();  // the file, then the notice
    void GravaArquivoPedidos();
    void GravaAvisoPedidos();
    bool AtualizaItensConformeXML(TNotaFiscalEletronica& Nota);
    bool GravaDadosPreNota(TNotaFiscalEletronica& Nota);
    void GravaItemDevolucao();
    // The item engine's view of the dialog: its options in, its outcome back.
    TOpcoesItemXML& OpcoesDoItem();
    // The item engine's options the controls hold.
    void LeControles(TOpcoesItemXML& Opcoes) const;
    void GuardaResultadoDoItem(const TOpcoesItemXML& Opcoes);
    bool PreNotaEscolhida() const;
    // Message of the dialog: in batch mode an error goes to sPbMsgErroTrasquel too.
    void Erro(const QString& Texto);
    QString TransacaoEscolhida() const;
    QString SubtipoTransacao(const QString& Transacao) const;
    void ReabreCapa(double Numero, const QString& Serie, const QString& Transacao, int Contador);
    void LeOrigemDaDevolucao();

    // The header's fields the header steps write, found once for all the files of a run.
    TRememberedFields camposDaCapa_;
    // The controls as FormCreate left them, for Reinicia.
    TEstadoDosControles controlesNovos_;
    // Whether the line edits of a dialog nobody sees keep their texts without laying them out.
    bool textosSemLayout_ = false;
    // The height of the tag's caption and group, measured for the body's width: the same for every
    // file of a run.
    int larguraDoCorpo_ = -1;
    int alturaTag_ = 0;
    // The company and branch the department list's query was made for.
    std::pair<int, int> departamentosDe_{-1, -1};
    // The user and whether he may link the items to their orders (function 870).
    std::optional<std::pair<int, bool>> associaDoUsuario_;
};
