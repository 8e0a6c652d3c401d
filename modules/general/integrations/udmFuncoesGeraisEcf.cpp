/*
 * Forwards the client's fiscal calls to the functions of the same name in EcfServer and hands back
 * their results. The calls that may need to tell the user something also get the session's general
 * message callback, fetched through one local helper. The last-reduction query is the one call
 * that changes a value on the way, because the server side exchanges the date as text.
 */
#include "modules/general/integrations/udmFuncoesGeraisEcf.h"

#include "modules/general/integrations/udmFuncoesGeraisServerEcf.h"
#include "modules/general/session/udmGeral.h"

namespace EcfCliente {
namespace {

// Returns null while dmGeral does not exist. ImpressoraFiscalOK still gives its result then, since
// Avisa drops the message when it has no callback.
TJSONCallback* Mensagens() {
    return dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr;
}

}  // namespace

bool ImpressoraFiscalOK(const QString& PCaixa) {
    return EcfServer::ImpressoraFiscalOK(PCaixa, Mensagens());
}

bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta, const QString& PConteudo,
                              const QString& PSerieOuValor, const QString& PImpressora) {
    return EcfServer::PodeRecomporArquivoEcfSC(PContadorReducaoZ, PContadorCRO, PVendaBruta, PConteudo, PSerieOuValor,
                                               PImpressora);
}

void AtualizaVendaBrutaEcf(const QString& PPastaArqCriptECF, const QString& PSerieECF, double PGrandeTotal) {
    EcfServer::AtualizaVendaBrutaEcf(PPastaArqCriptECF, PSerieECF, PGrandeTotal);
}

void RetornaDadosUltimaRedZQuelta(const QString& Pimpressora, TDateTime& PDataReducao,
                                  QString& PUltimaContadorReducaoZ, QString& PUltimaContadorCOO,
                                  QString& PUltimaContadorCRO, QString& PUltimaVendaBruta) {
    // The server function takes its date as a QString reference, so a local text stands in for the
    // TDateTime. The server overwrites it, so the caller's incoming date has no effect on the
    // query.
    QString data = DateTimeToStr(PDataReducao);
    EcfServer::RetornaDadosUltimaRedZQuelta(Pimpressora, data, PUltimaContadorReducaoZ, PUltimaContadorCOO,
                                            PUltimaContadorCRO, PUltimaVendaBruta);
    // Must follow the server call, as data holds the found date only from then on.
    PDataReducao = StrToDateTime(data);
}

bool IniciaVendaSatKelb(int pEmpresa, int pRevenda, const QString& pEstabelecimento, const QString& pSerialPos,
                        const QString& pCnpj, double pIcmsBaseSAT, double pValorTotalVenda,
                        QString& pReferenciaClient, QString& pIdPagamento, const QString& pGuidPOS) {
    return EcfServer::IniciaVendaSatKelb(pEmpresa, pRevenda, pEstabelecimento, pSerialPos, pCnpj, pIcmsBaseSAT,
                                         pValorTotalVenda, pReferenciaClient, pIdPagamento, pGuidPOS);
}

bool ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString& pChave) {
    return EcfServer::ConciliarCFeMFE(pEmpresa, pRevenda, pOperacao, pChave, Mensagens());
}

}  // namespace EcfCliente
