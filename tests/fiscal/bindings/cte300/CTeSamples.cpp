/*
 * Holds five sample CT-e documents, each written once as a walk function that serves two modes:
 * when TWalk is building, the walk fills the XML binding, and otherwise it compares the binding
 * with the same values. A walk opens with WalkRoot, goes through the parts of infCte in document
 * order and ends with WalkClose, which adds the signature and the protocol. Parties, addresses and
 * the issuer are shared constants, so a change to one of them reaches several samples. Samples()
 * pairs each walk with the name of its fixture file.
 */
#include "fiscal/bindings/cte300/CTeSamples.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "support/PrintQString.h"

namespace cte300samples {

// The path starts from the QUELTA_SOURCE_DIR environment variable, which must name the source
// root; if it is unset, the path begins at "/tests" and the open fails. A file that can't be
// opened records a test failure and returns an empty text, so the caller goes on and must cope
// with it.
QString FixtureText(const QString& name) {
    QFile file(QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) +
               QStringLiteral("/tests/fiscal/bindings/cte300/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Removes the whitespace between a closing and an opening angle bracket, so that indented and
// unindented XML can be compared as text: "<a>\n  <b>" becomes "<a><b>". Blanks next to other text
// stay, but an element whose whole content is blanks loses it.
QString Compact(const QString& text) {
    static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
    // replace() changes the string it is called on, hence the copy of the const argument.
    return QString(text).replace(betweenTags, QStringLiteral("><")).trimmed();
}

// Serves the nodes that have no typed field of their own, such as RNTRC and SignatureValue. The
// single value passed in is written in one mode and expected in the other, so the two can't drift
// apart.
void TWalk::Text(const TXMLNode& node, const QString& value) const {
    if (Building()) {
        node.SetNodeValue(value);
    } else {
        Expect(node.Text(), value);
    }
}

// EXPECT_EQ records a mismatch and goes on, so one run can report several wrong values. The
// failure is reported at this line, not at the walk that passed the value.
void TWalk::Expect(const QString& actual, const QString& expected) {
    EXPECT_EQ(actual, expected);
}

namespace {

// Stays defined to the end of the file, so no identifier below can be called F.
#define F CTE_FIELD

// ---- What every sample shares: the issuer, the modal, the signature and the protocol -----------

const QString C14N = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
// Must stand above Emit: constants in one file are initialised from top to bottom, and Emit reads
// this text while it is being built. The same digits are also part of the keys of samples 1, 3, 4
// and 5, which have to change with it.
const QString IssuerCNPJ = QStringLiteral("11222333000181");

const std::vector<Field<IXMLEmit>> Emit = {F(IXMLEmit, CNPJ, IssuerCNPJ), F(IXMLEmit, IE, "111222333444"),
                                           F(IXMLEmit, xNome, "Transportes Exemplo Ltda"),
                                           F(IXMLEmit, xFant, "Exemplo Cargas")};
const std::vector<Field<IXMLTEndeEmi>> EnderEmit = {F(IXMLTEndeEmi, xLgr, "Rua dos Transportes"),
                                                    F(IXMLTEndeEmi, nro, "500"),
                                                    F(IXMLTEndeEmi, xCpl, "Galpao 1"),
                                                    F(IXMLTEndeEmi, xBairro, "Vila Industrial"),
                                                    F(IXMLTEndeEmi, cMun, "3550308"),
                                                    F(IXMLTEndeEmi, xMun, "Sao Paulo"),
                                                    F(IXMLTEndeEmi, CEP, "03100000"),
                                                    F(IXMLTEndeEmi, UF, "SP"),
                                                    F(IXMLTEndeEmi, fone, "1140041234")};

// Takes the issuer's lists as arguments because sample 2 has an issuer of its own; the other
// samples pass Emit and EnderEmit.
void WalkEmit(const TWalk& walk, const IXMLEmit& emit_, const std::vector<Field<IXMLEmit>>& fields,
              const std::vector<Field<IXMLTEndeEmi>>& address) {
    walk(emit_, fields);
    walk(emit_.Get_enderEmit(), address);
}

// An address in the one type of every party but the issuer.
std::vector<Field<IXMLTEndereco>> Address(const char* street, const char* number, const char* district,
                                          const char* cityCode, const char* city, const char* postCode,
                                          const char* state) {
    // All seven parameters have the same type, so the compiler won't notice two swapped arguments.
    // The country code and name are fixed, which limits this helper to addresses in Brazil.
    return {F(IXMLTEndereco, xLgr, street),      F(IXMLTEndereco, nro, number),
            F(IXMLTEndereco, xBairro, district), F(IXMLTEndereco, cMun, cityCode),
            F(IXMLTEndereco, xMun, city),        F(IXMLTEndereco, CEP, postCode),
            F(IXMLTEndereco, UF, state),         F(IXMLTEndereco, cPais, "1058"),
            F(IXMLTEndereco, xPais, "Brasil")};
}

// A road modal: its content stands outside the binding and is reached as plain nodes.
void WalkRoadModal(const TWalk& walk, const IXMLInfModal& infModal, const char* rntrc) {
    walk(infModal, {F(IXMLInfModal, versaoModal, "3.00")});
    // Each step goes by element name, and Text then writes or compares the leaf, so no branch on
    // the mode is needed here.
    walk.Text(infModal.ChildNodes("rodo").ChildNodes("RNTRC"), QString::fromUtf8(rntrc));
}

// The key must be the one given to WalkRoot: the reference URI "#CTe" + key points at the Id "CTe"
// + key of infCte. The walk only places or compares texts; it computes no digest and no signature.
void WalkSignature(const TWalk& walk, const IXMLSignatureType_ds& signature, const QString& key,
                   const char* digest) {
    IXMLSignedInfoType_ds signedInfo = signature.Get_SignedInfo();
    walk(signedInfo.Get_CanonicalizationMethod(), {F(IXMLCanonicalizationMethod_ds, Algorithm, C14N)});
    walk(signedInfo.Get_SignatureMethod(),
         {F(IXMLSignatureMethod_ds, Algorithm, "http://www.w3.org/2000/09/xmldsig#rsa-sha1")});
    IXMLReferenceType_ds reference = signedInfo.Get_Reference();
    walk(reference, {F(IXMLReferenceType_ds, URI, QStringLiteral("#CTe") + key)});

    const QString algorithms[] = {QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature"),
                                  C14N};
    const QString xpaths[] = {QStringLiteral("not(ancestor-or-self::Signature)"),
                              QStringLiteral("ancestor-or-self::infCte")};
    IXMLTransformsType_ds transforms = reference.Get_Transforms();
    for (int i = 0; i < 2; ++i) {
        // Transforms are appended while building and fetched by index while reading. Both modes
        // therefore need the same order, with the enveloped signature at 0 and the
        // canonicalization at 1.
        IXMLTransformType_ds transform = walk.Building() ? transforms.Add() : transforms.Get_Transform(i);
        walk(transform, {F(IXMLTransformType_ds, Algorithm, algorithms[i])});
        // Only the second transform carries XPath texts; for i == 0 the condition is false at once
        // and the loop is skipped.
        for (int x = 0; i == 1 && x < 2; ++x) {
            if (walk.Building()) {
                transform.Add(xpaths[x]);
            } else {
                EXPECT_EQ(transform.Get_XPath(x), xpaths[x]);
            }
        }
    }
    walk(reference.Get_DigestMethod(),
         {F(IXMLDigestMethod_ds, Algorithm, "http://www.w3.org/2000/09/xmldsig#sha1")});
    // A second visit to the reference, because DigestValue comes after DigestMethod in the XML
    // signature layout, whereas the URI attribute was handled at the start.
    walk(reference, {F(IXMLReferenceType_ds, DigestValue, digest)});
    walk.Text(signature.Get_SignatureValue(), QStringLiteral("Q1RlLWFzc2luYXR1cmEtZGUtZXhlbXBsbw=="));
    walk(signature.Get_KeyInfo().Get_X509Data(),
         {F(IXMLX509DataType_ds, X509Certificate, "Q2VydGlmaWNhZG8tZGUtZXhlbXBsby1DVGU=")});
}

// Opens the sample: the root and the infCte attributes; WalkClose ends it with the signature and
// the protocol.
IXMLInfCte WalkRoot(const TWalk& walk, const IXMLCteProc& cteProc, const QString& key,
                    const char* transmitter = nullptr) {
    walk(cteProc, {F(IXMLCteProc, versao, "3.00")});
    // With a null transmitter the field is neither written nor compared. Only sample 1 passes one.
    if (transmitter) {
        walk(cteProc, {F(IXMLCteProc, ipTransmissor, transmitter)});
    }
    IXMLInfCte infCte = cteProc.Get_CTe().Get_infCte();
    walk(infCte, {F(IXMLInfCte, versao, "3.00"), F(IXMLInfCte, Id, QStringLiteral("CTe") + key)});
    return infCte;
}

// Comes last because the signature and the protocol follow infCte in the document. The digest goes
// into both the signature reference and digVal, and the protocol number into both nProt and,
// behind "CTe", the Id, so passing each once keeps the pairs equal.
void WalkClose(const TWalk& walk, const IXMLCteProc& cteProc, const QString& key, const char* digest,
               const char* protocol, const char* received) {
    WalkSignature(walk, cteProc.Get_CTe().Get_Signature(), key, digest);
    IXMLTProtCTe protCTe = cteProc.Get_protCTe();
    walk(protCTe, {F(IXMLTProtCTe, versao, "3.00")});
    walk(protCTe.Get_infProt(),
         {F(IXMLInfProt, Id, QStringLiteral("CTe") + QString::fromUtf8(protocol)), F(IXMLInfProt, tpAmb, "2"),
          F(IXMLInfProt, verAplic, "SP-CTe-2024"), F(IXMLInfProt, chCTe, key),
          F(IXMLInfProt, dhRecbto, received), F(IXMLInfProt, nProt, protocol), F(IXMLInfProt, digVal, digest),
          F(IXMLInfProt, cStat, "100"), F(IXMLInfProt, xMotivo, "Autorizado o uso do CT-e")});
}

// The identification up to the taker; each sample gives what differs.
struct Ident {
    const char* cCT;
    const char* cfop;
    const char* serie;
    const char* nCT;
    const char* dhEmi;
    const char* cDV;
    const char* tpCTe;
    const char* cMunFim;
    const char* xMunFim;
    const char* UFFim;
};

// Covers the fields that come before the taker group, so the caller walks toma3 or toma4 right
// after it. The origin is Sao Paulo in every sample and only the destination varies. The series,
// number, code, check digit and month of issue must also agree with the sample's key.
void WalkIdeHead(const TWalk& walk, const IXMLIde& ide, const Ident& id) {
    walk(ide, {F(IXMLIde, cUF, "35"),
               F(IXMLIde, cCT, id.cCT),
               F(IXMLIde, CFOP, id.cfop),
               F(IXMLIde, natOp, "Prestacao de servico de transporte"),
               F(IXMLIde, mod, "57"),
               F(IXMLIde, serie, id.serie),
               F(IXMLIde, nCT, id.nCT),
               F(IXMLIde, dhEmi, id.dhEmi),
               F(IXMLIde, tpImp, "1"),
               F(IXMLIde, tpEmis, "1"),
               F(IXMLIde, cDV, id.cDV),
               F(IXMLIde, tpAmb, "2"),
               F(IXMLIde, tpCTe, id.tpCTe),
               F(IXMLIde, procEmi, "0"),
               F(IXMLIde, verProc, "Emissor CTe 3.1"),
               F(IXMLIde, cMunEnv, "3550308"),
               F(IXMLIde, xMunEnv, "Sao Paulo"),
               F(IXMLIde, UFEnv, "SP"),
               F(IXMLIde, modal, "01"),
               F(IXMLIde, tpServ, "0"),
               F(IXMLIde, cMunIni, "3550308"),
               F(IXMLIde, xMunIni, "Sao Paulo"),
               F(IXMLIde, UFIni, "SP"),
               F(IXMLIde, cMunFim, id.cMunFim),
               F(IXMLIde, xMunFim, id.xMunFim),
               F(IXMLIde, UFFim, id.UFFim),
               F(IXMLIde, retira, "1"),
               F(IXMLIde, indIEToma, "1")});
}

// ---- The parties of the samples issued by the carrier -------------------------------------------

const std::vector<Field<IXMLRem>> Rem = {F(IXMLRem, CNPJ, "44555666000181"), F(IXMLRem, IE, "222333444555"),
                                         F(IXMLRem, xNome, "Industria de Pecas Modelo S/A"),
                                         F(IXMLRem, xFant, "Pecas Modelo"), F(IXMLRem, fone, "1132221111")};
const std::vector<Field<IXMLTEndereco>> EnderReme = Address(
    "Avenida das Industrias", "1500", "Distrito Industrial", "3518800", "Guarulhos", "07000000", "SP");
const std::vector<Field<IXMLRem>> RemEmail = {F(IXMLRem, email, "expedicao@pecasmodelo.example")};
const std::vector<Field<IXMLExped>> Exped = {
    F(IXMLExped, CNPJ, "22334455000186"), F(IXMLExped, IE, "333444555666"),
    F(IXMLExped, xNome, "Armazem Geral Paulista Ltda"), F(IXMLExped, fone, "1125253030")};
const std::vector<Field<IXMLTEndereco>> EnderExped =
    Address("Rua do Armazem", "80", "Bras", "3550308", "Sao Paulo", "03010000", "SP");
const std::vector<Field<IXMLReceb>> Receb = {F(IXMLReceb, CNPJ, "66778899000186"),
                                             F(IXMLReceb, IE, "9012345678"),
                                             F(IXMLReceb, xNome, "Terminal de Cargas Curitiba Ltda")};
const std::vector<Field<IXMLTEndereco>> EnderReceb =
    Address("Rodovia do Cafe", "km 2", "Campo Comprido", "4106902", "Curitiba", "81200000", "PR");
const std::vector<Field<IXMLDest>> Dest = {F(IXMLDest, CNPJ, "33445566000186"), F(IXMLDest, IE, "9087654321"),
                                           F(IXMLDest, xNome, "Concessionaria Araucaria Ltda"),
                                           F(IXMLDest, fone, "4133334444")};
const std::vector<Field<IXMLTEndereco>> EnderDest =
    Address("Avenida das Araucarias", "2100", "Portao", "4106902", "Curitiba", "80610000", "PR");
const std::vector<Field<IXMLDest>> DestEmail = {F(IXMLDest, email, "fiscal@araucaria.example")};

// Calls Get_rem() three times and relies on getting the same element each time, so that the
// address and the e-mail join the fields already there.
void WalkRem(const TWalk& walk, const IXMLInfCte& infCte) {
    walk(infCte.Get_rem(), Rem);
    walk(infCte.Get_rem().Get_enderReme(), EnderReme);
    walk(infCte.Get_rem(), RemEmail);
}

// Needed wherever the shipper takes part, as in samples 1 and 4; in sample 4 the shipper is also
// the taker.
void WalkExped(const TWalk& walk, const IXMLInfCte& infCte) {
    walk(infCte.Get_exped(), Exped);
    walk(infCte.Get_exped().Get_enderExped(), EnderExped);
}

void WalkReceb(const TWalk& walk, const IXMLInfCte& infCte) {
    walk(infCte.Get_receb(), Receb);
    walk(infCte.Get_receb().Get_enderReceb(), EnderReceb);
}

// Follows the same three steps as WalkRem: fields, address, then the e-mail that belongs after the
// address.
void WalkDest(const TWalk& walk, const IXMLInfCte& infCte) {
    walk(infCte.Get_dest(), Dest);
    walk(infCte.Get_dest().Get_enderDest(), EnderDest);
    walk(infCte.Get_dest(), DestEmail);
}

// Writes the total as both the service value and the amount to receive, so it doesn't suit a
// sample where the two differ. The components should add up to the total, but nothing here checks
// it; in sample 5, 780.00 + 120.00 = 900.00.
void WalkValue(const TWalk& walk, const IXMLVPrest& vPrest, const char* total,
               const std::vector<std::pair<const char*, const char*>>& components) {
    walk(vPrest, {F(IXMLVPrest, vTPrest, total), F(IXMLVPrest, vRec, total)});
    // The cast avoids comparing a signed index with an unsigned size; the index is an int because
    // it is also passed to Item.
    for (int i = 0; i < int(components.size()); ++i) {
        walk(walk.Item(vPrest.Get_Comp(), i),
             {F(IXMLComp, xNome, components[i].first), F(IXMLComp, vComp, components[i].second)});
    }
}

// Every row of quantities must hold three texts: unit code, kind of measure and amount. They are
// read with operator[], which checks no bounds, so a shorter row would be read past its end.
void WalkCargo(const TWalk& walk, const IXMLInfCarga& infCarga, const char* value, const char* product,
               const std::vector<std::vector<const char*>>& quantities) {
    walk(infCarga, {F(IXMLInfCarga, vCarga, value), F(IXMLInfCarga, proPred, product)});
    for (int i = 0; i < int(quantities.size()); ++i) {
        walk(walk.Item(infCarga.Get_infQ(), i),
             {F(IXMLInfQ, cUnid, quantities[i][0]), F(IXMLInfQ, tpMed, quantities[i][1]),
              F(IXMLInfQ, qCarga, quantities[i][2])});
    }
}

// ---- 1. Normal road CT-e, the sender as taker ----------------------------------------------------

const QString Key1 = QStringLiteral("35240511222333000181570010000045211102938473");

// The plain fields come in three groups because fluxo and Entrega stand between them in the
// document. Joining the groups into one list would change the order in which a built document is
// filled.
void WalkCompl(const TWalk& walk, const IXMLCompl& compl_) {
    walk(compl_, {F(IXMLCompl, xCaracAd, "Entrega urgente"), F(IXMLCompl, xCaracSer, "Carga fracionada"),
                  F(IXMLCompl, xEmi, "Joao Emissor")});
    IXMLFluxo fluxo = compl_.Get_fluxo();
    // The origin, the passes and the destination are walked separately for the same reason: the
    // three pass elements lie between xOrig and xDest.
    walk(fluxo, {F(IXMLFluxo, xOrig, "SAO")});
    const char* passes[] = {"REG", "CWB1", "CWB2"};
    for (int i = 0; i < 3; ++i) {
        walk(walk.Item(fluxo.Get_pass(), i), {F(IXMLPass, xPass, passes[i])});
    }
    walk(fluxo, {F(IXMLFluxo, xDest, "CWB"), F(IXMLFluxo, xRota, "Rota 12")});
    IXMLEntrega entrega = compl_.Get_Entrega();
    // The delivery group pairs one choice for the day with one for the hour: here a single planned
    // date, and an interval from 08:00 to 12:00.
    walk(entrega.Get_comData(), {F(IXMLComData, tpPer, "2"), F(IXMLComData, dProg, "2024-05-22")});
    walk(entrega.Get_noInter(),
         {F(IXMLNoInter, tpHor, "4"), F(IXMLNoInter, hIni, "08:00:00"), F(IXMLNoInter, hFim, "12:00:00")});
    walk(compl_, {F(IXMLCompl, origCalc, "Sao Paulo"), F(IXMLCompl, destCalc, "Curitiba"),
                  F(IXMLCompl, xObs, "Mercadoria conferida na coleta")});
    walk(walk.Item(compl_.Get_ObsCont(), 0),
         {F(IXMLObsCont, xCampo, "Pedido"), F(IXMLObsCont, xTexto, "PED-7788")});
    walk(walk.Item(compl_.Get_ObsCont(), 1), {F(IXMLObsCont, xCampo, "Doca"), F(IXMLObsCont, xTexto, "3")});
    walk(walk.Item(compl_.Get_ObsFisco(), 0),
         {F(IXMLObsFisco, xCampo, "Regime"), F(IXMLObsFisco, xTexto, "Substituicao tributaria")});
}

// Exercises the deepest nesting of the samples: an invoice holds a transport unit, which holds a
// cargo unit, and both units have seals. The second invoice has no units, so the plain form is
// covered too.
void WalkInvoicesOfSample1(const TWalk& walk, const IXMLInfDoc& infDoc) {
    IXMLInfNFe first = walk.Item(infDoc.Get_infNFe(), 0);
    walk(first, {F(IXMLInfNFe, chave, "35240544555666000181550010000980011223344551"),
                 F(IXMLInfNFe, dPrev, "2024-05-22")});
    IXMLTUnidadeTransp truck = walk.Item(first.Get_infUnidTransp(), 0);
    walk(truck, {F(IXMLTUnidadeTransp, tpUnidTransp, "1"), F(IXMLTUnidadeTransp, idUnidTransp, "ABC1D23")});
    walk(walk.Item(truck.Get_lacUnidTransp(), 0), {F(IXMLLacUnidTransp, nLacre, "LT-0001")});
    walk(walk.Item(truck.Get_lacUnidTransp(), 1), {F(IXMLLacUnidTransp, nLacre, "LT-0002")});
    IXMLTUnidCarga container = walk.Item(truck.Get_infUnidCarga(), 0);
    walk(container, {F(IXMLTUnidCarga, tpUnidCarga, "1"), F(IXMLTUnidCarga, idUnidCarga, "CNTU1234567")});
    walk(walk.Item(container.Get_lacUnidCarga(), 0), {F(IXMLLacUnidCarga, nLacre, "LC-9001")});
    // qtdRat follows the nested elements of its unit, so the container is finished first and the
    // truck after it, each in a second visit.
    walk(container, {F(IXMLTUnidCarga, qtdRat, "10.00")});
    walk(truck, {F(IXMLTUnidadeTransp, qtdRat, "5.50")});

    walk(walk.Item(infDoc.Get_infNFe(), 1),
         {F(IXMLInfNFe, chave, "35240544555666000181550010000980021223344664"),
          F(IXMLInfNFe, dPrev, "2024-05-23")});
}

// Returns the cteProc it was given, as the other sample walks do, which gives all five the same
// signature for the table in Samples().
IXMLCteProc WalkNormalRoad(const TWalk& walk, const IXMLCteProc& cteProc) {
    IXMLInfCte infCte = WalkRoot(walk, cteProc, Key1, "200.155.10.20");
    IXMLIde ide = infCte.Get_ide();
    WalkIdeHead(walk, ide,
                {"10293847", "6353", "1", "4521", "2024-05-20T08:15:00-03:00", "3", "0", "4106902",
                 "Curitiba", "PR"});
    walk(ide.Get_toma3(), {F(IXMLToma3, toma, "0")});
    WalkCompl(walk, infCte.Get_compl());
    WalkEmit(walk, infCte.Get_emit(), Emit, EnderEmit);
    WalkRem(walk, infCte);
    WalkExped(walk, infCte);
    WalkReceb(walk, infCte);
    WalkDest(walk, infCte);
    // The three components add up to the total: 1500.00 + 120.00 + 230.00 = 1850.00.
    WalkValue(walk, infCte.Get_vPrest(), "1850.00",
              {{"Frete peso", "1500.00"}, {"Pedagio", "120.00"}, {"GRIS", "230.00"}});
    IXMLImp imp = infCte.Get_imp();
    // The tax follows from the service total: 12 % of 1850.00 is 222.00.
    walk(imp.Get_ICMS().Get_ICMS00(), {F(IXMLICMS00, CST, "00"), F(IXMLICMS00, vBC, "1850.00"),
                                       F(IXMLICMS00, pICMS, "12.00"), F(IXMLICMS00, vICMS, "222.00")});
    walk(imp, {F(IXMLImp, vTotTrib, "388.50"), F(IXMLImp, infAdFisco, "Base de calculo integral")});

    IXMLInfCTeNorm norm = infCte.Get_infCTeNorm();
    IXMLInfCarga infCarga = norm.Get_infCarga();
    // The cargo is walked by hand instead of through WalkCargo, because this sample also has
    // xOutCat before the quantities and vCargaAverb after them.
    walk(infCarga, {F(IXMLInfCarga, vCarga, "48750.00"), F(IXMLInfCarga, proPred, "Pecas automotivas"),
                    F(IXMLInfCarga, xOutCat, "Embaladas")});
    const char* quantities[][3] = {
        {"01", "PESO BRUTO", "1250.0000"}, {"03", "CAIXAS", "84.0000"}, {"00", "VOLUME M3", "6.4000"}};
    for (int i = 0; i < 3; ++i) {
        walk(walk.Item(infCarga.Get_infQ(), i),
             {F(IXMLInfQ, cUnid, quantities[i][0]), F(IXMLInfQ, tpMed, quantities[i][1]),
              F(IXMLInfQ, qCarga, quantities[i][2])});
    }
    walk(infCarga, {F(IXMLInfCarga, vCargaAverb, "48750.00")});
    WalkInvoicesOfSample1(walk, norm.Get_infDoc());
    WalkRoadModal(walk, norm.Get_infModal(), "12345678");
    IXMLCobr cobr = norm.Get_cobr();
    walk(cobr.Get_fat(), {F(IXMLFat, nFat, "FAT-4521"), F(IXMLFat, vOrig, "1850.00"),
                          F(IXMLFat, vDesc, "0.00"), F(IXMLFat, vLiq, "1850.00")});
    // The instalments add up to the net invoice value: 1850.00 / 3 is not a whole number of cents,
    // so the first is 616.66 and the other two are 616.67.
    const char* dups[][3] = {
        {"001", "2024-06-20", "616.66"}, {"002", "2024-07-20", "616.67"}, {"003", "2024-08-20", "616.67"}};
    for (int i = 0; i < 3; ++i) {
        walk(walk.Item(cobr.Get_dup(), i),
             {F(IXMLDup, nDup, dups[i][0]), F(IXMLDup, dVenc, dups[i][1]), F(IXMLDup, vDup, dups[i][2])});
    }

    // One entry is identified by CNPJ and the other by CPF, so both ways of naming an authorised
    // reader are covered.
    walk(walk.Item(infCte.Get_autXML(), 0), {F(IXMLAutXML, CNPJ, "55667788000186")});
    walk(walk.Item(infCte.Get_autXML(), 1), {F(IXMLAutXML, CPF, "14725836982")});
    walk(infCte.Get_infEmpresaSoft(),
         {F(IXMLTEmpresaSoft, CNPJ, "77889900000166"), F(IXMLTEmpresaSoft, xContato, "Suporte Emissor"),
          F(IXMLTEmpresaSoft, email, "suporte@emissor.example"), F(IXMLTEmpresaSoft, fone, "1130304050")});
    WalkClose(walk, cteProc, Key1, "ZGlnZXN0LWN0ZS0wMDQ1MjE=", "135240000456789",
              "2024-05-20T08:16:41-03:00");
    return cteProc;
}

// ---- 2. A person as taker through toma4, simplified regime, a paper invoice -----------------------

const QString Key2 = QStringLiteral("35240512121212000106570020000000871555012340");

IXMLCteProc WalkPersonTaker(const TWalk& walk, const IXMLCteProc& cteProc) {
    IXMLInfCte infCte = WalkRoot(walk, cteProc, Key2);
    IXMLIde ide = infCte.Get_ide();
    WalkIdeHead(
        walk, ide,
        {"55501234", "5353", "2", "87", "2024-05-21T14:02:10-03:00", "0", "0", "3509502", "Campinas", "SP"});
    // toma4 describes the taker in full, while the toma3 of the other samples only points at a
    // party by code. The taker here is also the recipient, so the CPF, name and address recur in
    // the dest part below and should be changed together.
    IXMLToma4 toma4 = ide.Get_toma4();
    walk(toma4, {F(IXMLToma4, toma, "4"), F(IXMLToma4, CPF, "32165498791"),
                 F(IXMLToma4, xNome, "Marcos Tomador da Silva"), F(IXMLToma4, fone, "19991234567")});
    walk(toma4.Get_enderToma(),
         Address("Rua das Palmeiras", "45", "Cambui", "3509502", "Campinas", "13024000", "SP"));
    walk(toma4, {F(IXMLToma4, email, "marcos@tomador.example")});
    // This issuer has no trade name, address complement or phone, so the sample also covers an
    // emit element without those fields.
    WalkEmit(
        walk, infCte.Get_emit(),
        {F(IXMLEmit, CNPJ, "12121212000106"), F(IXMLEmit, IE, "123123123123"),
         F(IXMLEmit, xNome, "Rapido Interior Transportes ME")},
        {F(IXMLTEndeEmi, xLgr, "Rua do Comercio"), F(IXMLTEndeEmi, nro, "12"),
         F(IXMLTEndeEmi, xBairro, "Centro"), F(IXMLTEndeEmi, cMun, "3550308"),
         F(IXMLTEndeEmi, xMun, "Sao Paulo"), F(IXMLTEndeEmi, CEP, "01010000"), F(IXMLTEndeEmi, UF, "SP")});
    walk(infCte.Get_rem(), {F(IXMLRem, CNPJ, "56565656000106"), F(IXMLRem, IE, "565656565656"),
                            F(IXMLRem, xNome, "Loja de Moveis Exemplo Ltda")});
    walk(infCte.Get_rem().Get_enderReme(),
         Address("Rua da Mooca", "900", "Mooca", "3550308", "Sao Paulo", "03104000", "SP"));
    walk(infCte.Get_dest(), {F(IXMLDest, CPF, "32165498791"), F(IXMLDest, xNome, "Marcos Tomador da Silva")});
    walk(infCte.Get_dest().Get_enderDest(),
         Address("Rua das Palmeiras", "45", "Cambui", "3509502", "Campinas", "13024000", "SP"));
    WalkValue(walk, infCte.Get_vPrest(), "320.00", {{"Frete valor", "320.00"}});
    // The simplified regime group carries no base, rate or amount, unlike the ICMS groups of
    // samples 1, 3 and 5.
    walk(infCte.Get_imp().Get_ICMS().Get_ICMSSN(), {F(IXMLICMSSN, CST, "90"), F(IXMLICMSSN, indSN, "1")});

    IXMLInfCTeNorm norm = infCte.Get_infCTeNorm();
    WalkCargo(walk, norm.Get_infCarga(), "2400.00", "Moveis", {{"01", "PESO BRUTO", "35.5000"}});
    // The invoice agrees with the cargo above it: vNF 2400.00 is the cargo value, and nPeso 35.500
    // is the gross weight of 35.5000.
    IXMLInfNF infNF = walk.Item(norm.Get_infDoc().Get_infNF(), 0);
    walk(infNF, {F(IXMLInfNF, mod, "01"), F(IXMLInfNF, serie, "1"), F(IXMLInfNF, nDoc, "3341"),
                 F(IXMLInfNF, dEmi, "2024-05-18"), F(IXMLInfNF, vBC, "0.00"), F(IXMLInfNF, vICMS, "0.00"),
                 F(IXMLInfNF, vBCST, "0.00"), F(IXMLInfNF, vST, "0.00"), F(IXMLInfNF, vProd, "2400.00"),
                 F(IXMLInfNF, vNF, "2400.00"), F(IXMLInfNF, nCFOP, "5102"), F(IXMLInfNF, nPeso, "35.500")});
    // Here the cargo unit hangs directly on the invoice, without a transport unit around it, and
    // has no seals.
    IXMLTUnidCarga pallet = walk.Item(infNF.Get_infUnidCarga(), 0);
    walk(pallet, {F(IXMLTUnidCarga, tpUnidCarga, "2"), F(IXMLTUnidCarga, idUnidCarga, "PLT-77"),
                  F(IXMLTUnidCarga, qtdRat, "1.00")});
    WalkRoadModal(walk, norm.Get_infModal(), "87654321");
    WalkClose(walk, cteProc, Key2, "ZGlnZXN0LWN0ZS0wMDAwODc=", "135240000456801",
              "2024-05-21T14:03:00-03:00");
    return cteProc;
}

// ---- 3. Complementary CT-e of the first; the recipient as taker ----------------------------------

const QString Key3 = QStringLiteral("35240511222333000181570010000045301203040501");

IXMLCteProc WalkComplementary(const TWalk& walk, const IXMLCteProc& cteProc) {
    IXMLInfCte infCte = WalkRoot(walk, cteProc, Key3);
    IXMLIde ide = infCte.Get_ide();
    WalkIdeHead(walk, ide,
                {"20304050", "6353", "1", "4530", "2024-05-24T10:00:00-03:00", "1", "1", "4106902",
                 "Curitiba", "PR"});
    walk(ide.Get_toma3(), {F(IXMLToma3, toma, "3")});
    WalkEmit(walk, infCte.Get_emit(), Emit, EnderEmit);
    WalkRem(walk, infCte);
    WalkDest(walk, infCte);
    WalkValue(walk, infCte.Get_vPrest(), "150.00", {{"Complemento de frete", "150.00"}});
    // The base is the service value less 20 %: 150.00 becomes 120.00, and 12 % of that is 14.40.
    walk(infCte.Get_imp().Get_ICMS().Get_ICMS20(),
         {F(IXMLICMS20, CST, "20"), F(IXMLICMS20, pRedBC, "20.00"), F(IXMLICMS20, vBC, "120.00"),
          F(IXMLICMS20, pICMS, "12.00"), F(IXMLICMS20, vICMS, "14.40")});
    // Stands where a normal CT-e has infCTeNorm, so this sample has no cargo, documents or modal.
    // It refers to sample 1 through Key1 and follows any change to that key.
    walk(infCte.Get_infCteComp(), {F(IXMLInfCteComp, chCTe, Key1)});
    WalkClose(walk, cteProc, Key3, "ZGlnZXN0LWN0ZS0wMDQ1MzA=", "135240000456950",
              "2024-05-24T10:01:12-03:00");
    return cteProc;
}

// ---- 4. Annulment CT-e; the shipper as taker ------------------------------------------------------

const QString Key4 = QStringLiteral("35240611222333000181570010000046021304050604");

IXMLCteProc WalkAnnulment(const TWalk& walk, const IXMLCteProc& cteProc) {
    IXMLInfCte infCte = WalkRoot(walk, cteProc, Key4);
    IXMLIde ide = infCte.Get_ide();
    WalkIdeHead(walk, ide,
                {"30405060", "6353", "1", "4602", "2024-06-05T09:30:00-03:00", "4", "2", "4106902",
                 "Curitiba", "PR"});
    // Code 1 makes the shipper the taker, so the exped part walked below must be present.
    walk(ide.Get_toma3(), {F(IXMLToma3, toma, "1")});
    WalkEmit(walk, infCte.Get_emit(), Emit, EnderEmit);
    WalkRem(walk, infCte);
    WalkExped(walk, infCte);
    WalkDest(walk, infCte);
    WalkValue(walk, infCte.Get_vPrest(), "640.00", {{"Frete peso", "640.00"}});
    walk(infCte.Get_imp().Get_ICMS().Get_ICMS45(), {F(IXMLICMS45, CST, "40")});
    // The key field is spelled chCte here and in infCteSub, but chCTe in infCteComp; the binding
    // keeps them apart. The annulled key belongs to none of the five samples.
    walk(infCte.Get_infCteAnu(), {F(IXMLInfCteAnu, chCte, "35240511222333000181570010000045811515151510"),
                                  F(IXMLInfCteAnu, dEmi, "2024-06-03")});
    WalkClose(walk, cteProc, Key4, "ZGlnZXN0LWN0ZS0wMDQ2MDI=", "135240000460021",
              "2024-06-05T09:31:05-03:00");
    return cteProc;
}

// ---- 5. Substitute CT-e with previous documents, new vehicles and linked services --------------

const QString Key5 = QStringLiteral("35240611222333000181570010000046101405060704");

// docAnt is itself the list, so entries come from its own Add and Get_emiDocAnt instead of
// walk.Item. Add must run in the order of the indices used for reading: the company at 0, the
// person at 1. The company brings electronic documents and the person a paper one, which covers
// both branches of idDocAnt.
void WalkPreviousDocuments(const TWalk& walk, const IXMLDocAnt& docAnt) {
    IXMLEmiDocAnt carrier = walk.Building() ? docAnt.Add() : docAnt.Get_emiDocAnt(0);
    walk(carrier, {F(IXMLEmiDocAnt, CNPJ, "90909090000120"), F(IXMLEmiDocAnt, IE, "9090909090"),
                   F(IXMLEmiDocAnt, UF, "PR"), F(IXMLEmiDocAnt, xNome, "Transportadora Anterior Ltda")});
    IXMLIdDocAnt electronic = walk.Item(carrier.Get_idDocAnt(), 0);
    walk(walk.Item(electronic.Get_idDocAntEle(), 0),
         {F(IXMLIdDocAntEle, chCTe, "41240490909090000120570050000012011111122220")});
    walk(walk.Item(electronic.Get_idDocAntEle(), 1),
         {F(IXMLIdDocAntEle, chCTe, "41240490909090000120570050000012021111133335")});

    IXMLEmiDocAnt person = walk.Building() ? docAnt.Add() : docAnt.Get_emiDocAnt(1);
    walk(person, {F(IXMLEmiDocAnt, CPF, "96385274128"), F(IXMLEmiDocAnt, IE, "ISENTO"),
                  F(IXMLEmiDocAnt, UF, "SC"), F(IXMLEmiDocAnt, xNome, "Carreteiro Autonomo")});
    IXMLIdDocAnt paper = walk.Item(person.Get_idDocAnt(), 0);
    walk(walk.Item(paper.Get_idDocAntPap(), 0),
         {F(IXMLIdDocAntPap, tpDoc, "07"), F(IXMLIdDocAntPap, serie, "1"), F(IXMLIdDocAntPap, subser, "2"),
          F(IXMLIdDocAntPap, nDoc, "000123"), F(IXMLIdDocAntPap, dEmi, "2024-05-30")});
}

IXMLCteProc WalkSubstitute(const TWalk& walk, const IXMLCteProc& cteProc) {
    IXMLInfCte infCte = WalkRoot(walk, cteProc, Key5);
    IXMLIde ide = infCte.Get_ide();
    WalkIdeHead(walk, ide,
                {"40506070", "6353", "1", "4610", "2024-06-07T16:45:00-03:00", "4", "3", "4106902",
                 "Curitiba", "PR"});
    // Code 2 makes the receiver the taker, which is why this sample walks the receb part.
    walk(ide.Get_toma3(), {F(IXMLToma3, toma, "2")});
    WalkEmit(walk, infCte.Get_emit(), Emit, EnderEmit);
    WalkRem(walk, infCte);
    WalkReceb(walk, infCte);
    WalkDest(walk, infCte);
    WalkValue(walk, infCte.Get_vPrest(), "900.00", {{"Frete peso", "780.00"}, {"Pedagio", "120.00"}});
    IXMLImp imp = infCte.Get_imp();
    // The base is 900.00 less 10 %, that is 810.00, and 7 % of it gives 56.70.
    walk(imp.Get_ICMS().Get_ICMSOutraUF(),
         {F(IXMLICMSOutraUF, CST, "90"), F(IXMLICMSOutraUF, pRedBCOutraUF, "10.00"),
          F(IXMLICMSOutraUF, vBCOutraUF, "810.00"), F(IXMLICMSOutraUF, pICMSOutraUF, "7.00"),
          F(IXMLICMSOutraUF, vICMSOutraUF, "56.70")});
    // The share of the destination state is the difference between the rates: 19.50 - 12.00 = 7.50
    // %, and 7.50 % of 900.00 is 67.50. With pICMSInterPart at 100 all of it goes to vICMSUFFim,
    // and vICMSUFIni stays at 0.00.
    walk(imp.Get_ICMSUFFim(),
         {F(IXMLICMSUFFim, vBCUFFim, "900.00"), F(IXMLICMSUFFim, pFCPUFFim, "0.00"),
          F(IXMLICMSUFFim, pICMSUFFim, "19.50"), F(IXMLICMSUFFim, pICMSInter, "12.00"),
          F(IXMLICMSUFFim, pICMSInterPart, "100.00"), F(IXMLICMSUFFim, vFCPUFFim, "0.00"),
          F(IXMLICMSUFFim, vICMSUFFim, "67.50"), F(IXMLICMSUFFim, vICMSUFIni, "0.00")});

    IXMLInfCTeNorm norm = infCte.Get_infCTeNorm();
    WalkCargo(walk, norm.Get_infCarga(), "186000.00", "Veiculos novos", {{"03", "UNIDADE", "2.0000"}});
    walk(walk.Item(norm.Get_infDoc().Get_infOutros(), 0),
         {F(IXMLInfOutros, tpDoc, "99"), F(IXMLInfOutros, descOutros, "Declaracao de conteudo"),
          F(IXMLInfOutros, nDoc, "DC-55"), F(IXMLInfOutros, dEmi, "2024-06-06"),
          F(IXMLInfOutros, vDocFisc, "186000.00"), F(IXMLInfOutros, dPrev, "2024-06-10")});
    WalkPreviousDocuments(walk, norm.Get_docAnt());
    WalkRoadModal(walk, norm.Get_infModal(), "12345678");
    // The columns follow the order of the fields below. Two vehicles at 93000.00 give the cargo
    // value of 186000.00, and two freights of 450.00 give the service total of 900.00.
    const char* vehicles[][6] = {{"9BWZZZ377VT004251", "01", "BRANCO", "123456", "93000.00", "450.00"},
                                 {"9BWZZZ377VT004252", "07", "PRETO", "123456", "93000.00", "450.00"}};
    for (int i = 0; i < 2; ++i) {
        walk(walk.Item(norm.Get_veicNovos(), i),
             {F(IXMLVeicNovos, chassi, vehicles[i][0]), F(IXMLVeicNovos, cCor, vehicles[i][1]),
              F(IXMLVeicNovos, xCor, vehicles[i][2]), F(IXMLVeicNovos, cMod, vehicles[i][3]),
              F(IXMLVeicNovos, vUnit, vehicles[i][4]), F(IXMLVeicNovos, vFrete, vehicles[i][5])});
    }
    // The element is visited again after tomaICMS, because indAlteraToma comes behind that group.
    IXMLInfCteSub sub = norm.Get_infCteSub();
    walk(sub, {F(IXMLInfCteSub, chCte, "35240511222333000181570010000045801505050501")});
    walk(sub.Get_tomaICMS().Get_refNF(),
         {F(IXMLRefNF, CNPJ, "33445566000186"), F(IXMLRefNF, mod, "01"), F(IXMLRefNF, serie, "3"),
          F(IXMLRefNF, subserie, "1"), F(IXMLRefNF, nro, "555"), F(IXMLRefNF, valor, "900.00"),
          F(IXMLRefNF, dEmi, "2024-06-04")});
    walk(sub, {F(IXMLInfCteSub, indAlteraToma, "1")});
    walk(norm.Get_infGlobalizado(), {F(IXMLInfGlobalizado, xObs, "Servico prestado a varios remetentes")});
    IXMLInfServVinc linked = norm.Get_infServVinc();
    const char* multimodal[] = {"35240511222333000181570010000044001121212126",
                                "35240511222333000181570010000044011131313135"};
    for (int i = 0; i < 2; ++i) {
        // Like docAnt, infServVinc is its own list, so the mode decides between appending an entry
        // and fetching it by index.
        IXMLInfCTeMultimodal item = walk.Building() ? linked.Add() : linked.Get_infCTeMultimodal(i);
        walk(item, {F(IXMLInfCTeMultimodal, chCTeMultimodal, multimodal[i])});
    }
    WalkClose(walk, cteProc, Key5, "ZGlnZXN0LWN0ZS0wMDQ2MTA=", "135240000461100",
              "2024-06-07T16:46:30-03:00");
    return cteProc;
}

}  // namespace

// The table is built on the first call and then shared, so the returned reference stays valid
// until the program ends. The walks read the constants above, so they should run from test bodies,
// not while static objects of other files are still being initialised. A new sample needs a walk
// function and an entry here with its fixture name.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"cte300-normal-road-toma3.xml", WalkNormalRoad},
        {"cte300-toma4-person-simplified-regime.xml", WalkPersonTaker},
        {"cte300-complementary.xml", WalkComplementary},
        {"cte300-annulment.xml", WalkAnnulment},
        {"cte300-substitute-previous-documents.xml", WalkSubstitute},
    };
    return samples;
}

}  // namespace cte300samples
