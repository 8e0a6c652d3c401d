#pragma once
// The general pair on the demo database (its calendar of 2026), company and branch 1.1, on
// Monday 16/03/2026, as the demo user.

#include <gtest/gtest.h>

#include <memory>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/ScriptedDialogs.h"

class GeralNoDemo : public ConexaoDeTeste {
protected:
    GeralNoDemo() : ConexaoDeTeste(true, false) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->Usuario = 1;
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 16);
        TerminaAplicacao = [] {};
        geral = std::make_unique<TdmGeral>();
        ASSERT_TRUE(geral->ConexaoOK());
    }
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // The first column of the first row as text; "<none>" without a row.
    QString Valor(const QString& sql) {
        auto cursor = banco.Connection().OpenCursor(sql);
        return cursor->Next() ? cursor->Value(0).toString() : QStringLiteral("<none>");
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};
