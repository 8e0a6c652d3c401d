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

// An alternative of a one-pass view, bound only when present.
template <class TGrupo>
std::optional<TGrupo> Alternativa(pugi::xml_node elemento, const IXMLDocument& documento) {
    if (!elemento) {
        return std::nullopt;
    }
    return TGrupo(elemento, documento);
}
#define ALTERNATIVA(visao, tag) Alternativa<TXML##tag>((visao).tag, documento)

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
    p.qCom = Real(XMLSingleText(prod.qCom));
    p.vUnCom = Real(XMLSingleText(prod.vUnCom));
    p.vProd = Real(XMLSingleText(prod.vProd));
    p.cEANTrib = Texto(prod.cEANTrib);
    p.uTrib = Texto(prod.uTrib);
    p.qTrib = Real(XMLSingleText(prod.qTrib));
    p.vUnTrib = Real(XMLSingleText(prod.vUnTrib));
    p.vFrete = Real(XMLSingleText(prod.vFrete));
    p.vSeg = Real(XMLSingleText(prod.vSeg));
    p.vDesc = Real(XMLSingleText(prod.vDesc));
    p.vOutro = Real(XMLSingleText(prod.vOutro));
    p.indTot = Inteiro(XMLSingleText(prod.indTot), 1);
    p.xPed = Texto(prod.xPed);
    p.nItemPed = Texto(prod.nItemPed);
}

// Only the first DI and its first addition fit the model.
void CarregaDI(const VisaoProd& prod, const IXMLDocument& documento, TProduto& p) {
    if (!prod.DI) {
        return;
    }
    const IXMLDI di(prod.DI, documento);
    TDI& d = *p.DI;
    d.nDI = di.Get_nDI();
    d.dDI = Data(di.Get_dDI());
    d.xLocDesemb = di.Get_xLocDesemb();
    d.UFDesemb = di.Get_UFDesemb();
    d.dDesemb = Data(di.Get_dDesemb());
    d.cExportador = di.Get_cExportador();
    const IXMLAdiList adis = di.Get_adi();
    if (adis.Count() == 0) {
        return;
    }
    const IXMLAdi adi = adis.Items(0);
    d.nAdicao = Inteiro(adi.GetUTF8_nAdicao());
    d.nSeqAdic = Inteiro(adi.GetUTF8_nSeqAdic());
    d.cFabricante = adi.Get_cFabricante();
    d.vDescDI = Real(adi.GetUTF8_vDescDI());
}

void CarregaCredPresumido(const VisaoProd& prod, const IXMLDocument& documento, TProduto& p) {
    if (!prod.gCred) {
        return;
    }
    const IXMLGCred cred(prod.gCred, documento);
    p.CCredPresumido = cred.Get_cCredPresumido();
    p.PCredPresumido = Real(cred.GetUTF8_pCredPresumido());
    p.VCredPresumido = Real(cred.GetUTF8_vCredPresumido());
}

// ---- items: taxes ----

// The relieved ICMS is kept only when positive, with its reason.
template <class TXMLGrupo>
void RegraDesoneracao(const TXMLGrupo& xml, TIcms& icms) {
    const double deson = Real(xml.GetUTF8_vICMSDeson());
    if (deson > 0) {
        icms.vICMSDeson = deson;
        icms.motDesICMS = xml.Get_motDesICMS();
    }
}

template <class TXMLGrupo>
void LeCSTOrig(const TXMLGrupo& xml, TIcms& icms) {
    icms.CST = xml.Get_CST();
    icms.orig = xml.Get_orig();
}

template <class TXMLGrupo>
void LeST(const TXMLGrupo& xml, TIcms& icms) {
    icms.pMVAST = Real(xml.GetUTF8_pMVAST());
    icms.pRedBCST = Real(xml.GetUTF8_pRedBCST());
    icms.vBCST = Real(xml.GetUTF8_vBCST());
    icms.pICMSST = Real(xml.GetUTF8_pICMSST());
    icms.vICMSST = Real(xml.GetUTF8_vICMSST());
    icms.vBCFCPST = Real(xml.GetUTF8_vBCFCPST());
    icms.pFCPST = Real(xml.GetUTF8_pFCPST());
    icms.vFCPST = Real(xml.GetUTF8_vFCPST());
}

template <class TXMLGrupo>
void LeFCPST(const TXMLGrupo& xml, TIcms& icms) {
    icms.vBCFCPST = Real(xml.GetUTF8_vBCFCPST());
    icms.pFCPST = Real(xml.GetUTF8_pFCPST());
    icms.vFCPST = Real(xml.GetUTF8_vFCPST());
}

// ICMS70 and ICMS90 share their reading but for the relief.
template <class TXMLGrupo>
void LeICMS70ou90(const TXMLGrupo& xml, TIcms& icms) {
    LeCSTOrig(xml, icms);
    icms.modBC = CodigoModBC(xml.Get_modBC());
    icms.pRedBC = Real(xml.GetUTF8_pRedBC());
    icms.vBC = Real(xml.GetUTF8_vBC());
    icms.pICMS = Real(xml.GetUTF8_pICMS());
    icms.vICMS = Real(xml.GetUTF8_vICMS());
    icms.modBCST = CodigoModBCSTB(xml.Get_modBCST());
    LeST(xml, icms);
}

// The Simples Nacional groups with substitution carry its base mode in modBC.
template <class TXMLGrupo>
void LeSNComST(const TXMLGrupo& xml, TIcms& icms) {
    icms.modBCST = CodigoModBCSTB(xml.Get_modBCST());
    icms.vBCST = Real(xml.GetUTF8_vBCST());
    icms.pICMSST = Real(xml.GetUTF8_pICMSST());
    icms.vICMSST = Real(xml.GetUTF8_vICMSST());
}

void LeICMSNormal(const VisaoICMS& xml, const IXMLDocument& documento, TIcms& icms) {
    if (const auto g = ALTERNATIVA(xml, ICMS40); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
    }
    if (const auto g = ALTERNATIVA(xml, ICMS00); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(g->Get_modBC());
        icms.vBC = Real(g->GetUTF8_vBC());
        icms.pICMS = Real(g->GetUTF8_pICMS());
        icms.vICMS = Real(g->GetUTF8_vICMS());
        icms.pFCP = Real(g->GetUTF8_pFCP());
        icms.vFCP = Real(g->GetUTF8_vFCP());
    }
    if (const auto g = ALTERNATIVA(xml, ICMS10); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(g->Get_modBC());
        icms.vBC = Real(g->GetUTF8_vBC());
        icms.pICMS = Real(g->GetUTF8_pICMS());
        icms.vICMS = Real(g->GetUTF8_vICMS());
        icms.modBCST = CodigoModBCSTA(g->Get_modBCST());
        LeST(*g, icms);
        icms.vBCFCP = Real(g->GetUTF8_vBCFCP());
        icms.pFCP = Real(g->GetUTF8_pFCP());
        icms.vFCP = Real(g->GetUTF8_vFCP());
    }
    if (const auto g = ALTERNATIVA(xml, ICMSPart); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(g->Get_modBC());
        icms.vBC = Real(g->GetUTF8_vBC());
        icms.pRedBC = Real(g->GetUTF8_pRedBC());
        icms.pICMS = Real(g->GetUTF8_pICMS());
        icms.vICMS = Real(g->GetUTF8_vICMS());
        icms.modBCST = CodigoModBCSTA(g->Get_modBCST());
        LeST(*g, icms);
        icms.pBCOp = Real(g->GetUTF8_pBCOp());
        icms.UFST = g->Get_UFST();
    }
    if (const auto g = ALTERNATIVA(xml, ICMS20); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(g->Get_modBC());
        icms.pRedBC = Real(g->GetUTF8_pRedBC());
        icms.vBC = Real(g->GetUTF8_vBC());
        icms.pICMS = Real(g->GetUTF8_pICMS());
        icms.vICMS = Real(g->GetUTF8_vICMS());
        icms.pFCP = Real(g->GetUTF8_pFCP());
        icms.vFCP = Real(g->GetUTF8_vFCP());
        RegraDesoneracao(*g, icms);
    }
    if (const auto g = ALTERNATIVA(xml, ICMS30); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.modBCST = CodigoModBCSTA(g->Get_modBCST());
        LeST(*g, icms);
        RegraDesoneracao(*g, icms);
    }
    if (const auto g = ALTERNATIVA(xml, ICMS40); g && !Vazio(g->Get_CST())) {
        icms.orig = g->Get_orig();
        icms.CST = g->Get_CST();
        RegraDesoneracao(*g, icms);
        if (!(icms.vICMSDeson > 0)) {
            icms.vICMSDeson = 0;
        }
    }
    if (const auto g = ALTERNATIVA(xml, ICMS51); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(g->Get_modBC());
        icms.pRedBC = Real(g->GetUTF8_pRedBC());
        icms.vBC = Real(g->GetUTF8_vBC());
        icms.pICMS = Real(g->GetUTF8_pICMS());
        icms.vICMS = Real(g->GetUTF8_vICMS());
        icms.pDif = Real(g->GetUTF8_pDif());
        icms.vICMSDif = Real(g->GetUTF8_vICMSDif());
    }
    if (const auto g = ALTERNATIVA(xml, ICMS60); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.vBCSTRet = Real(g->GetUTF8_vBCSTRet());
        icms.pST = Real(g->GetUTF8_pST());
        icms.vICMSSTRet = Real(g->GetUTF8_vICMSSTRet());
        icms.pRedBCEfet = Real(g->GetUTF8_pRedBCEfet());
        icms.vBCEfet = Real(g->GetUTF8_vBCEfet());
        icms.pICMSEfet = Real(g->GetUTF8_pICMSEfet());
        icms.vICMSEfet = Real(g->GetUTF8_vICMSEfet());
        icms.vICMSSubstituto = Real(g->GetUTF8_vICMSSubstituto());
    }
    if (const auto g = ALTERNATIVA(xml, ICMS70); g && !Vazio(g->Get_CST())) {
        LeICMS70ou90(*g, icms);
        RegraDesoneracao(*g, icms);
    }
    if (const auto g = ALTERNATIVA(xml, ICMS90); g && !Vazio(g->Get_CST())) {
        LeICMS70ou90(*g, icms);
        RegraDesoneracao(*g, icms);
    }
}

void LeICMSSimples(const VisaoICMS& xml, const IXMLDocument& documento, TIcms& icms) {
    if (const auto g = ALTERNATIVA(xml, ICMSSN101); g && !Vazio(g->Get_CSOSN())) {
        icms.CST = g->Get_CSOSN();
        icms.pCredSN = Real(g->GetUTF8_pCredSN());
        icms.vCredICMSSN = Real(g->GetUTF8_vCredICMSSN());
        icms.orig = g->Get_orig();
    }
    if (const auto g = ALTERNATIVA(xml, ICMSSN102); g && !Vazio(g->Get_CSOSN())) {
        icms.CST = g->Get_CSOSN();
        icms.orig = g->Get_orig();
    }
    if (const auto g = ALTERNATIVA(xml, ICMSSN201); g && !Vazio(g->Get_CSOSN())) {
        icms.CST = g->Get_CSOSN();
        LeSNComST(*g, icms);
        icms.pCredSN = Real(g->GetUTF8_pCredSN());
        icms.vCredICMSSN = Real(g->GetUTF8_vCredICMSSN());
        icms.modBC = CodigoModBC(g->Get_modBCST());
        icms.orig = g->Get_orig();
        LeFCPST(*g, icms);
    }
    if (const auto g = ALTERNATIVA(xml, ICMSSN202); g && !Vazio(g->Get_CSOSN())) {
        icms.CST = g->Get_CSOSN();
        LeSNComST(*g, icms);
        icms.modBC = CodigoModBC(g->Get_modBCST());
        icms.orig = g->Get_orig();
        LeFCPST(*g, icms);
    }
    if (const auto g = ALTERNATIVA(xml, ICMSSN500); g && !Vazio(g->Get_CSOSN())) {
        icms.CST = g->Get_CSOSN();
        icms.vBCSTRet = Real(g->GetUTF8_vBCSTRet());
        icms.vICMSSTRet = Real(g->GetUTF8_vICMSSTRet());
        icms.orig = g->Get_orig();
    }
    if (const auto g = ALTERNATIVA(xml, ICMSSN900); g && !Vazio(g->Get_CSOSN())) {
        icms.CST = g->Get_CSOSN();
        icms.vBC = Real(g->GetUTF8_vBC());
        icms.pICMS = Real(g->GetUTF8_pICMS());
        icms.vICMS = Real(g->GetUTF8_vICMS());
        LeSNComST(*g, icms);
        icms.pCredSN = Real(g->GetUTF8_pCredSN());
        icms.vCredICMSSN = Real(g->GetUTF8_vCredICMSSN());
        icms.modBC = CodigoModBC(g->Get_modBCST());
        icms.orig = g->Get_orig();
        LeFCPST(*g, icms);
    }
    if (const auto g = ALTERNATIVA(xml, ICMSST); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.vBCSTRet = Real(g->GetUTF8_vBCSTRet());
        icms.pST = Real(g->GetUTF8_pST());
        icms.vICMSSTRet = Real(g->GetUTF8_vICMSSTRet());
        icms.vBCSTDest = Real(g->GetUTF8_vBCSTDest());
        icms.vICMSSTDest = Real(g->GetUTF8_vICMSSTDest());
    }
}

// Single-phase fuel groups: the CST and the values the model has a place for (own, retained,
// deferred and earlier retained ICMS); quantities and ad rem rates have none.
void LeICMSMonofasico(const VisaoICMS& xml, const IXMLDocument& documento, TIcms& icms) {
    if (const auto g = ALTERNATIVA(xml, ICMS02); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.vICMS = Real(g->GetUTF8_vICMSMono());
    }
    if (const auto g = ALTERNATIVA(xml, ICMS15); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.vICMS = Real(g->GetUTF8_vICMSMono());
        icms.vICMSST = Real(g->GetUTF8_vICMSMonoReten());
    }
    if (const auto g = ALTERNATIVA(xml, ICMS53); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.vICMSOp = Real(g->GetUTF8_vICMSMonoOp());
        icms.pDif = Real(g->GetUTF8_pDif());
        icms.vICMSDif = Real(g->GetUTF8_vICMSMonoDif());
        icms.vICMS = Real(g->GetUTF8_vICMSMono());
    }
    if (const auto g = ALTERNATIVA(xml, ICMS61); g && !Vazio(g->Get_CST())) {
        LeCSTOrig(*g, icms);
        icms.vICMSSTRet = Real(g->GetUTF8_vICMSMonoRet());
    }
}

template <class TXMLGrupo, class TModelo>
void LePISCOFINS(const TXMLGrupo& xml, TModelo& m, double TModelo::*aliquota, double TModelo::*valor,
                 QString (TXMLGrupo::*pAliq)() const, QString (TXMLGrupo::*vTrib)() const) {
    m.CST = xml.Get_CST();
    m.vBC = Real(xml.GetUTF8_vBC());
    m.*aliquota = Real((xml.*pAliq)());
    m.*valor = Real((xml.*vTrib)());
}

// The quantity form of PIS and COFINS: taxed quantity and amount per unit.
template <class TXMLGrupo, class TModelo>
void LeQuantidade(const TXMLGrupo& xml, TModelo& m) {
    m.qBCProd = Real(xml.GetUTF8_qBCProd());
    m.vAliqProd = Real(xml.GetUTF8_vAliqProd());
}

void CarregaIPI(const IXMLTIpi& ipi, TIPI& m) {
    if (const auto g = GRUPO(ipi, IPITrib); g && !Vazio(g->Get_CST())) {
        m.CST = g->Get_CST();
        m.vBC = Real(g->GetUTF8_vBC());
        m.pIPI = Real(g->GetUTF8_pIPI());
        m.vIPI = Real(g->GetUTF8_vIPI());
    }
    if (const auto g = GRUPO(ipi, IPINT); g && !Vazio(g->Get_CST())) {
        m.CST = g->Get_CST();
    }
}

void CarregaPIS(const IXMLPIS& pis, TPIS& m) {
    if (const auto g = GRUPO(pis, PISAliq); g && !Vazio(g->Get_CST())) {
        LePISCOFINS(*g, m, &TPIS::pPIS, &TPIS::vPIS, &TXMLPISAliq::Get_pPIS, &TXMLPISAliq::Get_vPIS);
    }
    if (const auto g = GRUPO(pis, PISQtde); g && !Vazio(g->Get_CST())) {
        m.CST = g->Get_CST();
        LeQuantidade(*g, m);
        m.vPIS = Real(g->GetUTF8_vPIS());
    }
    if (const auto g = GRUPO(pis, PISNT); g && !Vazio(g->Get_CST())) {
        m.CST = g->Get_CST();
    }
    if (const auto g = GRUPO(pis, PISOutr); g && !Vazio(g->Get_CST())) {
        LePISCOFINS(*g, m, &TPIS::pPIS, &TPIS::vPIS, &TXMLPISOutr::Get_pPIS, &TXMLPISOutr::Get_vPIS);
        LeQuantidade(*g, m);
    }
}

void CarregaCOFINS(const IXMLCOFINS& cofins, TCOFINS& m) {
    if (const auto g = GRUPO(cofins, COFINSAliq); g && !Vazio(g->Get_CST())) {
        LePISCOFINS(*g, m, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, &TXMLCOFINSAliq::Get_pCOFINS,
                    &TXMLCOFINSAliq::Get_vCOFINS);
    }
    if (const auto g = GRUPO(cofins, COFINSQtde); g && !Vazio(g->Get_CST())) {
        m.CST = g->Get_CST();
        LeQuantidade(*g, m);
        m.vCOFINS = Real(g->GetUTF8_vCOFINS());
    }
    if (const auto g = GRUPO(cofins, COFINSNT); g && !Vazio(g->Get_CST())) {
        m.CST = g->Get_CST();
    }
    if (const auto g = GRUPO(cofins, COFINSOutr); g && !Vazio(g->Get_CST())) {
        LePISCOFINS(*g, m, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, &TXMLCOFINSOutr::Get_pCOFINS,
                    &TXMLCOFINSOutr::Get_vCOFINS);
        LeQuantidade(*g, m);
    }
}

void CarregaISSQN(const IXMLISSQN& issqn, TISSQN& m) {
    m.vBC = Real(issqn.GetUTF8_vBC());
    m.vAliq = Real(issqn.GetUTF8_vAliq());
    m.vISSQN = Real(issqn.GetUTF8_vISSQN());
    m.cMunFG = Inteiro(issqn.GetUTF8_cMunFG());
    m.cListServ = issqn.Get_cListServ();
    m.vISSRet = Real(issqn.GetUTF8_vISSRet());
}

void CarregaImpostos(const VisaoDet& det, const IXMLDocument& documento, TProduto& p) {
    TImposto& imp = *p.Imposto;
    if (det.imposto) {
        const VisaoImposto imposto(det.imposto);
        if (imposto.ICMS) {
            const VisaoICMS visao(imposto.ICMS);
            LeICMSNormal(visao, documento, *imp.ICMS);
            LeICMSSimples(visao, documento, *imp.ICMS);
            LeICMSMonofasico(visao, documento, *imp.ICMS);
        }
        if (const auto ii = ALTERNATIVA(imposto, II)) {
            imp.II->vII = Real(ii->GetUTF8_vII());
            imp.II->vDespAdu = Real(ii->GetUTF8_vDespAdu());
        }
        if (const auto ipi = Alternativa<TXMLTIpi>(imposto.IPI, documento)) {
            CarregaIPI(*ipi, *imp.IPI);
        }
        if (const auto pis = ALTERNATIVA(imposto, PIS)) {
            CarregaPIS(*pis, *imp.Pis);
        }
        if (const auto pisST = ALTERNATIVA(imposto, PISST)) {
            imp.PisST->vBC = Real(pisST->GetUTF8_vBC());
            imp.PisST->pPIS = Real(pisST->GetUTF8_pPIS());
            imp.PisST->vPIS = Real(pisST->GetUTF8_vPIS());
            LeQuantidade(*pisST, *imp.PisST);
        }
        if (const auto cofins = ALTERNATIVA(imposto, COFINS)) {
            CarregaCOFINS(*cofins, *imp.Cofins);
        }
        if (const auto cofinsST = ALTERNATIVA(imposto, COFINSST)) {
            imp.CofinsST->vBC = Real(cofinsST->GetUTF8_vBC());
            imp.CofinsST->pCOFINS = Real(cofinsST->GetUTF8_pCOFINS());
            imp.CofinsST->vCOFINS = Real(cofinsST->GetUTF8_vCOFINS());
            LeQuantidade(*cofinsST, *imp.CofinsST);
        }
        if (const auto issqn = ALTERNATIVA(imposto, ISSQN)) {
            CarregaISSQN(*issqn, *imp.ISSQN);
        }
    }
    if (const auto devol = Alternativa<TXMLImpostoDevol>(det.impostoDevol, documento)) {
        p.ImpostoDevolvido->pDevol = Real(devol->GetUTF8_pDevol());
        p.ImpostoDevolvido->vIPIDevol = Real(devol->Get_IPI().GetUTF8_vIPIDevol());
    }
}

void CarregaItem(const IXMLDet& det, const VisaoDet& visaoDet, const VisaoProd& prod, TProduto& p) {
    const IXMLDocument& documento = det.OwnerDocument();
    CarregaProd(prod, p);
    CarregaDI(prod, documento, p);
    CarregaCredPresumido(prod, documento, p);
    p.nFCI = Texto(prod.nFCI);
    if (const auto veiculo = Alternativa<TXMLVeicProd>(prod.veicProd, documento)) {
        CarregaVeiculo(*veiculo, *p.veicProd);
    } else {
        p.veicProd->tpOp = toOutros;  // what an absent tpOp reads as
    }
    if (const auto comb = Alternativa<TXMLComb>(prod.comb, documento)) {
        if (const QString anp = comb->Get_cProdANP(); !anp.isEmpty()) {
            p.cProdANP = anp;
        }
    }
    CarregaImpostos(visaoDet, documento, p);
    try {
        p.infAdProd = det.Get_infAdProd();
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
