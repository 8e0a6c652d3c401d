// The exported C functions: thin conversions between the C ABI and the session unit.
// No exception crosses the boundary.

#include "siblings/VIVarevovEdivad01/VIVarevovEdivad01.h"

#include <exception>

#include "siblings/SiblingExports.h"
#include "siblings/VIVarevovEdivad01/uSessaoFuncoesGerais.h"

using SB::In;

extern "C" {

void DLL_Libera(VVTexto* texto) {
    SB::Libera(texto);
}

int32_t DLL_InicializaFuncoesGerais01(VVTextoIn versaoBD, intptr_t sessao) {
    return SB::Safe(0, [&] { return VV::Inicializa(In(versaoBD), sessao) ? 1 : 0; });
}

void DLL_VersaoFuncoesGerais01(VVTexto* versao) {
    SB::Out(versao, VV::VersaoBiblioteca);
}

void DLL_AtualizaTAplicacaoFuncoesGerais01(void* aplicacao, void* conexao, intptr_t sessao) {
    try {
        VV::AtualizaContexto(static_cast<TAplicacao*>(aplicacao), static_cast<TSQLConnection*>(conexao),
                             sessao);
    } catch (const std::exception&) {
        // Nothing to hand back: the next call reports the missing session.
    }
}

int32_t DLL_VerificaVersao(VVTexto* erro, VVTextoIn programa, VVTextoIn build, intptr_t sessao) {
    return SB::GuardedError(erro, [&] { VV::VerificaVersao(In(programa), In(build), sessao); });
}

void DLL_FinalizaFuncoesGerais01(intptr_t sessao) {
    try {
        VV::Finaliza(sessao);
    } catch (const std::exception&) {
        // Finalising never fails the caller.
    }
}

}  // extern "C"
