/*
 * Base for the parts tests: each test starts with a fixed version and processing date and with the
 * shared modules built on them. The parts module is left out of SetUp, so a derived fixture can
 * put its own settings and grants in place before it calls CriaPeca. Tests read what the user
 * would have seen through Mensagens.
 */
#pragma once
// The connection, general, general-functions and parts pairs on a fresh demo database, as the
// start-up builds them: company 1, branch 1, user 7; dialogs scripted.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/udmPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

class PecasNoBanco : public ConexaoDeTeste {
protected:
    PecasNoBanco() : ConexaoDeTeste(true) {}

    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->VersaoBD = QStringLiteral("5.17");
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 10);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
    }
    void TearDown() override {
        // Modules go in the reverse order of their creation and before the base teardown, so none
        // outlives one built before it.
        peca.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    void CriaPeca() { peca = std::make_unique<TdmPeca>(); }
    // Grants the session user the numbered functions (before the first permission check).
    void Concede(std::initializer_list<int> funcoes) {
        for (int funcao : funcoes) {
            Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, %1)")
                        .arg(funcao));
        }
    }
    // Message texts of the dialogs shown so far, in the order dialogos lists them.
    QStringList Mensagens() {
        QStringList textos;
        for (const TShownDialog& dialogo : dialogos.Shown()) {
            textos.append(dialogo.Message.Text);
        }
        return textos;
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmPeca> peca;
};
