#pragma once
// The server half of the part-selection pair: the selection, branch-stock, alternative, kit, mail
// and profitability-register statements with their providers on the program's connection.

#include <QString>

#include "core/uDataModulePair.h"
#include "platform/sql/SQLDataSet.h"

class TdmGeralBDServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmGeralBDServer(QObject* owner = nullptr);
    ~TdmGeralBDServer() override;

    void SetaConexao(QObject* apl);
    void FechaSds(const QString& pNomeSds);

    // Work datasets of the server operations.
    TSQLDataSet* sdsConsultaLoc;
    TSQLDataSet* sdsConsultaLoc1;

private:
    void CriaComponentes();
};

extern TdmGeralBDServer* dmGeralBDServer;
