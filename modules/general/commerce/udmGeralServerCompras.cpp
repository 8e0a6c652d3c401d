// Parts and vehicles on purchase in the general server module: substituted items, the rounding of
// one value and the taxes of the last purchase.

#include "core/connection/udmConexao.h"
#include "modules/general/commerce/uGeralUltimaCompra.h"
#include "modules/general/session/udmGeralServer.h"

int TdmGeralServer::ItemSubstituido(int codempresa, int coditem) {
    return ::ItemSubstituido(codempresa, coditem);
}

double TdmGeralServer::ArredondaUmValor(const QString& PTipoArredondamento, double PValor) {
    return ::ArredondaUmValor(PTipoArredondamento, PValor);
}

TDataPacket TdmGeralServer::BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                                  const QString& PTipoProduto, const QString& PDataEntSai) {
    return ::BuscaUltimaNotaCompra(PEmpresa, PRevenda, PCodigoProduto, PTipoProduto, StrToDateTime(PDataEntSai),
                                   QString::number(dmConexao->RetornaIDSessaoUsuario(), 'f', 0));
}
