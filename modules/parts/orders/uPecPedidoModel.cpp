/*
 * Carries one order between its fields and JSON in both directions. Writing builds an ordered
 * object first and turns it into text afterwards. Reading parses and checks the text, then hands
 * the object to the overload that changes the fields, so unusable text is rejected before any
 * field is touched.
 */
#include "modules/parts/orders/uPecPedidoModel.h"

#include <QDateTime>

#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/text/Exceptions.h"

nlohmann::ordered_json TPecPedidoModel::AsJSONObject(bool UniversalTime) const {
    QDateTime data = DateTimeToQDateTime(DtaEmissao);
    QString texto = data.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (UniversalTime) {
        // The pattern writes no zone, so the "Z" is appended by hand after converting: 10:00 local
        // at UTC-3 becomes 13:00:00.000Z.
        texto = data.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    }
    nlohmann::ordered_json objeto;
    objeto["Empresa"] = Empresa;
    objeto["Revenda"] = Revenda;
    objeto["Pedido"] = Pedido.toStdString();
    objeto["Situacao"] = Situacao.toStdString();
    objeto["DtaEmissao"] = texto.toStdString();
    return objeto;
}

QString TPecPedidoModel::AsJSON(bool Ident, bool UniversalTime) const {
    return QString::fromStdString(AsJSONObject(UniversalTime).dump(Ident ? 2 : -1));
}

void TPecPedidoModel::AssignFromJSON(const QString& JSON) {
    // With exceptions off, malformed text gives a discarded value, which fails the object test
    // just as an array does.
    const nlohmann::json objeto = nlohmann::json::parse(JSON.toStdString(), nullptr, false);
    if (!objeto.is_object()) {
        throw Exception(QStringLiteral("JSON inválido: ") + JSON);
    }
    AssignFromJSON(objeto);
}

void TPecPedidoModel::AssignFromJSON(const nlohmann::json& JSON) {
    // Null becomes empty text and a number its digits, so 123 reads as "123". The key must exist,
    // because the const operator[] does not handle a missing one; hence contains() first.
    const auto texto = [&JSON](const char* nome) {
        const auto& valor = JSON[nome];
        if (valor.is_null()) {
            return QString();
        }
        return valor.is_string() ? QString::fromStdString(valor.get<std::string>())
                                 : QString::fromStdString(valor.dump());
    };
    if (JSON.contains("Empresa") && JSON["Empresa"].is_number()) {
        Empresa = JSON["Empresa"].get<int>();
    }
    if (JSON.contains("Revenda") && JSON["Revenda"].is_number()) {
        Revenda = JSON["Revenda"].get<int>();
    }
    if (JSON.contains("Pedido")) {
        Pedido = texto("Pedido");
    }
    if (JSON.contains("Situacao")) {
        Situacao = texto("Situacao");
    }
    // A date that is null or a number leaves the field as it was.
    if (JSON.contains("DtaEmissao") && JSON["DtaEmissao"].is_string()) {
        DtaEmissao = TdmFuncoesGerais::StrParaData(texto("DtaEmissao"));
    }
}
