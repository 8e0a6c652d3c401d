/*
 * Sets up the server half of the workshop pair and the query helpers for its work. The constructor
 * creates the named datasets, VinculaConexao moves them to the connection of a call, and Abre and
 * Executa then run statements on them with values bound by name. The datasets are shared members,
 * so each holds one result at a time.
 */
#include "modules/workshop/udmOficinaServer.h"

#include "core/connection/udmConexao.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

TdmOficinaServer* dmOficinaServer = nullptr;

namespace {

const TVariantePar kVarianteOficina{};

}  // namespace

TdmOficinaServer::TdmOficinaServer(QObject* owner) : TDataModuleServer(kVarianteOficina, owner) {
    setObjectName(QStringLiteral("dmOficinaServer"));
    dmOficinaServer = this;
    sdsConsultaLoc1 = DataSet(QStringLiteral("sdsConsultaLoc1"));
    sdsAuxReabreOS = DataSet(QStringLiteral("sdsAuxReabreOS"));
    sdsAbreServOS = DataSet(QStringLiteral("sdsAbreServOS"));
    sdsAbrePecaOS = DataSet(QStringLiteral("sdsAbrePecaOS"));
    sdsAbreOS = DataSet(QStringLiteral("sdsAbreOS"));
    sdsGravaItemAlocado = DataSet(QStringLiteral("sdsGravaItemAlocado"));
    sdsGravaFichaMov = DataSet(QStringLiteral("sdsGravaFichaMov"));
    sdsGravaOrcamento = DataSet(QStringLiteral("sdsGravaOrcamento"));
    sdsGravaSolicitacao = DataSet(QStringLiteral("sdsGravaSolicitacao"));
    sdsGravaAtendimento = DataSet(QStringLiteral("sdsGravaAtendimento"));
    sdsGravaContato = DataSet(QStringLiteral("sdsGravaContato"));
    sdsGravaProvidencia = DataSet(QStringLiteral("sdsGravaProvidencia"));
    sdsGravaDespesa = DataSet(QStringLiteral("sdsGravaDespesa"));
    sdsAux = DataSet(QStringLiteral("sdsAux"));
    sdsAux2 = DataSet(QStringLiteral("sdsAux2"));
    sdsAux3 = DataSet(QStringLiteral("sdsAux3"));
    sdsAux4 = DataSet(QStringLiteral("sdsAux4"));
    // The module may be built before dmConexao exists; a null connection is then passed on.
    PreparaServidor(dmConexao != nullptr ? dmConexao->SQLConnection : nullptr);
}

TdmOficinaServer::~TdmOficinaServer() {
    if (dmOficinaServer == this) {
        dmOficinaServer = nullptr;
    }
}

void TdmOficinaServer::VinculaConexao(TSQLConnection* conexao) {
    // A dataset added to the constructor has to be listed here too, or it would stay on its former
    // connection.
    for (TSQLDataSet* sds : {sdsConsultaLoc1, sdsAuxReabreOS, sdsAbreServOS, sdsAbrePecaOS, sdsAbreOS,
                             sdsGravaItemAlocado, sdsGravaFichaMov, sdsGravaOrcamento, sdsGravaSolicitacao,
                             sdsGravaAtendimento, sdsGravaContato, sdsGravaProvidencia, sdsGravaDespesa, sdsAux,
                             sdsAux2, sdsAux3, sdsAux4}) {
        // Closed before the switch, so no open result remains from the previous connection.
        sds->Close();
        sds->SetSQLConnection(conexao);
    }
}

TSQLDataSet& TdmOficinaServer::Abre(TSQLDataSet& sds, const QString& sql, const TParams& params) {
    sds.Close();
    sds.SetCommandText(sql);
    // Walks the parameters of the statement, not those supplied, so params may hold extra entries,
    // but each name the statement uses needs a match there.
    for (int i = 0; i < sds.Params.Count(); ++i) {
        sds.Params[i].Assign(params.ParamByName(sds.Params[i].Name));
    }
    sds.Open();
    // This is the caller's own dataset, so another Abre or Executa on it closes these rows; nested
    // reads need different datasets.
    return sds;
}

int TdmOficinaServer::Executa(TSQLDataSet& sds, const QString& sql, const TParams& params) {
    sds.Close();
    sds.SetCommandText(sql);
    for (int i = 0; i < sds.Params.Count(); ++i) {
        sds.Params[i].Assign(params.ParamByName(sds.Params[i].Name));
    }
    return sds.ExecSQL();
}
