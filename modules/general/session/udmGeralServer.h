#pragma once
// The server half of the general data-module pair: starts the general and parts sibling libraries
// and runs the general services (counters, taxes of an adjustment-invoice line, after-sales
// contacts, permissions, database clock, the suite web API, error reports to the client, session
// variables, closing entries) on the shared connection.

#include <QIODevice>
#include <QObject>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/messages/DlgFrontend.h"
#include "core/connection/uDataModulePair.h"
#include "modules/general/session/uBibliotecaGeral01.h"
#include "modules/general/session/uBibliotecaPecas01.h"
#include "modules/general/commerce/uGeralDistribuicao.h"
#include "modules/general/registers/uGeralCampos.h"
#include "modules/general/commerce/uGeralCustos.h"
#include "modules/general/taxes/uGeralFormularios.h"
#include "modules/general/commerce/uGeralPromocao.h"
#include "modules/general/commerce/uGeralUltimaCompra.h"
#include "platform/data/DataPacket.h"

class TJSONCallback;

// Body of an application-log entry of the suite web API.
class TRequestSisLog : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    int Empresa = 0;
    int Revenda = 0;
    int Usuario = 0;
    int Processo = 0;
    int Operacao = 0;
    QString Descricao;
};

// Body of the credit-analysis query of the suite web API.
class TRequestAnaliseCreditoDeps : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    int Empresa = 0;
    int Revenda = 0;
    int Cliente = 0;
};

// The recomputed tax totals of an invoice header; every value a number written as SQL text.
struct TTotaisOutros {
    QString PNrContato, PNrNota, PTransacao, PSerie, PBaseICMS, PValorICMS, PIsento, POutros, PBaseICMSRet,
        PValorICMSRet, PBaseICMS_Outros, PValorICMS_Outros, PBasePis, PValorPis, PBaseCofins, PValorCofins,
        PCustoComICMSRet, PCustoSemICMSRet, PBaseICMSRetARecol, PValorICMSRetARecol;
};

class TdmGeralServer : public TDataModuleServer, public TCamposGeral {
    Q_OBJECT
public:
    explicit TdmGeralServer(QObject* owner = nullptr);
    ~TdmGeralServer() override;

    void SetaConexao(QObject* apl);
    // Starts both libraries; pVersaoDll receives the version text of the mismatch message.
    bool CriadmServer(QString& pVersaoDll);
    void FinalizaGeral01() {}
    void FechaSds(const QString& pNomeSds);

    // Counters.
    qint64 BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                              TJSONCallback* cbPfMensagem, int PIncremento);
    qint64 BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda,
                                  const QString& PTabela, const QString& PCampo, int PIncremento);

    // Every tax of a line of an adjustment invoice, computed by the general library.
    void CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro,
                                double PValor_Item, bool PEstPecas_St, const QString& PEntradaSaida,
                                const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
                                double PPercentPis, double PPercentCofins, double& PBaseICMS,
                                double& PAliqICMS, double& PValorICMS, double& PIsento, double& POutros,
                                double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
                                double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis,
                                double& PValorPis, double& PBaseCofins, double& PValorCofins);
    // Fiscal look-ups of an invoice line: the CFOP and the tax code through the general library (a
    // negative answer: none), the PIS and COFINS of the NCM reference table.
    int RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                   int Tributacao, const QString& TipoItem, const QString& UFForaMunicipio, const QString& NCM,
                   int PIndicadorPresenca, double EndClienteEmissaoNF);
    void NotaEmImportacao(bool emCurso);
    void LoteEmImportacao(bool emCurso);
    int RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                             int pCodCliente, const QString& NCM, int PIndicadorPresenca);
    int RetornaCodTributacaoBenef(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                  QString& vCodigoBeneficioFiscal, int pCodCliente, const QString& NCM,
                                  int PIndicadorPresenca);
    // The four outputs stay as given for an unknown partner, an empty state or NCM, or a service.
    void RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                int Cliente, int Tributacao, const QString& TipoItem,
                                const QString& UFForaMunicipio, const QString& NCM, double& PctPISRefNCM,
                                double& PctCOFINSRefNCM, double& PBasePISNCM, double& PBaseCOFINSNCM);
    // The after-sales survey contact, written by the general library on the program's connection.
    void GravaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, qint64 Contato,
                              int Usuario, const QString& Tipo, const QString& Banco,
                              const QString& TipoServicoOS, const QString& TipoVeiculo,
                              const QString& pChassi);

    // Closes the after-sales contact contact Contato points to (udmGeralServerContatos.cpp).
    void FechaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, qint64 Contato,
                              const QString& Banco, int TipoPesquisa);
    // A campaign contact for the seller within the daily limit; its number.
    qint64 GravaContatoCampanha(const TContatoCampanha& Dados, TJSONCallback* cbPfMensagem);
    // One contact per customer of the screen's list, each for its seller.
    void DistribuiContatos(const TDistribuicaoContatos& Dados, TJSONCallback* cbPfMensagem);

    // Campaign of the contacts opened next (this side's own pair; the client keeps another).
    bool MostrarCampanhas();
    void SetaNroCampanha(int NroCampanha, const QString& TipoCampanha);
    int BuscaNroCampanha(QString& TipoCampanha) const;

    // Telephone switchboard: the call being handled and the phone contact it opened.
    bool UtilizaIntegracaoCentralTelefonica();
    void SetAtendeLigacao(bool pValor) { FAtendeLigacao = pValor; }
    void SetDDDLigacaoTelefonica(int pValor) { FDDDLigacaoTelefonica = pValor; }
    void SetNroLigacaoTelefonica(qint64 pValor) { FNroLigacaoTelefonica = pValor; }
    void SetaLigacaoTelefonica(int DDD, qint64 Numero);
    bool AtendeLigacao() const { return FAtendeLigacao; }
    int DDDLigacaoTelefonica() const { return FDDDLigacaoTelefonica; }
    qint64 NroLigacaoTelefonica() const { return FNroLigacaoTelefonica; }
    // Closes the customer's newest phone contact of that number with a follow-up naming Contato;
    // both writes stand or fall together, inside the caller's transaction when there is one.
    void FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, qint64 Contato, int DDD,
                                qint64 Telefone, const QString& Origem);
    // The seller's services of kind Tipo still open and without a workshop order, appended to
    // contatos as a ", " list.
    bool PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString& Tipo,
                                 QString& contatos, int Cliente);

    // Permissions, password and the database clock.
    TDataPacket PermissaoFuncaoA(int PUsuario);
    bool PermissaoFuncao(int PUsuario, int PFuncao);
    bool PermissaoFuncaoServer(int PUsuario, int PFuncao);
    TDataPacket PermissaoMenuA(int pUsuario);
    bool ValidaSenhaUsuario(int PUsuario, const QString& PSenha);
    QString DataBD();
    QString DataHoraBD(bool DataBanco, bool FusoHorario);

    // The suite web API and the SQL trace.
    QString RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo,
                           bool PAjustaCodificacao, bool PAutenticaVornDMS,
                           QIODevice* PMemoryRetorno = nullptr);
    bool MonitorAtivo() const;
    void RegistraMonitor(const QString& sPfRegistro);
    void GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao,
                          int PSeveridade, const QString& PDescricao);

    // Sends the error object of a report through the client's callback.
    void MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                      const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                      const QString& PDataHora, TJSONCallback* cbPfMensagem);

    // Session variables and stored totals.
    void AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar, int& iDiasPreAgendado,
                            int& iDiasToleranciaPre, int& iDiasToleranciaLem, bool& pBuscarDados,
                            QString& pDataLembrar, QString& pDataPreAgendado, QString& pDataToleranciaPre,
                            QString& pDataToleranciaLem, TJSONCallback* cbPfMensagem);
    // Records the station (a failed write raises) and loads the login variables (look-ups never raise).
    void AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP,
                          QString& pRamalUsuario, QString& pModalidade, QString& pTipoMarca,
                          int& pVendedorUsuario, int& pDepartamentoUsuario, int& pMecanicoUsuario);
    void AtualizaTotalOutros(const TTotaisOutros& totais);

    // Other services.
    // The quantity of column PCampo of sale channel Opcao of an item after moving Quantidade (0 only
    // reads it) on PConexao; -1 when the move is refused.
    double MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                         const QString& PCampo, const QString& Opcao, double Quantidade, bool UsaTransacao);
    bool LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                               const QString& pDataInicialMovimento, bool pEncerramento);
    QString ListaDLL();
    bool EncerrarOSPorSolicitacaoScania();
    bool ConsultarAnaliseCreditoDeps(int iPfEmpresa, int iPfRevenda, int iPfCliente, QString& sPfRetorno,
                                     bool bPfVerificarUtilizaIntegracao);
    static QString TrataRetornoVornDMS(const QString& PRetorno);

    // Commercial and fiscal services: polling, discounts, calendar, credit, invoice forms, look-ups.
    void IntervaloMsgTimer(int pUsuario, bool& pAbreMensagem, bool& pAbreAutoriza, bool& pAbreSolicita);
    bool AchouDirNFe(QString& pPasta);
    bool AchouSchemaNfe();
    int Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                            int Nro_cliente, int Politica, const QString& OrigemContato);
    int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao, const QString& PData);
    void DefinirUtilizaPrecoMarkup(int Departamento);
    int ItemSubstituido(int codempresa, int coditem);
    double ArredondaUmValor(const QString& PTipoArredondamento, double PValor);
    TDataPacket BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                      const QString& PTipoProduto, const QString& PDataEntSai);
    // True unbinds the menu dataset's key settings, for screens that read the menu with a text of
    // their own; false binds them again.
    void SetsdsMenuAfterOpen(bool pbNulo);
    double DiasUteisA(int Mes, int Ano, TJSONCallback* cbPfMensagem);
    double DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, TJSONCallback* cbPfMensagem);
    double DiasUteisB(const QString& pDataIni, const QString& pDataFim);
    double DiasUteisC(const QString& DataRef);
    int VerificaCreditoClienteA(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                                int Status, const QString& Tipo_Servico_OS, const QString& DataProcessamento,
                                const QString& BancoDados, const QString& pParcelas);
    int VerificaCreditoClienteB(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                                int Status, const QString& Tipo_Servico_OS, const QString& DataProcessamento,
                                const QString& BancoDados, double& dPfTotPrazo, double& dPfTotVencido,
                                const QString& pParcelas, bool pConsideraContatoAtual);
    int BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem, TJSONCallback* cbPfMensagem);
    QString BuscaSerieNota(int CodFormulario, TJSONCallback* cbPfMensagem);
    // Drawn through the counter service, inside the caller's transaction when there is one.
    int BuscaNumeroNF(int PCodFormulario, const QString& PScan);
    bool ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada, const QString& pSerieNotaDigitada,
                                               const QString& pClienteNotaDigitada, QString& pNroNotaExistente,
                                               QString& pSerieExistente, QString& pCodFornecNotaExistente,
                                               QString& pEmpRevenda);
    QString SelQueryStr(const QString& pCmd);
    int SelQueryInt(const QString& pCmd);
    QString Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli);
    QString Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                              const QString& celular, int CodCli);
    QString BuscaNomeCliente(int Cliente);
    // An internal message written by the general library.
    void GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto, const QString& Mensagem);
    // Never raises: a failed send becomes an internal message to the branch's return user.
    void EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                    const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                    const QString& pNomeConsultor);
    // The seller of a user and the user of a seller in a branch, and a user's manager; 0 when none.
    int BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento);
    int BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor);
    int BuscaGerenteUsuario(int PUsuario);

    // Unbilled services, billing customer, approvals, leads and holidays (udmGeralServerCredito.cpp);
    // dates cross as text in the default format.
    double BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual);
    int ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                                 const QString& Tipo_Servico_os);
    bool ValorTitulosAbertoMensal(TDataPacket& pDatset, int pCliente, int pGrupo);
    int BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao, int Condicao,
                               double Valor_aprovacao);
    int BuscaStatusLeads(int Status, const QString& DtaContato);
    int NroFeriados(const QString& DataIni, const QString& DataFim);
    QString CalculaDataValidade(int Empresa, int Revenda, int NroDias, const QString& DataBase);

    // Workshop parts and the two-taxation balances of their incoming invoice lines
    // (udmGeralServerOficina.cpp).
    // The requested part as a new line of the order, and its quantity reserved for the workshop, in one
    // transaction: false (nothing written) when the request has no such part or the stock refuses it.
    bool GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao, int Nro_Lancamento,
                             int Nro_OS, TJSONCallback* cbPfMensagem);
    bool DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                       double Quantidade);
    int ImpressoraRomaneio(int Item_Estoque);
    void SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                              const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                              int Contador, int ItemEstoque, int OrdemItemNf,
                                              double quantidadeDevolvida);
    void SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                 const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                                 int Contador, int ItemEstoque, int OrdemItemNf,
                                                 double quantidadeUtilizada);
    bool Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                              int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                              const QString& TipoOperacao);
    // Gives back the order parts' quantities and drops their links in one transaction; false (nothing
    // changed) on an error.
    bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);

    // Fiscal look-ups of the parameter tables (udmGeralServerFiscal.cpp).
    QString RetornaCodigoCST(int PEmpresa, int PCodTributacao);
    QString RetornaSubstituicao(int PEmpresa, int PCodTributacao);
    double ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN);
    int PegaCodTributacaoPeca(int ItemEstoque, const QString& EntradaSaida, double& PBasePis, double& PBaseCofins);
    bool ItemTributaIPI(int PEmpresa, int CodigoInterno);
    double BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda);
    bool UtilizaNovaRefCTCFOP() const { return true; }
    void RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres, QString& PConsFinal,
                                  const QString& PUFRevenda);
    bool ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato);
    QString RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                     const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                     int PIndicadorPresenca);
    QString RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                         const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                         int PIndicadorPresenca);
    void CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                   double& pAliqICMSEFetiva, double& pValCredPresumido);
    double CalculaICMSFSEE(const QString& PArredonda, const QString& PBCReduz, double PValor, double PAliq_ICMS,
                           int PCodtributacao, double& PValIsento, double& PValOutros, double& PValBase,
                           double& PICMS_Reduzido, bool& PSubstituicao);
    double BuscaAliquotaFCPSTARecolher(int pEmpresa, int pRevenda, int PCFOP, const QString& PUFFornecedor);
    bool bPvUsarPctAcrescPartilha = false;  // the branch's interstate-sharing switch, as last read

    // Costs and prices of parts.
    double CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote, bool pGeral);
    void CalculaCustoFidelidadeDataset(TDataPacket& pCds);
    double CalculaPrecoAcrescimo(int PEmpresa, int PRevenda, int PItemEstoque, const QString& PTipoTransacao,
                                 double PValor);
    double CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao, int pCliente);

    TCustosFidelidade Custos;       // loyalty caches of the company and branch last asked for
    TPromocoesGeral Promocoes;      // promotion cache, its department filter and the mark-up switch
    TFormulariosNota Formularios;   // the form last looked up

    TSQLDataSet* sdsDBVersao;
    TDataSetProvider* dspDBVersao;
    TSQLDataSet* sdsLogErro;
    TDataSetProvider* dspLogErro;
    TSQLDataSet* sdsDefault;
    TDataSetProvider* dspDefault;
    TSQLDataSet* sdsPermissaoFuncao;
    TDataSetProvider* dspPermissaoFuncao;
    TSQLDataSet* sdsPermissaoMenuA;
    TDataSetProvider* dspPermissaoMenuA;
    TSQLDataSet* sdsConsUsuario;
    TSQLDataSet* sdsAux;  // work dataset of the look-ups other modules run here
    TSQLDataSet* sdsConsultaLoc;
    TSQLDataSet* sdsConsultaLoc1;
    TClientDataSet* cdsDefault;
    TClientDataSet* cdsPermissaoFuncao;
    TClientDataSet* cdsPermissaoMenuA;

    int iPvIDSessao = 0;
    int iPvUsuarioFuncao = -1;
    int EmpresaA = -1;
    int RevendaA = -1;

private:
    void DSServerModuleDestroy();
    // The session identifier of the calling thread's remote session: none exist in this process.
    static int IDSessao() { return 0; }
    TRAVuvev01& Geral01();
    TKVPecas01& Pecas01();
    void EntregaContextoGeral(TSQLConnection* conexao);
    // Runs corpo as one piece of work on the shared connection (a savepoint inside the caller's
    // transaction): kept when it answers true, undone when it answers false or raises.
    bool EmTransacao(const std::function<bool()>& corpo);
    // The incoming-line move of a balance, written to the two-taxation log.
    void MovimentaSaldoDuasTributacoes(const char* operacao, const QString& sinal, int Empresa, int Revenda,
                                       int NumeroNotaFiscal, const QString& SerieNotaFiscal,
                                       const QString& TipoTransacao, int Contador, int ItemEstoque,
                                       int OrdemItemNf, double quantidade);
    // The order parts (and the incoming lines they took from) of a contact, narrowed by request and
    // launch when above 0.
    QList<QVariantList> BuscaPecasOSDuasTributacoes(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                                    int NroLancamento);
    void ExcluiVinculoPecaOSDuasTributacoes(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                            int NroLancamento);
    // First row of a statement on sdsConsultaLoc (null values when no row).
    QVariantList PrimeiraLinha(const QString& sql, const TParams& params);

    int Nro_Campanha = 0;
    QString Tipo_Campanha;
    bool FAtendeLigacao = false;
    int FDDDLigacaoTelefonica = 0;
    qint64 FNroLigacaoTelefonica = 0;

    std::unique_ptr<TRAVuvev01> geral01_;
    std::unique_ptr<TKVPecas01> pecas01_;
};

extern TdmGeralServer* dmGeralServer;
