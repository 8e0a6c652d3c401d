#pragma once
// The connection pair on a fresh test database (embedded, or on Firebird: see TTestDatabase), as the
// start-up builds it: the globals dmConexao and Aplicacao set, the connection open, company 1 and
// branch 1, user 7.
// Header only: the test programs that use it link core.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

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
        leitura_.reset();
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
        auto cursor = Leitura().OpenCursor(sql);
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
    // its table's name and its values joined by "|". On the server the reads share one transaction,
    // one snapshot, instead of a transaction for each of some four hundred tables.
    QStringList Banco() {
        const bool umaTransacao = TTestDatabase::OnFirebird();
        if (umaTransacao) {
            Leitura().StartTransaction();
        }
        QStringList tudo;
        for (const QString& tabela : banco.TablesWithRows(Leitura())) {
            auto linhas = Leitura().OpenCursor(QStringLiteral("select * from ") + tabela);
            while (linhas->Next()) {
                QString linha = tabela;
                for (int i = 0; i < linhas->ColumnCount(); ++i) {
                    linha += QLatin1Char('|') + linhas->Value(i).toString();
                }
                tudo.append(linha);
            }
        }
        if (umaTransacao) {
            Leitura().Commit();
        }
        return tudo;
    }
    // The names of a table's columns in their order, as the connection describes a query's result
    // (either kind; the embedded engine's pragma is its own).
    QStringList Colunas(const QString& tabela) {
        auto cursor =
            Leitura().OpenCursor(QStringLiteral("select * from ") + tabela + QStringLiteral(" where 1 = 0"));
        QStringList nomes;
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            nomes.append(cursor->Column(i).Name);
        }
        return nomes;
    }
    // The count of rows a query finds, read on a second connection.
    int Conta(const QString& tabelaEFiltro) {
        auto cursor = Leitura().OpenCursor(QStringLiteral("select count(*) from ") + tabelaEFiltro);
        return cursor->Next() ? cursor->Value(0).toInt() : -1;
    }

    TTestDatabase banco;
    std::unique_ptr<TdmConexao> conexao;
    std::unique_ptr<TAplicacao> aplicacao;

private:
    // The second connection the reads share, opened on first use and kept for the test: a server
    // reads a table's description once per connection, which costs more than the rows of a test.
    // Each query outside a transaction sees what was committed when it ran.
    TSQLConnection& Leitura() {
        if (!leitura_) {
            leitura_ = banco.OpenConnection();
        }
        return *leitura_;
    }

    bool abre_;
    std::unique_ptr<TSQLConnection> leitura_;
};
