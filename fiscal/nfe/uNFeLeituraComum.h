#pragma once
// Steps that the NF-e readers of every layout share.

#include <QString>
#include <memory>

#include "fiscal/nfe/uNFeCodigos.h"
#include "fiscal/nfe/uNFeConversao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/xml/XMLDoc.h"
#include "platform/xml/XMLReadTree.h"

// The xCampo of the obsCont entry in which the suite writes its print options.
inline const QString kMarcaOpcoes = QStringLiteral("OBSQOR");

// A recipient without CNPJ: its CPF, or a foreigner's own identification, for which no CPF of
// zeros is made up.
void LeCPFOuEstrangeiro(const QString& cpf, const QString& idEstrangeiro, TDestinatario& d);

void AdicionaObsCont(TNotaFiscalEletronica& nota, const QString& campo, const QString& texto);

// The suite's print options: "KEY=VALUE;" pieces of the options text; each known key sets its
// property and is kept as one ObsCont entry.
void AplicaOpcoesImpressao(TNotaFiscalEletronica& nota, const QString& opcoes);

// The invoice's zone from dhEmi, or from dhSaiEnt when dhEmi carries none; without either the
// zone stays as it was.
void CarregaFuso(const QString& dhEmi, const QString& dhSaiEnt, TNotaFiscalEletronica& nota);
// The same from the texts in UTF-8.
void CarregaFuso(std::string_view dhEmi, std::string_view dhSaiEnt, TNotaFiscalEletronica& nota);

// Another party's obsCont entry, kept as it came; the suite's own entries (its options, payment notes
// and DPEC number) are read by their own rules.
void AdicionaObsDeTerceiro(TNotaFiscalEletronica& nota, const QString& campo, const QString& texto);

// A text in UTF-8 as the model keeps it, not empty. Short texts repeat from item to item and from
// invoice to invoice (codes, units, CFOP, CST): each is converted once per thread and shared after.
QString TextoGuardado(std::string_view utf8);
// The same for any text. The commonest of all, an absent element's, is empty but not null, with no
// data of its own to count references to, and made in place.
inline QString TextoDe(std::string_view utf8) {
    return utf8.empty() ? QStringLiteral("") : TextoGuardado(utf8);
}

// The single text of an element taken from a one-pass view; a null element reads as the empty text.
inline QString Texto(pugi::xml_node elemento) {
    return TextoDe(XMLSingleText(elemento));
}
inline QString Texto(const TXMLReadElement* elemento) {
    return TextoDe(XMLSingleText(elemento));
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

// ---- groups that the bindings of layouts 3.10 and 4.00 (and, where named, 2.00) share ----

// ide/serie of every layout: its integer, or 0 with the text kept when it holds none.
inline void LeSerie(std::string_view texto, TIde& i) {
    i.serieIlegivel.clear();
    if (!NFeConversao::TentaInteiro(texto, i.serie)) {
        i.serie = 0;
        if (!TextoDe(texto).trimmed().isEmpty()) {
            i.serieIlegivel = TextoDe(texto);
        }
    }
}

// ide's destination, final-consumer and presence indicators (3.10 and 4.00).
void CarregaIndicadores(const auto& ide, TIde& i) {
    i.idDest = NFeConversao::Inteiro(ide.GetUTF8_idDest());
    i.indFinal = ide.Get_indFinal();
    i.indPres = ide.Get_indPres();
}

void CarregaAutXML(const auto& lista, TNotaFiscalEletronica& nota) {
    for (const auto xml : lista) {
        auto aut = std::make_unique<TautXML>();
        const QString cnpj = xml.Get_CNPJ();
        aut->SetCNPJCPF(cnpj.isEmpty() ? xml.Get_CPF() : cnpj);
        nota.AutXML.push_back(std::move(aut));
    }
}

// One payment: detPag of 4.00 or pag of 3.10, with its card.
void CarregaPagamento(const auto& xml, TTPag& p) {
    p.tPag = NFeConversao::Inteiro(xml.GetUTF8_tPag());
    p.vPag = NFeConversao::Real(xml.GetUTF8_vPag());
    if constexpr (requires { xml.Get_xPag(); }) {
        p.xPag = xml.Get_xPag();
        p.dPag = NFeConversao::Data(xml.Get_dPag());
        p.CNPJPag = xml.Get_CNPJPag();
        p.UFPag = xml.Get_UFPag();
    }
    const auto card = xml.Get_card();
    Tcard& c = *p.card;
    c.tpIntegra = NFeConversao::Inteiro(card.GetUTF8_tpIntegra());
    c.CNPJ = card.Get_CNPJ();
    c.tBand = NFeConversao::Inteiro(card.GetUTF8_tBand());
    c.cAut = card.Get_cAut();
    if constexpr (requires { card.Get_CNPJReceb(); }) {
        c.CNPJReceb = card.Get_CNPJReceb();
        c.idTermPag = card.Get_idTermPag();
    }
}

void CarregaPagamentos(const auto& lista, TNotaFiscalEletronica& nota) {
    for (const auto xml : lista) {
        auto pag = std::make_unique<TTPag>();
        CarregaPagamento(xml, *pag);
        nota.Pag.push_back(std::move(pag));
    }
}

// The import declaration's transport and intermediary (3.10 and 4.00); the buyer's CPF of 4.00 has
// the CNPJ's place.
void CarregaTransporteDI(const auto& di, TDI& d) {
    d.tpViaTransp = di.Get_tpViaTransp();
    d.vAFRMM = NFeConversao::Real(di.GetUTF8_vAFRMM());
    d.tpIntermedio = di.Get_tpIntermedio();
    d.CNPJ = di.Get_CNPJ();
    if constexpr (requires { di.Get_CPF(); }) {
        if (d.CNPJ.isEmpty()) {
            d.CNPJ = di.Get_CPF();
        }
    }
    d.UFTerceiro = di.Get_UFTerceiro();
}

// The interstate ICMS owed to the destination state (3.10 and 4.00).
void CarregaICMSUFDest(const auto& xml, TICMSUFDest& d) {
    d.vBCUFDest = NFeConversao::Real(xml.GetUTF8_vBCUFDest());
    if constexpr (requires { xml.GetUTF8_vBCFCPUFDest(); }) {
        d.vBCFCPUFDest = NFeConversao::Real(xml.GetUTF8_vBCFCPUFDest());
    }
    d.pFCPUFDest = NFeConversao::Real(xml.GetUTF8_pFCPUFDest());
    d.pICMSUFDest = NFeConversao::Real(xml.GetUTF8_pICMSUFDest());
    d.pICMSInter = NFeConversao::Real(xml.GetUTF8_pICMSInter());
    d.pICMSInterPart = NFeConversao::Real(xml.GetUTF8_pICMSInterPart());
    d.vFCPUFDest = NFeConversao::Real(xml.GetUTF8_vFCPUFDest());
    d.vICMSUFDest = NFeConversao::Real(xml.GetUTF8_vICMSUFDest());
    d.vICMSUFRemet = NFeConversao::Real(xml.GetUTF8_vICMSUFRemet());
}

// IPI's framing data, whichever of them the layout has.
void CarregaEnquadramentoIPI(const auto& ipi, TIPI& m) {
    if constexpr (requires { ipi.Get_clEnq(); }) {
        m.clEnq = ipi.Get_clEnq();
    }
    m.CNPJProd = ipi.Get_CNPJProd();
    m.cSelo = ipi.Get_cSelo();
    m.qSelo = NFeConversao::Real(ipi.GetUTF8_qSelo());
    m.cEnq = ipi.Get_cEnq();
}

void CarregaII(const auto& ii, TII& m) {
    m.vBC = NFeConversao::Real(ii.GetUTF8_vBC());
    m.vDespAdu = NFeConversao::Real(ii.GetUTF8_vDespAdu());
    m.vII = NFeConversao::Real(ii.GetUTF8_vII());
    m.vIOF = NFeConversao::Real(ii.GetUTF8_vIOF());
}

// The interstate ICMS totals of the destination state (3.10 and 4.00).
void CarregaTotaisUFDest(const auto& icmsTot, TTotalICMS& t) {
    t.vFCPUFDest = NFeConversao::Real(icmsTot.GetUTF8_vFCPUFDest());
    t.vICMSUFDest = NFeConversao::Real(icmsTot.GetUTF8_vICMSUFDest());
    t.vICMSUFRemet = NFeConversao::Real(icmsTot.GetUTF8_vICMSUFRemet());
}

// The export data: its elements changed names after 2.00.
void CarregaExporta(const auto& xml, TExporta& e) {
    if constexpr (requires { xml.Get_UFSaidaPais(); }) {
        e.UFEmbarq = xml.Get_UFSaidaPais();
        e.xLocEmbarq = xml.Get_xLocExporta();
    } else {
        e.UFEmbarq = xml.Get_UFEmbarq();
        e.xLocEmbarq = xml.Get_xLocEmbarq();
    }
}

void CarregaCompra(const auto& xml, TCompra& c) {
    c.xNEmp = xml.Get_xNEmp();
    c.xPed = xml.Get_xPed();
    c.xCont = xml.Get_xCont();
}
