#pragma once
// The client half of the customer-service pair: created at start-up, it is the door through which
// the program opens contacts and purchase interests; its server twin does the work.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/connection/uDataModulePair.h"
#include "modules/crm/udmCACServer.h"
#include "modules/general/registers/uRegistroAuditado.h"
#include "platform/datetime/DateTime.h"

class TSelRegistro;
class TSQLDataSetVorn;

class TdmCAC : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmCAC(QObject* owner = nullptr);
    ~TdmCAC() override;

    void SetaConexao(QObject* apl);

    // The contact of the session's company and branch.
    int NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                    const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                    int Encaminhado, int Cliente, int Forma, int Origem_Trafego, TDateTime DataHoraContato,
                    const QString& TipoAtendimento, const QString& TipoTrafego, int Ano_Agenda,
                    int Mes_Agenda);
    // The session's form for callers that need only the number: the row is not read back, and
    // cdsIncluiContato is left closed.
    int NovoContatoSemReler(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                            const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                            int Encaminhado, int Cliente, int Forma, int Origem_Trafego,
                            TDateTime DataHoraContato, const QString& TipoAtendimento,
                            const QString& TipoTrafego, int Ano_Agenda, int Mes_Agenda);
    // The full form: afterwards cdsIncluiContato shows the new row of that company and branch (no
    // row when the result is 0).
    int NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                    const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                    int Encaminhado, int Cliente, int Forma, int Origem_Trafego, int Empresa, int Revenda,
                    int ContatoOrigem, TDateTime DataHoraContato, const QString& TipoAtendimento,
                    const QString& TipoTrafego, int Ano_Agenda, int Mes_Agenda);
    // The company form: the full form without an origin contact.
    int NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                    const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                    int Encaminhado, int Cliente, int Forma, int Origem_Trafego, int Empresa, int Revenda,
                    TDateTime DataHoraContato, const QString& TipoAtendimento, const QString& TipoTrafego,
                    int Ano_Agenda, int Mes_Agenda);
    int NovoContatoTran(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                        const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                        int Encaminhado, int Cliente, int Forma, int Origem_Trafego,
                        const QString& TipoAtendimento, const QString& TipoTrafego, const QString& DDD_1,
                        const QString& Telefone_1, const QString& Telefone_2, const QString& Telefone_3,
                        int Revenda);
    // Follow-ups: the number, or -1; every form hands the failure's reason back in MsgErro.
    int NovaProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                        int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                        const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                        QString& MsgErro, const QString& sPfTentativaValida, const QString& sPfVendaPerdida,
                        const QString& sPfAgendaTipoProvidencia, const QString& sPfReclamacao,
                        const QString& sPfJustificativa, const QString& sResgateSVT,
                        const QString& sDescricacoMotivoSVToutros);
    int NovaProvidenciaMsgErro(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                               int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                               const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                               QString& MsgErro, const QString& sPfTentativaValida,
                               const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                               const QString& sPfReclamacao, const QString& sPfJustificativa,
                               const QString& sResgateSVT, const QString& sDescricacoMotivoSVToutros);
    int NovaProvidenciaMotivoSVT(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                                 int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                                 const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                                 QString& MsgErro, const QString& sPfTentativaValida,
                                 const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                                 const QString& sPfReclamacao, const QString& sPfJustificativa,
                                 const QString& sResgateSVT, const QString& sDescricaoMotivoSVToutros);
    bool PostCacAtividade(int pEmpresa, int pRevenda, int pContato, const QString& pAtividade, int pFicha,
                          const QString& pStatus, const QString& pDtaContatoAgendado,
                          const QString& pDtaContatoRealizado, const QString& pObservacao, bool pEmTransacao,
                          const QString& pChassi, int pAvaliacao, const QString& pNumeroNotaFiscal,
                          const QString& pSerieNotaFiscal, const QString& pTipoTransacao,
                          const QString& pContador);
    bool IncluiPendenciasFicha(int pEmpresa, int pRevenda, int pContato, const QString& pNovoUsado,
                               const QString& pChassi, const QString& pNota);
    void FechaContato(int ixEmpresa, int ixRevenda, int ixContato, const QString& aSituacao,
                      const QString& aResultado, TDateTime dDataFechamento);
    bool AtualizaStatusProvidenciaHyundai(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfProvidencia,
                                          bool bPvVisitaAgendada, bool bPvVisitaReagedada, int pStatusVisita);

    // The CRM library's rescue, rescheduling and mail rules and the VW lead update, on the server
    // twin; a refusal raises.
    QString reagendaContatosVencidos() { return dmCACServer_->reagendaContatosVencidos(); }
    QString resgateContatos(const QString& parametros) { return dmCACServer_->resgateContatos(parametros); }
    QString bloqueiaUsuario(const QString& parametros) { return dmCACServer_->bloqueiaUsuario(parametros); }
    void verificaTempoLimiteResgate() { dmCACServer_->verificaTempoLimiteResgate(); }
    int BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario) {
        return dmCACServer_->BuscaUsuarioResgate(iPfEmpresa, iPfRevenda, iPfUsuario);
    }
    void EnviaCorreioMarketingPerseguicao() { dmCACServer_->EnviaCorreioMarketingPerseguicao(); }
    QString AtualizaLeadVW(int empresa, int revenda, int contato, int usuarioAtualizacao,
                           int codigoAtualizacao, const QString& dataReagendamento, int idLead, bool reenvio,
                           int sequenciaReenvio, const QString& dataAtualizacaoReenvio) {
        return dmCACServer_->AtualizaLeadVW(empresa, revenda, contato, usuarioAtualizacao, codigoAtualizacao,
                                            dataReagendamento, idLead, reenvio, sequenciaReenvio,
                                            dataAtualizacaoReenvio);
    }

    // One purchase interest of a contact, numbered from the one counter of company 1, branch 1.
    int NovoInteresse(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfAno, const QString& sPfModelo,
                      const QString& sPfNovoUsado, const QString& sPfCombustivel, const QString& sPfChassi,
                      double dPfQuantidade, double dPfValor);

    // Ownership check and replacement-period scheduling on the server twin; the questions go through
    // the general module's message callback.
    bool LiberaAtendimentoCliente(int iPfCliente);
    int AgendamentoPeriodoTroca(int pEmpresa, int pRevenda, int pVendedor, int pUsuario, const QString& PVeiculo);
    bool BuscaPeriodoTroca(TDataPacket& pcdsPerTroca, int pEmpresa, int pRevenda) {
        return dmCACServer_->BuscaPeriodoTroca(pcdsPerTroca, pEmpresa, pRevenda);
    }
    // GM lead update: refused at once after a failed motive check (motive -1 with a message kept).
    bool IntegraCRMGM(int pEmpresa, int pRevenda, int pContato, int pMetodo, int pMotivo, int pNovoContato,
                      bool pOpcao, bool pFecha, const QString& pTipoLead, const QString& pServiceType,
                      bool pVeiculoNovo);
    // The GM lead motive: the one given, or the one the user picks with pSelRegistro (motive -1);
    // a general motive (any type but "RFNC") is turned into its GM code. -1 with the reason in
    // sPbMensagemErro when there is none.
    int VerificaMotivoCRMGM(int pEmpresa, int pRevenda, int pMotivo, TSelRegistro& pSelRegistro,
                            const QString& pTipoMotivo);
    // The simplified customer registration needs function 82, and function 83 or the branch's
    // parameter asking for the CPF.
    bool PodeUtilizarCadastroSimplificado(int PEmpresa, int PRevenda, int PUsuario);
    // The web front end shows the module's form; its answer.
    int ShowModalVorn();
    // Rides for customers: the branch released for them, the user allowed the ride menu and the menu
    // released on the web front end; answered once per user, company and branch of the session.
    bool PermiteChamarCorridaUber();
    // Opens the ride menu of the web front end for the contact, when permitted.
    void SolicitarCorridaUber(int iPfContato);
    // The session user's access rules of the agenda into cdsRegraAcesso.
    void AbriRegraAcesso();
    bool VerificaIntegraCRMGM(int pEmpresa, int pRevenda, int pContato) {
        return dmCACServer_->VerificaIntegraCRMGM(pEmpresa, pRevenda, pContato);
    }
    bool ExisteIntegraCRMGM(int pEmpresa, int pRevenda, int pContato, int pMetodo) {
        return dmCACServer_->ExisteIntegraCRMGM(pEmpresa, pRevenda, pContato, pMetodo);
    }
    bool VerificaLeadPecasGM(int pEmpresa, int pRevenda, int pCliente, int pContato) {
        return dmCACServer_->VerificaLeadPecasGM(pEmpresa, pRevenda, pCliente, pContato);
    }

    bool IntegraCRMFCA(int iPfEmpresa, int iPfRevenda) { return dmCACServer_->IntegraCRMFCA(iPfEmpresa, iPfRevenda); }
    bool IntegraWCDFCA(int iPfEmpresa, int iPfRevenda) { return dmCACServer_->IntegraWCDFCA(iPfEmpresa, iPfRevenda); }
    QString AtualizaCRMFCA(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCodStatus,
                           int iPfUsuarioAtualizacao, int iPfCodMotivo, int iPfProvidencia, int iPfFormaContato,
                           int iPfCliente, const QString& sPfProdutoComprado, const QString& sPfChassi,
                           const QString& sPfDescricao, const QString& sPfIdVendedor, const QString& sPfAgendador,
                           const QString& sPfDtaAgendamento) {
        return dmCACServer_->AtualizaCRMFCA(iPfEmpresa, iPfRevenda, iPfContato, iPfCodStatus, iPfUsuarioAtualizacao,
                                            iPfCodMotivo, iPfProvidencia, iPfFormaContato, iPfCliente,
                                            sPfProdutoComprado, sPfChassi, sPfDescricao, sPfIdVendedor, sPfAgendador,
                                            sPfDtaAgendamento);
    }
    QString VerificaStatusCRMFCA(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfStatus) {
        return dmCACServer_->VerificaStatusCRMFCA(iPfEmpresa, iPfRevenda, iPfContato, iPfStatus);
    }
    bool SelecaoCliServ(const QString& pFiltro, const QString& pValorFiltro1, const QString& pedtAnoSer, int pcbxMesSer,
                        int pRgpSelecionarServicoPor, bool pChkNaoSelecionarServicoFeito, bool pchkServTodasRev,
                        QString& pRetorno, TDataPacket& pcdsRevisao) {
        return dmCACServer_->SelecaoCliServ(pFiltro, pValorFiltro1, pedtAnoSer, pcbxMesSer, pRgpSelecionarServicoPor,
                                            pChkNaoSelecionarServicoFeito, pchkServTodasRev, pRetorno, pcdsRevisao);
    }
    bool bPbPrevenda() const { return dmCACServer_->getbPbPrevenda(); }
    void setbPbPrevenda(bool valor) { dmCACServer_->setbPbPrevenda(valor); }
    int iPbPrevenda() const { return dmCACServer_->getiPbPrevenda(); }
    void setiPbPrevenda(int valor) { dmCACServer_->setiPbPrevenda(valor); }

    TdmCACServer* Servidor() const { return dmCACServer_; }

    // Registers and queries of the area, each bound to the server provider of its name. Audited
    // registers write every post and delete at once and log it under their table; plain ones only
    // write it at once. Any of them by name: DataSetPorNome.
    TClientDataSet& DataSetPorNome(const QString& nome) const;

    // The one-row view of a contact (parameters Empresa, Revenda, Contato); posts are audited and
    // applied at once.
    TClientDataSet* cdsIncluiContato;
    TClientDataSet* cdsIncluiInteresse;
    // Audited registers of the company (parameter Empresa), of the branch (Empresa and Revenda) or
    // of everyone.
    TClientDataSet* cdsOrigemTrafego;
    TClientDataSet* cdsTextoCarta;
    TClientDataSet* cdsFormaContato;
    TClientDataSet* cdsEscolha;
    TClientDataSet* cdsQuestionario;
    TClientDataSet* cdsTipoContato;
    TClientDataSet* cdsSubTipoContato;
    TClientDataSet* cdsCargo;
    TClientDataSet* cdsPassatempo;
    TClientDataSet* cdsRamoAtividade;
    TClientDataSet* cdsSubRamoAtividade;
    TClientDataSet* cdsCampanha;
    TClientDataSet* cdsListaEventos;
    TClientDataSet* cdsCategInteresse;
    TClientDataSet* cdsPrazoIntencaoCompra;
    TClientDataSet* cdsParametro;
    TClientDataSet* cdsMovimMarketShare;
    TClientDataSet* cdsExeAutomatica;
    TClientDataSet* cdsAgendaPesquisa;
    TClientDataSet* cdsTipoAtendimento;
    TClientDataSet* cdsGrupoGraficos;
    TClientDataSet* cdsStatusContato;
    TClientDataSet* cdsSituacaoAgenda;
    TClientDataSet* cdsTipoTrafego;
    TClientDataSet* cdsCanalAcesso;
    TClientDataSet* cdsPeriodoTroca;
    TClientDataSet* cdsAlertaContatosAtraso;
    // Plain registers with rules of their own; the others are reached by name.
    TClientDataSet* cdsQuestao;
    TClientDataSet* cdsQueEscolhaCon;
    TClientDataSet* cdsQueQuestaoCon;
    TClientDataSet* cdsInteresse;
    TClientDataSet* cdsProvidencia;
    TClientDataSet* cdsZrvParametro;
    TSQLDataSetVorn* sdsAux;
    TSQLDataSetVorn* sdsAux2;

    // The copy of a register taken just before one of its records is deleted; the audit of the
    // delete reads the deleted values from it once the delete was written.
    std::unique_ptr<TClientDataSet> cdsLcDelete;

    int VUltimoQuestionario = 0;
    QString VPlaca;
    QString sPbMensagemErro;

private:
    // What a register does when the database refuses its post: back to edit for correction, or
    // the change dropped.
    struct TRegrasRegistro {
        // Checks before the post; raising stops it with the record still in edit.
        std::function<void(TClientDataSet&)> antesGravar;
        // Statements written with the record's change, in the same transaction.
        std::function<void(TClientDataSet&)> comAplicacao;
        TRecusaPost recusa = TRecusaPost::VoltaEdicao;
        bool releAposGravar = false;
    };
    void DeclaraRegistros();
    void LigaRegras();
    void Audita(TClientDataSet& dataSet, const QString& tabela, const QString& chave,
                const TRegrasRegistro& regras);
    // A detail that follows the current record of its master through its parameters.
    void LigaDetalhe(TClientDataSet& mestre, TClientDataSet& detalhe, const QStringList& campos,
                     bool soQuandoMuda);
    void AbreIncluiContato(int Empresa, int Revenda, int Contato);
    // The server's contact, not read back.
    int GravaNovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                         const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                         int Encaminhado, int Cliente, int Forma, int Origem_Trafego, int Empresa,
                         int Revenda, int ContatoOrigem, TDateTime DataHoraContato,
                         const QString& TipoAtendimento, const QString& TipoTrafego, int Ano_Agenda,
                         int Mes_Agenda);

    TdmCACServer* dmCACServer_ = nullptr;
    int iPvEmpresa = -1;
    int iPvRevenda = -1;
    int iPvUsuario = -1;
    bool bPvPermiteUber = false;
};

extern TdmCAC* dmCAC;
