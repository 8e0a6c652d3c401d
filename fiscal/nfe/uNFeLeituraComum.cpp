#include "fiscal/nfe/uNFeLeituraComum.h"

#include "platform/text/TextUtils.h"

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
    if (!campo.isEmpty() && campo != kMarcaOpcoes && campo != QLatin1String("REGDPEC") && !campo.startsWith(QLatin1String("PAG")) &&
        !NFeCodigos::ChaveOpcaoImpressao(campo)) {
        AdicionaObsCont(nota, campo, texto);
    }
}
