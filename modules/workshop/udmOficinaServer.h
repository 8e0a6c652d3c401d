#pragma once
// The server half of the workshop pair: reopening a workshop order whose invoice came back, and the
// status rows the automakers' integration sends on for an order.

#include <QString>
#include <QStringList>

#include "core/connection/uDataModulePair.h"

class TParams;
class TSQLConnection;

class TdmOficinaServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmOficinaServer(QObject* owner = nullptr);
    ~TdmOficinaServer() override;

    // Puts the order of the contact back to open: services, parts, warranty requests, budget,
    // requests, attendance, CRM contact, allocations and stock. All or nothing inside the caller's
    // transaction on Conexao: false, with nothing of it left, when there is no order, a step
    // fails or an order is still closed at the end. ListaSolicitacoes: request numbers separated by
    // commas (brand "SCA" only).
    bool ReabreOSNotaCancelada(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato, int Usuario,
                               const QString& TipoOS, const QString& BancoDados, const QString& TipoOSNota,
                               const QString& DataProcessamento, const QString& ListaSolicitacoes,
                               bool AProcessaEstoqueTerceiros);

    // Stamps the order's last change and writes its status for the branch's automaker. The rows of
    // one call are written all or nothing; a failure is logged with the order and not raised.
    void IntegraOSMontadora(const QString& Empresa, const QString& Revenda, const QString& NroOS, bool Flag);

    TSQLDataSet* sdsConsultaLoc1;
    TSQLDataSet* sdsAuxReabreOS;
    TSQLDataSet* sdsAbreServOS;
    TSQLDataSet* sdsAbrePecaOS;
    TSQLDataSet* sdsAbreOS;
    TSQLDataSet* sdsGravaItemAlocado;
    TSQLDataSet* sdsGravaFichaMov;
    TSQLDataSet* sdsGravaOrcamento;
    TSQLDataSet* sdsGravaSolicitacao;
    TSQLDataSet* sdsGravaAtendimento;
    TSQLDataSet* sdsGravaContato;
    TSQLDataSet* sdsGravaProvidencia;
    TSQLDataSet* sdsGravaDespesa;
    TSQLDataSet* sdsAux;
    TSQLDataSet* sdsAux2;
    TSQLDataSet* sdsAux3;
    TSQLDataSet* sdsAux4;

private:
    struct TReabertura;
    struct TExportacaoSIN;
    // Binds every work dataset to the connection of the call.
    void VinculaConexao(TSQLConnection* conexao);
    // A read on sds with the bound values; the dataset is left open on its rows.
    static TSQLDataSet& Abre(TSQLDataSet& sds, const QString& sql, const TParams& params);
    static int Executa(TSQLDataSet& sds, const QString& sql, const TParams& params);

    void MontaListasOSContato(TReabertura& r);
    void ReabreServicos(TReabertura& r);
    void ReabrePecas(TReabertura& r);
    void ReabrePecasValores(TReabertura& r);
    void ReabreGarantia(TReabertura& r);
    void ReabreOrdens(TReabertura& r);
    void ReabreAtendimento(TReabertura& r);
    void ReabreContato(TReabertura& r);
    void ExcluiMovimentoFicha(TReabertura& r);
    void ExcluiRevisaoVW(TReabertura& r);
    bool ExcluiNotaDesagregacao(TSQLConnection* Conexao, int Empresa, const QString& Veiculo, int NroOS, int Revenda);
    bool OSAindaFechada(TReabertura& r);
    void AcertaSolicitacoesScania(TReabertura& r);
    // The after-sales survey contact of the order's contact (each contact of the list for brands
    // that bill several orders on one revision invoice) is closed.
    void FechaPosVenda(TReabertura& r, const QString& BancoDados);
    // The customer's special classification follows its reopened order.
    void ClassificaClienteOS(TReabertura& r, const QString& BancoDados, const QString& DataProcessamento);
    // Sums the parts of the orders per item: (item, quantity), in item order.
    QList<QPair<qint64, double>> PecasPorItem(TReabertura& r, bool semRecall);
    void RealocaPecas(TReabertura& r);
    void AcertaEstoquePecas(TReabertura& r, bool AProcessaEstoqueTerceiros);

    void IncluiOSRenault(const TParams& chave);
    void GravaStatusOSFCA(const TParams& chave, bool Flag);
    void GravaStatusOSFord(const TParams& chave);
    void GravaStatusOSHyundai(const TParams& chave);
    void InsereStatus(const QString& tabela, const TParams& chave, const QString& tipo,
                      const QString& protocolo = QString());
    // "S" in the column of the branch's row of the brand's parameter table.
    bool ParametroLigado(const QString& tabela, const QString& coluna, const TParams& chave);
    // The order copied for the automaker's service-order system: vehicle, customer, one record per
    // request type with its parts, services and complete kits. Nothing without the dealer number.
    void IntegraSINNissan(const TParams& chave);
    void IntegraClienteSIN(TExportacaoSIN& x);
    void IntegraSolicitacoesSIN(TExportacaoSIN& x);
    void IntegraPecasSIN(TExportacaoSIN& x, const QStringList& tipos, qint64 id);
    void IntegraServicosSIN(TExportacaoSIN& x, const QStringList& tipos, qint64 id);
    void IntegraPacotesSIN(TExportacaoSIN& x, const QStringList& tipos, qint64 id);
    // The kit's public price as "0.00" text.
    QString CalculaPrecoPacote(qint64 empresa, qint64 revenda, qint64 kit);
    static void GravaLogIntegracao(const QString& NroOS, const QString& erro);
};

extern TdmOficinaServer* dmOficinaServer;
