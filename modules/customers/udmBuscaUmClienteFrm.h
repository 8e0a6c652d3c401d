#pragma once
// Logic of the one-customer search dialog: customers by name, phone, code or dealer number, or by
// the plate of a vehicle they own now; the vehicles of a customer; the user's permissions to
// register customers; the right-to-be-forgotten block of a customer.

#include <QString>

#include "modules/crm/udmModeloPadrao.h"
#include "modules/general/session/uResposta.h"
#include "platform/data/ClientDataSet.h"

class TParametrosRealizaBusca {
public:
    QString FEdtNomeCliText, FEdtCelularCliText;
    double FiPvClienteSelecionado = 0;
    QString FEdtPlacaVeiText, FEdtDNText;
    bool FBuscaFornecedoreServicoTerceiro = false, FBuscaPossivelConjugeDependente = false;
    // Customers blocked under the personal-data rules are listed without documents and phones.
    bool FConsulta_LGPD = false;
};

class TResultadoRealizaBusca : public TResposta {
public:
    TClientDataSet* cdsConCliente = nullptr;  // owned by the logic module
    bool PermissaoFuncao82 = false, PermissaoFuncao83 = false;
};

class TParametrosRetornaVeiculo {
public:
    QString FCliente;
};

class TResultadoRetornaVeiculo : public TResposta {
public:
    TClientDataSet* cdsConVeiculo = nullptr;  // owned by the logic module
};

class TResultadoBuscaOnShow : public TResposta {
public:
    bool PermissaoFuncao82 = false, PermissaoFuncao83 = false;
};

class TdmBuscaUmClienteFrm : public TdmModeloPadrao {
    Q_OBJECT
public:
    explicit TdmBuscaUmClienteFrm(QObject* owner = nullptr);

    TResultadoBuscaOnShow BuscaOnShow();
    TResultadoRealizaBusca RealizaBuscaCliente(const TParametrosRealizaBusca& pFiltros);
    TResultadoRetornaVeiculo RetornaVeiculo(const TParametrosRetornaVeiculo& pFiltros);
    // The customer asked to be forgotten in the session's branch.
    static bool ClienteBloqueadoLGPD(qint64 cliente);
};

extern TdmBuscaUmClienteFrm* dmBuscaUmClienteFrm;
