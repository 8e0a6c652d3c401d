#include "import/uImportaItemApoio.h"

#include <QStringList>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/udmConexao.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

namespace {

// Every mark of the text gets a parameter, null unless the list names it (the last value of a name
// counts), as a dataset would bind them; a shared list may name more values than one statement takes.
TParams Parametros(const QString& sql, const TLista& parametros) {
    TParams params;
    for (const QString& nome : TSQLDataSet::ParseParamNames(sql)) {
        TParam& param = params.CreateParam(ftUnknown, nome, ptInput);
        const QVariant* achado = nullptr;
        for (const auto& [chave, valor] : parametros) {
            if (nome.compare(QLatin1StringView(chave), Qt::CaseInsensitive) == 0) {
                achado = &valor;
            }
        }
        if (!achado) {
            continue;
        }
        const QVariant& valor = *achado;
        switch (valor.typeId()) {
            case QMetaType::QString:
                param.SetAsString(valor.toString());
                break;
            case QMetaType::Double:
                param.SetAsFloat(valor.toDouble());
                break;
            default:
                if (valor.isNull()) {
                    param.Clear();
                } else {
                    param.SetAsInteger(valor.toLongLong());
                }
        }
    }
    return params;
}

TSQLConnection& Conexao() {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    if (!conexao.Connected()) {
        conexao.Open();
    }
    return conexao;
}

// Keys are built of parts that say their own length, so that no two lists of values share one.
template <typename Texto>
void Acrescenta(QString& chave, const Texto& texto) {
    const auto n = static_cast<quint64>(texto.size());
    const char16_t tamanho[2] = {static_cast<char16_t>(n & 0xFFFF),
                                 static_cast<char16_t>((n >> 16) & 0xFFFF)};
    chave.append(QStringView(tamanho, 2));
    chave += texto;
}

// A value in a key: its type, whether it is null and, unless null, its bits (numbers) or its text.
// Each type and mark has one layout, so that no value's parts run into the next one's; the fixed
// parts go in with one append.
void Acrescenta(QString& chave, const QVariant& valor) {
    const int tipo = valor.typeId();
    char16_t partes[7] = {static_cast<char16_t>(tipo & 0xFFFF), static_cast<char16_t>((tipo >> 16) & 0xFFFF),
                          u'V'};
    if (valor.isNull()) {
        partes[2] = u'N';
        chave.append(QStringView(partes, 3));
        return;
    }
    quint64 n = 0;
    switch (tipo) {
        case QMetaType::Int:
            n = static_cast<quint64>(static_cast<qint64>(*static_cast<const int*>(valor.constData())));
            break;
        case QMetaType::LongLong:
            n = static_cast<quint64>(*static_cast<const qint64*>(valor.constData()));
            break;
        case QMetaType::Bool:
            n = *static_cast<const bool*>(valor.constData()) ? 1 : 0;
            break;
        case QMetaType::Double:
            std::memcpy(&n, valor.constData(), sizeof n);
            break;
        default:
            chave.append(QStringView(partes, 3));
            Acrescenta(chave, valor.toString());
            return;
    }
    for (int i = 3; i < 7; ++i, n >>= 16) {
        partes[i] = static_cast<char16_t>(n & 0xFFFF);
    }
    chave.append(QStringView(partes, 7));
}

// The rows of a query, no more than limite of them.
TListaLinhas Le(const QString& sql, const TLista& parametros, std::size_t limite) {
    const TParams params = Parametros(sql, parametros);
    const std::unique_ptr<TSQLCursor> cursor =
        Conexao().OpenCursor(sql, params.Count() > 0 ? &params : nullptr);
    const int colunas = cursor->ColumnCount();
    TListaLinhas linhas;
    while (linhas.size() < limite && cursor->Next()) {
        QVariantList linha;
        linha.reserve(colunas);
        for (int i = 0; i < colunas; ++i) {
            QVariant valor = cursor->Value(i);
            // An empty text is null, as on the server.
            if (valor.typeId() == QMetaType::QString && valor.toString().isEmpty()) {
                valor = QVariant();
            }
            linha.append(std::move(valor));
        }
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

}  // namespace

TListaLinhas LinhasDe(const QString& sql, const TLista& parametros) {
    return Le(sql, parametros, SIZE_MAX);
}

QVariantList LinhaDe(const QString& sql, const TLista& parametros) {
    TListaLinhas linhas = Le(sql, parametros, 1);
    return linhas.empty() ? QVariantList() : std::move(linhas.front());
}

QString TextoDe(const QString& sql, const TLista& parametros) {
    const QVariantList linha = LinhaDe(sql, parametros);
    return linha.isEmpty() || linha[0].isNull() ? QString() : linha[0].toString();
}

int Executa(const QString& sql, const TLista& parametros) {
    const TParams params = Parametros(sql, parametros);
    return Conexao().Execute(sql, params.Count() > 0 ? &params : nullptr);
}

TField& TCamposLembrados::Campo(const TDataSet& dataSet, const char* nome) {
    const auto achado = campos_.constFind(nome);
    // The place is checked before the field is touched: a field of a closed set is gone.
    if (achado != campos_.cend() && achado->indice >= 0 && achado->indice < dataSet.FieldCount() &&
        &dataSet.Fields(achado->indice) == achado->campo &&
        achado->campo->FieldName() == QLatin1StringView(nome)) {
        return *achado->campo;
    }
    TField& campo = dataSet.FieldByName(QString::fromLatin1(nome));
    campos_.insert(nome, {&campo, Lugar(dataSet, campo)});
    return campo;
}

// The places of all the set's fields are taken in one pass whenever one is not known.
int TCamposLembrados::Lugar(const TDataSet& dataSet, const TField& campo) {
    const auto achado = lugares_.constFind(&campo);
    if (achado != lugares_.cend() && *achado < dataSet.FieldCount() && &dataSet.Fields(*achado) == &campo) {
        return *achado;
    }
    lugares_.clear();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        lugares_.insert(&dataSet.Fields(i), i);
    }
    return lugares_.value(&campo, -1);
}

void TConsultasDaNota::Esquece() {
    linhas_.clear();
    respostas_.clear();
}

TListaLinhas TConsultasDaNota::LinhasDe(const QString& sql, const TLista& parametros) {
    QString chave;
    chave.reserve(sql.size() + 24 * static_cast<qsizetype>(parametros.size()) + 2);
    Acrescenta(chave, sql);
    for (const auto& [nome, valor] : parametros) {
        Acrescenta(chave, QLatin1String(nome));
        Acrescenta(chave, valor);
    }
    auto achado = linhas_.constFind(chave);
    if (achado == linhas_.cend()) {
        achado = linhas_.insert(chave, ::LinhasDe(sql, parametros));
    }
    return *achado;
}

QVariantList TConsultasDaNota::LinhaDe(const QString& sql, const TLista& parametros) {
    TListaLinhas linhas = LinhasDe(sql, parametros);
    return linhas.empty() ? QVariantList() : std::move(linhas.front());
}

QVariantList TConsultasDaNota::Resposta(const char* nome, const QVariantList& valores,
                                        const std::function<QVariantList()>& calcula) {
    QString chave;
    chave.reserve(32 + 24 * valores.size());
    Acrescenta(chave, QLatin1String(nome));
    for (const QVariant& valor : valores) {
        Acrescenta(chave, valor);
    }
    auto achado = respostas_.constFind(chave);
    if (achado == respostas_.cend()) {
        achado = respostas_.insert(chave, calcula());
    }
    return *achado;
}
