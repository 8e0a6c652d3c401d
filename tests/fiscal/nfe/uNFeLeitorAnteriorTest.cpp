/*
 * Checks that stored NF-e XML of several layouts is read into TNotaFiscalEletronica with the
 * values the text carries. Input is either a sample read from disk or a minimal text put together
 * by NFe, Item and Proc; it goes through Le when it must be accepted and through Falha when it
 * must be refused, and the test then inspects the resulting model. XMLToNotaFiscal answers true
 * for an error, so both helpers read its result that way round. One test calls TNFeSerializer
 * directly to reach the parser's own message, and the last one watches the shared FormatSettings,
 * which reading must leave as it was.
 */
#include <QRegularExpression>
#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

#include "NFeTestes.h"
#include "fiscal/nfe/uNFeSerializer.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/text/FormatSettings.h"

namespace {

// Hands the caller a note of its own, even after a failed read: EXPECT records the failure and
// goes on, since ASSERT cannot be used in a function that returns a value. Tests that index a list
// therefore check its size first.
std::unique_ptr<TNotaFiscalEletronica> Le(const QByteArray& xml) {
    auto nota = std::make_unique<TNotaFiscalEletronica>();
    QString erro;
    EXPECT_FALSE(XMLToNotaFiscal(xml, *nota, erro)) << erro.toStdString();
    return nota;
}

// Encodes to UTF-8 first, so texts built in memory take the same path as the byte arrays that
// carry a byte order mark.
std::unique_ptr<TNotaFiscalEletronica> Le(const QString& xml) {
    return Le(xml.toUtf8());
}

// Returns true when the text is refused and checks the message on the way: a refusal must give the
// fixed text, an accepted text must leave erro empty. A wrong message fails the test even if the
// returned value is the one the caller wanted.
bool Falha(const QString& xml) {
    TNotaFiscalEletronica nota;
    QString erro;
    const bool falhou = XMLToNotaFiscal(xml, nota, erro);
    // An empty text is refused with its reason beside the fixed text.
    const QString esperado = xml.isEmpty() ? QStringLiteral("Erro ao montar Nota: o arquivo está vazio.")
                                           : QStringLiteral("Erro ao montar Nota");
    EXPECT_EQ(erro, falhou ? esperado : QString());
    return falhou;
}

// The 44-digit key of the 2.00 nfeProc sample, used for the built texts too. Its leading 35 and
// the 55 after the CNPJ agree with the cUF and mod that NFe() writes, so keep them in step if
// either changes.
const QString kChave = QStringLiteral("35120818473056000129550010000031851407182636");
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The smallest NFe of a layout: its identification, then what the case adds.
QString NFe(const QString& versao, const QString& corpo, const QString& id = QStringLiteral("NFe") + kChave) {
    // The four values go in with one arg call, which replaces the markers in a single pass; a
    // percent sign followed by a digit inside corpo is then left alone. The layout stands on
    // infNFe, not on the NFe element.
    return QStringLiteral(
               "<NFe xmlns=\"%1\"><infNFe versao=\"%2\" Id=\"%3\"><ide><cUF>35</cUF><mod>55</mod>"
               "</ide>%4</infNFe></NFe>")
        .arg(kNs, versao, id, corpo);
}

QString Proc(const QString& abertura, const QString& nfe, const QString& dhRecbto) {
    // Closes only nfeProc, so a caller whose abertura opens an outer element as well must append
    // that closing tag itself. The protocol's versao is "x", no layout number, so the layout
    // cannot be taken from there. The arg call covers only the last literal and does not touch the
    // text of nfe.
    return abertura + nfe +
           QStringLiteral(
               "<protNFe versao=\"x\"><infProt><nProt>135120418730562</nProt><dhRecbto>%1"
               "</dhRecbto></infProt></protNFe></nfeProc>")
               .arg(dhRecbto);
}

QString Item(const QString& prod, const QString& imposto) {
    // Either argument may be empty: the det still has its cProd and an empty imposto, which is
    // enough for the reader to produce one product.
    return QStringLiteral("<det nItem=\"1\"><prod><cProd>A1</cProd>%1</prod><imposto>%2</imposto></det>")
        .arg(prod, imposto);
}

}  // namespace

// ---- the samples, field by field ----

TEST(LeNFeAnterior, Layout200AuthorisedSample) {
    const auto nota = Le(LeAmostra(QStringLiteral("nfe200-cordilheira-autopecas-nfeproc.xml")));
    EXPECT_EQ(nota->Versao, tv200);
    EXPECT_EQ(nota->ChaveDeAcesso(), kChave);
    EXPECT_EQ(nota->Protocolo().nProt, QStringLiteral("135120418730562"));
    EXPECT_DATA(EncodeDateTime(2012, 8, 21, 16, 12, 47, 0), nota->Protocolo().DtHrAutorizacao);
    // Layout 2.00 gives the issue date without a time, so the expected time is midnight.
    EXPECT_DATA(EncodeDateTime(2012, 8, 21, 0, 0, 0, 0), nota->Identificacao->dhEmi);
    EXPECT_DATA(EncodeDateTime(2012, 8, 22, 7, 40, 0, 0), nota->Identificacao->dhSaiEnt);  // with hSaiEnt
    EXPECT_EQ(nota->Identificacao->indPag, fpAPrazo);
    // Stops the test here if the list is short; the indexing below would otherwise go past its
    // end.
    ASSERT_EQ(nota->Produtos.size(), 2u);
    const TProduto& p = *nota->Produtos[0];
    EXPECT_EQ(p.cProd, QStringLiteral("CD-40112"));
    EXPECT_EQ(p.xProd, QStringLiteral("Pastilha de freio dianteira jogo"));
    EXPECT_TRUE(p.CEST.isEmpty());
    EXPECT_EQ(p.Imposto->ICMS->CST, QStringLiteral("00"));
    EXPECT_EQ(p.Imposto->IPI->CST, QStringLiteral("50"));
    EXPECT_EQ(p.Imposto->Pis->CST, QStringLiteral("01"));
    EXPECT_EQ(p.Imposto->Cofins->CST, QStringLiteral("01"));
    EXPECT_EQ(nota->Produtos[1]->Imposto->ICMS->CST, QStringLiteral("10"));
    EXPECT_EQ(p.veicProd->tpOp, toOutros);
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vNF, 2037.89);
    EXPECT_EQ(nota->Frete->modFrete, pcEmitente);
    EXPECT_EQ(nota->Frete->qVol, 3);
    EXPECT_DOUBLE_EQ(nota->Frete->pesoL, 61.2);
    ASSERT_EQ(nota->Titulos.size(), 2u);
    EXPECT_EQ(nota->Titulos[1]->nDup, QStringLiteral("3185/2"));
    EXPECT_DOUBLE_EQ(nota->Titulos[1]->vDup, 1018.95);
    // A third party's obsCont is not the suite's print options: it is kept as it came.
    EXPECT_TRUE(nota->ImpTotDesc);
    ASSERT_EQ(nota->ObsCont.size(), 1u);
    EXPECT_FALSE(nota->ObsCont[0]->xCampo.isEmpty());
}

TEST(LeNFeAnterior, Layout200BareNFeSimplesNacional) {
    const auto nota = Le(LeAmostra(QStringLiteral("nfe200-serrana-simples-nacional-nfe.XML")));
    EXPECT_EQ(nota->Versao, tv200);
    EXPECT_EQ(nota->ChaveDeAcesso(), QStringLiteral("31130352940617000190550020000009021159370482"));
    EXPECT_TRUE(nota->Protocolo().nProt.isEmpty());
    // Zero is the model's "no date": a bare NFe has no receipt to take the time from, and that is
    // not an error.
    EXPECT_EQ(nota->Protocolo().DtHrAutorizacao, 0);
    ASSERT_EQ(nota->Produtos.size(), 2u);
    // A Simples Nacional issuer sends a three-digit CSOSN instead of a CST. The model keeps it in
    // the same CST field, so code using that field must accept both lengths.
    EXPECT_EQ(nota->Produtos[0]->Imposto->ICMS->CST, QStringLiteral("101"));
    EXPECT_EQ(nota->Produtos[1]->Imposto->ICMS->CST, QStringLiteral("102"));
    EXPECT_EQ(nota->Produtos[0]->Imposto->Pis->CST, QStringLiteral("99"));
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vNF, 690.00);
    EXPECT_EQ(nota->Frete->modFrete, pcSemFrete);
    // No obsCont in the file is no note of another party, and no empty one to write back.
    EXPECT_TRUE(nota->ObsCont.empty());
}

TEST(LeNFeAnterior, Layout310Samples) {
    const auto normal = Le(LeAmostra(QStringLiteral("nfe310-cordilheira-regime-normal-4-itens.xml")));
    EXPECT_EQ(normal->Versao, tv310);
    EXPECT_EQ(normal->ChaveDeAcesso(), QStringLiteral("35170352817364000162550010000318621407182633"));
    EXPECT_EQ(normal->Protocolo().nProt, QStringLiteral("135170186432915"));
    EXPECT_DATA(EncodeDateTime(2017, 3, 14, 10, 23, 5, 0), normal->Protocolo().DtHrAutorizacao);
    EXPECT_DATA(EncodeDateTime(2017, 3, 14, 10, 22, 41, 0), normal->Identificacao->dhEmi);
    ASSERT_EQ(normal->Produtos.size(), 4u);
    // One code per item, in file order, so the loop also shows that the items were not reordered
    // and that each kept its own tax group.
    const char* csts[] = {"00", "10", "20", "60"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(normal->Produtos[i]->Imposto->ICMS->CST, QString::fromLatin1(csts[i]));
    }
    EXPECT_EQ(normal->Produtos[3]->xProd, QStringLiteral("Lampada halogena H4 12V"));
    EXPECT_DOUBLE_EQ(normal->TotalICMS->vNF, 3389.13);
    EXPECT_EQ(normal->Frete->qVol, 6);
    EXPECT_EQ(normal->Titulos.size(), 2u);
    EXPECT_FALSE(normal->ImpTotDesc);  // the suite's own mark is there

    const auto simples = Le(LeAmostra(QStringLiteral("nfe310-ribeirao-simples-nacional.XML")));
    EXPECT_EQ(simples->Versao, tv310);
    EXPECT_EQ(simples->Protocolo().nProt, QStringLiteral("131160994217365"));
    EXPECT_DATA(EncodeDateTime(2016, 10, 25, 15, 4, 12, 0), simples->Identificacao->dhEmi);
    ASSERT_EQ(simples->Produtos.size(), 3u);
    EXPECT_EQ(simples->Produtos[2]->Imposto->ICMS->CST, QStringLiteral("500"));
    EXPECT_DOUBLE_EQ(simples->TotalICMS->vNF, 1362.40);
    EXPECT_EQ(simples->Frete->modFrete, pcSemFrete);
    // The zone, the indicators and the payment that the file carries are kept.
    EXPECT_EQ(simples->TimeZone, -2);
    EXPECT_EQ(simples->Identificacao->idDest, 2);
    EXPECT_EQ(simples->Identificacao->indFinal, QStringLiteral("0"));
    EXPECT_EQ(simples->Identificacao->indPres, QStringLiteral("9"));
    ASSERT_EQ(simples->Pag.size(), 1u);
    EXPECT_EQ(simples->Pag[0]->tPag, 1);
    EXPECT_DOUBLE_EQ(simples->Pag[0]->vPag, 1362.40);
}

// An import from a foreign supplier in layout 3.10 keeps what the file says: the zone, the
// indicators, the supplier's own identifier, the import's transport, IPI framing, II, the tax burden,
// the payment, the purchase data and the notes.
TEST(LeNFeAnterior, Layout310ImportKeepsWhatTheFileSays) {
    const auto nota = Le(LeFixture(QStringLiteral("nfe310-importacao-fornecedor-estrangeiro.xml")));
    EXPECT_EQ(nota->TimeZone, -2);
    EXPECT_DATA(EncodeDateTime(2016, 10, 26, 9, 30, 0, 0), nota->Identificacao->dhSaiEnt);
    EXPECT_EQ(nota->Identificacao->idDest, 3);
    EXPECT_EQ(nota->Destinatario->idEstrangeiro, QStringLiteral("CN91440300MA5"));
    EXPECT_EQ(nota->Destinatario->indIEDest, QStringLiteral("9"));
    ASSERT_EQ(nota->AutXML.size(), 1u);
    // CNPJCPF() gives whichever of the two documents the entry has; these 11 digits are a CPF.
    EXPECT_EQ(nota->AutXML[0]->CNPJCPF(), QStringLiteral("11144477735"));
    const TProduto& p = *nota->Produtos[0];
    EXPECT_EQ(p.DI->tpViaTransp, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(p.DI->vAFRMM, 19.45);
    EXPECT_EQ(p.DI->tpIntermedio, QStringLiteral("3"));
    EXPECT_EQ(p.DI->CNPJ, QStringLiteral("41552908000276"));
    EXPECT_EQ(p.DI->UFTerceiro, QStringLiteral("SP"));
    EXPECT_EQ(p.Imposto->IPI->clEnq, QStringLiteral("00001"));
    EXPECT_EQ(p.Imposto->IPI->CNPJProd, QStringLiteral("19462837000180"));
    EXPECT_EQ(p.Imposto->IPI->CST, QStringLiteral("53"));
    EXPECT_DOUBLE_EQ(p.Imposto->II->vBC, 700.20);
    // The tax burden sits on Imposto itself, beside the tax groups and not inside one of them.
    EXPECT_DOUBLE_EQ(p.Imposto->vTotTrib, 301.44);
    ASSERT_EQ(nota->Pag.size(), 1u);
    EXPECT_EQ(nota->Pag[0]->tPag, 1);
    EXPECT_EQ(nota->Compra->xPed, QStringLiteral("PO-SZ-3391"));
    EXPECT_EQ(nota->Compra->xCont, QStringLiteral("CT-2016-07"));
    ASSERT_EQ(nota->ObsCont.size(), 1u);
    EXPECT_EQ(nota->ObsCont[0]->xTexto, QStringLiteral("IMP-2016-044"));
    ASSERT_EQ(nota->ObsFisco.size(), 1u);
    EXPECT_EQ(nota->ObsFisco[0]->xCampo, QStringLiteral("DI"));
    EXPECT_EQ(nota->LocalEntrega->CpfCnpj, QStringLiteral("41552908000276"));
    EXPECT_EQ(nota->LocalEntrega->CodMunicipio, QStringLiteral("3509502"));
    // Delivery and pickup are separate objects. Filling the first must not leak into the second,
    // which has to exist even when it is empty, because it is dereferenced here without a check.
    EXPECT_TRUE(nota->LocalRetirada->CpfCnpj.isEmpty());
}

// Every sample reads the same whichever way an issuer writes it.
TEST(LeNFeAnterior, SamplesOfEveryLayoutWrittenEveryWay) {
    const char* amostras[] = {
        "nfe200-cordilheira-autopecas-nfeproc.xml",     "nfe200-serrana-simples-nacional-nfe.XML",
        "nfe310-cordilheira-regime-normal-4-itens.xml", "nfe310-ribeirao-simples-nacional.XML",
        "nfe400-meridiano-regime-normal-10-itens.xml",  "nfe400-atlantico-importacao-di.xml"};
    // Takes the XML declaration off the sample so that the variants below can add their own. Two
    // declarations in one text would not be well-formed.
    const QRegularExpression declaracao(QStringLiteral("^<\\?xml[^>]*\\?>\\s*"));
    // Matches an nfeProc tag with exactly two attributes and captures them for swapping. A bare
    // NFe sample has no such tag, so its swapped variant is simply the base text again.
    const QRegularExpression inicioProc(QStringLiteral("<nfeProc ([^ >]+) ([^ >]+)>"));
    for (const char* nome : amostras) {
        SCOPED_TRACE(nome);
        const QString base = LeAmostra(QString::fromLatin1(nome)).remove(declaracao);
        // The reading of the plain text is the yardstick for the variants; this test compares
        // readings with one another and holds no expected values of its own.
        const auto esperado = Le(base);
        // Turns <nfeProc A B> into the same tag with B first, three blanks, a tab between the two
        // and a blank before the bracket. The copy is needed because replace changes the string it
        // is called on.
        const QString trocado = QString(base).replace(inicioProc, QStringLiteral("<nfeProc   \\2\t\\1 >"));
        // Drops white space between tags only; blanks within a value stay, so xProd must still
        // compare equal.
        const QString umaLinha =
            QString(base).replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
        const QString comDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + base;
        // Held as bytes because the byte order mark is three raw bytes in front of the UTF-8 text.
        // The variants cover it with and without a declaration, and line ends of both kinds.
        const QByteArray variantes[] = {
            trocado.toUtf8(),
            umaLinha.toUtf8(),
            comDeclaracao.toUtf8(),
            QByteArray("\xEF\xBB\xBF") + comDeclaracao.toUtf8(),
            QByteArray("\xEF\xBB\xBF") + umaLinha.toUtf8(),
            QString(base).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8(),
        };
        for (const QByteArray& xml : variantes) {
            const auto nota = Le(xml);
            EXPECT_EQ(nota->Versao, esperado->Versao);
            EXPECT_EQ(nota->ChaveDeAcesso(), esperado->ChaveDeAcesso());
            EXPECT_EQ(nota->Protocolo().nProt, esperado->Protocolo().nProt);
            EXPECT_EQ(nota->Protocolo().DtHrAutorizacao, esperado->Protocolo().DtHrAutorizacao);
            EXPECT_EQ(nota->Produtos.size(), esperado->Produtos.size());
            EXPECT_EQ(nota->Produtos.back()->xProd, esperado->Produtos.back()->xProd);
            // Exact comparison of doubles is right here: both sides come from the same digits, so
            // any difference means that the text was read differently.
            EXPECT_EQ(nota->TotalICMS->vNF, esperado->TotalICMS->vNF);
        }
    }
}

// ---- mends, each with the smallest text that shows it ----

TEST(LeNFeAnterior, ProtocolWhateverTheAttributeOrder) {
    for (const QString& versao : {QStringLiteral("2.00"), QStringLiteral("3.10"), QStringLiteral("4.00")}) {
        SCOPED_TRACE(versao.toStdString());
        const QString nfe = NFe(versao, QString());
        // The second opening has single quotes, two blanks and the attributes the other way round;
        // the third puts nfeProc inside another element. The numbered markers let arg fill them in
        // whatever order they appear.
        const QString aberturas[] = {
            QStringLiteral("<nfeProc xmlns=\"%1\" versao=\"%2\">").arg(kNs, versao),
            QStringLiteral("<nfeProc versao='%2'  xmlns='%1'>").arg(kNs, versao),
            QStringLiteral("<nfeProcB2B><nfeProc versao=\"%2\" xmlns=\"%1\">").arg(kNs, versao),
        };
        for (const QString& abertura : aberturas) {
            QString xml = Proc(abertura, nfe, QStringLiteral("2012-08-21T16:12:47-03:00"));
            // Proc closed only the inner nfeProc, so the outer element is closed here to keep the
            // text well-formed.
            if (abertura.startsWith(QStringLiteral("<nfeProcB2B"))) {
                xml += QStringLiteral("</nfeProcB2B>");
            }
            const auto nota = Le(xml);
            EXPECT_EQ(nota->Protocolo().nProt, QStringLiteral("135120418730562"));
            EXPECT_DATA(EncodeDateTime(2012, 8, 21, 16, 12, 47, 0), nota->Protocolo().DtHrAutorizacao);
        }
    }
}

TEST(LeNFeAnterior, LayoutFromTheDocumentsOwnVersionAttribute) {
    struct Caso {
        QString xml;
        TVersao versao;
    };
    // The expected layout is the one on infNFe. The last case has versao="3.10" inside a product
    // name of a 4.00 document: searching the whole text for the attribute could pick the wrong
    // one.
    const Caso casos[] = {
        {NFe(QStringLiteral("3.10"), QString()), tv310},
        {NFe(QStringLiteral("4.00"), QString()).replace(QLatin1Char('"'), QLatin1Char('\'')), tv400},
        {NFe(QStringLiteral("1.10"), QString()), tv110},
        {NFe(QStringLiteral("2.00"), QString()), tv200},
        // A text inside a value is not the layout.
        {NFe(QStringLiteral("4.00"), Item(QStringLiteral("<xProd>versao=\"3.10\"</xProd>"), QString())),
         tv400},
    };
    for (const Caso& c : casos) {
        // The note returned by Le is a temporary that lives until the end of this statement, long
        // enough to read a field but not to keep a reference to it.
        EXPECT_EQ(Le(c.xml)->Versao, c.versao) << c.xml.toStdString();
    }
}

TEST(LeNFeAnterior, TextsThatAreNotAnInvoiceFailCleanly) {
    // In order: an NFe without infNFe, an empty Id, a CDATA section that never ends, the same
    // after a stray end marker, a wrapper in another namespace around an empty NFe, and an empty
    // text. An empty Id is refused, whereas an Id that is merely no key, such as NFe123, is
    // accepted by the access key test below.
    const QString casos[] = {
        QStringLiteral("<NFe xmlns=\"%1\" versao=\"4.00\"/>").arg(kNs),
        NFe(QStringLiteral("4.00"), QString(), QString()),
        NFe(QStringLiteral("2.00"), Item(QStringLiteral("<xProd><![CDATA[a</xProd>"), QString())),
        NFe(QStringLiteral("2.00"), Item(QStringLiteral("<xProd>]]><![CDATA[a</xProd>"), QString())),
        QStringLiteral("<nfeProc xmlns=\"urn:outro\"><NFe/></nfeProc>"),
        QString(),
    };
    for (const QString& xml : casos) {
        // Falha compares the message as well, so these cases also fix what the user is told; only
        // the empty text gets the longer wording.
        EXPECT_TRUE(Falha(xml)) << xml.toStdString();
    }
}

TEST(LeNFeAnterior, ParserMessageKeptBesideTheFixedText) {
    // Goes to the serializer itself because ErroParser() belongs to that object and not to the
    // free function. Only its presence is checked, as the wording is the parser's.
    TNFeSerializer serializer;
    TNotaFiscalEletronica nota;
    QString erro;
    EXPECT_TRUE(serializer.XMLToNota(QStringLiteral("<NFe"), nota, erro));
    EXPECT_EQ(erro, QStringLiteral("Erro ao montar Nota"));
    EXPECT_FALSE(serializer.ErroParser().isEmpty());
}

TEST(LeNFeAnterior, AccessKeyWhateverThePrefix) {
    // The third argument replaces the default Id, here with the bare 44 digits and then with
    // another prefix; the key must come out without either.
    EXPECT_EQ(Le(NFe(QStringLiteral("3.10"), QString(), kChave))->ChaveDeAcesso(), kChave);
    EXPECT_EQ(Le(NFe(QStringLiteral("4.00"), QString(), QStringLiteral("ID") + kChave))->ChaveDeAcesso(),
              kChave);
    // What is not 44 digits is not a key: the document builds its own.
    EXPECT_EQ(Le(NFe(QStringLiteral("2.00"), QString(), QStringLiteral("NFe123")))->ChaveDeAcesso().size(),
              44);
}

TEST(LeNFeAnterior, CdataSectionsReadAsText) {
    const auto nota = Le(
        NFe(QStringLiteral("2.00"), Item(QStringLiteral("<xProd><![CDATA[a<b & c]]></xProd>"), QString())));
    ASSERT_EQ(nota->Produtos.size(), 1u);
    // The section is plain text, so "<" survives, but the ampersand comes back as "e": "a<b & c"
    // is read as "a<b e c". CDATA does not bypass that replacement.
    EXPECT_EQ(nota->Produtos[0]->xProd, QStringLiteral("a<b e c"));
}

// A line break followed by a blank loses both, as stored files have always been read.
TEST(LeNFeAnterior, LineBreakAndOneBlankInsideAValueAreRemoved) {
    const auto nota =
        Le(NFe(QStringLiteral("3.10"), Item(QStringLiteral("<xProd>a\r\n  b</xProd>"), QString())));
    ASSERT_EQ(nota->Produtos.size(), 1u);
    // Traced: the value is a, line break, blank, blank, b. The break and the first blank go, the
    // second blank stays, which gives "a b".
    EXPECT_EQ(nota->Produtos[0]->xProd, QStringLiteral("a b"));
}

// A DI without an adi group must neither fail the reading nor lose the declaration's own number
// and date; the addition number then stays at zero.
TEST(LeNFeAnterior, ImportDeclarationWithoutAddition) {
    const auto nota =
        Le(NFe(QStringLiteral("2.00"),
               Item(QStringLiteral("<DI><nDI>1234</nDI><dDI>2013-05-20</dDI></DI>"), QString())));
    ASSERT_EQ(nota->Produtos.size(), 1u);
    EXPECT_EQ(nota->Produtos[0]->DI->nDI, QStringLiteral("1234"));
    EXPECT_DATA(EncodeDate(2013, 5, 20), nota->Produtos[0]->DI->dDI);
    EXPECT_EQ(nota->Produtos[0]->DI->nAdicao, 0);
}

TEST(LeNFeAnterior, IdentificationCodesAndTimes) {
    struct Caso {
        QString versao, ide;
        // Each case brings its own check as a lambda, since the fields differ in type and one
        // expected value could not cover them.
        std::function<void(const TIde&)> verifica;
    };
    // The codes are given together with the layout they are read in. For times, the clock is kept
    // as written and the offset is not applied: 15:04:12+05:00 must stay 15:04:12, where a
    // conversion to UTC would give 10:04:12. A time without an offset, as in the 2.00 case, reads
    // the same way.
    const Caso casos[] = {
        {"3.10", "<finNFe>4</finNFe>", [](const TIde& i) { EXPECT_EQ(i.finNFe, fnDevolucaoRetorno); }},
        {"2.00", "<tpEmis>5</tpEmis>", [](const TIde& i) { EXPECT_EQ(i.tpEmis, feContingenciaFSDA); }},
        {"3.10", "<tpEmis>9</tpEmis>", [](const TIde& i) { EXPECT_EQ(i.tpEmis, feContingenciaNFCE); }},
        {"3.10", "<dhCont>2016-10-25T15:04:12-02:00</dhCont>",
         [](const TIde& i) { EXPECT_DATA(EncodeDateTime(2016, 10, 25, 15, 4, 12, 0), i.dhCont); }},
        {"2.00", "<dhCont>2012-08-21T16:12:47</dhCont>",
         [](const TIde& i) { EXPECT_DATA(EncodeDateTime(2012, 8, 21, 16, 12, 47, 0), i.dhCont); }},
        {"3.10", "<dhEmi>2016-10-25T15:04:12+05:00</dhEmi>",
         [](const TIde& i) { EXPECT_DATA(EncodeDateTime(2016, 10, 25, 15, 4, 12, 0), i.dhEmi); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ide.toStdString());
        QString xml = NFe(c.versao, QString());
        // NFe() writes a single closing ide tag, so this inserts the fragment once, as the last
        // child of the identification.
        xml.replace(QStringLiteral("</ide>"), c.ide + QStringLiteral("</ide>"));
        c.verifica(*Le(xml)->Identificacao);
    }
}

TEST(LeNFeAnterior, AuthorisationTimeEmptyWithoutAReadableReceipt) {
    for (const QString& versao : {QStringLiteral("2.00"), QStringLiteral("3.10"), QStringLiteral("4.00")}) {
        SCOPED_TRACE(versao.toStdString());
        const QString abertura = QStringLiteral("<nfeProc versao=\"%2\" xmlns=\"%1\">").arg(kNs, versao);
        // An empty receipt time and a word that is no date are both accepted: Le expects success,
        // and the field simply stays at zero. A bad time must not make the whole note unreadable.
        for (const QString& dh : {QString(), QStringLiteral("ontem")}) {
            EXPECT_EQ(Le(Proc(abertura, NFe(versao, QString()), dh))->Protocolo().DtHrAutorizacao, 0);
        }
        // Third way to have no time: no protocol element at all. The protocol object is still
        // there to be asked, with an empty number.
        const auto semProtocolo = Le(NFe(versao, QString()));
        EXPECT_EQ(semProtocolo->Protocolo().DtHrAutorizacao, 0);
        EXPECT_TRUE(semProtocolo->Protocolo().nProt.isEmpty());
    }
}

TEST(LeNFeAnterior, TaxGroupsReadIntoTheModel) {
    struct Caso {
        QString versao, imposto;
        std::function<void(const TImposto&)> verifica;
    };
    // The groups have different element names (ICMS10, ICMSPart, ICMSST, ICMSSN900) but land in
    // the one ICMS object, and PISQtde and COFINSQtde likewise in Pis and Cofins. A reader that
    // knows only the common group names would leave these fields at their defaults without
    // reporting an error.
    const Caso casos[] = {
        {"2.00", "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBCST>6</modBCST></ICMS10></ICMS>",
         [](const TImposto& i) { EXPECT_EQ(i.ICMS->modBCST, msValorOperacao); }},
        {"3.10", "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBCST>5</modBCST></ICMS10></ICMS>",
         [](const TImposto& i) { EXPECT_EQ(i.ICMS->modBCST, msPauta); }},
        {"3.10",
         "<PIS><PISQtde><CST>03</CST><qBCProd>10</qBCProd><vAliqProd>0.5</vAliqProd><vPIS>5.00</vPIS>"
         "</PISQtde></PIS><COFINS><COFINSQtde><CST>03</CST><vCOFINS>7.50</vCOFINS></COFINSQtde></COFINS>",
         [](const TImposto& i) {
             EXPECT_EQ(i.Pis->CST, QStringLiteral("03"));
             EXPECT_DOUBLE_EQ(i.Pis->vPIS, 5);
             EXPECT_EQ(i.Cofins->CST, QStringLiteral("03"));
             EXPECT_DOUBLE_EQ(i.Cofins->vCOFINS, 7.5);
         }},
        {"2.00",
         "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><vBC>100</vBC><pBCOp>40</pBCOp><UFST>MG</UFST>"
         "</ICMSPart></ICMS>",
         [](const TImposto& i) {
             EXPECT_EQ(i.ICMS->CST, QStringLiteral("10"));
             EXPECT_DOUBLE_EQ(i.ICMS->vBC, 100);
             EXPECT_DOUBLE_EQ(i.ICMS->pBCOp, 40);
             EXPECT_EQ(i.ICMS->UFST, QStringLiteral("MG"));
         }},
        {"3.10",
         "<ICMS><ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>10</vBCSTRet><vICMSSTRet>2</vICMSSTRet>"
         "<vBCSTDest>20</vBCSTDest><vICMSSTDest>3</vICMSSTDest></ICMSST></ICMS>",
         [](const TImposto& i) {
             EXPECT_EQ(i.ICMS->CST, QStringLiteral("41"));
             EXPECT_DOUBLE_EQ(i.ICMS->vBCSTRet, 10);
             EXPECT_DOUBLE_EQ(i.ICMS->vICMSSTDest, 3);
         }},
        {"2.00",
         "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><vBC>50</vBC><vICMS>9</vICMS></ICMSSN900></ICMS>",
         [](const TImposto& i) { EXPECT_DOUBLE_EQ(i.ICMS->vICMS, 9); }},
        {"3.10",
         "<ICMS><ICMS51><orig>0</orig><CST>51</CST><vICMSOp>18</vICMSOp><pDif>33.33</pDif>"
         "<vICMSDif>6</vICMSDif><vICMS>12</vICMS></ICMS51></ICMS>",
         [](const TImposto& i) {
             // The amounts belong together: 33.33% of 18 is 6 after rounding, which is deferred,
             // leaving the 12 in vICMS.
             EXPECT_DOUBLE_EQ(i.ICMS->vICMSOp, 18);
             EXPECT_DOUBLE_EQ(i.ICMS->pDif, 33.33);
             EXPECT_DOUBLE_EQ(i.ICMS->vICMSDif, 6);
         }},
        {"3.10",
         "<ICMS><ICMS90><orig>0</orig><CST>90</CST><vICMSDeson>12.50</vICMSDeson><motDesICMS>9"
         "</motDesICMS></ICMS90></ICMS>",
         [](const TImposto& i) {
             EXPECT_DOUBLE_EQ(i.ICMS->vICMSDeson, 12.5);
             EXPECT_EQ(i.ICMS->motDesICMS, QStringLiteral("9"));
         }},
        {"4.00",
         "<ICMS><ICMS90><orig>0</orig><CST>90</CST><vICMSDeson>12.50</vICMSDeson><motDesICMS>9"
         "</motDesICMS></ICMS90></ICMS><PIS><PISQtde><CST>03</CST><vPIS>5.00</vPIS></PISQtde></PIS>",
         [](const TImposto& i) {
             // The same ICMS90 text as in the 3.10 case above, so both layouts must give the same
             // amount and reason.
             EXPECT_DOUBLE_EQ(i.ICMS->vICMSDeson, 12.5);
             EXPECT_EQ(i.Pis->CST, QStringLiteral("03"));
             EXPECT_DOUBLE_EQ(i.Pis->vPIS, 5);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.imposto.toStdString());
        const auto nota = Le(NFe(c.versao, Item(QString(), c.imposto)));
        // ASSERT leaves the whole test, so a case that yields no product also keeps the later ones
        // from running.
        ASSERT_EQ(nota->Produtos.size(), 1u);
        c.verifica(*nota->Produtos[0]->Imposto);
    }
}

TEST(LeNFeAnterior, CarrierCpfAndForeignRecipient) {
    for (const QString& versao : {QStringLiteral("2.00"), QStringLiteral("3.10"), QStringLiteral("4.00")}) {
        SCOPED_TRACE(versao.toStdString());
        const auto nota =
            Le(NFe(versao, QStringLiteral("<transp><modFrete>0</modFrete><transporta><CPF>12345678909"
                                          "</CPF></transporta></transp>")));
        // The carrier has only a CPF here, and the accessor must return it where a company's CNPJ
        // would otherwise be.
        EXPECT_EQ(nota->Frete->CNPFCPF(), QStringLiteral("12345678909"));
    }
    // Layout 2.00 is left out because idEstrangeiro came in with 3.10.
    for (const QString& versao : {QStringLiteral("3.10"), QStringLiteral("4.00")}) {
        const auto nota = Le(NFe(versao, QStringLiteral("<dest><idEstrangeiro>AR99887766</idEstrangeiro>"
                                                        "<xNome>Cliente</xNome></dest>")));
        EXPECT_EQ(nota->Destinatario->idEstrangeiro, QStringLiteral("AR99887766"));
        // The foreign identifier must stay in its own field and not be passed off as a CNPJ or
        // CPF.
        EXPECT_TRUE(nota->Destinatario->CNPJCPF().isEmpty());
    }
}

TEST(LeNFeAnterior, PrintOptionsOnlyFromTheSuitesOwnEntry) {
    // The suite's own entry, OBSQOR, stands between two of other parties that contain the same
    // option words. Whoever matches on the words alone would switch on TDESC and PDESC here.
    const QString infAdic = QStringLiteral(
        "<infAdic><obsCont xCampo=\"Vendedor\"><xTexto>TDESC=S;PDESC=S</xTexto></obsCont>"
        "<obsCont xCampo=\"OBSQOR\"><xTexto>VDESC=S;IMPCRT=S</xTexto></obsCont>"
        "<obsCont xCampo=\"Pedido\"><xTexto>TDESC=S</xTexto></obsCont></infAdic>");
    for (const QString& versao : {QStringLiteral("3.10"), QStringLiteral("4.00")}) {
        SCOPED_TRACE(versao.toStdString());
        const auto nota = Le(NFe(versao, infAdic));
        // Once the suite's entry is present, an option it does not name is off: TDESC is missing
        // from it, so ImpTotDesc is false, although two other entries say TDESC=S.
        EXPECT_FALSE(nota->ImpTotDesc);
        EXPECT_FALSE(nota->ImpPerDesc);
        EXPECT_TRUE(nota->ImpValDesc);
        EXPECT_EQ(nota->ImpCRT, QStringLiteral("S"));
        // The other parties' two entries as they came, then the two options.
        ASSERT_EQ(nota->ObsCont.size(), 4u);
        EXPECT_EQ(nota->ObsCont[0]->xCampo, QStringLiteral("Vendedor"));
        EXPECT_EQ(nota->ObsCont[0]->xTexto, QStringLiteral("TDESC=S;PDESC=S"));
        EXPECT_EQ(nota->ObsCont[1]->xCampo, QStringLiteral("Pedido"));
        // OBSQOR is not kept as an entry. It is split at the semicolon into VDESC and IMPCRT, and
        // these go after the others although the file had them in the middle; that makes 2 + 2 =
        // 4.
        EXPECT_EQ(nota->ObsCont[2]->xCampo, QStringLiteral("VDESC"));
    }
    const auto v200 = Le(NFe(QStringLiteral("2.00"),
                             QStringLiteral("<infAdic><obsCont xCampo=\"Vendedor\"><xTexto>PDESC=S</xTexto>"
                                            "</obsCont></infAdic>")));
    EXPECT_FALSE(v200->ImpPerDesc);
    // Without an entry of the suite the defaults hold, and for ImpTotDesc the default is true. The
    // PDESC=S of another party leaves ImpPerDesc false.
    EXPECT_TRUE(v200->ImpTotDesc);
    ASSERT_EQ(v200->ObsCont.size(), 1u);
    EXPECT_EQ(v200->ObsCont[0]->xCampo, QStringLiteral("Vendedor"));
}

// The wrapper's name in a long description costs no more than any other text.
namespace {

// Processor time of this thread in microseconds: a busy machine that takes the core away in the middle of
// a read does not count against it.
qint64 ProcessadorDaLinha() {
    timespec agora{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    // Seconds are widened to 64 bits before the multiplication so that it cannot overflow a
    // narrower type. 2 s and 500000 ns give 2000500. The start of this clock has no meaning here;
    // only differences between two calls are used.
    return static_cast<qint64>(agora.tv_sec) * 1000000 + agora.tv_nsec / 1000;
}

// Microseconds of the fastest of three reads of an item whose description repeats the wrapper's name.
qint64 TempoDeLeitura(int repeticoes) {
    // The repeated piece has 11 characters, so 40000 repetitions make 440000 characters and 320000
    // make 3520000.
    const QString descricao = QStringLiteral("nfeProcB2B ").repeated(repeticoes);
    const QString xml =
        NFe(QStringLiteral("4.00"), Item(QStringLiteral("<xProd>%1</xProd>").arg(descricao), QString()));
    // Starts at the largest value so that the first measurement always replaces it.
    qint64 melhor = std::numeric_limits<qint64>::max();
    for (int vez = 0; vez < 3; ++vez) {
        const qint64 inicio = ProcessadorDaLinha();
        const auto nota = Le(xml);
        // The text is built before the clock starts, so the time covers the UTF-8 encoding, the
        // creation of the note and the reading, but not the building. The smallest of the three is
        // the one least disturbed by other work.
        melhor = std::min(melhor, ProcessadorDaLinha() - inicio);
        // Guards against a fast time that comes from not having read the item at all.
        EXPECT_EQ(nota->Produtos.size(), 1u);
    }
    // Never returns zero: the caller multiplies the short time by 30, and a limit of zero could
    // not be met by any reading.
    return std::max<qint64>(melhor, 1);
}

}  // namespace

TEST(LeNFeAnterior, LongTextWithTheWrapperNameReadsInLinearTime) {
    // Eight times the text costs about eight times the time when reading is linear and sixty-four when it
    // is quadratic; the short read is the anchor, so a slow machine or a sanitizer build slows both alike.
    const qint64 curto = TempoDeLeitura(40000);
    const qint64 longo = TempoDeLeitura(320000);
    // The limit of 30 lies between the two growth rates with room on both sides. If the short read
    // takes 10 ms, linear reading needs about 80 ms and passes under 300 ms, while quadratic
    // reading needs about 640 ms and fails.
    EXPECT_LT(longo, 30 * curto) << curto << " us for the short text, " << longo << " us for the long one";
}

TEST(LeNFeAnterior, FormatSettingsUnchangedAfterAnyReading) {
    // Taken before the settings are changed and held to the end of the test, because
    // FormatSettings() is shared with other code.
    TFormatSettingsGuard guarda;
    // These values differ from what the XML uses, a decimal point and year-month-day dates. A
    // reader that switched the settings for its own parsing and did not put them back would
    // therefore be noticed.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().DateSeparator = QLatin1Char('/');
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    // Two readings that succeed and one that breaks off in the parser, since an early exit is
    // where restoring the settings is easiest to miss.
    const QString textos[] = {LeAmostra(QStringLiteral("nfe200-cordilheira-autopecas-nfeproc.xml")),
                              LeAmostra(QStringLiteral("nfe310-ribeirao-simples-nacional.XML")),
                              QStringLiteral("<NFe")};
    for (const QString& xml : textos) {
        TNotaFiscalEletronica nota;
        QString erro;
        // The result is ignored on purpose: the list mixes good and bad texts, and the settings
        // must hold after either outcome.
        XMLToNotaFiscal(xml, nota, erro);
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
        EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('/'));
        EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    }
}
