#pragma once
// Fiscal look-ups of an invoice line read from the parameter tables: situation code and
// substitution of a tax code, the ISSQN value, the ICMS split under a tax code, IPI of an item, the
// ICMS and FCP-ST rates of a CFOP, the presence indicator and final consumer of a contact's invoice,
// and the state's fiscal-benefit codes with the presumed credit.

#include <QString>

QString RetornaCodigoCST(int PEmpresa, int PCodTributacao);
QString RetornaSubstituicao(int PEmpresa, int PCodTributacao);
// "S" rounds to cents, "C" by the ABNT rule, anything else cuts to two decimals.
double ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN);

// The ICMS of PValor under the session company's tax code, with the base, exempt and other parts.
double CalculaICMSFSEE(const QString& PArredonda, const QString& PBCReduz, double PValor, double PAliq_ICMS,
                       int PCodtributacao, double& PValIsento, double& PValOutros, double& PValBase,
                       double& PICMS_Reduzido, bool& PSubstituicao);
bool ItemTributaIPI(int PEmpresa, int CodigoInterno);
// -1 names the session's company or branch.
double BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda);
double BuscaAliquotaFCPSTARecolher(int pEmpresa, int pRevenda, int PCFOP, const QString& PUFFornecedor);

// Fills PIndPres and PConsFinal where a rule sets them (PContato <= 0: nothing);
// bUsarPctAcrescPartilha receives the branch's interstate-sharing switch.
void RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres, QString& PConsFinal,
                              const QString& PUFRevenda, bool& bUsarPctAcrescPartilha);
bool ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato);
QString RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                 const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                 int PIndicadorPresenca);
QString RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                     const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                     int PIndicadorPresenca);
void CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                               double& pAliqICMSEFetiva, double& pValCredPresumido);
