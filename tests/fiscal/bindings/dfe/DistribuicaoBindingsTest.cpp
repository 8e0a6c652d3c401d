/*
 * Checks the bindings of the distribution answers and of the invoice summary by parsing small XML
 * texts, binding them through a root function and reading members back. Resposta writes the answer
 * for a given namespace and lot, so one builder serves both the NF-e and the CT-e unit. Members
 * are compared as text, leading zeros and decimals included.
 */
#include <gtest/gtest.h>

#include "fiscal/bindings/dfe/resNFe_v100.h"
#include "fiscal/bindings/dfe/retDistCTeInt_v100.h"
#include "fiscal/bindings/dfe/retDistDFeInt_v100.h"

namespace {

// The lot goes in as raw XML after maxNSU; an empty text leaves the lot element out.
QString Resposta(const QString& ns, const QString& lote) {
    return "<retDistDFeInt xmlns=\"" + ns + "\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>1</verAplic>"
           "<cStat>138</cStat><xMotivo>Documento localizado</xMotivo><dhResp>2026-12-14T10:00:00-03:00</dhResp>"
           "<ultNSU>000000000000120</ultNSU><maxNSU>000000000000130</maxNSU>" + lote + "</retDistDFeInt>";
}

const QString kNfe = "http://www.portalfiscal.inf.br/nfe";
const QString kCte = "http://www.portalfiscal.inf.br/cte";

}  // namespace

// Both units name their root function and root element alike, so only the namespace tells the
// answers apart; a wrong pairing throws instead of binding.
TEST(DistribuicaoBindings, EachAnswerBindsOnlyWithTheUnitOfItsNamespace) {
    EXPECT_THROW(retDistDFeInt_v100::GetretDistDFeInt(LoadXMLData(Resposta(kCte, {}))), EIntfCastError);
    EXPECT_THROW(retDistCTeInt_v100::GetretDistDFeInt(LoadXMLData(Resposta(kNfe, {}))), EIntfCastError);
    EXPECT_EQ(retDistCTeInt_v100::GetretDistDFeInt(LoadXMLData(Resposta(kCte, {}))).Get_cStat(), "138");
}

TEST(DistribuicaoBindings, LotItemsKeepTheirOrderAndNsuText) {
    const auto ret = retDistDFeInt_v100::GetretDistDFeInt(LoadXMLData(Resposta(
        kNfe, "<loteDistDFeInt><docZip NSU=\"000000000000101\" schema=\"resNFe_v1.01.xsd\">QQ==</docZip>"
              "<docZip NSU=\"000000000000105\" schema=\"procNFe_v4.00.xsd\">Qg==</docZip>"
              "<docZip NSU=\"000000000000120\" schema=\"resEvento_1.01.xsd\">Qw==</docZip></loteDistDFeInt>")));
    EXPECT_EQ(ret.Get_ultNSU(), "000000000000120");
    EXPECT_EQ(ret.Get_maxNSU(), "000000000000130");
    const auto lote = ret.Get_loteDistDFeInt();
    ASSERT_EQ(lote.Count(), 3);
    EXPECT_EQ(lote.Get_docZip(0).Get_NSU(), "000000000000101");
    EXPECT_EQ(lote.Get_docZip(1).Get_schema(), "procNFe_v4.00.xsd");
    // The content of an item comes back as written, still in Base64.
    EXPECT_EQ(lote.Get_docZip(2).Text(), "Qw==");
}

TEST(DistribuicaoBindings, AnswerWithoutLotHasNoItems) {
    // An absent lot reads as a list of zero items, so a loop over Count needs no test beforehand.
    const auto ret = retDistDFeInt_v100::GetretDistDFeInt(LoadXMLData(Resposta(kNfe, {})));
    EXPECT_EQ(ret.Get_loteDistDFeInt().Count(), 0);
}

TEST(DistribuicaoBindings, SummaryOfACpfRecipientReadsAsWritten) {
    const auto res = resNFe_v100::GetresNFe(LoadXMLData(
        "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>35261200000000000191550010000001231000001230</chNFe>"
        "<CPF>12345678909</CPF><xNome>Fulano</xNome><IE>ISENTO</IE><dhEmi>2026-12-01T08:30:00-03:00</dhEmi>"
        "<tpNF>1</tpNF><vNF>1234.50</vNF><digVal>abc=</digVal><dhRecbto>2026-12-01T08:31:00-03:00</dhRecbto>"
        "<nProt>135260000000001</nProt><cSitNFe>1</cSitNFe></resNFe>"));
    // The absent CNPJ reads as an empty text.
    EXPECT_EQ(res.Get_CNPJ(), "");
    EXPECT_EQ(res.Get_CPF(), "12345678909");
    EXPECT_EQ(res.Get_vNF(), "1234.50");
    EXPECT_EQ(res.Get_dhEmi(), "2026-12-01T08:30:00-03:00");
    EXPECT_EQ(res.Get_cSitNFe(), "1");
    // This setter writes an empty value, so the earlier name does not survive.
    res.Set_xNome("");
    EXPECT_EQ(res.Get_xNome(), "");
}
