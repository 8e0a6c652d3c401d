#pragma once
// Three checks of the general-functions server module: a customer's credit limit asked of the ERP
// integration service through its command and answer tables, the database's free space with the
// update service's last run, and whether a seller's cost centre is inactive.

#include <QString>

class TJSONCallback;

namespace VerificacoesServer {

// Waits for the ERP's answer at most twice TEMPOESPERA_SAP seconds (45 without a branch row), in
// attempts half a second apart. False on any failure; a timeout also sets the limit to -1.
// pCodClienteFaturamento becomes the customer whose ERP code the answer names.
bool VerificaClienteSAP(int pCliente, double& pVlrLimite, double& pVlrUtilizado, double& pVlrDisponivel,
                        int& pCodClienteFaturamento);
// Warnings through the callback when the data files or the whole database are close to full, and
// when the database-update service has not run for more than a day.
void VerificaTablespaces(TJSONCallback* cbPfMensagem);
// Whether the cost centre of the seller's department is inactive; the message is filled whenever
// the seller's cost centre is found.
bool VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString& pMensagemInativo);

}  // namespace VerificacoesServer
