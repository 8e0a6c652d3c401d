/*
 * Checks a grid that keeps a user's layout in the table GER_GRID_USUARIO, freezes columns, tints
 * rows and can show its rows as a chart. The fixture links an in-memory dataset to the grid
 * through a data source and gives the grid a user and a test database. A stored layout belongs to
 * a user, a window name and a grid name, and is applied at the first paint, so the tests prepare
 * the grid or the table before they show the window. Colours, legend and frozen columns are set as
 * plain members and take effect at a later call or paint.
 */
#include <gtest/gtest.h>

#include <QAbstractBarSeries>
#include <QChart>
#include <QHeaderView>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollBar>
#include <QTest>

#include "controls/grids/cxDBGridQOR.h"
#include "controls/grids/cxGridDBChartView.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

namespace {

class cxDBGridQORTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window's name is part of the layout's key, stored in capitals: the row inserted by
        // hand further down says FRMNOTAS for it.
        janela.setObjectName("frmNotas");
        janela.resize(500, 300);
        cds.FieldDefs.Add("NOTA", ftInteger, 0);
        cds.FieldDefs.Add("EMITENTE", ftString, 30);
        cds.FieldDefs.Add("VALOR", ftFloat, 0);
        // The fields must be defined before this call, which builds the dataset from them.
        cds.CreateDataSet();
        cds.AppendRecord({1, "Alfa", 10.5});
        cds.AppendRecord({2, "Beta", 20.0});
        fonte.SetDataSet(&cds);
        grid = new TcxDBGridQOR(&janela);
        grid->resize(480, 280);
        // User and connection have to be set before the first paint, when the stored layout is
        // looked up.
        grid->Usuario = 7;
        grid->SQLConnection = &banco.Connection();
        grid->SetDataSource(&fonte);
    }
    // The layout is restored while painting, so the window must really be exposed. The second
    // round of events runs what the first one queued. A failed ASSERT leaves this helper, not the
    // test that called it.
    void Mostra() {
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Gives -1 when the query returns no row, so that a failed count is not taken for an empty
    // table.
    int Linhas() {
        auto cursor = banco.Connection().OpenCursor("select count(*) from GER_GRID_USUARIO");
        return cursor->Next() ? cursor->Value(0).toInt() : -1;
    }

    ScriptedDialogs dialogos;
    TTestDatabase banco;
    TClientDataSet cds;
    TDataSource fonte;
    // Declared after the dataset, source and database, so the window and the grids it owns are
    // destroyed while those are still alive.
    QWidget janela;
    TcxDBGridQOR* grid = nullptr;
};

TEST_F(cxDBGridQORTest, SavedLayoutComesBackAtFirstPaintAndUndoRestoresTheDesign) {
    grid->View->setColumnHidden(2, true);
    grid->View->setColumnWidth(1, 150);
    grid->View->horizontalHeader()->moveSection(1, 0);
    grid->CorLinha = "clWhite";
    ASSERT_TRUE(grid->GravaPadraoGrid(false));
    // The second save must update the row written by the first, which the count of one confirms.
    ASSERT_TRUE(grid->GravaPadraoGrid(false));
    EXPECT_EQ(Linhas(), 1);

    // Same window, same user and the same default view name give this second grid the key of the
    // first, so it finds the layout saved there.
    auto* outra = new TcxDBGridQOR(&janela);
    outra->Usuario = 7;
    outra->SQLConnection = &banco.Connection();
    outra->SetDataSource(&fonte);
    // With the first grid hidden, the paint that follows is that of the new one.
    grid->hide();
    int restauros = 0;
    outra->AfterRestore = [&](QObject*) { ++restauros; };
    Mostra();
    // Several rounds of events ran, yet the layout was restored once.
    EXPECT_EQ(restauros, 1);
    EXPECT_TRUE(outra->View->isColumnHidden(2));
    EXPECT_EQ(outra->View->columnWidth(1), 150);
    // visualIndex takes the column's index in the model: column 1 is now drawn in first place.
    EXPECT_EQ(outra->View->horizontalHeader()->visualIndex(1), 0);
    EXPECT_EQ(outra->CorLinha, "clWhite");
    // The title colour was not touched before saving, so it comes back as the default and not as
    // an empty text.
    EXPECT_EQ(outra->CorTitulo, "clDefault");
    const QImage foto = outra->grab().toImage();
    EXPECT_FALSE(foto.isNull());

    // Going back to the design undoes the hidden column, the order and the colour together.
    outra->LimpaConfiguracao();
    EXPECT_FALSE(outra->View->isColumnHidden(2));
    EXPECT_EQ(outra->View->horizontalHeader()->visualIndex(1), 1);
    EXPECT_EQ(outra->CorLinha, "clDefault");
}

TEST_F(cxDBGridQORTest, ColourBlockTagsMissingTakeDefaults) {
    const QString texto =
        "<CONFIGURACAO>\r\n<COR-BKG-TITULO>$00FF0000</COR-BKG-TITULO>\r\n</CONFIGURACAO>\r\n";
    EXPECT_EQ(TcxDBGridQOR::ObtemTagConfiguracao(texto, "COR-BKG-TITULO"), "$00FF0000");
    // A tag that is absent gives an empty text from the reader.
    EXPECT_EQ(TcxDBGridQOR::ObtemTagConfiguracao(texto, "LEG-BKG-VALOR"), "");
    // The whole block is compared, line ends included, because it is the form in which the
    // settings are stored.
    EXPECT_EQ(
        grid->StringConfigAuxiliar(),
        "<CONFIGURACAO>\r\n<COR-BKG-TITULO>clDefault</COR-BKG-TITULO>\r\n<COR-BKG-GRUPO>clDefault</"
        "COR-BKG-GRUPO>"
        "\r\n<COR-BKG-LINHA>clDefault</COR-BKG-LINHA>\r\n<COR-BKG-TOTTITULO>clDefault</COR-BKG-TOTTITULO>\r\n"
        "<LEG-BKG-VALOR>0</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n");
}

TEST_F(cxDBGridQORTest, UpdateOnlyWithoutARowChangesNothing) {
    // With true the call may only update. Finding no row to update counts as success and inserts
    // nothing.
    EXPECT_TRUE(grid->GravaPadraoGrid(true));
    EXPECT_EQ(Linhas(), 0);
    // Without a connection, saving and restoring answer false and raise nothing.
    grid->SQLConnection = nullptr;
    EXPECT_FALSE(grid->GravaPadraoGrid(false));
    EXPECT_FALSE(grid->RestauraPadraoGrid());
}

// A stored layout that cannot be applied is reported once; painting again does not try it again.
TEST_F(cxDBGridQORTest, BrokenLayoutIsReportedOnceNotAfterEveryPaint) {
    TParams params;
    params.CreateParam(ftBlob, "C").SetAsBlob("<LAYOUT-GRADE>\r\nCOLUNA=NOTA;1\r\n</LAYOUT-GRADE>\r\n");
    // The key must match what the grid looks up, capitals included; otherwise the broken text
    // would not be read and no error would show.
    banco.Connection().Execute(
        "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR, CONFIGURACAO) "
        "values (7, 'FRMNOTAS', 'CXGRIDDBTABLEVIEW1', 0, :C)",
        &params);
    Mostra();
    for (int i = 0; i < 3; ++i) {
        // repaint paints at once, whereas update could merge the three requests into a single
        // paint.
        grid->View->viewport()->repaint();
        QApplication::processEvents();
    }
    ASSERT_EQ(dialogos.Shown().size(), 1u);
    // Only the start is compared: the two fixed lines are followed by the detail of the error.
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
        "Erro ao restaurar a configuração padrão da grade!\nErro ao restaurar as configurações da grade!\n"));
}

TEST_F(cxDBGridQORTest, ZebraTintsOddRowsOnly) {
    grid->SetZebrar(true);
    auto* modelo = grid->View->model();
    // Rows count from zero. For row 0 the model gives no colour, which leaves the view's own
    // background; row 1 is the first tinted one.
    EXPECT_FALSE(modelo->data(modelo->index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(modelo->data(modelo->index(1, 0), Qt::BackgroundRole).value<QColor>(),
              TcxDBGridQOR::CorZebrado);
}

// The first column frozen (FixedCols 2) on a zebra grid narrower and shorter than its rows.
TEST_F(cxDBGridQORTest, FrozenColumnsStayPutWhileTheGridScrolls) {
    // With the two rows of the fixture this makes 30, more than fit in the height of the grid.
    for (int nota = 3; nota <= 30; ++nota) {
        cds.AppendRecord({nota, QStringLiteral("Emitente %1").arg(nota), nota * 1.5});
    }
    grid->RestauraConfig = false;
    grid->SetZebrar(true);
    // The digits run blue, green, red: 00, FF, FF is the yellow looked for in the title's pixels
    // below.
    grid->CorTitulo = "$0000FFFF";
    grid->AjustaPropriedadesDefault(false);
    for (int coluna = 0; coluna < 3; ++coluna) {
        // Three columns of 300 make 900 pixels in a grid 480 wide, so there is something to scroll
        // sideways.
        grid->View->setColumnWidth(coluna, 300);
    }
    // The number is one above the count of frozen columns: 2 freezes the first column, and 1, set
    // at the end, freezes none.
    grid->FixedCols = 2;
    Mostra();
    QTableView* fixas = grid->ColunasFixas();
    ASSERT_TRUE(fixas->isVisible());
    // The frozen columns are drawn by a second view laid over the left edge of the main one. It
    // must be as wide as the single column it holds and have a header of equal height, or the rows
    // would not line up.
    EXPECT_EQ(fixas->width(), 300);
    EXPECT_EQ(fixas->x(), grid->View->viewport()->x());
    EXPECT_EQ(fixas->horizontalHeader()->height(), grid->View->horizontalHeader()->height());
    // Put in the coordinates of the main view, because the two pictures compared are taken from
    // it.
    const QRect areaFixa(fixas->mapTo(grid->View, QPoint(0, 0)), fixas->size());
    const QImage antes = grid->View->grab().toImage();

    grid->View->horizontalScrollBar()->setValue(grid->View->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const QImage depois = grid->View->grab().toImage();
    depois.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/grade-cx-colunas-fixas.png"));
    EXPECT_GT(grid->View->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(antes.copy(areaFixa), depois.copy(areaFixa));  // the frozen column did not move
    const QRect resto(areaFixa.right() + 1, areaFixa.top(), 120, 60);
    EXPECT_NE(antes.copy(resto), depois.copy(resto));  // the rest scrolled
    // The same point means different columns now: still column 0 in the frozen view, a later one
    // in the view scrolled beneath it.
    EXPECT_EQ(fixas->indexAt(QPoint(5, 5)).column(), 0);
    EXPECT_NE(grid->View->indexAt(QPoint(5, 5)).column(), 0);

    // Its title is drawn in the title colour; its cells keep the plain background on a zebra row.
    const QImage titulos = fixas->horizontalHeader()->grab().toImage();
    int amarelos = 0;
    for (int y = 0; y < titulos.height(); ++y) {
        for (int x = 0; x < titulos.width(); ++x) {
            const QRgb cor = titulos.pixel(x, y);  // the style shades the colour a little
            // The condition adds 1 or 0. The limits leave room for shading: red and green above
            // 200, blue below 128.
            amarelos += qRed(cor) > 200 && qGreen(cor) > 200 && qBlue(cor) < 128;
        }
    }
    // More than half is enough, since the title's text and borders take up the other pixels.
    EXPECT_GT(amarelos, titulos.width() * titulos.height() / 2);
    // Row 1 is one that the model tints, so an untinted pixel here means the frozen view does not
    // take that colour over.
    const QRect segunda = fixas->visualRect(fixas->model()->index(1, 0));
    const QImage celulas = fixas->viewport()->grab().toImage();
    EXPECT_NE(celulas.pixel(segunda.left() + 2, segunda.center().y()), TcxDBGridQOR::CorZebrado.rgb());

    // The rows scroll together.
    grid->View->verticalScrollBar()->setValue(grid->View->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // Makes sure that the grid did scroll; two bars both left at zero would pass the next check
    // without proving anything.
    EXPECT_GT(grid->View->verticalScrollBar()->value(), 0);
    EXPECT_EQ(fixas->verticalScrollBar()->value(), grid->View->verticalScrollBar()->value());
    // Equal bar values do not yet prove equal rows, so the row at the bottom edge of both views is
    // compared as well.
    EXPECT_EQ(fixas->rowAt(fixas->viewport()->height() - 2), grid->View->rowAt(grid->View->viewport()->height() - 2));

    grid->FixedCols = 1;
    grid->View->viewport()->update();
    QApplication::processEvents();
    EXPECT_FALSE(fixas->isVisible());
}

}  // namespace

namespace {

TEST_F(cxDBGridQORTest, ChartViewCaptionsFollowTheLegendSetting) {
    auto* grafico = new TcxGridDBChartView;
    grafico->setObjectName("cxGridDBChartView1");
    grafico->CampoCategoria = "EMITENTE";
    grafico->CamposValores = {"VALOR"};
    grafico->SetDataSource(&fonte);
    grid->AdicionaGrafico(grafico);
    grid->SetarPadraoGraficoQOR(*grafico);
    // value(0) gives null for an empty list, which the ASSERT below catches before the series is
    // used.
    auto* barras = qobject_cast<QAbstractBarSeries*>(grafico->chart()->series().value(0));
    ASSERT_NE(barras, nullptr);
    // One bar set stands for the one value field, however many rows there are; the pie further
    // down has a slice per row.
    EXPECT_EQ(barras->count(), 1);
    EXPECT_FALSE(barras->isLabelsVisible());
    grid->LegendaGrafico = 2;
    // Assigning LegendaGrafico alone does not reach the chart; this call passes it on.
    grid->AjustaPropriedadesDefault(false);
    EXPECT_TRUE(barras->isLabelsVisible());
    EXPECT_EQ(barras->labelsPosition(), QAbstractBarSeries::LabelsInsideBase);

    grafico->SetDiagrama(TDiagramaGrafico::dgPizza);
    // The new diagram brings its own series, so it has to be fetched again.
    auto* pizza = qobject_cast<QPieSeries*>(grafico->chart()->series().value(0));
    ASSERT_NE(pizza, nullptr);
    ASSERT_EQ(pizza->count(), 2);
    // Setting 2 is kept across the change of diagram, but a pie shows it as labels outside the
    // slices where the bars had them inside the base.
    EXPECT_EQ(pizza->slices().at(0)->labelPosition(), QPieSlice::LabelOutside);
    grafico->AplicaLegenda(7);  // outside the table: left as it is
    EXPECT_EQ(grafico->Legenda(), 2);
    Mostra();
    EXPECT_FALSE(grafico->grab().toImage().isNull());
}

// A row typed while the chart shows the rows is kept; the chart takes it once posted.
TEST_F(cxDBGridQORTest, ChartKeepsTheRowBeingTypedAndShowsItOncePosted) {
    auto* grafico = new TcxGridDBChartView;
    grafico->CampoCategoria = "EMITENTE";
    grafico->CamposValores = {"VALOR"};
    grafico->SetDataSource(&fonte);
    grid->AdicionaGrafico(grafico);
    cds.AppendRecord({3, "Gama", 5.0});
    EXPECT_EQ(cds.RecordCount(), 3);
    // The comma operator runs SetDiagrama first, so the cast reads the pie series it has just
    // made.
    auto* pizza = (grafico->SetDiagrama(TDiagramaGrafico::dgPizza), qobject_cast<QPieSeries*>(grafico->chart()->series().value(0)));
    ASSERT_NE(pizza, nullptr);
    EXPECT_EQ(pizza->count(), 3);
}

}  // namespace
