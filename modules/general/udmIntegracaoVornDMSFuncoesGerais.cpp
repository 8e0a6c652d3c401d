#include "modules/general/udmIntegracaoVornDMSFuncoesGerais.h"

TdmIntegracaoVornDMSFuncoesGerais* dmIntegracaoVornDMSFuncoesGerais = nullptr;

namespace {

// Every statement gets its parameters written into the text on SQL Server; branch 1 translates.
TVariantePar VarianteIntegracaoFuncoesGerais() {
    TVariantePar variante;
    variante.PreTraducao = TPreTraducao::Nenhuma;
    variante.Inlining = TInlining::TodoComando;
    return variante;
}

}  // namespace

TdmIntegracaoVornDMSFuncoesGerais::TdmIntegracaoVornDMSFuncoesGerais()
    : TdmIntegracaoVornDMS(VarianteIntegracaoFuncoesGerais()) {
    const TPar aux = Par(QStringLiteral("Aux"), QString(), poAllowCommandText, upWhereKeyOnly);
    sdsAux = aux.sds;
    dspAux = aux.dsp;
    sdsAuxClassificacao = DataSet(QStringLiteral("sdsAuxClassificacao"));
}
