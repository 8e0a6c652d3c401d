#include "modules/general/udmIntegracaoVornDMSGeral.h"

TdmIntegracaoVornDMSGeral* dmIntegracaoVornDMSGeral = nullptr;

namespace {

// Parameters are written into the text on SQL Server only for statements with a sub-select; the
// others keep them bound and their text as it is.
TVariantePar VarianteIntegracaoGeral() {
    TVariantePar variante;
    variante.PreTraducao = TPreTraducao::Nenhuma;
    variante.Inlining = TInlining::SelectAninhado;
    return variante;
}

}  // namespace

TdmIntegracaoVornDMSGeral::TdmIntegracaoVornDMSGeral() : TdmIntegracaoVornDMS(VarianteIntegracaoGeral()) {
    const TPar aux = Par(QStringLiteral("Aux"));
    sdsAux = aux.sds;
    dspAux = aux.dsp;
}
