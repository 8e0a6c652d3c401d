#include "fiscal/nfe/uNFeConversao.h"

#include <charconv>
#include <limits>

namespace NFeConversao {
namespace {

bool Digito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads an unsigned run of digits at pos; false when there is none or it overflows 32 bits.
bool LeNumero(const QString& texto, qsizetype& pos, int& valor) {
    const qsizetype inicio = pos;
    long long acumulado = 0;
    while (pos < texto.size() && Digito(texto.at(pos))) {
        acumulado = acumulado * 10 + (texto.at(pos).unicode() - '0');
        if (acumulado > std::numeric_limits<int>::max()) {
            return false;
        }
        ++pos;
    }
    valor = static_cast<int>(acumulado);
    return pos > inicio;
}

bool Separador(const QString& texto, qsizetype& pos, QChar separador) {
    if (pos < texto.size() && texto.at(pos) == separador) {
        ++pos;
        return true;
    }
    return false;
}

// year-month-day at pos.
bool LeData(const QString& texto, qsizetype& pos, TDateTime& data) {
    int ano = 0, mes = 0, dia = 0;
    const QChar traco = QLatin1Char('-');
    return LeNumero(texto, pos, ano) && Separador(texto, pos, traco) && LeNumero(texto, pos, mes) &&
           Separador(texto, pos, traco) && LeNumero(texto, pos, dia) && TryEncodeDate(ano, mes, dia, data);
}

// hours[:minutes[:seconds]] at pos; whatever follows is left unread.
bool LeHora(const QString& texto, qsizetype& pos, TDateTime& hora) {
    int horas = 0, minutos = 0, segundos = 0;
    const QChar doisPontos = QLatin1Char(':');
    if (!LeNumero(texto, pos, horas)) {
        return false;
    }
    if (Separador(texto, pos, doisPontos) && LeNumero(texto, pos, minutos)) {
        if (Separador(texto, pos, doisPontos)) {
            LeNumero(texto, pos, segundos);
        }
    }
    return TryEncodeTime(horas, minutos, segundos, 0, hora);
}

// A text that is no date may still be a time on day 0, but only when its first number is hours
// followed by ":" or nothing: a date in another order ("05-03-2024") is no time of 05:00.
TDateTime SoHora(const QString& texto, qsizetype pos) {
    qsizetype fimHoras = pos;
    while (fimHoras < texto.size() && Digito(texto.at(fimHoras))) {
        ++fimHoras;
    }
    if (fimHoras < texto.size() && texto.at(fimHoras) != QLatin1Char(':')) {
        return 0;
    }
    TDateTime hora = 0;
    return LeHora(texto, pos, hora) ? hora : 0;
}

qsizetype ProximoDigito(const QString& texto, qsizetype pos) {
    while (pos < texto.size() && !Digito(texto.at(pos))) {
        ++pos;
    }
    return pos;
}

// The integer and number rules read QString and UTF-8 texts alike: only ASCII characters count, so
// a text's code units are read one by one in either form.
ushort Unidade(QChar c) {
    return c.unicode();
}

ushort Unidade(char c) {
    return static_cast<unsigned char>(c);
}

template <class TTexto>
bool TentaInteiroDe(TTexto texto, int& Valor) {
    const auto tamanho = static_cast<qsizetype>(texto.size());
    qsizetype pos = 0;
    while (pos < tamanho && Unidade(texto[pos]) == ' ') {
        ++pos;
    }
    bool negativo = false;
    if (pos < tamanho && (Unidade(texto[pos]) == '-' || Unidade(texto[pos]) == '+')) {
        negativo = Unidade(texto[pos]) == '-';
        ++pos;
    }
    long long acumulado = 0;
    const qsizetype inicio = pos;
    for (; pos < tamanho; ++pos) {
        const ushort u = Unidade(texto[pos]);
        if (u < '0' || u > '9') {
            return false;
        }
        acumulado = acumulado * 10 + (u - '0');
        if (acumulado > static_cast<long long>(std::numeric_limits<int>::max()) + 1) {
            return false;
        }
    }
    if (pos == inicio) {
        return false;
    }
    acumulado = negativo ? -acumulado : acumulado;
    if (acumulado > std::numeric_limits<int>::max()) {
        return false;
    }
    Valor = static_cast<int>(acumulado);
    return true;
}

// The usual form of a value, digits with an optional fraction and at most 15 digits in all, is an
// exact integer over an exact power of ten: their one rounded division is the nearest double, as
// from_chars gives it. False for any other form.
template <class TTexto>
bool RealSimples(TTexto texto, double& valor) {
    static constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto tamanho = static_cast<qsizetype>(texto.size());
    const bool negativo = tamanho > 0 && Unidade(texto[0]) == '-';
    qsizetype pos = negativo ? 1 : 0;
    long long mantissa = 0;
    int digitos = 0;
    int inteiros = -1;  // digits before the point, once it is found
    for (; pos < tamanho; ++pos) {
        const ushort u = Unidade(texto[pos]);
        if (u >= '0' && u <= '9') {
            if (++digitos > 15) {
                return false;
            }
            mantissa = mantissa * 10 + (u - '0');
        } else if (u == '.' && inteiros < 0) {
            inteiros = digitos;
        } else {
            return false;
        }
    }
    if (inteiros == 0 || inteiros == digitos || digitos == 0) {
        return false;  // ".5", "5." and "-" take the general path
    }
    const int decimais = inteiros < 0 ? 0 : digitos - inteiros;
    valor = static_cast<double>(mantissa) / kPotencias[decimais];
    if (negativo) {
        valor = -valor;
    }
    return true;
}

template <class TTexto>
double RealDe(TTexto texto) {
    if (texto.empty()) {
        return 0;  // an absent element, the commonest text of all
    }
    if (double valor = 0; RealSimples(texto, valor)) {
        return valor;
    }
    // Only the characters of a plain decimal number may appear; std::from_chars does the rounding.
    char buffer[64];
    qsizetype n = 0;
    for (const auto c : texto) {
        const ushort u = Unidade(c);
        const bool permitido =
            (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E' || u == ' ';
        if (!permitido || n >= static_cast<qsizetype>(sizeof buffer)) {
            return 0;
        }
        buffer[n++] = static_cast<char>(u);
    }
    const char* inicio = buffer;
    const char* fim = buffer + n;
    while (inicio < fim && *inicio == ' ') {
        ++inicio;
    }
    while (fim > inicio && fim[-1] == ' ') {
        --fim;
    }
    if (inicio < fim && *inicio == '+') {
        ++inicio;
        if (inicio < fim && *inicio == '-') {
            return 0;  // one sign only
        }
    }
    // from_chars takes no leading "+" and no bare "-"; a sign after the first is rejected by it.
    double valor = 0;
    const auto [ptr, ec] = std::from_chars(inicio, fim, valor, std::chars_format::general);
    if (ec != std::errc() || ptr != fim) {
        return 0;
    }
    return valor;
}

}  // namespace

bool TentaInteiro(const QString& texto, int& Valor) {
    return TentaInteiroDe(QStringView(texto), Valor);
}

bool TentaInteiro(std::string_view texto, int& Valor) {
    return TentaInteiroDe(texto, Valor);
}

int Inteiro(const QString& texto, int Padrao) {
    int valor = 0;
    return TentaInteiro(texto, valor) ? valor : Padrao;
}

int Inteiro(std::string_view texto, int Padrao) {
    int valor = 0;
    return TentaInteiroDe(texto, valor) ? valor : Padrao;
}

double Real(const QString& texto) {
    return RealDe(QStringView(texto));
}

double Real(std::string_view texto) {
    return RealDe(texto);
}

TDateTime Data(const QString& texto) {
    const QString limpo = texto.trimmed();
    qsizetype pos = 0;
    TDateTime data = 0;
    if (!LeData(limpo, pos, data) || pos != limpo.size()) {
        return 0;
    }
    return data;
}

TDateTime DataHora(const QString& texto) {
    qsizetype pos = ProximoDigito(texto, 0);
    const qsizetype inicio = pos;
    TDateTime data = 0;
    if (!LeData(texto, pos, data)) {
        return SoHora(texto, inicio);
    }
    pos = ProximoDigito(texto, pos);
    if (pos >= texto.size()) {
        return data;
    }
    TDateTime hora = 0;
    return LeHora(texto, pos, hora) ? data + hora : 0;
}

TDateTime DataHoraRecebimento(const QString& texto, TDateTime Padrao) {
    int ano = 0, mes = 0, dia = 0, horas = 0, minutos = 0, segundos = 0;
    const bool partes = TentaInteiro(texto.mid(0, 4), ano) && TentaInteiro(texto.mid(5, 2), mes) &&
                        TentaInteiro(texto.mid(8, 2), dia) && TentaInteiro(texto.mid(11, 2), horas) &&
                        texto.mid(13, 1) == QLatin1String(":") && TentaInteiro(texto.mid(14, 2), minutos) &&
                        texto.mid(16, 1) == QLatin1String(":") && TentaInteiro(texto.mid(17, 2), segundos);
    TDateTime data = 0, hora = 0;
    if (!partes || !TryEncodeDate(ano, mes, dia, data) || !TryEncodeTime(horas, minutos, segundos, 0, hora)) {
        return Padrao;
    }
    return data + hora;
}

}  // namespace NFeConversao

namespace NFeConversao {

// The zone is the last six characters of an ISO date-time with a time: a sign, two digits of hours,
// ":" and two of minutes ("2025-03-05T10:20:30-03:00").
bool Fuso(const QString& texto, int& Horas) {
    const QString t = texto.trimmed();
    if (t.size() < 6 || !t.contains(QLatin1Char('T'))) {
        return false;
    }
    const QString zona = t.right(6);
    const QChar sinal = zona.at(0);
    int horas = 0, minutos = 0;
    if ((sinal != QLatin1Char('-') && sinal != QLatin1Char('+')) || zona.at(3) != QLatin1Char(':') ||
        !TentaInteiro(zona.mid(1, 2), horas) || !TentaInteiro(zona.mid(4, 2), minutos) || horas > 14 ||
        minutos != 0) {
        return false;
    }
    Horas = sinal == QLatin1Char('-') ? -horas : horas;
    return true;
}

}  // namespace NFeConversao
