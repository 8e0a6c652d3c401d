// The exported C functions: conversions between the C ABI and the library's units.
// No exception crosses the boundary.

#include "siblings/KVPecas01/KVPecas01.h"

#include <cstdlib>
#include <cstring>

#include "platform/sql/SQLConnection.h"
#include "siblings/KVPecas01/uEstoqueKV.h"

namespace {

QString In(KVTextoIn texto) {
    if (texto.Dados == nullptr || texto.Tamanho <= 0) {
        return QString();
    }
    return QString(reinterpret_cast<const QChar*>(texto.Dados), texto.Tamanho);
}

void Out(KVTexto* resultado, const QString& texto) {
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

template <typename Body>
int32_t Guarded(KVTexto* erro, Body body) {
    try {
        body();
        return 1;
    } catch (const Exception& e) {
        Out(erro, e.Message());
    } catch (const std::exception& e) {
        Out(erro, QString::fromUtf8(e.what()));
    }
    return 0;
}

}  // namespace

extern "C" {

void DLL_Libera(KVTexto* texto) {
    if (texto != nullptr) {
        std::free(texto->Dados);
        texto->Dados = nullptr;
        texto->Tamanho = 0;
    }
}

int32_t DLL_InicializaPecas01(KVTextoIn versaoBD, int32_t sessionId) {
    try {
        return KV::Inicializa(In(versaoBD), sessionId) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void DLL_VersaoPecas01(KVTexto* versao) {
    Out(versao, QStringLiteral(KV_VERSAO_LIBRARY));
}

void DLL_AtualizaTAplicacaoPecas01(void* aplicacao, void* conexao, int32_t sessionId) {
    KV::Atualiza(aplicacao, static_cast<TSQLConnection*>(conexao), sessionId);
}

void DLL_FinalizaPecas01(int32_t sessionId) {
    KV::Finaliza(sessionId);
}

int32_t DLL_MovimentaItemCon(double* quantidadeFinal, KVTexto* erro, void* conexao, int32_t empresa,
                             int32_t revenda, int32_t codigoInterno, KVTextoIn campo, KVTextoIn opcao,
                             double quantidade, int32_t usaTransacao, int32_t) {
    *quantidadeFinal = -1;
    return Guarded(erro, [&] {
        TSQLConnection& sessao = KV::ConexaoDaSessao(0);
        TSQLConnection& alvo = conexao != nullptr ? *static_cast<TSQLConnection*>(conexao) : sessao;
        *quantidadeFinal = KV::MovimentaItem(alvo, empresa, revenda, codigoInterno, In(campo), In(opcao),
                                             quantidade, usaTransacao != 0);
    });
}

int32_t DLL_LancaEncerramentoItem(int32_t* lancado, KVTexto* erro, int32_t empresa, int32_t revenda,
                                  int32_t codigoInterno, double dataInicialMovimento, int32_t,
                                  int32_t encerramento) {
    *lancado = 0;
    return Guarded(erro, [&] {
        *lancado = KV::LancaEncerramentoItem(KV::ConexaoDaSessao(0), empresa, revenda, codigoInterno,
                                             dataInicialMovimento, encerramento != 0)
                       ? 1
                       : 0;
    });
}

}  // extern "C"
