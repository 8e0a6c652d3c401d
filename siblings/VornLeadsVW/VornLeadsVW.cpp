// The exported C functions of the VW lead library and the sessions they keep.

#include "siblings/VornLeadsVW/VornLeadsVW.h"

#include <QHash>
#include <QString>
#include <nlohmann/json.hpp>

#include "core/context/uAplicacao.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "siblings/SiblingExports.h"

namespace {

// What one session works with. Both pointers are borrowed: the session's end drops them without
// deleting the objects, so the caller must keep them alive until then. Aplicacao stays null until
// DLL_AtualizaTAplicacao_VornLeadsVW sets it, and updates are refused meanwhile.
struct TSessaoLeads {
    TSQLConnection* Conexao = nullptr;
    TAplicacao* Aplicacao = nullptr;
};

QHash<int32_t, TSessaoLeads>& Sessoes() {
    static QHash<int32_t, TSessaoLeads> sessoes;
    return sessoes;
}

// A refusal: the reply carries it, nothing is written.
class ERecusa : public Exception {
public:
    using Exception::Exception;
};

// Builds the refusal reply. The ordered JSON type keeps the members in the order they are added,
// Codigo first.
std::string Recusa(const QString& motivo) {
    nlohmann::ordered_json resposta;
    resposta["Codigo"] = 1;
    resposta["Descricao"] = motivo.toStdString();
    return resposta.dump();
}

// Accepts JSON integers only: 12 passes, while 12.0, "12" and null are refused like a missing
// member.
qint64 Inteiro(const nlohmann::json& objeto, const char* nome) {
    const auto membro = objeto.find(nome);
    if (membro == objeto.end() || !membro->is_number_integer()) {
        throw ERecusa(
            QStringLiteral("Atualização de lead sem o membro numérico \"%1\".").arg(QLatin1String(nome)));
    }
    return membro->get<qint64>();
}

// The member must be present and a string, but it may be empty; null counts as missing.
QString Texto(const nlohmann::json& objeto, const char* nome) {
    const auto membro = objeto.find(nome);
    if (membro == objeto.end() || !membro->is_string()) {
        throw ERecusa(
            QStringLiteral("Atualização de lead sem o membro de texto \"%1\".").arg(QLatin1String(nome)));
    }
    return QString::fromStdString(membro->get<std::string>());
}

// Checks the whole update before touching the database, so a refusal leaves nothing half done.
// Only ERecusa is turned into a reply here; any other exception goes on to the guard in the
// export, which reports it as an error.
std::string Atualiza(const QString& texto, int32_t sessionId) {
    // This iterator is used until the insert, so nothing called in between may add or remove a
    // session.
    const auto sessao = Sessoes().constFind(sessionId);
    if (sessao == Sessoes().cend() || sessao->Conexao == nullptr || sessao->Aplicacao == nullptr) {
        return Recusa(QStringLiteral("Sessão de leads VW não iniciada."));
    }
    try {
        // With exceptions switched off, a malformed text yields a discarded value, which is no
        // object either and gets the same refusal as an array or a number.
        const nlohmann::json lead = nlohmann::json::parse(texto.toStdString(), nullptr, false);
        if (!lead.is_object()) {
            throw ERecusa(QStringLiteral("Atualização de lead não é um objeto JSON."));
        }
        TParams linha;
        // These names serve twice, as JSON members and as the placeholders of the insert, so a
        // change must be made in both places.
        for (const char* nome : {"Empresa", "Revenda", "Contato", "UsuarioAtualizacao", "CodigoAtualizacao",
                                 "SequenciaReenvio", "IdLead"}) {
            linha.CreateParam(ftLargeint, QString::fromLatin1(nome)).SetAsInteger(Inteiro(lead, nome));
        }
        const qint64 codigo = Inteiro(lead, "CodigoAtualizacao");
        const QString reagendamento = Texto(lead, "DataReagendamento");
        const QString dataReenvio = Texto(lead, "DataAtualizacaoReenvio");
        const auto reenvio = lead.find("Reenvio");
        if (reenvio == lead.end() || !reenvio->is_boolean()) {
            throw ERecusa(QStringLiteral("Atualização de lead sem o membro lógico \"Reenvio\"."));
        }
        if (codigo < 1) {
            throw ERecusa(QStringLiteral("Código de atualização de lead inválido: %1.").arg(codigo));
        }
        // Only code 9 demands the date, and blanks count as none. For other codes an empty text is
        // stored as it came; the format is not checked here.
        if (codigo == 9 && reagendamento.trimmed().isEmpty()) {
            throw ERecusa(QStringLiteral("Reagendamento de lead sem data."));
        }
        linha.CreateParam(ftString, QStringLiteral("DataReagendamento")).SetAsString(reagendamento);
        linha.CreateParam(ftString, QStringLiteral("DataAtualizacaoReenvio")).SetAsString(dataReenvio);
        linha.CreateParam(ftString, QStringLiteral("Reenvio"))
            .SetAsString(reenvio->get<bool>() ? QStringLiteral("S") : QStringLiteral("N"));
        linha.CreateParam(ftDateTime, QStringLiteral("Registro"))
            .SetAsDateTime(sessao->Aplicacao->DataHora(false, true));

        // The query gets a parameter set of its own, because it binds nothing but the lead's
        // identifier.
        TParams chave;
        chave.CreateParam(ftLargeint, QStringLiteral("IdLead")).SetAsInteger(Inteiro(lead, "IdLead"));
        auto ultima =
            sessao->Conexao->OpenCursor(QStringLiteral("select SEQUENCIA from CAC_LEAD_ATUALIZACAO_VW where "
                                                       "ID_LEAD_VW = :IdLead order by SEQUENCIA desc"),
                                        &chave);
        // Descending order puts the highest number in the first row: after 4 comes 5, and a lead
        // without rows starts at 1.
        const qint64 sequencia = ultima->Next() ? ultima->Value(0).toLongLong() + 1 : 1;
        // Releases the cursor before the insert runs on the same connection.
        ultima.reset();
        linha.CreateParam(ftLargeint, QStringLiteral("Sequencia")).SetAsInteger(sequencia);
        // Twelve parameters fill the first twelve columns; SITUACAO is the literal 'P'. Nothing is
        // committed here, that is left to the caller.
        sessao->Conexao->Execute(
            QStringLiteral(
                "insert into CAC_LEAD_ATUALIZACAO_VW (ID_LEAD_VW, SEQUENCIA, EMPRESA, REVENDA, CONTATO, "
                "USUARIO_ATUALIZACAO, CODIGO_ATUALIZACAO, DATA_REAGENDAMENTO, REENVIO, SEQUENCIA_REENVIO, "
                "DATA_ATUALIZACAO_REENVIO, DTA_REGISTRO, SITUACAO) values (:IdLead, :Sequencia, :Empresa, "
                ":Revenda, :Contato, :UsuarioAtualizacao, :CodigoAtualizacao, :DataReagendamento, "
                ":Reenvio, :SequenciaReenvio, :DataAtualizacaoReenvio, :Registro, 'P')"),
            &linha);
        nlohmann::ordered_json resposta;
        resposta["Codigo"] = 0;
        resposta["Descricao"] = "";
        resposta["Sequencia"] = sequencia;
        return resposta.dump();
    } catch (const ERecusa& recusa) {
        return Recusa(recusa.Message());
    }
}

}  // namespace

extern "C" {

void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

// The version must match exactly once trimmed: " 5.17 " starts the session, "5.170" does not.
// Starting a known identifier again replaces its connection and keeps its context; a refused start
// leaves an existing session as it was.
int32_t DLL_Inicializa_VornLeadsVW(void* conexao, SBTextoIn versaoBD, int32_t sessionId) {
    if (conexao == nullptr || SB::In(versaoBD).trimmed() != QLatin1String(VL_VERSAO_BD)) {
        return 0;
    }
    Sessoes()[sessionId].Conexao = static_cast<TSQLConnection*>(conexao);
    return 1;
}

// A null connection keeps the one already stored, but a null context is stored and makes later
// updates refused until a new one arrives.
void DLL_AtualizaTAplicacao_VornLeadsVW(void* aplicacao, void* conexao, int32_t sessionId) {
    const auto sessao = Sessoes().find(sessionId);
    if (sessao == Sessoes().end()) {
        return;
    }
    sessao->Aplicacao = static_cast<TAplicacao*>(aplicacao);
    if (conexao != nullptr) {
        sessao->Conexao = static_cast<TSQLConnection*>(conexao);
    }
}

// The conversion of the text and the update both run inside the guard, so a database exception
// ends in erro and not in the caller.
int32_t DLL_AtualizaLead_VornLeadsVW(SBTexto* resposta, SBTexto* erro, SBTextoIn atualizacao,
                                     int32_t sessionId) {
    return SB::GuardedError(
        erro, [&] { SB::Out(resposta, QString::fromStdString(Atualiza(SB::In(atualizacao), sessionId))); });
}

// Removing an unknown identifier does nothing, so the call may be repeated.
void DLL_Finaliza_VornLeadsVW(int32_t sessionId) {
    Sessoes().remove(sessionId);
}

}  // extern "C"
