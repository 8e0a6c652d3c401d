// A grid's columns by field: a width given narrower than the column's title grows to what the
// header needs to show the title whole; a wider one and a hidden column stay as given.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>

#include "controls/grids/ColunasPorCampo.h"
#include "controls/grids/DataSetModel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

namespace {

TEST(ColunasPorCampoTest, AGivenWidthGrowsToItsTitle) {
    TClientDataSet cds;
    cds.FieldDefs.Add("CODIGO", ftString, 10);
    cds.FieldDefs.Add("SUBSTITUTO", ftString, 10);
    cds.FieldDefs.Add("ORDEM", ftInteger);
    cds.CreateDataSet();
    TDataSource fonte;
    fonte.SetDataSet(&cds);
    TDataSetModel modelo;
    modelo.SetDataSource(&fonte);
    modelo.SetColunas({"CODIGO", "SUBSTITUTO", "ORDEM"});
    modelo.SetTituloCampo("CODIGO", "Cód.");
    modelo.SetTituloCampo("SUBSTITUTO", "Des. Cód. Substituto");
    QTableView grade;
    grade.setModel(&modelo);

    ColunasPorCampo(grade, {{"CODIGO", {300, false}}, {"SUBSTITUTO", {40, false}}, {"ORDEM", {64, true}}});

    EXPECT_EQ(grade.columnWidth(0), 300);
    EXPECT_GT(grade.horizontalHeader()->sectionSizeHint(1), 40);
    EXPECT_GE(grade.columnWidth(1), grade.horizontalHeader()->sectionSizeHint(1));
    EXPECT_EQ(grade.columnWidth(1), LarguraDaColuna(grade, QStringLiteral("Des. Cód. Substituto"), 40));
    EXPECT_TRUE(grade.isColumnHidden(2));
}

}  // namespace
