#pragma once
/* Exports of the CRM sibling library libKVCRM01.so (plain C ABI, bound by name).

   Conventions: those of every sibling library (siblings/SiblingAbi.h): texts as SBTextoIn /
   SBTexto freed with DLL_Libera, Booleans as int32_t, the connection (TSQLConnection*) and the
   application context (TAplicacao*) as opaque pointers the library uses as they are, no
   exception across the boundary. Every entry takes the session identifier last.

   Life cycle, one state per session identifier:
   - DLL_InicializaCRM01(connection, database version, session) starts the session and answers 1;
     it answers 0, and starts nothing, without a connection or when the database version is not
     the one the library fits (KV_CRM_VERSAO_BD, compared trimmed). Starting a started session
     again only takes the new connection.
   - DLL_AtualizaTAplicacaoCRM01(context, connection, session) hands the session the context (the
     current company, branch, user and dates) and the connection before every other entry; it is
     ignored for a session that was not started.
   - DLL_FinalizaCRM01(session) forgets the session; an unknown session is ignored. */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KV_CRM_VERSAO_BD "5.17"

SB_EXPORT int32_t DLL_InicializaCRM01(void* conexao, SBTextoIn versaoBD, int32_t sessionId);
SB_EXPORT void DLL_AtualizaTAplicacaoCRM01(void* aplicacao, void* conexao, int32_t sessionId);
SB_EXPORT void DLL_FinalizaCRM01(int32_t sessionId);
/* 1 while the session is started and holds a connection (for the host's checks). */
SB_EXPORT int32_t DLL_SessaoAtivaCRM01(int32_t sessionId);

#ifdef __cplusplus
}
#endif
