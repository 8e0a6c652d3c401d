#pragma once
// The server half of the part-selection pair: the selection, branch-stock, alternative, kit, mail
// and profitability-register statements with their providers on the program's connection.

#include <QString>

#include "core/connection/uDataModulePair.h"
#include "platform/sql/SQLDataSet.h"

class TdmGeralBDServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmGeralBDServer(QObject* owner = nullptr);
    ~TdmGeralBDServer() override;

    void SetaConexao(QObject* apl);
    void FechaSds(const QString& pNomeSds);

    // The computed part of a selection row: classes (of the substitute when there is one) and their
    // replacement model; unless pPreco, the real price after policies, promotions in force (codes one a
    // line, the first that prices the item wins) and the average-cost fallback, availability and cost.
    // dLcPctPoliticaOrigem -1: no origin policy.
    void AtualizaSelPeca(double& pGiroIdeal, double& pPrecoReal, double& pPrecoCusto, double& pDisponivel,
                         int& pPrazoEntrega, QString& pClABC123, QString& pTemPromocao, int pItemEstoque,
                         int pItemEstoqueSubstituto, bool pPreco, const QString& pValorizacao,
                         const QString& pPromocoes, double pPctPolitica1Gar, double pPctPolitica2Gar,
                         double pPctPolitica3Gar, double pPctPolitica4Gar, double pValPreco,
                         bool pUtilizaPoliticaItem, int pDepartamento, double dLcPctPoliticaOrigem);
    // The interstate sharing surcharge of a CFOP for the customer's state; untouched when none applies.
    void RetornaPercAcrePartilha(int pCFOP, const QString& pUFCliente, double& pPercAcrescimoPartilha);

    // Work datasets of the server operations.
    TSQLDataSet* sdsConsultaLoc;
    TSQLDataSet* sdsConsultaLoc1;

private:
    void CriaComponentes();
    bool UtilizaPoliticaDeptoABC();
    // The department's policy for the ABC curve and valuation: false without a row, a 0 value, an empty
    // curve or a database error.
    bool BuscaPoliticaDeptoABC(int pDepartamento, const QString& pCurva, const QString& pValorizacao,
                               double& pPolitica);
    double PrecoPolitica(double preco, const QString& pValorizacao, const QString& abc, const double (&garantia)[4],
                         bool pUtilizaPoliticaItem, int pDepartamento, double dLcPctPoliticaOrigem);
};

extern TdmGeralBDServer* dmGeralBDServer;
