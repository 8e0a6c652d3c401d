#include "modules/crm/udmCAC.h"

#include "core/SQLDataSetVorn.h"
#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "modules/general/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"

TdmCAC* dmCAC = nullptr;

TdmCAC::TdmCAC(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmCAC"));
    dmCAC = this;
    cdsIncluiContato = ClientDataSet(QStringLiteral("cdsIncluiContato"));
    for (const char* nome : {"Empresa", "Revenda", "Contato"}) {
        cdsIncluiContato->Params.CreateParam(ftInteger, QString::fromLatin1(nome));
    }
    DeclaraChave(*cdsIncluiContato, QStringLiteral("CAC_CONTATO"), QStringLiteral("EMPRESA;REVENDA;CONTATO"));
    cdsIncluiInteresse = ClientDataSet(QStringLiteral("cdsIncluiInteresse"));
    for (const char* nome : {"Empresa", "Revenda", "Contato"}) {
        cdsIncluiInteresse->Params.CreateParam(ftInteger, QString::fromLatin1(nome));
    }
    DeclaraChave(*cdsIncluiInteresse, QStringLiteral("CAC_INTERESSE"),
                 QStringLiteral("EMPRESA;REVENDA;CONTATO;INTERESSE"));
    cdsIncluiInteresse->OnNewRecord = [](TDataSet& dataSet) {
        dataSet.FieldByName(QStringLiteral("PRETENDIDO_NU")).SetAsString(QStringLiteral("N"));
    };
    const auto registroDaEmpresa = [this](const char* nome, const char* tabela, const char* chave,
                                          bool daRevenda = false) {
        TClientDataSet* registro = ClientDataSet(QString::fromLatin1(nome));
        registro->Params.CreateParam(ftInteger, QStringLiteral("Empresa"));
        if (daRevenda) {
            registro->Params.CreateParam(ftInteger, QStringLiteral("Revenda"));
        }
        DeclaraChave(*registro, QString::fromLatin1(tabela), QString::fromLatin1(chave));
        return registro;
    };
    cdsOrigemTrafego = registroDaEmpresa("cdsOrigemTrafego", "CAC_ORIGEM_TRAFEGO", "EMPRESA;ORIGEM_TRAFEGO");
    cdsOrigemTrafego->OnNewRecord = [](TDataSet& dataSet) {
        dataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    };
    cdsTextoCarta = registroDaEmpresa("cdsTextoCarta", "CAC_TEXTO_CARTA", "EMPRESA;TEXTO_CARTA");
    cdsCargo = registroDaEmpresa("cdsCargo", "CAC_CARGO", "EMPRESA;CARGO");
    cdsCampanha = registroDaEmpresa("cdsCampanha", "CAC_CAMPANHA", "EMPRESA;CAMPANHA");
    cdsListaEventos = registroDaEmpresa("cdsListaEventos", "CAC_LISTA_EVENTOS", "EMPRESA;EVENTO");
    cdsCategInteresse = registroDaEmpresa("cdsCategInteresse", "CAC_CATEGORIA_INTERESSE",
                                          "EMPRESA;REVENDA;CATEGORIA_INTERESSE", true);
    cdsPrazoIntencaoCompra = registroDaEmpresa("cdsPrazoIntencaoCompra", "CAC_PRAZO_INTENCAO_COMPRA",
                                               "EMPRESA;REVENDA;PRAZO_INTENCAO_COMPRA", true);
    cdsPassatempo = ClientDataSet(QStringLiteral("cdsPassatempo"));
    DeclaraChave(*cdsPassatempo, QStringLiteral("CAC_PASSATEMPO"), QStringLiteral("PASSATEMPO"));
    sdsAux = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAux"));
    sdsAux2 = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAux2"));

    SetaConexao(Aplicacao);
    iPvEmpresa = -1;
    iPvRevenda = -1;
    iPvUsuario = -1;
    bPvPermiteUber = false;
}

TdmCAC::~TdmCAC() {
    if (dmCAC == this) {
        dmCAC = nullptr;
    }
}

// Registers carry their table and key in aggregates, which the audit reads; posts and deletes are
// audited and applied at once.
void TdmCAC::DeclaraChave(TClientDataSet& dataSet, const QString& tabela, const QString& chave) {
    dataSet.Aggregates.Add().Name = tabela;
    dataSet.Aggregates.Add().Name = QStringLiteral("CHAVE:") + chave;
    dataSet.BeforePost = [](TDataSet& ds) {
        if (dmFuncoesGerais != nullptr) {
            dmFuncoesGerais->GravaLogAlteracaoBeforePost(ds);
        }
    };
    dataSet.AfterPost = &TDataModuleClient::cdsPadraoAfterPost;
    dataSet.AfterDelete = [](TDataSet& ds) {
        if (dmFuncoesGerais != nullptr) {
            dmFuncoesGerais->GravaLogAlteracaoAfterDelete(ds);
        }
        TDataModuleClient::cdsPadraoAfterDelete(ds);
    };
    dataSet.AfterCancel = &TDataModuleClient::cdsPadraoAfterCancel;
    dataSet.OnReconcileError = &TDataModuleClient::cdsPadraoReconcileError;
}

void TdmCAC::SetaConexao(QObject*) {
    dmCACServer_ = CriaServidorPar<TdmCACServer>();
    for (TSQLDataSetVorn* vorn : {sdsAux, sdsAux2}) {
        vorn->SetSQLConnection(dmConexao->SQLConnection);
        vorn->Tecnologia = tClientServer;
    }
    dmCACServer_->CriadmServer();
}

int TdmCAC::NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                        const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                        int Encaminhado, int Cliente, int Forma, int Origem_Trafego,
                        TDateTime DataHoraContato, const QString& TipoAtendimento, const QString& TipoTrafego,
                        int Ano_Agenda, int Mes_Agenda) {
    return NovoContato(Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo, Sub_Tipo, Usuario,
                       Encaminhado, Cliente, Forma, Origem_Trafego, Aplicacao->Empresa, Aplicacao->Revenda, 0,
                       DataHoraContato, TipoAtendimento, TipoTrafego, Ano_Agenda, Mes_Agenda);
}

int TdmCAC::NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                        const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                        int Encaminhado, int Cliente, int Forma, int Origem_Trafego, int Empresa, int Revenda,
                        TDateTime DataHoraContato, const QString& TipoAtendimento, const QString& TipoTrafego,
                        int Ano_Agenda, int Mes_Agenda) {
    return NovoContato(Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo, Sub_Tipo, Usuario,
                       Encaminhado, Cliente, Forma, Origem_Trafego, Empresa, Revenda, 0, DataHoraContato,
                       TipoAtendimento, TipoTrafego, Ano_Agenda, Mes_Agenda);
}

int TdmCAC::NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                        const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                        int Encaminhado, int Cliente, int Forma, int Origem_Trafego, int Empresa, int Revenda,
                        int ContatoOrigem, TDateTime DataHoraContato, const QString& TipoAtendimento,
                        const QString& TipoTrafego, int Ano_Agenda, int Mes_Agenda) {
    const int contato = dmCACServer_->NovoContato(
        Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo, Sub_Tipo, Usuario, Encaminhado,
        Cliente, Forma, Origem_Trafego, Empresa, Revenda, ContatoOrigem,
        dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, DateTimeToStr(DataHoraContato), TipoAtendimento,
        TipoTrafego, Ano_Agenda, Mes_Agenda);
    // The row is read back where it was written: the company and branch of the call.
    AbreIncluiContato(Empresa, Revenda, contato);
    return contato;
}

void TdmCAC::AbreIncluiContato(int Empresa, int Revenda, int Contato) {
    cdsIncluiContato->Close();
    cdsIncluiContato->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Empresa);
    cdsIncluiContato->Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Revenda);
    cdsIncluiContato->Params.ParamByName(QStringLiteral("Contato")).SetAsInteger(Contato);
    cdsIncluiContato->Open();
}

int TdmCAC::NovoContatoTran(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                            const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                            int Encaminhado, int Cliente, int Forma, int Origem_Trafego,
                            const QString& TipoAtendimento, const QString& TipoTrafego, const QString& DDD_1,
                            const QString& Telefone_1, const QString& Telefone_2, const QString& Telefone_3,
                            int Revenda) {
    return dmCACServer_->NovoContatoTran(Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo,
                                         Sub_Tipo, Usuario, Encaminhado, Cliente, Forma, Origem_Trafego,
                                         TipoAtendimento, TipoTrafego, DDD_1, Telefone_1, Telefone_2,
                                         Telefone_3, Revenda);
}

int TdmCAC::NovoInteresse(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfAno,
                          const QString& sPfModelo, const QString& sPfNovoUsado,
                          const QString& sPfCombustivel, const QString& sPfChassi, double dPfQuantidade,
                          double dPfValor) {
    const qint64 numero =
        dmGeral->BuscaProximoNumero(1, 1, QStringLiteral("CAC_INTERESSE"), QStringLiteral("INTERESSE"), 1);
    cdsIncluiInteresse->Close();
    cdsIncluiInteresse->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(iPfEmpresa);
    cdsIncluiInteresse->Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(iPfRevenda);
    cdsIncluiInteresse->Params.ParamByName(QStringLiteral("Contato")).SetAsInteger(iPfContato);
    cdsIncluiInteresse->Open();
    cdsIncluiInteresse->Insert();
    auto campo = [this](const char* nome) -> TField& {
        return cdsIncluiInteresse->FieldByName(QString::fromLatin1(nome));
    };
    campo("INTERESSE").SetAsInteger(numero);
    campo("EMPRESA").SetAsInteger(iPfEmpresa);
    campo("REVENDA").SetAsInteger(iPfRevenda);
    campo("CONTATO").SetAsInteger(iPfContato);
    campo("MODELO").SetAsString(sPfModelo);
    campo("TIPO_MOEDA").SetAsString(QStringLiteral("R"));
    campo("POSSIBILIDADE_FECHAR").SetAsInteger(0);
    campo("QTD_PRETENDIDA").SetAsFloat(dPfQuantidade);
    campo("PRECO").SetAsFloat(dPfValor);
    campo("PRETENDIDO_NU").SetAsString(sPfNovoUsado);
    campo("CHASSI").SetAsString(sPfChassi);
    campo("ANO").SetAsInteger(iPfAno);
    campo("COMBUSTIVEL").SetAsString(sPfCombustivel);
    cdsIncluiInteresse->Post();
    cdsIncluiInteresse->Close();
    return int(numero);
}

// The plain form used to drop the server's reason; it hands it back like the other two.
int TdmCAC::NovaProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                            int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                            const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                            QString& MsgErro, const QString& sPfTentativaValida,
                            const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                            const QString& sPfReclamacao, const QString& sPfJustificativa,
                            const QString& sResgateSVT, const QString& sDescricacoMotivoSVToutros) {
    return dmCACServer_->NovaProvidencia(
        iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfUsuarioEncaminhado, iPfFormaContato,
        iPfFormaNovoContato, sPfDescricao, DateTimeToStr(tPfDataNovoContato), Ipfmotivo, MsgErro,
        sPfTentativaValida, sPfVendaPerdida, sPfAgendaTipoProvidencia, sPfReclamacao, sPfJustificativa,
        sResgateSVT, sDescricacoMotivoSVToutros);
}

int TdmCAC::NovaProvidenciaMsgErro(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                                   int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                                   const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                                   QString& MsgErro, const QString& sPfTentativaValida,
                                   const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                                   const QString& sPfReclamacao, const QString& sPfJustificativa,
                                   const QString& sResgateSVT, const QString& sDescricacoMotivoSVToutros) {
    return NovaProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfUsuarioEncaminhado,
                           iPfFormaContato, iPfFormaNovoContato, sPfDescricao, tPfDataNovoContato, Ipfmotivo,
                           MsgErro, sPfTentativaValida, sPfVendaPerdida, sPfAgendaTipoProvidencia,
                           sPfReclamacao, sPfJustificativa, sResgateSVT, sDescricacoMotivoSVToutros);
}

int TdmCAC::NovaProvidenciaMotivoSVT(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                                     int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                                     const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                                     QString& MsgErro, const QString& sPfTentativaValida,
                                     const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                                     const QString& sPfReclamacao, const QString& sPfJustificativa,
                                     const QString& sResgateSVT, const QString& sDescricaoMotivoSVToutros) {
    return NovaProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfUsuarioEncaminhado,
                           iPfFormaContato, iPfFormaNovoContato, sPfDescricao, tPfDataNovoContato, Ipfmotivo,
                           MsgErro, sPfTentativaValida, sPfVendaPerdida, sPfAgendaTipoProvidencia,
                           sPfReclamacao, sPfJustificativa, sResgateSVT, sDescricaoMotivoSVToutros);
}

void TdmCAC::FechaContato(int ixEmpresa, int ixRevenda, int ixContato, const QString& aSituacao,
                          const QString& aResultado, TDateTime dDataFechamento) {
    dmCACServer_->FechaContato(ixEmpresa, ixRevenda, ixContato, aSituacao, aResultado,
                               DateTimeToStr(dDataFechamento));
}

bool TdmCAC::AtualizaStatusProvidenciaHyundai(int iPfEmpresa, int iPfRevenda, int iPfContato,
                                              int iPfProvidencia, bool bPvVisitaAgendada,
                                              bool bPvVisitaReagedada, int pStatusVisita) {
    return dmCACServer_->AtualizaStatusProvidenciaHyundai(iPfEmpresa, iPfRevenda, iPfContato, iPfProvidencia,
                                                          bPvVisitaAgendada, bPvVisitaReagedada,
                                                          pStatusVisita);
}

bool TdmCAC::PostCacAtividade(int pEmpresa, int pRevenda, int pContato, const QString& pAtividade, int pFicha,
                              const QString& pStatus, const QString& pDtaContatoAgendado,
                              const QString& pDtaContatoRealizado, const QString& pObservacao,
                              bool pEmTransacao, const QString& pChassi, int pAvaliacao,
                              const QString& pNumeroNotaFiscal, const QString& pSerieNotaFiscal,
                              const QString& pTipoTransacao, const QString& pContador) {
    return dmCACServer_->PostCacAtividade(
        pEmpresa, pRevenda, pContato, pAtividade, dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, pFicha,
        pStatus, pDtaContatoAgendado, pDtaContatoRealizado, pObservacao, pEmTransacao, pChassi, pAvaliacao,
        pNumeroNotaFiscal, pSerieNotaFiscal, pTipoTransacao, pContador);
}

bool TdmCAC::IncluiPendenciasFicha(int pEmpresa, int pRevenda, int pContato, const QString& pNovoUsado,
                                   const QString& pChassi, const QString& pNota) {
    return dmCACServer_->IncluiPendenciasFicha(pEmpresa, pRevenda, pContato,
                                               dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, pNovoUsado,
                                               pChassi, pNota);
}
