/*
 * Checks the CT-e 3.00 XML binding against hand-kept XML text in both directions: what the setters
 * write must equal the text, and what the getters read must equal the values in it. The sample
 * tests send a TWalk in Build or Read mode through the walks of Samples(); the others load a
 * document of their own and go down from GetcteProc by chains of getters. A compile-time block
 * between them checks which types the getters return and which tags a class offers at all. The two
 * table tests load a fresh document for each case, so no case sees what another wrote.
 */
#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <type_traits>

#include "fiscal/bindings/cte300/CTeSamples.h"
#include "support/PrintQString.h"

namespace {

using namespace procCTe_v300;
using namespace cte300samples;

const QString CTeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/cte");

// A cteProc of the CT-e namespace around the given content of infCte.
IXMLCteProc LoadInfCte(const QString& content) {
    // The two-argument arg fills both places in one pass, so a "%1" inside the content would stay
    // as it is. The content goes in as raw markup: it must leave the whole well-formed, but it may
    // close infCte itself to put siblings beside it, as the signature test does. Its elements
    // inherit the default namespace declared on cteProc.
    return GetcteProc(
        LoadXMLData(QStringLiteral("<cteProc xmlns=\"%1\"><CTe><infCte>%2</infCte></CTe></cteProc>")
                        .arg(CTeNamespace, content)));
}

// Starts from a document without a root, so GetcteProc has to create cteProc before the walk can
// fill it. Comparing the whole text also checks the order of elements, the namespace declarations
// and the form of empty nodes, which a comparison of single values would let through.
TEST(ProcCTeV300Test, SamplesBuiltThroughTheSettersMatchTheirText) {
    for (const Sample& sample : Samples()) {
        IXMLDocument document = NewXMLDocument(QStringLiteral("1.0"));
        sample.walk(TWalk(TWalk::Build), GetcteProc(document));

        EXPECT_EQ(document->XML(), Compact(FixtureText(QString::fromUtf8(sample.file)))) << sample.file;
    }
}

// The walk compares each value itself; the comparison afterwards is for side effects. If a getter
// added an element for an absent group, the text after reading would differ from the text loaded.
// The fixture is compacted before loading so that the two can be compared directly.
TEST(ProcCTeV300Test, SamplesReadBackThroughEveryGroupAndReadingCreatesNothing) {
    for (const Sample& sample : Samples()) {
        // The expectations fail inside the walk, which knows nothing of the sample, so the trace
        // adds the file name to their messages.
        SCOPED_TRACE(sample.file);
        const QString text = Compact(FixtureText(QString::fromUtf8(sample.file)));
        IXMLDocument document = LoadXMLData(text);

        sample.walk(TWalk(TWalk::Read), GetcteProc(document));

        EXPECT_EQ(document->XML(), text);
    }
}

// The root must match in both local name and namespace. The rejected ones are wrong in both, in
// the namespace alone, by having no namespace, and by being an inner CT-e element in the right
// namespace.
TEST(ProcCTeV300Test, RootFunctionFailsOnAnotherElementOrNamespace) {
    const char* const others[] = {
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>",
        "<cteProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>",
        "<cteProc/>",
        "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"/>",
    };
    for (const char* text : others) {
        EXPECT_THROW(GetcteProc(LoadXMLData(QString::fromUtf8(text))), EIntfCastError) << text;
    }
    // The prefix plays no part: c:cteProc is accepted because c is bound to the CT-e namespace.
    // Its versao attribute carries no prefix and is still found.
    IXMLCteProc prefixed = GetcteProc(
        LoadXMLData(QStringLiteral("<c:cteProc xmlns:c=\"%1\" versao=\"3.00\"/>").arg(CTeNamespace)));
    EXPECT_EQ(prefixed.Get_versao(), QStringLiteral("3.00"));
}

// Edits go through separately fetched nodes of one document, which is then written out and parsed
// again. Reading from the second document proves that the values reached the text and not just the
// nodes in memory.
TEST(ProcCTeV300Test, EditsOfSeveralGroupsAreWrittenBackAndReparsed) {
    IXMLDocument document = LoadXMLData(Compact(FixtureText(QStringLiteral("cte300-normal-road-toma3.xml"))));
    IXMLInfCte infCte = GetcteProc(document).Get_CTe().Get_infCte();
    infCte.Get_ide().Set_nCT(QStringLiteral("000004521"));
    infCte.Get_ide().Set_xJust(QString());
    // The blanks around the amount are deliberate: they have to survive the setter, the writing
    // and the parsing, so the value expected below has them too.
    infCte.Get_vPrest().Get_Comp().Items(1).Set_vComp(QStringLiteral(" 120.00 "));
    // Index 3 is the end of the list here: the count of 4 expected below means that the sample
    // brings three infQ, at 0 to 2. Insert thus accepts an index equal to the count and appends.
    infCte.Get_infCTeNorm().Get_infCarga().Get_infQ().Insert(3).Set_cUnid(QStringLiteral("02"));
    infCte.Get_infCTeNorm().Get_cobr().Get_dup().Items(2).Set_vDup(QStringLiteral("616.68"));
    GetcteProc(document).Get_protCTe().Get_infProt().Set_nProt(QStringLiteral("0135240000456789"));

    IXMLDocument reparsed = LoadXMLData(document->XML());
    IXMLCteProc cteProc = GetcteProc(reparsed);
    IXMLInfCte again = cteProc.Get_CTe().Get_infCte();
    EXPECT_EQ(again.Get_ide().Get_nCT(), QStringLiteral("000004521"));
    EXPECT_EQ(again.Get_vPrest().Get_Comp().Items(1).Get_vComp(), QStringLiteral(" 120.00 "));
    // The neighbour of the edited item keeps the sample's value, so the edit touched index 1
    // alone.
    EXPECT_EQ(again.Get_vPrest().Get_Comp().Items(2).Get_vComp(), QStringLiteral("230.00"));
    IXMLInfQList infQ = again.Get_infCTeNorm().Get_infCarga().Get_infQ();
    // An assertion and not an expectation, because the indexed reads after it would throw on a
    // shorter list.
    ASSERT_EQ(infQ.Count(), 4);
    EXPECT_EQ(infQ.Items(0).Get_cUnid(), QStringLiteral("02"));
    EXPECT_EQ(infQ.Items(1).Get_cUnid(), QStringLiteral("01"));
    EXPECT_EQ(again.Get_infCTeNorm().Get_cobr().Get_dup().Items(2).Get_vDup(), QStringLiteral("616.68"));
    EXPECT_EQ(cteProc.Get_protCTe().Get_infProt().Get_nProt(), QStringLiteral("0135240000456789"));
    // The empty justification is an element of its own, after the taker, and stays one.
    EXPECT_TRUE(infCte.Get_ide().XML().endsWith(QStringLiteral("</toma3><xJust></xJust></ide>")));
    // The getter gives an empty string both for an empty element and for an absent one, so only
    // HasElement can tell that xJust was really kept.
    EXPECT_TRUE(again.Get_ide().HasElement("xJust"));
    EXPECT_EQ(again.Get_ide().Get_xJust(), QString());
}

// ---- The departures from the plain pattern -----------------------------------------------------

#define GETTER_CONCEPT(tag)                       \
    template <class T>                            \
    concept Has_##tag = requires(const T& node) { \
        node.Get_##tag();                         \
    };
// Each concept holds when the class has a callable getter for exactly that tag. This lets the
// assertions below state that a getter does not exist, which a direct call could only show by
// failing to compile.
GETTER_CONCEPT(chCte)
GETTER_CONCEPT(chCTe)
GETTER_CONCEPT(subser)
GETTER_CONCEPT(subserie)
GETTER_CONCEPT(fone)
GETTER_CONCEPT(rodo)

template <class Getter, class Expected>
constexpr bool Gives = std::is_same_v<std::invoke_result_t<Getter>, Expected>;

// One address type for the taker and the four parties; the issuer's own; ICMS bound to TImp.
static_assert(std::is_same_v<decltype(IXMLToma4().Get_enderToma()), IXMLTEndereco>);
// decltype does not evaluate its operand, so the default-constructed nodes in these assertions are
// never made and only the declared return types count.
static_assert(std::is_same_v<decltype(IXMLRem().Get_enderReme()), IXMLTEndereco>);
static_assert(std::is_same_v<decltype(IXMLExped().Get_enderExped()), IXMLTEndereco>);
static_assert(std::is_same_v<decltype(IXMLReceb().Get_enderReceb()), IXMLTEndereco>);
static_assert(std::is_same_v<decltype(IXMLDest().Get_enderDest()), IXMLTEndereco>);
static_assert(std::is_same_v<decltype(IXMLEmit().Get_enderEmit()), IXMLTEndeEmi>);
static_assert(std::is_same_v<decltype(IXMLImp().Get_ICMS()), IXMLTImp>);
// One cargo-unit list wherever cargo units stand; the seals of each kind of unit apart.
static_assert(std::is_same_v<decltype(IXMLInfNF().Get_infUnidCarga()), IXMLTUnidCargaList>);
static_assert(std::is_same_v<decltype(IXMLInfNFe().Get_infUnidCarga()), IXMLTUnidCargaList>);
static_assert(std::is_same_v<decltype(IXMLInfOutros().Get_infUnidCarga()), IXMLTUnidCargaList>);
static_assert(std::is_same_v<decltype(IXMLTUnidadeTransp().Get_infUnidCarga()), IXMLTUnidCargaList>);
// Both seal classes hold an nLacre, so they could easily be merged into one; the assertion keeps
// them two types.
static_assert(!std::is_same_v<IXMLLacUnidCarga, IXMLLacUnidTransp>);
// The key and series tags as the schema spells them; the issuer's phone only in its address; the
// modal's content outside the binding.
static_assert(Has_chCte<IXMLInfCteAnu> && !Has_chCTe<IXMLInfCteAnu>);
// chCte and chCTe differ only in the case of one letter. Asserting one spelling and denying the
// other keeps a class from offering both or the wrong one.
static_assert(Has_chCte<IXMLInfCteSub> && !Has_chCTe<IXMLInfCteSub>);
static_assert(Has_chCTe<IXMLInfCteComp> && Has_chCTe<IXMLIdDocAntEle> && Has_chCTe<IXMLInfProt>);
static_assert(Has_subser<IXMLIdDocAntPap> && !Has_subserie<IXMLIdDocAntPap>);
static_assert(Has_subserie<IXMLRefNF> && !Has_subser<IXMLRefNF>);
static_assert(!Has_fone<IXMLEmit> && Has_fone<IXMLTEndeEmi>);
// Without a getter for it, the content of infModal is reached by ChildNodes with the tag name, as
// the modal test does.
static_assert(!Has_rodo<IXMLInfModal>);
// Classes shared word for word with the NF-e are this unit's own.
static_assert(!std::is_same_v<IXMLCobr, procNFe_v400::IXMLCobr>);
// The names are equal in both namespaces, so an alias to the NF-e class would compile unnoticed
// everywhere else.
static_assert(!std::is_same_v<IXMLSignatureType_ds, procNFe_v400::IXMLSignatureType_ds>);
static_assert(!std::is_same_v<IXMLTransformsType_ds, procNFe_v400::IXMLTransformsType_ds>);

// docAnt and infServVinc are elements and collections at once: they add, insert and count their
// items directly, with no list object between. B is added first and A inserted at 0, so the order
// A, B can only come from the insertion, not from the order of the calls.
TEST(ProcCTeV300Test, CollectionElementsAddAndInsertTheirOwnItems) {
    IXMLInfCTeNorm norm = LoadInfCte(QStringLiteral("<infCTeNorm><docAnt/><infServVinc/></infCTeNorm>"))
                              .Get_CTe()
                              .Get_infCte()
                              .Get_infCTeNorm();
    IXMLDocAnt docAnt = norm.Get_docAnt();
    docAnt.Add().Set_xNome(QStringLiteral("B"));
    docAnt.Insert(0).Set_xNome(QStringLiteral("A"));
    IXMLInfServVinc linked = norm.Get_infServVinc();
    linked.Add().Set_chCTeMultimodal(QStringLiteral("2"));
    linked.Insert(0).Set_chCTeMultimodal(QStringLiteral("1"));

    ASSERT_EQ(docAnt.Count(), 2);
    EXPECT_EQ(docAnt.Get_emiDocAnt(0).Get_xNome(), QStringLiteral("A"));
    EXPECT_EQ(docAnt.Get_emiDocAnt(1).Get_xNome(), QStringLiteral("B"));
    // Two items have the indexes 0 and 1, so 2 is the first index past the end; the check on
    // infServVinc below takes the other side, -1.
    EXPECT_THROW(docAnt.Get_emiDocAnt(2), EListError);
    EXPECT_EQ(linked.Get_infCTeMultimodal(0).Get_chCTeMultimodal(), QStringLiteral("1"));
    EXPECT_THROW(linked.Get_infCTeMultimodal(-1), EListError);
    // The text shows what the getters cannot: the items stand directly in their container, each
    // under its own tag.
    EXPECT_EQ(norm.XML(),
              QStringLiteral("<infCTeNorm><docAnt><emiDocAnt><xNome>A</xNome></emiDocAnt><emiDocAnt><xNome>B"
                             "</xNome></emiDocAnt></docAnt><infServVinc><infCTeMultimodal><chCTeMultimodal>1"
                             "</chCTeMultimodal></infCTeMultimodal><infCTeMultimodal><chCTeMultimodal>2"
                             "</chCTeMultimodal></infCTeMultimodal></infServVinc></infCTeNorm>"));
}

TEST(ProcCTeV300Test, TransformsListTransformsAndATransformItsXPathTexts) {
    // The loaded document has no Signature. The getters still give nodes all the way down, and
    // writing to the last of them is enough to start building the branch.
    IXMLReferenceType_ds reference =
        LoadInfCte(QString()).Get_CTe().Get_Signature().Get_SignedInfo().Get_Reference();
    IXMLTransformsType_ds transforms = reference.Get_Transforms();
    IXMLTransformType_ds second = transforms.Add();
    second.Set_Algorithm(QStringLiteral("c14n"));
    // The insertion ahead of it moves the element behind second from index 0 to 1, yet second goes
    // on being used below. A node follows its element, not a position.
    transforms.Insert(0).Set_Algorithm(QStringLiteral("enveloped"));
    // An XPath item is nothing but text, so Add and Insert take the value itself and Add returns a
    // plain TXMLNode, where the collections above return a typed item to fill.
    TXMLNode last = second.Add(QStringLiteral("b"));
    second.Insert(0, QStringLiteral("a"));

    ASSERT_EQ(transforms.Count(), 2);
    EXPECT_EQ(transforms.Get_Transform(0).Get_Algorithm(), QStringLiteral("enveloped"));
    EXPECT_EQ(transforms.Get_Transform(1).Get_Algorithm(), QStringLiteral("c14n"));
    ASSERT_EQ(second.Count(), 2);
    EXPECT_EQ(second.Get_XPath(0), QStringLiteral("a"));
    EXPECT_EQ(second.Get_XPath(1), QStringLiteral("b"));
    // The node is in the signature namespace but prints without a declaration, since an ancestor
    // already carries it.
    EXPECT_EQ(last.XML(), QStringLiteral("<XPath>b</XPath>"));
    EXPECT_THROW(second.Get_XPath(2), EListError);
    EXPECT_THROW(transforms.Get_Transform(2), EListError);
}

// A valid CT-e signs in the XML-signature namespace: reading its signature finds it there and leaves
// the document as it was; a Signature in the CT-e namespace is not the document's signature.
TEST(ProcCTeV300Test, SignatureIsReadInItsOwnNamespaceWithoutChangingTheDocument) {
    const QString signature = QStringLiteral(
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>abc</SignatureValue></Signature>");
    // The content closes infCte and opens a second one, so the document becomes CTe with infCte,
    // Signature, infCte. That is how the signature comes to stand beside infCte and not inside it.
    IXMLCteProc own = LoadInfCte(QStringLiteral("</infCte>") + signature + QStringLiteral("<infCte>"));
    // Taken before the first getter runs; a later snapshot would already contain whatever the
    // reading had changed.
    const QString before = own.OwnerDocument()->XML();
    IXMLCteProc foreign =
        LoadInfCte(QStringLiteral("</infCte><Signature><SignatureValue>abc</SignatureValue></Signature><infCte>"));

    EXPECT_EQ(own.Get_CTe().Get_Signature().Get_SignatureValue().Text(), QStringLiteral("abc"));
    EXPECT_EQ(own.Get_CTe().Get_Signature().NamespaceURI(), QString::fromLatin1(XMLSignatureNamespace));
    EXPECT_EQ(own.OwnerDocument()->XML(), before);
    // The element has the right name and a value, but in the CT-e namespace. The getter passes
    // over it and answers as for an absent signature, with empty text instead of "abc".
    EXPECT_EQ(foreign.Get_CTe().Get_Signature().Get_SignatureValue().Text(), QString());
}

// Of infModal the binding knows the version attribute only. The modal's own group, here aereo, is
// read by tag name through generic nodes.
TEST(ProcCTeV300Test, ModalBindsOnlyItsVersion) {
    IXMLInfModal infModal =
        LoadInfCte(QStringLiteral("<infCTeNorm><infModal versaoModal=\"3.00\"><aereo><nMinu>9</nMinu></aereo>"
                                  "</infModal></infCTeNorm>"))
            .Get_CTe()
            .Get_infCte()
            .Get_infCTeNorm()
            .Get_infModal();

    EXPECT_EQ(infModal.Get_versaoModal(), QStringLiteral("3.00"));
    EXPECT_EQ(infModal.ChildNodes("aereo").ChildNodes("nMinu").Text(), QStringLiteral("9"));
}

// ---- Edge cases of each group ------------------------------------------------------------------

struct GetterCase {
    // Shown when the case fails, to tell the table's entries apart.
    const char* name;
    const char* content;  // of infCte
    // Gets infCte but is not confined to it: through OwnerDocument a case can climb to the root
    // and read the protocol.
    std::function<QString(const IXMLInfCte&)> read;
    const char* expected;
};

// Some cases join several values with a bar, so that one comparison covers a present node and an
// absent one beside it: "1|" means that the first held 1 and the second was empty.
TEST(ProcCTeV300Test, GettersReadTheTextAsWrittenAndAbsentNodesAsEmpty) {
    const GetterCase cases[] = {
        {"leading zeros of the number", "<ide><nCT>000123</nCT></ide>",
         [](const IXMLInfCte& i) { return i.Get_ide().Get_nCT(); }, "000123"},
        {"the Id unsplit", "", [](const IXMLInfCte& i) { return i.Get_Id(); }, ""},
        {"toma4 of a toma3 document", "<ide><toma3><toma>0</toma></toma3></ide>",
         [](const IXMLInfCte& i) { return i.Get_ide().Get_toma4().Get_CNPJ(); }, ""},
        {"blanks of an observation", "<compl><ObsCont xCampo=\" a \"><xTexto> b </xTexto></ObsCont></compl>",
         [](const IXMLInfCte& i) {
             IXMLObsCont obs = i.Get_compl().Get_ObsCont().Items(0);
             return obs.Get_xCampo() + QLatin1Char('|') + obs.Get_xTexto();
         },
         " a | b "},
        {"CNPJ of a sender with a CPF", "<rem><CPF>32165498791</CPF></rem>",
         [](const IXMLInfCte& i) { return i.Get_rem().Get_CNPJ(); }, ""},
        {"the service total as written", "<vPrest><vTPrest>1850.50</vTPrest></vPrest>",
         [](const IXMLInfCte& i) { return i.Get_vPrest().Get_vTPrest(); }, "1850.50"},
        {"ICMS00 of a simplified-regime document",
         "<imp><ICMS><ICMSSN><CST>90</CST><indSN>1</indSN></ICMSSN></ICMS></imp>",
         [](const IXMLInfCte& i) {
             // Only ICMSSN is in the document. Its indSN gives 1 and the CST of the absent ICMS00
             // gives nothing; the 90 of ICMSSN must not show up there, hence "1|".
             IXMLTImp icms = i.Get_imp().Get_ICMS();
             return icms.Get_ICMSSN().Get_indSN() + QLatin1Char('|') + icms.Get_ICMS00().Get_CST();
         },
         "1|"},
        {"ICMS of the final state absent", "<imp/>",
         [](const IXMLInfCte& i) { return i.Get_imp().Get_ICMSUFFim().Get_vICMSUFIni(); }, ""},
        {"an absent other-category text", "<infCTeNorm><infCarga><vCarga>1</vCarga></infCarga></infCTeNorm>",
         [](const IXMLInfCte& i) { return i.Get_infCTeNorm().Get_infCarga().Get_xOutCat(); }, ""},
        {"the other references of a paper invoice",
         "<infCTeNorm><infCteSub><tomaICMS><refNF><subserie>1</subserie></refNF></tomaICMS></infCteSub>"
         "</infCTeNorm>",
         [](const IXMLInfCte& i) {
             // The invoice is referred to by refNF alone, so the two other references add only
             // their bars: "1||".
             IXMLTomaICMS toma = i.Get_infCTeNorm().Get_infCteSub().Get_tomaICMS();
             return toma.Get_refNF().Get_subserie() + QLatin1Char('|') + toma.Get_refNFe() +
                    QLatin1Char('|') + toma.Get_refCte();
         },
         "1||"},
        {"the other document of an authorised person", "<autXML><CPF>14725836982</CPF></autXML>",
         [](const IXMLInfCte& i) { return i.Get_autXML().Items(0).Get_CNPJ(); }, ""},
        {"a protocol without a signature", "",
         [](const IXMLInfCte& i) {
             // The protocol is a sibling of CTe, out of reach from infCte, so the case starts
             // again at the root. The absent signature still comes back as an empty element that
             // declares the signature namespace.
             return GetcteProc(i.OwnerDocument()).Get_protCTe().Get_Signature().XML();
         },
         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/>"},
    };
    for (const GetterCase& c : cases) {
        IXMLInfCte infCte = LoadInfCte(QString::fromUtf8(c.content)).Get_CTe().Get_infCte();
        EXPECT_EQ(c.read(infCte), QString::fromUtf8(c.expected)) << c.name;
    }
}

struct SetterCase {
    const char* name;
    // Returns the node whose text is compared, which may be an ancestor of the one written, so
    // that the position among siblings is checked as well.
    std::function<TXMLNode(const IXMLInfCte&)> write;
    const char* expected;  // the written node
};

// Each case starts from an empty infCte, so the expected text holds just what the case wrote and
// the elements needed to reach it.
TEST(ProcCTeV300Test, SettersWriteTheValueUnchangedAnEmptyOneAsAnEmptyNode) {
    const SetterCase cases[] = {
        {"empty justification after the taker",
         [](const IXMLInfCte& i) {
             i.Get_ide().Get_toma3().Set_toma(QStringLiteral("0"));
             i.Get_ide().Set_dhCont(QStringLiteral("2024-05-20T08:00:00-03:00"));
             // Setting an empty string creates the element and writes it as an opening and a
             // closing tag. An element without any content written to it prints in the short form,
             // as infCte does in the last case.
             i.Get_ide().Set_xJust(QString());
             return i.Get_ide();
         },
         "<ide><toma3><toma>0</toma></toma3><dhCont>2024-05-20T08:00:00-03:00</dhCont><xJust></xJust></ide>"},
        {"empty observation text and attribute",
         [](const IXMLInfCte& i) {
             // For an attribute, the empty value is likewise written, as xCampo="", and not left
             // out.
             IXMLObsFisco obs = i.Get_compl().Get_ObsFisco().Add();
             obs.Set_xCampo(QString());
             obs.Set_xTexto(QString());
             return obs;
         },
         "<ObsFisco xCampo=\"\"><xTexto></xTexto></ObsFisco>"},
        {"email of the taker after its address",
         [](const IXMLInfCte& i) {
             IXMLToma4 toma4 = i.Get_ide().Get_toma4();
             toma4.Get_enderToma().Set_UF(QStringLiteral("SP"));
             toma4.Set_email(QStringLiteral("a@b.example"));
             return toma4;
         },
         "<toma4><enderToma><UF>SP</UF></enderToma><email>a@b.example</email></toma4>"},
        {"weight with its blanks and an empty one",
         [](const IXMLInfCte& i) {
             IXMLInfNFList invoices = i.Get_infCTeNorm().Get_infDoc().Get_infNF();
             invoices.Add().Set_nPeso(QStringLiteral(" 35.500 "));
             // The second invoice gets an empty weight, so the expected text has two infNF: one
             // with its blanks kept, one with an empty nPeso.
             invoices.Add().Set_nPeso(QString());
             return i.Get_infCTeNorm().Get_infDoc();
         },
         "<infDoc><infNF><nPeso> 35.500 </nPeso></infNF><infNF><nPeso></nPeso></infNF></infDoc>"},
        {"empty globalised observation",
         [](const IXMLInfCte& i) {
             // The node is fetched once to write and once more to return; both calls reach the
             // same element, or the returned text would lack xObs.
             i.Get_infCTeNorm().Get_infGlobalizado().Set_xObs(QString());
             return i.Get_infCTeNorm().Get_infGlobalizado();
         },
         "<infGlobalizado><xObs></xObs></infGlobalizado>"},
        {"software company's empty email and phone with blanks",
         [](const IXMLInfCte& i) {
             i.Get_infEmpresaSoft().Set_email(QString());
             i.Get_infEmpresaSoft().Set_fone(QStringLiteral(" 11 3030-4050 "));
             return i.Get_infEmpresaSoft();
         },
         "<infEmpresaSoft><email></email><fone> 11 3030-4050 </fone></infEmpresaSoft>"},
        {"empty certificate and digest, protocol number with zeros and blanks",
         [](const IXMLInfCte& i) {
             // The signature and the protocol lie outside infCte, so the case writes from the root
             // and returns it. The expected text therefore also shows where they go: Signature
             // after infCte within CTe, and protCTe after CTe.
             IXMLCteProc cteProc = GetcteProc(i.OwnerDocument());
             IXMLReferenceType_ds reference =
                 cteProc.Get_CTe().Get_Signature().Get_SignedInfo().Get_Reference();
             reference.Set_DigestValue(QString());
             cteProc.Get_CTe().Get_Signature().Get_KeyInfo().Get_X509Data().Set_X509Certificate(QString());
             cteProc.Get_protCTe().Get_infProt().Set_nProt(QStringLiteral(" 0135 "));
             return cteProc;
         },
         "<cteProc "
         "xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte/><Signature "
         "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference>"
         "<DigestValue></DigestValue></Reference></SignedInfo><KeyInfo><X509Data><X509Certificate>"
         "</X509Certificate></X509Data></KeyInfo></Signature></CTe><protCTe><infProt><nProt> 0135 </nProt>"
         "</infProt></protCTe></cteProc>"},
    };
    for (const SetterCase& c : cases) {
        IXMLInfCte infCte = LoadInfCte(QString()).Get_CTe().Get_infCte();
        EXPECT_EQ(c.write(infCte).XML(), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Items are counted by tag and not by position among all children. The ObsFisco stands between the
// two ObsCont, yet ObsCont counts 2 and its index 1 is the one with xCampo 2.
TEST(ProcCTeV300Test, ListsCountTheirOwnItemsInOrderAndRejectAnIndexOutside) {
    IXMLInfCte infCte =
        LoadInfCte(
            QStringLiteral("<compl><xObs>o</xObs><ObsCont xCampo=\"1\"/><ObsFisco xCampo=\"f\"/>"
                           "<ObsCont xCampo=\"2\"/></compl><infCTeNorm><infDoc><infNFe><chave>1</chave>"
                           "</infNFe><infNFe><chave>2</chave></infNFe></infDoc></infCTeNorm>"))
            .Get_CTe()
            .Get_infCte();
    // The trailing underscore is needed: compl is a reserved word in C++, another spelling of the
    // operator ~.
    IXMLCompl compl_ = infCte.Get_compl();
    IXMLInfDoc infDoc = infCte.Get_infCTeNorm().Get_infDoc();

    ASSERT_EQ(compl_.Get_ObsCont().Count(), 2);
    EXPECT_EQ(compl_.Get_ObsCont().Items(1).Get_xCampo(), QStringLiteral("2"));
    EXPECT_EQ(compl_.Get_ObsFisco().Count(), 1);
    EXPECT_EQ(infDoc.Get_infNFe().Count(), 2);
    EXPECT_EQ(infDoc.Get_infNFe().Items(1).Get_chave(), QStringLiteral("2"));
    // A list whose tag does not occur is an empty list, not an error; only asking it for an item
    // throws, as index 0 does below.
    EXPECT_EQ(infDoc.Get_infNF().Count(), 0);
    EXPECT_EQ(infDoc.Get_infOutros().Count(), 0);
    EXPECT_THROW(compl_.Get_ObsCont().Items(2), EListError);
    EXPECT_THROW(infDoc.Get_infNF().Items(0), EListError);
    EXPECT_THROW(infCte.Get_autXML().Items(-1), EListError);
}

// Alternatives of the schema's choices that no sample holds, written through every accessor they
// have and compared with the text the schema gives them.
TEST(ProcCTeV300Test, ChoicesNoSampleHoldsAreWrittenInTheirOrder) {
    IXMLInfCte infCte = LoadInfCte(QString()).Get_CTe().Get_infCte();
    IXMLEntrega entrega = infCte.Get_compl().Get_Entrega();
    entrega.Get_semData().Set_tpPer(QStringLiteral("0"));
    IXMLNoPeriodo period = entrega.Get_noPeriodo();
    period.Set_tpPer(QStringLiteral("4"));
    period.Set_dIni(QStringLiteral("2024-05-01"));
    period.Set_dFim(QStringLiteral("2024-05-03"));
    entrega.Get_semHora().Set_tpHor(QStringLiteral("0"));
    entrega.Get_comHora().Set_tpHor(QStringLiteral("1"));
    entrega.Get_comHora().Set_hProg(QStringLiteral("10:00:00"));
    IXMLTImp icms = infCte.Get_imp().Get_ICMS();
    // The setters share one signature, so a braced list of member pointers can be looped over.
    // Each turn fetches ICMS60 again, and still all five values of 6 end up in a single element,
    // because the getter returns the existing one.
    for (const auto& set : {&IXMLICMS60::Set_CST, &IXMLICMS60::Set_vBCSTRet, &IXMLICMS60::Set_vICMSSTRet,
                            &IXMLICMS60::Set_pICMSSTRet, &IXMLICMS60::Set_vCred}) {
        (icms.Get_ICMS60().*set)(QStringLiteral("6"));
    }
    for (const auto& set : {&IXMLICMS90::Set_CST, &IXMLICMS90::Set_pRedBC, &IXMLICMS90::Set_vBC,
                            &IXMLICMS90::Set_pICMS, &IXMLICMS90::Set_vICMS, &IXMLICMS90::Set_vCred}) {
        (icms.Get_ICMS90().*set)(QStringLiteral("9"));
    }
    IXMLInfNF paper = infCte.Get_infCTeNorm().Get_infDoc().Get_infNF().Add();
    paper.Set_nRoma(QStringLiteral("R1"));
    paper.Set_nPed(QStringLiteral("P1"));
    paper.Set_PIN(QStringLiteral("123456"));
    paper.Set_dPrev(QStringLiteral("2024-05-05"));
    IXMLTUnidadeTransp truck = paper.Get_infUnidTransp().Add();
    // Seals exist at two levels, on the transport unit and on the cargo unit inside it. The values
    // T and C differ so that the text shows which list each one landed in.
    truck.Get_lacUnidTransp().Add().Set_nLacre(QStringLiteral("T"));
    truck.Get_infUnidCarga().Add().Get_lacUnidCarga().Add().Set_nLacre(QStringLiteral("C"));
    IXMLInfCteSub sub = infCte.Get_infCTeNorm().Get_infCteSub();
    sub.Set_refCteAnu(QStringLiteral("K1"));
    // All three ways to refer to the taker's document are written side by side in one tomaICMS,
    // each with a value of its own, so a setter writing to the wrong tag would show.
    sub.Get_tomaICMS().Set_refNFe(QStringLiteral("K2"));
    sub.Get_tomaICMS().Get_refNF().Set_CPF(QStringLiteral("32165498791"));
    sub.Get_tomaICMS().Set_refCte(QStringLiteral("K3"));

    // Each branch is compared by its own XML, which keeps the expected texts short and free of the
    // namespace declared at the root.
    EXPECT_EQ(
        infCte.Get_compl().XML(),
        QStringLiteral("<compl><Entrega><semData><tpPer>0</tpPer></semData><noPeriodo><tpPer>4</tpPer>"
                       "<dIni>2024-05-01</dIni><dFim>2024-05-03</dFim></noPeriodo><semHora><tpHor>0</tpHor>"
                       "</semHora><comHora><tpHor>1</tpHor><hProg>10:00:00</hProg></comHora></Entrega>"
                       "</compl>"));
    EXPECT_EQ(icms.XML(),
              QStringLiteral("<ICMS><ICMS60><CST>6</CST><vBCSTRet>6</vBCSTRet><vICMSSTRet>6</vICMSSTRet>"
                             "<pICMSSTRet>6</pICMSSTRet><vCred>6</vCred></ICMS60><ICMS90><CST>9</CST>"
                             "<pRedBC>9</pRedBC><vBC>9</vBC><pICMS>9</pICMS><vICMS>9</vICMS><vCred>9"
                             "</vCred></ICMS90></ICMS>"));
    EXPECT_EQ(
        paper.XML(),
        QStringLiteral("<infNF><nRoma>R1</nRoma><nPed>P1</nPed><PIN>123456</PIN><dPrev>2024-05-05</dPrev>"
                       "<infUnidTransp><lacUnidTransp><nLacre>T</nLacre></lacUnidTransp><infUnidCarga>"
                       "<lacUnidCarga><nLacre>C</nLacre></lacUnidCarga></infUnidCarga></infUnidTransp>"
                       "</infNF>"));
    EXPECT_EQ(sub.XML(),
              QStringLiteral("<infCteSub><refCteAnu>K1</refCteAnu><tomaICMS><refNFe>K2</refNFe><refNF>"
                             "<CPF>32165498791</CPF></refNF><refCte>K3</refCte></tomaICMS></infCteSub>"));
}

}  // namespace
