#pragma once
// The import's item-mapping step (which stock item each XML code stands for, with the supplier's
// saved substitutions) and the pre-note freight step (carrier and additional data).

#include <QString>
#include <functional>
#include <memory>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

class TClientDataSet;
struct TOpcoesItemXML;

// The code an XML item is known by: cProd, or the code in xProd when the retail edition's
// tag option asks for it.
QString CodigoXMLDoItem(const TOpcoesItemXML& opcoes, const TProduto& item);

// The XML-item list, empty, with its fields and its index on ITEM_ESTOQUE_XML.
std::unique_ptr<TClientDataSet> CriaListaItensXML();

// What the list says of one XML code.
struct TMapeamentoItem {
    bool Encontrado = false;
    QString ItemEstoque;  // public code of the stock item to use
    bool TemItemFornecedor = false;
};
TMapeamentoItem ItemMapeado(TClientDataSet& cdsitemseleciona, const QString& codigoXML);

struct TOpcoesMapeamento {
    bool bPvSubtItensComConfirmacaoAutomatica = true;  // batch: saved substitutions apply, nothing is written
    // The item-mapping window over the list (with a user); unset, the list stays as built.
    std::function<void(TClientDataSet& lista)> MostraMapeamento;
};

// Builds the list for the note (kept when it already belongs to it), applies the supplier's saved
// substitutions and, with a user, writes the confirmed choices back to PEC_ITEM_FORNECEDOR.
void AtualizaItensConformeXML(TOpcoesItemXML& opcoes, const TOpcoesMapeamento& mapeamento,
                              TNotaFiscalEletronica& Nota);

// The letter FRETE_POR_CONTA stores for a freight modality.
QString RetornaFretePorConta(TModalidadeFrete modalidade);

// Registers the XML's carrier when unknown and writes the pre-note's additional data; false on any
// error. ViaTransporte: key value of the transport-mode combo.
bool GravaDadosPreNota(const TOpcoesItemXML& opcoes, TNotaFiscalEletronica& Nota, int ViaTransporte);
