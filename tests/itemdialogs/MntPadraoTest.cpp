// The maintenance base form over the parts categories of the demo: what its create and show
// handlers do, the search field, ordering, the filter row, the keys, the unsaved-record prompt,
// the print title and the spreadsheet export.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "ItensNoBanco.h"
#include "controls/edits/DBEdit.h"
#include "controls/grids/FiltroColuna.h"
#include "itemdialogs/MntPadrao.h"

namespace {

// A maintenance form as a descendant builds one: its dataset and columns, then the create handler.
class TfrmMntCategoria : public TfrmMntPadrao {
public:
    // FormCreate runs last because the tests expect it to work from what the lines before it set:
    // the dataset it reopens, the search field's column and the columns whose titles end up in
    // LstNomeCol. The dataset is passed by reference and stays outside the form, so it must
    // outlive it.
    explicit TfrmMntCategoria(TClientDataSet& categorias) : TfrmMntPadrao(nullptr, false, true) {
        setWindowTitle(QStringLiteral("Manutenção das Categorias"));
        dtsCadastro->SetDataSet(&categorias);
        edtChave->SetDataField(QStringLiteral("DES_CATEGORIA"));
        DefineColunas({{QStringLiteral("CATEGORIA"), QStringLiteral("Categoria"), 60, true},
                       {QStringLiteral("DES_CATEGORIA"), QStringLiteral("Descrição"), 120, true}});
        FormCreate();
    }
};

// The fixture hands each test the category dataset closed and with a foreign company in its
// parameter. The tests never open it themselves: the records they count come from the reopening
// done while TfrmMntCategoria is constructed.
class MntPadrao : public ItensNoBanco {
protected:
    void SetUp() override {
        ItensNoBanco::SetUp();
        categorias = peca->cdsCategoria;
        categorias->Close();
        // 99 is deliberately not the session's company. When the first test reads 1 after building
        // the form, that value can only have been set during the form's creation.
        categorias->Params.ParamByName(QStringLiteral("Empresa")).Value = 99;
    }
    // Tells where the cursor stands. The form and the test share one dataset, so a move made
    // through a key, the search field or a sort shows up here at once.
    QString Atual() { return categorias->FieldByName(QStringLiteral("DES_CATEGORIA")).AsString(); }

    TClientDataSet* categorias = nullptr;
};

TEST_F(MntPadrao, CreateReopensForTheSessionsCompanyAndShowOrdersByTheFirstColumn) {
    TfrmMntCategoria form(*categorias);
    EXPECT_EQ(categorias->Params.ParamByName(QStringLiteral("Empresa")).Value.toInt(), 1);
    EXPECT_EQ(categorias->RecordCount(), 3);
    ASSERT_TRUE(form.LstNomeCol);
    EXPECT_EQ(*form.LstNomeCol, (QStringList{QStringLiteral("Categoria"), QStringLiteral("Descrição")}));
    // Moves the cursor to the end before the show, so that Reposicao afterwards, the first record
    // in CATEGORIA order, shows that ordering the list also goes back to its start.
    categorias->Last();
    form.show();
    EXPECT_EQ(categorias->IndexFieldNames(), QStringLiteral("CATEGORIA"));
    EXPECT_EQ(Atual(), QStringLiteral("Reposicao"));
    EXPECT_FALSE(form.grdCadastro->isVisible());
    EXPECT_TRUE(form.grdCadastroTV->isVisible());
    EXPECT_EQ(form.TituloRelatorio(), QStringLiteral("Categorias"));
    EXPECT_TRUE(TemDesenho(form));
    // A second show keeps the view as it was built.
    form.hide();
    form.show();
    EXPECT_EQ(form.grdCadastroTV->model()->columnCount(), 2);
    form.hide();
}

TEST_F(MntPadrao, SearchFieldLocatesByTheOrderingColumn) {
    TfrmMntCategoria form(*categorias);
    // The click on a title chooses both the order and the column the search field works on. With
    // the description column, "lub" finds Lubrificantes: the beginning of the name is enough and
    // case does not matter.
    form.grdCadastroTituloClick(1);
    EXPECT_EQ(form.lblProcura->text(), QStringLiteral("Procura por Descrição"));
    EXPECT_EQ(form.TituloColuna(1), QStringLiteral("Descrição[*]"));
    form.edtProcura->setText(QStringLiteral("lub"));
    EXPECT_EQ(Atual(), QStringLiteral("Lubrificantes"));
    // Back on the code column the "[*]" mark leaves the description title, and the same field now
    // takes numbers: "2" finds category 2, Acessorios.
    form.grdCadastroTituloClick(0);
    EXPECT_EQ(form.TituloColuna(1), QStringLiteral("Descrição"));
    form.edtProcura->setText(QStringLiteral("2"));
    EXPECT_EQ(Atual(), QStringLiteral("Acessorios"));
    // A text that is not a number is refused while the order is by a numeric column: the warning
    // is shown and the field is emptied, so the bad text does not stay behind as a search.
    form.edtProcura->setText(QStringLiteral("x"));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Valor informado deve ser numérico."));
    EXPECT_TRUE(form.edtProcura->text().isEmpty());
}

TEST_F(MntPadrao, SortingKeepsTheRecordAndTheFilterRowFiltersIgnoringCase) {
    TfrmMntCategoria form(*categorias);
    form.show();
    // Makes Acessorios the current record before the sort. Unlike the show, which starts at the
    // first record, a sort asked for in the view has to leave the user on the same record.
    categorias->Locate(QStringLiteral("CATEGORIA"), 2);
    form.grdCadastroTVDataControllerSortingChanged(1);
    EXPECT_EQ(categorias->IndexFieldNames(), QStringLiteral("DES_CATEGORIA"));
    EXPECT_EQ(Atual(), QStringLiteral("Acessorios"));
    // A quote put as typed into the filter would end its string literal early. It has to act as an
    // ordinary character, and since none of the three names contains "o'", the list is empty.
    form.FiltrosTV[1]->Valor->setText(QStringLiteral("o'"));
    EXPECT_EQ(categorias->RecordCount(), 0);
    // Both sides are compared in capitals: the typed "fica" becomes FICA and is found inside
    // LUBRIFICANTES, which leaves one record.
    form.FiltrosTV[1]->Valor->setText(QStringLiteral("fica"));
    EXPECT_EQ(categorias->Filter(), QStringLiteral("UPPER(DES_CATEGORIA) LIKE '%FICA%'"));
    EXPECT_EQ(categorias->RecordCount(), 1);
    EXPECT_EQ(Atual(), QStringLiteral("Lubrificantes"));
    // Another operator of the cell: the whole name, in any case.
    form.FiltrosTV[1]->SetOperador(TFiltroColuna::Igual);
    // Changing the operator applies the text already in the cell again, with no new typing. "fica"
    // now has to be the whole name, so nothing matches until the full name is typed.
    EXPECT_EQ(categorias->Filter(), QStringLiteral("UPPER(DES_CATEGORIA) = 'FICA'"));
    EXPECT_EQ(categorias->RecordCount(), 0);
    form.FiltrosTV[1]->Valor->setText(QStringLiteral("lubrificantes"));
    EXPECT_EQ(categorias->RecordCount(), 1);
    // Emptying the cell must switch filtering off, not leave a filter on an empty text, and the
    // three records come back.
    form.FiltrosTV[1]->Valor->clear();
    EXPECT_FALSE(categorias->Filtered());
    EXPECT_EQ(categorias->RecordCount(), 3);
    form.hide();
}

TEST_F(MntPadrao, KeysMoveInsertCancelAndAskBeforeDeleting) {
    TfrmMntCategoria form(*categorias);
    form.show();
    // The keys go to an edit of the form, yet they act on the dataset. In CATEGORIA order, set by
    // the show, the records are Reposicao, Acessorios, Lubrificantes, so Down goes to the second
    // and Ctrl+End to the third.
    QTest::keyClick(form.edtChave, Qt::Key_Down);
    EXPECT_EQ(Atual(), QStringLiteral("Acessorios"));
    QTest::keyClick(form.edtChave, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Atual(), QStringLiteral("Lubrificantes"));
    QTest::keyClick(form.edtChave, Qt::Key_F3);
    EXPECT_EQ(categorias->State(), dsInsert);
    EXPECT_EQ(form.barMsg->currentMessage(), QStringLiteral("INSERINDO"));
    // Cancels the new record, so that the delete below starts from a stored record in browse
    // state.
    QTest::keyClick(form.edtChave, Qt::Key_F9);
    EXPECT_EQ(categorias->State(), dsBrowse);
    // The answer has to be queued before the key press, because the question opens and closes
    // inside it. Answering no must leave the three records.
    dialogos.Answer(mrNo);
    QTest::keyClick(form.edtChave, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Excluir este registro?"));
    EXPECT_EQ(categorias->RecordCount(), 3);
    form.hide();
}

TEST_F(MntPadrao, CloseAsksForTheUnsavedRecordAndIsFreedOnce) {
    // The form is created with new because closing it also schedules its deletion; a form on the
    // stack would then be destroyed twice. The other tests keep theirs on the stack and do not
    // close them. QPointer turns null when the form is deleted, which the last check reads.
    QPointer<TfrmMntCategoria> form = new TfrmMntCategoria(*categorias);
    form->show();
    categorias->Edit();
    categorias->FieldByName(QStringLiteral("DES_CATEGORIA")).SetAsString(QStringLiteral("Outra"));
    // No means that the change is thrown away, not that the closing is called off: the dataset
    // returns to browse and the name is Reposicao again.
    dialogos.Answer(mrNo);
    form->close();
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Registro ainda não foi gravado. Deseja salvar ?"));
    EXPECT_EQ(categorias->State(), dsBrowse);
    EXPECT_EQ(Atual(), QStringLiteral("Reposicao"));
    // A deferred delete waits for an event loop, and none runs here, so it is carried out by hand
    // before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(MntPadrao, ExportWritesTheListAsASheet) {
    TfrmMntCategoria form(*categorias);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("categorias.xls"));
    // The form was never shown: the export needs just the columns and the dataset opened at
    // creation. The file is named .xls but holds an HTML table, so it can be read as text, in the
    // UTF-8 that it declares.
    form.ExportaPlanilha(arquivo);
    QFile planilha(arquivo);
    ASSERT_TRUE(planilha.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(planilha.readAll());
    EXPECT_TRUE(texto.contains(QStringLiteral("<th>Descrição</th>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Lubrificantes</td>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("charset=utf-8")));
    EXPECT_TRUE(form.RelatorioHtml().contains(QStringLiteral("Acessorios")));
}

TEST_F(MntPadrao, PrintTitleDropsTheMaintenanceWords) {
    TfrmMntCategoria form(*categorias);
    // The word "Manutenção" goes together with the "de" or "dos" after it, and alone it leaves an
    // empty title. Another opening word, as in "Cadastro de Peças", is kept.
    for (const auto& [titulo, esperado] :
         {std::pair{"Manutenção de Itens XML", "Itens XML"}, std::pair{"Manutenção dos Grupos", "Grupos"},
          std::pair{"Manutenção", ""}, std::pair{"Cadastro de Peças", "Cadastro de Peças"}}) {
        // Emptied before each case, so that the title is worked out from the new window title and
        // not carried over from the case before.
        form.sLcTituloRelatorio.clear();
        form.setWindowTitle(QString::fromUtf8(titulo));
        EXPECT_EQ(form.TituloRelatorio(), QString::fromUtf8(esperado)) << titulo;
    }
}

}  // namespace
