// Client forwarders of the parts order lines, the price by valuation letter and the price history.

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"

// pcdsSelecao is the packet the server may change; pcdsSelecionado is const and serves as input.
// The seven field names are all strings, so their order alone tells the server which column is
// which, and an exchanged pair would still compile.
void TdmFuncoesGerais::InsereSelecao(TDataPacket& pcdsSelecao, const TDataPacket& pcdsSelecionado,
                                     const TArgumentosItemPeca& a, const QString& pCampoOrdem,
                                     const QString& pCampoCodigo, const QString& pCampoQuantidade,
                                     const QString& pCampoPreco, const QString& pCampoDesconto,
                                     const QString& pCampoPreco4Casas, const QString& pCampoPerDesconto) {
    dmFuncoesGeraisServer->InsereSelecao(pcdsSelecao, pcdsSelecionado, a, pCampoOrdem, pCampoCodigo,
                                         pCampoQuantidade, pCampoPreco, pCampoDesconto, pCampoPreco4Casas,
                                         pCampoPerDesconto);
}

// Takes the values of one line directly, where InsereSelecao takes a packet and field names. The
// five doubles from quantidade to val_frete are told apart by position alone.
void TdmFuncoesGerais::InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor, double desconto,
                                    double pctdesconto, double val_frete, TDataPacket& pcdsSelecao,
                                    const TArgumentosItemPeca& a, const QString& pOrdemCompraCliente,
                                    const QString& pCodItemPedidoCompra) {
    dmFuncoesGeraisServer->InsereUmItem(Ordem, itemestoque, quantidade, valor, desconto, pctdesconto, val_frete,
                                        pcdsSelecao, a, pOrdemCompraCliente, pCodItemPedidoCompra);
}

// bool and int convert into each other silently, so pUsaPrecoMarkUp and CodItem must keep their
// places.
double TdmFuncoesGerais::RetornaPrecoPublico(const QString& pValorizacao, bool pUsaPrecoMarkUp, int CodItem) {
    return dmFuncoesGeraisServer->RetornaPrecoPublico(pValorizacao, pUsaPrecoMarkUp, CodItem);
}

bool TdmFuncoesGerais::GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco, bool bPfAgenda) {
    // Without dmGeral the server gets a null callback. Otherwise get() lends the pointer and
    // dmGeral stays its owner. On the server's side the callback sits before bPfAgenda, not at the
    // end.
    return dmFuncoesGeraisServer->GravaPrecoHistorico(pEmpresa, pItemEstoque, pPreco,
                                                      dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, bPfAgenda);
}
