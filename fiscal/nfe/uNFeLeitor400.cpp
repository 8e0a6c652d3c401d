/*
 * Reads the parsed tree of a layout 4.00 NF-e into a TNotaFiscalEletronica. LeNFe400 takes one
 * view of infNFe and hands it to a loader for each part of the invoice; the loaders open views of
 * the nested groups, convert the text they find and store it in the model's objects. For each
 * item, three ICMS readers in turn fill the same TIcms from one shared view. The identification
 * must be loaded before the recipient, because the document model decides how much of the
 * recipient is read. Repeated groups are appended to the model's lists, so the invoice passed in
 * should be a fresh one.
 */
#include "fiscal/nfe/uNFeLeitor400.h"

#include <optional>
#include <string_view>
#include <utility>

#include "core/utils/QORUtilsTexto.h"
#include "fiscal/bindings/nfe400/procNFe_v400.h"
#include "fiscal/nfe/uNFeCarga.h"
#include "fiscal/nfe/uNFeCodigos.h"
#include "fiscal/nfe/uNFeConversao.h"
#include "fiscal/nfe/uNFeLeituraComum.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/text/TextUtils.h"
#include "platform/xml/XMLReadTree.h"

using namespace NFeCodigos;
using namespace NFeConversao;
using namespace procNFe_v400;

namespace {

using No = const TXMLReadElement*;

// Stricter than isEmpty: a carrier's CNPJ or an instalment number made only of blanks counts as
// missing.
bool Vazio(const QString& texto) {
    return Trim(texto).isEmpty();
}

// The same for an element's text, without making a QString of it: what Trim removes, blanks and
// control characters, are the bytes up to 32 in UTF-8, where no other character has such a byte.
bool Vazio(No elemento) {
    for (const char c : XMLSingleText(elemento)) {
        // Plain char may be signed, and then bytes from 0x80 up would be negative and pass for
        // blanks. With the cast "ç", the bytes C3 A7, reads as 195 and 167 and counts as text.
        if (static_cast<unsigned char>(c) > 32) {
            return false;
        }
    }
    return true;
}

// The hot groups of every item, each taken in one pass over its children.
XML_VIEW_OVER(VisaoProd, No, NFE400_Prod)
XML_VIEW_OVER(VisaoICMS, No, NFE400_ICMS)
XML_VIEW_OVER(VisaoImposto, No, NFE400_Imposto)
XML_VIEW_OVER(VisaoDet, No, NFE400_Det)

// The invoice's header groups.
XML_VIEW_OVER(VisaoTNfeProc, No, NFE400_TNfeProc)
XML_VIEW_OVER(VisaoTProtNFe, No, NFE400_TProtNFe)
XML_VIEW_OVER(VisaoInfProt, No, NFE400_InfProt)

// The groups of infNFe the reader takes; emit, whose tag is a macro of the platform and no member's
// name, is found by its own look-up.
#define LEITOR400_InfNFe(A, T, C, L)                                                                   \
    C(ide)                                                                                             \
    C(dest)                                                                                            \
    C(retirada)                                                                                        \
    C(entrega) L(autXML) L(det) C(total) C(transp) C(cobr) C(pag) C(infIntermed) C(infAdic) C(exporta) \
        C(compra) C(infRespTec)
XML_VIEW_OVER(VisaoInfNFe, No, LEITOR400_InfNFe)

XML_VIEW_OVER(VisaoIde, No, NFE400_Ide)
XML_VIEW_OVER(VisaoNFref, No, NFE400_NFref)
XML_VIEW_OVER(VisaoRefNF, No, NFE400_RefNF)
XML_VIEW_OVER(VisaoRefNFP, No, NFE400_RefNFP)
XML_VIEW_OVER(VisaoRefECF, No, NFE400_RefECF)
XML_VIEW_OVER(VisaoEmit, No, NFE400_Emit)
XML_VIEW_OVER(VisaoEndereco, No, NFE400_TEndereco)
XML_VIEW_OVER(VisaoDest, No, NFE400_Dest)
XML_VIEW_OVER(VisaoLocal, No, NFE400_TLocal)
XML_VIEW_OVER(VisaoTotal, No, NFE400_Total)
XML_VIEW_OVER(VisaoICMSTot, No, NFE400_ICMSTot)
XML_VIEW_OVER(VisaoISSQNtot, No, NFE400_ISSQNtot)
XML_VIEW_OVER(VisaoRetTrib, No, NFE400_RetTrib)
XML_VIEW_OVER(VisaoTransp, No, NFE400_Transp)
XML_VIEW_OVER(VisaoTransporta, No, NFE400_Transporta)
XML_VIEW_OVER(VisaoRetTransp, No, NFE400_RetTransp)
XML_VIEW_OVER(VisaoVeiculo, No, NFE400_TVeiculo)
XML_VIEW_OVER(VisaoVol, No, NFE400_Vol)
XML_VIEW_OVER(VisaoLacres, No, NFE400_Lacres)
XML_VIEW_OVER(VisaoCobr, No, NFE400_Cobr)
XML_VIEW_OVER(VisaoFat, No, NFE400_Fat)
XML_VIEW_OVER(VisaoDup, No, NFE400_Dup)
XML_VIEW_OVER(VisaoPag, No, NFE400_Pag)
XML_VIEW_OVER(VisaoDetPag, No, NFE400_DetPag)
XML_VIEW_OVER(VisaoCard, No, NFE400_Card)
XML_VIEW_OVER(VisaoAutXML, No, NFE400_AutXML)
XML_VIEW_OVER(VisaoInfIntermed, No, NFE400_InfIntermed)
XML_VIEW_OVER(VisaoInfAdic, No, NFE400_InfAdic)
XML_VIEW_OVER(VisaoObsCont, No, NFE400_ObsCont)
XML_VIEW_OVER(VisaoObsFisco, No, NFE400_ObsFisco)
XML_VIEW_OVER(VisaoProcRef, No, NFE400_ProcRef)
XML_VIEW_OVER(VisaoExporta, No, NFE400_Exporta)
XML_VIEW_OVER(VisaoCompra, No, NFE400_Compra)
XML_VIEW_OVER(VisaoInfRespTec, No, NFE400_TInfRespTec)

// The groups of an item's taxes, each taken in one pass too.
XML_VIEW_OVER(VisaoICMS00, No, NFE400_ICMS00)
XML_VIEW_OVER(VisaoICMS02, No, NFE400_ICMS02)
XML_VIEW_OVER(VisaoICMS10, No, NFE400_ICMS10)
XML_VIEW_OVER(VisaoICMS15, No, NFE400_ICMS15)
XML_VIEW_OVER(VisaoICMS20, No, NFE400_ICMS20)
XML_VIEW_OVER(VisaoICMS30, No, NFE400_ICMS30)
XML_VIEW_OVER(VisaoICMS40, No, NFE400_ICMS40)
XML_VIEW_OVER(VisaoICMS51, No, NFE400_ICMS51)
XML_VIEW_OVER(VisaoICMS53, No, NFE400_ICMS53)
XML_VIEW_OVER(VisaoICMS60, No, NFE400_ICMS60)
XML_VIEW_OVER(VisaoICMS61, No, NFE400_ICMS61)
XML_VIEW_OVER(VisaoICMS70, No, NFE400_ICMS70)
XML_VIEW_OVER(VisaoICMS90, No, NFE400_ICMS90)
XML_VIEW_OVER(VisaoICMSPart, No, NFE400_ICMSPart)
XML_VIEW_OVER(VisaoICMSST, No, NFE400_ICMSST)
XML_VIEW_OVER(VisaoICMSSN101, No, NFE400_ICMSSN101)
XML_VIEW_OVER(VisaoICMSSN102, No, NFE400_ICMSSN102)
XML_VIEW_OVER(VisaoICMSSN201, No, NFE400_ICMSSN201)
XML_VIEW_OVER(VisaoICMSSN202, No, NFE400_ICMSSN202)
XML_VIEW_OVER(VisaoICMSSN500, No, NFE400_ICMSSN500)
XML_VIEW_OVER(VisaoICMSSN900, No, NFE400_ICMSSN900)
XML_VIEW_OVER(VisaoIPI, No, NFE400_TIpi)
XML_VIEW_OVER(VisaoIPITrib, No, NFE400_IPITrib)
XML_VIEW_OVER(VisaoIPINT, No, NFE400_IPINT)
XML_VIEW_OVER(VisaoII, No, NFE400_II)
XML_VIEW_OVER(VisaoISSQN, No, NFE400_ISSQN)
XML_VIEW_OVER(VisaoICMSUFDest, No, NFE400_ICMSUFDest)
XML_VIEW_OVER(VisaoPIS, No, NFE400_PIS)
XML_VIEW_OVER(VisaoPISAliq, No, NFE400_PISAliq)
XML_VIEW_OVER(VisaoPISQtde, No, NFE400_PISQtde)
XML_VIEW_OVER(VisaoPISNT, No, NFE400_PISNT)
XML_VIEW_OVER(VisaoPISOutr, No, NFE400_PISOutr)
XML_VIEW_OVER(VisaoPISST, No, NFE400_PISST)
XML_VIEW_OVER(VisaoCOFINS, No, NFE400_COFINS)
XML_VIEW_OVER(VisaoCOFINSAliq, No, NFE400_COFINSAliq)
XML_VIEW_OVER(VisaoCOFINSQtde, No, NFE400_COFINSQtde)
XML_VIEW_OVER(VisaoCOFINSNT, No, NFE400_COFINSNT)
XML_VIEW_OVER(VisaoCOFINSOutr, No, NFE400_COFINSOutr)
XML_VIEW_OVER(VisaoCOFINSST, No, NFE400_COFINSST)
XML_VIEW_OVER(VisaoImpostoDevol, No, NFE400_ImpostoDevol)
XML_VIEW_OVER(VisaoIPIDevol, No, NFE400_IPI)
XML_VIEW_OVER(VisaoDI, No, NFE400_DI)
XML_VIEW_OVER(VisaoAdi, No, NFE400_Adi)
XML_VIEW_OVER(VisaoGCred, No, NFE400_GCred)
XML_VIEW_OVER(VisaoComb, No, NFE400_Comb)
XML_VIEW_OVER(VisaoVeicProd, No, NFE400_VeicProd)

// A group of a one-pass view, taken in its own view only when present.
template <class TVisao>
std::optional<TVisao> Visao(No elemento) {
    // An absent group gives an empty optional, so callers can tell "not in the document" from
    // "there but empty" and leave the model's values alone in the first case.
    if (XMLIsNull(elemento)) {
        return std::nullopt;
    }
    // The view is built inside the optional itself, so no temporary view has to be copied or moved
    // into it.
    return std::optional<TVisao>(std::in_place, elemento);
}
// Works only where the view is named after the tag: VISAO(xml, ICMS40) becomes
// Visao<VisaoICMS40>((xml).ICMS40). Where the names differ, as with VisaoGCred and gCred, Visao is
// called directly.
#define VISAO(visao, tag) Visao<Visao##tag>((visao).tag)

// A text child found by a view, read as a number; an absent one reads as the empty text.
using NFeConversao::Inteiro;
using NFeConversao::Real;
// Joins the overloads brought in from NFeConversao. The inner call passes text, not an element, so
// it selects one of those and does not call itself.
double Real(No elemento) {
    return Real(XMLSingleText(elemento));
}
// Padrao is handed on to the text version. Callers use it where 0 would be misleading: -1 tells an
// absent indIntermed from a real 0, and indTot falls back to 1.
int Inteiro(No elemento, int Padrao = 0) {
    return Inteiro(XMLSingleText(elemento), Padrao);
}

// An attribute's value as the binding's getters give it.
QString Atributo(No elemento, std::string_view nome) {
    const std::string_view valor = elemento->Attribute(nome);
    // The size is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(valor.data(), static_cast<qsizetype>(valor.size()));
}

// The first child of that local name in the parent's namespace, as a binding's getter finds it.
No Filho(No pai, std::string_view nome) {
    // Both the local name and the namespace must match, so a prefixed child is found as long as
    // its prefix stands for the parent's namespace. The parent must not be null; a missing child
    // gives nullptr.
    for (No filho = pai->firstChild; filho != nullptr; filho = filho->nextSibling) {
        if (filho->LocalName() == nome && XMLInNamespaceOf(filho, filho->Prefix(), pai, pai->Prefix())) {
            return filho;
        }
    }
    return nullptr;
}

// The next sibling of the very same name.
No ProximoDeMesmoNome(No elemento) {
    // Compares the full name, prefix included, and steps over siblings of other names in between.
    // It serves to walk a repeated element from its first occurrence, as CarregaProd does with
    // NVE.
    for (No irmao = elemento->nextSibling; irmao != nullptr; irmao = irmao->nextSibling) {
        if (irmao->name == elemento->name) {
            return irmao;
        }
    }
    return nullptr;
}

// ---- identification and parties ----

template <class TRef>
void CarregaRefNF(const TRef& xml, TRefNF& ref) {
    ref.cUF = Inteiro(xml.cUF);
    ref.AAMM = Texto(xml.AAMM);
    ref.CNPJ = Texto(xml.CNPJ);
    ref.modelo = Texto(xml.mod);
    ref.serie = Inteiro(xml.serie);
    ref.nNF = Inteiro(xml.nNF);
}

// An NFref normally holds just one kind of reference, yet all kinds are read without asking which.
// A view over an absent group has only absent children, so the other kinds come out empty.
void CarregaNFref(const VisaoNFref& xml, TNFref& ref) {
    ref.refNFe = Texto(xml.refNFe);
    ref.refCTe = Texto(xml.refCTe);
    CarregaRefNF(VisaoRefNF(xml.refNF), *ref.RefNF);
    const VisaoRefNFP refNFP(xml.refNFP);
    TRefNFP& nfp = *ref.RefNFP;
    nfp.cUF = Inteiro(refNFP.cUF);
    nfp.AAMM = Texto(refNFP.AAMM);
    const QString cnpj = Texto(refNFP.CNPJ);
    // A rural producer is identified by either document, and the model has one field for both; the
    // CNPJ wins when it is present.
    nfp.CNPJCPF = cnpj.isEmpty() ? Texto(refNFP.CPF) : cnpj;
    const QString ie = Texto(refNFP.IE);
    // IE is assigned only when the document gives one, so whatever value TRefNFP starts with
    // survives an absent element. The signed reference below follows the same rule.
    if (!ie.isEmpty()) {
        nfp.IE = ie;
    }
    nfp.modelo = Texto(refNFP.mod);
    nfp.serie = Inteiro(refNFP.serie);
    nfp.nNF = Inteiro(refNFP.nNF);
    const VisaoRefECF refECF(xml.refECF);
    ref.RefECF->modelo = Texto(refECF.mod);
    ref.RefECF->nECF = Texto(refECF.nECF);
    ref.RefECF->nCOO = Texto(refECF.nCOO);
    const QString sig = Texto(xml.refNFeSig);
    if (!sig.isEmpty()) {
        ref.RefNFeSig = sig;
    }
}

void CarregaIde(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const VisaoIde ide(infNFe.ide);
    TIde& i = *nota.Identificacao;
    i.cUF = Inteiro(ide.cUF);
    i.cNF = Real(ide.cNF);
    i.natOp = Texto(ide.natOp);
    i.modNF = Texto(ide.mod);
    LeSerie(XMLSingleText(ide.serie), i);
    i.nNF = Real(ide.nNF);
    // The two texts are kept because they are used twice: DataHora turns them into date values,
    // and CarregaFuso needs them as written, with the time zone offset.
    const std::string_view dhEmi = XMLSingleText(ide.dhEmi);
    const std::string_view dhSaiEnt = XMLSingleText(ide.dhSaiEnt);
    i.dhEmi = DataHora(dhEmi);
    i.dhSaiEnt = DataHora(dhSaiEnt);
    CarregaFuso(dhEmi, dhSaiEnt, nota);
    i.tpNF = CodigoTpNF(XMLSingleText(ide.tpNF));
    i.idDest = Inteiro(ide.idDest);
    i.cMunFG = Inteiro(ide.cMunFG);
    i.tpImp = CodigoTpImp(XMLSingleText(ide.tpImp));
    i.tpEmis = CodigoTpEmis(XMLSingleText(ide.tpEmis), i.tpEmis);
    i.cDV = Inteiro(ide.cDV);
    i.tpAmb = CodigoTpAmb(XMLSingleText(ide.tpAmb));
    i.finNFe = CodigoFinNFe(XMLSingleText(ide.finNFe));
    i.indFinal = Texto(ide.indFinal);
    i.indPres = Texto(ide.indPres);
    i.procEmi = CodigoProcEmi(XMLSingleText(ide.procEmi));
    i.verProc = Texto(ide.verProc);
    i.dhCont = DataHora(XMLSingleText(ide.dhCont));
    i.xJust = Texto(ide.xJust);
    const QString& indPres = i.indPres;
    // The intermediary indicator is read only when the first character of indPres is 2, 3, 4 or 9.
    // With indPres "2" an indIntermed of 0 is stored as 0, and an absent one reads as -1 and
    // leaves the model's value; with "1" the element is ignored.
    if (!indPres.isEmpty() && QStringLiteral("2349").contains(indPres.at(0))) {
        const int indIntermed = Inteiro(ide.indIntermed, -1);
        if (indIntermed != -1) {
            i.indIntermed = indIntermed;
        }
    }
    // Each NFref becomes an object of its own, filled first and then moved into the list, which
    // owns it from there on.
    for (const No xml : TXMLViewItems(ide.NFref)) {
        auto ref = std::make_unique<TNFref>();
        CarregaNFref(VisaoNFref(xml), *ref);
        i.NFref.push_back(std::move(ref));
    }
}

// An address group; the issuer's and the recipient's have the same children.
void CarregaEndereco(const VisaoEndereco& xml, TEndereco& e) {
    e.xLgr = Texto(xml.xLgr);
    e.nro = Texto(xml.nro);
    e.xCpl = Texto(xml.xCpl);
    e.xBairro = Texto(xml.xBairro);
    // Municipality, postal code and country are kept as numbers here, so leading zeros are
    // dropped: a CEP of 01000000 becomes 1000000. CarregaLocal keeps the same fields as text.
    e.cMun = Inteiro(xml.cMun);
    e.xMun = Texto(xml.xMun);
    e.UF = Texto(xml.UF);
    e.CEP = Inteiro(xml.CEP);
    e.cPais = Inteiro(xml.cPais);
    e.xPais = Texto(xml.xPais);
    e.fone = Texto(xml.fone);
}

void CarregaEmitente(No infNFe, TNotaFiscalEletronica& nota) {
    const VisaoEmit emitente(Filho(infNFe, "emit"));
    TEmitente& e = *nota.Emitente;
    // The issuer's CNPJ and CPF have separate fields in the model, so both are copied and no
    // choice is made, unlike for the recipient.
    e.CNPJ = Texto(emitente.CNPJ);
    e.CPF = Texto(emitente.CPF);
    e.xNome = Texto(emitente.xNome);
    e.xFant = Texto(emitente.xFant);
    CarregaEndereco(VisaoEndereco(emitente.enderEmit), *e.enderEmit);
    e.IE = Texto(emitente.IE);
    e.IEST = Texto(emitente.IEST);
    e.IM = Texto(emitente.IM);
    e.CNAE = Texto(emitente.CNAE);
    e.CRT = Texto(emitente.CRT);
}

void CarregaDestinatario(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const VisaoDest dest(infNFe.dest);
    TDestinatario& d = *nota.Destinatario;
    const QString cnpj = Texto(dest.CNPJ);
    if (!cnpj.isEmpty()) {
        // The person type is set before the number in both branches. Keep that order: for the
        // carrier, too, the type goes first, and there it is what lets a CPF keep its 11 digits.
        d.TipoPessoa = tpPessoaJuridica;
        d.SetCNPJCPF(cnpj);
    } else {
        d.TipoPessoa = tpPessoaFisica;
        // Without a CNPJ the recipient is taken as a natural person, and the CPF and the foreign
        // identification are passed on together.
        LeCPFOuEstrangeiro(Texto(dest.CPF), Texto(dest.idEstrangeiro), d);
    }
    d.xNome = Texto(dest.xNome);
    // Relies on CarregaIde having filled modNF already; with an empty model the address would not
    // be read.
    const QString& modelo = nota.Identificacao->modNF;
    const bool consumidor = modelo == QLatin1String("65") || modelo == QLatin1String("59");
    const VisaoEndereco endereco(dest.enderDest);
    // Model 55 reads the address in any case. Models 65 and 59 read it only if the street still
    // has text after TrocaCaracteresEspeciais, and any other model skips it.
    const bool leEndereco =
        modelo == QLatin1String("55") ||
        (consumidor && !TrocaCaracteresEspeciais(Texto(endereco.xLgr), QString(), false).isEmpty());
    // Leaving here skips more than the address: indIEDest, IE, ISUF, IM and Email also keep the
    // values the model had.
    if (!leEndereco) {
        return;
    }
    CarregaEndereco(endereco, *d.enderDest);
    d.indIEDest = Texto(dest.indIEDest);
    d.IE = Texto(dest.IE);
    d.ISUF = Texto(dest.ISUF);
    d.IM = Texto(dest.IM);
    d.Email = Texto(dest.email);
}

void CarregaLocal(const VisaoLocal& xml, TLocal& local) {
    // A place carries one of the two documents and the absent one reads as empty, so joining them
    // gives the one that is there without a test.
    local.CpfCnpj = Texto(xml.CNPJ) + Texto(xml.CPF);
    local.Nome = Texto(xml.xNome);
    local.Logradouro = Texto(xml.xLgr);
    local.Numero = Texto(xml.nro);
    local.Complemento = Texto(xml.xCpl);
    local.Bairro = Texto(xml.xBairro);
    local.CodMunicipio = Texto(xml.cMun);
    local.NomeMunicipio = Texto(xml.xMun);
    local.UF = Texto(xml.UF);
    local.CEP = Texto(xml.CEP);
    local.CodPais = Texto(xml.cPais);
    local.NomePais = Texto(xml.xPais);
    local.Telefone = Texto(xml.fone);
    local.Email = Texto(xml.email);
    local.IE = Texto(xml.IE);
}

void CarregaLocais(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    // The presence test matters: without it, an invoice lacking the group would have its pickup
    // place overwritten with empty texts. Delivery is handled alike.
    if (const auto retirada = Visao<VisaoLocal>(infNFe.retirada)) {
        CarregaLocal(*retirada, *nota.LocalRetirada);
    }
    if (const auto entrega = Visao<VisaoLocal>(infNFe.entrega)) {
        CarregaLocal(*entrega, *nota.LocalEntrega);
    }
}

// ---- items: product data ----

void CarregaProd(const VisaoProd& prod, TProduto& p) {
    p.cProd = Texto(prod.cProd);
    p.cEAN = Texto(prod.cEAN);
    p.cBarra = Texto(prod.cBarra);
    p.xProd = Texto(prod.xProd);
    p.NCM = Texto(prod.NCM);
    // The view gives one NVE element, so the repeated ones are reached through their siblings and
    // appended in document order.
    for (No nve = prod.NVE; nve != nullptr; nve = ProximoDeMesmoNome(nve)) {
        p.NVE.append(Texto(nve));
    }
    p.CEST = Texto(prod.CEST);
    // The scale indicator changes only when the element has text, and any text other than "N"
    // counts as relevant scale. An absent element keeps the model's default.
    if (const QString escala = Texto(prod.indEscala); !escala.isEmpty()) {
        p.IndicadorEscala = escala != QLatin1String("N");
    }
    p.CNPJFab = Texto(prod.CNPJFab);
    p.CodBeneficioFiscal = Texto(prod.cBenef);
    p.EXTIPI = Texto(prod.EXTIPI);
    p.CFOP = Texto(prod.CFOP);
    p.uCom = Texto(prod.uCom);
    p.qCom = Real(prod.qCom);
    p.vUnCom = Real(prod.vUnCom);
    p.vProd = Real(prod.vProd);
    p.cEANTrib = Texto(prod.cEANTrib);
    p.cBarraTrib = Texto(prod.cBarraTrib);
    p.uTrib = Texto(prod.uTrib);
    p.qTrib = Real(prod.qTrib);
    p.vUnTrib = Real(prod.vUnTrib);
    p.vFrete = Real(prod.vFrete);
    p.vSeg = Real(prod.vSeg);
    p.vDesc = Real(prod.vDesc);
    p.vOutro = Real(prod.vOutro);
    // An absent or unreadable indTot is taken as 1, which means that the item's value counts in
    // the invoice total.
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
    d.dDI = Data(XMLSingleText(di->dDI));
    d.xLocDesemb = Texto(di->xLocDesemb);
    d.UFDesemb = Texto(di->UFDesemb);
    d.dDesemb = Data(XMLSingleText(di->dDesemb));
    d.tpViaTransp = Texto(di->tpViaTransp);
    d.vAFRMM = Real(di->vAFRMM);
    d.tpIntermedio = Texto(di->tpIntermedio);
    d.CNPJ = Texto(di->CNPJ);
    if (d.CNPJ.isEmpty()) {
        d.CNPJ = Texto(di->CPF);  // a buyer who is a person has the CNPJ's place
    }
    d.UFTerceiro = Texto(di->UFTerceiro);
    d.cExportador = Texto(di->cExportador);
    const auto adi = Visao<VisaoAdi>(di->adi);
    // A declaration without an addition keeps the fields read so far; only the addition's own four
    // fields are left as they were.
    if (!adi) {
        return;
    }
    d.nAdicao = Inteiro(adi->nAdicao);
    d.nSeqAdic = Inteiro(adi->nSeqAdic);
    d.cFabricante = Texto(adi->cFabricante);
    d.vDescDI = Real(adi->vDescDI);
}

// A new vehicle's group.
void CarregaVeiculo(const VisaoVeicProd& xml, TVeiculos& v) {
    v.tpOp = CodigoTpOp(Inteiro(xml.tpOp), v.tpOp);
    v.chassi = Texto(xml.chassi);
    v.cCor = Texto(xml.cCor);
    v.xCor = Texto(xml.xCor);
    v.pot = Texto(xml.pot);
    // The displacement element cilin goes to CM3, and CMT further down to CMKG, the same fields
    // from which the writer takes them.
    v.CM3 = Texto(xml.cilin);
    v.pesoL = Texto(xml.pesoL);
    v.pesoB = Texto(xml.pesoB);
    v.nSerie = Texto(xml.nSerie);
    v.tpComb = Texto(xml.tpComb);
    v.nMotor = Texto(xml.nMotor);
    v.CMKG = Texto(xml.CMT);
    v.dist = Texto(xml.dist);
    v.anoMod = Inteiro(xml.anoMod);
    v.anoFab = Inteiro(xml.anoFab);
    v.tpPint = Texto(xml.tpPint);
    v.tpVeic = Inteiro(xml.tpVeic);
    v.espVeic = Inteiro(xml.espVeic);
    v.VIN = Texto(xml.VIN);
    v.condVeic = Inteiro(xml.condVeic);
    v.cMod = Texto(xml.cMod);
    v.cCorDENATRAN = Texto(xml.cCorDENATRAN);
    v.lota = Inteiro(xml.lota);
    v.tpRest = Inteiro(xml.tpRest);
}

void CarregaCredPresumido(const VisaoProd& prod, TProduto& p) {
    // The model has room for one presumed credit, so a single gCred is taken and there is no loop.
    // Without the group the three fields stay untouched.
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
    // When the relief is zero or absent, both fields keep what they had and the reason is not even
    // read. LeICMSNormal depends on this for ICMS40, where it clears the value itself.
    if (deson > 0) {
        icms.vICMSDeson = deson;
        icms.motDesICMS = Texto(xml.motDesICMS);
    }
}

// Serves the groups that have a CST. The Simples Nacional groups have a CSOSN instead and store it
// in the same model field by themselves.
template <class TGrupo>
void LeCSTOrig(const TGrupo& xml, TIcms& icms) {
    icms.CST = Texto(xml.CST);
    icms.orig = Texto(xml.orig);
}

// The substitution part shared by ICMS10, ICMSPart, ICMS30, ICMS70 and ICMS90, with its FCP.
// modBCST is left to the callers because they convert it differently: the first three with
// CodigoModBCSTA, the last two with CodigoModBCSTB.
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

// The FCP part alone, for the Simples Nacional groups 201, 202 and 900, whose other substitution
// values come from LeSNComST.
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
    icms.modBC = CodigoModBC(XMLSingleText(xml.modBC));
    icms.pRedBC = Real(xml.pRedBC);
    icms.vBC = Real(xml.vBC);
    icms.pICMS = Real(xml.pICMS);
    icms.vICMS = Real(xml.vICMS);
    icms.modBCST = CodigoModBCSTB(XMLSingleText(xml.modBCST));
    LeST(xml, icms);
}

// The Simples Nacional groups with substitution carry its base mode in modBC.
template <class TGrupo>
void LeSNComST(const TGrupo& xml, TIcms& icms) {
    icms.modBCST = CodigoModBCSTB(XMLSingleText(xml.modBCST));
    icms.vBCST = Real(xml.vBCST);
    icms.pICMSST = Real(xml.pICMSST);
    icms.vICMSST = Real(xml.vICMSST);
}

// Each group is tested on its own, not in an else chain. A valid item has one ICMS group, so one
// block does the work; if there were several, the later block would overwrite the fields it shares
// with the earlier one. A group whose CST is blank is passed over.
void LeICMSNormal(const VisaoICMS& xml, TIcms& icms) {
    if (const auto g = VISAO(xml, ICMS40); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMS00); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(XMLSingleText(g->modBC));
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.pFCP = Real(g->pFCP);
        icms.vFCP = Real(g->vFCP);
    }
    if (const auto g = VISAO(xml, ICMS10); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(XMLSingleText(g->modBC));
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.modBCST = CodigoModBCSTA(XMLSingleText(g->modBCST));
        LeST(*g, icms);
        // The item's own FCP is separate from the FCP on substitution that LeST has just read; the
        // two sets have different fields in the model.
        icms.vBCFCP = Real(g->vBCFCP);
        icms.pFCP = Real(g->pFCP);
        icms.vFCP = Real(g->vFCP);
    }
    // Tax divided between two states: besides the own and substitution values, it gives the share
    // of the base belonging to the own operation, pBCOp, and the state to which the substitution
    // is due, UFST.
    if (const auto g = VISAO(xml, ICMSPart); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(XMLSingleText(g->modBC));
        icms.vBC = Real(g->vBC);
        icms.pRedBC = Real(g->pRedBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.modBCST = CodigoModBCSTA(XMLSingleText(g->modBCST));
        LeST(*g, icms);
        icms.pBCOp = Real(g->pBCOp);
        icms.UFST = Texto(g->UFST);
    }
    if (const auto g = VISAO(xml, ICMS20); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(XMLSingleText(g->modBC));
        icms.pRedBC = Real(g->pRedBC);
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        icms.pFCP = Real(g->pFCP);
        icms.vFCP = Real(g->vFCP);
        RegraDesoneracao(*g, icms);
    }
    // This group charges only the substitution and not the item's own ICMS, so modBC, vBC, pICMS
    // and vICMS are not touched.
    if (const auto g = VISAO(xml, ICMS30); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.modBCST = CodigoModBCSTA(XMLSingleText(g->modBCST));
        LeST(*g, icms);
        RegraDesoneracao(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMS40); g && !Vazio(g->CST)) {
        icms.orig = Texto(g->orig);
        icms.CST = Texto(g->CST);
        RegraDesoneracao(*g, icms);
        // RegraDesoneracao leaves the value alone when there is no positive relief, so it is
        // cleared here. The negated comparison also catches a value that is not a number, which
        // "<= 0" would let through.
        if (!(icms.vICMSDeson > 0)) {
            icms.vICMSDeson = 0;
        }
    }
    if (const auto g = VISAO(xml, ICMS51); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.modBC = CodigoModBC(XMLSingleText(g->modBC));
        icms.pRedBC = Real(g->pRedBC);
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        // With deferral, vICMS is what remains due: a tax of 180 with pDif 50 gives vICMSDif 90
        // and vICMS 90. The figures are copied as the document states them, not worked out again.
        icms.pDif = Real(g->pDif);
        icms.vICMSDif = Real(g->vICMSDif);
    }
    if (const auto g = VISAO(xml, ICMS60); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        // Tax withheld earlier in the chain: the Ret fields tell what was withheld and the Efet
        // fields describe the effective taxation. The item's own vBC and vICMS are not set.
        icms.vBCSTRet = Real(g->vBCSTRet);
        icms.pST = Real(g->pST);
        icms.vICMSSTRet = Real(g->vICMSSTRet);
        icms.pRedBCEfet = Real(g->pRedBCEfet);
        icms.vBCEfet = Real(g->vBCEfet);
        icms.pICMSEfet = Real(g->pICMSEfet);
        icms.vICMSEfet = Real(g->vICMSEfet);
        icms.vICMSSubstituto = Real(g->vICMSSubstituto);
    }
    if (const auto g = VISAO(xml, ICMS70); g && !Vazio(g->CST)) {
        LeICMS70ou90(*g, icms);
        RegraDesoneracao(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMS90); g && !Vazio(g->CST)) {
        LeICMS70ou90(*g, icms);
        RegraDesoneracao(*g, icms);
    }
}

// Stores the CSOSN in the model's CST field. CSOSN codes have three digits and CST codes two, so
// 102 there points to Simples Nacional and 00 to the normal regime.
void LeICMSSimples(const VisaoICMS& xml, TIcms& icms) {
    if (const auto g = VISAO(xml, ICMSSN101); g && !Vazio(g->CSOSN)) {
        icms.CST = Texto(g->CSOSN);
        icms.pCredSN = Real(g->pCredSN);
        icms.vCredICMSSN = Real(g->vCredICMSSN);
        icms.orig = Texto(g->orig);
    }
    if (const auto g = VISAO(xml, ICMSSN102); g && !Vazio(g->CSOSN)) {
        // The code is read from the element and not derived from the tag, because ICMSSN102 also
        // carries the codes 103, 300 and 400.
        icms.CST = Texto(g->CSOSN);
        icms.orig = Texto(g->orig);
    }
    if (const auto g = VISAO(xml, ICMSSN201); g && !Vazio(g->CSOSN)) {
        icms.CST = Texto(g->CSOSN);
        LeSNComST(*g, icms);
        icms.pCredSN = Real(g->pCredSN);
        icms.vCredICMSSN = Real(g->vCredICMSSN);
        // modBCST is converted twice: LeSNComST has put it in icms.modBCST with one code table,
        // and here it goes into icms.modBC with the other. The groups 202 and 900 do the same.
        icms.modBC = CodigoModBC(XMLSingleText(g->modBCST));
        icms.orig = Texto(g->orig);
        LeFCPST(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMSSN202); g && !Vazio(g->CSOSN)) {
        icms.CST = Texto(g->CSOSN);
        LeSNComST(*g, icms);
        icms.modBC = CodigoModBC(XMLSingleText(g->modBCST));
        icms.orig = Texto(g->orig);
        LeFCPST(*g, icms);
    }
    if (const auto g = VISAO(xml, ICMSSN500); g && !Vazio(g->CSOSN)) {
        icms.CST = Texto(g->CSOSN);
        icms.vBCSTRet = Real(g->vBCSTRet);
        icms.vICMSSTRet = Real(g->vICMSSTRet);
        icms.orig = Texto(g->orig);
    }
    if (const auto g = VISAO(xml, ICMSSN900); g && !Vazio(g->CSOSN)) {
        icms.CST = Texto(g->CSOSN);
        icms.vBC = Real(g->vBC);
        icms.pICMS = Real(g->pICMS);
        icms.vICMS = Real(g->vICMS);
        LeSNComST(*g, icms);
        icms.pCredSN = Real(g->pCredSN);
        icms.vCredICMSSN = Real(g->vCredICMSSN);
        icms.modBC = CodigoModBC(XMLSingleText(g->modBCST));
        icms.orig = Texto(g->orig);
        LeFCPST(*g, icms);
    }
    // Although it is read among the Simples groups, this one carries a CST, hence LeCSTOrig. It
    // reports substitution tax withheld earlier, with the Dest fields for the part of the
    // destination state.
    if (const auto g = VISAO(xml, ICMSST); g && !Vazio(g->CST)) {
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
    if (const auto g = VISAO(xml, ICMS02); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.vICMS = Real(g->vICMSMono);
    }
    if (const auto g = VISAO(xml, ICMS15); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.vICMS = Real(g->vICMSMono);
        // The model has no field for the single-phase amount withheld, so it takes the place of
        // the substitution amount. In the same way ICMS61 below puts the tax withheld earlier in
        // vICMSSTRet.
        icms.vICMSST = Real(g->vICMSMonoReten);
    }
    if (const auto g = VISAO(xml, ICMS53); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        // Operation, deferred part and amount due go to separate fields: 100 in vICMSMonoOp with
        // 40 deferred leaves 60 in vICMSMono. The three are copied, not recomputed.
        icms.vICMSOp = Real(g->vICMSMonoOp);
        icms.pDif = Real(g->pDif);
        icms.vICMSDif = Real(g->vICMSMonoDif);
        icms.vICMS = Real(g->vICMSMono);
    }
    if (const auto g = VISAO(xml, ICMS61); g && !Vazio(g->CST)) {
        LeCSTOrig(*g, icms);
        icms.vICMSSTRet = Real(g->vICMSMonoRet);
    }
}

// Rate and value have different names in PIS and COFINS, so the caller passes them as member
// pointers, two for the model and two for the view. CST and vBC are named alike everywhere and are
// reached directly.
template <class TGrupo, class TModelo>
void LePISCOFINS(const TGrupo& xml, TModelo& m, double TModelo::*aliquota, double TModelo::*valor,
                 No TGrupo::*pAliq, No TGrupo::*vTrib) {
    m.CST = Texto(xml.CST);
    m.vBC = Real(xml.vBC);
    m.*aliquota = Real(xml.*pAliq);
    m.*valor = Real(xml.*vTrib);
}

// The quantity form of PIS and COFINS: taxed quantity and amount per unit.
template <class TGrupo, class TModelo>
void LeQuantidade(const TGrupo& xml, TModelo& m) {
    m.qBCProd = Real(xml.qBCProd);
    m.vAliqProd = Real(xml.vAliqProd);
}

void CarregaIPI(const VisaoIPI& ipi, TIPI& m) {
    // The seal and classification fields sit in IPI itself, outside the taxed and untaxed groups,
    // so they are read whichever of the two follows.
    m.CNPJProd = Texto(ipi.CNPJProd);
    m.cSelo = Texto(ipi.cSelo);
    m.qSelo = Real(ipi.qSelo);
    m.cEnq = Texto(ipi.cEnq);
    if (const auto g = VISAO(ipi, IPITrib); g && !Vazio(g->CST)) {
        m.CST = Texto(g->CST);
        m.vBC = Real(g->vBC);
        m.pIPI = Real(g->pIPI);
        m.vIPI = Real(g->vIPI);
    }
    // The untaxed group has only a CST; base, rate and value stay as the model had them.
    if (const auto g = VISAO(ipi, IPINT); g && !Vazio(g->CST)) {
        m.CST = Texto(g->CST);
    }
}

// The four groups are alternatives that share one TPIS: by percentage, by quantity, untaxed and
// other. As with ICMS, a group with a blank CST is passed over.
void CarregaPIS(const VisaoPIS& pis, TPIS& m) {
    if (const auto g = VISAO(pis, PISAliq); g && !Vazio(g->CST)) {
        LePISCOFINS(*g, m, &TPIS::pPIS, &TPIS::vPIS, &VisaoPISAliq::pPIS, &VisaoPISAliq::vPIS);
    }
    if (const auto g = VISAO(pis, PISQtde); g && !Vazio(g->CST)) {
        m.CST = Texto(g->CST);
        // Here the tax comes from a quantity: 100 units at 0.50 each make a vPIS of 50. There is
        // no percentage base, so vBC and pPIS are not set.
        LeQuantidade(*g, m);
        m.vPIS = Real(g->vPIS);
    }
    if (const auto g = VISAO(pis, PISNT); g && !Vazio(g->CST)) {
        m.CST = Texto(g->CST);
    }
    if (const auto g = VISAO(pis, PISOutr); g && !Vazio(g->CST)) {
        LePISCOFINS(*g, m, &TPIS::pPIS, &TPIS::vPIS, &VisaoPISOutr::pPIS, &VisaoPISOutr::vPIS);
        // The "other" group may use either the percentage or the quantity form, so both are read;
        // the elements of the form not used are simply absent.
        LeQuantidade(*g, m);
    }
}

// Follows CarregaPIS group by group, with COFINS fields in place of the PIS ones. A change in how
// one of them treats its groups most likely belongs in the other too.
void CarregaCOFINS(const VisaoCOFINS& cofins, TCOFINS& m) {
    if (const auto g = VISAO(cofins, COFINSAliq); g && !Vazio(g->CST)) {
        LePISCOFINS(*g, m, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, &VisaoCOFINSAliq::pCOFINS,
                    &VisaoCOFINSAliq::vCOFINS);
    }
    if (const auto g = VISAO(cofins, COFINSQtde); g && !Vazio(g->CST)) {
        m.CST = Texto(g->CST);
        LeQuantidade(*g, m);
        m.vCOFINS = Real(g->vCOFINS);
    }
    if (const auto g = VISAO(cofins, COFINSNT); g && !Vazio(g->CST)) {
        m.CST = Texto(g->CST);
    }
    if (const auto g = VISAO(cofins, COFINSOutr); g && !Vazio(g->CST)) {
        LePISCOFINS(*g, m, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, &VisaoCOFINSOutr::pCOFINS,
                    &VisaoCOFINSOutr::vCOFINS);
        LeQuantidade(*g, m);
    }
}

void CarregaISSQN(const VisaoISSQN& issqn, TISSQN& m) {
    m.vBC = Real(issqn.vBC);
    m.vAliq = Real(issqn.vAliq);
    m.vISSQN = Real(issqn.vISSQN);
    // The municipality of the taxable event is a number in the model, while cMun below, where the
    // service is taxed, is kept as text.
    m.cMunFG = Inteiro(issqn.cMunFG);
    m.cListServ = Texto(issqn.cListServ);
    m.vDeducao = Real(issqn.vDeducao);
    m.vOutro = Real(issqn.vOutro);
    m.vDescIncond = Real(issqn.vDescIncond);
    m.vDescCond = Real(issqn.vDescCond);
    m.vISSRet = Real(issqn.vISSRet);
    m.indISS = Inteiro(issqn.indISS);
    m.cServico = Texto(issqn.cServico);
    m.cMun = Texto(issqn.cMun);
    m.cPais = Texto(issqn.cPais);
    m.nProcesso = Texto(issqn.nProcesso);
    m.indIncentivo = Inteiro(issqn.indIncentivo);
}

void CarregaICMSUFDest(const VisaoICMSUFDest& xml, TICMSUFDest& d) {
    d.vBCUFDest = Real(xml.vBCUFDest);
    d.vBCFCPUFDest = Real(xml.vBCFCPUFDest);
    d.pFCPUFDest = Real(xml.pFCPUFDest);
    d.pICMSUFDest = Real(xml.pICMSUFDest);
    d.pICMSInter = Real(xml.pICMSInter);
    // pICMSInterPart is the destination's share of the rate difference. The amounts for both
    // states are taken as given; nothing here checks them against the rates.
    d.pICMSInterPart = Real(xml.pICMSInterPart);
    d.vFCPUFDest = Real(xml.vFCPUFDest);
    d.vICMSUFDest = Real(xml.vICMSUFDest);
    d.vICMSUFRemet = Real(xml.vICMSUFRemet);
}

void CarregaImpostos(const VisaoDet& det, TProduto& p) {
    TImposto& imp = *p.Imposto;
    if (!XMLIsNull(det.imposto)) {
        const VisaoImposto imposto(det.imposto);
        imp.vTotTrib = Real(imposto.vTotTrib);
        if (!XMLIsNull(imposto.ICMS)) {
            // One view serves the three readers, so the children of ICMS are gone through once.
            // Each reader looks for groups the others do not, and a group unknown to a reader is
            // ignored by it.
            const VisaoICMS visao(imposto.ICMS);
            LeICMSNormal(visao, *imp.ICMS);
            LeICMSSimples(visao, *imp.ICMS);
            LeICMSMonofasico(visao, *imp.ICMS);
        }
        // Each tax is tested for presence, so an item without it leaves that tax object as
        // TProduto created it.
        if (const auto ii = VISAO(imposto, II)) {
            imp.II->vBC = Real(ii->vBC);
            imp.II->vDespAdu = Real(ii->vDespAdu);
            imp.II->vII = Real(ii->vII);
            imp.II->vIOF = Real(ii->vIOF);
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
            // Substitution PIS has no subgroups: the percentage and quantity fields are side by
            // side in one element, and both are read. COFINSST below is handled the same way.
            LeQuantidade(*pisST, *imp.PisST);
            imp.PisST->indSomaPISST = Texto(pisST->indSomaPISST);
        }
        if (const auto cofins = VISAO(imposto, COFINS)) {
            CarregaCOFINS(*cofins, *imp.Cofins);
        }
        if (const auto cofinsST = VISAO(imposto, COFINSST)) {
            imp.CofinsST->vBC = Real(cofinsST->vBC);
            imp.CofinsST->pCOFINS = Real(cofinsST->pCOFINS);
            imp.CofinsST->vCOFINS = Real(cofinsST->vCOFINS);
            LeQuantidade(*cofinsST, *imp.CofinsST);
            imp.CofinsST->indSomaCOFINSST = Texto(cofinsST->indSomaCOFINSST);
        }
        if (const auto issqn = VISAO(imposto, ISSQN)) {
            CarregaISSQN(*issqn, *imp.ISSQN);
        }
        if (const auto uf = VISAO(imposto, ICMSUFDest)) {
            CarregaICMSUFDest(*uf, *imp.ICMSUFDest);
        }
    }
    // The returned tax is a child of det and not of imposto, so it is read outside the block above
    // and does not depend on it.
    if (const auto devol = Visao<VisaoImpostoDevol>(det.impostoDevol)) {
        p.ImpostoDevolvido->pDevol = Real(devol->pDevol);
        // This is the IPI element inside impostoDevol, with a view of its own, not the item's IPI
        // tax read earlier.
        p.ImpostoDevolvido->vIPIDevol = Real(VisaoIPIDevol(devol->IPI).vIPIDevol);
    }
}

// Gathers one item from its two views: prod for the product and its groups, det for taxes and
// additional text. CarregaItens has already made sure that there is a product code.
void CarregaItem(const VisaoDet& visaoDet, const VisaoProd& prod, TProduto& p) {
    CarregaProd(prod, p);
    CarregaDI(prod, p);
    CarregaCredPresumido(prod, p);
    p.nFCI = Texto(prod.nFCI);
    if (!XMLIsNull(prod.veicProd)) {
        CarregaVeiculo(VisaoVeicProd(prod.veicProd), *p.veicProd);
    } else {
        p.veicProd->tpOp = toOutros;  // what an absent tpOp reads as
    }
    if (const auto comb = Visao<VisaoComb>(prod.comb)) {
        // The ANP code is taken over only when it has text. The writer uses that field to decide
        // whether an item has a fuel group.
        if (const QString anp = Texto(comb->cProdANP); !anp.isEmpty()) {
            p.cProdANP = anp;
        }
        p.descANP = Texto(comb->descANP);
    }
    CarregaImpostos(visaoDet, p);
    // A failure in reading the free text costs only that text: the item stays with an empty
    // infAdProd. Exceptions from the other fields are not caught here and end the load.
    try {
        p.infAdProd = Texto(visaoDet.infAdProd);
    } catch (const Exception&) {
        p.infAdProd = QString();
    }
}

// A det without product code is skipped; every item keeps its own nItem, so the items after a
// skipped one do not move up (its number falls back to the det's place when nItem is unreadable).
void CarregaItens(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    int posicao = 0;
    for (const No det : TXMLViewItems(infNFe.det)) {
        // Counted before the product code is tested, so skipped items count too. If the second of
        // three items has no code and the third has no nItem, the third still gets 3.
        ++posicao;
        const VisaoDet visaoDet(det);
        const VisaoProd prod(visaoDet.prod);
        if (Vazio(prod.cProd)) {
            continue;
        }
        auto produto = std::make_unique<TProduto>();
        produto->nItem = Inteiro(det->Attribute("nItem"), posicao);
        CarregaItem(visaoDet, prod, *produto);
        nota.Produtos.push_back(std::move(produto));
    }
}

// ---- totals, transport, billing, additional information, purchase, protocol ----

void CarregaTotais(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    // The totals are copied as the document declares them and are not summed from the items.
    // ICMSTot is read without a presence test, whereas the ISSQN and withholding totals are
    // touched only when their groups exist.
    const VisaoTotal total(infNFe.total);
    const VisaoICMSTot icms(total.ICMSTot);
    TTotalICMS& t = *nota.TotalICMS;
    t.vBC = Real(icms.vBC);
    t.vICMS = Real(icms.vICMS);
    t.vICMSDeson = Real(icms.vICMSDeson);
    t.vFCPUFDest = Real(icms.vFCPUFDest);
    t.vICMSUFDest = Real(icms.vICMSUFDest);
    t.vICMSUFRemet = Real(icms.vICMSUFRemet);
    t.vBCST = Real(icms.vBCST);
    t.vST = Real(icms.vST);
    t.vFCPST = Real(icms.vFCPST);
    t.vFCPSTRet = Real(icms.vFCPSTRet);
    t.vProd = Real(icms.vProd);
    t.vFCP = Real(icms.vFCP);
    t.vFrete = Real(icms.vFrete);
    t.vSeg = Real(icms.vSeg);
    t.vDesc = Real(icms.vDesc);
    t.vII = Real(icms.vII);
    t.vIPI = Real(icms.vIPI);
    t.vIPIDevol = Real(icms.vIPIDevol);
    t.vPIS = Real(icms.vPIS);
    t.vCOFINS = Real(icms.vCOFINS);
    t.vOutro = Real(icms.vOutro);
    t.vNF = Real(icms.vNF);
    t.vTotTrib = Real(icms.vTotTrib);

    if (const auto issqn = Visao<VisaoISSQNtot>(total.ISSQNtot)) {
        TTotalISSQN& s = *nota.TotalISSQN;
        s.vServ = Real(issqn->vServ);
        s.vBC = Real(issqn->vBC);
        s.vISS = Real(issqn->vISS);
        s.vPIS = Real(issqn->vPIS);
        s.vCOFINS = Real(issqn->vCOFINS);
        s.dCompet = Data(XMLSingleText(issqn->dCompet));
        s.vDeducao = Real(issqn->vDeducao);
        s.vOutro = Real(issqn->vOutro);
        s.vDescIncond = Real(issqn->vDescIncond);
        s.vDescCond = Real(issqn->vDescCond);
        s.vISSRet = Real(issqn->vISSRet);
        s.cRegTrib = Texto(issqn->cRegTrib);
    }
    if (const auto ret = Visao<VisaoRetTrib>(total.retTrib)) {
        TTotalRetencaoTributos& r = *nota.TotalRetencaoTributos;
        r.vRetPIS = Real(ret->vRetPIS);
        r.vRetCOFINS = Real(ret->vRetCOFINS);
        r.vRetCSLL = Real(ret->vRetCSLL);
        r.vBCIRRF = Real(ret->vBCIRRF);
        r.vIRRF = Real(ret->vIRRF);
        r.vBCRetPrev = Real(ret->vBCRetPrev);
        r.vRetPrev = Real(ret->vRetPrev);
    }
}

void CarregaTransporte(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const VisaoTransp transp(infNFe.transp);
    TFrete& f = *nota.Frete;
    f.modFrete = CodigoModFrete(XMLSingleText(transp.modFrete));
    if (const auto transporta = Visao<VisaoTransporta>(transp.transporta)) {
        f.xNome = Texto(transporta->xNome);
        f.xEnder = Texto(transporta->xEnder);
        f.xMun = Texto(transporta->xMun);
        f.UF = Texto(transporta->UF);
        f.IE = Texto(transporta->IE);
        const QString cnpj = Texto(transporta->CNPJ);
        // A carrier with no usable CNPJ is treated as a natural person, even when the CPF is
        // missing as well. In the other branch the person type stays as the model has it.
        if (Vazio(cnpj)) {
            f.TipoPessoa = tpPessoaFisica;  // a CPF keeps its 11 digits
            f.SetCNPFCPF(Texto(transporta->CPF));
        } else {
            f.SetCNPFCPF(cnpj);
        }
    }
    if (const auto ret = Visao<VisaoRetTransp>(transp.retTransp)) {
        f.vServ = Real(ret->vServ);
        f.vBCRet = Real(ret->vBCRet);
        f.pICMSRet = Real(ret->pICMSRet);
        f.vICMSRet = Real(ret->vICMSRet);
        f.CFOP = Texto(ret->CFOP);
        f.cMunFG = Inteiro(ret->cMunFG);
    }
    if (const auto veiculo = Visao<VisaoVeiculo>(transp.veicTransp)) {
        f.placa = Texto(veiculo->placa);
        f.UFPlaca = Texto(veiculo->UF);
        f.RNTC = Texto(veiculo->RNTC);
    }
    std::vector<TVolume> volumes;
    for (const No item : TXMLViewItems(transp.vol)) {
        const VisaoVol vol(item);
        // The values are matched to TVolume's members by position, so a change in the order of its
        // members must be repeated here. The empty braces start the list of seals, filled just
        // below.
        TVolume volume{Inteiro(vol.qVol), Texto(vol.esp), Texto(vol.marca), Texto(vol.nVol), Real(vol.pesoL),
                       Real(vol.pesoB), {}};
        for (const No lacre : TXMLViewItems(vol.lacres)) {
            volume.lacres << Texto(VisaoLacres(lacre).nLacre);
        }
        volumes.push_back(std::move(volume));
    }
    // The list is handed over in one piece after the loop, also when no volume was found.
    f.SetVolumes(std::move(volumes));
}

void CarregaCobranca(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const VisaoCobr cobr(infNFe.cobr);
    if (const auto fat = Visao<VisaoFat>(cobr.fat)) {
        nota.Fatura->nFat = Texto(fat->nFat);
        nota.Fatura->vOrig = Real(fat->vOrig);
        nota.Fatura->vDesc = Real(fat->vDesc);
        nota.Fatura->vLiq = Real(fat->vLiq);
    }
    for (const No item : TXMLViewItems(cobr.dup)) {
        const VisaoDup dup(item);
        const QString nDup = Texto(dup.nDup);
        // An instalment without a number creates no title, and the ones after it are still read.
        if (Vazio(nDup)) {
            continue;
        }
        auto titulo = std::make_unique<TTitulo>();
        titulo->nDup = nDup;
        titulo->dVenc = Data(XMLSingleText(dup.dVenc));
        titulo->vDup = Real(dup.vDup);
        nota.Titulos.push_back(std::move(titulo));
    }
}

void CarregaInfAdic(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    const VisaoInfAdic infAdic(infNFe.infAdic);
    nota.infAdFisco = Texto(infAdic.infAdFisco);
    nota.infCpl = Texto(infAdic.infCpl);
    // The model holds one process, but the document may refer to several. For each field the last
    // non-empty value wins: numbers 10 and then 20 leave 20, while an empty tpAto in the second
    // keeps the first one's.
    for (const No item : TXMLViewItems(infAdic.procRef)) {
        const VisaoProcRef ref(item);
        if (const QString nProc = Texto(ref.nProc); !nProc.isEmpty()) {
            nota.NProc = nProc;
        }
        if (const QString indProc = Texto(ref.indProc); !indProc.isEmpty()) {
            nota.IndProc = StrToInt(indProc);
        }
        if (const QString tpAto = Texto(ref.tpAto); !tpAto.isEmpty()) {
            nota.TpAto = tpAto;
        }
    }
    // The print options are put back to a known state before the observations are examined;
    // AplicaOpcoesImpressao must therefore come after these lines, or its settings would be lost.
    nota.ImpPerDesc = false;
    nota.ImpValDesc = false;
    nota.ImpTotDesc = false;
    nota.ImpDtHrSaida = false;
    nota.ImpCRT = QStringLiteral("N");
    QString opcoes;
    if (!XMLIsNull(infAdic.obsCont)) {
        bool temObsQor = false;
        for (const No obs : TXMLViewItems(infAdic.obsCont)) {
            const QString campo = Atributo(obs, "xCampo");
            const QString texto = Texto(VisaoObsCont(obs).xTexto);
            AdicionaObsDeTerceiro(nota, campo, texto);
            // A field name starting with PAG goes to AdicionaObsCont and is not considered for the
            // options. Only the first entry named kMarcaOpcoes supplies them; a later one with the
            // same name is ignored.
            if (campo.startsWith(QLatin1String("PAG"))) {
                AdicionaObsCont(nota, campo, texto);
            } else if (campo == kMarcaOpcoes && !temObsQor) {
                opcoes = texto;  // a third party's entries are not the suite's options
            }
            // Updated after the test above, so the first marked entry still finds the flag false
            // and is accepted.
            temObsQor = temObsQor || campo == kMarcaOpcoes;
            if (campo == QLatin1String("REGDPEC")) {
                nota.RegDpec = texto;
            }
        }
        // Observations are present but none carries the options mark. An invoice with no obsCont
        // at all does not get here and keeps ImpTotDesc false.
        if (!temObsQor) {
            nota.ImpTotDesc = true;
        }
    }
    // Runs after the loop because the marked entry may stand anywhere among the observations; when
    // there is none, an empty text is passed.
    AplicaOpcoesImpressao(nota, opcoes);
    for (const No obs : TXMLViewItems(infAdic.obsFisco)) {
        auto fisco = std::make_unique<TObsFisco>();
        // The field's name is an attribute of the element and its text a child, hence the two ways
        // of reading.
        fisco->xCampo = Atributo(obs, "xCampo");
        fisco->xTexto = Texto(VisaoObsFisco(obs).xTexto);
        nota.ObsFisco.push_back(std::move(fisco));
    }
}

void CarregaPagamento(const VisaoDetPag& xml, TTPag& p) {
    p.tPag = Inteiro(xml.tPag);
    p.vPag = Real(xml.vPag);
    p.xPag = Texto(xml.xPag);
    p.dPag = Data(XMLSingleText(xml.dPag));
    p.CNPJPag = Texto(xml.CNPJPag);
    p.UFPag = Texto(xml.UFPag);
    // The card group is read without a presence test: for a payment in cash its children are
    // absent and the card's texts come out empty.
    const VisaoCard card(xml.card);
    Tcard& c = *p.card;
    c.tpIntegra = Inteiro(card.tpIntegra);
    c.CNPJ = Texto(card.CNPJ);
    c.tBand = Inteiro(card.tBand);
    c.cAut = Texto(card.cAut);
    c.CNPJReceb = Texto(card.CNPJReceb);
    c.idTermPag = Texto(card.idTermPag);
}

// The groups that hold no item, each when present.
void CarregaGruposDaNota(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    for (const No xml : TXMLViewItems(infNFe.autXML)) {
        const VisaoAutXML autXML(xml);
        auto aut = std::make_unique<TautXML>();
        const QString cnpj = Texto(autXML.CNPJ);
        // The model has a single setter for both documents, so the CPF is used only when there is
        // no CNPJ.
        aut->SetCNPJCPF(cnpj.isEmpty() ? Texto(autXML.CPF) : cnpj);
        nota.AutXML.push_back(std::move(aut));
    }
    const VisaoPag pag(infNFe.pag);
    for (const No xml : TXMLViewItems(pag.detPag)) {
        auto p = std::make_unique<TTPag>();
        CarregaPagamento(VisaoDetPag(xml), *p);
        nota.Pag.push_back(std::move(p));
    }
    // The change belongs to pag as a whole and not to one payment, so it is read once, outside the
    // loop.
    nota.vTroco = Real(pag.vTroco);
    const VisaoInfIntermed intermed(infNFe.infIntermed);
    // The intermediary is kept in a list, so an entry is created only when there is a CNPJ;
    // otherwise a sale without one would seem to have an unnamed intermediary.
    if (const QString cnpj = Texto(intermed.CNPJ); !cnpj.isEmpty()) {
        auto i = std::make_unique<TInfIntermed>();
        i->CNPJ = cnpj;
        i->idCadIntTran = Texto(intermed.idCadIntTran);
        nota.InfIntermed.push_back(std::move(i));
    }
    const VisaoExporta exporta(infNFe.exporta);
    // The names differ between document and model: UFSaidaPais becomes UFEmbarq, and xLocExporta
    // becomes xLocEmbarq.
    nota.Exporta->UFEmbarq = Texto(exporta.UFSaidaPais);
    nota.Exporta->xLocEmbarq = Texto(exporta.xLocExporta);
    const VisaoInfRespTec resp(infNFe.infRespTec);
    TRespTec& r = *nota.RespTecnico;
    r.CNPJ = Texto(resp.CNPJ);
    r.XContato = Texto(resp.xContato);
    r.Email = Texto(resp.email);
    r.Fone = Texto(resp.fone);
    r.IdCSRT = Texto(resp.idCSRT);
}

void CarregaCompra(const VisaoInfNFe& infNFe, TNotaFiscalEletronica& nota) {
    // Without the purchase group the three fields keep what the model had and are not emptied.
    if (const auto compra = Visao<VisaoCompra>(infNFe.compra)) {
        nota.Compra->xNEmp = Texto(compra->xNEmp);
        nota.Compra->xPed = Texto(compra->xPed);
        nota.Compra->xCont = Texto(compra->xCont);
    }
}

// An empty or unreadable receipt time leaves the authorisation time empty.
void CarregaProtocolo(No nfeProc, TNotaFiscalEletronica& nota) {
    // The two outer views are temporaries, gone at the end of this line. That does no harm,
    // because they hold pointers to elements of the tree, which lives on in the caller's hands.
    const VisaoInfProt infProt(VisaoTProtNFe(VisaoTNfeProc(nfeProc).protNFe).infProt);
    TProtocolo& p = nota.Protocolo();
    p.nProt = Texto(infProt.nProt);
    p.CMsg = Texto(infProt.cMsg);
    p.XMsg = Texto(infProt.xMsg);
    p.DtHrAutorizacao = DataHoraRecebimento(XMLSingleText(infProt.dhRecbto), 0);
}

}  // namespace

// The tree is only read, through views that find each group's children in one pass over them; an
// absent element reads as the empty text, as the bindings' getters give it.
void LeNFe400(const TNFe400Carregado& Carga, TNotaFiscalEletronica& Nota) {
    // InfNFe must point to an element: the look-ups of emit and of the Id attribute dereference it
    // without a test.
    const No infNFe = Carga.InfNFe;
    const VisaoInfNFe visao(infNFe);
    // An invoice without the nfeProc envelope has no authorisation protocol, and the model's
    // protocol is then left as it was.
    if (Carga.NfeProc != nullptr) {
        CarregaProtocolo(Carga.NfeProc, Nota);
    }
    // The Id attribute holds the letters NFe followed by the 44 digits of the access key.
    Nota.SetChaveDeAcesso(ChaveDoId(Atributo(infNFe, "Id")));
    // Must stay ahead of CarregaDestinatario, which looks at the modNF stored here.
    CarregaIde(visao, Nota);
    CarregaEmitente(infNFe, Nota);
    CarregaDestinatario(visao, Nota);
    CarregaItens(visao, Nota);
    CarregaTotais(visao, Nota);
    CarregaTransporte(visao, Nota);
    CarregaCobranca(visao, Nota);
    CarregaInfAdic(visao, Nota);
    CarregaCompra(visao, Nota);
    CarregaLocais(visao, Nota);
    CarregaGruposDaNota(visao, Nota);
}
