#pragma once
/* Exports of the stock-adjustment sibling library libVIRedad02.so (plain C ABI, bound by name).

   Conventions as in the suite's other libraries (SiblingAbi.h): UTF-16 texts as VRTextoIn,
   Booleans as int32_t, the context (TAplicacao*) and the connection (TSQLConnection*) as opaque
   pointers, no exception across the boundary.

   Sessions. A session is named by the caller's session identity (0 outside a server session).
   - DLL_InicializaPecas02 opens the session when the database version fits the library
     (VR_VERSAO_BD, compared trimmed) and answers 1; another version opens nothing and answers 0.
     Opening an open session again keeps it and answers 1.
   - DLL_AtualizaTAplicacaoPecas02 hands the session the context and connection of the calls that
     follow; a session that was never opened ignores it.
   - DLL_FinalizaPecas02 closes the session and forgets its context; an unknown session is ignored. */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VR_VERSAO_BD "5.17"

typedef SBTextoIn VRTextoIn;

SB_EXPORT int32_t DLL_InicializaPecas02(VRTextoIn versaoBD, int32_t sessionId);
SB_EXPORT void DLL_AtualizaTAplicacaoPecas02(void* aplicacao, void* conexao, int32_t sessionId);
SB_EXPORT void DLL_FinalizaPecas02(int32_t sessionId);

#ifdef __cplusplus
}
#endif
