// The find box's extended syntax.

#include <gtest/gtest.h>

#include <QStandardItemModel>

#include "controls/search/BuscaEstendida.h"
#include "support/PrintQString.h"

namespace {

// Four rows of a small register: code, name, city.
class Busca : public ::testing::Test {
protected:
    void SetUp() override {
        modelo.setHorizontalHeaderLabels({"Código", "Nome", "Cidade"});
        const char* linhas[][3] = {{"10", "Pneu Aro 14", "Curitiba"},
                                   {"20", "Filtro de Óleo", "Porto Alegre"},
                                   {"30", "Pneu Aro 15", "Porto Velho"},
                                   {"40", "Óleo do Câmbio", "Londrina"}};
        // The texts are UTF-8 literals with accents, hence fromUtf8 here and in the cases.
        // appendRow hands the items to the model, which deletes them.
        for (const auto& linha : linhas) {
            QList<QStandardItem*> itens;
            for (const char* texto : linha)
                itens.append(new QStandardItem(QString::fromUtf8(texto)));
            modelo.appendRow(itens);
        }
        filtro.setSourceModel(&modelo);
    }
    // The codes of the rows the text keeps, joined by blanks.
    QString Mantidas(const QString& texto) {
        // SetTexto replaces the former text, so one filter serves all the cases in turn. The codes
        // are read from column 0 through the filter, in the order of the source rows.
        filtro.SetTexto(texto);
        QStringList codigos;
        for (int i = 0; i < filtro.rowCount(); ++i)
            codigos.append(filtro.index(i, 0).data().toString());
        return codigos.join(QLatin1Char(' '));
    }

    // The model is declared before the filter, so the filter is destroyed first, while its source
    // still exists.
    QStandardItemModel modelo;
    TFiltroBuscaEstendida filtro;
};

// A required term does not stand in for the plain words: "pneu +porto" drops 20, which has Porto
// but no Pneu, and 10, which has Pneu but no Porto, leaving 30. A column prefix limits where a
// term is sought: "código:4" keeps 40 alone, although row 10 has a 4 in "Aro 14". In "+nome:óleo
// -cidade:londrina" the name selects 20 and 40, and the city then removes 40.
TEST_F(Busca, TextsKeepTheRowsTheirTermsSelect) {
    const struct {
        const char* texto;
        const char* mantidas;
    } casos[] = {
        {"", "10 20 30 40"},
        {"   ", "10 20 30 40"},
        {"pneu", "10 30"},
        {"PNEU londrina", "10 30 40"},  // any plain word, without case
        {"pneu +porto", "30"},
        {"+porto -velho", "20"},
        {"-pneu", "20 40"},
        {"\"aro 15\"", "30"},
        {"\"porto alegre\" curitiba", "10 20"},
        {"aro 15", "10 30"},  // two words, either one
        {"cidade:porto", "20 30"},
        {"nome:porto", ""},
        {"CIDADE:\"porto velho\"", "30"},
        {"+nome:óleo -cidade:londrina", "20"},
        {"código:4", "40"},
        {"-", "10 20 30 40"},  // a sign alone is no term
        {"xyz", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(Mantidas(QString::fromUtf8(caso.texto)), QString::fromUtf8(caso.mantidas));
    }
}

TEST(InterpretaBusca, SplitsSignsPhrasesAndColumns) {
    const auto termos = InterpretaBusca(QStringLiteral("+cidade:\"porto alegre\" -x \"a:b\""));
    // An assertion that stops the test, since the lines below index the list. A colon outside
    // quotes ends the column name, while the one inside "a:b" stays in the text and leaves the
    // column empty.
    ASSERT_EQ(termos.size(), 3u);
    EXPECT_EQ(termos[0].Tipo, TTermoBusca::Obrigatorio);
    EXPECT_EQ(termos[0].Coluna, "cidade");
    EXPECT_EQ(termos[0].Texto, "porto alegre");
    EXPECT_EQ(termos[1].Tipo, TTermoBusca::Excluido);
    EXPECT_EQ(termos[2].Coluna, "");
    EXPECT_EQ(termos[2].Texto, "a:b");
}

}  // namespace
