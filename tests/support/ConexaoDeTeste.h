#pragma once
// The connection pair on a fresh test database (embedded, or on Firebird: see TTestDatabase), as the
// start-up builds it: the globals dmConexao and Aplicacao set, the connection open, company 1 and
// branch 1, user 7.
// Header only: the test programs that use it link core.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "core/connection/udmConexaoServer.h"
#include "support/TestDatabase.h"

class ConexaoDeTeste : public ::testing::Test {
protected:
    // comDemo: the database gets the demo rows too; abre: the connection is opened (the general
    // pair's connection check opens it itself).
    explicit ConexaoDeTeste(bool comDemo = false, bool abre = true) : banco(comDemo), abre_(abre) {}

    void SetUp() override {
        conexao = std::make_unique<TdmConexao>();
        aplicacao = std::make_unique<TAplicacao>();
        dmConexao = conexao.get();
        Aplicacao = aplicacao.get();
        Aplicacao->BancoDados = TTestDatabase::Kind();
        Aplicacao->UsuarioPadraoFirebird = true;
        Aplicacao->DataBase = banco.Path();
        Aplicacao->PastaExecutavel = banco.Folder();
        Aplicacao->Empresa = 1;
        Aplicacao->Revenda = 1;
        Aplicacao->Usuario = 7;
        dmConexao->AtribuiConexao();
        if (abre_) {
            dmConexao->SQLConnection->Open();
        }
    }
    void TearDown() override {
        conexao.reset();
        dmConexao = nullptr;
        Aplicacao = nullptr;
    }
    // A statement run straight on the test database (arranging rows, forcing faults).
    void Executa(const QString& sql) { banco.Connection().Execute(sql); }
    // The rows of a query read on a second connection, each row's columns joined by "|" (null as
    // "<null>").
    QStringList Linhas(const QString& sql) {
        QStringList linhas;
        // The connection outlives its cursor: a server's cursor ends with its connection.
        auto outra = banco.OpenConnection();
        auto cursor = outra->OpenCursor(sql);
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
    // Every row of every table, read on a second connection: the database as a whole, each row as
    // its table's name and its values joined by "|".
    QStringList Banco() {
        auto outra = banco.OpenConnection();
        QStringList tudo;
        for (const QString& tabela : banco.Tables()) {
            auto linhas = outra->OpenCursor(QStringLiteral("select * from ") + tabela);
            while (linhas->Next()) {
                QString linha = tabela;
                for (int i = 0; i < linhas->ColumnCount(); ++i) {
                    linha += QLatin1Char('|') + linhas->Value(i).toString();
                }
                tudo.append(linha);
            }
        }
        return tudo;
    }
    // The count of rows a query finds, read on a second connection.
    int Conta(const QString& tabelaEFiltro) {
        auto outra = banco.OpenConnection();
        auto cursor = outra->OpenCursor(QStringLiteral("select count(*) from ") + tabelaEFiltro);
        return cursor->Next() ? cursor->Value(0).toInt() : -1;
    }

    TTestDatabase banco;
    std::unique_ptr<TdmConexao> conexao;
    std::unique_ptr<TAplicacao> aplicacao;

private:
    bool abre_;
};
