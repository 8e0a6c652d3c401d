#pragma once
// The connection pair, the general pair and the general-functions pair on a fresh embedded
// database, as the start-up builds them: company 1, branch 1, user 7; dialogs scripted.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

// Keeps every text the server sends to the user.
class CallbackGravado : public TJSONCallback {
public:
    nlohmann::json Execute(const nlohmann::json& Arg) override {
        Textos.append(QString::fromStdString(Arg.get<std::string>()));
        return false;
    }
    QStringList Textos;
};

class FuncoesGeraisNoBanco : public ConexaoDeTeste {
protected:
    explicit FuncoesGeraisNoBanco(bool comDemo = false) : ConexaoDeTeste(comDemo) {}
    void TearDown() override {
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // The general pair, for the audit's counter and clock.
    void CriaGeral() { geral = std::make_unique<TdmGeral>(); }
    void CriaFuncoes() { funcoes = std::make_unique<TdmFuncoesGerais>(); }


    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
};
