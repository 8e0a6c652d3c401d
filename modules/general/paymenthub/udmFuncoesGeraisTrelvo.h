#pragma once
// The client side of the payment hub: the server operations, the switches of the logged-in branch,
// and the payment e-mail with its attachment copied beside the program first.

#include <QString>

#include "platform/data/DataPacket.h"

namespace TrelvoCliente {

bool UtilizaTrelvo(int PEmpresa, int PRevenda);
bool UtilizaTrelvo();
bool UtilizaPagarme(int PEmpresa, int PRevenda);
bool UtilizaPagarme();
QString AutenticacaoTrelvo(int pEmpresa, int pRevenda);
QString BuscaPagamentoTrelvo(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken, const QString& pOrder);
QString EnviaCancelTrelvo(int pEmpresa, int pRevenda, const QString& pToken, const QString& pSecretKey,
                          const QString& pMerchantOrderId, const QString& pRequestId);
QString BuscaPagamentoMundipagg(const QString& pOrder);
QString PreCheckoutTrelvo(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                          const QString& pEmailCliente, double pValTotal, double pValDesconto,
                          const TDataPacket& pDatasetPagamentos, const TDataPacket& pDatasetItens,
                          const QString& pTipo);
// The attachment goes as a copy "OSTemp<yyyymmddhhnnss>.pdf" in the program's folder, which keeps
// the five latest copies.
QString EnviaEmailTrelvo(const QString& pEmail, const QString& pUrl, const QString& pAnexo, const QString& pNroOS,
                         const QString& pTipo, const QString& pStatus);

}  // namespace TrelvoCliente
