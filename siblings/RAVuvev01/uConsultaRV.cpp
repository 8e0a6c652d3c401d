#include "siblings/RAVuvev01/uConsultaRV.h"

#include "platform/sql/SQLConnection.h"

namespace RV {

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

}  // namespace RV
