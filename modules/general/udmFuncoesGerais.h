#pragma once
// The client half of the general-functions pair: the one instance dmFuncoesGerais that forms and
// client data modules call for the change audit, the error log, the supplier-code cleaners and
// the look-ups it forwards to its server twin.

#include <QString>

#include "core/QORUtilsNumeros.h"
#include "core/SQLDataSetVorn.h"
#include "core/uDataModulePair.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/datetime/DateTime.h"

class QLabel;
class QProgressBar;
class QWidget;
class TdmFuncoesGeraisServer;
class TSQLConnection;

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

    TdmFuncoesGeraisServer* dmFuncoesGeraisServer = nullptr;

    bool bPbMontaSQLMostraMarca = false;
    bool FApenasConfirmaMultiSelecaoRegistros = false;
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
    // The audit of one record, kind already chosen, key from the "CHAVE:" aggregates.
    void GravaLogPorAgregados(TClientDataSet& dataSet, const QString& tipo);
};

extern TdmFuncoesGerais* dmFuncoesGerais;
