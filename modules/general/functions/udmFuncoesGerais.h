#pragma once
// The client half of the general-functions pair: the one instance dmFuncoesGerais that forms and
// client data modules call for the change audit, the error log, the supplier-code cleaners and
// the look-ups it forwards to its server twin.

#include <QString>
#include <functional>
#include <memory>

#include "core/utils/QORUtilsNumeros.h"
#include "core/connection/SQLDataSetVorn.h"
#include "core/connection/uDataModulePair.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/datetime/DateTime.h"

class QAbstractButton;
class QLabel;
class QListWidget;
class QModelIndex;
class QStyleOptionViewItem;
class QTreeView;
class TcxDBGridQOR;
class TcxGridDBChartView;
class TdxGridReportLink;
class QProgressBar;
class QWidget;
class TdmFuncoesGeraisServer;
struct TArgumentosItemPeca;
class TDataPacket;
class ILayoutTXT;
class TNFRequest_bitributacao;
class TNFRequest_Bitrib_Oficina;
class IHumanusAPI;

// Who prints the branch's DANFE.
enum class TTipoIntegracaoNFe { tiQuelta, tiKelbVorn };
using enum TTipoIntegracaoNFe;
class TSQLConnection;

// The kind of a personal value to mask.
enum class TTipoCampoAnonimizacao { tcaEndereco, tcaNomes, tcaCPF, tcaFoneCelular, tcaPlacaVeiculo, tcaChassi };
using enum TTipoCampoAnonimizacao;

// Time added to a date by DateTimeToSQLDateTime.
enum class TDateOpc { doNone, doBeginDay, doEndDay };
using enum TDateOpc;

class TdmFuncoesGerais : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmFuncoesGerais(QObject* owner = nullptr);
    ~TdmFuncoesGerais() override;

    // Creates the server twin, binds the datasets and opens the library session; a refused
    // session shows the version message and asks the application to end.
    void SetaConexao(QObject* apl);

    // Change audit: one GER_LOG_CADASTROS header and one GER_LOG_CADASTROS_ITENS row per changed
    // field of the current record; sPfTipo "I", "A" or "E"; -1 stands for the session's company
    // or branch.
    void GravaLogAlteracao(TDataSet& DataSet, const QString& sPfTabela, const QString& sPfChave,
                           const QString& sPfTipo, int pEmpresa, int pRevenda);
    // Handlers for a client dataset that names its table in its first aggregate and its key in an
    // aggregate "CHAVE:F1;F2".
    void GravaLogAlteracaoBeforePost(TDataSet& DataSet);
    void GravaLogAlteracaoAfterDelete(TDataSet& DataSet);
    bool GravaLogErro(int PUsuario, const QString& PFormulario, const QString& PEMessage, const QString& PSQL,
                      const QString& PMensagem, int PEmpresa, int PRevenda, const QString& pVornDMS);

    // Supplier item-code cleaners.
    static QString RetiraZeros(const QString& Codigo);
    static QString RetiraBarras(const QString& Codigo);
    static QString RetiraEspacos(const QString& Codigo);
    static QString RetiraPontos(const QString& Codigo);
    static QString Retiratraco(const QString& Codigo);
    // True, with a warning, when pCaracter occurs in pCampo.
    bool ProcuraStringEmString(const QString& pCampo, const QString& pCaracter);

    // Utilities.
    QString DateTimeToSQLDateTime(TDateTime ADateTime, TDateOpc AOpc);
    static TDateTime StrParaData(const QString& pTexto);
    static QString SQLChaveComposta(const QString& PLista, const QString& PCampos,
                                    const QString& SeparadorCampos, const QString& SeparadorRegistros,
                                    const QString& PFormato);
    static QString SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                     const QString& PCampoRevenda, int Opcao, const QString& Separador);
    // Whether the menu is handled on the web (opened there, or refused as web-only): the desktop
    // window must not open then.
    bool VerificaMenuWeb(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai);
    // The cell table of a spreadsheet export, rebuilt empty and open.
    void CriaDatasetPlanilhaExcel();

    // Forwarders to the server twin.
    void VerificaVersao(const QString& pVersao, const QString& pAplicacao);
    QString BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo, bool ExibirMsgErro);
    // Fonte is a decimal number; one with decimals raises the conversion error.
    QString BuscaAtributoFonteFornecedora(double Fonte, const QString& Atributo, bool ExibirMsgErro);
    double BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                const QString& PItemOriginal);
    void PovoaUsa4CasasDecimais();
    QString VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda, int iPfMenu,
                                   int iPfUsuario);

    // Tax forwarders: the fiscal look-ups, the invoice totals (the header's packet goes to the
    // server), the relieved ICMS with the general message callback, the moving averages and the
    // PIS/COFINS recalculation. The retained ICMS is computed here with the session's state.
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
    void TotalizaNF(TClientDataSet& cdsCapa);
    double CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString& PCodigoTransacao,
                           double PValLiquidoItem_I, int pEmpresa, int pRevenda, int PIndicadorPresenca);
    double CalculaICMSDesoneradoVeiculo(const QString& PVeiculo, int PCodigoCliente, const QString& PCodigoTransacao,
                                        int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo, int pEmpresa,
                                        int pRevenda, int PIndicadorPresenca);
    double CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString& PCodigoTransacao, int PCodigoTributacao,
                                          int PCodigoOperacao, double PValLiquidoVeiculo, int pEmpresa,
                                          int pRevenda, int PIndicadorPresenca);
    static void CalculaValorICMSRetido(const TEntradaICMSRetido& Entrada, TResultadoICMSRetido& Saida);
    static void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                                         double Valor_Total_Item, double Pct_Margem_Lucro, double Aliquota_ICMS_Ret,
                                         double& Basef_ICMS_Retido, double& Valor_ICMS_Retido,
                                         double& Valor_ICMS_Operacao_Propria);
    void BuscaMediaImpostos(int pEmpresa, int pRevenda, int pItemestoque, TDateTime pDtaInicio, TDateTime pDtaFim,
                            const QString& pPastaLog);
    // Clears both texts before the server's check.
    bool VerificaServidoNFeQOR(int pEmpresa, int pRevenda, QString& PDescrStatusNFE, QString& PStatusNFE,
                               bool pEmissaoNfe, const QString& pTipoNota);
    QString RecalculaBasePisCofins(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim,
                                   const QString& pNumeroNota, const QString& pSerieNota, const QString& pTransacoes,
                                   const QString& pDirEntradaXML, QLabel* lblNomeProcesso_RecalculaBasePisCofins,
                                   QProgressBar* pbProgressao_RecalculaBasePisCofins,
                                   QWidget* pnlProgressao_RecalculaBasePisCofins);

    // Vehicle stock report SQL. MontaSQL leaves its order key, dialect fragments and cost column in
    // the module for MontaSQLQtdVeicTerceiros, so the two are called in that order. Lists are SQL
    // value lists written by the calling form; the vehicle list is quoted here.
    QString MontaSQL(int iPfEmpresa, int iPfRevenda, int iPfSelecao, int iPfTipoVeiculo, bool bPfSituacaoPagar,
                     bool bPfIdentificacao, bool bPfDatasPassadas, TDateTime tPfDataInventario,
                     const QString& sPfTipoTransacao, const QString& sPfSituacoes, const QString& sPfCategoriaVeiculo,
                     const QString& sPfModelos, bool bPfOrdenar, bool bPfSituacaoPagarReferencia,
                     bool bPfConsideraDespesas, const QString& sPfCategoriaVeiculoDesconsiderar,
                     const QString& sPfOutrasMarcas, const QString& sPfVeiculos, bool bPfRevendaBiMarca,
                     const QString& sPfMarca, bool bCat42, bool bPfDesconsideraServicos);
    QString MontaSQL(int iPfEmpresa, const QString& sPfRevendas, int iPfSelecao, int iPfTipoVeiculo,
                     bool bPfSituacaoPagar, bool bPfIdentificacao, bool bPfDatasPassadas, TDateTime tPfDataInventario,
                     QString sPfTipoTransacao, QString sPfSituacoes, const QString& sPfCategoriaVeiculo,
                     const QString& sPfModelos, bool bPfOrdenar, bool bPfSituacaoPagarReferencia,
                     bool bPfConsideraDespesas, const QString& sPfCategoriaVeiculoDesconsiderar,
                     const QString& sPfOutrasMarcas, const QString& sPfVeiculos, bool bPfRevendaBiMarca,
                     const QString& sPfMarca, bool bCat42, bool bPfDesconsideraServicos);
    // PDataInvVeiculo is a ready date literal; PDataIniTerc, PDataFimTerc and PSQLValCustoContabil
    // are not used.
    QString MontaSQLQtdVeicTerceiros(int PEmpresa, const QString& PRevenda, const QString& PTransaPoderTerceiros,
                                     const QString& PDataInvVeiculo, const QString& PDataIniTerc,
                                     const QString& PDataFimTerc, const QString& PSQLValCustoContabil,
                                     const QString& PIndicaPropriedade, const QString& sPfVeiculos);
    // The vehicle's internal workshop services, to subtract from its cost ("0" when the stock
    // report does not ask for it); the arguments are column references of the caller's statement.
    QString DesconsideraServicos(const QString& pEmpresa, const QString& pRevenda_Origem, const QString& pChassi);
    // Cost and profit totals of a sold vehicle as SQL expressions over the caller's proposal and
    // vehicle aliases: the frozen lines of a costed proposal, else the vehicle's live lines.
    static QString MontaSQLValorCustoHistorico(const QString& vcr_proposta, const QString& vcr_veiculo);
    static QString MontaSQLValorCustoPresente(const QString& vcr_proposta, const QString& vcr_veiculo);
    static QString MontaSQLValorLucroBruto(const QString& vcr_proposta, const QString& vcr_veiculo);
    static QString MontaSQLValorLucroGerencial(const QString& vcr_proposta, const QString& vcr_veiculo);
    static QString MontaSQLValorPresenteVenda(const QString& vcr_proposta, const QString& vcr_veiculo);
    // Parts stock with third parties for the inventory book: the dealer's parts in their power, their
    // goods moved through the dealer and the fulfilment movements. Dates are ready literals; lists
    // are SQL value lists written by the calling form; a group list takes the brand list with it.
    QString MontaSQLQtdPecasTerceiros(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                      const QString& pDataInicial, const QString& pDataFinal, const QString& PGrupos,
                                      const QString& PMarcas, const QString& PTabela, const QString& PAnoeMesTabela,
                                      int PAno, int PMes, bool PConsideraTransfTerceiros, int PPItem, int PUItem,
                                      const QString& sPfPecas);
    QString MontaSQLQtdPecasPertenceTerceiros(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                              const QString& pDataInicial, const QString& pDataFinal,
                                              const QString& pMostrarPT, const QString& PGrupos,
                                              const QString& PMarcas, int PPItem, int PUItem, const QString& PTabela,
                                              const QString& PAnoeMesTabela, const QString& sPfPecas, bool PBalcao);
    // pAno and pMes are not used.
    QString MontaSQLQtdFulfillment(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                   const QString& pDataInicial, const QString& pDataFinal,
                                   const QString& pTipoFulfillment, const QString& pTabela, const QString& sPfPecas,
                                   const QString& pAnoMesTabela, int pAno, int pMes, int PPItem, int PUItem);
    // The logged-in branch's transactions that move no stock, as a quoted SQL list.
    QString ObtemTransacoesNaoConsiderar();
    // Report text export: the chosen fields of the master (and detail) dataset written as
    // semicolon lines (Windows-1252, CR LF). The first form also writes the detail rows that the
    // loader brings for each master row; the second takes CaminhoeNomeArquivo when set; the third
    // may always ask for the file.
    using GetFuncaoCarregaTabelaDetalhe = std::function<void()>;
    void CriaDatasetCamposArquivo();
    // The fields of dtsTabela to export, ticked by the user in the record picker, into
    // CamposTabelaMaster or CamposTabelaDetalhe; "Cancelou" when cancelled. Fields marked
    // "NAO MOSTRA" and the "QUEBRA" fields are not offered.
    void SelecionaCamposArquivo(TDataSet& dtsTabela, bool TabelaMaster, const QString& NomeTabela);
    void GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, TDataSet* dtsTabelaDetalhe,
                             const GetFuncaoCarregaTabelaDetalhe& FuncaoCarregaTabelaDetalhe);
    void GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe);
    void GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, bool PedeNomeArquivo);
    // The filter values typed in the controls that PPai holds, as (label, value) rows of
    // cdsParametrosRel; a control's label is its "HelpKeyword" property.
    void ExportaFiltro(QWidget& PForm, QWidget& PPai);
    void GravaDatasetPlanilhaExcel(const QString& PWorkSheet, const QString& PCelula, const QString& PValor,
                                   const QString& PAlinhamento, int PCor, bool PNegrito, const QString& PNomeFonte,
                                   int PTamanhoFonte, int PCorFonte, bool PBorda, bool PMerge,
                                   const QString& PVersaoPlanilha);
    // The share of each value of an item under two taxations that belongs to the second quantity,
    // as "0.00" texts; the two rates go unchanged.
    struct TValoresDetalhe {
        double pValorICMS_Outros = 0, pAliqICMS_Outros = 0, pBaseICMS_Outros = 0, pOutros = 0, pIsento = 0,
               pValorICMS = 0, pAliqICMS = 0, pBaseICMS = 0, pValorICMSRet = 0, pBaseICMSRet = 0, pBasePis = 0,
               pValorPis = 0, pBaseCofins = 0, pValorCofins = 0, pCustoComICMSret = 0, pCustoSemICMSret = 0;
    };
    struct TTextosDetalhe {
        QString pValorICMS_Outros_str, pAliqICMS_Outros_str, pBaseICMS_Outros_str, pOutros_str, pIsento_str,
            pValorICMS_str, pAliqICMS_str, pBaseICMS_str, pValorICMSRet_str, pBaseICMSRet_str, pBasePis_Str,
            pValorPis_str, pBaseCofins_str, pValorCofins_str, pCustoComICMSret_str, pCustoSemICMSret_str;
    };
    static TTextosDetalhe GeraCamposParaTabelaDetalhe(double pQuantidadeMovto, double pQtdPecPecaDuasTributacoes,
                                                      const TValoresDetalhe& valores);

    QString CamposTabelaMaster;
    QString CamposTabelaDetalhe;
    QString CaminhoeNomeArquivo;
    GetFuncaoCarregaTabelaDetalhe vGetFuncaoCarregaTabelaDetalhe;

    // Report form helpers over the layout grid. CorDiasEstoque is a cell-drawing handler: the
    // font colour of the cell from the stock age in column pColuna of its row.
    static void CorDiasEstoque(int pColuna, const QModelIndex& pAViewInfo, QStyleOptionViewItem& pACanvas);
    // Shows the panel alone in a modal dialog, then gives it back to its parent, hidden.
    static void AbreFormLegenda(const QString& pCaption, QWidget& pPanel);
    // Activates the chart level and shows its value (0), quantity (1) or percentage (2) series,
    // or all of them (3).
    static void ConfiguraGrafico(TcxGridDBChartView& pLevel, int pItem);
    static void TipoGrafico(const QString& pTipo, int pContador, TcxGridDBChartView& pView);
    // "spdExpande" expands every group, "spdAgrupa" collapses them.
    static void AgrupaExpandeGrid(const QAbstractButton& pBotao, QTreeView& pView);
    // The field of the grid's sort: the last sorted column in column order.
    static QString RetornarIndiceCxGridQOR(QString& AscDesc, bool& IndiceDefault, const TcxDBGridQOR& Grade);
    // The suite's page header of a printed grid.
    static void PadraoRelatorio(TdxGridReportLink& pLink, const QString& pTitulo, const QString& pUsuario,
                                const QString& pEmpresa, const QString& pRevenda, const QString& pFiltro1,
                                const QString& pFiltro2, const QString& pFiltro3, const QString& pFiltro4,
                                const QString& pFiltro5);
    // Print preview with the suite's header; a chart level prints at a scale.
    static void ImprimeGridGrafico(TdxGridReportLink& pLink, TcxGridDBChartView* pLevelChart, const QString& pTitulo,
                                   const QString& pUsuario, const QString& pEmpresa, const QString& pRevenda,
                                   const QString& pFiltro1, const QString& pFiltro2, const QString& pFiltro3,
                                   const QString& pFiltro4, const QString& pFiltro5);
    // The grid's rows as an .xls workbook (the name takes that extension), opened when asked and
    // the user holds function 269.
    void ExportaGridExcel(const QString& pArquivo, TcxDBGridQOR& pView, bool pAbreAuto);
    // The permission functions of the comma list, in a modal dialog.
    void MostraGrigFuncoes(const QString& pfFuncoes, const QString& pfCaption);

    // Automaker programs: the diagnostic codes of a workshop order (grid of the seven kinds and the
    // order's saved codes), the Salesforce status of a Ford sales order, and the branch's switches.
    void CarregaGridDTC(TClientDataSet& dPfCdsGrid, TDataSet& dPfCdsFonte, bool bPfCriarLinhas);
    void AtualizaDTC(TClientDataSet& dPfCdsGrid, TDataSet& dPfCdsDestino, int iPfNroOS, int iPfNroLinha);
    bool VerificaDTC(TDataSet& dPfCdsGrid);
    void AtualizaPedidoSalesFord(int pEmpresa, int pRevenda, int pPedido, const QString& pStatus);
    bool UtilizaSalesForceFord();
    bool UtilizaAgendaOnlineFCA();

    // Vehicle-sale and workshop checks.
    bool VerificaTransacoesVinculadas(int iPfEmpresa, const QString& sPfVeiculo, const QString& sPfTransacao,
                                      QString& sPfMensErro);
    bool PortariaLiberada(int pProposta, int pEmpresa, int pRevenda);
    bool PortariaLiberada(int pProposta, int pEmpresa, int pRevenda, TDateTime& pDtLiberacao);
    bool ExisteVeiculosMaisAntigos(int pfEmpresa, int pfRevenda, int pfProposta, const QString& pfVeiculo,
                                   QString& pfVeiculoMaisAntigo);
    bool GravaCheckListInspecao(int pNrOS, const QString& Impressao_Externa, const QString& Impressao_Interna,
                                const QString& Impressao_Garantia, const QString& Impressao_Revisao);
    int BuscaProximoNroLancamento(int Contato);
    static QString PegaDescricaoCategoria(const QString& pTipoCategPeca);

    // Cash desk, purchase budget and finance.
    // At the closing of a cash desk, the counter parts never sent to it go back to the balances of
    // their incoming lines; each line's raise and removal form one transaction.
    void VerificaAtendemintosBalcaoPendentes(const QString& sPCaixa, TDateTime sPDataCaixa);
    double VerificarValorDisponivelEmpenho(int iOrigem, int iDepartamento, int icliente, int& iOrcamento);
    bool PermissaoMenuLancamentos(int Menu, int Empresa, int Revenda, qint64 Titulo, const QString& Duplicata,
                                  const QString& txtTipo, const QString& txtCaminho, const QString& txtTipoOrig);
    static double Dravik_ObtemValorContaNegativa(QObject* Sender, TDataSet* dtsValor, const QString& sLcConta,
                                                 TDataSet* cdsValor);

    // Scanned images and attachment folders. Files and folders open with the desktop's handler;
    // names built from a chassis, proposal, number or series stay inside their root folder.
    bool VisualizaImagemCliente(int PCliente, int PSequencia);
    void AbrePastaAnexos(int pfEmpresa, int pfRevenda, const QString& pfChassi);
    void AbrePastaDocVinculados(int PEmpresa, int PRevenda, const QString& PProposta);
    // The browser gets the link as an argument of its own; no shell reads it.
    bool VisualizaLink(const QString& PNavegador, const QString& PLink);
    // Oracle's client language in the program's environment (NLS_LANG), corrected to American.
    void VerificaNLSLang();
    QString RetornaCodigoMD5();
    static void CalculaTempo(TDateTime PDtaInclusao, TDateTime PDtaExclusao, bool BAlteraPeriodicidade,
                             QString& SPeriodicidade, QString& SQtdPeriodicidade, TDateTime& PDtaExclusaoAlt);
    int CalculaKmMedia(TDateTime DtaVenda, int KmAtual);
    // DANFE and invoice images of the branch's invoice-image folder.
    bool GravaArquivoDanfe(const QString& PArquivoOrigem, int PCliente, const QString& Pnota, const QString& PSerie);
    bool VisualizaArquivoDanfe(const QString& PNomeArquivo);
    bool VisualizaNota(int PCliente, const QString& Pnota, const QString& PSerie);
    // False while an incoming, not cancelled invoice of the operation is not authorised, and when
    // the question cannot be asked.
    bool NotasOrigemValidadasSefaz(int pfEmpresa, int pfRevenda, int pfOperacao);
    void CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe, TTipoIntegracaoNFe& pTipoIntegracaoNFe,
                          QString& pLogotipo, QString& pMarcaDagua, bool PUtiliza4DecimaisPecas);

    QString dir_imagem_cliente;
    QString dir_imagem_nota_fiscal;
    QString separador;
    QString terminacao;
    QString Cliente;
    QString sPbNomeArquivo;

    // Column text layouts: an empty one, and the payroll movement file's; the payroll API client.
    static std::shared_ptr<ILayoutTXT> CriaLayoutTXT(const QString& Separador);
    static std::shared_ptr<ILayoutTXT> CriaLayoutTXTHumanus();
    static std::shared_ptr<IHumanusAPI> CriaHumanusAPI();
    // Special customer classification: the date goes to the server as text.
    int ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, const QString& BancoDados,
                          TDateTime DataProcessamento, int Opcao);
    bool TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente, int NroVeiculos,
                                     int Aquisicao, int Condicao, const QString& Marca, const QString& Modelo,
                                     const QString& Local, const QString& NovoUsado, const QString& BancoDados,
                                     TDateTime DataProcessamento);
    int BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, int Empresa, TDateTime DataProcessamento,
                         int& TotalRevisoes);

    // SMS of the CRM, with the general message callback; dates go as text.
    bool UsaSMS(int iPfEmpresa, int iPfRevenda);
    bool SMSCliente(int iPfCliente, int& iPfCodPais, int& iPfDDD, qint64& iPfCelular);
    bool SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString& sPfTipoSMS, const QString& sPfTipoOS);
    int BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda);
    bool GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, qint64 iPfCelular, const QString& sPfTipoSMS,
                        const QString& sPfTextoTAG, bool bPfPerguntar, const QString& sPfTipoOS, int iPfNroOS,
                        qint64 iPfNroContato, int iPfEmpresaProposta, int iPfRevendaProposta,
                        int iPfPropostaProposta, int iPfTipoRevisaoServico, const QString& iPfChassi,
                        const QString& iPfCampanhaRecall);
    QString EnviaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, const QString& sPfProvedor);
    QString EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfProvidencia,
                                const QString& sPfProvedor);
    bool GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfCliente, int iPfCodPais,
                             int iPfDDD, qint64 iPfCelular, int iPfFormaContato, TDateTime tPfDtaProvidencia,
                             const QString& sPfTexto, const QString& sPfTipoSMS);
    bool GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfCliente, int iPfUsuario,
                               int iPfFormaContato, TDateTime tPfDtaProvidencia, const QString& sPfTexto);
    // The server's pending list, with the four company and branch parameters on this side.
    void SetSQLsdsEnviaSMS();

    // Automaker exchange intervals and the workshop-order reopening check.
    int BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda);
    int BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda);
    int BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda);
    int BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda);
    int BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda);
    void PesquisaContatosFordFacil();
    bool DeveReabrirOS(int iPfFatOperacaoOri, QString& sPfTipoOS, QString& sPfTipoNFOS, qint64& iPfContatoOS,
                       QString& sPfSolicitacoesOs);

    // Invoice sellers (the invoice number an integer here), the pool mark and the lot discount.
    bool ExisteVendedorTipo(int Empresa, int Revenda, qint64 NotaFiscal, const QString& Serie,
                            const QString& TipoTransacao, int Contador, const QString& TipoVendedor, int Vendedor);
    bool ManutencaoVendedorNota(const QString& TipoOperacao, int Empresa, int Revenda, double NotaFiscal,
                                const QString& Serie, const QString& TipoTransacao, int Contador, int Vendedor,
                                const QString& TipoVendedor, int NovoVendedor);
    void AtualizaClienteBolsao(int pCliente, const QString& pValor);
    double DescontoLoteEconomico(int cod_item, int num_lote);

    // Parts order lines, the price by valuation letter and the public price history.
    void InsereSelecao(TDataPacket& pcdsSelecao, const TDataPacket& pcdsSelecionado, const TArgumentosItemPeca& a,
                       const QString& pCampoOrdem, const QString& pCampoCodigo, const QString& pCampoQuantidade,
                       const QString& pCampoPreco, const QString& pCampoDesconto, const QString& pCampoPreco4Casas,
                       const QString& pCampoPerDesconto);
    void InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor, double desconto,
                      double pctdesconto, double val_frete, TDataPacket& pcdsSelecao, const TArgumentosItemPeca& a,
                      const QString& pOrdemCompraCliente, const QString& pCodItemPedidoCompra);
    double RetornaPrecoPublico(const QString& pValorizacao, bool pUsaPrecoMarkUp, int CodItem);
    bool GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco, bool bPfAgenda);

    // A user's arrangements of a grid view and the publication of a saved query to other users.
    void GravaPadraoGrid(int pUsuario, const QString& pUnit, TcxDBGridQOR& pView, int iLcPContador,
                         const QString& sLcPDesConfiguracao);
    void RestauraPadraoGrid(int pUsuario, const QString& pUnit, TcxDBGridQOR& pView, int pContador);
    bool PlublicaConsultaCxGrid(const QListWidget& LstUsuarios, const QString& pFormulario, int PConsultaSalvar);

    // Visit planning: dates as date-time values here.
    TDateTime ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias, TDateTime pParamDataReferencia,
                             bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente,
                             bool bLcDiasCorridos);
    bool DiaMeioExpediente(TDateTime dLcParamDataReferencia);
    bool AjustaVisitas(TDateTime dLcParamDataReferencia, int iLcParamUsuarioVisita, bool bLcParamConsiderarSabado,
                       bool bLcParamConsiderarMeioExpediente, bool bLcParamNovoDia, int iLcParamTamanhoSalto,
                       int iLcParamContadorSalto);
    bool VerificaContatos(int PMes, int PAno, int PUsuario, const QString& PSistematica);
    int ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamTamanhoFrota,
                                  int iLcParamPropensaoCompra, const QString& sPfRegiao);
    int ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato, int iLcFrota);
    int ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
    bool ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
    bool ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);

    // Periodic-maintenance plan, km reading check and family type.
    void CalculaPeriodicos(TSQLConnection* Conexao, const QString& pChassi, int pKM_Atual, bool pGeral,
                           const QString& pMarca, const QString& pFamilia, const QString& pModelo,
                           const QString& pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                           bool pAtualizarDataRealizados);
    void AtualizaTipoRevisaoContatos(TSQLConnection* Conexao, const QString& pCodigoTabelaPeriodico);
    bool KmValida(TSQLConnection* Conexao, const QString& pChassi, int pKM, int pNroVirada,
                  const QString& pDataEmissao);
    QString BuscaTipoFamilia(const QString& sPfChassi);

    // Parameter look-ups and small checks.
    bool UtilizaWebVeiculos();
    bool UtilizaWebVeiculos(int pEmpresa, int pRevenda);
    bool UsaPrecoMarkUp(int pEmpresa, int pRevenda);
    bool UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda);
    bool VuvoduzoLiberado(int PEmpresa, int PRevenda, bool ExibirMensagem);
    bool BuscaMenuLiberado(int PMenu, int PUsuario);
    QString RetornaUFCliente(int Empresa, int Revenda, int Cliente);
    bool RetornaCMC7Dividido(const QString& pCMC7, int& pBanco, int& pAgencia, int& pNroCheque, QString& pConta);
    QString RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString& Veiculo,
                                                   TDateTime DataLimite, int& pCliente, QString& pFisJur);
    QString RetornaContratosManutencao(const QString& PChassi);
    QString BuscaDescricaoFuncao(int pfFuncao);
    int BuscaFormularioNotaLocacao(const QString& PTransacao, int PContato);
    int BuscaFormularioBloquetoLocacao(const QString& PTransacao, int PContato);
    void ConsisteMovimentosLocacoes();
    void AtualizaBrisko(int pAvaliacao, int pIDBrisko, const QString& pJSon);
    // Schedules of report filters (GER_AGENDAMENTO by Menu and Contador): PPai's controls saved
    // as text (PGravar false deletes the row), restored, and their dates rolled from DataAnt to
    // today by the period mode Tipo ("AU", "ME", "MD", "AM", "AD", "AC").
    void GravaAgenda(QWidget& PForm, QWidget& PPai, bool PGravar, int Contador, int Menu, const QString& Botao);
    void RestauraAgenda(QWidget& PForm, QWidget& PPai, int Contador, int Menu);
    void AtualizaDatas(QWidget& PForm, QWidget& PPai, const QString& Tipo, TDateTime DataAnt);

    // The record picker over SqlString: SeleStList holds the key texts (key fields joined by
    // "<|>") ticked at the start and, on OK, at the end; a run without a person cancels it.
    bool SelecionaRegistros(const QString& SqlString, const QString& CampoChave, const QString& TituloJanela,
                            const QString& ListaTitulos, int SeleIndex, QStringList& SeleStList);
    bool SelecionaRegistros(const QString& SqlString, const QString& CampoChave, const QString& TituloJanela,
                            const QString& ListaTitulos, QStringList& SeleStList);
    void ApenasConfirmaMultiSelecaoRegistros(const QString& ATextoJanela);
    static QStringList SeparaCamposChave(const QString& XStr, const QString& SeparadorRegistros, bool aspasSimples,
                                         const QString& SeparadorCampos);
    static QString AgrupaCamposChave(const QStringList& XStrs, const QString& separadorRegistros, bool entreAspas,
                                     const QString& separadorCampos);
    // Statements of the companies, branches and brands where the user holds the menu (all of them
    // for the unrestricted group or user 0).
    QString BuscaEmpresaRevendaUsuario(int PMenu, int PUsuario);
    QString BuscaEmpresaRevendaUsuarioVendedorPadrao(int PMenu, int PUsuario);
    QString BuscaRevendaUsuario(int PMenu, int PUsuario);
    QString BuscaEmpresaUsuario(int PMenu, int PUsuario);
    QString BuscaMarcaUsuario(int PMenu, int PUsuario);
    QString BuscaRevendaMarcaUsuario(int PMenu, int PUsuario, const QString& PMarca, const QString& PSelecao);
    // A choice among Lista; false (Selecao unchanged) when cancelled or without a person.
    static bool InputComboBox(const QString& ACaption, const QString& APrompt, const QStringList& Lista,
                              QString& Selecao);
    // The Campo-th field (from 1) of the line, points removed; empty past the last field.
    static QString BuscaValorCampo(const QString& LinhaArq, const QString& Separador, int Campo);

    // Interstate ICMS sharing of an item: whether the destination state is owed the difference,
    // and its base, rates and values by the state's method.
    void VeSeCalcICMSOperInter(const QString& PCliente, const QString& PCodCFOP, const QString& Porigem, int PContato,
                               double PValorLiq, double PValIPI, QString& PUFCliente, bool& PCalcICMSOperInter,
                               double& PPctParilhaICMSInter, double& PAliqICMSUFDest, double& PAliqICMSUFEnvol,
                               double& PAliqICMSCombPobre, double& PValICMSPartilUFRem, double& PValICMSPartilUFDest,
                               double& PValICMSCombPobreza, double& PVBCUFDest, double& PBCFCP,
                               double& pPCT_FCP_DIFERIDO, double& pVAL_FCP_DIFERIDO, double& pVAL_FCP_EFETIVO,
                               double& pVAL_ICMS_Normal);
    void ConfereEnderecoEntrega(const QString& PCliente, const QString& POrigem, int PContato,
                                QString& pUF_ClienteEntrega, QString& pConsumidorFinal_ClienteEntrega,
                                QString& pContribuinte_ClienteEntrega, QString& pIndicadorPresencao_ClienteEntrega);
    bool ClienteAptoParaDifal(int PCliente);

    // Income tax withheld by the customer. Rates come from BuscaAliquotaIR; the running totals
    // belong to the caller. PArredondaTruncaIR "A" rounds, anything else truncates.
    void CalculaIrServico(int PClienteEmissaoNFServ, int PContadorItem, int PQtdServico, const QString& PTipoCalculo,
                          double PValTotal, double& PBaseTotalIR, double& PValorIrItem, double& PValorTotalItem,
                          double& PSomatorioIRItem, double& PAliquotaIrServico, const QString& PArredondaTruncaIR);
    void CalcularIrPecas_PorItem(const QString& PEmpresa, const QString& PTipoNota, const QString& PSomaICMSRetido,
                                 const QString& POrgaoPublico, int PProduto, int PCliente, double PValTotal,
                                 double PValIcmsRetido, QString& Pcategoria, QString& PDescCategoria,
                                 double& PBaseIRItem, double& PBaseTotalIR, double& PValorIrItem,
                                 double& PSomatorioIRItem, double& PAliquotaIRItem);
    // PTipoNota "O" workshop order, "B" counter sale, "R" workshop request; any other is refused.
    void CalcularIrPecas_PorTotal(const QString& PEmpresa, const QString& PTipoNota, const QString& PTipoServicoS,
                                  const QString& PSomaICMSRetido, const QString& POrgaoPublico, int PIdentificador,
                                  int PCliente, double& PValorIrItem);

    // PIS/COFINS situation of an incoming item, its credit base, the EFD-Contribuicoes record
    // group and model of a document, and the ICMS relief reason accepted for a CST.
    static QString RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString& PCFOP, const QString& PSubTipo,
                                               const QString& PPessoaFisJur);
    static QString RetornaNatBCCreditoPISCOFINSPorRegra(const QString& sPfCST);
    static QString RetornaBlocoPisCofins(const QString& sPfModeloDoc, const QString& sPfCFOP);
    static bool VaiParaC500(const QString& sPfModelo, const QString& sPfCFOP);
    static QString fRetornaModeloNF(const QString& sPfSERIE_NOTA_FISCAL, const QString& sPfCOD_MODELO_NF_USOFISCAL,
                                    const QString& sPfNFE_CHAVE_ACESSO, const QString& sPfNFSE_CHAVE_ACESSO,
                                    const QString& sPfCFOP, double dPfTOT_servicos);
    static bool VerificaMotivoDesoneracaoPorCST(const QString& sPCST, const QString& sPMotivoDesoneracao,
                                                QString& sPErro);

    // The sale's freight, insurance, packing and charges spread over the caller's item lines.
    void RateioDadosAdicionais(TDataSource& dtsTabelaRateio, int PContato, const QString& POrigem,
                               const QString& PEmpresa, const QString& PRevenda, double PTotalPecas,
                               const QString& QuantidadeQTde);
    bool TestaSomarAoTotalNF(const QString& pCodCFO);
    static QString DefineNumeroNota(const QString& sPfNumeroNF);

    // Checks and masks of what the user types: 0 valid, 2 wrong length, 3 refused character.
    static int ChassiValido(const QString& chassi);
    static bool ChecaCEP(int pfCep, const QString& pfEstado);
    static QString FaixaCEPValidos(const QString& pfEstado);
    bool ValidaChaveAcesso(int pEmpresa, const QString& pRevenda, const QString& pChaveAcesso);
    static bool ValidaMarca();
    static QString ValidarNumeroDN(const QString& sNumeroDN, const QString& sDigitoDN, const QString& sMarca,
                                   bool bExibeMensagem, const QString& sMsg);
    static QString FormataNumeroDN(const QString& sPvNumeroDN, const QString& sPvDigitoDN, bool bFormata);
    static QString ExtraiDigito7DoNumeroDN(const QString& sPfNumeroDN);
    static QString IncluiDigito7NoNumeroDN(const QString& sPfNumeroDN, const QString& sPfTabela);
    static QString FormataCNPJCPF(const QString& sPfCNPJCPF);

    // Personal data masked by the rules of the branch's brand.
    static QString RetornaAnonimizado(const QString& sPbInformacao, TTipoCampoAnonimizacao iPbTipo);
    static QString AjustaNomeClienteLGPD(const QString& pNome, const QString& sLcMarca);
    static QString AjustaPlacaLGPD(const QString& Placa);

    // Two-taxation parts: outgoing documents tied to the incoming invoice lines they consume. A
    // link row and the balance it lowers are stored together or not at all.
    void ChamaGravaNotaPecPecaDuasTributacoes(int pEmpresa, int pRevenda, double pNumeroNotaFiscal,
                                              const QString& pSerieNotaFiscal, const QString& pTipoTransacao,
                                              int pContador);
    void ChamaGravaOSPecPecaDuasTributacoes(TNFRequest_Bitrib_Oficina& sLcClasseBitTribut);
    // The quantity taken from the oldest incoming line with a balance; 0 without one.
    double GravaOficinaMaisTrib(TNFRequest_Bitrib_Oficina& sLcClasseBitTribut, int pItemEstoque, double pQuantidade);
    std::unique_ptr<TClientDataSet> BuscaQtdDisponivel_PecPecaDuasTributacoes(int Empresa, int Revenda,
                                                                              int pItemEstoque);
    bool VerificaSeJaTemLancamentoNoOrcamento(int pOrcamento, int pNroLancamento, int pItemEstoque,
                                              const TNFRequest_Bitrib_Oficina& sLcClasseBitTribut);
    // The quantity referenced; 100000 when no incoming line was found. pOpcao "E" keeps the balance;
    // cdsConsultaInvent is not read.
    double GravaFatMovimentoItemReferencia(const TNFRequest_bitributacao& sLcClasseBitTribut, int pItemEstoque,
                                           int pOrdem, double pQuantidade, TClientDataSet* cdsConsultaInvent,
                                           const QString& pComandText, const QString& pOpcao);

    TdmFuncoesGeraisServer* dmFuncoesGeraisServer = nullptr;

    bool bPbMontaSQLMostraMarca = false;
    // The accounting-cost and entry CFOP columns of the last stock statement.
    QString sPbSQLValCustoContabil;
    bool FApenasConfirmaMultiSelecaoRegistros = false;
    // The panel text between saving and restoring a schedule.
    QString Config;
    QString FTextoJanela;
    int EmpresaA = -1;
    QString RevendaA = QStringLiteral("-1");

    TClientDataSet* cdsAux;
    TClientDataSet* cdsAux2;
    TSQLDataSetVorn* sdsAux;
    TSQLDataSetVorn* sdsAux2;
    TSQLDataSetVorn* sdsFordAux;
    TClientDataSet* cdsRateio;
    TClientDataSet* cdsFordFacil;
    TClientDataSet* cdsFordSEIS;
    TClientDataSet* cdsEnviaSMS;
    TClientDataSet* cdsEmailSMS;
    TClientDataSet* cdsMovtoItemSubstituido;
    TClientDataSet* cdsMovtoCapaSubstituido;
    TClientDataSet* cdsCamposArquivo;
    TDataSource* DtsCamposArquivo;
    TClientDataSet* cdsPlanilhaExcel;
    TClientDataSet* cdsParametrosRel;
    TClientDataSet* cdsRelCheckListInspecao;

private:
    void CriaComponentes();
    // The export file by the naming rules: automatic, fixed or asked; empty when not given.
    QString ArquivoExportacao(bool pede);
    void AvisaSemArquivo();
    bool CarregaParametrosImagem();
    bool LeParametrosNotaFiscal();
    void BuscaCliente(int PCliente);
    void AbrePasta(const QString& raiz, const QString& mensagemSemRaiz, const QString& nome);
    void EscreveTexto(TDataSet& master, const QString& arquivo, TDataSet* detalhe);
    // Vehicle stock report: what MontaSQL leaves for MontaSQLQtdVeicTerceiros.
    QString CustoContabilMovimento(const QString& data, bool comAjustes);
    bool bPvConsideraDespesas = false;
    bool bPvDesconsideraServicos = false;
    QString sPvOrdem;
    QString sPvDtaEntr;
    QString sPvDtaEntrSai;
    QString sPvTipo;
    QString sPvTipo1;
    QString sPvSQLValCustoContabilGoupBy;
    QString sPvDados;
    // UtilizaSalesForceFord's answer, read once per process while the parameter row exists.
    QString sPvUtilizaSalesForce;
    // The cached list of ObtemTransacoesNaoConsiderar, for EmpresaA and RevendaA.
    QString sPvTransacoes_Fora;
    void SalvaValoresFiltro(QWidget& PForm, QWidget& PPai);
    void RestauraValoresFiltro(QWidget& PForm, QWidget& PPai);
    // The audit of one record, kind already chosen, key from the "CHAVE:" aggregates.
    void GravaLogPorAgregados(TClientDataSet& dataSet, const QString& tipo);
};

extern TdmFuncoesGerais* dmFuncoesGerais;

// Two values that are bound to give the same text in the audit: of one type and equal, doubles bit
// for bit (0 and -0 may print apart), or both null.
bool MesmoValorAuditado(const QVariant& a, const QVariant& b);
