// Table objects and the form-to-object binder.

#include <gtest/gtest.h>

#include <QWidget>

#include "controls/edits/DatePicker.h"
#include "controls/edits/EditNumero.h"
#include "controls/forms/VornEditORM.h"
#include "controls/forms/VornTabelaORM.h"
#include "controls/edits/cxCurrencyCalcEdit.h"
#include "core/connection/VornORMBase.h"
#include "platform/text/Exceptions.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

// A row of a customer table: three columns and one property that is no column.
class TClienteTeste : public TTabela {
    Q_OBJECT
    Q_PROPERTY(QString NOME MEMBER Nome)
    Q_CLASSINFO("CampoTabela", "NOME")
    Q_PROPERTY(int IDADE MEMBER Idade)
    Q_CLASSINFO("CampoTabela", "IDADE")
    Q_PROPERTY(QString LIMITE MEMBER Limite)
    Q_CLASSINFO("CampoTabela", "LIMITE")
    Q_PROPERTY(QString NASCIMENTO MEMBER Nascimento)
    Q_PROPERTY(QString RASCUNHO MEMBER Rascunho)

public:
    // Does nothing, so the values the tests see moving between controls and object do not pass
    // through this method.
    void MoveToObj() override {}
    // Nascimento and Rascunho have a property but no CampoTabela mark. Fields() therefore leaves
    // them out, while the binder still reaches them by property name.
    QString Nome, Limite, Nascimento, Rascunho;
    int Idade = 0;
};

namespace {

// Gives the tests a form with four kinds of control, bound to four properties of one object
// through the same binder. A test fills either side and calls Abrir or Salvar to move the values
// across.
class Vinculo : public ::testing::Test {
protected:
    void SetUp() override {
        nome = Edita<TVornEditORM>("edtNome", "NOME");
        idade = Edita<TEditNumero>("edtIdade", "IDADE");
        limite = Edita<TcxMoedaEdit>("edtLimite", "LIMITE");
        nascimento = Edita<TDatePicker>("edtNascimento", "NASCIMENTO");
    }
    template <class T>
    T* Edita(const char* nomeControle, const char* campo, TVornTabelaORM* binder = nullptr) {
        // The form is the parent and deletes the control, so the pointers kept in the fixture own
        // nothing.
        auto* controle = new T(&form);
        // The object name matters beyond the lookup: a failed conversion puts it at the front of
        // its message.
        controle->setObjectName(QString::fromLatin1(nomeControle));
        // This pointer decides which binder serves the control; leaving the argument out means the
        // fixture's orm.
        controle->TabelaORM = binder ? binder : &orm;
        controle->NomeCampo = QString::fromLatin1(campo);
        return controle;
    }

    // Declared first, so the scripted dialogs are in place before the other members are built and
    // are removed after them.
    ScriptedDialogs dialogos;
    QWidget form;
    TVornTabelaORM orm;
    TClienteTeste cliente;
    TVornEditORM* nome = nullptr;
    TEditNumero* idade = nullptr;
    TcxMoedaEdit* limite = nullptr;
    TDatePicker* nascimento = nullptr;
};

TEST(TTabela, ANewObjectIsCreatedAndListsItsMarkedColumns) {
    TClienteTeste cliente;
    EXPECT_EQ(cliente.OperacaoOrm(), "C");
    // The list follows the CampoTabela marks in the order they are declared in the class, not the
    // full set of properties.
    EXPECT_EQ(cliente.Fields(), (QStringList{"NOME", "IDADE", "LIMITE"}));
    EXPECT_EQ(cliente.Old(), nullptr);
}

TEST_F(Vinculo, OpensTheObjectIntoTheControlsAndSavesThemBack) {
    cliente.Nome = QStringLiteral("Ana");
    cliente.Idade = 42;
    cliente.Limite = QStringLiteral("1234,56");
    cliente.Nascimento = QStringLiteral("05/06/1984");
    orm.Abrir(&form, cliente);
    EXPECT_EQ(nome->text(), "Ana");
    EXPECT_EQ(idade->Text(), "42");
    // The property holds "1234,56"; the thousands separator is added by the control and has to be
    // taken out again on saving.
    EXPECT_EQ(limite->text(), "1.234,56");
    EXPECT_EQ(nascimento->Text(), "05/06/1984");

    nome->setText(QStringLiteral("Bia"));
    idade->SetText(QStringLiteral("43"));
    orm.Salvar(&form, cliente);
    EXPECT_EQ(cliente.Nome, "Bia");
    // The edit's text "43" is converted back to the property's int.
    EXPECT_EQ(cliente.Idade, 43);
    EXPECT_EQ(cliente.Limite, "1234,56");  // the currency edit's text without the thousands separator
    // No dialog means that the four field names were all found in the object, on opening and on
    // saving.
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(Vinculo, AControlOfAnotherBinderIsIgnored) {
    TVornTabelaORM outro;
    // The control sits on the same form and RASCUNHO exists in the object, so nothing but its
    // binder keeps it out of the transfer in both directions.
    auto* alheio = Edita<TVornEditORM>("edtAlheio", "RASCUNHO", &outro);
    alheio->setText(QStringLiteral("não é deste"));
    cliente.Rascunho = QStringLiteral("original");
    orm.Abrir(&form, cliente);
    orm.Salvar(&form, cliente);
    EXPECT_EQ(alheio->text(), "não é deste");
    EXPECT_EQ(cliente.Rascunho, "original");
}

TEST_F(Vinculo, AnUnknownPropertyIsReportedOncePerControlAndSkipped) {
    Edita<TVornEditORM>("edtCidade", "CIDADE");
    cliente.Nome = QStringLiteral("Ana");
    orm.Abrir(&form, cliente);
    EXPECT_EQ(nome->text(), "Ana");
    // The unknown field is reported in a dialog and not thrown, so the other controls are still
    // filled.
    ASSERT_EQ(dialogos.Shown().size(), 1u);
    EXPECT_EQ(dialogos.Last().Message.Text, "Campo CIDADE da integração ORM inválido.");
    nome->setText(QStringLiteral("Bia"));
    orm.Salvar(&form, cliente);
    EXPECT_EQ(cliente.Nome, "Bia");
    // One report came from Abrir and a second one from Salvar: the binder does not remember a
    // field it has already reported.
    EXPECT_EQ(dialogos.Shown().size(), 2u);
}

// A text the property cannot take stops the save before anything is written: before, the controls
// ahead of the failing one had already been written into the object.
TEST_F(Vinculo, AFailingConversionNamesTheControlAndWritesNothing) {
    cliente.Nome = QStringLiteral("Ana");
    cliente.Idade = 42;
    nome->setText(QStringLiteral("Bia"));
    idade->SetText(QStringLiteral("43"));
    // A second control on IDADE, this time a plain text edit that accepts words, where the number
    // edit beside it already holds a valid 43.
    auto* idadeTexto = Edita<TVornEditORM>("edtIdadeTexto", "IDADE");
    idadeTexto->setText(QStringLiteral("quarenta"));
    try {
        orm.Salvar(&form, cliente);
        FAIL() << "the save went through";
    } catch (const EConvertError& erro) {
        // The message starts with the control's object name, which tells the two controls bound to
        // IDADE apart.
        EXPECT_TRUE(erro.Message().startsWith(QStringLiteral("edtIdadeTexto: ")))
            << erro.Message().toStdString();
    }
    // "Bia" and "43" would both convert, yet neither was written. Salvar must therefore convert
    // all the values before it writes the first one.
    EXPECT_EQ(cliente.Nome, "Ana");
    EXPECT_EQ(cliente.Idade, 42);
}

}  // namespace

#include "VornTabelaORMTest.moc"
