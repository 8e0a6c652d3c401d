#pragma once
// The client half of the incoming-invoice pair: the one instance dmNotasEntrada through which the
// import writes invoice headers (cdsNFEntradaCon) and items (cdsNFEntradaItem), with the rules that
// run when a header or an item is posted or deleted, and the look-ups of the import dialog.

#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/messages/DlgFrontend.h"
#include "core/connection/uDataModulePair.h"
#include "modules/incoming/uCdsLog.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/datetime/DateTime.h"

class TdmNotasEntradaServer;
class TImportarNfePayload;
class TSQLConnection;
class TSQLDataSetVorn;
class TValoresSQL;

class TdmNotasEntrada : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmNotasEntrada(QObject* owner = nullptr);
    ~TdmNotasEntrada() override;

    // True when GMC_LOG already holds the process of the session's branch with that identification
    // and process date.
    bool VerificaLog(const QString& identificacao, TDateTime DtMovto);
    QString GetCommandTextsdsDepartamento() const;
    // The retroactive-entry check of the modalities "T" and "C"; false after its own message.
    bool ValidaDiasNotaRetroativa(int PEmpresa, int PRevenda, TDateTime PDataDocumento,
                                  TDateTime PDataEntrada, const QString& PModalidade);
    // Compares the branch's pending internal movements with the items of one note; the differences
    // are listed in sPfMensagem, and true means none.
    bool ValidarMovInterna(int iPfEmpresa, int iPfRevenda, int iPfNumeroNF, const QString& sPfSerieNF,
                           const QString& sPfTransacaoNF, int iPfContador, QString& sPfMensagem);

    TdmNotasEntradaServer* Servidor() const { return servidor_; }

    // Set while the caller's open transaction is all or nothing: a refused header post reaches the
    // caller as an error and the caller then undoes the whole transaction (the import of an invoice
    // without a person). A post inside it needs no savepoint of its own then.
    bool TransacaoTudoOuNada = false;

    // The contact the caller has just made inside its open transaction, with the supplier and
    // department it holds: until the connection writes a contact again, a header edit takes it as made
    // instead of reading it back. The caller forgets it when its transaction ends. A server's contact
    // is always read.
    void ContatoFeito(qint64 contato, qint64 cliente, qint64 departamento);
    void EsqueceContatoFeito() { contatoFeito_.reset(); }
    // The client dataset of that name, or none.
    TClientDataSet* DataSetPorNome(const QString& nome) const;

    // Headers (FAT_MOVIMENTO_CAPA).
    TClientDataSet* cdsNFEntradaCon;
    TClientDataSet* cdsNFEntradaConDL;
    TClientDataSet* cdsMovInternaCapa;
    TClientDataSet* cdsNFEntradaConn;
    TClientDataSet* cdsNFEntradaConncaixa;
    TClientDataSet* cdsNFEntrada;
    TClientDataSet* cdsNotaEntrada;
    TClientDataSet* cdsNotaEntradaDL;
    TClientDataSet* cdsNFEFiltro;
    TClientDataSet* cdsNFEntradaForCon;
    TClientDataSet* cdsNotaTransf;
    TClientDataSet* cdsRemessaTerceiros;
    // Items (FAT_MOVIMENTO_ITEM) and free-description items.
    TClientDataSet* cdsNFEntradaItem;
    TClientDataSet* cdsItemNF;
    TClientDataSet* cdsNFTItem;
    TClientDataSet* cdsItemTransf;
    TClientDataSet* cdsItemTransf2;
    TClientDataSet* cdsItemNFCon;
    TClientDataSet* cdsItemNFConn;
    TClientDataSet* cdsItemNFConncaixa;
    TClientDataSet* cdsNFEntradaItemCon;
    TClientDataSet* cdsItemNFCon2;
    TClientDataSet* cdsMovInternaItens;
    TClientDataSet* cdsMovInternaCon;
    TClientDataSet* cdsILivreCon;
    TClientDataSet* cdsIDLivre;
    // Look-ups and other tables.
    TClientDataSet* cdsTipoTransacao;
    TClientDataSet* cdsTransacaoDespesa;
    TClientDataSet* cdsViaTransporte;
    TClientDataSet* cdsCodFiscalOper;
    TClientDataSet* cdsCodFiscalOperSvc;
    TClientDataSet* cdsCodFiscalOperSt;
    TClientDataSet* cdsCodFiscal;
    TClientDataSet* cdsCodFiscalNCM;
    TClientDataSet* cdsCodTributNFEntrada;
    TClientDataSet* cdsCodFiscalPestServ;
    TClientDataSet* cdsGerOperacao;
    TClientDataSet* cdsCaixa;
    TClientDataSet* cdsCondicao;
    TClientDataSet* cdsDepartamento;
    TClientDataSet* cdsFonte;
    TClientDataSet* cdsMotivo;
    TClientDataSet* cdsPecasPedido;
    TClientDataSet* cdsRevenda;
    TClientDataSet* cdsEmpresaRevenda;
    TClientDataSet* cdsOrcamento;
    TClientDataSet* cdsOrcamentos;
    TClientDataSet* cdsFormaPagto;
    TClientDataSet* cdsFrenteCaixa;
    TClientDataSet* cdsRomaneio;
    TClientDataSet* cdsUsuarioRomaneio;
    TClientDataSet* cdsLogGM;
    TClientDataSet* cdsParametrosMovInterna;
    TClientDataSet* cdsCategoriaDesc;
    TSQLDataSetVorn* sdsAuxiliar;
    // In-memory sets of the service interface, which gives them their fields.
    TClientDataSet* cdsLog;
    TClientDataSet* cdsLog1;
    TClientDataSet* cdsNCMsDaDI;
    TClientDataSet* cdsFreteNFe;
    TClientDataSet* cdsItemDevolucao;
    TClientDataSet* cdsitemseleciona;
    // Data sources.
    TDataSource* dtsCapa;
    TDataSource* dtsNFEntradaCon;
    TDataSource* dtsItem;
    TDataSource* dtsNFEntradaItem;
    TDataSource* dtsNCMsDaDI;
    TDataSource* dtsFreteNFe;
    TDataSource* dtsitemseleciona;
    TDataSource* dtsItemRevenda;
    TDataSource* dtsIESelecionado;
    TDataSource* dtsIERSelecionado;
    TDataSource* dtsObservacao;
    TDataSource* dtsSelecionaItemNissan;

    // Options the posting rules read.
    bool imprime_nota = false;  // the note is numbered by the system: its number is its contact
    QString Serie_Nota = QStringLiteral("EP");
    QString Modalidade_Nota = QStringLiteral("V");
    int Tipo_Contato = 0;
    int Sub_Tipo_Contato = 0;
    int Forma_Contato = 0;
    int Origem_Trafego = 0;
    QString sPbClienteDLVendaAOrdem;
    QString sPbTipoTranDLVendaAOrdem;
    QString sPbDeptoDLVendaAOrdem;
    // The header data as it was before the last delete, for its audit.
    std::unique_ptr<TClientDataSet> cdsLcDelete;
    std::unique_ptr<TDlgFrontend> MsgFront;
    bool bPbRodarDtsCadastroStateChange = true;
    bool bPbRodarDtsCadastroDataChange = true;

    // Run state of the service interface: its operations queue their warnings and questions in
    // MsgFront and are called again with the answers ("S", "N", empty while not asked).
    bool bPbNotaEntradaErro = false;
    bool bPbPerguntou = false;
    QString sPbRespostaChaveNFeDiferente;
    QString sPbRespostaItensSemNCM;
    QString sPbRespostaImprimirNF;
    QString sPbRespostaUsarMesmoNumeroNF;
    QString sPbRespostaUsarEstesVlrsICMSRet;
    // Options of the note and the branch, loaded by CarregaParametrosNota.
    bool bPbFreteCodTributItens = false;
    QString sPbTransacao;
    TDateTime tPbDataEntradaSaida = 0;
    bool bPbFechaMovInterna = false;
    bool bPbICMSDesoneradoDescNota = false;
    QString sPbValICMDesonerado;
    QString sPbValDesconto;
    bool bPbEhNFEncomEntregaFut = false;
    bool bPbBaseCalculoReduzida = false;
    bool bPbEstpecasSt = false;
    bool bPbSomaFretePFIcmret = false;
    bool bPbPedeCodTributacao = false;
    QString sPbControleRececimentoCompra;
    bool bPbBloquearDataEntrada = false;
    bool bPbVINC_DOC_FPF = false;
    bool bPbBloquearEntradaSemICMST = false;
    // Set by the caller, read by the steps.
    bool bPbClienteCws = false;
    bool bPbDevolucao = false;
    bool bPbNotaImportada = false;
    bool bPbCustoMedio = false;
    bool bPbImprimeNFImportados = false;
    bool bPbUsarEsteVlrFreteRateio = false;
    int iPbNr_Contato = 0;
    int iPbfat_operacao_ori = 0;
    // Counter of the note of the current payload import.
    int iPbContador = 0;
    QString sPbCaixa;
    QString sPbSerieNotaFiscal;
    QString sPbTipoTransacao;

    // Queue a warning / a yes/no question naming its answer; both mark the run as not complete.
    void AvisaFrontend(const QString& Mensagem, TDlgFrontInterruptType Interrupcao);
    void PerguntaFrontend(const QString& Mensagem, const QString& VarResposta,
                          TDlgFrontInterruptType Interrupcao);
    // SUBTIPO_TRANSACAO of the transaction; empty when unknown.
    QString BuscaSubTipoTransacao(const QString& pTipoTransacao);
    void CarregaParametrosNota();

    // The payload import of one NF-e: its checks (true: stop, the queue says why), the import itself
    // (one transaction; the outcome is in MsgFront) and the payment rows of the imported note.
    bool ValidaImportarNfe(TImportarNfePayload& payload);
    void ImportarNfe(TImportarNfePayload& payload);
    void IncluirCondicoesPagamento(TImportarNfePayload& payload);
    // What the last payload import handed back through MsgFront's InformacoesComplementares.
    std::unique_ptr<TObjetoSerializavel> InformacoesImportacao;

    // --- Totalisation, item totals, parameters file and NCM check of the service interface ---
    // Checks and completes a pending note before its consolidation; the outcome is in
    // bPbNotaEntradaErro and MsgFront (the result is its negation).
    bool Totalizar(bool bPfLimpar);
    void VerificaTransacaoCws();
    void AtualizaRateioFrete();
    // The date up to which the book of that kind ("A", "C", "D", "N", "P", "R", "T") is closed.
    QString DataLivro(int Empresa, int Revenda, const QString& Tipo);
    int RevendaContabil();
    // The item query of a note; its condition takes the parameters of cdsItemNFCon.
    QString MontaSQLdtsNFEntradaItemCon(int PEmpresa, int PRevenda, double PNumeroNotaFiscal,
                                        const QString& PSerieNotaFiscal, const QString& PTipoTransacao,
                                        int PContador);
    double TotalizaItens();
    void AtualizaQtdTotaleICMSSimples();
    // Writes the run's parameters to "JSON-Consolidar.txt" in the program's folder.
    void ConsolidarSalvaJSON();

    // The NCM divergences of the last check, handed to the caller with its warning.
    std::unique_ptr<TCdsLog> ListaCdsLog = std::make_unique<TCdsLog>();
    bool bPbUsaRateioFrete = false;
    bool bPbNCMXml = false;
    QString sPbScaLocalOperacao;
    bool bPbFretePorFora = false;
    bool bPbEhConhecTransp = false;
    // Fields of the separate-freight tab the caller found missing.
    bool bPbDespesaCliente = false;
    bool bPbDespesaNumero = false;
    bool bPbDespesaSerie = false;
    bool bPbDespesaTransacao = false;
    bool bPbDespesaContador = false;
    bool bPbNomeCliente = false;
    bool bPbDespesaOrigem = false;
    bool bPbDespesaDtaDocumento = false;
    // Options of the note's form that the parameters file carries.
    bool bPbUsarEstesVlrsICMSRet = false;
    bool bPbCalculaICMSRetARessarcir = false;
    bool bPbUsarEstesVlrsICMSNormal = false;
    bool bPbUsarEstesVlrsPisCofins = false;
    bool bPbUsarEstesVlrsICMSOutros = false;
    bool bPbUsarBasePisCofinsInformada = false;
    bool bPbUsarEstesVlrsICMSRetRecol = false;
    bool bPbNotaDevolvida = false;
    bool bPbConferencia = false;
    int iPBTipoDesconto = 0;
    double dPbMargemLucro = 0;
    double dPbTotMercadoriaDevolvida = 0;
    double dPbAliqICMSDiferRev = 0;
    // The key of the note of the last item query.
    int iPbEmpresa = 0;
    int iPbRevenda = 0;
    double dPbNumeronota = 0;
    // --- end of the totalisation block ---

    // --- Consolidation of a stored note: its checks, item pass and posting ---
    // Runs the chain on the current note of cdsNFEntradaCon; the outcome is in bPbNotaEntradaErro and
    // MsgFront. Answers !bPbNotaEntradaErro.
    bool Consolidar();
    // The item-validation gate: its verdict in bPbChamaValidaItensNotaEntradaOK.
    void ValidaItensNota(bool PGravaNota, bool PAjustarDiferencas);
    bool ChamaValidaItensNotaEntrada(bool PGravaNota, bool PAjustarDiferencas);
    // The stored header of the current note is consolidated ("F").
    bool VerificaNFJaConsolidada();
    // Freight of every item of cdsItemNFCon; leaves the set at its end.
    double SomaFreteItens();
    // The in-memory logs (items without NCM, value differences) and the NCM working table.
    void CriaCdsLog();
    void CriaNCMsDaDITMP();
    void IncluiFornecedorItem(int pFornecedor, int pItem);
    bool bPbChamaValidaItensNotaEntradaOK = false;
    bool bPbImprimir = false;
    bool bPbUsarCustoMedio = false;
    bool bPbNotaJaEmitidaFrenteCaixa = false;
    bool bPbNotaEnviadaFrenteCaixa = false;
    double dPbTotalFreteItens = 0;
    QString sPbSubTipoTransacao;

private:
    // Checks of the consolidation; each does nothing once bPbNotaEntradaErro is set unless noted.
    void VerificaNotaConsolidada();
    void VerificaMesAnoEntrada();
    void VerificaChaveAcesso();
    void VerificaEntregaFutura();
    void BloqueiaDataEntrada();
    void VerificaPermissaoTransacao();
    void VerificaJustificativaEstorno();
    void AtualizaUFClienteUsuario();
    void VerificaIndustrializacao();  // runs after an error too
    void PerguntaImprimirNota();      // runs after an error too, until bPbPerguntou settles the print
    void VerificaVendedorImpressao();
    void VerificaCaixaUsuario();
    void LimpaCFOPValoresAcessorios();
    void VerificaFreteItens();
    void DecideCustoMedio();
    void VerificaMesmoNumeroFornecedor();
    // The logged-in user is a seller of the branch (his seller goes to the note's attendance).
    bool ValidaVendedor();
    // Edit and post of the current note.
    void EditaNota();
    void GravaNota();

    // Item pass and the posting of the consolidation.
    void VerificaQuantidadeItens();
    void AtualizaItensLog();
    void DecideItensSemNCM(TDlgFrontInterruptType Interrupcao);
    // True when the posting's transaction was confirmed.
    bool LancaConsolidacao();
    void ConcluiConsolidacao();
    void FechaMovimentoInterno();
    void AjustaTotaisNota();
    void LancaEstoque();
    void IntegraContabil();
    void LancaDespesaVeiculo();
    // The note's vehicle expense (its key and the branch's expense); false when it has none.
    bool ChaveDespesaVeiculo(TValoresSQL& chave, QVariant& despesa);
    bool DespesaVeiculoExiste(const TValoresSQL& chave);
    static QString MensagemDespesaVeiculoExiste();
    void BuscaSubTipoNota();
    void GravaPedidosMontadora();
    void ReabreOSDevolucao();
    void EnviaFrenteCaixa();
    bool FrenteCaixaPedida();
    void AtualizaEstoqueIndustrializado();
    void LimpaNCMsDaDI();
    void MarcaNotaSkarn();
    QString sPvVNomeArqNCM;

public:
    // Handlers of the header datasets.
    void cdsNFEntradaConAfterInsert(TDataSet& DataSet);
    void cdsNFEntradaConBeforePost(TDataSet& DataSet);
    void cdsNFEntradaConBeforeDelete(TDataSet& DataSet);
    void cdsNFEntradaConAfterDelete(TDataSet& DataSet);
    void cdsNFEntradaConDLAfterInsert(TDataSet& DataSet);
    void cdsNFEntradaConDLBeforePost(TDataSet& DataSet);
    void cdsNFEntradaConDLAfterPost(TDataSet& DataSet);
    void cdsNFEntradaConDLBeforeDelete(TDataSet& DataSet);
    void cdsNFEntradaConDLAfterDelete(TDataSet& DataSet);
    // Handlers of the item datasets.
    void cdsItemNFBeforePost(TDataSet& DataSet);
    void cdsIDLivreAfterInsert(TDataSet& DataSet);

private:
    // --- Steps of the totalisation ---
    void ExecutaTotalizacao();
    void RelerNota();
    void ValidaModelo55Importado();
    void ValidaLivroDiario();
    void ValidaFretePorFora();
    void ValidaDepartamento();
    void ValidaModeloChaveAcesso();
    void PreencheChaveAcessoRecebida();
    void LimpaCfopAcessorios();
    void ValidaValoresAcessorios();
    void ValidaICMSSTObrigatorio();
    void ValidaRateioICMSRetido();
    void ValidaPedidoItens();
    void VerificaDespesaVeiculo();
    void VerificaDivergenciaNCM();
    bool ItensComDivergenciaNCM();
    void MarcaCancelar();
    // --- end of the totalisation steps ---
    void CriaComponentes();
    void LigaHandlers();
    TDataSource* FonteDeDados(const char* nome, TDataSet* dataSet);

    // The header rules of both header datasets; dl selects the variant's differences.
    void RegrasCapa(TClientDataSet& posting, TClientDataSet& capa, bool dl);
    // The free counter of the key, with the two operation numbers drawn for it.
    void BuscaContador(TClientDataSet& capa);
    void AtualizaContato(TClientDataSet& capa);
    bool ContatoJaAtualizado(TClientDataSet& capa);
    void ReferenciaRemessa(TClientDataSet& capa);
    void GravaAuditoria(TClientDataSet& posting, const QString& tipo);
    void AplicaCapa(TDataSet& DataSet);
    int AplicaNaTransacao(TClientDataSet& cds);
    void AplicaExclusao(TClientDataSet& dataSet);
    void GuardaExcluido(TClientDataSet& dataSet);
    void VinculaRemessa(TClientDataSet& capa);
    void ExcluiDependentes(TClientDataSet& capa);
    // A refused row of a run without a user becomes the post's error instead of a dialog.
    void ReconcileSemUsuario(TClientDataSet& dataSet, EReconcileError& e, TUpdateKind updateKind,
                             TReconcileAction& action);
    void LevantaErroAplicacao();

    // The transaction a header post runs in, from its first write to its apply: its own, a savepoint
    // inside the caller's, or the caller's all-or-nothing one as it is.
    struct TTransacao {
        TSQLConnection* conexao = nullptr;
        bool propria = false;
        bool pontoDeSalvamento = false;
        const TDataSet* dataSet = nullptr;
    };
    void IniciaTransacao(const TDataSet& dataSet);
    void TerminaTransacao(bool confirma);
    TTransacao transacao_;
    QString erroAplicacao_;

    // The headers already under a new header's key (company, branch, number, series, transaction):
    // their counters, in order, and suppliers. The duplicate check reads them; the counter search of
    // the same post takes them again when they were read inside the transaction it goes on in.
    struct TNotasDaChave {
        QVariantList chave;
        std::vector<std::pair<int, QVariant>> notas;
        bool emTransacao = false;
    };
    static QVariantList ValoresDaChave(TDataSet& capa);
    const TNotasDaChave& NotasDaChave(TDataSet& capa);
    std::optional<TNotasDaChave> notasDaChave_;

    // The contact ContatoFeito told of: its key, its supplier and department, and the connection's
    // version of the contacts then.
    struct TContatoFeito {
        int empresa = 0;
        int revenda = 0;
        qint64 contato = 0;
        qint64 cliente = 0;
        qint64 departamento = 0;
        qint64 versao = -1;
    };
    std::optional<TContatoFeito> contatoFeito_;

    TdmNotasEntradaServer* servidor_ = nullptr;
};

extern TdmNotasEntrada* dmNotasEntrada;
