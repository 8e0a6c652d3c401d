// The consolidation of a stored incoming invoice: its checks and questions in their order, the
// item gate, the posting and the two closing steps. A dialogue of several calls: the caller reads
// MsgFront, sets the answers and calls again.

#include "core/messages/DlgFrontend.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/incoming/udmNotasEntrada.h"

bool TdmNotasEntrada::Consolidar() {
    MsgFront->Limpar();
    // What the checks stamp (order lines, the note's user and state, their audit) stands only with the
    // posting: a refused or unanswered call leaves nothing behind, and the next call starts afresh.
    TTransacaoSQL transacao(QStringLiteral("CONSOLIDAR_NF"));
    CarregaParametrosNota();
    VerificaNotaConsolidada();
    VerificaMesAnoEntrada();
    VerificaChaveAcesso();
    VerificaEntregaFutura();
    BloqueiaDataEntrada();
    VerificaPermissaoTransacao();
    VerificaJustificativaEstorno();
    VerificaQuantidadeItens();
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
    bool lancada = false;
    if (!bPbNotaEntradaErro) {
        ValidaItensNota(true, true);
        lancada = bPbChamaValidaItensNotaEntradaOK && LancaConsolidacao();
    }
    LimpaNCMsDaDI();
    MarcaNotaSkarn();
    if (!lancada) {
        transacao.Desfaz();
        RelerNota();
        return false;
    }
    transacao.Confirma();
    ConcluiConsolidacao();
    return !bPbNotaEntradaErro;
}
