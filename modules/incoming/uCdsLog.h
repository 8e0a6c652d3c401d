#pragma once
// The list of NCM divergences found by the totalisation, handed to the caller with its warning.

#include <QString>
#include <memory>
#include <vector>

#include "core/messages/DlgFrontend.h"

class TRegCdsLog : public TObjetoSerializavel {
public:
    TRegCdsLog(QString codigoItem, QString descricao, QString ocorrencia);
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString CodigoItem;
    QString Descricao;
    QString Ocorrencia;
};

using TListaCdsLog = std::vector<std::unique_ptr<TRegCdsLog>>;

class TCdsLog : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;
    void AddRegCdsLog(std::unique_ptr<TRegCdsLog> Novo);
    void LimparListaCdsLog();

    TListaCdsLog ListaCdsLog;
};
