// Client forwarders of the grid arrangements and the publication of saved queries.

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

// Hands the saving and restoring of grid layouts, and the publication of a saved query, to
// dmFuncoesGeraisServer. The grid view goes by reference, so the server method receives the
// caller's own view and not a copy. Only the publication reports a result.
void TdmFuncoesGerais::GravaPadraoGrid(int pUsuario, const QString& pUnit, TcxDBGridQOR& pView, int iLcPContador,
                                       const QString& sLcPDesConfiguracao) {
    dmFuncoesGeraisServer->GravaPadraoGrid(pUsuario, pUnit, pView, iLcPContador, sLcPDesConfiguracao);
}

void TdmFuncoesGerais::RestauraPadraoGrid(int pUsuario, const QString& pUnit, TcxDBGridQOR& pView, int pContador) {
    dmFuncoesGeraisServer->RestauraPadraoGrid(pUsuario, pUnit, pView, pContador);
}

bool TdmFuncoesGerais::PlublicaConsultaCxGrid(const QListWidget& LstUsuarios, const QString& pFormulario,
                                              int PConsultaSalvar) {
    return dmFuncoesGeraisServer->PlublicaConsultaCxGrid(LstUsuarios, pFormulario, PConsultaSalvar);
}
