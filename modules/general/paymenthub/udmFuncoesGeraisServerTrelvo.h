#pragma once
// The online payment hub of the general-functions server module: the branch's hub settings and
// switches, the token, the order query, the cancellation, the pre-checkout order and the query of
// the older gateway's payments through the suite's web API. Calls run on the caller's thread and
// answer the hub's reply, or the error text, unread. The server's certificate is verified.

#include <QString>

#include "platform/data/DataPacket.h"
#include "platform/net/HttpClient.h"

namespace TrelvoServer {

struct TParametrosTrelvo {
    QString FUsernameTrelvo, FPasswordTrelvo, FUrlCredencialTrelvo, FUrlEnvioPagtoTrelvo, FUrlBuscaPagtoTrelvo;
};

// The branch's hub settings; empty when the branch is not found.
TParametrosTrelvo BuscaParametrosTrelvo(int pEmpresa, int pRevenda);
bool UtilizaTrelvo(int pEmpresa, int pRevenda);
bool UtilizaPagarme(int pEmpresa, int pRevenda);

// The token request always uses the logged-in branch's credentials.
QString AutenticacaoTrelvo(int pEmpresa, int pRevenda);
QString BuscaPagamentoTrelvo(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken, const QString& pOrder);
QString EnviaCancelTrelvo(int pEmpresa, int pRevenda, const QString& pToken, const QString& pSecretKey,
                          const QString& pMerchantOrderId, const QString& pRequestId);
QString BuscaPagamentoMundipagg(const QString& pOrder);

// Registers the order of a counter sale (pTipo "B", pNroOs the contact) or of a workshop order
// (pNroOs the order) with its items (COD_ITEM, DES_ITEM, QTDE, VAL_UNITARIO, VAL_TOTAL,
// VAL_DESCONTO) and installments (PARCELA, VALOR); the hub's reply with the generated
// "merchantOrderId" as its first member, or the error text.
QString PreCheckoutTrelvo(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                          const QString& pEmailCliente, double pValTotal, double pValDesconto,
                          const TDataPacket& pDatasetPagamentos, const TDataPacket& pDatasetItens,
                          const QString& pTipo);

// The payment link of a counter sale (pTipo "B") or a workshop order (other kinds), or the payment
// notice ("R"), from the branch's general account; pAnexo names the attachment. Empty on success,
// else the error text, which the branch's return user also gets as an internal message.
QString EnviaEmailTrelvo(const QString& pEmail, const QString& pUrl, const QString& pAnexo, const QString& pNroOS,
                         const QString& pTipo, const QString& pStatus);

// The common request of the hub calls; with a token (even empty), a JSON call with the bearer token.
THttpRequest Requisicao(const QString& metodo, const QString& url, const QString& token = QString());
// The reply, or the error text of an error status, logged after the label; with desconhecido an
// empty error text becomes "Erro desconhecido". Other failures raise.
QString Executa(const THttpRequest& r, const QString& rotuloErro, bool desconhecido = false);

// The lower-case hexadecimal SHA-256 of the text in the ANSI code page.
QString GeraAssinaturaCancelTrelvo(const QString& texto);
// A token as the log shows it: its first and last four characters.
QString TokenNoLog(const QString& token);
// One line of "VornTrelvo_<yyyymmdd>.log" in the program's folder.
void EscreveLogTrelvo(const QString& texto);
// The shop address of the pre-checkout's return links (QUELTA_TRELVO_LOJA, else a placeholder).
QString& EnderecoLojaTrelvo();

}  // namespace TrelvoServer
