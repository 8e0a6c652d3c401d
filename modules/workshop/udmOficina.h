#pragma once
// The client half of the workshop pair: the service interface reopens the order of a returned
// invoice and writes the order's automaker integration rows through it.

#include <QString>

#include "core/connection/uDataModulePair.h"
#include "platform/datetime/DateTime.h"

class TdmOficinaServer;
class TSQLConnection;

class TdmOficina : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmOficina(QObject* owner = nullptr);
    ~TdmOficina() override;

    // The processing date goes to the server as date-time text in the default format settings.
    bool ReabreOSNotaCancelada(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato, int Usuario,
                               const QString& TipoOS, const QString& BancoDados, const QString& ListaSolicitacoes,
                               TDateTime DataProcessamento, const QString& TipoOSNota,
                               bool AProcessaEstoqueTerceiros);
    void IntegraOSMontadora(const QString& Empresa, const QString& Revenda, const QString& NroOS, bool Flag);

private:
    TdmOficinaServer* dmOficinaServer_ = nullptr;
};

extern TdmOficina* dmOficina;
