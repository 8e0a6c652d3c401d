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

// A code's text as the model keeps it or as the document holds it, in UTF-8: codes are ASCII, which
// both forms compare alike, so a reader need not make a QString of a code to look it up.
inline bool MesmoCodigo(const QString& c, const char* codigo) {
    return c == QLatin1String(codigo);
}
inline bool MesmoCodigo(std::string_view c, const char* codigo) {
    return c == codigo;
}
// The code's one ASCII character; NUL for a text of any other length or beyond ASCII.
inline char CaractereDoCodigo(const QString& c) {
    return c.size() == 1 && c.at(0).unicode() < 128 ? c.at(0).toLatin1() : '\0';
}
inline char CaractereDoCodigo(std::string_view c) {
    return c.size() == 1 && static_cast<unsigned char>(c.front()) < 128 ? c.front() : '\0';
}

// The value of a code in a small table of the layout; any other code gives `outro`.
template <class TTexto, class T, std::size_t N>
T PorCodigo(const TTexto& c, const std::pair<const char*, T> (&tabela)[N], T outro) {
    for (const auto& [codigo, valor] : tabela) {
        if (MesmoCodigo(c, codigo)) {
            return valor;
        }
    }
    return outro;
}

// A one-digit code of `codigos` stands for the enumeration value of its position.
template <class TTexto, class T>
T PorPosicao(const TTexto& c, std::string_view codigos, T outro) {
    if (const char caractere = CaractereDoCodigo(c); caractere != '\0') {
        const std::size_t posicao = codigos.find(caractere);
        if (posicao != std::string_view::npos) {
            return static_cast<T>(posicao);
        }
    }
    return outro;
}

template <class TTexto>
TTipoNota CodigoTpNF(const TTexto& c) {
    return MesmoCodigo(c, "1") ? tnSaida : tnEntrada;
}

template <class TTexto>
TTipoImpressao CodigoTpImp(const TTexto& c) {
    return MesmoCodigo(c, "1") ? tiRetrato : tiPaisagem;
}

template <class TTexto>
TTipoAmbiente CodigoTpAmb(const TTexto& c) {
    return MesmoCodigo(c, "1") ? taProducao : taHomologacao;
}

template <class TTexto>
TFormaPagamento CodigoIndPag(const TTexto& c) {
    return PorPosicao(c, "01", fpOutros);
}

// Any other text leaves the value as it was.
template <class TTexto>
TFormaEmissao CodigoTpEmis(const TTexto& c, TFormaEmissao atual) {
    static constexpr std::pair<const char*, TFormaEmissao> tabela[] = {
        {"1", feNormal}, {"2", feContingenciaOFF},  {"3", feContingenciaSCAN},
        {"4", feDPEC},   {"5", feContingenciaFSDA}, {"6", feSVCAN},
        {"7", feSVCRS},  {"9", feContingenciaNFCE}};
    return PorCodigo(c, tabela, atual);
}

template <class TTexto>
TFinalidade CodigoFinNFe(const TTexto& c) {
    static constexpr std::pair<const char*, TFinalidade> tabela[] = {
        {"1", fnNormal}, {"2", fnComplementar}, {"4", fnDevolucaoRetorno}};
    return PorCodigo(c, tabela, fnAjuste);
}

template <class TTexto>
TProcessoEmissao CodigoProcEmi(const TTexto& c) {
    return PorPosicao(c, "012", peAvulsaAplicativoFisco);
}

template <class TTexto>
TModDetBaseCalculoICMS CodigoModBC(const TTexto& c) {
    return PorPosicao(c, "012", miValorOperacao);
}

// Table A: "0".."5" by position, anything else the operation value.
template <class TTexto>
TModDetBaseCalculoICMSST CodigoModBCSTA(const TTexto& c) {
    return PorPosicao(c, "012345", msValorOperacao);
}

// Table B: "0".."4" by position and "6" the operation value, anything else the list price.
template <class TTexto>
TModDetBaseCalculoICMSST CodigoModBCSTB(const TTexto& c) {
    if (MesmoCodigo(c, "6")) {
        return msValorOperacao;
    }
    const TModDetBaseCalculoICMSST a = CodigoModBCSTA(c);
    return a <= msMargemValorAgregado ? a : msPauta;
}

template <class TTexto>
TModalidadeFrete CodigoModFrete(const TTexto& c) {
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
