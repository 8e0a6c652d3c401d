// Helpers of the report and query forms over the layout grid: stock-age colours, the legend
// dialog, the chart series shown, grouped rows, the sort field, printing with the suite's page
// header, the spreadsheet export and the list of permission functions.
#include <QAbstractButton>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "controls/grids/DataSetModel.h"
#include "controls/grids/PlanilhaXls.h"
#include "controls/grids/cxDBGridQOR.h"
#include "controls/grids/cxGridDBChartView.h"
#include "controls/grids/dxGridReportLink.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/registers/uAbreNoSistema.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DialogService.h"

namespace {

// ExportaGridExcel asks PermissaoFuncao about this number before it opens the written sheet. It
// gates the opening alone: the file is written either way.
constexpr int kFuncaoAbrePlanilha = 269;
// MostraGrigFuncoes also counts this height twice in its dialog height, so a change here resizes
// the whole window.
constexpr int kAlturaPainelBotoes = 41;

// A window without a person to close it is not shown.
bool TemPessoa() {
    // exec() returns only once the dialog is closed, so a headless run would hang there. Callers
    // still build the dialog and undo their changes around the skipped exec().
    return TDialogService::Instance().Mode() != TDialogMode::Headless;
}

// The screen's centre, halves truncated as the forms were always placed.
void Centraliza(QDialog& janela) {
    // Callers fix the size first, since it is read here. On a 1920 pixel wide screen a 501 wide
    // dialog goes to 960 - 250 = 710. Without a screen the dialog stays where it is.
    if (const QScreen* tela = janela.screen()) {
        const QRect area = tela->geometry();
        janela.move(area.width() / 2 - janela.width() / 2, area.height() / 2 - janela.height() / 2);
    }
}

// The comma list of function numbers rebuilt from its numbers: nothing else reaches the statement.
QString ListaDeFuncoes(const QString& funcoes) {
    // Empty items are skipped, so "3,,5" gives 3,5 and an empty text gives an empty list, not an
    // error.
    QStringList numeros;
    for (const QString& item : funcoes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong numero = item.trimmed().toLongLong(&ok);
        // One item that is not a whole number rejects the entire list, and the message quotes the
        // list as received.
        if (!ok) {
            throw Exception(QStringLiteral("Lista de funções inválida: [%1]").arg(funcoes));
        }
        numeros << QString::number(numero);
    }
    return numeros.join(QLatin1Char(','));
}

}  // namespace

// The age comes from column pColuna of the row being painted, not from the painted cell, so
// calling this for every cell colours the whole row by its age.
void TdmFuncoesGerais::CorDiasEstoque(int pColuna, const QModelIndex& pAViewInfo, QStyleOptionViewItem& pACanvas) {
    bool numero = false;
    const double dias = pAViewInfo.siblingAtColumn(pColuna).data(Qt::EditRole).toString().toDouble(&numero);
    if (!numero) {
        return;  // an empty or non-numeric age keeps the grid's colour
    }
    QColor cor(0xFF, 0, 0);  // red
    // The first limit that holds wins, and ages may be fractional: 15.5 is black, 16 gray, 31
    // teal, 61 blue, and 91 or more stays red. Negative ages are black too.
    if (dias < 16) {
        cor = QColor(0, 0, 0);  // black
    } else if (dias < 31) {
        cor = QColor(0x80, 0x80, 0x80);  // gray
    } else if (dias < 61) {
        cor = QColor(0, 0x80, 0x80);  // teal
    } else if (dias < 91) {
        cor = QColor(0, 0, 0xFF);  // blue
    }
    // The highlighted role gets the same colour, otherwise the age would no longer show on a
    // selected row.
    pACanvas.palette.setColor(QPalette::Text, cor);
    pACanvas.palette.setColor(QPalette::HighlightedText, cor);
}

// Borrows the caller's panel for a modal dialog and hands it back hidden, to its old parent and
// position.
void TdmFuncoesGerais::AbreFormLegenda(const QString& pCaption, QWidget& pPanel) {
    QDialog janela;
    janela.setObjectName(QStringLiteral("frmLegenda"));
    janela.setWindowTitle(pCaption);
    janela.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The two extra pixels each way, with the move to (1, 1), leave a one pixel border around the
    // panel.
    janela.setFixedSize(pPanel.width() + 2, pPanel.height() + 2);
    Centraliza(janela);
    // Parent and position are noted before the panel moves into the dialog, because both change
    // there. Qt hides a widget when its parent changes, hence the explicit setVisible below.
    QWidget* pai = pPanel.parentWidget();
    const QPoint posicao = pPanel.pos();
    pPanel.setParent(&janela);
    pPanel.move(1, 1);
    pPanel.setVisible(true);
    if (TemPessoa()) {
        janela.exec();
    }
    pPanel.setVisible(false);
    // This must happen before janela goes out of scope: a dialog deletes its children, and the
    // caller's panel would go with it. The position is relative to the parent, so it is restored
    // after it.
    pPanel.setParent(pai);
    pPanel.move(posicao);
}

void TdmFuncoesGerais::TipoGrafico(const QString& pTipo, int pContador, TcxGridDBChartView& pView) {
    // The match is case-sensitive and anywhere in the name: with "_VLR", a series named VENDA_VLR
    // is shown and VENDA_QTD hidden.
    pView.SetSerieVisivel(pContador, pView.NomeSerie(pContador).contains(pTipo));
}

void TdmFuncoesGerais::ConfiguraGrafico(TcxGridDBChartView& pLevel, int pItem) {
    // Climbs to the nearest enclosing grid to bring this chart's level to the front. With no such
    // grid no level is activated, but the series are still set below.
    for (QWidget* w = pLevel.parentWidget(); w; w = w->parentWidget()) {
        if (auto* grade = qobject_cast<TcxDBGridQOR*>(w)) {
            grade->AtivaNivel(&pLevel);
            break;
        }
    }
    pLevel.setVisible(true);
    static const QString tipos[] = {QStringLiteral("_VLR"), QStringLiteral("_QTD"), QStringLiteral("_PER")};
    for (int serie = 0; serie < pLevel.QuantidadeSeries(); ++serie) {
        // Items 0 to 2 index tipos and show the matching series alone, 3 shows them all, and any
        // other value leaves the series as they were.
        if (pItem >= 0 && pItem <= 2) {
            TipoGrafico(tipos[pItem], serie, pLevel);
        } else if (pItem == 3) {
            pLevel.SetSerieVisivel(serie, true);
        }
    }
}

void TdmFuncoesGerais::AgrupaExpandeGrid(const QAbstractButton& pBotao, QTreeView& pView) {
    // The action hangs on the button's object name, so renaming a button in a form turns its click
    // into a silent no-op.
    if (pBotao.objectName() == QLatin1String("spdExpande")) {
        pView.expandAll();
    } else if (pBotao.objectName() == QLatin1String("spdAgrupa")) {
        pView.collapseAll();
    }
}

// The grid's order is its dataset's index, always ascending: a column sorts when its field is
// one of the index fields, its sort index that field's place.
QString TdmFuncoesGerais::RetornarIndiceCxGridQOR(QString& AscDesc, bool& IndiceDefault, const TcxDBGridQOR& Grade) {
    const TDataSet* dados = Grade.DataSource() ? Grade.DataSource()->DataSet() : nullptr;
    const auto* modelo = qobject_cast<const TDataSetModel*>(Grade.View->model());
    if (!dados || !modelo) {
        // Without a dataset or model the result is empty, and AscDesc and IndiceDefault keep the
        // caller's values, as they also do when no column matches.
        return {};
    }
    const QStringList ordem = TDataSet::SplitFieldNames(dados->IndexFieldNames());
    QString campo;
    // The loop does not stop at a match, so the last matching column in model order is returned:
    // with index fields A and B and columns B, C, A the answer is A.
    for (int coluna = 0; coluna < modelo->columnCount(); ++coluna) {
        const QString nome = modelo->CampoDaColuna(coluna);
        if (ordem.contains(nome, Qt::CaseInsensitive)) {
            campo = nome;
            AscDesc = QStringLiteral("A");
            IndiceDefault = true;
        }
    }
    return campo;
}

void TdmFuncoesGerais::PadraoRelatorio(TdxGridReportLink& pLink, const QString& pTitulo, const QString& pUsuario,
                                       const QString& pEmpresa, const QString& pRevenda, const QString& pFiltro1,
                                       const QString& pFiltro2, const QString& pFiltro3, const QString& pFiltro4,
                                       const QString& pFiltro5) {
    // Each of the two optional filter lines needs 3000 more of top margin. The fifth filter is
    // tested last, so its 31000 prevails when both are given.
    pLink.MargemSuperior = 25000;
    if (!pFiltro4.isEmpty()) {
        pLink.MargemSuperior = 28000;
    }
    if (!pFiltro5.isEmpty()) {
        pLink.MargemSuperior = 31000;
    }
    pLink.TituloRelatorio.clear();
    // These five lines are always present, so an empty filter among the first three leaves a blank
    // line.
    pLink.CabecalhoEsquerda = {QStringLiteral("Empresa: ") + pEmpresa, QStringLiteral("Revenda: ") + pRevenda, pFiltro1,
                               pFiltro2, pFiltro3};
    pLink.CabecalhoCentro = {QString(), QString()};
    for (const QString& filtro : {pFiltro4, pFiltro5}) {
        if (!filtro.isEmpty()) {
            pLink.CabecalhoEsquerda << filtro;
            pLink.CabecalhoCentro << QString();
        }
    }
    pLink.CabecalhoCentro << pTitulo;
    pLink.CabecalhoDireita = {QStringLiteral("Página: [Página #]"), QStringLiteral("  Data: ") + DateTimeToStr(Now())};
    pLink.RodapeDireita = {pUsuario};
}

void TdmFuncoesGerais::ImprimeGridGrafico(TdxGridReportLink& pLink, TcxGridDBChartView* pLevelChart,
                                          const QString& pTitulo, const QString& pUsuario, const QString& pEmpresa,
                                          const QString& pRevenda, const QString& pFiltro1, const QString& pFiltro2,
                                          const QString& pFiltro3, const QString& pFiltro4, const QString& pFiltro5) {
    PadraoRelatorio(pLink, pTitulo, pUsuario, pEmpresa, pRevenda, pFiltro1, pFiltro2, pFiltro3, pFiltro4, pFiltro5);
    // The scale changes only when the chart is the grid's active level; a preview of the rows
    // keeps the link's own scale.
    if (pLevelChart && pLink.Grade && pLink.Grade->NivelAtivo() == pLevelChart) {
        pLink.Escala = TEscalaPagina::epAjusta;
    }
    // The destructor sets the scale on the way out, even when Preview throws, so a chart's scale
    // does not leak into the next print. It sets a fixed value, not the one found on entry.
    struct TVoltaEscala {
        TdxGridReportLink& link;
        ~TVoltaEscala() { link.Escala = TEscalaPagina::epCabeNasPaginas; }
    } volta{pLink};
    pLink.Preview();
}

void TdmFuncoesGerais::ExportaGridExcel(const QString& pArquivo, TcxDBGridQOR& pView, bool pAbreAuto) {
    const QFileInfo info(pArquivo);
    // Whatever the extension, the result ends in .xls: "vendas" and "vendas." both give
    // "vendas.xls", and "a.b.csv" gives "a.b.xls" because only the last suffix is replaced.
    const QString arquivo = info.suffix().isEmpty() && !pArquivo.endsWith(QLatin1Char('.'))
                                ? pArquivo + QStringLiteral(".xls")
                                : pArquivo.left(pArquivo.size() - info.suffix().size()) + QStringLiteral("xls");
    const QTableView& vista = *pView.View;
    const QAbstractItemModel* modelo = vista.model();
    const QHeaderView* cab = vista.horizontalHeader();
    QList<int> colunas;
    QVariantList titulos;
    // Walking the visual positions exports the columns in the order the user dragged them to,
    // without the hidden ones. colunas keeps the logical indexes that the row loop needs.
    for (int visual = 0; visual < cab->count(); ++visual) {
        const int logica = cab->logicalIndex(visual);
        if (!vista.isColumnHidden(logica)) {
            colunas << logica;
            titulos << modelo->headerData(logica, Qt::Horizontal, Qt::DisplayRole).toString();
        }
    }
    QList<QVariantList> linhas{titulos};
    for (int r = 0; r < modelo->rowCount(); ++r) {
        QVariantList linha;
        for (const int c : colunas) {
            const QVariant valor = modelo->index(r, c).data(Qt::EditRole);
            // Values of these three types stay numbers in the sheet; everything else, dates
            // included, goes out as the text the grid displays.
            const bool numero = valor.typeId() == QMetaType::Int || valor.typeId() == QMetaType::LongLong ||
                                valor.typeId() == QMetaType::Double;
            linha << (numero ? valor : modelo->index(r, c).data(Qt::DisplayRole));
        }
        linhas << linha;
    }
    GravaPlanilhaXls(arquivo, pView.View->objectName(), linhas);
    // The permission is asked last, only when the file exists and the caller wanted it opened.
    if (QFileInfo::exists(arquivo) && pAbreAuto && dmGeral->PermissaoFuncao(Aplicacao->Usuario, kFuncaoAbrePlanilha)) {
        AbreNoSistema(arquivo);
    }
}

void TdmFuncoesGerais::MostraGrigFuncoes(const QString& pfFuncoes, const QString& pfCaption) {
    // Checked before the query is built, so a bad list throws without touching the database.
    const QString lista = ListaDeFuncoes(pfFuncoes);
    std::unique_ptr<TClientDataSet> funcoes;
    // An empty list becomes "in (null)", which matches no row, while "in ()" would be a syntax
    // error. The dialog then opens with an empty grid.
    dmConexao->RetornaDataset(funcoes, QStringLiteral("select FUNCAO, DES_FUNCAO from GER_FUNCAO where FUNCAO in (") +
                                           (lista.isEmpty() ? QStringLiteral("null") : lista) +
                                           QStringLiteral(") order by FUNCAO"));
    if (!funcoes) {
        return;
    }
    funcoes->FieldByName(QStringLiteral("FUNCAO")).DisplayLabel = QStringLiteral("Função");
    funcoes->FieldByName(QStringLiteral("DES_FUNCAO")).DisplayLabel = QStringLiteral("Descrição");
    // Declared after the dataset and before the dialog: locals die in reverse order, so the dialog
    // with its grid and model goes first, then the source, then the dataset.
    TDataSource fonte;
    fonte.SetDataSet(funcoes.get());

    QDialog janela;
    janela.setObjectName(QStringLiteral("frmFuncoes"));
    janela.setWindowTitle(pfCaption);
    auto* grade = new QTableView(&janela);
    grade->setObjectName(QStringLiteral("grdFuncoes"));
    auto* modelo = new TDataSetModel(grade);
    modelo->SetDataSource(&fonte);
    grade->setModel(modelo);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setFocusPolicy(Qt::NoFocus);
    grade->verticalHeader()->hide();
    grade->verticalHeader()->setDefaultSectionSize(22);
    grade->horizontalHeader()->setStretchLastSection(true);
    auto* painel = new QFrame(&janela);
    painel->setObjectName(QStringLiteral("pnlBotoes"));
    painel->setFixedHeight(kAlturaPainelBotoes);
    auto* ok = new QPushButton(QStringLiteral("OK"), painel);
    ok->setObjectName(QStringLiteral("btnOk"));
    QObject::connect(ok, &QPushButton::clicked, &janela, &QDialog::accept);
    auto* botoes = new QHBoxLayout(painel);
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addStretch();
    auto* layout = new QVBoxLayout(&janela);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grade, 1);
    layout->addWidget(painel);
    // Each record counts 25 pixels, plus two button strips' worth: 5 records give 207, 12 give
    // 382, and 13 would give 407 and are cut to 400.
    janela.setFixedSize(500, std::min(funcoes->RecordCount() * 25 + 2 * kAlturaPainelBotoes, 400));
    Centraliza(janela);
    if (TemPessoa()) {
        janela.exec();
    }
    // Detaches the model while source and dataset are both still alive.
    modelo->SetDataSource(nullptr);
}
