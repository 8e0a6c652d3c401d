// The exported C functions: thin conversions between the C ABI and the session unit.
// No exception crosses the boundary.

#include "siblings/VIVarevovEdivad01/VIVarevovEdivad01.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/text/Exceptions.h"
#include "siblings/VIVarevovEdivad01/uSessaoFuncoesGerais.h"

namespace {

QString In(VVTextoIn texto) {
    if (texto.Dados == nullptr || texto.Tamanho <= 0) {
        return QString();
    }
    return QString(reinterpret_cast<const QChar*>(texto.Dados), texto.Tamanho);
}

void Out(VVTexto* resultado, const QString& texto) {
    if (resultado == nullptr) {
        return;
    }
    resultado->Tamanho = int32_t(texto.size());
    resultado->Dados = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * (texto.size() + 1)));
    if (resultado->Dados == nullptr) {
        resultado->Tamanho = 0;
        return;
    }
    std::memcpy(resultado->Dados, texto.utf16(), sizeof(char16_t) * (texto.size() + 1));
}

QString Motivo(const std::exception& e) {
    if (const auto* propria = dynamic_cast<const Exception*>(&e)) {
        return propria->Message();
    }
    return QString::fromUtf8(e.what());
}

}  // namespace

extern "C" {

void DLL_Libera(VVTexto* texto) {
    if (texto != nullptr) {
        std::free(texto->Dados);
        texto->Dados = nullptr;
        texto->Tamanho = 0;
    }
}

int32_t DLL_InicializaFuncoesGerais01(VVTextoIn versaoBD, intptr_t sessao) {
    try {
        return VV::Inicializa(In(versaoBD), sessao) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void DLL_VersaoFuncoesGerais01(VVTexto* versao) {
    Out(versao, VV::VersaoBiblioteca);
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
    try {
        VV::VerificaVersao(In(programa), In(build), sessao);
        return 1;
    } catch (const std::exception& e) {
        Out(erro, Motivo(e));
        return 0;
    }
}

void DLL_FinalizaFuncoesGerais01(intptr_t sessao) {
    try {
        VV::Finaliza(sessao);
    } catch (const std::exception&) {
        // Finalising never fails the caller.
    }
}

}  // extern "C"
