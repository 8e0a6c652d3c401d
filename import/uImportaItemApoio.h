#pragma once
// Bound look-ups of the item engine on the program's connection.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldCompare.h"
#include "platform/data/RememberedFields.h"

// Named values bound to a statement's :NAME parameters.
using TLista = std::vector<std::pair<const char*, QVariant>>;
using TListaLinhas = std::vector<QVariantList>;

// The values of the question one place of the code asks, in a list made once there and refilled at
// each asking: a question allocates no list. Each value keeps the type it is given, as a list
// written out would; the list stands until the place asks again. A value the same as the one the
// list holds is left as it is, so the place can tell that it asks again what it asked before.
class TPergunta {
public:
    TPergunta(std::initializer_list<const char*> nomes) {
        for (const char* nome : nomes) {
            lista_.push_back({nome, QVariant()});
        }
    }
    template <typename... T>
    TPergunta& Com(const T&... valores) {
        Q_ASSERT(sizeof...(T) == lista_.size());
        std::size_t i = 0;
        (Poe(lista_[i++].second, valores), ...);
        return *this;
    }
    const TLista& Lista() const { return lista_; }
    operator const TLista&() const { return lista_; }

    // The rows the question got last, while the values, the text and the asking invoice (never 0)
    // are still those they were given for.
    const TListaLinhas* Ultimas(qint64 nota, const QString& sql) const {
        return !mudou_ && nota != 0 && nota == nota_ && sql.constData() == sql_.constData() &&
                       sql.size() == sql_.size()
                   ? linhas_
                   : nullptr;
    }
    // The text is kept: its storage cannot be taken by another text while it is compared by address.
    void Guarda(qint64 nota, const QString& sql, const TListaLinhas& linhas) {
        mudou_ = false;
        nota_ = nota;
        sql_ = sql;
        linhas_ = &linhas;
    }

private:
    template <typename T>
    void Poe(QVariant& guardado, const T& valor) {
        const QVariant::Private& d = guardado.data_ptr();
        if (d.typeInterface() == QMetaType::fromType<T>().iface() && !d.is_null) {
            const T& antes = *static_cast<const T*>(guardado.constData());
            // A null text is not an empty one to a statement; a real is told by its bits.
            if constexpr (std::is_same_v<T, QString>) {
                if (antes.isNull() == valor.isNull() && antes == valor) {
                    return;
                }
            } else if constexpr (std::is_floating_point_v<T>) {
                if (std::memcmp(&antes, &valor, sizeof valor) == 0) {
                    return;
                }
            } else if (antes == valor) {
                return;
            }
        }
        guardado.setValue(valor);
        mudou_ = true;
    }

    TLista lista_;
    bool mudou_ = true;
    qint64 nota_ = 0;
    QString sql_;
    const TListaLinhas* linhas_ = nullptr;
};

// The first row of a query (empty when none), every row, the first column as text, a statement.
QVariantList LinhaDe(const QString& sql, const TLista& parametros);
TListaLinhas LinhasDe(const QString& sql, const TLista& parametros);
QString TextoDe(const QString& sql, const TLista& parametros);
int Executa(const QString& sql, const TLista& parametros);

// A read value as QVariant::toInt gives it, without the library's conversion for the whole numbers
// a row holds.
inline int InteiroDe(const QVariant& valor) {
    if (TypeOf(valor) == QMetaType::LongLong && !valor.data_ptr().is_null) {
        return static_cast<int>(*static_cast<const qlonglong*>(valor.constData()));
    }
    return valor.toInt();
}

// While it lives, the items of one invoice are imported: the general library keeps its tax
// look-ups' register reads until then.
class TItensDaNota {
public:
    TItensDaNota();
    ~TItensDaNota();
    TItensDaNota(const TItensDaNota&) = delete;
    TItensDaNota& operator=(const TItensDaNota&) = delete;
};

// Kept rows of queries, by their text and the values bound to it. A text is found by its storage
// first (most are the same literal every time); its values by a hash of themselves, told apart as
// they are bound (type, null, then bits or text): no key is built as a text.
class TRespostasGuardadas {
public:
    // The read version of a text's tables as an invoice found it (Nota 0: none).
    struct TVersaoDaNota {
        qint64 Versao = -1;
        qint64 Nota = 0;
    };
    struct TResposta {
        qint64 Versao = -1;  // -1: not read yet, or not to be trusted
        qint64 Nota = 0;     // the invoice that last asked for it (0: none)
        TListaLinhas Linhas;
        TVersaoDaNota* DoTexto = nullptr;  // shared by the text's answers
    };
    // The answer kept for the text and values, made empty on its first asking; it stays where it
    // is until Esquece.
    TResposta& Resposta(const QString& sql, const TLista& parametros);
    void Esquece();

private:
    struct TGuardada {
        TLista Valores;
        TResposta Resposta;
    };
    // A text's answers by the hash of their values. A run of items mostly asks a text again with the
    // values it was last asked with: that answer is compared first, and nothing is hashed then.
    struct TRespostasDoTexto {
        std::unordered_multimap<std::size_t, TGuardada> Guardadas;
        TGuardada* Ultima = nullptr;
        TVersaoDaNota Versao;
    };
    // Where a text's answers stand; the text kept here holds its storage, so that no other text
    // can come to live at the same address while the entry stands.
    struct TApelido {
        QString Sql;
        TRespostasDoTexto* Respostas = nullptr;
    };
    TRespostasDoTexto& DoTexto(const QString& sql);

    std::unordered_map<QString, std::unique_ptr<TRespostasDoTexto>> textos_;
    // Most texts are the same string every time: found by their storage, their content is neither
    // hashed nor compared again.
    QHash<const QChar*, TApelido> apelidos_;
    // The texts last found, by their storage, in front of the list above: each stands only while
    // its entry there does.
    struct TRecente {
        const QChar* Texto = nullptr;
        TRespostasDoTexto* Respostas = nullptr;
    };
    std::array<TRecente, 64> recentes_{};
};

// A value a worked-out answer depends on, told apart as a bound value would be: by type, whether
// null, and unless null the bits (numbers) or the text. Made in place from the asking code's own
// numbers and texts: a question costs no QVariant nor list.
class TValorDeChave {
public:
    TValorDeChave(int valor) : tipo_(QMetaType::Int), bits_(static_cast<quint64>(static_cast<qint64>(valor))) {}
    TValorDeChave(qint64 valor) : tipo_(QMetaType::LongLong), bits_(static_cast<quint64>(valor)) {}
    TValorDeChave(double valor) : tipo_(QMetaType::Double) { std::memcpy(&bits_, &valor, sizeof valor); }
    TValorDeChave(const QString& valor)
        : tipo_(QMetaType::QString), comTexto_(true), bits_(HashDoTexto(valor)), texto_(valor) {}
    TValorDeChave(const QVariant& valor);

    std::size_t Hash() const { return (static_cast<std::size_t>(tipo_) * 0x100000001B3ull) ^ (nulo_ ? 'N' : bits_); }
    bool operator==(const TValorDeChave& outro) const {
        return tipo_ == outro.tipo_ && nulo_ == outro.nulo_ && bits_ == outro.bits_ &&
               (!comTexto_ || texto_ == outro.texto_);
    }

    // The usual texts, short codes, are hashed in line: the library's hash costs more than they do.
    static quint64 HashDoTexto(const QString& texto) {
        if (texto.size() > 32) {
            return qHash(texto);
        }
        quint64 hash = 0xCBF29CE484222325ull ^ static_cast<quint64>(texto.size());
        for (const QChar c : texto) {
            hash = (hash ^ c.unicode()) * 0x100000001B3ull;
        }
        return hash;
    }

private:
    int tipo_ = 0;
    bool nulo_ = false;
    bool comTexto_ = false;  // told apart by the text, the bits being its hash
    quint64 bits_ = 0;
    QString texto_;
};

using TValoresDaChave = std::initializer_list<TValorDeChave>;

// The name of a worked-out answer, a literal: hashed when the code is compiled.
class TNomeDaResposta {
public:
    consteval TNomeDaResposta(const char* nome) : nome_(nome), hash_(Hash(nome)) {}
    const char* Texto() const { return nome_; }
    std::size_t Codigo() const { return hash_; }

private:
    static consteval std::size_t Hash(const char* nome) {
        std::size_t hash = 0xCBF29CE484222325ull;
        for (; *nome; ++nome) {
            hash = (hash ^ static_cast<unsigned char>(*nome)) * 0x100000001B3ull;
        }
        return hash;
    }
    const char* nome_;
    std::size_t hash_;
};

// The work that gives an answer, borrowed from the asking code for the call: neither copied nor kept.
class TCalculo {
public:
    template <typename F>
        requires std::is_invocable_r_v<QVariantList, const F&>
    TCalculo(const F& calcula)
        : calcula_(&calcula), chama_([](const void* f) { return (*static_cast<const F*>(f))(); }) {}
    QVariantList operator()() const { return chama_(calcula_); }

private:
    const void* calcula_;
    QVariantList (*chama_)(const void*);
};

// Worked-out answers, by a name (a literal) and the values they depend on.
class TRespostasCalculadas {
public:
    struct TCalculada {
        const char* Nome = nullptr;
        std::vector<TValorDeChave> Valores;
        QVariantList Resposta;
        qint64 Versao = -1;  // the read version it was worked out under; -1 when none can tell
        qint64 Nota = 0;     // the invoice that last asked for it (0: none)
    };
    // The answer kept for the name and values, or null; Guarda keeps one not kept yet.
    TCalculada* Procura(TNomeDaResposta nome, TValoresDaChave valores);
    TCalculada& Guarda(TNomeDaResposta nome, TValoresDaChave valores, QVariantList resposta);
    void Esquece() { calculadas_.clear(); }

private:
    std::unordered_multimap<std::size_t, TCalculada> calculadas_;
};

// The answers of a batch run's look-ups over registers that stand for the whole run (transaction
// types, transport means, the branch's and the parts' parameters, tax codes, CFOPs and their
// references): each is read once per run and read again when the run itself writes a table its
// query reads. While an object lives it is the run's; without one every look-up reads the database.
class TRespostasDoLote {
public:
    TRespostasDoLote();
    ~TRespostasDoLote();
    TRespostasDoLote(const TRespostasDoLote&) = delete;
    TRespostasDoLote& operator=(const TRespostasDoLote&) = delete;

    // The run's answers; null outside a run.
    static TRespostasDoLote* Atual();

    // The rows of the query, kept while the connection writes no table it reads. Nota, when not 0,
    // is the invoice asking: the registers stand still while one invoice is written, so an answer
    // that invoice already had is not checked again.
    const TListaLinhas& Linhas(const QString& sql, const TLista& parametros, qint64 nota = 0);

    // A worked-out answer, kept for the run while the connection writes none of the tables that the
    // query leituras reads (a text naming every register the work reads; it is never run). Nota as
    // for Linhas. A failure is not kept.
    const QVariantList& Resposta(TNomeDaResposta nome, TValoresDaChave valores, const QString& leituras,
                                 qint64 nota, TCalculo calcula);

    // Whether the rows a holder took from a query in this run, as Toma noted, still stand: the run
    // has written no table the query reads since.
    bool Vigentes(const void* dono, const QString& sql) const;
    void Toma(const void* dono, const QString& sql);

private:
    // The version of the tables a text reads: read once per invoice (nota not 0), as the registers
    // stand still while one is written; every time otherwise.
    qint64 Versao(const QString& sql, TRespostasGuardadas::TVersaoDaNota& lida, qint64 nota) const;

    TRespostasGuardadas respostas_;
    TRespostasCalculadas calculadas_;
    // The texts of the worked-out answers' readings, a few literals, with their versions.
    struct TLeituras {
        QString Texto;  // kept: its storage is compared by address
        TRespostasGuardadas::TVersaoDaNota Versao;
    };
    std::vector<TLeituras> leituras_;
    // What each holder took: the query and its version then.
    QHash<const void*, std::pair<QString, qint64>> tomadas_;
    TRespostasDoLote* anterior_;
};

// The rows of a look-up over such registers: the run's answer during a run, else read.
TListaLinhas LinhasDoLote(const QString& sql, const TLista& parametros);
// The same without a copy: the run's answer where the run keeps it (until the run asks that question
// again), else the rows read into lidas.
const TListaLinhas& LinhasDoLote(const QString& sql, const TLista& parametros, TListaLinhas& lidas);

// The answers of one invoice's look-ups over registers that no step of the import writes: tax
// codes, CFOPs and their references, sources, units, the parts parameters and the partner's
// category. The invoice is written in one transaction on one connection and only this program
// writes, so those rows stand still while it runs and a question asked again gets the first
// answer. Esquece starts the next invoice. During a batch run the rows are the run's answers,
// checked once per invoice.
class TConsultasDaNota {
public:
    void Esquece();
    // The answers stay where they are until Esquece.
    const QVariantList& LinhaDe(const QString& sql, const TLista& parametros);
    const TListaLinhas& LinhasDe(const QString& sql, const TLista& parametros);
    // The same for a place's question: asked again with its values unchanged in the same invoice,
    // it gets the rows it got before without looking for them.
    const QVariantList& LinhaDe(const QString& sql, TPergunta& pergunta);
    const TListaLinhas& LinhasDe(const QString& sql, TPergunta& pergunta);
    // Another read-only answer, by a name (a literal) and the values it depends on; a failure is
    // not kept.
    const QVariantList& Resposta(TNomeDaResposta nome, TValoresDaChave valores, TCalculo calcula);
    // The same, over registers only: during a batch run the answer serves the run's next invoices
    // while the run writes none of the tables the query leituras reads.
    const QVariantList& Resposta(TNomeDaResposta nome, TValoresDaChave valores, const QString& leituras,
                                 TCalculo calcula);

private:
    // The kept rows of a query, read on its first asking.
    const TListaLinhas& Busca(const QString& sql, const TLista& parametros);

    TRespostasGuardadas linhas_;
    TRespostasCalculadas respostas_;
    qint64 nota_ = 0;  // this invoice's number among the process's, once Esquece gave one
};
