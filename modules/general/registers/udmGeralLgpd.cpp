// The log of personal data disclosed to outside institutions, collected per key while an
// operation runs and sent to the suite's web API in one request.

#include <QDateTime>
#include <QUrl>

#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"

// Collects entries about personal data sent to institutions in one map shared by all keys, and
// posts a key's entries to the web API as a single JSON request. CriaLogLgpd has to run first:
// until it creates the map, AdicionaLogLgpd drops what it is given. EnviaLogLgpd takes the key's
// batch out of the map before sending and deletes the map with its last key, after which
// collecting starts again only with a new CriaLogLgpd. The customer lookup at the end uses the
// same API but not the map.
void TdmGeral::CriaLogLgpd(int Key) {
    if (!LogContainer) {
        LogContainer = std::make_unique<std::map<int, TGerLogLgpdContainer>>();
    }
    // A key that already exists keeps the entries it holds.
    LogContainer->try_emplace(Key);
}

void TdmGeral::AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente,
                               const QString& PProcesso, const QString& PTipoDeInformacao,
                               const QString& PInstituicao, const QString& PCnpj,
                               const QString& PJSONDadosEnviados) {
    if (!LogContainer) {
        return;
    }
    // Once the map exists for some key, an entry for a new key opens that key by itself.
    CriaLogLgpd(Key);
    TGerLogLgpd entrada;
    entrada.Capa.Empresa = PEmpresa;
    entrada.Capa.Revenda = PRevenda;
    entrada.Capa.Usuario = PUsuario;
    entrada.Capa.DataEnvio = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    entrada.Capa.Cliente = PCliente;
    entrada.Capa.Processo = PProcesso;
    entrada.Item.Instituicao = PInstituicao;
    entrada.Item.Cnpj = PCnpj;
    entrada.Item.TipoDeInformacao = PTipoDeInformacao;
    TGerLogLgpdDadosEnviadosModel dado;
    // Empty or unreadable JSON costs only the data details; the entry is logged all the same.
    if (!PJSONDadosEnviados.isEmpty() && TGerLogLgpdDadosEnviadosModel::FromJson(PJSONDadosEnviados, dado)) {
        entrada.Item.AdicionaDadosEnviados(dado);
    }
    LogContainer->at(Key).AdicionaLog(entrada);
}

QString TdmGeral::MontaDadosEnviadosLgpd(const QString& PNome, const QString& PEndereco, const QString& PCidade,
                                         const QString& PBairro, const QString& PUF, const QString& PCep,
                                         const QString& PTelefone) {
    const TGerLogLgpdDadosEnviadosModel dado{PNome, PEndereco, PCidade, PBairro, PUF, PCep, PTelefone};
    return QString::fromStdString(dado.ToJson().dump());
}

bool TdmGeral::EnviaLogLgpd(int Key) {
    if (!LogContainer || !LogContainer->contains(Key)) {
        return false;
    }
    // The batch leaves the map before the request, so a failed send is not kept for another try.
    const TGerLogLgpdContainer log = std::move(LogContainer->at(Key));
    LogContainer->erase(Key);
    if (LogContainer->empty()) {
        LogContainer.reset();
    }
    if (log.Filtro.empty()) {
        return false;
    }
    try {
        RequisicaoJSON(Aplicacao->APIVornDMS() + QStringLiteral("/GerLogLgpd/Gravar"), QStringLiteral("POST"),
                       QString::fromStdString(log.ToJson().dump()), true, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int TdmGeral::BuscaCodCliente(const QString& CPF) {
    try {
        // The CPF is one path segment, whatever it holds.
        const QString resposta = RequisicaoJSON(Aplicacao->APIVornDMS() + QStringLiteral("/GerLogLgpd/BuscaCodCliente/") +
                                                    QString::fromLatin1(QUrl::toPercentEncoding(CPF)),
                                                QStringLiteral("GET"), QString(), true, true);
        bool numero = false;
        const int cliente = resposta.trimmed().toInt(&numero);
        // 0 answers both a reply that is not a number and, below, a failed request.
        return numero ? cliente : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
