#pragma once
// Checks of the customer a sale or a workshop order is billed to: whether billing another customer
// needs an approval, and the customer's (or group's) open receivables month by month against the
// credit limit.

#include <QString>

#include "platform/data/DataPacket.h"

// The approval function that lets a sale be billed to another customer on an approval-type condition.
constexpr int kFuncaoFaturarOutroCliente = 368;

// 0 when no approval is needed; otherwise 1 + the approval state (1 to 4), 0 for an unknown state.
int ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                             const QString& Tipo_Servico_os);

// MES (month/year), VALOR (open amount of the month) and SALDO (limit minus VALOR) from the earliest
// month to the latest; false (empty table) without open titles or on an error.
bool ValorTitulosAbertoMensal(TDataPacket& pDatset, int pCliente, int pGrupo);
