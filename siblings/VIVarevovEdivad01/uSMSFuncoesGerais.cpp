/*
 * Sends the pending SMS of a contact or follow-up to the branch's provider and records the outcome
 * on the row it was read from. EnviaSMS reads message, number and status, posts them as JSON to
 * the address found by EnderecoProvedor, then stores a final status or leaves the row pending.
 * BuscaFrequenciaSMS separately reads the branch's sending interval.
 */
#include "siblings/VIVarevovEdivad01/uSMSFuncoesGerais.h"

#include <nlohmann/json.hpp>

#include "platform/data/Params.h"
#include "platform/net/HttpClient.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace VV {
namespace {

// Stands in when the branch has no parameter row, or its value is null or below 1.
constexpr int kFrequenciaPadrao = 5;

TParams Chave(int empresa, int revenda) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    return params;
}

// Upper case on both sides makes the match ignore letter case, and blanks around the caller's text
// are dropped. A missing row and a blank URL_ENVIO raise the same error, so callers get a
// non-empty address or an exception.
QString EnderecoProvedor(TSQLConnection& conexao, int empresa, int revenda, const QString& provedor) {
    TParams params = Chave(empresa, revenda);
    params.CreateParam(ftString, QStringLiteral("PROVEDOR")).SetAsString(UpperCase(Trim(provedor)));
    auto cursor = conexao.OpenCursor(QStringLiteral("select URL_ENVIO from CAC_PROVEDOR_SMS where EMPRESA = "
                                                    ":EMPRESA and REVENDA = :REVENDA and upper(PROVEDOR) = "
                                                    ":PROVEDOR"),
                                     &params);
    const QString endereco = cursor->Next() ? Trim(cursor->Value(0).toString()) : QString();
    if (endereco.isEmpty()) {
        throw Exception(QStringLiteral("Provedor de SMS [%1] não configurado na revenda %2.%3.")
                            .arg(provedor)
                            .arg(empresa)
                            .arg(revenda));
    }
    return endereco;
}

}  // namespace

// Answers an empty text when there is nothing to send, otherwise the outcome text. Refusals by the
// provider and network failures are outcomes, not exceptions; a missing row or an unconfigured
// provider does raise.
QString EnviaSMS(TSQLConnection& conexao, int empresa, int revenda, qint64 contato, int providencia,
                 const QString& provedor, const TAviso& aviso) {
    // The contact's own message lives on CAC_CONTATO, a follow-up's on CAC_PROVIDENCIA.
    const QString tabela =
        providencia > 0 ? QStringLiteral("CAC_PROVIDENCIA") : QStringLiteral("CAC_CONTATO");
    const QString texto = providencia > 0 ? QStringLiteral("DES_PROVIDENCIA") : QStringLiteral("DES_CONTATO");
    // The read and the later update share this condition, so the status lands on the row the
    // message came from. PROVIDENCIA appears in it under the same test that adds the parameter to
    // the key below.
    const QString condicao =
        QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO") +
        (providencia > 0 ? QStringLiteral(" and PROVIDENCIA = :PROVIDENCIA") : QString());
    TParams chave = Chave(empresa, revenda);
    chave.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(contato);
    if (providencia > 0) {
        chave.CreateParam(ftInteger, QStringLiteral("PROVIDENCIA")).SetAsInteger(providencia);
    }
    auto cursor = conexao.OpenCursor(QStringLiteral("select ") + texto +
                                         QStringLiteral(", PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS, "
                                                        "STATUS_SMS from ") +
                                         tabela + condicao,
                                     &chave);
    if (!cursor->Next()) {
        throw Exception(
            providencia > 0
                ? QStringLiteral("Providência %1 do contato %2 não encontrada.").arg(providencia).arg(contato)
                : QStringLiteral("Contato %1 não encontrado.").arg(contato));
    }
    const QString mensagem = cursor->Value(0).toString();
    const qint64 pais = cursor->Value(1).toLongLong();
    const qint64 ddd = cursor->Value(2).toLongLong();
    const qint64 celular = cursor->Value(3).toLongLong();
    // A null STATUS_SMS means still to be sent. Since "E" and "R" are both stored after an
    // attempt, a repeated call for such a row stops below without posting again.
    const bool pendente = cursor->Value(4).isNull();
    // The values are already copied out, so the cursor is released before the provider query, the
    // HTTP call and the update.
    cursor.reset();
    if (!pendente || pais <= 0 || ddd <= 0 || celular <= 0) {
        return QString();
    }

    THttpRequest requisicao;
    requisicao.Method = QStringLiteral("POST");
    // Looked up outside the try block, so a configuration error reaches the caller and is not
    // turned into an outcome text.
    requisicao.Url = EnderecoProvedor(conexao, empresa, revenda, provedor);
    requisicao.Service = QStringLiteral("Provedor de SMS");
    requisicao.ContentType = QStringLiteral("application/json; charset=utf-8");
    const nlohmann::ordered_json corpo = {
        {"destino", QStringLiteral("%1%2%3").arg(pais).arg(ddd).arg(celular).toStdString()},
        {"mensagem", mensagem.toStdString()},
        {"referencia", QStringLiteral("%1.%2.%3.%4")
                           .arg(empresa)
                           .arg(revenda)
                           .arg(contato)
                           .arg(providencia)
                           .toStdString()}};
    requisicao.Body = QByteArray::fromStdString(corpo.dump());

    QString situacao;
    QString resultado;
    try {
        THttpClient().Execute(requisicao);
        situacao = QStringLiteral("E");
        resultado = QStringLiteral("SMS enviado.");
    } catch (const EHTTPProtocolError& e) {
        // A 4xx answer counts as a final refusal and is stored as "R". With a 503, as with a
        // network failure, situacao stays empty, so the row remains pending and a later call can
        // try again.
        if (e.ErrorCode >= 400 && e.ErrorCode < 500) {
            situacao = QStringLiteral("R");
            resultado = QStringLiteral("SMS recusado pelo provedor: %1").arg(e.Message());
        } else {
            resultado = QStringLiteral("SMS não enviado: %1").arg(e.Message());
        }
    } catch (const ENetError& e) {
        resultado = QStringLiteral("SMS não enviado: %1").arg(e.Message());
    }
    if (!situacao.isEmpty()) {
        // Works on a copy of the key with the status added, since the condition needs the key's
        // own parameters as well.
        TParams params = chave;
        params.CreateParam(ftString, QStringLiteral("STATUS_SMS")).SetAsString(situacao);
        conexao.Execute(QStringLiteral("update ") + tabela +
                            QStringLiteral(" set STATUS_SMS = :STATUS_SMS, DTA_ENVIO_SMS = SYSDATE") +
                            condicao,
                        &params);
    }
    // Refused and unsent messages both warn. The callback is tested first because calling an empty
    // std::function throws.
    if (situacao != QLatin1String("E") && aviso) {
        aviso(QStringLiteral("mtWarning#$#") + resultado);
    }
    return resultado;
}

int BuscaFrequenciaSMS(TSQLConnection& conexao, int empresa, int revenda) {
    const TParams chave = Chave(empresa, revenda);
    auto cursor = conexao.OpenCursor(QStringLiteral("select SMS_FREQUENCIA_ENVIO from CAC_PARAMETRO where "
                                                    "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                     &chave);
    // A null column converts to 0 and so falls back like a missing row: 0 or -3 gives 5, while 1
    // and 10 are kept.
    const int minutos = cursor->Next() ? cursor->Value(0).toInt() : 0;
    return minutos >= 1 ? minutos : kFrequenciaPadrao;
}

}  // namespace VV
