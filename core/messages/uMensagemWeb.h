#pragma once
// Exchange with a web front end: when the data modules run behind one, a module cannot open a
// dialog; it publishes a question in the context and waits, for a limited time, until the front
// end's answer is placed there. Also the localised message dialog that records its text for the
// web side, and the choice of the application icon of the edition look.

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "core/messages/DlgFrontend.h"
#include "platform/ui/DialogTypes.h"

class QObject;

enum TTiposMensagemPerguntas {
    ttPergunta,
    ttInformacao,
    ttAlerta,
    ttErro,
    ttInputBox,
    ttSelecionaRegistro,
    ttPanelForm,
    ttRelatorio,
    ttForm,
    ttDocumentoWord
};

class TResultadoSelRegistro : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString listaSelecionados;
    bool retorno = false;
    QString descSelecionados;
    QString selecionados;
};

// The front end's answer, written by the hosting side.
class TMensagemWebConfirmacao {
public:
    int Resposta = 0;
    double id = 0;
    QString Observacao;
    int Tipo = 0;
    TResultadoSelRegistro ResultadoSelRegistro;
};

// A question published for the front end.
class TMensagemWebPergunta : public TObjetoSerializavel {
public:
    // The time given bounds the wait for the answer.
    TMensagemWebPergunta(int pTempoMilissegundo, TTiposMensagemPerguntas ptipo);
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    // Waits for the matching answer and returns its Resposta; 1 when none came in time.
    int Resposta();
    void VerificaResposta() { WebRespondeu = false; }

    double id = 0;
    TTiposMensagemPerguntas tipo = ttPergunta;
    QString mensagem;
    QString nomeComponente;
    int tempoEmSegundo = 0;
    const TObjetoSerializavel* dadosSelRegistro = nullptr;  // not owned
    int TempoLimiteMs = 0;

private:
    bool WebRespondeu = false;
};

// The context's properties of the exchange. The answer and the pending-callback text may be
// written by another thread of the hosting side, so they are reached under a lock.
class TContextoWeb {
public:
    std::shared_ptr<const TMensagemWebConfirmacao> MensagemWebConfirmacao() const;
    void SetMensagemWebConfirmacao(std::shared_ptr<const TMensagemWebConfirmacao> confirmacao);
    QString RetornoCallback() const;
    void SetRetornoCallback(const QString& texto);

    std::unique_ptr<TMensagemWebPergunta> MensagemPergunta;
    int PilhaCallback = 0;
    bool AguardandoCallback = false;
    QString MensagemWebService;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const TMensagemWebConfirmacao> confirmacao_;
    QString retornoCallback_;
};

// The one exchange of the process, held for the application context.
TContextoWeb& ContextoWeb();

// Asks the front end to show the module's form; returns its answer.
int ExibeFormularioWeb(const QObject& Modulo);
// Asks the front end for a record selection; returns the selection as JSON text (empty when none).
QString ExecutaSelRegistro(const TObjetoSerializavel* pParametrosSelRegistro);
// The localised message dialog; keeps the text for the web side.
TModalResult ExibeMensagemAplicacao(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes);
// Waits while a callback is pending, at most 30 seconds.
void VerificaCallBack();

// What decides the application icon.
struct TEdicaoIcone {
    QString Marca;
    bool MostrarParametrosVW = false;
    bool MostrarParametrosXQV = false;
    bool MostrarParametrosZorvek = false;
    bool MostrarParametrosTirvane = false;
    bool QueltaVW = false;
};

// The icon resource name; RevendaVendeOutraMarca is asked only for the brands that need it.
QString EscolheIconeAplicacao(const TEdicaoIcone& Edicao,
                              const std::function<bool()>& RevendaVendeOutraMarca);

// The icon timer's step: refreshes IconeAtual and stops the timer once the icon has stayed the same
// for more than 30 steps.
class TAtualizadorIcone {
public:
    void AtualizaIcone(bool PodeAtualizarIcone, const TEdicaoIcone& Edicao,
                       const std::function<bool()>& RevendaVendeOutraMarca, QString& IconeAtual);

    bool TimerAtivo = true;
    int Contador = 0;
};
