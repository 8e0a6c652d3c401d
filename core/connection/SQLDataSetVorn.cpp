#include "core/connection/SQLDataSetVorn.h"

#include <QCoreApplication>
#include <memory>

#include "platform/data/DataSetErrors.h"
#include "platform/sql/SQLDataSet.h"

QString TecnologiaPadrao;
QString BancoDadosPadrao;
TdmConexaoServerClient* ConexaoServerClientPadrao = nullptr;

namespace {

void LimpaPadroes() {
    TecnologiaPadrao.clear();
    BancoDadosPadrao.clear();
    ConexaoServerClientPadrao = nullptr;
}

// Cleared when the application object goes, as the suite's unit did when the program ended.
const bool PadroesRegistrados = (qAddPostRoutine(LimpaPadroes), true);

}  // namespace

TSQLDataSetVorn::TSQLDataSetVorn(QObject* owner) : TClientDataSet(owner) {}

bool TSQLDataSetVorn::ExecSQL(bool ExecDirect) {
    if (Tecnologia == tDataSnap)
        throw EDatabaseError(
            QStringLiteral("A tecnologia DataSnap não está disponível neste programa: o comando "
                           "não foi executado."));
    // A statement dataset of its own, so the rows and state of this set stay untouched.
    auto sdsExecutaDML = std::make_unique<TSQLDataSet>(this);
    sdsExecutaDML->SetSQLConnection(SQLConnection());
    sdsExecutaDML->GetMetadata = false;
    sdsExecutaDML->SetCommandText(CommandText);
    sdsExecutaDML->ExecSQL(ExecDirect);
    return true;
}

void TSQLDataSetVorn::InternalRefresh() {
    if (Tecnologia == tClientServer) {
        TClientDataSet::InternalRefresh();
        return;
    }
    Close();
    Open();
}
