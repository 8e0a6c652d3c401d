// Customer-service contacts of the general server module: after-sales and campaign contacts.

#include "core/connection/udmConexao.h"
#include "modules/general/commerce/uGeralContatos.h"
#include "modules/general/session/udmGeralServer.h"

// Adapts the member calls to free functions of the same name; the leading :: keeps a member from
// calling itself. Number drawing and contact saving are handed over as lambdas, which lets the
// free functions use this module's methods.
void TdmGeralServer::FechaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, qint64 Contato,
                                          const QString& Banco, int TipoPesquisa) {
    ::FechaContatoPosVenda(*Conexao, Empresa, Revenda, Contato, Banco, TipoPesquisa);
}

qint64 TdmGeralServer::GravaContatoCampanha(const TContatoCampanha& Dados, TJSONCallback* cbPfMensagem) {
    return ::GravaContatoCampanha(Dados, cbPfMensagem, [this, cbPfMensagem](int Empresa, int Revenda) {
        return BuscaProximoNumero(Empresa, Revenda, QStringLiteral("CAC_CONTATO"), QStringLiteral("CONTATO"),
                                  cbPfMensagem, 1);
    });
}

void TdmGeralServer::DistribuiContatos(const TDistribuicaoContatos& Dados, TJSONCallback* cbPfMensagem) {
    ::DistribuiContatos(Dados, cbPfMensagem, [this, cbPfMensagem](const TContatoCampanha& contato) {
        // Distributed contacts are saved through the member above, so they take their numbers from
        // the same CAC_CONTATO counter as single ones.
        return GravaContatoCampanha(contato, cbPfMensagem);
    });
}
