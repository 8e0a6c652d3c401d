/*
 * Gives each login test a complete session: SetUp points the globals dmConexao and Aplicacao at
 * objects the fixture owns, opens the connection and then creates the modules that work on them.
 * TearDown destroys the modules before it clears the globals. Tests change rows with Executa, on
 * the database's own connection, and read them with Valor, on the program's connection.
 */
#pragma once
// The demo database with the connection pair, the context, the general modules and the login
// dialog; the demo user's password enciphered with a key made in the test's folder.

#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <ostream>

#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/ufrmLogin.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

class SessaoDemo : public ::testing::Test {
protected:
    static constexpr const char* kSenha = "QUELTA2026";

    void SetUp() override {
        // Must come before DefineSenha, whose Cript call uses the key from this folder.
        DefineDiretorioChave(banco.Folder());
        conexao = std::make_unique<TdmConexao>();
        aplicacao = std::make_unique<TAplicacao>();
        dmConexao = conexao.get();
        Aplicacao = aplicacao.get();
        Aplicacao->BancoDados = QStringLiteral("ORACLE");
        Aplicacao->DataBase = banco.Path();
        Aplicacao->PastaExecutavel = banco.Folder();
        Aplicacao->IP = QStringLiteral("10.0.0.5");
        dmConexao->AtribuiConexao();
        dmConexao->SQLConnection->Open();
        geral = std::make_unique<TdmGeral>();
        // A failure here ends SetUp and skips the test body, but TearDown still runs; resetting
        // the pointers not yet filled does nothing.
        ASSERT_TRUE(geral->ConexaoOK());
        funcoes = std::make_unique<TdmFuncoesGerais>();
        login = std::make_unique<TfrmLogin>();
        login->ParametrosLinha.clear();
        DefineSenha(QStringLiteral("DEMO"), QString::fromLatin1(kSenha));
    }
    void TearDown() override {
        login.reset();
        funcoes.reset();
        geral.reset();
        conexao.reset();
        // Cleared after the modules are gone, so their destructors still find both globals set.
        dmConexao = nullptr;
        Aplicacao = nullptr;
    }

    void Executa(const QString& sql) { banco.Connection().Execute(sql); }
    void DefineSenha(const QString& usuario, const QString& senha) {
        // Both values are filled in by one arg() call, so a "%2" inside the enciphered text is not
        // mistaken for the second marker.
        Executa(QStringLiteral("update GER_USUARIO set SENHA = '%1' where LOGIN = '%2'")
                    .arg(Cript(senha), usuario));
    }
    QString Valor(const QString& sql) { return dmConexao->ExecutaSQLString(sql); }
    QString LogQuelta() const {
        QFile arquivo(banco.Folder() + QStringLiteral("/logquelta.txt"));
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    }
    bool LoginAutomatico(const QString& usuario, const QString& senha) {
        Aplicacao->ELoginAutomatico = true;
        return login->LogaUsuario(usuario, senha, QString(), QString(), QString(), QString());
    }

    ScriptedDialogs dialogos;
    // Declared before the modules, so the database is destroyed after them.
    TTestDatabase banco{true};
    std::unique_ptr<TdmConexao> conexao;
    std::unique_ptr<TAplicacao> aplicacao;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TfrmLogin> login;
};
