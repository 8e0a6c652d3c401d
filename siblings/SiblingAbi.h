#pragma once
/* The text types every sibling library of the suite shares across its plain C ABI.

   - a text argument is an SBTextoIn: UTF-16 pointer and length in code units, not NUL-terminated,
     owned by the caller for the duration of the call;
   - a text result is an SBTexto the caller passes (zeroed); the library allocates its buffer and
     the caller frees it with the same library's DLL_Libera, which also accepts an empty result.

   Each library's header names these types after itself (ZUTexto, RVTexto, ...); the layout is
   this one for all of them. */

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SBTextoIn {
    const char16_t* Dados;
    int32_t Tamanho;
} SBTextoIn;

typedef struct SBTexto {
    char16_t* Dados;
    int32_t Tamanho;
} SBTexto;

#define SB_EXPORT __attribute__((visibility("default")))

/* Frees a text result of this library and leaves it empty. */
SB_EXPORT void DLL_Libera(SBTexto* texto);

#ifdef __cplusplus
}
#endif
