#pragma once
/* Exports of the general-functions sibling library libVIVarevovEdivad01.so (plain C ABI, bound by
   name).

   Texts cross as UTF-16, as in the utility library:
   - a text argument is a VVTextoIn (pointer and length in UTF-16 code units, not NUL-terminated);
   - a text result is written into the VVTexto the caller passes first; the library allocates its
     buffer and the caller frees it with DLL_Libera (which also accepts an empty result).
   Booleans are int32_t (1 true, 0 false). No exception crosses the boundary.

   Life cycle: one session per server module, named by its session id (the last argument of every
   call). DLL_InicializaFuncoesGerais01 opens it when the database version is the one this library
   was built for; before every later call the caller hands over the application context (a
   TAplicacao*) and the database connection (a TSQLConnection*) with
   DLL_AtualizaTAplicacaoFuncoesGerais01; DLL_FinalizaFuncoesGerais01 closes it.

   Build check (DLL_VerificaVersao): the program's build is refused when GER_VERSAO_PROGRAMA holds a
   minimum build for the program (its name compared in upper case) and the build is older. Builds
   are compared as dotted numbers ("5.17.0.12", "2024.03.15"): the runs of digits are compared in
   order as numbers, a missing run counting as 0. An empty build is refused when a minimum exists. */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef SBTextoIn VVTextoIn;
typedef SBTexto VVTexto;

// 1 when the library serves this database version; the session is then open.
SB_EXPORT int32_t DLL_InicializaFuncoesGerais01(VVTextoIn versaoBD, intptr_t sessao);
// The library's version text.
SB_EXPORT void DLL_VersaoFuncoesGerais01(VVTexto* versao);
// Hands over the application context (TAplicacao*) and the connection (TSQLConnection*).
SB_EXPORT void DLL_AtualizaTAplicacaoFuncoesGerais01(void* aplicacao, void* conexao, intptr_t sessao);
// 1 when the build is accepted; 0 with the reason in erro otherwise.
SB_EXPORT int32_t DLL_VerificaVersao(VVTexto* erro, VVTextoIn programa, VVTextoIn build, intptr_t sessao);
SB_EXPORT void DLL_FinalizaFuncoesGerais01(intptr_t sessao);

#ifdef __cplusplus
}
#endif
