#include "siblings/RAVuvev01/uConsultaRV.h"

#include <algorithm>

#include "platform/sql/SQLConnection.h"

namespace RV {

TParams Parametros(const TValores& valores) {
    TParams params;
    for (const auto& [nome, valor] : valores) {
        TParam& param = params.CreateParam(ftUnknown, QString::fromLatin1(nome));
        if (valor.typeId() == QMetaType::QString) {
            param.SetAsString(valor.toString());
        } else {
            param.SetAsInteger(valor.toLongLong());
        }
    }
    return params;
}

std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, const QString& sql,
                                          const TParams& params) {
    auto cursor = conexao.OpenCursor(sql, &params);
    if (!cursor->Next()) {
        return std::nullopt;
    }
    QVariantList linha;
    for (int i = 0; i < cursor->ColumnCount(); ++i) {
        linha.append(cursor->Value(i));
    }
    return linha;
}

std::optional<QVariantList> TLeiturasDaNota::PrimeiraLinha(TSQLConnection& conexao, const QString& sql,
                                                           const TValores& valores) {
    const auto mesmos = [&](const TValores& outros) {
        return std::equal(valores.begin(), valores.end(), outros.begin(), outros.end(),
                          [](const auto& a, const auto& b) { return a.second == b.second; });
    };
    for (const TLeitura& leitura : leituras_) {
        if (leitura.Sql == &sql && mesmos(leitura.Valores)) {
            return leitura.Linha;
        }
    }
    // A failed read raises before anything is kept.
    auto linha = RV::PrimeiraLinha(conexao, sql, Parametros(valores));
    leituras_.push_back({&sql, valores, linha});
    return linha;
}

std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, TLeiturasDaNota* leituras,
                                          const QString& sql, const TValores& valores) {
    return leituras ? leituras->PrimeiraLinha(conexao, sql, valores)
                    : PrimeiraLinha(conexao, sql, Parametros(valores));
}

}  // namespace RV
