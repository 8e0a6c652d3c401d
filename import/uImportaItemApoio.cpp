#include "import/uImportaItemApoio.h"

#include <QStringList>
#include <QVarLengthArray>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

namespace {

// Where each of a text's marks finds its value in a list: the list's place of its last value of
// that name, or -1. Found once per text and list of names; the names are literals, so the same
// pointers mean the same names.
struct TLigacaoDeNomes {
    QStringList Marcas;
    std::vector<const char*> Nomes;
    std::vector<int> Lugares;
};

const TLigacaoDeNomes& Ligacao(const QString& sql, const TLista& parametros) {
    thread_local QHash<QString, TLigacaoDeNomes> ligacoes;
    auto achada = ligacoes.find(sql);
    if (achada != ligacoes.end()) {
        const std::vector<const char*>& nomes = achada->Nomes;
        bool mesma = nomes.size() == parametros.size();
        for (std::size_t i = 0; mesma && i < nomes.size(); ++i) {
            mesma = nomes[i] == parametros[i].first;
        }
        if (mesma) {
            return *achada;
        }
    } else {
        if (ligacoes.size() >= 512) {
            ligacoes.clear();
        }
        achada = ligacoes.insert(sql, {});
    }
    TLigacaoDeNomes& ligacao = *achada;
    ligacao.Marcas = TSQLDataSet::ParseParamNames(sql);
    ligacao.Nomes.clear();
    for (const auto& [nome, valor] : parametros) {
        ligacao.Nomes.push_back(nome);
    }
    ligacao.Lugares.assign(static_cast<std::size_t>(ligacao.Marcas.size()), -1);
    for (qsizetype m = 0; m < ligacao.Marcas.size(); ++m) {
        for (std::size_t i = 0; i < parametros.size(); ++i) {
            if (ligacao.Marcas[m].compare(QLatin1StringView(parametros[i].first), Qt::CaseInsensitive) == 0) {
                ligacao.Lugares[static_cast<std::size_t>(m)] = static_cast<int>(i);
            }
        }
    }
    return ligacao;
}

// Every mark of the text gets a parameter, null unless the list names it (the last value of a name
// counts), as a dataset would bind them; a shared list may name more values than one statement takes.
TParams Parametros(const QString& sql, const TLista& parametros) {
    const TLigacaoDeNomes& ligacao = Ligacao(sql, parametros);
    TParams params;
    for (qsizetype m = 0; m < ligacao.Marcas.size(); ++m) {
        TParam& param = params.CreateParam(ftUnknown, ligacao.Marcas[m], ptInput);
        const int lugar = ligacao.Lugares[static_cast<std::size_t>(m)];
        if (lugar < 0) {
            continue;
        }
        const QVariant& valor = parametros[static_cast<std::size_t>(lugar)].second;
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

// A key of bytes. A name or a text says its length; a value
// gives its type, whether it is null and, unless null, its bits (numbers) or its text. Each type and
// mark has one layout, so that no part runs into the next one's and no two lists share a key.
class TChave {
public:
    void Nome(const char* nome) {
        const std::size_t n = std::strlen(nome);
        Bruto(&n, sizeof n);
        Bruto(nome, n);
    }
    void Texto(QStringView texto) {
        const qint64 n = texto.size();
        Bruto(&n, sizeof n);
        Bruto(texto.data(), static_cast<std::size_t>(n) * sizeof(QChar));
    }
    void Valor(const QVariant& valor) {
        const int tipo = valor.typeId();
        // The type, the mark and the bits go in with one append.
        char partes[sizeof tipo + 1 + sizeof(quint64)];
        std::memcpy(partes, &tipo, sizeof tipo);
        partes[sizeof tipo] = valor.isNull() ? 'N' : 'V';
        if (partes[sizeof tipo] == 'N') {
            Bruto(partes, sizeof tipo + 1);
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
            case QMetaType::QString:
                Bruto(partes, sizeof tipo + 1);
                Texto(*static_cast<const QString*>(valor.constData()));
                return;
            default:
                Bruto(partes, sizeof tipo + 1);
                Texto(valor.toString());
                return;
        }
        std::memcpy(partes + sizeof tipo + 1, &n, sizeof n);
        Bruto(partes, sizeof partes);
    }
    QByteArray Bytes() const { return QByteArray(bytes_.constData(), bytes_.size()); }

private:
    void Bruto(const void* dados, std::size_t n) {
        bytes_.append(static_cast<const char*>(dados), static_cast<qsizetype>(n));
    }
    // Built on the stack, copied once.
    QVarLengthArray<char, 512> bytes_;
};

// A query's values as one key.
QByteArray ChaveDosValores(const TLista& parametros) {
    TChave chave;
    for (const auto& [nome, valor] : parametros) {
        chave.Nome(nome);
        chave.Valor(valor);
    }
    return chave.Bytes();
}

// A query and its values as one key.
QByteArray ChaveDaConsulta(const QString& sql, const TLista& parametros) {
    TChave chave;
    chave.Texto(sql);
    for (const auto& [nome, valor] : parametros) {
        chave.Nome(nome);
        chave.Valor(valor);
    }
    return chave.Bytes();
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
        &dataSet.Fields(achado->indice) == achado->campo && MesmoNome(*achado, nome)) {
        return *achado->campo;
    }
    TField& campo = dataSet.FieldByName(QString::fromLatin1(nome));
    campos_.insert(nome, {&campo, Lugar(dataSet, campo), campo.FieldName()});
    return campo;
}

// The field still holds the name text it had when it was remembered (the kept copy keeps that text
// alive, so no other can take its place): the same name without comparing it.
bool TCamposLembrados::MesmoNome(const TLembrado& lembrado, const char* nome) {
    const QString& atual = lembrado.campo->FieldName();
    if (atual.constData() == lembrado.nome.constData() && atual.size() == lembrado.nome.size()) {
        return true;
    }
    return atual == QLatin1StringView(nome);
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

TItensDaNota::TItensDaNota() {
    dmGeral->NotaEmImportacao(true);
}

TItensDaNota::~TItensDaNota() {
    dmGeral->NotaEmImportacao(false);
}

void TConsultasDaNota::Esquece() {
    linhas_.clear();
    respostas_.clear();
}

const TListaLinhas& TConsultasDaNota::Busca(const QString& sql, const TLista& parametros) {
    if (TRespostasDoLote* lote = TRespostasDoLote::Atual()) {
        return lote->Linhas(sql, parametros);
    }
    const QByteArray chave = ChaveDaConsulta(sql, parametros);
    auto achado = linhas_.find(chave);
    if (achado == linhas_.end()) {
        achado = linhas_.insert(chave, ::LinhasDe(sql, parametros));
    }
    return *achado;
}

namespace {
TRespostasDoLote* respostasDoLote = nullptr;
}  // namespace

TRespostasDoLote::TRespostasDoLote() : anterior_(respostasDoLote) {
    respostasDoLote = this;
    // The general library's tax look-ups keep their rows for the run as well.
    if (anterior_ == nullptr && dmGeral) {
        dmGeral->LoteEmImportacao(true);
    }
}

TRespostasDoLote::~TRespostasDoLote() {
    respostasDoLote = anterior_;
    if (anterior_ == nullptr && dmGeral) {
        dmGeral->LoteEmImportacao(false);
    }
}

TRespostasDoLote* TRespostasDoLote::Atual() {
    return respostasDoLote;
}

TRespostasDoLote::TRespostasDoTexto& TRespostasDoLote::DoTexto(const QString& sql) {
    const auto apelido = apelidos_.constFind(sql.constData());
    if (apelido != apelidos_.cend()) {
        return *apelido->Respostas;
    }
    std::unique_ptr<TRespostasDoTexto>& respostas = textos_[sql];
    if (!respostas) {
        respostas = std::make_unique<TRespostasDoTexto>();
    }
    // A text built anew for every look-up would only fill the list: it starts again then.
    if (apelidos_.size() >= 1024) {
        apelidos_.clear();
    }
    apelidos_.insert(sql.constData(), {sql, respostas.get()});
    return *respostas;
}

const TListaLinhas& TRespostasDoLote::Linhas(const QString& sql, const TLista& parametros) {
    const qint64 versao = Conexao().ReadVersion(sql);
    TResposta& resposta = DoTexto(sql)[ChaveDosValores(parametros)];
    if (versao < 0 || resposta.Versao != versao) {
        resposta.Linhas = ::LinhasDe(sql, parametros);
        resposta.Versao = versao;
    }
    return resposta.Linhas;
}

bool TRespostasDoLote::Vigentes(const void* dono, const QString& sql) const {
    const auto tomada = tomadas_.constFind(dono);
    return tomada != tomadas_.cend() && tomada->first == sql && tomada->second >= 0 &&
           tomada->second == Conexao().ReadVersion(sql);
}

void TRespostasDoLote::Toma(const void* dono, const QString& sql) {
    tomadas_.insert(dono, {sql, Conexao().ReadVersion(sql)});
}

TListaLinhas LinhasDoLote(const QString& sql, const TLista& parametros) {
    if (TRespostasDoLote* lote = TRespostasDoLote::Atual()) {
        return lote->Linhas(sql, parametros);
    }
    return ::LinhasDe(sql, parametros);
}

TListaLinhas TConsultasDaNota::LinhasDe(const QString& sql, const TLista& parametros) {
    return Busca(sql, parametros);
}

QVariantList TConsultasDaNota::LinhaDe(const QString& sql, const TLista& parametros) {
    const TListaLinhas& linhas = Busca(sql, parametros);
    return linhas.empty() ? QVariantList() : linhas.front();
}

QVariantList TConsultasDaNota::Resposta(const char* nome, const QVariantList& valores,
                                        const std::function<QVariantList()>& calcula) {
    TChave chave;
    chave.Nome(nome);
    for (const QVariant& valor : valores) {
        chave.Valor(valor);
    }
    const QByteArray bytes = chave.Bytes();
    auto achado = respostas_.constFind(bytes);
    if (achado == respostas_.cend()) {
        achado = respostas_.insert(bytes, calcula());
    }
    return *achado;
}
