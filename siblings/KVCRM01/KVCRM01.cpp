// The exported C functions of the CRM library and the sessions they keep.

#include "siblings/KVCRM01/KVCRM01.h"

#include <QHash>
#include <QString>

#include "siblings/SiblingExports.h"

namespace {

struct TSessaoCRM {
    void* Conexao = nullptr;
    void* Aplicacao = nullptr;
};

QHash<int32_t, TSessaoCRM>& Sessoes() {
    static QHash<int32_t, TSessaoCRM> sessoes;
    return sessoes;
}

}  // namespace

extern "C" {

void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

int32_t DLL_InicializaCRM01(void* conexao, SBTextoIn versaoBD, int32_t sessionId) {
    if (conexao == nullptr || SB::In(versaoBD).trimmed() != QLatin1String(KV_CRM_VERSAO_BD)) {
        return 0;
    }
    Sessoes()[sessionId].Conexao = conexao;
    return 1;
}

void DLL_AtualizaTAplicacaoCRM01(void* aplicacao, void* conexao, int32_t sessionId) {
    const auto sessao = Sessoes().find(sessionId);
    if (sessao == Sessoes().end()) {
        return;
    }
    sessao->Aplicacao = aplicacao;
    if (conexao != nullptr) {
        sessao->Conexao = conexao;
    }
}

void DLL_FinalizaCRM01(int32_t sessionId) {
    Sessoes().remove(sessionId);
}

int32_t DLL_SessaoAtivaCRM01(int32_t sessionId) {
    const auto sessao = Sessoes().constFind(sessionId);
    return sessao != Sessoes().cend() && sessao->Conexao != nullptr ? 1 : 0;
}

}  // extern "C"
