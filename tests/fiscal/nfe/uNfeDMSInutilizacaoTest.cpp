/*
 * Checks the command that voids a range of invoice numbers, first as text and then through the
 * loopback authority. One helper fills the range, year, issuer and justification, and each test
 * adds what it needs. The text test compares the identifier and the infInut element, while the
 * sending test checks the stored document, which joins the signed request with the authority's
 * reply.
 */
#include <gtest/gtest.h>

#include "AutoridadeNfeLoopback.h"
#include "support/PrintQString.h"
#include "fiscal/nfe/uNfeDMSInutilizacao.h"

namespace {

// The range 10 to 20 of series 1, model 55, state 35.
void Prepara(TInutilizaNfe& inutiliza, int ano, const QString& cnpj, const QString& justificativa) {
    inutiliza.CodigoUF = 35;
    // The year may come with four digits or fewer; two are written, so 2024 gives 24 and 7 gives
    // 07.
    inutiliza.Setano(ano);
    inutiliza.SetCnpj(cnpj);
    inutiliza.modNF = 55;
    inutiliza.serie = 1;
    inutiliza.nNFIni = 10;
    inutiliza.nNFFin = 20;
    inutiliza.Ambiente = 2;
    inutiliza.xJust = justificativa;
}

}  // namespace

TEST(InutilizaNfe, IdentifierAndInfInut) {
    TInutilizaNfe inutiliza;
    Prepara(inutiliza, 2024, "12345678000199", "Numeração pulada\npor falha");
    // State 35, year 24, the 14 digits of the CNPJ, model 55, series 001, then first and last
    // number padded to nine digits: 41 in all. The infInut element writes series and numbers
    // without that padding.
    EXPECT_EQ(inutiliza.ChaveDeAcesso(), "35241234567800019955001000000010000000020");
    EXPECT_EQ(inutiliza.MontaXmlInutilizacao(),
              "<infInut Id=\"ID35241234567800019955001000000010000000020\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
              "<cUF>35</cUF><ano>24</ano><CNPJ>12345678000199</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
              "<nNFFin>20</nNFFin><xJust>Numeracao pulada por falha</xJust></infInut>");
    inutiliza.Setano(7);
    EXPECT_TRUE(inutiliza.ChaveDeAcesso().startsWith("3507"));
    EXPECT_TRUE(inutiliza.MontaXmlInutilizacao().contains("<ano>07</ano>"));
}

TEST(InutilizaNfe, VoidingThroughTheStandInAssemblesTheDocument) {
    TAutoridadeDeTeste ambiente;
    TInutilizaNfe inutiliza;
    Prepara(inutiliza, 2026, "191", "Numeracao pulada por falha");
    inutiliza.Versao = "4.00";
    inutiliza.urlInutilizacao = ambiente.Autoridade().Url("inutilizacao");
    inutiliza.PathCertificado = ambiente.Certificados().ClienteP12;
    inutiliza.PasswordCertificado = ambiente.Certificados().SenhaP12;
    ASSERT_TRUE(inutiliza.Executa()) << inutiliza.Motivo().toStdString();
    EXPECT_EQ(inutiliza.Status(), "102");
    EXPECT_EQ(inutiliza.Protocolo(), "135260000000099");
    EXPECT_TRUE(inutiliza.XmlInutilizacao.startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
        "versao=\"4.00\"><infInut Id=\"ID3526"));
    // The reply follows the signed request directly, both inside the one ProcInutNFe element.
    EXPECT_TRUE(inutiliza.XmlInutilizacao.contains("</Signature></inutNFe><retInutNFe versao=\"4.00\""));
    EXPECT_EQ(ambiente.Autoridade().Pedidos().at(0).AssinaturasValidas, 1);

    // Without an address the run fails, but XmlInutilizacao is rewritten all the same: the
    // document of the successful run gives way to one with an empty inutNFe.
    inutiliza.urlInutilizacao.clear();
    EXPECT_FALSE(inutiliza.Executa());
    EXPECT_TRUE(inutiliza.XmlInutilizacao.contains("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                                   "versao=\"4.00\"></inutNFe>"));
}
