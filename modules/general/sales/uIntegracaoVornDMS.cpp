/*
 * Runs SQL text with named values on datasets that the caller supplies. Preparing a dataset hooks
 * the statement rewrite to its opening, so that step has to come before the first query. Queries
 * and changes then share one routine that closes the dataset and sets text and values; a query
 * goes on to open it, copy the rows out and close it again, while a change executes and returns a
 * count.
 */
#include "modules/general/sales/uIntegracaoVornDMS.h"

#include "platform/data/Field.h"
#include "platform/sql/SQLDataSet.h"

TdmIntegracaoVornDMS::TdmIntegracaoVornDMS(const TVariantePar& variante)
    : TDataModuleServer(variante, nullptr) {}

void TdmIntegracaoVornDMS::sdsPadraoBeforeOpen(TDataSet& DataSet) {
    // The hook receives the base type; a dataset that is not a TSQLDataSet gives null here and
    // opens with its text unchanged.
    if (auto* sds = qobject_cast<TSQLDataSet*>(&DataSet)) {
        AdaptaComandoAbertura(*sds, Variante(), sPbBanco, RevendaTraducao(), nullptr);
    }
}

void TdmIntegracaoVornDMS::PreparaDataSet(TSQLDataSet& DataSet, TSQLConnection* Conexao) {
    DataSet.GetMetadata = false;
    // The lambda keeps a pointer to this module, so the module must outlive every later opening of
    // the dataset.
    DataSet.BeforeOpen = [this](TDataSet& aberto) { sdsPadraoBeforeOpen(aberto); };
    DataSet.SetSQLConnection(Conexao);
}

namespace {

void AtribuiValores(TSQLDataSet& DataSet, const QString& sql, const TParams& params) {
    DataSet.Close();
    DataSet.SetCommandText(sql);
    // The dataset's own parameters drive the loop: with A and B in the dataset and B and C in
    // params, B is assigned, A keeps what it had and C is ignored.
    for (int i = 0; i < DataSet.Params.Count(); ++i) {
        if (const TParam* valor = params.FindParam(DataSet.Params[i].Name)) {
            DataSet.Params[i].Assign(*valor);
        }
    }
}

}  // namespace

QList<QVariantList> TdmIntegracaoVornDMS::Consulta(TSQLDataSet& DataSet, const QString& sql,
                                                   const TParams& params) {
    AtribuiValores(DataSet, sql, params);
    DataSet.Open();
    QList<QVariantList> linhas;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        QVariantList linha;
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            linha.append(DataSet.Fields(i).Value());
        }
        linhas.append(linha);
    }
    // The values are already copied into linhas, so the result outlives the closed dataset; a
    // query without rows returns an empty list.
    DataSet.Close();
    return linhas;
}

int TdmIntegracaoVornDMS::Executa(TSQLDataSet& DataSet, const QString& sql, const TParams& params) {
    AtribuiValores(DataSet, sql, params);
    return DataSet.ExecSQL();
}
