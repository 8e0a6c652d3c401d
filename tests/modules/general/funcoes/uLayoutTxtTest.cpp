// The column text layout: the text of a column by its field type, pad and default, the lines and
// the file it writes, the description, and the payroll movement layout.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include "modules/general/reports/uLayoutTxt.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Exceptions.h"
#include "support/PrintQString.h"

namespace {

// One row of a float V, an integer I and a text S.
class LayoutTxtTest : public ::testing::Test {
protected:
    void SetUp() override {
        cds.FieldDefs.Add(QStringLiteral("V"), ftFloat);
        cds.FieldDefs.Add(QStringLiteral("I"), ftInteger);
        cds.FieldDefs.Add(QStringLiteral("S"), ftString, 20);
        cds.CreateDataSet();
    }
    // Appends one row with all three fields filled and leaves it posted. Even a case that looks at
    // one field writes the other two, so their values must be given as well.
    void Linha(double v, qint64 i, const QString& s) {
        cds.Append();
        cds.FieldByName(QStringLiteral("V")).SetAsFloat(v);
        cds.FieldByName(QStringLiteral("I")).SetAsInteger(i);
        cds.FieldByName(QStringLiteral("S")).SetAsString(s);
        cds.Post();
    }
    // The line the layout writes for the dataset, without its CR LF.
    QString Texto(const std::shared_ptr<ILayoutTXT>& layout) {
        // Runs the real writer into memory instead of a file, then reads the bytes as Latin-1, one
        // character per byte.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        layout->GeraArquivo(&cds, buffer);
        // Cutting two characters removes just the last CR LF, so the dataset should hold exactly
        // one row. With two rows the inner line break would stay in the text, and with none there
        // would be nothing to cut.
        return QString::fromLatin1(bytes).chopped(2);
    }

    TClientDataSet cds;
};

TEST_F(LayoutTxtTest, ColumnTextByTypePadAndDefault) {
    // v, i and s fill the row, campo names the field the column reads, and tamanho and pad shape
    // its text. X is no field of the dataset, so that case has no value at all.
    struct Caso {
        const char* nome;
        double v;
        qint64 i;
        const char* s;
        const char* campo;
        int tamanho;
        const char* pad;
        const char* esperado;
    };
    // With pad 0, 12.5 loses its decimal comma: 1250 is filled on the left to 0001250. Without a
    // pad it is written 12,50, while 12.0 drops its decimals. A pad longer than one character
    // repeats and is cut on the left, so 7 in width 4 becomes XYXY7 and then YXY7. With pad M,
    // both the text F and a zero give way to the default, which is empty here and is filled up to
    // MM.
    for (const Caso& caso : {
             Caso{"padded float", 12.5, 0, "", "V", 7, "0", "0001250"},
             Caso{"unpadded float with decimals", 12.5, 0, "", "V", 10, "", "12,50"},
             Caso{"unpadded whole float", 12.0, 0, "", "V", 10, "", "12"},
             Caso{"long number cut on the right", 0, 123456, "", "I", 4, "0", "1234"},
             Caso{"pad of two characters", 0, 7, "", "I", 4, "XY", "YXY7"},
             Caso{"not a number pads the default", 0, 0, "F", "S", 2, "M", "MM"},
             Caso{"zero pads the default", 0, 0, "", "I", 2, "M", "MM"},
             Caso{"missing field", 0, 0, "", "X", 4, "0", "0000"},
             Caso{"unpadded text cut", 0, 0, "ABCDEF", "S", 3, "", "ABC"},
         }) {
        // Emptied for each case so that the row added next is the only one, as Texto needs.
        cds.EmptyDataSet();
        Linha(caso.v, caso.i, QString::fromLatin1(caso.s));
        // The semicolon shows in none of the expected texts: a single column gets no separator
        // after it.
        auto layout = TdmFuncoesGerais::CriaLayoutTXT(QStringLiteral(";"));
        layout->AddColuna(QStringLiteral("C"), QString::fromLatin1(caso.campo), caso.tamanho, QString::fromLatin1(caso.pad));
        EXPECT_EQ(Texto(layout), QString::fromLatin1(caso.esperado)) << caso.nome;
    }
}

TEST_F(LayoutTxtTest, LinesJoinColumnsWithTheSeparator) {
    Linha(1.5, 2, QStringLiteral("a"));
    Linha(3, 4, QStringLiteral("b"));
    auto layout = TdmFuncoesGerais::CriaLayoutTXT(QString());
    // AddColuna gives back the layout, so the calls chain and the columns keep the order of the
    // calls. NADA is not a field, so its default 7.25 is written as 7,25 in every row.
    layout->AddColuna(QStringLiteral("S"), QStringLiteral("S"), 1, QString())
        ->AddColuna(QStringLiteral("I"), QStringLiteral("I"), 3, QStringLiteral("0"))
        ->AddColuna(QStringLiteral("D"), QStringLiteral("NADA"), 5, QString(), QVariant(7.25));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(layout->GeraArquivo(&cds, buffer));
    // The first line is a, then 2 filled to 002, then 7,25, with nothing between them. Each row
    // ends in CR LF, the last one included.
    EXPECT_EQ(bytes, QByteArray("a0027,25\r\nb0047,25\r\n"));
    // The writer moves the caller's dataset and leaves it at the end, so a caller that still needs
    // a row must position it again.
    EXPECT_TRUE(cds.Eof());
    cds.EmptyDataSet();
    // The buffer stays open on this array, so anything written by the two calls below would show
    // up in it. An empty dataset and a null one both return false without writing.
    bytes.clear();
    EXPECT_FALSE(layout->GeraArquivo(&cds, buffer));
    EXPECT_FALSE(layout->GeraArquivo(nullptr, buffer));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(LayoutTxtTest, LookupsDescriptionAndJson) {
    auto layout = TdmFuncoesGerais::CriaLayoutTXTHumanus();
    // Count is reached through the concrete type. The assertion below ends the test before a
    // failed cast could be used.
    auto* texto = dynamic_cast<TLayoutTxt*>(layout.get());
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->Count(), 12);
    // Both searches ignore case: usuario finds the column at position 0, and the capitals below
    // find Campo de Valor.
    EXPECT_EQ(layout->ColunaPorFieldName(QStringLiteral("usuario")), layout->ColunaPorID(0));
    EXPECT_EQ(layout->ColunaPorNomeColuna(QStringLiteral("CAMPO DE VALOR"))->FieldName, QStringLiteral("VALOR_COMISSAO"));
    // Positions run from 0 to 11 for the 12 columns, and a position outside that range gives null
    // instead of raising an error.
    EXPECT_EQ(layout->ColunaPorID(12), nullptr);
    EXPECT_EQ(layout->ColunaPorID(-1), nullptr);
    EXPECT_EQ(layout->ColunaPorFieldName(QStringLiteral("NADA")), nullptr);
    EXPECT_EQ(TdmFuncoesGerais::CriaLayoutTXT(QStringLiteral(";"))->ColunaPorNomeColuna(QStringLiteral("X")), nullptr);
    const QStringList linhas = layout->TextoLayout().split(QStringLiteral("\r\n"));
    // The 14 pieces are the heading, one line for each of the 12 columns, and the empty text after
    // the last CR LF.
    EXPECT_EQ(linhas.size(), 14);
    EXPECT_EQ(linhas[0], QStringLiteral("LAYOUT"));
    EXPECT_EQ(linhas[1], QStringLiteral("Número de Matrícula - 10 posições"));
    EXPECT_EQ(linhas[12], QStringLiteral("Campo de Valor - 18 posições"));
    EXPECT_EQ(linhas[13], QString());
    auto uma = TdmFuncoesGerais::CriaLayoutTXT(QStringLiteral(";"));
    uma->AddColuna(QStringLiteral("Flag"), QStringLiteral("F"), 1, QString());
    // A width of 1 takes the singular posição, where the wider columns above take posições.
    EXPECT_TRUE(uma->TextoLayout().endsWith(QStringLiteral("Flag - 1 posição\r\n")));
    // The JSON is compared as text, so the names of the keys and their order count as well as the
    // values.
    EXPECT_EQ(layout->ColunaPorID(3)->ToJson().dump(),
              R"({"NomeColuna":"Tipo de Pessoa","FieldName":"TP_PESSOA","Tamanho":2,"strPad":"M","ValorDefault":""})");
}

TEST_F(LayoutTxtTest, FileNamedWithoutExtensionIsRefused) {
    QTemporaryDir pasta;
    Linha(1, 2, QStringLiteral("ação"));
    auto layout = TdmFuncoesGerais::CriaLayoutTXT(QStringLiteral(";"));
    // Width 10 with no pad: the four characters of ação are written as they are, without filling.
    layout->AddColuna(QStringLiteral("S"), QStringLiteral("S"), 10, QString());
    const QString semExtensao = pasta.filePath(QStringLiteral("saida"));
    try {
        layout->GeraArquivo(&cds, semExtensao);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Arquivo inválido!"));
    }
    // The name is refused before anything is created, so no empty file is left behind.
    EXPECT_FALSE(QFile::exists(semExtensao));

    // Neither novas nor pastas exists yet, so the writer has to create the whole path before it
    // opens the file.
    const QString arquivo = pasta.filePath(QStringLiteral("novas/pastas/mov.txt"));
    EXPECT_TRUE(layout->GeraArquivo(&cds, arquivo));
    QFile lido(arquivo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    // The accented letters take one byte each, E7 and E3. In UTF-8 they would take two, and the
    // widths of a column layout would no longer match the bytes.
    EXPECT_EQ(lido.readAll(), QByteArray("a\xe7\xe3o\r\n"));
    lido.close();
    cds.EmptyDataSet();
    // The same path is written again from an empty dataset. The result is false, yet the earlier
    // content is gone: the file remains with size 0.
    EXPECT_FALSE(layout->GeraArquivo(&cds, arquivo));
    EXPECT_EQ(QFileInfo(arquivo).size(), 0);
}

}  // namespace
