// The branch's DANFE print settings, read through the NF-e print object.
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNfeDMSServer.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

// Opens TImprimeDanfe for the branch and key on dmConexao's SQLConnection and copies its logo and
// watermark out. pTipoIntegracaoNFe comes back as 0 on every call, and the bool is ignored.
void TdmFuncoesGeraisServer::CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe,
                                              int& pTipoIntegracaoNFe, QString& pLogotipo, QString& pMarcaDagua,
                                              bool) {
    const TImprimeDanfe danfe(pEmpresa, pRevenda, dmConexao->SQLConnection, pChaveNFe);
    pTipoIntegracaoNFe = 0;
    pLogotipo = danfe.Logotipo();
    pMarcaDagua = danfe.MarcaDagua();
}
