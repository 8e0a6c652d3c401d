#pragma once
// Helpers shared by the profitability operations of the parts server.

#include <QString>
#include <QVariantList>

#include "modules/parts/module/uComandosPeca.h"

namespace Rentabilidade {

// The first row of a bound query, its columns by position; empty without rows.
QVariantList Linha(const QString& sql, Pecas::TValores valores);

// 100 / (1 - percentuais / 100) rounded to cents: what turns a cost into the price that leaves those
// percentages of it. A sum of 100 or more leaves nothing for the cost: an error naming the item.
double Multiplicador(double percentuais, int item);

// The interstate sharing values of a sale line that the profitability reads.
struct TPartilha {
    double Remetente = 0, Destino = 0, FcpEfetivo = 0, FcpDiferido = 0;
};
TPartilha Partilha(int cliente, int cfop, const QString& origem, int contato, double valor, double ipi);

}  // namespace Rentabilidade
