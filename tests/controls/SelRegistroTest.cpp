/*
 * Checks a record-selection dialog from the text of its key lists to the rows a user marks. The
 * first tests cover the helpers alone: joining and splitting keys, and adding the condition that
 * hides inactive rows to a query. The fixture then lists four users from a test database and runs
 * the selection itself. Execute() blocks while the dialog is open, so each test queues its clicks
 * with NoDialogo() before calling it and reads the chosen keys after it returns.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "controls/search/uSelRegistro.h"
#include "controls/search/ufrmFindRegistro.h"
#include "platform/sql/SQLConnection.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

namespace {

TEST(ChavesSelecao, KeyListTextBothWays) {
    using namespace ChavesSelecao;
    EXPECT_EQ(Monta({"1", "2"}, ",", ";", false), "1,2");
    EXPECT_EQ(Monta({"A"}, ",", ";", true), "'A'");
    EXPECT_EQ(Monta({}, ",", ";", true), "");
    // A key of several fields is held with "<|>" between them. In the text the first separator
    // parts the records and the second the fields, so two records of two fields become "1;X,2;Y".
    EXPECT_EQ(Monta({"1<|>X", "2<|>Y"}, ",", ";", false), "1;X,2;Y");
    // The way back drops the blanks around the list, and with the last argument true also the
    // quotes.
    EXPECT_EQ(Le(" 1;X,2;Y ", ",", ";", false), (QStringList{"1<|>X", "2<|>Y"}));
    EXPECT_EQ(Le("'A','B'", ",", ";", true), (QStringList{"A", "B"}));
    EXPECT_TRUE(Le("  ", ",", ";", true).isEmpty());
}

// The filter with a catalogue that knows which tables have the column.
QString Filtra(const QString& sql, const QStringList& comColuna, bool manutencao = true) {
    TFiltroInativos filtro;
    filtro.BancoDados = "ORACLE";
    filtro.TelaManutencao = [manutencao] { return manutencao; };
    // Stands in for the catalogue: a query that names a listed table in quotes is answered with
    // true. The match is case-sensitive, so the lists hold upper-case names.
    filtro.Consulta = [&comColuna](const QString& consulta, QString&) {
        for (const QString& t : comColuna) {
            if (consulta.contains("'" + t + "'")) {
                return true;
            }
        }
        return false;
    };
    return filtro.Aplica(sql);
}

TEST(FiltroInativos, ConditionsGoWhereTheStatementAllows) {
    // fica is the exact result, spaces included.
    struct Caso {
        QString sql;
        QStringList comColuna;
        QString fica;
    };
    // The condition names the alias when there is one and the table otherwise. It joins an
    // existing WHERE with AND, goes before GROUP BY or ORDER BY, and is repeated for each table
    // that has the column. The coalesce makes a null count as active.
    const Caso casos[] = {
        {"select a from t1 ", {"T1"}, "SELECT A FROM T1 WHERE (coalesce(T1.INATIVO_CONSULTAS,'N') <> 'S') "},
        {"select a from t1 x where x.a = 'b' order by a",
         {"T1"},
         "SELECT A FROM T1 X  WHERE X.A = 'B'  AND ( coalesce(X.INATIVO_CONSULTAS,'N') <> 'S') ORDER BY A"},
        {"select a from t1 group by a",
         {"T1"},
         "SELECT A FROM T1  WHERE (coalesce(T1.INATIVO_CONSULTAS,'N') <> 'S') GROUP BY A"},
        {"select a from t1 x, t2 y where x.a = y.a",
         {"T1", "T2"},
         "SELECT A FROM T1 X, T2 Y  WHERE X.A = Y.A AND ( coalesce(X.INATIVO_CONSULTAS,'N') <> 'S')  AND ( "
         "coalesce(Y.INATIVO_CONSULTAS,'N') <> 'S') "},
        {"select a from t1 where a = 'x'",
         {},
         "SELECT A FROM T1  WHERE A = 'X'"},  // upper case even without a match
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Filtra(c.sql, c.comColuna), c.fica) << c.sql.toStdString();
    }
    // Off a maintenance screen the statement comes back untouched, not even in upper case.
    EXPECT_EQ(Filtra("select a from t1 where a = 'x'", {"T1"}, false), "select a from t1 where a = 'x'");
}

// sel holds a pointer to the connection inside banco. It is declared after banco, so it is
// destroyed first, while the connection still exists.
class SelRegistroTest : public ::testing::Test {
protected:
    SelRegistroTest() : banco(true) {}
    void SetUp() override {
        auto& c = banco.Connection();
        // The users listed are the demo's first and this test's own.
        c.Execute("DELETE FROM GER_USUARIO WHERE USUARIO <> 1");
        c.Execute("INSERT INTO GER_USUARIO (USUARIO, LOGIN, NOME) VALUES (2, 'ANA', 'Ana Souza')");
        c.Execute("INSERT INTO GER_USUARIO (USUARIO, LOGIN, NOME) VALUES (3, 'BETO', 'Beto Lima')");
        c.Execute("INSERT INTO GER_USUARIO (USUARIO, LOGIN, NOME) VALUES (4, 'CAIO', 'Caio Reis')");
        sel.Connection = &c;
        sel.CommandText = "select USUARIO, LOGIN, NOME from GER_USUARIO order by USUARIO";
        sel.Columns.Add("Código", 6);
        sel.Columns.Add("Login", 10);
        sel.Columns.Add("Nome", 30);
        // The key and the description are named by the column titles given above, not by the names
        // in the query.
        sel.SetCampoChave("Código");
        sel.SetCampoDescricao("Nome");
        // A global shared by the tests; resetting it here also covers a test that stopped before
        // restoring it.
        MenuAtual = 0;
    }
    // Runs fn on the dialog once it is on the screen.
    void NoDialogo(std::function<void(TfrmFindRegistro&)> fn) {
        // Fires inside the event loop of the dialog, after this function has returned, so fn is
        // copied into the timer's function.
        QTimer::singleShot(0, [this, fn] {
            TfrmFindRegistro* d = sel.Dialogo();
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
            fn(*d);
            if (d->isVisible()) {  // a failed step leaves it open: never block
                d->reject();
            }
        });
    }
    // Moves the dialog's dataset through the visible rows and leaves it on the one found. Gives -1
    // when the login is not shown, as when the find box hides it.
    static int Linha(TfrmFindRegistro& d, const QString& login) {
        for (int i = 0; i < d.LinhasVisiveis(); ++i) {
            d.VaiParaLinhaVisivel(i);
            if (d.cdsConsRegistro->FieldByName("Login").AsString() == login) {
                return i;
            }
        }
        return -1;
    }
    static void Marca(TfrmFindRegistro& d, const QString& login) {
        const int linha = Linha(d, login);
        ASSERT_GE(linha, 0);
        // Column 0 holds the check mark; it is set through the model, as the grid's own check box
        // would do.
        const QModelIndex celula = d.cxGrid->model()->index(linha, 0);
        d.cxGrid->model()->setData(celula, Qt::Checked, Qt::CheckStateRole);
    }

    ScriptedDialogs dialogos;
    TTestDatabase banco;
    TSelRegistro sel;
};

TEST_F(SelRegistroTest, FindBoxFiltersAndMarkedRowsComeBack) {
    sel.Selecionados = "3";  // pre-marked
    NoDialogo([](TfrmFindRegistro& d) {
        EXPECT_EQ(d.windowTitle(), "Selecione um Registro");
        EXPECT_EQ(d.LinhasVisiveis(), 4);
        QTest::keyClicks(d.edtBusca, "caio");
        QTest::qWait(600);  // applied after the typing stops
        EXPECT_EQ(d.LinhasVisiveis(), 1);
        d.btnMarcaTodos->click();  // only the rows the find box shows
        d.edtBusca->clear();
        // Applies the emptied box at once instead of waiting for the typing delay again.
        d.AplicaBusca();
        EXPECT_EQ(d.LinhasVisiveis(), 4);
        Marca(d, "ANA");
        const QImage foto = d.grab().toImage();
        EXPECT_FALSE(foto.isNull());
        EXPECT_GT(foto.width(), 100);
        d.btnOk->click();
    });
    ASSERT_TRUE(sel.Execute(true));
    // 3 was marked beforehand, 4 by the button and 2 by hand; they come back in the order of the
    // list, not of the marking.
    EXPECT_EQ(sel.Selecionados, "2,3,4");
    EXPECT_EQ(sel.ListaSelecionados, (QStringList{"2", "3", "4"}));
}

TEST_F(SelRegistroTest, SingleChoiceGivesKeyAndDescription) {
    sel.MultiplaEscolha = false;
    sel.ChaveTipoString = true;
    NoDialogo([](TfrmFindRegistro& d) {
        EXPECT_FALSE(d.btnMarcaTodos->isVisible());
        d.cxGrid->setCurrentIndex(d.cxGrid->model()->index(Linha(d, "BETO"), 0));
        d.btnOk->click();
    });
    ASSERT_TRUE(sel.Execute(true));
    // The quotes come from ChaveTipoString, even for a single key.
    EXPECT_EQ(sel.Selecionados, "'3'");
    EXPECT_EQ(sel.DescSelecionados, "Beto Lima");

    sel.Selecionados = "kept";
    NoDialogo([](TfrmFindRegistro& d) { d.btnCancel->click(); });
    EXPECT_FALSE(sel.Execute(true));
    // Cancelling leaves the previous selection as it was.
    EXPECT_EQ(sel.Selecionados, "kept");
}

TEST_F(SelRegistroTest, NothingMarkedIsEmptyUnlessFunction284) {
    NoDialogo([](TfrmFindRegistro& d) { d.btnOk->click(); });
    ASSERT_TRUE(sel.Execute(true));
    EXPECT_EQ(sel.Selecionados, "");

    // With this function granted to the user, the same OK with nothing marked returns the keys of
    // all rows.
    banco.Connection().Execute("INSERT INTO GER_FUNCAO_USUARIO (USUARIO, FUNCAO) VALUES (2, 284)");
    sel.FuncaoPermissao = 284;
    sel.Usuario = 2;
    NoDialogo([](TfrmFindRegistro& d) { d.btnOk->click(); });
    ASSERT_TRUE(sel.Execute(true));
    EXPECT_EQ(sel.Selecionados, "1,2,3,4");
}

TEST_F(SelRegistroTest, MissingPermissionIsRefused) {
    // User 3 has no grant for 17, so Execute() refuses before any dialog, and none is prepared
    // here. The number is padded to four digits.
    sel.FuncaoPermissao = 17;
    sel.Usuario = 3;
    EXPECT_FALSE(sel.Execute(true));
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Usuário não possui permissão na Função [0017]\nnecessária para alteração deste campo.");
    sel.Idioma = 2;
    EXPECT_FALSE(sel.Execute(true));
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Usuario no tiene permiso en la Función [0017]\nnecesaria para la modificación de este campo.");
}

TEST_F(SelRegistroTest, KeyOfTwoFieldsPreMarksItsRow) {
    sel.SetCampoChave("Código;Login");
    sel.Selecionados = "2;ana";  // compared without regard to case
    NoDialogo([](TfrmFindRegistro& d) { d.btnOk->click(); });
    ASSERT_TRUE(sel.Execute(true));
    // The row is found by "ana" but returned as the database has it.
    EXPECT_EQ(sel.Selecionados, "2;ANA");
}

TEST_F(SelRegistroTest, SearchOnlyResolvesWithoutTheDialog) {
    sel.MultiplaEscolha = false;
    // The key is looked up directly, so no dialog steps are queued.
    sel.SoPesquisa = true;
    sel.Selecionados = "4";
    ASSERT_TRUE(sel.Execute(true));
    EXPECT_EQ(sel.Selecionados, "4");
    EXPECT_EQ(sel.DescSelecionados, "Caio Reis");
    sel.Selecionados = "99";
    // An unknown key is still a success, but it empties both the key and the description.
    ASSERT_TRUE(sel.Execute(true));
    EXPECT_EQ(sel.Selecionados, "");
    EXPECT_EQ(sel.DescSelecionados, "");
}

TEST_F(SelRegistroTest, InactiveRowsHiddenOnAMaintenanceScreen) {
    auto& c = banco.Connection();
    c.Execute("CREATE TABLE TST_COR (COR NUMBER(4), NOME VARCHAR2(20), INATIVO_CONSULTAS VARCHAR2(1))");
    c.Execute("INSERT INTO TST_COR VALUES (1, 'Azul', 'N')");
    c.Execute("INSERT INTO TST_COR VALUES (2, 'Verde', 'S')");
    c.Execute("INSERT INTO TST_COR VALUES (3, 'Preto', NULL)");
    // The type 'M' of menu 50, together with MenuAtual, makes this a maintenance screen.
    c.Execute("INSERT INTO GER_MENU (MENU, TIPO_TELA) VALUES (50, 'M')");
    MenuAtual = 50;
    sel.Columns.Clear();
    sel.Columns.Add("Cor", 4);
    sel.Columns.Add("Nome", 20);
    sel.SetCampoChave("Cor");
    sel.CommandText = "select COR, NOME from TST_COR ";
    NoDialogo([](TfrmFindRegistro& d) {
        // Verde is marked 'S' and disappears; Preto has a null there and stays.
        EXPECT_EQ(d.LinhasVisiveis(), 2);
        d.btnMarcaTodos->click();
        d.btnOk->click();
    });
    ASSERT_TRUE(sel.Execute(true));
    EXPECT_EQ(sel.Selecionados, "1,3");
    // The filtered statement replaces the caller's CommandText.
    EXPECT_EQ(sel.CommandText,
              "SELECT COR, NOME FROM TST_COR WHERE (coalesce(TST_COR.INATIVO_CONSULTAS,'N') <> 'S') ");
    MenuAtual = 0;
}

TEST_F(SelRegistroTest, PropertiesAsJson) {
    auto p = sel.BuscaRegistro();
    // A property with this text is left out of the JSON, as the check for fCaption shows.
    p->Caption = "NaoGerarJson";
    const QString json = p->ToJson();
    EXPECT_TRUE(
        json.startsWith(R"({"fIndice":0,"fCommandText":"","fSeparadorRegistro":",","fCampoChave":"Codigo",)"))
        << json.toStdString();
    EXPECT_FALSE(json.contains("fCaption"));
    // The rows come as objects, with the column names in lower case.
    EXPECT_TRUE(json.contains(R"({"usuario":2,"login":"ANA","nome":"Ana Souza"})")) << json.toStdString();
    EXPECT_TRUE(json.endsWith(R"("FListaColunas":null})"));
}

}  // namespace
