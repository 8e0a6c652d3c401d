#pragma once
// The item engine of the NF-e import: one item (det) of the invoice being imported becomes one row
// of FAT_MOVIMENTO_ITEM, with its stock item, tax code, CFOP, quantities, taxes and purchase order.
// It runs inside the invoice's transaction; the import dialog holds its options and outcome texts.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "import/uImportaItemApoio.h"
#include "modules/general/taxes/uReferenciaFiscal.h"

class TClientDataSet;
class TDataSet;
class TField;
class TNotaFiscalEletronica;
class TProduto;

// The dialog state the item engine reads and writes, named as the dialog names it.
struct TOpcoesItemXML {
    // Batch mode: errors and warnings become the two texts below instead of message boxes.
    bool bPbTrasquel = false;
    QString sPbMsgErroTrasquel;
    QString sPbMsgAdvertTrasquel;

    // Key of the invoice: a pre-note's, or the XML number with the dialog's series and counter.
    bool bPbGerarPreNota = false;
    int iPvNumeroPreNF = 0;
    QString sPvSeriePreNF;
    int iPvContadorPreNF = 0;
    QString sPbSerie;
    int iPbContador = 0;
    QString TipoTransacao;      // key value of cbxTipoTransacao
    QString TipoTransacaoTipo;  // TIPO of the chosen transaction: "E" or "S"
    QString SubtipoTransacao;   // SUBTIPO_TRANSACAO of the chosen transaction
    int Fonte = 0;              // FONTE of the header row

    // Supplier.
    QString CodFornecedor;  // edtCodFornecedor
    QString UFFornecedor;   // edtUFFornecedor
    QString CNPJouCPF;      // edtCNPJouCPF
    QString sPbCliForSimplesNacional = QStringLiteral("N");

    // Item code: tag, cleaning, removal and addition (radio indexes as on the form).
    int rdgTagItemXML = 0;
    bool ckbRemoverZeros = false;
    bool ckbRemoverBarras = false;
    bool ckbRemovertraco = false;
    bool ckbRemoverEspacos = false;
    bool ckbRemoveponto = false;
    int rgpRetirar = 2;
    QString EdtRetirar;
    int radTipo = 2;
    QString edtSufixo;
    bool ckbCodigocomCor = false;

    // The XML-item list of the mapping step, and whether the step ran.
    TClientDataSet* cdsitemseleciona = nullptr;
    bool bPvOpcaoAtualizaItem = false;

    // Register updates from the XML.
    bool bPvOpcaoAtualizaFCI = false;
    bool bPvFCIUsaFEPS = false;
    bool bPvOpcaoAtualizaCEST = false;
    bool bPvOpcaoNaoAtualizarGTINviaXML = false;

    // Fiscal options.
    int rdgImportaMVA = 0;  // 0 "Arquivo xml", otherwise "Referência do CFOP"
    int rdgImportacst = 0;  // 0 "CST (Arquivo xml)", otherwise "Código de Tributação"
    int rdgBuscaNCM = 0;    // 0 "Arquivo xml", otherwise "Cadastro do Item"
    bool chkRegimeEspecialST = false;
    bool bPvImportarvOutro = false;

    // Purchase orders.
    bool chkAPedidos = false;
    int rgBaixaPedido = 0;  // 0 "Pedido", 1 "Pedido Montadora", 2 "Pedido DIMS"
    bool bPvIncluirNota = true;
    bool bPvOpcaoAtualizaNota = false;
    bool bPvOpcaoNaoImportaXMLSemPed = false;
    bool UsaNissanRIM = false;
    QString sPvPedidoVolvo;
    TClientDataSet* cdsPvAtualizaItemNotaConformeXML = nullptr;

    // Items of the validated devolution origin (VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET, QUANTIDADE).
    TClientDataSet* cdsPvItens = nullptr;

    // The header row (cdsNFEntradaCon), edited for the PIS and COFINS of the NCM reference.
    TDataSet* cdsCapa = nullptr;

    // Devolution links collected while the items are stored.
    TClientDataSet* cdsItemDevolucao = nullptr;
    int iPvContaNotaDevol = 0;

    // Written by the engine.
    QString sPvCalcularICMSSTBruto = QStringLiteral("N");
    bool bPbItemComTrocaTributacao = false;
    QString sPvMotivoDesonerado;
    double dPvBasePIS = 0;
    double dPvBaseCofins = 0;
    double dPvValorPIS = 0;
    double dPvValorCofins = 0;
    bool bPvPisCofinsPorReferencia = false;  // some item took PIS/COFINS from the NCM reference
    double rLcTotBaseIpi = 0;
    double fLcValBaseFCPST = 0;
    double fLcValFCPST = 0;
    double fPvValICMSDiferido = 0;
    bool bNaoImportaXMLSemPedido = false;
    QString sPvPedidosNaoEncontrado;
    QStringList strPvArquivoPedidosNaoEncontrado;

    // Left by the engine after it posted an item: the item dataset then holds every row of that
    // invoice as the table has it, so the next item of the same invoice needs no new read.
    struct TItensAbertos {
        const TNotaFiscalEletronica* Nota = nullptr;
        int Proximo = -1;
        // The places of the set's rows when the engine knows them all (it emptied the set and has
        // posted each row since): a free place is then told without searching the rows.
        bool OrdensConhecidas = false;
        std::vector<int> Ordens;
    } ItensAbertos;

    // The chosen transaction (Transacao) whose TIPO and SUBTIPO_TRANSACAO the two fields above hold.
    // Valida is granted by the dialog for an invoice's later items only, and the next fill of the
    // options takes it back: its row stands still while one invoice is written.
    struct TTransacaoLida {
        QString Transacao;
        bool Valida = false;
    } TransacaoLida;

    // The register look-ups of the invoice being imported (Consultas.Nota), asked once each.
    struct TConsultasAbertas {
        const TNotaFiscalEletronica* Nota = nullptr;
        TConsultasDaNota Respostas;
        // The invoice's note to the fisco names the special regime's decree.
        bool FiscoComRegimeEspecial = false;
    } Consultas;

    // The windows the engine opens with a user. The new-item dialog gets the proposed values and
    // returns the new stock item's number (0 when not confirmed); the order choice gets the
    // candidate orders and leaves the chosen one as the current row (false when not confirmed).
    // Unset, the item is refused with its message.
    std::function<int(const TProduto& item, const QString& codigo)> IncluiItemNovo;
    std::function<bool(TClientDataSet& candidatos)> SelecionaPedidoNissan;
};

// The item code as the options clean it: the five character removals, then (without the mapping
// step) the removal and the addition of a prefix or suffix.
QString LimpaCodigoItem(const TOpcoesItemXML& opcoes, const QString& codigo, bool comPrefixoSufixo);

class TImportaItemXML {
public:
    // cdsNFEntradaItem: the item rows of one invoice, by the parameters Empresa, Revenda,
    // NumeroNota, SerieNota, TipoTransacao and Contador; a post is written to the table at once.
    TImportaItemXML(TOpcoesItemXML& opcoes, TClientDataSet& cdsNFEntradaItem);
    ~TImportaItemXML();

    // One item of Nota (Indice: its place in Produtos). True when its row was posted.
    bool ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice);

private:
    struct TTrabalho;

    bool Recusa(TTrabalho& t, const QString& texto);
    void Erro(const QString& texto);
    void Aviso(const QString& texto);

    bool LinhaDoItem(TTrabalho& t);
    void CodigoDoItem(TTrabalho& t);
    bool ItemDeEstoque(TTrabalho& t);
    bool ItemNaoCadastrado(TTrabalho& t);
    bool UnidadeTributacaoRevenda(TTrabalho& t);
    bool TributacaoCFOP(TTrabalho& t);
    void FlagsCFOP(TTrabalho& t);
    const QVariantList& LinhaDoCFOP(int cfop) const;
    bool QuantidadesValores(TTrabalho& t);
    bool MargemST(TTrabalho& t);
    void ColocacaoICMS(TTrabalho& t);
    void BasesIPIImportacao(TTrabalho& t);
    void TributacaoOperacao(TTrabalho& t);
    void FreteCredito(TTrabalho& t);
    bool Pedidos(TTrabalho& t);
    void AtualizaCadastro(TTrabalho& t);
    void IdentidadeFiscal(TTrabalho& t);
    void GravaLinha(TTrabalho& t);

    // Purchase orders (steps A, B and C).
    void PedidosDaNotaAtualizada(TTrabalho& t);
    bool PedidoAutomatico(TTrabalho& t, QString& pedidoXML, QString& status, bool& encontrou);
    QString PedidoDoItem(const QString& sql, const QVariant& pedido, const TTrabalho& t);
    QString EscolhePedidoNissan(TTrabalho& t,
                                const std::vector<std::pair<const char*, QVariant>>& parametros);
    void AnotaPedidoNaoEncontrado(TTrabalho& t, const QString& pedidoXML, const QString& status, bool daNota);

    // The invoice's answers of the registers that the import never writes.
    TConsultasDaNota& Registros() const { return opcoes_.Consultas.Respostas; }
    TField& Campo(TFieldNameLiteral nome) const;
    void Limpa(std::initializer_list<TFieldNameLiteral> nomes) const;
    TPrimeiraLinha LeituraDaNota() const;
    double MargemLucro(TTrabalho& t) const;
    QString UnidadeSefaz(const QString& unidade) const;

    TOpcoesItemXML& opcoes_;
    TClientDataSet& item_;
    TRememberedFields& campos_;  // the item dataset's fields the engine writes
};
