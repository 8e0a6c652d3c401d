#pragma once
// The server half of the general-functions pair: its SQL datasets and providers on the program's
// connection, the session of the general-functions sibling library and its working entries (SMS,
// data-lake customer lookup, evaluation hand-over), and the look-ups the client half forwards to.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "core/connection/uDataModulePair.h"
#include "core/utils/QORUtilsNumeros.h"
#include "modules/general/functions/uBibliotecaFuncoesGerais01.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSource.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLDataSet.h"

class QLabel;
class QListWidget;
class TcxDBGridQOR;
class QProgressBar;
class QWidget;
class TJSONCallback;
class TNotaFiscalEletronica;
class TSQLConnection;
class TDataSet;
struct TProduto;
class TSiblingLibrary;
class TDataLakeServer;

// The arguments every parts order line shares (see InsereUmItem).
struct TArgumentosItemPeca {
    QString Para_ICMS_Retido;  // ST mode: "V" margin, "B" stock's retained base, "N" none by category
    QString TipoTransacao;
    bool pEnquadradoSimples = false;
    int CEmpresa = 0, CRevenda = 0;  // of the available quantity
    QString pValorizacao;
    QString SubTipoTransacao;  // "D" devolution, "T" transfer IPI base
    QString pIpiVendaTransacao;
    QString Categoria_Pecas_ST;  // the only category with ST by the category rule; empty for all
    QString CalculaICMRetVendaDE;
    QString pUFCliente;
    QString pFisjur;  // person type, optionally a separator and the IndTot digit ("J;0")
    QString pSuframa, pSomaIPIICMSCalcST;
    bool pUsaPrecoMarkUp = false;
    bool pCalculaIPIValorizacao = false;
    double ICMS_InterEstadual = 0, pPctCargaTribMedia = 0;
    int PIndicadorPresenca = 0;
    bool pCalculaComDifal = false;
};

class TdmFuncoesGeraisServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmFuncoesGeraisServer(QObject* owner = nullptr);
    ~TdmFuncoesGeraisServer() override;  // finalises the library session

    // Binds and prepares every SQL dataset; the argument is the application context (unused).
    void SetaConexao(QObject* apl);
    // Opens the library session for the database version; pVersaoDll gets the library's version.
    bool CriadmServer(QString& pVersaoDll);
    // Raises the library's reason when the program's build is refused.
    void VerificaVersao(const QString& pPrograma, const QString& pVersao);

    // Runs the text unchanged on the given connection; false with sPvMensagemErro on failure.
    bool ExecutaDML(TSQLConnection* tConexao, const QString& sPfComando);
    void FechaSds(const QString& pNomeSds);

    // The same SQL condition builders as the client half.
    static QString SQLChaveComposta(const QString& PLista, const QString& PCampos,
                                    const QString& SeparadorCampos, const QString& SeparadorRegistros,
                                    const QString& PFormato);
    static QString SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                     const QString& PCampoRevenda, int Opcao, const QString& Separador);
    // The items of sPfCampo (companies "E", branches of the session company "R", or company.branch
    // pairs "ER") where the user may use the menu; every item when the user is 0 or of group 0.
    QString VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda, int iPfMenu,
                                   int iPfUsuario);

    // Value of a column of a transaction type / supplier source as text; empty when there is no
    // row or the look-up fails. Only a column of that table is accepted as Atributo.
    QString BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo,
                                   TJSONCallback* cbPfMensagem, bool ExibirMsgErro);
    QString BuscaAtributoFonteFornecedora(int Fonte, const QString& Atributo, TJSONCallback* cbPfMensagem,
                                          bool ExibirMsgErro);
    // The ICMS-ST margin (MVA) of an item; 0 when none applies. Every value is bound.
    double BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                const QString& PItemOriginal);
    void PovoaUsa4CasasDecimais();

    // Through the general-functions library: the SMS of a contact or a follow-up (the outcome text),
    // the branch's sending interval in minutes, a person's data-lake record as JSON text (empty when
    // unknown) and the hand-over of a vehicle evaluation.
    QString EnviaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, const QString& sPfProvedor,
                     TJSONCallback* cbPfMensagem);
    QString EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfProvidencia,
                                const QString& sPfProvedor, TJSONCallback* cbPfMensagem);
    int BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda);
    QString BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario, const QString& pCgcEmpresa,
                                 const QString& pEnderecoWeb);
    void AtualizaBrisko(int pAvaliacao, int pIDBrisko, const QString& pJSon);
    bool Utiliza4DecimaisPecas() const { return bPvUtiliza4DecimaisPecas; }
    int BuscaGrupo(int PUsuario);

    // Fiscal look-ups of an invoice line or a customer; each falls back as documented when no row
    // applies. Every value is bound: the text arguments that are numbers go in as numbers, and
    // one that is not a number matches nothing.
    bool EnquadramentoIPI(int pEmpresa, int pRevenda, const QString& pTipoTransacao, int pCodigo_tribut,
                          int pCodCliente);
    QString RetornaCSTIPI(const QString& PEmpresa, const QString& PRevenda, const QString& PTipoTransacao,
                          const QString& PCFOP, const QString& PPessoaFisicaJurica, const QString& PComSemValorIPI,
                          const QString& PPosicaoFiscal, const QString& PComSemBaseIPI);
    QString RetornaCSTPisCofins(const QString& PEmpresa, const QString& PRevenda, const QString& PTipoTransacao,
                                const QString& PCFOP, const QString& PPessoaFisicaJurica,
                                const QString& PComSemValorPisCofins, const QString& PPosicaoFiscal,
                                QString& sPfNatOperacaoCred, const QString& PComSemBasePisCofins,
                                QString& sPfNAT_REC);
    double BuscaAliquotaIR(int PCliente, const QString& PTipo);
    double RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente, const QString& pUFRevenda);
    void RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                    int Cliente, int Tributacao, const QString& TipoItem,
                                    const QString& UFForaMunicipio, const QString& NCM, int PIndicadorPresenca,
                                    double& PBasePISRefNCM, double& PBaseCOFINSRefNCM, double& PPctPisRefNCM,
                                    double& PPctCofinsRefNCM);
    int RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP);
    bool RetornaICMSSTPelaDIFAL(const QString& pUFCliente);
    bool RetornaFCPCompoeICMSSTDIFAL(const QString& pUFCliente);
    bool CalculaStVeiculoNovoPorDIFAL(const QString& pUFCliente);
    QString BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador, const QString& PSerieNota,
                        const QString& PTipoTransacao);
    double BuscaValorCompraVeicUsado(const QString& pEmpresa, const QString& pVeiculo);
    // Rewrites the header's totals from its part lines; the packet's current row is the header.
    void TotalizaNF(TDataPacket& cdsPCapa);

    // Relieved ICMS of a part, vehicle or free-description line; warning 2081 through the
    // callback and 0 when no CFOP applies.
    double CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString& PCodigoTransacao,
                           double PValLiquidoItem_I, TJSONCallback* cbPfMensagem, int pEmpresa, int pRevenda,
                           int PIndicadorPresenca);
    double CalculaICMSDesoneradoVeiculo(const QString& PVeiculo, int PCodigoCliente, const QString& PCodigoTransacao,
                                        int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo,
                                        TJSONCallback* cbPfMensagem, int pEmpresa, int pRevenda,
                                        int PIndicadorPresenca);
    double CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString& PCodigoTransacao, int PCodigoTributacao,
                                          int PCodigoOperacao, double PValLiquido, TJSONCallback* cbPfMensagem,
                                          int pEmpresa, int pRevenda, int PIndicadorPresenca);
    // Retained ICMS (ICMS-ST) of a line, with the session branch's state.
    static void CalculaValorICMSRetido(const TEntradaICMSRetido& Entrada, TResultadoICMSRetido& Saida);
    static void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                                         double Valor_Total_Item, double Pct_Margem_Lucro, double Aliquota_ICMS_Ret,
                                         double& Basef_ICMS_Retido, double& Valor_ICMS_Retido,
                                         double& Valor_ICMS_Operacao_Propria);

    // Rebuilds the daily weighted moving averages of the stock taxes of whole months for one item
    // (PitemEstoque above 0) or all; pPastaLog "/*label*/folder\" (blank: no logs, a label
    // rebuilds the opening). One transaction, or a savepoint inside the caller's; a failure is
    // left in sPvMensagemErro and nothing of the run stays.
    void BuscaMediaImpostos(int pEmpresa, int pRevenda, int PitemEstoque, TDateTime pDtaInicio, TDateTime pDtaFim,
                            const QString& pPastaLog);

    // Deducts the highlighted ICMS from the PIS/COFINS bases of the branch's invoices of the
    // period (or of one invoice) from their NF-e XML, in one transaction; the result text. The
    // three controls show the progress and may be null (no user). pTransacoes lists quoted codes.
    QString RecalculaBasePisCofins(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim,
                                   const QString& pNumeroNota, const QString& pSerieNota, const QString& pTransacoes,
                                   const QString& pDirEntradaXML, QLabel* lblNomeProcesso_RecalculaBasePisCofins,
                                   QProgressBar* pbProgressao_RecalculaBasePisCofins,
                                   QWidget* pnlProgressao_RecalculaBasePisCofins);
    // Loads the branch's NF-e settings into TAplicacao and checks the route to the authority for
    // pTipoNota "NFe", "NFCe" or "CFe"; false only for the middleware probe's "M9999", no internet
    // ("9909") and "MC009" on the SAT route. The status texts are those of the last check made.
    bool VerificaServidoNFeQOR(int pEmpresa, int pRevenda, QString& PDescrStatusNFE, QString& PStatusNFE,
                               bool pEmissaoNfe, const QString& pTipoNota);
    // CNPJ root of the firm whose production branch always uses the homologation addresses.
    QString sPbRaizCnpjHomologacao = QStringLiteral("00000000");

    // Special customer classification, each call on a fresh integration module; dates travel as
    // text in the default date-time format.
    int ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, const QString& BancoDados,
                          const QString& DataProcessamento, int Opcao);
    bool TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente, int NroVeiculos,
                                     int Aquisicao, int Condicao, const QString& Marca, const QString& Modelo,
                                     const QString& Local, const QString& NovoUsado, const QString& BancoDados,
                                     const QString& DataProcessamento);
    int BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, int Empresa,
                         const QString& DataProcessamento, int& TotalRevisoes);

    // SMS of the CRM: the branch's switch, the customer's consent (with the mobile), whether an
    // event letter is switched on for the order type, and the carrying contact of an event composed
    // from the branch's letter template (true when written). Warnings and questions go through
    // the callback.
    bool UsaSMS(int iPfEmpresa, int iPfRevenda);
    bool SMSCliente(int iPfCliente, int& iPfCodPais, int& iPfDDD, qint64& iPfCelular);
    bool SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString& sPfTipoSMS, const QString& sPfTipoOS);
    bool GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, qint64 iPfCelular, const QString& sPfTipoSMS,
                        const QString& sPfTextoTAG, bool bPfPerguntar, TJSONCallback* cbPfMensagem,
                        const QString& sPfTipoOS, int iPfNroOS, qint64 iPfNroContato, int iPfEmpresaProposta,
                        int iPfRevendaProposta, int iPfPropostaProposta, int iPfTipoRevisaoServico,
                        const QString& iPfChassi, const QString& iPfCampanhaRecall);
    // The SMS and e-mail follow-ups of a contact; the date as text. False, told through the
    // callback, when the insert fails.
    bool GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfCliente, int iPfCodPais,
                             int iPfDDD, qint64 iPfCelular, int iPfFormaContato, const QString& tPfDtaProvidencia,
                             const QString& sPfTexto, const QString& sPfTipoSMS, TJSONCallback* cbPfMensagem);
    bool GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfCliente, int iPfUsuario,
                               int iPfFormaContato, const QString& tPfDtaProvidencia, const QString& sPfTexto,
                               TJSONCallback* cbPfMensagem);
    // The pending messages of a branch (contacts and follow-ups) as the statement of sdsEnviaSMS.
    void SetSQLsdsEnviaSMS();

    // Intervals of the automaker exchanges of the session's branch (the arguments are not used);
    // 0 without parameters.
    int BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda);
    int BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda);
    int BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda);
    int BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda);
    int BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda);
    // Collects into FOR_FORD_FACIL the vehicle contacts of the session's branch since the day
    // before the processing date that the lead program must receive; rows already there stay.
    void PesquisaContatosFordFacil();
    // Whether the return of the billed invoice of that operation reopens its workshop order: true
    // with the order's type, invoice type and contact when its latest service invoice was
    // cancelled; true with contact 0 when the order has no service invoice (nothing to reopen).
    bool DeveReabrirOS(int iPfFatOperacaoOri, QString& sPfTipoOS, QString& sPfTipoNFOS, qint64& iPfContatoOS,
                       QString& sPfSolicitacoesOs);

    // The sellers of an invoice: whether it has one of type "A" (aggregated) or "N" (normal; any
    // other type: false), limited to Vendedor unless -1; and their upkeep ("INSERT", "UPDATE",
    // "DELETE"), false with the reason through the callback.
    bool ExisteVendedorTipo(int Empresa, int Revenda, double NotaFiscal, const QString& Serie,
                            const QString& TipoTransacao, int Contador, const QString& TipoVendedor, int Vendedor);
    bool ManutencaoVendedorNota(const QString& TipoOperacao, int Empresa, int Revenda, double NotaFiscal,
                                const QString& Serie, const QString& TipoTransacao, int Contador, int Vendedor,
                                const QString& TipoVendedor, TJSONCallback* cbPfMensagem, int NovoVendedor);
    // The customer's pool mark in a transaction of its own; empty pValor changes nothing.
    void AtualizaClienteBolsao(int pCliente, const QString& pValor, TJSONCallback* cbPfMensagem);
    // Discount 1 to 5 of the item's economic lot in the session's company; 0 otherwise.
    double DescontoLoteEconomico(int cod_item, int num_lote);

    // Sales visit planning: the next day of the branch's calendar (working days, or calendar days
    // from the reference), half days, the spreading of a salesperson's visits by the daily quota,
    // the month check of a sales routine and the look-ups that date the next visit. A calendar
    // that ends before a day qualifies raises "[Erro 2442]" naming its last day.
    QString ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias, const QString& pParamDataReferencia,
                           bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos);
    bool DiaMeioExpediente(const QString& dLcParamDataReferencia);
    bool AjustaVisitas(const QString& dLcParamDataReferencia, int iLcParamUsuarioVisita, TJSONCallback* cbPfMensagem,
                       bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente, bool bLcParamNovoDia,
                       int iLcParamTamanhoSalto, int iLcParamContadorSalto);
    bool VerificaContatos(int PMes, int PAno, int PUsuario, const QString& PSistematica);
    // The region is a comparison with quoted literals ("= '3'", "in ('1', '2')"); anything else: 0.
    int ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamTamanhoFrota,
                                  int iLcParamPropensaoCompra, const QString& sPfRegiao);
    int ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato, int iLcFrota);
    int ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
    bool ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
    bool ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);

    // The periodic-maintenance plan of a chassis, or of every chassis of the cycles the filters
    // give, in one unit of work (a savepoint inside the caller's transaction); failing writes of
    // rows are told through the callback and skipped. The km reading check and the family type.
    void CalculaPeriodicos(TSQLConnection* Conexao, const QString& pChassi, int pKM_Atual, TJSONCallback* cbPfMensagem,
                           bool pGeral, const QString& pMarca, const QString& pFamilia, const QString& pModelo,
                           const QString& pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                           bool pAtualizarDataRealizados);
    // Stamps the revision type of the table's items on the contacts whose orders did them.
    void AtualizaTipoRevisaoContatos(TSQLConnection* Conexao, const QString& pCodigoTabelaPeriodico,
                                     TJSONCallback* cbPfMensagem);
    bool KmValida(TSQLConnection* Conexao, const QString& pChassi, int pKM, TJSONCallback* cbPfMensagem,
                  int pNroVirada, const QString& pDataEmissao);
    QString BuscaTipoFamilia(const QString& sPfChassi);

    // Module switches of a branch (a missing row reads as off), menu rights, the customer's state,
    // the parts of a CMC-7 line, a vehicle's inventory ownership code ("1" owned and held, "2"
    // held by others, "0" otherwise) and a chassis's current maintenance contracts.
    bool UtilizaWebVeiculos(int pEmpresa, int pRevenda);
    bool UsaPrecoMarkUp(int pEmpresa, int pRevenda);
    bool UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda);
    bool VuvoduzoLiberado(TJSONCallback* cbPfMensagem, int PEmpresa, int PRevenda, bool ExibirMensagem);
    bool BuscaMenuLiberado(int PMenu, int PUsuario);
    bool VerificaSeNotaVodida(const QString& PEmpresa, const QString& PRevenda, const QString& NroNota);
    QString RetornaUFCliente(int Empresa, int Revenda, int Cliente);
    bool RetornaCMC7Dividido(const QString& pCMC7, int& pBanco, int& pAgencia, int& pNroCheque, QString& pConta);
    QString RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString& Veiculo,
                                                   const QString& DataLimite, int& pCliente, QString& pFisJur);
    QString RetornaContratosManutencao(const QString& PChassi);
    // "FUNÇÃO NÃO ENCONTRADA" when the permission function is not registered.
    QString BuscaDescricaoFuncao(int pfFuncao);
    // Form models of the rental invoices and bank billets of a transaction and contact; 0 unless
    // all its invoices are rentals, and on any error.
    int BuscaFormularioNotaLocacao(const QString& PTransacao, int PContato);
    int BuscaFormularioBloquetoLocacao(const QString& PTransacao, int PContato);
    // Rental invoices whose total differs from their billed contract movements, reported to the
    // branch as an internal message (and a warning) as its rental parameters say.
    void ConsisteMovimentosLocacoes(TJSONCallback* cbPfMensagem);

    // Lines of a parts sale document (its packet in pcdsSelecao): one per row of a selection
    // packet whose columns the pCampo arguments name (empty: no such column; rows without an order
    // are numbered 1, 2, 3 ...), or one from explicit values. Each line takes the item's data, its
    // discount, IPI and ICMS-ST; a failing look-up or a missing line column raises.
    void InsereSelecao(TDataPacket& pcdsSelecao, const TDataPacket& pcdsSelecionado, const TArgumentosItemPeca& a,
                       const QString& pCampoOrdem, const QString& pCampoCodigo, const QString& pCampoQuantidade,
                       const QString& pCampoPreco, const QString& pCampoDesconto, const QString& pCampoPreco4Casas,
                       const QString& pCampoPerDesconto);
    void InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor, double desconto,
                      double pctdesconto, double val_frete, TDataPacket& pcdsSelecao, const TArgumentosItemPeca& a,
                      const QString& pOrdemCompraCliente, const QString& pCodItemPedidoCompra);
    // An item's price by valuation letter ("G" warranty, "M"/"R" cost, else public or mark-up);
    // 0 for an item not registered.
    double RetornaPrecoPublico(const QString& pValorizacao, bool pUsaPrecoMarkUp, int CodItem);
    // The item's public price of the processing date; false on an error, told through the
    // callback unless bPfAgenda.
    bool GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco, TJSONCallback* cbPfMensagem,
                             bool bPfAgenda);
    QString sPvUFClienteAux;  // the customer state handed to the ST computation of the current line

    // A user's arrangements of a grid view in GER_GRID_USUARIO (unit and view names in upper case,
    // the value the grid control stores); the restore changes nothing without a row. Database
    // errors raise.
    void GravaPadraoGrid(int pUsuario, const QString& pUnit, TcxDBGridQOR& pView, int iLcPContador,
                         const QString& sLcPDesConfiguracao);
    void RestauraPadraoGrid(int pUsuario, const QString& pUnit, TcxDBGridQOR& pView, int pContador);
    // Copies the session user's saved query of the form to every checked login of the list, each
    // under its next counter, in one transaction; false (nothing left behind) on an error or
    // when the user has no such query. A login that is not registered is skipped.
    bool PlublicaConsultaCxGrid(const QListWidget& LstUsuarios, const QString& pFormulario, int PConsultaSalvar);

    // Append one line to the run log of the company and branch, or to the file; both "NULL".
    QString EscreveLogSemDataHr(const QString& pEmpresa, const QString& pRevenda, const QString& sLcMensagem);
    QString EscreveLogSemData(const QString& sLcArquivo, const QString& sLcErro);

    // The data-lake export; the module waits for its posts when it goes.
    TDataLakeServer& DataLake();

    TSQLDataSet* sdsAux;
    TSQLDataSet* sdsAux2;
    TSQLDataSet* sdsDisponivel;
    TSQLDataSet* sdsRateio;
    TSQLDataSet* sdsFordAux;
    TSQLDataSet* sdsFordFacil;
    TSQLDataSet* sdsFordSEIS;
    TSQLDataSet* sdsEnviaSMS;
    TSQLDataSet* sdsEmailSMS;
    TSQLDataSet* sdsRecalculaBasePisCofins;
    TSQLDataSet* sdsMovtoItemSubstituido;
    TSQLDataSet* sdsMovtoCapaSubstituido;
    TSQLDataSet* sdsAuxiliar;
    TSQLDataSet* sdsBuscaGrupo;
    TSQLDataSet* sdsExecutaDML;
    TSQLDataSet* sdsAux1;
    TSQLDataSet* sdsAuxClassificacao;
    TSQLDataSet* sdsAuxLoc;
    TClientDataSet* cdsImpostos;
    TDataSource* dtsImpostos;

    // The branch's DANFE logo and watermark; the kind of integration is always 0 (own printing).
    void CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe, int& pTipoIntegracaoNFe,
                          QString& pLogotipo, QString& pMarcaDagua, bool PUtiliza4DecimaisPecas);

    intptr_t iPvIDSessao = 0;  // the in-process module has no remote session: 0
    QString sPvMensagemErro;

private:
    void CriaComponentes();
    void PreparaItemPeca(TDataSet& linha, int Ordem, int itemestoque, double quantidade, double valor,
                         double desconto, double pctdesconto, double val_frete, const TArgumentosItemPeca& a,
                         const QString& pOrdemCompraCliente, const QString& pCodItemPedidoCompra);
    // The rental check's report (empty without inconsistencies) and its internal message.
    QString MontaInconsistenciasLocacao();
    void GravaMensagemInconsistencia(int pOrigem, int pDestino, const QString& pAssunto, const QString& pTexto,
                                     const QString& pSituacao);
    // The day rows of the moving-average run that hold something; each also goes to the log.
    void GravaMedias(QStringList& log, bool comLog);
    // Steps of the PIS/COFINS recalculation; each raises on a failed update.
    bool RecalculaPisCofinsNota(const TNotaFiscalEletronica& nota, const QString& tipoNota, const QString& itemPub,
                                int ordem, double totalItem, const QString& cancelar, const QString& situacao,
                                const TValoresSQL& chave, bool excluiFcp, double fcp, const QString& empresa,
                                const QString& revenda, const QString& identificacao, const QString& linhaLog);
    bool AtualizaItemRecalculaPisCofins(const TProduto& produto, const QString& tipoNota, const TValoresSQL& chave,
                                        int ordem, bool excluiFcp, double fcp);
    bool AtualizaCapa_RecalculaPisCofins(const TValoresSQL& chave, const QString& empresa, const QString& revenda,
                                         const QString& identificacao, const QString& linhaLog);
    // Hands the current context and connection to the library; precedes every later call.
    void AtualizaTAplicacao();
    TSiblingLibrary& Biblioteca();
    // The library's working entries, after the context was handed over.
    TVIVarevovEdivad01 Entradas();
    // The look-up behind the two attribute operations.
    QString BuscaAtributo(const QString& tabela, const QString& chave, const TParam& valorChave,
                          const QString& atributo, TJSONCallback* cbPfMensagem, bool ExibirMsgErro,
                          const QString& mensagemErro);

    bool bPvUtiliza4DecimaisPecas = false;
    bool bPvSessaoAberta = false;
    std::unique_ptr<TDataLakeServer> dataLake_;
};

// Whether nome is a column of the table, by the columns the database reports for it.
bool ColunaDaTabela(TSQLConnection& conexao, const QString& tabela, const QString& nome);

extern TdmFuncoesGeraisServer* dmFuncoesGeraisServer;
