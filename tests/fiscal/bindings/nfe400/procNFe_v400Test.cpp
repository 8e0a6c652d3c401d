/*
 * Tests the typed XML binding for version 4.00 of the NF-e invoice, writing, reading and edge
 * cases alike. Static tables pair a getter and a setter with a text; Fill writes a table into a
 * node and Check compares it with what the getters return. BuildCompleteInvoice fills a whole
 * document that has to equal a fixture, while the read-back test runs Check on that same fixture
 * and then confirms that reading left it unchanged. Call order matters throughout, because a
 * getter or setter that finds no element appends a new one. The later tests use small documents to
 * pin down this creation on read, list positions, namespace matching and the exceptions raised.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <vector>

#include "fiscal/bindings/nfe400/procNFe_v400.h"

// GoogleTest finds PrintTo by argument-dependent lookup, and QString lives in the global
// namespace, so this overload has to stay there too. Moved into the unnamed namespace below, it
// would no longer be picked up, and failed comparisons would not print plain text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace {

using namespace procNFe_v400;

// Builds the path from the QUELTA_SOURCE_DIR environment variable. If that is unset, the prefix is
// empty, the path starts at /tests and the open is expected to fail, which shows up as the missing
// fixture failure.
QString FixtureText(const QString& name) {
    QFile file(QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) +
               QStringLiteral("/tests/fiscal/bindings/nfe400/fixtures/") + name);
    // ADD_FAILURE records the failure but lets the function go on, which is needed here because
    // FAIL returns without a value and cannot be used in a function that returns QString. The
    // caller then carries on with an empty text.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The fixture as the layer writes it: no whitespace between tags, no line breaks.
QString Compact(const QString& text) {
    // Whitespace is matched only when it fills the whole gap between two tags, so the spaces
    // inside a value such as "Rodovia 1, km 2" survive. An element holding nothing but whitespace
    // would lose it. Being static, the expression is compiled once.
    static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
    // QString::replace edits in place, so it runs on a copy of the const argument. The final trim
    // removes what the pattern cannot match, such as a line break after the closing root tag.
    return QString(text).replace(betweenTags, QStringLiteral("><")).trimmed();
}

// One text accessor pair with the value the complete invoice holds; the same table builds the
// invoice through the setters and reads it back through the getters.
template <class T>
struct Field {
    // The getter is a const member that returns the text by value. Accessors with another
    // signature, such as those returning a child node or a list, do not fit this table and are
    // called directly in the tests.
    QString (T::*get)() const;
    // The setter is const as well: it changes the XML node behind the object, not the object
    // itself. That is what lets Fill take its node by const reference.
    void (T::*set)(const QString&) const;
    // Not owned. The tables point at string literals or at AccessKey and C14N, which last for the
    // whole run. The bytes are decoded as UTF-8 at the point of use.
    const char* value;
};
// Pastes the tag onto Get_ and Set_, so F(IXMLIde, cUF, "35") yields &IXMLIde::Get_cUF and
// &IXMLIde::Set_cUF. One tag names both accessors, so they cannot drift apart, and a misspelt tag
// does not compile.
#define F(cls, tag, value)                      \
    Field<cls> {                                \
        &cls::Get_##tag, &cls::Set_##tag, value \
    }

// T is deduced from both arguments, so a table can be applied only to a node of exactly its own
// type. The const reference also accepts the temporary at the end of a getter chain, as in
// Fill(ide.Get_NFref().Add(), NFrefKey).
template <class T>
void Fill(const T& node, const std::vector<Field<T>>& fields) {
    // Runs in table order. A setter appends its element when it is missing, so the order of the
    // entries becomes the order of the tags in the output, and rearranging a table changes the XML
    // text.
    for (const Field<T>& field : fields) {
        (node.*field.set)(QString::fromUtf8(field.value));
    }
}

// Unlike Fill, this does not depend on the order of the table. It can still alter the document: a
// getter for a missing element or attribute creates an empty one, so a table should list only
// fields that the checked node really has.
template <class T>
void Check(const T& node, const std::vector<Field<T>>& fields) {
    for (const Field<T>& field : fields) {
        // EXPECT_EQ lets the loop go on, so one run reports each wrong field of the group. All
        // entries share this source line, and the streamed value shows which one failed.
        EXPECT_EQ((node.*field.get)(), QString::fromUtf8(field.value)) << "expected " << field.value;
    }
}

// Agrees with the fields further down: cUF 35, year and month 2405 from dhEmi, the issuer's CNPJ
// 12345678000195, mod 55, serie 1 padded to 001, nNF 1234 padded to 000001234, tpEmis 1, cNF
// 12345678 and cDV 0. That makes 44 digits. A change to one of those fields needs a matching
// change here.
const char* const AccessKey = "35240512345678000195550010000012341123456780";

// Id is the text of AccessKey with "NFe" in front. It is typed out again instead of being built
// from the constant, so the two have to be edited together, along with the URI in Reference.
const std::vector<Field<IXMLInfNFe>> InfNFeAttributes = {
    F(IXMLInfNFe, versao, "4.00"), F(IXMLInfNFe, Id, "NFe35240512345678000195550010000012341123456780")};
// These entries are the children of ide that come before its NFref elements. The references are
// appended after this table has been filled, so they follow verProc in the output.
const std::vector<Field<IXMLIde>> Ide = {F(IXMLIde, cUF, "35"),
                                         F(IXMLIde, cNF, "12345678"),
                                         F(IXMLIde, natOp, "Compra para revenda"),
                                         F(IXMLIde, mod, "55"),
                                         F(IXMLIde, serie, "1"),
                                         F(IXMLIde, nNF, "1234"),
                                         F(IXMLIde, dhEmi, "2024-05-14T09:30:00-03:00"),
                                         F(IXMLIde, dhSaiEnt, "2024-05-14T10:00:00-03:00"),
                                         F(IXMLIde, tpNF, "1"),
                                         F(IXMLIde, idDest, "1"),
                                         F(IXMLIde, cMunFG, "3550308"),
                                         F(IXMLIde, tpImp, "1"),
                                         F(IXMLIde, tpEmis, "1"),
                                         F(IXMLIde, cDV, "0"),
                                         F(IXMLIde, tpAmb, "2"),
                                         F(IXMLIde, finNFe, "1"),
                                         F(IXMLIde, indFinal, "0"),
                                         F(IXMLIde, indPres, "9"),
                                         F(IXMLIde, indIntermed, "0"),
                                         F(IXMLIde, procEmi, "0"),
                                         F(IXMLIde, verProc, "Emissor 2.1")};
// Used for the first NFref, which identifies the referenced document by its key alone. The second
// NFref uses the RefNF group below, so both forms of reference are covered.
const std::vector<Field<IXMLNFref>> NFrefKey = {
    F(IXMLNFref, refNFe, "35240412345678000195550010000011111000000019")};
const std::vector<Field<IXMLRefNF>> RefNF = {
    F(IXMLRefNF, cUF, "35"), F(IXMLRefNF, AAMM, "2403"), F(IXMLRefNF, CNPJ, "12345678000195"),
    F(IXMLRefNF, mod, "01"), F(IXMLRefNF, serie, "2"),   F(IXMLRefNF, nNF, "77")};
// The issuer is split into EmitHead and EmitTail because the address element sits between xFant
// and IE. With a single table, enderEmit would end up after CRT and the comparison with the
// fixture would fail.
const std::vector<Field<IXMLEmit>> EmitHead = {F(IXMLEmit, CNPJ, "12345678000195"),
                                               F(IXMLEmit, xNome, "Distribuidora de Pecas Exemplo Ltda"),
                                               F(IXMLEmit, xFant, "Pecas Exemplo")};
const std::vector<Field<IXMLTEnderEmi>> EnderEmit = {F(IXMLTEnderEmi, xLgr, "Rua das Oficinas"),
                                                     F(IXMLTEnderEmi, nro, "100"),
                                                     F(IXMLTEnderEmi, xCpl, "Galpao 2"),
                                                     F(IXMLTEnderEmi, xBairro, "Centro"),
                                                     F(IXMLTEnderEmi, cMun, "3550308"),
                                                     F(IXMLTEnderEmi, xMun, "Sao Paulo"),
                                                     F(IXMLTEnderEmi, UF, "SP"),
                                                     F(IXMLTEnderEmi, CEP, "01001000"),
                                                     F(IXMLTEnderEmi, cPais, "1058"),
                                                     F(IXMLTEnderEmi, xPais, "Brasil"),
                                                     F(IXMLTEnderEmi, fone, "1133334444")};
const std::vector<Field<IXMLEmit>> EmitTail = {F(IXMLEmit, IE, "111222333444"), F(IXMLEmit, CRT, "3")};
// Split in the same way as the issuer: DestHead, then the EnderDest address, then DestTail.
const std::vector<Field<IXMLDest>> DestHead = {F(IXMLDest, CNPJ, "98765432000110"),
                                               F(IXMLDest, xNome, "Concessionaria Modelo S/A")};
const std::vector<Field<IXMLTEndereco>> EnderDest = {
    F(IXMLTEndereco, xLgr, "Avenida Brasil"), F(IXMLTEndereco, nro, "2000"),
    F(IXMLTEndereco, xBairro, "Jardim"),      F(IXMLTEndereco, cMun, "3509502"),
    F(IXMLTEndereco, xMun, "Campinas"),       F(IXMLTEndereco, UF, "SP"),
    F(IXMLTEndereco, CEP, "13010000"),        F(IXMLTEndereco, cPais, "1058"),
    F(IXMLTEndereco, xPais, "Brasil")};
const std::vector<Field<IXMLDest>> DestTail = {F(IXMLDest, indIEDest, "1"), F(IXMLDest, IE, "555666777888"),
                                               F(IXMLDest, email, "fiscal@modelo.example")};
// Retirada and Entrega share the class IXMLTLocal and differ only in the element they are applied
// to. This one has no xNome, so adding that entry would make the read-back test create the element
// and fail.
const std::vector<Field<IXMLTLocal>> Retirada = {F(IXMLTLocal, CNPJ, "12345678000276"),
                                                 F(IXMLTLocal, xLgr, "Rua do Deposito"),
                                                 F(IXMLTLocal, nro, "5"),
                                                 F(IXMLTLocal, xBairro, "Industrial"),
                                                 F(IXMLTLocal, cMun, "3550308"),
                                                 F(IXMLTLocal, xMun, "Sao Paulo"),
                                                 F(IXMLTLocal, UF, "SP")};
const std::vector<Field<IXMLTLocal>> Entrega = {
    F(IXMLTLocal, CNPJ, "98765432000200"), F(IXMLTLocal, xNome, "Filial Modelo"),
    F(IXMLTLocal, xLgr, "Rua da Entrega"), F(IXMLTLocal, nro, "9"),
    F(IXMLTLocal, xBairro, "Vila Nova"),   F(IXMLTLocal, cMun, "3509502"),
    F(IXMLTLocal, xMun, "Campinas"),       F(IXMLTLocal, UF, "SP")};
const std::vector<Field<IXMLAutXML>> AutXML = {F(IXMLAutXML, CPF, "12345678909")};

// The product is split after NCM because the NVE codes come next. They form a repeated plain-text
// element, which is added through a list and not through a setter, so they cannot be part of a
// field table.
const std::vector<Field<IXMLProd>> Prod1Head = {F(IXMLProd, cProd, "FLT-0001"), F(IXMLProd, cEAN, "SEM GTIN"),
                                                F(IXMLProd, xProd, "Filtro de oleo"),
                                                F(IXMLProd, NCM, "84212300")};
// The amounts fit together: qCom 10.0000 times vUnCom 25.50 gives vProd 255.00. The tests compare
// text only, so the number of decimals matters as well, and "255.0" would not match.
const std::vector<Field<IXMLProd>> Prod1Tail = {F(IXMLProd, CEST, "0100100"),
                                                F(IXMLProd, CFOP, "5405"),
                                                F(IXMLProd, uCom, "UN"),
                                                F(IXMLProd, qCom, "10.0000"),
                                                F(IXMLProd, vUnCom, "25.5000000000"),
                                                F(IXMLProd, vProd, "255.00"),
                                                F(IXMLProd, cEANTrib, "SEM GTIN"),
                                                F(IXMLProd, uTrib, "UN"),
                                                F(IXMLProd, qTrib, "10.0000"),
                                                F(IXMLProd, vUnTrib, "25.5000000000"),
                                                F(IXMLProd, vFrete, "10.00"),
                                                F(IXMLProd, vDesc, "5.00"),
                                                F(IXMLProd, indTot, "1"),
                                                F(IXMLProd, xPed, "PED-778"),
                                                F(IXMLProd, nItemPed, "1")};
const std::vector<Field<IXMLRastro>> Rastro = {
    F(IXMLRastro, nLote, "L2024-05"), F(IXMLRastro, qLote, "10.000"), F(IXMLRastro, dFab, "2024-01-10"),
    F(IXMLRastro, dVal, "2026-01-10")};
const std::vector<Field<IXMLImposto>> Imposto1 = {F(IXMLImposto, vTotTrib, "70.12")};
// vBC is 255.00 plus freight 10.00 less discount 5.00, which is 260.00, and 18 percent of that is
// the 46.80 in vICMS. The binding does no arithmetic, so these figures stay consistent only if
// they are edited together.
const std::vector<Field<IXMLICMS00>> ICMS00 = {
    F(IXMLICMS00, orig, "0"),     F(IXMLICMS00, CST, "00"),        F(IXMLICMS00, modBC, "3"),
    F(IXMLICMS00, vBC, "260.00"), F(IXMLICMS00, pICMS, "18.0000"), F(IXMLICMS00, vICMS, "46.80")};
// Kept apart from the tax details because both items use it: item 1 follows it with IPITrib, item
// 2 with IPINT.
const std::vector<Field<IXMLTIpi>> IPIHead = {F(IXMLTIpi, cEnq, "999")};
// Uses the same base as ICMS00: 5 percent of 260.00 is 13.00.
const std::vector<Field<IXMLIPITrib>> IPITrib = {F(IXMLIPITrib, CST, "50"), F(IXMLIPITrib, vBC, "260.00"),
                                                 F(IXMLIPITrib, pIPI, "5.0000"),
                                                 F(IXMLIPITrib, vIPI, "13.00")};
// 1.65 percent of 260.00 is 4.29. The COFINS table below works the same way, with 7.6 percent of
// 260.00 giving 19.76.
const std::vector<Field<IXMLPISAliq>> PISAliq = {F(IXMLPISAliq, CST, "01"), F(IXMLPISAliq, vBC, "260.00"),
                                                 F(IXMLPISAliq, pPIS, "1.6500"),
                                                 F(IXMLPISAliq, vPIS, "4.29")};
const std::vector<Field<IXMLCOFINSAliq>> COFINSAliq = {
    F(IXMLCOFINSAliq, CST, "01"), F(IXMLCOFINSAliq, vBC, "260.00"), F(IXMLCOFINSAliq, pCOFINS, "7.6000"),
    F(IXMLCOFINSAliq, vCOFINS, "19.76")};
// infAdProd follows the product and tax groups of its item, so this table is filled after them and
// before obsItem.
const std::vector<Field<IXMLDet>> Det1Tail = {F(IXMLDet, infAdProd, "Aplicacao linha leve")};
const std::vector<Field<IXMLObsCont>> ItemObsCont = {F(IXMLObsCont, xCampo, "Garantia"),
                                                     F(IXMLObsCont, xTexto, "12 meses")};

// The second item has no NVE codes, so a single table covers the product. Its vehicle group is
// appended afterwards, behind indTot.
const std::vector<Field<IXMLProd>> Prod2 = {F(IXMLProd, cProd, "VEI-9"),
                                            F(IXMLProd, cEAN, "7891234567895"),
                                            F(IXMLProd, xProd, "Veiculo utilitario"),
                                            F(IXMLProd, NCM, "87042110"),
                                            F(IXMLProd, CFOP, "5102"),
                                            F(IXMLProd, uCom, "UN"),
                                            F(IXMLProd, qCom, "1.0000"),
                                            F(IXMLProd, vUnCom, "100000.00"),
                                            F(IXMLProd, vProd, "100000.00"),
                                            F(IXMLProd, cEANTrib, "7891234567895"),
                                            F(IXMLProd, uTrib, "UN"),
                                            F(IXMLProd, qTrib, "1.0000"),
                                            F(IXMLProd, vUnTrib, "100000.00"),
                                            F(IXMLProd, indTot, "1")};
const std::vector<Field<IXMLVeicProd>> VeicProd = {F(IXMLVeicProd, tpOp, "1"),
                                                   F(IXMLVeicProd, chassi, "9BWZZZ377VT004251"),
                                                   F(IXMLVeicProd, cCor, "01"),
                                                   F(IXMLVeicProd, xCor, "Branco"),
                                                   F(IXMLVeicProd, pot, "110"),
                                                   F(IXMLVeicProd, cilin, "1600"),
                                                   F(IXMLVeicProd, pesoL, "1200.0000"),
                                                   F(IXMLVeicProd, pesoB, "1300.0000"),
                                                   F(IXMLVeicProd, nSerie, "123456"),
                                                   F(IXMLVeicProd, tpComb, "16"),
                                                   F(IXMLVeicProd, nMotor, "MTR998877"),
                                                   F(IXMLVeicProd, CMT, "1.9000"),
                                                   F(IXMLVeicProd, dist, "2600"),
                                                   F(IXMLVeicProd, anoMod, "2024"),
                                                   F(IXMLVeicProd, anoFab, "2024"),
                                                   F(IXMLVeicProd, tpPint, "M"),
                                                   F(IXMLVeicProd, tpVeic, "10"),
                                                   F(IXMLVeicProd, espVeic, "2"),
                                                   F(IXMLVeicProd, VIN, "N"),
                                                   F(IXMLVeicProd, condVeic, "1"),
                                                   F(IXMLVeicProd, cMod, "123456"),
                                                   F(IXMLVeicProd, cCorDENATRAN, "16"),
                                                   F(IXMLVeicProd, lota, "3"),
                                                   F(IXMLVeicProd, tpRest, "0")};
// Item 2 takes other branches than item 1 in each tax group: ICMSSN102, IPINT, PISNT and COFINSNT
// in place of ICMS00, IPITrib, PISAliq and COFINSAliq. Together the two items exercise two
// alternatives of each group.
const std::vector<Field<IXMLICMSSN102>> ICMSSN102 = {F(IXMLICMSSN102, orig, "0"),
                                                     F(IXMLICMSSN102, CSOSN, "102")};
const std::vector<Field<IXMLIPINT>> IPINT = {F(IXMLIPINT, CST, "53")};
const std::vector<Field<IXMLPISNT>> PISNT = {F(IXMLPISNT, CST, "07")};
const std::vector<Field<IXMLCOFINSNT>> COFINSNT = {F(IXMLCOFINSNT, CST, "07")};
// pDevol sits directly in impostoDevol, while the amount in IPIDevol belongs to a nested IPI
// element of class IXMLIPI. That is a different type from the IXMLTIpi used for the item tax, so
// the two kinds of table cannot be swapped.
const std::vector<Field<IXMLImpostoDevol>> ImpostoDevol = {F(IXMLImpostoDevol, pDevol, "100.00")};
const std::vector<Field<IXMLIPI>> IPIDevol = {F(IXMLIPI, vIPIDevol, "0.00")};

const std::vector<Field<IXMLICMSTot>> ICMSTot = {
    F(IXMLICMSTot, vBC, "260.00"),    F(IXMLICMSTot, vICMS, "46.80"),    F(IXMLICMSTot, vICMSDeson, "0.00"),
    F(IXMLICMSTot, vFCP, "0.00"),     F(IXMLICMSTot, vBCST, "0.00"),     F(IXMLICMSTot, vST, "0.00"),
    F(IXMLICMSTot, vFCPST, "0.00"),   F(IXMLICMSTot, vFCPSTRet, "0.00"), F(IXMLICMSTot, vProd, "100255.00"),
    F(IXMLICMSTot, vFrete, "10.00"),  F(IXMLICMSTot, vSeg, "0.00"),      F(IXMLICMSTot, vDesc, "5.00"),
    F(IXMLICMSTot, vII, "0.00"),      F(IXMLICMSTot, vIPI, "13.00"),     F(IXMLICMSTot, vIPIDevol, "0.00"),
    F(IXMLICMSTot, vPIS, "4.29"),     F(IXMLICMSTot, vCOFINS, "19.76"),  F(IXMLICMSTot, vOutro, "0.00"),
    F(IXMLICMSTot, vNF, "100273.00"), F(IXMLICMSTot, vTotTrib, "70.12")};

const std::vector<Field<IXMLTransp>> Transp = {F(IXMLTransp, modFrete, "0")};
const std::vector<Field<IXMLTransporta>> Transporta = {
    F(IXMLTransporta, CNPJ, "11222333000181"), F(IXMLTransporta, xNome, "Transportes Rapidos Ltda"),
    F(IXMLTransporta, IE, "123123123123"),     F(IXMLTransporta, xEnder, "Rodovia 1, km 2"),
    F(IXMLTransporta, xMun, "Jundiai"),        F(IXMLTransporta, UF, "SP")};
// veicTransp and reboque share the class IXMLTVeiculo, but the first is a single child and the
// second a list. Only the Reboque table has an RNTC.
const std::vector<Field<IXMLTVeiculo>> VeicTransp = {F(IXMLTVeiculo, placa, "ABC1D23"),
                                                     F(IXMLTVeiculo, UF, "SP")};
const std::vector<Field<IXMLTVeiculo>> Reboque = {
    F(IXMLTVeiculo, placa, "XYZ9A87"), F(IXMLTVeiculo, UF, "SP"), F(IXMLTVeiculo, RNTC, "12345678")};
const std::vector<Field<IXMLVol>> Vol = {F(IXMLVol, qVol, "3"),        F(IXMLVol, esp, "CAIXA"),
                                         F(IXMLVol, marca, "EXEMPLO"), F(IXMLVol, nVol, "1/3"),
                                         F(IXMLVol, pesoL, "25.500"),  F(IXMLVol, pesoB, "27.000")};
// vOrig 100278.00 less vDesc 5.00 gives vLiq 100273.00, the same as vNF in ICMSTot. The two
// instalments below are 50136.50 each and add up to it again.
const std::vector<Field<IXMLFat>> Fat = {F(IXMLFat, nFat, "1234"), F(IXMLFat, vOrig, "100278.00"),
                                         F(IXMLFat, vDesc, "5.00"), F(IXMLFat, vLiq, "100273.00")};
const std::vector<Field<IXMLDup>> Dup1 = {F(IXMLDup, nDup, "001"), F(IXMLDup, dVenc, "2024-06-13"),
                                          F(IXMLDup, vDup, "50136.50")};
const std::vector<Field<IXMLDup>> Dup2 = {F(IXMLDup, nDup, "002"), F(IXMLDup, dVenc, "2024-07-13"),
                                          F(IXMLDup, vDup, "50136.50")};
const std::vector<Field<IXMLDetPag>> DetPag1 = {F(IXMLDetPag, indPag, "1"), F(IXMLDetPag, tPag, "15"),
                                                F(IXMLDetPag, vPag, "100273.00")};
// Has no indPag, unlike DetPag1, so the list holds two entries of different shape. The card group
// is filled separately, inside this second payment.
const std::vector<Field<IXMLDetPag>> DetPag2 = {F(IXMLDetPag, tPag, "03"), F(IXMLDetPag, vPag, "0.00")};
const std::vector<Field<IXMLCard>> Card = {F(IXMLCard, tpIntegra, "2"), F(IXMLCard, tBand, "01"),
                                           F(IXMLCard, cAut, "AUT123")};
// vTroco follows the detPag elements, so this table is filled last although it belongs to the
// parent.
const std::vector<Field<IXMLPag>> Pag = {F(IXMLPag, vTroco, "0.00")};
const std::vector<Field<IXMLInfIntermed>> InfIntermed = {F(IXMLInfIntermed, CNPJ, "33444555000166"),
                                                         F(IXMLInfIntermed, idCadIntTran, "loja-exemplo")};

const std::vector<Field<IXMLInfAdic>> InfAdic = {F(IXMLInfAdic, infCpl, "Pedido PED-778; entrega agendada")};
const std::vector<Field<IXMLObsCont>> ObsCont1 = {F(IXMLObsCont, xCampo, "OBSQOR"),
                                                  F(IXMLObsCont, xTexto, "PDESC=S;VTRANSP=N")};
const std::vector<Field<IXMLObsCont>> ObsCont2 = {F(IXMLObsCont, xCampo, "Vendedor"),
                                                  F(IXMLObsCont, xTexto, "Maria")};
const std::vector<Field<IXMLObsFisco>> ObsFisco = {F(IXMLObsFisco, xCampo, "Regime"),
                                                   F(IXMLObsFisco, xTexto, "Especial")};
const std::vector<Field<IXMLProcRef>> ProcRef = {F(IXMLProcRef, nProc, "0001234-56.2024"),
                                                 F(IXMLProcRef, indProc, "1")};
const std::vector<Field<IXMLCompra>> Compra = {F(IXMLCompra, xPed, "PED-778"),
                                               F(IXMLCompra, xCont, "CT-2024-01")};
const std::vector<Field<IXMLTInfRespTec>> InfRespTec = {
    F(IXMLTInfRespTec, CNPJ, "44555666000177"), F(IXMLTInfRespTec, xContato, "Suporte Fiscal"),
    F(IXMLTInfRespTec, email, "suporte@emissor.example"), F(IXMLTInfRespTec, fone, "1140004000")};
const std::vector<Field<IXMLInfNFeSupl>> InfNFeSupl = {
    F(IXMLInfNFeSupl, qrCode, "https://qr.example/nfce?p=1"),
    F(IXMLInfNFeSupl, urlChave, "https://consulta.example/nfce")};

// Shared by the canonicalization method and the second transform, which use the same algorithm
// identifier.
const char* const C14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const std::vector<Field<IXMLCanonicalizationMethod_ds>> Canonicalization = {
    F(IXMLCanonicalizationMethod_ds, Algorithm, C14N)};
const std::vector<Field<IXMLSignatureMethod_ds>> SignatureMethod = {
    F(IXMLSignatureMethod_ds, Algorithm, "http://www.w3.org/2000/09/xmldsig#rsa-sha1")};
// A reference within the document: "#" followed by the Id of infNFe. If the Id changes, this has
// to change too.
const std::vector<Field<IXMLReferenceType_ds>> Reference = {
    F(IXMLReferenceType_ds, URI, "#NFe35240512345678000195550010000012341123456780")};
const std::vector<Field<IXMLDigestMethod_ds>> DigestMethod = {
    F(IXMLDigestMethod_ds, Algorithm, "http://www.w3.org/2000/09/xmldsig#sha1")};
// Same class as Reference but a table of its own, because Transforms and DigestMethod come between
// the URI attribute and the DigestValue element. The value is sample text that no test computes
// from the invoice.
const std::vector<Field<IXMLReferenceType_ds>> DigestValue = {
    F(IXMLReferenceType_ds, DigestValue, "ZGlnZXN0LWRlLWV4ZW1wbG8=")};
const std::vector<Field<IXMLX509DataType_ds>> X509Data = {
    F(IXMLX509DataType_ds, X509Certificate, "Y2VydGlmaWNhZG8tZGUtZXhlbXBsbw==")};

const std::vector<Field<IXMLTProtNFe>> ProtNFe = {F(IXMLTProtNFe, versao, "4.00")};
// chNFe takes the bare AccessKey, without the "NFe" prefix used in the Id, and digVal repeats the
// text of DigestValue. AccessKey is a constant pointer, so it is ready before this table is built.
const std::vector<Field<IXMLInfProt>> InfProt = {F(IXMLInfProt, Id, "ID135240000012345"),
                                                 F(IXMLInfProt, tpAmb, "2"),
                                                 F(IXMLInfProt, verAplic, "SP_NFE_PL009"),
                                                 F(IXMLInfProt, chNFe, AccessKey),
                                                 F(IXMLInfProt, dhRecbto, "2024-05-14T09:31:02-03:00"),
                                                 F(IXMLInfProt, nProt, "135240000012345"),
                                                 F(IXMLInfProt, digVal, "ZGlnZXN0LWRlLWV4ZW1wbG8="),
                                                 F(IXMLInfProt, cStat, "100"),
                                                 F(IXMLInfProt, xMotivo, "Autorizado o uso da NF-e")};

// Builds the complete invoice through getters, setters and list appends in schema order.
IXMLTNfeProc BuildCompleteInvoice() {
    // The root is the only object handed back. The objects fetched below refer to nodes in the
    // same document, so whatever is set through them is visible from this root, and the caller
    // reaches the document through OwnerDocument().
    IXMLTNfeProc nfeProc = NewnfeProc();
    nfeProc.Set_versao(QStringLiteral("4.00"));
    IXMLTNFe nfe = nfeProc.Get_NFe();
    IXMLInfNFe infNFe = nfe.Get_infNFe();
    Fill(infNFe, InfNFeAttributes);

    IXMLIde ide = infNFe.Get_ide();
    Fill(ide, Ide);
    // Each Add() appends a new NFref and returns it, so two calls give two elements. Get_NFref()
    // itself can be called again at will, because it gives access to the same children.
    Fill(ide.Get_NFref().Add(), NFrefKey);
    Fill(ide.Get_NFref().Add().Get_refNF(), RefNF);

    // The object is kept because it is filled in three steps: EmitHead, the address, then
    // EmitTail. The address element is created at the moment Get_enderEmit() is called, and that
    // fixes its place between the two tables.
    IXMLEmit issuer = infNFe.Get_emit();
    Fill(issuer, EmitHead);
    Fill(issuer.Get_enderEmit(), EnderEmit);
    Fill(issuer, EmitTail);
    IXMLDest dest = infNFe.Get_dest();
    Fill(dest, DestHead);
    Fill(dest.Get_enderDest(), EnderDest);
    Fill(dest, DestTail);
    Fill(infNFe.Get_retirada(), Retirada);
    Fill(infNFe.Get_entrega(), Entrega);
    Fill(infNFe.Get_autXML().Add(), AutXML);

    IXMLDet det1 = infNFe.Get_det().Add();
    det1.Set_nItem(QStringLiteral("1"));
    IXMLProd prod1 = det1.Get_prod();
    Fill(prod1, Prod1Head);
    // NVE elements hold only a text, so this list's Add takes the value directly. The calls have
    // to stay between Prod1Head and Prod1Tail to land between NCM and CEST.
    prod1.Get_NVE().Add(QStringLiteral("AA0001"));
    prod1.Get_NVE().Add(QStringLiteral("AB0002"));
    Fill(prod1, Prod1Tail);
    Fill(prod1.Get_rastro().Add(), Rastro);
    IXMLImposto imposto1 = det1.Get_imposto();
    Fill(imposto1, Imposto1);
    Fill(imposto1.Get_ICMS().Get_ICMS00(), ICMS00);
    Fill(imposto1.Get_IPI(), IPIHead);
    // The second Get_IPI() returns the element that the line above created, so IPITrib ends up
    // beside cEnq and not in another IPI.
    Fill(imposto1.Get_IPI().Get_IPITrib(), IPITrib);
    Fill(imposto1.Get_PIS().Get_PISAliq(), PISAliq);
    Fill(imposto1.Get_COFINS().Get_COFINSAliq(), COFINSAliq);
    Fill(det1, Det1Tail);
    Fill(det1.Get_obsItem().Get_obsCont(), ItemObsCont);

    IXMLDet det2 = infNFe.Get_det().Add();
    det2.Set_nItem(QStringLiteral("2"));
    Fill(det2.Get_prod(), Prod2);
    // Get_prod() finds the product filled on the previous line, and veicProd is appended behind
    // its fields.
    Fill(det2.Get_prod().Get_veicProd(), VeicProd);
    IXMLImposto imposto2 = det2.Get_imposto();
    Fill(imposto2.Get_ICMS().Get_ICMSSN102(), ICMSSN102);
    Fill(imposto2.Get_IPI(), IPIHead);
    Fill(imposto2.Get_IPI().Get_IPINT(), IPINT);
    Fill(imposto2.Get_PIS().Get_PISNT(), PISNT);
    Fill(imposto2.Get_COFINS().Get_COFINSNT(), COFINSNT);
    Fill(det2.Get_impostoDevol(), ImpostoDevol);
    Fill(det2.Get_impostoDevol().Get_IPI(), IPIDevol);

    Fill(infNFe.Get_total().Get_ICMSTot(), ICMSTot);

    IXMLTransp transp = infNFe.Get_transp();
    Fill(transp, Transp);
    Fill(transp.Get_transporta(), Transporta);
    Fill(transp.Get_veicTransp(), VeicTransp);
    Fill(transp.Get_reboque().Add(), Reboque);
    IXMLVol vol = transp.Get_vol().Add();
    Fill(vol, Vol);
    // Here the nested list is reached through the kept vol. Calling transp.Get_vol().Add() again
    // would start another volume instead of adding a seal to this one.
    vol.Get_lacres().Add().Set_nLacre(QStringLiteral("LAC-1"));
    vol.Get_lacres().Add().Set_nLacre(QStringLiteral("LAC-2"));

    IXMLCobr cobr = infNFe.Get_cobr();
    Fill(cobr.Get_fat(), Fat);
    Fill(cobr.Get_dup().Add(), Dup1);
    Fill(cobr.Get_dup().Add(), Dup2);

    IXMLPag pag = infNFe.Get_pag();
    Fill(pag.Get_detPag().Add(), DetPag1);
    // Kept in a variable because the card has to go inside this same payment. A further Add()
    // would create a third detPag.
    IXMLDetPag detPag2 = pag.Get_detPag().Add();
    Fill(detPag2, DetPag2);
    Fill(detPag2.Get_card(), Card);
    // Comes after both payments so that vTroco is written last. Filled earlier, it would stand
    // before the detPag elements, as the final test of these shows.
    Fill(pag, Pag);
    Fill(infNFe.Get_infIntermed(), InfIntermed);

    IXMLInfAdic infAdic = infNFe.Get_infAdic();
    Fill(infAdic, InfAdic);
    Fill(infAdic.Get_obsCont().Add(), ObsCont1);
    Fill(infAdic.Get_obsCont().Add(), ObsCont2);
    Fill(infAdic.Get_obsFisco().Add(), ObsFisco);
    Fill(infAdic.Get_procRef().Add(), ProcRef);
    Fill(infNFe.Get_compra(), Compra);
    Fill(infNFe.Get_infRespTec(), InfRespTec);

    Fill(nfe.Get_infNFeSupl(), InfNFeSupl);
    // The getter creates Signature in the invoice's own namespace, not in that of XML signatures;
    // SignatureOfItsOwnNamespaceIsNotReached relies on the same behaviour.
    IXMLSignatureType_ds signature = nfe.Get_Signature();
    IXMLSignedInfoType_ds signedInfo = signature.Get_SignedInfo();
    Fill(signedInfo.Get_CanonicalizationMethod(), Canonicalization);
    Fill(signedInfo.Get_SignatureMethod(), SignatureMethod);
    IXMLReferenceType_ds reference = signedInfo.Get_Reference();
    Fill(reference, Reference);
    // Transforms is an element and a list at once: Add() is called on it directly, with no
    // separate list getter in between.
    IXMLTransformsType_ds transforms = reference.Get_Transforms();
    transforms.Add().Set_Algorithm(QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    IXMLTransformType_ds transform = transforms.Add();
    transform.Set_Algorithm(QString::fromUtf8(C14N));
    // Adding to a transform appends an XPath child with this text, which the read-back test
    // fetches with Get_XPath(0).
    transform.Add(QStringLiteral("not(ancestor::Signature)"));
    Fill(reference.Get_DigestMethod(), DigestMethod);
    // Has to wait until Transforms and DigestMethod exist, otherwise DigestValue would be written
    // before them.
    Fill(reference, DigestValue);
    // SignatureValue holds its text directly, so it is set on the node itself rather than through
    // a named setter of the parent.
    signature.Get_SignatureValue().SetNodeValue(QStringLiteral("YXNzaW5hdHVyYS1kZS1leGVtcGxv"));
    Fill(signature.Get_KeyInfo().Get_X509Data(), X509Data);

    IXMLTProtNFe protNFe = nfeProc.Get_protNFe();
    Fill(protNFe, ProtNFe);
    Fill(protNFe.Get_infProt(), InfProt);
    return nfeProc;
}

// Compares one string with another, so tag order, attribute values and number formatting all
// count. The document's XML starts with the XML declaration, so the fixture has to contain one
// too. Compact removes the indentation of the fixture before the comparison.
TEST(ProcNFeV400Test, CompleteInvoiceBuiltThroughTheSettersMatchesTheHandWrittenText) {
    IXMLTNfeProc nfeProc = BuildCompleteInvoice();

    EXPECT_EQ(nfeProc.OwnerDocument()->XML(),
              Compact(FixtureText(QStringLiteral("nfe400-complete-invoice.xml"))));
}

TEST(ProcNFeV400Test, CompleteInvoiceReadsBackThroughTheGettersOfEveryGroup) {
    QString fixture = Compact(FixtureText(QStringLiteral("nfe400-complete-invoice.xml")));
    // The document is kept in a variable because its text is compared with the fixture again at
    // the end.
    IXMLDocument document = LoadXMLData(fixture);
    IXMLTNfeProc nfeProc = GetnfeProc(document);

    EXPECT_EQ(nfeProc.Get_versao(), QStringLiteral("4.00"));
    IXMLInfNFe infNFe = nfeProc.Get_NFe().Get_infNFe();
    Check(infNFe, InfNFeAttributes);
    IXMLIde ide = infNFe.Get_ide();
    Check(ide, Ide);
    // ASSERT stops the test here if the count is wrong. Carrying on would call Items() with an
    // index past the end, which throws EListError and hides the real cause. The later count checks
    // serve the same purpose.
    ASSERT_EQ(ide.Get_NFref().Count(), 2);
    Check(ide.Get_NFref().Items(0), NFrefKey);
    Check(ide.Get_NFref().Items(1).Get_refNF(), RefNF);
    Check(infNFe.Get_emit(), EmitHead);
    Check(infNFe.Get_emit().Get_enderEmit(), EnderEmit);
    // Both issuer tables are checked on the same element. The split matters when writing; getters
    // find their child by name, so the order of these calls is free.
    Check(infNFe.Get_emit(), EmitTail);
    Check(infNFe.Get_dest(), DestHead);
    Check(infNFe.Get_dest().Get_enderDest(), EnderDest);
    Check(infNFe.Get_dest(), DestTail);
    Check(infNFe.Get_retirada(), Retirada);
    Check(infNFe.Get_entrega(), Entrega);
    ASSERT_EQ(infNFe.Get_autXML().Count(), 1);
    Check(infNFe.Get_autXML().Items(0), AutXML);

    // One list serves both items. Its index starts at zero, so Items(0) is the item whose nItem is
    // "1".
    IXMLDetList det = infNFe.Get_det();
    ASSERT_EQ(det.Count(), 2);
    IXMLDet det1 = det.Items(0);
    EXPECT_EQ(det1.Get_nItem(), QStringLiteral("1"));
    IXMLProd prod1 = det1.Get_prod();
    Check(prod1, Prod1Head);
    ASSERT_EQ(prod1.Get_NVE().Count(), 2);
    EXPECT_EQ(prod1.Get_NVE().Items(0), QStringLiteral("AA0001"));
    EXPECT_EQ(prod1.Get_NVE().Items(1), QStringLiteral("AB0002"));
    Check(prod1, Prod1Tail);
    ASSERT_EQ(prod1.Get_rastro().Count(), 1);
    Check(prod1.Get_rastro().Items(0), Rastro);
    IXMLImposto imposto1 = det1.Get_imposto();
    Check(imposto1, Imposto1);
    Check(imposto1.Get_ICMS().Get_ICMS00(), ICMS00);
    Check(imposto1.Get_IPI(), IPIHead);
    Check(imposto1.Get_IPI().Get_IPITrib(), IPITrib);
    Check(imposto1.Get_PIS().Get_PISAliq(), PISAliq);
    Check(imposto1.Get_COFINS().Get_COFINSAliq(), COFINSAliq);
    Check(det1, Det1Tail);
    Check(det1.Get_obsItem().Get_obsCont(), ItemObsCont);

    IXMLDet det2 = det.Items(1);
    EXPECT_EQ(det2.Get_nItem(), QStringLiteral("2"));
    Check(det2.Get_prod(), Prod2);
    Check(det2.Get_prod().Get_veicProd(), VeicProd);
    Check(det2.Get_imposto().Get_ICMS().Get_ICMSSN102(), ICMSSN102);
    Check(det2.Get_imposto().Get_IPI(), IPIHead);
    Check(det2.Get_imposto().Get_IPI().Get_IPINT(), IPINT);
    Check(det2.Get_imposto().Get_PIS().Get_PISNT(), PISNT);
    Check(det2.Get_imposto().Get_COFINS().Get_COFINSNT(), COFINSNT);
    Check(det2.Get_impostoDevol(), ImpostoDevol);
    Check(det2.Get_impostoDevol().Get_IPI(), IPIDevol);

    Check(infNFe.Get_total().Get_ICMSTot(), ICMSTot);

    IXMLTransp transp = infNFe.Get_transp();
    Check(transp, Transp);
    Check(transp.Get_transporta(), Transporta);
    Check(transp.Get_veicTransp(), VeicTransp);
    ASSERT_EQ(transp.Get_reboque().Count(), 1);
    Check(transp.Get_reboque().Items(0), Reboque);
    ASSERT_EQ(transp.Get_vol().Count(), 1);
    IXMLVol vol = transp.Get_vol().Items(0);
    Check(vol, Vol);
    ASSERT_EQ(vol.Get_lacres().Count(), 2);
    EXPECT_EQ(vol.Get_lacres().Items(1).Get_nLacre(), QStringLiteral("LAC-2"));

    Check(infNFe.Get_cobr().Get_fat(), Fat);
    ASSERT_EQ(infNFe.Get_cobr().Get_dup().Count(), 2);
    Check(infNFe.Get_cobr().Get_dup().Items(0), Dup1);
    Check(infNFe.Get_cobr().Get_dup().Items(1), Dup2);

    IXMLPag pag = infNFe.Get_pag();
    ASSERT_EQ(pag.Get_detPag().Count(), 2);
    Check(pag.Get_detPag().Items(0), DetPag1);
    Check(pag.Get_detPag().Items(1), DetPag2);
    // Fetches the second payment again by index and looks for the card inside it, which shows that
    // the card belongs to this payment and not to pag or to the first one.
    Check(pag.Get_detPag().Items(1).Get_card(), Card);
    Check(pag, Pag);
    Check(infNFe.Get_infIntermed(), InfIntermed);

    IXMLInfAdic infAdic = infNFe.Get_infAdic();
    Check(infAdic, InfAdic);
    ASSERT_EQ(infAdic.Get_obsCont().Count(), 2);
    Check(infAdic.Get_obsCont().Items(0), ObsCont1);
    Check(infAdic.Get_obsCont().Items(1), ObsCont2);
    ASSERT_EQ(infAdic.Get_obsFisco().Count(), 1);
    Check(infAdic.Get_obsFisco().Items(0), ObsFisco);
    ASSERT_EQ(infAdic.Get_procRef().Count(), 1);
    Check(infAdic.Get_procRef().Items(0), ProcRef);
    Check(infNFe.Get_compra(), Compra);
    Check(infNFe.Get_infRespTec(), InfRespTec);

    Check(nfeProc.Get_NFe().Get_infNFeSupl(), InfNFeSupl);
    IXMLSignatureType_ds signature = nfeProc.Get_NFe().Get_Signature();
    IXMLSignedInfoType_ds signedInfo = signature.Get_SignedInfo();
    Check(signedInfo.Get_CanonicalizationMethod(), Canonicalization);
    Check(signedInfo.Get_SignatureMethod(), SignatureMethod);
    IXMLReferenceType_ds reference = signedInfo.Get_Reference();
    Check(reference, Reference);
    IXMLTransformsType_ds transforms = reference.Get_Transforms();
    ASSERT_EQ(transforms.Count(), 2);
    EXPECT_EQ(transforms.Get_Transform(0).Get_Algorithm(),
              QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    EXPECT_EQ(transforms.Get_Transform(1).Get_Algorithm(), QString::fromUtf8(C14N));
    ASSERT_EQ(transforms.Get_Transform(1).Count(), 1);
    EXPECT_EQ(transforms.Get_Transform(1).Get_XPath(0), QStringLiteral("not(ancestor::Signature)"));
    Check(reference.Get_DigestMethod(), DigestMethod);
    Check(reference, DigestValue);
    // Counterpart of SetNodeValue in the builder: the text is read from the node itself.
    EXPECT_EQ(signature.Get_SignatureValue().Text(), QStringLiteral("YXNzaW5hdHVyYS1kZS1leGVtcGxv"));
    Check(signature.Get_KeyInfo().Get_X509Data(), X509Data);

    Check(nfeProc.Get_protNFe(), ProtNFe);
    Check(nfeProc.Get_protNFe().Get_infProt(), InfProt);

    // Every getter above found its node: reading created nothing.
    EXPECT_EQ(document->XML(), fixture);
}

const QString NFeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

IXMLDocument Load(const QString& body) {
    return LoadXMLData(body);
}

// Reading is not free of side effects. A getter that finds nothing creates the attribute, element
// or group and returns an empty text, so a caller that merely inspects a document may change what
// it writes out afterwards.
TEST(ProcNFeV400Test, AbsentAttributeAndGroupAreCreatedOnRead) {
    IXMLDocument document =
        Load(QStringLiteral("<nfeProc xmlns=\"%1\"><NFe><infNFe/></NFe></nfeProc>").arg(NFeNamespace));
    IXMLTNfeProc nfeProc = GetnfeProc(document);

    EXPECT_EQ(nfeProc.Get_versao(), QString());
    IXMLInfNFeSupl supl = nfeProc.Get_NFe().Get_infNFeSupl();
    EXPECT_EQ(supl.Get_qrCode(), QString());
    EXPECT_EQ(supl.Get_urlChave(), QString());

    // Reading versao added versao="", and reading the two supplement fields added infNFeSupl with
    // both children in the order of the calls. Elements read or set as empty are written with an
    // opening and a closing tag, while the untouched infNFe keeps its short form.
    EXPECT_EQ(document->XML(),
              QStringLiteral("<nfeProc xmlns=\"%1\" versao=\"\"><NFe><infNFe/><infNFeSupl><qrCode></qrCode>"
                             "<urlChave></urlChave></infNFeSupl></NFe></nfeProc>")
                  .arg(NFeNamespace));
}

TEST(ProcNFeV400Test, RootFunctionsFailOnAnotherElementOrNamespace) {
    struct Case {
        const char* text;
        bool asNfeProc;
    };
    // The first two cases have the right namespace but the other function's root element. The last
    // two have the right element name with a foreign namespace or none, so they fail on the
    // namespace alone.
    const Case cases[] = {
        {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", true},
        {"<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", false},
        {"<nfeProc xmlns=\"http://example.org/other\"/>", true},
        {"<nfeProc/>", true},
    };
    // A fresh document is loaded for each case, so none of them can affect the next. The streamed
    // text identifies the failing case.
    for (const Case& c : cases) {
        IXMLDocument document = Load(QString::fromUtf8(c.text));
        if (c.asNfeProc) {
            EXPECT_THROW(GetnfeProc(document), EIntfCastError) << c.text;
        } else {
            EXPECT_THROW(Getnfe(document), EIntfCastError) << c.text;
        }
    }
    // The namespace is compared without regard to case, and the prefix plays no part: an NFe
    // element under the prefix n with an upper-case namespace is accepted.
    EXPECT_NO_THROW(Getnfe(Load(QStringLiteral("<n:NFe xmlns:n=\"HTTP://WWW.PORTALFISCAL.INF.BR/NFE\"/>"))));
}

TEST(ProcNFeV400Test, NewRootsMakeTheOnlyElementAndGettersReturnTheSameChild) {
    IXMLTNfeProc nfeProc = NewnfeProc();
    // A document made by NewnfeProc has an XML declaration. Asking an element for its XML, as
    // further down, gives the element alone without it.
    EXPECT_EQ(nfeProc.OwnerDocument()->XML(),
              QStringLiteral("<?xml version=\"1.0\"?><nfeProc xmlns=\"%1\"/>").arg(NFeNamespace));

    IXMLTNFe nfe = nfeProc.Get_NFe();
    // The first Get_NFe() created the child and the second has to find it. If each call created
    // one, chained getters would scatter their values over several elements.
    EXPECT_TRUE(nfeProc.Get_NFe() == nfe);
    // Setting an empty text still creates the element, along with the missing infNFe and ide on
    // the way to it.
    nfe.Get_infNFe().Get_ide().Set_natOp(QString());
    EXPECT_EQ(nfeProc.XML(),
              QStringLiteral("<nfeProc xmlns=\"%1\"><NFe><infNFe><ide><natOp></natOp></ide></infNFe></NFe>"
                             "</nfeProc>")
                  .arg(NFeNamespace));

    IXMLTNFe alone = Newnfe();
    EXPECT_EQ(alone.XML(), QStringLiteral("<NFe xmlns=\"%1\"/>").arg(NFeNamespace));
}

TEST(ProcNFeV400Test, ListAppendsAfterTheLastChildAndRejectsAnIndexPastTheEnd) {
    // The temporary root is gone after this statement, yet the node is used until the end of the
    // test, so a child alone has to be enough to keep working on its tree.
    IXMLInfNFe infNFe = NewnfeProc().Get_NFe().Get_infNFe();
    infNFe.Get_ide();
    infNFe.Get_total();
    IXMLAutXMLList autXML = infNFe.Get_autXML();
    // Unlike a getter for a single child, fetching a list and counting it creates nothing. The
    // expected XML below confirms this: ide stays empty, and there is just the one autXML added
    // later.
    EXPECT_EQ(autXML.Count(), 0);
    EXPECT_EQ(infNFe.Get_ide().Get_NFref().Count(), 0);

    autXML.Add().Set_CNPJ(QStringLiteral("1"));

    EXPECT_EQ(autXML.Count(), 1);
    // The new element goes to the very end of infNFe, behind total, wherever the schema would
    // place it. Code that needs schema order has to add list entries at the right moment, as
    // BuildCompleteInvoice does.
    EXPECT_EQ(infNFe.XML(), QStringLiteral("<infNFe><ide/><total/><autXML><CNPJ>1</CNPJ></autXML></infNFe>"));
    // With one entry the valid index is 0, so Count() is the first index past the end. Items()
    // throws there and does not create an entry.
    EXPECT_THROW(autXML.Items(autXML.Count()), EListError);
}

TEST(ProcNFeV400Test, RetiradaAndEntregaShareAClassButNotTheirElements) {
    IXMLDocument document = Load(
        QStringLiteral("<NFe xmlns=\"%1\"><infNFe><entrega><xNome>A</xNome></entrega><det/></infNFe></NFe>")
            .arg(NFeNamespace));
    IXMLInfNFe infNFe = Getnfe(document).Get_infNFe();

    IXMLTLocal entrega = infNFe.Get_entrega();
    entrega.Set_xNome(QStringLiteral("B"));
    // Only entrega exists at this point. Although retirada has the same class, it is looked up by
    // its own element name, so a new empty element is appended behind det instead of the existing
    // one being returned.
    IXMLTLocal retirada = infNFe.Get_retirada();

    EXPECT_EQ(retirada.Get_xNome(), QString());
    // Read again after retirada was created and read, to show that the two objects refer to
    // separate elements.
    EXPECT_EQ(entrega.Get_xNome(), QStringLiteral("B"));
    EXPECT_EQ(infNFe.XML(), QStringLiteral("<infNFe><entrega><xNome>B</xNome></entrega><det/"
                                           "><retirada><xNome></xNome></retirada></infNFe>"));
}

TEST(ProcNFeV400Test, NVEListInsertsAheadOfOtherChildrenAndFailsOnAnEmptyCode) {
    IXMLProd prod = NewnfeProc().Get_NFe().Get_infNFe().Get_det().Add().Get_prod();
    prod.Set_cProd(QStringLiteral("X"));
    IXMLNVEList nve = prod.Get_NVE();

    nve.Add(QStringLiteral("AA0001"));
    // Position 0 puts the element at the very front of prod, ahead of cProd, and not just ahead of
    // the first NVE. Starting from cProd and NVE AA0001, the children become NVE BB0002, cProd,
    // NVE AA0001, while the list itself counts just the two codes.
    nve.Insert(0, QStringLiteral("BB0002"));

    EXPECT_EQ(nve.Count(), 2);
    EXPECT_EQ(nve.Items(0), QStringLiteral("BB0002"));
    EXPECT_EQ(nve.Items(1), QStringLiteral("AA0001"));
    EXPECT_EQ(prod.XML(), QStringLiteral("<prod><NVE>BB0002</NVE><cProd>X</cProd><NVE>AA0001</NVE></prod>"));

    nve.Add(QString());
    // The empty entry was appended, so index 2 exists and the failure is not EListError. Turning a
    // code without text into a string is what raises EVariantTypeCastError, unlike the ordinary
    // getters, which return an empty text.
    EXPECT_THROW(nve.Items(2), EVariantTypeCastError);
}

// Probing the tax alternatives one after another to see which is present is not a neutral test:
// each absent one that is read gets created. A caller that does this and then saves the document
// writes extra empty groups.
TEST(ProcNFeV400Test, ProbingAnAbsentAlternativeLeavesAnEmptyOneBehind) {
    IXMLDocument document = Load(
        QStringLiteral(
            "<NFe "
            "xmlns=\"%1\"><infNFe><det><imposto><ICMS><ICMS10><orig>0</orig><CST>10</CST></ICMS10></ICMS>"
            "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI></imposto></det></infNFe></NFe>")
            .arg(NFeNamespace));
    IXMLImposto imposto = Getnfe(document).Get_infNFe().Get_det().Items(0).Get_imposto();

    EXPECT_EQ(imposto.Get_ICMS().Get_ICMS10().Get_CST(), QStringLiteral("10"));
    // ICMS00 is absent here, so this read adds it with an empty CST. An empty result therefore
    // does not tell a missing group from one whose field is empty.
    EXPECT_EQ(imposto.Get_ICMS().Get_ICMS00().Get_CST(), QString());
    EXPECT_EQ(imposto.Get_IPI().Get_IPINT().Get_CST(), QStringLiteral("53"));
    EXPECT_EQ(imposto.Get_IPI().Get_IPITrib().Get_vIPI(), QString());

    // ICMS now holds the original ICMS10 and, behind it, the ICMS00 left by the probe. The same
    // happened in IPI, where only vIPI was read, so IPITrib contains that one field and no others.
    EXPECT_EQ(imposto.Get_ICMS().XML(), QStringLiteral("<ICMS><ICMS10><orig>0</orig><CST>10</CST></ICMS10>"
                                                       "<ICMS00><CST></CST></ICMS00></ICMS>"));
    EXPECT_EQ(imposto.Get_IPI().XML(), QStringLiteral("<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT>"
                                                      "<IPITrib><vIPI></vIPI></IPITrib></IPI>"));
}

// Here the signature declares the XML signature namespace itself, while child getters look for
// elements in the namespace of the invoice.
TEST(ProcNFeV400Test, SignatureOfItsOwnNamespaceIsNotReached) {
    IXMLDocument document =
        Load(QStringLiteral("<NFe xmlns=\"%1\"><infNFe/><Signature xmlns=\"http://www.w3.org/2000/09/"
                            "xmldsig#\"><SignatureValue>abc</SignatureValue></Signature></NFe>")
                 .arg(NFeNamespace));
    IXMLTNFe nfe = Getnfe(document);

    // The text "abc" is in the document but is not found. The getter creates a second, empty
    // Signature in the invoice namespace and returns that one, which the next check confirms
    // through its namespace.
    EXPECT_EQ(nfe.Get_Signature().Get_SignatureValue().Text(), QString());
    EXPECT_EQ(nfe.Get_Signature().NamespaceURI(), NFeNamespace);
}

// Neither setters nor list appends sort children into schema order, so the sequence of the calls
// is the caller's responsibility. This is why the builder above splits its tables.
TEST(ProcNFeV400Test, ChildrenFollowTheOrderOfTheCalls) {
    IXMLPag pag = NewnfeProc().Get_NFe().Get_infNFe().Get_pag();
    pag.Set_vTroco(QStringLiteral("0.00"));
    pag.Get_detPag().Add().Get_card().Set_cAut(QStringLiteral("A1"));
    IXMLEmit issuer = NewnfeProc().Get_NFe().Get_infNFe().Get_emit();
    // CPF and CNPJ are both set on purpose: the second setter leaves the first element in place,
    // so a caller who switches from one to the other ends up with both.
    issuer.Set_CPF(QStringLiteral("1"));
    issuer.Set_CNPJ(QStringLiteral("2"));

    // vTroco was set first and therefore comes before detPag, the reverse of the order in
    // BuildCompleteInvoice.
    EXPECT_EQ(
        pag.XML(),
        QStringLiteral("<pag><vTroco>0.00</vTroco><detPag><card><cAut>A1</cAut></card></detPag></pag>"));
    EXPECT_EQ(issuer.XML(), QStringLiteral("<emit><CPF>1</CPF><CNPJ>2</CNPJ></emit>"));
}

}  // namespace
