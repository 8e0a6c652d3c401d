#include "fiscal/nfe/uNFeLeituraComum.h"

#include <array>
#include <cstring>

#include "platform/text/TextUtils.h"

namespace {

// A short text kept with its bytes; a text that falls on a taken slot takes it over.
struct TTextoGuardado {
    unsigned char tamanho = 0;
    char bytes[16];
    QString texto;
};

constexpr std::size_t kSlots = 256;

}  // namespace

QString TextoDe(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > sizeof(TTextoGuardado::bytes)) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    // The length and three of the bytes pick the slot: texts that share them only take turns in it.
    const auto byte = [&utf8](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(utf8[i]));
    };
    const std::size_t n = utf8.size();
    const std::size_t hash = n * 37 + byte(0) * 7 + byte(n / 2) * 3 + byte(n - 1);
    thread_local std::array<TTextoGuardado, kSlots> guardados;
    TTextoGuardado& slot = guardados[hash % kSlots];
    if (slot.tamanho == utf8.size() && std::memcmp(slot.bytes, utf8.data(), utf8.size()) == 0) {
        return slot.texto;
    }
    slot.texto = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    slot.tamanho = static_cast<unsigned char>(utf8.size());
    std::memcpy(slot.bytes, utf8.data(), utf8.size());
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

void AdicionaObsDeTerceiro(TNotaFiscalEletronica& nota, const QString& campo, const QString& texto) {
    if (!campo.isEmpty() && campo != kMarcaOpcoes && campo != QLatin1String("REGDPEC") &&
        !campo.startsWith(QLatin1String("PAG")) && !NFeCodigos::ChaveOpcaoImpressao(campo)) {
        AdicionaObsCont(nota, campo, texto);
    }
}
