#pragma once
// Data binding of the authorised CT-e document of layout 3.00 (cteProc with CTe and protCTe).
//
// Accessor convention (see platform/xml/XMLBinding.h): Get_ and Set_ plus the exact tag of the
// attribute or child; values cross as text, unchanged. A getter never reports absence: it creates
// the missing node empty and reads it. Handles are light values that keep their document alive.
//
//   IXMLCteProc cteProc = GetcteProc(document);
//   QString number = cteProc.Get_CTe().Get_infCte().Get_ide().Get_nCT();
//   for (IXMLComp comp : cteProc.Get_CTe().Get_infCte().Get_vPrest().Get_Comp()) { comp.Get_vComp(); }
//
// Each class is described once below, in the order of its getters, as its attributes (A), text
// children (T), single complex children (C) and repeated children (L); the classes are then made,
// children first. Groups that the CT-e shares word for word with the NF-e 4.00 take that binding's
// description, but their classes are this unit's own.

#include "fiscal/bindings/nfe400/procNFe_v400.h"

namespace procCTe_v300 {

// clang-format off

// ---- Document, identification and taker --------------------------------------------------------

#define CTE300_CteProc(A, T, C, L) A(versao) A(ipTransmissor) C(CTe, TXMLTCTe) C(protCTe, TXMLTProtCTe)
#define CTE300_TCTe(A, T, C, L) C(infCte, TXMLInfCte) C(Signature, TXMLSignatureType_ds)
#define CTE300_InfCte(A, T, C, L)                                                                          \
    A(versao) A(Id) C(ide, TXMLIde) C(compl, TXMLCompl) C(emit, TXMLEmit) C(rem, TXMLRem)                  \
    C(exped, TXMLExped) C(receb, TXMLReceb) C(dest, TXMLDest) C(vPrest, TXMLVPrest) C(imp, TXMLImp)        \
    C(infCTeNorm, TXMLInfCTeNorm) C(infCteComp, TXMLInfCteComp) C(infCteAnu, TXMLInfCteAnu)                \
    L(autXML, TXMLAutXMLList) C(infEmpresaSoft, TXMLTEmpresaSoft)
#define CTE300_Ide(A, T, C, L)                                                                             \
    T(cUF) T(cCT) T(CFOP) T(natOp) T(mod) T(serie) T(nCT) T(dhEmi) T(tpImp) T(tpEmis) T(cDV) T(tpAmb)      \
    T(tpCTe) T(procEmi) T(verProc) T(indGlobalizado) T(cMunEnv) T(xMunEnv) T(UFEnv) T(modal) T(tpServ)     \
    T(cMunIni) T(xMunIni) T(UFIni) T(cMunFim) T(xMunFim) T(UFFim) T(retira) T(xDetRetira) T(indIEToma)    \
    C(toma3, TXMLToma3) C(toma4, TXMLToma4) T(dhCont) T(xJust)
#define CTE300_Toma3(A, T, C, L) T(toma)
#define CTE300_Toma4(A, T, C, L)                                                                           \
    T(toma) T(CNPJ) T(CPF) T(IE) T(xNome) T(xFant) T(fone) C(enderToma, TXMLTEndereco) T(email)
// One address type for enderToma, enderReme, enderExped, enderReceb and enderDest.
#define CTE300_TEndereco(A, T, C, L)                                                                       \
    T(xLgr) T(nro) T(xCpl) T(xBairro) T(cMun) T(xMun) T(CEP) T(UF) T(cPais) T(xPais)

// ---- Complementary data -------------------------------------------------------------------------

#define CTE300_Compl(A, T, C, L)                                                                           \
    T(xCaracAd) T(xCaracSer) T(xEmi) C(fluxo, TXMLFluxo) C(Entrega, TXMLEntrega) T(origCalc) T(destCalc)   \
    T(xObs) L(ObsCont, TXMLObsContList) L(ObsFisco, TXMLObsFiscoList)
#define CTE300_Fluxo(A, T, C, L) T(xOrig) L(pass, TXMLPassList) T(xDest) T(xRota)
#define CTE300_Pass(A, T, C, L) T(xPass)
#define CTE300_Entrega(A, T, C, L)                                                                         \
    C(semData, TXMLSemData) C(comData, TXMLComData) C(noPeriodo, TXMLNoPeriodo) C(semHora, TXMLSemHora)    \
    C(comHora, TXMLComHora) C(noInter, TXMLNoInter)
#define CTE300_SemData(A, T, C, L) T(tpPer)
#define CTE300_ComData(A, T, C, L) T(tpPer) T(dProg)
#define CTE300_NoPeriodo(A, T, C, L) T(tpPer) T(dIni) T(dFim)
#define CTE300_SemHora(A, T, C, L) T(tpHor)
#define CTE300_ComHora(A, T, C, L) T(tpHor) T(hProg)
#define CTE300_NoInter(A, T, C, L) T(tpHor) T(hIni) T(hFim)

// ---- Issuer and parties -------------------------------------------------------------------------

#define CTE300_Emit(A, T, C, L) T(CNPJ) T(IE) T(IEST) T(xNome) T(xFant) C(enderEmit, TXMLTEndeEmi)
#define CTE300_TEndeEmi(A, T, C, L) T(xLgr) T(nro) T(xCpl) T(xBairro) T(cMun) T(xMun) T(CEP) T(UF) T(fone)
#define CTE300_Rem(A, T, C, L)                                                                             \
    T(CNPJ) T(CPF) T(IE) T(xNome) T(xFant) T(fone) C(enderReme, TXMLTEndereco) T(email)
#define CTE300_Exped(A, T, C, L) T(CNPJ) T(CPF) T(IE) T(xNome) T(fone) C(enderExped, TXMLTEndereco) T(email)
#define CTE300_Receb(A, T, C, L) T(CNPJ) T(CPF) T(IE) T(xNome) T(fone) C(enderReceb, TXMLTEndereco) T(email)
#define CTE300_Dest(A, T, C, L)                                                                            \
    T(CNPJ) T(CPF) T(IE) T(xNome) T(fone) T(ISUF) C(enderDest, TXMLTEndereco) T(email)

// ---- Service value and taxes --------------------------------------------------------------------

#define CTE300_VPrest(A, T, C, L) T(vTPrest) T(vRec) L(Comp, TXMLCompList)
#define CTE300_Comp(A, T, C, L) T(xNome) T(vComp)
// The element ICMS under imp is bound to the class of its schema type, TImp.
#define CTE300_Imp(A, T, C, L) C(ICMS, TXMLTImp) T(vTotTrib) T(infAdFisco) C(ICMSUFFim, TXMLICMSUFFim)
#define CTE300_TImp(A, T, C, L)                                                                            \
    C(ICMS00, TXMLICMS00) C(ICMS20, TXMLICMS20) C(ICMS45, TXMLICMS45) C(ICMS60, TXMLICMS60)                \
    C(ICMS90, TXMLICMS90) C(ICMSOutraUF, TXMLICMSOutraUF) C(ICMSSN, TXMLICMSSN)
#define CTE300_ICMS00(A, T, C, L) T(CST) T(vBC) T(pICMS) T(vICMS)
#define CTE300_ICMS20(A, T, C, L) T(CST) T(pRedBC) T(vBC) T(pICMS) T(vICMS)
#define CTE300_ICMS45(A, T, C, L) T(CST)
#define CTE300_ICMS60(A, T, C, L) T(CST) T(vBCSTRet) T(vICMSSTRet) T(pICMSSTRet) T(vCred)
#define CTE300_ICMS90(A, T, C, L) T(CST) T(pRedBC) T(vBC) T(pICMS) T(vICMS) T(vCred)
#define CTE300_ICMSOutraUF(A, T, C, L) T(CST) T(pRedBCOutraUF) T(vBCOutraUF) T(pICMSOutraUF) T(vICMSOutraUF)
#define CTE300_ICMSSN(A, T, C, L) T(CST) T(indSN)
#define CTE300_ICMSUFFim(A, T, C, L)                                                                       \
    T(vBCUFFim) T(pFCPUFFim) T(pICMSUFFim) T(pICMSInter) T(pICMSInterPart) T(vFCPUFFim) T(vICMSUFFim)      \
    T(vICMSUFIni)

// ---- Normal CT-e: cargo and the documents that travel with it -----------------------------------

#define CTE300_InfCTeNorm(A, T, C, L)                                                                      \
    C(infCarga, TXMLInfCarga) C(infDoc, TXMLInfDoc) C(docAnt, TXMLDocAnt) C(infModal, TXMLInfModal)        \
    L(veicNovos, TXMLVeicNovosList) C(cobr, TXMLCobr) C(infCteSub, TXMLInfCteSub)                          \
    C(infGlobalizado, TXMLInfGlobalizado) C(infServVinc, TXMLInfServVinc)
#define CTE300_InfCarga(A, T, C, L) T(vCarga) T(proPred) T(xOutCat) L(infQ, TXMLInfQList) T(vCargaAverb)
#define CTE300_InfQ(A, T, C, L) T(cUnid) T(tpMed) T(qCarga)
#define CTE300_InfDoc(A, T, C, L)                                                                          \
    L(infNF, TXMLInfNFList) L(infNFe, TXMLInfNFeList) L(infOutros, TXMLInfOutrosList)
#define CTE300_InfNF(A, T, C, L)                                                                           \
    T(nRoma) T(nPed) T(mod) T(serie) T(nDoc) T(dEmi) T(vBC) T(vICMS) T(vBCST) T(vST) T(vProd) T(vNF)       \
    T(nCFOP) T(nPeso) T(PIN) T(dPrev) L(infUnidCarga, TXMLTUnidCargaList)                                  \
    L(infUnidTransp, TXMLTUnidadeTranspList)
#define CTE300_InfNFe(A, T, C, L)                                                                          \
    T(chave) T(PIN) T(dPrev) L(infUnidCarga, TXMLTUnidCargaList) L(infUnidTransp, TXMLTUnidadeTranspList)
#define CTE300_InfOutros(A, T, C, L)                                                                       \
    T(tpDoc) T(descOutros) T(nDoc) T(dEmi) T(vDocFisc) T(dPrev) L(infUnidCarga, TXMLTUnidCargaList)        \
    L(infUnidTransp, TXMLTUnidadeTranspList)
// One cargo-unit class under invoices, other documents and transport units; the seals of cargo
// units and of transport units share their tag nLacre but keep classes of their own.
#define CTE300_TUnidCarga(A, T, C, L)                                                                      \
    T(tpUnidCarga) T(idUnidCarga) L(lacUnidCarga, TXMLLacUnidCargaList) T(qtdRat)
#define CTE300_LacUnidCarga(A, T, C, L) T(nLacre)
#define CTE300_TUnidadeTransp(A, T, C, L)                                                                  \
    T(tpUnidTransp) T(idUnidTransp) L(lacUnidTransp, TXMLLacUnidTranspList)                                \
    L(infUnidCarga, TXMLTUnidCargaList) T(qtdRat)
#define CTE300_LacUnidTransp(A, T, C, L) T(nLacre)

// ---- Normal CT-e: previous documents, modal, vehicles, billing, substitution, linked services ----
// docAnt and infServVinc are themselves lists (see XML_COLLECTION_ELEMENT). The key tags are
// spelled as the schema has them: chCTe of a previous document, chCte of the substituted one;
// subser of a paper previous document, subserie of a referenced invoice.

#define CTE300_EmiDocAnt(A, T, C, L) T(CNPJ) T(CPF) T(IE) T(UF) T(xNome) L(idDocAnt, TXMLIdDocAntList)
#define CTE300_IdDocAnt(A, T, C, L) L(idDocAntPap, TXMLIdDocAntPapList) L(idDocAntEle, TXMLIdDocAntEleList)
#define CTE300_IdDocAntPap(A, T, C, L) T(tpDoc) T(serie) T(subser) T(nDoc) T(dEmi)
#define CTE300_IdDocAntEle(A, T, C, L) T(chCTe)
// Only the version of the modal is bound; the modal's own content is left to generic node access.
#define CTE300_InfModal(A, T, C, L) A(versaoModal)
#define CTE300_VeicNovos(A, T, C, L) T(chassi) T(cCor) T(xCor) T(cMod) T(vUnit) T(vFrete)
#define CTE300_InfCteSub(A, T, C, L) T(chCte) T(refCteAnu) C(tomaICMS, TXMLTomaICMS) T(indAlteraToma)
#define CTE300_TomaICMS(A, T, C, L) T(refNFe) C(refNF, TXMLRefNF) T(refCte)
#define CTE300_RefNF(A, T, C, L) T(CNPJ) T(CPF) T(mod) T(serie) T(subserie) T(nro) T(valor) T(dEmi)
#define CTE300_InfGlobalizado(A, T, C, L) T(xObs)
#define CTE300_InfCTeMultimodal(A, T, C, L) T(chCTeMultimodal)

// ---- Complement, annulment and software company -------------------------------------------------

#define CTE300_InfCteComp(A, T, C, L) T(chCTe)
#define CTE300_InfCteAnu(A, T, C, L) T(chCte) T(dEmi)
#define CTE300_TEmpresaSoft(A, T, C, L) T(CNPJ) T(CPF) T(xContato) T(email) T(fone)

// ---- Authorisation protocol ---------------------------------------------------------------------
// The signature is the NF-e 4.00 one. Signature lives in the XML-signature namespace under any
// parent (see XML_ELEMENT_NAMESPACE below); its children are looked up by tag in its namespace.

#define CTE300_TProtCTe(A, T, C, L) A(versao) C(infProt, TXMLInfProt) C(Signature, TXMLSignatureType_ds)
#define CTE300_InfProt(A, T, C, L)                                                                         \
    A(Id) T(tpAmb) T(verAplic) T(chCTe) T(dhRecbto) T(nProt) T(digVal) T(cStat) T(xMotivo)

// clang-format on

// ---- The classes, children before their parents ------------------------------------------------

XML_TEXT_COLLECTION_ELEMENT(TXMLTransformType_ds, IXMLTransformType_ds, XPath, NFE400_TransformType_ds)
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

}  // namespace procCTe_v300

XML_ELEMENT_NAMESPACE(procCTe_v300::TXMLSignatureType_ds, XMLSignatureNamespace)

namespace procCTe_v300 {

XML_ELEMENT(TXMLToma3, IXMLToma3, CTE300_Toma3)
XML_ELEMENT(TXMLTEndereco, IXMLTEndereco, CTE300_TEndereco)
XML_ELEMENT(TXMLToma4, IXMLToma4, CTE300_Toma4)
XML_ELEMENT(TXMLIde, IXMLIde, CTE300_Ide)

XML_ELEMENT(TXMLPass, IXMLPass, CTE300_Pass)
XML_LIST(TXMLPassList, IXMLPassList, TXMLPass)
XML_ELEMENT(TXMLFluxo, IXMLFluxo, CTE300_Fluxo)
XML_ELEMENT(TXMLSemData, IXMLSemData, CTE300_SemData)
XML_ELEMENT(TXMLComData, IXMLComData, CTE300_ComData)
XML_ELEMENT(TXMLNoPeriodo, IXMLNoPeriodo, CTE300_NoPeriodo)
XML_ELEMENT(TXMLSemHora, IXMLSemHora, CTE300_SemHora)
XML_ELEMENT(TXMLComHora, IXMLComHora, CTE300_ComHora)
XML_ELEMENT(TXMLNoInter, IXMLNoInter, CTE300_NoInter)
XML_ELEMENT(TXMLEntrega, IXMLEntrega, CTE300_Entrega)
XML_ELEMENT(TXMLObsCont, IXMLObsCont, NFE400_ObsCont)
XML_LIST(TXMLObsContList, IXMLObsContList, TXMLObsCont)
XML_ELEMENT(TXMLObsFisco, IXMLObsFisco, NFE400_ObsFisco)
XML_LIST(TXMLObsFiscoList, IXMLObsFiscoList, TXMLObsFisco)
XML_ELEMENT(TXMLCompl, IXMLCompl, CTE300_Compl)

XML_ELEMENT(TXMLTEndeEmi, IXMLTEndeEmi, CTE300_TEndeEmi)
XML_ELEMENT(TXMLEmit, IXMLEmit, CTE300_Emit)
XML_ELEMENT(TXMLRem, IXMLRem, CTE300_Rem)
XML_ELEMENT(TXMLExped, IXMLExped, CTE300_Exped)
XML_ELEMENT(TXMLReceb, IXMLReceb, CTE300_Receb)
XML_ELEMENT(TXMLDest, IXMLDest, CTE300_Dest)

XML_ELEMENT(TXMLComp, IXMLComp, CTE300_Comp)
XML_LIST(TXMLCompList, IXMLCompList, TXMLComp)
XML_ELEMENT(TXMLVPrest, IXMLVPrest, CTE300_VPrest)
XML_ELEMENT(TXMLICMS00, IXMLICMS00, CTE300_ICMS00)
XML_ELEMENT(TXMLICMS20, IXMLICMS20, CTE300_ICMS20)
XML_ELEMENT(TXMLICMS45, IXMLICMS45, CTE300_ICMS45)
XML_ELEMENT(TXMLICMS60, IXMLICMS60, CTE300_ICMS60)
XML_ELEMENT(TXMLICMS90, IXMLICMS90, CTE300_ICMS90)
XML_ELEMENT(TXMLICMSOutraUF, IXMLICMSOutraUF, CTE300_ICMSOutraUF)
XML_ELEMENT(TXMLICMSSN, IXMLICMSSN, CTE300_ICMSSN)
XML_ELEMENT(TXMLTImp, IXMLTImp, CTE300_TImp)
XML_ELEMENT(TXMLICMSUFFim, IXMLICMSUFFim, CTE300_ICMSUFFim)
XML_ELEMENT(TXMLImp, IXMLImp, CTE300_Imp)

XML_ELEMENT(TXMLInfQ, IXMLInfQ, CTE300_InfQ)
XML_LIST(TXMLInfQList, IXMLInfQList, TXMLInfQ)
XML_ELEMENT(TXMLInfCarga, IXMLInfCarga, CTE300_InfCarga)
XML_ELEMENT(TXMLLacUnidCarga, IXMLLacUnidCarga, CTE300_LacUnidCarga)
XML_LIST(TXMLLacUnidCargaList, IXMLLacUnidCargaList, TXMLLacUnidCarga)
XML_ELEMENT(TXMLTUnidCarga, IXMLTUnidCarga, CTE300_TUnidCarga)
XML_LIST(TXMLTUnidCargaList, IXMLTUnidCargaList, TXMLTUnidCarga)
XML_ELEMENT(TXMLLacUnidTransp, IXMLLacUnidTransp, CTE300_LacUnidTransp)
XML_LIST(TXMLLacUnidTranspList, IXMLLacUnidTranspList, TXMLLacUnidTransp)
XML_ELEMENT(TXMLTUnidadeTransp, IXMLTUnidadeTransp, CTE300_TUnidadeTransp)
XML_LIST(TXMLTUnidadeTranspList, IXMLTUnidadeTranspList, TXMLTUnidadeTransp)
XML_ELEMENT(TXMLInfNF, IXMLInfNF, CTE300_InfNF)
XML_LIST(TXMLInfNFList, IXMLInfNFList, TXMLInfNF)
XML_ELEMENT(TXMLInfNFe, IXMLInfNFe, CTE300_InfNFe)
XML_LIST(TXMLInfNFeList, IXMLInfNFeList, TXMLInfNFe)
XML_ELEMENT(TXMLInfOutros, IXMLInfOutros, CTE300_InfOutros)
XML_LIST(TXMLInfOutrosList, IXMLInfOutrosList, TXMLInfOutros)
XML_ELEMENT(TXMLInfDoc, IXMLInfDoc, CTE300_InfDoc)

XML_ELEMENT(TXMLIdDocAntPap, IXMLIdDocAntPap, CTE300_IdDocAntPap)
XML_LIST(TXMLIdDocAntPapList, IXMLIdDocAntPapList, TXMLIdDocAntPap)
XML_ELEMENT(TXMLIdDocAntEle, IXMLIdDocAntEle, CTE300_IdDocAntEle)
XML_LIST(TXMLIdDocAntEleList, IXMLIdDocAntEleList, TXMLIdDocAntEle)
XML_ELEMENT(TXMLIdDocAnt, IXMLIdDocAnt, CTE300_IdDocAnt)
XML_LIST(TXMLIdDocAntList, IXMLIdDocAntList, TXMLIdDocAnt)
XML_ELEMENT(TXMLEmiDocAnt, IXMLEmiDocAnt, CTE300_EmiDocAnt)
XML_COLLECTION_ELEMENT(TXMLDocAnt, IXMLDocAnt, emiDocAnt, TXMLEmiDocAnt)
XML_ELEMENT(TXMLInfModal, IXMLInfModal, CTE300_InfModal)
XML_ELEMENT(TXMLVeicNovos, IXMLVeicNovos, CTE300_VeicNovos)
XML_LIST(TXMLVeicNovosList, IXMLVeicNovosList, TXMLVeicNovos)
XML_ELEMENT(TXMLFat, IXMLFat, NFE400_Fat)
XML_ELEMENT(TXMLDup, IXMLDup, NFE400_Dup)
XML_LIST(TXMLDupList, IXMLDupList, TXMLDup)
XML_ELEMENT(TXMLCobr, IXMLCobr, NFE400_Cobr)
XML_ELEMENT(TXMLRefNF, IXMLRefNF, CTE300_RefNF)
XML_ELEMENT(TXMLTomaICMS, IXMLTomaICMS, CTE300_TomaICMS)
XML_ELEMENT(TXMLInfCteSub, IXMLInfCteSub, CTE300_InfCteSub)
XML_ELEMENT(TXMLInfGlobalizado, IXMLInfGlobalizado, CTE300_InfGlobalizado)
XML_ELEMENT(TXMLInfCTeMultimodal, IXMLInfCTeMultimodal, CTE300_InfCTeMultimodal)
XML_COLLECTION_ELEMENT(TXMLInfServVinc, IXMLInfServVinc, infCTeMultimodal, TXMLInfCTeMultimodal)
XML_ELEMENT(TXMLInfCTeNorm, IXMLInfCTeNorm, CTE300_InfCTeNorm)

XML_ELEMENT(TXMLInfCteComp, IXMLInfCteComp, CTE300_InfCteComp)
XML_ELEMENT(TXMLInfCteAnu, IXMLInfCteAnu, CTE300_InfCteAnu)
XML_ELEMENT(TXMLAutXML, IXMLAutXML, NFE400_AutXML)
XML_LIST(TXMLAutXMLList, IXMLAutXMLList, TXMLAutXML)
XML_ELEMENT(TXMLTEmpresaSoft, IXMLTEmpresaSoft, CTE300_TEmpresaSoft)

XML_ELEMENT(TXMLInfCte, IXMLInfCte, CTE300_InfCte)
XML_ELEMENT(TXMLTCTe, IXMLTCTe, CTE300_TCTe)
XML_ELEMENT(TXMLInfProt, IXMLInfProt, CTE300_InfProt)
XML_ELEMENT(TXMLTProtCTe, IXMLTProtCTe, CTE300_TProtCTe)
XML_ELEMENT(TXMLCteProc, IXMLCteProc, CTE300_CteProc)

// The target namespace of the published CT-e schema.
extern const QString TargetNamespace;

// Binds the document element cteProc of the CT-e namespace of a caller's loaded document; another
// element or namespace fails with the interface-cast error. The unit makes and loads no document.
IXMLCteProc GetcteProc(const IXMLDocument& document);

}  // namespace procCTe_v300
