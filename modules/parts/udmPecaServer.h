#pragma once
// The server half of the parts pair: the SQL datasets and providers of the parts registers on the
// program's connection, the session of the stock-adjustment sibling library, and the parameter
// look-ups the client forwards.

#include <QString>
#include <cstdint>

#include "core/uDataModulePair.h"
#include "platform/sql/SQLDataSet.h"

class TSiblingLibrary;

class TdmPecaServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmPecaServer(QObject* owner = nullptr);
    ~TdmPecaServer() override;  // finalises the library session

    // Hooks and connects every SQL dataset and resets the cached state; the argument is unused.
    void SetaConexao(QObject* apl);
    // Opens the library session. A refused or failed start is reported and ends the module's use
    // of the library: false then.
    bool CriadmServer();
    // Hands the current context and connection to the library before a working call; false (and
    // nothing called) when the session is not open.
    bool AtualizaTAplicacaoPecas02();
    bool BibliotecaAtiva() const { return bPvBibliotecaAtiva; }

    void FechaSds(const QString& pNomeSds);
    // The table the purchase-order proposal's updates go to, whatever its statement reads from.
    void dspPreOCGetTableName(TDataSetProvider& Sender, TDataSet& DataSet, QString& TableName);

    // Pricing switches of the branch's parts parameters: on only when exactly "S".
    bool UtilizaPoliticaAbc(int pEmpresa, int pRevenda);
    bool UtilizaPoliticaOrigem(int pEmpresa, int pRevenda);
    bool UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca,
                                         double& pPercent);
    // ISS rate, ICMS base, fiscal operation and exempt/other flag of a tax code of the session's
    // company; the defaults stay where no row answers.
    void BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS,
                          int& POperacao_fiscal, QString& PIsento_Outro);

    QString sPbMensagemTran;
    intptr_t iPvIDSessao = 0;  // the in-process module has no server session: 0

    // Cached state of the profitability operations; -1: nothing cached yet.
    double PPct_ImpostosG = -1, PPct_DespesasG = -1, PPct_MargemG = -1, Pct_PISG = -1, Pct_COFINSG = -1;
    int EmpresaA = -1, RevendaA = -1;

private:
    void CriaComponentes();
    TSiblingLibrary& Biblioteca();
    // One row of the parameters of the branch, bound; false when there is none.
    bool LeParametros(int pEmpresa, int pRevenda, const QString& colunas, TSQLDataSet& destino);

    TSQLDataSet* sdsAuxA = nullptr;
    bool bPvBibliotecaAtiva = false;
};

extern TdmPecaServer* dmPecaServer;
