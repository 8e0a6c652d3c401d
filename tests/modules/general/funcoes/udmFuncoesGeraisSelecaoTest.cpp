// The record picker over a query, scripted as a person would use it, the key-text helpers and
// the user list statements.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "FuncoesGeraisNoBanco.h"
#include "modules/general/functions/BuscaUmRegistro.h"
#include "platform/ui/DialogService.h"

namespace {

// Three columns in a fixed order. The picker puts its own tick column Sel in front, so EMPRESA is
// field 1 there and NOME_FANTASIA field 3.
const QString kRevendas = QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA order by 1, 2");

// Fixture with three branches: (1, 1) Centro, (1, 2) Norte and (2, 1) Sul. SelecionaRegistros
// blocks until the picker closes, so a test queues its clicks with NaJanela before making the
// call.
class Selecao : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (1, 1, 'Centro'), "
                               "(1, 2, 'Norte'), (2, 1, 'Sul')"));
    }
    // Runs acao on the picker once it is on screen.
    static void NaJanela(const std::function<void(TfrmBuscaUmRegistro&)>& acao) {
        // A zero timer fires when an event loop next runs, which is the picker's own loop once it
        // is open. The action is copied into the lambda because it runs after this method has
        // returned, and it must close the window, or the blocked call never comes back.
        QTimer::singleShot(0, qApp, [acao] {
            for (QWidget* janela : QApplication::topLevelWidgets()) {
                if (auto* busca = qobject_cast<TfrmBuscaUmRegistro*>(janela); busca && busca->isVisible()) {
                    acao(*busca);
                    // The action may have closed the window, so the loop ends here and looks at no
                    // further widget.
                    return;
                }
            }
            FAIL() << "the picker is not on screen";
        });
    }
    static bool Marcado(TfrmBuscaUmRegistro& b, int linha) {
        // Record numbers start at 1. Reading a tick also moves the current row, which the tests
        // don't rely on afterwards.
        b.cdsConsRegistro->SetRecNo(linha);
        return b.cdsConsRegistro->FieldByName(QStringLiteral("Sel")).AsBoolean();
    }
    static void Marca(TfrmBuscaUmRegistro& b, int linha) {
        b.cdsConsRegistro->SetRecNo(linha);
        b.cdsConsRegistro->Edit();
        b.cdsConsRegistro->FieldByName(QStringLiteral("Sel")).SetAsBoolean(true);
        // The tick is part of the row only once it is posted, so this must come before the click
        // on Ok.
        b.cdsConsRegistro->Post();
    }
};

TEST_F(Selecao, CompositeKeysTickedAtTheStartAndReturnedOnOk) {
    // The fields of a composite key are joined by <|>. The list works both ways: it says which
    // rows start ticked and receives the chosen keys.
    QStringList lista = {QStringLiteral("1<|>2")};
    NaJanela([](TfrmBuscaUmRegistro& b) {
        EXPECT_EQ(b.windowTitle(), "Revendas");
        EXPECT_FALSE(Marcado(b, 1));
        EXPECT_TRUE(Marcado(b, 2));
        EXPECT_EQ(b.cdsConsRegistro->Fields(3).FieldName(), "NOME_FANTASIA") << "titles past the list";
        // The number after the bar in EMPRESA|5 is the column's width.
        EXPECT_EQ(b.cdsConsRegistro->Fields(1).DisplayWidth, 5);
        // Row 3 is (2, 1). With row 2 ticked from the start, Ok returns the two keys in row order.
        Marca(b, 3);
        b.btnOk->click();
    });
    EXPECT_TRUE(funcoes->SelecionaRegistros(kRevendas, QStringLiteral("EMPRESA;REVENDA"), QStringLiteral("Revendas"),
                                            QStringLiteral("EMPRESA|5;REVENDA"), lista));
    EXPECT_EQ(lista, QStringList({"1<|>2", "2<|>1"}));
}

// One key field: the query column at SeleIndex finds the rows ticked at the start, the key
// field's own values come back.
TEST_F(Selecao, SingleKeyUsesTheIndexColumnAtTheStartAndTheKeyAtTheEnd) {
    QStringList lista = {QStringLiteral("Norte")};
    NaJanela([](TfrmBuscaUmRegistro& b) {
        // Rows follow the key's order: (1, 1), (2, 1), (1, 2).
        EXPECT_FALSE(Marcado(b, 1));
        EXPECT_TRUE(Marcado(b, 3));
        b.btnOk->click();
    });
    EXPECT_TRUE(funcoes->SelecionaRegistros(kRevendas, QStringLiteral("REVENDA"), QStringLiteral("Revendas"),
                                            QStringLiteral("EMPRESA;REVENDA;NOME"), 2, lista));
    // The list goes in with names and comes out with keys, Norte as 2. Handing the result back
    // with the same index would look for a branch named 2.
    EXPECT_EQ(lista, QStringList({"2"}));
}

TEST_F(Selecao, ConfirmOnlyReturnsEveryRowAndCancelKeepsTheList) {
    QStringList lista;
    // Has to come before the selection it affects. The empty text gives the default title, which
    // replaces the X passed below.
    funcoes->ApenasConfirmaMultiSelecaoRegistros(QString());
    NaJanela([](TfrmBuscaUmRegistro& b) {
        EXPECT_EQ(b.windowTitle(), "Confirme os dados");
        EXPECT_FALSE(b.btnMarcaTodos->isVisible());
        // No row is ticked in this mode, yet Ok returns the three of them.
        b.btnOk->click();
    });
    EXPECT_TRUE(funcoes->SelecionaRegistros(kRevendas, QStringLiteral("EMPRESA;REVENDA"), QStringLiteral("X"),
                                            QString(), lista));
    EXPECT_EQ(lista.size(), 3);
    NaJanela([](TfrmBuscaUmRegistro& b) {
        EXPECT_TRUE(b.btnMarcaTodos->isVisible()) << "the confirm-only mode lasts one call";
        b.btnCancel->click();
    });
    EXPECT_FALSE(funcoes->SelecionaRegistros(kRevendas, QStringLiteral("EMPRESA;REVENDA"), QStringLiteral("X"),
                                             QString(), lista));
    // Cancelling answers false and leaves the three keys of the earlier call untouched.
    EXPECT_EQ(lista.size(), 3);
}

TEST_F(Selecao, WithoutAPersonThePickerAnswersCancelled) {
    // In this mode a dialog answers by itself, so nothing is queued with NaJanela and the call
    // still returns.
    TDialogService::Instance().SetMode(TDialogMode::Headless);
    QStringList lista = {QStringLiteral("1<|>1")};
    const bool escolheu = funcoes->SelecionaRegistros(kRevendas, QStringLiteral("EMPRESA;REVENDA"), QStringLiteral("X"),
                                                      QString(), lista);
    // The dialog service is one shared instance, so the mode is put back before the results are
    // checked.
    TDialogService::Instance().SetMode(TDialogMode::Scripted);
    EXPECT_FALSE(escolheu);
    EXPECT_EQ(lista, QStringList({"1<|>1"}));
    QString escolha = QStringLiteral("B");
    TDialogService::Instance().SetMode(TDialogMode::Headless);
    // The choice box keeps the same rule: false, with the earlier choice B unchanged.
    EXPECT_FALSE(TdmFuncoesGerais::InputComboBox("T", "P", {"A", "B"}, escolha));
    TDialogService::Instance().SetMode(TDialogMode::Scripted);
    EXPECT_EQ(escolha, "B");
}

// The search and choose modes of the window: the typed text is a bound value, and choosing all
// asks first above 99 rows.
TEST_F(Selecao, SearchModeAndChooseAll) {
    // From 3 to 101 inclusive makes 99 rows, the largest number that is chosen without a question.
    for (int i = 3; i <= 101; ++i) {
        Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (3, %1, 'Filial %1')")
                    .arg(i));
    }
    TfrmBuscaUmRegistro b;
    // The modes and the three parts of the query are set before the fields and the index are made,
    // and the finished SQL is looked at after that.
    b.EscolhaSelecao = true;
    b.PermiteSelTodos = true;
    b.LinhaSELECT = QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA");
    b.CampoBUSCA = QStringLiteral("NOME_FANTASIA");
    // Starts with a blank because it is joined straight onto the search condition.
    b.LinhaORDEM = QStringLiteral(" order by 1, 2");
    b.CriaCampos(QStringLiteral("Empresa"), ftInteger, 0, QStringLiteral("EMPRESA"));
    b.CriaCampos(QStringLiteral("Revenda"), ftInteger, 0, QStringLiteral("REVENDA"));
    b.CriaCampos(QStringLiteral("Nome"), ftString, 40, QStringLiteral("NOME_FANTASIA"));
    b.CriaIndice(QStringLiteral("Empresa;Revenda"));
    EXPECT_EQ(b.SQL_Busca, "select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA WHERE NOME_FANTASIA LIKE :BUSCA "
                           "order by 1, 2");
    // Unlike the module's call, show() does not block, so the test can press the buttons itself.
    b.show();
    EXPECT_TRUE(b.pnlSELECAO->isVisible());
    EXPECT_TRUE(b.pnlSelecionado->isVisible());
    // Pasted into the SQL, this text would make the condition true for any row. As a bound value
    // it is merely a name that no branch has.
    b.edtSeleciona->setText(QStringLiteral("x' or '1' = '1"));
    b.SpdBuscaCli->click();
    EXPECT_EQ(dialogos.Last().Message.Text, "Nenhum registro foi encontrado para as opções informadas.");
    // Norte is found by its first letters, so the window adds the wildcard for LIKE itself.
    b.edtSeleciona->setText(QStringLiteral("No"));
    b.SpdBuscaCli->click();
    EXPECT_EQ(b.cdsConsRegistro->RecordCount(), 1);
    b.btnSelecionar->click();
    b.btnSelecionar->click();
    EXPECT_EQ(b.cdsSelecionado->RecordCount(), 1) << "a row is chosen once";
    b.edtSeleciona->setText(QStringLiteral("Filial"));
    b.SpdBuscaCli->click();
    b.btnSelTodos->click();
    EXPECT_FALSE(dialogos.Last().Message.Text.startsWith("A Consulta atual")) << "99 rows are chosen unasked";
    // The 99 branches found now join Norte, chosen earlier, because a new search doesn't clear
    // what was chosen.
    EXPECT_EQ(b.cdsSelecionado->RecordCount(), 100);
    b.BitBtn2->click();
    EXPECT_EQ(b.cdsSelecionado->RecordCount(), 0);
    // One more row makes 100, and the search is repeated so that the window sees it.
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (3, 102, 'Filial 102')"));
    b.SpdBuscaCli->click();
    // The answer is set before the click, since the question comes up while the click is being
    // handled. With No, nothing is chosen.
    dialogos.Answer(mrNo);
    b.btnSelTodos->click();
    EXPECT_EQ(dialogos.Last().Message.Text,
              "A Consulta atual tem 100 registros. Selecionar todos eles é uma operação que pode ser demorada.\n"
              "Continuar mesmo assim?");
    EXPECT_EQ(b.cdsSelecionado->RecordCount(), 0);
    b.reject();
}

TEST_F(Selecao, WindowTicksTheListedKeys) {
    TfrmBuscaUmRegistro b;
    b.SelecaoMultipla = true;
    b.CriaCampos(QStringLiteral("EMPRESA"), ftInteger, 0);
    b.CriaCampos(QStringLiteral("REVENDA"), ftInteger, 0);
    b.CriaDataSet();
    for (const auto& [empresa, revenda] : {std::pair{1, 1}, {1, 2}, {2, 1}}) {
        // The first value is the tick, as CriaDataSet puts it before the two key fields.
        b.cdsConsRegistro->AppendRecord({false, empresa, revenda});
    }
    b.CriaIndice(QStringLiteral("EMPRESA;REVENDA"));
    // Here the fields of a key are joined by a dot and the list has a comma at both ends, unlike
    // the <|> keys of the module's lists.
    b.SelecionaRegistros(QStringLiteral(",1.2,"));
    EXPECT_FALSE(Marcado(b, 1));
    EXPECT_TRUE(Marcado(b, 2));
    EXPECT_FALSE(Marcado(b, 3));
}

// The helpers are static, so these checks need neither a database nor a module.
TEST(SelecaoTextos, KeyTextsAndLineFields) {
    EXPECT_EQ(TdmFuncoesGerais::SeparaCamposChave("1.2,1.3", ",", false, "."), QStringList({"1<|>2", "1<|>3"}));
    // The flag says that the keys stand in quotes, which are taken off before the dot becomes <|>.
    EXPECT_EQ(TdmFuncoesGerais::SeparaCamposChave("'1.2','1.3'", ",", true, "."), QStringList({"1<|>2", "1<|>3"}));
    // Blanks alone give no key at all, rather than one empty key.
    EXPECT_TRUE(TdmFuncoesGerais::SeparaCamposChave("  ", ",", false, ".").isEmpty());
    // The way back from the list to the text: the same separators and flag restore what
    // SeparaCamposChave took apart.
    EXPECT_EQ(TdmFuncoesGerais::AgrupaCamposChave({"1<|>2", "1<|>3"}, ",", true, "."), "'1.2','1.3'");
    EXPECT_EQ(TdmFuncoesGerais::AgrupaCamposChave({"1<|>2", "1<|>3"}, ",", false, "."), "1.2,1.3");
    EXPECT_EQ(TdmFuncoesGerais::AgrupaCamposChave({}, ",", true, "."), "");
    // Positions count from 1. The number loses its thousands dot, 12.345 becoming 12345, while a
    // position past the end gives an empty text.
    EXPECT_EQ(TdmFuncoesGerais::BuscaValorCampo("12.345;ABC", ";", 1), "12345");
    EXPECT_EQ(TdmFuncoesGerais::BuscaValorCampo("12.345;ABC", ";", 2), "ABC");
    EXPECT_EQ(TdmFuncoesGerais::BuscaValorCampo("12.345;ABC", ";", 3), "");
}

TEST_F(Selecao, UserListsByGroupAndBrandLiterals) {
    // User 5 is in group 0 and user 6 in group 3. The first gets the plain branch lists, the
    // second those limited by user and menu.
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, GRUPO) values (5, 0), (6, 3)"));
    EXPECT_EQ(funcoes->BuscaEmpresaRevendaUsuario(10, 0),
              "select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA order by EMPRESA, REVENDA");
    EXPECT_EQ(funcoes->BuscaEmpresaUsuario(10, 5),
              "select distinct EMPRESA, RAZAO_SOCIAL from GER_REVENDA order by EMPRESA");
    EXPECT_TRUE(funcoes->BuscaRevendaUsuario(10, 6).contains("where GMU.USUARIO = 6    and GMU.MENU    = 10    and "
                                                             "GR.EMPRESA = 1 order by"));
    // With N the text is cut at the comma and each brand is quoted for an IN, while the S calls
    // below compare a single brand with =.
    EXPECT_EQ(funcoes->BuscaRevendaMarcaUsuario(10, 6, "GM,KIA", "N"),
              "select EMPRESA, REVENDA, NOME_FANTASIA   from GER_REVENDA where (  (MARCA in ('GM', 'KIA'))  ) order "
              "by EMPRESA, REVENDA");
    // A brand with a quote stays a literal.
    EXPECT_EQ(funcoes->BuscaRevendaMarcaUsuario(10, 5, "O'X", "S"),
              "select EMPRESA, REVENDA, NOME_FANTASIA   from GER_REVENDA where MARCA = 'O''X' order by EMPRESA, "
              "REVENDA");
    // The quote has to be doubled in the limited statement too, which is composed differently and
    // names the column through GR.
    EXPECT_TRUE(funcoes->BuscaRevendaMarcaUsuario(10, 6, "O'X", "S").contains("and GR.MARCA = 'O''X')"));
}

}  // namespace
