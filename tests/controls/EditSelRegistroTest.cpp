/*
 * Exercises the record selector against a test database: a code is typed, assigned or picked in a
 * dialog, and the matching description appears in the label. Configura gives each selector its
 * statement, key field, label field and columns, and this must come before the first code. The
 * records are loaded by a find and kept, so several tests follow when that list is reused or read
 * again. The second fixture links a selector to a dataset field, where each edit of the code is
 * written straight to the field.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls/search/EditSelRegistro.h"
#include "controls/search/ufrmFindRegistro.h"
#include "platform/sql/SQLConnection.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

namespace {

class EditSelRegistroTest : public ::testing::Test {
protected:
    EditSelRegistroTest() : banco(true) {}
    void SetUp() override {
        auto& c = banco.Connection();
        // The users listed are the demo's first and this test's own.
        c.Execute("DELETE FROM GER_USUARIO WHERE USUARIO <> 1");
        c.Execute("INSERT INTO GER_USUARIO (USUARIO, LOGIN, NOME) VALUES (2, 'ANA', 'Ana Souza')");
        c.Execute("INSERT INTO GER_USUARIO (USUARIO, LOGIN, NOME) VALUES (12, 'BETO', 'Beto Lima')");
        janela.resize(400, 200);
        edit = new TEditSelRegistro(&janela);
        Configura(*edit);
        outro = new QLineEdit(&janela);
        outro->move(0, 100);
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        outro->setFocus();
    }
    // Takes the selector by reference because the dataset fixture configures its own one in the
    // same way. FieldIndex and FieldLabel name columns that the statement must return.
    void Configura(TEditSelRegistro& e) {
        e.Connection = &banco.Connection();
        e.CommandText = "select USUARIO, LOGIN, NOME from GER_USUARIO";
        e.FieldIndex = "USUARIO";
        e.FieldLabel = "NOME";
        e.Columns.Add("Código", 6, true, QString());
        e.Columns.Add("Login", 10, false, QString());
        e.Columns.Add("Nome", 30, false, QString());
    }
    // Focus and keys go to the selector's inner edit. Nothing is cleared first, so the text is
    // added to what is already there.
    void Digita(TEditSelRegistro& e, const QString& texto) {
        e.Edit->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(e.Edit, texto);
    }
    void Sai() {
        outro->setFocus();
        QApplication::processEvents();
    }

    ScriptedDialogs dialogos;
    // Declared before the window, so the selectors are gone before the connection they point to.
    TTestDatabase banco;
    QWidget janela;
    TEditSelRegistro* edit = nullptr;
    QLineEdit* outro = nullptr;
};

TEST_F(EditSelRegistroTest, NumericCodeRefusesLettersAndShowsDescriptionAsTyped) {
    // The letter is dropped, leaving 12. Code 1 exists as well, so the label has to follow from
    // the first user to the twelfth as the 2 arrives, before the edit is left.
    Digita(*edit, "1a2");
    EXPECT_EQ(edit->Text(), "12");
    EXPECT_EQ(edit->Label->text(), "Beto Lima");
    Sai();
    EXPECT_EQ(edit->LabelCaption(), "Beto Lima");
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(EditSelRegistroTest, UnknownCodeIsRefusedOnLeavingUnlessAllowed) {
    int encontrou = 0;
    edit->OnAfterFind = [&](QObject*) { ++encontrou; };
    Digita(*edit, "99");
    Sai();
    EXPECT_EQ(dialogos.Last().Message.Text, "Registro não encontrado!");
    // A refused code is wiped, and OnAfterFind stays silent because nothing was found.
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(encontrou, 0);

    edit->LiberaInvalidos = true;
    Digita(*edit, "99");
    Sai();
    EXPECT_EQ(edit->Text(), "99");
    EXPECT_EQ(edit->LabelCaption(), "");
    // Still the one dialog from the first half: with LiberaInvalidos the unknown code stays, with
    // an empty label and no message.
    EXPECT_EQ(dialogos.Shown().size(), 1u);
}

TEST_F(EditSelRegistroTest, TextKeyAcceptsAnyCharacter) {
    edit->FieldIndex = "LOGIN";
    // Closing after the change of key field lets the next find start over with LOGIN, whose type
    // decides which characters may be typed.
    edit->Close();
    Digita(*edit, "ANA");
    EXPECT_TRUE(edit->ChaveTipoString()) << edit->Text().toStdString();
    EXPECT_EQ(edit->Label->text(), "Ana Souza");
}

TEST_F(EditSelRegistroTest, SettingTextLoadsOnceAndReloadsOnNewStatement) {
    int buscas = 0;
    edit->OnBeforeFind = [&](QObject*) { ++buscas; };
    edit->SetText("2");
    EXPECT_TRUE(edit->Carregada());
    EXPECT_EQ(edit->LabelCaption(), "Ana Souza");
    // Changes the name behind the selector's back, so the label tells whether a later find used
    // the kept list or read the table again.
    banco.Connection().Execute("UPDATE GER_USUARIO SET NOME = 'Ana S.' WHERE USUARIO = 2");
    // Going to 12 and back makes the second "2" a real change of code.
    edit->SetText("12");
    edit->SetText("2");
    EXPECT_EQ(edit->LabelCaption(), "Ana Souza");  // same statement: the list stays
    // Both users still satisfy the new condition; only the statement's text differs, and that is
    // what makes the list load again.
    edit->CommandText = "select USUARIO, LOGIN, NOME from GER_USUARIO where USUARIO > 1";
    edit->SetText("12");
    edit->SetText("2");
    EXPECT_EQ(edit->LabelCaption(), "Ana S.");
    EXPECT_GE(buscas, 3);
}

TEST_F(EditSelRegistroTest, DialogOpensOnTheCodeAndTheChoiceIsValidated) {
    edit->SetText("2");
    // Queued before the click, because click() returns only once the dialog has closed; the
    // dialog's own event loop runs this.
    QTimer::singleShot(0, [this] {
        TfrmFindRegistro* d = edit->Dialogo();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->cdsConsRegistro->FieldByName("Codigo").AsString(), "2");
        // The dialog opened on code 2, so moving to the last record, 12, makes the choice a
        // visible change.
        d->cdsConsRegistro->Last();
        EXPECT_FALSE(d->grab().toImage().isNull());
        d->btnOk->click();
    });
    edit->Botao->click();
    EXPECT_EQ(edit->Text(), "12");
    EXPECT_EQ(edit->LabelCaption(), "Beto Lima");
    EXPECT_EQ(edit->Selecionados, "12");
}

TEST_F(EditSelRegistroTest, ScreenTestAsksOncePerMenu) {
    int perguntas = 0;
    banco.Connection().OnTrace = [&](const QString& sql) { perguntas += sql.contains("GER_MENU") ? 1 : 0; };
    // The answer is remembered across selectors, so whatever earlier tests left is dropped before
    // counting.
    TEditSelRegistro::EsqueceTelaManutencao();
    MenuAtual = 7;
    edit->SetText("2");
    // Closing makes the second text load anew under the same menu, and the question must still not
    // be repeated.
    edit->Close();
    edit->SetText("12");
    // The menu number outlives the test and the trace handler refers to a local counter, so both
    // are put back before the end.
    MenuAtual = 0;
    banco.Connection().OnTrace = nullptr;
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(edit->LabelCaption(), "Beto Lima");
}

TEST_F(EditSelRegistroTest, JsonForm) {
    EXPECT_EQ(
        edit->ToJson(),
        R"({"fCaption":"Selecione um Registro","fFieldIndex":"USUARIO","fFieldLabel":"NOME","fListaRegsitros":""})");
}

class DBEditSelRegistroTest : public EditSelRegistroTest {
protected:
    void SetUp() override {
        EditSelRegistroTest::SetUp();
        cds.FieldDefs.Add("RESPONSAVEL", ftInteger, 0);
        cds.CreateDataSet();
        cds.AppendRecord({2});
        fonte.SetDataSet(&cds);
        db = new TDBEditSelRegistro(&janela);
        db->move(0, 50);
        Configura(*db);
        db->SetDataSource(&fonte);
        db->SetDataField("RESPONSAVEL");
        db->show();
    }
    TClientDataSet cds;
    TDataSource fonte;
    TDBEditSelRegistro* db = nullptr;
};

TEST_F(DBEditSelRegistroTest, TypingEditsTheDatasetAndWritesTheField) {
    EXPECT_EQ(db->Text(), "2");
    EXPECT_EQ(db->Label->text(), "Ana Souza");
    db->Edit->setFocus();
    db->Edit->selectAll();
    QTest::keyClicks(db->Edit, "12");
    EXPECT_EQ(cds.State(), dsEdit);
    // The field follows each key without leaving the edit or posting.
    EXPECT_EQ(cds.FieldByName("RESPONSAVEL").AsInteger(), 12);
    EXPECT_EQ(db->Label->text(), "Beto Lima");
    db->Edit->clear();
    // An emptied code makes the field null, not 0.
    EXPECT_TRUE(cds.FieldByName("RESPONSAVEL").IsNull());
    // Cancel restores the field to 2, and the selector follows the dataset back.
    cds.Cancel();
    EXPECT_EQ(db->Text(), "2");
}

TEST_F(DBEditSelRegistroTest, ReadOnlyLinkKeepsTheField) {
    db->SetReadOnly(true);
    db->Edit->setFocus();
    // If the key were accepted, the text would no longer be the bare 2.
    QTest::keyClicks(db->Edit, "9");
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(db->Text(), "2");
}

}  // namespace
