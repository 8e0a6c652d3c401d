#pragma once
// The server half of the billing pair: the SQL datasets and providers of the billing screens on
// the program's connection (an invoice's additional data, the mandatory customer fields, the
// billing parameters and the general billing datasets), with their key flags.

#include <QByteArray>
#include <QString>

#include "core/connection/uDataModulePair.h"
#include "platform/sql/SQLDataSet.h"

class TJSONCallback;
class TSQLConnection;

class TdmFaturamento2Server : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmFaturamento2Server(QObject* owner = nullptr);
    ~TdmFaturamento2Server() override;

    // Prepares every SQL dataset on the shared connection; the argument is the application context.
    void SetaConexao(QObject* apl);
    // Closes the SQL dataset of that component name; raises when the module has none.
    void FechaSds(const QString& pNomeSds);
    void DSServerModuleDestroy();
    void CriadmServer() {}

    // Whether the mandatory customer fields apply to the customer category (E, N, P, L, 1, 2, 3)
    // in the session's company and branch.
    bool VerificaTipoClienteObr(const QString& pTipoCliente);

    // After-issue updates of an outgoing invoice. The first three never raise: a failure or an
    // update that found no row goes to the error log with its key.
    void AtualizaNFE(const QString& pNumeroNF, const QString& pSerieNF, const QString& pTipoTransacao,
                     const QString& pContador, const QString& pXMLNFE);
    void AtualizaCFE(const QString& pNumeroNF, const QString& pSerieNF, const QString& pTipoTransacao,
                     const QString& pContador, const QByteArray& pDanfe);
    void AtualizaNossoNumero(int pEmpresa, int pRevenda, int PTitulo, int PCliente, const QString& PDuplicata,
                             const QString& PNossoNumero, const QString& PDigNossoNumero,
                             TSQLConnection* PConexao);
    // Cost and profit of each part and service of a billed tele-sales invoice; raises the first
    // database error.
    void AtualizaNFTirvaneTeleVendas(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                     int pContador, const QString& pTipoTransacao, const QString& pTipo,
                                     TJSONCallback* cbPfMensagem);

    // Export rows queued for the automakers' integrations, gated by the branch's brand.
    void GravaNFChrysler(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                         const QString& pTipoTransacao, int pContador);
    void GravaNFFiat(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                     const QString& pTipoTransacao, int pContador);
    void GravaNFYamaha(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                       const QString& pTipoTransacao, int pContador);
    void GravaNFSugar(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                      const QString& pTipoTransacao, int pContador, TJSONCallback* cbPfMensagem);
    // The invoice's items under the branch's active disposal rules.
    void GeraDadosParaGestaoDeDescarte(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                       const QString& pTipoTransacao, int pContador,
                                       TJSONCallback* cbPfMensagem);

    // Commission of a formula (the second argument is handed on by callers and not used): an
    // invoice item by type V, P, M or L; a mechanic's labour; a workshop order's services; the
    // parts one seller sold on it. A company or branch of 0 is the session's.
    double CalculoDaComissao(int PFormula, double PComissao, int POperacao, int POrdem, const QString& PTipoItem,
                             int PEmpresa, int PRevenda);
    double CalculoDaComissaoMec(int PFormula, double PComissao, double PValServico, double PValDesconto,
                                double PHoraFaturada, double PHoraTrabalhada, double PValorFranquia,
                                const QString& PFormaComissao);
    double CalculoDaComissaoHonda(int PFormula, double PComissao, int PNroOS, int PEmpresa, int PRevenda);
    double CalculoDaComissaoPelsor(int PFormula, double PComissao, int PNroOS, int PVendedor, int POrdem,
                                   int PNroSolicitacao, int PEmpresa, int PRevenda);

    // Datasets used only inside server methods.
    TSQLDataSet* sdsBux;
    TSQLDataSet* sdsCux;
    TSQLDataSet* sdsAux;
    TSQLDataSet* sdsCon;
    TSQLDataSet* sdsConNota;
    TSQLDataSet* sdsConsultaLoc;
    TSQLDataSet* sdsConsultaLoc1;
    TSQLDataSet* sdsExecLoc;
    TSQLDataSet* sdsCalcComisVendasLoc;

private:
    void CriaComponentes();
    TSQLConnection& Conexao() const;
    // Writes a failure of an operation that never raises to the error log; errors of the log
    // itself only reach the program's log.
    void RegistraFalha(const QString& rotina, const QString& chave, const QString& erro);
};

extern TdmFaturamento2Server* dmFaturamento2Server;
