/*
 * Converts text to and from Windows-1252 bytes and writes lists of lines to disk in that code
 * page. Both directions share one table for 0x80-0x9F, and the file writer sends each line through
 * the same encoder.
 */
#include "modules/general/reports/uArquivoAnsi.h"

#include <QFile>
#include <QStringList>

namespace {

// The characters Windows-1252 keeps in 0x80-0x9F in place of the control codes (0 where it has none).
constexpr char16_t kFaixa80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside the table, code and byte are equal. U+0153 sits at index 28 and becomes 0x9C. A
// character held as a surrogate pair gives two question marks, one for each half.
char Ansi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kFaixa80[i] != 0 && kFaixa80[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace

QByteArray TextoAnsi(const QString& texto) {
    QByteArray saida;
    saida.reserve(texto.size());
    for (QChar c : texto) {
        saida += Ansi(c.unicode());
    }
    return saida;
}

QString TextoDeAnsi(const QByteArray& bytes) {
    QString texto;
    texto.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes without a table entry keep their own value, so 0x81 becomes U+0081.
        texto += QChar(b >= 0x80 && b < 0xA0 && kFaixa80[b - 0x80] != 0 ? kFaixa80[b - 0x80] : char16_t(b));
    }
    return texto;
}

QString GravaLinhasAnsi(const QString& caminho, const QStringList& linhas) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return arquivo.errorString();
    }
    QByteArray conteudo;
    for (const QString& linha : linhas) {
        conteudo += TextoAnsi(linha);
        conteudo += "\r\n";
    }
    // The flush comes before the result so that an error in writing out buffered data is reported
    // too.
    return arquivo.write(conteudo) == conteudo.size() && arquivo.flush() ? QString() : arquivo.errorString();
}
