#pragma once
// The dataset class of the sds components of the client data modules: a client dataset bound to
// the server module's provider of its name that can also run its command text as a statement.
//
// Of the two technologies only tClientServer runs statements: tDataSnap would run them on a remote
// application server through the connection server module's proxy, and no such server exists for this
// program and nothing selects it, so that path is not built: ExecSQL refuses it with a message.

#include <QPointer>
#include <QString>

#include "platform/data/ClientDataSet.h"
#include "platform/sql/SQLConnection.h"

// How statements and refreshes run; the ordinals are the ones the suite stores.
enum class TTecnologia { tDataSnap = 0, tClientServer = 1 };
using enum TTecnologia;

class TSQLDataSetVorn : public TClientDataSet {
    Q_OBJECT
public:
    explicit TSQLDataSetVorn(QObject* owner = nullptr);

    TTecnologia Tecnologia = tClientServer;
    TSQLConnection* SQLConnection() const { return connection_.data(); }
    void SetSQLConnection(TSQLConnection* connection) { connection_ = connection; }

    // Runs CommandText as it stands (no translation) as a statement on SQLConnection; the dataset's
    // rows and open state stay as they were. True, or raises the database's error.
    bool ExecSQL(bool ExecDirect);

protected:
    // tClientServer refreshes as a client dataset (refused while changes are pending); tDataSnap
    // closes and reopens the dataset.
    void InternalRefresh() override;

private:
    QPointer<TSQLConnection> connection_;
};

// The remote connection server's proxy of the tDataSnap technology; not built (see above).
class TdmConexaoServerClient;

// Process-wide defaults that the grid and record-search controls read when they start: the
// technology (empty works locally, as "CLIENTSERVER"), the database kind and a proxy that nothing
// assigns. They are cleared when the application shuts down.
extern QString TecnologiaPadrao;
extern QString BancoDadosPadrao;
extern TdmConexaoServerClient* ConexaoServerClientPadrao;
