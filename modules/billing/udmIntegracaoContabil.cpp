/*
 * Sets up the client module with three work datasets and its paired server half, and passes a
 * booking request on to that half. The constructor creates the pair, so the request can rely on
 * Servidor() afterwards.
 */
#include "modules/billing/udmIntegracaoContabil.h"

#include "core/messages/QORUtilsMensagens.h"
#include "modules/billing/udmIntegracaoContabilServer.h"

TdmIntegracaoContabil::TdmIntegracaoContabil(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmIntegracaoContabil"));
    cdsAuxiliar = ClientDataSet(QStringLiteral("cdsAuxiliar"));
    cdsAtualizaSum = ClientDataSet(QStringLiteral("cdsAtualizaSum"));
    cdsAuxiliar2 = ClientDataSet(QStringLiteral("cdsAuxiliar2"));
    CriaServidorPar<TdmIntegracaoContabilServer>();
}

bool TdmIntegracaoContabil::IntegraContabilidade(const QString& Origem, TSQLConnection* Conexao, int Usuario,
                                                 int Empresa, int Revenda, int Operacao, int Reservado,
                                                 double Numero, bool ValLiquido, bool AbateuISSQN,
                                                 bool AbateuPCC) {
    // The callback goes in between Operacao and Reservado, so the server's argument order differs
    // from this method's. The cast relies on the pair created in the constructor.
    return static_cast<TdmIntegracaoContabilServer*>(Servidor())
        ->IntegraContabilidade(Origem, Conexao, Usuario, Empresa, Revenda, Operacao, cbMensagemUtils.get(),
                               Reservado, Numero, ValLiquido, AbateuISSQN, AbateuPCC);
}
