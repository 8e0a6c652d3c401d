#pragma once
// Data binding of the NF-e document of layout 2.00 (nfeProc with NFe and protNFe, or a bare NFe).
//
// Same pattern as the 4.00 binding (see platform/xml/XMLBinding.h): Get_ and Set_ plus the exact
// tag, values cross as text unchanged, getters create what they read. Where the two layouts agree
// on a group, the 4.00 description of it serves here too.
//
// What sets this layout apart is its setters: a text setter given a blank value (nothing but
// characters of code 32 or less) writes nothing and creates nothing, so a blank optional value
// leaves its element out and an element already present keeps its text. Attribute setters write
// every value. A few members do the other way round; they are named beside their class below. The
// signature group and the protocol write every value, blank or not.
//
// The Signature getters of NFe and protNFe reach the element of the XML-signature namespace, where
// real files hold it (a look-up in the NF-e namespace would miss it and add an empty one).

#include <initializer_list>
#include <string_view>

#include "fiscal/bindings/nfe400/procNFe_v400.h"
#include "platform/xml/XMLBinding.h"

namespace procNFe_v200 {

// Nothing left once the characters of code 32 or less are trimmed from both ends.
bool IsBlank(const QString& value);

// Whether the tag is one of the members named.
constexpr bool Listed(std::string_view tag, std::initializer_list<std::string_view> members) {
    for (std::string_view member : members) {
        if (member == tag) {
            return true;
        }
    }
    return false;
}

#define NFE200_SET_ATTR(tag)                     \
    void Set_##tag(const QString& value) const { \
        if constexpr (Departs(#tag)) {           \
            if (IsBlank(value)) {                \
                return;                          \
            }                                    \
        }                                        \
        SetAttribute(#tag, value);               \
    }
#define NFE200_SET_TEXT(tag)                     \
    void Set_##tag(const QString& value) const { \
        if constexpr (!Departs(#tag)) {          \
            if (IsBlank(value)) {                \
                return;                          \
            }                                    \
        }                                        \
        SetChildText(#tag, value);               \
    }

// An element class of this layout from its description; the tags after the description are the
// members whose setter departs from the rule: a text member that writes a blank value, an
// attribute that skips it.
#define NFE200_ELEMENT(cls, intf, DESCRIPTION, ...)                                 \
    struct cls##Departures {                                                        \
        static constexpr bool Departs(std::string_view tag) {                       \
            return Listed(tag, {{} __VA_OPT__(, ) __VA_ARGS__});                    \
        }                                                                           \
    };                                                                              \
    class cls : public TXMLNode, private cls##Departures {                          \
    public:                                                                         \
        using TXMLNode::TXMLNode;                                                   \
        DESCRIPTION(XML_GET_ATTR, XML_GET_TEXT, XML_GET_CHILD, XML_GET_LIST)        \
        DESCRIPTION(NFE200_SET_ATTR, NFE200_SET_TEXT, XML_NO_SETTER, XML_NO_SETTER) \
    };                                                                              \
    using intf = cls;

// clang-format off

// ---- Document level -----------------------------------------------------------------------------
// nfeProc: NFE400_TNfeProc. NFe and protNFe are written out below, for their Signature.

#define NFE200_InfNFe(A, T, C, L)                                                                          \
    A(versao) A(Id) C(ide, TXMLIde) C(emit, TXMLEmit) C(avulsa, TXMLAvulsa) C(dest, TXMLDest)              \
    C(retirada, TXMLTLocal) C(entrega, TXMLTLocal) L(det, TXMLDetList) C(total, TXMLTotal)                 \
    C(transp, TXMLTransp) C(cobr, TXMLCobr) C(infAdic, TXMLInfAdic) C(exporta, TXMLExporta)                \
    C(compra, TXMLCompra) C(cana, TXMLCana)
#define NFE200_InfProt(A, T, C, L)                                                                         \
    A(Id) T(tpAmb) T(verAplic) T(chNFe) T(dhRecbto) T(nProt) T(digVal) T(cStat) T(xMotivo)

// ---- Identification, parties and places ---------------------------------------------------------
// refNF, refNFP, refECF, emit, enderEmit, avulsa and enderDest: the 4.00 descriptions.

#define NFE200_Ide(A, T, C, L)                                                                             \
    T(cUF) T(cNF) T(natOp) T(indPag) T(mod) T(serie) T(nNF) T(dEmi) T(dSaiEnt) T(hSaiEnt) T(tpNF)          \
    T(cMunFG) L(NFref, TXMLNFrefList) T(tpImp) T(tpEmis) T(cDV) T(tpAmb) T(finNFe) T(procEmi) T(verProc)   \
    T(dhCont) T(xJust)
#define NFE200_NFref(A, T, C, L)                                                                           \
    T(refNFe) C(refNF, TXMLRefNF) C(refNFP, TXMLRefNFP) T(refCTe) C(refECF, TXMLRefECF)
#define NFE200_Dest(A, T, C, L)                                                                            \
    T(CNPJ) T(CPF) T(xNome) C(enderDest, TXMLTEndereco) T(IE) T(ISUF) T(email)
#define NFE200_TLocal(A, T, C, L)                                                                          \
    T(CNPJ) T(CPF) T(xLgr) T(nro) T(xCpl) T(xBairro) T(cMun) T(xMun) T(UF)

// ---- Item and product ---------------------------------------------------------------------------
// veicProd, arma and CIDE: the 4.00 descriptions.

#define NFE200_Det(A, T, C, L) A(nItem) C(prod, TXMLProd) C(imposto, TXMLImposto) T(infAdProd)
#define NFE200_Prod(A, T, C, L)                                                                            \
    T(cProd) T(cEAN) T(xProd) T(NCM) T(EXTIPI) T(CFOP) T(uCom) T(qCom) T(vUnCom) T(vProd) T(cEANTrib)      \
    T(uTrib) T(qTrib) T(vUnTrib) T(vFrete) T(vSeg) T(vDesc) T(vOutro) T(indTot) L(DI, TXMLDIList)          \
    T(nFCI) T(xPed) T(nItemPed) C(veicProd, TXMLVeicProd) L(med, TXMLMedList) L(arma, TXMLArmaList)        \
    C(comb, TXMLComb)
#define NFE200_DI(A, T, C, L)                                                                              \
    T(nDI) T(dDI) T(xLocDesemb) T(UFDesemb) T(dDesemb) T(cExportador) L(adi, TXMLAdiList)
#define NFE200_Adi(A, T, C, L) T(nAdicao) T(nSeqAdic) T(cFabricante) T(vDescDI)
#define NFE200_Med(A, T, C, L) T(nLote) T(qLote) T(dFab) T(dVal) T(vPMC)
#define NFE200_Comb(A, T, C, L) T(cProdANP) T(CODIF) T(qTemp) T(UFCons) C(CIDE, TXMLCIDE)

// ---- Tax group and ICMS -------------------------------------------------------------------------
// ICMSSN101 and ICMSSN102: the 4.00 descriptions.

#define NFE200_Imposto(A, T, C, L)                                                                         \
    C(ICMS, TXMLICMS) C(IPI, TXMLIPI) C(II, TXMLII) C(ISSQN, TXMLISSQN) C(PIS, TXMLPIS)                    \
    C(PISST, TXMLPISST) C(COFINS, TXMLCOFINS) C(COFINSST, TXMLCOFINSST)
#define NFE200_ICMS(A, T, C, L)                                                                            \
    C(ICMS00, TXMLICMS00) C(ICMS10, TXMLICMS10) C(ICMS20, TXMLICMS20) C(ICMS30, TXMLICMS30)                \
    C(ICMS40, TXMLICMS40) C(ICMS51, TXMLICMS51) C(ICMS60, TXMLICMS60) C(ICMS70, TXMLICMS70)                \
    C(ICMS90, TXMLICMS90) C(ICMSPart, TXMLICMSPart) C(ICMSST, TXMLICMSST) C(ICMSSN101, TXMLICMSSN101)      \
    C(ICMSSN102, TXMLICMSSN102) C(ICMSSN201, TXMLICMSSN201) C(ICMSSN202, TXMLICMSSN202)                    \
    C(ICMSSN500, TXMLICMSSN500) C(ICMSSN900, TXMLICMSSN900)
// The runs of members that several alternatives share, in their order.
#define NFE200_OwnICMS(T) T(modBC) T(vBC) T(pICMS) T(vICMS)
#define NFE200_ReducedICMS(T) T(modBC) T(pRedBC) T(vBC) T(pICMS) T(vICMS)
#define NFE200_OtherICMS(T) T(modBC) T(vBC) T(pRedBC) T(pICMS) T(vICMS)
#define NFE200_SubstICMS(T) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST)
#define NFE200_RetainedST(T) T(vBCSTRet) T(vICMSSTRet)
#define NFE200_CreditSN(T) T(pCredSN) T(vCredICMSSN)

#define NFE200_ICMS00(A, T, C, L) T(orig) T(CST) NFE200_OwnICMS(T)
#define NFE200_ICMS10(A, T, C, L) T(orig) T(CST) NFE200_OwnICMS(T) NFE200_SubstICMS(T)
#define NFE200_ICMS20(A, T, C, L) T(orig) T(CST) NFE200_ReducedICMS(T)
#define NFE200_ICMS30(A, T, C, L) T(orig) T(CST) NFE200_SubstICMS(T)
#define NFE200_ICMS40(A, T, C, L) T(orig) T(CST) T(vICMS) T(motDesICMS)
#define NFE200_ICMS51(A, T, C, L) T(orig) T(CST) NFE200_ReducedICMS(T)
#define NFE200_ICMS60(A, T, C, L) T(orig) T(CST) NFE200_RetainedST(T)
#define NFE200_ICMS70(A, T, C, L) T(orig) T(CST) NFE200_ReducedICMS(T) NFE200_SubstICMS(T)
#define NFE200_ICMS90(A, T, C, L) T(orig) T(CST) NFE200_OtherICMS(T) NFE200_SubstICMS(T)
#define NFE200_ICMSPart(A, T, C, L) T(orig) T(CST) NFE200_OtherICMS(T) NFE200_SubstICMS(T) T(pBCOp) T(UFST)
#define NFE200_ICMSST(A, T, C, L) T(orig) T(CST) NFE200_RetainedST(T) T(vBCSTDest) T(vICMSSTDest)
#define NFE200_ICMSSN201(A, T, C, L) T(orig) T(CSOSN) NFE200_SubstICMS(T) NFE200_CreditSN(T)
#define NFE200_ICMSSN202(A, T, C, L) T(orig) T(CSOSN) NFE200_SubstICMS(T)
#define NFE200_ICMSSN500(A, T, C, L) T(orig) T(CSOSN) NFE200_RetainedST(T)
#define NFE200_ICMSSN900(A, T, C, L) T(orig) T(CSOSN) NFE200_OtherICMS(T) NFE200_SubstICMS(T) NFE200_CreditSN(T)

// ---- Item taxes other than ICMS -----------------------------------------------------------------
// IPITrib, IPINT, II and the PIS and COFINS groups but PISST and COFINSST: the 4.00 descriptions.

#define NFE200_IPI(A, T, C, L)                                                                             \
    T(clEnq) T(CNPJProd) T(cSelo) T(qSelo) T(cEnq) C(IPITrib, TXMLIPITrib) C(IPINT, TXMLIPINT)
#define NFE200_ISSQN(A, T, C, L) T(vBC) T(vAliq) T(vISSQN) T(cMunFG) T(cListServ) T(cSitTrib)
#define NFE200_PISST(A, T, C, L) T(vBC) T(pPIS) T(qBCProd) T(vAliqProd) T(vPIS)
#define NFE200_COFINSST(A, T, C, L) T(vBC) T(pCOFINS) T(qBCProd) T(vAliqProd) T(vCOFINS)

// ---- Totals, transport, billing, additional information, export, purchase, sugar cane ----------
// total, retTrib, the whole transport group, cobr, fat, dup, obsCont, obsFisco, compra, forDia and
// deduc: the 4.00 descriptions.

#define NFE200_ICMSTot(A, T, C, L)                                                                         \
    T(vBC) T(vICMS) T(vBCST) T(vST) T(vProd) T(vFrete) T(vSeg) T(vDesc) T(vII) T(vIPI) T(vPIS) T(vCOFINS)  \
    T(vOutro) T(vNF)
#define NFE200_ISSQNtot(A, T, C, L) T(vServ) T(vBC) T(vISS) T(vPIS) T(vCOFINS)
#define NFE200_InfAdic(A, T, C, L)                                                                         \
    T(infAdFisco) T(infCpl) C(obsCont, TXMLObsCont) C(obsFisco, TXMLObsFisco) L(procRef, TXMLProcRefList)
#define NFE200_ProcRef(A, T, C, L) T(nProc) T(indProc)
#define NFE200_Exporta(A, T, C, L) T(UFEmbarq) T(xLocEmbarq)
#define NFE200_Cana(A, T, C, L)                                                                            \
    T(safra) T(ref) L(forDia, TXMLForDiaList) T(qTotMes) T(qTotAnt) T(qTotGer) C(deduc, TXMLDeduc)         \
    T(vFor) T(vTotDed) T(vLiqFor)

// clang-format on

// ---- The classes, children before their parents ------------------------------------------------

// The signature group is the same in both layouts, and both write every value given to it.
using TXMLTransformType = procNFe_v400::TXMLTransformType_ds;
using IXMLTransformType = TXMLTransformType;
using TXMLTransformsType = procNFe_v400::TXMLTransformsType_ds;
using IXMLTransformsType = TXMLTransformsType;
using TXMLCanonicalizationMethod = procNFe_v400::TXMLCanonicalizationMethod_ds;
using IXMLCanonicalizationMethod = TXMLCanonicalizationMethod;
using TXMLSignatureMethod = procNFe_v400::TXMLSignatureMethod_ds;
using IXMLSignatureMethod = TXMLSignatureMethod;
using TXMLDigestMethod = procNFe_v400::TXMLDigestMethod_ds;
using IXMLDigestMethod = TXMLDigestMethod;
using TXMLReferenceType = procNFe_v400::TXMLReferenceType_ds;
using IXMLReferenceType = TXMLReferenceType;
using TXMLSignedInfoType = procNFe_v400::TXMLSignedInfoType_ds;
using IXMLSignedInfoType = TXMLSignedInfoType;
using TXMLSignatureValueType = procNFe_v400::TXMLSignatureValueType_ds;
using IXMLSignatureValueType = TXMLSignatureValueType;
using TXMLX509DataType = procNFe_v400::TXMLX509DataType_ds;
using IXMLX509DataType = TXMLX509DataType;
using TXMLKeyInfoType = procNFe_v400::TXMLKeyInfoType_ds;
using IXMLKeyInfoType = TXMLKeyInfoType;

inline constexpr const char* SignatureNamespace = XMLSignatureNamespace;

// The Signature root is 4.00's group of its own: found and added in the XML-signature namespace,
// whatever its prefix (see XML_ELEMENT_NAMESPACE below).
using procNFe_v400::TXMLKeyInfoType_ds;
using procNFe_v400::TXMLSignatureValueType_ds;
using procNFe_v400::TXMLSignedInfoType_ds;
XML_ELEMENT(TXMLSignatureType, IXMLSignatureType, NFE400_SignatureType_ds)

}  // namespace procNFe_v200

XML_ELEMENT_NAMESPACE(procNFe_v200::TXMLSignatureType, procNFe_v200::SignatureNamespace)

namespace procNFe_v200 {

NFE200_ELEMENT(TXMLObsCont, IXMLObsCont, NFE400_ObsCont, "xTexto")
NFE200_ELEMENT(TXMLObsFisco, IXMLObsFisco, NFE400_ObsFisco)
NFE200_ELEMENT(TXMLProcRef, IXMLProcRef, NFE200_ProcRef)
XML_LIST(TXMLProcRefList, IXMLProcRefList, TXMLProcRef)
NFE200_ELEMENT(TXMLInfAdic, IXMLInfAdic, NFE200_InfAdic)
NFE200_ELEMENT(TXMLExporta, IXMLExporta, NFE200_Exporta)
NFE200_ELEMENT(TXMLCompra, IXMLCompra, NFE400_Compra)
NFE200_ELEMENT(TXMLForDia, IXMLForDia, NFE400_ForDia)
XML_LIST(TXMLForDiaList, IXMLForDiaList, TXMLForDia)
NFE200_ELEMENT(TXMLDeduc, IXMLDeduc, NFE400_Deduc)
NFE200_ELEMENT(TXMLCana, IXMLCana, NFE200_Cana)

NFE200_ELEMENT(TXMLTransporta, IXMLTransporta, NFE400_Transporta, "IE")
NFE200_ELEMENT(TXMLRetTransp, IXMLRetTransp, NFE400_RetTransp)
NFE200_ELEMENT(TXMLTVeiculo, IXMLTVeiculo, NFE400_TVeiculo)
XML_LIST(TXMLTVeiculoList, IXMLTVeiculoList, TXMLTVeiculo)
NFE200_ELEMENT(TXMLLacres, IXMLLacres, NFE400_Lacres)
XML_LIST(TXMLLacresList, IXMLLacresList, TXMLLacres)
NFE200_ELEMENT(TXMLVol, IXMLVol, NFE400_Vol)
XML_LIST(TXMLVolList, IXMLVolList, TXMLVol)
NFE200_ELEMENT(TXMLTransp, IXMLTransp, NFE400_Transp)
NFE200_ELEMENT(TXMLFat, IXMLFat, NFE400_Fat)
NFE200_ELEMENT(TXMLDup, IXMLDup, NFE400_Dup)
XML_LIST(TXMLDupList, IXMLDupList, TXMLDup)
NFE200_ELEMENT(TXMLCobr, IXMLCobr, NFE400_Cobr)

NFE200_ELEMENT(TXMLICMSTot, IXMLICMSTot, NFE200_ICMSTot)
NFE200_ELEMENT(TXMLISSQNtot, IXMLISSQNtot, NFE200_ISSQNtot)
NFE200_ELEMENT(TXMLRetTrib, IXMLRetTrib, NFE400_RetTrib)
NFE200_ELEMENT(TXMLTotal, IXMLTotal, NFE400_Total)

NFE200_ELEMENT(TXMLIPITrib, IXMLIPITrib, NFE400_IPITrib)
NFE200_ELEMENT(TXMLIPINT, IXMLIPINT, NFE400_IPINT)
NFE200_ELEMENT(TXMLIPI, IXMLIPI, NFE200_IPI)
NFE200_ELEMENT(TXMLII, IXMLII, NFE400_II)
NFE200_ELEMENT(TXMLISSQN, IXMLISSQN, NFE200_ISSQN)
NFE200_ELEMENT(TXMLPISAliq, IXMLPISAliq, NFE400_PISAliq)
NFE200_ELEMENT(TXMLPISQtde, IXMLPISQtde, NFE400_PISQtde)
NFE200_ELEMENT(TXMLPISNT, IXMLPISNT, NFE400_PISNT)
NFE200_ELEMENT(TXMLPISOutr, IXMLPISOutr, NFE400_PISOutr)
NFE200_ELEMENT(TXMLPIS, IXMLPIS, NFE400_PIS)
NFE200_ELEMENT(TXMLPISST, IXMLPISST, NFE200_PISST)
NFE200_ELEMENT(TXMLCOFINSAliq, IXMLCOFINSAliq, NFE400_COFINSAliq)
NFE200_ELEMENT(TXMLCOFINSQtde, IXMLCOFINSQtde, NFE400_COFINSQtde)
NFE200_ELEMENT(TXMLCOFINSNT, IXMLCOFINSNT, NFE400_COFINSNT)
NFE200_ELEMENT(TXMLCOFINSOutr, IXMLCOFINSOutr, NFE400_COFINSOutr)
NFE200_ELEMENT(TXMLCOFINS, IXMLCOFINS, NFE400_COFINS)
NFE200_ELEMENT(TXMLCOFINSST, IXMLCOFINSST, NFE200_COFINSST)

NFE200_ELEMENT(TXMLICMS00, IXMLICMS00, NFE200_ICMS00)
NFE200_ELEMENT(TXMLICMS10, IXMLICMS10, NFE200_ICMS10)
NFE200_ELEMENT(TXMLICMS20, IXMLICMS20, NFE200_ICMS20)
NFE200_ELEMENT(TXMLICMS30, IXMLICMS30, NFE200_ICMS30)
NFE200_ELEMENT(TXMLICMS40, IXMLICMS40, NFE200_ICMS40)
NFE200_ELEMENT(TXMLICMS51, IXMLICMS51, NFE200_ICMS51)
NFE200_ELEMENT(TXMLICMS60, IXMLICMS60, NFE200_ICMS60)
NFE200_ELEMENT(TXMLICMS70, IXMLICMS70, NFE200_ICMS70)
NFE200_ELEMENT(TXMLICMS90, IXMLICMS90, NFE200_ICMS90)
NFE200_ELEMENT(TXMLICMSPart, IXMLICMSPart, NFE200_ICMSPart)
NFE200_ELEMENT(TXMLICMSST, IXMLICMSST, NFE200_ICMSST)
NFE200_ELEMENT(TXMLICMSSN101, IXMLICMSSN101, NFE400_ICMSSN101)
NFE200_ELEMENT(TXMLICMSSN102, IXMLICMSSN102, NFE400_ICMSSN102)
NFE200_ELEMENT(TXMLICMSSN201, IXMLICMSSN201, NFE200_ICMSSN201)
NFE200_ELEMENT(TXMLICMSSN202, IXMLICMSSN202, NFE200_ICMSSN202)
NFE200_ELEMENT(TXMLICMSSN500, IXMLICMSSN500, NFE200_ICMSSN500)
NFE200_ELEMENT(TXMLICMSSN900, IXMLICMSSN900, NFE200_ICMSSN900)
NFE200_ELEMENT(TXMLICMS, IXMLICMS, NFE200_ICMS)
NFE200_ELEMENT(TXMLImposto, IXMLImposto, NFE200_Imposto)

NFE200_ELEMENT(TXMLAdi, IXMLAdi, NFE200_Adi)
XML_LIST(TXMLAdiList, IXMLAdiList, TXMLAdi)
NFE200_ELEMENT(TXMLDI, IXMLDI, NFE200_DI)
XML_LIST(TXMLDIList, IXMLDIList, TXMLDI)
NFE200_ELEMENT(TXMLVeicProd, IXMLVeicProd, NFE400_VeicProd)
NFE200_ELEMENT(TXMLMed, IXMLMed, NFE200_Med)
XML_LIST(TXMLMedList, IXMLMedList, TXMLMed)
NFE200_ELEMENT(TXMLArma, IXMLArma, NFE400_Arma)
XML_LIST(TXMLArmaList, IXMLArmaList, TXMLArma)
NFE200_ELEMENT(TXMLCIDE, IXMLCIDE, NFE400_CIDE)
NFE200_ELEMENT(TXMLComb, IXMLComb, NFE200_Comb)
NFE200_ELEMENT(TXMLProd, IXMLProd, NFE200_Prod)
NFE200_ELEMENT(TXMLDet, IXMLDet, NFE200_Det, "infAdProd")
XML_LIST(TXMLDetList, IXMLDetList, TXMLDet)

NFE200_ELEMENT(TXMLRefNF, IXMLRefNF, NFE400_RefNF)
NFE200_ELEMENT(TXMLRefNFP, IXMLRefNFP, NFE400_RefNFP)
NFE200_ELEMENT(TXMLRefECF, IXMLRefECF, NFE400_RefECF)
NFE200_ELEMENT(TXMLNFref, IXMLNFref, NFE200_NFref)
XML_LIST(TXMLNFrefList, IXMLNFrefList, TXMLNFref)
NFE200_ELEMENT(TXMLIde, IXMLIde, NFE200_Ide)
NFE200_ELEMENT(TXMLTEnderEmi, IXMLTEnderEmi, NFE400_TEnderEmi)
NFE200_ELEMENT(TXMLEmit, IXMLEmit, NFE400_Emit)
NFE200_ELEMENT(TXMLAvulsa, IXMLAvulsa, NFE400_Avulsa)
NFE200_ELEMENT(TXMLTEndereco, IXMLTEndereco, NFE400_TEndereco)
NFE200_ELEMENT(TXMLDest, IXMLDest, NFE200_Dest)
NFE200_ELEMENT(TXMLTLocal, IXMLTLocal, NFE200_TLocal)

NFE200_ELEMENT(TXMLInfNFe, IXMLInfNFe, NFE200_InfNFe, "versao", "Id")
XML_ELEMENT(TXMLInfProt, IXMLInfProt, NFE200_InfProt)

class TXMLTNFe : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLInfNFe Get_infNFe() const { return Child<TXMLInfNFe>("infNFe"); }
    TXMLSignatureType Get_Signature() const { return Child<TXMLSignatureType>("Signature"); }
};
using IXMLTNFe = TXMLTNFe;

// The protocol writes every value, as the signature group does.
class TXMLTProtNFe : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    QString Get_versao() const { return AttributeText("versao"); }
    TXMLInfProt Get_infProt() const { return Child<TXMLInfProt>("infProt"); }
    TXMLSignatureType Get_Signature() const { return Child<TXMLSignatureType>("Signature"); }
    void Set_versao(const QString& value) const { SetAttribute("versao", value); }
};
using IXMLTProtNFe = TXMLTProtNFe;

NFE200_ELEMENT(TXMLTNfeProc, IXMLTNfeProc, NFE400_TNfeProc, "versao")

// The target namespace of the published NF-e schema.
extern const QString TargetNamespace;

// Bind the document element (nfeProc or NFe of the NF-e namespace) of a caller's active document;
// another element or namespace fails with the interface-cast error.
IXMLTNfeProc GetnfeProc(const IXMLDocument& document);
IXMLTNFe GetNFe(const IXMLDocument& document);
// A new document (XML version 1.0) whose only element is the empty root in the NF-e namespace;
// the returned root keeps the document alive.
IXMLTNfeProc NewnfeProc();
IXMLTNFe NewNFe();

}  // namespace procNFe_v200
