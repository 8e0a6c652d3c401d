/*
 * Checks the typed XML binding of the NF-e 3.10 layout against a fixture, two sample invoices and
 * short inline documents. Macros turn the class descriptions into one Copy function per listed
 * class; a loaded tree copied through them into a new document must give the same text again. The
 * remaining tests read known values, edit through setters and lists, and pin down namespaces,
 * error messages and positions. Text taken from files goes through Compact before it is compared.
 * Getters add a missing element or attribute when it is read, so the order of calls shows in the
 * XML, and QUELTA_SOURCE_DIR must name the source tree.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "fiscal/bindings/nfe310/procNFe_v310.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

// Lets a failed EXPECT_EQ show readable text. GoogleTest finds PrintTo by argument-dependent
// lookup, which for QString searches the global namespace, so this has to stay outside the unnamed
// namespace below.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace {

using namespace procNFe_v310;

const QString NFeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString DSigNamespace = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");

const char* const NormalRegimeSample = "nfe310-cordilheira-regime-normal-4-itens.xml";
// The upper-case extension has to match the file on disk, since some file systems distinguish
// case.
const char* const SimplesNacionalSample = "nfe310-ribeirao-simples-nacional.XML";

// Reads a file by its path below QUELTA_SOURCE_DIR. If the variable is unset the path starts at
// "/", so the file will normally be missing. A missing file is recorded as a failure without
// stopping the test, and the caller goes on with an empty string.
QString ReadText(const QString& path) {
    QFile file(QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) + QLatin1Char('/') + path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing file " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QString Sample(const char* name) {
    return ReadText(QStringLiteral("samples/") + QLatin1String(name));
}

QString Fixture(const char* name) {
    return ReadText(QStringLiteral("tests/fiscal/bindings/nfe310/fixtures/") + QLatin1String(name));
}

// The text without its declaration and the blanks between tags, an empty element written short
// (a setter leaves an empty text where a loaded file has none).
QString Compact(const QString& text) {
    // The pattern is anchored at the start, so the text is trimmed before it is applied; the
    // second trim drops the line break that followed the declaration.
    static const QRegularExpression declaration(QStringLiteral("^<\\?xml[^>]*\\?>"));
    // This also empties an element holding nothing but blanks: "<a> </a>" becomes "<a></a>" and
    // then "<a/>". A value of blanks therefore compares equal to an empty one here.
    static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
    // The back reference ties the closing name to the opening one and the second group keeps the
    // attributes, so <a x="1"></a> becomes <a x="1"/>. A prefixed name such as ds:X is not
    // shortened, because \w stops at the colon.
    static const QRegularExpression emptyElement(QStringLiteral("<(\\w+)([^<>]*)></\\1>"));
    // Works on a copy because remove and replace change the string in place. Blanks between tags
    // have to go before empty elements are shortened, or an element holding just a line break
    // would keep its long form.
    return QString(text)
        .trimmed()
        .remove(declaration)
        .trimmed()
        .replace(betweenTags, QStringLiteral("><"))
        .replace(emptyElement, QStringLiteral("<\\1\\2/>"));
}

IXMLDocument Load(const QString& text) {
    return LoadXMLData(text);
}

// Runs the action and gives back the text of the Exception it throws, or a fixed marker if it
// throws nothing, so a test can compare the outcome as one string. Exceptions of other types are
// not caught here.
QString Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

// ---- A copy of a bound tree through its typed accessors -----------------------------------------
// Each class is copied member by member in accessor order, and only the members the source holds,
// so that a copy into a new document is the source again exactly when every element of the source
// is reached by an accessor of the class its parent binds it to, in the order of the schema.

bool HasAttribute(const TXMLNode& node, const char* name) {
    // Asks the DOM node and not the typed getter, because reading an absent attribute through a
    // getter leaves an empty one in the source.
    return bool(node.DOMNode().attribute(name));
}

// The macro pastes the tag into the accessor names and expects variables called source and target
// where it expands. COPY_A(versao) tests for "versao" and then calls
// target.Set_versao(source.Get_versao()).
#define COPY_A(tag)                           \
    if (HasAttribute(source, #tag)) {         \
        target.Set_##tag(source.Get_##tag()); \
    }
// The HasElement test comes first because the getter of an absent element adds it, which would put
// empty elements into both the source and the copy.
#define COPY_T(tag)                           \
    if (source.HasElement(#tag)) {            \
        target.Set_##tag(source.Get_##tag()); \
    }
// The overload of Copy follows from the type the getter returns, so cls plays no part in the
// expansion. Calling the getter on target is what creates the child there.
#define COPY_C(tag, cls)                              \
    if (source.HasElement(#tag)) {                    \
        Copy(source.Get_##tag(), target.Get_##tag()); \
    }
// Needs no guard: taking a list adds nothing to its parent, and an empty list copies no items.
#define COPY_L(tag, list) CopyItems(source.Get_##tag(), target.Get_##tag());

// Written by hand because the items are reached by Get_Transform and each item is itself a list of
// XPath texts. This class and IXMLSignatureValueType_ds must stay out of BOUND_CLASSES, which
// would define their Copy a second time.
void Copy(const IXMLTransformsType_ds& source, const IXMLTransformsType_ds& target) {
    for (int i = 0; i < source.Count(); ++i) {
        IXMLTransformType_ds from = source.Get_Transform(i);
        IXMLTransformType_ds to = target.Add();
        // Set without the test that COPY_A makes, so this counts on each Transform of the source
        // carrying an Algorithm.
        to.Set_Algorithm(from.Get_Algorithm());
        for (int j = 0; j < from.Count(); ++j) {
            to.Add(from.Get_XPath(j));
        }
    }
}

// The signature value is the element's own text, which its class has no member for.
void Copy(const IXMLSignatureValueType_ds& source, const IXMLSignatureValueType_ds& target) {
    // The test keeps an Id that the source lacks from appearing in the copy.
    if (HasAttribute(source, "Id")) {
        target.Set_Id(source.Get_Id());
    }
    target.SetNodeValue(source.Text());
}

// clang-format off
#define BOUND_CLASSES(X) \
    X(IXMLCanonicalizationMethod_ds, NFE400_CanonicalizationMethod_ds) \
    X(IXMLSignatureMethod_ds, NFE400_SignatureMethod_ds) \
    X(IXMLDigestMethod_ds, NFE400_DigestMethod_ds) \
    X(IXMLReferenceType_ds, NFE400_ReferenceType_ds) \
    X(IXMLSignedInfoType_ds, NFE400_SignedInfoType_ds) \
    X(IXMLX509DataType_ds, NFE400_X509DataType_ds) \
    X(IXMLKeyInfoType_ds, NFE400_KeyInfoType_ds) \
    X(IXMLSignatureType_ds, NFE400_SignatureType_ds) \
    X(IXMLObsCont, NFE400_ObsCont) \
    X(IXMLObsFisco, NFE400_ObsFisco) \
    X(IXMLProcRef, NFE310_ProcRef) \
    X(IXMLInfAdic, NFE400_InfAdic) \
    X(IXMLExporta, NFE400_Exporta) \
    X(IXMLCompra, NFE400_Compra) \
    X(IXMLForDia, NFE400_ForDia) \
    X(IXMLDeduc, NFE400_Deduc) \
    X(IXMLCana, NFE400_Cana) \
    X(IXMLTransporta, NFE400_Transporta) \
    X(IXMLRetTransp, NFE400_RetTransp) \
    X(IXMLTVeiculo, NFE400_TVeiculo) \
    X(IXMLLacres, NFE400_Lacres) \
    X(IXMLVol, NFE400_Vol) \
    X(IXMLTransp, NFE400_Transp) \
    X(IXMLFat, NFE400_Fat) \
    X(IXMLDup, NFE400_Dup) \
    X(IXMLCobr, NFE400_Cobr) \
    X(IXMLCard, NFE310_Card) \
    X(IXMLPag, NFE310_Pag) \
    X(IXMLIPI, NFE400_IPI) \
    X(IXMLImpostoDevol, NFE400_ImpostoDevol) \
    X(IXMLICMSTot, NFE310_ICMSTot) \
    X(IXMLISSQNtot, NFE400_ISSQNtot) \
    X(IXMLRetTrib, NFE400_RetTrib) \
    X(IXMLTotal, NFE400_Total) \
    X(IXMLIPITrib, NFE400_IPITrib) \
    X(IXMLIPINT, NFE400_IPINT) \
    X(IXMLTIpi, NFE310_TIpi) \
    X(IXMLII, NFE400_II) \
    X(IXMLISSQN, NFE400_ISSQN) \
    X(IXMLPISAliq, NFE400_PISAliq) \
    X(IXMLPISQtde, NFE400_PISQtde) \
    X(IXMLPISNT, NFE400_PISNT) \
    X(IXMLPISOutr, NFE400_PISOutr) \
    X(IXMLPIS, NFE400_PIS) \
    X(IXMLPISST, NFE310_PISST) \
    X(IXMLCOFINSAliq, NFE400_COFINSAliq) \
    X(IXMLCOFINSQtde, NFE400_COFINSQtde) \
    X(IXMLCOFINSNT, NFE400_COFINSNT) \
    X(IXMLCOFINSOutr, NFE400_COFINSOutr) \
    X(IXMLCOFINS, NFE400_COFINS) \
    X(IXMLCOFINSST, NFE310_COFINSST) \
    X(IXMLICMSUFDest, NFE310_ICMSUFDest) \
    X(IXMLICMS00, NFE310_ICMS00) \
    X(IXMLICMS10, NFE310_ICMS10) \
    X(IXMLICMS20, NFE310_ICMS20) \
    X(IXMLICMS30, NFE310_ICMS30) \
    X(IXMLICMS40, NFE310_ICMS40) \
    X(IXMLICMS51, NFE310_ICMS51) \
    X(IXMLICMS60, NFE310_ICMS60) \
    X(IXMLICMS70, NFE310_ICMS70) \
    X(IXMLICMS90, NFE310_ICMS90) \
    X(IXMLICMSPart, NFE310_ICMSPart) \
    X(IXMLICMSST, NFE310_ICMSST) \
    X(IXMLICMSSN101, NFE400_ICMSSN101) \
    X(IXMLICMSSN102, NFE400_ICMSSN102) \
    X(IXMLICMSSN201, NFE310_ICMSSN201) \
    X(IXMLICMSSN202, NFE310_ICMSSN202) \
    X(IXMLICMSSN500, NFE310_ICMSSN500) \
    X(IXMLICMSSN900, NFE310_ICMSSN900) \
    X(IXMLICMS, NFE310_ICMS) \
    X(IXMLImposto, NFE400_Imposto) \
    X(IXMLAdi, NFE400_Adi) \
    X(IXMLDI, NFE310_DI) \
    X(IXMLExportInd, NFE400_ExportInd) \
    X(IXMLDetExport, NFE400_DetExport) \
    X(IXMLVeicProd, NFE400_VeicProd) \
    X(IXMLMed, NFE310_Med) \
    X(IXMLArma, NFE400_Arma) \
    X(IXMLCIDE, NFE400_CIDE) \
    X(IXMLEncerrante, NFE400_Encerrante) \
    X(IXMLComb, NFE310_Comb) \
    X(IXMLProd, NFE310_Prod) \
    X(IXMLDet, NFE310_Det) \
    X(IXMLRefNF, NFE400_RefNF) \
    X(IXMLRefNFP, NFE400_RefNFP) \
    X(IXMLRefECF, NFE400_RefECF) \
    X(IXMLNFref, NFE310_NFref) \
    X(IXMLIde, NFE310_Ide) \
    X(IXMLTEnderEmi, NFE400_TEnderEmi) \
    X(IXMLEmit, NFE400_Emit) \
    X(IXMLAvulsa, NFE400_Avulsa) \
    X(IXMLTEndereco, NFE400_TEndereco) \
    X(IXMLDest, NFE400_Dest) \
    X(IXMLTLocal, NFE310_TLocal) \
    X(IXMLAutXML, NFE400_AutXML) \
    X(IXMLInfNFe, NFE310_InfNFe) \
    X(IXMLInfNFeSupl, NFE310_InfNFeSupl) \
    X(IXMLTNFe, NFE400_TNFe) \
    X(IXMLInfProt, NFE310_InfProt) \
    X(IXMLTProtNFe, NFE400_TProtNFe) \
    X(IXMLTNfeProc, NFE400_TNfeProc)
// clang-format on

#define DECLARE_COPY(cls, DESCRIPTION) void Copy(const cls& source, const cls& target);
// DESCRIPTION is itself a macro that takes four macros, one each for attributes, texts, child
// classes and lists, and applies them to the members in order. The row for IXMLDup thus yields a
// Copy whose body is NFE400_Dup(COPY_A, COPY_T, COPY_C, COPY_L).
#define DEFINE_COPY(cls, DESCRIPTION)                 \
    void Copy(const cls& source, const cls& target) { \
        DESCRIPTION(COPY_A, COPY_T, COPY_C, COPY_L)   \
    }

// Declares the generated overloads ahead of any body, so bodies may call one another whatever the
// order of the rows. It also has to precede the CopyItems template, because ordinary name lookup
// inside a template sees just what is declared above it.
BOUND_CLASSES(DECLARE_COPY)

template <class T>
void CopyItems(const TXMLNodeList<T>& source, const TXMLNodeList<T>& target) {
    // Add appends an item to the target and returns a handle to it, which Copy then fills. The
    // items keep their order, and the target list is expected to start empty.
    for (const T& item : source) {
        Copy(item, target.Add());
    }
}

// Overload for lists of plain texts, whose items are strings with no members to copy, so each is
// added by value.
void CopyItems(const TXMLTextList& source, const TXMLTextList& target) {
    for (int i = 0; i < source.Count(); ++i) {
        target.Add(source.Items(i));
    }
}

// The bodies come after both CopyItems functions because COPY_L calls them by name.
BOUND_CLASSES(DEFINE_COPY)

QString CopiedThroughTheBinding(const QString& text) {
    // The document returned by Load is a temporary, so the code counts on the root keeping its
    // document alive for as long as it is used.
    IXMLTNfeProc source = GetnfeProc(Load(text));
    // The new root starts with nothing but its namespace, so whatever else the result holds was
    // put there by an accessor.
    IXMLTNfeProc target = NewnfeProc();
    Copy(source, target);
    return target.XML();
}

// ---- Every class and member -----------------------------------------------------------------

// The fixture holds every member of every class once (every list twice, the ICMS alternatives side
// by side), each with its own value, in the order of the layout.
TEST(ProcNFeV310Test, EveryMemberOfEveryClassIsReachedInLayoutOrder) {
    const QString text = Fixture("nfe310-every-member.xml");

    // An element without an accessor would be missing on the left, and one described out of order
    // would stand in another place, because the target's getters and setters append new children
    // at the end.
    EXPECT_EQ(Compact(CopiedThroughTheBinding(text)), Compact(text));
}

TEST(ProcNFeV310Test, SamplesAreCopiedWholeThroughTheAccessors) {
    // Invoices leave out many optional members, so this pass also exercises the presence tests in
    // the copy macros, which the complete fixture does not.
    for (const char* name : {NormalRegimeSample, SimplesNacionalSample}) {
        SCOPED_TRACE(name);
        const QString text = Sample(name);
        // The copy's NFe inherits the namespace that the sample declares once more.
        const QString expected = Compact(text).replace(QStringLiteral("<NFe xmlns=\"%1\">").arg(NFeNamespace),
                                                       QStringLiteral("<NFe>"));

        EXPECT_EQ(Compact(CopiedThroughTheBinding(text)), expected);
    }
}

// ---- The samples ----------------------------------------------------------------------------

bool ValidCNPJ(const QString& cnpj) {
    // A CNPJ is twelve digits followed by two check digits, the second computed over the first
    // thirteen. For 41552908000276, the digits 415529080002 give 7 and 4155290800027 gives 6. The
    // length is tested first so that a short value fails before its digits are compared.
    return cnpj.length() == 14 && CalculaModulo11(cnpj.left(12), 9, false) == cnpj.mid(12, 1) &&
           CalculaModulo11(cnpj.left(13), 9, false) == cnpj.mid(13, 1);
}

TEST(ProcNFeV310Test, SamplesAreAuthorisedWithValidKeysAndCnpjs) {
    for (const char* name : {NormalRegimeSample, SimplesNacionalSample}) {
        SCOPED_TRACE(name);
        const QString text = Sample(name);
        IXMLTNfeProc nfeProc = GetnfeProc(Load(text));
        IXMLInfNFe infNFe = nfeProc.Get_NFe().Get_infNFe();
        IXMLIde ide = infNFe.Get_ide();
        // Id is the letters "NFe" followed by the access key, so the first three characters are
        // dropped.
        const QString key = infNFe.Get_Id().mid(3);

        // Looks at the raw text because GetnfeProc accepts the namespace in any letter case, so a
        // successful load does not prove its exact spelling.
        EXPECT_TRUE(
            text.contains(QStringLiteral("<nfeProc xmlns=\"%1\" versao=\"3.10\">").arg(NFeNamespace)));
        EXPECT_EQ(infNFe.Get_versao(), QStringLiteral("3.10"));
        // Stops here if the length is wrong, as the comparisons below cut the key at fixed
        // positions.
        ASSERT_EQ(key.length(), 44);
        EXPECT_EQ(CalculaModulo11(key.left(43), 9, false), key.right(1));
        EXPECT_EQ(ide.Get_cDV(), key.right(1));
        // Counting from 0, the key holds cUF at 0, year and month at 2, the issuer's CNPJ at 6,
        // mod at 20, serie at 22, nNF at 25, tpEmis at 34, cNF at 35 and the check digit at 43:
        // 2+4+14+2+3+9+1+8+1 = 44.
        EXPECT_EQ(ide.Get_cUF(), key.left(2));
        // From a date such as 2017-03-14 this takes "17" and "03", giving the "1703" that the key
        // holds as year and month.
        EXPECT_EQ(ide.Get_dhEmi().mid(2, 2) + ide.Get_dhEmi().mid(5, 2), key.mid(2, 4));
        EXPECT_EQ(infNFe.Get_emit().Get_CNPJ(), key.mid(6, 14));
        EXPECT_EQ(ide.Get_mod(), key.mid(20, 2));
        // Compared as numbers because the key pads with zeros: a series of "1" stands there as
        // "001". The nine digits of nNF still fit an int.
        EXPECT_EQ(ide.Get_serie().toInt(), key.mid(22, 3).toInt());
        EXPECT_EQ(ide.Get_nNF().toInt(), key.mid(25, 9).toInt());
        EXPECT_EQ(ide.Get_tpEmis(), key.mid(34, 1));
        EXPECT_EQ(ide.Get_cNF(), key.mid(35, 8));
        EXPECT_EQ(nfeProc.Get_protNFe().Get_infProt().Get_chNFe(), key);
        // Status 100 is the authorisation of the invoice.
        EXPECT_EQ(nfeProc.Get_protNFe().Get_infProt().Get_cStat(), QStringLiteral("100"));
        EXPECT_EQ(infNFe.Get_dest().Get_CNPJ(), QStringLiteral("41552908000276"));
        // Searches the text and not the tree, so a CNPJ is checked whichever group holds it. The
        // pattern takes any number of digits so that one of the wrong length still reaches
        // ValidCNPJ and fails there.
        static const QRegularExpression cnpjs(QStringLiteral("<CNPJ>(\\d+)</CNPJ>"));
        for (const auto& match : cnpjs.globalMatch(text)) {
            EXPECT_TRUE(ValidCNPJ(match.captured(1))) << match.captured(1).toStdString();
        }
    }
}

TEST(ProcNFeV310Test, NormalRegimeSampleReadsItsGroups) {
    IXMLTNfeProc nfeProc = GetnfeProc(Load(Sample(NormalRegimeSample)));
    IXMLInfNFe infNFe = nfeProc.Get_NFe().Get_infNFe();

    EXPECT_EQ(infNFe.Get_emit().Get_CRT(), QStringLiteral("3"));
    EXPECT_EQ(infNFe.Get_ide().Get_indPag(), QStringLiteral("1"));
    // Asserted because Items throws for a position past the end, which would hide the actual
    // count.
    ASSERT_EQ(infNFe.Get_det().Count(), 4);
    IXMLImposto first = infNFe.Get_det().Items(0).Get_imposto();
    // An absent alternative reads as empty and raises no error, so a filled value is what proves
    // that the item was bound to the right ICMS group. The first three items use ICMS00, ICMS10
    // and ICMS20 in turn.
    EXPECT_EQ(first.Get_ICMS().Get_ICMS00().Get_vICMS(), QStringLiteral("208.44"));
    EXPECT_EQ(first.Get_IPI().Get_IPITrib().Get_pIPI(), QStringLiteral("5.00"));
    IXMLProd second = infNFe.Get_det().Items(1).Get_prod();
    EXPECT_EQ(second.Get_CEST(), QStringLiteral("0107500"));
    EXPECT_EQ(infNFe.Get_det().Items(1).Get_imposto().Get_ICMS().Get_ICMS10().Get_pMVAST(),
              QStringLiteral("71.78"));
    EXPECT_EQ(infNFe.Get_det().Items(2).Get_imposto().Get_ICMS().Get_ICMS20().Get_pRedBC(),
              QStringLiteral("33.33"));
    EXPECT_EQ(infNFe.Get_det().Items(3).Get_imposto().Get_IPI().Get_IPINT().Get_CST(), QStringLiteral("53"));
    EXPECT_EQ(infNFe.Get_total().Get_ICMSTot().Get_vNF(), QStringLiteral("3389.13"));
    EXPECT_EQ(infNFe.Get_transp().Get_vol().Items(0).Get_lacres().Count(), 2);
    EXPECT_EQ(infNFe.Get_cobr().Get_dup().Items(1).Get_dVenc(), QStringLiteral("2017-05-13"));
    EXPECT_EQ(infNFe.Get_pag().Items(0).Get_tPag(), QStringLiteral("15"));
    EXPECT_EQ(infNFe.Get_infAdic().Get_obsCont().Items(0).Get_xCampo(), QStringLiteral("OBSQOR"));
    EXPECT_EQ(infNFe.Get_compra().Get_xPed(), QStringLiteral("PC-88213"));
}

TEST(ProcNFeV310Test, SimplesNacionalSampleReadsItsAlternatives) {
    IXMLInfNFe infNFe = GetnfeProc(Load(Sample(SimplesNacionalSample))).Get_NFe().Get_infNFe();

    EXPECT_EQ(infNFe.Get_emit().Get_CRT(), QStringLiteral("1"));
    IXMLDetList det = infNFe.Get_det();
    ASSERT_EQ(det.Count(), 3);
    // Each of the three items holds a different ICMS alternative: ICMSSN101, ICMSSN102 and
    // ICMSSN500.
    EXPECT_EQ(det.Items(0).Get_imposto().Get_ICMS().Get_ICMSSN101().Get_vCredICMSSN(),
              QStringLiteral("19.92"));
    EXPECT_EQ(det.Items(1).Get_imposto().Get_ICMS().Get_ICMSSN102().Get_CSOSN(), QStringLiteral("102"));
    EXPECT_EQ(det.Items(2).Get_imposto().Get_ICMS().Get_ICMSSN500().Get_CSOSN(), QStringLiteral("500"));
    EXPECT_EQ(det.Items(2).Get_imposto().Get_PIS().Get_PISOutr().Get_CST(), QStringLiteral("99"));
    EXPECT_EQ(infNFe.Get_transp().Get_modFrete(), QStringLiteral("9"));
}

// Loaded, changed through the setters and lists, written back: the text is the sample's with those
// changes and nothing else.
TEST(ProcNFeV310Test, ChangedSampleIsWrittenBackWithOnlyTheChanges) {
    // Compacted before loading, so the patterns below can span adjacent tags such as
    // "</dup><dup>".
    const QString text = Compact(Sample(NormalRegimeSample));
    IXMLDocument document = Load(text);
    IXMLInfNFe infNFe = GetnfeProc(document).Get_NFe().Get_infNFe();

    infNFe.Get_dest().Set_xNome(QStringLiteral("Serra Azul Veiculos e Pecas Ltda - Filial"));
    infNFe.Get_det().Items(2).Get_prod().Set_qCom(QStringLiteral("5.0000"));
    infNFe.Get_cobr().Get_dup().Items(0).Set_vDup(QStringLiteral("1700.00"));
    // Add puts the new obsCont behind the existing children of infAdic, which is why the expected
    // text has it directly before </infAdic>.
    IXMLObsCont obs = infNFe.Get_infAdic().Get_obsCont().Add();
    obs.Set_xCampo(QStringLiteral("Conferente"));
    obs.Set_xTexto(QStringLiteral("Ana"));

    // The expected text is made by plain replacement, independent of the binding. QString::replace
    // changes each match it finds, so a pattern has to occur once in the sample; the vDup pattern
    // includes the start of the next dup to rule out the last one.
    QString expected = text;
    expected
        .replace(QStringLiteral("<xNome>Serra Azul Veiculos e Pecas Ltda</xNome>"),
                 QStringLiteral("<xNome>Serra Azul Veiculos e Pecas Ltda - Filial</xNome>"))
        .replace(QStringLiteral("<qCom>4.0000</qCom>"), QStringLiteral("<qCom>5.0000</qCom>"))
        .replace(QStringLiteral("<vDup>1694.56</vDup></dup><dup>"),
                 QStringLiteral("<vDup>1700.00</vDup></dup><dup>"))
        .replace(QStringLiteral("</obsCont></infAdic>"),
                 QStringLiteral(
                     "</obsCont><obsCont xCampo=\"Conferente\"><xTexto>Ana</xTexto></obsCont></infAdic>"));
    // Written from the document and not from infNFe, to show that edits made through the handles
    // reach the tree they were taken from.
    EXPECT_EQ(Compact(document->XML()), expected);
}

// ---- Signature and protocol -----------------------------------------------------------------

TEST(ProcNFeV310Test, SignatureOfTheFileIsFoundInItsOwnNamespace) {
    const QString text = Compact(Sample(NormalRegimeSample));
    IXMLDocument document = Load(text);
    IXMLTNfeProc nfeProc = GetnfeProc(document);

    IXMLSignatureType_ds signature = nfeProc.Get_NFe().Get_Signature();
    EXPECT_EQ(signature.NamespaceURI(), DSigNamespace);
    // The value is the element's own text, so it is read with Text and not with a typed getter.
    EXPECT_EQ(signature.Get_SignatureValue().Text(),
              QStringLiteral("Q29yZGlsaGVpcmEtYXNzaW5hdHVyYS1kZS1leGVtcGxv"));
    IXMLReferenceType_ds reference = signature.Get_SignedInfo().Get_Reference();
    // The signature refers to the signed element by "#" and its whole Id, letters included.
    EXPECT_EQ(reference.Get_URI(), nfeProc.Get_NFe().Get_infNFe().Get_Id().prepend(QLatin1Char('#')));
    ASSERT_EQ(reference.Get_Transforms().Count(), 2);
    EXPECT_EQ(reference.Get_Transforms().Get_Transform(0).Get_Algorithm(),
              QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    // The second Transform has no XPath children; Count on a Transform counts those, not the
    // transforms.
    EXPECT_EQ(reference.Get_Transforms().Get_Transform(1).Count(), 0);
    EXPECT_EQ(signature.Get_KeyInfo().Get_X509Data().Get_X509Certificate(),
              QStringLiteral("TUlJQ29yZGlsaGVpcmEtY2VydGlmaWNhZG8tZGUtZXhlbXBsbw=="));

    IXMLInfProt infProt = nfeProc.Get_protNFe().Get_infProt();
    EXPECT_EQ(infProt.Get_nProt(), QStringLiteral("135170186432915"));
    EXPECT_EQ(infProt.Get_dhRecbto(), QStringLiteral("2017-03-14T10:23:05-03:00"));
    EXPECT_EQ(infProt.Get_xMotivo(), QStringLiteral("Autorizado o uso da NF-e"));
    // Reading left the file as it was: no second, empty signature.
    EXPECT_EQ(Compact(document->XML()), text);
}

// Only the namespace decides, whatever the prefix; a "Signature" of the NF-e namespace is not the
// signature, and the getter adds the real one beside it.
TEST(ProcNFeV310Test, SignatureIsTakenByItsNamespaceNotByItsPrefix) {
    // The first case uses a prefix, the second writes the namespace in capitals, and the third
    // declares none and so inherits that of NFe. Its p3 must not be found: the getter adds a new
    // signature, whose value reads as empty.
    const struct {
        const char* signature;
        const char* value;
    } cases[] = {
        {"<ds:Signature "
         "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignatureValue>p1</ds:SignatureValue>"
         "</ds:Signature>",
         "p1"},
        {"<Signature "
         "xmlns=\"HTTP://WWW.W3.ORG/2000/09/XMLDSIG#\"><SignatureValue>p2</SignatureValue></Signature>",
         "p2"},
        {"<Signature><SignatureValue>p3</SignatureValue></Signature>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        // The two-argument form of arg fills both places in one pass, so text inside the inserted
        // signature is not taken for a place marker.
        IXMLDocument document = Load(QStringLiteral("<NFe xmlns=\"%1\"><infNFe/>%2</NFe>")
                                         .arg(NFeNamespace, QString::fromUtf8(c.signature)));
        IXMLTNFe nfe = Getnfe(document);

        EXPECT_EQ(nfe.Get_Signature().Get_SignatureValue().Text(), QString::fromUtf8(c.value));
        // Compared in lower case because the second case keeps the capitals of its own
        // declaration.
        EXPECT_EQ(nfe.Get_Signature().NamespaceURI().toLower(), DSigNamespace.toLower());
    }
}

TEST(ProcNFeV310Test, SignatureMadeThroughTheGetterDeclaresItsNamespace) {
    IXMLTNfeProc nfeProc = NewnfeProc();
    IXMLTNFe nfe = nfeProc.Get_NFe();
    // Called for its effect: it creates infNFe ahead of Signature, since elements made by a getter
    // are appended in the order they are first read.
    nfe.Get_infNFe();
    IXMLSignatureType_ds signature = nfe.Get_Signature();
    signature.Get_SignatureValue().SetNodeValue(QStringLiteral("abc"));
    nfeProc.Get_protNFe().Get_Signature().Set_Id(QStringLiteral("s1"));

    // Both Signature elements declare their own namespace, while NFe, infNFe and protNFe inherit
    // the one of nfeProc and SignatureValue that of its Signature.
    EXPECT_EQ(nfeProc.XML(),
              QStringLiteral("<nfeProc xmlns=\"%1\"><NFe><infNFe/><Signature xmlns=\"%2\"><SignatureValue>abc"
                             "</SignatureValue></Signature></NFe><protNFe><Signature xmlns=\"%2\" Id=\"s1\"/>"
                             "</protNFe></nfeProc>")
                  .arg(NFeNamespace, DSigNamespace));
    // A further call finds the signature made before and does not add another.
    EXPECT_EQ(nfe.Get_Signature().Get_SignatureValue().Text(), QStringLiteral("abc"));
}

TEST(ProcNFeV310Test, TransformListsAddTextAndReadTheirOwnAlgorithm) {
    IXMLTransformsType_ds transforms =
        Newnfe().Get_Signature().Get_SignedInfo().Get_Reference().Get_Transforms();
    IXMLTransformType_ds transform = transforms.Add();
    transform.Set_Algorithm(QStringLiteral("a1"));
    // Adding a text returns the new XPath node itself, whose Text is checked below.
    TXMLNode xpath = transform.Add(QStringLiteral("not(ancestor::Signature)"));
    // Inserting at 0 moves the first transform to position 1, so the list is now a0, then a1 with
    // its XPath. Reading each Algorithm back shows that a position yields its own attribute and
    // not that of the first item.
    transforms.Insert(0).Set_Algorithm(QStringLiteral("a0"));

    EXPECT_EQ(transforms.Count(), 2);
    EXPECT_EQ(transforms.Get_Transform(0).Get_Algorithm(), QStringLiteral("a0"));
    EXPECT_EQ(transforms.Get_Transform(1).Get_XPath(0), QStringLiteral("not(ancestor::Signature)"));
    EXPECT_EQ(xpath.Text(), QStringLiteral("not(ancestor::Signature)"));
    EXPECT_EQ(transforms.Get_Transform(1).Get_Algorithm(), QStringLiteral("a1"));
}

// ---- Roots ------------------------------------------------------------------------------------

TEST(ProcNFeV310Test, NewRootsAreTheEmptyElementsOfTheNFeNamespace) {
    IXMLTNfeProc nfeProc = NewnfeProc();
    nfeProc.Set_versao(QStringLiteral("3.10"));
    // The document's text includes the XML declaration, whereas XML called on an element, as in
    // the next check, starts at the element.
    EXPECT_EQ(
        nfeProc.OwnerDocument()->XML(),
        QStringLiteral("<?xml version=\"1.0\"?><nfeProc xmlns=\"%1\" versao=\"3.10\"/>").arg(NFeNamespace));
    EXPECT_EQ(Newnfe().XML(), QStringLiteral("<NFe xmlns=\"%1\"/>").arg(NFeNamespace));
}

TEST(ProcNFeV310Test, RootOfAnotherNameOrNamespaceIsNotSupported) {
    // asNFe chooses the getter that is tried. The rows cover a missing namespace, a foreign one, a
    // name in other letter case and a root that belongs to the other getter.
    const struct {
        const char* xml;
        bool asNFe;
    } cases[] = {
        {"<nfeProc/>", false},
        {"<nfeProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>", false},
        {"<NFeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", false},
        {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", false},
        {"<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", true},
        {"<nfe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        IXMLDocument document = Load(QString::fromUtf8(c.xml));
        // Both branches are cast to void because the two getters return different classes and a
        // conditional expression needs one common type.
        EXPECT_EQ(Message([&] { c.asNFe ? (void)Getnfe(document) : (void)GetnfeProc(document); }),
                  QStringLiteral("Interface not supported"));
    }
    // The namespace is matched without regard to case, unlike the root's name, where "NFeProc" is
    // refused above.
    IXMLDocument otherCase = Load(QStringLiteral("<nfeProc xmlns=\"HTTP://WWW.PORTALFISCAL.INF.BR/NFE\"/>"));
    EXPECT_EQ(GetnfeProc(otherCase).NodeName(), QStringLiteral("nfeProc"));
}

// ---- Setters and lists ------------------------------------------------------------------------

// No setter of this layout skips a blank value, and none trims one.
TEST(ProcNFeV310Test, SettersWriteBlankAndSpacedValuesAsGiven) {
    IXMLInfNFe infNFe = NewnfeProc().Get_NFe().Get_infNFe();
    IXMLIde ide = infNFe.Get_ide();
    ide.Set_cUF(QStringLiteral("35"));
    // Setting a null string over "35" empties the element; it neither keeps the old value nor
    // removes the element, as the empty cUF below shows.
    ide.Set_cUF(QString());
    ide.Set_natOp(QStringLiteral(" 35 "));
    IXMLDet det = infNFe.Get_det().Add();
    det.Set_nItem(QString());
    det.Get_prod().Set_xPed(QString());

    EXPECT_EQ(ide.XML(), QStringLiteral("<ide><cUF></cUF><natOp> 35 </natOp></ide>"));
    EXPECT_EQ(ide.Get_natOp(), QStringLiteral(" 35 "));
    EXPECT_EQ(det.XML(), QStringLiteral("<det nItem=\"\"><prod><xPed></xPed></prod></det>"));
}

// A reader relies on this for every optional member: absent reads as empty, and stays behind empty.
TEST(ProcNFeV310Test, AbsentMembersReadEmptyAndAreLeftAtTheEnd) {
    IXMLTNfeProc nfeProc = GetnfeProc(Load(QStringLiteral(
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe><ide><cUF>35</cUF></ide><entrega>"
        "<xLgr>Rua A</xLgr></entrega><transp><transporta><CNPJ>1</CNPJ></transporta></transp></infNFe></NFe>"
        "</nfeProc>")));
    IXMLInfNFe infNFe = nfeProc.Get_NFe().Get_infNFe();

    // QString treats null and empty as equal, so these checks do not tell one from the other.
    EXPECT_EQ(infNFe.Get_ide().Get_xJust(), QString());
    EXPECT_EQ(infNFe.Get_versao(), QString());
    EXPECT_EQ(infNFe.Get_retirada().Get_xLgr(), QString());
    EXPECT_EQ(infNFe.Get_entrega().Get_xLgr(), QStringLiteral("Rua A"));
    // Setting CPF leaves the CNPJ already there in place; the binding does not treat the two as
    // exclusive.
    infNFe.Get_transp().Get_transporta().Set_CPF(QStringLiteral("2"));
    EXPECT_EQ(nfeProc.Get_protNFe().Get_infProt().Get_nProt(), QString());
    // Reading a list leaves nothing behind, so no det appears in the result, while infAdic stays
    // because its own getter was called to reach obsCont.
    EXPECT_EQ(infNFe.Get_det().Count(), 0);
    EXPECT_EQ(infNFe.Get_infAdic().Get_obsCont().Count(), 0);

    // retirada stands after transp although the loaded text had no such element, because a member
    // created by reading is appended behind the existing children. An absent attribute also stays
    // behind, as versao="" shows.
    EXPECT_EQ(
        nfeProc.XML(),
        QStringLiteral("<nfeProc xmlns=\"%1\"><NFe><infNFe versao=\"\"><ide><cUF>35</cUF><xJust></xJust>"
                       "</ide><entrega><xLgr>Rua A</xLgr></entrega><transp><transporta><CNPJ>1</CNPJ>"
                       "<CPF>2</CPF></transporta></transp><retirada><xLgr></xLgr></retirada><infAdic/>"
                       "</infNFe></NFe><protNFe><infProt><nProt></nProt></infProt></protNFe></nfeProc>")
            .arg(NFeNamespace));
}

TEST(ProcNFeV310Test, TextMemberHoldingElementsFails) {
    IXMLIde ide =
        GetnfeProc(Load(QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe>"
                                       "<infNFe><ide><natOp><x/></natOp></ide></infNFe></NFe></nfeProc>")))
            .Get_NFe()
            .Get_infNFe()
            .Get_ide();

    EXPECT_EQ(Message([&] { ide.Get_natOp(); }),
              QStringLiteral("Element \"natOp\" does not contain a single text node"));
    // The setter refuses as well, so it does not overwrite child elements with text.
    EXPECT_EQ(Message([&] { ide.Set_natOp(QStringLiteral("x")); }),
              QStringLiteral("Element \"natOp\" does not contain a single text node"));
}

TEST(ProcNFeV310Test, ListPositionsOutsideTheirBoundsFail) {
    IXMLInfNFe infNFe = NewnfeProc().Get_NFe().Get_infNFe();
    // Gives infNFe one child, ide, before the positions are tried.
    infNFe.Get_ide();

    EXPECT_EQ(Message([&] { infNFe.Get_det().Items(0); }), QStringLiteral("List index out of bounds (0)"));
    EXPECT_EQ(Message([&] { infNFe.Get_pag().Items(-1); }), QStringLiteral("List index out of bounds (-1)"));
    // Insert counts the children of the parent and not just the det items, and 2 lies beyond the
    // single child present.
    EXPECT_EQ(Message([&] { infNFe.Get_det().Insert(2); }), QStringLiteral("Argument out of range"));
    EXPECT_EQ(Message([&] { infNFe.Get_det().Insert(-2); }), QStringLiteral("Argument out of range"));
    EXPECT_EQ(Message([&] { infNFe.Get_ide().Get_NFref().Items(0); }),
              QStringLiteral("List index out of bounds (0)"));
    // The refused insertions must not leave a det behind.
    EXPECT_EQ(infNFe.Get_det().Count(), 0);
}

TEST(ProcNFeV310Test, ListsPlaceItemsAmongAllChildrenAndShareThem) {
    IXMLInfNFe infNFe = NewnfeProc().Get_NFe().Get_infNFe();
    infNFe.Get_ide();
    infNFe.Get_total();
    // Two list objects over the same parent; the test shows that neither keeps items of its own.
    IXMLDetList one = infNFe.Get_det();
    IXMLDetList other = infNFe.Get_det();

    one.Add().Set_nItem(QStringLiteral("2"));
    // Position 0 is the first place among the children of infNFe, so this det lands ahead of ide
    // and not merely ahead of the other det.
    other.Insert(0).Set_nItem(QStringLiteral("1"));
    infNFe.Get_pag().Add().Set_tPag(QStringLiteral("01"));

    EXPECT_EQ(infNFe.XML(), QStringLiteral("<infNFe><det nItem=\"1\"/><ide/><total/><det nItem=\"2\"/>"
                                           "<pag><tPag>01</tPag></pag></infNFe>"));
    EXPECT_EQ(other.Count(), 2);
    // Items, unlike Insert, counts just the det elements: position 1 is the det after total, with
    // ide and total skipped.
    EXPECT_EQ(other.Items(1).Get_nItem(), QStringLiteral("2"));
}

TEST(ProcNFeV310Test, NveTextListReadsItsOwnItems) {
    IXMLProd prod = NewnfeProc().Get_NFe().Get_infNFe().Get_det().Add().Get_prod();
    prod.Set_NCM(QStringLiteral("87083090"));
    prod.Get_NVE().Add(QStringLiteral("11"));
    // Set between the two additions so that CFOP separates the NVE elements; the list still has to
    // count two and pass over the tags in between.
    prod.Set_CFOP(QStringLiteral("5102"));
    prod.Get_NVE().Add(QStringLiteral("22"));

    EXPECT_EQ(prod.Get_NVE().Count(), 2);
    EXPECT_EQ(prod.Get_NVE().Items(0), QStringLiteral("11"));
    EXPECT_EQ(prod.Get_NVE().Items(1), QStringLiteral("22"));
}

// ---- Where one tag is two things ---------------------------------------------------------------

TEST(ProcNFeV310Test, ParentChoosesTheClassOfOneTag) {
    // IPI occurs twice with different contents, once below imposto and once below impostoDevol.
    // The vehicle groups are the reverse case, with veicTransp and reboque both offering placa
    // under different tags.
    IXMLTNfeProc nfeProc = GetnfeProc(Load(QStringLiteral(
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe><det nItem=\"1\"><imposto><IPI>"
        "<clEnq>00001</clEnq><IPINT><CST>53</CST></IPINT></IPI></imposto><impostoDevol><pDevol>100.00</"
        "pDevol>"
        "<IPI><vIPIDevol>12.50</vIPIDevol></IPI></impostoDevol></det><transp><veicTransp><placa>AAA1111</"
        "placa>"
        "</veicTransp><reboque><placa>BBB2222</placa></reboque><reboque><placa>CCC3333</placa><RNTC>77</RNTC>"
        "</reboque></transp></infNFe></NFe></nfeProc>")));
    IXMLInfNFe infNFe = nfeProc.Get_NFe().Get_infNFe();
    IXMLDet det = infNFe.Get_det().Items(0);

    IXMLTIpi ipi = det.Get_imposto().Get_IPI();
    EXPECT_EQ(ipi.Get_clEnq(), QStringLiteral("00001"));
    EXPECT_EQ(ipi.Get_IPINT().Get_CST(), QStringLiteral("53"));
    // The same tag as above, but reached through impostoDevol it has the class that offers
    // vIPIDevol.
    IXMLIPI returned = det.Get_impostoDevol().Get_IPI();
    EXPECT_EQ(returned.Get_vIPIDevol(), QStringLiteral("12.50"));

    IXMLTransp transp = infNFe.Get_transp();
    // The count covers the two reboque elements and leaves out veicTransp, which stands beside
    // them in the same parent.
    ASSERT_EQ(transp.Get_reboque().Count(), 2);
    EXPECT_EQ(transp.Get_reboque().Items(1).Get_RNTC(), QStringLiteral("77"));
    EXPECT_EQ(transp.Get_veicTransp().Get_placa(), QStringLiteral("AAA1111"));
}

}  // namespace
