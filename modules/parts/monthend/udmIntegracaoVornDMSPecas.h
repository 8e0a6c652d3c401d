#pragma once
// The classification module of the parts: the ABC/XYZ classes and replenishment figures of a
// branch's parts from twelve months of demand history, the run over a list of branches that also
// carries each branch into a new month, and the batch that re-examines the special customers.
// One instance per call, without owner, on the connection it is handed.

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <utility>
#include <vector>

#include "platform/datetime/DateTime.h"

class TAplicacao;
class TJSONCallback;
class TRAVuvev01;
class TSQLConnection;

class TdmIntegracaoVornDMSPecas {
public:
    TdmIntegracaoVornDMSPecas();
    ~TdmIntegracaoVornDMSPecas();

    // Classifies the active parts of one branch (pItemEstoque -1: all; pModelo "brand.group" pairs
    // joined by ",", empty: all). With pLancaEncerramento (and not retroactive) the branch is first
    // carried into the month of pDataProcessamento. Retroactive: only the history of the month of
    // pDataBaseRetroativo changes. bPvProcessou tells whether the run ended normally; a failure
    // leaves nothing of the run written.
    void ExecutaClassificacao(TAplicacao* pAplicacao, TSQLConnection* pConexao, const QString& pBancoDados,
                              const QString& pMarca, int pEmpresa, int pRevenda, int pUsuario, int pVersaoSQLServer,
                              TDateTime pDataProcessamento, TJSONCallback* cbPfMensagem, bool pLancaEncerramento,
                              bool pSomenteOrdemCompra, bool pRetroativo, const QString& pDataBaseRetroativo,
                              int pItemEstoque, const QString& pModelo);
    // The same for each "company.branch" of pEmpresa_revenda (joined by ","): a branch whose month is
    // due (by DATA_ENCERRAMENTO) is carried into it, stamped and has its customers classified; a
    // retroactive run stops at the first branch whose month is due.
    void ExecutaClassificacao(TAplicacao* pAplicacao, TSQLConnection* pConexao, const QString& pBancoDados,
                              const QString& pMarca, int pEmpresa, int pRevenda, int pUsuario, int pVersaoSQLServer,
                              TDateTime pDataProcessamento, TJSONCallback* cbPfMensagem,
                              const QString& pEmpresa_revenda, bool pSomenteOrdemCompra, bool pExecutaRetroativo,
                              const QString& pDataRetroativa, int pItemEstoque, const QString& pModelo);
    // Reclassifies the special customers whose classification runs out before the end of the next
    // month and marks them classified until then.
    void ExecutaClassificacaoCliente(TSQLConnection* pConexao, const QString& pBancoDados, int pEmpresa, int pRevenda,
                                     TDateTime pDataProcessamento, TJSONCallback* cbPfMensagem, bool pMotrarMensagem);
    // Working days of a month by the branch's calendar; 0 (with an error message) without one.
    double DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, const QString& pBancoDados,
                           TJSONCallback* cbPfMensagem);
    // Rounds up from the branch's fraction threshold (FRACAO_0_1 below 1, FRACAO_1_2 from 1 on).
    double ArredondaFracao(double x) const;

    bool bPvErro = false, bPvProcessando = false, bPvProcessou = false;
    TDateTime tPvDataNova = 0, tPvDataNova2 = 0;
    QString sPvFiltro_RevendaMsg, sPvFiltro_Revenda;
    int iPvEmpresa = 0, iPvRevenda = 0;
    QString sPbBanco;
    int iPbRevenda = 0;

private:
    using TValores = std::vector<std::pair<QString, QVariant>>;
    int Exec(const QString& sql, const TValores& valores);
    std::vector<QVariantMap> Linhas(const QString& sql, const TValores& valores);
    QVariant Valor(const QString& sql, const TValores& valores);
    void Envia(TJSONCallback* cbPfMensagem, const QString& texto);
    void LeParametros(int pEmpresa, int pRevenda);
    void LancaEncerramento(int pEmpresa, int pRevenda, TDateTime pData, const QString& pBancoDados);
    void ClassificaItens(TAplicacao* pAplicacao, const QString& pMarca, int pEmpresa, int pRevenda, int pUsuario,
                         int pVersaoSQLServer, TDateTime pDataBase, TJSONCallback* cbPfMensagem,
                         bool pSomenteOrdemCompra, bool pRetroativo, TDateTime pDataRetroativa, int pItemEstoque,
                         const QString& pModelo, TDateTime pReferencia, double pDiasReferencia);
    void GravaLogClasseABC(TAplicacao* pAplicacao, int pEmpresa, int pRevenda, int pItem, const QString& pClasse,
                           int pAno, int pMes, int pUsuario, int pVersaoSQLServer);

    TSQLConnection* conexao_ = nullptr;
    std::unique_ptr<TRAVuvev01> geral01_;
    // Branch parameters of the run.
    double valPeca1_ = 0, valPeca3_ = 0, fracao01_ = 0, fracao12_ = 0;
    bool reposicaoGrupo_ = false;
    QString calculoMaximo_;
};
