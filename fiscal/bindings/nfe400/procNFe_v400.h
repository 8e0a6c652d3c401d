/*
 * Turns a schema written as macros into typed accessors for reading and writing one NF-e tree.
 * Every NFE400_ macro takes four macros as parameters and applies them to its tags, so it produces
 * nothing until an XML_ELEMENT line further down hands it over with the class names. The pieces
 * meet by type name: a C entry names the class of the child, an L entry a list class that XML_LIST
 * or XML_TEXT_LIST makes. Callers enter through the functions at the end and walk down from the
 * root handle, and the handles reached that way work on the same document.
 */
#pragma once
// Data binding of the authorised NF-e document of layout 4.00 (nfeProc with NFe and protNFe).
//
// Accessor convention (see platform/xml/XMLBinding.h): Get_ and Set_ plus the exact tag of the
// attribute or child; values cross as text, unchanged. A getter never reports absence: it creates
// the missing node empty and reads it. Handles are light values that keep their document alive.
//
//   IXMLTNfeProc nfeProc = GetnfeProc(document);
//   QString number = nfeProc.Get_NFe().Get_infNFe().Get_ide().Get_nNF();
//   for (IXMLDet det : nfeProc.Get_NFe().Get_infNFe().Get_det()) { det.Get_prod().Get_cProd(); }
//   infNFe.Get_det().Add().Get_prod().Set_cProd("123");
//
// Each class is described once below, in schema order, as its attributes (A), text children (T),
// single complex children (C) and repeated children (L); the classes are then made, children first.

#include "platform/xml/XMLBinding.h"

namespace procNFe_v400 {

// clang-format off

// ---- Document level -----------------------------------------------------------------------------

#define NFE400_TNfeProc(A, T, C, L) A(versao) C(NFe, TXMLTNFe) C(protNFe, TXMLTProtNFe)
// NFe has no attribute of its own: versao belongs to nfeProc, infNFe and protNFe, and these are
// three separate values to set. Signature is a sibling of infNFe, so filling it leaves the content
// of infNFe as it was.
#define NFE400_TNFe(A, T, C, L) \
    C(infNFe, TXMLInfNFe) C(infNFeSupl, TXMLInfNFeSupl) C(Signature, TXMLSignatureType_ds)
// Reading can alter this element, because a getter creates what is missing. Calling Get_cana() on
// a document without cana leaves an empty cana behind, and that changes the content a signature
// over infNFe covers, so keep the signed text apart before exploring optional parts. retirada and
// entrega share one class, so code written for IXMLTLocal serves both.
#define NFE400_InfNFe(A, T, C, L)                                                                          \
    A(versao) A(Id) C(ide, TXMLIde) C(emit, TXMLEmit) C(avulsa, TXMLAvulsa) C(dest, TXMLDest)              \
    C(retirada, TXMLTLocal) C(entrega, TXMLTLocal) L(autXML, TXMLAutXMLList) L(det, TXMLDetList)           \
    C(total, TXMLTotal) C(transp, TXMLTransp) C(cobr, TXMLCobr) C(pag, TXMLPag)                            \
    C(infIntermed, TXMLInfIntermed) C(infAdic, TXMLInfAdic) C(exporta, TXMLExporta) C(compra, TXMLCompra)  \
    C(cana, TXMLCana) C(infRespTec, TXMLTInfRespTec) C(infSolicNFF, TXMLInfSolicNFF)
// infNFeSupl stands beside infNFe, so setting these texts does not touch the content of infNFe.
#define NFE400_InfNFeSupl(A, T, C, L) T(qrCode) T(urlChave)
// The signature class is the one NFe uses, but the node is another: this Signature belongs to the
// protocol, and reading it creates an empty one where the protocol has none.
#define NFE400_TProtNFe(A, T, C, L) A(versao) C(infProt, TXMLInfProt) C(Signature, TXMLSignatureType_ds)
// An empty text does not tell an absent tag from one without content. cStat crosses as text like
// the rest, so compare it with a string or convert it first. tpAmb is also a tag of ide, and the
// two are separate values.
#define NFE400_InfProt(A, T, C, L)                                                                         \
    A(Id) T(tpAmb) T(verAplic) T(chNFe) T(dhRecbto) T(nProt) T(digVal) T(cStat) T(xMotivo) T(cMsg)         \
    T(xMsg)

// ---- Identification, parties and places ---------------------------------------------------------

#define NFE400_Ide(A, T, C, L)                                                                             \
    T(cUF) T(cNF) T(natOp) T(mod) T(serie) T(nNF) T(dhEmi) T(dhSaiEnt) T(tpNF) T(idDest) T(cMunFG)         \
    T(tpImp) T(tpEmis) T(cDV) T(tpAmb) T(finNFe) T(indFinal) T(indPres) T(indIntermed) T(procEmi)          \
    T(verProc) T(dhCont) T(xJust) L(NFref, TXMLNFrefList)
// The children are alternative kinds of reference. Asking Get_refNF() for its CNPJ on an entry
// that holds refNFe adds an empty refNF beside it. Several references need several entries, each
// made with Get_NFref().Add() on ide.
#define NFE400_NFref(A, T, C, L)                                                                           \
    T(refNFe) T(refNFeSig) C(refNF, TXMLRefNF) C(refNFP, TXMLRefNFP) T(refCTe) C(refECF, TXMLRefECF)
// cUF, mod, serie and nNF repeat tags of ide but describe the referenced document, so do not fill
// them from the current one.
#define NFE400_RefNF(A, T, C, L) T(cUF) T(AAMM) T(CNPJ) T(mod) T(serie) T(nNF)
// Has the tags of refNF plus CPF and IE. CPF is the alternative to CNPJ, and reading the unused
// one leaves it behind as an empty tag.
#define NFE400_RefNFP(A, T, C, L) T(cUF) T(AAMM) T(CNPJ) T(CPF) T(IE) T(mod) T(serie) T(nNF)
#define NFE400_RefECF(A, T, C, L) T(mod) T(nECF) T(nCOO)
// The address is a nested child here: the street is reached as Get_enderEmit().Get_xLgr(), while
// xNome and IE sit directly on emit.
#define NFE400_Emit(A, T, C, L)                                                                            \
    T(CNPJ) T(CPF) T(xNome) T(xFant) C(enderEmit, TXMLTEnderEmi) T(IE) T(IEST) T(IM) T(CNAE) T(CRT)
// Lists the same tags in the same order as NFE400_TEndereco but makes a separate class, so a tag
// added to one list does not appear in the other.
#define NFE400_TEnderEmi(A, T, C, L)                                                                       \
    T(xLgr) T(nro) T(xCpl) T(xBairro) T(cMun) T(xMun) T(UF) T(CEP) T(cPais) T(xPais) T(fone)
#define NFE400_Avulsa(A, T, C, L)                                                                          \
    T(CNPJ) T(xOrgao) T(matr) T(xAgente) T(fone) T(UF) T(nDAR) T(dEmi) T(vDAR) T(repEmi) T(dPag)
// CNPJ, CPF and idEstrangeiro are alternative ways to identify one party. When writing, decide
// which applies and leave the other accessors alone, since even reading them creates the tags.
// When reading, take the one that is not empty.
#define NFE400_Dest(A, T, C, L)                                                                            \
    T(CNPJ) T(CPF) T(idEstrangeiro) T(xNome) C(enderDest, TXMLTEndereco) T(indIEDest) T(IE) T(ISUF) T(IM)  \
    T(email)
#define NFE400_TEndereco(A, T, C, L)                                                                       \
    T(xLgr) T(nro) T(xCpl) T(xBairro) T(cMun) T(xMun) T(UF) T(CEP) T(cPais) T(xPais) T(fone)
// Name, address and contact are one flat list here, unlike emit and dest, which keep the address
// in a child. The street is therefore Get_entrega().Get_xLgr() with no step between.
#define NFE400_TLocal(A, T, C, L)                                                                          \
    T(CNPJ) T(CPF) T(xNome) T(xLgr) T(nro) T(xCpl) T(xBairro) T(cMun) T(xMun) T(UF) T(CEP) T(cPais)        \
    T(xPais) T(fone) T(email) T(IE)
// One entry identifies one party by CNPJ or by CPF; further parties need further entries in the
// autXML list of infNFe.
#define NFE400_AutXML(A, T, C, L) T(CNPJ) T(CPF)

// ---- Item and product data ----------------------------------------------------------------------

#define NFE400_Det(A, T, C, L)                                                                             \
    A(nItem) C(prod, TXMLProd) C(imposto, TXMLImposto) C(impostoDevol, TXMLImpostoDevol) T(infAdProd)      \
    C(obsItem, TXMLObsItem)
// Repeated groups stand between plain texts because the description keeps schema order: NVE
// follows NCM and gCred follows cBenef. NVE differs from the other lists in being repeated plain
// text, so it has no entry class and no description. The amounts are not linked: with qCom 3 and
// vUnCom 10.00 the caller still has to set vProd to 30.00. Taxes are not reached from prod but
// from its sibling imposto under det.
#define NFE400_Prod(A, T, C, L)                                                                            \
    T(cProd) T(cEAN) T(cBarra) T(xProd) T(NCM) L(NVE, TXMLNVEList) T(CEST) T(indEscala) T(CNPJFab)         \
    T(cBenef) L(gCred, TXMLGCredList) T(EXTIPI) T(CFOP) T(uCom) T(qCom) T(vUnCom) T(vProd) T(cEANTrib)     \
    T(cBarraTrib) T(uTrib) T(qTrib) T(vUnTrib) T(vFrete) T(vSeg) T(vDesc) T(vOutro) T(indTot)              \
    L(DI, TXMLDIList) L(detExport, TXMLDetExportList) T(xPed) T(nItemPed) T(nFCI) L(rastro, TXMLRastroList) \
    C(infProdNFF, TXMLInfProdNFF) C(infProdEmb, TXMLInfProdEmb) C(veicProd, TXMLVeicProd) C(med, TXMLMed)  \
    L(arma, TXMLArmaList) C(comb, TXMLComb) T(nRECOPI)
#define NFE400_GCred(A, T, C, L) T(cCredPresumido) T(pCredPresumido) T(vCredPresumido)
// adi is a list inside a list. Each Get_DI().Add() makes another DI, so to give one DI two adi
// entries, keep the handle that Add returned and call Get_adi().Add() on it twice.
#define NFE400_DI(A, T, C, L)                                                                              \
    T(nDI) T(dDI) T(xLocDesemb) T(UFDesemb) T(dDesemb) T(tpViaTransp) T(vAFRMM) T(tpIntermedio) T(CNPJ)    \
    T(CPF) T(UFTerceiro) T(cExportador) L(adi, TXMLAdiList)
// nDraw is also a tag of detExport; setting it here does not fill the other.
#define NFE400_Adi(A, T, C, L) T(nAdicao) T(nSeqAdic) T(cFabricante) T(vDescDI) T(nDraw)
// exportInd is single, so a second one for the same item calls for another detExport entry.
#define NFE400_DetExport(A, T, C, L) T(nDraw) C(exportInd, TXMLExportInd)
#define NFE400_ExportInd(A, T, C, L) T(nRE) T(chNFe) T(qExport)
// An item may carry several entries. With qCom 10 split as qLote 6 and qLote 4, keeping the sum
// equal is up to the caller.
#define NFE400_Rastro(A, T, C, L) T(nLote) T(qLote) T(dFab) T(dVal) T(cAgreg)
#define NFE400_InfProdNFF(A, T, C, L) T(cProdFisco) T(cOperNFF)
#define NFE400_InfProdEmb(A, T, C, L) T(xEmb) T(qVolEmb) T(uEmb)
// Each token is both the end of the accessor name and the tag in the document. XML names are
// case-sensitive, so CMT and VIN must keep their capitals: a token changed to cmt would address a
// different element.
#define NFE400_VeicProd(A, T, C, L)                                                                        \
    T(tpOp) T(chassi) T(cCor) T(xCor) T(pot) T(cilin) T(pesoL) T(pesoB) T(nSerie) T(tpComb) T(nMotor)      \
    T(CMT) T(dist) T(anoMod) T(anoFab) T(tpPint) T(tpVeic) T(espVeic) T(VIN) T(condVeic) T(cMod)           \
    T(cCorDENATRAN) T(lota) T(tpRest)
#define NFE400_Med(A, T, C, L) T(cProdANVISA) T(xMotivoIsencao) T(vPMC)
// arma is a list in prod, while veicProd, med and comb are single. nSerie therefore belongs to one
// arma entry, and the nSerie of veicProd is a different value.
#define NFE400_Arma(A, T, C, L) T(tpArma) T(nSerie) T(nCano) T(descr)
// pBio and origComb come after the nested CIDE and encerrante, so plain texts do not all lead. Put
// a new tag at its schema position and not with others of its kind.
#define NFE400_Comb(A, T, C, L)                                                                            \
    T(cProdANP) T(descANP) T(pGLP) T(pGNn) T(pGNi) T(vPart) T(CODIF) T(qTemp) T(UFCons) C(CIDE, TXMLCIDE)  \
    C(encerrante, TXMLEncerrante) T(pBio) L(origComb, TXMLOrigCombList)
// qBCProd and vAliqProd are also tags in the PIS and COFINS groups; the handle they are called on
// decides which tax is meant.
#define NFE400_CIDE(A, T, C, L) T(qBCProd) T(vAliqProd) T(vCIDE)
// Both readings are text. To get the 40 between vEncIni 1500 and vEncFin 1540 the caller converts
// and subtracts.
#define NFE400_Encerrante(A, T, C, L) T(nBico) T(nBomba) T(nTanque) T(vEncIni) T(vEncFin)
#define NFE400_OrigComb(A, T, C, L) T(indImport) T(cUFOrig) T(pOrig)

// ---- Tax group and ICMS -------------------------------------------------------------------------

#define NFE400_Imposto(A, T, C, L)                                                                         \
    T(vTotTrib) C(ICMS, TXMLICMS) C(IPI, TXMLTIpi) C(II, TXMLII) C(ISSQN, TXMLISSQN) C(PIS, TXMLPIS)       \
    C(PISST, TXMLPISST) C(COFINS, TXMLCOFINS) C(COFINSST, TXMLCOFINSST) C(ICMSUFDest, TXMLICMSUFDest)
// An item uses one of these groups. Trying the getters in turn to find it alters the document:
// Get_ICMS00().Get_CST() on an item with ICMS60 first creates an empty ICMS00 and then an empty
// CST inside it, leaving two groups. The ICMSSN groups identify themselves by CSOSN and the others
// by CST, so no single tag can be read from them all.
#define NFE400_ICMS(A, T, C, L)                                                                            \
    C(ICMS00, TXMLICMS00) C(ICMS02, TXMLICMS02) C(ICMS10, TXMLICMS10) C(ICMS15, TXMLICMS15)                \
    C(ICMS20, TXMLICMS20) C(ICMS30, TXMLICMS30) C(ICMS40, TXMLICMS40) C(ICMS51, TXMLICMS51)                \
    C(ICMS53, TXMLICMS53) C(ICMS60, TXMLICMS60) C(ICMS61, TXMLICMS61) C(ICMS70, TXMLICMS70)                \
    C(ICMS90, TXMLICMS90) C(ICMSPart, TXMLICMSPart) C(ICMSST, TXMLICMSST) C(ICMSSN101, TXMLICMSSN101)      \
    C(ICMSSN102, TXMLICMSSN102) C(ICMSSN201, TXMLICMSSN201) C(ICMSSN202, TXMLICMSSN202)                    \
    C(ICMSSN500, TXMLICMSSN500) C(ICMSSN900, TXMLICMSSN900)
// A group made by its getter starts empty, so CST has to be set even though the group name
// suggests it. pFCP and vFCP come without vBCFCP here, unlike in ICMS10, ICMS20, ICMS51, ICMS70
// and ICMS90, so code shared between these groups needs a separate path.
#define NFE400_ICMS00(A, T, C, L) T(orig) T(CST) T(modBC) T(vBC) T(pICMS) T(vICMS) T(pFCP) T(vFCP)
// Works on a quantity, so there is no modBC, vBC or pICMS. With qBCMono 100 and adRemICMS 1.25 the
// caller sets vICMSMono to 125.00.
#define NFE400_ICMS02(A, T, C, L) T(orig) T(CST) T(qBCMono) T(adRemICMS) T(vICMSMono)
// Two calculations stand side by side: modBC to vFCP, then modBCST to vFCPST. The closing pair is
// vICMSSTDeson and motDesICMSST; this group has no vICMSDeson.
#define NFE400_ICMS10(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(vBC) T(pICMS) T(vICMS) T(vBCFCP) T(pFCP) T(vFCP) T(modBCST) T(pMVAST)       \
    T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST) T(vBCFCPST) T(pFCPST) T(vFCPST) T(vICMSSTDeson)             \
    T(motDesICMSST)
// Holds the three quantity tags of ICMS02 twice, the second time ending in Reten. ICMSTot keeps
// the two apart as well, in vICMSMono and vICMSMonoReten, so do not add them into one.
#define NFE400_ICMS15(A, T, C, L)                                                                          \
    T(orig) T(CST) T(qBCMono) T(adRemICMS) T(vICMSMono) T(qBCMonoReten) T(adRemICMSReten)                  \
    T(vICMSMonoReten) T(pRedAdRem) T(motRedAdRem)
// pRedBC precedes vBC here and in ICMS51 and ICMS70 but follows it in ICMS90, ICMSPart and
// ICMSSN900. The schema fixes each sequence, so do not align them.
#define NFE400_ICMS20(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(pRedBC) T(vBC) T(pICMS) T(vICMS) T(vBCFCP) T(pFCP) T(vFCP) T(vICMSDeson)   \
    T(motDesICMS) T(indDeduzDeson)
// Only the ST calculation is present, without vBC, pICMS or vICMS. The closing tags are
// nevertheless vICMSDeson and motDesICMS, not the ST pair that ends ICMS10.
#define NFE400_ICMS30(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST) T(vBCFCPST) T(pFCPST) \
    T(vFCPST) T(vICMSDeson) T(motDesICMS) T(indDeduzDeson)
// There is no base, rate or vICMS, so a routine that sums vICMS over the items has to pass over
// this group.
#define NFE400_ICMS40(A, T, C, L) T(orig) T(CST) T(vICMSDeson) T(motDesICMS) T(indDeduzDeson)
// The tax is stated before and after deferral. With vBC 1000.00 and pICMS 18, vICMSOp is 180.00;
// pDif 50 gives vICMSDif 90.00 and leaves vICMS 90.00. The FCP tags name the steps differently:
// vFCP is the amount before deferral and vFCPEfet the one after it.
#define NFE400_ICMS51(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(pRedBC) T(cBenefRBC) T(vBC) T(pICMS) T(vICMSOp) T(pDif) T(vICMSDif)          \
    T(vICMS) T(vBCFCP) T(pFCP) T(vFCP) T(pFCPDif) T(vFCPDif) T(vFCPEfet)
// Follows the deferral steps of ICMS51 on a quantity: vICMSMonoOp less vICMSMonoDif gives
// vICMSMono. qBCMonoDif and adRemICMSDif come after that result.
#define NFE400_ICMS53(A, T, C, L)                                                                          \
    T(orig) T(CST) T(qBCMono) T(adRemICMS) T(vICMSMonoOp) T(pDif) T(vICMSMonoDif) T(vICMSMono)             \
    T(qBCMonoDif) T(adRemICMSDif)
// From vBCSTRet on, the tags and their order equal those of ICMSSN500, so code for one can serve
// as a template for the other once CST is replaced by CSOSN.
#define NFE400_ICMS60(A, T, C, L)                                                                          \
    T(orig) T(CST) T(vBCSTRet) T(pST) T(vICMSSubstituto) T(vICMSSTRet) T(vBCFCPSTRet) T(pFCPSTRet)         \
    T(vFCPSTRet) T(pRedBCEfet) T(vBCEfet) T(pICMSEfet) T(vICMSEfet)
// Has the shape of ICMS02, but the tags end in Ret and are totalled separately in ICMSTot as
// qBCMonoRet and vICMSMonoRet.
#define NFE400_ICMS61(A, T, C, L) T(orig) T(CST) T(qBCMonoRet) T(adRemICMSRet) T(vICMSMonoRet)
// Holds the same tags as ICMS90, with only pRedBC and vBC in exchanged places.
#define NFE400_ICMS70(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(pRedBC) T(vBC) T(pICMS) T(vICMS) T(vBCFCP) T(pFCP) T(vFCP) T(modBCST)      \
    T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST) T(vBCFCPST) T(pFCPST) T(vFCPST) T(vICMSDeson)   \
    T(motDesICMS) T(indDeduzDeson) T(vICMSSTDeson) T(motDesICMSST)
// Contains the tags of ICMS00, ICMS10, ICMS20, ICMS30 and ICMS40, so a mapping that can fill this
// group knows the fields of those too.
#define NFE400_ICMS90(A, T, C, L)                                                                          \
    T(orig) T(CST) T(modBC) T(vBC) T(pRedBC) T(pICMS) T(vICMS) T(vBCFCP) T(pFCP) T(vFCP) T(modBCST)      \
    T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST) T(vBCFCPST) T(pFCPST) T(vFCPST) T(vICMSDeson)   \
    T(motDesICMS) T(indDeduzDeson) T(vICMSSTDeson) T(motDesICMSST)

// ---- ICMS partition, ICMS-ST transfer and the simplified regime ---------------------------------

#define NFE400_ICMSPart(A, T, C, L)                                                                        \
    T(orig) T(CST) T(modBC) T(vBC) T(pRedBC) T(pICMS) T(vICMS) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) \
    T(pICMSST) T(vICMSST) T(vBCFCPST) T(pFCPST) T(vFCPST) T(pBCOp) T(UFST)
// This is a group of its own and not the ST part of another one. It has the tags of ICMS60 with
// vBCSTDest and vICMSSTDest inserted before pRedBCEfet.
#define NFE400_ICMSST(A, T, C, L)                                                                          \
    T(orig) T(CST) T(vBCSTRet) T(pST) T(vICMSSubstituto) T(vICMSSTRet) T(vBCFCPSTRet) T(pFCPSTRet)         \
    T(vFCPSTRet) T(vBCSTDest) T(vICMSSTDest) T(pRedBCEfet) T(vBCEfet) T(pICMSEfet) T(vICMSEfet)
// CSOSN takes the place of CST from here to ICMSSN900; calling Get_CST() on these handles does not
// compile.
#define NFE400_ICMSSN101(A, T, C, L) T(orig) T(CSOSN) T(pCredSN) T(vCredICMSSN)
#define NFE400_ICMSSN102(A, T, C, L) T(orig) T(CSOSN)
// Equals ICMSSN202 plus the closing pCredSN and vCredICMSSN, so a change to the shared ST tags
// concerns both.
#define NFE400_ICMSSN201(A, T, C, L)                                                                       \
    T(orig) T(CSOSN) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST) T(vBCFCPST)         \
    T(pFCPST) T(vFCPST) T(pCredSN) T(vCredICMSSN)
#define NFE400_ICMSSN202(A, T, C, L)                                                                       \
    T(orig) T(CSOSN) T(modBCST) T(pMVAST) T(pRedBCST) T(vBCST) T(pICMSST) T(vICMSST) T(vBCFCPST)         \
    T(pFCPST) T(vFCPST)
#define NFE400_ICMSSN500(A, T, C, L)                                                                       \
    T(orig) T(CSOSN) T(vBCSTRet) T(pST) T(vICMSSubstituto) T(vICMSSTRet) T(vBCFCPSTRet) T(pFCPSTRet)       \
    T(vFCPSTRet) T(pRedBCEfet) T(vBCEfet) T(pICMSEfet) T(vICMSEfet)
// Brings together the own calculation, the ST calculation and the credit pair of ICMSSN101. FCP
// tags exist for the ST side only.
#define NFE400_ICMSSN900(A, T, C, L)                                                                       \
    T(orig) T(CSOSN) T(modBC) T(vBC) T(pRedBC) T(pICMS) T(vICMS) T(modBCST) T(pMVAST) T(pRedBCST)        \
    T(vBCST) T(pICMSST) T(vICMSST) T(vBCFCPST) T(pFCPST) T(vFCPST) T(pCredSN) T(vCredICMSSN)

// ---- IPI, II, ISSQN, PIS, COFINS and interstate ICMS --------------------------------------------

#define NFE400_TIpi(A, T, C, L)                                                                            \
    T(CNPJProd) T(cSelo) T(qSelo) T(cEnq) C(IPITrib, TXMLIPITrib) C(IPINT, TXMLIPINT)
// Offers two bases: vBC with pIPI, or qUnid with vUnid. For 12 units at 0.50 the second pair leads
// to vIPI 6.00. Reading the pair not in use adds its tags empty.
#define NFE400_IPITrib(A, T, C, L) T(CST) T(vBC) T(pIPI) T(qUnid) T(vUnid) T(vIPI)
#define NFE400_IPINT(A, T, C, L) T(CST)
#define NFE400_II(A, T, C, L) T(vBC) T(vDespAdu) T(vII) T(vIOF)
// The item amount is vISSQN here, whereas the total in ISSQNtot is called vISS. cMunFG is a tag of
// ide and retTransp too, each with a value of its own.
#define NFE400_ISSQN(A, T, C, L)                                                                           \
    T(vBC) T(vAliq) T(vISSQN) T(cMunFG) T(cListServ) T(vDeducao) T(vOutro) T(vDescIncond) T(vDescCond)   \
    T(vISSRet) T(indISS) T(cServico) T(cMun) T(cPais) T(nProcesso) T(indIncentivo)
// An item uses one of the four groups, and asking for another creates it, as with ICMS. PISST is
// not among them: it is a sibling of PIS under imposto.
#define NFE400_PIS(A, T, C, L)                                                                             \
    C(PISAliq, TXMLPISAliq) C(PISQtde, TXMLPISQtde) C(PISNT, TXMLPISNT) C(PISOutr, TXMLPISOutr)
// Percentage form: vBC 200.00 with pPIS 1.65 leads to vPIS 3.30.
#define NFE400_PISAliq(A, T, C, L) T(CST) T(vBC) T(pPIS) T(vPIS)
// Quantity form: qBCProd 50 with vAliqProd 0.10 leads to vPIS 5.00. The rate is an amount per
// unit, so it cannot be copied into pPIS.
#define NFE400_PISQtde(A, T, C, L) T(CST) T(qBCProd) T(vAliqProd) T(vPIS)
#define NFE400_PISNT(A, T, C, L) T(CST)
// Has the tags of both PISAliq and PISQtde; fill one pair and leave the accessors of the other
// uncalled.
#define NFE400_PISOutr(A, T, C, L) T(CST) T(vBC) T(pPIS) T(qBCProd) T(vAliqProd) T(vPIS)
// Carries no CST, unlike the groups inside PIS, but adds indSomaPISST.
#define NFE400_PISST(A, T, C, L) T(vBC) T(pPIS) T(qBCProd) T(vAliqProd) T(vPIS) T(indSomaPISST)
// Mirrors the PIS groups one for one, with pCOFINS and vCOFINS in place of pPIS and vPIS. A change
// in handling one tax usually has a counterpart here.
#define NFE400_COFINS(A, T, C, L)                                                                          \
    C(COFINSAliq, TXMLCOFINSAliq) C(COFINSQtde, TXMLCOFINSQtde) C(COFINSNT, TXMLCOFINSNT)                  \
    C(COFINSOutr, TXMLCOFINSOutr)
#define NFE400_COFINSAliq(A, T, C, L) T(CST) T(vBC) T(pCOFINS) T(vCOFINS)
#define NFE400_COFINSQtde(A, T, C, L) T(CST) T(qBCProd) T(vAliqProd) T(vCOFINS)
#define NFE400_COFINSNT(A, T, C, L) T(CST)
#define NFE400_COFINSOutr(A, T, C, L) T(CST) T(vBC) T(pCOFINS) T(qBCProd) T(vAliqProd) T(vCOFINS)
#define NFE400_COFINSST(A, T, C, L) T(vBC) T(pCOFINS) T(qBCProd) T(vAliqProd) T(vCOFINS) T(indSomaCOFINSST)
// A child of imposto, not of ICMS, so it stands next to whichever ICMS group the item uses.
// vFCPUFDest, vICMSUFDest and vICMSUFRemet have totals of the same names in ICMSTot.
#define NFE400_ICMSUFDest(A, T, C, L)                                                                      \
    T(vBCUFDest) T(vBCFCPUFDest) T(pFCPUFDest) T(pICMSUFDest) T(pICMSInter) T(pICMSInterPart)              \
    T(vFCPUFDest) T(vICMSUFDest) T(vICMSUFRemet)

// ---- Returned tax, item observations and totals -------------------------------------------------

#define NFE400_ImpostoDevol(A, T, C, L) T(pDevol) C(IPI, TXMLIPI)
// The tag IPI exists twice with different classes. Under impostoDevol it is this one, holding just
// vIPIDevol; under imposto it is TXMLTIpi with the tax groups.
#define NFE400_IPI(A, T, C, L) T(vIPIDevol)
// obsCont and obsFisco are single here but lists in infAdic, built from the same classes. At item
// level there is therefore no Add().
#define NFE400_ObsItem(A, T, C, L) C(obsCont, TXMLObsCont) C(obsFisco, TXMLObsFisco)
// xCampo is an attribute and xTexto a child, so in XML the first stands within the start tag and
// the second between the tags.
#define NFE400_ObsCont(A, T, C, L) A(xCampo) T(xTexto)
#define NFE400_ObsFisco(A, T, C, L) A(xCampo) T(xTexto)
// Mind the spelling: ICMSTot has a capital T and ISSQNtot a small one, in the tags and therefore
// in the accessors.
#define NFE400_Total(A, T, C, L) C(ICMSTot, TXMLICMSTot) C(ISSQNtot, TXMLISSQNtot) C(retTrib, TXMLRetTrib)
// Plain texts without formulas: after changing a det, the caller recomputes these. Two items with
// vProd 10.00 and 5.50 need vProd 15.50 here, and vNF has to be brought up to date as well.
#define NFE400_ICMSTot(A, T, C, L)                                                                         \
    T(vBC) T(vICMS) T(vICMSDeson) T(vFCPUFDest) T(vICMSUFDest) T(vICMSUFRemet) T(vFCP) T(vBCST) T(vST)    \
    T(vFCPST) T(vFCPSTRet) T(qBCMono) T(vICMSMono) T(qBCMonoReten) T(vICMSMonoReten) T(qBCMonoRet)       \
    T(vICMSMonoRet) T(vProd) T(vFrete) T(vSeg) T(vDesc) T(vII) T(vIPI) T(vIPIDevol) T(vPIS) T(vCOFINS)   \
    T(vOutro) T(vNF) T(vTotTrib)
// vPIS and vCOFINS also occur in ICMSTot; the two places are separate totals.
#define NFE400_ISSQNtot(A, T, C, L)                                                                        \
    T(vServ) T(vBC) T(vISS) T(vPIS) T(vCOFINS) T(dCompet) T(vDeducao) T(vOutro) T(vDescIncond)           \
    T(vDescCond) T(vISSRet) T(cRegTrib)
#define NFE400_RetTrib(A, T, C, L)                                                                         \
    T(vRetPIS) T(vRetCOFINS) T(vRetCSLL) T(vBCIRRF) T(vIRRF) T(vBCRetPrev) T(vRetPrev)

// ---- Transport, billing, payment and intermediary -----------------------------------------------

#define NFE400_Transp(A, T, C, L)                                                                          \
    T(modFrete) C(transporta, TXMLTransporta) C(retTransp, TXMLRetTransp) C(veicTransp, TXMLTVeiculo)      \
    L(reboque, TXMLTVeiculoList) T(vagao) T(balsa) L(vol, TXMLVolList)
#define NFE400_Transporta(A, T, C, L) T(CNPJ) T(CPF) T(xNome) T(IE) T(xEnder) T(xMun) T(UF)
#define NFE400_RetTransp(A, T, C, L) T(vServ) T(vBCRet) T(pICMSRet) T(vICMSRet) T(CFOP) T(cMunFG)
// One class serves both veicTransp, a single child, and the reboque list, so a helper taking
// IXMLTVeiculo can fill either.
#define NFE400_TVeiculo(A, T, C, L) T(placa) T(UF) T(RNTC)
// lacres is a list within each vol, so keep the handle of one vol while adding its seals; a new
// Get_vol().Add() would start another volume.
#define NFE400_Vol(A, T, C, L) T(qVol) T(esp) T(marca) T(nVol) T(pesoL) T(pesoB) L(lacres, TXMLLacresList)
#define NFE400_Lacres(A, T, C, L) T(nLacre)
#define NFE400_Cobr(A, T, C, L) C(fat, TXMLFat) L(dup, TXMLDupList)
// vLiq is not derived: with vOrig 100.00 and vDesc 10.00 the caller sets 90.00.
#define NFE400_Fat(A, T, C, L) T(nFat) T(vOrig) T(vDesc) T(vLiq)
#define NFE400_Dup(A, T, C, L) T(nDup) T(dVenc) T(vDup)
// vTroco stands outside the list and applies to the payments together, not to one detPag.
#define NFE400_Pag(A, T, C, L) L(detPag, TXMLDetPagList) T(vTroco)
// card is single, so a payment split over two cards takes two detPag entries, each with its own
// vPag.
#define NFE400_DetPag(A, T, C, L)                                                                          \
    T(indPag) T(tPag) T(xPag) T(vPag) T(dPag) T(CNPJPag) T(UFPag) C(card, TXMLCard)
// CNPJ and CNPJReceb are separate tags, and neither is the CNPJPag of the enclosing detPag.
#define NFE400_Card(A, T, C, L) T(tpIntegra) T(CNPJ) T(tBand) T(cAut) T(CNPJReceb) T(idTermPag)
#define NFE400_InfIntermed(A, T, C, L) T(CNPJ) T(idCadIntTran)

// ---- Additional information, export, purchase, sugar cane, technical contact --------------------

#define NFE400_InfAdic(A, T, C, L)                                                                         \
    T(infAdFisco) T(infCpl) L(obsCont, TXMLObsContList) L(obsFisco, TXMLObsFiscoList)                      \
    L(procRef, TXMLProcRefList)
#define NFE400_ProcRef(A, T, C, L) T(nProc) T(indProc) T(tpAto)
#define NFE400_Exporta(A, T, C, L) T(UFSaidaPais) T(xLocExporta) T(xLocDespacho)
// xPed is also a tag of prod; here it holds for the document and there for one item.
#define NFE400_Compra(A, T, C, L) T(xNEmp) T(xPed) T(xCont)
// Daily entries and deductions are lists, while the totals around them are independent texts.
// Adding a deduc with vDed 20.00 leaves vTotDed and vLiqFor to be updated by the caller.
#define NFE400_Cana(A, T, C, L)                                                                            \
    T(safra) T(ref) L(forDia, TXMLForDiaList) T(qTotMes) T(qTotAnt) T(qTotGer) L(deduc, TXMLDeducList)     \
    T(vFor) T(vTotDed) T(vLiqFor)
// dia is an attribute of the entry, not its position in the list, so look a day up by its value
// and not by index.
#define NFE400_ForDia(A, T, C, L) A(dia) T(qtde)
#define NFE400_Deduc(A, T, C, L) T(xDed) T(vDed)
#define NFE400_TInfRespTec(A, T, C, L) T(CNPJ) T(xContato) T(email) T(fone) T(idCSRT) T(hashCSRT)
#define NFE400_InfSolicNFF(A, T, C, L) T(xSolic)

// ---- Signature ----------------------------------------------------------------------------------
// Transforms and Transform are themselves lists (see XML_COLLECTION_ELEMENT).

#define NFE400_SignatureType_ds(A, T, C, L)                                                                \
    A(Id) C(SignedInfo, TXMLSignedInfoType_ds) C(SignatureValue, TXMLSignatureValueType_ds)                \
    C(KeyInfo, TXMLKeyInfoType_ds)
// Reference is a single child, so this binding describes a signature over one referenced part.
#define NFE400_SignedInfoType_ds(A, T, C, L)                                                               \
    A(Id) C(CanonicalizationMethod, TXMLCanonicalizationMethod_ds)                                         \
    C(SignatureMethod, TXMLSignatureMethod_ds) C(Reference, TXMLReferenceType_ds)
#define NFE400_CanonicalizationMethod_ds(A, T, C, L) A(Algorithm)
#define NFE400_SignatureMethod_ds(A, T, C, L) A(Algorithm)
// URI names what was digested and DigestValue holds the result as text. Changing the referenced
// content leaves DigestValue as it was, so signing has to come after the last edit. Transforms has
// no attributes and therefore no description macro of its own.
#define NFE400_ReferenceType_ds(A, T, C, L)                                                                \
    A(Id) A(URI) A(Type) C(Transforms, TXMLTransformsType_ds) C(DigestMethod, TXMLDigestMethod_ds)         \
    T(DigestValue)
// Only the attribute is listed, because the XPath texts come from the third argument of
// XML_TEXT_COLLECTION_ELEMENT.
#define NFE400_TransformType_ds(A, T, C, L) A(Algorithm)
#define NFE400_DigestMethod_ds(A, T, C, L) A(Algorithm)
// Only the Id attribute appears here, since the signature itself is the text of the element and
// not a child.
#define NFE400_SignatureValueType_ds(A, T, C, L) A(Id)
#define NFE400_KeyInfoType_ds(A, T, C, L) A(Id) C(X509Data, TXMLX509DataType_ds)
// X509Certificate is a single text, so there is room for one certificate and not for a chain.
#define NFE400_X509DataType_ds(A, T, C, L) T(X509Certificate)

// clang-format on

// ---- The classes, children before their parents ------------------------------------------------

// Transform: the element with the attribute Algorithm is the list of its XPath texts.
XML_TEXT_COLLECTION_ELEMENT(TXMLTransformType_ds, IXMLTransformType_ds, XPath, NFE400_TransformType_ds)
// Transforms: the element is the list of its Transform children.
XML_COLLECTION_ELEMENT(TXMLTransformsType_ds, IXMLTransformsType_ds, Transform, TXMLTransformType_ds)

XML_ELEMENT(TXMLCanonicalizationMethod_ds, IXMLCanonicalizationMethod_ds, NFE400_CanonicalizationMethod_ds)
XML_ELEMENT(TXMLSignatureMethod_ds, IXMLSignatureMethod_ds, NFE400_SignatureMethod_ds)
XML_ELEMENT(TXMLDigestMethod_ds, IXMLDigestMethod_ds, NFE400_DigestMethod_ds)
XML_ELEMENT(TXMLReferenceType_ds, IXMLReferenceType_ds, NFE400_ReferenceType_ds)
XML_ELEMENT(TXMLSignedInfoType_ds, IXMLSignedInfoType_ds, NFE400_SignedInfoType_ds)
XML_ELEMENT(TXMLSignatureValueType_ds, IXMLSignatureValueType_ds, NFE400_SignatureValueType_ds)
XML_ELEMENT(TXMLX509DataType_ds, IXMLX509DataType_ds, NFE400_X509DataType_ds)
XML_ELEMENT(TXMLKeyInfoType_ds, IXMLKeyInfoType_ds, NFE400_KeyInfoType_ds)
XML_ELEMENT(TXMLSignatureType_ds, IXMLSignatureType_ds, NFE400_SignatureType_ds)

XML_ELEMENT(TXMLObsCont, IXMLObsCont, NFE400_ObsCont)
XML_LIST(TXMLObsContList, IXMLObsContList, TXMLObsCont)
XML_ELEMENT(TXMLObsFisco, IXMLObsFisco, NFE400_ObsFisco)
XML_LIST(TXMLObsFiscoList, IXMLObsFiscoList, TXMLObsFisco)
XML_ELEMENT(TXMLProcRef, IXMLProcRef, NFE400_ProcRef)
XML_LIST(TXMLProcRefList, IXMLProcRefList, TXMLProcRef)
XML_ELEMENT(TXMLInfAdic, IXMLInfAdic, NFE400_InfAdic)
XML_ELEMENT(TXMLExporta, IXMLExporta, NFE400_Exporta)
XML_ELEMENT(TXMLCompra, IXMLCompra, NFE400_Compra)
XML_ELEMENT(TXMLForDia, IXMLForDia, NFE400_ForDia)
XML_LIST(TXMLForDiaList, IXMLForDiaList, TXMLForDia)
XML_ELEMENT(TXMLDeduc, IXMLDeduc, NFE400_Deduc)
XML_LIST(TXMLDeducList, IXMLDeducList, TXMLDeduc)
XML_ELEMENT(TXMLCana, IXMLCana, NFE400_Cana)
XML_ELEMENT(TXMLTInfRespTec, IXMLTInfRespTec, NFE400_TInfRespTec)
XML_ELEMENT(TXMLInfSolicNFF, IXMLInfSolicNFF, NFE400_InfSolicNFF)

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
XML_ELEMENT(TXMLCard, IXMLCard, NFE400_Card)
XML_ELEMENT(TXMLDetPag, IXMLDetPag, NFE400_DetPag)
XML_LIST(TXMLDetPagList, IXMLDetPagList, TXMLDetPag)
XML_ELEMENT(TXMLPag, IXMLPag, NFE400_Pag)
XML_ELEMENT(TXMLInfIntermed, IXMLInfIntermed, NFE400_InfIntermed)

XML_ELEMENT(TXMLIPI, IXMLIPI, NFE400_IPI)
XML_ELEMENT(TXMLImpostoDevol, IXMLImpostoDevol, NFE400_ImpostoDevol)
XML_ELEMENT(TXMLObsItem, IXMLObsItem, NFE400_ObsItem)
XML_ELEMENT(TXMLICMSTot, IXMLICMSTot, NFE400_ICMSTot)
XML_ELEMENT(TXMLISSQNtot, IXMLISSQNtot, NFE400_ISSQNtot)
XML_ELEMENT(TXMLRetTrib, IXMLRetTrib, NFE400_RetTrib)
XML_ELEMENT(TXMLTotal, IXMLTotal, NFE400_Total)

XML_ELEMENT(TXMLIPITrib, IXMLIPITrib, NFE400_IPITrib)
XML_ELEMENT(TXMLIPINT, IXMLIPINT, NFE400_IPINT)
XML_ELEMENT(TXMLTIpi, IXMLTIpi, NFE400_TIpi)
XML_ELEMENT(TXMLII, IXMLII, NFE400_II)
XML_ELEMENT(TXMLISSQN, IXMLISSQN, NFE400_ISSQN)
XML_ELEMENT(TXMLPISAliq, IXMLPISAliq, NFE400_PISAliq)
XML_ELEMENT(TXMLPISQtde, IXMLPISQtde, NFE400_PISQtde)
XML_ELEMENT(TXMLPISNT, IXMLPISNT, NFE400_PISNT)
XML_ELEMENT(TXMLPISOutr, IXMLPISOutr, NFE400_PISOutr)
XML_ELEMENT(TXMLPIS, IXMLPIS, NFE400_PIS)
XML_ELEMENT(TXMLPISST, IXMLPISST, NFE400_PISST)
XML_ELEMENT(TXMLCOFINSAliq, IXMLCOFINSAliq, NFE400_COFINSAliq)
XML_ELEMENT(TXMLCOFINSQtde, IXMLCOFINSQtde, NFE400_COFINSQtde)
XML_ELEMENT(TXMLCOFINSNT, IXMLCOFINSNT, NFE400_COFINSNT)
XML_ELEMENT(TXMLCOFINSOutr, IXMLCOFINSOutr, NFE400_COFINSOutr)
XML_ELEMENT(TXMLCOFINS, IXMLCOFINS, NFE400_COFINS)
XML_ELEMENT(TXMLCOFINSST, IXMLCOFINSST, NFE400_COFINSST)
XML_ELEMENT(TXMLICMSUFDest, IXMLICMSUFDest, NFE400_ICMSUFDest)

XML_ELEMENT(TXMLICMS00, IXMLICMS00, NFE400_ICMS00)
XML_ELEMENT(TXMLICMS02, IXMLICMS02, NFE400_ICMS02)
XML_ELEMENT(TXMLICMS10, IXMLICMS10, NFE400_ICMS10)
XML_ELEMENT(TXMLICMS15, IXMLICMS15, NFE400_ICMS15)
XML_ELEMENT(TXMLICMS20, IXMLICMS20, NFE400_ICMS20)
XML_ELEMENT(TXMLICMS30, IXMLICMS30, NFE400_ICMS30)
XML_ELEMENT(TXMLICMS40, IXMLICMS40, NFE400_ICMS40)
XML_ELEMENT(TXMLICMS51, IXMLICMS51, NFE400_ICMS51)
XML_ELEMENT(TXMLICMS53, IXMLICMS53, NFE400_ICMS53)
XML_ELEMENT(TXMLICMS60, IXMLICMS60, NFE400_ICMS60)
XML_ELEMENT(TXMLICMS61, IXMLICMS61, NFE400_ICMS61)
XML_ELEMENT(TXMLICMS70, IXMLICMS70, NFE400_ICMS70)
XML_ELEMENT(TXMLICMS90, IXMLICMS90, NFE400_ICMS90)
XML_ELEMENT(TXMLICMSPart, IXMLICMSPart, NFE400_ICMSPart)
XML_ELEMENT(TXMLICMSST, IXMLICMSST, NFE400_ICMSST)
XML_ELEMENT(TXMLICMSSN101, IXMLICMSSN101, NFE400_ICMSSN101)
XML_ELEMENT(TXMLICMSSN102, IXMLICMSSN102, NFE400_ICMSSN102)
XML_ELEMENT(TXMLICMSSN201, IXMLICMSSN201, NFE400_ICMSSN201)
XML_ELEMENT(TXMLICMSSN202, IXMLICMSSN202, NFE400_ICMSSN202)
XML_ELEMENT(TXMLICMSSN500, IXMLICMSSN500, NFE400_ICMSSN500)
XML_ELEMENT(TXMLICMSSN900, IXMLICMSSN900, NFE400_ICMSSN900)
XML_ELEMENT(TXMLICMS, IXMLICMS, NFE400_ICMS)
XML_ELEMENT(TXMLImposto, IXMLImposto, NFE400_Imposto)

XML_TEXT_LIST(TXMLNVEList, IXMLNVEList)
XML_ELEMENT(TXMLGCred, IXMLGCred, NFE400_GCred)
XML_LIST(TXMLGCredList, IXMLGCredList, TXMLGCred)
XML_ELEMENT(TXMLAdi, IXMLAdi, NFE400_Adi)
XML_LIST(TXMLAdiList, IXMLAdiList, TXMLAdi)
XML_ELEMENT(TXMLDI, IXMLDI, NFE400_DI)
XML_LIST(TXMLDIList, IXMLDIList, TXMLDI)
XML_ELEMENT(TXMLExportInd, IXMLExportInd, NFE400_ExportInd)
XML_ELEMENT(TXMLDetExport, IXMLDetExport, NFE400_DetExport)
XML_LIST(TXMLDetExportList, IXMLDetExportList, TXMLDetExport)
XML_ELEMENT(TXMLRastro, IXMLRastro, NFE400_Rastro)
XML_LIST(TXMLRastroList, IXMLRastroList, TXMLRastro)
XML_ELEMENT(TXMLInfProdNFF, IXMLInfProdNFF, NFE400_InfProdNFF)
XML_ELEMENT(TXMLInfProdEmb, IXMLInfProdEmb, NFE400_InfProdEmb)
XML_ELEMENT(TXMLVeicProd, IXMLVeicProd, NFE400_VeicProd)
XML_ELEMENT(TXMLMed, IXMLMed, NFE400_Med)
XML_ELEMENT(TXMLArma, IXMLArma, NFE400_Arma)
XML_LIST(TXMLArmaList, IXMLArmaList, TXMLArma)
XML_ELEMENT(TXMLCIDE, IXMLCIDE, NFE400_CIDE)
XML_ELEMENT(TXMLEncerrante, IXMLEncerrante, NFE400_Encerrante)
XML_ELEMENT(TXMLOrigComb, IXMLOrigComb, NFE400_OrigComb)
XML_LIST(TXMLOrigCombList, IXMLOrigCombList, TXMLOrigComb)
XML_ELEMENT(TXMLComb, IXMLComb, NFE400_Comb)
XML_ELEMENT(TXMLProd, IXMLProd, NFE400_Prod)
XML_ELEMENT(TXMLDet, IXMLDet, NFE400_Det)
XML_LIST(TXMLDetList, IXMLDetList, TXMLDet)

XML_ELEMENT(TXMLRefNF, IXMLRefNF, NFE400_RefNF)
XML_ELEMENT(TXMLRefNFP, IXMLRefNFP, NFE400_RefNFP)
XML_ELEMENT(TXMLRefECF, IXMLRefECF, NFE400_RefECF)
XML_ELEMENT(TXMLNFref, IXMLNFref, NFE400_NFref)
XML_LIST(TXMLNFrefList, IXMLNFrefList, TXMLNFref)
XML_ELEMENT(TXMLIde, IXMLIde, NFE400_Ide)
XML_ELEMENT(TXMLTEnderEmi, IXMLTEnderEmi, NFE400_TEnderEmi)
XML_ELEMENT(TXMLEmit, IXMLEmit, NFE400_Emit)
XML_ELEMENT(TXMLAvulsa, IXMLAvulsa, NFE400_Avulsa)
XML_ELEMENT(TXMLTEndereco, IXMLTEndereco, NFE400_TEndereco)
XML_ELEMENT(TXMLDest, IXMLDest, NFE400_Dest)
XML_ELEMENT(TXMLTLocal, IXMLTLocal, NFE400_TLocal)
XML_ELEMENT(TXMLAutXML, IXMLAutXML, NFE400_AutXML)
XML_LIST(TXMLAutXMLList, IXMLAutXMLList, TXMLAutXML)

XML_ELEMENT(TXMLInfNFe, IXMLInfNFe, NFE400_InfNFe)
XML_ELEMENT(TXMLInfNFeSupl, IXMLInfNFeSupl, NFE400_InfNFeSupl)
XML_ELEMENT(TXMLTNFe, IXMLTNFe, NFE400_TNFe)
XML_ELEMENT(TXMLInfProt, IXMLInfProt, NFE400_InfProt)
XML_ELEMENT(TXMLTProtNFe, IXMLTProtNFe, NFE400_TProtNFe)
XML_ELEMENT(TXMLTNfeProc, IXMLTNfeProc, NFE400_TNfeProc)

// The target namespace of the published NF-e schema.
extern const QString TargetNamespace;

// Bind the document element (nfeProc or NFe of the NF-e namespace) of a caller's active document;
// another element or namespace fails with the interface-cast error.
IXMLTNfeProc GetnfeProc(const IXMLDocument& document);
// Here NFe must itself be the document element. For an NFe wrapped in nfeProc, use
// GetnfeProc(document).Get_NFe(), which leads to the same class.
IXMLTNFe Getnfe(const IXMLDocument& document);
// A new document (XML version 1.0) whose only element is the empty root in the NF-e namespace;
// the returned root keeps the document alive.
IXMLTNfeProc NewnfeProc();
// The root starts without content, so versao and Id of infNFe are still to be set. Keep the
// returned handle, as the function does not give out the document separately.
IXMLTNFe Newnfe();

}  // namespace procNFe_v400
