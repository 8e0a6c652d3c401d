#pragma once
// The integration module of the general module's customer credit check: its work dataset, and the
// database kind and branch of the call.

#include <QList>
#include <QVariantList>

#include "modules/general/sales/uIntegracaoVornDMS.h"
#include "platform/data/Params.h"

class TdmIntegracaoVornDMSGeral : public TdmIntegracaoVornDMS {
    Q_OBJECT
public:
    TdmIntegracaoVornDMSGeral();

    // The restriction code of a sale, a workshop order or a bare customer (Status 1 to 4): 0 none,
    // 10-13 credit block, 1 or 2 credit situation on a sale on term, 3 over the limit, 4 overdue
    // for the blocking days, 8 returned cheque, 9 workshop customer not seen for too long.
    int VerificaCreditoClienteA(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato, int Contador,
                                int Nro_OS, int Cliente, int Status, const QString& Tipo_Servico_OS,
                                const QString& DataProcessamento, const QString& BancoDados,
                                const QString& pParcelas);

    TSQLDataSet* sdsAux;
    TDataSetProvider* dspAux;
    int iPbRevenda = 0;  // branch of the call, also the translation's branch

protected:
    int RevendaTraducao() const override { return iPbRevenda; }

private:
    QList<QVariantList> Consulta(const QString& sql, const TParams& params);
};

// The instance of the running call, if any.
extern TdmIntegracaoVornDMSGeral* dmIntegracaoVornDMSGeral;
