#pragma once
// What the integration modules of the general functions share: each is made for one call, without
// owner, on the connection and database kind that call hands it, and translates its statements
// for that kind with its own copy of the open hook.

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>

#include "core/connection/uDataModulePair.h"

class TSQLConnection;

class TdmIntegracaoVornDMS : public TDataModuleServer {
    Q_OBJECT
public:
    // The open hook of the module's datasets: the pair's rewrite for sPbBanco, with the module's
    // branch argument.
    void sdsPadraoBeforeOpen(TDataSet& DataSet);
    // What an operation does to a dataset before it queries: no metadata, this module's open hook,
    // the connection of the call.
    void PreparaDataSet(TSQLDataSet& DataSet, TSQLConnection* Conexao);

    QString sPbBanco;  // database kind of the call

protected:
    explicit TdmIntegracaoVornDMS(const TVariantePar& variante);
    virtual int RevendaTraducao() const { return 1; }
    // Every row of a query on the dataset, with the named values its text takes.
    QList<QVariantList> Consulta(TSQLDataSet& DataSet, const QString& sql, const TParams& params);
    // A change on the dataset's connection, with the named values its text takes; the rows touched.
    int Executa(TSQLDataSet& DataSet, const QString& sql, const TParams& params);
};

// Holds an integration module for the length of one call: created without owner, reachable
// through its unit variable while the call runs, released when the holder goes (the variable gets
// back what it held before).
template <typename TModulo>
class TModuloDaChamada {
public:
    explicit TModuloDaChamada(TModulo*& variavel)
        : variavel_(variavel), anterior_(variavel), modulo_(std::make_unique<TModulo>()) {
        variavel_ = modulo_.get();
    }
    ~TModuloDaChamada() { variavel_ = anterior_; }
    TModuloDaChamada(const TModuloDaChamada&) = delete;
    TModuloDaChamada& operator=(const TModuloDaChamada&) = delete;

    TModulo& operator*() const { return *modulo_; }
    TModulo* operator->() const { return modulo_.get(); }

private:
    TModulo*& variavel_;
    TModulo* anterior_;
    std::unique_ptr<TModulo> modulo_;
};
