#pragma once
// Devolution links of an imported invoice: each returned item is tied to the invoices its XML
// references (FAT_MOVIMENTO_ITEM_DEVOLUCAO).

#include <QString>
#include <exception>
#include <memory>

#include "platform/text/Exceptions.h"

class TClientDataSet;
class TNotaFiscalEletronica;
struct TOpcoesItemXML;

// The link list, empty, with its fields and its index on CONTA_NOTA_DEVOL.
std::unique_ptr<TClientDataSet> CriaListaDevolucao();
// Empties the list and restarts its numbering: each import collects its own links.
void IniciaListaDevolucao(TOpcoesItemXML& opcoes);

// Looks the stored item up in the referenced invoices and collects links until its quantity is
// covered. A referenced NF-e key that cannot be one is refused (exception) before anything is kept.
void BuscaNotaOrigemDevolucao(TOpcoesItemXML& opcoes, TNotaFiscalEletronica& Nota, int ItemEstoque,
                              double Quantidade, int Empresa, int Revenda, double Numero,
                              const QString& Serie, const QString& Transacao, int Contador, int Ordem);
void IncluiItemDevolucao(TOpcoesItemXML& opcoes, int Empresa, int Revenda, double Numero,
                         const QString& Serie, const QString& Transacao, int Contador, int Ordem, int Item,
                         const QString& NumeroRef, const QString& SerieRef, const QString& TransacaoRef,
                         int ContadorRef, const QString& ChaveRef);

// A link row the database refused inside the invoice's transaction. Whoever rolls that transaction
// back writes the error log afterwards, so that the log row outlives the rollback.
class EFalhaDevolucao : public Exception {
public:
    EFalhaDevolucao(const QString& origem, const QString& sql, const QString& causa);
    // The error-log row of the failure, on the connection's current (or no) transaction.
    void GravaLog() const;

private:
    QString origem_, sql_, causa_;
};

// After the invoice's rollback: the error log of a link failure, when that is what stopped it.
void GravaLogFalhaDevolucao(const std::exception_ptr& falha);

// Writes the collected links, all or none. Inside the invoice's transaction a failed row raises
// EFalhaDevolucao; in a transaction of its own it is rolled back, logged, and false is returned.
bool GravaItemDevolucao(TOpcoesItemXML& opcoes, const QString& Form);
