#include "fiscal/nfe/uNFeConversao.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace NFeConversao {
namespace {

// The integer and number rules read QString and UTF-8 texts alike: only ASCII characters count, so
// a text's code units are read one by one in either form.
ushort Unidade(QChar c) {
    return c.unicode();
}

ushort Unidade(char c) {
    return static_cast<unsigned char>(c);
}

// A part of a text, in either form.
QStringView Parte(QStringView texto, qsizetype pos, qsizetype n) {
    return texto.mid(pos, n);
}

std::string_view Parte(std::string_view texto, qsizetype pos, qsizetype n) {
    if (pos >= static_cast<qsizetype>(texto.size())) {
        return {};
    }
    return texto.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
}

bool Digito(ushort u) {
    return u >= '0' && u <= '9';
}

// Reads an unsigned run of digits at pos; false when there is none or it overflows 32 bits.
template <class TTexto>
bool LeNumero(TTexto texto, qsizetype& pos, int& valor) {
    const qsizetype inicio = pos;
    long long acumulado = 0;
    while (pos < static_cast<qsizetype>(texto.size()) && Digito(Unidade(texto[pos]))) {
        acumulado = acumulado * 10 + (Unidade(texto[pos]) - '0');
        if (acumulado > std::numeric_limits<int>::max()) {
            return false;
        }
        ++pos;
    }
    valor = static_cast<int>(acumulado);
    return pos > inicio;
}

template <class TTexto>
bool Separador(TTexto texto, qsizetype& pos, char separador) {
    if (pos < static_cast<qsizetype>(texto.size()) && Unidade(texto[pos]) == separador) {
        ++pos;
        return true;
    }
    return false;
}

// year-month-day at pos.
template <class TTexto>
bool LeData(TTexto texto, qsizetype& pos, TDateTime& data) {
    int ano = 0, mes = 0, dia = 0;
    return LeNumero(texto, pos, ano) && Separador(texto, pos, '-') && LeNumero(texto, pos, mes) &&
           Separador(texto, pos, '-') && LeNumero(texto, pos, dia) && TryEncodeDate(ano, mes, dia, data);
}

// hours[:minutes[:seconds]] at pos; whatever follows is left unread.
template <class TTexto>
bool LeHora(TTexto texto, qsizetype& pos, TDateTime& hora) {
    int horas = 0, minutos = 0, segundos = 0;
    if (!LeNumero(texto, pos, horas)) {
        return false;
    }
    if (Separador(texto, pos, ':') && LeNumero(texto, pos, minutos)) {
        if (Separador(texto, pos, ':')) {
            LeNumero(texto, pos, segundos);
        }
    }
    return TryEncodeTime(horas, minutos, segundos, 0, hora);
}

// A text that is no date may still be a time on day 0, but only when its first number is hours
// followed by ":" or nothing: a date in another order ("05-03-2024") is no time of 05:00.
template <class TTexto>
TDateTime SoHora(TTexto texto, qsizetype pos) {
    const auto tamanho = static_cast<qsizetype>(texto.size());
    qsizetype fimHoras = pos;
    while (fimHoras < tamanho && Digito(Unidade(texto[fimHoras]))) {
        ++fimHoras;
    }
    if (fimHoras < tamanho && Unidade(texto[fimHoras]) != ':') {
        return 0;
    }
    TDateTime hora = 0;
    return LeHora(texto, pos, hora) ? hora : 0;
}

template <class TTexto>
qsizetype ProximoDigito(TTexto texto, qsizetype pos) {
    while (pos < static_cast<qsizetype>(texto.size()) && !Digito(Unidade(texto[pos]))) {
        ++pos;
    }
    return pos;
}

// Only ASCII digits count in a date and a time, so a UTF-8 text is read byte by byte as its QString
// is read character by character.
template <class TTexto>
TDateTime DataHoraDe(TTexto texto) {
    qsizetype pos = ProximoDigito(texto, 0);
    const qsizetype inicio = pos;
    TDateTime data = 0;
    if (!LeData(texto, pos, data)) {
        return SoHora(texto, inicio);
    }
    pos = ProximoDigito(texto, pos);
    if (pos >= static_cast<qsizetype>(texto.size())) {
        return data;
    }
    TDateTime hora = 0;
    return LeHora(texto, pos, hora) ? data + hora : 0;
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
    // The digits as they come: a text of more than 15 of them is refused below, whatever they made.
    std::uint64_t mantissa = 0;
    const qsizetype inicio = pos;
    for (unsigned digito; pos < tamanho && (digito = Unidade(texto[pos]) - 48u) < 10; ++pos) {
        mantissa = mantissa * 10 + digito;
    }
    const qsizetype inteiros = pos - inicio;
    qsizetype decimais = 0;
    if (pos < tamanho) {
        if (Unidade(texto[pos]) != '.') {
            return false;
        }
        const qsizetype fracao = ++pos;
        for (unsigned digito; pos < tamanho && (digito = Unidade(texto[pos]) - 48u) < 10; ++pos) {
            mantissa = mantissa * 10 + digito;
        }
        decimais = pos - fracao;
        if (pos < tamanho || decimais == 0) {
            return false;  // "5." and anything after the digits take the general path
        }
    }
    if (inteiros == 0 || inteiros + decimais > 15) {
        return false;  // ".5" and "-" too
    }
    valor = static_cast<double>(static_cast<long long>(mantissa)) / kPotencias[decimais];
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

// A UTF-8 text of ASCII only has its characters at its bytes' positions.
bool SoAscii(std::string_view texto) {
    for (const char c : texto) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// An ASCII text without the blanks at its ends that QString's trimmed() takes off.
std::string_view SemBrancosNasPontas(std::string_view texto) {
    const auto branco = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!texto.empty() && branco(texto.front())) {
        texto.remove_prefix(1);
    }
    while (!texto.empty() && branco(texto.back())) {
        texto.remove_suffix(1);
    }
    return texto;
}

template <class TTexto>
TDateTime DataHoraRecebimentoDe(TTexto texto, TDateTime Padrao) {
    int ano = 0, mes = 0, dia = 0, horas = 0, minutos = 0, segundos = 0;
    const auto doisPontos = [&texto](qsizetype pos) {
        const TTexto c = Parte(texto, pos, 1);
        return c.size() == 1 && Unidade(c[0]) == ':';
    };
    const bool partes = TentaInteiroDe(Parte(texto, 0, 4), ano) && TentaInteiroDe(Parte(texto, 5, 2), mes) &&
                        TentaInteiroDe(Parte(texto, 8, 2), dia) &&
                        TentaInteiroDe(Parte(texto, 11, 2), horas) && doisPontos(13) &&
                        TentaInteiroDe(Parte(texto, 14, 2), minutos) && doisPontos(16) &&
                        TentaInteiroDe(Parte(texto, 17, 2), segundos);
    TDateTime data = 0, hora = 0;
    if (!partes || !TryEncodeDate(ano, mes, dia, data) || !TryEncodeTime(horas, minutos, segundos, 0, hora)) {
        return Padrao;
    }
    return data + hora;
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
    if (!LeData(QStringView(limpo), pos, data) || pos != limpo.size()) {
        return 0;
    }
    return data;
}

// Blanks are ASCII's in a text of ASCII only; any other text is trimmed by the QString's rule.
TDateTime Data(std::string_view texto) {
    if (!SoAscii(texto)) {
        return Data(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())));
    }
    const std::string_view limpo = SemBrancosNasPontas(texto);
    qsizetype pos = 0;
    TDateTime data = 0;
    if (!LeData(limpo, pos, data) || pos != static_cast<qsizetype>(limpo.size())) {
        return 0;
    }
    return data;
}

TDateTime DataHora(const QString& texto) {
    return DataHoraDe(QStringView(texto));
}

TDateTime DataHora(std::string_view texto) {
    return DataHoraDe(texto);
}

TDateTime DataHoraRecebimento(const QString& texto, TDateTime Padrao) {
    return DataHoraRecebimentoDe(QStringView(texto), Padrao);
}

// Positions count characters: a text of ASCII only is read from its bytes.
TDateTime DataHoraRecebimento(std::string_view texto, TDateTime Padrao) {
    if (!SoAscii(texto)) {
        return DataHoraRecebimento(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())),
                                   Padrao);
    }
    return DataHoraRecebimentoDe(texto, Padrao);
}

}  // namespace NFeConversao

namespace NFeConversao {
namespace {

// The zone is the last six characters of an ISO date-time with a time: a sign, two digits of hours,
// ":" and two of minutes ("2025-03-05T10:20:30-03:00").
template <class TTexto>
bool FusoDe(TTexto t, int& Horas) {
    const auto tamanho = static_cast<qsizetype>(t.size());
    bool temT = false;
    for (const auto c : t) {
        temT = temT || Unidade(c) == 'T';
    }
    if (tamanho < 6 || !temT) {
        return false;
    }
    const TTexto zona = Parte(t, tamanho - 6, 6);
    const ushort sinal = Unidade(zona[0]);
    int horas = 0, minutos = 0;
    if ((sinal != '-' && sinal != '+') || Unidade(zona[3]) != ':' ||
        !TentaInteiroDe(Parte(zona, 1, 2), horas) || !TentaInteiroDe(Parte(zona, 4, 2), minutos) ||
        horas > 14 || minutos != 0) {
        return false;
    }
    Horas = sinal == '-' ? -horas : horas;
    return true;
}

}  // namespace

bool Fuso(const QString& texto, int& Horas) {
    const QString t = texto.trimmed();
    return FusoDe(QStringView(t), Horas);
}

// Blanks are ASCII's in a text of ASCII only; any other text is trimmed by the QString's rule.
bool Fuso(std::string_view texto, int& Horas) {
    if (!SoAscii(texto)) {
        return Fuso(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), Horas);
    }
    return FusoDe(SemBrancosNasPontas(texto), Horas);
}

}  // namespace NFeConversao
