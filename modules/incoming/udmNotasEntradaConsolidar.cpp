// The consolidation of a stored incoming invoice: its checks and questions in their order, the
// item gate, the posting and the two closing steps. A dialogue of several calls: the caller reads
// MsgFront, sets the answers and calls again.

#include "core/DlgFrontend.h"
#include "modules/incoming/udmNotasEntrada.h"

bool TdmNotasEntrada::Consolidar() {
    MsgFront->Limpar();
    CarregaParametrosNota();
    VerificaNotaConsolidada();
    VerificaMesAnoEntrada();
    VerificaChaveAcesso();
    VerificaEntregaFutura();
    BloqueiaDataEntrada();
    VerificaPermissaoTransacao();
    VerificaJustificativaEstorno();
    AtualizaItensLog();
    AtualizaUFClienteUsuario();
    VerificaIndustrializacao();
    PerguntaImprimirNota();
    VerificaVendedorImpressao();
    VerificaCaixaUsuario();
    LimpaCFOPValoresAcessorios();
    VerificaFreteItens();
    DecideCustoMedio();
    VerificaMesmoNumeroFornecedor();
    if (bPbNotaEntradaErro) {
        return false;
    }
    ValidaItensNota(true, true);
    if (bPbChamaValidaItensNotaEntradaOK) {
        LancaConsolidacao();
    }
    LimpaNCMsDaDI();
    MarcaNotaSkarn();
    return !bPbNotaEntradaErro;
}
