#pragma once
// The client half of the accounting link: forwards a consolidated invoice to the server half with
// the helper library's message callback, so the accounting library's messages reach the user.

#include <QString>

#include "core/connection/uDataModulePair.h"
#include "platform/data/ClientDataSet.h"

class TSQLConnection;

class TdmIntegracaoContabil : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmIntegracaoContabil(QObject* owner = nullptr);

    // True when the accounting library booked the document; the caller commits then, else rolls back.
    bool IntegraContabilidade(const QString& Origem, TSQLConnection* Conexao, int Usuario, int Empresa,
                              int Revenda, int Operacao, int Reservado, double Numero, bool ValLiquido,
                              bool AbateuISSQN, bool AbateuPCC);

    TClientDataSet* cdsAuxiliar;
    TClientDataSet* cdsAtualizaSum;
    TClientDataSet* cdsAuxiliar2;
};
