/*
 * Exercises TDBGridQOR over an in-memory dataset, together with the title ordering function, the
 * database check box and the navigator. Clicks are mostly passed straight to the grid's handlers,
 * and the results are read from the dataset, the titles, the exported file or the table that keeps
 * the column state. The last grid tests show the window and compare pixels of grabbed images, so
 * they need the events processed before each grab. Dialogs are answered by ScriptedDialogs or by a
 * timer set beforehand.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <QScrollBar>
#include <QPainter>
#include <QTimer>

#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/grids/DBGridQOR.h"
#include "controls/grids/DataSetModel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/sql/SQLConnection.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

namespace {

class DBGridQORTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window's name, the grid's name and Usuario are repeated by the second grid of the
        // column state test, which has to find what the first one saved.
        janela.setObjectName("frmItens");
        janela.resize(500, 300);
        cds.FieldDefs.Add("SEL", ftBoolean, 0);
        cds.FieldDefs.Add("ITEM", ftString, 20);
        cds.FieldDefs.Add("ITEM_ORD", ftInteger, 0);
        cds.FieldDefs.Add("DESCRICAO", ftString, 40);
        cds.CreateDataSet();
        // The semicolon in this text and the null in the next row are there for the export test.
        cds.AppendRecord({false, "B", 1, "Bucha; de nylon"});
        cds.AppendRecord({false, "A", 2, QVariant()});
        cds.AppendRecord({false, "C", 3, "Correia"});
        fonte.SetDataSet(&cds);
        grid = new TDBGridQOR(&janela);
        grid->setObjectName("grdItens");
        grid->resize(480, 280);
        grid->GridSelecao = true;
        grid->Usuario = 7;
        grid->SQLConnection = &banco.Connection();
        grid->SetDataSource(&fonte);
        // Fixes the column numbers the tests use: 0 is SEL, 1 is ITEM, 2 is DESCRICAO. ITEM_ORD
        // stays in the dataset without being shown.
        grid->Modelo()->SetColunas({"SEL", "ITEM", "DESCRICAO"});
    }
    // Walks the dataset itself, so it gives the rows in the index order in force. It leaves the
    // dataset at its end, not on the record it had before.
    QString Itens() {
        QStringList v;
        for (cds.First(); !cds.Eof(); cds.Next()) {
            v << cds.FieldByName("ITEM").AsString();
        }
        return v.join(",");
    }

    ScriptedDialogs dialogos;
    // The dataset, source and database are declared before janela, so the window and its grid are
    // destroyed while these still exist.
    TTestDatabase banco;
    TClientDataSet cds;
    TDataSource fonte;
    QWidget janela;
    TDBGridQOR* grid = nullptr;
};

TEST_F(DBGridQORTest, TitleClickOrdersByCompanionAndMovesTheMark) {
    // ITEM has a companion field, ITEM_ORD, and the order goes by it: its values 1, 2, 3 give
    // B,A,C, where ordering by ITEM itself would give A,B,C.
    grid->TituloSolto(1, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(cds.IndexFieldNames(), "ITEM_ORD");
    EXPECT_EQ(grid->Titulo(1), "ITEM[*]");
    EXPECT_EQ(Itens(), "B,A,C");
    grid->TituloSolto(2, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(cds.IndexFieldNames(), "DESCRICAO");
    EXPECT_EQ(grid->Titulo(1), "ITEM");
    EXPECT_EQ(grid->Titulo(2), "DESCRICAO[*]");
    grid->TituloSolto(0, Qt::LeftButton, Qt::NoModifier);  // SEL does not order
    EXPECT_EQ(cds.IndexFieldNames(), "DESCRICAO");
}

TEST_F(DBGridQORTest, SelectionColumnClickAndMarkAll) {
    grid->CelulaClicada(1, 0);
    EXPECT_TRUE(cds.Lookup("ITEM", "A", "SEL").toBool());
    grid->MarcarTodos();
    EXPECT_TRUE(cds.Lookup("ITEM", "C", "SEL").toBool());
    grid->DesMarcarTodos();
    EXPECT_FALSE(cds.Lookup("ITEM", "A", "SEL").toBool());
}

// Captions go to the column state as bound values: a quote in one no longer breaks the statement.
TEST_F(DBGridQORTest, ColumnStateWithAQuotedCaptionComesBack) {
    // The answer has to be queued before the right click, which asks for the new caption at once.
    dialogos.Type("Item d'água");
    grid->TituloSolto(1, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(dialogos.Last().Input.Caption, "Rótulo da Coluna");
    grid->setColumnWidth(2, 222);
    grid->TituloSolto(2, Qt::RightButton, Qt::ControlModifier);  // freezes SEL, ITEM and DESCRICAO
    // FixedCols counts one more than the frozen data columns: the three columns up to number 2
    // give 4.
    EXPECT_EQ(grid->FixedCols, 4);

    // No save is called in this test; the first grid has already stored the caption, width and
    // frozen columns when the second one reads them with LeEstado.
    TDBGridQOR outra(&janela);
    outra.setObjectName("grdItens");
    outra.Usuario = 7;
    outra.SQLConnection = &banco.Connection();
    outra.SetDataSource(&fonte);
    outra.Modelo()->SetColunas({"SEL", "ITEM", "DESCRICAO"});
    outra.LeEstado();
    EXPECT_EQ(outra.Titulo(1), "Item d'água");
    EXPECT_EQ(outra.columnWidth(2), 222);
    EXPECT_EQ(outra.FixedCols, 4);

    QTest::keyClick(&outra, Qt::Key_R, Qt::ShiftModifier);  // forgets
    auto cursor = banco.Connection().OpenCursor("select count(*) from GER_USUARIO_GRID");
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).toInt(), 0);
}

TEST_F(DBGridQORTest, ExportWritesSemicolonLines) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("itens.csv");
    grid->CelulaClicada(2, 0);
    // The timer is set before the key press because the press does not return until the export
    // dialog closes. The timer fires inside the dialog's own event loop, fills in the name and
    // accepts.
    QTimer::singleShot(0, [&] {
        TBuscaDirExp* d = grid->DialogoExportacao();
        // A failed ASSERT returns from this lambda, not from the test; it keeps the lines below
        // from using a null dialog.
        ASSERT_NE(d, nullptr);
        d->edtArquivo->setText(arquivo);
        d->btnOk->click();
    });
    QTest::keyClick(grid, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_EQ(dialogos.Last().Message.Text, "Arquivo Texto [" + arquivo + "] gerado.");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A marked row exports X and an unmarked one an empty field. The semicolon inside "Bucha; de
    // nylon" is dropped so that it does not split the column, a null becomes an empty field, and
    // lines end in CR LF.
    EXPECT_EQ(QString::fromLatin1(f.readAll()),
              "SEL;ITEM;DESCRICAO\r\n;B;Bucha de nylon\r\n;A;\r\nX;C;Correia\r\n");

    QTimer::singleShot(0, [&] {
        grid->DialogoExportacao()->edtArquivo->clear();
        grid->DialogoExportacao()->btnOk->click();
    });
    grid->ExportToTxt();
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Campo requerido não informado: [Diretorio/Nome do arquivo de exportação]");
}

TEST(OrdenaGridTitulo, ClickOnTitleRowOnly) {
    TClientDataSet cds;
    cds.FieldDefs.Add("_ORDEMLINHA", ftInteger, 0);
    cds.FieldDefs.Add("NOME", ftString, 10);
    cds.CreateDataSet();
    TDataSource fonte;
    fonte.SetDataSet(&cds);
    QTableView grid;
    TDataSetModel modelo;
    modelo.SetDataSource(&fonte);
    grid.setModel(&modelo);
    grid.resize(300, 200);
    grid.show();
    // Five pixels into column 1, so the click falls inside its title and not on the border between
    // sections.
    const int x = grid.horizontalHeader()->sectionViewportPosition(1) + 5;
    OrdenaGridTitulo(grid, x, grid.horizontalHeader()->height() + 10);
    EXPECT_EQ(cds.IndexFieldNames(), "");
    OrdenaGridTitulo(grid, x, 2);
    // Where the dataset has a _ORDEMLINHA field, it leads the order and the clicked column comes
    // after it.
    EXPECT_EQ(cds.IndexFieldNames(), "_ORDEMLINHA;NOME");
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NOME[*]");
}

TEST(DBCheckBox, GreyForNullAndAdjustedWhenEditing) {
    TClientDataSet cds;
    cds.FieldDefs.Add("ATIVO", ftString, 1);
    cds.CreateDataSet();
    cds.AppendRecord({QVariant()});
    TDataSource fonte;
    fonte.SetDataSet(&cds);
    QWidget form;
    auto* caixa = new TDBCheckBox(&form);
    caixa->SetDataSource(&fonte);
    caixa->SetDataField("ATIVO");
    EXPECT_EQ(caixa->checkState(), Qt::PartiallyChecked);
    AjustaCampoIndeterminado(form);  // browse: nothing changes
    EXPECT_TRUE(cds.FieldByName("ATIVO").IsNull());
    cds.Edit();
    // Now that the dataset is in edit state, the null behind the grey box is written as "N", and
    // the box follows it to unchecked.
    AjustaCampoIndeterminado(form);
    EXPECT_EQ(cds.FieldByName("ATIVO").AsString(), "N");
    EXPECT_EQ(caixa->checkState(), Qt::Unchecked);
    caixa->click();
    EXPECT_EQ(cds.FieldByName("ATIVO").AsString(), "S");
    // Back to browse before the read-only check; left in edit state, the dataset could not show
    // whether the click had tried to start an edit.
    cds.Post();

    caixa->SetReadOnly(true);
    caixa->click();
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.FieldByName("ATIVO").AsString(), "S");
}

TEST(DBNavigator, ButtonsFollowTheState) {
    TClientDataSet cds;
    cds.FieldDefs.Add("N", ftInteger, 0);
    cds.CreateDataSet();
    cds.AppendRecord({1});
    cds.AppendRecord({2});
    cds.First();
    TDataSource fonte;
    fonte.SetDataSet(&cds);
    TDBNavigator nav;
    nav.SetDataSource(&fonte);
    EXPECT_FALSE(nav.Botao(TDBNavigator::nbPost)->isEnabled());
    nav.Botao(TDBNavigator::nbNext)->click();
    EXPECT_EQ(cds.FieldByName("N").AsInteger(), 2);
    // Editing turns Post on and Edit off; Cancel then takes the dataset back to browse.
    nav.Botao(TDBNavigator::nbEdit)->click();
    EXPECT_TRUE(nav.Botao(TDBNavigator::nbPost)->isEnabled());
    EXPECT_FALSE(nav.Botao(TDBNavigator::nbEdit)->isEnabled());
    nav.Botao(TDBNavigator::nbCancel)->click();
    EXPECT_EQ(cds.State(), dsBrowse);
}

// The first data column frozen (FixedCols 2) on a grid narrower than its columns.
TEST_F(DBGridQORTest, FrozenColumnsStayPutWhileTheGridScrolls) {
    grid->Modelo()->SetColunas({"ITEM", "DESCRICAO", "ITEM_ORD", "SEL"});
    grid->GravarEstado = false;
    // Four columns of 160 make 640 pixels in a grid 480 wide, so there is something to scroll
    // sideways.
    for (int coluna = 0; coluna < 4; ++coluna)
        grid->setColumnWidth(coluna, 160);
    grid->FixedCols = 2;
    janela.show();
    QApplication::processEvents();
    QTableView* fixas = grid->ColunasFixas();
    ASSERT_TRUE(fixas->isVisible());
    EXPECT_EQ(fixas->width(), 160);
    EXPECT_EQ(fixas->x(), grid->verticalHeader()->width() + grid->frameWidth());
    // Kept to cut the same rectangle out of the grabs taken before and after scrolling.
    const QRect areaFixa = fixas->geometry();
    const QImage antes = grid->grab().toImage();

    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QImage depois = grid->grab().toImage();
    depois.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/grade-colunas-fixas.png"));

    EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(antes.copy(areaFixa), depois.copy(areaFixa));  // the frozen column did not move
    // QRect::right() is the last pixel inside the rectangle, so the rest starts one further on.
    // Its width stops it at pixel 460 of the 480, clear of the right edge, where a scroll bar may
    // stand.
    const QRect resto(areaFixa.right() + 1, areaFixa.top(), grid->width() - areaFixa.right() - 20, 60);
    EXPECT_NE(antes.copy(resto), depois.copy(resto));  // the rest scrolled
    // The same point gives column 0 in the frozen view and a later column in the grid beneath,
    // which has scrolled under it.
    EXPECT_EQ(fixas->indexAt(QPoint(5, 5)).column(), 0);
    EXPECT_NE(grid->indexAt(QPoint(5, 5)).column(), 0);

    // Frozen cells keep the default drawing: no zebra on the second row.
    const QRect segunda = fixas->visualRect(fixas->model()->index(1, 0));
    const QImage imagemFixas = fixas->viewport()->grab().toImage();
    EXPECT_NE(imagemFixas.pixelColor(segunda.left() + 2, segunda.center().y()), TDBGridQOR::CorZebra);

    // With FixedCols at 1 no data column is frozen; the frozen view is checked after a repaint has
    // been processed.
    grid->FixedCols = 1;
    grid->viewport()->update();
    QApplication::processEvents();
    EXPECT_FALSE(fixas->isVisible());
}

QPixmap Quadrado(Qt::GlobalColor cor) {
    QPixmap imagem(8, 8);
    imagem.fill(cor);
    return imagem;
}

TEST_F(DBGridQORTest, SelectionColumnDrawsItsImagesAndAnEmptyTitle) {
    // The first image is for an unmarked row and the second for a marked one; here the second
    // record is marked, so row 1 must show green.
    grid->ImageListSelecao = {Quadrado(Qt::red), Quadrado(Qt::green)};
    grid->GravarEstado = false;
    cds.First();
    cds.Next();
    cds.Edit();
    cds.FieldByName("SEL").SetAsBoolean(true);
    cds.Post();
    janela.show();
    // Makes the last row current, so rows 0 and 1 are drawn without the selection.
    grid->setCurrentIndex(grid->Modelo()->index(2, 1));
    QApplication::processEvents();
    // The viewport is grabbed, not the whole grid, because visualRect gives viewport coordinates
    // and they can then be used as pixel positions directly.
    const QImage imagem = grid->viewport()->grab().toImage();
    auto celula = [&](int linha) { return grid->visualRect(grid->Modelo()->index(linha, 0)); };

    // The image is 8 pixels wide and starts 10 from the cell's left and 1 from its top, so it
    // covers 10 to 17 across and 1 to 8 down. Both corners are checked here, and the white pixels
    // at 9 and 18 below show that it is neither stretched nor shifted.
    EXPECT_EQ(imagem.pixelColor(celula(0).left() + 10, celula(0).top() + 1), QColor(Qt::red));
    EXPECT_EQ(imagem.pixelColor(celula(0).left() + 17, celula(0).top() + 8), QColor(Qt::red));
    EXPECT_EQ(imagem.pixelColor(celula(1).left() + 10, celula(1).top() + 1), QColor(Qt::green));
    EXPECT_EQ(imagem.pixelColor(celula(0).left() + 9, celula(0).top() + 1), QColor(Qt::white));
    EXPECT_EQ(imagem.pixelColor(celula(0).left() + 18, celula(0).top() + 1), QColor(Qt::white));
    EXPECT_EQ(imagem.pixelColor(celula(1).left() + 4, celula(1).top() + 4), TDBGridQOR::CorZebra);
    EXPECT_EQ(imagem.pixelColor(celula(2).left() + 4, celula(2).top() + 4), QColor(Qt::white));  // selected
    EXPECT_EQ(grid->Titulo(0), "");
    EXPECT_EQ(grid->Titulo(1), "ITEM");

    // With no rows left, no image may be drawn. The scan at height 4 crosses the place where row 0
    // had its red square, pixels 10 to 17.
    cds.EmptyDataSet();
    grid->viewport()->repaint();
    const QImage vazia = grid->viewport()->grab().toImage();
    for (int x = 0; x < 30; ++x)
        EXPECT_NE(vazia.pixelColor(x, 4), QColor(Qt::red)) << x;
}

}  // namespace
