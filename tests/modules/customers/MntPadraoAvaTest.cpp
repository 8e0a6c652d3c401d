/*
 * Tests the base maintenance window on its own, over an in-memory dataset instead of a table. The
 * fixture does what a concrete form would do: it puts filter controls and a data-bound edit on the
 * window's empty panels and connects the dataset. The tests then follow the window's general
 * behaviour, from enabling the search and totalling the results to the keyboard scheme and the
 * question on closing. Several checks rest on the dataset's cursor, state and change log, which
 * the window and the test share.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "ClientesNoBanco.h"
#include "controls/edits/DBEdit.h"
#include "controls/grids/DBGridQOR.h"
#include "controls/grids/DataSetModel.h"
#include "controls/search/EditSelRegistro.h"
#include "modules/customers/MntPadraoAva.h"
#include "modules/customers/uCamposClientes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace {

// Two rows with seven fields; the five float columns are there for the totals test, which needs
// more columns than the window will add up.
class JanelaPadrao : public ClientesNoBanco {
protected:
    void SetUp() override {
        ClientesNoBanco::SetUp();
        cds.FieldDefs.Add("CODIGO", ftInteger, 0);
        cds.FieldDefs.Add("NOME", ftString, 20);
        cds.FieldDefs.Add("VALOR", ftFloat, 0);
        cds.FieldDefs.Add("CUSTO", ftFloat, 0);
        cds.FieldDefs.Add("PESO", ftFloat, 0);
        cds.FieldDefs.Add("FRETE", ftFloat, 0);
        cds.FieldDefs.Add("TAXA", ftFloat, 0);
        cds.CreateDataSet();
        cds.AppendRecord({1, "A", 1000.5, 1, 7, 2, 9});
        cds.AppendRecord({2, "B", 20, 2, 8, 3, 9});
        // AppendRecord leaves the cursor on the last row. The tests expect to start on row 1, for
        // instance when the Down key moves to row 2.
        cds.First();
        janela = std::make_unique<TfrmMntPadraoAva>();
        // The controls get the panels as parents, so the window finds them there and also owns
        // them.
        auto* filtro = new QVBoxLayout(janela->pnlFiltro);
        marca = new QCheckBox(QStringLiteral("Ativos"), janela->pnlFiltro);
        selecao = new TEditSelRegistro(janela->pnlFiltro);
        filtro->addWidget(marca);
        filtro->addWidget(selecao);
        auto* campos = new QVBoxLayout(janela->pnlCampos);
        nome = new TDBEdit(janela->pnlCampos);
        nome->SetDataSource(janela->dtsCadastro);
        nome->SetDataField(QStringLiteral("NOME"));
        campos->addWidget(nome);
        janela->dtsCadastro->SetDataSet(&cds);
        janela->show();
    }
    void TearDown() override {
        // The window goes before the connection is closed, and before cds, which it still points
        // to and which lives until the fixture is destroyed.
        janela.reset();
        ClientesNoBanco::TearDown();
    }
    TClientDataSet cds;
    std::unique_ptr<TfrmMntPadraoAva> janela;
    // These three are owned by the window's panels and are no longer valid once janela has been
    // reset.
    QCheckBox* marca;
    TEditSelRegistro* selecao;
    TDBEdit* nome;
};

TEST_F(JanelaPadrao, AnyFilledFilterEnablesTheSearch) {
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Form Manutenção Padrão Avançado"));
    EXPECT_FALSE(janela->btnProcurar->isEnabled());
    marca->setChecked(true);
    EXPECT_TRUE(janela->btnProcurar->isEnabled());
    // Clearing unticks the box and must disable the search again, as no filter is left.
    janela->btnLimpar->click();
    EXPECT_FALSE(marca->isChecked());
    EXPECT_FALSE(janela->btnProcurar->isEnabled());
    // A selection edit counts as a filled filter too, not only check boxes.
    selecao->SetText(QStringLiteral("12"));
    EXPECT_TRUE(janela->FiltroPreenchido(janela->pnlFiltro));
    EXPECT_TRUE(RetratoNaoVazio(*janela));
}

TEST_F(JanelaPadrao, TotalsTheFirstThreeValueColumns) {
    TDataSetModel* modelo = janela->grdResultado->Modelo();
    // The grid's column order differs from the dataset's: the weight comes first among the numbers
    // and the rate last.
    modelo->SetColunas({QStringLiteral("NOME"), QStringLiteral("PESO"), QStringLiteral("VALOR"),
                        QStringLiteral("CUSTO"), QStringLiteral("FRETE"), QStringLiteral("TAXA")});
    janela->grdResultado->SetTitulo(1, QStringLiteral("Peso"));
    janela->grdResultado->SetTitulo(2, QStringLiteral("Valor"));
    janela->grdResultado->SetTitulo(3, QStringLiteral("+Custo"));
    janela->grdResultado->SetTitulo(4, QStringLiteral("+Frete"));
    janela->grdResultado->SetTitulo(5, QStringLiteral("+Taxa"));
    janela->MostraResultado();
    EXPECT_TRUE(janela->labTotalizacao->isVisibleTo(janela.get()));
    // Valor is 1000.5 + 20, +Custo is 1 + 2 and +Frete is 2 + 3. Peso is passed over although it
    // comes first, and +Taxa would be a fourth total.
    EXPECT_EQ(janela->labTotalizacao->text(),
              QStringLiteral("Valor:  1.020,50   +Custo:  3,00   +Frete:  5,00"));
    // Adding up has to visit both rows, and the cursor must come back to where it was.
    EXPECT_EQ(cds.RecNo(), 1);
}

TEST_F(JanelaPadrao, TheKeyboardSchemeFollowsTheRecordState) {
    janela->MostraManutencao();
    nome->setFocus();
    // With Shift held as well, the shortcut must not ask anything; only plain Ctrl+Delete does.
    QTest::keyClick(nome, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(dialogos.Shown().empty());
    dialogos.Answer(mrNo);
    QTest::keyClick(nome, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Excluir este registro?"));
    EXPECT_EQ(cds.RecordCount(), 2);
    QTest::keyClick(nome, Qt::Key_Down);
    EXPECT_EQ(cds.RecNo(), 2);

    // Typing in the bound edit puts the dataset into edit state, and the close button is disabled
    // while the change is open.
    QTest::keyClick(nome, Qt::Key_X);
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_FALSE(janela->btnFechar->isEnabled());
    // Escape works in two steps: the first press cancels the edit and keeps the window, the
    // second, in browse state, closes it.
    QTest::keyClick(nome, Qt::Key_Escape);
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_TRUE(janela->isVisible());
    QTest::keyClick(nome, Qt::Key_Escape);
    EXPECT_FALSE(janela->isVisible());
}

TEST_F(JanelaPadrao, ClosingWithAnUnsavedChangeAsksFirst) {
    janela->MostraManutencao();
    bool confirmou = false;
    janela->PosConfirmacao = [&] { confirmou = true; };
    // A save that leaves the change pending (nothing took it) keeps the window open.
    cds.Edit();
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Z"));
    dialogos.Answer(mrYes);
    janela->close();
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Registro ainda não foi gravado. Deseja salvar ?"));
    // The callback runs after Yes even though the change stays pending and the window remains
    // open.
    EXPECT_TRUE(confirmou);
    EXPECT_TRUE(janela->isVisible());

    // Merging the change log after a post plays the part of a save that succeeded: nothing is
    // pending afterwards, so the window may close.
    cds.AfterPost = [](TDataSet& ds) { static_cast<TClientDataSet&>(ds).MergeChangeLog(); };
    // Clears the change left over from the first half, so that only the new edit decides the
    // second close.
    cds.MergeChangeLog();
    cds.Edit();
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Y"));
    dialogos.Answer(mrYes);
    janela->close();
    EXPECT_FALSE(janela->isVisible());
}

}  // namespace
