/*
 * Collects the dialogs an operation wants shown, together with the reason it should stop, and
 * writes the whole as JSON. The Dialogo methods build a message with its buttons, append it to the
 * queue and then pass the requested interruption on, where the first real one is kept. Answers sit
 * in a separate list that is searched by variable name. The queue owns messages, buttons and
 * answers, while the supplementary objects are plain pointers that must still be alive when ToJson
 * runs.
 */
#include "core/messages/DlgFrontend.h"

#include "platform/text/Exceptions.h"

namespace {

// The JSON library takes std::string in UTF-8, which is what toStdString yields.
std::string Texto(const QString& texto) {
    return texto.toStdString();
}
std::string Caractere(QChar c) {
    return QString(c).toStdString();
}

// Starting from array() makes an empty list come out as [] instead of null. Each item is
// dereferenced unchecked, so the lists must not hold null pointers.
template <typename T>
nlohmann::ordered_json Lista(const std::vector<std::unique_ptr<T>>& itens, bool SomenteLinhaDataSet) {
    auto lista = nlohmann::ordered_json::array();
    for (const auto& item : itens)
        lista.push_back(item->ToJson(SomenteLinhaDataSet));
    return lista;
}

// Written to StatusCode, these tell the reader of the JSON which kind of dialog was queued; a
// message added directly keeps the code it was given, 0 by default.
constexpr int StatusAviso = 412;
constexpr int StatusAbortar = 413;
constexpr int StatusConfirmacao = 208;

}  // namespace

nlohmann::ordered_json ReferenciaJson(const TObjetoSerializavel* objeto, bool SomenteLinhaDataSet) {
    return objeto ? objeto->ToJson(SomenteLinhaDataSet) : nlohmann::ordered_json(nullptr);
}

TDlgBotao::TDlgBotao(QChar identificadorIcone, QChar posicaoDoIcone, QString textoDoBotao)
    : IdentificadorIcone(identificadorIcone),
      PosicaoDoIcone(posicaoDoIcone),
      TextoDoBotao(std::move(textoDoBotao)) {}

// ordered_json keeps insertion order, so the order of these assignments is the order of the
// members in the text; the same holds for the other ToJson methods.
nlohmann::ordered_json TDlgBotao::ToJson(bool SomenteLinhaDataSet) const {
    nlohmann::ordered_json json;
    json["IdentificadorIcone"] = Caractere(IdentificadorIcone);
    json["PosicaoDoIcone"] = Caractere(PosicaoDoIcone);
    json["TextoDoBotao"] = Texto(TextoDoBotao);
    json["Valor"] = ReferenciaJson(Valor, SomenteLinhaDataSet);
    return json;
}

nlohmann::ordered_json TDlgMensagem::ToJson(bool SomenteLinhaDataSet) const {
    nlohmann::ordered_json json;
    json["TextoDeConfirmacao"] = Texto(TextoDeConfirmacao);
    json["FFuncao"] = FFuncao;
    json["IdentificadorIcone"] = Caractere(IdentificadorIcone);
    json["UsuarioAprovador"] = UsuarioAprovador;
    json["ListaDeBotoes"] = Lista(ListaDeBotoes, SomenteLinhaDataSet);
    json["InformacoesComplementares"] = ReferenciaJson(InformacoesComplementares, SomenteLinhaDataSet);
    json["StatusCode"] = StatusCode;
    json["VarResposta"] = Texto(VarResposta);
    return json;
}

// The result is the position of the new button, 0 for the first one.
int TDlgMensagem::AddBotao(std::unique_ptr<TDlgBotao> NovoBotao) {
    ListaDeBotoes.push_back(std::move(NovoBotao));
    return static_cast<int>(ListaDeBotoes.size()) - 1;
}

// The buttons are owned by the list and are destroyed here, so pointers taken to them end with
// this call.
void TDlgMensagem::Limpar() {
    TextoDeConfirmacao.clear();
    FFuncao = -1;
    IdentificadorIcone = QLatin1Char(' ');
    UsuarioAprovador = -1;
    ListaDeBotoes.clear();
}

TRespostaFront::TRespostaFront(QString variavel, QChar resposta)
    : Variavel(std::move(variavel)), Resposta(resposta) {}

// The flag has no effect because an answer has no nested objects to pass it to.
nlohmann::ordered_json TRespostaFront::ToJson(bool) const {
    nlohmann::ordered_json json;
    json["Variavel"] = Texto(Variavel);
    json["Resposta"] = Caractere(Resposta);
    return json;
}

nlohmann::ordered_json TDlgFrontend::ToJson(bool SomenteLinhaDataSet) const {
    nlohmann::ordered_json json;
    // Goes out as its number: 0 for no interruption, 1 for itExit, 2 for itAbort.
    json["Interrupcao"] = static_cast<int>(Interrupcao);
    json["ListaDlgMsg"] = Lista(ListaDlgMsg, SomenteLinhaDataSet);
    json["ErroProcesso"] = ErroProcesso;
    json["ListaRespFront"] = Lista(ListaRespFront, SomenteLinhaDataSet);
    json["InformacoesComplementares"] = ReferenciaJson(InformacoesComplementares, SomenteLinhaDataSet);
    return json;
}

// Common body of the warning and the abort dialogs, which differ only in the status code. The
// message is filled in completely before it is moved into the queue, since dialogo is null
// afterwards. The pointer informacoes is stored without taking ownership.
void TDlgFrontend::Dialogo(const QString& mensagem, int usuario, TDlgFrontInterruptType interrupcao,
                           int funcao, const TObjetoSerializavel* informacoes, int statusCode) {
    auto dialogo = std::make_unique<TDlgMensagem>();
    dialogo->TextoDeConfirmacao = mensagem;
    dialogo->FFuncao = funcao;
    dialogo->IdentificadorIcone = QLatin1Char('!');
    dialogo->UsuarioAprovador = usuario;
    dialogo->InformacoesComplementares = informacoes;
    dialogo->StatusCode = statusCode;
    dialogo->AddBotao(std::make_unique<TDlgBotao>(QLatin1Char('V'), QLatin1Char('L'), QStringLiteral("Ok")));
    AddDlgMensagem(std::move(dialogo));
    AtualizarInterrupcao(interrupcao);
}

// Queuing a warning does not by itself stop anything: with itSemInterrupcao the message is added
// and the interruption state stays as it was.
void TDlgFrontend::DialogoAviso(const QString& sPfMensagem, int iPfUsuario,
                                TDlgFrontInterruptType oPfInterrupcao, int iPfFuncao,
                                const TObjetoSerializavel* oPfInformacoesComplementares) {
    Dialogo(sPfMensagem, iPfUsuario, oPfInterrupcao, iPfFuncao, oPfInformacoesComplementares, StatusAviso);
}

void TDlgFrontend::DialogoAbortar(const QString& sPfMensagem, int iPfUsuario,
                                  TDlgFrontInterruptType oPfInterrupcao, int iPfFuncao,
                                  const TObjetoSerializavel* oPfInformacoesComplementares) {
    Dialogo(sPfMensagem, iPfUsuario, oPfInterrupcao, iPfFuncao, oPfInformacoesComplementares, StatusAbortar);
}

// Always queues the question, even when ListaRespFront already holds an answer for the variable; a
// caller that wants to avoid asking twice has to try BuscarResposta first. The variable name goes
// along in VarResposta.
void TDlgFrontend::DialogoConfirmacao(const QString& sPfMensagem, int iPfUsuario,
                                      TDlgFrontInterruptType oPfInterrupcao, int iPfFuncao,
                                      const QString& sPfVarResposta) {
    auto dialogo = std::make_unique<TDlgMensagem>();
    dialogo->TextoDeConfirmacao = sPfMensagem;
    dialogo->FFuncao = iPfFuncao;
    dialogo->IdentificadorIcone = QLatin1Char('?');
    dialogo->UsuarioAprovador = iPfUsuario;
    dialogo->StatusCode = StatusConfirmacao;
    dialogo->VarResposta = sPfVarResposta;
    dialogo->AddBotao(std::make_unique<TDlgBotao>(QLatin1Char('U'), QLatin1Char('L'), QStringLiteral("Sim")));
    dialogo->AddBotao(std::make_unique<TDlgBotao>(QLatin1Char('D'), QLatin1Char('L'), QStringLiteral("Não")));
    AddDlgMensagem(std::move(dialogo));
    AtualizarInterrupcao(oPfInterrupcao);
}

// itSemInterrupcao does not use up the first place: after itSemInterrupcao, itExit, itAbort the
// state is itExit. ErroProcesso is set in the same step, so here it is true exactly when an
// interruption was taken.
void TDlgFrontend::AtualizarInterrupcao(TDlgFrontInterruptType NovaInterrupcao) {
    if (Interrupcao != itSemInterrupcao)
        return;
    Interrupcao = NovaInterrupcao;
    ErroProcesso = NovaInterrupcao != itSemInterrupcao;
}

// The index returned suits BuscarMensagem until the list is cleared.
int TDlgFrontend::AddDlgMensagem(std::unique_ptr<TDlgMensagem> NovoDlgMsg) {
    ListaDlgMsg.push_back(std::move(NovoDlgMsg));
    return TotalMsgs() - 1;
}

// An earlier answer for the same variable is not replaced; BuscarResposta settles which one
// counts.
int TDlgFrontend::AddRespostaFront(std::unique_ptr<TRespostaFront> NovaResposta) {
    ListaRespFront.push_back(std::move(NovaResposta));
    return static_cast<int>(ListaRespFront.size()) - 1;
}

// The loop runs to the end on purpose of the result: with answers "D" and then "U" for one
// variable it returns "U". An answer is one character long, so an empty string can only mean that
// none was found.
QString TDlgFrontend::BuscarResposta(const QString& Variavel) const {
    QString resposta;
    for (const auto& item : ListaRespFront)
        if (item->Variavel == Variavel)
            resposta = QString(item->Resposta);
    return resposta;
}

QString TDlgFrontend::BuscarMensagem(int iPfInd) const {
    // With two messages the indexes 0 and 1 pass and 2 throws; with an empty queue every index
    // throws. The check also makes the cast to size_t below valid, as a negative number would turn
    // into a huge one.
    if (iPfInd < 0 || iPfInd >= TotalMsgs())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(iPfInd));
    return ListaDlgMsg[static_cast<size_t>(iPfInd)]->TextoDeConfirmacao;
}

// Interrupcao must go back to itSemInterrupcao here, or AtualizarInterrupcao would ignore the
// interruptions of the next run.
void TDlgFrontend::Limpar() {
    Interrupcao = itSemInterrupcao;
    ErroProcesso = false;
    LimparListaDlgMsg();
}
