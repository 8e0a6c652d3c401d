#include "core/SQLDataSetVorn.h"

#include <memory>

#include "platform/sql/SQLDataSet.h"

QString TecnologiaPadrao;
QString BancoDadosPadrao;

TSQLDataSetVorn::TSQLDataSetVorn(QObject* owner) : TClientDataSet(owner) {}

bool TSQLDataSetVorn::ExecSQL(bool ExecDirect) {
    // A statement dataset of its own, so the rows and state of this set stay untouched.
    auto sdsExecutaDML = std::make_unique<TSQLDataSet>(this);
    sdsExecutaDML->SetSQLConnection(SQLConnection());
    sdsExecutaDML->GetMetadata = false;
    sdsExecutaDML->SetCommandText(CommandText);
    sdsExecutaDML->ExecSQL(ExecDirect);
    return true;
}
