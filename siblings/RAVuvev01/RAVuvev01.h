#pragma once
/* Exports of the general sibling library libRAVuvev01.so (plain C ABI, bound by name): counters,
   the database clock, internal mail, tax codes, CFOP, replacement cost, the taxes of an
   adjustment-invoice line and after-sales contacts.

   Conventions (the same as the utility library's):
   - a text argument is an RVTextoIn (UTF-16 pointer and length, not NUL-terminated);
   - a text result is written into an RVTexto the caller passes; the library allocates it and the
     caller frees it with DLL_Libera;
   - Booleans are int32_t (1 true, 0 false); dates are day numbers (days since 30 December 1899);
   - the application context (TAplicacao*) and the connection (TSQLConnection*) cross as opaque
     pointers: the library runs in the program's process and uses them as they are;
   - no exception crosses the boundary: a working export returns 1, or 0 with the error text in
     `erro` (which the caller then raises).

   Life cycle: DLL_InicializaGeral01 once per session with the database version, then
   DLL_AtualizaTAplicacaoGeral01 before every other call (context and connection of that call),
   DLL_FinalizaGeral01 at the end. A working export called for a session that was not started, or
   before it received a context and a connection, fails. Exports without a session id
   (DLL_CalculaCustoReposicao) use session 0, the one session of an in-process program.

   Invoices under import: DLL_NotaGeral01 (1, then 0) brackets the import of one invoice's items.
   In between, DLL_RetornaCFO and DLL_RetornaCodTributacao keep the register rows they read (tax
   codes, partners, CFOP and NCM references) for the rest of the invoice: nobody else writes them
   while its transaction holds the database. Each 1 starts with nothing kept; a failed read is not
   kept; a session not started keeps nothing.
   A batch run: DLL_LoteGeral01 (1, then 0) brackets a run of invoices on the session's connection.
   In between, the rows kept for one invoice serve the run's next invoices too, each checked once
   per invoice: a row whose query reads a table the run has written since it was read is read
   again.

   Database version: the library fits the database version RV_VERSAO_BD ("5.17"); any other
   VersaoBD (compared trimmed) makes DLL_InicializaGeral01 answer 0.

   Counters (GER_NUMERADOR, key EMPRESA, REVENDA, NUMERADOR = Campo, TABELA = Tabela;
   PROXIMO_NUMERO is the next value to hand out, up to 15 digits, so the number handed out is
   64-bit): one UPDATE adds the increment to
   PROXIMO_NUMERO and the value handed out is the one before it, read back by the same statement
   (UPDATE ... RETURNING). The update locks the row (the embedded engine: the database) until the transaction
   ends, so two programs never get one number twice. A missing counter is created holding
   1 + increment and hands out 1. DLL_BuscaProximoNumero works in a transaction of its own on the
   session's connection (or inside the one already open there); DLL_BuscaProximoNumeroTran works on
   the caller's connection, inside the caller's open transaction (in one of its own when none is
   open), so a rollback of the caller gives the number back. The increment must be at least 1.
   A failure of DLL_BuscaProximoNumero with a message callback is sent through the callback as
   "mtError#$#..." and the number is 0 (the export then returns 1); without a callback it fails.

   Database clock (DLL_DataHoraBD): the server's SYSDATE; FusoHorario adds the branch's hour
   difference (TAplicacao.QtdHorasDifServidor); DataBanco 0 keeps the time of day on the
   context's processing date.

   Internal mail (DLL_GravaMensagem): one GER_MENSAGEM row, DTA_MENSAGEM the database clock,
   SITUACAO "N" (unread). Two messages of the same sender to the same recipient within one second
   are told apart by moving the later one on by whole seconds.

   Tax rules (the company is the one of the call, else of the context):
   - DLL_RetornaCodTributacao: the tax code stands as given when GER_CODIGO_TRIBUTACAO registers
     it for the company, and its COD_BENEFICIO_FISCAL is the fiscal-benefit code; an unregistered
     code gives -1 and an empty benefit code.
   - DLL_PegaCodTributacaoPeca: CODIGO_TRIBUTACAO_E (EntradaSaida "E") or CODIGO_TRIBUTACAO_S (any
     other) of the item in PEC_ITEM_ESTOQUE, with its BASE_PIS and BASE_COFINS; no item gives -1 and
     bases 0.
   - DLL_RetornaCFO: the CODFISCAL_OPERACAO of the NCM reference (FAT_REF_NCM_COD_TRIB of the company
     and branch whose NCM range holds the NCM, for the transaction, the partner's delivery state, else
     UF, the partner's category and the tax code) when one is given; otherwise OPERACAO_FISCAL of the tax code (Tributacao) in GER_CODIGO_TRIBUTACAO; its
     first digit keeps the direction (1-3 incoming, 5-7 outgoing) and is set by the destination:
     UF "EX" foreign (3/7), UF equal to the branch's (TAplicacao.UFRevenda, or UFForaMunicipio
     when given) local (1/5), any other interstate (2/6). No code, or a code without an operation,
     gives -1.
   - DLL_CalculaCustoReposicao: PRECO_A_VISTA of the item less the PCT_DESCONTO of its discount
     group (PEC_GRUPO_DESCONTO; PCT_DESC_MONOFASICAS for a single-phase item, BASE_PIS and
     BASE_COFINS both 0), rounded to cents; no item gives 0.

   Taxes of an adjustment-invoice line (DLL_CalculaImpostoNFAjuste; the company and branch of the
   context). Every output starts at 0 and stays 0 for a value V not above 0. R() is cents, halves
   away from zero.
   - The tax code's GER_CODIGO_TRIBUTACAO row gives the base share B = BASE_ICM (null 100, kept
     within 0..100), OPERACAO_FISCAL, SUBSTITUICAO and BCRED_ISEN_OUT; an unregistered code fails.
     The rate A is ALIQUOTA_ICMS of the CFOP in FAT_CODFISCAL_OPERACAO (no row: 0).
   - OPERACAO_FISCAL 1 (taxed): base R(V * B / 100), rate A, ICMS R(base * A / 100); the part cut
     from the base, V - base, is "other" when BCRED_ISEN_OUT is "O", else exempt.
     OPERACAO_FISCAL 3: V is "other". Any other value: V is exempt.
   - Tax substitution (SUBSTITUICAO "S") on a taxed code:
     - stock that already bore the substitution (EstPecas_St): nothing is retained again; the own
       ICMS is shown only in the "ICMS outros" base, rate and value, the ICMS base, rate and value
       are 0 and that base joins "other";
     - otherwise the retained base is R(V * (1 + margin / 100)) (a margin below 0 counts as 0)
       and the retained ICMS R(R(retained base * A / 100) - ICMS), never below 0.
   - PIS and COFINS only when CalculaPisCofins is "S": base R(V * PercentPis / 100), value
     R(base * PctPis / 100); COFINS likewise with its own share and rate. EntradaSaida does not
     change the computation.

   After-sales contact (DLL_GravaContatoPosVenda): one CAC_CONTATO row for the survey, written with
   its number in one transaction on the session's connection (inside the one open there):
   - the number is the next of the counter CONTATO of CAC_CONTATO of the company and branch;
   - Tipo "V" (vehicle sale), "O" (workshop service) or "P" (parts sale) is the contact's ORIGEM
     and picks the parameters VEI_PARAMETRO, OFI_PARAMETRO or PEC_PARAMETRO of the branch, whose
     FORMA_CONTATO, TIPO_CONTATO, SUB_TIPO_CONTATO and ORIGEM_TRAFEGO the contact takes (null
     without a row); any other Tipo fails;
   - DTA_CONTATO the database clock with the branch's hour difference, SITUACAO "A", ATIVO_PASSIVO
     "A", FORMA_CADASTRO "A", the user opens it and is its addressee, DEPARTAMENTO the user's in
     FAT_VENDEDOR of the branch (null when he is no seller), CHASSI when given;
   - DES_CONTATO "Pós-venda de veículo novo" / "... usado" (TipoVeiculo "N" / "U"; "Pós-venda de
     veículo" otherwise), "Pós-venda de oficina" (with " - OS " and TipoServicoOS when given) or
     "Pós-venda de peças";
   - Contato > 0 names the contact the survey follows: its CONTATO_POSVENDA gets the new number, and
     a Contato that does not exist in the branch fails the whole call;
   - Banco is not needed: every value is bound. */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RV_VERSAO_BD "5.17"
#define RV_VERSAO_LIBRARY "5.17.1"

typedef SBTextoIn RVTextoIn;
typedef SBTexto RVTexto;

/* A server-to-client message "kind#$#text"; answers 1 (yes) or 0. */
typedef int32_t (*RVMensagem)(void* contexto, RVTextoIn mensagem);

SB_EXPORT int32_t DLL_InicializaGeral01(RVTextoIn versaoBD, int32_t sessionId);
SB_EXPORT void DLL_VersaoGeral01(RVTexto* versao);
SB_EXPORT void DLL_AtualizaTAplicacaoGeral01(void* aplicacao, void* conexao, int32_t sessionId);
SB_EXPORT void DLL_FinalizaGeral01(int32_t sessionId);
SB_EXPORT void DLL_NotaGeral01(int32_t emCurso, int32_t sessionId);
SB_EXPORT void DLL_LoteGeral01(int32_t emCurso, int32_t sessionId);

SB_EXPORT int32_t DLL_BuscaProximoNumero(int64_t* numero, RVTexto* erro, int32_t empresa, int32_t revenda,
                                         RVTextoIn tabela, RVTextoIn campo, RVMensagem mensagem,
                                         void* contextoMensagem, int32_t incremento, RVTextoIn bancoDados,
                                         int32_t versaoSQLServer, int32_t sessionId);
SB_EXPORT int32_t DLL_BuscaProximoNumeroTran(int64_t* numero, RVTexto* erro, void* conexao, int32_t empresa,
                                             int32_t revenda, RVTextoIn tabela, RVTextoIn campo,
                                             int32_t incremento, RVTextoIn bancoDados,
                                             int32_t versaoSQLServer, int32_t sessionId);
SB_EXPORT int32_t DLL_DataHoraBD(double* dataHora, RVTexto* erro, int32_t dataBanco, int32_t fusoHorario,
                                 int32_t sessionId);
SB_EXPORT int32_t DLL_GravaMensagem(RVTexto* erro, int32_t usuarioOrigem, int32_t usuarioDestino,
                                    RVTextoIn assunto, RVTextoIn mensagem, int32_t sessionId);
SB_EXPORT int32_t DLL_CalculaCustoReposicao(double* custo, RVTexto* erro, int32_t empresa, int32_t revenda,
                                            int32_t codigoInterno, int32_t reservado);
SB_EXPORT int32_t DLL_RetornaCFO(int32_t* cfo, RVTexto* erro, int32_t empresa, int32_t revenda, RVTextoIn uf,
                                 RVTextoIn tipoTransacao, int32_t cliente, int32_t tributacao,
                                 RVTextoIn tipoItem, RVTextoIn ufForaMunicipio, RVTextoIn ncm,
                                 int32_t indicadorPresenca, RVTextoIn endClienteEmissaoNF, int32_t sessionId);
SB_EXPORT int32_t DLL_RetornaCodTributacao(int32_t* codigo, RVTexto* erro, int32_t empresa, int32_t revenda,
                                           RVTextoIn tipoTransacao, int32_t codTributacao,
                                           RVTexto* codigoBeneficioFiscal, int32_t codCliente, RVTextoIn ncm,
                                           int32_t indicadorPresenca, int32_t sessionId);
SB_EXPORT int32_t DLL_CalculaImpostoNFAjuste(
    RVTexto* erro, int32_t codTributacao, int32_t codFiscalOperacao, double margemLucro, double valorItem,
    int32_t estPecasSt, RVTextoIn entradaSaida, RVTextoIn calculaPisCofins, double pctPis, double pctCofins,
    double percentPis, double percentCofins, double* baseICMS, double* aliqICMS, double* valorICMS,
    double* isento, double* outros, double* baseICMSRet, double* valorICMSRet, double* baseICMSOutros,
    double* aliqICMSOutros, double* valorICMSOutros, double* basePis, double* valorPis, double* baseCofins,
    double* valorCofins, int32_t sessionId);
SB_EXPORT int32_t DLL_GravaContatoPosVenda(RVTexto* erro, int32_t empresa, int32_t revenda, int32_t cliente,
                                           int64_t contato, int32_t usuario, RVTextoIn tipo, RVTextoIn banco,
                                           RVTextoIn tipoServicoOS, RVTextoIn tipoVeiculo, RVTextoIn chassi,
                                           int32_t sessionId);
SB_EXPORT int32_t DLL_PegaCodTributacaoPeca(int32_t* codigo, RVTexto* erro, int32_t itemEstoque,
                                            RVTextoIn entradaSaida, double* basePis, double* baseCofins,
                                            int32_t sessionId);

#ifdef __cplusplus
}
#endif
