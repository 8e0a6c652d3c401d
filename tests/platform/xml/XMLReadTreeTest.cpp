#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>

#include "platform/xml/XMLReadTree.h"

namespace {

// The tree written out: each element with its namespace, attributes, what it holds and its children.
void Escreve(const TXMLReadElement* e, std::string& saida) {
    saida.append("<").append(e->name).append(" ns=").append(e->NamespaceURI());
    for (const TXMLReadAttribute* a = e->firstAttribute; a != nullptr; a = a->next) {
        saida.append(" ").append(a->name).append("=[").append(a->value).append("]");
    }
    if (e->content == TXMLReadElement::TContent::Empty) {
        saida.append(" vazio");
    } else if (e->content == TXMLReadElement::TContent::SingleText) {
        saida.append(" texto=[").append(e->text).append("]");
    } else {
        saida.append(" outro");
    }
    saida.append(">");
    for (const TXMLReadElement* c = e->firstChild; c != nullptr; c = c->nextSibling) {
        Escreve(c, saida);
    }
    saida.append("</>");
}

std::string DaArvore(const TXMLReadTree& arvore) {
    std::string saida;
    Escreve(arvore.Root(), saida);
    return saida;
}

// The same text as the document reads it, copied.
std::string DoDocumento(const QByteArray& texto) {
    IXMLDocument documento = TXMLDocument::Create();
    documento->LoadFromUTF8(texto);
    TXMLReadTree arvore;
    arvore.Copy(documento);
    return DaArvore(arvore);
}

// What the tokenizer takes, it reads to the very tree the document gives.
TEST(XMLReadTree, TakesWhatTheDocumentReadsToTheSameTree) {
    const char* casos[] = {
        "<a>x &lt; &gt; &amp; &quot; &apos; y</a>",
        "<a>&#65;&#x42;&#xe9;&#x1F600;&#10;</a>",
        "<a><![CDATA[<b>&amp;\r\n]]></a>",
        "<a><![CDATA[]]></a>",
        "<a>x<!--c-->y</a>",
        "<a> <!-- c --> y </a>",
        "<a>x<![CDATA[y]]></a>",
        "<a>x<?p q?>y<b/></a>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding='UTF-8' ?>\n<!-- c --><?p?>\n<a/>\n<!-- d -->\n",
        "<a x='1' y=\"2 &amp; 3\" z=\"a\tb\r\nc\nd\" w = 'q\"' x='2'/>",
        "<n:a xmlns:n=\"urn:x\"><n:b>1</n:b><b xmlns=\"URN:X\">2</b><n:c "
        "xmlns:n=\"urn:y\"><n:d/></n:c></n:a>",
        "<a xmlns=\"urn:x\"><xml:b/><c:d xmlns:c=\"urn:c\"><e/></c:d></a>",
        "<a>\n  <b/>\n  <c></c >\n  <d>1</d>\n</a>",
        "<a>x\r\ny\rz</a>",
        "<a><b>1</b>tail</a>",
        "<a>> ]]> text</a>",
        // An end tag compared in one block with its start tag's name and '>'.
        "<r><abcdefg>1</abcdefg><abcdefgh>2</abcdefgh><a123456789abcde>3</a123456789abcde></r>",
        "<r><a x='1'>1</a ><b>2</b\t><c x='1'>3</c></r>",
        // Names of odd and even lengths on either side of a colon, read two bytes a turn.
        "<r xmlns:ab='urn:a' xmlns:abc='urn:b'><ab:c/><abc:de>1</abc:de><abcd x='1'/><abcde/></r>",
    };
    for (const char* caso : casos) {
        SCOPED_TRACE(caso);
        TXMLReadTree arvore;
        ASSERT_TRUE(arvore.Parse(QByteArray(caso)));
        EXPECT_EQ(DaArvore(arvore), DoDocumento(QByteArray(caso)));
    }
}

// Every sample and fuzz input the tokenizer takes, the document takes too, to the same tree.
TEST(XMLReadTree, SamplesAndFuzzInputsReadToTheDocumentsTree) {
    const QString fonte = QString::fromLocal8Bit(qgetenv("QUELTA_SOURCE_DIR"));
    int tomados = 0;
    for (const char* pasta : {"/samples", "/fuzz/corpus"}) {
        const QDir dir(fonte + QLatin1String(pasta));
        for (const QString& nome : dir.entryList(QDir::Files)) {
            SCOPED_TRACE(nome.toStdString());
            QFile arquivo(dir.filePath(nome));
            ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
            const QByteArray texto = arquivo.readAll();
            TXMLReadTree arvore;
            if (arvore.Parse(texto)) {
                ++tomados;
                EXPECT_EQ(DaArvore(arvore), DoDocumento(texto));
            }
        }
    }
    EXPECT_GT(tomados, 20);
}

// What the tokenizer leaves to the document: not well formed, or read in a way of the document's own.
TEST(XMLReadTree, LeavesToTheDocumentWhatItDoesNotTake) {
    const std::string casos[] = {
        "<a>&foo;</a>",
        "<a>&amp</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&#X41;</a>",
        "<a>&#;</a>",
        "<a x=\"&bar;\"/>",
        "<a x=\"<\"/>",
        "<a><b>1</b>",
        "<a></b>",
        "<a><b></a></b>",
        "<a></ab>",
        "<ab>1</a></ab>",
        "<ab>1</ab ></ac>",
        "<abcdefg>1</abcdefgh></abcdefg>",
        "<ab x='1'>1</ab x></ab>",
        "<r><ab>1</abx>                 </r>",
        "<r><ab>1</ab >x</ab>                 </r>",
        "<a>x",
        "<a x=\"1",
        "<a x=\"1\"y=\"2\"/>",
        "<a x/>",
        "<a / >",
        "<!DOCTYPE a><a/>",
        "<a><!DOCTYPE a></a>",
        "<a/>x",
        "<a/>\n<!-- c -->x1",
        "<a/><b/>",
        "x<a/>",
        "",
        "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>",
        "<!-- c --><?xml version=\"1.0\"?><a/>",
        "<?xml version=\"a?>b\"?><a/>",
        "<a><!-- c </a>",
        "<a><![CDATA[x</a>",
        std::string("<a>x\0y</a>", 10),
        "<\xC3\xA1/>",
        "<a \xC3\xA1=\"1\"/>",
        "<a\xC3\xA1/>",
        "<ab\xC3\xA1/>",
        "<r><abc:\xC3\xA1/></r>",
    };
    for (const std::string& caso : casos) {
        SCOPED_TRACE(caso);
        TXMLReadTree arvore;
        EXPECT_FALSE(arvore.Parse(QByteArray(caso.data(), static_cast<qsizetype>(caso.size()))));
        EXPECT_EQ(arvore.Root(), nullptr);
    }
}

// The tokenizer takes its bytes several at a time: a blank, a name's end, a colon, a reference or a
// line end is read alike wherever it falls among them.
TEST(XMLReadTree, ReadsAlikeAtEveryPositionOfTheBytesItTakesAtOnce) {
    const char* corpos[] = {
        "\n <b>1</b>\n  <c>2</c>\n</a>",
        "\r\n\t<b>1</b>\r\n \t <c/>\n\n                    <d>3</d>\n</a>",
        "<nome-longo.do_elemento-9>x</nome-longo.do_elemento-9 ></a>",
        "<p:qualificado xmlns:p=\"urn:p\"><p:filho-comprido>1</p:filho-comprido></p:qualificado></a>",
        "<b>um texto longo o bastante para mais de um bloco &amp; depois\r\nmais &#233; fim</b></a>",
        "<b x=\"um valor longo o bastante para mais de um bloco &lt; e\tdepois\r\n\" y='z'/></a>",
        "<b><![CDATA[dados <com> marcas]]></b>   \n   </a>",
    };
    for (const char* corpo : corpos) {
        for (int deslocamento = 0; deslocamento < 32; ++deslocamento) {
            const QByteArray texto = "<a" + QByteArray(deslocamento, ' ') + ">" + corpo;
            SCOPED_TRACE(texto.toStdString());
            TXMLReadTree arvore;
            ASSERT_TRUE(arvore.Parse(texto));
            EXPECT_EQ(DaArvore(arvore), DoDocumento(texto));
        }
    }
}

// A text is searched block by block up to some length and by the C library beyond it: a reference, a
// line end or a NUL at its end is found alike on either side of that length.
TEST(XMLReadTree, ReadsTheEndOfAShortOrLongTextAlike) {
    for (const int tamanho : {60, 70, 240, 250, 255, 256, 257, 270, 600}) {
        for (const char* fim : {"&amp;", "\r\n", "&#233;", "]]>", ""}) {
            const QByteArray texto = "<a><b>" + QByteArray(tamanho, 'x') + fim + "</b>\n</a>";
            SCOPED_TRACE(texto.toStdString());
            TXMLReadTree arvore;
            ASSERT_TRUE(arvore.Parse(texto));
            EXPECT_EQ(DaArvore(arvore), DoDocumento(texto));
        }
        const QByteArray comNulo = "<a><b>" + QByteArray(tamanho, 'x') + QByteArray(1, '\0') + "</b></a>";
        TXMLReadTree arvore;
        EXPECT_FALSE(arvore.Parse(comNulo)) << tamanho;
    }
}

// The first element in document order that satisfies a predicate, from any of the tree's blocks.
TEST(XMLReadTree, FindsTheFirstElementThatSatisfiesAPredicate) {
    for (const int filhos : {1, 10, 11, 12, 93, 500}) {
        SCOPED_TRACE(filhos);
        QByteArray texto = "<a>";
        for (int i = 0; i < filhos; ++i) {
            texto += "<b>" + QByteArray::number(i) + "</b>";
        }
        texto += "</a>";
        TXMLReadTree arvore;
        ASSERT_TRUE(arvore.Parse(texto));
        const std::string ultimo = std::to_string(filhos - 1);
        const TXMLReadElement* achado =
            arvore.Find([&](const TXMLReadElement& e) { return e.text == ultimo; });
        ASSERT_NE(achado, nullptr);
        EXPECT_EQ(achado->nextSibling, nullptr);
        EXPECT_EQ(arvore.Find([](const TXMLReadElement& e) { return e.name == "c"; }), nullptr);
    }
}

// Depth costs no stack: the tokenizer and the copy both walk without recursion.
TEST(XMLReadTree, DeepNestingIsReadAndCopiedAlike) {
    const int profundidade = 200000;
    QByteArray texto =
        QByteArray("<a>").repeated(profundidade) + "x" + QByteArray("</a>").repeated(profundidade);
    TXMLReadTree arvore;
    ASSERT_TRUE(arvore.Parse(texto));
    const TXMLReadElement* e = arvore.Root();
    int nivel = 1;
    for (; e->firstChild != nullptr; e = e->firstChild) {
        ++nivel;
    }
    EXPECT_EQ(nivel, profundidade);
    EXPECT_EQ(XMLSingleText(e), "x");

    IXMLDocument documento = TXMLDocument::Create();
    documento->LoadFromUTF8(texto);
    TXMLReadTree copia;
    copia.Copy(documento);
    EXPECT_EQ(copia.Find([](const TXMLReadElement& x) { return x.firstChild == nullptr; })->text, "x");
}

// An element's single text, and the error of any other content.
TEST(XMLReadTree, SingleTextOfAnElement) {
    TXMLReadTree arvore;
    ASSERT_TRUE(arvore.Parse("<a><b>1</b><c/><d>x<e/></d><f>x<!--c-->y</f></a>"));
    const TXMLReadElement* b = arvore.Root()->firstChild;
    const TXMLReadElement* c = b->nextSibling;
    EXPECT_EQ(XMLSingleText(b), "1");
    EXPECT_EQ(XMLSingleText(c), "");
    EXPECT_EQ(XMLSingleText(nullptr), "");
    EXPECT_THROW(XMLSingleText(c->nextSibling), EXMLDocError);
    EXPECT_THROW(XMLSingleText(c->nextSibling->nextSibling), EXMLDocError);
}

}  // namespace
