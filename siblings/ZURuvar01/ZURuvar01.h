#pragma once
/* Exports of the utility sibling library libZURuvar01.so (plain C ABI, bound by name).

   Texts cross as UTF-16:
   - a text argument is a ZUTextoIn (pointer and length in UTF-16 code units, not NUL-terminated);
   - a text result is written into the ZUTexto the caller passes first. The library allocates its
     buffer; the caller frees it with DLL_Libera (which also accepts an empty result).
   Dates are day numbers (days since 30 December 1899, time of day as the fraction).
   Booleans are int32_t (1 true, 0 false).

   Date literals by database kind (trimmed, case-insensitive):
     "ORACLE" (and any unknown kind): TO_DATE('dd/mm/yyyy','DD/MM/YYYY'),
                                      TO_DATE('dd/mm/yyyy hh24:mi:ss','DD/MM/YYYY HH24:MI:SS')
     "SQLSERVER": convert(datetime, 'yyyy-mm-ddThh:mi:ss', 126)
     "INTERBASE": CAST('yyyy-mm-dd' AS DATE), CAST('yyyy-mm-dd hh:mi:ss' AS TIMESTAMP)
     "DB2":       DATE('yyyy-mm-dd'), TIMESTAMP('yyyy-mm-dd hh:mi:ss')
   Year-month texts are "yyyymm" (text order is month order); DLL_AmPMesAno reads the first six
   digits of "yyyymm" or "yyyymmdd" and answers "mm/yyyy".

   Cipher (DLL_Cript / DLL_DeCript): AES-256-SIV, deterministic and authenticated, over the UTF-8
   of the text; the result is Base64 of tag and cipher text. An empty text stays empty. The 64-byte
   key lives in the file "quelta.key" of the folder given to DLL_DefineDiretorioChave (the server
   folder, beside "conexao.dat"). The first DLL_Cript of a new installation creates it there, owner-only
   (0600) and whole at once, so that programs starting together share one key; DLL_DeCript never
   creates it and fails naming the missing file. DLL_ArquivoChave gives the key file's path (empty
   while no folder is set), so that a program tells a new installation from one that lost its key.
   Both return 1 on success; on failure (no key folder, unreadable key, text that does not
   authenticate) they return 0 and write the reason into the result instead. */

#include "siblings/SiblingAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef SBTextoIn ZUTextoIn;
typedef SBTexto ZUTexto;

SB_EXPORT void DLL_DataPSql(ZUTexto* resultado, double data, ZUTextoIn bancoDados);
SB_EXPORT void DLL_DataHoraPSql(ZUTexto* resultado, double dataHora, ZUTextoIn bancoDados);
SB_EXPORT double DLL_SomaMes(double data, int32_t meses);
SB_EXPORT double DLL_SomaAno(double data, int32_t anos);
SB_EXPORT int32_t DLL_DifMes(double dataInicial, double dataFinal);
SB_EXPORT void DLL_SomaMesAnoMes(ZUTexto* resultado, ZUTextoIn anoMes, int32_t meses);
SB_EXPORT int32_t DLL_DmaPAmd(ZUTextoIn data);
SB_EXPORT void DLL_AmPMesAno(ZUTexto* resultado, ZUTextoIn anoMes);
SB_EXPORT int32_t DLL_Ano(double data);
SB_EXPORT int32_t DLL_Mes(double data);
SB_EXPORT void DLL_StrAno4(ZUTexto* resultado, double data);
SB_EXPORT int32_t DLL_Juliano(double data);
SB_EXPORT double DLL_PrimeiroDiaTdt(double data);
SB_EXPORT double DLL_UltimoDiaTdt(double data);
SB_EXPORT int32_t DLL_IsDate(ZUTextoIn texto);
SB_EXPORT int32_t DLL_IsNumber(ZUTextoIn texto);
SB_EXPORT int32_t DLL_NumStr(ZUTextoIn texto, char16_t caractere);
SB_EXPORT void DLL_RetiraStrings(ZUTexto* resultado, ZUTextoIn caracteres, ZUTextoIn texto);
SB_EXPORT void DLL_DefineDiretorioChave(ZUTextoIn diretorio);
SB_EXPORT void DLL_ArquivoChave(ZUTexto* resultado);
SB_EXPORT int32_t DLL_Cript(ZUTexto* resultado, ZUTextoIn texto);
SB_EXPORT int32_t DLL_DeCript(ZUTexto* resultado, ZUTextoIn texto);

#ifdef __cplusplus
}
#endif
