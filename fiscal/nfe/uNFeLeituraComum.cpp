#include "fiscal/nfe/uNFeLeituraComum.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/text/TextUtils.h"

namespace {

// A short text kept with its bytes, packed into two words (unused bytes zero) so that it is compared
// and mixed in a few instructions; a text that falls on a taken slot takes it over.
struct TTextoGuardado {
    std::uint64_t inicio = 0;  // bytes 0 to 7
    std::uint64_t resto = 0;   // bytes 8 to 15
    std::size_t tamanho = 0;
    QString texto;
};

constexpr std::size_t kBytesGuardados = 16;
constexpr std::size_t kBitsSlot = 9;

// Eight bytes as one word, the first the lowest.
std::uint64_t Carrega8(const char* bytes) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t palavra;
    std::memcpy(&palavra, bytes, sizeof palavra);
    return palavra;
}

std::uint64_t Carrega4(const char* bytes) {
    std::uint32_t palavra;
    std::memcpy(&palavra, bytes, sizeof palavra);
    return palavra;
}

// Up to sixteen bytes as two words, the first the lowest, unused bytes zero: whole loads that overlap
// rather than a byte at a time, and never a byte outside the text.
void Palavras(const char* bytes, std::size_t n, std::uint64_t& inicio, std::uint64_t& resto) {
    resto = 0;
    if (n >= 8) {
        inicio = Carrega8(bytes);
        if (n > 8) {
            resto = Carrega8(bytes + n - 8) >> (8 * (16 - n));
        }
    } else if (n >= 4) {
        inicio = Carrega4(bytes) | ((Carrega4(bytes + n - 4) >> (8 * (8 - n))) << 32);
    } else {
        inicio = 0;
        for (std::size_t i = 0; i < n; ++i) {
            inicio |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        }
    }
}

// Each thread's texts.
thread_local std::array<TTextoGuardado, std::size_t{1} << kBitsSlot> guardados;

}  // namespace

QString TextoDe(std::string_view utf8) {
    // The commonest text of all, an absent element's: empty but not null, and with no data of its own
    // to count references to.
    static const QString vazio = QString::fromUtf8("", 0);
    const std::size_t n = utf8.size();
    if (n == 0) {
        return vazio;
    }
    if (n > kBytesGuardados) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(n));
    }
    std::uint64_t inicio;
    std::uint64_t resto;
    Palavras(utf8.data(), n, inicio, resto);
    // Every byte and the length pick the slot (a multiplicative mix, its top bits).
    const std::uint64_t mistura = (inicio * 0x9E3779B97F4A7C15ULL) ^ (resto * 0xC2B2AE3D27D4EB4FULL) ^ n;
    TTextoGuardado& slot = guardados[(mistura * 0x9E3779B97F4A7C15ULL) >> (64 - kBitsSlot)];
    if (slot.tamanho == n && slot.inicio == inicio && slot.resto == resto) {
        return slot.texto;
    }
    slot.texto = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(n));
    slot.tamanho = n;
    slot.inicio = inicio;
    slot.resto = resto;
    return slot.texto;
}

void LeCPFOuEstrangeiro(const QString& cpf, const QString& idEstrangeiro, TDestinatario& d) {
    if (Trim(cpf).isEmpty() && !idEstrangeiro.isEmpty()) {
        d.idEstrangeiro = idEstrangeiro;
    } else {
        d.SetCNPJCPF(cpf);
    }
}

void AdicionaObsCont(TNotaFiscalEletronica& nota, const QString& campo, const QString& texto) {
    auto obs = std::make_unique<TObsCont>();
    obs->xCampo = campo;
    obs->xTexto = texto;
    nota.ObsCont.push_back(std::move(obs));
}

void AplicaOpcoesImpressao(TNotaFiscalEletronica& nota, const QString& opcoes) {
    const auto sim = [](const QString& valor) { return valor == QLatin1String("S"); };
    for (const QString& parte : opcoes.split(QLatin1Char(';'))) {
        const QStringList campos = parte.split(QLatin1Char('='));
        const QString& chave = campos.at(0);
        const QString valor = campos.size() > 1 ? campos.at(1) : QString();
        if (!NFeCodigos::ChaveOpcaoImpressao(chave)) {
            continue;
        }
        bool* alvo = nullptr;
        QString* texto = nullptr;
        if (chave == QLatin1String("PDESC")) {
            alvo = &nota.ImpPerDesc;
        } else if (chave == QLatin1String("VDESC")) {
            alvo = &nota.ImpValDesc;
        } else if (chave == QLatin1String("TDESC")) {
            alvo = &nota.ImpTotDesc;
        } else if (chave == QLatin1String("VTRANSP")) {
            texto = &nota.TranspBranco;
        } else if (chave == QLatin1String("SEMIPI")) {
            alvo = &nota.NaoImpIPIItem;
        } else if (chave == QLatin1String("IDHSAIDA")) {
            alvo = &nota.ImpDtHrSaida;
        } else {
            texto = &nota.ImpCRT;
        }
        AdicionaObsCont(nota, chave, valor);
        if (alvo) {
            *alvo = sim(valor);
        } else {
            *texto = valor;
        }
    }
}

void CarregaFuso(const QString& dhEmi, const QString& dhSaiEnt, TNotaFiscalEletronica& nota) {
    int horas = 0;
    if (NFeConversao::Fuso(dhEmi, horas) || NFeConversao::Fuso(dhSaiEnt, horas)) {
        nota.TimeZone = horas;
    }
}

void CarregaFuso(std::string_view dhEmi, std::string_view dhSaiEnt, TNotaFiscalEletronica& nota) {
    int horas = 0;
    if (NFeConversao::Fuso(dhEmi, horas) || NFeConversao::Fuso(dhSaiEnt, horas)) {
        nota.TimeZone = horas;
    }
}

void AdicionaObsDeTerceiro(TNotaFiscalEletronica& nota, const QString& campo, const QString& texto) {
    if (!campo.isEmpty() && campo != kMarcaOpcoes && campo != QLatin1String("REGDPEC") &&
        !campo.startsWith(QLatin1String("PAG")) && !NFeCodigos::ChaveOpcaoImpressao(campo)) {
        AdicionaObsCont(nota, campo, texto);
    }
}
