#pragma once
// Bound look-ups of the item engine on the program's connection.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <utility>
#include <vector>

// Named values bound to a statement's :NAME parameters.
using TLista = std::vector<std::pair<const char*, QVariant>>;
using TListaLinhas = std::vector<QVariantList>;

// The first row of a query (empty when none), every row, the first column as text, a statement.
QVariantList LinhaDe(const QString& sql, const TLista& parametros);
TListaLinhas LinhasDe(const QString& sql, const TLista& parametros);
QString TextoDe(const QString& sql, const TLista& parametros);
int Executa(const QString& sql, const TLista& parametros);
