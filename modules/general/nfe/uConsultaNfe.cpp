/*
 * Turns plain values into named parameters and runs bound SQL on the connection that dmConexao
 * holds, with ValorNfe reading its single value through CursorNfe.
 */
#include "modules/general/nfe/uConsultaNfe.h"

#include "core/connection/udmConexao.h"
#include "platform/sql/SQLConnection.h"

TParams ParametrosNfe(std::initializer_list<std::pair<QString, QVariant>> valores) {
    TParams parametros;
    for (const auto& [nome, valor] : valores) {
        TParam& p = parametros.CreateParam(ftUnknown, nome);
        // The type inside the QVariant picks the setter: 3 goes as an integer, 3.5 as a float, and
        // other types, such as a bool, go as their text.
        switch (valor.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            p.SetAsInteger(valor.toLongLong());
            break;
        case QMetaType::Double:
            p.SetAsFloat(valor.toDouble());
            break;
        default:
            p.SetAsString(valor.toString());
        }
    }
    return parametros;
}

QString ValorNfe(const QString& sql, const TParams& parametros) {
    auto cursor = CursorNfe(sql, parametros);
    if (!cursor->Next())
        return {};
    // A null comes back like a missing row, so callers test isEmpty for both.
    const QVariant valor = cursor->Value(0);
    return valor.isNull() ? QString() : valor.toString();
}

std::unique_ptr<TSQLCursor> CursorNfe(const QString& sql, const TParams& parametros) {
    return dmConexao->SQLConnection->OpenCursor(sql, &parametros);
}

int ExecutaNfe(const QString& sql, const TParams& parametros) {
    return dmConexao->SQLConnection->Execute(sql, &parametros);
}
