/*
 * Copies an already loaded electronic invoice of layout 2.00 or 3.10, group by group, into
 * TNotaFiscalEletronica. LeNFe200 and LeNFe310 run the same template, Le, with their own Layout
 * value and binding classes; where the layouts differ, the choice falls at compile time, by the
 * layout or by whether a class has a given getter. Items are read through views over their XML
 * nodes, from which binding handles are made as helpers need them, while the other groups use
 * handles directly. Identification must be read before the recipient, which depends on the model
 * code. An exception undoes nothing: groups already read stay in the model.
 */
#include "fiscal/nfe/uNFeLeitorAnterior.h"

#include "core/utils/QORUtilsTexto.h"
#include "fiscal/bindings/nfe200/procNFe_v200.h"
#include "fiscal/bindings/nfe310/procNFe_v310.h"
#include "fiscal/nfe/uNFeCarga.h"
#include "fiscal/nfe/uNFeCodigos.h"
#include "fiscal/nfe/uNFeConversao.h"
#include "fiscal/nfe/uNFeLeituraComum.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/text/TextUtils.h"

using namespace NFeCodigos;
using namespace NFeConversao;

namespace {

// The two layouts differ in a few element names and in what layout 3.10 adds.
enum class Layout { v200, v310 };

// The hot groups of every item, each taken in one pass over its children.
template <Layout L>
struct Visoes;
// A view is built from one node and exposes its children as members named after their tags. The
// loaders name these types through Visoes<L>, so both specialisations must offer the same four
// names: Det, Prod, Imposto and ICMS.
template <>
struct Visoes<Layout::v200> {
    XML_VIEW(Det, NFE200_Det)
    XML_VIEW(Prod, NFE200_Prod)
    XML_VIEW(Imposto, NFE200_Imposto)
    XML_VIEW(ICMS, NFE200_ICMS)
};
// Imposto is taken from the 4.00 set here, while the other three views are the 3.10 ones.
// CarregaImpostos reads vTotTrib and ICMSUFDest from this view, and does so in the 3.10 branch
// only.
template <>
struct Visoes<Layout::v310> {
    XML_VIEW(Det, NFE310_Det)
    XML_VIEW(Prod, NFE310_Prod)
    XML_VIEW(Imposto, NFE400_Imposto)
    XML_VIEW(ICMS, NFE310_ICMS)
};

// The binding's handle of a view's child, of the class the parent's getter gives; a null node reads
// as an absent group.
#define FILHO(pai, visao, tag) decltype((pai).Get_##tag())((visao).tag, documento)

// A code made only of blanks counts as missing, just like an empty one. The item, tax, carrier and
// instalment loaders rely on this test to decide whether a group or entry is there at all.
bool Presente(const QString& codigo) {
    return !Trim(codigo).isEmpty();
}

// ---- identification and parties ----

template <Layout L>
void CarregaIde(const auto& infNFe, TNotaFiscalEletronica& nota) {
    // Runs before the recipient is read, because CarregaDestinatario looks at the modNF stored
    // here. Numeric elements are fetched with the GetUTF8_ getters and converted by Inteiro or
    // Real, while texts and codes use the plain getters.
    const auto ide = infNFe.Get_ide();
    TIde& i = *nota.Identificacao;
    i.cUF = Inteiro(ide.GetUTF8_cUF());
    i.cNF = Real(ide.GetUTF8_cNF());
    i.natOp = ide.Get_natOp();
    i.indPag = CodigoIndPag(ide.Get_indPag());
    i.modNF = ide.Get_mod();
    LeSerie(ide.GetUTF8_serie(), i);
    i.nNF = Real(ide.GetUTF8_nNF());
    // Layout 2.00 gives the exit date and exit time in separate elements and has no time zone to
    // load. Layout 3.10 has one element for each moment, and its texts are also handed to
    // CarregaFuso as written.
    if constexpr (L == Layout::v200) {
        i.dhEmi = DataHora(ide.Get_dEmi());
        i.dhSaiEnt = DataHora(ide.Get_dSaiEnt());
        // The exit time has its own element in this layout.
        if (const TDateTime hora = DataHora(ide.Get_hSaiEnt()); i.dhSaiEnt != 0 && hora > 0 && hora < 1) {
            // A TDateTime counts days, with the time as a fraction of a day, so the two parts
            // simply add up: a time of 0.75 moves the date to 18:00. With no exit date, or with a
            // time outside the range between 0 and 1, the date stays as it was read.
            i.dhSaiEnt += hora;
        }
    } else {
        const QString dhEmi = ide.Get_dhEmi();
        const QString dhSaiEnt = ide.Get_dhSaiEnt();
        i.dhEmi = DataHora(dhEmi);
        i.dhSaiEnt = DataHora(dhSaiEnt);
        // Needs the two source texts, not the converted dates, which is why they are held in
        // locals above.
        CarregaFuso(dhEmi, dhSaiEnt, nota);
        CarregaIndicadores(ide, i);
    }
    i.tpNF = CodigoTpNF(ide.Get_tpNF());
    i.cMunFG = Inteiro(ide.GetUTF8_cMunFG());
    i.tpImp = CodigoTpImp(ide.Get_tpImp());
    // The value already in the model goes into the conversion as its second argument, so this line
    // depends on what tpEmis held before the read.
    i.tpEmis = CodigoTpEmis(ide.Get_tpEmis(), i.tpEmis);
    i.cDV = Inteiro(ide.GetUTF8_cDV());
    i.tpAmb = CodigoTpAmb(ide.Get_tpAmb());
    i.finNFe = CodigoFinNFe(ide.Get_finNFe());
    i.procEmi = CodigoProcEmi(ide.Get_procEmi());
    i.verProc = ide.Get_verProc();
    i.dhCont = DataHora(ide.Get_dhCont());
    i.xJust = ide.Get_xJust();
    // One TNFref is added for each entry, and all its forms (refNFe, refCTe, refNF, refNFP,
    // refECF) are read without asking which one the entry uses. A form that is missing reads as an
    // absent group, so the code that uses the list has to tell the forms apart by their content.
    for (const auto xml : ide.Get_NFref()) {
        auto ref = std::make_unique<TNFref>();
        ref->refNFe = xml.Get_refNFe();
        ref->refCTe = xml.Get_refCTe();
        const auto refNF = xml.Get_refNF();
        ref->RefNF->cUF = Inteiro(refNF.GetUTF8_cUF());
        ref->RefNF->AAMM = refNF.Get_AAMM();
        ref->RefNF->CNPJ = refNF.Get_CNPJ();
        ref->RefNF->modelo = refNF.Get_mod();
        ref->RefNF->serie = Inteiro(refNF.GetUTF8_serie());
        ref->RefNF->nNF = Inteiro(refNF.GetUTF8_nNF());
        const auto refNFP = xml.Get_refNFP();
        TRefNFP& nfp = *ref->RefNFP;
        nfp.cUF = Inteiro(refNFP.GetUTF8_cUF());
        nfp.AAMM = refNFP.Get_AAMM();
        const QString cnpj = refNFP.Get_CNPJ();
        // The producer's document is a CNPJ or a CPF kept in one field; the CPF is looked up only
        // when the CNPJ is empty.
        nfp.CNPJCPF = cnpj.isEmpty() ? refNFP.Get_CPF() : cnpj;
        // Assigned only when the file has a text, so the value a new TRefNFP starts with survives
        // a missing IE.
        if (const QString ie = refNFP.Get_IE(); !ie.isEmpty()) {
            nfp.IE = ie;
        }
        nfp.modelo = refNFP.Get_mod();
        nfp.serie = Inteiro(refNFP.GetUTF8_serie());
        nfp.nNF = Inteiro(refNFP.GetUTF8_nNF());
        const auto refECF = xml.Get_refECF();
        ref->RefECF->modelo = refECF.Get_mod();
        ref->RefECF->nECF = refECF.Get_nECF();
        ref->RefECF->nCOO = refECF.Get_nCOO();
        i.NFref.push_back(std::move(ref));
    }
}

// CNPJ and CPF are copied to separate fields here, with no choice between them and no person type
// set, unlike the recipient and the carrier.
void CarregaEmitente(const auto& infNFe, TNotaFiscalEletronica& nota) {
    const auto emitente = infNFe.Get_emit();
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

template <Layout L>
void CarregaDestinatario(const auto& infNFe, TNotaFiscalEletronica& nota) {
    // The document number decides the person type: a CNPJ that is not empty makes a company,
    // anything else a natural person. TipoPessoa is set before the number is stored, and that
    // order should be kept, since SetCNPJCPF is a setter on the same object. Only layout 3.10 also
    // considers a foreign identification.
    const auto dest = infNFe.Get_dest();
    TDestinatario& d = *nota.Destinatario;
    if (const QString cnpj = dest.Get_CNPJ(); !cnpj.isEmpty()) {
        d.TipoPessoa = tpPessoaJuridica;
        d.SetCNPJCPF(cnpj);
    } else {
        d.TipoPessoa = tpPessoaFisica;
        if constexpr (L == Layout::v310) {
            LeCPFOuEstrangeiro(dest.Get_CPF(), dest.Get_idEstrangeiro(), d);
        } else {
            d.SetCNPJCPF(dest.Get_CPF());
        }
    }
    d.xNome = dest.Get_xNome();
    if constexpr (L == Layout::v310) {
        // A consumer invoice reads the address only when it has a street.
        const QString& modelo = nota.Identificacao->modNF;
        const bool consumidor = modelo == QLatin1String("65") || modelo == QLatin1String("59");
        // Worked cases: model 55 goes on whether or not there is a street; 65 or 59 goes on only
        // if xLgr is still not empty after TrocaCaracteresEspeciais; any other model code, an
        // empty one included, stops here. The model comes from CarregaIde, so that must have run
        // first.
        if (modelo != QLatin1String("55") &&
            !(consumidor &&
              !TrocaCaracteresEspeciais(dest.Get_enderDest().Get_xLgr(), QString(), false).isEmpty())) {
            // Ends the whole recipient, not just its address: IE, ISUF, Email, indIEDest and IM
            // also keep the values the model already had. The document number and the name were
            // stored above and remain.
            return;
        }
    }
    CarregaEndereco(dest.Get_enderDest(), *d.enderDest);
    d.IE = dest.Get_IE();
    d.ISUF = dest.Get_ISUF();
    d.Email = dest.Get_email();
    if constexpr (L == Layout::v310) {
        d.indIEDest = dest.Get_indIEDest();
        d.IM = dest.Get_IM();
    }
}

// ---- items: product data ----

void CarregaProd(const auto& prod, TProduto& p) {
    // Takes the view, not the binding handle, so each member is a child node already found. Texto
    // yields its text, and numbers go through XMLSingleText before Real or Inteiro.
    p.cProd = Texto(prod.cProd);
    p.cEAN = Texto(prod.cEAN);
    p.xProd = Texto(prod.xProd);
    p.NCM = Texto(prod.NCM);
    // Compiled only for a view that has a CEST member, so one function serves both layouts without
    // a Layout parameter.
    if constexpr (requires { prod.CEST; }) {
        p.CEST = Texto(prod.CEST);
    }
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
    // The only number of the product that is converted with an explicit second argument, 1, as its
    // default.
    p.indTot = Inteiro(XMLSingleText(prod.indTot), 1);
    p.xPed = Texto(prod.xPed);
    p.nItemPed = Texto(prod.nItemPed);
}

// Only the first DI and its first addition fit the model; a DI without addition keeps it empty.
void CarregaDI(const auto& prod, TProduto& p) {
    const auto lista = prod.Get_DI();
    // Items(0) is asked for only after the count is known to be above zero, here and for the
    // additions below. A product with two DI of three additions each ends with the first DI and
    // its first addition; one with no DI leaves p.DI untouched.
    if (lista.Count() == 0) {
        return;
    }
    const auto di = lista.Items(0);
    TDI& d = *p.DI;
    d.nDI = di.Get_nDI();
    d.dDI = Data(di.Get_dDI());
    d.xLocDesemb = di.Get_xLocDesemb();
    d.UFDesemb = di.Get_UFDesemb();
    d.dDesemb = Data(di.Get_dDesemb());
    // The test is on the binding class, so the transport data is read only where the layout's DI
    // has that element.
    if constexpr (requires { di.Get_tpViaTransp(); }) {
        CarregaTransporteDI(di, d);
    }
    d.cExportador = di.Get_cExportador();
    const auto adis = di.Get_adi();
    if (adis.Count() == 0) {
        return;
    }
    const auto adi = adis.Items(0);
    d.nAdicao = Inteiro(adi.GetUTF8_nAdicao());
    d.nSeqAdic = Inteiro(adi.GetUTF8_nSeqAdic());
    d.cFabricante = adi.Get_cFabricante();
    d.vDescDI = Real(adi.GetUTF8_vDescDI());
}

// ---- items: taxes ----

// The relieved ICMS of layout 3.10, kept when positive with its reason; in ICMS40 a value that is
// not positive is zero.
template <bool ZeraSeNaoPositivo = false>
void LeDesoneracao(const auto& g, TIcms& icms) {
    // For a group class without this element the body is empty, so callers can invoke it for every
    // layout without testing.
    if constexpr (requires { g.GetUTF8_vICMSDeson(); }) {
        const double deson = Real(g.GetUTF8_vICMSDeson());
        // A value of 12.50 is stored together with its reason. A value of 0 leaves both fields
        // alone, except for ICMS40, where the amount becomes 0 and motDesICMS still keeps what it
        // had.
        if (deson > 0) {
            icms.vICMSDeson = deson;
            icms.motDesICMS = g.Get_motDesICMS();
        } else if (ZeraSeNaoPositivo) {
            icms.vICMSDeson = 0;
        }
    }
}

void LeCodigo(const auto& g, TIcms& icms) {
    // The simplified-regime groups identify themselves by CSOSN and the others by CST. Both end in
    // icms.CST, so readers of the model find one code whatever the regime.
    if constexpr (requires { g.Get_CSOSN(); }) {
        icms.CST = g.Get_CSOSN();
    } else {
        icms.CST = g.Get_CST();
    }
    icms.orig = g.Get_orig();
}

// A group is judged by its code, not by its node: a group element whose CST or CSOSN is blank is
// treated as absent and none of its values are read.
bool GrupoPresente(const auto& g) {
    if constexpr (requires { g.Get_CSOSN(); }) {
        return Presente(g.Get_CSOSN());
    } else {
        return Presente(g.Get_CST());
    }
}

// The issuer's own ICMS: base, rate and amount. The reduction is read only from group classes that
// have pRedBC; for the others the model's value is left alone.
void LeProprio(const auto& g, TIcms& icms) {
    icms.modBC = CodigoModBC(g.Get_modBC());
    if constexpr (requires { g.GetUTF8_pRedBC(); }) {
        icms.pRedBC = Real(g.GetUTF8_pRedBC());
    }
    icms.vBC = Real(g.GetUTF8_vBC());
    icms.pICMS = Real(g.GetUTF8_pICMS());
    icms.vICMS = Real(g.GetUTF8_vICMS());
}

// The simplified-regime groups carry no margin or reduction that the model would take.
template <bool ComMargem = true>
void LeST(const auto& g, TIcms& icms) {
    icms.modBCST = CodigoModBCSTB(g.Get_modBCST());
    if constexpr (ComMargem) {
        icms.pMVAST = Real(g.GetUTF8_pMVAST());
        icms.pRedBCST = Real(g.GetUTF8_pRedBCST());
    }
    icms.vBCST = Real(g.GetUTF8_vBCST());
    icms.pICMSST = Real(g.GetUTF8_pICMSST());
    icms.vICMSST = Real(g.GetUTF8_vICMSST());
}

// Shared by the groups that report tax already withheld earlier: ICMS60, ICMSST and ICMSSN500.
void LeRetido(const auto& g, TIcms& icms) {
    icms.vBCSTRet = Real(g.GetUTF8_vBCSTRet());
    icms.vICMSSTRet = Real(g.GetUTF8_vICMSSTRet());
}

void LeCredito(const auto& g, TIcms& icms) {
    icms.pCredSN = Real(g.GetUTF8_pCredSN());
    icms.vCredICMSSN = Real(g.GetUTF8_vCredICMSSN());
}

template <Layout L>
void CarregaICMS(const auto& xml, const auto& visao, const IXMLDocument& documento, TIcms& icms) {
    // Held in a lambda because the two layouts call it at different places in the sequence. The
    // groups are tested one after another with no else, so if several are present the later one
    // wins on the fields they share. With both ICMS20 and ICMS40 filled, layout 2.00 ends with the
    // code of ICMS20 and layout 3.10 with that of ICMS40.
    const auto icms40 = [&] {
        if (const auto g = FILHO(xml, visao, ICMS40); GrupoPresente(g)) {
            LeCodigo(g, icms);
            LeDesoneracao<true>(g, icms);
        }
    };
    // Must stay ahead of the other groups in this layout, so that any of them present overrides
    // the code taken from ICMS40.
    if constexpr (L == Layout::v200) {
        icms40();
    }
    if (const auto g = FILHO(xml, visao, ICMS00); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeProprio(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMS10); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeProprio(g, icms);
        LeST(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMS20); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeProprio(g, icms);
        LeDesoneracao(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMS30); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeST(g, icms);
        LeDesoneracao(g, icms);
    }
    // Comes after ICMS00 to ICMS30 in this layout. Moving it would also change the relieved
    // amount: an ICMS40 without a positive value sets vICMSDeson to 0, even if ICMS20 or ICMS30
    // has just filled it.
    if constexpr (L == Layout::v310) {
        icms40();
    }
    if (const auto g = FILHO(xml, visao, ICMS51); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeProprio(g, icms);
        if constexpr (requires { g.GetUTF8_pDif(); }) {  // the deferral, in layout 3.10
            icms.vICMSOp = Real(g.GetUTF8_vICMSOp());
            icms.pDif = Real(g.GetUTF8_pDif());
            icms.vICMSDif = Real(g.GetUTF8_vICMSDif());
        }
    }
    if (const auto g = FILHO(xml, visao, ICMS60); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeRetido(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMS70); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeProprio(g, icms);
        LeST(g, icms);
        LeDesoneracao(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMS90); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeProprio(g, icms);
        LeST(g, icms);
        LeDesoneracao(g, icms);
    }
    // Uses the full own-tax and substitution readers and then adds the two fields that only this
    // group supplies, pBCOp and UFST.
    if (const auto g = FILHO(xml, visao, ICMSPart); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeProprio(g, icms);
        LeST(g, icms);
        icms.pBCOp = Real(g.GetUTF8_pBCOp());
        icms.UFST = g.Get_UFST();
    }
    // Withheld values as in ICMS60, plus the base and amount due to the destination state.
    if (const auto g = FILHO(xml, visao, ICMSST); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeRetido(g, icms);
        icms.vBCSTDest = Real(g.GetUTF8_vBCSTDest());
        icms.vICMSSTDest = Real(g.GetUTF8_vICMSSTDest());
    }
    if (const auto g = FILHO(xml, visao, ICMSSN101); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeCredito(g, icms);
    }
    // Only the code and the origin are taken; the amounts in icms stay as they were.
    if (const auto g = FILHO(xml, visao, ICMSSN102); GrupoPresente(g)) {
        LeCodigo(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMSSN201); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeST<false>(g, icms);
        LeCredito(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMSSN202); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeST<false>(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMSSN500); GrupoPresente(g)) {
        LeCodigo(g, icms);
        LeRetido(g, icms);
    }
    if (const auto g = FILHO(xml, visao, ICMSSN900); GrupoPresente(g)) {
        LeCodigo(g, icms);
        // The three values are read one by one instead of through LeProprio, so modBC and pRedBC
        // are not taken from this group.
        icms.vBC = Real(g.GetUTF8_vBC());
        icms.pICMS = Real(g.GetUTF8_pICMS());
        icms.vICMS = Real(g.GetUTF8_vICMS());
        LeST<false>(g, icms);
        LeCredito(g, icms);
    }
}

// The quantity form of PIS and COFINS: taxed quantity and amount per unit.
void LeQuantidade(const auto& g, auto& m) {
    // Works on any model with these two fields; it serves PIS, COFINS and both of their
    // substitution groups.
    m.qBCProd = Real(g.GetUTF8_qBCProd());
    m.vAliqProd = Real(g.GetUTF8_vAliqProd());
}

// The PIS and COFINS alternatives: rate, quantity, not taxed, other; the later present one wins.
template <class TModelo>
void CarregaPISCOFINS(const auto& aliq, const auto& qtde, const auto& nt, const auto& outr, TModelo& m,
                      double TModelo::*aliquota, double TModelo::*valor, auto lerAliquota, auto lerValor) {
    // The rate and amount have different names in TPIS and TCOFINS, so the caller passes member
    // pointers for the model side and small getters for the XML side. That lets one body fill, for
    // instance, pPIS and vPIS or pCOFINS and vCOFINS.
    const auto leValores = [&](const auto& g) {
        m.CST = g.Get_CST();
        m.vBC = Real(g.GetUTF8_vBC());
        m.*aliquota = Real(lerAliquota(g));
        m.*valor = Real(lerValor(g));
    };
    if (Presente(aliq.Get_CST())) {
        leValores(aliq);
    }
    // The quantity form sets the code, quantity, unit amount and total, and does not touch the
    // base or the percentage rate.
    if (Presente(qtde.Get_CST())) {
        m.CST = qtde.Get_CST();
        LeQuantidade(qtde, m);
        m.*valor = Real(lerValor(qtde));
    }
    if (Presente(nt.Get_CST())) {
        // Changes the code alone. If a rate group were present too, the model would hold the code
        // of the not-taxed group with the amounts of the rate group.
        m.CST = nt.Get_CST();
    }
    if (Presente(outr.Get_CST())) {
        leValores(outr);
        // The "other" group may be computed by rate or by quantity, so both sets of fields are
        // read.
        LeQuantidade(outr, m);
    }
}

template <Layout L>
void CarregaImpostos(const auto& det, const auto& visaoDet, const IXMLDocument& documento, TProduto& p) {
    TImposto& imp = *p.Imposto;
    const auto impostoXml = FILHO(det, visaoDet, imposto);
    // The imposto node is scanned once into this view, and the ICMS view used below is built from
    // its ICMS child. FILHO needs both the parent handle, for the type, and the view, for the
    // node.
    const typename Visoes<L>::Imposto visao(visaoDet.imposto);
    const auto icms = FILHO(impostoXml, visao, ICMS);
    CarregaICMS<L>(icms, typename Visoes<L>::ICMS(visao.ICMS), documento, *imp.ICMS);

    if constexpr (L == Layout::v310) {
        imp.vTotTrib = Real(XMLSingleText(visao.vTotTrib));
        // Checks the node itself, so ICMSUFDest in the model is written only if the file has the
        // group.
        if (const auto uf = FILHO(impostoXml, visao, ICMSUFDest); uf.DOMNode()) {
            CarregaICMSUFDest(uf, *imp.ICMSUFDest);
        }
    }
    CarregaII(FILHO(impostoXml, visao, II), *imp.II);
    const auto ipi = FILHO(impostoXml, visao, IPI);
    CarregaEnquadramentoIPI(ipi, *imp.IPI);
    // IPITrib brings a code and amounts, IPINT just a code. IPINT is read second, so its code
    // prevails if both are filled.
    if (const auto g = ipi.Get_IPITrib(); Presente(g.Get_CST())) {
        imp.IPI->CST = g.Get_CST();
        imp.IPI->vBC = Real(g.GetUTF8_vBC());
        imp.IPI->pIPI = Real(g.GetUTF8_pIPI());
        imp.IPI->vIPI = Real(g.GetUTF8_vIPI());
    }
    if (const auto g = ipi.Get_IPINT(); Presente(g.Get_CST())) {
        imp.IPI->CST = g.Get_CST();
    }

    const auto pis = FILHO(impostoXml, visao, PIS);
    CarregaPISCOFINS(
        pis.Get_PISAliq(), pis.Get_PISQtde(), pis.Get_PISNT(), pis.Get_PISOutr(), *imp.Pis, &TPIS::pPIS,
        &TPIS::vPIS, [](const auto& g) { return g.GetUTF8_pPIS(); },
        [](const auto& g) { return g.GetUTF8_vPIS(); });
    const auto pisST = FILHO(impostoXml, visao, PISST);
    // The substitution groups of PIS and COFINS have no code to test, so their fields are always
    // assigned, an absent group included.
    imp.PisST->vBC = Real(pisST.GetUTF8_vBC());
    imp.PisST->pPIS = Real(pisST.GetUTF8_pPIS());
    imp.PisST->vPIS = Real(pisST.GetUTF8_vPIS());
    LeQuantidade(pisST, *imp.PisST);

    const auto cofins = FILHO(impostoXml, visao, COFINS);
    CarregaPISCOFINS(
        cofins.Get_COFINSAliq(), cofins.Get_COFINSQtde(), cofins.Get_COFINSNT(), cofins.Get_COFINSOutr(),
        *imp.Cofins, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, [](const auto& g) { return g.GetUTF8_pCOFINS(); },
        [](const auto& g) { return g.GetUTF8_vCOFINS(); });
    const auto cofinsST = FILHO(impostoXml, visao, COFINSST);
    imp.CofinsST->vBC = Real(cofinsST.GetUTF8_vBC());
    imp.CofinsST->pCOFINS = Real(cofinsST.GetUTF8_pCOFINS());
    imp.CofinsST->vCOFINS = Real(cofinsST.GetUTF8_vCOFINS());
    LeQuantidade(cofinsST, *imp.CofinsST);

    const auto issqn = FILHO(impostoXml, visao, ISSQN);
    imp.ISSQN->vBC = Real(issqn.GetUTF8_vBC());
    imp.ISSQN->vAliq = Real(issqn.GetUTF8_vAliq());
    imp.ISSQN->vISSQN = Real(issqn.GetUTF8_vISSQN());
    imp.ISSQN->cMunFG = Inteiro(issqn.GetUTF8_cMunFG());
    imp.ISSQN->cListServ = issqn.Get_cListServ();
    // The fields of this branch exist only in layout 3.10; cSitTrib, in the other branch, is read
    // only for layout 2.00. Base, rate, amount, town and service code above are common to both.
    if constexpr (L == Layout::v310) {
        imp.ISSQN->vDeducao = Real(issqn.GetUTF8_vDeducao());
        imp.ISSQN->vOutro = Real(issqn.GetUTF8_vOutro());
        imp.ISSQN->vDescIncond = Real(issqn.GetUTF8_vDescIncond());
        imp.ISSQN->vDescCond = Real(issqn.GetUTF8_vDescCond());
        imp.ISSQN->vISSRet = Real(issqn.GetUTF8_vISSRet());
        imp.ISSQN->indISS = Inteiro(issqn.GetUTF8_indISS());
        imp.ISSQN->cServico = issqn.Get_cServico();
        imp.ISSQN->cMun = issqn.Get_cMun();
        imp.ISSQN->cPais = issqn.Get_cPais();
        imp.ISSQN->nProcesso = issqn.Get_nProcesso();
        imp.ISSQN->indIncentivo = Inteiro(issqn.GetUTF8_indIncentivo());
    } else {
        imp.ISSQN->cSitTrib = issqn.Get_cSitTrib();
    }
}

// A det without product code is skipped and leaves no place behind.
template <Layout L>
void CarregaItens(const auto& infNFe, TNotaFiscalEletronica& nota) {
    for (const auto det : infNFe.Get_det()) {
        // The name is not free to change: the FILHO macro refers to a variable called documento
        // wherever it is used.
        const IXMLDocument& documento = det.OwnerDocument();
        const typename Visoes<L>::Det visaoDet(det.DOMNode());
        const typename Visoes<L>::Prod prod(visaoDet.prod);
        // Tested on the view before any TProduto is created, so a skipped det costs no allocation.
        // Of three det with a blank code in the second, two products result, at positions 0 and 1.
        if (!Presente(Texto(prod.cProd))) {
            continue;
        }
        const auto prodXml = FILHO(det, visaoDet, prod);
        auto p = std::make_unique<TProduto>();
        CarregaProd(prod, *p);
        if constexpr (L == Layout::v310) {
            // The view gives one NVE node; the rest are reached by moving to the next sibling of
            // the same name, until a null node ends the loop. Three NVE elements append three
            // texts, and none leaves the list as it is.
            for (pugi::xml_node nve = prod.NVE; nve; nve = nve.next_sibling(nve.name())) {
                p->NVE.append(Texto(nve));
            }
        }
        CarregaDI(prodXml, *p);
        p->nFCI = Texto(prod.nFCI);
        CarregaVeiculo(FILHO(prodXml, prod, veicProd), *p->veicProd);
        // Of the fuel group only the ANP code is kept, and only when it is not empty.
        if (const QString anp = FILHO(prodXml, prod, comb).Get_cProdANP(); !anp.isEmpty()) {
            p->cProdANP = anp;
        }
        CarregaImpostos<L>(det, visaoDet, documento, *p);
        // An Exception raised while reading the additional text costs just that text, not the
        // item. The other reads of the item have no such guard, so their exceptions leave the
        // function.
        try {
            p->infAdProd = det.Get_infAdProd();
        } catch (const Exception&) {
            p->infAdProd = QString();
        }
        // The product joins the note only once it is completely read. If an exception interrupts
        // an item, that item is dropped with its unique_ptr, while the earlier ones stay in
        // Produtos.
        nota.Produtos.push_back(std::move(p));
    }
}

// ---- totals, transport, billing, additional information, protocol ----

template <Layout L>
void CarregaTotais(const auto& infNFe, TNotaFiscalEletronica& nota) {
    // The totals are copied as the file states them; nothing is summed from the items or compared
    // with them. None of the three groups is tested for presence, so their fields are assigned on
    // every read.
    const auto total = infNFe.Get_total();
    const auto icms = total.Get_ICMSTot();
    TTotalICMS& t = *nota.TotalICMS;
    t.vBC = Real(icms.GetUTF8_vBC());
    t.vICMS = Real(icms.GetUTF8_vICMS());
    if constexpr (L == Layout::v310) {
        t.vICMSDeson = Real(icms.GetUTF8_vICMSDeson());
        CarregaTotaisUFDest(icms, t);
    }
    t.vBCST = Real(icms.GetUTF8_vBCST());
    t.vST = Real(icms.GetUTF8_vST());
    t.vProd = Real(icms.GetUTF8_vProd());
    t.vFrete = Real(icms.GetUTF8_vFrete());
    t.vSeg = Real(icms.GetUTF8_vSeg());
    t.vDesc = Real(icms.GetUTF8_vDesc());
    t.vII = Real(icms.GetUTF8_vII());
    t.vIPI = Real(icms.GetUTF8_vIPI());
    t.vPIS = Real(icms.GetUTF8_vPIS());
    t.vCOFINS = Real(icms.GetUTF8_vCOFINS());
    t.vOutro = Real(icms.GetUTF8_vOutro());
    t.vNF = Real(icms.GetUTF8_vNF());
    if constexpr (L == Layout::v310) {
        t.vTotTrib = Real(icms.GetUTF8_vTotTrib());
    }

    const auto issqn = total.Get_ISSQNtot();
    TTotalISSQN& s = *nota.TotalISSQN;
    s.vServ = Real(issqn.GetUTF8_vServ());
    s.vBC = Real(issqn.GetUTF8_vBC());
    s.vISS = Real(issqn.GetUTF8_vISS());
    s.vPIS = Real(issqn.GetUTF8_vPIS());
    s.vCOFINS = Real(issqn.GetUTF8_vCOFINS());
    // For layout 2.00 these ISSQN fields are not assigned, so the model keeps the values it had.
    if constexpr (L == Layout::v310) {
        s.dCompet = Data(issqn.Get_dCompet());
        s.vDeducao = Real(issqn.GetUTF8_vDeducao());
        s.vOutro = Real(issqn.GetUTF8_vOutro());
        s.vDescIncond = Real(issqn.GetUTF8_vDescIncond());
        s.vDescCond = Real(issqn.GetUTF8_vDescCond());
        s.vISSRet = Real(issqn.GetUTF8_vISSRet());
        s.cRegTrib = issqn.Get_cRegTrib();
    }

    const auto ret = total.Get_retTrib();
    TTotalRetencaoTributos& r = *nota.TotalRetencaoTributos;
    r.vRetPIS = Real(ret.GetUTF8_vRetPIS());
    r.vRetCOFINS = Real(ret.GetUTF8_vRetCOFINS());
    r.vRetCSLL = Real(ret.GetUTF8_vRetCSLL());
    r.vBCIRRF = Real(ret.GetUTF8_vBCIRRF());
    r.vIRRF = Real(ret.GetUTF8_vIRRF());
    r.vBCRetPrev = Real(ret.GetUTF8_vBCRetPrev());
    r.vRetPrev = Real(ret.GetUTF8_vRetPrev());
}

void CarregaTransporte(const auto& infNFe, TNotaFiscalEletronica& nota) {
    const auto transp = infNFe.Get_transp();
    TFrete& f = *nota.Frete;
    f.modFrete = CodigoModFrete(transp.Get_modFrete());
    const auto transporta = transp.Get_transporta();
    f.xNome = transporta.Get_xNome();
    f.xEnder = transporta.Get_xEnder();
    f.xMun = transporta.Get_xMun();
    f.UF = transporta.Get_UF();
    f.IE = transporta.Get_IE();
    // The CPF is consulted only when the CNPJ is blank, and only that branch sets the person type,
    // before calling the setter.
    if (const QString cnpj = transporta.Get_CNPJ(); Presente(cnpj)) {
        f.SetCNPFCPF(cnpj);
    } else {
        f.TipoPessoa = tpPessoaFisica;  // a CPF keeps its 11 digits
        f.SetCNPFCPF(transporta.Get_CPF());
    }
    const auto ret = transp.Get_retTransp();
    f.vServ = Real(ret.GetUTF8_vServ());
    f.vBCRet = Real(ret.GetUTF8_vBCRet());
    f.pICMSRet = Real(ret.GetUTF8_pICMSRet());
    f.vICMSRet = Real(ret.GetUTF8_vICMSRet());
    f.CFOP = ret.Get_CFOP();
    f.cMunFG = Inteiro(ret.GetUTF8_cMunFG());
    const auto veiculo = transp.Get_veicTransp();
    f.placa = veiculo.Get_placa();
    f.UFPlaca = veiculo.Get_UF();
    f.RNTC = veiculo.Get_RNTC();
    const auto volumes = transp.Get_vol();
    // Volumes are gathered locally and handed over in a single call, so the setter receives the
    // complete list, and an empty one when the file has no vol.
    std::vector<TVolume> lidos;
    for (int i = 0; i < volumes.Count(); ++i) {
        const auto vol = volumes.Items(i);
        // Filled by position, so the order here has to follow the declaration of TVolume:
        // quantity, three texts, net weight, gross weight. The closing empty braces are the seal
        // list, which the loop below fills.
        TVolume volume{Inteiro(vol.GetUTF8_qVol()), vol.Get_esp(),           vol.Get_marca(),
                       vol.Get_nVol(),              Real(vol.GetUTF8_pesoL()), Real(vol.GetUTF8_pesoB()), {}};
        for (const auto lacre : vol.Get_lacres()) {
            volume.lacres << lacre.Get_nLacre();
        }
        lidos.push_back(std::move(volume));
    }
    f.SetVolumes(std::move(lidos));
}

void CarregaCobranca(const auto& infNFe, TNotaFiscalEletronica& nota) {
    const auto cobr = infNFe.Get_cobr();
    // Without the billing group neither Fatura nor Titulos is touched. Inside it, the invoice data
    // and the instalments are independent: either can be there without the other.
    if (cobr.IsNull()) {
        return;
    }
    if (const auto fat = cobr.Get_fat(); !fat.IsNull()) {
        nota.Fatura->nFat = fat.Get_nFat();
        nota.Fatura->vOrig = Real(fat.GetUTF8_vOrig());
        nota.Fatura->vDesc = Real(fat.GetUTF8_vDesc());
        nota.Fatura->vLiq = Real(fat.GetUTF8_vLiq());
    }
    for (const auto dup : cobr.Get_dup()) {
        const QString nDup = dup.Get_nDup();
        // An instalment is recognised by its number; with a blank one, its due date and value are
        // not read either.
        if (!Presente(nDup)) {
            continue;
        }
        auto titulo = std::make_unique<TTitulo>();
        titulo->nDup = nDup;
        titulo->dVenc = Data(dup.Get_dVenc());
        titulo->vDup = Real(dup.GetUTF8_vDup());
        nota.Titulos.push_back(std::move(titulo));
    }
}

template <Layout L>
void CarregaInfAdic(const auto& infNFe, TNotaFiscalEletronica& nota) {
    const auto infAdic = infNFe.Get_infAdic();
    nota.infAdFisco = infAdic.Get_infAdFisco();
    nota.infCpl = infAdic.Get_infCpl();
    // The printing flags start from known values on every read, so nothing from an earlier use of
    // the note remains. The code below may switch ImpTotDesc on, and AplicaOpcoesImpressao
    // receives the note last.
    nota.ImpPerDesc = false;
    nota.ImpValDesc = false;
    nota.ImpTotDesc = false;
    nota.ImpDtHrSaida = false;
    nota.ImpCRT = QStringLiteral("N");
    QString opcoes;
    if constexpr (L == Layout::v200) {
        // One obsCont at most; the options only when it carries the suite's mark.
        const auto obsCont = infAdic.Get_obsCont();
        // Marked text becomes the options; any other entry is passed on as a third-party remark
        // and turns ImpTotDesc on. No count is checked first, unlike in layout 3.10.
        if (obsCont.Get_xCampo() == kMarcaOpcoes) {
            opcoes = obsCont.Get_xTexto();
        } else {
            nota.ImpTotDesc = true;
            AdicionaObsDeTerceiro(nota, obsCont.Get_xCampo(), obsCont.Get_xTexto());
        }
        nota.RegDpec = infAdic.Get_obsFisco().Get_xTexto();
    } else {
        // The options come from the first entry with the suite's mark, RegDpec from its own entry.
        const auto lista = infAdic.Get_obsCont();
        bool temMarca = false;
        for (const auto obs : lista) {
            const QString campo = obs.Get_xCampo();
            AdicionaObsDeTerceiro(nota, campo, obs.Get_xTexto());
            // An entry whose name starts with PAG is also given to AdicionaObsCont, in addition to
            // the call above that every entry gets.
            if (campo.startsWith(QLatin1String("PAG"))) {
                AdicionaObsCont(nota, campo, obs.Get_xTexto());
            }
            // The flag, not the text, records that the mark was found, so a first marked entry
            // with an empty text still counts and a second one cannot replace it. For REGDPEC the
            // opposite holds: the last entry wins.
            if (campo == kMarcaOpcoes && !temMarca) {
                temMarca = true;
                opcoes = obs.Get_xTexto();
            } else if (campo == QLatin1String("REGDPEC")) {
                nota.RegDpec = obs.Get_xTexto();
            }
        }
        // Two entries without the mark turn ImpTotDesc on; an empty list leaves it off, as does a
        // marked entry anywhere in the list.
        if (lista.Count() > 0 && !temMarca) {
            nota.ImpTotDesc = true;
        }
        // Layout 3.10 keeps every obsFisco as a name and text pair, whereas layout 2.00 takes a
        // single one and stores its text in RegDpec.
        for (const auto obs : infAdic.Get_obsFisco()) {
            auto fisco = std::make_unique<TObsFisco>();
            fisco->xCampo = obs.Get_xCampo();
            fisco->xTexto = obs.Get_xTexto();
            nota.ObsFisco.push_back(std::move(fisco));
        }
    }
    // Called even when opcoes is empty, and only after the defaults and ImpTotDesc are set; placed
    // earlier, the assignments above could overwrite what it decides.
    AplicaOpcoesImpressao(nota, opcoes);
}

// A pick-up or delivery place: its document and address, when the file has the group.
void CarregaLocal(const auto& xml, TLocal& local) {
    if (!xml.DOMNode()) {
        return;
    }
    // Joining the two works as a choice because a place is identified by one or the other: with an
    // empty CNPJ the result is the CPF alone.
    local.CpfCnpj = xml.Get_CNPJ() + xml.Get_CPF();
    local.Logradouro = xml.Get_xLgr();
    local.Numero = xml.Get_nro();
    local.Complemento = xml.Get_xCpl();
    local.Bairro = xml.Get_xBairro();
    local.CodMunicipio = xml.Get_cMun();
    local.NomeMunicipio = xml.Get_xMun();
    local.UF = xml.Get_UF();
}

// The groups that hold no item, each when present.
template <Layout L>
void CarregaGruposDaNota(const auto& infNFe, TNotaFiscalEletronica& nota) {
    CarregaLocal(infNFe.Get_retirada(), *nota.LocalRetirada);
    CarregaLocal(infNFe.Get_entrega(), *nota.LocalEntrega);
    // Only layout 3.10 reads the authorised readers of the XML and the payments at this level.
    if constexpr (L == Layout::v310) {
        CarregaAutXML(infNFe.Get_autXML(), nota);
        CarregaPagamentos(infNFe.Get_pag(), nota);
    }
    CarregaExporta(infNFe.Get_exporta(), *nota.Exporta);
    CarregaCompra(infNFe.Get_compra(), *nota.Compra);
}

// An empty or unreadable receipt time leaves the authorisation time empty.
void CarregaProtocolo(const auto& nfeProc, TNotaFiscalEletronica& nota) {
    // Reached only when the file wraps the invoice in nfeProc; for a bare NFe this reader does not
    // call nota.Protocolo() at all.
    const auto infProt = nfeProc.Get_protNFe().Get_infProt();
    TProtocolo& p = nota.Protocolo();
    p.nProt = infProt.Get_nProt();
    p.DtHrAutorizacao = DataHoraRecebimento(infProt.Get_dhRecbto(), 0);
}

template <Layout L, class TNfeProc, class TNFe>
void Le(const TNFeCarregado& carga, TNotaFiscalEletronica& nota) {
    // The protocol belongs to the outer nfeProc, which may be missing, while the invoice is read
    // from carga.NFe in either case.
    if (carga.NfeProc) {
        CarregaProtocolo(TNfeProc(carga.NfeProc, carga.Documento), nota);
    }
    const auto infNFe = TNFe(carga.NFe, carga.Documento).Get_infNFe();
    // The access key is derived from the Id attribute of infNFe, not from the protocol, so an
    // invoice without nfeProc gets one too.
    nota.SetChaveDeAcesso(ChaveDoId(infNFe.Get_Id()));
    // Must precede CarregaDestinatario, which in layout 3.10 decides by modNF whether to read the
    // address and the fields after it.
    CarregaIde<L>(infNFe, nota);
    CarregaEmitente(infNFe, nota);
    CarregaDestinatario<L>(infNFe, nota);
    CarregaItens<L>(infNFe, nota);
    CarregaTotais<L>(infNFe, nota);
    CarregaTransporte(infNFe, nota);
    CarregaCobranca(infNFe, nota);
    CarregaInfAdic<L>(infNFe, nota);
    CarregaGruposDaNota<L>(infNFe, nota);
}

}  // namespace

void LeNFe200(const TNFeCarregado& Carga, TNotaFiscalEletronica& Nota) {
    Le<Layout::v200, procNFe_v200::IXMLTNfeProc, procNFe_v200::IXMLTNFe>(Carga, Nota);
}

// The Layout value and the two binding classes must belong together: the value selects views and
// branches, the classes supply the getters that those branches call.
void LeNFe310(const TNFeCarregado& Carga, TNotaFiscalEletronica& Nota) {
    Le<Layout::v310, procNFe_v310::IXMLTNfeProc, procNFe_v310::IXMLTNFe>(Carga, Nota);
}
