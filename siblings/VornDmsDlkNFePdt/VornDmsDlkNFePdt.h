#pragma once
/* Exports of the data-lake sibling library libVornDmsDlkNFePdt.so (plain C ABI, bound by name).

   Conventions: those of every sibling library (siblings/SiblingAbi.h); no exception crosses the
   boundary. An entry answers 1, or 0 with the reason in erro.

   Both entries take the program's connection (a TSQLConnection*), the technology text, which must
   be "CLIENTSERVER" (the only one this library serves), the company and the branch. They read the
   record on the caller's thread and post it synchronously, in the form, to the endpoint, with the
   settings and the log of the general-functions module's data-lake senders (core/net/uDataLakeEnvio.h):
   the data-lake settings of the company and branch, "company", "razao", "ibge", "versao", "CNPJ",
   "referenceDate" and "dateTime" of the moment, and "bodyJson" an array of the one record. An error
   status of the service is logged, not an error of the entry; a failure to reach it is.

   EnviaDLVeiculo: "operacao" "vehicles"; the record of VEI_VEICULO of the company and vehicle:
     "databaseId" (the vehicle), "chassis", "plate" (OFI_FICHA_SEGUIMENTO of the chassis, when there
     is one), "model" (VEI_MODELO's description), "condition" ("new" for NOVO_USADO "N", else
     "used"), "modelYear" and "manufactureYear" (of the chassis's record, when there is one),
     "channel" "offline", "division" "concessionárias", "domain", "storeCnpj".
   EnviaDLMaoDeObra: "operacao" "labor-services"; the record of OFI_SERVICO of the company and
     service with its labour (OFI_MAODEOBRA): "databaseId" (the service), "laborCode", "description"
     (the labour's short description), "channel", "division", "domain", "storeCnpj".
   A vehicle or service that does not exist fails with "... não encontrado". */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

SB_EXPORT int32_t EnviaDLVeiculo(SBTexto* erro, void* conexao, SBTextoIn tecnologia, int32_t empresa,
                                 int32_t revenda, SBTextoIn veiculo);
SB_EXPORT int32_t EnviaDLMaoDeObra(SBTexto* erro, void* conexao, SBTextoIn tecnologia, int32_t empresa,
                                   int32_t revenda, int32_t servico);

#ifdef __cplusplus
}
#endif
