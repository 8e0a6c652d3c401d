/*
 * Cuts, pads, splits and cleans texts and finds elements in XML without parsing it. Both tag
 * readers go through FindTagRange, which works on views of the caller's text; a copy is made only
 * in FindTag. The cleaners swap character for character, so a text changes its length only by the
 * separate trimming and the repair of wrongly decoded letters. Apart from SubstituiTexto, which
 * edits its argument in place, the functions leave their input as it was, and the only state kept
 * between calls is constant lookup tables.
 */
#include "core/utils/QORUtilsTexto.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/text/TextUtils.h"

namespace {

// Any character other than '>', 'R' or 'D' in either case, a null one included, means left
// alignment.
bool IsRightAlignment(QChar c) {
    const QChar upper = c.toUpper();
    return c == QLatin1Char('>') || upper == QLatin1Char('R') || upper == QLatin1Char('D');
}

// First index of the needle in the text at or after from, -1 when absent. Searched as bytes with
// memmem, which skips ahead by the needle's length, keeping only hits on a character boundary.
qsizetype FindText(QStringView text, QStringView needle, qsizetype from) {
    const char* bytes = reinterpret_cast<const char*>(text.utf16());
    const size_t total = static_cast<size_t>(text.size()) * sizeof(char16_t);
    const size_t length = static_cast<size_t>(needle.size()) * sizeof(char16_t);
    // Here at counts bytes, and the loop condition keeps total - at from wrapping below zero. A
    // hit at an odd offset is made of halves of neighbouring characters, so the search resumes one
    // byte further.
    for (size_t at = static_cast<size_t>(from) * sizeof(char16_t); at + length <= total;) {
        const void* hit = memmem(bytes + at, total - at, needle.utf16(), length);
        if (hit == nullptr) {
            return -1;
        }
        const size_t offset = static_cast<size_t>(static_cast<const char*>(hit) - bytes);
        if (offset % sizeof(char16_t) == 0) {
            return static_cast<qsizetype>(offset / sizeof(char16_t));
        }
        at = offset + 1;
    }
    return -1;
}

// Index of the opening tag "<Tag>", "<Tag/" or "<Tag " (any blank), -1 when absent.
qsizetype OpeningTag(QStringView xml, QStringView open) {
    // The character after the name decides, so a search for "<Item" passes over "<Items>" and goes
    // on from the next position.
    for (qsizetype at = FindText(xml, open, 0); at >= 0; at = FindText(xml, open, at + 1)) {
        const qsizetype next = at + open.size();
        if (next < xml.size() &&
            (xml[next] == QLatin1Char('>') || xml[next] == QLatin1Char('/') || xml[next].isSpace())) {
            return at;
        }
    }
    return -1;
}

// Where the first element of that tag lies in the text, with or without its tags; one pass from its
// start to its end tag. Not found: a null view; an empty element without its tags: an empty one.
QStringView FindTagRange(QStringView xml, const QString& tag, bool comTag, bool& found) {
    found = false;
    const QString open = QLatin1Char('<') + tag;
    const qsizetype start = OpeningTag(xml, open);
    if (start < 0) {
        return QStringView();
    }
    const qsizetype openEnd = xml.indexOf(QLatin1Char('>'), start);
    if (openEnd < 0) {
        return QStringView();
    }
    found = true;
    // The content of an empty element is a zero-length view inside the text, not a null one, and
    // found stays true.
    if (xml[openEnd - 1] == QLatin1Char('/')) {  // an empty element written as <Tag/>
        return comTag ? xml.mid(start, openEnd - start + 1) : xml.mid(openEnd, 0);
    }
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype closeAt = FindText(xml, close, openEnd + 1);
    if (closeAt < 0) {
        // An element without its end tag counts as absent, so the earlier true is taken back and
        // the callers go on to try the "ns2:" name.
        found = false;
        return QStringView();
    }
    if (comTag) {
        return xml.mid(start, closeAt + close.size() - start);
    }
    // For "<a>xy</a>" openEnd is 2 and closeAt is 5, which gives the two characters from index 3.
    return xml.mid(openEnd + 1, closeAt - openEnd - 1);
}

QString FindTag(const QString& xml, const QString& tag, bool comTag, bool& found) {
    const QStringView range = FindTagRange(xml, tag, comTag, found);
    // An absent and an empty element both give a null text here; only found tells them apart.
    return range.isEmpty() ? QString() : range.toString();
}

// Replacement of a character outside the allowed set of the XML cleaner.
QChar CleanerReplacement(QChar c, bool manterEComercial) {
    const ushort u = c.unicode();
    if (u <= 32) {
        return QLatin1Char(' ');
    }
    if (c == QLatin1Char('&')) {
        return manterEComercial ? QLatin1Char('&') : QLatin1Char('e');
    }
    if (c == QLatin1Char('\'')) {
        return QLatin1Char('"');
    }
    struct Range {
        ushort from, to;
        char plain;
    };
    static const Range ranges[] = {
        {0xAA, 0xAA, 'a'}, {0xBA, 0xBA, 'o'}, {0xC0, 0xC4, 'A'}, {0xC7, 0xC7, 'C'},
        {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD1, 0xD1, 'N'}, {0xD2, 0xD6, 'O'},
        {0xD9, 0xDC, 'U'}, {0xE0, 0xE4, 'a'}, {0xE7, 0xE7, 'c'}, {0xE8, 0xEB, 'e'},
        {0xEC, 0xEF, 'i'}, {0xF1, 0xF1, 'n'}, {0xF2, 0xF6, 'o'}, {0xF9, 0xFC, 'u'}};
    for (const auto& r : ranges) {
        if (u >= r.from && u <= r.to) {
            return QLatin1Char(r.plain);
        }
    }
    return QLatin1Char(' ');
}

}  // namespace

void SubstituiTexto(const QString& Antigo, const QString& Novo, QString& Texto) {
    // Replacing an empty text would make QString insert Novo around every character.
    if (Antigo.isEmpty()) {
        return;
    }
    Texto.replace(Antigo, Novo, Qt::CaseSensitive);
}

QString RetiraEspacos(const QString& Texto) {
    return QString(Texto).remove(QLatin1Char(' '));
}

QString RetiraVirgulasExtremas(const QString& Texto) {
    // Trimmed first so that outer blanks do not hide a comma. One comma goes from each end: "
    // ,a,b,, " gives "a,b,".
    QString s = Trim(Texto);
    if (s.startsWith(QLatin1Char(','))) {
        s.remove(0, 1);
    }
    if (s.endsWith(QLatin1Char(','))) {
        s.chop(1);
    }
    return Trim(s);
}

QString PreencheEspacosDireita(const QString& Texto, int Tamanho) {
    // A trimmed text longer than Tamanho is not cut here, unlike in PreencheTexto.
    const QString s = Trim(Texto);
    return s + StringOfChar(QLatin1Char(' '), Tamanho - Length(s));
}

QString PreencheTexto(const QString& Texto, int Tamanho, bool AEsquerda, QChar Caractere) {
    const QChar fill = Caractere.isNull() ? QLatin1Char(' ') : Caractere;
    // Cut before the padding is measured, so a long text needs none; "123" to 5 on the left with
    // '0' gives "00123".
    const QString s = Copy(Texto, 1, Tamanho);
    const QString padding = StringOfChar(fill, Tamanho - Length(s));
    return AEsquerda ? padding + s : s + padding;
}

QString CompletaCampo(const QString& Texto, const QString& Tipo, int Tamanho) {
    // The length is checked before Tipo, so a long text is cut for any type, while a short one of
    // a type other than "A" or "N" gives an empty text. "42" to 5 as "N" gives "00042".
    if (Length(Texto) >= Tamanho) {
        return Copy(Texto, 1, Tamanho);
    }
    if (Tipo == QLatin1String("A")) {
        return Texto + StringOfChar(QLatin1Char(' '), Tamanho - Length(Texto));
    }
    if (Tipo == QLatin1String("N")) {
        return StringOfChar(QLatin1Char('0'), Tamanho - Length(Texto)) + Texto;
    }
    return QString();
}

QString AlinhaTexto(const QString& Texto, int Tamanho, QChar Alinhamento) {
    if (IsRightAlignment(Alinhamento)) {
        return StringOfChar(QLatin1Char(' '), Tamanho - Length(Texto)) + Trim(Copy(Texto, 1, Tamanho));
    }
    const QString s = Copy(Texto, 1, Tamanho);
    return s + StringOfChar(QLatin1Char(' '), Tamanho - Length(s));
}

int ContaOcorrencias(const QString& Texto, const QString& Parte) {
    int count = 0;
    // Moves on by one character, not by the length of Parte, so overlapping hits count: "aa"
    // occurs twice in "aaa".
    for (int at = PosEx(Parte, Texto, 1); at > 0; at = PosEx(Parte, Texto, at + 1)) {
        ++count;
    }
    return count;
}

int ContaTokens(const QString& Texto, QChar Separador) {
    // Matches the fields ExtraiToken can return: "a;;b" has 3, and an empty text has 1.
    return int(Texto.count(Separador)) + 1;
}

QString ExtraiToken(const QString& Texto, int N, QChar Separador) {
    const QStringList fields = Texto.split(Separador);
    // N counts from 1; a number out of range gives an empty text, just as an empty field does.
    return (N >= 1 && N <= fields.size()) ? fields[N - 1] : QString();
}

QString ExtraiTokenW(const QString& Texto, int N, QChar Separador) {
    return ExtraiToken(Texto, N, Separador);
}

QStringList QuebraTexto(const QString& Texto, const QString& /*Texto2*/, QChar Separador) {
    QStringList pieces = Texto.split(Separador);
    // split gives at least one piece, so last() is valid even for an empty text, which ends as an
    // empty list. One trailing piece goes: "a;;" keeps "a" and "".
    if (pieces.last().isEmpty()) {
        pieces.removeLast();
    }
    return pieces;
}

QString BoolParaStr(bool Valor) {
    return Valor ? QStringLiteral("True") : QStringLiteral("False");
}

bool StrParaBool(const QString& Texto) {
    // Exact match with what BoolParaStr writes; "true" and "1" read as false.
    return Texto == QLatin1String("True");
}

QString RetornaTagXML(const QString& XML, const QString& Tag, bool ComTag) {
    bool found = false;
    const QString text = FindTag(XML, Tag, ComTag, found);
    // An element found under the plain name wins even when it is empty; the "ns2:" name is tried
    // only when the plain one is absent.
    if (found) {
        return text;
    }
    return FindTag(XML, QStringLiteral("ns2:") + Tag, ComTag, found);
}

// The view points into the caller's text and is valid only while that text lives unchanged.
QStringView RetornaTrechoTagXML(QStringView XML, const QString& Tag, bool ComTag) {
    bool found = false;
    const QStringView range = FindTagRange(XML, Tag, ComTag, found);
    if (found) {
        return range;
    }
    return FindTagRange(XML, QStringLiteral("ns2:") + Tag, ComTag, found);
}

QString ConverteCodigoClassificacao(const QString& Codigo) {
    // Each character takes the two digits at twice its index in pairs, so both texts must change
    // together. Signs come before letters and letters before digits: "A1" gives "11" and "51",
    // hence "1151". Unlisted characters are dropped.
    static const QString characters = QStringLiteral(" .*-/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    static const QString pairs =
        QStringLiteral("0001020304111213141516171819202122232425262728293031323334353650515253545556575859");
    QString result;
    for (QChar c : UpperCase(Codigo)) {
        const qsizetype at = characters.indexOf(c);
        if (at >= 0) {
            result += pairs.mid(at * 2, 2);
        }
    }
    return result;
}

QString MontaCodigoClassificacao(const QString& Codigo, const QString& Mascara) {
    QString result;
    // Mask "0103" on "ABC" picks positions 1 and 3 and gives "AC"; an odd last digit of the mask
    // is ignored.
    for (int i = 1; i + 1 <= Length(Mascara); i += 2) {
        result += Copy(Codigo, StrToInt(Copy(Mascara, i, 2)), 1);
    }
    return result;
}

QString TrocaCaracteresEspeciais(const QString& Texto, const QString& PermitidosExtra,
                                 bool ManterEComercial) {
    // The allowed set is plain ASCII: looked up by code, the extras by search.
    static const std::array<bool, 128> allowed = [] {
        std::array<bool, 128> t{};
        for (const char c : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                             "\"!@#$%*()_+-=,.;/[]|<>:?{}\\ ")) {
            t[static_cast<unsigned char>(c)] = true;
        }
        return t;
    }();
    QString s = Texto;
    // Text decoded in the wrong code page, which always has that first character.
    if (s.contains(QChar(0xC3))) {
        // Must run before the loop below, which would turn the two characters of a wrongly decoded
        // "ç" into "A" and a blank instead of one "c".
        s.replace(QString::fromUtf8("Ã§"), QStringLiteral("c"));
        s.replace(QString::fromUtf8("Ã£"), QStringLiteral("a"));
        s.replace(QString::fromUtf8("Ãº"), QStringLiteral("u"));
    }
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        // The range test comes first because allowed has only 128 entries. An '&' listed in
        // PermitidosExtra stays, whatever ManterEComercial says.
        if (!(u < 128 && allowed[u]) && !PermitidosExtra.contains(c)) {
            c = CleanerReplacement(c, ManterEComercial);
        }
    }
    return Trim(s);
}

QString TrocaCaracteresEspeciaisPadrao(const QString& Texto) {
    return TrocaCaracteresEspeciais(Texto, QString(), false);
}

QString RetiraAcentos(const QString& Texto) {
    // The letter at an index here becomes the one at the same index in to, so both lists must stay
    // equally long and in step. A letter in neither this list nor kept, such as "ü", becomes a
    // blank.
    static const QString from = QString::fromUtf8("àáâãÀÁÂÃéêÉÊíÍóôõÓÔÕúÚçÇ");
    static const QString to = QStringLiteral("aaaaAAAAeeEEiIoooOOOuUcC");
    static const QString kept =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.:;-\\/[]()*,@_");
    QString s = Texto;
    for (QChar& c : s) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0) {
            c = to[at];
        } else if (!kept.contains(c)) {
            c = QLatin1Char(' ');
        }
    }
    return s;
}

QString MaiusculaAcentos(const QString& Texto) {
    QString s = Texto;
    for (QChar& c : s) {
        const ushort u = c.unicode();
        // In both ranges the capital lies 32 codes lower, so "ç" (231) becomes "Ç" (199).
        if ((u >= 'a' && u <= 'z') || (u >= 224 && u <= 252)) {
            c = QChar(ushort(u - 32));
        }
    }
    return s;
}

QString RetiraEspacosDuplos(const QString& Texto, bool Aparar) {
    QString s = Texto;
    // One pass halves a run of blanks rather than ending it: four become two, then one.
    while (s.contains(QLatin1String("  "))) {
        s.replace(QLatin1String("  "), QLatin1String(" "));
    }
    return Aparar ? Trim(s) : s;
}
