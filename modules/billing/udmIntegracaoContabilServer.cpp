/*
 * Books a document by calling two functions exported by a library that is bound at run time. The
 * call first hands over the application context and the connection, then asks for the booking, and
 * turns the library's integer answer into a bool.
 */
#include "modules/billing/udmIntegracaoContabilServer.h"

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uBibliotecaGeral01.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/libs/SiblingText.h"
#include "siblings/KVIntegracaoContabil01/KVIntegracaoContabil01.h"

namespace {

// This program serves no remote sessions: every call runs in the local one.
constexpr int32_t kSessaoLocal = 0;

}  // namespace

TdmIntegracaoContabilServer::TdmIntegracaoContabilServer(QObject* owner) : TDataModuleServer({}, owner) {
    setObjectName(QStringLiteral("dmIntegracaoContabilServer"));
    // These names are the client's cdsAuxiliar, cdsAtualizaSum and cdsAuxiliar2 without their
    // prefix.
    Par(QStringLiteral("Auxiliar"));
    Par(QStringLiteral("AtualizaSum"));
    Par(QStringLiteral("Auxiliar2"));
    // The module can be built before dmConexao exists; it is then prepared with a null connection.
    PreparaServidor(dmConexao ? dmConexao->SQLConnection : nullptr);
}

bool TdmIntegracaoContabilServer::IntegraContabilidade(const QString& Origem, TSQLConnection* Conexao,
                                                       int Usuario, int Empresa, int Revenda, int Operacao,
                                                       TJSONCallback* Callback, int Reservado, double Numero,
                                                       bool ValLiquido, bool AbateuISSQN, bool AbateuPCC) {
    // Bound by the first call and kept: the library holds the context between calls.
    TSiblingLibrary& biblioteca = TSiblingLibrary::Bind(QStringLiteral("KVIntegracaoContabil01"));
    // Done before each booking, so the library works with the current Aplicacao and with this
    // call's connection.
    biblioteca.Export<decltype(&DLL_AtualizaTAplicacaoIntegracaoContabil01)>(
        "DLL_AtualizaTAplicacaoIntegracaoContabil01")(Aplicacao, Conexao, kSessaoLocal);
    auto integra = biblioteca.Export<decltype(&DLL_IntegraContabilidade)>("DLL_IntegraContabilidade");
    // Flags cross the library's boundary as 1 or 0, and an answer other than 0 counts as true.
    // Without a Callback the relay function is null too, so the relay is not called with nothing
    // behind it.
    return integra(SiblingTextArg(Origem), Conexao, Usuario, Empresa, Revenda, Operacao,
                   Callback ? &RepassaMensagem : nullptr, Callback, Reservado, Numero, ValLiquido ? 1 : 0,
                   AbateuISSQN ? 1 : 0, AbateuPCC ? 1 : 0, kSessaoLocal) != 0;
}
