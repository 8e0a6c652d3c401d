/*
 * Checks that LeDadosCTe pulls the access key, identification, issuer, value and taker out of a
 * bound cteProc, and that it leaves the document unaltered. Stored samples are compacted, parsed
 * and bound by GetcteProc, then compared with literal values and cross-checked against the digits
 * of their own key. Hand-written cteProc texts add edge cases, such as an absent party, an empty
 * element and taker codes that name nobody. The tests share only constants and helpers, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "core/utils/QORUtilsDocumentos.h"
#include "fiscal/bindings/cte300/CTeSamples.h"
#include "fiscal/bindings/cte300/uDadosCTe.h"
#include "support/PrintQString.h"

namespace {

using namespace procCTe_v300;
using namespace cte300samples;

const QString CTeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/cte");

// The parsed document is a temporary here, so the returned cteProc has to stay usable without a
// caller holding the document.
IXMLCteProc LoadSample(const char* file) {
    return GetcteProc(LoadXMLData(Compact(FixtureText(QString::fromUtf8(file)))));
}

// The modulo-11 check digit of the first 43 digits of an access key.
bool KeyCheckDigitHolds(const QString& key) {
    // Weights run 2 to 9 and start again at 2, going from the last of the 43 digits to the first.
    // The key must have 44 characters, which the caller asserts first.
    int sum = 0;
    int weight = 2;
    for (int i = 42; i >= 0; --i) {
        sum += key[i].digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    // A rest of 0 or 1 would give 11 or 10, which is not a digit, so both map to 0. For the key
    // ending in 8473 the sum is 536, the rest 8 and the digit 11 - 8 = 3.
    const int rest = sum % 11;
    return key[43].digitValue() == (rest < 2 ? 0 : 11 - rest);
}

// The values are kept as the text of the document, so a value of 1850.00 must come back with its
// two decimals.
struct Expected {
    const char* file;
    const char* key;
    const char* serie;
    const char* number;
    const char* issued;
    const char* issuerCNPJ;
    const char* issuerIE;
    const char* issuerName;
    const char* value;
    TTomadorCTe takerParty;
    const char* taker;
};

TEST(DadosCTeTest, EachSampleGivesItsKeyIdentificationIssuerValueAndTaker) {
    const Expected samples[] = {
        {"cte300-normal-road-toma3.xml", "35240511222333000181570010000045211102938473", "1", "4521",
         "2024-05-20T08:15:00-03:00", "11222333000181", "111222333444", "Transportes Exemplo Ltda", "1850.00",
         TTomadorCTe::Remetente, "44555666000181"},
        {"cte300-toma4-person-simplified-regime.xml", "35240512121212000106570020000000871555012340", "2",
         "87", "2024-05-21T14:02:10-03:00", "12121212000106", "123123123123",
         "Rapido Interior Transportes ME", "320.00", TTomadorCTe::Toma4, "32165498791"},
        {"cte300-complementary.xml", "35240511222333000181570010000045301203040501", "1", "4530",
         "2024-05-24T10:00:00-03:00", "11222333000181", "111222333444", "Transportes Exemplo Ltda", "150.00",
         TTomadorCTe::Destinatario, "33445566000186"},
        {"cte300-annulment.xml", "35240611222333000181570010000046021304050604", "1", "4602",
         "2024-06-05T09:30:00-03:00", "11222333000181", "111222333444", "Transportes Exemplo Ltda", "640.00",
         TTomadorCTe::Expedidor, "22334455000186"},
        {"cte300-substitute-previous-documents.xml", "35240611222333000181570010000046101405060704", "1",
         "4610", "2024-06-07T16:45:00-03:00", "11222333000181", "111222333444", "Transportes Exemplo Ltda",
         "900.00", TTomadorCTe::Recebedor, "66778899000186"},
    };
    // A sample added to the shared list without a row here stops the test, so no sample goes
    // unchecked.
    ASSERT_EQ(std::size(samples), Samples().size());
    for (const Expected& e : samples) {
        SCOPED_TRACE(e.file);
        const TDadosCTe dados = LeDadosCTe(LoadSample(e.file));

        EXPECT_EQ(dados.Chave, QString::fromUtf8(e.key));
        EXPECT_EQ(dados.Modelo, QStringLiteral("57"));
        EXPECT_EQ(dados.Serie, QString::fromUtf8(e.serie));
        EXPECT_EQ(dados.Numero, QString::fromUtf8(e.number));
        EXPECT_EQ(dados.DataEmissao, QString::fromUtf8(e.issued));
        EXPECT_EQ(dados.CNPJEmitente, QString::fromUtf8(e.issuerCNPJ));
        EXPECT_EQ(dados.IEEmitente, QString::fromUtf8(e.issuerIE));
        EXPECT_EQ(dados.NomeEmitente, QString::fromUtf8(e.issuerName));
        EXPECT_EQ(dados.ValorPrestacao, QString::fromUtf8(e.value));
        EXPECT_EQ(dados.OrigemTomador, e.takerParty);
        EXPECT_EQ(dados.Tomador, QString::fromUtf8(e.taker));

        // The samples hold keys and documents a real authority would accept.
        ASSERT_EQ(dados.Chave.size(), 44);
        EXPECT_TRUE(KeyCheckDigitHolds(dados.Chave));
        // Positions count from 0: two digits of state and four of year and month come before the
        // CNPJ at 6.
        EXPECT_EQ(dados.Chave.mid(6, 14), dados.CNPJEmitente);
        EXPECT_EQ(dados.Chave.mid(20, 2), dados.Modelo);
        // The key pads series and number with zeros, so they are compared as integers: 001 equals
        // 1 and 000004521 equals 4521.
        EXPECT_EQ(dados.Chave.mid(22, 3).toInt(), dados.Serie.toInt());
        EXPECT_EQ(dados.Chave.mid(25, 9).toInt(), dados.Numero.toInt());
        EXPECT_TRUE(ValidaCNPJ(dados.CNPJEmitente));
        // The taker may be a company or a person, and the length of the document decides which
        // check applies.
        EXPECT_TRUE(dados.Tomador.size() == 14 ? ValidaCNPJ(dados.Tomador) : ValidaCPF(dados.Tomador, true));
    }
}

// The download keeps the cteProc text after reading it; reading must leave it as received, the
// absent toma4 of a toma3 document and an empty element included.
TEST(DadosCTeTest, ReadingLeavesTheKeptDocumentByteForByteAsReceived) {
    std::vector<QString> texts;
    for (const Sample& sample : Samples()) {
        texts.push_back(Compact(FixtureText(QString::fromUtf8(sample.file))));
    }
    // The toma3 code names the shipper but the text has no exped, so a reader that creates what it
    // looks for would show up here.
    texts.push_back(
        QStringLiteral("<cteProc xmlns=\"%1\"><CTe><infCte Id=\"CTe1\"><ide><toma3><toma>1</toma>"
                       "</toma3></ide><emit><CNPJ>11222333000181</CNPJ><IE/></emit></infCte></CTe>"
                       "</cteProc>")
            .arg(CTeNamespace));
    for (const QString& text : texts) {
        IXMLDocument document = LoadXMLData(text);
        IXMLCteProc cteProc = GetcteProc(document);
        // Both texts are taken before the read; taken afterwards, they would already hold any
        // element the read had added.
        const QString received = cteProc.XML();
        const QString whole = document->XML();

        const TDadosCTe dados = LeDadosCTe(cteProc);

        EXPECT_EQ(dados.XML, received);
        EXPECT_EQ(cteProc.XML(), received);
        EXPECT_EQ(document->XML(), whole);
        // Create-on-read must be on when the reader returns, so a reader that turns it off to
        // protect the text has to turn it on again.
        EXPECT_TRUE(document->CreatesOnRead());
    }
}

struct TakerCase {
    const char* name;
    const char* ide;  // the taker part of ide
    TTomadorCTe party;
    const char* taker;
};

TEST(DadosCTeTest, TakerIsTheToma4DocumentElseThePartyTheToma3CodeNames) {
    // A toma4 with a document wins, and one with only empty elements gives way to toma3. The toma3
    // code is matched exactly: 4, a 0 with a blank before it and an empty code all give Nenhum and
    // an empty taker.
    const TakerCase cases[] = {
        {"toma4 company", "<toma4><toma>4</toma><CNPJ>55667788000186</CNPJ></toma4>", TTomadorCTe::Toma4,
         "55667788000186"},
        {"toma4 person", "<toma4><toma>4</toma><CPF>32165498791</CPF></toma4>", TTomadorCTe::Toma4,
         "32165498791"},
        {"empty toma4 beside toma3", "<toma3><toma>1</toma></toma3><toma4><CNPJ/><CPF/></toma4>",
         TTomadorCTe::Expedidor, "22334455000186"},
        {"sender", "<toma3><toma>0</toma></toma3>", TTomadorCTe::Remetente, "44555666000181"},
        {"shipper", "<toma3><toma>1</toma></toma3>", TTomadorCTe::Expedidor, "22334455000186"},
        {"receiver, a person", "<toma3><toma>2</toma></toma3>", TTomadorCTe::Recebedor, "96385274128"},
        {"recipient", "<toma3><toma>3</toma></toma3>", TTomadorCTe::Destinatario, "33445566000186"},
        {"code of toma4 in toma3", "<toma3><toma>4</toma></toma3>", TTomadorCTe::Nenhum, ""},
        {"code with a blank", "<toma3><toma> 0</toma></toma3>", TTomadorCTe::Nenhum, ""},
        {"empty code", "<toma3><toma/></toma3>", TTomadorCTe::Nenhum, ""},
        {"no taker at all", "", TTomadorCTe::Nenhum, ""},
    };
    for (const TakerCase& c : cases) {
        // All four parties are present with different documents, so a wrong choice shows, and
        // Nenhum can only come from the taker part.
        IXMLCteProc cteProc = GetcteProc(LoadXMLData(
            QStringLiteral("<cteProc xmlns=\"%1\"><CTe><infCte Id=\"CTe%2\"><ide>%3</ide>"
                           "<rem><CNPJ>44555666000181</CNPJ></rem><exped><CNPJ>22334455000186</CNPJ></exped>"
                           "<receb><CPF>96385274128</CPF></receb><dest><CNPJ>33445566000186</CNPJ></dest>"
                           "</infCte></CTe></cteProc>")
                .arg(CTeNamespace, QStringLiteral("35240511222333000181570010000045211102938473"),
                     QString::fromUtf8(c.ide))));

        const TDadosCTe dados = LeDadosCTe(cteProc);

        EXPECT_EQ(dados.OrigemTomador, c.party) << c.name;
        EXPECT_EQ(dados.Tomador, QString::fromUtf8(c.taker)) << c.name;
        // Id holds the prefix CTe and 44 digits; the key comes back without the prefix, even where
        // no taker was found.
        EXPECT_EQ(dados.Chave, QStringLiteral("35240511222333000181570010000045211102938473")) << c.name;
    }
}

}  // namespace
