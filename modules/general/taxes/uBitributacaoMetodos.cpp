/*
 * Sends the invoice bookkeeping of two-taxation parts to the suite's web API, and forwards the
 * balance moves to the general data module. The six route methods funnel into Requisita, which
 * posts the JSON, writes the outcome to the log and leaves the result in FResponse and Error. A
 * failed request does not throw to the caller for errors derived from std::exception: it becomes
 * text in FResponse, with an error file beside the log. The balance moves bypass Requisita
 * altogether, so they change neither FResponse nor Error. The query screen is opened separately,
 * through an address that holds a login token.
 */
#include "modules/general/taxes/uBitributacaoMetodos.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QUuid>

#include "core/utils/QORUtilsArquivos.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/general/session/uMenusWeb.h"
#include "modules/general/session/udmGeral.h"
#include "platform/net/NetErrors.h"
#include "platform/text/Exceptions.h"

namespace {

const QString kRotas = QStringLiteral("/Pecas/PecPecaDuasTributacoes/");
// Kept apart from the route prefix because it has two uses: it builds the route and lets Requisita
// recognise, by the route's ending, the one reply that is logged differently.
const QString kReprocessa = QStringLiteral("ReprocessaNotasPendentes");

// Exception holds its text as a QString, so that is used when the cast succeeds; for other
// exceptions what() is bytes and gets read as UTF-8.
QString MensagemDe(const std::exception& e) {
    const auto* erro = dynamic_cast<const Exception*>(&e);
    return erro ? erro->Message() : QString::fromUtf8(e.what());
}

// What was sent and the error, in a file of its own under the program's folder.
void GravaArquivoErro(const QString& envio, const QString& erro) {
    const QString pasta = QDir(Aplicacao->PastaExecutavel).filePath(QStringLiteral("BitributacaoErrors"));
    // The UUID keeps two failures within the same second from sharing a file; the timestamp lets a
    // person match the file with the log.
    const QString nome = QStringLiteral("Bitributacao-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyHHmmss")) +
                         QStringLiteral(".txt");
    // falha is empty on success. mkpath also succeeds when the folder already exists, so only a
    // real failure to create it takes the second branch.
    const QString falha = QDir().mkpath(pasta)
                              ? GravaLinhasAnsi(QDir(pasta).filePath(nome), {QStringLiteral("Envio: ") + envio,
                                                                              QStringLiteral("Erro: ") + erro})
                              : QStringLiteral("Não foi possível criar a pasta ") + pasta;
    // A failed write is only logged, so the caller still gets to report the request's own error.
    if (!falha.isEmpty()) {
        GravaLogBitributacao(QStringLiteral("Arquivo de erro não gravado: "), falha);
    }
}

}  // namespace

// Must not call GravaArquivoErro: that function reports its own failures here, and the two would
// recurse.
void GravaLogBitributacao(const QString& Rotulo, const QString& Texto) {
    GravaLogRotativo(ConfigAplicacao::ArquivoNaPasta(Aplicacao->PastaExecutavel,
                                                     QStringLiteral("LogProcessoBitributacao.txt")),
                     Rotulo, Texto);
}

QString TBitributacaoMetodos::ExclusaoNotaEntrada(const QString& PJSONEnvio) {
    return Requisita(kRotas + QStringLiteral("ExcluiNotaEntrada"), QStringLiteral("POST"), PJSONEnvio);
}

QString TBitributacaoMetodos::GravaNotaPecPecaDuasTributacoes(const QString& PJSONEnvio) {
    return Requisita(kRotas + QStringLiteral("GravaNotaPecPecaDuasTributacoes"), QStringLiteral("POST"), PJSONEnvio);
}

// The answer is the raw reply text, not a yes or no: the caller has to read the permission out of
// it, after ruling out the error prefix.
QString TBitributacaoMetodos::PermiteCancelarExcluirNotaPecPecaDuasTributacoes(const QString& PJSONEnvio) {
    return Requisita(kRotas + QStringLiteral("PermiteCancelarExcluirNotaPecPecaDuasTributacoes"),
                     QStringLiteral("POST"), PJSONEnvio);
}

QString TBitributacaoMetodos::CancelaNotaPecPecaDuasTributacoes(const QString& PJSONEnvio) {
    return Requisita(kRotas + QStringLiteral("CancelaNotaPecPecaDuasTributacoes"), QStringLiteral("POST"),
                     PJSONEnvio);
}

QString TBitributacaoMetodos::ReprocessaNotasPendentes(const QString& PJSONEnvio) {
    return Requisita(kRotas + kReprocessa, QStringLiteral("POST"), PJSONEnvio);
}

// The route string goes to the server exactly as spelled here, so a rename of the method must
// leave the string alone.
QString TBitributacaoMetodos::SelecionaNotaBiTributacoesPendetes(const QString& PJSONEnvio) {
    return Requisita(kRotas + QStringLiteral("SelecionaNotaBiTributacoesPendetes"), QStringLiteral("POST"),
                     PJSONEnvio);
}

// No try block surrounds this or the other calls to dmGeral: whatever they throw reaches the
// caller, unlike a failed web request.
bool TBitributacaoMetodos::ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                          int NroLancamento) {
    return dmGeral->ExclusaoItemOS(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
}

bool TBitributacaoMetodos::DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                         int NroLancamento, double Quantidade) {
    return dmGeral->DevolveItemOS(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento, Quantidade);
}

void TBitributacaoMetodos::SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                                   const QString& SerieNotaFiscal,
                                                                   const QString& TipoTransacao, int Contador,
                                                                   int ItemEstoque, int OrdemItemNf,
                                                                   double quantidadeUtilizada) {
    dmGeral->SubtraiQuantidadePecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal,
                                                     TipoTransacao, Contador, ItemEstoque, OrdemItemNf,
                                                     quantidadeUtilizada);
}

void TBitributacaoMetodos::SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                                const QString& SerieNotaFiscal,
                                                                const QString& TipoTransacao, int Contador,
                                                                int ItemEstoque, int OrdemItemNf,
                                                                double quantidadeDevolvida) {
    dmGeral->SomaQuantidadePecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal,
                                                  TipoTransacao, Contador, ItemEstoque, OrdemItemNf,
                                                  quantidadeDevolvida);
}

// TipoOperacao is handed on unchecked; which values are valid is decided in the data module.
bool TBitributacaoMetodos::Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato,
                                                                int NroOrcamento, int NroSolicitacao,
                                                                int NroLancamento, int ItemEstoque,
                                                                const QString& TipoOperacao) {
    return dmGeral->Orcamento_OperacoesNaPecPecaDuasTrib(Empresa, Revenda, Contato, NroOrcamento, NroSolicitacao,
                                                         NroLancamento, ItemEstoque, TipoOperacao);
}

// The filters travel inside the token, next to the session's login data, rather than as parameters
// of their own. Handle the result as a credential and keep it out of logs and messages.
QString EnderecoConsultaMovimentoBiTributacao(const TFiltrosConsultaMovimentoBiTributacao& filtros) {
    TDadosExternalLogin dados = DadosExternalLoginSessao(QStringLiteral("consulta-bi-tributacao"));
    dados.data = filtros.ToJson();
    // An address holds no line breaks: the token goes as one Base64 run.
    const QString token = CodificaBase64(QString::fromStdString(dados.ToJson().dump())).remove(QStringLiteral("\r\n"));
    return Aplicacao->URLVornDMS + QStringLiteral("/#/externallogin?token=") + token;
}

// The token carries the session's login and password: the desktop's handler gets the page that
// forwards to it, never the address itself on a command line.
void TBitributacaoMetodos::AbreTelaExternaConsultaMovimentoBiTributacao(
    const TFiltrosConsultaMovimentoBiTributacao& filtros) {
    if (Dialogs().Mode() != TDialogMode::OnScreen) {
        return;
    }
    // fromLocalFile is needed because the page comes back as a file path: parsed as a plain URL, a
    // drive letter would be taken for the scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(PaginaExternalLogin(EnderecoConsultaMovimentoBiTributacao(filtros))));
}

// Error is replaced on each call, so a pointer or reference kept from an earlier call is dangling
// afterwards. Both members are reset before the request, which keeps an old failure from being
// read as the new one.
QString TBitributacaoMetodos::Requisita(const QString& rota, const QString& metodo, const QString& corpo) {
    FResponse.clear();
    Error = std::make_unique<TBitributacaoError>();
    // What the error file will show as sent: a GET has no body worth recording, so its route
    // stands in.
    const QString envio = metodo != QLatin1String("GET") ? corpo : rota;
    try {
        // Thrown inside the try on purpose of the flow: an unknown method ends in FalhaDoEnvio
        // like any other failure, with file, log and message.
        if (metodo != QLatin1String("GET") && metodo != QLatin1String("POST")) {
            throw Exception(QStringLiteral("Invalid Method"));
        }
        // Authentication is skipped only when URL_API_VORN is filled in and AutenticaVornDMS is
        // off.
        const bool autentica = Aplicacao->URL_API_VORN.isEmpty() || Aplicacao->AutenticaVornDMS;
        const QString resposta = dmGeral->RequisicaoJSON(Aplicacao->APIVornDMS() + rota, metodo, corpo, true, autentica);
        // This reply is judged by its text, not parsed. The match is exact: [{"Codigo":0, counts
        // as OK, while a space after the colon, or another field first, does not. Only the log
        // label depends on it; the caller gets the same reply either way.
        if (rota.endsWith(kReprocessa)) {
            GravaLogBitributacao(resposta.contains(QLatin1String("[{\"Codigo\":0,"))
                                     ? QStringLiteral("ReprocessaNotasPendentes Retorno OK ")
                                     : QStringLiteral("ReprocessaNotasPendentes Retorno não OK "),
                                 resposta);
        } else {
            TRetornoBitributacao retorno;
            retorno.AssignFromJSON(resposta);
            if (retorno.Codigo == 0) {
                GravaLogBitributacao(QStringLiteral("Retorno OK "), retorno.Mensagem);
            } else {
                GravaLogBitributacao(QStringLiteral("Retorno com Erro : "), resposta);
            }
        }
        // Set last, so if AssignFromJSON throws on a reply, FResponse ends up with the error text
        // instead of that reply.
        FResponse = resposta;
    } catch (const EHTTPProtocolError& e) {
        // An HTTP error has a status code and perhaps a body. The body, when present, is turned
        // into a message by TrataRetornoVornDMS; otherwise the exception's own text serves. Code
        // 500 with message Falha gives "Código Erro:500Falha}". No message box is shown on this
        // path.
        Error->error->code = QString::number(e.ErrorCode);
        Error->error->_message =
            e.ErrorMessage.isEmpty() ? e.Message() : TdmGeral::TrataRetornoVornDMS(e.ErrorMessage);
        GravaArquivoErro(envio, Error->error->_message);
        FResponse = QStringLiteral("Código Erro:") + Error->error->code + Error->error->_message + QLatin1Char('}');
        GravaLogBitributacao(QStringLiteral("Erro do retorno do Envio JSON Exception 1:"), FResponse);
    } catch (const std::exception& e) {
        FalhaDoEnvio(envio, MensagemDe(e));
    }
    return FResponse;
}

// The path for failures without an HTTP status: Error keeps the code it was constructed with, and
// the user is warned on top of the file and the log. Requisita must have created Error first,
// since it is dereferenced at once.
void TBitributacaoMetodos::FalhaDoEnvio(const QString& envio, const QString& mensagem) {
    Error->error->_message = mensagem;
    GravaArquivoErro(envio, mensagem);
    FResponse = QStringLiteral("Código Erro:") + mensagem + QLatin1Char('}');
    GravaLogBitributacao(QStringLiteral("Erro do retorno do Envio JSON Exception 2:"), FResponse);
    ExibeMensagem(QStringLiteral("Informação da BITRIBUTAÇÃO não foi gravada\nPossível causa - acesso ao VORN DMS WEB"),
                  mtWarning, {mbOK});
}
