/*
 * Stands in for the workshop server on the client side: it creates its server half on
 * construction, registers itself in a global pointer and passes both service calls on.
 */
#include "modules/workshop/udmOficina.h"

#include "modules/workshop/udmOficinaServer.h"

TdmOficina* dmOficina = nullptr;

TdmOficina::TdmOficina(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmOficina"));
    dmOficina = this;
    dmOficinaServer_ = CriaServidorPar<TdmOficinaServer>();
}

TdmOficina::~TdmOficina() {
    // Only the instance still registered clears the global, so destroying an older one does not
    // unregister its successor.
    if (dmOficina == this) {
        dmOficina = nullptr;
    }
}

bool TdmOficina::ReabreOSNotaCancelada(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato, int Usuario,
                                       const QString& TipoOS, const QString& BancoDados,
                                       const QString& ListaSolicitacoes, TDateTime DataProcessamento,
                                       const QString& TipoOSNota, bool AProcessaEstoqueTerceiros) {
    // The server's order differs: TipoOSNota and the date text come before ListaSolicitacoes. All
    // are strings, so a swap would compile.
    return dmOficinaServer_->ReabreOSNotaCancelada(Conexao, Empresa, Revenda, Contato, Usuario, TipoOS, BancoDados,
                                                   TipoOSNota, DateTimeToStr(DataProcessamento), ListaSolicitacoes,
                                                   AProcessaEstoqueTerceiros);
}

void TdmOficina::IntegraOSMontadora(const QString& Empresa, const QString& Revenda, const QString& NroOS,
                                    bool Flag) {
    dmOficinaServer_->IntegraOSMontadora(Empresa, Revenda, NroOS, Flag);
}
