/*
 * Looks a person up in the data lake by CPF over HTTP and hands back the record as received. The
 * service address comes from the caller or, when that is blank, from the company's row. An unknown
 * person gives an empty text, while a missing address, an unusable answer or another HTTP error
 * raises an exception.
 */
#include "siblings/VIVarevovEdivad01/uDataLakeFuncoesGerais.h"

#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "platform/data/Params.h"
#include "platform/net/HttpClient.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace VV {
namespace {

// Strips punctuation, so "123.456.789-09" becomes "12345678909"; text without digits becomes
// empty.
QString Digitos(const QString& texto) {
    QString digitos;
    for (const QChar c : texto) {
        if (c.isDigit()) {
            digitos.append(c);
        }
    }
    return digitos;
}

QString EnderecoDaEmpresa(TSQLConnection& conexao, int empresa) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    auto cursor = conexao.OpenCursor(
        QStringLiteral("select URL_API_DATALAKE from GER_EMPRESA where EMPRESA = :EMPRESA"), &params);
    return cursor->Next() ? Trim(cursor->Value(0).toString()) : QString();
}

}  // namespace

QString BuscaClienteDataLake(TSQLConnection& conexao, int empresa, const QString& cpf, const QString& usuario,
                             const QString& cnpjEmpresa, const QString& enderecoWeb) {
    const QString documento = Digitos(cpf);
    // Without a digit there is nobody to look up, so neither the database nor the service is
    // reached.
    if (documento.isEmpty()) {
        return QString();
    }
    QString endereco = Trim(enderecoWeb);
    if (endereco.isEmpty()) {
        endereco = EnderecoDaEmpresa(conexao, empresa);
    }
    if (endereco.isEmpty()) {
        throw Exception(QStringLiteral("Endereço do data lake não configurado na empresa %1.").arg(empresa));
    }
    // Removes every trailing slash, so "host/api//" gives "host/api/customers" and not a doubled
    // separator.
    while (endereco.endsWith(QLatin1Char('/'))) {
        endereco.chop(1);
    }
    QUrl url(endereco + QStringLiteral("/customers"));
    QUrlQuery consulta;
    consulta.addQueryItem(QStringLiteral("cpf"), documento);
    consulta.addQueryItem(QStringLiteral("cnpj"), Digitos(cnpjEmpresa));
    consulta.addQueryItem(QStringLiteral("usuario"), Trim(usuario));
    url.setQuery(consulta);

    THttpRequest requisicao;
    requisicao.Url = url.toString(QUrl::FullyEncoded);
    requisicao.Service = QStringLiteral("Data lake");
    requisicao.Accept = QStringLiteral("application/json");
    THttpResponse resposta;
    try {
        resposta = THttpClient().Execute(requisicao);
    } catch (const EHTTPProtocolError& e) {
        // Status 404 is the normal answer for an unknown person; other statuses go on to the
        // caller.
        if (e.ErrorCode == 404) {
            return QString();
        }
        throw;
    }
    if (resposta.Body.trimmed().isEmpty()) {
        return QString();
    }
    // A JSON array, a bare value and malformed text all fail this one test, because a discarded
    // value is not an object either.
    const nlohmann::json registro = nlohmann::json::parse(resposta.Body.toStdString(), nullptr, false);
    if (!registro.is_object()) {
        throw Exception(QStringLiteral("Resposta do data lake inválida para o CPF %1.").arg(documento));
    }
    return QString::fromUtf8(resposta.Body.trimmed());
}

}  // namespace VV
