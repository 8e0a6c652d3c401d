#pragma once
/* Exports of the parts sibling library libKVPecas01.so (plain C ABI, bound by name): stock moves
   between the columns of a part and the month-end closing entry.

   Conventions as in libRAVuvev01.so: UTF-16 texts as KVTextoIn (pointer and length), results
   allocated by the library and freed with DLL_Libera, Booleans as int32_t, dates as day numbers,
   the context (TAplicacao*) and the connection (TSQLConnection*) as opaque pointers, and no
   exception across the boundary (working exports return 1, or 0 with the error text in `erro`).

   Life cycle: DLL_InicializaPecas01 with the database version (the library fits KV_VERSAO_BD,
   compared trimmed), DLL_AtualizaTAplicacaoPecas01 before every other call,
   DLL_FinalizaPecas01 at the end. Exports without a session id use session 0.

   Stock moves (DLL_MovimentaItemCon): the quantity of column Campo ("DISPONIVEL", "ORCADA") of
   channel Opcao ("BALCAO", "OFICINA") of the item lives in PEC_SALDO_CANAL (none: 0). Quantidade
   0 only reads it. Any other quantity is added in one conditional update that refuses a result
   below zero, so concurrent moves never overdraw; the result is the quantity after the move, or
   -1 when the move is refused (negative result, unknown column or channel). With UsaTransacao the
   move runs in a transaction of its own when none is open on the connection; without it, the
   statements run inside whatever the caller holds. Database errors fail the export.

   Closing entry (DLL_LancaEncerramentoItem): the item's QTD_CONTABIL and VAL_ESTOQUE of
   PEC_ITEM_REVENDA become its PEC_ENCERRAMENTO_ITEM row of the month (ANO_MES "yyyymm") of the
   date given, replacing one written before; ENCERRADO "S" when Encerramento, else "N". The
   answer is 0 (nothing written) when the branch has no row of the item. */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KV_VERSAO_BD "5.17"
#define KV_VERSAO_LIBRARY "5.17.1"

typedef SBTextoIn KVTextoIn;
typedef SBTexto KVTexto;

SB_EXPORT int32_t DLL_InicializaPecas01(KVTextoIn versaoBD, int32_t sessionId);
SB_EXPORT void DLL_VersaoPecas01(KVTexto* versao);
SB_EXPORT void DLL_AtualizaTAplicacaoPecas01(void* aplicacao, void* conexao, int32_t sessionId);
SB_EXPORT void DLL_FinalizaPecas01(int32_t sessionId);

SB_EXPORT int32_t DLL_MovimentaItemCon(double* quantidadeFinal, KVTexto* erro, void* conexao, int32_t empresa,
                                       int32_t revenda, int32_t codigoInterno, KVTextoIn campo,
                                       KVTextoIn opcao, double quantidade, int32_t usaTransacao,
                                       int32_t reservado);
SB_EXPORT int32_t DLL_LancaEncerramentoItem(int32_t* lancado, KVTexto* erro, int32_t empresa, int32_t revenda,
                                            int32_t codigoInterno, double dataInicialMovimento,
                                            int32_t reservado, int32_t encerramento);

#ifdef __cplusplus
}
#endif
