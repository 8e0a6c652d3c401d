#pragma once
// The server half of the customer-service pair: the SQL datasets and providers of the contact
// tables and registers, the CRM library session, and the opening of a contact.

#include <QString>
#include <memory>

#include "core/connection/uDataModulePair.h"

class TClientDataSet;
class TDataSet;
class TDataPacket;
class TJSONCallback;
class TParams;
class TSiblingLibrary;
class TSQLConnection;

class TdmCACServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmCACServer(QObject* owner = nullptr);
    ~TdmCACServer() override;

    void SetaConexao(QObject* apl);
    // Starts the CRM library for this session; a missing library or a refused start is reported.
    void CriadmServer();
    bool CRMIniciado() const { return inicializouCRM01_; }
    void FechaSds(const QString& pNomeSds);

    bool getbPbPrevenda() const { return bPbPrevenda; }
    void setbPbPrevenda(bool pValor) { bPbPrevenda = pValor; }
    int getiPbPrevenda() const { return iPbPrevenda; }
    void setiPbPrevenda(int pValor) { iPbPrevenda = pValor; }

    // Opens a contact: number, notices, row, the close of the phone contact of a call in progress
    // and the refresh of the customer's other open contacts, all in one transaction (a savepoint
    // inside the caller's). 0 when no number could be drawn or
    // the row was refused; the reason then went through cbPfMensagem and nothing stays written.
    int NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                    const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                    int Encaminhado, int Cliente, int Forma, int Origem_Trafego, int Empresa, int Revenda,
                    int ContatoOrigem, TJSONCallback* cbPfMensagem, const QString& pDataHoraContato,
                    const QString& TipoAtendimento, const QString& TipoTrafego, int Ano_Agenda,
                    int Mes_Agenda);
    // A contact with the given phones inside the caller's open transaction; raises on failure.
    int NovoContatoTran(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                        const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                        int Encaminhado, int Cliente, int Forma, int Origem_Trafego,
                        const QString& TipoAtendimento, const QString& TipoTrafego, const QString& DDD_1,
                        const QString& Telefone_1, const QString& Telefone_2, const QString& Telefone_3,
                        int revenda);

    // A follow-up written by the CRM library in a transaction of its own (a savepoint inside the
    // caller's): its number, or -1 with the reason in msgErro and nothing written.
    int NovaProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                        int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                        const QString& sPfDescricao, const QString& tPfDataNovoContato, int Ipfmotivo,
                        QString& msgErro, const QString& sPfTentativaValida, const QString& sPfVendaPerdida,
                        const QString& sPfAgendaTipoProvidencia, const QString& sPfReclamacao,
                        const QString& sPfJustificativa, const QString& sResgateSVT,
                        const QString& sDescricacoMotivoSVToutros);
    // Closes a contact through the CRM library; a failure raises.
    void FechaContato(int ixEmpresa, int ixRevenda, int ixContato, const QString& aSituacao,
                      const QString& aResultado, const QString& dDataFechamento);

    // The CRM library's rescue and rescheduling rules for the session's company, branch and user;
    // a refusal of the library raises with its reason.
    QString reagendaContatosVencidos();
    QString resgateContatos(const QString& parametros);
    QString bloqueiaUsuario(const QString& parametros);
    void verificaTempoLimiteResgate();
    int BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario);
    // The pursuit marketing mail of the session's company and branch; a refusal raises.
    void EnviaCorreioMarketingPerseguicao();

    // Stamps a follow-up with the status the branch's Hyundai parameters give the visit's outcome
    // (0 without parameters or for an unknown outcome) and the machine clock; failures raise.
    bool AtualizaStatusProvidenciaHyundai(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfProvidencia,
                                          bool bPvVisitaAgendada, bool bPvVisitaReagedada, int pStatusVisita);

    // VW lead updates: the library's reply (a JSON object; "Codigo" above 0 is a refusal). The
    // library is started on the first update of the module's life.
    QString AtualizaLeadVW(int empresa, int revenda, int contato, int usuarioAtualizacao,
                           int codigoAtualizacao, const QString& dataReagendamento, int idLead, bool reenvio,
                           int sequenciaReenvio, const QString& dataAtualizacaoReenvio);
    bool integraLeadsVW(int empresa, int revenda);
    int retornaUltimoLeadVWContato(int empresa, int revenda, int contato);

    // Records or completes one activity of a sales card and keeps the card's temperature; false
    // when anything failed, and then nothing of the call stays written.
    bool PostCacAtividade(int pEmpresa, int pRevenda, int pContato, const QString& pAtividade,
                          TJSONCallback* cbPfMensagem, int pFicha, const QString& pStatus,
                          const QString& pDtaContatoAgendado, const QString& pDtaContatoRealizado,
                          const QString& pObservacao, bool pEmTransacao, const QString& pChassi,
                          int pAvaliacao, const QString& pNumeroNotaFiscal, const QString& pSerieNotaFiscal,
                          const QString& pTipoTransacao, const QString& pContador);
    // The invoicing of the card's vehicle as an activity, for branches of the own edition.
    bool IncluiPendenciasFicha(int pEmpresa, int pRevenda, int pContato, TJSONCallback* cbPfMensagem,
                               const QString& pNovoUsado, const QString& pChassi, const QString& pNota);

    // Whether the session's seller may attend the customer: a customer of another seller (in a sales
    // department) is attended only when the user confirms, and that seller is told; a customer of
    // nobody joins the seller's portfolio. Only for branches whose parameters ask for it.
    bool LiberaAtendimentoCliente(int iPfCliente, TJSONCallback* cbPfMensagem);

    // Replacement-period scheduling. PVeiculo empty: contacts for the due vehicles of the seller's
    // regions (their count); else "customer;chassis;period" for one vehicle (the contact's number).
    // -1, with the configured users warned, when parameters or regions are missing. Each contact
    // with its follow-up and stamps is written whole or not at all.
    int AgendamentoPeriodoTroca(int pEmpresa, int pRevenda, int pVendedor, int pUsuario, const QString& PVeiculo,
                                TJSONCallback* cbPfMensagem);
    // Fills the period rule of each candidate: the most specific level that has one.
    bool BuscaPeriodoTroca(TDataPacket& pcdsPerTroca, int pEmpresa, int pRevenda);
    // One row per customer to contact, listing its due vehicles and those within the grouping window.
    bool VerificaPeriodoTroca(TDataPacket& pcdsPerTroca, int pEmpresa, int PRevenda);
    void EnviaMensagemErroPerTroca(int pEmpresa, int pRevenda, const QString& pMensagem);

    // GM CRM leads. IntegraCRMGM records one update of the contact's lead (with the lead's opening
    // first when it has none), all or nothing: false with the reason in pMensagemErro.
    bool IntegraCRMGM(int pEmpresa, int pRevenda, int pContato, int pMetodo, int pMotivo, int pNovoContato,
                      bool pOpcao, bool pFecha, const QString& pTipoLead, const QString& pServiceType,
                      bool pVeiculoNovo, QString& pMensagemErro);
    bool VerificaIntegraCRMGM(int pEmpresa, int pRevenda, int pContato);
    bool ExisteIntegraCRMGM(int pEmpresa, int pRevenda, int pContato, int pMetodo);
    // Moves the customer's open parts lead still without updates to the contact; always true.
    bool VerificaLeadPecasGM(int pEmpresa, int pRevenda, int pCliente, int pContato);
    // The GM code of a reason, -1 when it has none.
    int BuscaMotivoCRMGM(int pEmpresa, int pRevenda, int pMotivo);

    // FCA CRM leads: a step recorded on the contact's lead (empty: done or nothing to do; else the
    // error), whether a step is allowed now (empty: allowed; else why not), and the branch switches.
    QString AtualizaCRMFCA(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCodStatus, int iPfUsuario,
                           int iPfCodMotivo, int iPfProvidencia, int iPfFormaContato, int iPfCliente,
                           const QString& sPfProdutoComprado, const QString& sPfChassi, const QString& sPfDescricao,
                           const QString& sPfIdVendedor, const QString& sPfAgendador,
                           const QString& sPfDtaAgendamento);
    QString VerificaStatusCRMFCA(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfStatus);
    bool IntegraCRMFCA(int iPfEmpresa, int iPfRevenda);
    bool IntegraWCDFCA(int iPfEmpresa, int iPfRevenda);

    // The vehicles of the caller's list (pFiltro, a statement of the selection screen) due for a
    // revision in the month (from 0) of the year; false with the reason when the list is empty.
    bool SelecaoCliServ(const QString& pFiltro, const QString& pValorFiltro1, const QString& pedtAnoSer, int pcbxMesSer,
                        int pRgpSelecionarServicoPor, bool pChkNaoSelecionarServicoFeito, bool pchkServTodasRev,
                        QString& pRetorno, TDataPacket& pcdsRevisao);

    // Working datasets shared by the operations.
    TSQLDataSet* sdsExecutaDML;
    TSQLDataSet* sdsConsultaLoc;
    TSQLDataSet* sdsConsultaLoc1;
    TSQLDataSet* sdsConsultaLoc2;
    TSQLDataSet* sdsConsultaLoc3;
    TSQLDataSet* sdsSelCliServ;
    TSQLDataSet* sdsAux;
    TSQLDataSet* sdsIncluiContato;

    int iPvIDSessao = 0;
    bool inicializouVornLeadsVW = false;
    bool bPbPrevenda = false;
    int iPbPrevenda = 0;

private:
    void DataModuleDestroy();
    void IniciaDLLCRM();
    // The CRM library with the current context; raises when it was not started.
    TSiblingLibrary& CRM01();
    void IniciaDLLLeadsVW();
    // A text entry of the CRM library with its text parameter: the answer, or raises with the reason.
    QString ChamaTextoCRM(const char* entrada, const QString& parametros);
    // The session's company, branch and user as the library's parameter text.
    QString ParametrosSessao() const;
    void GravaAtividade(int pEmpresa, int pRevenda, int pContato, const QString& pAtividade, int pFicha,
                        const QString& pStatus, const QString& pDtaContatoAgendado,
                        const QString& pDtaContatoRealizado, const QString& pObservacao, bool pEmTransacao,
                        const QString& pChassi, int pAvaliacao, const QString& pNumeroNotaFiscal,
                        const QString& pSerieNotaFiscal, const QString& pTipoTransacao,
                        const QString& pContador);
    void RegistraEventoAvaliacao(const QString& Chassi, int Contato);
    // Runs a statement with bound values on sdsConsultaLoc2; the count of rows it touched.
    int Executa(const QString& sql, const TParams& params);
    // The lead code a reason reports, -1 when it has none.
    int BuscaCodigoEnvioVW(int Empresa, int Revenda, int Motivo);
    // Raises with the reply's reason when the lead update was refused.
    static void ConfereRespostaLead(const QString& resposta);
    // A failed follow-up of a VW branch's appointment contact goes to the branch's log of the day.
    void RegistraFalhaProvidenciaVW(int empresa, int revenda, int contato, const QString& msgErro);
    static void GravaLogSOBVW(const QString& Texto);
    // Every field is written; the listed ones are the key, the joined ones are not written.
    static void AjustaProviderFlags(TDataSet& DataSet, const QStringList& chave, const QStringList& semFlag);

    // The contact time: the given one, else the processing date with the database's time of day,
    // moved past the branch's latest contact so that contacts keep distinct, ordered times, at
    // most a minute ahead of the clock.
    double HoraContato(const QString& pDataHoraContato, int Empresa, int Revenda);
    // One internal notice from the system (sender 0) at the first free second from quando on.
    void GravaAviso(int usuarioDestino, const QString& assunto, const QString& texto, double quando);
    void RefreshTelefones(int Cliente, const qint64 (&telefones)[6]);
    QString BuscaNumeroDN();
    QString ClientePossuiVeiculoRenault(int Cliente);
    // One replacement-period contact with its first follow-up and the stamp of its chassis (the
    // grouped list when given); its number.
    int GravaContatoPerTroca(const TParams& parametros, qint64 cliente, const QStringList& chassis, int periodo,
                             const QString& descricao, const QString& chassiContato = QString(),
                             const QString& listaChassis = QString());
    static void CriaTabelaPerTroca(TClientDataSet& tabela);
    static void CriaTabelaRevisao(TClientDataSet& tabela);
    static void AdicionaVeiculoRevisao(TClientDataSet& tabela, TDataSet& veiculo);
    bool ParametroFCA(int empresa, int revenda, const QString& coluna);
    bool ExisteLeadFCAContato(int Empresa, int Revenda, int Contato);
    // Opens a look-up on sdsConsultaLoc1 with bound values.
    TSQLDataSet& Consulta(const QString& sql, const TParams& params);

    std::unique_ptr<TSiblingLibrary> crm01_;
    std::unique_ptr<TSiblingLibrary> leadsVW_;
    bool inicializouCRM01_ = false;
};

// Binds a value of the contact row as the column's kind: "A" text, "N" integer, "D" date, "H"
// date-time (both read from text), "F" decimal with a comma; an empty value is NULL.
void FormataValorCampo(TParams& params, const QString& nome, const QString& Valor, const QString& Tipo);

// One internal notice (GER_MENSAGEM) at the first second from Quando on that follows every notice
// its sender and recipient already have from then on, so that notices written close together keep
// distinct keys, however many; raises ESQLError when the insert fails.
void GravaMensagemHoraLivre(TSQLConnection& Conexao, int UsuarioOrigem, int UsuarioDestino,
                            const QString& Assunto, const QString& Texto, double Quando);

extern TdmCACServer* dmCACServer;
