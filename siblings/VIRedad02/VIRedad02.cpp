// The session table of the stock-adjustment library (rules in VIRedad02.h).

#include "siblings/VIRedad02/VIRedad02.h"

#include <QMutex>
#include <QString>
#include <map>

#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"
#include "siblings/SiblingExports.h"
#include "siblings/VIRedad02/uAcertoVR.h"

namespace {

// Both pointers are borrowed: nothing here deletes them, so the caller must keep the connection
// alive for as long as the session may run a recount.
struct TSessao {
    void* Aplicacao = nullptr;
    void* Conexao = nullptr;
};

// Guards sessoes; each function that reads or changes the map takes it first.
QMutex mutex;
std::map<int32_t, TSessao> sessoes;

// Looks up the connection under the lock, but the lock ends on return, so a long recount does not
// hold up other sessions. It throws when there is no connection, so it belongs inside a
// GuardedError lambda, as in both recount exports.
TSQLConnection& ConexaoDaSessao(int32_t sessionId) {
    QMutexLocker lock(&mutex);
    const auto sessao = sessoes.find(sessionId);
    if (sessao == sessoes.end() || sessao->second.Conexao == nullptr) {
        throw Exception(QStringLiteral("VIRedad02: sessão %1 não inicializada ou sem conexão.").arg(sessionId));
    }
    return *static_cast<TSQLConnection*>(sessao->second.Conexao);
}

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
        // try_emplace leaves an existing entry untouched, so opening a session twice keeps the
        // connection it was already handed.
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

int32_t DLL_AcertaEstoque(VRTexto* erro, int32_t sessionId, int32_t empresa, int32_t revenda, int32_t item,
                          double dataReferencia, int32_t estoqueTerceiros, int32_t) {
    return SB::GuardedError(erro, [&] {
        VR::TOpcoesAcerto opcoes;
        opcoes.EstoqueTerceiros = estoqueTerceiros != 0;
        QString log;
        // The reference date is both start and end: with 15 March the opening is that of March or
        // the latest before it, and invoice lines count up to the 15th. Reservations are recounted
        // too, as TOpcoesAcerto switches them on by default.
        VR::AcertaItem(ConexaoDaSessao(sessionId), empresa, revenda, item, dataReferencia, dataReferencia, opcoes,
                       log);
    });
}

int32_t DLL_AcertaEstoqueCompleto(int32_t* resultado, VRTexto* erro, int32_t sessionId, int32_t empresa,
                                  int32_t revenda, double dataInicial, double dataFinal, int32_t mostraNegativo,
                                  int32_t comprometido, int32_t atualizaSaldos, int32_t atualizaDemandas,
                                  VRTextoIn transacoesDesconsiderar, int32_t, int32_t, int32_t, int32_t,
                                  VRProgresso progresso, void* contexto, int32_t item, int32_t todoEstoque,
                                  VRTexto* log, int32_t) {
    *resultado = 0;
    return SB::GuardedError(erro, [&] {
        VR::TOpcoesAcerto opcoes;
        opcoes.MostraNegativo = mostraNegativo != 0;
        opcoes.Comprometido = comprometido != 0;
        opcoes.AtualizaSaldos = atualizaSaldos != 0;
        opcoes.AtualizaDemandas = atualizaDemandas != 0;
        opcoes.TransacoesDesconsiderar = SB::In(transacoesDesconsiderar);
        QString texto;
        const bool completo = VR::AcertaPeriodo(
            ConexaoDaSessao(sessionId), empresa, revenda, item, todoEstoque != 0, dataInicial, dataFinal, opcoes,
            [&](const QString& mensagem) {
                // Without a callback the answer is true each time, so the recount runs to its end.
                return progresso == nullptr || progresso(contexto, SB::Para(mensagem)) != 0;
            },
            texto);
        // Reached after a stop as well, so the caller gets the log of the items done so far; an
        // exception skips it.
        SB::Out(log, texto);
        *resultado = completo ? 1 : 0;
    });
}

}  // extern "C"
