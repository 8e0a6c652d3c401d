/*
 * Compares results with fixed literals for four kinds of helper: date arithmetic, rewriting of SQL
 * text for a given database, accent removal and a delegate that stripes table rows. The tests
 * share no fixture or state, so they can run in any order. The grid test differs from the rest: it
 * needs a running QApplication, because it lays out a real table view and reads back the pixels it
 * painted.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>

#include "core/sql/QORUtilsSQL.h"
#include "core/utils/VornUtilsComponentes.h"
#include "platform/text/Exceptions.h"

namespace VU = VornUtilsComponentes;

namespace {

struct TCasoMeses {
    TDateTime data;
    int meses;
    TDateTime esperado;
};

TEST(VornUtilsComponentes, SomaMesesCutsAndKeepsTheEndOfMonth) {
    // The last day of a month maps to the last day of the target month, in both directions: 30
    // April minus 1 gives 31 March, and 31 January plus 1 gives 28 or 29 February. A day that is
    // not the last keeps its number, so 30 May plus 1 gives 30 June. Year borders and the time of
    // day must survive too: February 2021 minus 14 is December 2019, and 10:00 stays 10:00.
    const TCasoMeses casos[] = {
        {EncodeDate(2021, 1, 31), 1, EncodeDate(2021, 2, 28)},
        {EncodeDate(2020, 1, 31), 1, EncodeDate(2020, 2, 29)},
        {EncodeDate(2021, 4, 30), -1, EncodeDate(2021, 3, 31)},
        {EncodeDate(2021, 3, 31), -1, EncodeDate(2021, 2, 28)},
        {EncodeDate(2021, 2, 28), -1, EncodeDate(2021, 1, 31)},
        {EncodeDateTime(2020, 3, 15, 10, 0, 0, 0), -12, EncodeDateTime(2019, 3, 15, 10, 0, 0, 0)},
        {EncodeDate(2021, 11, 15), 3, EncodeDate(2022, 2, 15)},
        {EncodeDate(2021, 2, 10), -14, EncodeDate(2019, 12, 10)},
        {EncodeDate(2021, 5, 30), 1, EncodeDate(2021, 6, 30)},
    };
    for (const TCasoMeses& caso : casos) {
        EXPECT_DOUBLE_EQ(VU::SomaMeses(caso.meses, caso.data), caso.esperado)
            << FormatDateTime(QStringLiteral("dd/mm/yyyy"), caso.data).toStdString() << " " << caso.meses;
    }
    // 2019 has no 29 February, so the day is cut to 28. The count comes before the date in both
    // functions.
    EXPECT_DOUBLE_EQ(VU::SomaAnos(-1, EncodeDate(2020, 2, 29)), EncodeDate(2019, 2, 28));
}

TEST(VornUtilsComponentes, CalendarHelpers) {
    EXPECT_TRUE(VU::AnoBissexto(2000));
    // Divisible by 100 but not by 400, unlike 2000.
    EXPECT_FALSE(VU::AnoBissexto(1900));
    EXPECT_TRUE(VU::AnoBissexto(2024));
    EXPECT_EQ(VU::DiasNoMes(2, 2024), 29);
    EXPECT_EQ(VU::DiasNoMes(2, 2023), 28);
    EXPECT_EQ(VU::DiasNoMes(4, 2023), 30);
    EXPECT_THROW(VU::DiasNoMes(13, 2023), EConvertError);
    // Years 49 and 50 sit on either side of the two-digit pivot: 49 becomes 2049, 50 becomes 1950,
    // and a four-digit year is returned as it is.
    EXPECT_EQ(VU::AnoData(EncodeDate(49, 6, 1)), 2049);
    EXPECT_EQ(VU::AnoData(EncodeDate(50, 6, 1)), 1950);
    EXPECT_EQ(VU::AnoData(EncodeDate(2019, 6, 1)), 2019);
    // Four fields, one of them empty, are expected to give 3, not 4.
    EXPECT_EQ(VU::NumStr(QStringLiteral("a,b,,c"), QLatin1Char(',')), 3);
}

TEST(VornUtilsComponentes, TranslatorRemovesTheBlankAfterAggregates) {
    // Only the aggregate changes: it is put in upper case and joined to its parenthesis, while the
    // lower-case "select" and "from" stay.
    EXPECT_EQ(VU::AdaptaSQLBanco(QStringLiteral("select a.x, sum (a.y) from T a"),
                                 QStringLiteral("SQLSERVER"), 1, false),
              QStringLiteral("select a.x, SUM(a.y) from T a"));
}

TEST(VornUtilsComponentes, TranslatorParenthesisesEveryBareJoinCondition) {
    // With nothing after the condition, the closing parenthesis goes at the end of the text.
    EXPECT_EQ(VU::AdaptaSQLBanco(QStringLiteral("SELECT * FROM A INNER JOIN B ON A.X = B.X"),
                                 QStringLiteral("SQLSERVER"), 1, false),
              QStringLiteral("SELECT * FROM A INNER JOIN B ON(A.X = B.X)"));
    // Here WHERE ends the condition, so the parenthesis closes before it. Each operand of || is
    // cast to text before being joined with +, and the expected string has no blank between the
    // last cast and FROM.
    EXPECT_EQ(
        VU::AdaptaSQLBanco(
            QStringLiteral("SELECT A.NOME || ' - ' || B.X FROM A LEFT JOIN B ON A.X = B.X WHERE A.Y = 1"),
            QStringLiteral("SQLSERVER"), 1, false),
        QStringLiteral(
            "SELECT cast(A.NOME as varchar(1000))+' - '+cast(B.X as varchar(1000))FROM A LEFT JOIN "
            "B ON(A.X = B.X) WHERE A.Y = 1"));
}

TEST(VornUtilsComponentes, PriceLookupHasNoZeroFallback) {
    const QString sql =
        QStringLiteral("select PEC.PRECO_A_VISTA, PEC.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE PEC");
    // The price column becomes an expression that ends in the row's own PRECO_A_VISTA as fallback
    // and keeps the old column name as alias, so code reading the result by name still finds it.
    const QString resultado = VU::SubstituiColunasPreco(sql, 2, false);
    EXPECT_TRUE(resultado.contains(
        QStringLiteral("ITEM_ESTOQUE = PEC.ITEM_ESTOQUE),PEC.PRECO_A_VISTA) PRECO_A_VISTA, "
                       "PEC.ITEM_ESTOQUE from PEC_ITEM_ESTOQUE PEC")))
        << resultado.toStdString();
    EXPECT_FALSE(resultado.contains(QStringLiteral(", 0)")));
    // For ORACLE the full translation must add nothing beyond this price substitution.
    EXPECT_EQ(VU::AdaptaSQLBanco(sql, QStringLiteral("ORACLE"), 2, false), resultado);
}

TEST(VornUtilsComponentes, RetiraAcentosAsTheHelperLibrary) {
    EXPECT_EQ(VU::RetiraAcentos(QStringLiteral("Ação, 10%")), QStringLiteral("Acao, 10 "));
}

TEST(TZebraDBGrid, PaintsEvenRecordsUnlessSelected) {
    QStandardItemModel modelo(6, 1);
    QTableView grade;
    grade.setModel(&modelo);
    // A view does not take ownership of its delegate; the parent passed here is what deletes it.
    grade.setItemDelegate(new VU::TZebraDBGrid(&grade));
    grade.resize(300, 300);
    grade.selectRow(3);  // the fourth record
    const QImage imagem = grade.viewport()->grab().toImage();
    const QColor zebra(223, 239, 255);
    // Takes a one-based record number, hence the minus 1 for the model row. The sample lies 3
    // pixels inside the right edge at mid height, clear of the grid line.
    auto corDoRegistro = [&](int registro) {
        const QRect celula = grade.visualRect(modelo.index(registro - 1, 0));
        return imagem.pixelColor(celula.right() - 3, celula.center().y());
    };
    EXPECT_NE(corDoRegistro(1), zebra);
    EXPECT_EQ(corDoRegistro(2), zebra);
    EXPECT_NE(corDoRegistro(3), zebra);
    EXPECT_NE(corDoRegistro(4), zebra);  // selected
    EXPECT_NE(corDoRegistro(5), zebra);
    EXPECT_EQ(corDoRegistro(6), zebra);
}

}  // namespace
