// Fiscal look-ups of the general server module: the parameter tables' answers, and the tax code of
// a part through the general library.

#include "core/connection/udmConexao.h"
#include "modules/general/taxes/uGeralFiscal.h"
#include "modules/general/session/udmGeralServer.h"

// The leading :: is needed here and in the methods below whose free function takes the same
// parameters. Without it the name would resolve to this member again, and the call would recurse
// without end instead of reaching the free function.
QString TdmGeralServer::RetornaCodigoCST(int PEmpresa, int PCodTributacao) {
    return ::RetornaCodigoCST(PEmpresa, PCodTributacao);
}

QString TdmGeralServer::RetornaSubstituicao(int PEmpresa, int PCodTributacao) {
    return ::RetornaSubstituicao(PEmpresa, PCodTributacao);
}

double TdmGeralServer::ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN,
                                           double PAliquotaISSQN) {
    return ::ArredondamentoISSQN(PArredondaISSQN, PBaseISSQN, PAliquotaISSQN);
}

// Unlike its neighbours, this look-up goes through the object given by Geral01() and not through a
// free function, which is why it needs a connection and a session.
int TdmGeralServer::PegaCodTributacaoPeca(int ItemEstoque, const QString& EntradaSaida, double& PBasePis,
                                          double& PBaseCofins) {
    // The connection is handed over before Geral01() is used; keep the two steps in this order.
    // dmConexao must be set by then, as it is dereferenced directly.
    EntregaContextoGeral(dmConexao->SQLConnection);
    // IDSessao() is added as the last argument, and the two bases are passed by reference straight
    // from the caller. Nothing is caught here, so an exception from the call reaches the caller.
    return Geral01().PegaCodTributacaoPeca(ItemEstoque, EntradaSaida, PBasePis, PBaseCofins, IDSessao());
}

// Besides the returned double, five results leave through references: PValIsento, PValOutros,
// PValBase, PICMS_Reduzido and PSubstituicao. The first four are all double&, so swapping two of
// them would compile unnoticed.
double TdmGeralServer::CalculaICMSFSEE(const QString& PArredonda, const QString& PBCReduz, double PValor,
                                       double PAliq_ICMS, int PCodtributacao, double& PValIsento,
                                       double& PValOutros, double& PValBase, double& PICMS_Reduzido,
                                       bool& PSubstituicao) {
    return ::CalculaICMSFSEE(PArredonda, PBCReduz, PValor, PAliq_ICMS, PCodtributacao, PValIsento, PValOutros,
                             PValBase, PICMS_Reduzido, PSubstituicao);
}

bool TdmGeralServer::ItemTributaIPI(int PEmpresa, int CodigoInterno) {
    return ::ItemTributaIPI(PEmpresa, CodigoInterno);
}

double TdmGeralServer::BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda) {
    return ::BuscaAliquotaICMS(PCfop, pEmpresa, pRevenda);
}

double TdmGeralServer::BuscaAliquotaFCPSTARecolher(int pEmpresa, int pRevenda, int PCFOP,
                                                   const QString& PUFFornecedor) {
    return ::BuscaAliquotaFCPSTARecolher(pEmpresa, pRevenda, PCFOP, PUFFornecedor);
}

// The free function takes one argument more than this member: bPvUsarPctAcrescPartilha, read at
// the moment of the call. A change to that flag therefore affects the next call without any change
// at the callers.
void TdmGeralServer::RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres,
                                              QString& PConsFinal, const QString& PUFRevenda) {
    ::RetornaIndPresEConsFinal(PEmpresa, PRevenda, PContato, PIndPres, PConsFinal, PUFRevenda,
                               bPvUsarPctAcrescPartilha);
}

bool TdmGeralServer::ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato) {
    return ::ExisteIndicadorPresenca(PEmpresa, PRevenda, PContato);
}

// Has the same eight parameters in the same order as RetornaCodBenefCredPresumido, so calling one
// in place of the other compiles without a warning.
QString TdmGeralServer::RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                                 const QString& pTipoTransacao, const QString& pUF,
                                                 const QString& PNCM, int PIndicadorPresenca) {
    return ::RetornaCodBenefFiscalRBC(pEmpresa, pRevenda, pCliente, PCodTributacao, pTipoTransacao, pUF, PNCM,
                                      PIndicadorPresenca);
}

QString TdmGeralServer::RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente,
                                                     int PCodTributacao, const QString& pTipoTransacao,
                                                     const QString& pUF, const QString& PNCM,
                                                     int PIndicadorPresenca) {
    return ::RetornaCodBenefCredPresumido(pEmpresa, pRevenda, pCliente, PCodTributacao, pTipoTransacao, pUF,
                                          PNCM, PIndicadorPresenca);
}

// The two results are both double& and side by side; pAliqICMSEFetiva must stay ahead of
// pValCredPresumido all the way down to the free function.
void TdmGeralServer::CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS,
                                               int PCodFiscal, double& pAliqICMSEFetiva,
                                               double& pValCredPresumido) {
    ::CalculaValorCredPresumido(pBaseICMS, pAliqICMS, pValICMS, PCodFiscal, pAliqICMSEFetiva,
                                pValCredPresumido);
}
