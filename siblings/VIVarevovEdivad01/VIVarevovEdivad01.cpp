// The exported C functions: thin conversions between the C ABI and the session unit.
// No exception crosses the boundary.

#include "siblings/VIVarevovEdivad01/VIVarevovEdivad01.h"

#include <exception>

#include "core/context/uAplicacao.h"
#include "siblings/SiblingExports.h"
#include "siblings/VIVarevovEdivad01/uAvaliacaoFuncoesGerais.h"
#include "siblings/VIVarevovEdivad01/uDataLakeFuncoesGerais.h"
#include "siblings/VIVarevovEdivad01/uSMSFuncoesGerais.h"
#include "siblings/VIVarevovEdivad01/uSessaoFuncoesGerais.h"

using SB::In;

namespace {

// Wraps the C callback and its context pointer for the SMS unit. Without a callback the result is
// an empty TAviso, not a wrapper around a null pointer. The context is captured as given, so it
// must stay valid while messages can still be sent, and the callback's answer is ignored.
VV::TAviso Aviso(VVMensagem mensagem, void* contexto) {
    if (mensagem == nullptr) {
        return {};
    }
    return [mensagem, contexto](const QString& texto) { mensagem(contexto, SB::Para(texto)); };
}

// The context's company and branch; a session without a context has none.
TAplicacao& AplicacaoDa(const VV::TContexto& contexto) {
    // A session can exist before its context is handed over. The exception is raised inside the
    // guarded lambdas below, where it becomes the error text.
    if (contexto.Aplicacao == nullptr) {
        throw Exception(
            QStringLiteral("Contexto da aplicação não informado à biblioteca de funções gerais."));
    }
    return *contexto.Aplicacao;
}

}  // namespace

extern "C" {

void DLL_Libera(VVTexto* texto) {
    SB::Libera(texto);
}

int32_t DLL_InicializaFuncoesGerais01(VVTextoIn versaoBD, intptr_t sessao) {
    // The 0 handed to Safe is the answer on an exception, so the caller sees a failure and a
    // refused version alike.
    return SB::Safe(0, [&] { return VV::Inicializa(In(versaoBD), sessao) ? 1 : 0; });
}

void DLL_VersaoFuncoesGerais01(VVTexto* versao) {
    SB::Out(versao, VV::VersaoBiblioteca);
}

void DLL_AtualizaTAplicacaoFuncoesGerais01(void* aplicacao, void* conexao, intptr_t sessao) {
    try {
        // These casts check nothing: the caller must pass exactly a TAplicacao* and a
        // TSQLConnection*, or later calls would work on the wrong type.
        VV::AtualizaContexto(static_cast<TAplicacao*>(aplicacao), static_cast<TSQLConnection*>(conexao),
                             sessao);
    } catch (const std::exception&) {
        // Nothing to hand back: the next call reports the missing session.
    }
}

int32_t DLL_VerificaVersao(VVTexto* erro, VVTextoIn programa, VVTextoIn build, intptr_t sessao) {
    // The lambda returns nothing, so a refused build has to arrive as an exception, which
    // GuardedError turns into 0 and the reason.
    return SB::GuardedError(erro, [&] { VV::VerificaVersao(In(programa), In(build), sessao); });
}

void DLL_FinalizaFuncoesGerais01(intptr_t sessao) {
    try {
        VV::Finaliza(sessao);
    } catch (const std::exception&) {
        // Finalising never fails the caller.
    }
}

int32_t DLL_EnviaSMS(VVTexto* resultado, int32_t empresa, int32_t revenda, int64_t contato,
                     VVTextoIn provedor, VVMensagem mensagem, void* contextoMensagem, intptr_t sessao) {
    return SB::GuardedResult(resultado, [&] {
        // The 0 stands in the follow-up's place and selects the contact's own message.
        return VV::EnviaSMS(*VV::Contexto(sessao).Conexao, empresa, revenda, contato, 0, In(provedor),
                            Aviso(mensagem, contextoMensagem));
    });
}

int32_t DLL_EnviaSMSProvidencia(VVTexto* resultado, int32_t empresa, int32_t revenda, int64_t contato,
                                int32_t providencia, VVTextoIn provedor, VVMensagem mensagem,
                                void* contextoMensagem, intptr_t sessao) {
    return SB::GuardedResult(resultado, [&] {
        // A follow-up of 0 would make EnviaSMS take the contact's own message instead, so anything
        // below 1 is refused first.
        if (providencia <= 0) {
            throw Exception(QStringLiteral("Providência inválida: %1").arg(providencia));
        }
        return VV::EnviaSMS(*VV::Contexto(sessao).Conexao, empresa, revenda, contato, providencia,
                            In(provedor), Aviso(mensagem, contextoMensagem));
    });
}

int32_t DLL_BuscaFrequenciaSMS(int32_t* frequencia, VVTexto* erro, int32_t empresa, int32_t revenda,
                               intptr_t sessao) {
    *frequencia = 0;
    // On failure frequencia keeps the 0 set above, so the caller must check the return value
    // before using it as an interval.
    return SB::GuardedError(
        erro, [&] { *frequencia = VV::BuscaFrequenciaSMS(*VV::Contexto(sessao).Conexao, empresa, revenda); });
}

int32_t DLL_BuscaClienteDataLake(VVTexto* resultado, VVTextoIn cpf, VVTextoIn usuario, VVTextoIn cnpjEmpresa,
                                 VVTextoIn enderecoWeb, intptr_t sessao) {
    return SB::GuardedResult(resultado, [&] {
        // The context is fetched once, so the connection and the company come from the same
        // hand-over.
        const VV::TContexto contexto = VV::Contexto(sessao);
        return VV::BuscaClienteDataLake(*contexto.Conexao, AplicacaoDa(contexto).Empresa, In(cpf), In(usuario),
                                        In(cnpjEmpresa), In(enderecoWeb));
    });
}

int32_t DLL_AtualizaBrisko(VVTexto* erro, int32_t avaliacao, int32_t idBrisko, VVTextoIn json,
                           intptr_t sessao) {
    return SB::GuardedError(erro, [&] {
        const VV::TContexto contexto = VV::Contexto(sessao);
        // The evaluation is stored under this company and branch, so the context handed over last
        // must be that of the evaluation's own branch.
        const TAplicacao& aplicacao = AplicacaoDa(contexto);
        VV::AtualizaBrisko(*contexto.Conexao, aplicacao.Empresa, aplicacao.Revenda, avaliacao, idBrisko,
                           In(json));
    });
}

}  // extern "C"
