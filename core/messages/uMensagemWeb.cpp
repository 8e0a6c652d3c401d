/*
 * Lets a module ask a web front end for input by publishing a question and polling for the reply.
 * A question is stored in the shared context, its JSON is placed in the callback text, and
 * Resposta then blocks the calling thread until an answer with the same id appears or the time
 * runs out. The answer must therefore be set from another thread. Separate from that exchange are
 * the wait for a pending callback and the choice of the application icon with its timer step.
 */
#include "core/messages/uMensagemWeb.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QRandomGenerator>
#include <QThread>

#include "core/messages/QORUtilsMensagens.h"

namespace {

// Forms wait 90 seconds and selections 15 minutes; 30 callback checks, one second apart, make the
// 30-second limit of VerificaCallBack.
constexpr unsigned long IntervaloMs = 1000;
constexpr int TempoFormularioMs = 90000;
constexpr int TempoSelecaoMs = 900000;
constexpr int MaximoEsperasCallback = 30;

std::string Texto(const QString& texto) {
    return texto.toStdString();
}

}  // namespace

nlohmann::ordered_json TResultadoSelRegistro::ToJson(bool) const {
    nlohmann::ordered_json json;
    json["listaSelecionados"] = Texto(listaSelecionados);
    json["retorno"] = retorno;
    json["descSelecionados"] = Texto(descSelecionados);
    json["selecionados"] = Texto(selecionados);
    return json;
}

// bounded(99999) yields whole numbers from 0 to 99998, which a double holds exactly, so ids can be
// compared with ==.
TMensagemWebPergunta::TMensagemWebPergunta(int pTempoMilissegundo, TTiposMensagemPerguntas ptipo)
    : id(QRandomGenerator::global()->bounded(99999)), tipo(ptipo), TempoLimiteMs(pTempoMilissegundo) {}

nlohmann::ordered_json TMensagemWebPergunta::ToJson(bool SomenteLinhaDataSet) const {
    nlohmann::ordered_json json;
    json["id"] = id;
    json["tipo"] = static_cast<int>(tipo);
    json["mensagem"] = Texto(mensagem);
    json["nomeComponente"] = Texto(nomeComponente);
    json["tempoEmSegundo"] = tempoEmSegundo;
    json["dadosSelRegistro"] = ReferenciaJson(dadosSelRegistro, SomenteLinhaDataSet);
    return json;
}

// Polls once a second; a selection answer stays in place so that its caller can read it.
int TMensagemWebPergunta::Resposta() {
    // Stays 1 when time runs out, and also when the question was already answered, as the loop is
    // then skipped; VerificaResposta makes it ready to wait again.
    int resultado = 1;
    QElapsedTimer relogio;
    relogio.start();
    while (!WebRespondeu) {
        const auto confirmacao = ContextoWeb().MensagemWebConfirmacao();
        // An answer with another id is ignored and left in its place.
        if (confirmacao && confirmacao->id == id) {
            WebRespondeu = true;
            resultado = confirmacao->Resposta;
            if (confirmacao->Tipo != ttSelecionaRegistro)
                ContextoWeb().SetMensagemWebConfirmacao(nullptr);
        }
        // The limit is checked after the poll, so an answer that arrives during the last sleep is
        // still taken, and even a limit of 0 gets one poll.
        if (!WebRespondeu && relogio.elapsed() >= TempoLimiteMs)
            break;
        QThread::msleep(IntervaloMs);
    }
    return resultado;
}

// Returns a copy of the shared pointer, so the answer stays alive for the reader even if the slot
// is cleared or replaced meanwhile.
std::shared_ptr<const TMensagemWebConfirmacao> TContextoWeb::MensagemWebConfirmacao() const {
    std::lock_guard lock(mutex_);
    return confirmacao_;
}

// A null pointer empties the slot.
void TContextoWeb::SetMensagemWebConfirmacao(std::shared_ptr<const TMensagemWebConfirmacao> confirmacao) {
    std::lock_guard lock(mutex_);
    confirmacao_ = std::move(confirmacao);
}

QString TContextoWeb::RetornoCallback() const {
    std::lock_guard lock(mutex_);
    return retornoCallback_;
}

void TContextoWeb::SetRetornoCallback(const QString& texto) {
    std::lock_guard lock(mutex_);
    retornoCallback_ = texto;
}

TContextoWeb& ContextoWeb() {
    static TContextoWeb contexto;
    return contexto;
}

int ExibeFormularioWeb(const QObject& Modulo) {
    TContextoWeb& contexto = ContextoWeb();
    // Replacing the pointer destroys the previous question, so references to it must not be used
    // after this.
    contexto.MensagemPergunta = std::make_unique<TMensagemWebPergunta>(TempoFormularioMs, ttForm);
    TMensagemWebPergunta& pergunta = *contexto.MensagemPergunta;
    pergunta.nomeComponente = QString::fromLatin1(Modulo.metaObject()->className());
    // The JSON is a snapshot, so the component name has to be set before this line.
    contexto.SetRetornoCallback(QString::fromStdString(pergunta.ToJson().dump()));
    const int pilha = contexto.PilhaCallback;
    // The callback depth counts as 0 while the form is awaited and gets its former value back
    // afterwards.
    contexto.PilhaCallback = 0;
    const int resposta = pergunta.Resposta();
    contexto.PilhaCallback = pilha;
    return resposta;
}

QString ExecutaSelRegistro(const TObjetoSerializavel* pParametrosSelRegistro) {
    TContextoWeb& contexto = ContextoWeb();
    contexto.MensagemPergunta = std::make_unique<TMensagemWebPergunta>(TempoSelecaoMs, ttSelecionaRegistro);
    TMensagemWebPergunta& pergunta = *contexto.MensagemPergunta;
    pergunta.dadosSelRegistro = pParametrosSelRegistro;
    contexto.SetRetornoCallback(QString::fromStdString(pergunta.ToJson().dump()));
    // The returned number is not needed: what counts is whether a matching answer is still in the
    // slot. Resposta leaves it there only for type ttSelecionaRegistro, so a timeout or an answer
    // of another type gives an empty text.
    pergunta.Resposta();
    const auto confirmacao = contexto.MensagemWebConfirmacao();
    QString selecao;
    if (confirmacao && confirmacao->id == pergunta.id)
        selecao = QString::fromStdString(confirmacao->ResultadoSelRegistro.ToJson().dump());
    // Cleared here because Resposta left the selection in place. The question goes last, since
    // pergunta refers to it and its id is used above.
    contexto.SetMensagemWebConfirmacao(nullptr);
    contexto.MensagemPergunta.reset();
    return selecao;
}

// The text is recorded only after the dialog has closed.
TModalResult ExibeMensagemAplicacao(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes) {
    const TModalResult resultado = ExibeMensagem(Mensagem, Tipo, Botoes);
    ContextoWeb().MensagemWebService = Mensagem;
    return resultado;
}

// Sleeps before each check, so it takes at least a second even with nothing pending. When the text
// never empties it returns just the same, without telling the caller.
void VerificaCallBack() {
    for (int espera = 0; espera < MaximoEsperasCallback; ++espera) {
        QThread::msleep(IntervaloMs);
        if (ContextoWeb().RetornoCallback().isEmpty())
            return;
    }
}

// The first match wins, so the order matters: "AUDI" with both MostrarParametrosVW and QueltaVW
// set gives "IconWAudi", not "IconVW". The function is called only for "SUZU" and "MITS" with
// MostrarParametrosXQV, and must then be callable.
QString EscolheIconeAplicacao(const TEdicaoIcone& Edicao,
                              const std::function<bool()>& RevendaVendeOutraMarca) {
    const bool vw = Edicao.MostrarParametrosVW;
    const bool xqv = Edicao.MostrarParametrosXQV;
    if (Edicao.Marca == QLatin1String("AUDI") && vw)
        return QStringLiteral("IconWAudi");
    if (Edicao.Marca == QLatin1String("ZRVK") && Edicao.MostrarParametrosZorvek)
        return QStringLiteral("IconZorvek");
    if (Edicao.QueltaVW && vw)
        return QStringLiteral("IconVW");
    if (Edicao.Marca == QLatin1String("SUZU") && xqv)
        return RevendaVendeOutraMarca() ? QStringLiteral("IconXQV") : QStringLiteral("IconSUZ");
    if (Edicao.Marca == QLatin1String("MITS") && xqv)
        return RevendaVendeOutraMarca() ? QStringLiteral("IconXQV") : QStringLiteral("IconMIT");
    if (Edicao.MostrarParametrosTirvane)
        return QStringLiteral("IconTIRVANE");
    return QStringLiteral("IconWQuelta");
}

void TAtualizadorIcone::AtualizaIcone(bool PodeAtualizarIcone, const TEdicaoIcone& Edicao,
                                      const std::function<bool()>& RevendaVendeOutraMarca,
                                      QString& IconeAtual) {
    if (!PodeAtualizarIcone)
        return;
    TimerAtivo = false;
    // Without one of these two flags the icon and the count stay as they are, so the timer goes
    // on.
    if (Edicao.MostrarParametrosVW || Edicao.MostrarParametrosXQV) {
        const QString icone = EscolheIconeAplicacao(Edicao, RevendaVendeOutraMarca);
        if (icone == IconeAtual)
            ++Contador;
        else
            IconeAtual = icone;
    }
    TimerAtivo = true;
    // Starting from 0, the 31st step that finds the icon unchanged brings the count to 31, which
    // stops the timer and resets the count for a later start.
    if (Contador > 30) {
        TimerAtivo = false;
        Contador = 0;
    }
}
