// The demo samples themselves: valid access keys and CNPJ check digits, one recipient branch.

#include <QDir>
#include <QRegularExpression>

#include "NFeTestes.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace {

// Order matters for the first entry: the size test takes kAmostrasBoas.first() as its ten-item
// invoice, so new samples go after it.
const QStringList kAmostrasBoas = {"nfe400-meridiano-regime-normal-10-itens.xml",
                                   "nfe400-vale-simples-nacional.xml", "nfe400-atlantico-importacao-di.xml",
                                   "nfe400-planalto-veiculo-novo.xml",
                                   "nfe400-horizonte-duplicatas-volumes.xml"};
// Made from the good samples for the batch's outcomes: another recipient, a second file of an invoice,
// an unknown issuer.
const QString kOutroDestinatario = QStringLiteral("nfe400-vale-outro-destinatario.xml");
const QStringList kAmostrasDoLote = {kOutroDestinatario, "nfe400-horizonte-reenviada-ja-importada.xml",
                                     "nfe400-pampa-fornecedor-nao-cadastrado.xml"};

// Gives the first capture group of the first match. Without a match the result is empty, so a
// missing element fails a comparison with a non-empty value instead of stopping the run.
QString Primeiro(const QString& texto, const QString& padrao) {
    return QRegularExpression(padrao).match(texto).captured(1);
}

// The second check digit is computed over 13 digits, the first check digit included, so both
// depend on the twelve before them. The length test comes first and keeps short text away from the
// slices.
bool CNPJValido(const QString& cnpj) {
    return cnpj.length() == 14 && CalculaModulo11(cnpj.left(12), 9, false) == cnpj.mid(12, 1) &&
           CalculaModulo11(cnpj.left(13), 9, false) == cnpj.mid(13, 1);
}

}  // namespace

TEST(Amostras, EveryGoodSampleHasAValidKeyMatchingItsIdentification) {
    for (const QString& nome : kAmostrasBoas + kAmostrasDoLote) {
        SCOPED_TRACE(nome.toStdString());
        const QString xml = LeAmostra(nome);
        const QString chave = Primeiro(xml, QStringLiteral("Id=\"NFe(\\d{44})\""));
        // The slices below need all 44 digits, so a missing or malformed Id ends the test here.
        ASSERT_EQ(chave.length(), 44);
        EXPECT_EQ(CalculaModulo11(chave.left(43), 9, false), chave.right(1));
        EXPECT_EQ(Primeiro(xml, QStringLiteral("<chNFe>(\\d+)</chNFe>")), chave);
        EXPECT_EQ(Primeiro(xml, QStringLiteral("<cDV>(\\d)</cDV>")), chave.right(1));
        EXPECT_EQ(Primeiro(xml, QStringLiteral("<cUF>(\\d+)</cUF>")), chave.left(2));
        // Offsets in the key count from 0: state 0-1, issuer's CNPJ 6-19, invoice number 25-33,
        // cNF 35-42 and the check digit at 43.
        EXPECT_EQ(Primeiro(xml, QStringLiteral("<emit>\\s*<CNPJ>(\\d+)</CNPJ>")), chave.mid(6, 14));
        // Compared as numbers because the key pads to nine digits: 000001234 there is 1234 in nNF.
        EXPECT_EQ(Primeiro(xml, QStringLiteral("<nNF>(\\d+)</nNF>")).toInt(), chave.mid(25, 9).toInt());
        EXPECT_EQ(Primeiro(xml, QStringLiteral("<cNF>(\\d+)</cNF>")), chave.mid(35, 8));
        EXPECT_TRUE(xml.contains(
            QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>100</cStat>")));
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("<dhEmi>[0-9T:-]+-03:00</dhEmi>")).match(xml).hasMatch());
    }
}

TEST(Amostras, EveryCnpjHasValidCheckDigitsAndTheRecipientIsTheDealerBranchButOnAnotherRecipientsSample) {
    const QRegularExpression cnpjs(QStringLiteral("<CNPJ>(\\d+)</CNPJ>"));
    for (const QString& nome : kAmostrasBoas + kAmostrasDoLote) {
        SCOPED_TRACE(nome.toStdString());
        const QString xml = LeAmostra(nome);
        for (const auto& m : cnpjs.globalMatch(xml)) {
            EXPECT_TRUE(CNPJValido(m.captured(1))) << m.captured(1).toStdString();
        }
        EXPECT_EQ(
            Primeiro(xml, QStringLiteral("<dest>\\s*<CNPJ>(\\d+)</CNPJ>")),
            nome == kOutroDestinatario ? QStringLiteral("63917425000180") : QStringLiteral("41552908000276"));
    }
}

TEST(Amostras, TypicalInvoiceHasTenItemsAndAboutTwentyKilobytes) {
    const QString xml = LeAmostra(kAmostrasBoas.first());
    EXPECT_EQ(xml.count(QStringLiteral("<det nItem=")), 10);
    // Measured in UTF-8 bytes, since an accented letter is one character but two bytes in the
    // file.
    const qsizetype bytes = xml.toUtf8().size();
    EXPECT_GT(bytes, 18000);
    EXPECT_LT(bytes, 24000);
}
