#pragma once
// The integration module of the special customer classification: its work datasets and the
// database kind of the call.

#include "modules/general/uIntegracaoVornDMS.h"

class TdmIntegracaoVornDMSFuncoesGerais : public TdmIntegracaoVornDMS {
    Q_OBJECT
public:
    TdmIntegracaoVornDMSFuncoesGerais();

    TSQLDataSet* sdsAux;
    TDataSetProvider* dspAux;
    TSQLDataSet* sdsAuxClassificacao;
};

// The instance of the running call, if any.
extern TdmIntegracaoVornDMSFuncoesGerais* dmIntegracaoVornDMSFuncoesGerais;
