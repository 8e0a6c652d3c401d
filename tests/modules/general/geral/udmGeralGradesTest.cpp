// The general module's grid utilities: per-user layouts with their cache per unit, the fields that
// mirror a query, and the ";" text export of a grid.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <memory>

#include "controls/grids/DBGridQOR.h"
#include "controls/grids/DataSetModel.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Gives each test a fresh in-memory dataset of two records and a module to save and read layouts
// with. Grids made by Grid() share the one data source, so two grids of the same name differ only
// in layout, which is what saving and reading back has to carry over.
class Grades : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        cds.FieldDefs.Add("ITEM", ftString, 20);
        cds.FieldDefs.Add("DESCRICAO", ftString, 40);
        cds.FieldDefs.Add("QTD", ftInteger, 0);
        // In the dataset but not among the columns Grid() shows; the demand grid's test selects
        // it.
        cds.FieldDefs.Add("DEMANDA_01", ftInteger, 0);
        cds.CreateDataSet();
        // The semicolon inside a text, the accents and the null quantity in the next record are
        // there for the text export.
        cds.AppendRecord({"A1", "Correia; dentada", 3, 1});
        cds.AppendRecord({"B2", "Junta ação", QVariant(), 2});
        fonte.SetDataSet(&cds);
    }
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // The object name matters, because layouts are stored under it in upper case: a second grid
    // made with the same name finds the first one's layout.
    std::unique_ptr<TDBGridQOR> Grid(const char* nome) {
        auto grid = std::make_unique<TDBGridQOR>();
        grid->setObjectName(QString::fromLatin1(nome));
        grid->GravarEstado = false;  // the window's own state stays out of these tests
        grid->SetDataSource(&fonte);
        grid->Modelo()->SetColunas({"ITEM", "DESCRICAO", "QTD"});
        return grid;
    }
    QStringList Salvas() {
        return Linhas("select NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO from "
                      "GER_USUARIO_GRID order by NOME_UNIT, NOME_GRID, POSICAO");
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    TClientDataSet cds;
    // Declared after the dataset it points to, so it is destroyed first.
    TDataSource fonte;
};

TEST_F(Grades, ALayoutComesBackWithItsQuotedCaptionWidthsOrderAndFrozenColumns) {
    auto grid = Grid("grdItens");
    // The apostrophe has to survive the trip through SQL. The "[*]" mark is not stored, but the
    // space before it is, which is why the expected caption ends in a blank.
    grid->Modelo()->setHeaderData(1, Qt::Horizontal, "Descrição d'água [*]");
    grid->setColumnWidth(1, 210);
    grid->horizontalHeader()->moveSection(2, 0);  // QTD, ITEM, DESCRICAO
    grid->FixedCols = 3;                          // the indicator, QTD and ITEM
    // Widths go by the model's column number, not by the place on screen: 0 is still ITEM and 2 is
    // still QTD after the move.
    grid->setColumnWidth(0, 90);
    grid->setColumnWidth(2, 40);
    // Positions are stored from 0 in screen order. Of the 3 fixed columns one is the indicator, so
    // positions 0 and 1 get "S" and position 2 gets "N".
    geral->SalvaGrid("ufrmItens", *grid);
    EXPECT_EQ(Salvas(), (QStringList{"UFRMITENS|GRDITENS|QTD|0|40|S|QTD",
                                     "UFRMITENS|GRDITENS|ITEM|1|90|S|ITEM",
                                     "UFRMITENS|GRDITENS|DESCRICAO|2|210|N|Descrição d'água "}));

    // A new grid with default widths and order, so what it shows after reading can come only from
    // the stored layout. Its 3 fixed columns are the two "S" rows plus the indicator.
    auto outra = Grid("grdItens");
    geral->LeGrid("ufrmItens", *outra);
    EXPECT_EQ(outra->Titulo(1), "Descrição d'água ");
    EXPECT_EQ(outra->columnWidth(1), 210);
    EXPECT_EQ(outra->horizontalHeader()->logicalIndex(0), 2);
    EXPECT_EQ(outra->FixedCols, 3);

    // A blank unit writes nothing; removing forgets the grid.
    geral->SalvaGrid("  ", *grid);
    EXPECT_EQ(Salvas().size(), 3);
    geral->RemoveGrid("ufrmItens", *grid);
    EXPECT_TRUE(Salvas().isEmpty());
}

TEST_F(Grades, TheCacheAnswersForTheUnitWhoseRowsItHolds) {
    // These inserts name no columns, so they depend on the table's order: after the leading 7 come
    // unit, grid, field, position, width, frozen flag and caption.
    Executa("insert into GER_USUARIO_GRID values (7, 'UA', 'GRDITENS', 'ITEM', 0, 150, 'N', 'Do A')");
    Executa("insert into GER_USUARIO_GRID values (7, 'UB', 'GRDITENS', 'ITEM', 0, 160, 'N', 'Do B')");
    Executa("insert into GER_USUARIO_GRID values (7, 'UA', 'GRDOUTRO', 'ITEM', 9, 170, 'N', 'Outro')");
    Executa("insert into GER_USUARIO_GRID values (7, 'UA', 'GRIDDEMANDA', 'DEMANDA_01', 0, 80, 'N', 'Jan')");
    auto grid = Grid("grdItens");
    geral->LeGrid("uA", *grid);
    EXPECT_EQ(grid->Titulo(0), "Do A");
    EXPECT_EQ(grid->columnWidth(0), 150);
    Executa("update GER_USUARIO_GRID set TITULO_CAMPO = 'Novo A' where NOME_UNIT = 'UA'");
    // The unit's name is compared without regard to case, so the update made straight in the table
    // stays unseen here. Reading another unit replaces the cached rows, and the next read of this
    // one brings the new caption.
    geral->LeGrid("UA", *grid);  // the same unit: the rows already read
    EXPECT_EQ(grid->Titulo(0), "Do A");
    geral->LeGrid("uB", *grid);
    EXPECT_EQ(grid->Titulo(0), "Do B");
    geral->LeGrid("uA", *grid);
    EXPECT_EQ(grid->Titulo(0), "Novo A");

    // A position beyond the columns leaves the column in place; the demand grid keeps its captions.
    auto outro = Grid("grdOutro");
    geral->LeGrid("uA", *outro);
    EXPECT_EQ(outro->horizontalHeader()->logicalIndex(0), 0);
    EXPECT_EQ(outro->columnWidth(0), 170);
    // The stored flag is "N", so only the indicator column stays fixed.
    EXPECT_EQ(outro->FixedCols, 1);
    auto demanda = Grid("gridDemanda");
    demanda->Modelo()->SetColunas({"DEMANDA_01"});
    // The width of 80 is taken over, but the stored caption "Jan" is not.
    geral->LeGrid("uA", *demanda);
    EXPECT_EQ(demanda->Titulo(0), "DEMANDA_01");
    EXPECT_EQ(demanda->columnWidth(0), 80);
}

// The delete and the inserts are one write: when the old layout cannot be removed the new one is not
// added beside it.
TEST_F(Grades, ALayoutWhoseDeleteFailsInsertsNothing) {
    auto grid = Grid("grdItens");
    grid->Modelo()->SetColunas({"ITEM"});
    geral->SalvaGrid("ufrmItens", *grid);
    // Makes each delete on the table fail while inserts still work, so a save that carried on
    // after the failure would leave rows behind.
    Executa("create trigger TRAVA before delete on GER_USUARIO_GRID begin select raise(abort, 'travado'); end");
    // The second layout shares no column with the first, so a row inserted by mistake would show
    // up by name in the result.
    grid->Modelo()->SetColunas({"DESCRICAO", "QTD"});
    geral->SalvaGrid("ufrmItens", *grid);
    EXPECT_EQ(Linhas("select NOME_CAMPO from GER_USUARIO_GRID"), QStringList{"ITEM"});
    ASSERT_FALSE(dialogos.Shown().empty());
    EXPECT_TRUE(dialogos.Last().Message.Text.contains("Erro ao apagar configuração da grade."));
    EXPECT_EQ(Conta("GER_LOG_ERRO"), 1);
}

TEST_F(Grades, FieldsMirrorAQueryUntilAColumnOfAClassTheyDoNotCopy) {
    TClientDataSet destino;
    destino.SetName("cdsDestino");
    // The condition that is never true returns no rows; the fields are built from the query's
    // column descriptions alone.
    ASSERT_TRUE(geral->PreparaCamposSds("select USUARIO, LOGIN, NOME from GER_USUARIO where 1 = 0", destino, false));
    ASSERT_EQ(destino.FieldCount(), 3);
    EXPECT_EQ(destino.Fields(1).FieldName(), "LOGIN");
    EXPECT_EQ(destino.Fields(1).Size, 30);
    // The same query a second time: the names are taken.
    EXPECT_ANY_THROW(geral->PreparaCamposSds(QString(), destino, true));
    // The clash reaches the caller as an exception and shows no dialog.
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(Grades, TheTextExportWritesTheVisibleColumnsEachFollowedByASemicolon) {
    QTemporaryDir pasta;
    Aplicacao->DirArquivos = pasta.path() + "/";
    Aplicacao->DirArquivosExportacao = pasta.path() + "/exp/";
    // Created by hand because the export reports a missing folder instead of making it, as the
    // last call of this test shows.
    QDir(pasta.path()).mkpath("exp");
    auto grid = Grid("grdItens");
    grid->setColumnHidden(1, true);
    grid->horizontalHeader()->moveSection(2, 0);
    geral->GeraTexto(*grid, "itens", Aplicacao->DirArquivos);  // the file folder means its export folder
    const QString arquivo = pasta.path() + "/exp/itens.txt";
    EXPECT_EQ(dialogos.Last().Message.Text, "Arquivo Texto [" + arquivo + "] gerado.");
    QFile saida(arquivo);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    // Columns follow the screen order and hidden ones are left out. The null quantity becomes an
    // empty value that keeps its semicolon, so the second record starts with one.
    EXPECT_EQ(saida.readAll(), QByteArray("QTD;ITEM;\r\n3;A1;\r\n;B2;\r\n"));
    saida.close();

    QDir(pasta.path()).mkpath("outra");
    const QString outra = pasta.path() + "/outra/";
    grid->setColumnHidden(1, false);
    geral->GeraTexto(*grid, "acentos", outra);
    QFile acentos(outra + "acentos.txt");
    ASSERT_TRUE(acentos.open(QIODevice::ReadOnly));
    // Accented letters take one byte each, E7 and E3, not the two of UTF-8. The semicolon inside
    // the description goes out as it is, without quotes.
    EXPECT_EQ(acentos.readAll(), QByteArray("QTD;ITEM;DESCRICAO;\r\n3;A1;Correia; dentada;\r\n;B2;Junta a\xE7\xE3o;\r\n"));

    // A closed dataset: the caption line alone (the grid shows no column then).
    cds.Close();
    geral->GeraTexto(*grid, "fechado", outra);
    QFile fechado(outra + "fechado.txt");
    ASSERT_TRUE(fechado.open(QIODevice::ReadOnly));
    EXPECT_EQ(fechado.readAll(), QByteArray("\r\n"));

    geral->GeraTexto(*grid, "x", pasta.path() + "/falta/");
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith("O diretório para geração do arquivo"));
}

}  // namespace
