#include "siblings/RAVuvev01/uConsultaRV.h"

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

namespace {

// The query's text object and its values as one key: each part says its kind and length, so that
// no two lists of values share one.
QString Chave(const QString& sql, const TValores& valores) {
    QString chave;
    const auto endereco = reinterpret_cast<quintptr>(&sql);
    for (int i = 0; i < 4; ++i) {
        chave.append(QChar(static_cast<char16_t>((endereco >> (16 * i)) & 0xFFFF)));
    }
    for (const auto& valor : valores) {
        const QString texto = valor.second.toString();
        chave.append(QChar(static_cast<char16_t>(valor.second.typeId())));
        chave.append(QChar(static_cast<char16_t>(texto.size())));
        chave.append(texto);
    }
    return chave;
}

}  // namespace

std::optional<QVariantList> TLeiturasDaNota::PrimeiraLinha(TSQLConnection& conexao, const QString& sql,
                                                           const TValores& valores) {
    TLeitura& leitura = leituras_[Chave(sql, valores)];
    if (leitura.Nota == nota_ && leitura.Versao != -1) {
        return leitura.Linha;
    }
    // Kept from an earlier invoice of the run: it stands while the run wrote none of its tables.
    const qint64 versao = conexao.ReadVersion(sql);
    if (leitura.Versao == -1 || versao < 0 || versao != leitura.Versao) {
        // A failed read raises before anything is kept.
        auto linha = RV::PrimeiraLinha(conexao, sql, Parametros(valores));
        leitura.Linha = std::move(linha);
        leitura.Versao = versao < 0 ? -2 : versao;
    }
    leitura.Nota = nota_;
    return leitura.Linha;
}

std::optional<QVariantList> PrimeiraLinha(TSQLConnection& conexao, TLeiturasDaNota* leituras,
                                          const QString& sql, const TValores& valores) {
    return leituras ? leituras->PrimeiraLinha(conexao, sql, valores)
                    : PrimeiraLinha(conexao, sql, Parametros(valores));
}

}  // namespace RV
