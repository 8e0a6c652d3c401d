#pragma once
// The dataset class of the sds components of the client data modules: a client dataset bound to
// the server module's provider of its name that can also run its command text as a statement.

#include <QPointer>
#include <QString>

#include "platform/data/ClientDataSet.h"
#include "platform/sql/SQLConnection.h"

// How statements run: on the local connection, the only technology of this program (the
// ordinal is the one the suite stores).
enum class TTecnologia { tClientServer = 1 };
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

private:
    QPointer<TSQLConnection> connection_;
};

// Process-wide defaults that the grid and record-search controls read when they start: the
// technology (empty works locally, as "CLIENTSERVER") and the database kind.
extern QString TecnologiaPadrao;
extern QString BancoDadosPadrao;
