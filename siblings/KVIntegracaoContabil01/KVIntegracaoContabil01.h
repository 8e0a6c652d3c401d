#pragma once
/* Exports of the accounting sibling library libKVIntegracaoContabil01.so (plain C ABI, bound by name).

   Conventions: those of every sibling library (siblings/SiblingAbi.h): texts as SBTextoIn,
   Booleans as int32_t, the application context (TAplicacao*) and the connection (TSQLConnection*)
   as opaque pointers the library uses as they are, no exception across the boundary.

   - DLL_AtualizaTAplicacaoIntegracaoContabil01(context, connection, session) hands the session the
     context before an integration (session 0 outside a server session). The context gives the
     processing date of entries whose invoice has no entry date.
   - DLL_IntegraContabilidade(...) books one document on the connection it is given, inside the
     transaction the caller holds open there, and answers 1 only when the document was booked; 0
     otherwise, with the reason sent through the message callback as "mtError#$#<text>" (when a
     callback is given) and nothing written. The callback receives the caller's context pointer.

   Rules of ours for origin "N", an incoming invoice:
   - the invoice is the FAT_MOVIMENTO_CAPA row of the company, branch, OPERACAO and number given:
     "Nota fiscal [numero] da operação [operacao] não encontrada.";
   - it is booked at TOT_NOTA_FISCAL; at its net value (valLiquido) less VAL_ISS_RETIDO when
     abateuISSQN and less the PCC withholding (VAL_PIS_SUBST_TRIBUTARIA + VAL_COFINS_SUBST_TRIBUTA +
     VAL_CSLL) when abateuPCC; a value below zero is refused: "Valor contábil negativo na nota
     fiscal [numero].";
   - the value is shared among the CFOPs of the invoice's item lines (FAT_MOVIMENTO_ITEM) in
     proportion to their VAL_TOTAL_NOTA_ITEM, in cents, the rounding left to the largest share
     (lowest CFOP on a tie); an invoice without item lines is refused: "Nota fiscal [numero] sem
     itens para contabilizar.";
   - each CFOP takes the accounting code of FAT_CODIGO_CONTABIL for the invoice's TIPO_TRANSACAO
     and that CFOP (the lowest CODIGO_CONTABIL when several match), or is refused: "Código contábil
     não cadastrado para a transação [tipo] e CFOP [cfop].";
   - the entries go to CTB_LANCAMENTO_NF, a debit (NATUREZA "D", CONTA_DEBITO) and a credit
     (NATUREZA "C", CONTA_CREDITO) per CFOP, numbered from 1, dated DTA_ENTRADA_SAIDA (else the
     context's processing date), with the user; entries booked earlier for the same invoice are
     replaced, so a second integration does not double them.
   Any other origin is refused: "Origem de documento [origem] não contabilizada." */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The message channel of the caller: its context and a "kind#$#text" message; the answer is unused. */
typedef int32_t (*KVMensagem)(void* contexto, SBTextoIn mensagem);

SB_EXPORT void DLL_AtualizaTAplicacaoIntegracaoContabil01(void* aplicacao, void* conexao, int32_t sessionId);
SB_EXPORT int32_t DLL_IntegraContabilidade(SBTextoIn origem, void* conexao, int32_t usuario, int32_t empresa,
                                           int32_t revenda, int32_t operacao, KVMensagem mensagem,
                                           void* contexto, int32_t reservado, double numero, int32_t valLiquido,
                                           int32_t abateuISSQN, int32_t abateuPCC, int32_t sessionId);

#ifdef __cplusplus
}
#endif
