#pragma once
// Bound statements on the shared connection: the values of a statement, each bound with the type
// it was given, and the few ways the general services read and change rows with them.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"

// Named values for a statement, each bound with the type it was given.
class TValoresSQL {
public:
    TValoresSQL& Texto(const QString& nome, const QString& valor);
    TValoresSQL& Inteiro(const QString& nome, qint64 valor);
    TValoresSQL& Numero(const QString& nome, double valor);
    TValoresSQL& Data(const QString& nome, TDateTime valor);
    TValoresSQL& Nulo(const QString& nome, TFieldType tipo);
    // A text that is a number goes in as one; anything else (empty included) as null.
    TValoresSQL& InteiroDoTexto(const QString& nome, const QString& texto);
    // The session's company and branch as EMPRESA and REVENDA.
    TValoresSQL& Sessao();

    TParams Params;
};

// The first column of the first row; an invalid value when there is no row.
QVariant PrimeiroValorSQL(const QString& sql, const TParams& params = TParams());
// The first row; empty when there is none.
QVariantList PrimeiraLinhaSQL(const QString& sql, const TParams& params = TParams());
// Every row.
QList<QVariantList> LinhasSQL(const QString& sql, const TParams& params = TParams());
// The statement as a log shows it: each parameter written in as its value, numbers with a point.
QString ComValores(const QString& sql, const TParams& params);
// A statement on the shared connection; the rows it touched.
int ExecutaSQL(const QString& sql, const TParams& params = TParams());

// One unit of work on the shared connection: its own transaction, or a savepoint inside the
// caller's open one. Undone when left without Confirma.
class TTransacaoSQL {
public:
    explicit TTransacaoSQL(const QString& savepoint);
    ~TTransacaoSQL();
    TTransacaoSQL(const TTransacaoSQL&) = delete;
    TTransacaoSQL& operator=(const TTransacaoSQL&) = delete;
    void Confirma();
    void Desfaz();

private:
    QString savepoint_;
    bool propria_;
    bool aberta_ = true;
};
