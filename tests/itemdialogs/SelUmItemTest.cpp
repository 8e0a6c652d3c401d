// The stock-item search over the demo items: the three ways of matching, typed text taken
// literally, excluded items, its warnings, the choice, and the new-item dialog it opens.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "ItensNoBanco.h"
#include "itemdialogs/IncluiItemModal.h"
#include "itemdialogs/SelUmItem.h"

namespace {

// Procura runs a whole search without showing the dialog and reads the rows from the shared
// dataset in peca, which the dialog fills. The tests can thus compare codes, and their order,
// without going through the grid.
class SelUmItem : public ItensNoBanco {
protected:
    // The public codes the search lists, in its order.
    QStringList Procura(const QString& codigo, int procurarPelo, const QString& descricao = QString()) {
        // A new dialog for each search, so that no text or matching option is left from the one
        // before.
        TfrmSelUmItem busca;
        busca.edtCodigo->setText(codigo);
        busca.edtDescricao->setText(descricao);
        // The button's id chooses how the code is matched: 0 by its start, 1 anywhere inside, 2 by
        // its end.
        busca.radProcurarPelo->button(procurarPelo)->setChecked(true);
        busca.btnProcurarClick();
        QStringList codigos;
        TClientDataSet& resultado = *peca->cdsSelecionado;
        for (resultado.First(); !resultado.Eof(); resultado.Next()) {
            codigos.append(resultado.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).AsString());
        }
        return codigos;
    }
};

TEST_F(SelUmItem, CodeIsMatchedByItsStartMiddleOrEndAndTypedWildcardsAreLiteral) {
    struct Caso {
        const char* codigo;
        int procurarPelo;
        // Compared as a list, so the order of the rows counts too; an empty list stands for a
        // search that must find nothing.
        QStringList esperados;
    };
    const Caso casos[] = {
        {"MER-1", 0, {QStringLiteral("MER-10452"), QStringLiteral("MER-10588")}},
        {"0452", 1, {QStringLiteral("MER-10452")}},
        {"-0240", 2, {QStringLiteral("RC-0240")}},
        {"123", 1, {}},
        // "_" and "%" typed by the user are characters of the code, not wildcards.
        {"MER_10452", 0, {}},
        {"%10452", 0, {}},
        {"MER-1%", 0, {}},
        // A quote is just a character too.
        {"MER'", 0, {}},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(Procura(QString::fromLatin1(caso.codigo), caso.procurarPelo), caso.esperados)
            << caso.codigo;
    }
    // The other half of the wildcard rule: a code that really holds "_" and "%" must still be
    // found by typing them. Item 3 is given such a code, since finding nothing would also pass if
    // these characters were simply never matched.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'AB_C%1' where ITEM_ESTOQUE = 3"));
    EXPECT_EQ(Procura(QStringLiteral("AB_C%"), 0), QStringList{QStringLiteral("AB_C%1")});
}

TEST_F(SelUmItem, DescriptionSearchSkipsExcludedItems) {
    // Puts the descriptions in capitals, so that the search word in capitals matches whatever case
    // the demo rows were stored in.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set DES_ITEM_ESTOQUE = upper(DES_ITEM_ESTOQUE)"));
    const QStringList todas = Procura(QString(), 0, QStringLiteral("PASTILHA"));
    EXPECT_TRUE(todas.contains(QStringLiteral("CD-44120")) && todas.contains(QStringLiteral("MER-22817")))
        << todas.join(QLatin1Char(' ')).toStdString();
    // Item 14 is the one with the public code MER-22817; situation E takes it out of the search
    // while its row stays in the table.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set SITUACAO = 'E' where ITEM_ESTOQUE = 14"));
    // The expected list is the first result less the excluded item. The other items must therefore
    // stay, in the same order, without the test naming each of them.
    QStringList semExcluido = todas;
    semExcluido.removeAll(QStringLiteral("MER-22817"));
    EXPECT_EQ(Procura(QString(), 0, QStringLiteral("PASTILHA")), semExcluido);
}

TEST_F(SelUmItem, TypingOneFieldClearsTheOtherAndEnablesTheSearch) {
    TfrmSelUmItem busca;
    EXPECT_FALSE(busca.btnProcurar->isEnabled());
    // Keys are sent one by one, as a user types, so the field's own handling runs: "cd" ends up as
    // "CD", and the search button becomes enabled.
    QTest::keyClicks(busca.edtCodigo, QStringLiteral("cd"));
    EXPECT_EQ(busca.edtCodigo->text(), QStringLiteral("CD"));
    EXPECT_TRUE(busca.btnProcurar->isEnabled());
    QTest::keyClicks(busca.edtDescricao, QStringLiteral("x"));
    EXPECT_TRUE(busca.edtCodigo->text().isEmpty());
    // Removes the single "x". The code was already cleared by the typing, so both fields are now
    // empty and there is nothing to search for.
    QTest::keyClick(busca.edtDescricao, Qt::Key_Backspace);
    EXPECT_FALSE(busca.btnProcurar->isEnabled());
}

TEST_F(SelUmItem, WarningsAndAnEmptyResultKeepTheDialogOpen) {
    TfrmSelUmItem busca;
    // The handler is called directly because the button is disabled while both fields are empty.
    // It must still give its own warning and not search.
    busca.btnProcurarClick();
    busca.edtCodigo->setText(QStringLiteral("NADA"));
    busca.btnProcurarClick();
    // OK with no row to choose adds no third message: the dialog is simply not accepted and the
    // chosen item stays 0.
    busca.btnOkClick();
    EXPECT_EQ(Mensagens(),
              (QStringList{QStringLiteral("Nenhuma opção do filtro foi preenchida. Utilize os campos "
                                          "da tela para filtrar os registros desejados."),
                           QStringLiteral("Nenhum registro foi encontrado para as opções informadas.")}));
    EXPECT_NE(busca.result(), QDialog::Accepted);
    EXPECT_EQ(busca.ItemEstoqueSelecionado, 0);
}

TEST_F(SelUmItem, ChoosingARowHandsBackTheItem) {
    // Kept outside the block below because the dialog is destroyed at its end; the choice has to
    // be copied out before that.
    int escolhido = 0;
    QString publico;
    double preco = 0;
    {
        TfrmSelUmItem busca;
        // Registered before Executa, which does not return until the dialog is closed; the lines
        // inside play the user while it is open. The first Return, in the code field, runs the
        // search, and the second, in the grid, takes the current row and closes with mrOk.
        QuandoAbrir<TfrmSelUmItem>([](TfrmSelUmItem& dialogo) {
            QTest::keyClicks(dialogo.edtCodigo, QStringLiteral("mer-2"));
            QTest::keyClick(dialogo.edtCodigo, Qt::Key_Return);
            QTest::keyClick(dialogo.grdResultado, Qt::Key_Return);
        });
        ASSERT_EQ(busca.Executa(), mrOk);
        escolhido = busca.ItemEstoqueSelecionado;
        publico = busca.ItemEstoquePubSelecionado;
        preco = busca.ValorItemSelecionado;
        EXPECT_TRUE(TemDesenho(busca));
    }
    EXPECT_EQ(escolhido, 14);
    EXPECT_EQ(publico, QStringLiteral("MER-22817"));
    EXPECT_GT(preco, 0);
}

// The new-item dialog lives only for the call that opened it: one left behind per missing item
// would pile up over an import.
TEST_F(SelUmItem, IncluirOpensTheNewItemDialogAndFreesIt) {
    Concede({519});
    TfrmSelUmItem busca;
    busca.btnIncluirItem->show();
    bool abriu = false;
    QuandoAbrir<TfrmIncluiItemModal>([&](TfrmIncluiItemModal& inclusao) {
        // The new-item dialog must open with its dataset already inserting, ready for the user to
        // fill in.
        abriu = inclusao.Item().State() == dsInsert;
        // Has to be queued before the cancel, so that a question asked during it is answered with
        // yes and does not hold up the test.
        dialogos.Answer(mrYes);
        inclusao.btnCancelarClick();
    });
    busca.btnIncluirItemClick();
    EXPECT_TRUE(abriu);
    // Looks for a dialog left as a child of the search. One without a parent would not be found
    // this way, hence the walk over the top-level windows below, done after the pending deletions
    // have been carried out.
    EXPECT_TRUE(busca.findChildren<TfrmIncluiItemModal*>().isEmpty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<TfrmIncluiItemModal*>(janela), nullptr);
    }
    // Cancelling must also end the insert in the shared item dataset, or the next user of it would
    // find a half-made record.
    EXPECT_EQ(peca->cdsItemEstoque->State(), dsBrowse);
}

}  // namespace
