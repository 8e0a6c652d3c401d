#pragma once
// The client half of the general data-module pair: creates its server twin and the sibling
// libraries at start-up, proves the connection works, receives the server's messages and error
// reports, and forwards the general services (counters, taxes of an adjustment-invoice line,
// after-sales contacts, permissions, clock, web API, session variables) to the twin, caching the
// user's permissions.

#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "controls/grids/EstadoGrid.h"
#include "core/connection/uDataModulePair.h"
#include "modules/general/registers/uGerLogLgpdClasses.h"
#include "modules/general/session/uMenusWeb.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/datetime/DateTime.h"

class QTableView;
class QTimer;

// Ends the program once control returns to the event loop; tests replace it to observe the end.
extern std::function<void()> TerminaAplicacao;

namespace udmGeral {

// The general module's own server-to-client callback.
class TMessageCallback : public TJSONCallback {
public:
    explicit TMessageCallback(TCallBackMethod CallBackMethod) : FCallBackMethod(std::move(CallBackMethod)) {}
    nlohmann::json Execute(const nlohmann::json& Arg) override { return FCallBackMethod(Arg); }

private:
    TCallBackMethod FCallBackMethod;
};

}  // namespace udmGeral

// The lead a sale sends to the bank's page (texts left empty and numbers 0 stay out).
struct TIndicacaoItau {
    QString DMS, IndicadorVenda, MomentoAtendimento, CNPJPDV, CNPJCORBAN, RazaoSocial, Fantasia, Municipio, UF;
    double CPF = 0;
    QString Nome, Telefone, Email;
    TDateTime DataNascimento = 0;
    TDateTime DataRenovacaoSeguro = 0;
    int Ano = 0;
    QString Marca, Modelo, Chassi, Placa;
};

// One error report waiting for the timer.
struct TErroPendente {
    QString Form;
    QString Mens;
    QString SQL;
    QString Emesage;
    int Usuario = 0;
    int Empresa = 0;
    int Revenda = 0;
};

class TdmGeral : public TDataModuleClient, public TCamposGeral {
    Q_OBJECT
public:
    explicit TdmGeral(QObject* owner = nullptr);
    ~TdmGeral() override;

    void SetaConexao(QObject* apl);
    bool ConexaoOK();
    void FinalizaGeral01();

    // Server messages and error reports.
    nlohmann::json TrataMensagemGeral(const nlohmann::json& Arg);
    void tmrMensagemErroTimer();
    void MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                      const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora);

    // Counters.
    qint64 BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                              int PIncremento);
    qint64 BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda,
                                  const QString& PTabela, const QString& PCampo, int PIncremento);

    // Taxes of an adjustment-invoice line and after-sales contacts.
    void CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro,
                                double PValor_Item, bool PEstPecas_St, const QString& PEntradaSaida,
                                const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
                                double PPercentPis, double PPercentCofins, double& PBaseICMS,
                                double& PAliqICMS, double& PValorICMS, double& PIsento, double& POutros,
                                double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
                                double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis,
                                double& PValorPis, double& PBaseCofins, double& PValorCofins);
    // Fiscal look-ups of an invoice line (answered by the server twin).
    int RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                   int Tributacao, QChar TipoItem, const QString& UFForaMunicipio, const QString& NCM,
                   int PIndicadorPresenca, double EndClienteEmissaoNF);
    // Between true and false the items of one invoice are imported: the general library keeps the
    // register rows its tax look-ups read.
    void NotaEmImportacao(bool emCurso);
    // Between true and false a batch run imports its invoices: the rows kept for one invoice serve
    // the next ones while the run writes none of their tables.
    void LoteEmImportacao(bool emCurso);
    int RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                             int pCodCliente, const QString& NCM, int PIndicadorPresenca);
    // Queries over every register RetornaCFO and RetornaCodTributacao read, as the general library
    // tells (never run): their read version moves whenever the connection writes one of them.
    static const QString& LeiturasRetornaCFO();
    static const QString& LeiturasRetornaCodTributacao();
    int RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                             QString& vCodBeneficioFiscal, int pCodCliente, const QString& NCM,
                             int PIndicadorPresenca);
    void RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                int Cliente, int Tributacao, const QString& TipoItem,
                                const QString& UFForaMunicipio, const QString& NCM, double& PctPISRefNCM,
                                double& PctCOFINSRefNCM, double& PBasePISNCM, double& PBaseCOFINSNCM);
    void GravaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, qint64 Contato,
                              int Usuario, const QString& Tipo, const QString& Banco,
                              const QString& TipoServicoOS, const QString& TipoVeiculo,
                              const QString& pChassi);
    // On the connection module's connection.
    void GravaContatoPosVenda(int Empresa, int Revenda, int Cliente, qint64 Contato, int Usuario,
                              const QString& Tipo, const QString& Banco, const QString& TipoServicoOS,
                              const QString& TipoVeiculo, const QString& pChassi);

    // Closes the after-sales contact contact Contato points to; with TipoPesquisa above 0 only when
    // its survey schedule is of that kind.
    void FechaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, qint64 Contato,
                              const QString& Banco, int TipoPesquisa);
    // On the connection module's connection.
    void FechaContatoPosVenda(int Empresa, int Revenda, qint64 Contato, const QString& Banco, int TipoPesquisa);
    // A campaign contact for the seller within the daily limit; its number. Stops (EAbort) after
    // telling why, or silently for a customer who answered the questionnaires lately.
    qint64 GravaContatoCampanha(const TContatoCampanha& Dados);
    // One contact per customer of the list from pDataInicialContato (0: none), each for its seller;
    // contacts already made stay when a customer stops it.
    void DistribuiContatos(TDistribuicaoContatos Dados, TDateTime pDataInicialContato);

    // Unbilled services of a customer or group, billing customer checks, approval state, lead alert,
    // non-working minutes and validity dates (answered by the server twin).
    double BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual);
    int ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                                 const QString& Tipo_Servico_os);
    // pDatset gets a new dataset of this module holding the months' open amounts.
    bool ValorTitulosAbertoMensal(TClientDataSet*& pDatset, int pCliente, int pGrupo);
    int BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao, int Condicao,
                               double Valor_aprovacao);
    int BuscaStatusLeads(int Status, TDateTime DtaContato);
    int NroFeriados(TDateTime DataIni, TDateTime DataFim);
    TDateTime CalculaDataValidade(int Empresa, int Revenda, int NroDias, TDateTime DataBase);

    // Campaign of the contacts opened next; kept here, apart from the server's pair.
    bool MostrarCampanhas();
    void SetaNroCampanha(int NroCampanha, const QString& TipoCampanha);
    int BuscaNroCampanha(QString& TipoCampanha) const;

    // Telephone switchboard; the call's state lives in the server.
    bool UtilizaIntegracaoCentralTelefonica();
    void SetAtendeLigacao(bool pValor);
    void SetDDDLigacaoTelefonica(int pValor);
    void SetNroLigacaoTelefonica(qint64 pValor);
    void SetaLigacaoTelefonica(int DDD, qint64 Numero);
    bool AtendeLigacao() const;
    int DDDLigacaoTelefonica() const;
    qint64 NroLigacaoTelefonica() const;
    void FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, qint64 Contato, int DDD,
                                qint64 Telefone, const QString& Origem);
    bool PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString& Tipo,
                                 QString& contatos, int Cliente);

    // Permissions, password, clock.
    bool PermissaoFuncao(int PUsuario, int PFuncao);
    bool PermissaoMenu(int TagMenu);
    bool PermissaoMenu(int TagMenu, int empresa, int revenda);
    bool ValidaSenhaUsuario(int PUsuario, const QString& PSenha);
    TDateTime DataBD();
    TDateTime DataHoraBD(bool DataBanco, bool FusoHorario);

    // Web menus: true when the menu is handled on the web (opened in the browser when asked, or
    // refused as web-only) and the desktop window must not open.
    bool VerificaMenuWebEAbreNavegador(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai);
    bool MenuDisponivelWEB(int iPfMenu, int iPfMenuPai);
    bool ForcarAberturaMenuWEB(int iPfMenu);
    // Starts the browser in application mode on the menu's route, logged in by the external-login
    // token; does not wait for it.
    void AbreMenuWeb(const QString& sPfMenu, const QStringList& sPfParametros = {});

    // Helpers of the register operations and the web-menu checks.
    // Marks the branch's integrated items, kits and groups as changed for the e-commerce export.
    void MarcaAlteracaoEcommerce();
    // "S" when the branch sends the PDF with its NF-e: the default of a new department.
    QString PadraoEnviaPdfNfe();
    // The session user's menus with privilege "L" in the session branch, into cdsPvMenuWeb.
    void CarregaMenusUsuario();
    // The menus the web API releases to the session user, into ListaMenusVornDMS (none on failure).
    void CarregaMenusLiberadosWeb(int iPfMenuPai);

    // Web API and trace.
    QString RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo,
                           bool PAjustaCodificacao, bool PAutenticaVornDMS,
                           QIODevice* PMemoryRetorno = nullptr);
    bool MonitorAtivo();
    void RegistraMonitor(const QString& sPfRegistro);
    void GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao,
                          int PSeveridade, const QString& PDescricao);

    // Session variables and stored totals.
    void AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar, int& iDiasPreAgendado,
                            int& iDiasToleranciaPre, int& iDiasToleranciaLem, bool& pBuscarDados,
                            TDateTime& pDataLembrar, TDateTime& pDataPreAgendado,
                            TDateTime& pDataToleranciaPre, TDateTime& pDataToleranciaLem);
    void AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP,
                          QString& pRamalUsuario, QString& pModalidade, QString& pTipoMarca,
                          int& pVendedorUsuario, int& pDepartamentoUsuario, int& pMecanicoUsuario);
    void AtualizaTotalOutros(const TTotaisOutros& totais);

    // Other services.
    double MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo,
                         const QString& Opcao, double Quantidade);
    double MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo,
                         const QString& Opcao, double Quantidade, bool UsaTransacao);
    double MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                         const QString& PCampo, const QString& Opcao, double Quantidade, bool UsaTransacao);
    bool LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                               TDateTime pDataInicialMovimento, bool pEncerramento);
    QString ListaDLL();
    bool EncerrarOSPorSolicitacaoScania();
    bool ConsultarAnaliseCreditoDeps(int iPfEmpresa, int iPfRevenda, int iPfCliente, QString& sPfRetorno,
                                     bool bPfVerificarUtilizaIntegracao);
    static QString TrataRetornoVornDMS(const QString& PRetorno);

    // Commercial and fiscal services (answered by the server twin).
    void IntervaloMsgTimer(int pUsuario, bool& pAbreMensagem, bool& pAbreAutoriza, bool& pAbreSolicita);
    bool AchouDirNFe(QString& pPasta);
    bool AchouSchemaNfe();
    int Desconto_Individual(int Item_Estoque, double Pct_Desconto, bool VerificarPermissaoItem, int Nro_cliente,
                            const QString& OrigemContato);
    int Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                            int Nro_cliente, int Politica, const QString& OrigemContato);
    int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao, TDateTime PData);
    int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao);
    int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno);
    int ItemSubstituido(int codempresa, int coditem);
    // The last purchase of a part ("P") or vehicle, the first row with the taxes per unit.
    TDataPacket BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                      const QString& PTipoProduto, TDateTime PDataEntSai);
    void SetsdsMenuAfterOpen(bool pbNulo);
    void SetsPbDepartamentoPromocao(const QString& pValor);
    QString sPbDepartamentoPromocao() const;
    double DiasUteis(int Mes, int Ano);
    double DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano);
    double DiasUteis(TDateTime DataIni, TDateTime DataFim);
    double DiasUteis(TDateTime DataRef);
    int VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                               int Status, const QString& Tipo_Servico_OS, TDateTime DataProcessamento,
                               const QString& BancoDados, const QString& pParcelas);
    int VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                               int Status, const QString& Tipo_Servico_OS, TDateTime DataProcessamento,
                               const QString& BancoDados, double& dPfTotPrazo, double& dPfTotVencido,
                               const QString& pParcelas, bool pConsideraContatoAtual);
    int BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem);
    QString BuscaSerieNota(int CodFormulario);
    int BuscaNumeroNF(int PCodFormulario, const QString& PScan);
    // True when the typed invoice may not be entered; a user with function 456 may go on.
    bool ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada, const QString& pSerieNotaDigitada,
                                               const QString& pClienteNotaDigitada, QString& pNroNotaExistente,
                                               QString& pSerieExistente, QString& pCodFornecNotaExistente);
    bool bPbFormularioEhNFe() const;
    QString sPbSerieNFe() const;
    QString sPbSerieNFeContingencia() const;
    QString SelQueryStr(const QString& pCmd);
    int SelQueryInt(const QString& pCmd);
    QString Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli);
    QString Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                              const QString& celular, int CodCli);
    QString BuscaNomeCliente(int Cliente);
    void GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto, const QString& Mensagem);
    void EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                    const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                    const QString& pNomeConsultor);
    int BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento);
    int BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor);
    int BuscaGerenteUsuario(int PUsuario);

    TdmGeralServer* Servidor() const { return dmGeralServer_; }

    // Fiscal look-ups of the parameter tables (udmGeralFiscal.cpp).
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

    // Costs and prices of parts (udmGeralOficina.cpp).
    double CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote, bool pGeral);
    void CalculaCustoFidelidadeDataset(TDataPacket& pCds);
    double CalculaPrecoAcrescimo(int PEmpresa, int PRevenda, int PItemEstoque, const QString& PTipoTransacao,
                                 double PValor);
    double CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao, int pCliente);

    // Workshop parts and their two-taxation balances (udmGeralOficina.cpp).
    bool GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao, int Nro_Lancamento,
                             int Nro_OS);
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
    bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);

    // Approvals and the transactions a user may issue invoices with (udmGeralAprovacoes.cpp).
    bool SolicitacaoAprovada(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfFuncao, int iPfUsuario,
                             bool& bPfAguardandoAprovacao, double dPfVlrSolicitado, double dPfVlrSolicitadoMO,
                             double dPfPerSolicitado, double dPfPerSolicitadoMO, bool bPfVerificaTipoTela);
    bool AutorizacaoLiberada(int pEmpresa, int pRevenda, int pAprovacao, int pCondicao, double pValor);
    QString TransacoesPermitidasGrupoUsuario(int piUsuario, const QString& psCampoTransacao,
                                             bool pbIncluirAndNoWhere);
    bool ValidaTransacaoGrupoUsuario(int piUsuario, const QString& psTransacoes, bool pbMostratrMensagem,
                                     const QString& psComplementoMsg);
    // After a post of the call screen: the applied row's number goes to the customer's person record.
    void cdsRealizaChamadaAfterPost(TDataSet& ds);

    // Payment ways of a counter sale ("B") or a workshop order ("O") that go through the payment
    // terminal or a card condition, and the web payment page (udmGeralPagamento.cpp).
    double ValorCondicoesNaoSaoCondicoesPlendo(int pEmpresa, int pRevenda, int pContato,
                                               const QString& pTipoAtendimento, const QString& pTiposervicoOS);
    double ValorCondicoesPlendo(int pEmpresa, int pRevenda, int pContato, double pValTorTotal,
                                const QString& pTipoAtendimento, int pNroOS, const QString& pTipoServicoOS);
    bool CondicoesPlendoPagamentoCompleto(int pEmpresa, int pRevenda, int pContato, const QString& pTipoAtendimento,
                                          const QString& pTipoServicoOS);
    bool CondicaoReferenciaPagtoCartao(int pEmpresa, int pRevenda, int pCondicao);
    // Opens the payment page in the browser, waits until the person closes the browser and tells
    // whether the payment went through.
    bool PagamentOnline(int empresa, int revenda, int contato, int cliente, const QString& TipoAtendimento,
                        const QString& TipoServicoOS, double valorTotal, double valorCond,
                        const QString& sPfSolicitacoesOs, bool pFrenteCaixa);

    // Per-user grid layouts, grid utilities (udmGeralGrades.cpp).
    void LeGrid(const QString& NomeUnit, QTableView& XGrid);
    void SalvaGrid(const QString& NomeUnit, QTableView& XGrid);
    void RemoveGrid(const QString& NomeUnit, QTableView& XGrid);
    // Persistent fields of MDataSet mirroring the query's columns; false (after the error box) at a
    // column of a class it does not copy. pJaAberto: cdsPreparaCampos already holds the query.
    bool PreparaCamposSds(const QString& sPfComando, TDataSet& MDataSet, bool pJaAberto);
    // The visible columns of the grid into PDiretorio + PArquivo + ".txt" (asked for when no folder).
    void GeraTexto(QTableView& grdAux, const QString& PArquivo);
    void GeraTexto(QTableView& grdAux, const QString& PArquivo, const QString& PDiretorio);

    // Personal data disclosed to outside institutions, sent per key (udmGeralLgpd.cpp).
    void CriaLogLgpd(int Key);
    void AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente, const QString& PProcesso,
                         const QString& PTipoDeInformacao, const QString& PInstituicao, const QString& PCnpj,
                         const QString& PJSONDadosEnviados);
    QString MontaDadosEnviadosLgpd(const QString& PNome, const QString& PEndereco, const QString& PCidade,
                                   const QString& PBairro, const QString& PUF, const QString& PCep,
                                   const QString& PTelefone);
    bool EnviaLogLgpd(int Key);
    int BuscaCodCliente(const QString& CPF);

    // Partners' pages of a sale (udmGeralParceiros.cpp).
    bool IntegracaoFIAvonale(const QString& pfTipo, const QString& pfCnpjLoja, int pfVendedor, int pfEmpresa,
                             int pfRevenda, int pfProposta, bool pfMonitoracao, QString& pfMensagem);
    QString BuscaURLAvonale(int pfEmpresa, int pfRevenda);
    double BuscaCpfVendedor(int pfEmpresa, int pfRevenda, int pfVendedor);
    bool IntegracaoItauPainelDeControle(int pfEmpresa, int pfRevenda, int pfUsuario, QString& pfMensagem);
    QString BuscaURLCrossSellItau(int pfEmpresa, int pfRevenda);
    void IndiqueItau(int pfEmpresa, int pfRevenda, const TIndicacaoItau& indicacao);
    QString BuscaURLLeadsItau(int pfEmpresa, int pfRevenda);
    // Opens a web address through the desktop's handler; anything else is ignored.
    void ExecutaShell(const QString& pfComando);

    // The period archive and the window settings kept with it (udmGeralPeriodo.cpp).
    void SalvaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                      const QString& psStatus, QObject* PForm, const QString& pArquivo, bool pExibeTela);
    QString BaixaArquivoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                                const QString& pCaminhoArquivo);
    QString BaixaArquivoPeriodo(double pdID_PERIODO_MOVIMENTACAO, const QString& pCaminhoArquivo);
    QString BuscaSituacaoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim);
    QString LeValor(const QString& ComponentName, const QString& Config);
    void ConfiguraComponente(QObject& Component, const QString& ValorComp, const QString& Config);
    QString CarregaConfTelaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                   TDateTime pdDataFim, QObject& PForm);
    void CarregaConfTelaPeriodoExt(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni, TDateTime pdDataFim,
                                   QObject& PForm);
    void GravaConfig(const QString& Arquivo, int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                     TDateTime pdDataFim, QObject& PForm, bool pExibeTela, bool pLimpaTabelas);
    void CarregaConfig(const QString& Arquivo, QObject& PForm, bool pExibeTela);

    // Parts and workshop checks (udmGeralVerificacoes.cpp).
    QString VerificaArmazem(int Contato, int item, const QString& tipo);
    QString VerificaTempoServicoGarantia(int iPfEmpresa, int iPfRevenda, int iPfNroOS, int iPfServico, double dPfTPR,
                                         double dPfTempoAtual, const QString& sPfTipoServ, bool pPfMsg,
                                         const QString& sPfModelo, const QString& sPfMo);
    int VerificaRecon(int Empresa, int Revenda, int Cliente, int Contato, const QString& tipo);
    QString BloqueiaRelPecas(TDateTime PDataFim, const QString& PRevendaRel, const QString& PTipoRel);
    QString SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa, const QString& PCampoRevenda,
                              int Opcao);

    // Registers: the checks the audited post runs (they show their warning and abandon the post).
    void VerificaRevenda(TClientDataSet& cds);
    void VerificaMenuExclusao(TClientDataSet& cds);
    void VerificaMenuDesativacao(TClientDataSet& cds);
    void VerificaNumerador(TClientDataSet& cds);
    // The branch list follows the company the user is on.
    void cdsEmpresaAfterScroll();
    // The proposed CNPJ and the defaults of a new branch.
    void cdsRevendaAfterInsert();
    // The EIS mapping, the row and the head-office mark of a saved branch are one transaction.
    void GravaRevendaComplementos(TClientDataSet& cds, bool aposAplicar);

    // Registers of the module (bound to the twin's providers of the same name).
    TClientDataSet* cdsEmpresa;
    TClientDataSet* cdsRevenda;
    TClientDataSet* cdsRevendaAtual;
    TClientDataSet* cdsEstado;
    TClientDataSet* cdsICMSSimplesNac;
    TClientDataSet* cdsImpressora;
    TClientDataSet* cdsObservacaoPadrao;
    TClientDataSet* cdsMarca;
    TClientDataSet* cdsMarcaVodida;
    TClientDataSet* cdsTipoVia;
    TClientDataSet* cdsDepartamento;
    TClientDataSet* cdsCadDepartamento;
    TClientDataSet* cdsConDepartamento;
    TClientDataSet* cdsDocumento;
    TClientDataSet* cdsCodigoTributacao;
    TClientDataSet* cdsCodigoTributacaoSai;
    TClientDataSet* cdsCodigoTributacaoBonif;
    TClientDataSet* cdsMenu;
    TClientDataSet* cdsMntNumerador;
    TClientDataSet* cdsMotivo;
    TClientDataSet* cdsMotivo1;
    TClientDataSet* cdsRomaneioUsuario;
    TClientDataSet* cdsGrupo;
    TClientDataSet* cdsGrupoMenu;
    TClientDataSet* cdsUsuario;
    TClientDataSet* cdsUsuarioV;
    TClientDataSet* cdsUsuarioCon;
    TClientDataSet* cdsUsuarioConUsuLog;
    TClientDataSet* cdsUsuarioConAlt;
    TClientDataSet* cdsServidorNFe;
    TClientDataSet* cdsBuscaCliente;
    TClientDataSet* cdsDigitroStatus;
    TClientDataSet* cdsContatosAbertos;
    TClientDataSet* cdsUsuarioRevendaCon;
    TClientDataSet* cdsRevendaEIS;
    TClientDataSet* cdsAprovacao;
    TClientDataSet* cdsAprovacoes;
    TClientDataSet* cdsConAprovacao;
    TClientDataSet* cdsMntAprovacao;
    TClientDataSet* cdsRealizaChamada;
    // The delete snapshot of the audited registers: the rows as they were before the last delete.
    std::unique_ptr<TClientDataSet> cdsLcDelete;
    // The EIS company and branch the branch window chose for the branch being saved (0: none).
    int iPbEmpresaEIS = 0;
    int iPbRevendaEIS = 0;

    TClientDataSet* cdsPreparaCampos;
    // The open personal-data logs by key; absent while none is open.
    std::unique_ptr<std::map<int, TGerLogLgpdContainer>> LogContainer;
    // The saved grid columns of the user for the unit sPvNomeUnitAnt.
    std::vector<TColunaEstado> cdsPvLeGrid;

    TClientDataSet* cdsDBVersao;
    TClientDataSet* cdsLogErro;
    TClientDataSet* cdsDefault;
    TClientDataSet* cdsPermissaoFuncao;
    TClientDataSet* cdsPermissaoMenuA;
    TClientDataSet* cdsPermissaoMenuB;
    QTimer* tmrMensagemErro;
    std::shared_ptr<udmGeral::TMessageCallback> cbMensagemGeral;

    int iPvUsuarioMenu = -1;
    int iPvUsuarioFuncao = -1;
    int iPvUsuarioAnt = -1;
    // Each web-menu cache keeps the session it was loaded for: the menu rows and the released list
    // change with the company and branch as much as with the user.
    std::unique_ptr<TClientDataSet> cdsPvMenuWeb;
    int iPvEmpresaMenuAnt = -1;
    int iPvRevendaMenuAnt = -1;
    std::unique_ptr<TListaMenus> ListaMenusVornDMS;
    int iPvEmpresaAnt = -1;
    int iPvRevendaAnt = -1;
    int iPvUsuarioWebAnt = -1;
    QString sPvAplicacaoWeb;
    QString sPvNomeUnitAnt;
    bool bPbNaoMostraTela = false;

    // The last error object received (what the timer reports next is the queue's head).
    QString sPtForm, sPtMens, sPtSQL, sPtEmesage;
    int iPtUsuario = 0, iPtEmpresa = 0, iPtRevenda = 0;

private:
    bool TentaConectar(bool primeiraTentativa);
    void DeclaraRegistros();
    void LigaRegistros();
    void LigaAprovacoes();
    // The user's own list of permitted transactions, else the group's (empty when neither).
    bool ListaTransacoesPermitidas(int piUsuario, QString& lista);
    void ErroApagaGrid(const std::exception& e);
    // A count read through the scratch query (0 when none).
    qint64 ContaAux(const QString& sql);
    void CriaCallbacks();
    void RecebeErro(const nlohmann::json& objeto);
    static void IndiceUnico(TClientDataSet& cds, const QString& campos, bool primario);
    bool CarregaMenus(TClientDataSet& cache, bool primario);

    TdmGeralServer* dmGeralServer_ = nullptr;
    int Nro_Campanha = 0;
    QString Tipo_Campanha;
    std::deque<TErroPendente> errosPendentes_;
};

extern TdmGeral* dmGeral;

// The error box text of a query column whose field class PreparaCamposSds does not copy; empty for
// the classes it copies.
QString MensagemCampoNaoPrevisto(TFieldType tipo);
