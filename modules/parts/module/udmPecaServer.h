#pragma once
// The server half of the parts pair: the SQL datasets and providers of the parts registers on the
// program's connection, the session of the stock-adjustment sibling library, and the parameter
// look-ups the client forwards.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/connection/uDataModulePair.h"
#include "modules/parts/profitability/uRentabilidadeGeral.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLDataSet.h"

class TJSONCallback;
class TRAVuvev01;
class TSiblingLibrary;
class TSQLConnection;
class TParams;
class TDataPacket;

// An arrival SMS owed to a customer once the posting is committed.
struct TAvisoSMS {
    int Empresa = 0;
    int Revenda = 0;
    int Cliente = 0;
    QString Descricao;
    // The posted invoice: an owed SMS whose invoice is not posted (the caller rolled back) is dropped.
    double NotaFiscal = 0;
    QString Serie, Transacao;
    int Contador = 0;
};

class TdmPecaServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmPecaServer(QObject* owner = nullptr);
    ~TdmPecaServer() override;  // finalises the library session

    // Hooks and connects every SQL dataset and resets the cached state; the argument is unused.
    void SetaConexao(QObject* apl);
    // Opens the library session. A refused or failed start is reported and ends the module's use
    // of the library: false then.
    bool CriadmServer();
    // Hands the current context and connection to the library before a working call; false (and
    // nothing called) when the session is not open.
    bool AtualizaTAplicacaoPecas02();
    bool AtualizaTAplicacaoPecas02(TSQLConnection* conexao);
    bool BibliotecaAtiva() const { return bPvBibliotecaAtiva; }

    void FechaSds(const QString& pNomeSds);
    // The table the purchase-order proposal's updates go to, whatever its statement reads from.
    void dspPreOCGetTableName(TDataSetProvider& Sender, TDataSet& DataSet, QString& TableName);

    // Pricing switches of the branch's parts parameters: on only when exactly "S".
    bool UtilizaPoliticaAbc(int pEmpresa, int pRevenda);
    bool UtilizaPoliticaOrigem(int pEmpresa, int pRevenda);
    bool UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca,
                                         double& pPercent);
    // ISS rate, ICMS base, fiscal operation and exempt/other flag of a tax code of the session's
    // company; the defaults stay where no row answers.
    void BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS,
                          int& POperacao_fiscal, QString& PIsento_Outro);

    // Posts a stored invoice into stock ("N"), cancels ("C") or deletes ("E") it: 0 done; 1 a
    // reversal the stock cannot give; 2 a bucket went negative; 3 refused or failed. All or nothing:
    // the run is a savepoint of the caller's transaction (a transaction of its own without one),
    // undone on every result but 0; sPbMensagemTran holds the reason.
    int Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                                const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                                const QString& BancoDados, const QString& Operacao,
                                const QString& Dta_Processamento, TJSONCallback* cbPfMensagem,
                                const QString& TipoPeca, bool AProcessaEstoqueTerceiros);
    QString getsPbMensagemTran() const { return sPbMensagemTran; }
    // Sends the arrival SMS of the postings committed since: a posting that opened its own
    // transaction sends them itself; one inside the caller's leaves them for this call after the
    // caller's commit. A posting undone, by itself or by the caller, sends none.
    void EnviaAvisosSMS();
    // Links the waiting items without order of an item (oldest first, while the quantity lasts) to
    // the order that brought it: all or nothing on the connection (the program's without one); false,
    // with bPvErro set and the reason in sPbMensagemTran, when an update failed.
    bool AtualizaPedidoVolvo(int iPvCodItem, const QString& sPvPedido, double dPfQuantidade,
                             TSQLConnection* conexao = nullptr);

    // Stock adjustment of one item at a date (date text in the default format), by the library.
    void AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, const QString& pDataReferecia,
                       bool AProcessaEstoqueTerceiros);
    bool AcertaEstoqueCompleto(int pEmpresa, int pRevenda, const QString& pDataInicial, const QString& pDataFinal,
                               bool pMostraNegativo, bool pComprometido, bool pAtualizaSaldos,
                               bool pAtualizaDemandas, const QString& pTransacoesDesconsiderar,
                               bool pCombinadoComPisCofins, bool pVendaFutura, bool pEntregaFutura, bool pArmazem,
                               TJSONCallback* cbPfMensagem, int pItemEstoque, bool pTodoEstoque, QVariant& plog);
    bool AcertaEstoqueCompletoC(TSQLConnection* pConexao, int pEmpresa, int pRevenda, const QString& pDataInicial,
                                const QString& pDataFinal, bool pMostraNegativo, bool pComprometido,
                                bool pAtualizaSaldos, bool pAtualizaDemandas,
                                const QString& pTransacoesDesconsiderar, bool pCombinadoComPisCofins,
                                bool pVendaFutura, bool pEntregaFutura, bool pArmazem, TJSONCallback* cbPfMensagem,
                                int pItemEstoque, bool pTodoEstoque, QVariant& plog);

    // Serves the oldest pending record of an order and item that arrived (status 5 or 6) with the
    // received quantity; false when none waits. Joins the caller's transaction.
    bool AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                              double dPfQuantidade, bool bPfComprometeItemPendente);
    // Copies the counter lines of an attendance (item -1: all) whose invoice was issued, when the
    // branch keeps them, and purges copies of invoices older than 1440 days.
    void GuardaPecasBalcaoNFEmitida(int pEmpresa, int pRevenda, const QString& pContato, int pItem);
    // A workshop order (or the section of its request) already closed.
    bool OrdemServicoFechada(qint64 pContato, int pNroOS, int pSolicitacao);
    // Undoes the auto-giro document of a counter attendance (stock, reservations, cashier queue,
    // buy-back lines, document and its fiscal operation of that date): all or nothing, false (with
    // the reason in sPbMensagemTran) when a step failed.
    bool Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato, const QString& TipoTransacao,
                           const QString& Origem, TDateTime DataOperacao, const QString& Marca);
    // Cancels a counter attendance; failures raise.
    bool Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato);
    // Replaces the expedition history of the attendance's lines.
    void GuardaItensBalcao(int Empresa, int Revenda, int Contato);
    // Moves the future-delivery or future-sale quantities of a billing-only invoice's items by the
    // sign ("+" or "-"): all or nothing; false with the reason and the failure note otherwise.
    bool TransacionaNotaSimplesFatura(TSQLConnection* conexao, int Empresa, int Revenda, const QString& NotaFiscal,
                                      const QString& SerieNotaFiscal, const QString& Transacao,
                                      const QString& Contador, const QString& BancoDados,
                                      const QString& Dta_Processamento, const QString& EntradaSaida,
                                      const QString& PSinal, TJSONCallback* cbPfMensagem);
    // Hands an invoice's items to the automaker's parts integration when the branch takes part:
    // all or nothing, false with the reason in sPbMensagemTran.
    bool GravaMovPecasNissan(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerie,
                             const QString& pTransacao, int pContador);
    // Writes the failure note "integrapecas.txt" in the program's log folder, replacing it.
    void GravaLogIntegraPecas(const QString& pTexto);

    // Closes the processing month of each branch listed ("company.branch" a line): history, opening
    // stock of the next month, recount, SMS statistics mail, demand counters and the processing date
    // moved to the end of the next month, each branch in one transaction. Messages go through the
    // callback, whose JSON true reply means go on. The result lists the branches closed, each as
    // "company.branch ".
    QString EncerraMes(const QString& sPEmpRev, TJSONCallback* cbPfMensagem);
    // Classifies the parts of each "company.branch" listed (joined by ","), carrying a branch whose
    // month is due into it; see the classification module.
    void ExecutaClassificacao(TJSONCallback* cbPfMensagem, const QString& pEmpresa_revenda, bool pSomenteOrdemCompra,
                              bool pExecutaRetroativo, const QString& pDataRetroativa, int pItemEstoque,
                              const QString& pModelo);
    // Reclassifies the special customers for the session's branch.
    void ExecutaClassificacaoCliente(TJSONCallback* cbPfMensagem, bool pMotrarMensagem);
    // Carries the tax data of each fiscal classification row to the items (of segment pCodSegNCMOrig
    // when given, else the row's) and vehicles filed under it: the number of rows changed, "Nenhum
    // registro alterado", or, with nothing changed, the error and " - Comando: " and the statement.
    QString AtualizaNCM(const TDataPacket& pcdsNCM, const QString& pCodSegNCMOrig);
    // Releases the conferred items of a wholesale delivery box (JSON item array): all or nothing.
    void LiberaItensConferencia(int Empresa, int Revenda, const QString& Conteudo, const QString& NumeroCaixa);
    // Copies a promotion with the items each target branch stocks to the branches listed (";"), each
    // under its first free number from the source's: all or nothing.
    bool DuplicaPromocao(int iPfEmpresa, int iPfRevenda, int iPfPromocao, const QString& sPfSelecionados);
    // Adds the order file's lines (ITEM, QUANTIDADE, VALOR) to the order, answering DESCRICAO and
    // MENSAGEM on each: all or nothing; undone, every row says it was not imported, the failing one why.
    bool ImportaPedidoLayout1(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido, TDataPacket& oPfArquivo);

    // Profitability of a sale (percentages in percent). The branch's rates, reduced-base tax code and
    // standard minimum-price formula and the customer's reduced-base flag are held between calls;
    // LimpaVarRentabilidade makes the next call read them again. A desired profitability (not 0) asks
    // for the price that reaches it; one that no price reaches raises an error naming the item.
    int CalculaRentabilidadeReal(int CodItem, int CodDepto, int CodCliente, int NroContato, double PVenda,
                                 const QString& UF_Cliente, const QString& TTransacao, const QString& sOrigem,
                                 double dVal_IPI, double& VRenta, double& TPrecoC, double& TValorD,
                                 double& VValorImpostosNC, double& bValorVendaNR, QString& SNovoCalcRent,
                                 int pEmpresa, int pRevenda, int PIndicadorPresenca, double ValIcmsST,
                                 double dVal_Frete, double dRentDesejada);
    // 2 when the minimum-price taxes net of PIS/COFINS are 0, else 1.
    int CalculaRentabilidades(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente, double& VRenta,
                              double& TPrecoC, double& TValorD, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                              double dRentDesejada);
    // The month's cost percentage of the item's lot (else its department); AnoMes "yyyymm" or empty.
    double CalculaCustoRentabilidades(int CodItem, int CodDepto, const QString& AnoMes, int Empresa, int Revenda);
    void LimpaVarRentabilidade();
    // Profitability of a price list at its public prices from copies of the session branch's minimum
    // prices, items and stock rows, made at the first call for the branch; always 1.
    int CalculaRentabilidadeGeral(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente,
                                  double& VRenta, double& TPrecoC, double& TValorD);
    // Every row's profitability at its PRECO_PUBLICO_ATUAL into VAL_RENTABILIDADE, and into a LUCRO of 0.
    void CalculaRentabilidadeGeralDataset(int CodDepto, const QString& UF_Cliente, TDataPacket& pCds);

    QString sPbMensagemTran;
    intptr_t iPvIDSessao = 0;  // the in-process module has no server session: 0

    // Cached state of the profitability operations; -1: nothing cached yet.
    double PPct_ImpostosG = -1, PPct_DespesasG = -1, PPct_MargemG = -1, Pct_PISG = -1, Pct_COFINSG = -1;
    int EmpresaA = -1, RevendaA = -1;
    QString PGrDescG;

private:
    friend class TTransacionaNF;
    void CriaComponentes();
    // Counter attendance steps on the caller's connection.
    void CancelaPedidoMotor(TSQLConnection& conexao, int Empresa, int Revenda, int Contato,
                            const QString& TipoTransacao, bool vodida);
    // Stamps the order of the second order channel as changed by the dealer system.
    void AtualizaDataERPVodida(TSQLConnection& conexao, int Empresa, int Revenda, const QString& Pedido);
    // Month-end closing steps, on the branch and months of the run fields below.
    void Envia(TJSONCallback* cbPfMensagem, const QString& texto);
    void Progride(TJSONCallback* cbPfMensagem, int contados, int total, int& ultimo);
    bool EncerraRevenda(TJSONCallback* cbPfMensagem, bool conversao);
    void EncerraMesSaldoInicial(TJSONCallback* cbPfMensagem);
    bool SemEstoqueInicial();
    void EncerraMesItens(TJSONCallback* cbPfMensagem);
    bool EncerraMesFinal();
    void ZeraSaldosItemRevenda();
    void RecalculaArmazem(int pAnoAtual, int pMesAtual, int pAnoNovo, int pMesNovo);
    void RecalculaEntregaFutura(int pAnoAtual, int pMesAtual, int pAnoNovo, int pMesNovo);
    void RecalculaVendaFutura(int pAnoAtual, int pMesAtual, int pAnoNovo, int pMesNovo);
    void RecalculaFuturo(const char* coluna, const char* marcaSimples, const char* marcaEncomenda, int pAnoAtual,
                         int pMesAtual, int pAnoNovo, int pMesNovo);
    void EnviaEstatisticaSMS(int pEmpresa, int pRevenda);
    // The classifications of the branch being closed: its customers (inside its transaction) and,
    // once it is committed, its parts.
    void ClassificaClientesRevenda(TJSONCallback* cbPfMensagem);
    void ExecutaClassificacaoEmpRev(TJSONCallback* cbPfMensagem, bool pLancaEncerramento, bool pSomenteOrdemCompra,
                                    bool pRetroativo, const QString& pDataBaseRetroativo, int pItemEstoque,
                                    const QString& pModelo);
    // A statement of the closing run by itself: a failure marks the branch in error.
    void ExecutaEncerra(const QString& sql, const TParams& params);
    double CustoReposicao(int pEmpresa, int pRevenda, int pItem);
    TSiblingLibrary& Biblioteca();
    // One row of the parameters of the branch, bound; false when there is none.
    bool LeParametros(int pEmpresa, int pRevenda, const QString& colunas, TSQLDataSet& destino);

    void CarregaTaxasRentabilidade(int empresa, int revenda);
    void CarregaFormulaPadrao(int empresa, int revenda);
    void CarregaPadraoGeral();
    TCopiasRentabilidadeG copiasG_;

    std::vector<TAvisoSMS> avisosSMS_;
    TSQLDataSet* sdsAuxA = nullptr;
    bool bPvBibliotecaAtiva = false;
    std::unique_ptr<TRAVuvev01> geral01_;

    // Run state of the month-end closing.
    int iPvEmpresa = 0, iPvRevenda = 0;
    bool bPvErro = false, bPvProcessando = false, bPvProcessou = false;
    QString sPvFiltro_RevendaMsg;
    QString TransacoesNaoMovimenta;
    int AAno = 0, AMes = 0, NAno = 0, NMes = 0;
    TDateTime XData1 = 0, XData2 = 0, tPvDataNova = 0, tPvDataNova2 = 0;

    // Held state of the profitability of a sale.
    int iPvEmpresaRent = -1, iPvRevendaRent = -1;
    double dPvPctPIS = 0, dPvPctCOFINS = 0;
    int iPvCodTbcRed = 0;
    QString sPvCalculaPisCofins;
    int iLcCodClienteAnt = -1;
    QString sLcBcReduzida;
    int iPvEmpresaAntPreMin = -1, iPvRenvedaAntPreMin = -1;
    double dPvPPct_Impostos = 0, dPvPPct_Despesas = 0, dPvPPct_Margem = 0;
};

extern TdmPecaServer* dmPecaServer;
