// The report forms' grid helpers on real grids offscreen: stock-age colours, chart series, groups,
// the sort field, the printed page header and scaling, the spreadsheet export and its opening,
// and the two dialogs, closed as a person would close them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "FuncoesGeraisNoBanco.h"
#include "controls/grids/DesenhaCelula.h"
#include "controls/grids/cxDBGridQOR.h"
#include "controls/grids/cxGridDBChartView.h"
#include "controls/grids/dxGridReportLink.h"

namespace {

// Runs the grid, chart, report and dialog helpers of TdmFuncoesGerais on live widgets fed by a
// small in-memory dataset. SetUp wires the dataset to a source, the source to the grid and its
// chart, and the grid to the report link, so rows or an index that a test changes in dados reach
// the screen, the chart and the printout. Helpers that open a modal window block until it closes;
// a test must therefore queue its checks with NaJanela before the call, and those checks must
// close the window.
class GradesTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        // Field definitions come before CreateDataSet, which builds the dataset from them. Their
        // order counts too: the export test hides grid column 1 and expects SerieQtd_QTD to be the
        // one that disappears.
        dados.FieldDefs.Add(QStringLiteral("MODELO"), ftString, 20);
        dados.FieldDefs.Add(QStringLiteral("SerieQtd_QTD"), ftInteger);
        dados.FieldDefs.Add(QStringLiteral("SerieVlr_VLR"), ftFloat);
        dados.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            dados.AppendRecord({QStringLiteral("Modelo %1").arg(i), i, i * 1000.5});
        }
        fonte.SetDataSet(&dados);
        grade.SetDataSource(&fonte);
        grafico = new TcxGridDBChartView;
        grafico->setObjectName(QStringLiteral("Grafico"));
        grafico->CampoCategoria = QStringLiteral("MODELO");
        // The two value fields give the chart its two series, which ChartSeriesByKind checks by
        // index 0 and 1.
        grafico->CamposValores = {QStringLiteral("SerieQtd_QTD"), QStringLiteral("SerieVlr_VLR")};
        grafico->SetDataSource(&fonte);
        grade.AdicionaGrafico(grafico);
        grade.resize(600, 400);
        link.Grade = &grade;
    }
    // Runs acao on the modal window once it is up.
    template <typename T>
    static void NaJanela(const std::function<void(T&)>& acao) {
        // A zero timer fires once an event loop runs, here the one the dialog starts, so acao
        // finds the window already up. The lambda copies acao because the reference would be gone
        // by the time the timer fires.
        QTimer::singleShot(0, [acao] {
            auto* janela = qobject_cast<T*>(QApplication::activeModalWidget());
            // The cast gives null when no modal window is up or it is of another type. The
            // assertion then leaves just this lambda, before acao would use a null window.
            ASSERT_NE(janela, nullptr);
            acao(*janela);
        });
    }

    // Members are destroyed in reverse order, so the link goes before the grid it points to, and
    // the grid before its source and dataset. Keep that order when adding members.
    TClientDataSet dados;
    TDataSource fonte;
    TcxDBGridQOR grade;
    TcxGridDBChartView* grafico;
    TdxGridReportLink link;
    QTemporaryDir pasta;
};

TEST_F(GradesTest, StockAgeColours) {
    QStandardItemModel modelo(1, 2);
    // The 1 names the column that holds the age. The styled cell is in column 0, so the colour of
    // a cell comes from another cell of the same row.
    TDesenhaCelula desenho([](const QModelIndex& celula, QStyleOptionViewItem& aparencia) {
        TdmFuncoesGerais::CorDiasEstoque(1, celula, aparencia);
    });
    struct Caso {
        QVariant dias;
        QColor cor;
    };
    // A colour outside the age ranges, put in the palette before styling, tells a cell left
    // untouched from one painted black.
    const QColor padrao(1, 2, 3);
    // The values sit on both sides of each limit: 15/16, 30/31, 60/61 and 90/91, the upper limit
    // belonging to the lower range. Text and an empty string are no age and keep the colour they
    // had.
    for (const Caso& c : {Caso{15, Qt::black}, Caso{16, QColor(0x80, 0x80, 0x80)}, Caso{30, QColor(0x80, 0x80, 0x80)},
                          Caso{31, QColor(0, 0x80, 0x80)}, Caso{60, QColor(0, 0x80, 0x80)}, Caso{61, Qt::blue},
                          Caso{90, Qt::blue}, Caso{91, Qt::red}, Caso{QStringLiteral("abc"), padrao},
                          Caso{QString(), padrao}}) {
        modelo.setData(modelo.index(0, 1), c.dias);
        QStyleOptionViewItem aparencia;
        aparencia.palette.setColor(QPalette::Text, padrao);
        desenho.initStyleOption(&aparencia, modelo.index(0, 0));
        EXPECT_EQ(aparencia.palette.color(QPalette::Text), c.cor) << c.dias.toString().toStdString();
    }
}

TEST_F(GradesTest, ChartSeriesByKind) {
    EXPECT_EQ(grade.NivelAtivo(), grade.View);
    // Besides choosing the series, the call brings the chart level to the front, which is why
    // NivelAtivo changes from the table view.
    TdmFuncoesGerais::ConfiguraGrafico(*grafico, 1);
    EXPECT_EQ(grade.NivelAtivo(), grafico);
    EXPECT_TRUE(grafico->SerieVisivel(0));
    EXPECT_FALSE(grafico->SerieVisivel(1));
    // A hidden series is absent from the QChart itself, so one of the two configured series is
    // counted.
    EXPECT_EQ(grafico->chart()->series().size(), 1);
    // The steps build on each other: kind 1 has hidden series 1, and kind 7 must find and leave it
    // hidden.
    TdmFuncoesGerais::ConfiguraGrafico(*grafico, 7);
    EXPECT_FALSE(grafico->SerieVisivel(1)) << "another item changes no series";
    TdmFuncoesGerais::ConfiguraGrafico(*grafico, 0);
    EXPECT_FALSE(grafico->SerieVisivel(0));
    EXPECT_TRUE(grafico->SerieVisivel(1));
    TdmFuncoesGerais::ConfiguraGrafico(*grafico, 3);
    EXPECT_TRUE(grafico->SerieVisivel(0) && grafico->SerieVisivel(1));
}

TEST_F(GradesTest, GroupsExpandAndCollapseByTheButtonsName) {
    QStandardItemModel modelo;
    auto* grupo = new QStandardItem(QStringLiteral("Grupo"));
    grupo->appendRow(new QStandardItem(QStringLiteral("Linha")));
    modelo.appendRow(grupo);
    QTreeView vista;
    vista.setModel(&modelo);
    QToolButton botao;
    // Each name starts from the state the one before left. An unknown name therefore runs once on
    // an open group and once on a closed one, and must change neither.
    for (const auto& [nome, aberto] : {std::pair{"spdExpande", true}, {"spdOutro", true}, {"spdAgrupa", false},
                                       {"spdOutro", false}}) {
        botao.setObjectName(QString::fromLatin1(nome));
        TdmFuncoesGerais::AgrupaExpandeGrid(botao, vista);
        EXPECT_EQ(vista.isExpanded(modelo.index(0, 0)), aberto) << nome;
    }
}

TEST_F(GradesTest, SortFieldIsTheLastSortedColumn) {
    QString ascDesc = QStringLiteral("X");
    bool padrao = false;
    // With no sorted column the answer is empty and both output arguments keep what the caller put
    // in them.
    EXPECT_EQ(TdmFuncoesGerais::RetornarIndiceCxGridQOR(ascDesc, padrao, grade), QString());
    EXPECT_EQ(ascDesc, "X");
    EXPECT_FALSE(padrao);
    // Both fields are sorted, and the answer is SerieVlr_VLR: named first in the index, but
    // standing after MODELO in the dataset's field order.
    dados.SetIndexFieldNames(QStringLiteral("SerieVlr_VLR;MODELO"));
    EXPECT_EQ(TdmFuncoesGerais::RetornarIndiceCxGridQOR(ascDesc, padrao, grade), QStringLiteral("SerieVlr_VLR"));
    EXPECT_EQ(ascDesc, "A");
    EXPECT_TRUE(padrao);
}

TEST_F(GradesTest, PageHeaderOfTheSuite) {
    link.TituloRelatorio = QStringLiteral("old");
    // F4 is passed empty to show that an empty filter takes no line: F3 is followed directly by F5
    // in the left header.
    TdmFuncoesGerais::PadraoRelatorio(link, QStringLiteral("Estoque"), QStringLiteral("7 - Ana"), QStringLiteral("1"),
                                      QStringLiteral("2"), QStringLiteral("F1"), QStringLiteral("F2"),
                                      QStringLiteral("F3"), QString(), QStringLiteral("F5"));
    EXPECT_EQ(link.MargemSuperior, 31000);
    EXPECT_EQ(link.TituloRelatorio, QString());
    EXPECT_EQ(link.CabecalhoEsquerda, QStringList({"Empresa: 1", "Revenda: 2", "F1", "F2", "F3", "F5"}));
    // Three blank lines push the title down to the fourth line of the centre header.
    EXPECT_EQ(link.CabecalhoCentro, QStringList({"", "", "", "Estoque"}));
    EXPECT_EQ(link.CabecalhoDireita.first(), QStringLiteral("Página: [Página #]"));
    EXPECT_TRUE(link.CabecalhoDireita.last().startsWith(QStringLiteral("  Data: ")));
    EXPECT_EQ(link.RodapeDireita, QStringList({"7 - Ana"}));
    // With F4 as the sole filled text the margin becomes 28000, so it is worked out again on every
    // call and not kept from the last one.
    TdmFuncoesGerais::PadraoRelatorio(link, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("F4"), {});
    EXPECT_EQ(link.MargemSuperior, 28000);
}

// A chart level prints at a scale while the preview is up; the page scaling is fit to pages
// afterwards, and while a table level prints.
TEST_F(GradesTest, PrintPreviewScaling) {
    // Gives the scaling seen while the preview was up and the number of pages printed then. The
    // printing has to happen inside the window, because the scaling is set back once the preview
    // closes.
    const auto imprime = [&] {
        TEscalaPagina durante{};
        int paginas = 0;
        NaJanela<QPrintPreviewDialog>([&](QPrintPreviewDialog& previa) {
            durante = link.Escala;
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(pasta.filePath(QStringLiteral("r.pdf")));
            paginas = link.Imprime(pdf);
            // Closing the preview lets the blocked ImprimeGridGrafico return; the locals captured
            // by reference are still alive until then.
            previa.reject();
        });
        TdmFuncoesGerais::ImprimeGridGrafico(link, grafico, QStringLiteral("T"), {}, {}, {}, {}, {}, {}, {}, {});
        EXPECT_EQ(link.Escala, TEscalaPagina::epCabeNasPaginas);
        EXPECT_GT(QFile(pasta.filePath(QStringLiteral("r.pdf"))).size(), 0);
        return std::pair{durante, paginas};
    };
    EXPECT_EQ(imprime().first, TEscalaPagina::epCabeNasPaginas);
    // Adds 87 rows to the 3 of SetUp; 90 rows no longer fit one page.
    for (int i = 4; i <= 90; ++i) {
        dados.AppendRecord({QStringLiteral("Modelo %1").arg(i), i, i * 1.5});
    }
    EXPECT_GT(imprime().second, 1) << "rows past a page go on to the next";
    grade.AtivaNivel(grafico);
    // The same 90 rows now print as a chart, which stays on a single page.
    EXPECT_EQ(imprime(), std::pair(TEscalaPagina::epAjusta, 1));
}

// The grid's shown columns and every row go to an .xls file, opened only with function 269.
TEST_F(GradesTest, SpreadsheetExportOpensOnlyWithPermission) {
    // A message handler is a plain function pointer, so its lambda cannot capture and the list
    // must be static. It is cleared because a static outlives one run of the test.
    static QStringList abertos;
    abertos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m.startsWith(QStringLiteral("Sem tela para abrir:"))) {
            abertos << m;
        }
    });
    grade.View->setColumnHidden(1, true);
    // The name is given with .txt and the file is read back as .xls: the export replaces the
    // extension.
    funcoes->ExportaGridExcel(pasta.filePath(QStringLiteral("estoque.txt")), grade, true);
    QFile arquivo(pasta.filePath(QStringLiteral("estoque.xls")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray conteudo = arquivo.readAll();
    EXPECT_TRUE(conteudo.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
    // The text is stored with two bytes per character, so the length 16 is given; without it the
    // array would end at the first zero byte. "\0003" is a zero byte followed by the digit 3, and
    // the third row is the last one.
    EXPECT_TRUE(conteudo.contains(QByteArray("M\0o\0d\0e\0l\0o\0 \0003\0", 16)));
    EXPECT_FALSE(conteudo.contains(QByteArray("S\0e\0r\0i\0e\0Q\0t\0d\0", 16))) << "hidden columns stay out";
    EXPECT_TRUE(abertos.isEmpty()) << "user 7 lacks function 269";

    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 269)"));
    geral = std::make_unique<TdmGeral>();
    funcoes->ExportaGridExcel(pasta.filePath(QStringLiteral("estoque.xls")), grade, false);
    EXPECT_TRUE(abertos.isEmpty()) << "not asked to open";
    // A path far past 300 characters goes whole to the opener.
    const QString longa = pasta.filePath(QString(200, QLatin1Char('a')) + QLatin1Char('/') + QString(200, QLatin1Char('b')));
    // The path is split into two names of 200 characters because common file systems limit a
    // single name to 255 bytes.
    ASSERT_TRUE(QDir().mkpath(longa));
    funcoes->ExportaGridExcel(longa + QStringLiteral("/estoque"), grade, true);
    // The handler is global to the process and swallows other messages meanwhile, so the earlier
    // one is put back before the last check.
    qInstallMessageHandler(anterior);
    EXPECT_EQ(abertos, QStringList({"Sem tela para abrir: " + longa + QStringLiteral("/estoque.xls")}));
}

TEST_F(GradesTest, FunctionListDialog) {
    for (int f = 1; f <= 20; ++f) {
        Executa(QStringLiteral("insert into GER_FUNCAO (FUNCAO, DES_FUNCAO) values (%1, 'Função %1')").arg(f));
    }
    QStringList todas;
    // The numbers are listed from 20 down to 1, so a dialog that kept the given order would show
    // 20 first.
    for (int f = 20; f >= 1; --f) {
        todas << QString::number(f);
    }
    struct Caso {
        QString lista;
        int altura;
        int linhas;
    };
    // The height follows the row count: 2 rows give 50 + 82 = 132, while 20 rows give 400 and not
    // ten times as much. The space in "7, 3" is accepted.
    for (const Caso& c : {Caso{todas.join(QLatin1Char(',')), 400, 20}, Caso{QStringLiteral("7, 3"), 50 + 82, 2}}) {
        NaJanela<QDialog>([&](QDialog& janela) {
            EXPECT_EQ(janela.windowTitle(), "Funções");
            EXPECT_EQ(janela.size(), QSize(500, c.altura));
            auto* tabela = janela.findChild<QTableView*>(QStringLiteral("grdFuncoes"));
            EXPECT_EQ(tabela->model()->rowCount(), c.linhas);
            EXPECT_EQ(tabela->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
            EXPECT_EQ(tabela->model()->index(0, 0).data().toString(), c.linhas == 2 ? "3" : "1") << "by number";
            janela.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        });
        funcoes->MostraGrigFuncoes(c.lista, QStringLiteral("Funções"));
    }
    // A list with anything but numbers must throw. No NaJanela is queued here, so a dialog that
    // opened would block the test.
    EXPECT_ANY_THROW(funcoes->MostraGrigFuncoes(QStringLiteral("1) or (1=1"), QStringLiteral("X")));
}

TEST_F(GradesTest, LegendPanelReturnsToItsParent) {
    QWidget form;
    auto* painel = new QWidget(&form);
    painel->setGeometry(10, 20, 200, 80);
    painel->hide();
    NaJanela<QDialog>([&](QDialog& janela) {
        EXPECT_EQ(janela.windowTitle(), "Legenda");
        // The panel of 200 by 80 gets a border of one pixel on each side, hence 202 by 82 and the
        // position (1, 1).
        EXPECT_EQ(janela.size(), QSize(202, 82));
        EXPECT_EQ(painel->parentWidget(), &janela);
        EXPECT_EQ(painel->pos(), QPoint(1, 1));
        EXPECT_TRUE(painel->isVisible());
        janela.accept();
    });
    TdmFuncoesGerais::AbreFormLegenda(QStringLiteral("Legenda"), *painel);
    // Qt deletes a window's children along with it, so the panel has to be back under the form
    // before the dialog is destroyed.
    EXPECT_EQ(painel->parentWidget(), &form);
    EXPECT_EQ(painel->pos(), QPoint(10, 20));
    // The form is never shown, so isVisible would be false whatever the helper did; isVisibleTo
    // tells whether the panel was hidden again.
    EXPECT_FALSE(painel->isVisibleTo(&form));
}

}  // namespace
