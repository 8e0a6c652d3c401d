// A general library that refuses every database version: put in the program's folder in place of
// the real one, it shows how the start-up ends when a sibling library does not accept the database.

#include "siblings/SiblingExports.h"

extern "C" {

SB_EXPORT void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

SB_EXPORT int32_t DLL_InicializaGeral01(SBTextoIn, int32_t) {
    return 0;
}

SB_EXPORT void DLL_VersaoGeral01(SBTexto* versao) {
    SB::Out(versao, QStringLiteral("0.0.1"));
}

SB_EXPORT void DLL_FinalizaGeral01(int32_t) {}

}  // extern "C"
