#pragma once
// The client half of the parts pair: the one instance dmPeca whose datasets forms and other
// modules bind to, the editing rules of the parts registers and of the stock items, and the
// forwarders to its server twin.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/connection/SQLDataSetVorn.h"
#include "core/connection/uDataModulePair.h"
#include "platform/data/ClientDataSet.h"
#include "platform/datetime/DateTime.h"

class TDataSource;
class TdmPecaServer;
class TDataPacket;
class TSQLConnection;
class TEditadoPeca;
class TPecPedidoModel;

// An item read out of a scanned or typed code.
struct TItemEstoque {
    QString LETRA;
    QString COD_ITEM;
    QString COD_COR;
    double QUANTIDADE = 0;
    bool COM_LETRA = false;
};

// Switches the completeness list of a stock-item post on; off by default.
extern bool bValidaCamposItem;

class TdmPeca : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmPeca(QObject* owner = nullptr);
    ~TdmPeca() override;

    // Creates the server twin, binds every client dataset to it and opens the library session.
    void SetaConexao(QObject* apl);

    // Transaction types of the session's branch; empty without a parameters row.
    QString BuscaTipoTransacao();
    QString BuscaTipoTransacaoSimulacao();
    QString sPbMensagemTran() const;
    void setsPbMensagemTran(const QString& texto);

    // Forwarders of the parameter look-ups.
    bool UtilizaPoliticaAbc(int pEmpresa, int pRevenda);
    bool UtilizaPoliticaOrigem(int pEmpresa, int pRevenda);
    bool UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca,
                                         double& pPercent);
    void BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS,
                          int& POperacao_fiscal, QString& PIsento_Outro);

    // Stock-item rules.
    bool InicializaAlertaProdutoTirvane();
    void GravaAlertaProdutoTirvane();
    bool ControleDatasAtualizacoesEcommerce();
    QString DevolveCodigoEditado(const QString& ItemPublico, const QString& Mascara);
    // Registers a stock item in the branch's warehouse system: true when the warehouse accepted it or
    // nothing had to be sent (the branch does not use one, the item has no branch record or brand);
    // sPfRetorno carries the message sent, then the reply.
    bool InsereItemWMS(int iPfEmpresa, int iPfRevenda, int iPfItemEstoque, QString& sPfRetorno,
                       bool bPfVerificarUtilizaIntegracao);
    // Forwarders of the posting into stock and the stock adjustments (dates as date-time values here).
    int Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                                const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                                const QString& BancoDados, const QString& Operacao, TDateTime Dta_Processamento,
                                const QString& TipoPeca, bool AProcessaEstoqueTerceiros);
    // The arrival SMS of postings run inside the caller's transaction, once the caller committed.
    void EnviaAvisosSMS();
    void AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, TDateTime pDataReferecia,
                       bool AProcessaEstoqueTerceiros);
    bool AcertaEstoqueCompleto(int pEmpresa, int pRevenda, TDateTime pDataInicial, TDateTime pDataFinal,
                               bool pMostraNegativo, bool pComprometido, bool pAtualizaSaldos,
                               bool pAtualizaDemandas, const QString& pTransacoesDesconsiderar,
                               bool pCombinadoComPisCofins, bool pVendaFutura, bool pEntregaFutura, bool pArmazem,
                               int pItemEstoque, bool pTodoEstoque, QVariant& plog);
    // Month-end closing of the listed branches through the general message callback; the branches
    // closed, each as "company.branch ".
    QString EncerraMes(const QString& sPEmpRev);
    // Forwarders of the parts classification of a branch list (the retroactive date as text) and of
    // the special customers of the session's branch.
    void ExecutaClassificacao(const QString& pEmpresa_revenda, bool pSomenteOrdemCompra, bool pExecutaRetroativo,
                              TDateTime pDataRetroativa, int pItemEstoque, const QString& pModelo);
    void ExecutaClassificacaoCliente(bool pMostrarMensagem);
    QString AtualizaNCM(const TDataPacket& pcdsNCM, const QString& pCodSegNCMOrig);
    void LiberaItensConferencia(int Empresa, int Revenda, const QString& Conteudo, const QString& NumeroCaixa);
    bool DuplicaPromocao(int iPfEmpresa, int iPfRevenda, int iPfPromocao, const QString& sPfSelecionados);
    bool ImportaPedidoLayout1(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido, TDataPacket& oPfArquivo);
    bool AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                              double dPfQuantidade, bool bPfComprometeItemPendente);
    bool Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato,
                           const QString& TipoTransacao, const QString& Origem, TDateTime DataOperacao,
                           const QString& Marca);
    bool Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato);
    void GuardaItensBalcao(int Empresa, int Revenda, int Contato);
    // Adds a line to a counter attendance under the next line number; false when it was refused.
    bool GravaItemBalcao(int Empresa, int Revenda, int Usuario, int Contato, int ItemEstoque, double Qtde,
                         double QtdeDisponivel, double VlrDesconto, double VlrUnitario, double VlrTotal,
                         bool Compromete);
    // The warehouse orders of an attendance; each does nothing (status "N") when the branch does not
    // use a warehouse system. Failures go to message boxes.
    QString SituacaoPedidoWMS(int iPfEmpresa, int iPfRevenda, int iPfContato);
    void CancelaPedidoWMS(int iPfEmpresa, int iPfRevenda, int iPfContato);
    void AtualizaChaveNFWMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfNumeroNF, int iPfContador,
                            const QString& sPfSerieNF, const QString& sPfTransacao, const QString& sPfTipo);
    // The warehouse's quantity of an item; 0 when empty or failed.
    double ConsultaEstoqueWMS(int iPfEmpresa, int iPfRevenda, const QString& sPfItem);
    // Moves the customer-owned stock by the send or return invoice named (number and series) of the
    // contact, reversed on a cancellation: all or nothing; false when there was nothing to move or a
    // step failed (the reason in sPbMensagemTran).
    bool MovimentaItensCws(const QString& sPfEmpresa, const QString& sPfRevenda, const QString& sPfContato,
                           const QString& sPsNroNfCws, const QString& sPsSerieNfCws, bool bPfCancelamento);
    // Recomputes a billing invoice (header and items of the caller's client datasets) before its
    // consolidation: charges, PIS/COFINS, exempt and other ICMS, ICMS-ST to collect, withheld taxes and
    // the free discount. False after a warning (a charge without merchandise total, a merchandise total
    // the items do not make up), with nothing changed.
    bool ValidaItensDescLivre(TDataSource* dtsNota, TDataSource* dtsItens, bool GravarDados, bool ImprimeNota,
                              int Tipo_Desconto, bool ConsNota, bool UsarEstesVlrsICMSRetRecol);
    // Automaker order rules of the Zorvek edition; for their callers a non-empty answer or false
    // means stop. The warnings are shown here.
    // Empty when the purchase batch robot ran today without error, else the message to show.
    QString ValidaLoteCompraPecasZorvek();
    // Asks the web API whether the item is incorporated; a failed request shows its error and aborts.
    bool ItemEstoqueIncorporadaZorvek(int iPfItemEstoque, const QString& bPfApenasDemanda);
    bool VerificaItemEstoqueIncorporadoZorvek(int iPfItemEstoque);
    // The automaker order type of the purchase orders listed: "F", "4", "2", empty, or "ERRO".
    QString VerificaOrdemComprasTipoPedidoZorvek(const QStringList& stlPfOrdemCompra);
    bool VerificaTipoServicoFunilariaZorvek(int iPfEmpresa, int iPfRevenda, int iPfContato);
    bool VerificaQtdePedidoVORZorvek(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido,
                                     const QString& sPfChassi, int iPfNroOS);
    bool AtualizaItensRecebidosZorvek(int iPfEmpresa, int iPfRevenda, int iPfContato);
    // The order's situation and issue date from the web API; a reply that is no object leaves both empty.
    std::unique_ptr<TPecPedidoModel> VerificaSituacaoPedido(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido);

    // Forwarders of the profitability of a sale.
    int CalculaRentabilidadeReal(int CodItem, int CodDepto, int CodCliente, int NroContato, double PVenda,
                                 const QString& UF_Cliente, const QString& TTransacao, const QString& sOrigem,
                                 double dVal_IPI, double& VRenta, double& TPrecoC, double& TValorD,
                                 double& VValorImpostosNC, double& bValorVendaNR, QString& SNovoCalcRent,
                                 int pEmpresa, int pRevenda, int PIndicadorPresenca, double ValIcmsST,
                                 double dVal_Frete, double dRentDesejada);
    int CalculaRentabilidades(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente, double& VRenta,
                              double& TPrecoC, double& TValorD, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                              double dRentDesejada);
    double CalculaCustoRentabilidades(int CodItem, int CodDepto, const QString& AnoMes, int Empresa, int Revenda);
    void LimpaVarRentabilidade();
    int CalculaRentabilidadeGeral(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente,
                                  double& VRenta, double& TPrecoC, double& TValorD);
    void CalculaRentabilidadeGeralDataset(int CodDepto, const QString& UF_Cliente, TDataPacket& pCds);

    static TItemEstoque GetItemEstoque(const QString& cod_barra, TDataSet& dataset, int qtdEmbalagem);

    // The client dataset (or client query dataset) of that component name; raises when none.
    TClientDataSet& DataSetPorNome(const QString& nome) const;

    TdmPecaServer* dmPecaServer = nullptr;

    TClientDataSet* cdsCategoria;
    TClientDataSet* cdsSubCategoria;
    TClientDataSet* cdsUnidadeMedida;
    TClientDataSet* cdsTipoPedido;
    TClientDataSet* cdsGrupoDesconto;
    TClientDataSet* cdsGrupoDescontoUF;
    TClientDataSet* cdsGrupo;
    TClientDataSet* cdsGrpItem;
    TClientDataSet* cdsSubGrpItem;
    TClientDataSet* cdsParametros;
    TClientDataSet* cdsLocalAtendimento;
    TClientDataSet* cdsAredPrecoMarkUp;
    TClientDataSet* cdsReajusteMarkUp;
    TClientDataSet* cdsIntegracoes;
    TClientDataSet* cdsCorItemEstoque;
    TClientDataSet* cdsItemEstoque;
    TClientDataSet* cdsItemEstoqueCursor;
    TClientDataSet* cdsSelecionado;
    TClientDataSet* cdsItemSelec;
    TClientDataSet* cdsIESelecionado;
    TClientDataSet* cdsIEConAnterior;
    TClientDataSet* cdsIEConSubstituto;
    TClientDataSet* cdsItemRevenda;
    TClientDataSet* cdsIERSelecionado;
    TClientDataSet* cdsItemAlternativo;
    TClientDataSet* cdsFornecedores;
    TClientDataSet* cdsPecasKit;
    TClientDataSet* cdsItemKit;
    TClientDataSet* cdsreconhist;
    TClientDataSet* cdsarmazemhist;
    TClientDataSet* cdsAuxPecas;
    TClientDataSet* cdsAuxPecas1;
    TSQLDataSetVorn* sdsAAux;
    TSQLDataSetVorn* sdsBAux;
    TSQLDataSetVorn* sdsAlteraItem;

    // The copy of a register's data taken just before a delete, for the delete's audit.
    std::unique_ptr<TClientDataSet> cdsLcDelete;

    // Key of the history row a new extension is based on.
    QString PEmpresa, PRevenda, Pnota, Pserie, Pordem, Ptrans, Pitem;
    bool alterou_edicao = false;
    bool alterou_classificacao = false;
    // Set by every stored post of the demand models; nothing here resets it.
    bool alterou_parametros = false;

    // Stock-item state: set by the before-post, read by the after-post of the same post.
    bool bPvInclusao = false;
    bool bPvAlertaNovoProduto = false;
    bool bPbAlertaProdutoTirvane = false;
    // Public price before an edit and its date, set by the caller; never reset here.
    double dPbPrecoPublicoAnter = 0;
    TDateTime dpbdatanter = 0;
    // A relation dataset the caller may hand in; none by default.
    TClientDataSet* cdsPbItemRelacao = nullptr;
    std::unique_ptr<TEditadoPeca> ceditado;
    // The invoice's department forbids ISS withholding.
    bool bPvNaoReterISSQNDepto = false;

private:
    void CriaComponentes();
    void LigaEventos();
    void LigaRegistro(TClientDataSet& dataSet, const QString& tabela, const QString& chave,
                      std::function<void(TClientDataSet&)> antesGravar = {});
    // The client's display formats of the dataset, given at every open.
    static void AplicaFormatos(TDataSet& dataSet, const QString& formatos);

    // Applies the post at once; the audit (when given) and the steps after it are written only when
    // every change was applied, in one transaction with them. False, back in edit, otherwise.
    bool AplicaPost(TClientDataSet& dataSet, const std::function<void()>& auditoria,
                    const std::function<void()>& aposSucesso = {});
    void AntesExcluir(TClientDataSet& dataSet);
    bool AplicaExclusao(TClientDataSet& dataSet, const QString& tabela,
                        const std::function<QString()>& chave);

    void LigaRegistrosComplementares();
    // Runs the step after the dataset's own after-post, once the post is stored.
    static void AposGravar(TClientDataSet& dataSet, std::function<void(TClientDataSet&)> passo);
    void cdsCategoriaAfterPost(TDataSet& dataSet);
    void cdsGrupoAfterPost(TDataSet& dataSet);
    void cdsReajusteMarkUpBeforePost(TClientDataSet& dataSet);
    void cdsIntegracoesAfterInsert(TDataSet& dataSet);
    void cdsIntegracoesBeforePost(TDataSet& dataSet);
    void cdsIntegracoesBeforeDelete(TDataSet& dataSet);
    bool LimpaConfiguracoesIntegracao(TDataSet& dataSet);
    void HistoricoBeforeInsert(TDataSet& dataSet);
    void HistoricoNewRecord(TDataSet& dataSet, const QString& tabela);

    void cdsItemEstoqueBeforePost(TDataSet& dataSet);
    void cdsItemEstoqueAfterPost(TDataSet& dataSet);
    void cdsItemRevendaBeforePost(TDataSet& dataSet);
    void cdsItemRevendaAfterPost(TDataSet& dataSet);
    void CriaItemRelacao();
    void GravaHistoricoPreco();
    void CriaPrimeiraRevenda();
    void EnviaItemWMS();

    // Audit kind of the last post of an audited register, chosen before the post.
    QString sPvTipoAuditoria;
    QString sPvTipoAuditoriaRevenda;
    QString sPvChaveRevenda;
};

extern TdmPeca* dmPeca;
