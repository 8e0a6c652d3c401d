/*
 * Writes rows of values as a binary workbook. Aba turns the rows into the sheet's records, and
 * Globais writes the records that go before them, among them the sheet's name and byte position.
 * ArquivoComposto wraps the joined stream in 512-byte sectors with a header, a directory and
 * allocation tables. GravaPlanilhaXls checks the limits first, because the inner functions narrow
 * rows, columns and the name's length to 16 or 8 bits without checking.
 */
#include "controls/grids/PlanilhaXls.h"

#include <QByteArray>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>

#include "platform/text/Exceptions.h"

namespace {

constexpr int kSetor = 512;
constexpr quint32 kLivre = 0xFFFFFFFF;
constexpr quint32 kFimCadeia = 0xFFFFFFFE;
constexpr quint32 kSetorFat = 0xFFFFFFFD;
constexpr quint32 kSetorDifat = 0xFFFFFFFC;
constexpr int kLimiteTexto = 255;
constexpr int kMaxLinhas = 65536;
constexpr int kMaxColunas = 256;
// Index of the last of the sixteen formats Globais writes, the one made with Formato(false).
constexpr quint16 kXfCelula = 15;

// Appends fields in little-endian order whatever the machine; the calls return the object so that
// a record reads as one chain.
class TBytes {
public:
    TBytes& u8(quint8 v) {
        dados.append(static_cast<char>(v));
        return *this;
    }
    TBytes& u16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        dados.append(b, 2);
        return *this;
    }
    TBytes& u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        dados.append(b, 4);
        return *this;
    }
    TBytes& f64(double v) {
        char b[8];
        qToLittleEndian(v, b);
        dados.append(b, 8);
        return *this;
    }
    TBytes& utf16(const QString& texto) {
        for (const QChar c : texto) {
            u16(c.unicode());
        }
        return *this;
    }
    TBytes& zeros(int n) {
        dados.append(n, '\0');
        return *this;
    }
    QByteArray dados;
};

// The length field has 16 bits, so a body must stay below 65536 bytes; the longest text cell has 9
// + 2 * 255 = 519.
void Registro(QByteArray& fluxo, quint16 tipo, const QByteArray& corpo) {
    TBytes r;
    r.u16(tipo).u16(static_cast<quint16>(corpo.size()));
    fluxo += r.dados + corpo;
}

QByteArray Bof(quint16 tipo) {
    return TBytes().u16(0x0600).u16(tipo).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).dados;
}

QByteArray Fonte() {
    TBytes f;
    f.u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0);
    f.u8(5).u8(0);
    f.dados += "Arial";
    return f.dados;
}

// The fifteen style formats and the one format the cells use.
QByteArray Formato(bool estilo) {
    return TBytes().u16(0).u16(0).u16(estilo ? 0xFFF5 : 0x0001).u16(0x0020).u16(0).u32(0).u32(0).u16(0x20C0).dados;
}

// The position takes a fixed four bytes, so the result is equally long for any inicioAba;
// GravaPlanilhaXls relies on this.
QByteArray Globais(const QString& nomeAba, quint32 inicioAba) {
    QByteArray g;
    Registro(g, 0x0809, Bof(0x0005));
    Registro(g, 0x0042, TBytes().u16(1200).dados);
    Registro(g, 0x003D, TBytes().u16(0).u16(0).u16(0x3A5C).u16(0x2328).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).dados);
    for (int i = 0; i < 4; ++i) {
        Registro(g, 0x0031, Fonte());
    }
    for (int i = 0; i < 16; ++i) {
        Registro(g, 0x00E0, Formato(i < 15));
    }
    Registro(g, 0x0293, TBytes().u16(0x8000).u8(0).u8(0xFF).dados);
    // The name's length goes in one byte; the caller's cut to 31 characters keeps it in range.
    Registro(g, 0x0085,
             TBytes().u32(inicioAba).u8(0).u8(0).u8(static_cast<quint8>(nomeAba.size())).u8(1).utf16(nomeAba).dados);
    Registro(g, 0x000A, {});
    return g;
}

// The value's type decides, not its look: the text "12" stays text, while an integer beyond 2^53
// may be rounded as it becomes a double. Dates and booleans take the text branch. An invalid
// variant or an empty text writes no record, and the cell stays blank.
void Celula(quint16 linha, quint16 coluna, const QVariant& valor, QByteArray& fluxo) {
    const int tipo = valor.typeId();
    const bool numero = tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Double ||
                        tipo == QMetaType::UInt || tipo == QMetaType::ULongLong || tipo == QMetaType::Float;
    if (numero) {
        Registro(fluxo, 0x0203, TBytes().u16(linha).u16(coluna).u16(kXfCelula).f64(valor.toDouble()).dados);
    } else if (!valor.isNull()) {
        const QString texto = valor.toString().left(kLimiteTexto);
        if (!texto.isEmpty()) {
            Registro(fluxo, 0x0204,
                     TBytes().u16(linha).u16(coluna).u16(kXfCelula).u16(static_cast<quint16>(texto.size())).u8(1)
                         .utf16(texto).dados);
        }
    }
}

QByteArray Aba(const QList<QVariantList>& linhas) {
    int colunas = 0;
    for (const QVariantList& linha : linhas) {
        colunas = std::max(colunas, static_cast<int>(linha.size()));
    }
    QByteArray a;
    Registro(a, 0x0809, Bof(0x0010));
    // The ends are one past the last: three rows of at most five cells give rows 0 to 3 and
    // columns 0 to 5. The row end has 32 bits, since 65536 would not fit in 16.
    Registro(a, 0x0200, TBytes().u32(0).u32(static_cast<quint32>(linhas.size())).u16(0).u16(static_cast<quint16>(colunas)).u16(0).dados);
    for (int l = 0; l < linhas.size(); ++l) {
        for (int c = 0; c < linhas.at(l).size(); ++c) {
            Celula(static_cast<quint16>(l), static_cast<quint16>(c), linhas.at(l).at(c), a);
        }
    }
    Registro(a, 0x023E, TBytes().u16(0x06B6).u16(0).u16(0).u32(0x40).u16(0).u16(0).u32(0).dados);
    Registro(a, 0x000A, {});
    return a;
}

// An entry is 128 bytes, so four fill a sector. The name takes a fixed 64, and its stored length
// is in bytes with the terminator: "Workbook" gives 2 * (8 + 1) = 18.
QByteArray EntradaDiretorio(const QString& nome, quint8 tipo, quint32 filho, quint32 inicio, quint32 tamanho) {
    TBytes e;
    e.utf16(nome).zeros(64 - 2 * static_cast<int>(nome.size()));
    e.u16(static_cast<quint16>(nome.isEmpty() ? 0 : 2 * (nome.size() + 1))).u8(tipo).u8(nome.isEmpty() ? 0 : 1);
    e.u32(kLivre).u32(kLivre).u32(filho).zeros(16 + 4 + 16).u32(inicio).u32(tamanho).u32(0);
    return e.dados;
}

// The compound file: the stream's sectors, one directory sector, then the allocation tables.
QByteArray ArquivoComposto(QByteArray fluxo) {
    // Streams below 4096 bytes would belong to the small-stream area; padding keeps one layout.
    fluxo.append(std::max<qsizetype>(0, 4096 - fluxo.size()), '\0');
    // Rounds up to whole sectors: 5000 bytes take 10, and the next line adds 120 zeros to reach
    // 5120.
    const quint32 setoresFluxo = static_cast<quint32>((fluxo.size() + kSetor - 1) / kSetor);
    fluxo.append(static_cast<qsizetype>(setoresFluxo) * kSetor - fluxo.size(), '\0');
    quint32 fat = 1, difat = 0;
    // The tables take up sectors that they must list too, so their sizes are worked out again
    // until they settle. With 127 stream sectors, one table gives a total of 129, which needs two;
    // two give 130, which still needs two.
    for (;;) {
        const quint32 total = setoresFluxo + 1 + fat + difat;
        const quint32 novaFat = (total + 127) / 128;
        // The header has room for 109 table sectors; past that, each extra sector lists 127 more
        // and keeps its last slot for a link.
        const quint32 novoDifat = novaFat > 109 ? (novaFat - 109 + 126) / 127 : 0;
        if (novaFat == fat && novoDifat == difat) {
            break;
        }
        fat = novaFat;
        difat = novoDifat;
    }
    // Sector numbers start after the header and follow the order in which the return statement
    // joins the parts.
    const quint32 setorDiretorio = setoresFluxo;
    const quint32 primeiroFat = setorDiretorio + 1;
    const quint32 primeiroDifat = primeiroFat + fat;

    TBytes cab;
    cab.u32(0xE011CFD0).u32(0xE11AB1A1).zeros(16).u16(0x003E).u16(0x0003).u16(0xFFFE).u16(9).u16(6).zeros(6);
    cab.u32(0).u32(fat).u32(setorDiretorio).u32(0).u32(4096).u32(kFimCadeia).u32(0);
    cab.u32(difat ? primeiroDifat : kFimCadeia).u32(difat);
    for (quint32 i = 0; i < 109; ++i) {
        cab.u32(i < fat ? primeiroFat + i : kLivre);
    }

    QByteArray diretorio = EntradaDiretorio(QStringLiteral("Root Entry"), 5, 1, kFimCadeia, 0) +
                           EntradaDiretorio(QStringLiteral("Workbook"), 2, kLivre, 0, static_cast<quint32>(fluxo.size())) +
                           EntradaDiretorio(QString(), 0, kLivre, 0, 0) + EntradaDiretorio(QString(), 0, kLivre, 0, 0);

    TBytes tabela;
    for (quint32 s = 0; s < fat * 128; ++s) {
        quint32 v = kLivre;
        // A sector's entry names the next one: with 10 stream sectors, 0 to 8 point onward, 9 ends
        // the chain, and the directory in 10 is a chain of its own.
        if (s + 1 < setoresFluxo) {
            v = s + 1;
        } else if (s + 1 == setoresFluxo || s == setorDiretorio) {
            v = kFimCadeia;
        } else if (s >= primeiroFat && s < primeiroDifat) {
            v = kSetorFat;
        } else if (s >= primeiroDifat && s < primeiroDifat + difat) {
            v = kSetorDifat;
        }
        tabela.u32(v);
    }
    TBytes difatDados;
    for (quint32 d = 0; d < difat; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 indice = 109 + d * 127 + i;
            difatDados.u32(indice < fat ? primeiroFat + indice : kLivre);
        }
        difatDados.u32(d + 1 < difat ? primeiroDifat + d + 1 : kFimCadeia);
    }
    return cab.dados + fluxo + diretorio + tabela.dados + difatDados.dados;
}

}  // namespace

void GravaPlanilhaXls(const QString& arquivo, const QString& nomeAba, const QList<QVariantList>& linhas) {
    if (linhas.size() > kMaxLinhas) {
        throw Exception(QStringLiteral("A planilha comporta no máximo %1 linhas.").arg(kMaxLinhas));
    }
    for (const QVariantList& linha : linhas) {
        if (linha.size() > kMaxColunas) {
            throw Exception(QStringLiteral("A planilha comporta no máximo %1 colunas.").arg(kMaxColunas));
        }
    }
    const QString aba = nomeAba.left(31);
    // Built once just to learn its length, which is where the sheet begins, then again with that
    // position.
    const QByteArray semInicio = Globais(aba, 0);
    const QByteArray fluxo = Globais(aba, static_cast<quint32>(semInicio.size())) + Aba(linhas);
    QSaveFile saida(arquivo);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure before
    // that leaves an existing file as it was.
    if (!saida.open(QIODevice::WriteOnly) || saida.write(ArquivoComposto(fluxo)) < 0 || !saida.commit()) {
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, saida.errorString()));
    }
}
