#include "siblings/RAVuvev01/uConsultaRV.h"

#include <QVarLengthArray>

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

// The query's text object and the values as they are bound, as one key of bytes: each value gives
// its type and its number, or its text's length and text, so that no two lists share one.
QByteArray Chave(const QString& sql, const TValores& valores) {
    QVarLengthArray<char, 256> bytes;
    const auto bruto = [&bytes](const void* dados, std::size_t n) {
        bytes.append(static_cast<const char*>(dados), static_cast<qsizetype>(n));
    };
    const QString* texto = &sql;
    bruto(&texto, sizeof texto);
    for (const auto& [nome, valor] : valores) {
        const int tipo = valor.typeId();
        bruto(&tipo, sizeof tipo);
        if (tipo == QMetaType::QString) {
            const QString& parte = *static_cast<const QString*>(valor.constData());
            const qint64 n = parte.size();
            bruto(&n, sizeof n);
            bruto(parte.constData(), static_cast<std::size_t>(n) * sizeof(QChar));
        } else {
            const qint64 n = valor.toLongLong();
            bruto(&n, sizeof n);
        }
    }
    return QByteArray(bytes.constData(), bytes.size());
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
