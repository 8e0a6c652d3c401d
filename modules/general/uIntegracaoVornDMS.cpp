/*
 * Adapts the opening command of data sets to the module's variant and database: PreparaDataSet
 * installs a hook that runs just before each open.
 */
#include "modules/general/uIntegracaoVornDMS.h"

#include "platform/sql/SQLDataSet.h"

TdmIntegracaoVornDMS::TdmIntegracaoVornDMS(const TVariantePar& variante)
    : TDataModuleServer(variante, nullptr) {}

void TdmIntegracaoVornDMS::sdsPadraoBeforeOpen(TDataSet& DataSet) {
    // Data sets of another class open unchanged.
    if (auto* sds = qobject_cast<TSQLDataSet*>(&DataSet)) {
        AdaptaComandoAbertura(*sds, Variante(), sPbBanco, RevendaTraducao(), nullptr);
    }
}

void TdmIntegracaoVornDMS::PreparaDataSet(TSQLDataSet& DataSet, TSQLConnection* Conexao) {
    DataSet.GetMetadata = false;
    // The hook captures this, so the module must outlive any opening of the data set.
    DataSet.BeforeOpen = [this](TDataSet& aberto) { sdsPadraoBeforeOpen(aberto); };
    DataSet.SetSQLConnection(Conexao);
}
