#pragma once
// Client of the payroll movements relayed by the suite's web API: posts a batch of commission rows
// (one per employee and payroll item) and deletes a batch, and keeps readable error lines keyed by
// the employee's CPF. It never shows a dialog: callers read Erros.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/DataSet.h"

class IHumanusAPI;
using IHumanusAPIPtr = std::shared_ptr<IHumanusAPI>;

class IHumanusAPI {
public:
    virtual ~IHumanusAPI() = default;
    // nome is a dataset field name; dates go as the short date, numbers as numbers, the rest as text.
    virtual IHumanusAPIPtr AddValorDefault(const QString& nome, const QVariant& valor) = 0;
    virtual bool ImportarMovimento(const QString& identificacaoProcesso, TDataSet* registroMov) = 0;
    virtual bool ExcluirMovimento(const QString& identificacaoProcesso) = 0;
    virtual const QStringList& Erros() const = 0;
    virtual QString NomeArq() const = 0;
};

class THumanusAPI : public IHumanusAPI, public std::enable_shared_from_this<THumanusAPI> {
public:
    IHumanusAPIPtr AddValorDefault(const QString& nome, const QVariant& valor) override;
    bool ImportarMovimento(const QString& identificacaoProcesso, TDataSet* registroMov) override;
    bool ExcluirMovimento(const QString& identificacaoProcesso) override;
    const QStringList& Erros() const override { return lstErros; }
    QString NomeArq() const override { return nmArq; }

private:
    nlohmann::ordered_json ValorDoCampo(TDataSet& registro, const QString& campo) const;
    // Sends the body and reads the reply of a 2xx status into the error lines.
    void Envia(const QString& rota, const QString& verbo, const nlohmann::ordered_json& corpo);
    void InterpretaResposta(QString resposta);
    void ErrosPorLinha(const nlohmann::ordered_json& erros);

    // Several entries may share a name: the first is the one used.
    std::vector<std::pair<QString, nlohmann::ordered_json>> jsValorDefault;
    QStringList lstErros;
    QString nmArq;
    std::map<QString, QString> dicCpChave;
};
