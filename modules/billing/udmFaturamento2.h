#pragma once
// The client half of the billing pair: the one instance dmFaturamento2 through which the import
// posts an invoice's additional data (cdsObservacaoNota2), with the change audit of its datasets,
// the mandatory customer fields and the general billing datasets.

#include <QString>
#include <QStringList>
#include <memory>

#include "core/connection/uDataModulePair.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

class TdmFaturamento2Server;
class TSQLConnection;
class QByteArray;

class TdmFaturamento2 : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmFaturamento2(QObject* owner = nullptr);
    ~TdmFaturamento2() override;

    // Creates the server twin and binds the client datasets to its providers.
    void SetaConexao(QObject* apl);

    // Mandatory customer fields: the fields of a table (in cdsCamposObr2), whether a category
    // is bound by them, and the descriptions of the ones a stored customer lacks.
    void VerificaCamposObr(const QString& PTabela);
    bool VerificaTipoClienteObr(const QString& pTipoCliente);
    QString CamposObrNaoPreenchidosCli(int pCliente);
    void AbreCdsToboao();

    // Forwarders to the twin's after-issue updates and export rows; the ones that take a message
    // callback pass the helper library's.
    void AtualizaNFE(const QString& pNumeroNF, const QString& pSerieNF, const QString& pTipoTransacao,
                     const QString& pContador, const QString& pXMLNFE);
    void AtualizaCFE(const QString& pNumeroNF, const QString& pSerieNF, const QString& pTipoTransacao,
                     const QString& pContador, const QByteArray& pDanfe);
    void AtualizaNossoNumero(int pEmpresa, int pRevenda, int PTitulo, int PCliente, const QString& PDuplicata,
                             const QString& PNossoNumero, const QString& PDigNossoNumero,
                             TSQLConnection* PConexao);
    void AtualizaNFTirvaneTeleVendas(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                     int pContador, const QString& pTipoTransacao, const QString& pTipo);
    void GravaNFChrysler(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                         const QString& pTipoTransacao, int pContador);
    void GravaNFFiat(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                     const QString& pTipoTransacao, int pContador);
    void GravaNFYamaha(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                       const QString& pTipoTransacao, int pContador);
    void GravaNFSugar(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                      const QString& pTipoTransacao, int pContador);
    void GeraDadosParaGestaoDeDescarte(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                       const QString& pTipoTransacao, int pContador);

    double CalculoDaComissao(int PFormula, double PComissao, int POperacao, int POrdem, const QString& PTipoItem,
                             int PEmpresa, int PRevenda);
    double CalculoDaComissaoMec(int PFormula, double PComissao, double PValServico, double PValDesconto,
                                double PHoraFaturada, double PHoraTrabalhada, double PValorFranquia,
                                const QString& PFormaComissao);
    double CalculoDaComissaoHonda(int PFormula, double PComissao, int PNroOS, int PEmpresa, int PRevenda);
    double CalculoDaComissaoPelsor(int PFormula, double PComissao, int PNroOS, int PVendedor, int POrdem,
                                   int PNroSolicitacao, int PEmpresa, int PRevenda);

    // The client dataset of that name, or none.
    TClientDataSet* DataSetPorNome(const QString& nome) const;

    // An invoice's additional data.
    TClientDataSet* cdsObservacaoNota2;
    TClientDataSet* cdsObservacaoNota;
    TClientDataSet* cdsDadoAdicional;
    TClientDataSet* cdsDadoAdicionalMovida;
    TClientDataSet* cdsDadoAdicionalEmbalagem;
    // Mandatory fields and billing parameters.
    TClientDataSet* cdsParametro;
    TClientDataSet* cdsAuxiliar;
    TClientDataSet* cdsAuxiliar2;
    TClientDataSet* cdsCamposObr2;
    TClientDataSet* cdsToboaoSerra;
    TDataSource* dtsCamposObr2;
    TDataSource* dtsToboaoSerra;
    TDataSource* dtsReducaoZ;
    // Titles chosen for an advance payment; Vlr_Maximo_Adto caps the amount selected in a row.
    TClientDataSet* cdsTituloAux;
    double Vlr_Maximo_Adto = 0;
    // The record of the last delete of an audited dataset, as it was before the delete.
    std::unique_ptr<TClientDataSet> cdsLcDelete;

private:
    TdmFaturamento2Server& Gemeo() const;
    void CriaComponentes(const TdmFaturamento2Server& servidor);
    void CriaTituloAux();
    // antesDoPost runs before the audit so the key text holds its values; cascata runs before a
    // delete, inside the delete's unit.
    void UsaAuditoria(TClientDataSet& dataSet, const QString& tabela, const QStringList& chave, bool auditaExclusao,
                      TDataSet::TDataSetNotifyEvent antesDoPost = nullptr,
                      TDataSet::TDataSetNotifyEvent cascata = nullptr);
    void AuditaAntesDoPost(TClientDataSet& dataSet, const QString& tabela, const QStringList& chave);
    void AplicaAuditado(TClientDataSet& dataSet);
    void GuardaExcluido(TClientDataSet& dataSet, const TDataSet::TDataSetNotifyEvent& cascata);
    void AuditaExclusao(TClientDataSet& dataSet, const QString& tabela, const QStringList& chave);
    // The billing parameter tables: audit, defaults, master-detail and the Z-reduction cascade.
    void PreparaCadastros();
    void ExcluiSubstituicaoDaReducao(TDataSet& reducao);
    void CopiaChaveDaReducao(TDataSet& dataSet);
    void cdsParametroBeforePost(TDataSet& dataSet);
    void cdsParametroAfterPost(TDataSet& dataSet);
    void cdsTituloAuxBeforePost(TDataSet& dataSet);
    // Adds the descriptions of the empty mandatory fields of the table in the open cdsAuxiliar.
    void AdicionaVazios(const QString& tabela, QString& resultado, bool ignoraFone, bool ignoraCep);

    // A transaction of the module's own, or a savepoint inside the caller's.
    struct TTransacao {
        TSQLConnection* conexao = nullptr;
        bool propria = false;
    };
    TTransacao IniciaTransacao();
    void TerminaTransacao(TTransacao& transacao, bool confirma);
    // The audit written before a post, pending until the apply after it.
    TTransacao auditoria_;
    TTransacao exclusao_;
    TClientDataSet* auditado_ = nullptr;
};

extern TdmFaturamento2* dmFaturamento2;
