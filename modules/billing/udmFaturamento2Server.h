#pragma once
// The server half of the billing pair: the SQL datasets and providers of the billing screens on
// the program's connection (an invoice's additional data, the mandatory customer fields, the
// billing parameters and the general billing datasets), with their key flags.

#include <QString>

#include "core/uDataModulePair.h"
#include "platform/sql/SQLDataSet.h"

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
};

extern TdmFaturamento2Server* dmFaturamento2Server;
