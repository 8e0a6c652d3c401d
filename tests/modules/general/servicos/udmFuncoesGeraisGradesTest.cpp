// Grid arrangements kept by the general-functions server in the grid control's own form, and the
// publication of a user's saved query of a form to other users.
#include <QHeaderView>
#include <QListWidget>

#include "../funcoes/FuncoesGeraisNoBanco.h"
#include "controls/grids/cxDBGridQOR.h"

namespace {

// A small data set of three fields feeds real grid controls, so what the server stores is produced
// and read by the control itself. Grids made by Grade share one view name, which lets an
// arrangement saved from one be restored into another. Arranjos shows the stored rows of user 7.
class GradesTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        servidor = funcoes->dmFuncoesGeraisServer;
        cds.FieldDefs.Add(QStringLiteral("NOTA"), ftInteger, 0);
        cds.FieldDefs.Add(QStringLiteral("EMITENTE"), ftString, 30);
        cds.FieldDefs.Add(QStringLiteral("VALOR"), ftFloat, 0);
        cds.CreateDataSet();
        fonte.SetDataSet(&cds);
    }
    // The window is the parent and owns the grid, so nothing deletes it here. Each call gives a
    // fresh grid in its default arrangement.
    TcxDBGridQOR& Grade() {
        auto* grade = new TcxDBGridQOR(&janela);
        grade->SetDataSource(&fonte);
        grade->View->setObjectName(QStringLiteral("tvNotas"));
        return *grade;
    }
    QStringList Arranjos() {
        return Linhas(QStringLiteral("select NOME_UNIT, NOME_GRID, CONTADOR, DES_CONFIGURACAO from GER_GRID_USUARIO "
                                     "where USUARIO = 7 order by CONTADOR"));
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    TClientDataSet cds;
    TDataSource fonte;
    // Declared last and so destroyed first, the window takes its grids down while the data source
    // and data set still exist.
    QWidget janela;
};

TEST_F(GradesTest, ArrangementRoundTripByUpperCaseNames) {
    TcxDBGridQOR& grade = Grade();
    grade.View->setColumnHidden(2, true);
    grade.View->setColumnWidth(1, 150);
    // EMITENTE, the second column, moves to the front. From here its logical index 1 and its
    // visual position 0 differ, and widths go by the logical one.
    grade.View->horizontalHeader()->moveSection(1, 0);
    grade.CorLinha = QStringLiteral("clWhite");
    servidor->GravaPadraoGrid(7, QStringLiteral("frmNotas"), grade, 3, QStringLiteral("por emitente"));
    grade.View->setColumnWidth(1, 170);
    // The same user, form, grid and counter overwrite the row and do not add one. The blank title
    // replaces "por emitente" with the default text.
    servidor->GravaPadraoGrid(7, QStringLiteral("frmNotas"), grade, 3, QStringLiteral("  "));
    EXPECT_EQ(Arranjos(), QStringList{QStringLiteral("FRMNOTAS|TVNOTAS|3|CONFIGURAÇÃO PADRÃO")});

    TcxDBGridQOR& outra = Grade();
    // The form name is written in another case than when saved, and the row is still found because
    // names are stored in upper case. The width of 170 shows that the second save is the one
    // restored.
    servidor->RestauraPadraoGrid(7, QStringLiteral("FrmNotas"), outra, 3);
    EXPECT_TRUE(outra.View->isColumnHidden(2));
    EXPECT_EQ(outra.View->columnWidth(1), 170);
    EXPECT_EQ(outra.View->horizontalHeader()->visualIndex(1), 0);
    EXPECT_EQ(outra.CorLinha, QStringLiteral("clWhite"));
    // The stored value is the control's own: the control reads it back as its own layout.
    EXPECT_EQ(outra.Configuracao(), grade.Configuracao());

    // Another counter has no row: nothing changes.
    TcxDBGridQOR& terceira = Grade();
    servidor->RestauraPadraoGrid(7, QStringLiteral("frmNotas"), terceira, 4);
    EXPECT_FALSE(terceira.View->isColumnHidden(2));
    EXPECT_EQ(terceira.CorLinha, QStringLiteral("clDefault"));
}

// The session user (7) has query 2 of the form; ANA already has one query of it, BIA none.
class PublicaConsultaTest : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN) values (20, 'ANA'), (21, 'BIA'), (22, "
                               "'CAIO')"));
        Executa(QStringLiteral(
            "insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO, TITULO) values "
            "(1, 1, 'FRMVENDAS', 7, 2, 'filtros', 'Vendas do mes'), (1, 1, 'FRMVENDAS', 20, 1, 'x', 'Minha')"));
        for (const char* login : {"ANA", "ZECA", "BIA", "CAIO"}) {
            auto* item = new QListWidgetItem(QString::fromLatin1(login), &lista);
            item->setCheckState(QLatin1String(login) == QLatin1String("CAIO") ? Qt::Unchecked : Qt::Checked);
        }
    }
    // The publisher's own query is left out. A row given by mistake to user 0 would still appear
    // here.
    QStringList Publicadas() {
        return Linhas(QStringLiteral("select USUARIO, CONTADOR, CONFIGURACAO, TITULO from GER_DEFAULT where "
                                     "FORMULARIO = 'FRMVENDAS' and USUARIO <> 7 order by USUARIO, CONTADOR"));
    }
    QListWidget lista;
};

TEST_F(PublicaConsultaTest, CheckedRegisteredUsersGetTheQueryUnderTheirNextCounter) {
    EXPECT_TRUE(servidor->PlublicaConsultaCxGrid(lista, QStringLiteral("FRMVENDAS"), 2));
    // The unknown login is skipped (it went to user 0), the unchecked one left alone.
    EXPECT_EQ(Publicadas(), (QStringList{QStringLiteral("20|1|x|Minha"), QStringLiteral("20|2|filtros|Vendas do mes"),
                                         QStringLiteral("21|1|filtros|Vendas do mes")}));
}

TEST_F(PublicaConsultaTest, AQueryTheUserDoesNotHaveOrAFailurePublishesNothing) {
    EXPECT_FALSE(servidor->PlublicaConsultaCxGrid(lista, QStringLiteral("FRMVENDAS"), 9));
    EXPECT_EQ(Publicadas(), QStringList{QStringLiteral("20|1|x|Minha")});
    // The trigger fails the insert for BIA alone. In SQLite raise(abort) undoes just that
    // statement, so ANA's copy disappears only if the server rolls back the whole publication.
    Executa(QStringLiteral("create trigger RECUSA_BIA before insert on GER_DEFAULT when new.USUARIO = 21 begin select "
                           "raise(abort, 'recusado'); end"));
    EXPECT_FALSE(servidor->PlublicaConsultaCxGrid(lista, QStringLiteral("FRMVENDAS"), 2));
    EXPECT_EQ(Publicadas(), QStringList{QStringLiteral("20|1|x|Minha")});
}

}  // namespace
