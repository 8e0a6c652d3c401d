/*
 * Fetches a branch's hub settings from GER_REVENDA, turns them into HTTP requests and returns the
 * hub's answer as plain text. AutenticacaoTrelvo comes first: its caller takes the token out of
 * the reply and passes it to the order query and the cancellation. Those two build their call with
 * Requisicao and run it with Executa, which gives the reply body and the text of an error status
 * back in the same string. The calls trace themselves through EscreveLogTrelvo, with tokens
 * shortened, and a guard object writes the closing lines on exit.
 */
#include "modules/general/paymenthub/udmFuncoesGeraisServerTrelvo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <mutex>

#include "core/utils/QORUtilsDocumentos.h"
#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "core/net/uDataLakeEnvio.h"
#include "modules/general/datalake/uLinhaDataLake.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/net/HttpClient.h"
#include "platform/text/NumberText.h"

namespace TrelvoServer {
namespace {

const QString kAgente = QStringLiteral("Mozilla/5.0 (Windows NT 6.1; Win64; x64; rv:25.0) Gecko/20100101 Firefox/25.0");

QString Texto(const QVariant& valor) {
    return valor.isNull() ? QString() : valor.toString().trimmed();
}

}  // namespace

THttpRequest Requisicao(const QString& metodo, const QString& url, const QString& token) {
    THttpRequest r;
    r.Method = metodo;
    r.Url = url;
    r.Service = QStringLiteral("Hub de pagamentos");
    r.ConnectTimeoutMs = 10000;
    r.Accept = QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,");
    r.Headers = {{QStringLiteral("Connection"), QStringLiteral("close")},
                 {QStringLiteral("User-Agent"), kAgente},
                 {QStringLiteral("Content-Encoding"), QStringLiteral("raw")},
                 {QStringLiteral("Accept-Charset"), QStringLiteral("UTF-8")}};
    // Null and empty differ here: the default QString() is null and adds nothing, while an empty
    // but non-null token still gets the JSON content type and a "Bearer " header.
    if (!token.isNull()) {
        r.ContentType = QStringLiteral("application/json");
        r.Headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token});
    }
    return r;
}

// Only an error status is turned into text. A failed connection or a timeout that raises another
// exception type passes through to the caller.
QString Executa(const THttpRequest& r, const QString& rotuloErro, bool desconhecido) {
    try {
        return QString::fromUtf8(THttpClient().Execute(r).Body);
    } catch (const EHTTPProtocolError& e) {
        QString erro = TextoErroHttp(e);
        // A blank text such as "  " is replaced only on request; without desconhecido it is
        // returned as it came.
        if (desconhecido && erro.trimmed().isEmpty())
            erro = QStringLiteral("Erro desconhecido");
        EscreveLogTrelvo(rotuloErro + QStringLiteral(" [") + erro + QLatin1Char(']'));
        return erro;
    }
}

namespace {

// The end lines of a call, written however it ends.
struct TFimLog {
    QString Titulo;
    // Followed only when the guard is destroyed. Locals die in reverse order, so the string must
    // be declared before the guard; null leaves out the reply line.
    const QString* Resultado = nullptr;
    ~TFimLog() {
        // EscreveLogTrelvo raises when the file cannot be opened, and an exception leaving a
        // destructor would end the program.
        try {
            if (Resultado)
                EscreveLogTrelvo(QStringLiteral("Resposta: [") + *Resultado + QStringLiteral(" ]"));
            EscreveLogTrelvo(Titulo);
            EscreveLogTrelvo(QString());
        } catch (const std::exception&) {
            // The call's own outcome matters more than its last log lines.
        }
    }
};

// The token reply as the log shows it: the token cut to its ends.
QString RespostaNoLog(const QString& resposta) {
    // With exceptions switched off, text that is not JSON parses to a discarded value; is_object
    // is then false and the reply is logged as received.
    TJsonDataLake json = TJsonDataLake::parse(Utf8(resposta), nullptr, false);
    if (!json.is_object() || !json.contains("access_token") || !json["access_token"].is_string())
        return resposta;
    // Changes only the parsed copy; AutenticacaoTrelvo still returns the full token to its caller.
    json["access_token"] = Utf8(TokenNoLog(QString::fromStdString(json["access_token"].get<std::string>())));
    return TextoJson(json);
}

}  // namespace

QString& EnderecoLojaTrelvo() {
    // The variable is read once, at the first call, and an empty value counts as not set. Since a
    // reference is returned, assigning to it changes the address for later calls too.
    static QString endereco = [] {
        const QString valor = qEnvironmentVariable("QUELTA_TRELVO_LOJA");
        return valor.isEmpty() ? QStringLiteral("https://loja.quelta.example/") : valor;
    }();
    return endereco;
}

TParametrosTrelvo BuscaParametrosTrelvo(int pEmpresa, int pRevenda) {
    // The column order must follow the member order of TParametrosTrelvo, because the result is
    // filled by position.
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select USR_TRELVO, PWD_TRELVO, URL_CREDENCIAL_TRELVO, URL_ENVIO_PAGTO_TRELVO, "
                       "URL_BUSCA_PAGTO_TRELVO from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), pEmpresa).Inteiro(QStringLiteral("REVENDA"), pRevenda).Params);
    if (linha.isEmpty())
        return {};
    return {Texto(linha.at(0)), Texto(linha.at(1)), Texto(linha.at(2)), Texto(linha.at(3)), Texto(linha.at(4))};
}

namespace {

// The hub flag and the five settings of the branch; empty without a row.
QStringList ColunasTrelvo(int pEmpresa, int pRevenda) {
    // The flag must stay at index 0 and the user at index 1, as the two switches below read by
    // position. Values are not trimmed here.
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select USA_TRELVO, USR_TRELVO, PWD_TRELVO, URL_CREDENCIAL_TRELVO, URL_ENVIO_PAGTO_TRELVO, "
                       "URL_BUSCA_PAGTO_TRELVO from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), pEmpresa).Inteiro(QStringLiteral("REVENDA"), pRevenda).Params);
    QStringList colunas;
    for (const QVariant& v : linha)
        colunas << (v.isNull() ? QString() : v.toString());
    return colunas;
}

}  // namespace

// Needs the flag to be exactly "S" and all five settings filled in: "S" with one empty URL gives
// false.
bool UtilizaTrelvo(int pEmpresa, int pRevenda) {
    const QStringList c = ColunasTrelvo(pEmpresa, pRevenda);
    if (c.isEmpty() || c.at(0) != QLatin1String("S"))
        return false;
    for (int i = 1; i < c.size(); ++i) {
        if (c.at(i).isEmpty())
            return false;
    }
    return true;
}

// Shares the flag with the hub and applies when the hub's settings are incomplete. "S" with a user
// but no URLs gives true; "S" with all five settings gives false, because UtilizaTrelvo already
// claims the branch.
bool UtilizaPagarme(int pEmpresa, int pRevenda) {
    if (UtilizaTrelvo(pEmpresa, pRevenda))
        return false;
    const QStringList c = ColunasTrelvo(pEmpresa, pRevenda);
    return !c.isEmpty() && c.at(0) == QLatin1String("S") && !c.at(1).isEmpty();
}

QString AutenticacaoTrelvo(int, int) {
    const TParametrosTrelvo p = BuscaParametrosTrelvo(Aplicacao->Empresa, Aplicacao->Revenda);
    // Built without a token, so Requisicao leaves out the bearer header and the JSON type; the
    // form type and Basic credentials are set here instead.
    THttpRequest r = Requisicao(QStringLiteral("POST"), p.FUrlCredencialTrelvo);
    const QString formulario = QStringLiteral("grant_type=client_credentials");
    r.ContentType = QStringLiteral("application/x-www-form-urlencoded");
    r.Body = formulario.toUtf8();
    // User and password are joined by a colon before encoding: "ab" and "cd" become "ab:cd" and
    // then "YWI6Y2Q=".
    r.Headers.append({QStringLiteral("Authorization"),
                      QStringLiteral("Basic ") +
                          QString::fromLatin1((p.FUsernameTrelvo + QLatin1Char(':') + p.FPasswordTrelvo).toUtf8().toBase64())});
    // Gets no Resultado, because the guard would log the reply with its full token; RespostaNoLog
    // writes the shortened one below.
    const TFimLog fim{QStringLiteral("===== Fim Autenticação Trelvo =====")};
    try {
        const QString resposta = QString::fromUtf8(THttpClient().Execute(r).Body);
        // The opening lines are written after the reply has arrived, so an error status leaves
        // only the error line and the end lines.
        EscreveLogTrelvo(QString());
        EscreveLogTrelvo(QStringLiteral("===== Autenticação Trelvo ====="));
        EscreveLogTrelvo(QStringLiteral("Envio: ") + formulario);
        EscreveLogTrelvo(QStringLiteral("Retorno: ") + RespostaNoLog(resposta));
        return resposta;
    } catch (const EHTTPProtocolError& e) {
        const QString erro = TextoErroHttp(e);
        EscreveLogTrelvo(QStringLiteral("Erro ao Solicitar Autenticação Trelvo [") + erro + QLatin1Char(']'));
        return erro;
    }
}

QString BuscaPagamentoTrelvo(int pEmpresa, int pRevenda, int, const QString& pToken, const QString& pOrder) {
    const TParametrosTrelvo p = BuscaParametrosTrelvo(pEmpresa, pRevenda);
    QString resultado;
    const TFimLog fim{QStringLiteral("===== Fim Get-Order Trelvo ====="), &resultado};
    EscreveLogTrelvo(QString());
    EscreveLogTrelvo(QStringLiteral("===== Inicio Get-Order Trelvo===="));
    EscreveLogTrelvo(QStringLiteral("Token: [") + TokenNoLog(pToken) + QLatin1Char(']'));
    EscreveLogTrelvo(QStringLiteral("Order: [") + pOrder + QLatin1Char(']'));
    // Encoding keeps the order number in one path segment: "A/1" is sent as "A%2F1".
    resultado = Executa(Requisicao(QStringLiteral("GET"), p.FUrlBuscaPagtoTrelvo + QLatin1Char('/') +
                                                              QString::fromLatin1(QUrl::toPercentEncoding(pOrder)),
                                   pToken),
                        QStringLiteral("Erro ao Solicitar Get-Order Trelvo"));
    return resultado;
}

QString EnviaCancelTrelvo(int pEmpresa, int pRevenda, const QString& pToken, const QString& pSecretKey,
                          const QString& pMerchantOrderId, const QString& pRequestId) {
    // The hash input is order number, the character 6 and key, without separators: order "1_2_3_4"
    // and key "k" give "1_2_3_46k". The 6 equals the transactionType in the body, so change both
    // together.
    const QString assinatura = GeraAssinaturaCancelTrelvo(pMerchantOrderId + QLatin1Char('6') + pSecretKey);
    const TParametrosTrelvo p = BuscaParametrosTrelvo(pEmpresa, pRevenda);
    QString url = p.FUrlBuscaPagtoTrelvo;
    // The cancellation address is derived from the query address: a path "/v2/orders/checkout"
    // becomes "/v2/sales/cancel". The 16 is the length of the searched text; when that is not
    // found, the address is used unchanged.
    const qsizetype trecho = url.indexOf(QLatin1String("/orders/checkout"));
    if (trecho >= 0)
        url.replace(trecho, 16, QStringLiteral("/sales/cancel"));
    TJsonDataLake corpo;
    corpo["signature"] = Utf8(assinatura);
    corpo["requestId"] = Utf8(pRequestId);
    corpo["merchantOrderId"] = Utf8(pMerchantOrderId);
    corpo["transactionType"] = 6;
    THttpRequest r = Requisicao(QStringLiteral("POST"), url, pToken);
    // Replaces the Accept value that Requisicao has set.
    r.Accept = QStringLiteral("*/*");
    r.Body = TextoJson(corpo).toUtf8();
    QString resultado;
    const TFimLog fim{QStringLiteral("===== Fim Cancel Trelvo ====="), &resultado};
    EscreveLogTrelvo(QString());
    EscreveLogTrelvo(QStringLiteral("===== Inicio Cancel Trelvo===="));
    EscreveLogTrelvo(QStringLiteral("Token          : [") + TokenNoLog(pToken) + QLatin1Char(']'));
    EscreveLogTrelvo(QStringLiteral("RequestID      : [") + pRequestId + QLatin1Char(']'));
    EscreveLogTrelvo(QStringLiteral("MerchantOrderID: [") + pMerchantOrderId + QLatin1Char(']'));
    EscreveLogTrelvo(QStringLiteral("Signature      : [") + assinatura + QLatin1Char(']'));
    resultado = Executa(r, QStringLiteral("Erro ao Solicitar Cancel Trelvo"));
    return resultado;
}

QString BuscaPagamentoMundipagg(const QString& pOrder) {
    try {
        // The encoded order is appended after both arg() calls. Added earlier, a "%2F" in it would
        // be taken for the placeholder %2.
        return ExecutaRequisicaoAutenticada(
            Aplicacao->APIVornDMS(),
            QStringLiteral("/MundiPagg/ObterPedidoMundipagg//%1/%2/").arg(Aplicacao->Empresa).arg(Aplicacao->Revenda) +
                QString::fromLatin1(QUrl::toPercentEncoding(pOrder)),
            QStringLiteral("GET"), QString(), Aplicacao->LoginUsuario, Aplicacao->sPbSenhaUsuario, Aplicacao->Usuario);
    } catch (const std::exception& e) {
        // Unlike Executa, this returns the text of any std::exception, and the suite's own
        // exceptions supply their Message instead of what().
        if (const auto* propria = dynamic_cast<const Exception*>(&e))
            return propria->Message();
        return QString::fromUtf8(e.what());
    }
}

QString GeraAssinaturaCancelTrelvo(const QString& texto) {
    // Latin-1 makes an accented letter one byte, where UTF-8 would use two and give another
    // digest. The result has 64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Sha256).toHex());
}

QString TokenNoLog(const QString& token) {
    // Showing four characters at each end would reveal a token of eight or fewer, so it becomes
    // stars of the same length. "abcdefghi" shows as "abcd...fghi".
    if (token.size() <= 8)
        return QString(token.size(), QLatin1Char('*'));
    return token.left(4) + QStringLiteral("...") + token.right(4);
}

void EscreveLogTrelvo(const QString& texto) {
    static std::mutex trava;
    // Read once, so that the time in the line and the date in the file name agree around midnight.
    const TDateTime agora = Now();
    // Empty text writes a bare line break without user or time, which separates the blocks of two
    // calls.
    const QString linha = texto.isEmpty() ? QString()
                                          : QLatin1Char('[') + Aplicacao->LoginUsuario + QLatin1Char(' ') +
                                                FormatDateTime(QStringLiteral("hh:nn:ss"), agora) +
                                                QStringLiteral("]-> ") + texto;
    // Threads of this process write one line at a time. The lock is declared before the file, so
    // the file is closed before the lock is released.
    const std::lock_guard<std::mutex> guarda(trava);
    QFile arquivo(QDir(Aplicacao->PastaExecutavel)
                      .filePath(QStringLiteral("VornTrelvo_") + FormatDateTime(QStringLiteral("yyyymmdd"), agora) +
                                QStringLiteral(".log")));
    // Raising here also stops a call whose opening lines are logged before its request is sent.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw Exception(QStringLiteral("Não foi possível gravar o log do Trelvo: ") + arquivo.fileName());
    arquivo.write((linha + QLatin1Char('\n')).toUtf8());
}

}  // namespace TrelvoServer
