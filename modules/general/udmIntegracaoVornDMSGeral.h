#pragma once
// The integration module of the general module's customer credit check: its work dataset, and the
// database kind and branch of the call.

#include "modules/general/uIntegracaoVornDMS.h"

class TdmIntegracaoVornDMSGeral : public TdmIntegracaoVornDMS {
    Q_OBJECT
public:
    TdmIntegracaoVornDMSGeral();

    TSQLDataSet* sdsAux;
    TDataSetProvider* dspAux;
    int iPbRevenda = 0;  // branch of the call, also the translation's branch

protected:
    int RevendaTraducao() const override { return iPbRevenda; }
};

// The instance of the running call, if any.
extern TdmIntegracaoVornDMSGeral* dmIntegracaoVornDMSGeral;
