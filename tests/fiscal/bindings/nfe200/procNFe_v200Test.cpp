// The NF-e 2.00 binding: every member of every class against the layout, the samples of this
// layout, the blank-skip rule of the setters with the members that write every value, lists, the
// root functions and the signature of its own namespace.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "fiscal/bindings/nfe200/procNFe_v200.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

// GoogleTest finds PrintTo through the namespace of the argument's type, so this overload stands
// outside the anonymous namespace. With it a failed comparison shows readable text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace {

using namespace procNFe_v200;

const QString NFeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// A file that can't be opened adds a failure and gives an empty text, so the test goes on and also
// fails where it compares. ADD_FAILURE is used because the fatal assertions can't stand in a
// function that returns a value.
QString SourceFile(const QString& relative) {
    QFile file(QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing file " << relative.toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Gives only the path, for the loader that opens the file itself; SourceFile gives the content.
QString SamplePath(const QString& name) {
    return QString::fromUtf8(qgetenv("QUELTA_SOURCE_DIR")) + QStringLiteral("/samples/") + name;
}

// A text as the node layer writes it: no declaration, no whitespace between tags, empty elements
// closed in their start tag.
QString Compact(QString text) {
    static const QRegularExpression declaration(QStringLiteral("^<\\?xml[^>]*\\?>"));
    static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
    static const QRegularExpression emptyElement(QStringLiteral("<(\\w+)([^<>]*)></\\1>"));
    // The declaration goes first, and the second trim removes the line break that followed it.
    text = text.trimmed().remove(declaration).trimmed();
    // Whitespace between tags has to go before empty elements are closed: an element holding only
    // a line break first becomes a start and end tag side by side, and only then matches the third
    // pattern. That pattern takes names without a prefix and keeps the attributes.
    return text.replace(betweenTags, QStringLiteral("><")).replace(emptyElement, QStringLiteral("<\\1\\2/>"));
}

// ---- Every member of every class: set to its own name, then read back ---------------------------
// The walk follows each class's description; the fixture states the layout on its own, so that a
// member missing, misnamed or out of order in a description shows as a difference of the text.

#define FILL_VALUE(tag) node.Set_##tag(QStringLiteral(#tag));
// Getting an absent child creates it, so the order in which Fill visits the members becomes their
// order in the text. The class argument is not used; the overload of Fill follows from the type
// the getter returns.
#define FILL_CHILD(tag, cls) Fill(node.Get_##tag());
// One item per list is enough for the layout check, and Add appends it at the end of the parent.
#define FILL_ITEM(tag, list) Fill(node.Get_##tag().Add());
// As the value is the member's own name, a getter bound to a neighbouring element gives a
// different text and fails.
#define CHECK_VALUE(tag) EXPECT_EQ(node.Get_##tag(), QStringLiteral(#tag));
#define CHECK_CHILD(tag, cls) Check(node.Get_##tag());
// The count is checked softly, and Items(0) on an empty list then throws EListError and ends the
// test.
#define CHECK_ITEM(tag, list)                       \
    EXPECT_EQ(node.Get_##tag().Count(), 1) << #tag; \
    Check(node.Get_##tag().Items(0));
// DESCRIPTION is a macro that lists the members of a class and applies one of four macros to each:
// attribute, text, child or list. Attributes and texts share a macro because both go through Set_
// and Get_. The functions are marked maybe_unused since a class that no other description reaches
// would leave its pair uncalled.
#define WALK(cls, DESCRIPTION)                                         \
    [[maybe_unused]] void Fill(const cls& node) {                      \
        DESCRIPTION(FILL_VALUE, FILL_VALUE, FILL_CHILD, FILL_ITEM)     \
    }                                                                  \
    [[maybe_unused]] void Check(const cls& node) {                     \
        DESCRIPTION(CHECK_VALUE, CHECK_VALUE, CHECK_CHILD, CHECK_ITEM) \
    }

// The next three classes are written by hand because the four macros don't fit them. This one has
// an attribute and is itself the list of its XPath texts, which Add takes directly.
void Fill(const TXMLTransformType& node) {
    node.Set_Algorithm(QStringLiteral("Algorithm"));
    node.Add(QStringLiteral("XPath"));
}
void Check(const TXMLTransformType& node) {
    EXPECT_EQ(node.Get_Algorithm(), QStringLiteral("Algorithm"));
    // A failed ASSERT leaves only this helper, not the test that called it; it is here to keep
    // Get_XPath from being called on an empty list.
    ASSERT_EQ(node.Count(), 1);
    EXPECT_EQ(node.Get_XPath(0), QStringLiteral("XPath"));
}
// The element is itself the list, so Add is called on the node and gives the new Transform to
// fill.
void Fill(const TXMLTransformsType& node) {
    Fill(node.Add());
}
void Check(const TXMLTransformsType& node) {
    ASSERT_EQ(node.Count(), 1);
    Check(node.Get_Transform(0));
}
// The value is the text of the element itself and not of a child, hence SetNodeValue here and Text
// in the check.
void Fill(const TXMLSignatureValueType& node) {
    node.Set_Id(QStringLiteral("Id"));
    node.SetNodeValue(QStringLiteral("SignatureValue"));
}
void Check(const TXMLSignatureValueType& node) {
    EXPECT_EQ(node.Get_Id(), QStringLiteral("Id"));
    EXPECT_EQ(node.Text(), QStringLiteral("SignatureValue"));
}
// Classes stand after the classes they contain, because an overload of Fill or Check must be
// declared before the function that calls it: TXMLICMS00 comes before TXMLICMS, and that before
// TXMLImposto. Many classes use an NFE400 description, so a change to one of those reaches this
// walk too. TXMLTNFe and TXMLTProtNFe take descriptions written out in this test.
WALK(TXMLCanonicalizationMethod, NFE400_CanonicalizationMethod_ds)
WALK(TXMLSignatureMethod, NFE400_SignatureMethod_ds)
WALK(TXMLDigestMethod, NFE400_DigestMethod_ds)
WALK(TXMLReferenceType, NFE400_ReferenceType_ds)
WALK(TXMLSignedInfoType, NFE400_SignedInfoType_ds)
WALK(TXMLX509DataType, NFE400_X509DataType_ds)
WALK(TXMLKeyInfoType, NFE400_KeyInfoType_ds)
WALK(TXMLSignatureType, NFE400_SignatureType_ds)
WALK(TXMLObsCont, NFE400_ObsCont)
WALK(TXMLObsFisco, NFE400_ObsFisco)
WALK(TXMLProcRef, NFE200_ProcRef)
WALK(TXMLInfAdic, NFE200_InfAdic)
WALK(TXMLExporta, NFE200_Exporta)
WALK(TXMLCompra, NFE400_Compra)
WALK(TXMLForDia, NFE400_ForDia)
WALK(TXMLDeduc, NFE400_Deduc)
WALK(TXMLCana, NFE200_Cana)
WALK(TXMLTransporta, NFE400_Transporta)
WALK(TXMLRetTransp, NFE400_RetTransp)
WALK(TXMLTVeiculo, NFE400_TVeiculo)
WALK(TXMLLacres, NFE400_Lacres)
WALK(TXMLVol, NFE400_Vol)
WALK(TXMLTransp, NFE400_Transp)
WALK(TXMLFat, NFE400_Fat)
WALK(TXMLDup, NFE400_Dup)
WALK(TXMLCobr, NFE400_Cobr)
WALK(TXMLICMSTot, NFE200_ICMSTot)
WALK(TXMLISSQNtot, NFE200_ISSQNtot)
WALK(TXMLRetTrib, NFE400_RetTrib)
WALK(TXMLTotal, NFE400_Total)
WALK(TXMLIPITrib, NFE400_IPITrib)
WALK(TXMLIPINT, NFE400_IPINT)
WALK(TXMLIPI, NFE200_IPI)
WALK(TXMLII, NFE400_II)
WALK(TXMLISSQN, NFE200_ISSQN)
WALK(TXMLPISAliq, NFE400_PISAliq)
WALK(TXMLPISQtde, NFE400_PISQtde)
WALK(TXMLPISNT, NFE400_PISNT)
WALK(TXMLPISOutr, NFE400_PISOutr)
WALK(TXMLPIS, NFE400_PIS)
WALK(TXMLPISST, NFE200_PISST)
WALK(TXMLCOFINSAliq, NFE400_COFINSAliq)
WALK(TXMLCOFINSQtde, NFE400_COFINSQtde)
WALK(TXMLCOFINSNT, NFE400_COFINSNT)
WALK(TXMLCOFINSOutr, NFE400_COFINSOutr)
WALK(TXMLCOFINS, NFE400_COFINS)
WALK(TXMLCOFINSST, NFE200_COFINSST)
WALK(TXMLICMS00, NFE200_ICMS00)
WALK(TXMLICMS10, NFE200_ICMS10)
WALK(TXMLICMS20, NFE200_ICMS20)
WALK(TXMLICMS30, NFE200_ICMS30)
WALK(TXMLICMS40, NFE200_ICMS40)
WALK(TXMLICMS51, NFE200_ICMS51)
WALK(TXMLICMS60, NFE200_ICMS60)
WALK(TXMLICMS70, NFE200_ICMS70)
WALK(TXMLICMS90, NFE200_ICMS90)
WALK(TXMLICMSPart, NFE200_ICMSPart)
WALK(TXMLICMSST, NFE200_ICMSST)
WALK(TXMLICMSSN101, NFE400_ICMSSN101)
WALK(TXMLICMSSN102, NFE400_ICMSSN102)
WALK(TXMLICMSSN201, NFE200_ICMSSN201)
WALK(TXMLICMSSN202, NFE200_ICMSSN202)
WALK(TXMLICMSSN500, NFE200_ICMSSN500)
WALK(TXMLICMSSN900, NFE200_ICMSSN900)
WALK(TXMLICMS, NFE200_ICMS)
WALK(TXMLImposto, NFE200_Imposto)
WALK(TXMLAdi, NFE200_Adi)
WALK(TXMLDI, NFE200_DI)
WALK(TXMLVeicProd, NFE400_VeicProd)
WALK(TXMLMed, NFE200_Med)
WALK(TXMLArma, NFE400_Arma)
WALK(TXMLCIDE, NFE400_CIDE)
WALK(TXMLComb, NFE200_Comb)
WALK(TXMLProd, NFE200_Prod)
WALK(TXMLDet, NFE200_Det)
WALK(TXMLRefNF, NFE400_RefNF)
WALK(TXMLRefNFP, NFE400_RefNFP)
WALK(TXMLRefECF, NFE400_RefECF)
WALK(TXMLNFref, NFE200_NFref)
WALK(TXMLIde, NFE200_Ide)
WALK(TXMLTEnderEmi, NFE400_TEnderEmi)
WALK(TXMLEmit, NFE400_Emit)
WALK(TXMLAvulsa, NFE400_Avulsa)
WALK(TXMLTEndereco, NFE400_TEndereco)
WALK(TXMLDest, NFE200_Dest)
WALK(TXMLTLocal, NFE200_TLocal)
WALK(TXMLInfNFe, NFE200_InfNFe)
WALK(TXMLInfProt, NFE200_InfProt)

#define NFE200_TestTNFe(A, T, C, L) C(infNFe, TXMLInfNFe) C(Signature, TXMLSignatureType)
#define NFE200_TestTProtNFe(A, T, C, L) A(versao) C(infProt, TXMLInfProt) C(Signature, TXMLSignatureType)
WALK(TXMLTNFe, NFE200_TestTNFe)
WALK(TXMLTProtNFe, NFE200_TestTProtNFe)
WALK(TXMLTNfeProc, NFE400_TNfeProc)

TEST(ProcNFeV200Test, EveryMemberOfEveryClassIsWrittenInTheLayoutsOrder) {
    // Filling the root is enough, as the walk goes down through the child and list getters,
    // creating each element on the way. A new member in a description also needs its element in
    // the fixture, at the same place.
    const IXMLTNfeProc nfeProc = NewnfeProc();
    Fill(nfeProc);
    EXPECT_EQ(
        nfeProc.XML(),
        Compact(SourceFile(QStringLiteral("tests/fiscal/bindings/nfe200/fixtures/nfe200-every-member.xml"))));
}

TEST(ProcNFeV200Test, EveryMemberOfEveryClassReadsBackFromTheText) {
    // Reads the fixture and not the text Fill has written, so an error made alike in a setter and
    // its getter can't cancel out.
    const IXMLDocument document = LoadXMLData(
        SourceFile(QStringLiteral("tests/fiscal/bindings/nfe200/fixtures/nfe200-every-member.xml")));
    Check(GetnfeProc(document));
}

// ---- The samples: two authorised invoices of this layout, as real files come ---------------------

struct Sample {
    // Name inside the samples folder with its exact case, which matters on file systems that tell
    // .XML from .xml.
    const char* file;
    bool processed;    // nfeProc with the protocol, else a bare NFe
    bool declaration;  // starts with an XML declaration
};
const Sample Samples[] = {{"nfe200-cordilheira-autopecas-nfeproc.xml", true, true},
                          {"nfe200-serrana-simples-nacional-nfe.XML", false, false}};

// Gives the first captured group of the first match, or an empty text without a match. It works on
// the raw file, so the checks on the samples don't depend on the binding they support.
QString First(const QString& text, const QString& pattern) {
    return QRegularExpression(pattern).match(text).captured(1);
}

// The first check digit covers 12 digits and the second covers 13, the first check digit included.
// For 41552908000276, the digits 415529080002 must give 7 and 4155290800027 must give 6. The
// length is tested first, so a shorter text is refused before the digits are compared.
bool ValidCNPJ(const QString& cnpj) {
    return cnpj.length() == 14 && CalculaModulo11(cnpj.left(12), 9, false) == cnpj.mid(12, 1) &&
           CalculaModulo11(cnpj.left(13), 9, false) == cnpj.mid(13, 1);
}

TEST(ProcNFeV200Samples, KeysAndCnpjsAreValidAndTheRecipientIsTheDealerBranch) {
    for (const Sample& sample : Samples) {
        SCOPED_TRACE(sample.file);
        const QString xml = SourceFile(QStringLiteral("samples/") + QString::fromLatin1(sample.file));
        const QString key = First(xml, QStringLiteral("Id=\"NFe(\\d{44})\""));
        // Fatal, because First gives an empty text when no Id matches, and the positions below
        // would then mean nothing.
        ASSERT_EQ(key.length(), 44);
        EXPECT_EQ(CalculaModulo11(key.left(43), 9, false), key.right(1));
        EXPECT_EQ(First(xml, QStringLiteral("<cUF>(\\d+)</cUF>")), key.left(2));
        // The key holds two digits of the year and two of the month: 2012-08-21 gives 12 and 08,
        // found as 1208 at position 2.
        EXPECT_EQ(First(xml, QStringLiteral("<dEmi>\\d\\d(\\d\\d)-")) +
                      First(xml, QStringLiteral("<dEmi>\\d{4}-(\\d\\d)-")),
                  key.mid(2, 4));
        EXPECT_EQ(First(xml, QStringLiteral("<emit>\\s*<CNPJ>(\\d+)</CNPJ>")), key.mid(6, 14));
        EXPECT_EQ(First(xml, QStringLiteral("<mod>(\\d+)</mod>")), key.mid(20, 2));
        // Series and number are padded with zeros in the key, 001 and 000003185 in the processed
        // sample, so they are compared as integers.
        EXPECT_EQ(First(xml, QStringLiteral("<serie>(\\d+)</serie>")).toInt(), key.mid(22, 3).toInt());
        EXPECT_EQ(First(xml, QStringLiteral("<nNF>(\\d+)</nNF>")).toInt(), key.mid(25, 9).toInt());
        EXPECT_EQ(First(xml, QStringLiteral("<tpEmis>(\\d)</tpEmis>")), key.mid(34, 1));
        EXPECT_EQ(First(xml, QStringLiteral("<cNF>(\\d+)</cNF>")), key.mid(35, 8));
        EXPECT_EQ(First(xml, QStringLiteral("<cDV>(\\d)</cDV>")), key.right(1));
        // Goes through the whole text, so the CNPJ of the issuer, the recipient and any other
        // party is checked, and the failing one is printed.
        for (const auto& match : QRegularExpression(QStringLiteral("<CNPJ>(\\d+)</CNPJ>")).globalMatch(xml)) {
            EXPECT_TRUE(ValidCNPJ(match.captured(1))) << match.captured(1).toStdString();
        }
        // Both samples are addressed to the same recipient.
        EXPECT_EQ(First(xml, QStringLiteral("<dest>\\s*<CNPJ>(\\d+)</CNPJ>")),
                  QStringLiteral("41552908000276"));
        // Real files declare the namespace before the version, with or without an XML declaration.
        const QString root = sample.processed ? QStringLiteral("nfeProc") : QStringLiteral("NFe");
        EXPECT_TRUE(
            xml.contains(QStringLiteral("<%1 xmlns=\"%2\" versao=\"2.00\">").arg(root, NFeNamespace)) ||
            xml.contains(QStringLiteral("<%1 xmlns=\"%2\">").arg(root, NFeNamespace)));
        // The root may carry only the namespace, so the version is looked for anywhere in the
        // text.
        EXPECT_TRUE(xml.contains(QStringLiteral("versao=\"2.00\"")));
        EXPECT_EQ(xml.startsWith(QStringLiteral("<?xml")), sample.declaration);
        // A bare invoice has no protocol. In the processed one the protocol must name the very key
        // of the invoice it comes with.
        if (sample.processed) {
            EXPECT_EQ(First(xml, QStringLiteral("<chNFe>(\\d+)</chNFe>")), key);
            EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>100</cStat>")));
        }
    }
}

TEST(ProcNFeV200Samples, EachLoadsFromItsFileAndWritesBackTheSameText) {
    for (const Sample& sample : Samples) {
        SCOPED_TRACE(sample.file);
        const QString name = QString::fromLatin1(sample.file);
        const IXMLDocument document = LoadXMLDocument(SamplePath(name));
        // The two root functions return different types, so both are turned into TXMLNode to give
        // the conditional a common type.
        const TXMLNode root = sample.processed ? TXMLNode(GetnfeProc(document)) : TXMLNode(GetNFe(document));
        // Compares the root and not the document, since Compact also removes the declaration. The
        // expected text is read from disk separately, so a loss while loading shows.
        EXPECT_EQ(root.XML(), Compact(SourceFile(QStringLiteral("samples/") + name)));
    }
}

TEST(ProcNFeV200Samples, ProcessedInvoiceWalksToEveryGroupItHolds) {
    const IXMLTNfeProc nfeProc =
        GetnfeProc(LoadXMLDocument(SamplePath(QStringLiteral("nfe200-cordilheira-autopecas-nfeproc.xml"))));
    EXPECT_EQ(nfeProc.Get_versao(), QStringLiteral("2.00"));
    const IXMLInfNFe infNFe = nfeProc.Get_NFe().Get_infNFe();
    // Id is the prefix NFe followed by the key; mid(3) drops the prefix.
    EXPECT_EQ(infNFe.Get_Id().mid(3), QStringLiteral("35120818473056000129550010000031851407182636"));
    EXPECT_EQ(infNFe.Get_ide().Get_dEmi(), QStringLiteral("2012-08-21"));
    EXPECT_EQ(infNFe.Get_ide().Get_hSaiEnt(), QStringLiteral("07:40:00"));
    EXPECT_EQ(infNFe.Get_emit().Get_enderEmit().Get_xMun(), QStringLiteral("Sao Paulo"));
    EXPECT_EQ(infNFe.Get_dest().Get_enderDest().Get_CEP(), QStringLiteral("13036225"));

    const IXMLDetList det = infNFe.Get_det();
    // Fatal, because Items throws on an index past the end and the failure would then hide the
    // real count.
    ASSERT_EQ(det.Count(), 2);
    EXPECT_EQ(det.Items(0).Get_prod().Get_cProd(), QStringLiteral("CD-40112"));
    EXPECT_EQ(det.Items(0).Get_imposto().Get_ICMS().Get_ICMS00().Get_vICMS(), QStringLiteral("186.84"));
    EXPECT_EQ(det.Items(0).Get_imposto().Get_IPI().Get_IPITrib().Get_vIPI(), QStringLiteral("51.90"));
    EXPECT_EQ(det.Items(0).Get_imposto().Get_PIS().Get_PISAliq().Get_vPIS(), QStringLiteral("17.13"));
    // List positions count from 0 while nItem counts from 1, so the item at index 1 carries the
    // number 2.
    EXPECT_EQ(det.Items(1).Get_nItem(), QStringLiteral("2"));
    EXPECT_EQ(det.Items(1).Get_prod().Get_cEAN(), QString());
    EXPECT_EQ(det.Items(1).Get_imposto().Get_ICMS().Get_ICMS10().Get_vICMSST(), QStringLiteral("108.47"));
    EXPECT_EQ(det.Items(1).Get_imposto().Get_IPI().Get_IPINT().Get_CST(), QStringLiteral("53"));
    EXPECT_EQ(det.Items(1).Get_imposto().Get_COFINS().Get_COFINSAliq().Get_vCOFINS(),
              QStringLiteral("63.80"));
    EXPECT_EQ(det.Items(1).Get_infAdProd(), QStringLiteral("Garantia de 12 meses"));

    EXPECT_EQ(infNFe.Get_total().Get_ICMSTot().Get_vNF(), QStringLiteral("2037.89"));
    const IXMLTransp transp = infNFe.Get_transp();
    EXPECT_EQ(transp.Get_transporta().Get_xNome(), QStringLiteral("Transportes Rio Claro Ltda"));
    EXPECT_EQ(transp.Get_veicTransp().Get_placa(), QStringLiteral("DKR4471"));
    ASSERT_EQ(transp.Get_vol().Count(), 1);
    EXPECT_EQ(transp.Get_vol().Items(0).Get_pesoB(), QStringLiteral("64.500"));
    const IXMLDupList dup = infNFe.Get_cobr().Get_dup();
    ASSERT_EQ(dup.Count(), 2);
    EXPECT_EQ(dup.Items(1).Get_vDup(), QStringLiteral("1018.95"));
    EXPECT_EQ(infNFe.Get_cobr().Get_fat().Get_vLiq(), QStringLiteral("2037.89"));
    // obsCont is a single group in this binding, not a list, so its members are read without
    // Items.
    EXPECT_EQ(infNFe.Get_infAdic().Get_obsCont().Get_xCampo(), QStringLiteral("Vendedor"));
    EXPECT_EQ(infNFe.Get_infAdic().Get_obsCont().Get_xTexto(), QStringLiteral("Marcos Tavares"));

    // The signature of the file, in its own namespace: no second, empty one is made.
    const IXMLSignatureType signature = nfeProc.Get_NFe().Get_Signature();
    EXPECT_EQ(signature.NamespaceURI(), SignatureNamespace);
    const IXMLReferenceType reference = signature.Get_SignedInfo().Get_Reference();
    // The reference points at the signed element by its Id, with a hash sign in front.
    EXPECT_EQ(reference.Get_URI(), QStringLiteral("#NFe35120818473056000129550010000031851407182636"));
    ASSERT_EQ(reference.Get_Transforms().Count(), 2);
    EXPECT_EQ(reference.Get_Transforms().Get_Transform(1).Get_Algorithm(),
              QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    EXPECT_EQ(reference.Get_DigestValue(), QStringLiteral("Q29yZGlsaGVpcmEtZGlnZXN0bz0="));
    EXPECT_EQ(signature.Get_SignatureValue().Text(),
              QStringLiteral("YXNzaW5hdHVyYS1kZS1leGVtcGxvLWNvcmRpbGhlaXJh"));
    EXPECT_EQ(signature.Get_KeyInfo().Get_X509Data().Get_X509Certificate(),
              QStringLiteral("Y2VydGlmaWNhZG8tZGUtZXhlbXBsby1jb3JkaWxoZWlyYQ=="));
    // Counted after all the reads above, since a getter that failed to find the signature would
    // have created another. The blank in the pattern keeps SignatureValue and SignatureMethod out
    // of the count.
    EXPECT_EQ(nfeProc.Get_NFe().XML().count(QStringLiteral("<Signature ")), 1);

    const IXMLInfProt infProt = nfeProc.Get_protNFe().Get_infProt();
    EXPECT_EQ(infProt.Get_nProt(), QStringLiteral("135120418730562"));
    EXPECT_EQ(infProt.Get_dhRecbto(), QStringLiteral("2012-08-21T16:12:47"));
    EXPECT_EQ(infProt.Get_chNFe(), infNFe.Get_Id().mid(3));
}

TEST(ProcNFeV200Samples, BareInvoiceIsChangedWrittenToAFileAndReadBack) {
    const QString path = SamplePath(QStringLiteral("nfe200-serrana-simples-nacional-nfe.XML"));
    // The file has NFe as its root, so the function for nfeProc has to refuse it. The document is
    // then loaded afresh for the function that fits.
    EXPECT_THROW(GetnfeProc(LoadXMLDocument(path)), EIntfCastError);
    const IXMLTNFe nfe = GetNFe(LoadXMLDocument(path));
    const IXMLInfNFe infNFe = nfe.Get_infNFe();
    const IXMLICMS first = infNFe.Get_det().Items(0).Get_imposto().Get_ICMS();
    EXPECT_EQ(first.Get_ICMSSN101().Get_vCredICMSSN(), QStringLiteral("11.75"));
    EXPECT_EQ(infNFe.Get_det().Items(1).Get_imposto().Get_ICMS().Get_ICMSSN102().Get_CSOSN(),
              QStringLiteral("102"));
    EXPECT_EQ(infNFe.Get_det().Items(1).Get_imposto().Get_PIS().Get_PISOutr().Get_CST(),
              QStringLiteral("99"));
    EXPECT_EQ(nfe.Get_Signature().Get_SignedInfo().Get_Reference().Get_DigestValue(),
              QStringLiteral("U2VycmFuYS1kaWdlc3RvLTkwMg=="));

    infNFe.Get_dest().Set_xNome(QStringLiteral("Serra Azul Veiculos e Pecas Ltda - Filial"));
    // A blank value is skipped by this setter, so the text from the sample must still be there
    // after the round trip.
    infNFe.Get_infAdic().Set_infCpl(QStringLiteral("  "));
    // The sample has no billing group, so this call creates one, as the last child at that moment.
    const IXMLCobr cobr = infNFe.Get_cobr();
    const IXMLDup dup = cobr.Get_dup().Add();
    dup.Set_nDup(QStringLiteral("902/1"));
    dup.Set_vDup(QStringLiteral("690.00"));
    // An empty due date creates no element, which is why the stored dup below ends with vDup.
    dup.Set_dVenc(QString());

    // The folder is removed with everything in it when this object goes out of scope, and the
    // sample itself is never written to.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("changed.XML")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes the whole document that owns the invoice, changed only in memory up to here.
    file.write(nfe.OwnerDocument()->XML().toUtf8());
    // Closing flushes the buffered text; loading before that could find the file incomplete.
    file.close();

    // Reads from a second document parsed from disk, so the checks below see what was stored and
    // not the nodes changed above.
    const IXMLInfNFe again = GetNFe(LoadXMLDocument(file.fileName())).Get_infNFe();
    EXPECT_EQ(again.Get_dest().Get_xNome(), QStringLiteral("Serra Azul Veiculos e Pecas Ltda - Filial"));
    EXPECT_TRUE(again.Get_infAdic().Get_infCpl().startsWith(QStringLiteral("Documento emitido por ME")));
    ASSERT_EQ(again.Get_cobr().Get_dup().Count(), 1);
    EXPECT_EQ(again.Get_cobr().Get_dup().Items(0).XML(),
              QStringLiteral("<dup><nDup>902/1</nDup><vDup>690.00</vDup></dup>"));
    // The billing group went in where it was first touched: after the additional information.
    EXPECT_TRUE(again.XML().contains(QStringLiteral("</infAdic><cobr>")));
}

// ---- The blank-skip rule of the setters and the members that write every value ---------------------

struct BlankCase {
    // Printed as the trace of a failing case. Cases share no state, because each gets a new
    // nfeProc.
    const char* name;
    std::function<TXMLNode(const IXMLTNfeProc&)> set;  // sets a member, gives the element to look at
    const char* expected;                              // that element's text afterwards
};

// Tab, carriage return and line feed count as blank for the setters that skip.
const QString Tab = QStringLiteral("\t\r\n");
const QString Spaces = QStringLiteral("   ");
// U+00A0 doesn't count as blank, so the setters' test can't simply rely on QString::trimmed, which
// would strip it.
const QString NoBreakSpaces = QStringLiteral("\u00A0\u00A0");

// The first call on a new root creates NFe and infNFe; later calls find the same elements. That is
// why a case may call it once to set and again to return.
IXMLInfNFe Inf(const IXMLTNfeProc& root) {
    return root.Get_NFe().Get_infNFe();
}

// The expected texts tell two kinds of emptiness apart. An element nobody gave a text is closed in
// its start tag, while one that was given an empty text has a start and an end tag. So a skipped
// member leaves no trace, and a member written with an empty value does.
const std::vector<BlankCase> BlankCases = {
    // Text members skip a blank value: nothing created, an earlier text kept.
    {"empty text creates nothing",
     [](const IXMLTNfeProc& r) {
         Inf(r).Get_ide().Set_cUF(QString());
         // The ide element comes from the getter, not from the skipped setter.
         return Inf(r).Get_ide();
     },
     "<ide/>"},
    {"spaces keep the earlier text",
     [](const IXMLTNfeProc& r) {
         const IXMLIde ide = Inf(r).Get_ide();
         ide.Set_cUF(QStringLiteral("35"));
         // Skipping means the earlier 35 stays; a blank value can't be used to clear such a
         // member.
         ide.Set_cUF(Spaces);
         return ide;
     },
     "<ide><cUF>35</cUF></ide>"},
    {"control characters keep the earlier text",
     [](const IXMLTNfeProc& r) {
         const IXMLIde ide = Inf(r).Get_ide();
         ide.Set_cUF(QStringLiteral("35"));
         ide.Set_cUF(Tab);
         return ide;
     },
     "<ide><cUF>35</cUF></ide>"},
    {"a value is written untrimmed",
     [](const IXMLTNfeProc& r) {
         // Only a wholly blank value is skipped; blanks around other text are part of the value
         // and are kept.
         Inf(r).Get_ide().Set_cUF(QStringLiteral(" 35 "));
         return Inf(r).Get_ide();
     },
     "<ide><cUF> 35 </cUF></ide>"},
    {"no-break spaces are not blank",
     [](const IXMLTNfeProc& r) {
         Inf(r).Get_ide().Set_xJust(NoBreakSpaces);
         return Inf(r).Get_ide();
     },
     "<ide><xJust>\u00A0\u00A0</xJust></ide>"},
    {"an item tax skips it too",
     [](const IXMLTNfeProc& r) {
         const IXMLIPITrib t = Inf(r).Get_det().Add().Get_imposto().Get_IPI().Get_IPITrib();
         // Skipped, so no vBC is created, while the vIPI set below keeps 5.00 in spite of the
         // later empty value.
         t.Set_vBC(Tab);
         t.Set_vIPI(QStringLiteral("5.00"));
         t.Set_vIPI(QString());
         return t;
     },
     "<IPITrib><vIPI>5.00</vIPI></IPITrib>"},
    {"xTexto of obsFisco skips it",
     [](const IXMLTNfeProc& r) {
         const IXMLObsFisco o = Inf(r).Get_infAdic().Get_obsFisco();
         // Within one class the rule differs by member: the attribute is written empty and the
         // text is skipped.
         o.Set_xCampo(QString());
         o.Set_xTexto(QString());
         return o;
     },
     "<obsFisco xCampo=\"\"/>"},
    {"xNome of transporta skips it",
     [](const IXMLTNfeProc& r) {
         const IXMLTransporta t = Inf(r).Get_transp().Get_transporta();
         t.Set_xNome(QString());
         return t;
     },
     "<transporta/>"},
    // Text members that write every value.
    {"infAdProd of det",
     [](const IXMLTNfeProc& r) {
         // Both the attribute nItem and the text infAdProd write an empty value here.
         const IXMLDet d = Inf(r).Get_det().Add();
         d.Set_nItem(QString());
         d.Set_infAdProd(QString());
         return d;
     },
     "<det nItem=\"\"><infAdProd></infAdProd></det>"},
    {"IE of transporta",
     [](const IXMLTNfeProc& r) {
         const IXMLTransporta t = Inf(r).Get_transp().Get_transporta();
         // IE is written even when blank, and the three spaces are kept, while xNome of the same
         // class skips.
         t.Set_IE(Spaces);
         return t;
     },
     "<transporta><IE>   </IE></transporta>"},
    {"xTexto of obsCont",
     [](const IXMLTNfeProc& r) {
         const IXMLObsCont o = Inf(r).Get_infAdic().Get_obsCont();
         o.Set_xCampo(QString());
         // The counterpart in obsFisco skips this value, so the two classes can't share one
         // description.
         o.Set_xTexto(QString());
         return o;
     },
     "<obsCont xCampo=\"\"><xTexto></xTexto></obsCont>"},
    {"the protocol",
     [](const IXMLTNfeProc& r) {
         // Attributes and texts alike write what they are given in both protNFe and infProt, empty
         // or blank.
         const IXMLTProtNFe p = r.Get_protNFe();
         p.Set_versao(QString());
         p.Get_infProt().Set_Id(QString());
         p.Get_infProt().Set_cStat(QString());
         p.Get_infProt().Set_xMotivo(Spaces);
         return p;
     },
     "<protNFe versao=\"\"><infProt Id=\"\"><cStat></cStat><xMotivo>   </xMotivo></infProt></protNFe>"},
    {"the signature group",
     [](const IXMLTNfeProc& r) {
         const IXMLSignatureType s = r.Get_NFe().Get_Signature();
         s.Set_Id(QString());
         const IXMLReferenceType ref = s.Get_SignedInfo().Get_Reference();
         ref.Set_URI(QString());
         // The first Add creates the Transform and the second adds an XPath with the given text,
         // so an empty text still makes an element.
         ref.Get_Transforms().Add().Add(QString());
         ref.Set_DigestValue(QString());
         // The control characters must come out as they went in, neither trimmed nor turned into
         // character references. Parts that were never touched, such as SignatureValue, don't
         // appear.
         s.Get_KeyInfo().Get_X509Data().Set_X509Certificate(Tab);
         return s;
     },
     "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"\">"
     "<SignedInfo><Reference URI=\"\"><Transforms><Transform><XPath></XPath></Transform></Transforms>"
     "<DigestValue></DigestValue></Reference></SignedInfo>"
     "<KeyInfo><X509Data><X509Certificate>\t\r\n</X509Certificate></X509Data></KeyInfo></Signature>"},
    {"dia of forDia writes, its qtde skips",
     [](const IXMLTNfeProc& r) {
         // The new forDia is created by Add, and of its two members only the attribute leaves a
         // trace.
         const IXMLForDia f = Inf(r).Get_cana().Get_forDia().Add();
         f.Set_dia(QString());
         f.Set_qtde(QString());
         return f;
     },
     "<forDia dia=\"\"/>"},
    // Attributes that skip a blank value.
    {"versao and Id of infNFe",
     [](const IXMLTNfeProc& r) {
         const IXMLInfNFe i = Inf(r);
         // Unlike the other attributes in this table, versao and Id skip blanks: 2.00 stays and Id
         // is never created.
         i.Set_versao(QStringLiteral("2.00"));
         i.Set_versao(Spaces);
         i.Set_Id(QString());
         return i;
     },
     "<infNFe versao=\"2.00\"/>"},
    {"versao of nfeProc",
     [](const IXMLTNfeProc& r) {
         r.Set_versao(QString());
         // Called only for its effect: it creates the NFe child, which shows in the text without
         // repeating the namespace it inherits.
         r.Get_NFe();
         return r;
     },
     "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe/></nfeProc>"},
};

TEST(ProcNFeV200Test, SettersSkipBlankValuesExceptTheMembersThatWriteEveryValue) {
    for (const BlankCase& c : BlankCases) {
        SCOPED_TRACE(c.name);
        // The root is a temporary that lives to the end of the expression, so the text has to be
        // taken within it.
        EXPECT_EQ(c.set(NewnfeProc()).XML(), QString::fromUtf8(c.expected));
    }
}

// ---- Lists, roots and the signature ------------------------------------------------------------

IXMLDocument Load(const QString& text) {
    return LoadXMLData(text);
}

TEST(ProcNFeV200Test, ListsPlaceNewItemsAndRefuseAnIndexOutOfBounds) {
    const IXMLInfNFe infNFe = NewnfeProc().Get_NFe().Get_infNFe();
    // An empty list throws on index 0 and, as the text below shows, creates no item.
    EXPECT_THROW(infNFe.Get_det().Items(0), EListError);
    infNFe.Get_ide();
    infNFe.Get_total();
    // Add appends after the last child of infNFe, here after total. Insert(0) makes the item the
    // first child of all, ahead of ide, and not merely the first among the det elements.
    infNFe.Get_det().Add().Set_nItem(QStringLiteral("1"));
    infNFe.Get_det().Insert(0).Set_nItem(QStringLiteral("0"));
    EXPECT_EQ(infNFe.XML(),
              QStringLiteral("<infNFe><det nItem=\"0\"/><ide/><total/><det nItem=\"1\"/></infNFe>"));
    EXPECT_EQ(infNFe.Get_det().Count(), 2);
    // List positions count only the det elements, so the ide and total between them don't matter.
    EXPECT_EQ(infNFe.Get_det().Items(1).Get_nItem(), QStringLiteral("1"));
    // With two items the valid indexes are 0 and 1; the count itself and a negative index both
    // throw.
    EXPECT_THROW(infNFe.Get_det().Items(2), EListError);
    EXPECT_THROW(infNFe.Get_det().Items(-1), EListError);

    // NFref items go between cMunFG and tpImp when added in that order.
    const IXMLIde ide = infNFe.Get_ide();
    // The position of an element follows the order of the calls and not the layout, so a caller
    // has to set members in layout order.
    ide.Set_cMunFG(QStringLiteral("3550308"));
    ide.Get_NFref().Add().Set_refNFe(QStringLiteral("35120818473056000129550010000031851407182636"));
    ide.Set_tpImp(QStringLiteral("1"));
    EXPECT_EQ(ide.XML(), QStringLiteral("<ide><cMunFG>3550308</cMunFG><NFref><refNFe>"
                                        "35120818473056000129550010000031851407182636</refNFe></NFref>"
                                        "<tpImp>1</tpImp></ide>"));
}

TEST(ProcNFeV200Test, NestedListsCountTheirOwnItemsInDocumentOrder) {
    const IXMLTNFe nfe = GetNFe(
        Load(QStringLiteral(
                 "<NFe xmlns=\"%1\"><infNFe><det nItem=\"1\"><prod><cProd>A</cProd>"
                 "<DI><nDI>1</nDI><adi><nAdicao>1</nAdicao></adi><adi><nAdicao>2</nAdicao></"
                 "adi><adi><nAdicao>3</nAdicao></adi></DI>"
                 "<DI><nDI>2</nDI><adi><nAdicao>4</nAdicao></adi><adi/><adi/></DI><xPed>P</xPed>"
                 "<med><nLote>L1</nLote></med><med><nLote>L2</nLote></med></prod></det></infNFe>"
                 "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference><Transforms>"
                 "<Transform "
                 "Algorithm=\"a\"><XPath>x1</XPath><XPath>x2</XPath></Transform></Transforms></Reference>"
                 "</SignedInfo></Signature></NFe>")
                 .arg(NFeNamespace)));
    // Each DI holds three adi, six in all, and the last two of the second are empty. Counting all
    // of them together, or only those with content, would break the checks below.
    const IXMLProd prod = nfe.Get_infNFe().Get_det().Items(0).Get_prod();
    ASSERT_EQ(prod.Get_DI().Count(), 2);
    EXPECT_EQ(prod.Get_DI().Items(1).Get_nDI(), QStringLiteral("2"));
    EXPECT_EQ(prod.Get_DI().Items(0).Get_adi().Count(), 3);
    EXPECT_EQ(prod.Get_DI().Items(1).Get_adi().Items(0).Get_nAdicao(), QStringLiteral("4"));
    // Index 3 is past the end of this DI's own items and must not run on into another group.
    EXPECT_THROW(prod.Get_DI().Items(1).Get_adi().Items(3), EListError);
    EXPECT_EQ(prod.Get_med().Items(1).Get_nLote(), QStringLiteral("L2"));
    // An absent list counts zero items and does not throw.
    EXPECT_EQ(prod.Get_arma().Count(), 0);

    const IXMLTransformsType transforms =
        nfe.Get_Signature().Get_SignedInfo().Get_Reference().Get_Transforms();
    EXPECT_THROW(transforms.Get_Transform(1), EListError);
    const IXMLTransformType transform = transforms.Get_Transform(0);
    // Insert moves the existing texts up by one: x1 and x2 become indexes 1 and 2, and 3 is past
    // the end.
    transform.Insert(0, QStringLiteral("x0"));
    EXPECT_EQ(transform.Get_XPath(0), QStringLiteral("x0"));
    EXPECT_EQ(transform.Get_XPath(2), QStringLiteral("x2"));
    EXPECT_THROW(transform.Get_XPath(3), EListError);
}

TEST(ProcNFeV200Test, RootFunctionsRefuseAnotherElementOrNamespace) {
    // The cases are no namespace, a root name in the wrong letter case, another namespace and
    // another root element.
    const QString cases[] = {QStringLiteral("<NFe><infNFe/></NFe>"),
                             QStringLiteral("<nfe xmlns=\"%1\"><infNFe/></nfe>").arg(NFeNamespace),
                             QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/cte\"/>"),
                             QStringLiteral("<nfeProc xmlns=\"%1\" versao=\"2.00\"/>").arg(NFeNamespace)};
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        // The message is checked as well as the type, hence the explicit try; reaching the line
        // after GetNFe means the document was wrongly accepted.
        try {
            GetNFe(Load(text));
            ADD_FAILURE() << "bound";
        } catch (const EIntfCastError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Interface not supported"));
        }
    }
    // The namespace is compared without regard to letter case, while the element name is not: nfe
    // in lower case is refused above.
    EXPECT_NO_THROW(GetNFe(Load(QStringLiteral("<NFe xmlns=\"HTTP://www.portalfiscal.inf.br/NFE\"/>"))));

    const IXMLTNfeProc nfeProc = NewnfeProc();
    // The namespace is declared when the root is created, so versao comes after it in the text.
    nfeProc.Set_versao(QStringLiteral("2.00"));
    EXPECT_EQ(nfeProc.NamespaceURI(), NFeNamespace);
    EXPECT_EQ(nfeProc.XML(), QStringLiteral("<nfeProc xmlns=\"%1\" versao=\"2.00\"/>").arg(NFeNamespace));
    EXPECT_EQ(NewNFe().XML(), QStringLiteral("<NFe xmlns=\"%1\"/>").arg(NFeNamespace));
}

TEST(ProcNFeV200Test, SignatureIsFoundInItsOwnNamespaceUnderNFeAndProtNFe) {
    // The first Signature inherits the invoice's namespace and holds the text wrong, so a search
    // by name alone would stop there. The right one has a prefix, which must not matter, and the
    // one under protNFe declares its namespace as the default.
    const IXMLTNfeProc nfeProc = GetnfeProc(Load(
        QStringLiteral(
            "<nfeProc "
            "xmlns=\"%1\"><NFe><infNFe/><Signature><SignatureValue>wrong</SignatureValue></Signature>"
            "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"s1\"><ds:SignatureValue>abc"
            "</ds:SignatureValue></ds:Signature></NFe><protNFe "
            "versao=\"2.00\"><infProt><nProt>1</nProt></infProt>"
            "<Signature "
            "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>def</SignatureValue></Signature>"
            "</protNFe></nfeProc>")
            .arg(NFeNamespace)));
    const IXMLSignatureType signature = nfeProc.Get_NFe().Get_Signature();
    EXPECT_EQ(signature.Get_Id(), QStringLiteral("s1"));
    EXPECT_EQ(signature.Get_SignatureValue().Text(), QStringLiteral("abc"));
    EXPECT_EQ(nfeProc.Get_protNFe().Get_Signature().Get_SignatureValue().Text(), QStringLiteral("def"));
    EXPECT_EQ(nfeProc.Get_protNFe().Get_infProt().Get_nProt(), QStringLiteral("1"));

    // An invoice without one gets an empty one of that namespace, once.
    const IXMLTNFe nfe = GetNFe(Load(QStringLiteral("<NFe xmlns=\"%1\"><infNFe/></NFe>").arg(NFeNamespace)));
    // Creates the signature on first access. The next call must find that element again; a second
    // new one would give an empty Id.
    nfe.Get_Signature().Set_Id(QStringLiteral("s2"));
    EXPECT_EQ(nfe.Get_Signature().Get_Id(), QStringLiteral("s2"));
    // Asking for SignedInfo creates it too, which is why it stands in the expected text. It
    // inherits the namespace and doesn't declare it again.
    EXPECT_EQ(nfe.Get_Signature().Get_SignedInfo().NamespaceURI(), SignatureNamespace);
    EXPECT_EQ(nfe.XML(),
              QStringLiteral("<NFe xmlns=\"%1\"><infNFe/><Signature xmlns=\"%2\" Id=\"s2\"><SignedInfo/>"
                             "</Signature></NFe>")
                  .arg(NFeNamespace, SignatureNamespace));
}

TEST(ProcNFeV200Test, ReadingAnAbsentMemberLeavesItEmptyBehind) {
    const IXMLInfNFe infNFe = NewNFe().Get_infNFe();
    // Set first on purpose: containers are placed in the order they are first touched, so entrega
    // ends up before ide.
    infNFe.Get_entrega().Set_xMun(QStringLiteral("Campinas"));
    // Reading an absent text member gives an empty text and also leaves an element with empty text
    // behind, so a plain read changes the document.
    EXPECT_EQ(infNFe.Get_ide().Get_xJust(), QString());
    EXPECT_EQ(infNFe.Get_retirada().Get_xMun(), QString());
    EXPECT_EQ(infNFe.Get_entrega().Get_xMun(), QStringLiteral("Campinas"));
    // One chain creates five levels: the item, prod, veicProd and chassi on top of the list call's
    // own parent, the last of them by a read alone.
    EXPECT_EQ(infNFe.Get_det().Add().Get_prod().Get_veicProd().Get_chassi(), QString());
    // The second read of entrega found an existing element and added nothing, while the reads of
    // ide, retirada and veicProd each left their path in the text.
    EXPECT_EQ(
        infNFe.XML(),
        QStringLiteral("<infNFe><entrega><xMun>Campinas</xMun></entrega><ide><xJust></xJust></ide>"
                       "<retirada><xMun></xMun></retirada><det><prod><veicProd><chassi></chassi></veicProd>"
                       "</prod></det></infNFe>"));
}

}  // namespace
