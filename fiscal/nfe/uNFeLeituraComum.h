#pragma once
// Steps that the NF-e readers of every layout share.

#include <QString>

#include "fiscal/nfe/uNFeCodigos.h"
#include "fiscal/nfe/uNFeConversao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/xml/XMLDoc.h"

// The xCampo of the obsCont entry in which the suite writes its print options.
inline const QString kMarcaOpcoes = QStringLiteral("OBSQOR");

// A recipient without CNPJ: its CPF, or a foreigner's own identification, for which no CPF of
// zeros is made up.
void LeCPFOuEstrangeiro(const QString& cpf, const QString& idEstrangeiro, TDestinatario& d);

void AdicionaObsCont(TNotaFiscalEletronica& nota, const QString& campo, const QString& texto);

// The suite's print options: "KEY=VALUE;" pieces of the options text; each known key sets its
// property and is kept as one ObsCont entry.
void AplicaOpcoesImpressao(TNotaFiscalEletronica& nota, const QString& opcoes);

// The single text of an element taken from a one-pass view; a null element reads as the empty text.
inline QString Texto(pugi::xml_node elemento) {
    const std::string_view texto = XMLSingleText(elemento);
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// An address group; its accessors are the same in every layout.
void CarregaEndereco(const auto& xml, TEndereco& e) {
    e.xLgr = xml.Get_xLgr();
    e.nro = xml.Get_nro();
    e.xCpl = xml.Get_xCpl();
    e.xBairro = xml.Get_xBairro();
    e.cMun = NFeConversao::Inteiro(xml.GetUTF8_cMun());
    e.xMun = xml.Get_xMun();
    e.UF = xml.Get_UF();
    e.CEP = NFeConversao::Inteiro(xml.GetUTF8_CEP());
    e.cPais = NFeConversao::Inteiro(xml.GetUTF8_cPais());
    e.xPais = xml.Get_xPais();
    e.fone = xml.Get_fone();
}

// A new vehicle's group, read whether it is there or not: an absent one gives tpOp toOutros and
// empty values.
void CarregaVeiculo(const auto& xml, TVeiculos& v) {
    v.tpOp = NFeCodigos::CodigoTpOp(NFeConversao::Inteiro(xml.GetUTF8_tpOp()), v.tpOp);
    v.chassi = xml.Get_chassi();
    v.cCor = xml.Get_cCor();
    v.xCor = xml.Get_xCor();
    v.pot = xml.Get_pot();
    v.CM3 = xml.Get_cilin();
    v.pesoL = xml.Get_pesoL();
    v.pesoB = xml.Get_pesoB();
    v.nSerie = xml.Get_nSerie();
    v.tpComb = xml.Get_tpComb();
    v.nMotor = xml.Get_nMotor();
    v.CMKG = xml.Get_CMT();
    v.dist = xml.Get_dist();
    v.anoMod = NFeConversao::Inteiro(xml.GetUTF8_anoMod());
    v.anoFab = NFeConversao::Inteiro(xml.GetUTF8_anoFab());
    v.tpPint = xml.Get_tpPint();
    v.tpVeic = NFeConversao::Inteiro(xml.GetUTF8_tpVeic());
    v.espVeic = NFeConversao::Inteiro(xml.GetUTF8_espVeic());
    v.VIN = xml.Get_VIN();
    v.condVeic = NFeConversao::Inteiro(xml.GetUTF8_condVeic());
    v.cMod = xml.Get_cMod();
    v.cCorDENATRAN = xml.Get_cCorDENATRAN();
    v.lota = NFeConversao::Inteiro(xml.GetUTF8_lota());
    v.tpRest = NFeConversao::Inteiro(xml.GetUTF8_tpRest());
}
