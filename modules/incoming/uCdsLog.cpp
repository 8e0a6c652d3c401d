/*
 * Collects records of item code, description and occurrence and turns them into JSON whose keys
 * keep the order in which they are written here.
 */
#include "modules/incoming/uCdsLog.h"

#include <utility>

TRegCdsLog::TRegCdsLog(QString codigoItem, QString descricao, QString ocorrencia)
    : CodigoItem(std::move(codigoItem)), Descricao(std::move(descricao)), Ocorrencia(std::move(ocorrencia)) {}

nlohmann::ordered_json TRegCdsLog::ToJson(bool) const {
    nlohmann::ordered_json json;
    json["CodigoItem"] = CodigoItem.toStdString();
    json["Descricao"] = Descricao.toStdString();
    json["Ocorrencia"] = Ocorrencia.toStdString();
    return json;
}

// The flag is handed to the records, whose ToJson ignores it. With no records the result still
// holds ListaCdsLog, as an empty array.
nlohmann::ordered_json TCdsLog::ToJson(bool SomenteLinhaDataSet) const {
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const auto& registro : ListaCdsLog) {
        lista.push_back(registro->ToJson(SomenteLinhaDataSet));
    }
    nlohmann::ordered_json json;
    json["ListaCdsLog"] = std::move(lista);
    return json;
}

void TCdsLog::AddRegCdsLog(std::unique_ptr<TRegCdsLog> Novo) {
    ListaCdsLog.push_back(std::move(Novo));
}

void TCdsLog::LimparListaCdsLog() {
    ListaCdsLog.clear();
}
