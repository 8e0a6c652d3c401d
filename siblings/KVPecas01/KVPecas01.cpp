// The exported C functions: conversions between the C ABI and the library's units.
// No exception crosses the boundary.

#include "siblings/KVPecas01/KVPecas01.h"

#include "platform/sql/SQLConnection.h"
#include "siblings/KVPecas01/uEstoqueKV.h"
#include "siblings/SiblingExports.h"

using SB::GuardedError;
using SB::In;

extern "C" {

void DLL_Libera(KVTexto* texto) {
    SB::Libera(texto);
}

// Answers 0 when the version does not fit; that call then leaves the session unmarked, and
// ConexaoDaSessao throws for a session never marked.
int32_t DLL_InicializaPecas01(KVTextoIn versaoBD, int32_t sessionId) {
    return SB::Safe(0, [&] { return KV::Inicializa(In(versaoBD), sessionId) ? 1 : 0; });
}

void DLL_VersaoPecas01(KVTexto* versao) {
    SB::Out(versao, QStringLiteral(KV_VERSAO_LIBRARY));
}

// Only the connection is kept; KV::Atualiza ignores the application pointer.
void DLL_AtualizaTAplicacaoPecas01(void* aplicacao, void* conexao, int32_t sessionId) {
    KV::Atualiza(aplicacao, static_cast<TSQLConnection*>(conexao), sessionId);
}

void DLL_FinalizaPecas01(int32_t sessionId) {
    KV::Finaliza(sessionId);
}

// A refused move raises no exception: the caller recognises it by the -1 in quantidadeFinal, which
// is also preset so that an error leaves the same value there.
int32_t DLL_MovimentaItemCon(double* quantidadeFinal, KVTexto* erro, void* conexao, int32_t empresa,
                             int32_t revenda, int32_t codigoInterno, KVTextoIn campo, KVTextoIn opcao,
                             double quantidade, int32_t usaTransacao, int32_t) {
    *quantidadeFinal = -1;
    return GuardedError(erro, [&] {
        // Looked up even when the caller brings a connection, so session 0 must be initialised and
        // connected in either case.
        TSQLConnection& sessao = KV::ConexaoDaSessao(0);
        TSQLConnection& alvo = conexao != nullptr ? *static_cast<TSQLConnection*>(conexao) : sessao;
        *quantidadeFinal = KV::MovimentaItem(alvo, empresa, revenda, codigoInterno, In(campo), In(opcao),
                                             quantidade, usaTransacao != 0);
    });
}

// Takes no connection, so it works on the one of session 0. The preset 0 in lancado remains if an
// exception interrupts the work.
int32_t DLL_LancaEncerramentoItem(int32_t* lancado, KVTexto* erro, int32_t empresa, int32_t revenda,
                                  int32_t codigoInterno, double dataInicialMovimento, int32_t,
                                  int32_t encerramento) {
    *lancado = 0;
    return GuardedError(erro, [&] {
        *lancado = KV::LancaEncerramentoItem(KV::ConexaoDaSessao(0), empresa, revenda, codigoInterno,
                                             dataInicialMovimento, encerramento != 0)
                       ? 1
                       : 0;
    });
}

}  // extern "C"
