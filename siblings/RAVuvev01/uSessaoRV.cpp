/*
 * Keeps the sessions in a map by id, with one mutex around each access. Sessao raises until
 * Inicializa has marked the id as started and Atualiza has given it a context and connection. Lote
 * and Nota decide which reads the session carries, and Finaliza drops the entry.
 */
#include "siblings/RAVuvev01/uSessaoRV.h"

#include <QMutex>
#include <map>

#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "siblings/RAVuvev01/RAVuvev01.h"
#include "siblings/RAVuvev01/uConsultaRV.h"

namespace RV {
namespace {

QMutex mutex;
std::map<int, TSessao> sessoes;

}  // namespace

bool Inicializa(const QString& versaoBD, int sessionId) {
    if (Trim(versaoBD) != QLatin1String(RV_VERSAO_BD)) {
        return false;
    }
    QMutexLocker lock(&mutex);
    sessoes[sessionId].Iniciada = true;
    return true;
}

void Atualiza(TAplicacao* aplicacao, TSQLConnection* conexao, int sessionId) {
    QMutexLocker lock(&mutex);
    // Creates the entry for a new id but leaves Iniciada false, so Sessao still raises.
    TSessao& sessao = sessoes[sessionId];
    sessao.Aplicacao = aplicacao;
    sessao.Conexao = conexao;
}

void Finaliza(int sessionId) {
    QMutexLocker lock(&mutex);
    sessoes.erase(sessionId);
}

void Nota(bool emCurso, int sessionId) {
    QMutexLocker lock(&mutex);
    const auto found = sessoes.find(sessionId);
    if (found == sessoes.end()) {
        return;
    }
    TSessao& sessao = found->second;
    if (!emCurso) {
        sessao.Leituras = nullptr;
    } else if (sessao.DoLote) {
        // A batch reuses one reads object, told of each new invoice before being handed over.
        sessao.DoLote->NovaNota();
        sessao.Leituras = sessao.DoLote;
    } else {
        sessao.Leituras = std::make_shared<TLeiturasDaNota>();
    }
}

void Lote(bool emCurso, int sessionId) {
    QMutexLocker lock(&mutex);
    const auto found = sessoes.find(sessionId);
    if (found != sessoes.end()) {
        found->second.DoLote = emCurso ? std::make_shared<TLeiturasDaNota>() : nullptr;
    }
}

TSessao Sessao(int sessionId) {
    QMutexLocker lock(&mutex);
    const auto found = sessoes.find(sessionId);
    if (found == sessoes.end() || !found->second.Iniciada) {
        throw Exception(QStringLiteral("RAVuvev01: sessão %1 não inicializada.").arg(sessionId));
    }
    if (found->second.Aplicacao == nullptr || found->second.Conexao == nullptr) {
        throw Exception(QStringLiteral("RAVuvev01: sessão %1 sem aplicação ou conexão.").arg(sessionId));
    }
    // Returned as a copy, so callers work without the lock, and its shared pointers keep the reads
    // alive after Nota or Finaliza lets them go.
    return found->second;
}

}  // namespace RV
