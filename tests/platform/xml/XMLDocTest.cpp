/*
 * Exercises the XML layer from loading text or files, through node handles and lists, up to typed
 * bindings and views. Looking up a child or attribute by default creates it when absent, so many
 * tests compare the written XML after the reads to see what was added. Names are matched together
 * with the parent's namespace, ignoring its letter case. Handles to one element share the same
 * tree, and a change through one must be seen by the others. The last tests cover the ways that
 * read without creating.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/xml/XMLBinding.h"
#include "platform/xml/XMLDoc.h"

// GoogleTest finds PrintTo through the namespace of the argument's type, so it stands outside the
// unnamed namespace, next to QString.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace {

TXMLNode Root(const QString& text) {
    // The document handle is a temporary that ends here, so the callers count on the returned node
    // to keep the tree alive.
    return LoadXMLData(text)->DocumentElement();
}

TEST(XMLDocTest, AbsentChildIsCreatedOnceAtTheEndWithTheParentsPrefix) {
    TXMLNode root = Root(QStringLiteral("<n:a xmlns:n=\"urn:x\"><n:b>1</n:b></n:a>"));

    EXPECT_EQ(root.ChildNodes("b").Text(), QStringLiteral("1"));
    TXMLNode created = root.ChildNodes("c");
    EXPECT_EQ(created.NodeName(), QStringLiteral("n:c"));
    EXPECT_EQ(created.NamespaceURI(), QStringLiteral("urn:x"));
    // Asking again must return the node just made; a second n:c would show in the XML below.
    EXPECT_TRUE(root.ChildNodes("c") == created);
    EXPECT_EQ(root.XML(), QStringLiteral("<n:a xmlns:n=\"urn:x\"><n:b>1</n:b><n:c/></n:a>"));
}

TEST(XMLDocTest, ChildOfAnotherNamespaceIsNotFound) {
    TXMLNode root = Root(QStringLiteral("<a xmlns=\"urn:x\"><b xmlns=\"urn:y\">other</b></a>"));

    // The only b present belongs to urn:y, so a new one is made in the parent's namespace instead
    // of returning a wrong match.
    TXMLNode found = root.ChildNodes("b");

    EXPECT_EQ(found.Text(), QString());
    EXPECT_EQ(found.NamespaceURI(), QStringLiteral("urn:x"));
    // Reading the text of the new element is what turns it into a start and end tag pair; an
    // untouched one is written as a single empty tag, like n:c in the test before.
    EXPECT_EQ(root.XML(), QStringLiteral("<a xmlns=\"urn:x\"><b xmlns=\"urn:y\">other</b><b></b></a>"));
}

TEST(XMLDocTest, NamespacesCompareWithoutCaseAndFollowTheDeclarationsInScope) {
    // Three spellings of one namespace: the parent's urn:X, the prefix's URN:x and the child's own
    // urn:x all have to match.
    TXMLNode root = Root(QStringLiteral(
        "<a xmlns=\"urn:X\" xmlns:p=\"URN:x\"><p:b>prefixed</p:b><c xmlns=\"urn:x\">redeclared</c></a>"));

    EXPECT_EQ(root.ChildNodes("b").Text(), QStringLiteral("prefixed"));
    EXPECT_EQ(root.ChildNodes("c").Text(), QStringLiteral("redeclared"));
}

TEST(XMLDocTest, AbsentAttributeIsAddedEmptyAndSetAttributeKeepsTheOrder) {
    TXMLNode root = Root(QStringLiteral("<a z=\"1\"/>"));

    // The mere read adds the attribute, which is why versao stands before Id in the result.
    // Setting z, which exists, changes it where it is.
    EXPECT_EQ(root.AttributeNodes("versao").Text(), QString());
    root.SetAttribute("Id", QStringLiteral("NFe1"));
    root.SetAttribute("z", QStringLiteral("2"));

    EXPECT_EQ(root.XML(), QStringLiteral("<a z=\"2\" versao=\"\" Id=\"NFe1\"/>"));
}

TEST(XMLDocTest, TextReadsTheSingleTextOrCharacterDataChild) {
    TXMLNode root = Root(QStringLiteral("<a><t>x &amp; y</t><c><![CDATA[<raw>]]></c><e/></a>"));

    EXPECT_EQ(root.ChildNodes("t").Text(), QStringLiteral("x & y"));
    EXPECT_EQ(root.ChildNodes("c").Text(), QStringLiteral("<raw>"));
    EXPECT_EQ(root.ChildNodes("e").Text(), QString());
    // The new value goes into the existing character data section, so the element keeps its CDATA
    // form.
    root.ChildNodes("c").SetNodeValue(QStringLiteral("new"));
    EXPECT_EQ(root.XML(), QStringLiteral("<a><t>x &amp; y</t><c><![CDATA[new]]></c><e></e></a>"));
}

TEST(XMLDocTest, TextOfAnElementWithOtherContentFails) {
    // One element holds only a child element, the other text mixed with one. Neither has a single
    // text to give.
    TXMLNode root = Root(QStringLiteral("<a><g><x>1</x></g><m>1<x/></m></a>"));

    for (const char* tag : {"g", "m"}) {
        try {
            root.ChildNodes(tag).Text();
            FAIL() << tag;
        } catch (const EXMLDocError& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("Element \"%1\" does not contain a single text node").arg(tag));
        }
        // Writing is refused as well, so a value cannot silently replace child elements.
        EXPECT_THROW(root.ChildNodes(tag).SetNodeValue(QStringLiteral("v")), EXMLDocError);
    }
}

TEST(XMLDocTest, LoadsAndWritesBackCompactly) {
    IXMLDocument document =
        LoadXMLData(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a  b=\"1\"   a=\"2\">\n  "
                                   "<c>S\u00e3o Paulo</c>\n  <d/>\n</a>\n"));

    EXPECT_TRUE(document->Active());
    // Blanks between elements and between attributes are gone, but the declaration and the order
    // of the attributes stay.
    EXPECT_EQ(
        document->XML(),
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"1\" a=\"2\"><c>S\u00e3o Paulo</c><d/></a>"));
}

TEST(XMLDocTest, LoadsAFileInTheEncodingItDeclares) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("latin1.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written as raw bytes: E9 alone is é in ISO-8859-1 but not valid UTF-8, so the name comes out
    // right only if the declared encoding is followed.
    file.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Jos\xe9</a>");
    // Closing flushes the buffered bytes to disk before the loader opens the file by name.
    file.close();

    IXMLDocument document = LoadXMLDocument(file.fileName());

    EXPECT_EQ(document->DocumentElement().Text(), QStringLiteral("Jos\u00e9"));
    EXPECT_THROW(LoadXMLDocument(dir.filePath(QStringLiteral("missing.xml"))), EDOMParseError);
}

TEST(XMLDocTest, NeverExpandsDocumentTypeEntities) {
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // The file exists and has content, so an expanded entity would show this word rather than fail
    // to find its target.
    secret.write("secret");
    secret.close();
    QString text = QStringLiteral(
                       "<!DOCTYPE a [<!ENTITY ext SYSTEM \"file://%1\"><!ENTITY in \"inner\">]>"
                       "<a><b>&ext;</b><c>&in;</c></a>")
                       .arg(secret.fileName());

    TXMLNode root = Root(text);

    // The reference stays in the text as written, for the external entity and the internal one
    // alike.
    EXPECT_EQ(root.ChildNodes("b").Text(), QStringLiteral("&ext;"));
    EXPECT_EQ(root.ChildNodes("c").Text(), QStringLiteral("&in;"));
}

TEST(XMLDocTest, MalformedTextFailsToLoad) {
    EXPECT_THROW(LoadXMLData(QStringLiteral("<a><b></a>")), EDOMParseError);
}

TEST(XMLDocTest, DocBindingCreatesTheRootOfAnEmptyDocumentAndRejectsAnother) {
    IXMLDocument created = NewXMLDocument(QStringLiteral("1.0"));
    // An empty document gets its root from this call, with the namespace declared on it. The
    // second call finds that root, since URN:X differs only in case.
    TXMLNode root = created->GetDocBinding<TXMLNode>("r", QStringLiteral("urn:x"));
    EXPECT_EQ(created->XML(), QStringLiteral("<?xml version=\"1.0\"?><r xmlns=\"urn:x\"/>"));
    EXPECT_TRUE(created->GetDocBinding<TXMLNode>("r", QStringLiteral("URN:X")) == root);

    IXMLDocument loaded = LoadXMLData(QStringLiteral("<p:r xmlns:p=\"urn:x\"/>"));
    EXPECT_NO_THROW(loaded->GetDocBinding<TXMLNode>("r", QStringLiteral("urn:x")));
    // A root with another name or namespace raises an error and is not replaced.
    EXPECT_THROW(loaded->GetDocBinding<TXMLNode>("s", QStringLiteral("urn:x")), EIntfCastError);
    EXPECT_THROW(loaded->GetDocBinding<TXMLNode>("r", QStringLiteral("urn:y")), EIntfCastError);
}

TEST(XMLDocTest, ListSeesOnlyItemsOfTheHostNamespaceInDocumentOrder) {
    TXMLNode host =
        Root(QStringLiteral("<h xmlns=\"urn:x\"><i>1</i><o/><i xmlns=\"urn:y\">2</i><i>3</i></h>"));
    // Indexes count matching items, not children: the i of urn:y is skipped, so item 1 is the
    // element holding 3.
    TXMLNodeList<TXMLNode> list(host, "i");

    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0).Text(), QStringLiteral("1"));
    EXPECT_EQ(list.Items(1).Text(), QStringLiteral("3"));
    QStringList walked;
    for (TXMLNode item : list) {
        walked << item.Text();
    }
    EXPECT_EQ(walked, QStringList({QStringLiteral("1"), QStringLiteral("3")}));
}

TEST(XMLDocTest, ListAddInsertDeleteRemoveAndClear) {
    TXMLNode host = Root(QStringLiteral("<h><a/><i>1</i></h>"));
    TXMLNodeList<TXMLNode> list(host, "i");

    list.Add().SetNodeValue(QStringLiteral("last"));
    // Index 0 means the very start of the host, before the unrelated a, not just before the first
    // item.
    list.Insert(0).SetNodeValue(QStringLiteral("first"));
    EXPECT_EQ(host.XML(), QStringLiteral("<h><i>first</i><a/><i>1</i><i>last</i></h>"));

    // The items are first, 1 and last. Deleting index 1 moves last into its place, so Remove finds
    // it at 1 and returns that index. A node that is no item gives -1 and stays.
    list.Delete(1);
    EXPECT_EQ(list.Remove(list.Items(1)), 1);
    EXPECT_EQ(list.Remove(host.ChildNodes("a")), -1);
    EXPECT_EQ(host.XML(), QStringLiteral("<h><i>first</i><a/></h>"));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(host.XML(), QStringLiteral("<h><a/></h>"));
}

// A handle asked many times looks children up in its own table: the answers must stay those of a
// walk over the DOM, in any order of asking and after changes made through other handles.
TEST(XMLDocTest, RepeatedLookUpsInAnyOrderFindTheFirstMatchingChild) {
    TXMLNode root = Root(QStringLiteral(
        "<n:r xmlns:n=\"urn:x\" xmlns:m=\"URN:X\"><n:c>1</n:c><m:b>2</m:b><n:a>3</n:a><n:b>4</n:b></n:r>"));

    // The questions run against document order, and the second round repeats them once the handle
    // has been asked often enough to answer differently if its table were wrong.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(root.ChildNodes("a").Text(), QStringLiteral("3"));
        EXPECT_EQ(root.ChildNodes("b").Text(), QStringLiteral("2"));  // another prefix, same namespace
        EXPECT_EQ(root.ChildNodes("c").Text(), QStringLiteral("1"));
        EXPECT_EQ(root.ChildNodes("n:a").Text(), QStringLiteral("3"));
        EXPECT_TRUE(root.HasElement("b"));
        // HasElement only looks; had it created d, the next round would find it.
        EXPECT_FALSE(root.HasElement("d"));
    }
    // The earlier answers that d is absent must not stick once it has been created.
    TXMLNode created = root.ChildNodes("d");
    EXPECT_TRUE(root.HasElement("d"));
    EXPECT_TRUE(root.ChildNodes("d") == created);
    EXPECT_EQ(root.XML(), QStringLiteral("<n:r xmlns:n=\"urn:x\" xmlns:m=\"URN:X\"><n:c>1</n:c><m:b>2</m:b>"
                                         "<n:a>3</n:a><n:b>4</n:b><n:d/></n:r>"));
}

TEST(XMLDocTest, RepeatedLookUpsSeeChildrenAddedAndRemovedThroughOtherHandles) {
    TXMLNode host = Root(QStringLiteral("<h><a/><i>1</i><b/></h>"));
    // Several look-ups come first so that the handle has had its chance to remember children
    // before they change.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host.ChildNodes("i").Text(), QStringLiteral("1"));
    }
    // A second handle to the same element; the changes below go through it, while the checks ask
    // host.
    TXMLNode other = host;
    TXMLNodeList<TXMLNode> list(other, "i");

    list.Insert(0).SetNodeValue(QStringLiteral("0"));
    // The inserted element now comes first, so the remembered answer 1 would be wrong.
    EXPECT_EQ(host.ChildNodes("i").Text(), QStringLiteral("0"));
    list.Clear();
    EXPECT_FALSE(host.HasElement("i"));
    other.ChildNodes("c").SetNodeValue(QStringLiteral("made elsewhere"));
    EXPECT_EQ(host.ChildNodes("c").Text(), QStringLiteral("made elsewhere"));
    EXPECT_EQ(host.XML(), QStringLiteral("<h><a/><b/><c>made elsewhere</c></h>"));
}

TEST(XMLDocTest, ListIndexOutsideTheItemsFails) {
    TXMLNode host = Root(QStringLiteral("<h><i/></h>"));
    TXMLNodeList<TXMLNode> list(host, "i");

    // With one item only index 0 is valid, so these are the nearest wrong values on either side.
    for (int index : {-1, 1}) {
        try {
            list.Items(index);
            FAIL() << index;
        } catch (const EListError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("List index out of bounds (%1)").arg(index));
        }
    }
    EXPECT_THROW(list.Insert(3), EListError);
    EXPECT_THROW(list.Delete(1), EListError);
}

TEST(XMLDocTest, TextListReadsNodeValuesAndFailsOnAnEmptyItem) {
    TXMLNode host = Root(QStringLiteral("<h><c>x</c></h>"));
    TXMLTextList list(host, "v");

    list.Add(QStringLiteral(" A1 "));
    list.Insert(0, QStringLiteral("B2"));
    // A null string still adds an element, and its emptiness counts only when it is read.
    list.Add(QString());

    EXPECT_EQ(host.XML(), QStringLiteral("<h><v>B2</v><c>x</c><v> A1 </v><v></v></h>"));
    EXPECT_EQ(list.Items(1), QStringLiteral(" A1 "));
    // The order is B2, A1 and the empty item. Unlike Text(), which gives an empty string, the text
    // list fails on a value that is not there.
    EXPECT_THROW(list.Items(2), EVariantTypeCastError);
}

// A small binding for the reading-only document: a root with a present and an absent group.
#define TESTE_Item(A, T, C, L) A(id) A(semAtributo) T(valor) T(vazio) T(ausente) T(misto)
// Declares the element type with the Get_ and GetUTF8_ readers used below. It precedes the root's
// binding because that one names this type for its groups.
XML_ELEMENT(TXMLTesteItem, IXMLTesteItem, TESTE_Item)
#define TESTE_Raiz(A, T, C, L) C(item, TXMLTesteItem) C(falta, TXMLTesteItem)
XML_ELEMENT(TXMLTesteRaiz, IXMLTesteRaiz, TESTE_Raiz)

TEST(XMLDocTest, DocumentNotCreatingOnReadGivesTheSameTextsAndStaysAsLoaded) {
    const QString texto = QStringLiteral(
        "<r xmlns=\"urn:x\"><item id=\"7\"><valor>12.5 &amp; "
        "ç</valor><vazio/><misto>1<x/></misto></item></r>");
    const IXMLDocument criando = LoadXMLData(texto);
    const IXMLDocument lendo = TXMLDocument::Create();
    // Set before loading, so the document does not create on read from its first access on.
    lendo->SetCreatesOnRead(false);
    lendo->LoadFromUTF8(texto.toUtf8());
    const auto raizCriando = criando->GetDocBinding<TXMLTesteRaiz>("r", QStringLiteral("urn:x"));
    const auto raizLendo = lendo->GetDocBinding<TXMLTesteRaiz>("r", QStringLiteral("urn:x"));

    using Leitura = QString (*)(const TXMLTesteRaiz&);
    // The readings cover a present and an absent attribute, a filled, an empty and an absent text,
    // and two reads through a group that does not exist.
    const std::pair<const char*, Leitura> leituras[] = {
        {"id", [](const TXMLTesteRaiz& r) { return r.Get_item().Get_id(); }},
        {"semAtributo", [](const TXMLTesteRaiz& r) { return r.Get_item().Get_semAtributo(); }},
        {"valor", [](const TXMLTesteRaiz& r) { return r.Get_item().Get_valor(); }},
        {"vazio", [](const TXMLTesteRaiz& r) { return r.Get_item().Get_vazio(); }},
        {"ausente", [](const TXMLTesteRaiz& r) { return r.Get_item().Get_ausente(); }},
        {"falta/valor", [](const TXMLTesteRaiz& r) { return r.Get_falta().Get_valor(); }},
        {"falta/id", [](const TXMLTesteRaiz& r) { return r.Get_falta().Get_id(); }},
    };
    for (const auto& [nome, leitura] : leituras) {
        const QString esperado = leitura(raizCriando);
        const QString lido = leitura(raizLendo);
        EXPECT_EQ(lido, esperado) << nome;
        // QString treats null and empty as equal in a comparison, so the line above cannot tell
        // them apart.
        EXPECT_EQ(lido.isNull(), esperado.isNull()) << nome;
    }
    // The escaped ampersand is resolved, and ç comes as its two UTF-8 bytes.
    EXPECT_EQ(raizLendo.Get_item().GetUTF8_valor(), std::string_view("12.5 & \xC3\xA7"));
    EXPECT_EQ(raizLendo.Get_item().GetUTF8_ausente(), std::string_view());
    // The absent group is a null node, yet the readers called on it above gave the same texts as a
    // created one.
    EXPECT_TRUE(raizLendo.Get_falta().IsNull());
    EXPECT_THROW(raizLendo.Get_item().Get_misto(), EXMLDocError);
    EXPECT_THROW(raizLendo.Get_item().GetUTF8_misto(), EXMLDocError);
    // Compared with a fresh load, because the other document gained nodes during the readings.
    EXPECT_EQ(lendo->XML(), LoadXMLData(texto)->XML());
    EXPECT_NE(criando->XML(), lendo->XML());  // the creating document has grown
}

// A walk that keeps the declarations in scope resolves every element as NamespaceURI does: prefixed and
// default names, redeclarations and undeclarations, the first of two declarations on one element, the
// reserved xml prefix, an undeclared prefix, and the scope given back when an element is left.
TEST(XMLDocTest, NamespaceScopeOfAWalkAgreesWithNamespaceURI) {
    const IXMLDocument documento = LoadXMLData(QStringLiteral(
        "<a xmlns=\"urn:a\" xmlns:p=\"urn:p\">"
        "<b xmlns=\"urn:b\" xmlns:q=\"urn:q\"><p:c/><q:d xmlns:q=\"urn:q2\"><e/></q:d><q:f/></b>"
        "<g xmlns=\"\"><h/><xml:i/><z:j/></g>"
        "<k xmlns:p=\"urn:first\" xmlns:p=\"urn:second\" xmlns=\"urn:k1\" xmlns=\"urn:k2\"><p:l/><m/></k>"
        "<n xmlns:=\"urn:nothing\"/><p:o/><r/></a>"));
    TXMLNamespaceScope escopo;
    int elementos = 0;
    // A lambda cannot name itself, so it receives itself as an argument to recurse.
    const auto percorre = [&](const auto& self, pugi::xml_node no) -> void {
        // An element's own declarations apply to its own name, so they must be in scope before it
        // is resolved.
        escopo.Enter(no);
        EXPECT_EQ(escopo.NamespaceURI(no), TXMLNode(no, documento).NamespaceURI()) << no.name();
        ++elementos;
        for (pugi::xml_node filho = no.first_child(); filho; filho = filho.next_sibling()) {
            self(self, filho);
        }
        // Left only after its children. Without this, q:f would still see urn:q2 from its sibling
        // q:d instead of the urn:q declared on b.
        escopo.Leave(no);
    };
    percorre(percorre, documento->DocumentElement().DOMNode());
    // Counts the elements a to r of the text, so a walk that stopped early cannot pass unnoticed.
    EXPECT_EQ(elementos, 16);
}

}  // namespace

#define VIEW_TEST_GROUP(A, T, C, L) A(id) T(a) T(b) C(g, TXMLNode) L(item, TXMLNode)
// The view is built from a bare DOM node and offers the listed children as members; for a repeated
// child the member is the first one.
XML_VIEW(TestGroupView, VIEW_TEST_GROUP)

// One pass gives what the getters find: the first of a repeated child, in the host's namespace only,
// the null node for an absent one; a text that is not single fails only when read.
TEST(XMLDocTest, ViewTakesAGroupsChildrenInOnePass) {
    // The views hold bare nodes that do not own the tree, so root has to stay alive while they are
    // read. The b of urn:y comes first on purpose and must not be taken.
    const TXMLNode root = Root(QStringLiteral(
        "<r xmlns=\"urn:x\"><b xmlns=\"urn:y\">other</b><item>1</item><a>x<i/></a><b>2</b><item>3</item>"
        "<g/></r>"));
    const TestGroupView view(root.DOMNode());
    EXPECT_EQ(XMLSingleText(view.b), "2");
    EXPECT_EQ(XMLSingleText(view.item), "1");
    // Present but empty: the node is true and its text is empty, which differs from an absent
    // child.
    EXPECT_TRUE(view.g);
    EXPECT_EQ(XMLSingleText(view.g), "");
    // Building the view over this mixed content succeeded; the error comes with the read.
    EXPECT_THROW(XMLSingleText(view.a), EXMLDocError);
    EXPECT_FALSE(TestGroupView(root.ChildNodes("g").DOMNode()).b);
}

// Children are matched by their local name and their namespace, whatever prefix either side uses.
TEST(XMLDocTest, ViewMatchesPrefixedChildrenByNamespace) {
    // The first p:item redeclares its prefix as urn:z and so is no match, although it looks like
    // the parent's. The plain item matches through urn:X, which differs only in case.
    const TXMLNode root = Root(QStringLiteral(
        "<p:r xmlns:p=\"urn:x\" xmlns:q=\"urn:y\"><q:a>other</q:a><p:a>1</p:a><b xmlns=\"urn:x\">2</b>"
        "<p:item xmlns:p=\"urn:z\">no</p:item><item xmlns=\"urn:X\">3</item></p:r>"));
    const TestGroupView view(root.DOMNode());
    EXPECT_EQ(XMLSingleText(view.a), "1");
    EXPECT_EQ(XMLSingleText(view.b), "2");
    EXPECT_EQ(XMLSingleText(view.item), "3");
    EXPECT_FALSE(view.g);
}
