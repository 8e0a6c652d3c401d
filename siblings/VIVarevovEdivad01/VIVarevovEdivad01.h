#pragma once
/* Exports of the general-functions sibling library libVIVarevovEdivad01.so (plain C ABI, bound by
   name): the session and version checks, the SMS of contacts and follow-ups, the data-lake customer
   lookup and the hand-over of vehicle evaluations.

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
   order as numbers, a missing run counting as 0. An empty build is refused when a minimum exists.

   The working entries below work on the session's connection and, where a company or branch is not
   an argument, on the context's. A working entry answers 1, or 0 with the reason in its text.

   SMS (DLL_EnviaSMS for a contact's own message in CAC_CONTATO, DLL_EnviaSMSProvidencia for a
   follow-up's in CAC_PROVIDENCIA): a message is pending while STATUS_SMS is null and it has a
   country code, area code and number above 0; one that is not pending is left alone and answers an
   empty text. A pending one is posted as JSON {"destino": country + area + number, "mensagem": its
   DES_CONTATO / DES_PROVIDENCIA, "referencia": "company.branch.contact.follow-up" (follow-up 0 for
   a contact)} to the URL_ENVIO of CAC_PROVEDOR_SMS of the branch and provider (name compared in
   upper case; a provider without an address fails). The answer, and the text it gives:
   - 2xx: STATUS_SMS "E" and DTA_ENVIO_SMS the database clock; "SMS enviado.";
   - 4xx, the provider refuses the message: STATUS_SMS "R", sent again never;
     "SMS recusado pelo provedor: <status line>";
   - no answer or another status: the message stays pending for the next round;
     "SMS não enviado: <reason>".
   Both failures also go to the message callback (when given) as "mtWarning#$#" + that text.
   A contact or follow-up that does not exist fails.

   DLL_BuscaFrequenciaSMS: the minutes between two sending rounds of the branch,
   SMS_FREQUENCIA_ENVIO of CAC_PARAMETRO; 5 without a row or a value of at least 1.

   DLL_BuscaClienteDataLake: GET <address>/customers?cpf=<digits>&cnpj=<digits>&usuario=<user>, the
   address being the web address given or else URL_API_DATALAKE of GER_EMPRESA of the context's
   company (neither: fails). A JSON object answered is the result as sent; 404, an empty answer or
   a CPF without digits give an empty text; another error status, or an answer that is not a JSON
   object, fails.

   DLL_AtualizaBrisko: keeps the latest hand-over of an evaluation (above 0) in VEI_AVALIACAO_BRISKO
   of the context's company and branch: the evaluation service's id, the JSON text as given (it must
   parse as JSON) and the database clock. */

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

/* A server-to-client message "kind#$#text"; answers 1 (yes) or 0. */
typedef int32_t (*VVMensagem)(void* contexto, VVTextoIn mensagem);

// The outcome text in resultado.
SB_EXPORT int32_t DLL_EnviaSMS(VVTexto* resultado, int32_t empresa, int32_t revenda, int64_t contato,
                               VVTextoIn provedor, VVMensagem mensagem, void* contextoMensagem,
                               intptr_t sessao);
SB_EXPORT int32_t DLL_EnviaSMSProvidencia(VVTexto* resultado, int32_t empresa, int32_t revenda,
                                          int64_t contato, int32_t providencia, VVTextoIn provedor,
                                          VVMensagem mensagem, void* contextoMensagem, intptr_t sessao);
SB_EXPORT int32_t DLL_BuscaFrequenciaSMS(int32_t* frequencia, VVTexto* erro, int32_t empresa, int32_t revenda,
                                         intptr_t sessao);
// The record as JSON text in resultado.
SB_EXPORT int32_t DLL_BuscaClienteDataLake(VVTexto* resultado, VVTextoIn cpf, VVTextoIn usuario,
                                           VVTextoIn cnpjEmpresa, VVTextoIn enderecoWeb, intptr_t sessao);
SB_EXPORT int32_t DLL_AtualizaBrisko(VVTexto* erro, int32_t avaliacao, int32_t idBrisko, VVTextoIn json,
                                     intptr_t sessao);

#ifdef __cplusplus
}
#endif
