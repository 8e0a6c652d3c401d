// The client forwarders of the posting into stock and of the stock adjustments.

#include "core/QORUtilsMensagens.h"
#include "modules/parts/udmPeca.h"
#include "modules/parts/udmPecaServer.h"

// Hands the posting to dmPecaServer and returns its result untouched, so dmPecaServer must be set
// before any of these methods is called. The processing date crosses as text made by
// DateTimeToStr, a form the server side must be able to read back.
int TdmPeca::Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                                     const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                                     const QString& BancoDados, const QString& Operacao, TDateTime Dta_Processamento,
                                     const QString& TipoPeca, bool AProcessaEstoqueTerceiros) {
    // The message callback goes as a bare pointer from get(); ownership stays with
    // cbMensagemUtils, which has to outlive the call.
    return dmPecaServer->Transaciona_Nota_Fiscal(conexao, Empresa, Revenda, NotaFiscal, SerieNotaFiscal, Transacao,
                                                 Contador, BancoDados, Operacao, DateTimeToStr(Dta_Processamento),
                                                 cbMensagemUtils.get(), TipoPeca, AProcessaEstoqueTerceiros);
}

// There is no result to test here: a failure can reach the caller only as an exception.
void TdmPeca::AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, TDateTime pDataReferecia,
                            bool AProcessaEstoqueTerceiros) {
    dmPecaServer->AcertaEstoque(pEmpresa, pRevenda, pItemEstoque, DateTimeToStr(pDataReferecia),
                                AProcessaEstoqueTerceiros);
}

bool TdmPeca::AcertaEstoqueCompleto(int pEmpresa, int pRevenda, TDateTime pDataInicial, TDateTime pDataFinal,
                                    bool pMostraNegativo, bool pComprometido, bool pAtualizaSaldos,
                                    bool pAtualizaDemandas, const QString& pTransacoesDesconsiderar,
                                    bool pCombinadoComPisCofins, bool pVendaFutura, bool pEntregaFutura,
                                    bool pArmazem, int pItemEstoque, bool pTodoEstoque, QVariant& plog) {
    // The callback is slipped in before pItemEstoque, so the order differs from this method's own.
    // Many neighbouring arguments are bool, and two swapped ones would still compile. plog is
    // passed on by its own name, not as a local copy.
    return dmPecaServer->AcertaEstoqueCompleto(pEmpresa, pRevenda, DateTimeToStr(pDataInicial),
                                               DateTimeToStr(pDataFinal), pMostraNegativo, pComprometido,
                                               pAtualizaSaldos, pAtualizaDemandas, pTransacoesDesconsiderar,
                                               pCombinadoComPisCofins, pVendaFutura, pEntregaFutura, pArmazem,
                                               cbMensagemUtils.get(), pItemEstoque, pTodoEstoque, plog);
}

// No date and no callback take part, so every argument passes unchanged and in the same order.
bool TdmPeca::AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                                   double dPfQuantidade, bool bPfComprometeItemPendente) {
    return dmPecaServer->AtualizaItemPendente(iPfEmpresa, iPfRevenda, iPfCodigoItem, sPfPedido, dPfQuantidade,
                                              bPfComprometeItemPendente);
}
