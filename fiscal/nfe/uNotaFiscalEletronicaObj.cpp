/*
 * Holds the rules that keep the invoice model's texts in shape and derives its access key and
 * additional-data code. The header's text properties run the NFeSetter functions on assignment, so
 * values are cleaned, cut or padded before anything reads them. The key and the additional-data
 * code are then put together from the stored groups and closed by the same modulo-11 digit. The
 * key is built once and kept, so date, CNPJ, model, series and numbers must be final before its
 * first read. Reading XML is handed to the serializer.
 */
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/utils/QORUtilsTexto.h"
#include "fiscal/nfe/uNFeSerializer.h"
#include "platform/text/NumberText.h"

namespace {

// Numbers of the key are written with "." whatever the process-wide settings say.
const TFormatSettings& FormatoChave() {
    // Built on the first call and shared afterwards. DadosAdicionais relies on these two
    // separators, since it strips exactly "," and "." from the formatted value.
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.DecimalSeparator = QLatin1Char('.');
        s.ThousandSeparator = QLatin1Char(',');
        return s;
    }();
    return settings;
}

// Eight UTF-16 code units, in the compiler's portable vectors (SSE2 on x86-64).
using TUnidades = unsigned short __attribute__((vector_size(16)));

// Whether a block of eight code units may hold a character the cleaning changes: one outside printable
// ASCII, or one of the five printable ones it never keeps as they are ("&" only by request).
bool BlocoSuspeito(const QChar* unidades) {
    TUnidades bloco;
    // Copies 16 bytes from an address that need not be aligned; the caller guarantees eight
    // readable units.
    std::memcpy(&bloco, unidades, sizeof bloco);
    // The subtraction wraps in unsigned 16 bits, so one comparison tests both ends: 0x1F becomes
    // 0xFFFF and is outside, 0x20 becomes 0 and 0x7E becomes 0x5E, both inside, and 0x7F becomes
    // 0x5F, outside.
    const TUnidades fora = reinterpret_cast<TUnidades>((bloco - 0x20) > 0x5E);
    const TUnidades especiais = reinterpret_cast<TUnidades>(
        (bloco == u'&') | (bloco == u'\'') | (bloco == u'^') | (bloco == u'`') | (bloco == u'~'));
    // A matching lane holds all ones, so the block is suspect as soon as either 64-bit half is not
    // zero.
    std::uint64_t metades[2];
    const TUnidades marcas = fora | especiais;
    std::memcpy(metades, &marcas, sizeof metades);
    return (metades[0] | metades[1]) != 0;
}

// Whether the cleaning would give the text back unchanged: every character plain ASCII of the allowed
// set (or an extra one, or "&" when it is kept) and no blank at either end. Most element texts are,
// and they skip the cleaning; their plain blocks of eight are passed over at once.
bool JaLimpo(const QString& value, QStringView extras, bool manterE) {
    // This set and the five characters named in BlocoSuspeito must together make up printable
    // ASCII. A character taken out here has to be added there, or whole blocks would pass it
    // unseen.
    static const QByteArray permitidos =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\"!@#$%*()_+-=\\,.;/[]|<>:?{} ";
    static const auto tabela = [] {
        std::array<bool, 128> t{};
        for (const char c : permitidos) {
            t[static_cast<unsigned char>(c)] = true;
        }
        return t;
    }();
    // Blanks inside the text are allowed, but one at either end must go through the cleaning. An
    // empty text counts as clean.
    if (!value.isEmpty() && (value.front() == QLatin1Char(' ') || value.back() == QLatin1Char(' '))) {
        return false;
    }
    const QChar* unidades = value.constData();
    const qsizetype tamanho = value.size();
    // With 20 plain characters the loop passes 0-7 and 8-15 and stops at 16. The four left are
    // covered by one block over 12-19, which merely tests some characters twice. A text under
    // eight characters goes straight to the single checks.
    qsizetype i = 0;
    while (tamanho - i >= 8 && !BlocoSuspeito(unidades + i)) {
        i += 8;
    }
    // The last few after plain blocks lie in the block that ends the text.
    if (tamanho - i < 8 && tamanho >= 8 && !BlocoSuspeito(unidades + tamanho - 8)) {
        return true;
    }
    // A suspect block is not yet a refusal: it may hold an extra character or an "&" to be kept.
    // From that block on, each character is checked by itself.
    for (; i < tamanho; ++i) {
        const char16_t u = unidades[i].unicode();
        const bool permitido =
            (u < 128 && tabela[u]) || (manterE && u == u'&') || extras.contains(unidades[i]);
        if (!permitido) {
            return false;
        }
    }
    return true;
}

QString Limpa(QString value, QStringView extras, bool manterE) {
    // The shortcut holds only while JaLimpo accepts nothing that TrocaCaracteresEspeciais would
    // change, so a new rule in the cleaning must be mirrored there.
    if (JaLimpo(value, extras, manterE)) {
        return value;
    }
    return TrocaCaracteresEspeciais(value, extras.toString(), manterE);
}

QString SemQuebras(QString value) {
    // Each break character becomes one blank, so a "\r\n" pair leaves two and the length stays the
    // same.
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return value;
}

// Zeros go on the left and the cut is on the right: for width 11, "123" becomes "00000000123", and
// a twelfth character is dropped. An empty text becomes all zeros, which is why some setters test
// for blanks first.
QString Completa(QString value, int width) {
    if (value.size() == width) {
        return value;  // already whole: shared, not built again
    }
    return value.left(width).rightJustified(width, QLatin1Char('0'));
}

QString CompletaPorPessoa(const QString& value, TTipoPessoa tipo) {
    // Everything but tpPessoaJuridica, tpOutros included, gets the 11-character form.
    return tipo == tpPessoaJuridica ? CompletaCNPJ(value) : CompletaCPF(value);
}

bool SoBrancos(const QString& value) {
    // Only the space character is removed, so a text made of a tab still counts as content.
    return NFeSetter::SemBrancos(value).isEmpty();
}

QString DigitoEmissao(TFormaEmissao tpEmis) {
    // The enum's order does not follow these digits (feSVCAN is 4 in the enum and "6" here), so a
    // cast cannot replace the switch.
    switch (tpEmis) {
        case feContingenciaOFF:
            return QStringLiteral("2");
        case feContingenciaSCAN:
            return QStringLiteral("3");
        case feDPEC:
            return QStringLiteral("4");
        case feContingenciaFSDA:
            return QStringLiteral("5");
        case feSVCAN:
            return QStringLiteral("6");
        case feSVCRS:
            return QStringLiteral("7");
        default:
            return QStringLiteral("1");
    }
}

// The shortest text of cNF, its last 8 characters read back as a number.
double UltimosOitoDigitos(double cNF) {
    // 123456789 gives 23456789 and 42 stays 42; the caller pads to eight digits. A text that is no
    // number gives 0.
    const QString texto = FloatToStr(cNF, FormatoChave()).right(8);
    return StrToFloatDef(texto, 0);
}

QString AnoMes(TDateTime data) {
    int year = 0, month = 0, day = 0;
    DecodeDate(data, year, month, day);
    // March 2025 gives "2503"; both parts are padded so that the key keeps its width.
    return QStringLiteral("%1%2")
        .arg(year % 100, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

}  // namespace

namespace NFeSetter {
QString Limpo(QString value) {
    return Limpa(std::move(value), {}, false);
}
QString LimpoComE(QString value) {
    return Limpa(std::move(value), {}, true);
}
QString LimpoNomeDest(QString value) {
    return Limpa(std::move(value), u"&", true);
}
QString LimpoInfAdProd(QString value) {
    return Limpa(std::move(value), u".,%", false);
}
QString LimpoInfAdFisco(QString value) {
    return SemQuebras(LimpoComE(std::move(value)));
}
QString LimpoInfCpl(QString value) {
    return SemQuebras(Limpo(std::move(value)));
}
QString SemBrancos(QString value) {
    value.remove(QLatin1Char(' '));
    return value;
}
QString NCM(QString value) {
    // A shorter code stays as it is, without padding.
    if (value.length() > 8) {
        value.truncate(8);
    }
    return value;
}
QString CSTIcms(QString value) {
    // "102" stays whole, "0" becomes "00", and a four-character "1020" is cut to "10".
    if (value.length() == 3) {
        return value;
    }
    return Completa(std::move(value), 2);
}
QString CSTIpi(QString value) {
    return Completa(std::move(value), 2);
}
}  // namespace NFeSetter

QString CompletaCNPJ(QString value) {
    return Completa(std::move(value), 14);
}
QString CompletaCPF(QString value) {
    return Completa(std::move(value), 11);
}

void TDestinatario::SetCNPJCPF(const QString& value) {
    // There is no test for blanks here, unlike in the two setters below: an empty value is stored
    // as all zeros. TipoPessoa must be set before the call, since a later change does not pad
    // again.
    cnpjCpf_ = CompletaPorPessoa(value, TipoPessoa);
}

void TautXML::SetCNPJCPF(const QString& value) {
    if (SoBrancos(value)) {
        return;
    }
    // The length decides, since this class has no person type: 11 characters stay a CPF, while 12
    // are padded to a 14-character CNPJ.
    cnpjCpf_ = value.length() > 11 ? CompletaCNPJ(value) : CompletaCPF(value);
}

void TFrete::SetCNPFCPF(const QString& value) {
    // Without this return the padding would turn a blank into a row of zeros that looks like a
    // number.
    if (SoBrancos(value)) {
        return;
    }
    cnpfCpf_ = CompletaPorPessoa(value, TipoPessoa);
}

void TFrete::SetVolumes(std::vector<TVolume> volumes) {
    if (volumes.empty()) {
        return;
    }
    // The vector is this method's own copy, so its texts can be moved out instead of copied.
    TVolume& primeiro = volumes.front();
    qVol = primeiro.qVol;
    esp = std::move(primeiro.esp);
    marca = std::move(primeiro.marca);
    nVol = std::move(primeiro.nVol);
    pesoL = primeiro.pesoL;
    pesoB = primeiro.pesoB;
    lacres = std::move(primeiro.lacres);
    // assign drops the volumes of an earlier call, so a single volume leaves the list empty.
    OutrosVolumes.assign(std::make_move_iterator(volumes.begin() + 1),
                         std::make_move_iterator(volumes.end()));
}

TNotaFiscalEletronica::TNotaFiscalEletronica() = default;
TNotaFiscalEletronica::~TNotaFiscalEletronica() = default;

void TNotaFiscalEletronica::GeraChave() {
    // A key that was set or built earlier wins, even if the groups have changed since; setting an
    // empty key makes the next read build it anew.
    if (!chave_.isEmpty()) {
        return;
    }
    const TIde& ide = *Identificacao;
    // State 2, year and month 4, CNPJ 14, model 2, series 3 and number 9 make 34 characters. CNPJ
    // and modNF are joined as stored, so both must be filled in with their full width.
    QString corpo = FormatFloat(QStringLiteral("00"), ide.cUF, FormatoChave()) + AnoMes(ide.dhEmi) +
                    Emitente->CNPJ.Value() + ide.modNF +
                    FormatFloat(QStringLiteral("000"), ide.serie, FormatoChave()) +
                    FormatFloat(QStringLiteral("000000000"), ide.nNF, FormatoChave());
    // Both layouts add nine characters: tv110 a nine-digit cNF, the later versions the emission
    // digit and eight digits of cNF. That makes 43, and 44 with the check digit.
    if (Versao == tv110) {
        corpo += FormatFloat(QStringLiteral("000000000"), ide.cNF, FormatoChave());
    } else {
        corpo += DigitoEmissao(ide.tpEmis) +
                 FormatFloat(QStringLiteral("00000000"), UltimosOitoDigitos(ide.cNF), FormatoChave());
    }
    const QString digito = CalculaModulo11(corpo, 9, false);
    // cDV is written only when the key is built here, so a key supplied from outside leaves it as
    // it was.
    Identificacao->cDV = digito.toInt();
    chave_ = corpo + digito;
}

const QString& TNotaFiscalEletronica::ChaveDeAcesso() {
    GeraChave();
    return chave_;
}

const QString& TNotaFiscalEletronica::DadosAdicionais() {
    // 1234.56 is formatted as "000000001234.56" and becomes the 14 digits "00000000123456", the
    // last two being cents.
    QString valor = FormatFloat(QStringLiteral("000000000000.00"), TotalICMS->vNF, FormatoChave());
    valor.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    int year = 0, month = 0, day = 0;
    DecodeDate(Identificacao->dhEmi, year, month, day);
    // The parts are 2+1+14+14+1+1+2 = 35 characters, and the check digit makes 36. The two flags
    // are "1" for a positive ICMS or ST total and "2" otherwise.
    const QString codigo = QStringLiteral("%1").arg(Identificacao->cUF, 2, 10, QLatin1Char('0')) +
                           QStringLiteral("2") + Emitente->CNPJ.Value() + valor +
                           (TotalICMS->vICMS > 0 ? QStringLiteral("1") : QStringLiteral("2")) +
                           (TotalICMS->vST > 0 ? QStringLiteral("1") : QStringLiteral("2")) +
                           QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
    dadosAdicionais_ = codigo + CalculaModulo11(codigo, 9, false);
    // The reference points to a member that the next call rewrites, so a caller that keeps the
    // value must copy it.
    return dadosAdicionais_;
}

QString CalculaModulo11(const QString& Digitos, int PesoMaximo, bool RetornaResto) {
    long long soma = 0;
    int peso = 2;
    // For "1234" the sum from the right is 4*2 + 3*3 + 2*4 + 1*5 = 30. The remainder by 11 is 8,
    // so the digit is 3, or "8" when the remainder is asked for.
    for (qsizetype i = Digitos.length() - 1; i >= 0; --i) {
        // The letter "A" (65) counts as 17. Characters below "0" count as negative.
        soma += static_cast<long long>(Digitos.at(i).unicode() - 48) * peso;
        peso = peso >= PesoMaximo ? 2 : peso + 1;
    }
    // A negative sum would leave a negative remainder in C++, so this brings it into 0 to 10. An
    // empty text has sum 0 and ends as "0".
    const long long resto = ((soma % 11) + 11) % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits. They become "0" in the
    // remainder mode too.
    if (resto < 2) {
        return QStringLiteral("0");
    }
    return QString::number(RetornaResto ? resto : 11 - resto);
}

bool XMLToNotaFiscal(const QString& Xml, TNotaFiscalEletronica& Nota, QString& Erro) {
    TNFeSerializer serializer{TNFeSerializer::TSoLeitura{}};
    // The result is passed on unchanged, so true still means failure.
    return serializer.XMLToNota(Xml, Nota, Erro);
}

bool XMLToNotaFiscal(QByteArray Utf8, TNotaFiscalEletronica& Nota, QString& Erro) {
    TNFeSerializer serializer{TNFeSerializer::TSoLeitura{}};
    // Without the move two arrays would share the bytes, and the first write in place would copy
    // them all.
    return serializer.XMLToNota(std::move(Utf8), Nota, Erro);
}
