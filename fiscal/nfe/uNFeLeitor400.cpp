#include "fiscal/nfe/uNFeLeitor400.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/QORUtilsTexto.h"
#include "fiscal/bindings/nfe400/procNFe_v400.h"
#include "fiscal/nfe/uNFeCarga.h"
#include "fiscal/nfe/uNFeCodigos.h"
#include "fiscal/nfe/uNFeConversao.h"
#include "fiscal/nfe/uNFeLeituraComum.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/text/TextUtils.h"

using namespace NFeCodigos;
using namespace NFeConversao;
using namespace procNFe_v400;

namespace {

bool Vazio(const QString& texto) {
    return Trim(texto).isEmpty();
}

// An optional group, only when the element holds it: the document does not create on read, so an
// absent group is the empty handle, found in the same look-up that finds a present one.
template <class TPai, class TGrupo>
std::optional<TGrupo> Se(const TPai& pai, TGrupo (TPai::*getter)() const) {
    TGrupo grupo = (pai.*getter)();
    if (grupo.IsNull()) {
        return std::nullopt;
    }
    return grupo;
}
#define GRUPO(pai, tag) Se(pai, &std::remove_cvref_t<decltype(pai)>::Get_##tag)

// The hot groups of every item, each taken in one pass over its children.
XML_VIEW(VisaoProd, NFE400_Prod)
XML_VIEW(VisaoICMS, NFE400_ICMS)
XML_VIEW(VisaoImposto, NFE400_Imposto)
XML_VIEW(VisaoDet, NFE400_Det)

// The groups of an item's taxes, each taken in one pass too.
XML_VIEW(VisaoICMS00, NFE400_ICMS00)
XML_VIEW(VisaoICMS02, NFE400_ICMS02)
XML_VIEW(VisaoICMS10, NFE400_ICMS10)
XML_VIEW(VisaoICMS15, NFE400_ICMS15)
XML_VIEW(VisaoICMS20, NFE400_ICMS20)
XML_VIEW(VisaoICMS30, NFE400_ICMS30)
XML_VIEW(VisaoICMS40, NFE400_ICMS40)
XML_VIEW(VisaoICMS51, NFE400_ICMS51)
XML_VIEW(VisaoICMS53, NFE400_ICMS53)
XML_VIEW(VisaoICMS60, NFE400_ICMS60)
XML_VIEW(VisaoICMS61, NFE400_ICMS61)
XML_VIEW(VisaoICMS70, NFE400_ICMS70)
XML_VIEW(VisaoICMS90, NFE400_ICMS90)
XML_VIEW(VisaoICMSPart, NFE400_ICMSPart)
XML_VIEW(VisaoICMSST, NFE400_ICMSST)
XML_VIEW(VisaoICMSSN101, NFE400_ICMSSN101)
XML_VIEW(VisaoICMSSN102, NFE400_ICMSSN102)
XML_VIEW(VisaoICMSSN201, NFE400_ICMSSN201)
XML_VIEW(VisaoICMSSN202, NFE400_ICMSSN202)
XML_VIEW(VisaoICMSSN500, NFE400_ICMSSN500)
XML_VIEW(VisaoICMSSN900, NFE400_ICMSSN900)
XML_VIEW(VisaoIPI, NFE400_TIpi)
XML_VIEW(VisaoIPITrib, NFE400_IPITrib)
XML_VIEW(VisaoIPINT, NFE400_IPINT)
XML_VIEW(VisaoII, NFE400_II)
XML_VIEW(VisaoISSQN, NFE400_ISSQN)
XML_VIEW(VisaoPIS, NFE400_PIS)
XML_VIEW(VisaoPISAliq, NFE400_PISAliq)
XML_VIEW(VisaoPISQtde, NFE400_PISQtde)
XML_VIEW(VisaoPISNT, NFE400_PISNT)
XML_VIEW(VisaoPISOutr, NFE400_PISOutr)
XML_VIEW(VisaoPISST, NFE400_PISST)
XML_VIEW(VisaoCOFINS, NFE400_COFINS)
XML_VIEW(VisaoCOFINSAliq, NFE400_COFINSAliq)
XML_VIEW(VisaoCOFINSQtde, NFE400_COFINSQtde)
XML_VIEW(VisaoCOFINSNT, NFE400_COFINSNT)
XML_VIEW(VisaoCOFINSOutr, NFE400_COFINSOutr)
XML_VIEW(VisaoCOFINSST, NFE400_COFINSST)
XML_VIEW(VisaoImpostoDevol, NFE400_ImpostoDevol)
XML_VIEW(VisaoIPIDevol, NFE400_IPI)
XML_VIEW(VisaoDI, NFE400_DI)
XML_VIEW(VisaoAdi, NFE400_Adi)
XML_VIEW(VisaoGCred, NFE400_GCred)
XML_VIEW(VisaoComb, NFE400_Comb)

// A group of a one-pass view, taken in its own view only when present.
template <class TVisao>
std::optional<TVisao> Visao(pugi::xml_node elemento) {
    if (!elemento) {
        return std::nullopt;
    }
    return TVisao(elemento);
}
#define VISAO(visao, tag) Visao<Visao##tag>((visao).tag)

// A text child found by a view, read as a number; an absent one reads as the empty text.
using NFeConversao::Inteiro;
using NFeConversao::Real;
double Real(pugi::xml_node elemento) {
    return Real(XMLSingleText(elemento));
}
int Inteiro(pugi::xml_node elemento, int Padrao = 0) {
    return Inteiro(XMLSingleText(elemento), Padrao);
}

// ---- identification and parties ----

template <class TRef>
void CarregaRefNF(const TRef& xml, TRefNF& ref) {
    ref.cUF = Inteiro(xml.GetUTF8_cUF());
    ref.AAMM = xml.Get_AAMM();
    ref.CNPJ = xml.Get_CNPJ();
    ref.modelo = xml.Get_mod();
    ref.serie = Inteiro(xml.GetUTF8_serie());
    ref.nNF = Inteiro(xml.GetUTF8_nNF());
}

void CarregaNFref(const IXMLNFref& xml, TNFref& ref) {
    ref.refNFe = xml.Get_refNFe();
    ref.refCTe = xml.Get_refCTe();
    CarregaRefNF(xml.Get_refNF(), *ref.RefNF);
    const IXMLRefNFP refNFP = xml.Get_refNFP();
    TRefNFP& nfp = *ref.RefNFP;
    nfp.cUF = Inteiro(refNFP.GetUTF8_cUF());
    nfp.AAMM = refNFP.Get_AAMM();
    const QString cnpj = refNFP.Get_CNPJ();
    nfp.CNPJCPF = cnpj.isEmpty() ? refNFP.Get_CPF() : cnpj;
    const QString ie = refNFP.Get_IE();
    if (!ie.isEmpty()) {
        nfp.IE = ie;
    }
    nfp.modelo = refNFP.Get_mod();
    nfp.serie = Inteiro(refNFP.GetUTF8_serie());
    nfp.nNF = Inteiro(refNFP.GetUTF8_nNF());
    const IXMLRefECF refECF = xml.Get_refECF();
    ref.RefECF->modelo = refECF.Get_mod();
    ref.RefECF->nECF = refECF.Get_nECF();
    ref.RefECF->nCOO = refECF.Get_nCOO();
    const QString sig = xml.Get_refNFeSig();
    if (!sig.isEmpty()) {
        ref.RefNFeSig = sig;
    }
}

void CarregaIde(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const IXMLIde ide = infNFe.Get_ide();
    TIde& i = *nota.Identificacao;
    i.cUF = Inteiro(ide.GetUTF8_cUF());
    i.cNF = Real(ide.GetUTF8_cNF());
    i.natOp = ide.Get_natOp();
    i.modNF = ide.Get_mod();
    i.serie = Inteiro(ide.GetUTF8_serie());
    i.nNF = Real(ide.GetUTF8_nNF());
    i.dhEmi = DataHora(ide.Get_dhEmi());
    i.dhSaiEnt = DataHora(ide.Get_dhSaiEnt());
    i.tpNF = CodigoTpNF(ide.Get_tpNF());
    i.cMunFG = Inteiro(ide.GetUTF8_cMunFG());
    i.tpImp = CodigoTpImp(ide.Get_tpImp());
    i.tpEmis = CodigoTpEmis(ide.Get_tpEmis(), i.tpEmis);
    i.cDV = Inteiro(ide.GetUTF8_cDV());
    i.tpAmb = CodigoTpAmb(ide.Get_tpAmb());
    i.finNFe = CodigoFinNFe(ide.Get_finNFe());
    i.procEmi = CodigoProcEmi(ide.Get_procEmi());
    i.verProc = ide.Get_verProc();
    i.dhCont = DataHora(ide.Get_dhCont());
    i.xJust = ide.Get_xJust();
    const QString indPres = ide.Get_indPres();
    if (!indPres.isEmpty() && QStringLiteral("2349").contains(indPres.at(0))) {
        const int indIntermed = Inteiro(ide.GetUTF8_indIntermed(), -1);
        if (indIntermed != -1) {
            i.indIntermed = indIntermed;
        }
    }
    for (const IXMLNFref xml : ide.Get_NFref()) {
        auto ref = std::make_unique<TNFref>();
        CarregaNFref(xml, *ref);
        i.NFref.push_back(std::move(ref));
    }
}

void CarregaEmitente(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const IXMLEmit emitente = infNFe.Get_emit();
    TEmitente& e = *nota.Emitente;
    e.CNPJ = emitente.Get_CNPJ();
    e.CPF = emitente.Get_CPF();
    e.xNome = emitente.Get_xNome();
    e.xFant = emitente.Get_xFant();
    CarregaEndereco(emitente.Get_enderEmit(), *e.enderEmit);
    e.IE = emitente.Get_IE();
    e.IEST = emitente.Get_IEST();
    e.IM = emitente.Get_IM();
    e.CNAE = emitente.Get_CNAE();
    e.CRT = emitente.Get_CRT();
}

void CarregaDestinatario(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const IXMLDest dest = infNFe.Get_dest();
    TDestinatario& d = *nota.Destinatario;
    const QString cnpj = dest.Get_CNPJ();
    if (!cnpj.isEmpty()) {
        d.TipoPessoa = tpPessoaJuridica;
        d.SetCNPJCPF(cnpj);
    } else {
        d.TipoPessoa = tpPessoaFisica;
        LeCPFOuEstrangeiro(dest.Get_CPF(), dest.Get_idEstrangeiro(), d);
    }
    d.xNome = dest.Get_xNome();
    const QString& modelo = nota.Identificacao->modNF;
    const bool consumidor = modelo == QLatin1String("65") || modelo == QLatin1String("59");
    const bool leEndereco =
        modelo == QLatin1String("55") ||
        (consumidor &&
         !TrocaCaracteresEspeciais(dest.Get_enderDest().Get_xLgr(), QString(), false).isEmpty());
    if (!leEndereco) {
        return;
    }
    CarregaEndereco(dest.Get_enderDest(), *d.enderDest);
    d.IE = dest.Get_IE();
    d.ISUF = dest.Get_ISUF();
    d.Email = dest.Get_email();
}

void CarregaLocal(const IXMLTLocal& xml, TLocal& local) {
    local.CpfCnpj = xml.Get_CNPJ() + xml.Get_CPF();
    local.Nome = xml.Get_xNome();
    local.Logradouro = xml.Get_xLgr();
    local.Numero = xml.Get_nro();
    local.Complemento = xml.Get_xCpl();
    local.Bairro = xml.Get_xBairro();
    local.CodMunicipio = xml.Get_cMun();
    local.NomeMunicipio = xml.Get_xMun();
    local.UF = xml.Get_UF();
    local.CEP = xml.Get_CEP();
    local.CodPais = xml.Get_cPais();
    local.NomePais = xml.Get_xPais();
    local.Telefone = xml.Get_fone();
    local.Email = xml.Get_email();
    local.IE = xml.Get_IE();
}

void CarregaLocais(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    if (const auto retirada = GRUPO(infNFe, retirada)) {
        CarregaLocal(*retirada, *nota.LocalRetirada);
    }
    if (const auto entrega = GRUPO(infNFe, entrega)) {
        CarregaLocal(*entrega, *nota.LocalEntrega);
    }
}

// ---- items: product data ----

void CarregaProd(const VisaoProd& prod, TProduto& p) {
    p.cProd = Texto(prod.cProd);
    p.cEAN = Texto(prod.cEAN);
    p.xProd = Texto(prod.xProd);
    p.NCM = Texto(prod.NCM);
    p.CEST = Texto(prod.CEST);
    p.EXTIPI = Texto(prod.EXTIPI);
    p.CFOP = Texto(prod.CFOP);
    p.uCom = Texto(prod.uCom);
    p.qCom = Real(prod.qCom);
    p.vUnCom = Real(prod.vUnCom);
    p.vProd = Real(prod.vProd);
    p.cEANTrib = Texto(prod.cEANTrib);
    p.uTrib = Texto(prod.uTrib);
    p.qTrib = Real(prod.qTrib);
    p.vUnTrib = Real(prod.vUnTrib);
    p.vFrete = Real(prod.vFrete);
    p.vSeg = Real(prod.vSeg);
    p.vDesc = Real(prod.vDesc);
    p.vOutro = Real(prod.vOutro);
    p.indTot = Inteiro(prod.indTot, 1);
    p.xPed = Texto(prod.xPed);
    p.nItemPed = Texto(prod.nItemPed);
}

// Only the first DI and its first addition fit the model.
void CarregaDI(const VisaoProd& prod, TProduto& p) {
    const auto di = VISAO(prod, DI);
    if (!di) {
        return;
    }
    TDI& d = *p.DI;
    d.nDI = Texto(di->nDI);
    d.dDI = Data(Texto(di->dDI));
    d.xLocDesemb = Texto(di->xLocDesemb);
    d.UFDesemb = Texto(di->UFDesemb);
    d.dDesemb = Data(Texto(di->dDesemb));
    d.cExportador = Texto(di->cExportador);
    const auto adi = Visao<VisaoAdi>(di->adi);
    if (!adi) {
        return;
    }
    d.nAdicao = Inteiro(adi->nAdicao);
    d.nSeqAdic = Inteiro(adi->nSeqAdic);
    d.cFabricante = Texto(adi->cFabricante);
    d.vDescDI = Real(adi->vDescDI);
}

void CarregaCredPresumido(const VisaoProd& prod, TProduto& p) {
    if (const auto cred = Visao<VisaoGCred>(prod.gCred)) {
        p.CCredPresumido = Texto(cred->cCredPresumido);
        p.PCredPresumido = Real(cred->pCredPresumido);
        p.VCredPresumido = Real(cred->vCredPresumido);
    }
}

// ---- items: taxes ----

// The relieved ICMS is kept only when positive, with its reason.
template <class TGrupo>
void RegraDesoneracao(const TGrupo& xml, TIcms& icms) {
    const double deson = Real(xml.vICMSDeson);
    if (deson > 0) {
        icms.vICMSDeson = deson;
        icms.motDesICMS = Texto(xml.motDesICMS);
    }
}

template <class TGrupo>
void LeCSTOrig(const TGrupo& xml, TIcms& icms) {
    icms.CST = Texto(xml.CST);
    icms.orig = Texto(xml.orig);
}

template <class TGrupo>
void LeST(const TGrupo& xml, TIcms& icms) {
    icms.pMVAST = Real(xml.pMVAST);
    icms.pRedBCST = Real(xml.pRedBCST);
    icms.vBCST = Real(xml.vBCST);
    icms.pICMSST = Real(xml.pICMSST);
    icms.vICMSST = Real(xml.vICMSST);
    icms.vBCFCPST = Real(xml.vBCFCPST);
    icms.pFCPST = Real(xml.pFCPST);
    icms.vFCPST = Real(xml.vFCPST);
}

template <class TGrupo>
void LeFCPST(const TGrupo& xml, TIcms& icms) {
    icms.vBCFCPST = Real(xml.vBCFCPST);
    icms.pFCPST = Real(xml.pFCPST);
    icms.vFCPST = Real(xml.vFCPST);
}

// ICMS70 and ICMS90 share their reading but for the relief.
template <class TGrupo>
void LeICMS70ou90(const TGrupo& xml, TIcms& icms) {
    LeCSTOrig(xml, icms);
    icms.modBC = CodigoModBC(Texto(xml.modBC));
    icms.pRedBC = Real(xml.pRedBC);
    icms.vBC = Real(xml.vBC);
    icms.pICMS = Real(xml.pICMS);
    icms.vICMS = Real(xml.vICMS);
    icms.modBCST = CodigoModBCSTB(Texto(xml.modBCST));
    LeST(xml, icms);
}

// The Simples Nacional groups with substitution carry its base mode in modBC.
template <class TGrupo>
void LeSNComST(const TGrupo& xml, TIcms& icms) {
    icms.modBCST = CodigoModBCSTB(Texto(xml.modBCST));
    icms.vBCST = Real(xml.vBCST);
    icms.pICMSST = Real(xml.pICMSST);
    icms.vICMSST = Real(xml.vICMSST);
}

void LeICMSNormal(const VisaoICMS& xml, TIcms& icms) {
    if (const auto g = VISAO(xml, ICMS40); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMS00); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(Texto(g->modBC));
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.pFCP = Real(g->pFCP);
        icms.vFCP = Real(g->vFCP);
    }
    if (const auto g = VISAO(xml, ICMS10); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(Texto(g->modBC));
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.modBCST = CodigoModBCSTA(Texto(g->modBCST));
        LeST(*g, icms);
        icms.vBCFCP = Real(g->vBCFCP);
        icms.pFCP = Real(g->pFCP);
        icms.vFCP = Real(g->vFCP);
    }
    if (const auto g = VISAO(xml, ICMSPart); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(Texto(g->modBC));
        icms.vBC = Real(g->vBC);
        icms.pRedBC = Real(g->pRedBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.modBCST = CodigoModBCSTA(Texto(g->modBCST));
        LeST(*g, icms);
        icms.pBCOp = Real(g->pBCOp);
        icms.UFST = Texto(g->UFST);
    }
    if (const auto g = VISAO(xml, ICMS20); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(Texto(g->modBC));
        icms.pRedBC = Real(g->pRedBC);
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.pFCP = Real(g->pFCP);
        icms.vFCP = Real(g->vFCP);
        RegraDesoneracao(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMS30); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.modBCST = CodigoModBCSTA(Texto(g->modBCST));
        LeST(*g, icms);
        RegraDesoneracao(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMS40); g && !Vazio(Texto(g->CST))) {
        icms.orig = Texto(g->orig);
        icms.CST = Texto(g->CST);
        RegraDesoneracao(*g, icms);
        if (!(icms.vICMSDeson > 0)) {
            icms.vICMSDeson = 0;
        }
    }
    if (const auto g = VISAO(xml, ICMS51); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(Texto(g->modBC));
        icms.pRedBC = Real(g->pRedBC);
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.pDif = Real(g->pDif);
        icms.vICMSDif = Real(g->vICMSDif);
    }
    if (const auto g = VISAO(xml, ICMS60); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.vBCSTRet = Real(g->vBCSTRet);
        icms.pST = Real(g->pST);
        icms.vICMSSTRet = Real(g->vICMSSTRet);
        icms.pRedBCEfet = Real(g->pRedBCEfet);
        icms.vBCEfet = Real(g->vBCEfet);
        icms.pICMSEfet = Real(g->pICMSEfet);
        icms.vICMSEfet = Real(g->vICMSEfet);
        icms.vICMSSubstituto = Real(g->vICMSSubstituto);
    }
    if (const auto g = VISAO(xml, ICMS70); g && !Vazio(Texto(g->CST))) {
        LeICMS70ou90(*g, icms);
        RegraDesoneracao(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMS90); g && !Vazio(Texto(g->CST))) {
        LeICMS70ou90(*g, icms);
        RegraDesoneracao(*g, icms);
    }
}

void LeICMSSimples(const VisaoICMS& xml, TIcms& icms) {
    if (const auto g = VISAO(xml, ICMSSN101); g && !Vazio(Texto(g->CSOSN))) {
        icms.CST = Texto(g->CSOSN);
        icms.pCredSN = Real(g->pCredSN);
        icms.vCredICMSSN = Real(g->vCredICMSSN);
        icms.orig = Texto(g->orig);
    }
    if (const auto g = VISAO(xml, ICMSSN102); g && !Vazio(Texto(g->CSOSN))) {
        icms.CST = Texto(g->CSOSN);
        icms.orig = Texto(g->orig);
    }
    if (const auto g = VISAO(xml, ICMSSN201); g && !Vazio(Texto(g->CSOSN))) {
        icms.CST = Texto(g->CSOSN);
        LeSNComST(*g, icms);
        icms.pCredSN = Real(g->pCredSN);
        icms.vCredICMSSN = Real(g->vCredICMSSN);
        icms.modBC = CodigoModBC(Texto(g->modBCST));
        icms.orig = Texto(g->orig);
        LeFCPST(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMSSN202); g && !Vazio(Texto(g->CSOSN))) {
        icms.CST = Texto(g->CSOSN);
        LeSNComST(*g, icms);
        icms.modBC = CodigoModBC(Texto(g->modBCST));
        icms.orig = Texto(g->orig);
        LeFCPST(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMSSN500); g && !Vazio(Texto(g->CSOSN))) {
        icms.CST = Texto(g->CSOSN);
        icms.vBCSTRet = Real(g->vBCSTRet);
        icms.vICMSSTRet = Real(g->vICMSSTRet);
        icms.orig = Texto(g->orig);
    }
    if (const auto g = VISAO(xml, ICMSSN900); g && !Vazio(Texto(g->CSOSN))) {
        icms.CST = Texto(g->CSOSN);
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        LeSNComST(*g, icms);
        icms.pCredSN = Real(g->pCredSN);
        icms.vCredICMSSN = Real(g->vCredICMSSN);
        icms.modBC = CodigoModBC(Texto(g->modBCST));
        icms.orig = Texto(g->orig);
        LeFCPST(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMSST); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.vBCSTRet = Real(g->vBCSTRet);
        icms.pST = Real(g->pST);
        icms.vICMSSTRet = Real(g->vICMSSTRet);
        icms.vBCSTDest = Real(g->vBCSTDest);
        icms.vICMSSTDest = Real(g->vICMSSTDest);
    }
}

// Single-phase fuel groups: the CST and the values the model has a place for (own, retained,
// deferred and earlier retained ICMS); quantities and ad rem rates have none.
void LeICMSMonofasico(const VisaoICMS& xml, TIcms& icms) {
    if (const auto g = VISAO(xml, ICMS02); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.vICMS = Real(g->vICMSMono);
    }
    if (const auto g = VISAO(xml, ICMS15); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.vICMS = Real(g->vICMSMono);
        icms.vICMSST = Real(g->vICMSMonoReten);
    }
    if (const auto g = VISAO(xml, ICMS53); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.vICMSOp = Real(g->vICMSMonoOp);
        icms.pDif = Real(g->pDif);
        icms.vICMSDif = Real(g->vICMSMonoDif);
        icms.vICMS = Real(g->vICMSMono);
    }
    if (const auto g = VISAO(xml, ICMS61); g && !Vazio(Texto(g->CST))) {
        LeCSTOrig(*g, icms);
        icms.vICMSSTRet = Real(g->vICMSMonoRet);
    }
}

template <class TGrupo, class TModelo>
void LePISCOFINS(const TGrupo& xml, TModelo& m, double TModelo::*aliquota, double TModelo::*valor,
                 pugi::xml_node TGrupo::*pAliq, pugi::xml_node TGrupo::*vTrib) {
    m.CST = Texto(xml.CST);
    m.vBC = Real(xml.vBC);
    m.*aliquota = Real(Texto(xml.*pAliq));
    m.*valor = Real(Texto(xml.*vTrib));
}

// The quantity form of PIS and COFINS: taxed quantity and amount per unit.
template <class TGrupo, class TModelo>
void LeQuantidade(const TGrupo& xml, TModelo& m) {
    m.qBCProd = Real(xml.qBCProd);
    m.vAliqProd = Real(xml.vAliqProd);
}

void CarregaIPI(const VisaoIPI& ipi, TIPI& m) {
    if (const auto g = VISAO(ipi, IPITrib); g && !Vazio(Texto(g->CST))) {
        m.CST = Texto(g->CST);
        m.vBC = Real(g->vBC);
        m.pIPI = Real(g->pIPI);
        m.vIPI = Real(g->vIPI);
    }
    if (const auto g = VISAO(ipi, IPINT); g && !Vazio(Texto(g->CST))) {
        m.CST = Texto(g->CST);
    }
}

void CarregaPIS(const VisaoPIS& pis, TPIS& m) {
    if (const auto g = VISAO(pis, PISAliq); g && !Vazio(Texto(g->CST))) {
        LePISCOFINS(*g, m, &TPIS::pPIS, &TPIS::vPIS, &VisaoPISAliq::pPIS, &VisaoPISAliq::vPIS);
    }
    if (const auto g = VISAO(pis, PISQtde); g && !Vazio(Texto(g->CST))) {
        m.CST = Texto(g->CST);
        LeQuantidade(*g, m);
        m.vPIS = Real(g->vPIS);
    }
    if (const auto g = VISAO(pis, PISNT); g && !Vazio(Texto(g->CST))) {
        m.CST = Texto(g->CST);
    }
    if (const auto g = VISAO(pis, PISOutr); g && !Vazio(Texto(g->CST))) {
        LePISCOFINS(*g, m, &TPIS::pPIS, &TPIS::vPIS, &VisaoPISOutr::pPIS, &VisaoPISOutr::vPIS);
        LeQuantidade(*g, m);
    }
}

void CarregaCOFINS(const VisaoCOFINS& cofins, TCOFINS& m) {
    if (const auto g = VISAO(cofins, COFINSAliq); g && !Vazio(Texto(g->CST))) {
        LePISCOFINS(*g, m, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, &VisaoCOFINSAliq::pCOFINS,
                    &VisaoCOFINSAliq::vCOFINS);
    }
    if (const auto g = VISAO(cofins, COFINSQtde); g && !Vazio(Texto(g->CST))) {
        m.CST = Texto(g->CST);
        LeQuantidade(*g, m);
        m.vCOFINS = Real(g->vCOFINS);
    }
    if (const auto g = VISAO(cofins, COFINSNT); g && !Vazio(Texto(g->CST))) {
        m.CST = Texto(g->CST);
    }
    if (const auto g = VISAO(cofins, COFINSOutr); g && !Vazio(Texto(g->CST))) {
        LePISCOFINS(*g, m, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, &VisaoCOFINSOutr::pCOFINS,
                    &VisaoCOFINSOutr::vCOFINS);
        LeQuantidade(*g, m);
    }
}

void CarregaISSQN(const VisaoISSQN& issqn, TISSQN& m) {
    m.vBC = Real(issqn.vBC);
    m.vAliq = Real(issqn.vAliq);
    m.vISSQN = Real(issqn.vISSQN);
    m.cMunFG = Inteiro(issqn.cMunFG);
    m.cListServ = Texto(issqn.cListServ);
    m.vISSRet = Real(issqn.vISSRet);
}

void CarregaImpostos(const VisaoDet& det, TProduto& p) {
    TImposto& imp = *p.Imposto;
    if (det.imposto) {
        const VisaoImposto imposto(det.imposto);
        if (imposto.ICMS) {
            const VisaoICMS visao(imposto.ICMS);
            LeICMSNormal(visao, *imp.ICMS);
            LeICMSSimples(visao, *imp.ICMS);
            LeICMSMonofasico(visao, *imp.ICMS);
        }
        if (const auto ii = VISAO(imposto, II)) {
            imp.II->vII = Real(ii->vII);
            imp.II->vDespAdu = Real(ii->vDespAdu);
        }
        if (const auto ipi = Visao<VisaoIPI>(imposto.IPI)) {
            CarregaIPI(*ipi, *imp.IPI);
        }
        if (const auto pis = VISAO(imposto, PIS)) {
            CarregaPIS(*pis, *imp.Pis);
        }
        if (const auto pisST = VISAO(imposto, PISST)) {
            imp.PisST->vBC = Real(pisST->vBC);
            imp.PisST->pPIS = Real(pisST->pPIS);
            imp.PisST->vPIS = Real(pisST->vPIS);
            LeQuantidade(*pisST, *imp.PisST);
        }
        if (const auto cofins = VISAO(imposto, COFINS)) {
            CarregaCOFINS(*cofins, *imp.Cofins);
        }
        if (const auto cofinsST = VISAO(imposto, COFINSST)) {
            imp.CofinsST->vBC = Real(cofinsST->vBC);
            imp.CofinsST->pCOFINS = Real(cofinsST->pCOFINS);
            imp.CofinsST->vCOFINS = Real(cofinsST->vCOFINS);
            LeQuantidade(*cofinsST, *imp.CofinsST);
        }
        if (const auto issqn = VISAO(imposto, ISSQN)) {
            CarregaISSQN(*issqn, *imp.ISSQN);
        }
    }
    if (const auto devol = Visao<VisaoImpostoDevol>(det.impostoDevol)) {
        p.ImpostoDevolvido->pDevol = Real(devol->pDevol);
        p.ImpostoDevolvido->vIPIDevol = Real(VisaoIPIDevol(devol->IPI).vIPIDevol);
    }
}

void CarregaItem(const IXMLDet& det, const VisaoDet& visaoDet, const VisaoProd& prod, TProduto& p) {
    CarregaProd(prod, p);
    CarregaDI(prod, p);
    CarregaCredPresumido(prod, p);
    p.nFCI = Texto(prod.nFCI);
    if (prod.veicProd) {
        CarregaVeiculo(TXMLVeicProd(prod.veicProd, det.OwnerDocument()), *p.veicProd);
    } else {
        p.veicProd->tpOp = toOutros;  // what an absent tpOp reads as
    }
    if (const auto comb = Visao<VisaoComb>(prod.comb)) {
        if (const QString anp = Texto(comb->cProdANP); !anp.isEmpty()) {
            p.cProdANP = anp;
        }
    }
    CarregaImpostos(visaoDet, p);
    try {
        p.infAdProd = Texto(visaoDet.infAdProd);
    } catch (const Exception&) {
        p.infAdProd = QString();
    }
}

// A det without product code is skipped; every item keeps its own nItem, so the items after a
// skipped one do not move up (its number falls back to the det's place when nItem is unreadable).
void CarregaItens(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    int posicao = 0;
    for (const IXMLDet det : infNFe.Get_det()) {
        ++posicao;
        const VisaoDet visaoDet(det.DOMNode());
        const VisaoProd prod(visaoDet.prod);
        if (Vazio(Texto(prod.cProd))) {
            continue;
        }
        auto produto = std::make_unique<TProduto>();
        produto->nItem = Inteiro(det.Get_nItem(), posicao);
        CarregaItem(det, visaoDet, prod, *produto);
        nota.Produtos.push_back(std::move(produto));
    }
}

// ---- totals, transport, billing, additional information, purchase, protocol ----

void CarregaTotais(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const IXMLTotal total = infNFe.Get_total();
    const IXMLICMSTot icms = total.Get_ICMSTot();
    TTotalICMS& t = *nota.TotalICMS;
    t.vBC = Real(icms.GetUTF8_vBC());
    t.vICMS = Real(icms.GetUTF8_vICMS());
    t.vICMSDeson = Real(icms.GetUTF8_vICMSDeson());
    t.vBCST = Real(icms.GetUTF8_vBCST());
    t.vST = Real(icms.GetUTF8_vST());
    t.vFCPST = Real(icms.GetUTF8_vFCPST());
    t.vProd = Real(icms.GetUTF8_vProd());
    t.vFCP = Real(icms.GetUTF8_vFCP());
    t.vFrete = Real(icms.GetUTF8_vFrete());
    t.vSeg = Real(icms.GetUTF8_vSeg());
    t.vDesc = Real(icms.GetUTF8_vDesc());
    t.vII = Real(icms.GetUTF8_vII());
    t.vIPI = Real(icms.GetUTF8_vIPI());
    t.vIPIDevol = Real(icms.GetUTF8_vIPIDevol());
    t.vPIS = Real(icms.GetUTF8_vPIS());
    t.vCOFINS = Real(icms.GetUTF8_vCOFINS());
    t.vOutro = Real(icms.GetUTF8_vOutro());
    t.vNF = Real(icms.GetUTF8_vNF());

    if (const auto issqn = GRUPO(total, ISSQNtot)) {
        TTotalISSQN& s = *nota.TotalISSQN;
        s.vServ = Real(issqn->GetUTF8_vServ());
        s.vBC = Real(issqn->GetUTF8_vBC());
        s.vISS = Real(issqn->GetUTF8_vISS());
        s.vPIS = Real(issqn->GetUTF8_vPIS());
        s.vCOFINS = Real(issqn->GetUTF8_vCOFINS());
        s.vISSRet = Real(issqn->GetUTF8_vISSRet());
    }
    if (const auto ret = GRUPO(total, retTrib)) {
        TTotalRetencaoTributos& r = *nota.TotalRetencaoTributos;
        r.vRetPIS = Real(ret->GetUTF8_vRetPIS());
        r.vRetCOFINS = Real(ret->GetUTF8_vRetCOFINS());
        r.vRetCSLL = Real(ret->GetUTF8_vRetCSLL());
        r.vBCIRRF = Real(ret->GetUTF8_vBCIRRF());
        r.vIRRF = Real(ret->GetUTF8_vIRRF());
        r.vBCRetPrev = Real(ret->GetUTF8_vBCRetPrev());
        r.vRetPrev = Real(ret->GetUTF8_vRetPrev());
    }
}

void CarregaTransporte(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const IXMLTransp transp = infNFe.Get_transp();
    TFrete& f = *nota.Frete;
    f.modFrete = CodigoModFrete(transp.Get_modFrete());
    if (const auto transporta = GRUPO(transp, transporta)) {
        f.xNome = transporta->Get_xNome();
        f.xEnder = transporta->Get_xEnder();
        f.xMun = transporta->Get_xMun();
        f.UF = transporta->Get_UF();
        f.IE = transporta->Get_IE();
        const QString cnpj = transporta->Get_CNPJ();
        if (Vazio(cnpj)) {
            f.TipoPessoa = tpPessoaFisica;  // a CPF keeps its 11 digits
            f.SetCNPFCPF(transporta->Get_CPF());
        } else {
            f.SetCNPFCPF(cnpj);
        }
    }
    if (const auto ret = GRUPO(transp, retTransp)) {
        f.vServ = Real(ret->GetUTF8_vServ());
        f.vBCRet = Real(ret->GetUTF8_vBCRet());
        f.pICMSRet = Real(ret->GetUTF8_pICMSRet());
        f.vICMSRet = Real(ret->GetUTF8_vICMSRet());
        f.CFOP = ret->Get_CFOP();
        f.cMunFG = Inteiro(ret->GetUTF8_cMunFG());
    }
    if (const auto veiculo = GRUPO(transp, veicTransp)) {
        f.placa = veiculo->Get_placa();
        f.UFPlaca = veiculo->Get_UF();
        f.RNTC = veiculo->Get_RNTC();
    }
    const IXMLVolList volumes = transp.Get_vol();
    if (volumes.Count() == 0) {
        return;
    }
    const IXMLVol vol = volumes.Items(0);
    f.qVol = Inteiro(vol.GetUTF8_qVol());
    f.esp = vol.Get_esp();
    f.marca = vol.Get_marca();
    f.nVol = vol.Get_nVol();
    f.pesoL = Real(vol.GetUTF8_pesoL());
    f.pesoB = Real(vol.GetUTF8_pesoB());
}

void CarregaCobranca(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    for (const IXMLDup dup : infNFe.Get_cobr().Get_dup()) {
        const QString nDup = dup.Get_nDup();
        if (Vazio(nDup)) {
            continue;
        }
        auto titulo = std::make_unique<TTitulo>();
        titulo->nDup = nDup;
        titulo->dVenc = Data(dup.Get_dVenc());
        titulo->vDup = Real(dup.GetUTF8_vDup());
        nota.Titulos.push_back(std::move(titulo));
    }
}

void CarregaInfAdic(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const IXMLInfAdic infAdic = infNFe.Get_infAdic();
    nota.infAdFisco = infAdic.Get_infAdFisco();
    nota.infCpl = infAdic.Get_infCpl();
    for (const IXMLProcRef ref : infAdic.Get_procRef()) {
        if (const QString nProc = ref.Get_nProc(); !nProc.isEmpty()) {
            nota.NProc = nProc;
        }
        if (const QString indProc = ref.Get_indProc(); !indProc.isEmpty()) {
            nota.IndProc = StrToInt(indProc);
        }
        if (const QString tpAto = ref.Get_tpAto(); !tpAto.isEmpty()) {
            nota.TpAto = tpAto;
        }
    }
    nota.ImpPerDesc = false;
    nota.ImpValDesc = false;
    nota.ImpTotDesc = false;
    nota.ImpDtHrSaida = false;
    nota.ImpCRT = QStringLiteral("N");
    QString opcoes;
    const IXMLObsContList obsCont = infAdic.Get_obsCont();
    if (obsCont.Count() > 0) {
        bool temObsQor = false;
        for (const IXMLObsCont obs : obsCont) {
            const QString campo = obs.Get_xCampo();
            if (campo.startsWith(QLatin1String("PAG"))) {
                AdicionaObsCont(nota, campo, obs.Get_xTexto());
            } else if (campo == kMarcaOpcoes && !temObsQor) {
                opcoes = obs.Get_xTexto();  // a third party's entries are not the suite's options
            }
            temObsQor = temObsQor || campo == kMarcaOpcoes;
            if (campo == QLatin1String("REGDPEC")) {
                nota.RegDpec = obs.Get_xTexto();
            }
        }
        if (!temObsQor) {
            nota.ImpTotDesc = true;
        }
    }
    AplicaOpcoesImpressao(nota, opcoes);
}

void CarregaCompra(const IXMLInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    if (const auto compra = GRUPO(infNFe, compra)) {
        nota.Compra->xNEmp = compra->Get_xNEmp();
        nota.Compra->xPed = compra->Get_xPed();
        nota.Compra->xCont = compra->Get_xCont();
    }
}

// An empty or unreadable receipt time leaves the authorisation time empty.
void CarregaProtocolo(const IXMLTNfeProc& nfeProc, TNotaFiscalEletronica& nota) {
    const IXMLInfProt infProt = nfeProc.Get_protNFe().Get_infProt();
    TProtocolo& p = nota.Protocolo();
    p.nProt = infProt.Get_nProt();
    p.CMsg = infProt.Get_cMsg();
    p.XMsg = infProt.Get_xMsg();
    const QString dhRecbto = infProt.Get_dhRecbto();
    p.DtHrAutorizacao = DataHoraRecebimento(dhRecbto, 0);
}

}  // namespace

// The document is only read: its getters add nothing for the many optional elements an invoice
// leaves out, and give the same empty texts.
void LeNFe400(const TNFeCarregado& Carga, TNotaFiscalEletronica& Nota) {
    const IXMLInfNFe infNFe = IXMLTNFe(Carga.NFe, Carga.Documento).Get_infNFe();
    if (Carga.NfeProc) {
        CarregaProtocolo(IXMLTNfeProc(Carga.NfeProc, Carga.Documento), Nota);
    }
    Nota.SetChaveDeAcesso(ChaveDoId(infNFe.Get_Id()));
    CarregaIde(infNFe, Nota);
    CarregaEmitente(infNFe, Nota);
    CarregaDestinatario(infNFe, Nota);
    CarregaItens(infNFe, Nota);
    CarregaTotais(infNFe, Nota);
    CarregaTransporte(infNFe, Nota);
    CarregaCobranca(infNFe, Nota);
    CarregaInfAdic(infNFe, Nota);
    CarregaCompra(infNFe, Nota);
    CarregaLocais(infNFe, Nota);
}
