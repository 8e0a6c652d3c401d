/*
 * Runs the SQL of an invoice import and keeps the answers, so that a question asked again need not
 * reach the server. The free functions at the bottom bind a list of named values to the marks of a
 * text and read rows through the shared connection. TConsultasDaNota keeps answers for one invoice
 * until Esquece. While a TRespostasDoLote is alive, row look-ups and the computed answers that
 * name their reads go to it instead, and it carries them from one invoice to the next as long as
 * the connection's ReadVersion for the text has not changed. Answers come back as references into
 * these stores, so they must not be used once the store is emptied or destroyed.
 */
#include "import/uImportaItemApoio.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldCompare.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

namespace {

// Where each of a text's marks finds its value in a list: the list's place of its last value of
// that name, or -1. Found once per text and list of names; the names are literals, so the same
// pointers mean the same names.
struct TLigacaoDeNomes {
    // Marcas and Lugares run in parallel, one entry per mark; Nomes has one entry per value of the
    // list and serves only to tell whether the links still fit.
    QStringList Marcas;
    std::vector<const char*> Nomes;
    std::vector<int> Lugares;
};

// The reference points into a per-thread cache that a later call may clear, rebuild or rehash, so
// finish with it before asking for another text.
const TLigacaoDeNomes& Ligacao(const QString& sql, const TLista& parametros) {
    thread_local QHash<QString, TLigacaoDeNomes> ligacoes;
    auto achada = ligacoes.find(sql);
    if (achada != ligacoes.end()) {
        const std::vector<const char*>& nomes = achada->Nomes;
        bool mesma = nomes.size() == parametros.size();
        for (std::size_t i = 0; mesma && i < nomes.size(); ++i) {
            // Pointers are compared, not characters: an equal name at another address merely
            // causes a rebuild, which gives the same links.
            mesma = nomes[i] == parametros[i].first;
        }
        if (mesma) {
            return *achada;
        }
    } else {
        // Clearing has to come before the insert, or the entry about to be filled would go with
        // the rest.
        if (ligacoes.size() >= 512) {
            ligacoes.clear();
        }
        achada = ligacoes.insert(sql, {});
    }
    // Reached for a new text and for a known one asked with other names; the latter is rebuilt in
    // place, so one text keeps only the links of its latest list.
    TLigacaoDeNomes& ligacao = *achada;
    ligacao.Marcas = TSQLDataSet::ParseParamNames(sql);
    ligacao.Nomes.clear();
    for (const auto& [nome, valor] : parametros) {
        ligacao.Nomes.push_back(nome);
    }
    ligacao.Lugares.assign(static_cast<std::size_t>(ligacao.Marcas.size()), -1);
    for (qsizetype m = 0; m < ligacao.Marcas.size(); ++m) {
        // There is no break on a match, so a later value overwrites an earlier one. With mark A
        // and the list (a, 1), (B, 2), (A, 3), the place goes from -1 to 0 and ends at 2.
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
            // The parameter was already created, so a mark without a value still keeps its
            // position among the parameters.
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
            // Whatever is neither text nor double is bound as a 64-bit integer, so an int 5 is
            // bound as 5 and a true as 1. An invalid QVariant is null and ends in Clear.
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

// Opens the connection on first use, so callers need not care about its state; dmConexao must
// exist by then.
TSQLConnection& Conexao() {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    if (!conexao.Connected()) {
        conexao.Open();
    }
    return conexao;
}

// Hashes and comparisons of the values a look-up is asked with: by type, whether null, and unless
// null the bits (numbers) or the text, so that values bound alike are the same question.
std::size_t Mistura(std::size_t hash, std::size_t parte) {
    // The running hash enters both the product and the shift, so the order of the parts counts: 1
    // then 2 does not mix like 2 then 1. The shift brings high bits back down, which a product
    // alone only moves upwards.
    return (hash ^ parte) * 0x100000001B3ull + (hash >> 29);
}

// Must agree with MesmoValor: values that are equal there need equal hashes here, or a stored
// answer would not be found. A change to how a type is compared therefore needs the same change in
// both.
std::size_t HashDoValor(const QVariant& valor) {
    const int tipo = TypeOf(valor);
    if (IsNullValue(valor)) {
        // The type is mixed in for nulls too, as a null number and a null text are different
        // questions.
        return Mistura(static_cast<std::size_t>(tipo), 'N');
    }
    std::size_t bits = 0;
    switch (tipo) {
        case QMetaType::Int:
            bits = static_cast<std::size_t>(*static_cast<const int*>(valor.constData()));
            break;
        case QMetaType::LongLong:
            bits = static_cast<std::size_t>(*static_cast<const qint64*>(valor.constData()));
            break;
        case QMetaType::Bool:
            bits = *static_cast<const bool*>(valor.constData()) ? 1 : 0;
            break;
        case QMetaType::Double:
            // The raw bits are hashed because MesmoValor compares doubles by their bytes: 0.0 and
            // -0.0 are two questions, and a NaN matches one with the same bits.
            std::memcpy(&bits, valor.constData(), sizeof(double));
            break;
        case QMetaType::QString:
            bits = TValorDeChave::HashDoTexto(*static_cast<const QString*>(valor.constData()));
            break;
        default:
            bits = qHash(valor.toString());
    }
    return Mistura(static_cast<std::size_t>(tipo), bits);
}

bool MesmoValor(const QVariant& a, const QVariant& b) {
    // The usual question's values, numbers and texts of the same type record and not null, are
    // compared in line.
    const QVariant::Private& da = a.data_ptr();
    const QVariant::Private& db = b.data_ptr();
    // Equal interface pointers prove the same type, but one type may have several interfaces
    // across libraries. A mismatch is therefore no answer yet and falls through to the comparison
    // by type number below.
    const QtPrivate::QMetaTypeInterface* const registro = da.typeInterface();
    if (registro && registro == db.typeInterface() && !da.is_null && !db.is_null) {
        if (registro == QMetaType::fromType<int>().iface()) {
            return *static_cast<const int*>(a.constData()) == *static_cast<const int*>(b.constData());
        }
        if (registro == QMetaType::fromType<qint64>().iface()) {
            return *static_cast<const qint64*>(a.constData()) == *static_cast<const qint64*>(b.constData());
        }
        if (registro == QMetaType::fromType<QString>().iface()) {
            return *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
        }
    }
    const int tipo = TypeOf(a);
    const bool nulo = IsNullValue(a);
    if (tipo != TypeOf(b) || nulo != IsNullValue(b)) {
        return false;
    }
    if (nulo) {
        return true;
    }
    switch (tipo) {
        case QMetaType::Int:
            return *static_cast<const int*>(a.constData()) == *static_cast<const int*>(b.constData());
        case QMetaType::LongLong:
            return *static_cast<const qint64*>(a.constData()) == *static_cast<const qint64*>(b.constData());
        case QMetaType::Bool:
            return *static_cast<const bool*>(a.constData()) == *static_cast<const bool*>(b.constData());
        case QMetaType::Double:
            return std::memcmp(a.constData(), b.constData(), sizeof(double)) == 0;
        case QMetaType::QString:
            return *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
        default:
            return a.toString() == b.toString();
    }
}

// Equal literals may lie at different addresses, so the characters decide when the pointers
// differ.
bool MesmoNome(const char* a, const char* b) {
    return a == b || std::strcmp(a, b) == 0;
}

// Seeding with the count separates lists of different length early. Lists that differ only in
// their names share a hash, and MesmosValores sorts them out.
std::size_t HashDosValores(const TLista& parametros) {
    std::size_t hash = parametros.size();
    for (const auto& parametro : parametros) {
        // The names, literals of the asking place, are told apart when compared.
        hash = Mistura(hash, HashDoValor(parametro.second));
    }
    return hash;
}

// Position counts: (A, 1), (B, 2) and (B, 2), (A, 1) are taken as two questions. That costs one
// more query and never gives a wrong answer.
bool MesmosValores(const TLista& a, const TLista& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!MesmoNome(a[i].first, b[i].first) || !MesmoValor(a[i].second, b[i].second)) {
            return false;
        }
    }
    return true;
}

// The rows of a query, no more than limite of them.
TListaLinhas Le(const QString& sql, const TLista& parametros, std::size_t limite) {
    const TParams params = Parametros(sql, parametros);
    const std::unique_ptr<TSQLCursor> cursor =
        Conexao().OpenCursor(sql, params.Count() > 0 ? &params : nullptr);
    const int colunas = cursor->ColumnCount();
    TListaLinhas linhas;
    // The limit is tested before Next, so that with a limit of 1 the cursor is not advanced again
    // after the first row.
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

// No row gives an empty list, while a row of nulls gives a list as long as its columns; callers
// can tell the two apart by isEmpty.
QVariantList LinhaDe(const QString& sql, const TLista& parametros) {
    TListaLinhas linhas = Le(sql, parametros, 1);
    return linhas.empty() ? QVariantList() : std::move(linhas.front());
}

// No row, a null and an empty text all come back as a null QString, so the caller cannot tell
// which it was.
QString TextoDe(const QString& sql, const TLista& parametros) {
    const QVariantList linha = LinhaDe(sql, parametros);
    return linha.isEmpty() || linha[0].isNull() ? QString() : linha[0].toString();
}

// Binds as the readings do, so a mark the list does not name is written as null rather than
// refused. The result is whatever the connection's Execute returns.
int Executa(const QString& sql, const TLista& parametros) {
    const TParams params = Parametros(sql, parametros);
    return Conexao().Execute(sql, params.Count() > 0 ? &params : nullptr);
}

// The flag on dmGeral is tied to the object's life, so it is also taken back when an exception
// leaves the scope. dmGeral must exist at both ends.
TItensDaNota::TItensDaNota() {
    dmGeral->NotaEmImportacao(true);
}

TItensDaNota::~TItensDaNota() {
    dmGeral->NotaEmImportacao(false);
}

// Drops the rows and answers and takes a new number. The counter is shared by the thread's
// objects, so no two of them hold the same number from it, and it starts at 1 because 0 means no
// invoice to the run's stores.
void TConsultasDaNota::Esquece() {
    thread_local qint64 notas = 0;
    nota_ = ++notas;
    linhas_.Esquece();
    respostas_.Esquece();
}

// During a run the run's answer is the invoice's: a second layer would only ask twice.
const TListaLinhas& TConsultasDaNota::Busca(const QString& sql, const TLista& parametros) {
    if (TRespostasDoLote* lote = TRespostasDoLote::Atual()) {
        return lote->Linhas(sql, parametros, nota_);
    }
    TRespostasGuardadas::TResposta& resposta = linhas_.Resposta(sql, parametros);
    // A negative version marks an answer not read yet. It becomes 0 only after the query succeeds,
    // so a query that throws is asked again next time; an answer of no rows counts as read.
    if (resposta.Versao < 0) {
        resposta.Linhas = ::LinhasDe(sql, parametros);
        resposta.Versao = 0;
    }
    return resposta.Linhas;
}

namespace {
// The innermost run alive, or null outside a run.
TRespostasDoLote* respostasDoLote = nullptr;
}  // namespace

// Runs may nest: each one remembers the run it covers, and only the outermost switches dmGeral, so
// the end of an inner run leaves the look-ups of the outer one kept.
TRespostasDoLote::TRespostasDoLote() : anterior_(respostasDoLote) {
    respostasDoLote = this;
    // The general library's tax look-ups keep their rows for the run as well.
    if (anterior_ == nullptr && dmGeral) {
        dmGeral->LoteEmImportacao(true);
    }
}

// Puts back the covered run, which is right only if runs end in the reverse order of their start,
// as objects on the stack do.
TRespostasDoLote::~TRespostasDoLote() {
    respostasDoLote = anterior_;
    if (anterior_ == nullptr && dmGeral) {
        dmGeral->LoteEmImportacao(false);
    }
}

TRespostasDoLote* TRespostasDoLote::Atual() {
    return respostasDoLote;
}

// Finds a text's answers in three steps, cheapest first: a small table by the address of its
// characters, the list of known addresses, and last the text itself. Equal texts at different
// addresses end in the same answers.
TRespostasGuardadas::TRespostasDoTexto& TRespostasGuardadas::DoTexto(const QString& sql) {
    const QChar* const texto = sql.constData();
    // The low four bits are dropped because they vary little between allocations. Addresses 0x1000
    // and 0x1010 give 256 and 257, and so neighbouring slots before the remainder wraps.
    TRecente& recente = recentes_[(reinterpret_cast<std::uintptr_t>(texto) >> 4) % recentes_.size()];
    // An unfilled slot holds a null address, hence the second test.
    if (recente.Texto == texto && texto) {
        return *recente.Respostas;
    }
    const auto apelido = apelidos_.constFind(texto);
    if (apelido != apelidos_.cend()) {
        recente = {texto, apelido->Respostas};
        return *apelido->Respostas;
    }
    std::unique_ptr<TRespostasDoTexto>& respostas = textos_[sql];
    if (!respostas) {
        respostas = std::make_unique<TRespostasDoTexto>();
    }
    // A text built anew for every look-up would only fill the list: it starts again then.
    if (apelidos_.size() >= 1024) {
        apelidos_.clear();
        recentes_.fill({});
    }
    // The copy of sql shares its characters and keeps them alive, so the address cannot be reused
    // for another text while it is listed here. Without it a new text at an old address would get
    // the wrong answers. The answers sit behind a unique_ptr, so their address survives a rehash
    // of textos_.
    apelidos_.insert(texto, {sql, respostas.get()});
    recente = {texto, respostas.get()};
    return *respostas;
}

// Returns the place of the answer, found or newly made; it runs no query, so the caller must check
// the version and fill the rows. The last question is tried first, which spares the hash when the
// same one is repeated.
TRespostasGuardadas::TResposta& TRespostasGuardadas::Resposta(const QString& sql, const TLista& parametros) {
    TRespostasDoTexto& respostas = DoTexto(sql);
    if (respostas.Ultima && MesmosValores(respostas.Ultima->Valores, parametros)) {
        return respostas.Ultima->Resposta;
    }
    const std::size_t hash = HashDosValores(parametros);
    for (auto [achada, fim] = respostas.Guardadas.equal_range(hash); achada != fim; ++achada) {
        if (MesmosValores(achada->second.Valores, parametros)) {
            respostas.Ultima = &achada->second;
            return achada->second.Resposta;
        }
    }
    respostas.Ultima = &respostas.Guardadas.emplace(hash, TGuardada{parametros, {}})->second;
    // All the answers of one text point to a single version, so different values asked of the same
    // text share one check.
    respostas.Ultima->Resposta.DoTexto = &respostas.Versao;
    return respostas.Ultima->Resposta;
}

// The two address tables hold pointers into textos_, so the three must be emptied together.
void TRespostasGuardadas::Esquece() {
    recentes_.fill({});
    apelidos_.clear();
    textos_.clear();
}

// Within one invoice an answer is checked once and then returned as it stands, even if its version
// is negative. On the next invoice it is checked again: rows stored at version 7 are kept if the
// version is still 7 and read anew if it is 8. With nota 0 each call checks.
const TListaLinhas& TRespostasDoLote::Linhas(const QString& sql, const TLista& parametros, qint64 nota) {
    TRespostasGuardadas::TResposta& resposta = respostas_.Resposta(sql, parametros);
    if (nota != 0 && resposta.Nota == nota) {
        return resposta.Linhas;
    }
    // Taken before the rows are read: a change that lands in between leaves an older version on
    // newer rows, which costs one more reading but never keeps stale rows.
    const qint64 versao = Versao(sql, *resposta.DoTexto, nota);
    if (versao < 0 || resposta.Versao != versao) {
        resposta.Linhas = ::LinhasDe(sql, parametros);
        resposta.Versao = versao;
    }
    resposta.Nota = nota;
    return resposta.Linhas;
}

// Like Linhas, but for a result worked out by calcula; leituras is the text whose version stands
// for everything the work reads. A table that calcula reads and leituras leaves out could change
// without the answer being renewed.
const QVariantList& TRespostasDoLote::Resposta(TNomeDaResposta nome, TValoresDaChave valores,
                                               const QString& leituras, qint64 nota, TCalculo calcula) {
    TRespostasCalculadas::TCalculada* calculada = calculadas_.Procura(nome, valores);
    if (calculada && nota != 0 && calculada->Nota == nota) {
        return calculada->Resposta;
    }
    // Taken before the work: what it reads is as it was then.
    auto lidas = std::find_if(leituras_.begin(), leituras_.end(), [&leituras](const TLeituras& lidas) {
        // Texts are matched by address and length, not by content. The stored copy keeps the
        // characters alive, so the address stays theirs; an equal text elsewhere only gets its own
        // entry.
        return lidas.Texto.constData() == leituras.constData() && lidas.Texto.size() == leituras.size();
    });
    if (lidas == leituras_.end()) {
        lidas = leituras_.insert(leituras_.end(), {leituras, {}});
    }
    const qint64 versao = Versao(leituras, lidas->Versao, nota);
    if (!calculada || versao < 0 || calculada->Versao != versao) {
        // The work is done before anything stored is touched, so if it throws, the old answer
        // keeps its old version. The version is held by value, so the work may itself ask this run
        // for answers and add to leituras_.
        QVariantList resposta = calcula();
        if (calculada) {
            calculada->Resposta = std::move(resposta);
        } else {
            calculada = &calculadas_.Guarda(nome, valores, std::move(resposta));
        }
        calculada->Versao = versao;
    }
    calculada->Nota = nota;
    return calculada->Resposta;
}

// Asks the connection once per text and invoice: ten products looked up with one text in one
// invoice cost a single ReadVersion. A change made during the invoice is thus first noticed under
// the next number.
qint64 TRespostasDoLote::Versao(const QString& sql, TRespostasGuardadas::TVersaoDaNota& lida,
                                qint64 nota) const {
    if (nota != 0 && lida.Nota == nota) {
        return lida.Versao;
    }
    lida = {Conexao().ReadVersion(sql), nota};
    return lida.Versao;
}

// True only if dono last took this same text and its version has not moved since; a negative
// version never counts as current.
bool TRespostasDoLote::Vigentes(const void* dono, const QString& sql) const {
    const auto tomada = tomadas_.constFind(dono);
    return tomada != tomadas_.cend() && tomada->first == sql && tomada->second >= 0 &&
           tomada->second == Conexao().ReadVersion(sql);
}

// A second take by the same dono replaces the first, so each has one text on record. Take before
// loading, so that a change during the load makes the next Vigentes false.
void TRespostasDoLote::Toma(const void* dono, const QString& sql) {
    tomadas_.insert(dono, {sql, Conexao().ReadVersion(sql)});
}

// Returns a copy of the rows, which stays valid after the run ends.
TListaLinhas LinhasDoLote(const QString& sql, const TLista& parametros) {
    if (TRespostasDoLote* lote = TRespostasDoLote::Atual()) {
        return lote->Linhas(sql, parametros);
    }
    return ::LinhasDe(sql, parametros);
}

// Avoids the copy: in a run the reference is to the run's rows and lidas is left untouched,
// otherwise it is to lidas, which must outlive its use.
const TListaLinhas& LinhasDoLote(const QString& sql, const TLista& parametros, TListaLinhas& lidas) {
    if (TRespostasDoLote* lote = TRespostasDoLote::Atual()) {
        return lote->Linhas(sql, parametros);
    }
    lidas = ::LinhasDe(sql, parametros);
    return lidas;
}

const TListaLinhas& TConsultasDaNota::LinhasDe(const QString& sql, const TLista& parametros) {
    return Busca(sql, parametros);
}

namespace {
const QVariantList& Primeira(const TListaLinhas& linhas) {
    // Static, so the reference returned for no rows stays valid.
    static const QVariantList nenhuma;
    return linhas.empty() ? nenhuma : linhas.front();
}
}  // namespace

const QVariantList& TConsultasDaNota::LinhaDe(const QString& sql, const TLista& parametros) {
    return Primeira(Busca(sql, parametros));
}

// The question may still hold its last rows and spare even the hash. It is given the invoice's
// number along with the text, and Esquece changes that number when it drops the rows.
const TListaLinhas& TConsultasDaNota::LinhasDe(const QString& sql, TPergunta& pergunta) {
    if (const TListaLinhas* ultimas = pergunta.Ultimas(nota_, sql)) {
        return *ultimas;
    }
    const TListaLinhas& linhas = Busca(sql, pergunta.Lista());
    pergunta.Guarda(nota_, sql, linhas);
    return linhas;
}

const QVariantList& TConsultasDaNota::LinhaDe(const QString& sql, TPergunta& pergunta) {
    return Primeira(LinhasDe(sql, pergunta));
}

// Kept for this invoice alone, even during a run, since without a text of its reads nothing could
// tell when it goes out of date. If calcula throws, nothing is stored.
const QVariantList& TConsultasDaNota::Resposta(TNomeDaResposta nome, TValoresDaChave valores,
                                               TCalculo calcula) {
    if (const TRespostasCalculadas::TCalculada* calculada = respostas_.Procura(nome, valores)) {
        return calculada->Resposta;
    }
    return respostas_.Guarda(nome, valores, calcula()).Resposta;
}

// Outside a run leituras is not used, and the answer simply lasts until Esquece.
const QVariantList& TConsultasDaNota::Resposta(TNomeDaResposta nome, TValoresDaChave valores,
                                               const QString& leituras, TCalculo calcula) {
    if (TRespostasDoLote* lote = TRespostasDoLote::Atual()) {
        return lote->Resposta(nome, valores, leituras, nota_, calcula);
    }
    return Resposta(nome, valores, calcula);
}

// Boils a value down to type, null mark and 64 bits, so that keys of numbers need no text.
TValorDeChave::TValorDeChave(const QVariant& valor) : tipo_(TypeOf(valor)), nulo_(IsNullValue(valor)) {
    if (nulo_) {
        return;
    }
    switch (tipo_) {
        case QMetaType::Int:
            // Widened with its sign first, so -1 gives the same 64 bits as a qint64 of -1; the
            // type kept in tipo_ still differs.
            bits_ = static_cast<quint64>(static_cast<qint64>(*static_cast<const int*>(valor.constData())));
            break;
        case QMetaType::LongLong:
            bits_ = static_cast<quint64>(*static_cast<const qint64*>(valor.constData()));
            break;
        case QMetaType::Bool:
            bits_ = *static_cast<const bool*>(valor.constData()) ? 1 : 0;
            break;
        case QMetaType::Double:
            std::memcpy(&bits_, valor.constData(), sizeof(double));
            break;
        default:
            // Here the bits are only a hash, which two texts may share, so the text is kept as
            // well.
            comTexto_ = true;
            texto_ = tipo_ == QMetaType::QString ? *static_cast<const QString*>(valor.constData()) : valor.toString();
            bits_ = HashDoTexto(texto_);
    }
}

namespace {

// Procura and Guarda must both use this hash, or stored answers would not be found.
std::size_t HashDaCalculada(TNomeDaResposta nome, TValoresDaChave valores) {
    std::size_t hash = nome.Codigo();
    for (const TValorDeChave& valor : valores) {
        hash = Mistura(hash, valor.Hash());
    }
    return hash;
}

}  // namespace

TRespostasCalculadas::TCalculada* TRespostasCalculadas::Procura(TNomeDaResposta nome,
                                                                TValoresDaChave valores) {
    for (auto [achada, fim] = calculadas_.equal_range(HashDaCalculada(nome, valores)); achada != fim; ++achada) {
        TCalculada& calculada = achada->second;
        // Different keys can share a hash, so name and values are compared in full. The sizes must
        // be tested before std::equal, which would otherwise read past the end of a shorter stored
        // list.
        if (MesmoNome(calculada.Nome, nome.Texto()) && calculada.Valores.size() == valores.size() &&
            std::equal(valores.begin(), valores.end(), calculada.Valores.cbegin())) {
            return &calculada;
        }
    }
    return nullptr;
}

// Adds without looking for an equal key, so call Procura first. The values are copied into a
// vector, but the name is kept as a pointer and its text must outlive the store.
TRespostasCalculadas::TCalculada& TRespostasCalculadas::Guarda(TNomeDaResposta nome, TValoresDaChave valores,
                                                               QVariantList resposta) {
    return calculadas_
        .emplace(HashDaCalculada(nome, valores),
                 TCalculada{nome.Texto(), std::vector<TValorDeChave>(valores), std::move(resposta)})
        ->second;
}
