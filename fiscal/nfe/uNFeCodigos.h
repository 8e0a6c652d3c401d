#pragma once
// Code tables shared by the NF-e readers of every layout: element codes to the model's enumerations.

#include <QString>
#include <string_view>
#include <utility>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace NFeCodigos {

// The keys of the suite's print options, which travel packed in its "OBSQOR" obsCont entry.
inline bool ChaveOpcaoImpressao(const QString& chave) {
    static const char* const chaves[] = {"PDESC", "VDESC", "TDESC", "VTRANSP", "SEMIPI", "IDHSAIDA", "IMPCRT"};
    for (const char* c : chaves) {
        if (chave == QLatin1String(c)) {
            return true;
        }
    }
    return false;
}

// The value of a code in a small table of the layout; any other code gives `outro`.
template <class T, std::size_t N>
T PorCodigo(const QString& c, const std::pair<const char*, T> (&tabela)[N], T outro) {
    for (const auto& [codigo, valor] : tabela) {
        if (c == QLatin1String(codigo)) {
            return valor;
        }
    }
    return outro;
}

// A one-digit code of `codigos` stands for the enumeration value of its position.
template <class T>
T PorPosicao(const QString& c, std::string_view codigos, T outro) {
    if (c.size() == 1 && c.at(0).unicode() < 128) {
        const std::size_t posicao = codigos.find(c.at(0).toLatin1());
        if (posicao != std::string_view::npos) {
            return static_cast<T>(posicao);
        }
    }
    return outro;
}

inline TTipoNota CodigoTpNF(const QString& c) {
    return c == QLatin1String("1") ? tnSaida : tnEntrada;
}

inline TTipoImpressao CodigoTpImp(const QString& c) {
    return c == QLatin1String("1") ? tiRetrato : tiPaisagem;
}

inline TTipoAmbiente CodigoTpAmb(const QString& c) {
    return c == QLatin1String("1") ? taProducao : taHomologacao;
}

inline TFormaPagamento CodigoIndPag(const QString& c) {
    return PorPosicao(c, "01", fpOutros);
}

// Any other text leaves the value as it was.
inline TFormaEmissao CodigoTpEmis(const QString& c, TFormaEmissao atual) {
    static const std::pair<const char*, TFormaEmissao> tabela[] = {
        {"1", feNormal}, {"2", feContingenciaOFF},  {"3", feContingenciaSCAN},
        {"4", feDPEC},   {"5", feContingenciaFSDA}, {"6", feSVCAN},
        {"7", feSVCRS},  {"9", feContingenciaNFCE}};
    return PorCodigo(c, tabela, atual);
}

inline TFinalidade CodigoFinNFe(const QString& c) {
    static const std::pair<const char*, TFinalidade> tabela[] = {
        {"1", fnNormal}, {"2", fnComplementar}, {"4", fnDevolucaoRetorno}};
    return PorCodigo(c, tabela, fnAjuste);
}

inline TProcessoEmissao CodigoProcEmi(const QString& c) {
    return PorPosicao(c, "012", peAvulsaAplicativoFisco);
}

inline TModDetBaseCalculoICMS CodigoModBC(const QString& c) {
    return PorPosicao(c, "012", miValorOperacao);
}

// Table A: "0".."5" by position, anything else the operation value.
inline TModDetBaseCalculoICMSST CodigoModBCSTA(const QString& c) {
    return PorPosicao(c, "012345", msValorOperacao);
}

// Table B: "0".."4" by position and "6" the operation value, anything else the list price.
inline TModDetBaseCalculoICMSST CodigoModBCSTB(const QString& c) {
    if (c == QLatin1String("6")) {
        return msValorOperacao;
    }
    const TModDetBaseCalculoICMSST a = CodigoModBCSTA(c);
    return a <= msMargemValorAgregado ? a : msPauta;
}

inline TModalidadeFrete CodigoModFrete(const QString& c) {
    return PorPosicao(c, "01234", pcSemFrete);
}

inline TTipoOperacaoVeic CodigoTpOp(int codigo, TTipoOperacaoVeic atual) {
    switch (codigo) {
        case 0:
            return toOutros;
        case 1:
            return toVendaConcessionaria;
        case 2:
            return toFaturamentoDireto;
        case 3:
            return toVendaDireta;
        default:
            return atual;
    }
}

}  // namespace NFeCodigos
