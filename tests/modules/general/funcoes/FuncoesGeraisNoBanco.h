#pragma once
// The connection pair, the general pair and the general-functions pair on a fresh embedded
// database, as the start-up builds them: company 1, branch 1, user 7; dialogs scripted.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "modules/general/udmFuncoesGerais.h"
#include "modules/general/udmFuncoesGeraisServer.h"
#include "modules/general/udmGeral.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

class FuncoesGeraisNoBanco : public ::testing::Test {
protected:
    void SetUp() override {
        conexao = std::make_unique<TdmConexao>();
        aplicacao = std::make_unique<TAplicacao>();
        dmConexao = conexao.get();
        Aplicacao = aplicacao.get();
        Aplicacao->BancoDados = QStringLiteral("ORACLE");
        Aplicacao->DataBase = banco.Path();
        Aplicacao->PastaExecutavel = banco.Folder();
        Aplicacao->Empresa = 1;
        Aplicacao->Revenda = 1;
        Aplicacao->Usuario = 7;
        dmConexao->AtribuiConexao();
        dmConexao->SQLConnection->Open();
    }
    void TearDown() override {
        funcoes.reset();
        geral.reset();
        conexao.reset();
        dmConexao = nullptr;
        Aplicacao = nullptr;
    }
    // The general pair, for the audit's counter and clock.
    void CriaGeral() { geral = std::make_unique<TdmGeral>(); }
    void CriaFuncoes() { funcoes = std::make_unique<TdmFuncoesGerais>(); }

    void Executa(const QString& sql) { banco.Connection().Execute(sql); }
    // The rows of a query, each row's columns joined by "|" (null as "<null>").
    QStringList Linhas(const QString& sql) {
        QStringList linhas;
        auto cursor = banco.OpenConnection()->OpenCursor(sql);
        while (cursor->Next()) {
            QStringList colunas;
            for (int i = 0; i < cursor->ColumnCount(); ++i) {
                const QVariant valor = cursor->Value(i);
                colunas.append(valor.isNull() ? QStringLiteral("<null>") : valor.toString());
            }
            linhas.append(colunas.join(QLatin1Char('|')));
        }
        return linhas;
    }

    ScriptedDialogs dialogos;
    TTestDatabase banco;
    std::unique_ptr<TdmConexao> conexao;
    std::unique_ptr<TAplicacao> aplicacao;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
};
