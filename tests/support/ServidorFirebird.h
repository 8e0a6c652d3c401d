#pragma once
// A private Firebird server for one test program, started on first use by the project's script
// (scripts/firebird-privado.sh: its own folder, a free loopback port, an administrator password made
// here) and stopped when the program ends; it never touches a system service. Databases made on it
// come from db/ as the embedded test database does: one made once per program and content, then
// copied for each test.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/sql/SQLConnection.h"

class TServidorFirebird {
public:
    // The program's server; raises Exception when it cannot start.
    static TServidorFirebird& Instancia();
    ~TServidorFirebird();

    // A fresh database built from db/schema (and db/demo), as its Firebird address.
    QString NovoBanco(bool comDemo);
    // Drops a database NovoBanco made, once its test has closed its connections.
    void RemoveBanco(const QString& endereco);
    // A connection of the INTERBASE kind on the address, open.
    std::unique_ptr<TSQLConnection> Conecta(const QString& endereco) const;
    QString Senha() const { return senha_; }

private:
    TServidorFirebird();
    QString Endereco(const QString& arquivo) const;

    QString pasta_;
    QString porta_;
    QString senha_;
    QString modelos_[2];
    int bancos_ = 0;
};
