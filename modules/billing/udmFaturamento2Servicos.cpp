// The client's forwarders to the server twin's operations, arguments passed unchanged.
#include <QByteArray>

#include "core/messages/QORUtilsMensagens.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/billing/udmFaturamento2Server.h"

// The base class hands out the server half as a general pointer, so the forwarders below come
// through here to get it with its real type. The static_cast checks nothing at run time: it holds
// only while the half paired with this module is a TdmFaturamento2Server. The pair must also exist
// before a forwarder is called, because the pointer is dereferenced at once.
TdmFaturamento2Server& TdmFaturamento2::Gemeo() const {
    return *static_cast<TdmFaturamento2Server*>(Servidor());
}

// pXMLNFE travels as text, while AtualizaCFE below takes pDanfe as raw bytes; neither is converted
// on the way.
void TdmFaturamento2::AtualizaNFE(const QString& pNumeroNF, const QString& pSerieNF, const QString& pTipoTransacao,
                                  const QString& pContador, const QString& pXMLNFE) {
    Gemeo().AtualizaNFE(pNumeroNF, pSerieNF, pTipoTransacao, pContador, pXMLNFE);
}

void TdmFaturamento2::AtualizaCFE(const QString& pNumeroNF, const QString& pSerieNF, const QString& pTipoTransacao,
                                  const QString& pContador, const QByteArray& pDanfe) {
    Gemeo().AtualizaCFE(pNumeroNF, pSerieNF, pTipoTransacao, pContador, pDanfe);
}

// PConexao is the caller's own connection, passed on as a bare pointer. Nothing here opens,
// commits or closes it, so it must stay valid until the call returns.
void TdmFaturamento2::AtualizaNossoNumero(int pEmpresa, int pRevenda, int PTitulo, int PCliente,
                                          const QString& PDuplicata, const QString& PNossoNumero,
                                          const QString& PDigNossoNumero, TSQLConnection* PConexao) {
    Gemeo().AtualizaNossoNumero(pEmpresa, pRevenda, PTitulo, PCliente, PDuplicata, PNossoNumero, PDigNossoNumero,
                                   PConexao);
}

void TdmFaturamento2::AtualizaNFTirvaneTeleVendas(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                                  int pContador, const QString& pTipoTransacao,
                                                  const QString& pTipo) {
    // The last argument is not in this method's signature: the client adds its own message
    // callback. get() lends the pointer and cbMensagemUtils keeps the ownership.
    Gemeo().AtualizaNFTirvaneTeleVendas(pEmpresa, pRevenda, pNroNF, pSerieNF, pContador, pTipoTransacao, pTipo,
                                           cbMensagemUtils.get());
}

// This call and the next two have no callback parameter, unlike GravaNFSugar, so the message
// callback is not passed to them.
void TdmFaturamento2::GravaNFChrysler(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                      const QString& pTipoTransacao, int pContador) {
    Gemeo().GravaNFChrysler(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador);
}

void TdmFaturamento2::GravaNFFiat(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                  const QString& pTipoTransacao, int pContador) {
    Gemeo().GravaNFFiat(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador);
}

void TdmFaturamento2::GravaNFYamaha(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                    const QString& pTipoTransacao, int pContador) {
    Gemeo().GravaNFYamaha(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador);
}

void TdmFaturamento2::GravaNFSugar(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                   const QString& pTipoTransacao, int pContador) {
    // The parameters are those of the three calls above, with the message callback added at the
    // end.
    Gemeo().GravaNFSugar(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador, cbMensagemUtils.get());
}

void TdmFaturamento2::GeraDadosParaGestaoDeDescarte(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                                    const QString& pTipoTransacao, int pContador) {
    Gemeo().GeraDadosParaGestaoDeDescarte(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador,
                                             cbMensagemUtils.get());
}

// The server's figure is returned as it comes, with no rounding here; the same holds for the three
// variants below.
double TdmFaturamento2::CalculoDaComissao(int PFormula, double PComissao, int POperacao, int POrdem,
                                          const QString& PTipoItem, int PEmpresa, int PRevenda) {
    return Gemeo().CalculoDaComissao(PFormula, PComissao, POperacao, POrdem, PTipoItem, PEmpresa, PRevenda);
}

// Six doubles stand in a row from PComissao to PValorFranquia. The compiler accepts them in any
// order, so a caller that swaps two gets a wrong commission and no error.
double TdmFaturamento2::CalculoDaComissaoMec(int PFormula, double PComissao, double PValServico, double PValDesconto,
                                             double PHoraFaturada, double PHoraTrabalhada, double PValorFranquia,
                                             const QString& PFormaComissao) {
    return Gemeo().CalculoDaComissaoMec(PFormula, PComissao, PValServico, PValDesconto, PHoraFaturada,
                                        PHoraTrabalhada, PValorFranquia, PFormaComissao);
}

// This variant takes the number PNroOS where the one above takes the values and hours themselves.
double TdmFaturamento2::CalculoDaComissaoHonda(int PFormula, double PComissao, int PNroOS, int PEmpresa,
                                               int PRevenda) {
    return Gemeo().CalculoDaComissaoHonda(PFormula, PComissao, PNroOS, PEmpresa, PRevenda);
}

// Six integers follow PNroOS onwards, and POrdem stands after PVendedor here but after POperacao
// in CalculoDaComissao, so arguments can't be copied from one call to the other.
double TdmFaturamento2::CalculoDaComissaoPelsor(int PFormula, double PComissao, int PNroOS, int PVendedor,
                                                int POrdem, int PNroSolicitacao, int PEmpresa, int PRevenda) {
    return Gemeo().CalculoDaComissaoPelsor(PFormula, PComissao, PNroOS, PVendedor, POrdem, PNroSolicitacao, PEmpresa,
                                           PRevenda);
}
