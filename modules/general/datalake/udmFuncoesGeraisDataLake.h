/*
 * Lets callers start data-lake exports without including the server class: only QString, TDateTime
 * and plain integers cross this header.
 */
#pragma once
// The client side of the data-lake export: the server operations with the same arguments.

#include <QString>

#include "platform/datetime/DateTime.h"

namespace DataLakeCliente {

bool UtilizaDataLake(int PEmpresa);
void EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerieNota,
                            const QString& pTipoTransacao, int pContato, int pContador);
void EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
// pRevenda of 0 or less takes the company's unsent branches instead of one branch.
void EnviaStoresDataLake(int pEmpresa, int pRevenda);
// pCliente 0 takes up to 300 unsent customers; another value sends that customer even if already
// marked.
void EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente);
// pItemEstoque 0 takes up to 300 unsent items, in the same way.
void EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque);
void EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
void EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString& pVeiculo);
void EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico);
QString BuscaClienteDataLake(const QString& pCpf, const QString& pUsuario, const QString& pCgcEmpresa,
                             const QString& pEnderecoWeb);

}  // namespace DataLakeCliente
