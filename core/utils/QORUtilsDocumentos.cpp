/*
 * Checks and formats Brazilian document numbers, fills text masks, and rates e-mail addresses and
 * passwords. The two document validators pad the text with zeros to full length, recompute both
 * check digits from the leading digits and compare them with the last two. The document formatters
 * pad likewise and lay the digits into a fixed mask from the right. Nothing is kept between calls
 * but a constant set of signs.
 */
#include "core/utils/QORUtilsDocumentos.h"

#include "platform/text/TextUtils.h"

namespace {

bool AllDigits(const QString& s) {
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

int Digit(const QString& s, int i) {
    return s[i].unicode() - '0';
}

// Modulo-11 digit of the first n digits weighted 2..9 from the right, cycling.
int CnpjDigit(const QString& s, int n) {
    // Twelve digits that are all 0 but a final 1 give the sum 2, remainder 2 and digit 11 - 2 = 9.
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
    int sum = 0, weight = 2;
    for (int i = n - 1; i >= 0; --i) {
        sum += Digit(s, i) * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    return sum % 11 < 2 ? 0 : 11 - sum % 11;
}

// Modulo-11 digit of the first n digits weighted n+1 down to 2.
int CpfDigit(const QString& s, int n) {
    // For 123456789 the weights 10 to 2 give 210, remainder 1 and so digit 0; with that 0 added,
    // the weights 11 to 2 give 255, remainder 2 and digit 9.
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += Digit(s, i) * (n + 1 - i);
    }
    return sum % 11 < 2 ? 0 : 11 - sum % 11;
}

QString PadLeft(const QString& s, int size, QChar fill) {
    return StringOfChar(fill, size - Length(s)) + s;
}

// Fills the positions of the placeholder from the right with the value's characters from its end.
void FillFromRight(QString& result, QChar placeholder, const QString& value) {
    // When the value runs out, the placeholders left over stay as they are; when the placeholders
    // run out, the value's leading characters are dropped.
    int next = Length(value) - 1;
    for (int i = Length(result) - 1; i >= 0 && next >= 0; --i) {
        if (result[i] == placeholder) {
            result[i] = value[next--];
        }
    }
}

}  // namespace

bool ValidaCNPJ(const QString& Texto) {
    const QString s = PadLeft(Texto, 14, QLatin1Char('0'));
    if (Length(s) != 14 || !AllDigits(s)) {
        return false;
    }
    const int first = CnpjDigit(s, 12);
    QString withFirst = s.left(12) + QChar(ushort('0' + first));
    const int second = CnpjDigit(withFirst, 13);
    return first == Digit(s, 12) && second == Digit(s, 13);
}

bool ValidaCPF(const QString& Texto, bool RejeitaZeros) {
    const qint64 number = StrToInt64Def(Texto, 0);
    if (number < 0) {
        return false;
    }
    // Going through a number loses leading zeros, which the padding puts back; a number of more
    // than 11 digits fails the length test.
    const QString s = PadLeft(QString::number(number), 11, QLatin1Char('0'));
    if (Length(s) != 11 || (RejeitaZeros && s == QLatin1String("00000000000"))) {
        return false;
    }
    const int first = CpfDigit(s, 9);
    const QString withFirst = s.left(9) + QChar(ushort('0' + first));
    return first == Digit(s, 9) && CpfDigit(withFirst, 10) == Digit(s, 10);
}

QString FormataCNPJ(const QString& Texto) {
    return AplicaMascaraDireita(PadLeft(Texto, 14, QLatin1Char('0')), QStringLiteral("##.###.###/####-##"));
}

QString FormataCPF(const QString& Texto) {
    return AplicaMascaraDireita(PadLeft(Texto, 11, QLatin1Char('0')), QStringLiteral("###.###.###-##"));
}

QString AplicaMascaraDireita(const QString& Valor, const QString& Mascara) {
    const QString value = Trim(Valor);
    QString result = Mascara;
    int next = Length(value) - 1;
    for (int i = Length(result) - 1; i >= 0; --i) {
        if (Mascara[i] == QLatin1Char('#')) {
            result[i] = next >= 0 ? value[next--] : QLatin1Char(' ');
        }
    }
    return result;
}

QString AplicaMascara(const QString& Valor, const QString& Mascara) {
    const QString value = Copy(Trim(Valor), 1, Length(Mascara));
    QString result = Mascara;
    // The first mark found, in the order #, 9, 0, decides how the whole mask is filled; a mask
    // with none of them comes back unchanged.
    if (Mascara.contains(QLatin1Char('#'))) {
        int next = 0;
        for (QChar& c : result) {
            if (c == QLatin1Char('#')) {
                c = next < value.size() ? value[next++] : QLatin1Char(' ');
            }
        }
        return result;
    }
    if (Mascara.contains(QLatin1Char('9'))) {
        result.replace(QLatin1Char('9'), QLatin1Char(' '));
        FillFromRight(result, QLatin1Char(' '), value);
        return result;
    }
    if (Mascara.contains(QLatin1Char('0'))) {
        qint64 number = 0;
        // Mask 00000 turns 42 into 00042. For -42 the digits are laid in without the sign, which
        // then overwrites the first character: -0042.
        const bool negative = TryStrToInt64(value, number) && number < 0;
        FillFromRight(result, QLatin1Char('0'), negative ? QString::number(-number) : value);
        if (negative) {
            result[0] = QLatin1Char('-');
        }
    }
    return result;
}

QString RetiraMascara(const QString& Texto) {
    QString s = Texto;
    for (const char c : {'.', '/', '\\', '-', ',', ':'}) {
        s.remove(QLatin1Char(c));
    }
    return s;
}

bool ValidaEmail(const QString& Texto) {
    const int at = Pos(QStringLiteral("@"), Texto);
    if (at == 0) {
        return false;
    }
    const int dot = PosEx(QStringLiteral("."), Texto, at + 1);
    const int lastAt = int(Texto.lastIndexOf(QLatin1Char('@'))) + 1;
    return dot > 0 && dot - at - 1 >= 2 && Length(Texto) - dot >= 2 && lastAt - 1 >= 2;
}

int ForcaSenha(const QString& Texto) {
    static const QString signs = QString::fromUtf8("!-,.@#$%¨&*()_;:?/\\]}{[=+");
    // Up to six characters keep 25, weak. Seven reach at most 10 + 80 = 90, medium. From eight on,
    // all four kinds give 100, strong, three give 80, medium, and two give 60, weak.
    int score = 25;
    if (Length(Texto) > 6) {
        score = Length(Texto) == 7 ? 10 : 20;
        bool sign = false, upper = false, lower = false, digit = false;
        for (QChar c : Texto) {
            sign = sign || signs.contains(c);
            upper = upper || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
            lower = lower || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
            digit = digit || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        }
        score += 20 * (int(sign) + int(upper) + int(lower) + int(digit));
    }
    if (score == 100) {
        return 2;
    }
    return score > 69 ? 1 : 0;
}
