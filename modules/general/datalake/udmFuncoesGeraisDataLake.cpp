/*
 * Forwards the data-lake operations to the general-functions server module with their arguments
 * unchanged. The senders go through Servidor(), which asks dmFuncoesGeraisServer for its
 * TDataLakeServer, so that global must be set before they are called. The customer search goes to
 * the module itself. Nothing is caught here: an exception raised while a body is built reaches the
 * caller.
 */
#include "modules/general/datalake/udmFuncoesGeraisDataLake.h"

#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/datalake/udmFuncoesGeraisServerDataLake.h"

namespace DataLakeCliente {
namespace {

// Asked for on each call, so no reference to the server object is kept between calls.
TDataLakeServer& Servidor() {
    return dmFuncoesGeraisServer->DataLake();
}

}  // namespace

bool UtilizaDataLake(int PEmpresa) {
    // A static call, so it works without dmFuncoesGeraisServer.
    return TDataLakeServer::UtilizaDataLake(PEmpresa);
}

void EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerieNota,
                            const QString& pTipoTransacao, int pContato, int pContador) {
    Servidor().EnviaSoldItemsDataLake(pEmpresa, pRevenda, pNumeroNota, pSerieNota, pTipoTransacao, pContato,
                                      pContador);
}

void EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim) {
    Servidor().EnviaSoldItemsFullDataLake(pEmpresa, pRevenda, pDtaInicio, pDtaFim);
}

void EnviaStoresDataLake(int pEmpresa, int pRevenda) {
    Servidor().EnviaStoresDataLake(pEmpresa, pRevenda);
}

void EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente) {
    Servidor().EnviaCustomersDataLake(pEmpresa, pRevenda, pCliente);
}

void EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque) {
    Servidor().EnviaItemEstoqueDataLake(pEmpresa, pRevenda, pItemEstoque);
}

void EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim) {
    Servidor().EnviaProductInventoriesDataLake(pEmpresa, pRevenda, pDtaInicio, pDtaFim);
}

void EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString& pVeiculo) {
    // Returns only when the library has answered, unlike the senders above, which return once the
    // body is built and its post started.
    Servidor().EnviaVeiculoDataLake(pEmpresa, pRevenda, pVeiculo);
}

void EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico) {
    Servidor().EnviaMaoDeObraDataLake(pEmpresa, pRevenda, pServico);
}

QString BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario, const QString& pCgcEmpresa,
                             const QString& pEnderecoWeb) {
    return dmFuncoesGeraisServer->BuscaClienteDataLake(pCpf, pUsuario, pCgcEmpresa, pEnderecoWeb);
}

}  // namespace DataLakeCliente
