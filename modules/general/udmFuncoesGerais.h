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

    TdmFuncoesGeraisServer* dmFuncoesGeraisServer = nullptr;

    bool bPbMontaSQLMostraMarca = false;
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
    void SalvaValoresFiltro(QWidget& PForm, QWidget& PPai);
    void RestauraValoresFiltro(QWidget& PForm, QWidget& PPai);
    // The audit of one record, kind already chosen, key from the "CHAVE:" aggregates.
    void GravaLogPorAgregados(TClientDataSet& dataSet, const QString& tipo);
};

extern TdmFuncoesGerais* dmFuncoesGerais;
