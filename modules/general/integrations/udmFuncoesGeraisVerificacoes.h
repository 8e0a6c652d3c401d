#pragma once
// The client side of the ERP credit limit, database space and cost-centre checks; the ERP wait
// shows a small window while a user is there.

#include <QString>

namespace VerificacoesCliente {

bool VerificaClienteSAP(int pCliente, double& pVlrLimite, double& pVlrUtilizado, double& pVlrDisponivel,
                        int& pCodClienteFaturamento);
void VerificaTablespaces();
bool VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString& pMensagemInativo);

}  // namespace VerificacoesCliente
