#pragma once
// Small routines the import dialog's engines share: codes and order numbers taken from item texts,
// unit conversion look-ups, a stock item's branch record, the typed values of the import's
// statements, the order choice of branches on the RIM order system, and the cost of an item of a
// validated returned-goods origin.

#include <QString>

class TClientDataSet;
class TDataSet;
class TParam;
class TParams;

namespace ImportaNFe {

// The item code carried in a description: from its sixth character up to the first blank after
// it (the blank left out); empty when no blank follows.
QString ExtraiCodigoDescricao(const QString& Texto);
// The order number between "Numero Pedido :" and "Caixa(s)" of an item's additional text; the
// whole text when that part is empty.
QString ExtraiNumeroPedido(const QString& Texto);
// Base units in one unit of PEC_UNIDADE_MEDIDA; 1 for an unknown unit. A factor stored as 0 (or
// null) cannot convert a quantity and is an error.
double RetornaFatorConversao(const QString& Unidade);
// The unit in which the supplier invoices the stock item; empty when none is registered.
QString RetornaUnidadeConversaoFornecedor(const QString& Fornecedor, const QString& Item);
// Creates the branch record of a stock item through the parts module's rules; false on any error.
bool IncluiItemRevenda(int Item);
// Gives a statement parameter the value of one column of the import's statements. The first letter
// of Tipo says how Valor is read: "A" text, "D" date, "H" date and time (program's formats), "F" a
// number written with a decimal comma and thousands points, "N" a plain number; an empty Valor is
// null. Any other letter is an error, as is a date that does not read.
void FormataCampoInsert(TParam& Param, const QString& Valor, const QString& Tipo);
// True only for a branch of brand "NISS" whose NIS_PARAMETRO says it works with the RIM orders.
bool UtilizaRIMNissan();
// The order-choice rows behave as radio buttons: after the current row was ticked ("S"), every
// other ticked row is unticked. The current row stays current.
void MantemUmPedidoSelecionado(TDataSet& Pedidos);
// True when some row is ticked; the first ticked row is then current, else the current row stays.
bool PedidoNissanSelecionado(TDataSet& Pedidos);
// Unit cost of a stock item of the origin invoice's items (Tipo 1 with ICMS withheld, 2 without);
// 0 for a missing item, another Tipo or a stored quantity of 0.
double RetornaCustoItemOrigem(TDataSet& ItensOrigem, int ItemEstoque, int Tipo);
// ICMS_RETIDO_RECOLHER of the CFOP for the session's company and branch; "N" without a row.
QString RetornaICMSRetidoRecolher(int CFOP);
// The order text without its three-character prefix.
QString RetiraPrefixoPedido(const QString& Texto);
// Posts the row of a set that applies each post at once. A row the database refused (kept in the
// change log after the module's own message) raises Texto: the invoice cannot stand without it.
void PostaAplicado(TClientDataSet& Dados, const QString& Texto);
// Empties an open, browsing set whose query (CommandText with the values of its Params) now reads
// no row, keeping it open with its fields; true then. False, with the set as it was, when it is not
// open and browsing, has no query of its own or its query reads rows: it must be opened again.
bool EsvaziaSemLinhas(TClientDataSet& Dados);
// Reads the rows of one contact of the session's branch into a set of the params EMPRESA, REVENDA
// and CONTATO. A set with those params left open and unchanged by the previous file reads them
// again in place, keeping its fields; any other is opened anew with them.
void ReabrePorContato(TClientDataSet& Dados, int Contato);

// Puts the invoice's key in the first six params of a list, in the order ChaveNota names them.
void PreencheChave(TParams& params, double numero, const QString& serie, const QString& transacao, int contador);
// The invoice's key (EMPRESA, REVENDA, NUMERO, SERIE, TRANSACAO, CONTADOR) in a list made once a thread
// and refilled for each statement.
const TParams& ChaveNota(double numero, const QString& serie, const QString& transacao, int contador);

}  // namespace ImportaNFe
