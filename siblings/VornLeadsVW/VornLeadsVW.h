#pragma once
/* Exports of the VW lead sibling library libVornLeadsVW.so (plain C ABI, bound by name).

   Conventions: those of every sibling library (siblings/SiblingAbi.h); every entry takes the
   session identifier last; no exception crosses the boundary.

   Life cycle, one state per session identifier:
   - DLL_Inicializa_VornLeadsVW(connection, database version, session): 1 when started; 0, and
     nothing started, without a connection or when the version is not VL_VERSAO_BD (trimmed).
   - DLL_AtualizaTAplicacao_VornLeadsVW(context, connection, session) before each update; ignored
     for a session that was not started.
   - DLL_Finaliza_VornLeadsVW(session) forgets the session.

   Updates (DLL_AtualizaLead_VornLeadsVW): the text is a JSON object with the members Empresa,
   Revenda, Contato, UsuarioAtualizacao, CodigoAtualizacao, DataReagendamento, Reenvio,
   SequenciaReenvio, DataAtualizacaoReenvio and IdLead. An accepted update is queued for the
   automaker as one row of CAC_LEAD_ATUALIZACAO_VW (SEQUENCIA the lead's highest + 1, DTA_REGISTRO
   the context's clock, SITUACAO "P" = waiting to be sent) on the session's connection, inside the
   caller's open transaction, and the reply is {"Codigo":0,"Descricao":"","Sequencia":n}. A refused
   update writes nothing and replies {"Codigo":1,"Descricao":reason}: a text that is no JSON object
   or lacks a member, an update code below 1, code 9 without a rescheduling date, or a session
   not started. A failure of the database is an error: the reply is empty and erro holds the
   text (the export answers 0). */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VL_VERSAO_BD "5.17"

SB_EXPORT int32_t DLL_Inicializa_VornLeadsVW(void* conexao, SBTextoIn versaoBD, int32_t sessionId);
SB_EXPORT void DLL_AtualizaTAplicacao_VornLeadsVW(void* aplicacao, void* conexao, int32_t sessionId);
SB_EXPORT int32_t DLL_AtualizaLead_VornLeadsVW(SBTexto* resposta, SBTexto* erro, SBTextoIn atualizacao,
                                               int32_t sessionId);
SB_EXPORT void DLL_Finaliza_VornLeadsVW(int32_t sessionId);

#ifdef __cplusplus
}
#endif
