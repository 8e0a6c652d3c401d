// Parts and vehicles on purchase in the general client module: each answered by the server twin.

#include "modules/general/session/udmGeral.h"
#include "modules/general/session/udmGeralServer.h"

int TdmGeral::ItemSubstituido(int codempresa, int coditem) {
    return dmGeralServer_->ItemSubstituido(codempresa, coditem);
}

TDataPacket TdmGeral::BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                            const QString& PTipoProduto, TDateTime PDataEntSai) {
    return dmGeralServer_->BuscaUltimaNotaCompra(PEmpresa, PRevenda, PCodigoProduto, PTipoProduto,
                                                 DateTimeToStr(PDataEntSai));
}

void TdmGeral::SetsdsMenuAfterOpen(bool pbNulo) {
    dmGeralServer_->SetsdsMenuAfterOpen(pbNulo);
}
