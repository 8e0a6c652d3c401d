/*
 * Passes the payment operations on to the functions of the same name in TrelvoServer and hands
 * their answers back unchanged. The overloads without arguments take company and branch from
 * Aplicacao, so it must be filled in before they are called. The e-mail call has work of its own:
 * it makes a time-stamped copy of the attachment in the program's folder and prunes older copies
 * on the way out.
 */
#include "modules/general/paymenthub/udmFuncoesGeraisTrelvo.h"

#include <QDir>
#include <QFile>

#include "core/utils/QORUtilsArquivos.h"
#include "core/context/uAplicacao.h"
#include "modules/general/paymenthub/udmFuncoesGeraisServerTrelvo.h"

namespace TrelvoCliente {

bool UtilizaTrelvo(int PEmpresa, int PRevenda) {
    return TrelvoServer::UtilizaTrelvo(PEmpresa, PRevenda);
}

bool UtilizaTrelvo() {
    return UtilizaTrelvo(Aplicacao->Empresa, Aplicacao->Revenda);
}

bool UtilizaPagarme(int PEmpresa, int PRevenda) {
    return TrelvoServer::UtilizaPagarme(PEmpresa, PRevenda);
}

bool UtilizaPagarme() {
    return UtilizaPagarme(Aplicacao->Empresa, Aplicacao->Revenda);
}

QString AutenticacaoTrelvo(int pEmpresa, int pRevenda) {
    return TrelvoServer::AutenticacaoTrelvo(pEmpresa, pRevenda);
}

QString BuscaPagamentoTrelvo(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken, const QString& pOrder) {
    return TrelvoServer::BuscaPagamentoTrelvo(pEmpresa, pRevenda, pNroOs, pToken, pOrder);
}

QString EnviaCancelTrelvo(int pEmpresa, int pRevenda, const QString& pToken, const QString& pSecretKey,
                          const QString& pMerchantOrderId, const QString& pRequestId) {
    return TrelvoServer::EnviaCancelTrelvo(pEmpresa, pRevenda, pToken, pSecretKey, pMerchantOrderId, pRequestId);
}

QString BuscaPagamentoMundipagg(const QString& pOrder) {
    return TrelvoServer::BuscaPagamentoMundipagg(pOrder);
}

QString PreCheckoutTrelvo(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                          const QString& pEmailCliente, double pValTotal, double pValDesconto,
                          const TDataPacket& pDatasetPagamentos, const TDataPacket& pDatasetItens,
                          const QString& pTipo) {
    return TrelvoServer::PreCheckoutTrelvo(pEmpresa, pRevenda, pNroOs, pToken, pEmailCliente, pValTotal,
                                           pValDesconto, pDatasetPagamentos, pDatasetItens, pTipo);
}

QString EnviaEmailTrelvo(const QString& pEmail, const QString& pUrl, const QString& pAnexo, const QString& pNroOS,
                         const QString& pTipo, const QString& pStatus) {
    const QDir pasta(Aplicacao->PastaExecutavel);
    // The destructor does the pruning, so it runs after the server call in the return statement
    // has ended, and also when that call throws.
    struct TLimpa {
        QString mascara;
        ~TLimpa() { LimpaArquivosExcedentes(mascara, 5); }
    } limpa{pasta.filePath(QStringLiteral("OSTemp*.pdf"))};
    QString anexo;
    // Without an attachment no copy is made, but the pruning still takes place.
    if (!pAnexo.isEmpty()) {
        // The name has a resolution of one second, with "nn" standing for the minutes: 3 March
        // 2024 at 14:05:09 gives OSTemp20240303140509.pdf.
        anexo = pasta.filePath(QStringLiteral("OSTemp") + FormatDateTime(QStringLiteral("yyyymmddhhnnss"), Now()) +
                               QStringLiteral(".pdf"));
        // QFile::copy refuses to overwrite, so a copy made within the same second has to go first.
        QFile::remove(anexo);
        QFile::copy(pAnexo, anexo);
    }
    return TrelvoServer::EnviaEmailTrelvo(pEmail, pUrl, pAnexo, pNroOS, pTipo, pStatus);
}

}  // namespace TrelvoCliente
