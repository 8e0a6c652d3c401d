#pragma once
// One unit of writes on a connection: a transaction of its own, or a savepoint inside the
// caller's transaction. Undone unless confirmed before it goes out of scope.

#include <QString>

class TSQLConnection;

class TUnidadeGravacao {
public:
    TUnidadeGravacao(TSQLConnection& conexao, const QString& savepoint);
    ~TUnidadeGravacao();
    TUnidadeGravacao(const TUnidadeGravacao&) = delete;
    TUnidadeGravacao& operator=(const TUnidadeGravacao&) = delete;

    void Confirma();

private:
    void Desfaz();
    TSQLConnection& conexao_;
    QString savepoint_;
    bool propria_ = false;
    bool aberta_ = true;
};
