// The classification operations of the parts server module: each call runs a classification module
// of its own on the application's connection.

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/parts/monthend/udmIntegracaoVornDMSPecas.h"
#include "modules/parts/module/udmPecaServer.h"

// Hands four parts operations to a classification module built on the stack for that one call, so
// parameters read for one run cannot reach the next. Database, user, brand and processing date
// come from the session; the branch does not in every case. The list run and the plain customer
// run pass the session's company and branch, while the two operations used by the month-end
// closing pass iPvEmpresa and iPvRevenda, which must be set beforehand.
void TdmPecaServer::ExecutaClassificacao(TJSONCallback* cbPfMensagem, const QString& pEmpresa_revenda,
                                         bool pSomenteOrdemCompra, bool pExecutaRetroativo,
                                         const QString& pDataRetroativa, int pItemEstoque, const QString& pModelo) {
    TdmIntegracaoVornDMSPecas modulo;
    modulo.ExecutaClassificacao(Aplicacao, dmConexao->SQLConnection, Aplicacao->BancoDados, Aplicacao->Marca(),
                                Aplicacao->Empresa, Aplicacao->Revenda, Aplicacao->Usuario, Aplicacao->VersaoSQLServer,
                                Aplicacao->DataProcessamento, cbPfMensagem, pEmpresa_revenda, pSomenteOrdemCompra,
                                pExecutaRetroativo, pDataRetroativa, pItemEstoque, pModelo);
}

void TdmPecaServer::ExecutaClassificacaoCliente(TJSONCallback* cbPfMensagem, bool pMotrarMensagem) {
    TdmIntegracaoVornDMSPecas modulo;
    modulo.ExecutaClassificacaoCliente(dmConexao->SQLConnection, Aplicacao->BancoDados, Aplicacao->Empresa,
                                       Aplicacao->Revenda, Aplicacao->DataProcessamento, cbPfMensagem,
                                       pMotrarMensagem);
}

// The branch being closed, not the session's: a closing of several branches classifies each one's
// customers.
void TdmPecaServer::ClassificaClientesRevenda(TJSONCallback* cbPfMensagem) {
    // EncerraRevenda calls this between opening and committing the branch's transaction, before
    // EncerraMesFinal writes the branch's new processing date.
    TdmIntegracaoVornDMSPecas modulo;
    modulo.ExecutaClassificacaoCliente(dmConexao->SQLConnection, Aplicacao->BancoDados, iPvEmpresa, iPvRevenda,
                                       Aplicacao->DataProcessamento, cbPfMensagem, true);
}

void TdmPecaServer::ExecutaClassificacaoEmpRev(TJSONCallback* cbPfMensagem, bool pLancaEncerramento,
                                               bool pSomenteOrdemCompra, bool pRetroativo,
                                               const QString& pDataBaseRetroativo, int pItemEstoque,
                                               const QString& pModelo) {
    TdmIntegracaoVornDMSPecas modulo;
    // The eleventh argument picks the overload: a bool here selects the single-branch run, whereas
    // the branch list string in the first operation selects the run over several branches.
    // Swapping these arguments would change which run is called.
    modulo.ExecutaClassificacao(Aplicacao, dmConexao->SQLConnection, Aplicacao->BancoDados, Aplicacao->Marca(),
                                iPvEmpresa, iPvRevenda, Aplicacao->Usuario, Aplicacao->VersaoSQLServer,
                                Aplicacao->DataProcessamento, cbPfMensagem, pLancaEncerramento, pSomenteOrdemCompra,
                                pRetroativo, pDataBaseRetroativo, pItemEstoque, pModelo);
}
