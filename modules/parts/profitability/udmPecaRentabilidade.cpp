// The profitability operations of the parts client, forwarded unchanged to its server twin.

#include "modules/parts/module/udmPeca.h"
#include "modules/parts/module/udmPecaServer.h"

// The by-reference arguments are handed straight on, so the server writes into the caller's own
// variables and nothing is copied back here. Several neighbouring arguments share a type, so a
// swapped pair would still compile.
int TdmPeca::CalculaRentabilidadeReal(int CodItem, int CodDepto, int CodCliente, int NroContato,
                                      double PVenda, const QString& UF_Cliente, const QString& TTransacao,
                                      const QString& sOrigem, double dVal_IPI, double& VRenta,
                                      double& TPrecoC, double& TValorD, double& VValorImpostosNC,
                                      double& bValorVendaNR, QString& SNovoCalcRent, int pEmpresa,
                                      int pRevenda, int PIndicadorPresenca, double ValIcmsST,
                                      double dVal_Frete, double dRentDesejada) {
    return dmPecaServer->CalculaRentabilidadeReal(
        CodItem, CodDepto, CodCliente, NroContato, PVenda, UF_Cliente, TTransacao, sOrigem, dVal_IPI, VRenta,
        TPrecoC, TValorD, VValorImpostosNC, bValorVendaNR, SNovoCalcRent, pEmpresa, pRevenda,
        PIndicadorPresenca, ValIcmsST, dVal_Frete, dRentDesejada);
}

// Returns 2 when no tax percentage remains after PIS and COFINS are taken off, otherwise 1. With a
// price of zero or less, VRenta keeps the value the caller gave it.
int TdmPeca::CalculaRentabilidades(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente,
                                   double& VRenta, double& TPrecoC, double& TValorD, int pEmpresa,
                                   int pRevenda, int PIndicadorPresenca, double dRentDesejada) {
    return dmPecaServer->CalculaRentabilidades(CodItem, CodDepto, PVenda, UF_Cliente, VRenta, TPrecoC,
                                               TValorD, pEmpresa, pRevenda, PIndicadorPresenca,
                                               dRentDesejada);
}

// The result is a percentage to add to a cost, and 0 when no record is found.
double TdmPeca::CalculaCustoRentabilidades(int CodItem, int CodDepto, const QString& AnoMes, int Empresa,
                                           int Revenda) {
    return dmPecaServer->CalculaCustoRentabilidades(CodItem, CodDepto, AnoMes, Empresa, Revenda);
}

// Needed after the branch rates or the standard formula change in the database, because the server
// otherwise goes on using the values it holds.
void TdmPeca::LimpaVarRentabilidade() {
    dmPecaServer->LimpaVarRentabilidade();
}

// Works from the copies held for the session branch, so it takes no company or branch.
int TdmPeca::CalculaRentabilidadeGeral(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente,
                                       double& VRenta, double& TPrecoC, double& TValorD) {
    return dmPecaServer->CalculaRentabilidadeGeral(CodItem, CodDepto, PVenda, UF_Cliente, VRenta, TPrecoC,
                                                   TValorD);
}

// The packet is both input and output: it comes back with the profitability filled in on its rows.
void TdmPeca::CalculaRentabilidadeGeralDataset(int CodDepto, const QString& UF_Cliente, TDataPacket& pCds) {
    dmPecaServer->CalculaRentabilidadeGeralDataset(CodDepto, UF_Cliente, pCds);
}
