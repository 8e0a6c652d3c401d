/*
 * Describes the groups of an invoice as macros and expands them into typed node classes, so that a
 * caller starts at a root function and walks down through getters. In a description, A marks an
 * attribute, T a text element, C a single child group and L a repeated child. The class names in a
 * description are resolved where it is expanded, which is how a 4.00 description yields 3.10
 * children here, and why children must be declared before their parents. Because getters create
 * what is absent, merely reading optional groups changes the tree, which matters if a signed
 * document is saved afterwards.
 */
#pragma once
// Data binding of the authorised NF-e document of layout 3.10 (nfeProc with NFe and protNFe).
//
// The same family as the 4.00 binding (see platform/xml/XMLBinding.h and procNFe_v400.h): Get_ and
// Set_ plus the exact tag, values as text, a getter creates the missing node empty and reads it.
//
//   IXMLTNfeProc nfeProc = procNFe_v310::GetnfeProc(document);
//   QString payment = nfeProc.Get_NFe().Get_infNFe().Get_ide().Get_indPag();
//   for (IXMLPag pag : nfeProc.Get_NFe().Get_infNFe().Get_pag()) { pag.Get_tPag(); }
//
// Where the two layouts differ:
// - Setters: every setter writes the value it is given, an empty one included, as in 4.00; no
//   setter of this layout skips blank values.
// - Classes: a class whose members are those of 4.00 word for word is made here from the 4.00
//   description (NFE400_...); the classes described below (NFE310_...) are those 3.10 has otherwise.
//   Each class is still its own type of this namespace, so its children are the 3.10 ones.
// - "IPI" is bound by its parent, as in 4.00: the full group TXMLTIpi under "imposto" (with clEnq in
//   this layout), the returned value TXMLIPI under "impostoDevol".
// - "pag" repeats straight under "infNFe" (no detPag), "med" repeats under "prod", and there is no
//   FCP, intermediary, technical contact or traceability group.
// - "Signature" is looked up in the XML-signature namespace, where real files carry it, under
//   "NFe" and "protNFe" (4.00 looks in the parent's namespace and never reaches it).
// - The two list types of the signature, Transforms and Transform, are the 4.00 classes with their
//   own accessor order (item getter first).

#include "fiscal/bindings/nfe400/procNFe_v400.h"

namespace procNFe_v310 {

// clang-format off

// ---- Document level -----------------------------------------------------------------------------

#define NFE310_InfNFe(A, T, C, L)                                                                          \
    A(versao) A(Id) C(ide, TXMLIde) C(emit, TXMLEmit) C(avulsa, TXMLAvulsa) C(dest, TXMLDest)              \
    C(retirada, TXMLTLocal) C(entrega, TXMLTLocal) L(autXML, TXMLAutXMLList) L(det, TXMLDetList)           \
    C(total, TXMLTotal) C(transp, TXMLTransp) C(cobr, TXMLCobr) L(pag, TXMLPagList) C(infAdic, TXMLInfAdic) \
    C(exporta, TXMLExporta) C(compra, TXMLCompra) C(cana, TXMLCana)
// This group is a sibling of infNFe in the NF-e schema, so NFE310_InfNFe does not list it and it
// lies outside the element that the signature refers to by Id.
#define NFE310_InfNFeSupl(A, T, C, L) T(qrCode)
// cStat and dhRecbto come back as text, so comparing or parsing them is the caller's work. A
// rejected note may carry no nProt; reading it then gives empty text and leaves an empty element
// behind.
#define NFE310_InfProt(A, T, C, L)                                                                         \
    A(Id) T(tpAmb) T(verAplic) T(chNFe) T(dhRecbto) T(nProt) T(digVal) T(cStat) T(xMotivo)

// ---- Identification and places ------------------------------------------------------------------

#define NFE310_Ide(A, T, C, L)                                                                             \
    T(cUF) T(cNF) T(natOp) T(indPag) T(mod) T(serie) T(nNF) T(dhEmi) T(dhSaiEnt) T(tpNF) T(idDest)        \
    T(cMunFG) T(tpImp) T(tpEmis) T(cDV) T(tpAmb) T(finNFe) T(indFinal) T(indPres) T(procEmi) T(verProc)    \
    T(dhCont) T(xJust) L(NFref, TXMLNFrefList)
// An entry carries one of these five forms of reference. Probing them in turn through the getters
// adds empty elements: Get_refNF on an entry that holds refNFe leaves an empty refNF beside it.
#define NFE310_NFref(A, T, C, L)                                                                           \
    T(refNFe) C(refNF, TXMLRefNF) C(refNFP, TXMLRefNFP) T(refCTe) C(refECF, TXMLRefECF)
// One class serves both retirada and entrega, since the tag comes from the parent's description
// and not from the class. CNPJ and CPF are alternatives, so expect one of them to be empty.
#define NFE310_TLocal(A, T, C, L)                                                                          \
    T(CNPJ) T(CPF) T(xLgr) T(nro) T(xCpl) T(xBairro) T(cMun) T(xMun) T(UF)

// ---- Item and product data ----------------------------------------------------------------------

#define NFE310_Det(A, T, C, L)                                                                             \
    A(nItem) C(prod, TXMLProd) C(imposto, TXMLImposto) C(impostoDevol, TXMLImpostoDevol) T(infAdProd)
// NVE, DI, detExport, med and arma repeat and are reached through lists, while veicProd and comb
// are single. NVE holds plain text, so its list comes from XML_TEXT_LIST and has no element class.
#define NFE310_Prod(A, T, C, L)                                                                            \
    T(cProd) T(cEAN) T(xProd) T(NCM) L(NVE, TXMLNVEList) T(CEST) T(EXTIPI) T(CFOP) T(uCom) T(qCom)         \
    T(vUnCom) T(vProd) T(cEANTrib) T(uTrib) T(qTrib) T(vUnTrib) T(vFrete) T(vSeg) T(vDesc) T(vOutro)       \
    T(indTot) L(DI, TXMLDIList) L(detExport, TXMLDetExportList) T(xPed) T(nItemPed) T(nFCI)                \
    C(veicProd, TXMLVeicProd) L(med, TXMLMedList) L(arma, TXMLArmaList) C(comb, TXMLComb) T(nRECOPI)
// Layout 2.00 lacks the five members from tpViaTransp to UFTerceiro. Lists nest here: an item can
// have several DI entries, and each of those has its own adi list.
#define NFE310_DI(A, T, C, L)                                                                              \
    T(nDI) T(dDI) T(xLocDesemb) T(UFDesemb) T(dDesemb) T(tpViaTransp) T(vAFRMM) T(tpIntermedio) T(CNPJ)    \
    T(UFTerceiro) T(cExportador) L(adi, TXMLAdiList)
// One entry describes one lot. Ten units taken from two lots may give two entries with qLote 6 and
// 4, so a reader must go through the whole list.
#define NFE310_Med(A, T, C, L) T(nLote) T(qLote) T(dFab) T(dVal) T(vPMC)
// pMixGN and encerrante are the additions over layout 2.00; CIDE and encerrante are groups of
// their own, built from the 4.00 descriptions.
#define NFE310_Comb(A, T, C, L)                                                                            \
    T(cProdANP) T(pMixGN) T(CODIF) T(qTemp) T(UFCons) C(CIDE, TXMLCIDE) C(encerrante, TXMLEncerrante)

// ---- ICMS ---------------------------------------------------------------------------------------

#define NFE310_ICMS(A, T, C, L)                                                                            \
    C(ICMS00, TXMLICMS00) C(ICMS10, TXMLICMS10) C(ICMS20, TXMLICMS20) C(ICMS30, TXMLICMS30)                \
    C(ICMS40, TXMLICMS40) C(ICMS51, TXMLICMS51) C(ICMS60, TXMLICMS60) C(ICMS70, TXMLICMS70)                \
    C(ICMS90, TXMLICMS90) C(ICMSPart, TXMLICMSPart) C(ICMSST, TXMLICMSST) C(ICMSSN101, TXMLICMSSN101)      \
    C(ICMSSN102, TXMLICMSSN102) C(ICMSSN201, TXMLICMSSN201) C(ICMSSN202, TXMLICMSSN202)                    \
    C(ICMSSN500, TXMLICMSSN500) C(ICMSSN900, TXMLICMSSN900)
// The amounts are stored as given and nothing is calculated. With vBC 1000.00 and pICMS 18.00, the
// caller itself must supply vICMS 180.00.
#define NFE310_ICMS00(A, T, C, L) T(orig) T(CST) T(modBC) T(vBC) T(pICMS) T(vICMS)
// The six members from modBCST to vICMSST form the substitution run. It is written out again in
// ICMS30, ICMS70, ICMS90, ICMSPart, ICMSSN201, ICMSSN202 and ICMSSN900, so a change to the run has
// to be made in each.
#define NFE310_ICMS10(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(vBC) T(pICMS) T(vICMS) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) \
    T(vICMSST)
// vICMSDeson and motDesICMS, the relieved amount and its reason, are absent from this group in
// layout 2.00.
#define NFE310_ICMS20(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(pRedBC) T(vBC) T(pICMS) T(vICMS) T(vICMSDeson) T(motDesICMS)
// There is no run for the issuer's own ICMS here, so code that reads vBC or vICMS from an
// alternative cannot be applied to this class.
#define NFE310_ICMS30(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST) T(vICMSDeson)          \
    T(motDesICMS)
// Layout 2.00 keeps the relieved amount of this group in vICMS; here it is vICMSDeson, and the
// class has no vICMS accessor. The group serves CST 40, 41 and 50, so read CST to tell them apart.
#define NFE310_ICMS40(A, T, C, L) T(orig) T(CST) T(vICMSDeson) T(motDesICMS)
// vICMSOp is the full tax, pDif the deferred percentage and vICMS what remains due. For example,
// vICMSOp 180.00 with pDif 50 gives vICMSDif 90.00 and vICMS 90.00.
#define NFE310_ICMS51(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(pRedBC) T(vBC) T(pICMS) T(vICMSOp) T(pDif) T(vICMSDif) T(vICMS)
// The amounts were withheld earlier in the chain, hence the Ret names; they are separate from
// vBCST and vICMSST, which this group lacks.
#define NFE310_ICMS60(A, T, C, L) T(orig) T(CST) T(vBCSTRet) T(vICMSSTRet)
// Joins the members of ICMS20 with the substitution run, which sits before the vICMSDeson pair.
#define NFE310_ICMS70(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(pRedBC) T(vBC) T(pICMS) T(vICMS) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) \
    T(pICMSST) T(vICMSST) T(vICMSDeson) T(motDesICMS)
// Has the same members as ICMS70, but vBC comes before pRedBC here, as it also does in ICMSPart
// and ICMSSN900.
#define NFE310_ICMS90(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(vBC) T(pRedBC) T(pICMS) T(vICMS) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) \
    T(pICMSST) T(vICMSST) T(vICMSDeson) T(motDesICMS)
// Equals ICMS90 without the vICMSDeson pair, plus pBCOp and UFST. The element name is not a CST
// code, so recognise this case by the element and not by the CST inside it.
#define NFE310_ICMSPart(A, T, C, L)                                                                        \
    T(orig) T(CST) T(modBC) T(vBC) T(pRedBC) T(pICMS) T(vICMS) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) \
    T(pICMSST) T(vICMSST) T(pBCOp) T(UFST)
// Pairs the amounts withheld for the state of origin with those due to the destination state, so
// the two bases and two taxes must not be mixed up.
#define NFE310_ICMSST(A, T, C, L)                                                                          \
    T(orig) T(CST) T(vBCSTRet) T(vICMSSTRet) T(vBCSTDest) T(vICMSSTDest)
// The code member is CSOSN in place of CST, so a routine that reads the tax code of an item needs
// a separate branch for the ICMSSN groups.
#define NFE310_ICMSSN201(A, T, C, L)                                                                       \
    T(orig) T(CSOSN) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST) T(pCredSN)           \
    T(vCredICMSSN)
// This is ICMSSN201 without the credit pair pCredSN and vCredICMSSN.
#define NFE310_ICMSSN202(A, T, C, L)                                                                       \
    T(orig) T(CSOSN) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST)
// Carries the same two withheld amounts as ICMS60, under a CSOSN code.
#define NFE310_ICMSSN500(A, T, C, L) T(orig) T(CSOSN) T(vBCSTRet) T(vICMSSTRet)
// Follows ICMS90 up to vICMSST, then ends with the credit pair where ICMS90 has the vICMSDeson
// pair.
#define NFE310_ICMSSN900(A, T, C, L)                                                                       \
    T(orig) T(CSOSN) T(modBC) T(vBC) T(pRedBC) T(pICMS) T(vICMS) T(modBCST) T(pMVAST) T(pRedBCST)        \
    T(vBCST) T(pICMSST) T(vICMSST) T(pCredSN) T(vCredICMSSN)

// ---- Other taxes, totals, payment, process reference --------------------------------------------

#define NFE310_TIpi(A, T, C, L)                                                                            \
    T(clEnq) T(CNPJProd) T(cSelo) T(qSelo) T(cEnq) C(IPITrib, TXMLIPITrib) C(IPINT, TXMLIPINT)
#define NFE310_PISST(A, T, C, L) T(vBC) T(pPIS) T(qBCProd) T(vAliqProd) T(vPIS)
// Works as PISST does; just the rate and the result have other names, so the same choice between
// value and quantity applies.
#define NFE310_COFINSST(A, T, C, L) T(vBC) T(pCOFINS) T(qBCProd) T(vAliqProd) T(vCOFINS)
// Splits the rate difference of an interstate sale. With vBCUFDest 1000.00, pICMSUFDest 18,
// pICMSInter 12 and pICMSInterPart 60, the difference is 60.00: vICMSUFDest gets 36.00 and
// vICMSUFRemet 24.00. A pFCPUFDest of 2 adds vFCPUFDest 20.00 apart from that split.
#define NFE310_ICMSUFDest(A, T, C, L)                                                                      \
    T(vBCUFDest) T(pFCPUFDest) T(pICMSUFDest) T(pICMSInter) T(pICMSInterPart) T(vFCPUFDest)                \
    T(vICMSUFDest) T(vICMSUFRemet)
// These totals are independent text elements, so changing an item does not update them. Layout
// 2.00 lacks vICMSDeson, the three UFDest and UFRemet amounts, and vTotTrib.
#define NFE310_ICMSTot(A, T, C, L)                                                                         \
    T(vBC) T(vICMS) T(vICMSDeson) T(vFCPUFDest) T(vICMSUFDest) T(vICMSUFRemet) T(vBCST) T(vST) T(vProd)   \
    T(vFrete) T(vSeg) T(vDesc) T(vII) T(vIPI) T(vPIS) T(vCOFINS) T(vOutro) T(vNF) T(vTotTrib)
// One entry is one means of payment: 100.00 settled as 60.00 in cash and 40.00 by card gives two
// entries. Calling Get_card on the cash entry would add an empty card group to it.
#define NFE310_Pag(A, T, C, L) T(tPag) T(vPag) C(card, TXMLCard)
// CNPJ here identifies the card processor, not the issuer or the customer of the note.
#define NFE310_Card(A, T, C, L) T(tpIntegra) T(CNPJ) T(tBand) T(cAut)
// Both members are plain text; the class is wrapped in a list below because a note may refer to
// several processes.
#define NFE310_ProcRef(A, T, C, L) T(nProc) T(indProc)

// clang-format on

// ---- The classes, children before their parents ------------------------------------------------

using procNFe_v400::TargetNamespace;

// A constexpr pointer needs no run-time initialisation, so it is usable before any namespace-scope
// QString has been constructed.
inline constexpr const char* SignatureNamespace = XMLSignatureNamespace;

using procNFe_v400::IXMLTransformsType_ds;
using procNFe_v400::IXMLTransformType_ds;
using procNFe_v400::TXMLTransformsType_ds;
using procNFe_v400::TXMLTransformType_ds;

// These become types of this namespace, distinct from their 4.00 namesakes, whereas the Transform
// classes imported above are the very same types in both layouts. Inner groups come first and
// TXMLSignatureType_ds last, because it is built on the others.
XML_ELEMENT(TXMLCanonicalizationMethod_ds, IXMLCanonicalizationMethod_ds, NFE400_CanonicalizationMethod_ds)
XML_ELEMENT(TXMLSignatureMethod_ds, IXMLSignatureMethod_ds, NFE400_SignatureMethod_ds)
XML_ELEMENT(TXMLDigestMethod_ds, IXMLDigestMethod_ds, NFE400_DigestMethod_ds)
XML_ELEMENT(TXMLReferenceType_ds, IXMLReferenceType_ds, NFE400_ReferenceType_ds)
XML_ELEMENT(TXMLSignedInfoType_ds, IXMLSignedInfoType_ds, NFE400_SignedInfoType_ds)
XML_ELEMENT(TXMLSignatureValueType_ds, IXMLSignatureValueType_ds, NFE400_SignatureValueType_ds)
XML_ELEMENT(TXMLX509DataType_ds, IXMLX509DataType_ds, NFE400_X509DataType_ds)
XML_ELEMENT(TXMLKeyInfoType_ds, IXMLKeyInfoType_ds, NFE400_KeyInfoType_ds)
XML_ELEMENT(TXMLSignatureType_ds, IXMLSignatureType_ds, NFE400_SignatureType_ds)

}  // namespace procNFe_v310

// Stands outside the namespace and uses qualified names, hence the closing and reopening around
// it. Keep it ahead of TXMLTNFe and TXMLTProtNFe, whose Signature getters depend on it. Naming the
// root is enough, since the elements below are looked up in their parent's namespace.
XML_ELEMENT_NAMESPACE(procNFe_v310::TXMLSignatureType_ds, procNFe_v310::SignatureNamespace)

namespace procNFe_v310 {

// From here on, a list follows its element class and a group follows everything it contains; a new
// class has to be slotted in by the same rule. Unlike layout 2.00, obsCont, obsFisco and deduc
// have list classes here.
XML_ELEMENT(TXMLObsCont, IXMLObsCont, NFE400_ObsCont)
XML_LIST(TXMLObsContList, IXMLObsContList, TXMLObsCont)
XML_ELEMENT(TXMLObsFisco, IXMLObsFisco, NFE400_ObsFisco)
XML_LIST(TXMLObsFiscoList, IXMLObsFiscoList, TXMLObsFisco)
XML_ELEMENT(TXMLProcRef, IXMLProcRef, NFE310_ProcRef)
XML_LIST(TXMLProcRefList, IXMLProcRefList, TXMLProcRef)
XML_ELEMENT(TXMLInfAdic, IXMLInfAdic, NFE400_InfAdic)
XML_ELEMENT(TXMLExporta, IXMLExporta, NFE400_Exporta)
XML_ELEMENT(TXMLCompra, IXMLCompra, NFE400_Compra)
XML_ELEMENT(TXMLForDia, IXMLForDia, NFE400_ForDia)
XML_LIST(TXMLForDiaList, IXMLForDiaList, TXMLForDia)
XML_ELEMENT(TXMLDeduc, IXMLDeduc, NFE400_Deduc)
XML_LIST(TXMLDeducList, IXMLDeducList, TXMLDeduc)
XML_ELEMENT(TXMLCana, IXMLCana, NFE400_Cana)

XML_ELEMENT(TXMLTransporta, IXMLTransporta, NFE400_Transporta)
XML_ELEMENT(TXMLRetTransp, IXMLRetTransp, NFE400_RetTransp)
XML_ELEMENT(TXMLTVeiculo, IXMLTVeiculo, NFE400_TVeiculo)
XML_LIST(TXMLTVeiculoList, IXMLTVeiculoList, TXMLTVeiculo)
XML_ELEMENT(TXMLLacres, IXMLLacres, NFE400_Lacres)
XML_LIST(TXMLLacresList, IXMLLacresList, TXMLLacres)
XML_ELEMENT(TXMLVol, IXMLVol, NFE400_Vol)
XML_LIST(TXMLVolList, IXMLVolList, TXMLVol)
XML_ELEMENT(TXMLTransp, IXMLTransp, NFE400_Transp)
XML_ELEMENT(TXMLFat, IXMLFat, NFE400_Fat)
XML_ELEMENT(TXMLDup, IXMLDup, NFE400_Dup)
XML_LIST(TXMLDupList, IXMLDupList, TXMLDup)
XML_ELEMENT(TXMLCobr, IXMLCobr, NFE400_Cobr)
XML_ELEMENT(TXMLCard, IXMLCard, NFE310_Card)
XML_ELEMENT(TXMLPag, IXMLPag, NFE310_Pag)
XML_LIST(TXMLPagList, IXMLPagList, TXMLPag)

XML_ELEMENT(TXMLIPI, IXMLIPI, NFE400_IPI)
XML_ELEMENT(TXMLImpostoDevol, IXMLImpostoDevol, NFE400_ImpostoDevol)
XML_ELEMENT(TXMLICMSTot, IXMLICMSTot, NFE310_ICMSTot)
XML_ELEMENT(TXMLISSQNtot, IXMLISSQNtot, NFE400_ISSQNtot)
XML_ELEMENT(TXMLRetTrib, IXMLRetTrib, NFE400_RetTrib)
XML_ELEMENT(TXMLTotal, IXMLTotal, NFE400_Total)

XML_ELEMENT(TXMLIPITrib, IXMLIPITrib, NFE400_IPITrib)
XML_ELEMENT(TXMLIPINT, IXMLIPINT, NFE400_IPINT)
XML_ELEMENT(TXMLTIpi, IXMLTIpi, NFE310_TIpi)
XML_ELEMENT(TXMLII, IXMLII, NFE400_II)
XML_ELEMENT(TXMLISSQN, IXMLISSQN, NFE400_ISSQN)
XML_ELEMENT(TXMLPISAliq, IXMLPISAliq, NFE400_PISAliq)
XML_ELEMENT(TXMLPISQtde, IXMLPISQtde, NFE400_PISQtde)
XML_ELEMENT(TXMLPISNT, IXMLPISNT, NFE400_PISNT)
XML_ELEMENT(TXMLPISOutr, IXMLPISOutr, NFE400_PISOutr)
XML_ELEMENT(TXMLPIS, IXMLPIS, NFE400_PIS)
XML_ELEMENT(TXMLPISST, IXMLPISST, NFE310_PISST)
XML_ELEMENT(TXMLCOFINSAliq, IXMLCOFINSAliq, NFE400_COFINSAliq)
XML_ELEMENT(TXMLCOFINSQtde, IXMLCOFINSQtde, NFE400_COFINSQtde)
XML_ELEMENT(TXMLCOFINSNT, IXMLCOFINSNT, NFE400_COFINSNT)
XML_ELEMENT(TXMLCOFINSOutr, IXMLCOFINSOutr, NFE400_COFINSOutr)
XML_ELEMENT(TXMLCOFINS, IXMLCOFINS, NFE400_COFINS)
XML_ELEMENT(TXMLCOFINSST, IXMLCOFINSST, NFE310_COFINSST)
XML_ELEMENT(TXMLICMSUFDest, IXMLICMSUFDest, NFE310_ICMSUFDest)

XML_ELEMENT(TXMLICMS00, IXMLICMS00, NFE310_ICMS00)
XML_ELEMENT(TXMLICMS10, IXMLICMS10, NFE310_ICMS10)
XML_ELEMENT(TXMLICMS20, IXMLICMS20, NFE310_ICMS20)
XML_ELEMENT(TXMLICMS30, IXMLICMS30, NFE310_ICMS30)
XML_ELEMENT(TXMLICMS40, IXMLICMS40, NFE310_ICMS40)
XML_ELEMENT(TXMLICMS51, IXMLICMS51, NFE310_ICMS51)
XML_ELEMENT(TXMLICMS60, IXMLICMS60, NFE310_ICMS60)
XML_ELEMENT(TXMLICMS70, IXMLICMS70, NFE310_ICMS70)
XML_ELEMENT(TXMLICMS90, IXMLICMS90, NFE310_ICMS90)
XML_ELEMENT(TXMLICMSPart, IXMLICMSPart, NFE310_ICMSPart)
XML_ELEMENT(TXMLICMSST, IXMLICMSST, NFE310_ICMSST)
XML_ELEMENT(TXMLICMSSN101, IXMLICMSSN101, NFE400_ICMSSN101)
XML_ELEMENT(TXMLICMSSN102, IXMLICMSSN102, NFE400_ICMSSN102)
XML_ELEMENT(TXMLICMSSN201, IXMLICMSSN201, NFE310_ICMSSN201)
XML_ELEMENT(TXMLICMSSN202, IXMLICMSSN202, NFE310_ICMSSN202)
XML_ELEMENT(TXMLICMSSN500, IXMLICMSSN500, NFE310_ICMSSN500)
XML_ELEMENT(TXMLICMSSN900, IXMLICMSSN900, NFE310_ICMSSN900)
XML_ELEMENT(TXMLICMS, IXMLICMS, NFE310_ICMS)
XML_ELEMENT(TXMLImposto, IXMLImposto, NFE400_Imposto)

XML_TEXT_LIST(TXMLNVEList, IXMLNVEList)
XML_ELEMENT(TXMLAdi, IXMLAdi, NFE400_Adi)
XML_LIST(TXMLAdiList, IXMLAdiList, TXMLAdi)
XML_ELEMENT(TXMLDI, IXMLDI, NFE310_DI)
XML_LIST(TXMLDIList, IXMLDIList, TXMLDI)
XML_ELEMENT(TXMLExportInd, IXMLExportInd, NFE400_ExportInd)
XML_ELEMENT(TXMLDetExport, IXMLDetExport, NFE400_DetExport)
XML_LIST(TXMLDetExportList, IXMLDetExportList, TXMLDetExport)
XML_ELEMENT(TXMLVeicProd, IXMLVeicProd, NFE400_VeicProd)
XML_ELEMENT(TXMLMed, IXMLMed, NFE310_Med)
XML_LIST(TXMLMedList, IXMLMedList, TXMLMed)
XML_ELEMENT(TXMLArma, IXMLArma, NFE400_Arma)
XML_LIST(TXMLArmaList, IXMLArmaList, TXMLArma)
XML_ELEMENT(TXMLCIDE, IXMLCIDE, NFE400_CIDE)
XML_ELEMENT(TXMLEncerrante, IXMLEncerrante, NFE400_Encerrante)
XML_ELEMENT(TXMLComb, IXMLComb, NFE310_Comb)
XML_ELEMENT(TXMLProd, IXMLProd, NFE310_Prod)
XML_ELEMENT(TXMLDet, IXMLDet, NFE310_Det)
XML_LIST(TXMLDetList, IXMLDetList, TXMLDet)

XML_ELEMENT(TXMLRefNF, IXMLRefNF, NFE400_RefNF)
XML_ELEMENT(TXMLRefNFP, IXMLRefNFP, NFE400_RefNFP)
XML_ELEMENT(TXMLRefECF, IXMLRefECF, NFE400_RefECF)
XML_ELEMENT(TXMLNFref, IXMLNFref, NFE310_NFref)
XML_LIST(TXMLNFrefList, IXMLNFrefList, TXMLNFref)
XML_ELEMENT(TXMLIde, IXMLIde, NFE310_Ide)
XML_ELEMENT(TXMLTEnderEmi, IXMLTEnderEmi, NFE400_TEnderEmi)
XML_ELEMENT(TXMLEmit, IXMLEmit, NFE400_Emit)
XML_ELEMENT(TXMLAvulsa, IXMLAvulsa, NFE400_Avulsa)
XML_ELEMENT(TXMLTEndereco, IXMLTEndereco, NFE400_TEndereco)
XML_ELEMENT(TXMLDest, IXMLDest, NFE400_Dest)
XML_ELEMENT(TXMLTLocal, IXMLTLocal, NFE310_TLocal)
XML_ELEMENT(TXMLAutXML, IXMLAutXML, NFE400_AutXML)
XML_LIST(TXMLAutXMLList, IXMLAutXMLList, TXMLAutXML)

XML_ELEMENT(TXMLInfNFe, IXMLInfNFe, NFE310_InfNFe)
XML_ELEMENT(TXMLInfNFeSupl, IXMLInfNFeSupl, NFE310_InfNFeSupl)
XML_ELEMENT(TXMLTNFe, IXMLTNFe, NFE400_TNFe)
XML_ELEMENT(TXMLInfProt, IXMLInfProt, NFE310_InfProt)
XML_ELEMENT(TXMLTProtNFe, IXMLTProtNFe, NFE400_TProtNFe)
XML_ELEMENT(TXMLTNfeProc, IXMLTNfeProc, NFE400_TNfeProc)

// Bind the document element (nfeProc or NFe of the NF-e namespace) of a caller's active document;
// another element or namespace fails with the interface-cast error.
IXMLTNfeProc GetnfeProc(const IXMLDocument& document);
// Meant for a file whose root is NFe itself; under an nfeProc root, reach the note with
// GetnfeProc(document).Get_NFe(). The name is in lower case although the tag bound is NFe.
IXMLTNFe Getnfe(const IXMLDocument& document);
// A new document (XML version 1.0) whose only element is the empty root in the NF-e namespace;
// the returned root keeps the document alive.
IXMLTNfeProc NewnfeProc();
// No version or identifier is filled in, so the caller must still set versao and Id on infNFe.
// Each call starts a separate document.
IXMLTNFe Newnfe();

}  // namespace procNFe_v310
