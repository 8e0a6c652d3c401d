// Fiscal look-ups of the general client module: each answered by the server twin.

#include "modules/general/session/udmGeral.h"
#include "modules/general/session/udmGeralServer.h"

// dmGeralServer_ is dereferenced without a test here and in the methods below, so it must already
// point at a live server module when a look-up is asked for. The answer goes back just as the twin
// returns it.
QString TdmGeral::RetornaCodigoCST(int PEmpresa, int PCodTributacao) {
    return dmGeralServer_->RetornaCodigoCST(PEmpresa, PCodTributacao);
}

QString TdmGeral::RetornaSubstituicao(int PEmpresa, int PCodTributacao) {
    return dmGeralServer_->RetornaSubstituicao(PEmpresa, PCodTributacao);
}

double TdmGeral::ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN,
                                     double PAliquotaISSQN) {
    return dmGeralServer_->ArredondamentoISSQN(PArredondaISSQN, PBaseISSQN, PAliquotaISSQN);
}

// PBasePis and PBaseCofins travel on as the same references, so a value written further down lands
// in the caller's own variables. The twin adds the session id, which this signature leaves out.
int TdmGeral::PegaCodTributacaoPeca(int ItemEstoque, const QString& EntradaSaida, double& PBasePis,
                                    double& PBaseCofins) {
    return dmGeralServer_->PegaCodTributacaoPeca(ItemEstoque, EntradaSaida, PBasePis, PBaseCofins);
}

bool TdmGeral::ItemTributaIPI(int PEmpresa, int CodigoInterno) {
    return dmGeralServer_->ItemTributaIPI(PEmpresa, CodigoInterno);
}

double TdmGeral::BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda) {
    return dmGeralServer_->BuscaAliquotaICMS(PCfop, pEmpresa, pRevenda);
}

// Both results, PIndPres and PConsFinal, come back by reference and sit before the last input,
// PUFRevenda. The twin adds the flag bPvUsarPctAcrescPartilha itself, so a caller here cannot
// choose it.
void TdmGeral::RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres,
                                        QString& PConsFinal, const QString& PUFRevenda) {
    dmGeralServer_->RetornaIndPresEConsFinal(PEmpresa, PRevenda, PContato, PIndPres, PConsFinal, PUFRevenda);
}

bool TdmGeral::ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato) {
    return dmGeralServer_->ExisteIndicadorPresenca(PEmpresa, PRevenda, PContato);
}

// Four int arguments in a row and three QString ones after them mean that a swapped pair still
// compiles; keep the order equal to the twin's.
QString TdmGeral::RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                           const QString& pTipoTransacao, const QString& pUF,
                                           const QString& PNCM, int PIndicadorPresenca) {
    return dmGeralServer_->RetornaCodBenefFiscalRBC(pEmpresa, pRevenda, pCliente, PCodTributacao,
                                                    pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

QString TdmGeral::RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                               const QString& pTipoTransacao, const QString& pUF,
                                               const QString& PNCM, int PIndicadorPresenca) {
    return dmGeralServer_->RetornaCodBenefCredPresumido(pEmpresa, pRevenda, pCliente, PCodTributacao,
                                                        pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

// Nothing is returned: the last two parameters carry the results by reference, while the four
// before them are inputs taken by value.
void TdmGeral::CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                         double& pAliqICMSEFetiva, double& pValCredPresumido) {
    dmGeralServer_->CalculaValorCredPresumido(pBaseICMS, pAliqICMS, pValICMS, PCodFiscal, pAliqICMSEFetiva,
                                              pValCredPresumido);
}
