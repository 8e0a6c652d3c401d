#pragma once
// The server half of the incoming-invoice pair: the SQL datasets and providers through which
// invoice headers (FAT_MOVIMENTO_CAPA), their items (FAT_MOVIMENTO_ITEM) and their look-ups are read
// and written, with the key fields each one marks after it opens.

#include <QString>

#include "core/connection/uDataModulePair.h"
#include "platform/sql/SQLDataSet.h"

class TdmNotasEntradaServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmNotasEntradaServer(QObject* owner = nullptr);
    ~TdmNotasEntradaServer() override;

    // True when GMC_LOG already holds the process of the session's company and branch with that
    // identification and process date (date-and-time text in the program's format).
    bool VerificaLog(const QString& identificacao, const QString& DtMovto);
    QString GetCommandTextsdsDepartamento() const;
    // Closes the SQL dataset of that component name; raises when the module has none.
    void FechaSds(const QString& pNomeSds);
    void CriadmServer() {}

    TSQLDataSet* sdsAuxiliar;
    TSQLDataSet* sdsLogGM;
    TSQLDataSet* sdsDepartamento;

private:
    void CriaComponentes();
    void DSServerModuleDestroy();
    QString textoDepartamento_;
};

extern TdmNotasEntradaServer* dmNotasEntradaServer;
