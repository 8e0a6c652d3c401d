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
   - DLL_FinalizaPecas02 closes the session and forgets its context; an unknown session is ignored.

   Working exports answer 1, or 0 with the error text in `erro` (freed with DLL_Libera); they run on
   the connection the session was last handed, inside whatever transaction the caller holds. A
   session never opened, or without a connection, fails the export.

   Stock recount of an item over a period (the rule both adjustments share). The opening is the
   item's PEC_ESTOQUEINICIAL row of the month of the period's start, or else of the latest month
   before it; from the first day of that opening month to the period's end every posted invoice line
   of the item counts (header STATUS "F", DTA_ENTRADA_SAIDA in the range), except lines of
   transaction subtypes "P" and "Z", of fiscal operations marked SIMPLES_REMESSA_FCA "S", entry
   returns ("E"/"D") of an original of subtype "S", exits of subtype "S" and the transactions left
   out. Entries add QUANTIDADE and VAL_CUSTO_MEDIO, exits subtract them. Then: a negative quantity
   or value becomes 0; a quantity below 0.01 leaves 0 and value 0; a value below 0.01 with stock
   becomes 0.01 per unit. QTD_CONTABIL and VAL_ESTOQUE of PEC_ITEM_REVENDA take the result. An item
   without any opening row keeps its book stock: there is nothing to recount it from.
   The reservations are recounted from the documents that hold them: QTD_ORCADA from the workshop
   requests (OFI_PECA_SOLICITADA in situation 2 or 4, not of a recall), QTD_ALOCADA from the
   reserved workshop order lines (OFI_PECA_OS "R", launch 1 or 2, not of a recall; never below 0),
   QTD_NEGOCIACAO and QTD_NEGOCIACAO_BOUTIQUE from the committed counter lines.

   - DLL_AcertaEstoque recounts one item for the month of the reference date (day number): book
     stock and reservations. With estoqueTerceiros the opening's QTD_PERTENCE_TERCEIROS is moved by
     the lines of subtypes "P" and "R" as well and written back.
   - DLL_AcertaEstoqueCompleto recounts the item given, or every item of the branch with
     todoEstoque, over the period: balances only with atualizaSaldos, reservations only with
     comprometido; with atualizaDemandas DEMANDA_MES and OCORRENCIA_VENDAS become the posted sales
     (exits with ATUALIZA_DEMANDA "S") of the end date's month. transacoesDesconsiderar is a
     blank-separated list of transaction types left out. The log (one line per item changed, and
     with mostraNegativo one per item whose recount came out negative before the floor) goes to
     `log`; progress goes to `progresso` as "lblInfo.Caption#$#..." and "pgbClassifica#$#<percent>",
     and a zero answer stops the loop (the result is then 0). combinadoComPisCofins, vendaFutura,
     entregaFutura and armazem change nothing in this version: the figures they name are kept by
     the posting and the month-end closing. */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VR_VERSAO_BD "5.17"

typedef SBTextoIn VRTextoIn;
typedef SBTexto VRTexto;
/* The progress callback: the caller's context and a message; nonzero goes on. */
typedef int32_t (*VRProgresso)(void* contexto, VRTextoIn mensagem);

SB_EXPORT int32_t DLL_InicializaPecas02(VRTextoIn versaoBD, int32_t sessionId);
SB_EXPORT void DLL_AtualizaTAplicacaoPecas02(void* aplicacao, void* conexao, int32_t sessionId);
SB_EXPORT void DLL_FinalizaPecas02(int32_t sessionId);
SB_EXPORT int32_t DLL_AcertaEstoque(VRTexto* erro, int32_t sessionId, int32_t empresa, int32_t revenda,
                                    int32_t item, double dataReferencia, int32_t estoqueTerceiros,
                                    int32_t reservado);
SB_EXPORT int32_t DLL_AcertaEstoqueCompleto(int32_t* resultado, VRTexto* erro, int32_t sessionId, int32_t empresa,
                                            int32_t revenda, double dataInicial, double dataFinal,
                                            int32_t mostraNegativo, int32_t comprometido, int32_t atualizaSaldos,
                                            int32_t atualizaDemandas, VRTextoIn transacoesDesconsiderar,
                                            int32_t combinadoComPisCofins, int32_t vendaFutura,
                                            int32_t entregaFutura, int32_t armazem, VRProgresso progresso,
                                            void* contexto, int32_t item, int32_t todoEstoque, VRTexto* log,
                                            int32_t reservado);

#ifdef __cplusplus
}
#endif
