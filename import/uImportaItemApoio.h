#pragma once
// Small helpers of the item engine: bound look-ups on the program's connection, the branch record
// of a stock item and the unit cost of a returned item.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <utility>
#include <vector>

class TClientDataSet;

// Named values bound to a statement's :NAME parameters.
using TLista = std::vector<std::pair<const char*, QVariant>>;
using TListaLinhas = std::vector<QVariantList>;

// The first row of a query (empty when none), every row, the first column as text, a statement.
QVariantList LinhaDe(const QString& sql, const TLista& parametros);
TListaLinhas LinhasDe(const QString& sql, const TLista& parametros);
QString TextoDe(const QString& sql, const TLista& parametros);
int Executa(const QString& sql, const TLista& parametros);

// Creates the branch record of a stock item for the logged-in branch; false when it fails.
bool IncluiItemRevenda(int Item);
// The unit cost of an item of the validated devolution origin: Tipo 1 average cost, 2 without
// retained ICMS; 0 without the item, without a quantity or for another Tipo.
double CustoItemOrigem(TClientDataSet* cdsPvItens, int ItemEstoque, int Tipo);
