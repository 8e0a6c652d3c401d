// The grid model over a dataset: a posted new row is added alone, so the view keeps its other rows,
// its selection and its scroll; what the controls may have missed still reads every row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

#include "controls/grids/DataSetModel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "support/PrintQString.h"

namespace {

class DataSetModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        cds.FieldDefs.Add("LINHA", ftString, 20);
        cds.CreateDataSet();
        fonte.SetDataSet(&cds);
        modelo.SetDataSource(&fonte);
    }

    void Inclui(const QString& texto) {
        cds.Append();
        cds.FieldByName("LINHA").SetAsString(texto);
        cds.Post();
    }

    QStringList Textos() const {
        QStringList textos;
        for (int i = 0; i < modelo.rowCount(); ++i) {
            textos << modelo.index(i, 0).data().toString();
        }
        return textos;
    }

    TClientDataSet cds;
    TDataSource fonte;
    TDataSetModel modelo;
};

TEST_F(DataSetModelTest, RowsAppendedOneByOneKeepTheViewsRowsSelectionAndScroll) {
    QTableView vista;
    vista.setModel(&modelo);
    vista.resize(200, 120);
    vista.show();
    QStringList esperado;
    for (int i = 0; i < 40; ++i) {
        esperado << QStringLiteral("linha %1").arg(i);
        Inclui(esperado.back());
    }
    QApplication::processEvents();
    vista.selectionModel()->select(modelo.index(3, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_GT(vista.verticalScrollBar()->maximum(), 5);
    vista.verticalScrollBar()->setValue(5);
    QSignalSpy reinicios(&modelo, &QAbstractItemModel::modelReset);
    QSignalSpy inclusoes(&modelo, &QAbstractItemModel::rowsInserted);

    for (int i = 40; i < 45; ++i) {
        esperado << QStringLiteral("linha %1").arg(i);
        Inclui(esperado.back());
    }
    QApplication::processEvents();

    EXPECT_EQ(reinicios.count(), 0);
    ASSERT_EQ(inclusoes.count(), 5);
    EXPECT_EQ(inclusoes.last().at(1).toInt(), 44);
    EXPECT_EQ(Textos(), esperado);
    EXPECT_EQ(vista.selectionModel()->selectedRows(), QModelIndexList{modelo.index(3, 0)});
    EXPECT_EQ(vista.verticalScrollBar()->value(), 5);
}

// Where the dataset places the new row: before the current one, at its place in the order, or
// nowhere when the filter leaves it out.
TEST_F(DataSetModelTest, ANewRowTakesTheDatasetsPlaceForIt) {
    for (const char* texto : {"b", "d"}) {
        Inclui(texto);
    }
    cds.First();
    cds.Insert();
    cds.FieldByName("LINHA").SetAsString("a");
    cds.Post();
    EXPECT_EQ(Textos(), (QStringList{"a", "b", "d"}));

    cds.SetIndexFieldNames("LINHA");
    Inclui("c");
    EXPECT_EQ(Textos(), (QStringList{"a", "b", "c", "d"}));

    cds.SetFilter("LINHA <> 'x'");
    cds.SetFiltered(true);
    Inclui("x");
    EXPECT_EQ(Textos(), (QStringList{"a", "b", "c", "d"}));
}

// Rows changed while the controls were held, or a set opened again: every row is read again.
TEST_F(DataSetModelTest, WhatTheControlsMayHaveMissedReadsEveryRow) {
    Inclui("a");
    Inclui("b");
    QSignalSpy reinicios(&modelo, &QAbstractItemModel::modelReset);

    cds.DisableControls();
    cds.First();
    cds.Edit();
    cds.FieldByName("LINHA").SetAsString("A");
    cds.Post();
    cds.Append();
    cds.EnableControls();
    cds.FieldByName("LINHA").SetAsString("c");
    cds.Post();
    EXPECT_EQ(Textos(), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(reinicios.count(), 1);

    cds.Close();
    cds.CreateDataSet();
    EXPECT_GT(reinicios.count(), 1);
    EXPECT_EQ(modelo.rowCount(), 0);
    Inclui("z");
    EXPECT_EQ(Textos(), QStringList{"z"});
}

// A log's lines appended between two passes of the event loop reach the views in one insertion at
// the next pass; any other change of the data tells the views of them first.
TEST_F(DataSetModelTest, RowsAppendedTogetherReachTheViewsAtTheNextPass) {
    modelo.AgrupaLinhasNoFim = true;
    Inclui("a");
    QApplication::processEvents();
    QSignalSpy inclusoes(&modelo, &QAbstractItemModel::rowsInserted);
    QSignalSpy atuais(&modelo, &TDataSetModel::LinhaAtualMudou);
    for (const char* texto : {"b", "c", "d"}) {
        Inclui(QString::fromLatin1(texto));
    }
    EXPECT_EQ(modelo.rowCount(), 1);
    EXPECT_EQ(inclusoes.count(), 0);

    QApplication::processEvents();
    ASSERT_EQ(inclusoes.count(), 1);
    EXPECT_EQ(inclusoes.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inclusoes.at(0).at(2).toInt(), 3);
    EXPECT_EQ(Textos(), (QStringList{"a", "b", "c", "d"}));
    ASSERT_FALSE(atuais.isEmpty());
    EXPECT_EQ(atuais.last().at(0).toInt(), 3);

    Inclui("e");
    cds.First();
    EXPECT_EQ(Textos(), (QStringList{"a", "b", "c", "d", "e"}));
    Inclui("f");
    cds.Edit();
    cds.FieldByName("LINHA").SetAsString("F");
    cds.Post();
    EXPECT_EQ(Textos(), (QStringList{"a", "b", "c", "d", "e", "F"}));
    QApplication::processEvents();
    EXPECT_EQ(Textos(), (QStringList{"a", "b", "c", "d", "e", "F"}));
}

}  // namespace
