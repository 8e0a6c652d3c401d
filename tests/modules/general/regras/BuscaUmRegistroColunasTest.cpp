// The record picker shows long names whole once its rows load, widening within the screen. With
// QUELTA_PASTA_TELAS set, its picture is saved there.
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include "../funcoes/FuncoesGeraisNoBanco.h"
#include "modules/general/functions/BuscaUmRegistro.h"

namespace {

// The fixture's two branches have one long and one short name, so only the first row tests the
// column width. Each case fills the picker through Prepara, shows it, and leaves the measuring to
// EsperaNomeInteiro.
class ColunasDaBusca : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        Executa("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (1, 1, 'Concessionária Centro "
                "Oeste de Veículos Pesados Ltda Matriz'), (1, 2, 'Norte')");
    }
    // Must run before show(), since a picker without a search field is expected to have its rows
    // once it opens. With comBusca the rows come from the search button instead.
    static void Prepara(TfrmBuscaUmRegistro& b, bool comBusca, int nomes = 1) {
        b.LinhaSELECT = QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA");
        b.CampoBUSCA = comBusca ? QStringLiteral("NOME_FANTASIA") : QString();
        b.LinhaORDEM = QStringLiteral(" order by 1, 2");
        b.CriaCampos(QStringLiteral("Empresa"), ftInteger, 0, QStringLiteral("EMPRESA"));
        b.CriaCampos(QStringLiteral("Revenda"), ftInteger, 0, QStringLiteral("REVENDA"));
        // The name columns all read NOME_FANTASIA, so a higher count widens the grid without
        // needing more data.
        for (int i = 1; i <= nomes; ++i) {
            b.CriaCampos(QStringLiteral("Nome%1").arg(i), ftString, 60, QStringLiteral("NOME_FANTASIA"));
        }
        b.CriaIndice(QStringLiteral("Empresa;Revenda"));
    }
    static void EsperaNomeInteiro(TfrmBuscaUmRegistro& b, const char* caso) {
        QTableView& grade = *b.cxdbgrdcnpConsulta;
        // The name columns are created last, and the order by company and branch puts the long
        // name of branch 1 in row 0.
        const int nome = grade.model()->columnCount() - 1;
        const QString maior = grade.model()->index(0, nome).data().toString();
        EXPECT_GE(grade.columnWidth(nome), grade.fontMetrics().horizontalAdvance(maior)) << caso;
        const int tela = b.screen()->availableGeometry().width();
        EXPECT_LE(b.frameGeometry().width(), tela) << caso;
        // Only a screen too narrow for the rows leaves a column cut.
        if (b.frameGeometry().width() < tela) {
            EXPECT_LE(grade.horizontalHeader()->length(), grade.viewport()->width()) << caso << ": no column is cut";
        }
        // The case name is part of the file name, so the pictures of the three cases don't
        // overwrite one another.
        if (const QString pasta = qEnvironmentVariable("QUELTA_PASTA_TELAS"); !pasta.isEmpty()) {
            b.grab().save(pasta + QStringLiteral("/frmBuscaUmRegistro-") + QLatin1String(caso) + QStringLiteral(".png"),
                          "PNG");
        }
    }
};

}  // namespace

TEST_F(ColunasDaBusca, RowsLoadedOnOpening) {
    TfrmBuscaUmRegistro b;
    Prepara(b, false);
    b.show();
    EsperaNomeInteiro(b, "abertura");
}

TEST_F(ColunasDaBusca, RowsLoadedBySearching) {
    TfrmBuscaUmRegistro b;
    Prepara(b, true);
    b.show();
    // Only the long name starts with "Con", so it is still row 0 after the search.
    b.edtSeleciona->setText(QStringLiteral("Con"));
    b.SpdBuscaCli->click();
    EsperaNomeInteiro(b, "busca");
}

// Wider than the window: the window grows within the screen to show the columns whole.
TEST_F(ColunasDaBusca, WideRowsWidenTheWindow) {
    TfrmBuscaUmRegistro b;
    Prepara(b, false, 2);
    // Read before show(), because the widening under test has happened by the time show() returns.
    const int antes = b.width();
    b.show();
    EXPECT_GT(b.width(), antes);
    EsperaNomeInteiro(b, "larga");
}
