#include "fiscal/nfe/uNFeLeituraComum.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/text/TextUtils.h"

namespace {

// A short text kept with its bytes, packed into four words (unused bytes zero) so that it is compared
// and mixed in a few instructions. A product's name
// or a street most often fits, and repeats as the codes do.
struct TTextoGuardado {
    std::array<std::uint64_t, 4> palavras{};  // bytes 0 to 7, 8 to 15, ...
    std::size_t tamanho = 0;
    QString texto;
};

constexpr std::size_t kBytesGuardados = 32;
constexpr std::size_t kBitsSlot = 10;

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

// Up to eight bytes as one word, the first the lowest, unused bytes zero: whole loads that overlap
// rather than a byte at a time, and never a byte outside the text.
std::uint64_t Palavra(const char* bytes, std::size_t n) {
    if (n >= 8) {
        return Carrega8(bytes);
    }
    if (n >= 4) {
        return Carrega4(bytes) | ((Carrega4(bytes + n - 4) >> (8 * (8 - n))) << 32);
    }
    std::uint64_t palavra = 0;
    for (std::size_t i = 0; i < n; ++i) {
        palavra |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return palavra;
}

// Up to thirty-two bytes as four words, the first the lowest, unused bytes zero; the last bytes of a
// text longer than eight are one load that ends with the text.
std::array<std::uint64_t, 4> Palavras(const char* bytes, std::size_t n) {
    std::array<std::uint64_t, 4> palavras{};
    if (n <= 8) {
        palavras[0] = Palavra(bytes, n);
        return palavras;
    }
    const std::size_t cheias = (n - 1) / 8;  // words before the last, all eight bytes
    for (std::size_t i = 0; i < cheias; ++i) {
        palavras[i] = Carrega8(bytes + 8 * i);
    }
    palavras[cheias] = Carrega8(bytes + n - 8) >> (8 * (8 * (cheias + 1) - n));
    return palavras;
}

using TGuardados = std::array<TTextoGuardado, std::size_t{1} << kBitsSlot>;

// Each thread's texts, made at its first read. The library comes with the program, so a thread's
// pointer sits at a fixed place beside the thread's own and is read without a call; only the first
// read of a thread registers the texts' release at its end.
[[gnu::tls_model("initial-exec")]] thread_local TGuardados* guardados = nullptr;

struct TDonoDosGuardados {
    ~TDonoDosGuardados() {
        delete std::exchange(guardados, nullptr);
    }
};

[[gnu::noinline]] TGuardados& CriaGuardados() {
    thread_local TDonoDosGuardados dono;
    guardados = new TGuardados();
    return *guardados;
}

TGuardados& Guardados() {
    return guardados != nullptr ? *guardados : CriaGuardados();
}

// A text that found neither its slot nor the slot's pair: the older one moves to the pair, so that two
// texts that fall on one slot are both kept.
[[gnu::noinline]] QString Guarda(TTextoGuardado& slot, TTextoGuardado& par, std::string_view utf8,
                                 const std::array<std::uint64_t, 4>& palavras) {
    par = std::move(slot);
    slot.texto = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    slot.tamanho = utf8.size();
    slot.palavras = palavras;
    return slot.texto;
}

}  // namespace

QString TextoGuardado(std::string_view utf8) {
    const std::size_t n = utf8.size();
    if (n > kBytesGuardados) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(n));
    }
    const std::array<std::uint64_t, 4> palavras = Palavras(utf8.data(), n);
    // Every byte and the length pick the slot (a multiplicative mix, its top bits).
    const std::uint64_t mistura =
        (palavras[0] * 0x9E3779B97F4A7C15ULL) ^ (palavras[1] * 0xC2B2AE3D27D4EB4FULL) ^
        (palavras[2] * 0x165667B19E3779F9ULL) ^ (palavras[3] * 0x27D4EB2F165667C5ULL) ^ n;
    const std::size_t indice = (mistura * 0x9E3779B97F4A7C15ULL) >> (64 - kBitsSlot);
    TGuardados& tabela = Guardados();
    TTextoGuardado& slot = tabela[indice];
    if (slot.tamanho == n && slot.palavras == palavras) {
        return slot.texto;
    }
    TTextoGuardado& par = tabela[indice ^ 1];
    if (par.tamanho == n && par.palavras == palavras) {
        return par.texto;
    }
    return Guarda(slot, par, utf8, palavras);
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
    if (opcoes.isEmpty()) {
        return;  // most invoices carry none: no key, so nothing to split
    }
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
