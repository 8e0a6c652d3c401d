#pragma once
// Client of the loyalty service through the suite's web API: the branch's configuration, the
// lookup of a person by CPF and the registration of a new customer. Every failure raises.

#include <QString>

#include "modules/customers/GerPalvinClasses.h"

class TGerPalvinMetodos {
public:
    TGerPalvinMetodos();

    // The configuration without its secrets (password and token are never kept); defaults on an
    // empty reply.
    TPalvinConfiguracaoModel GetConfiguracaoPalvin(int PEmpresa, int PRevenda);
    TClientePalvinResult ConsultaClientePalvin(const TPalvinConsultaClienteRequest& PPayload);
    TClientePalvinResult ConsultaClientePalvin(const QString& PCPF, int PEmpresa, int PRevenda,
                                               int PTenantId);
    // Raises also when the service answers that it refused the customer.
    void CadastraClientePalvin(const TPalvinCadastraClienteRequestModel& PPayload);
    void CadastraClientePalvin(int PEmpresa, int PRevenda, int PCliente, int PCodigoLoja);

private:
    QString Requisicao(const QString& rota, const QString& verbo, const QString& corpo);
    QString FUrlBase;
};
