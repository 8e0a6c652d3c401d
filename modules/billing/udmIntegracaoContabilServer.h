#pragma once
// The server half of the accounting link: hands the application context to the accounting sibling
// library and lets it book the document on the caller's connection, inside the caller's transaction.

#include <QString>

#include "core/connection/uDataModulePair.h"

class TJSONCallback;
class TSQLConnection;

class TdmIntegracaoContabilServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmIntegracaoContabilServer(QObject* owner = nullptr);

    // The library's answer; its messages go through Callback. A missing library or export raises.
    bool IntegraContabilidade(const QString& Origem, TSQLConnection* Conexao, int Usuario, int Empresa,
                              int Revenda, int Operacao, TJSONCallback* Callback, int Reservado, double Numero,
                              bool ValLiquido, bool AbateuISSQN, bool AbateuPCC);
};
