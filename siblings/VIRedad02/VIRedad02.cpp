// The session table of the stock-adjustment library (rules in VIRedad02.h).

#include "siblings/VIRedad02/VIRedad02.h"

#include <QMutex>
#include <QString>
#include <map>

#include "platform/text/TextUtils.h"
#include "siblings/SiblingExports.h"

namespace {

struct TSessao {
    void* Aplicacao = nullptr;
    void* Conexao = nullptr;
};

QMutex mutex;
std::map<int32_t, TSessao> sessoes;

}  // namespace

extern "C" {

void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

int32_t DLL_InicializaPecas02(VRTextoIn versaoBD, int32_t sessionId) {
    return SB::Safe(0, [&] {
        if (Trim(SB::In(versaoBD)) != QLatin1String(VR_VERSAO_BD)) {
            return 0;
        }
        QMutexLocker lock(&mutex);
        sessoes.try_emplace(sessionId);
        return 1;
    });
}

void DLL_AtualizaTAplicacaoPecas02(void* aplicacao, void* conexao, int32_t sessionId) {
    QMutexLocker lock(&mutex);
    const auto sessao = sessoes.find(sessionId);
    if (sessao != sessoes.end()) {
        sessao->second.Aplicacao = aplicacao;
        sessao->second.Conexao = conexao;
    }
}

void DLL_FinalizaPecas02(int32_t sessionId) {
    QMutexLocker lock(&mutex);
    sessoes.erase(sessionId);
}

}  // extern "C"
