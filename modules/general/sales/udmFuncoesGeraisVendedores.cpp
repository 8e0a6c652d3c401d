// Client forwarders of the invoice sellers, the customer's pool mark and the economic-lot discount.

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"

namespace {

// Gives the callback that the forwarders below hand to the server for its messages. It is null
// while dmGeral is not set, so the calls still go out without one. The pointer is borrowed and
// must not be deleted here.
TJSONCallback* Mensagens() {
    return dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr;
}

}  // namespace

bool TdmFuncoesGerais::ExisteVendedorTipo(int Empresa, int Revenda, qint64 NotaFiscal, const QString& Serie,
                                          const QString& TipoTransacao, int Contador, const QString& TipoVendedor,
                                          int Vendedor) {
    // The server takes the invoice number as a double. The conversion is exact up to 2^53
    // (9007199254740992), so ordinary invoice numbers arrive unchanged.
    return dmFuncoesGeraisServer->ExisteVendedorTipo(Empresa, Revenda, double(NotaFiscal), Serie, TipoTransacao,
                                                     Contador, TipoVendedor, Vendedor);
}

bool TdmFuncoesGerais::ManutencaoVendedorNota(const QString& TipoOperacao, int Empresa, int Revenda,
                                              double NotaFiscal, const QString& Serie, const QString& TipoTransacao,
                                              int Contador, int Vendedor, const QString& TipoVendedor,
                                              int NovoVendedor) {
    // The callback goes in before NovoVendedor, so the server's argument order differs from this
    // method's.
    return dmFuncoesGeraisServer->ManutencaoVendedorNota(TipoOperacao, Empresa, Revenda, NotaFiscal, Serie,
                                                         TipoTransacao, Contador, Vendedor, TipoVendedor, Mensagens(),
                                                         NovoVendedor);
}

void TdmFuncoesGerais::AtualizaClienteBolsao(int pCliente, const QString& pValor) {
    // Nothing is returned here; the callback is the one channel passed along for messages.
    dmFuncoesGeraisServer->AtualizaClienteBolsao(pCliente, pValor, Mensagens());
}

double TdmFuncoesGerais::DescontoLoteEconomico(int cod_item, int num_lote) {
    return dmFuncoesGeraisServer->DescontoLoteEconomico(cod_item, num_lote);
}
