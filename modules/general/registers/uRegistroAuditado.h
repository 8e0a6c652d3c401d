#pragma once
// The audited registers of the suite's data modules: every post and delete is written at once
// together with its change audit, in one transaction, so that a change the database refuses leaves
// no audit behind. One rule per dataset: its table, its key fields and the checks around it.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/data/ClientDataSet.h"

class TSQLDataSet;

// What a refused apply of a post does with the row.
enum class TRecusaPost { VoltaEdicao, Descarta };

struct TRegraAuditada {
    QString tabela;
    QStringList chave;
    // Checks before the post and before the delete; raising stops it (EAbort: silently).
    std::function<void(TClientDataSet&)> antesGravar;
    std::function<void(TClientDataSet&)> antesExcluir;
    // Statements written with a post's change, in the same transaction: before and after the apply.
    std::function<void(TClientDataSet&)> comAplicacao;
    std::function<void(TClientDataSet&)> aposAplicar;
    TRecusaPost recusa = TRecusaPost::VoltaEdicao;
    bool releAposGravar = false;
};

// Declares a dataset's parameters from "Nome" (an integer), "Nome:A" (a text) and "Nome:D" (a
// date-time), separated by ";".
void DeclaraParametros(TClientDataSet& dataSet, const char* parametros);

// The values of the key fields of the current row as text, joined by "-".
QString ChaveAuditoria(const TDataSet& dataSet, const QStringList& campos);

// Binds the audited post and delete of a dataset. cdsLcDelete is the module's delete snapshot,
// replaced by every delete; comandos gives the module's statement dataset that opens savepoints
// (asked at each write: the module may bind its handlers before its server twin exists).
void AuditaRegistro(TClientDataSet& dataSet, const TRegraAuditada& regra,
                    std::unique_ptr<TClientDataSet>& cdsLcDelete, std::function<TSQLDataSet&()> comandos);

// A register's change, its audit and the statements that go with it are written together: in a
// transaction of their own, or in a savepoint of the caller's.
class TBlocoGravacao {
public:
    explicit TBlocoGravacao(TSQLDataSet& comandos);
    ~TBlocoGravacao();
    TBlocoGravacao(const TBlocoGravacao&) = delete;
    TBlocoGravacao& operator=(const TBlocoGravacao&) = delete;

    void Termina(bool confirma);

private:
    TSQLDataSet& comandos_;
    bool propria_;
    bool aberto_ = true;
};
