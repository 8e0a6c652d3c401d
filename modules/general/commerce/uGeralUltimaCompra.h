#pragma once
// Parts and vehicles on purchase: the stock item that replaces a public part number, the rounding
// of one value, and the taxes per unit the dealer paid on the last purchase of an item, followed
// through inter-branch transfers back to the branch that bought it.

#include <QString>

#include "platform/data/DataPacket.h"
#include "platform/datetime/DateTime.h"

// The item replacing public item coditem in the company; 0 when it is itself or unrelated.
int ItemSubstituido(int codempresa, int coditem);
// "S" rounds to cents, anything else cuts to two decimals.
double ArredondaUmValor(const QString& PTipoArredondamento, double PValor);

// The last purchase rows of a part ("P") or a vehicle, the first row holding the per-unit taxes;
// IdSessao names the trace file written while "DEBUGANDO.TXT" is in the program's folder.
TDataPacket BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                  const QString& PTipoProduto, TDateTime PDataEntSai, const QString& IdSessao);
