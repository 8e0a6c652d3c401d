#pragma once
// The connection pair, the general pairs and the customer-service pair on a fresh embedded
// database, as the start-up builds them: company 1, branch 1, user 7; dialogs scripted.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

class ParCACNoBanco : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        // The server's messages are recorded instead of shown.
        geral->cbMensagemGeral =
            std::make_shared<udmGeral::TMessageCallback>([this](const nlohmann::json& arg) {
                mensagens.append(QString::fromStdString(arg.get<std::string>()));
                return nlohmann::json(true);
            });
    }
    void TearDown() override {
        cac.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    TdmCAC& CriaCAC() {
        cac = std::make_unique<TdmCAC>();
        return *cac;
    }


    // A contact as the incoming-invoice import opens it, for the session's company and branch.
    int ContatoDeEntrada(TdmCAC& dm, int cliente) {
        return dm.NovoContato(QStringLiteral("F"), QStringLiteral("NOTA FISCAL ENTRADA"), QStringLiteral("P"),
                              QStringLiteral("E"), 10, 1, 1, 7, 7, cliente, 2, 3, 0, QString(), QString(), 0,
                              0);
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmCAC> cac;
    QStringList mensagens;
};
