#pragma once
// Devolution links of an imported invoice: each returned item is tied to the invoices its XML
// references (FAT_MOVIMENTO_ITEM_DEVOLUCAO).

#include <QString>
#include <memory>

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

// Writes the collected links, all or none, inside the invoice's transaction when one is open (in
// one of its own otherwise). False after a failed row, reported through the error log.
bool GravaItemDevolucao(TOpcoesItemXML& opcoes, const QString& Form);
