#pragma once
// The queue of warnings, stop requests and yes/no questions that an operation without a window
// hands back to its caller, with the answers the caller already has; and its JSON form.

#include <QChar>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

// Objects of the helper library that write themselves as JSON, one member per field in field order.
class TObjetoSerializavel {
public:
    virtual ~TObjetoSerializavel() = default;
    virtual nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const = 0;
};

// A reference that is not owned, written as the nested object or null.
nlohmann::ordered_json ReferenciaJson(const TObjetoSerializavel* objeto, bool SomenteLinhaDataSet);

enum TDlgFrontInterruptType { itSemInterrupcao = 0, itExit = 1, itAbort = 2 };

class TDlgBotao : public TObjetoSerializavel {
public:
    TDlgBotao(QChar identificadorIcone, QChar posicaoDoIcone, QString textoDoBotao);
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QChar IdentificadorIcone;
    QChar PosicaoDoIcone;
    QString TextoDoBotao;
    const TObjetoSerializavel* Valor = nullptr;
};

class TDlgMensagem : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;
    int AddBotao(std::unique_ptr<TDlgBotao> NovoBotao);
    void Limpar();

    QString TextoDeConfirmacao;
    int FFuncao = -1;
    QChar IdentificadorIcone = QLatin1Char(' ');
    int UsuarioAprovador = -1;
    std::vector<std::unique_ptr<TDlgBotao>> ListaDeBotoes;
    const TObjetoSerializavel* InformacoesComplementares = nullptr;
    int StatusCode = 0;
    QString VarResposta;
};

class TRespostaFront : public TObjetoSerializavel {
public:
    TRespostaFront(QString variavel, QChar resposta);
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString Variavel;
    QChar Resposta;
};

class TDlgFrontend : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    void DialogoAviso(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                      int iPfFuncao, const TObjetoSerializavel* oPfInformacoesComplementares = nullptr);
    void DialogoAbortar(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                        int iPfFuncao, const TObjetoSerializavel* oPfInformacoesComplementares = nullptr);
    void DialogoConfirmacao(const QString& sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                            int iPfFuncao, const QString& sPfVarResposta);

    // The first interruption of a run decides; later calls change nothing.
    void AtualizarInterrupcao(TDlgFrontInterruptType NovaInterrupcao);
    int AddDlgMensagem(std::unique_ptr<TDlgMensagem> NovoDlgMsg);
    int AddRespostaFront(std::unique_ptr<TRespostaFront> NovaResposta);
    // The last answer given for the variable, empty when none.
    QString BuscarResposta(const QString& Variavel) const;
    QString BuscarMensagem(int iPfInd) const;
    bool TemMensagem() const { return !ListaDlgMsg.empty(); }
    int TotalMsgs() const { return static_cast<int>(ListaDlgMsg.size()); }
    bool SemInterrupcao() const { return Interrupcao == itSemInterrupcao; }
    bool InterrupcaoExit() const { return Interrupcao == itExit; }
    bool InterrupcaoAbort() const { return Interrupcao == itAbort; }
    // Starts a run again: no interruption, no messages; the answers stay.
    void Limpar();
    void LimparListaDlgMsg() { ListaDlgMsg.clear(); }
    void LimparRespFront() { ListaRespFront.clear(); }

    TDlgFrontInterruptType Interrupcao = itSemInterrupcao;
    std::vector<std::unique_ptr<TDlgMensagem>> ListaDlgMsg;
    bool ErroProcesso = false;
    std::vector<std::unique_ptr<TRespostaFront>> ListaRespFront;
    const TObjetoSerializavel* InformacoesComplementares = nullptr;

private:
    void Dialogo(const QString& mensagem, int usuario, TDlgFrontInterruptType interrupcao, int funcao,
                 const TObjetoSerializavel* informacoes, int statusCode);
};
