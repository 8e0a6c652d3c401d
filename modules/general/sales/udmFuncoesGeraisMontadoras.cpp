// Client forwarders of the automaker exchanges and of the workshop-order reopening check.

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

// Both arguments are int, so a swapped company and branch would compile unnoticed; the order
// pEmpresa, pRevenda has to match the server's.
int TdmFuncoesGerais::BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda) {
    return dmFuncoesGeraisServer->BuscaFrequenciaFordFacil(pEmpresa, pRevenda);
}

int TdmFuncoesGerais::BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda) {
    return dmFuncoesGeraisServer->BuscaFrequenciaFordSEIS(pEmpresa, pRevenda);
}

int TdmFuncoesGerais::BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda) {
    return dmFuncoesGeraisServer->BuscaFrequenciaAgendaFord(pEmpresa, pRevenda);
}

int TdmFuncoesGerais::BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda) {
    return dmFuncoesGeraisServer->BuscaFrequenciaAgendaRemessa(pEmpresa, pRevenda);
}

// The type comes first here, ahead of company and branch, unlike in the other frequency lookups: a
// call with (2, 1, 3) means type 2, company 1, branch 3.
int TdmFuncoesGerais::BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda) {
    return dmFuncoesGeraisServer->BuscaFrequenciaPartnet(iPfTipo, iPfEmpresa, iPfRevenda);
}

void TdmFuncoesGerais::PesquisaContatosFordFacil() {
    dmFuncoesGeraisServer->PesquisaContatosFordFacil();
}

// The last four arguments are references passed straight through, so what the server writes
// reaches the caller. They are not reset here, and iPfContatoOS must be a qint64 variable, since
// an int cannot bind to it.
bool TdmFuncoesGerais::DeveReabrirOS(int iPfFatOperacaoOri, QString& sPfTipoOS, QString& sPfTipoNFOS,
                                     qint64& iPfContatoOS, QString& sPfSolicitacoesOs) {
    return dmFuncoesGeraisServer->DeveReabrirOS(iPfFatOperacaoOri, sPfTipoOS, sPfTipoNFOS, iPfContatoOS,
                                                sPfSolicitacoesOs);
}
