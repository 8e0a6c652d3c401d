// Every window of the program as a person meets it: opened offscreen at its designed size, each
// visible input control, button and label at least as large as it asks to be, inside its parent,
// over no sibling, and each edit wide enough for the value it holds. With QUELTA_PASTA_TELAS set,
// each window's picture is saved there under its name (scripts/telas-xvfb.sh takes them so).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "LoteDeTeste.h"
#include "controls/edits/DBEdit.h"
#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/edits/MAEdit.h"
#include "controls/search/ufrmFindRegistro.h"
#include "core/connection/ReconcileError.h"
#include "core/connection/udmConexao.h"
#include "itemdialogs/BuscaNotasImportadas.h"
#include "itemdialogs/IncluiItemModal.h"
#include "itemdialogs/MntItemXML.h"
#include "itemdialogs/SelUmItem.h"
#include "modules/crm/udmFaturamento.h"
#include "modules/customers/BuscaCEP.h"
#include "modules/customers/BuscaUmCliente.h"
#include "modules/customers/MntCEP.h"
#include "modules/customers/MntCliSimplificado.h"
#include "modules/customers/PesqCliente.h"
#include "modules/customers/uPontoEntrada.h"
#include "modules/general/functions/BuscaUmRegistro.h"
#include "modules/general/session/uFrmSobre.h"
#include "modules/general/registers/uJanelaAguarde.h"
#include "modules/general/session/ufrmLogin.h"
#include "modules/general/session/ufrmMntAmbiente.h"
#include "modules/general/session/ufrmMntSenha.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/parts/module/udmPeca.h"
#include "modules/parts/mail/ufrmCorreio.h"
#include "modules/parts/mail/ufrmNovaMensagem.h"
#include "modules/parts/mail/ufrmOpcoesCorreio.h"
#include "modules/parts/mail/ufrmSelUsuario.h"
#include "platform/data/ClientDataSet.h"
#include "platform/datetime/DateTime.h"

namespace {

QString Nome(const QWidget& w) {
    QString nome =
        w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName();
    if (const auto* botao = qobject_cast<const QAbstractButton*>(&w); botao && !botao->text().isEmpty()) {
        nome += QStringLiteral(" \"") + botao->text() + QLatin1Char('"');
    } else if (const auto* rotulo = qobject_cast<const QLabel*>(&w); rotulo && !rotulo->text().isEmpty()) {
        nome += QStringLiteral(" \"") + rotulo->text().left(40) + QLatin1Char('"');
    }
    return nome;
}

// Controls whose inner parts are Qt's own business: checked as a whole, not entered.
bool Composto(const QWidget& w) {
    return qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QLineEdit*>(&w) ||
           qobject_cast<const QComboBox*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
           (qobject_cast<const QAbstractScrollArea*>(&w) && !qobject_cast<const QScrollArea*>(&w) &&
            !qobject_cast<const QMdiArea*>(&w)) ||
           qobject_cast<const QTabBar*>(&w) || w.inherits("QMenuBar") || w.inherits("QStatusBar") ||
           w.inherits("QProgressBar") || w.inherits("QSplitterHandle") || w.inherits("QDialogButtonBox");
}

// The children a person sees inside w, as the layout placed them.
QList<QWidget*> Filhos(QWidget& w) {
    QList<QWidget*> filhos;
    if (auto* area = qobject_cast<QMdiArea*>(&w)) {
        for (QMdiSubWindow* janela : area->subWindowList()) {
            if (janela->isVisible()) {
                filhos.append(janela);
            }
        }
        return filhos;
    }
    if (auto* moldura = qobject_cast<QMdiSubWindow*>(&w)) {
        filhos.append(moldura->widget());
        return filhos;
    }
    if (auto* paginas = qobject_cast<QTabWidget*>(&w)) {
        if (QWidget* atual = paginas->currentWidget()) {
            filhos.append(atual);
        }
        return filhos;
    }
    for (QObject* objeto : w.children()) {
        auto* filho = qobject_cast<QWidget*>(objeto);
        if (filho && !filho->isWindow() && filho->isVisible()) {
            filhos.append(filho);
        }
    }
    return filhos;
}

// What keeps w from being read or used: smaller than its hint, an edit too narrow for its value.
void ConfereTamanho(const QWidget& w, const QString& caminho, QStringList& falhas) {
    const QSize tamanho = w.size();
    QSize pedido;
    if (qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const TEditSelRegistro*>(&w)) {
        pedido = qobject_cast<const TEditSelRegistro*>(&w) ? w.minimumSizeHint() : w.sizeHint();
    } else if (qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QComboBox*>(&w) ||
               qobject_cast<const QAbstractSpinBox*>(&w)) {
        pedido = QSize(w.minimumSizeHint().width(), w.sizeHint().height());
    } else if (const auto* rotulo = qobject_cast<const QLabel*>(&w)) {
        pedido = rotulo->wordWrap() ? QSize(0, rotulo->heightForWidth(tamanho.width())) : w.minimumSizeHint();
    } else if (qobject_cast<const QAbstractItemView*>(&w) || qobject_cast<const QPlainTextEdit*>(&w) ||
               qobject_cast<const QTextEdit*>(&w)) {
        pedido = w.minimumSizeHint();
    } else {
        return;
    }
    if (tamanho.width() < pedido.width() || tamanho.height() < pedido.height()) {
        falhas.append(QStringLiteral("%1: %2x%3 smaller than its %4x%5")
                          .arg(caminho)
                          .arg(tamanho.width())
                          .arg(tamanho.height())
                          .arg(pedido.width())
                          .arg(pedido.height()));
    }
    // Codes, numbers and rates show whole; a long free text (a path, a description) scrolls in its edit.
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w); edit && !edit->text().isEmpty() &&
                                                               edit->text().size() <= 20 &&
                                                               edit->echoMode() == QLineEdit::Normal) {
        const QString mostrado = edit->displayText();
        const int precisa = edit->fontMetrics().horizontalAdvance(mostrado) + 2 * 2 +
                            2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        if (edit->width() < precisa) {
            falhas.append(QStringLiteral("%1: \"%2\" cut (%3 of %4 px)")
                              .arg(caminho, mostrado)
                              .arg(edit->width())
                              .arg(precisa));
        }
    }
}

// A view that scrolls only up and down shows its content's whole width: what lies past its right
// edge cannot be reached.
void ConfereRolagem(const QWidget& w, const QString& caminho, QStringList& falhas) {
    const auto* area = qobject_cast<const QScrollArea*>(&w);
    if (!area || !area->widget() || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
        area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        return;
    }
    if (area->widget()->width() > area->viewport()->width()) {
        falhas.append(QStringLiteral("%1: content %2 px wide in a view of %3 px")
                          .arg(caminho)
                          .arg(area->widget()->width())
                          .arg(area->viewport()->width()));
    }
}

void Examina(QWidget& pai, const QString& caminho, QStringList& falhas) {
    const QList<QWidget*> filhos = Filhos(pai);
    const bool rolado = qobject_cast<QScrollArea*>(pai.parentWidget()) != nullptr;  // the viewport
    for (int i = 0; i < filhos.size(); ++i) {
        QWidget& w = *filhos[i];
        const QString aqui = caminho + QLatin1Char('/') + Nome(w);
        ConfereTamanho(w, aqui, falhas);
        ConfereRolagem(w, aqui, falhas);
        if (!rolado && !QRect(QPoint(0, 0), pai.size()).contains(w.geometry())) {
            falhas.append(QStringLiteral("%1: outside its parent (%2,%3 %4x%5 in %6x%7)")
                              .arg(aqui)
                              .arg(w.x())
                              .arg(w.y())
                              .arg(w.width())
                              .arg(w.height())
                              .arg(pai.width())
                              .arg(pai.height()));
        }
        for (int j = i + 1; j < filhos.size(); ++j) {
            if (!qobject_cast<QTabWidget*>(&pai) && w.geometry().intersects(filhos[j]->geometry())) {
                falhas.append(aqui + QStringLiteral(" over ") + Nome(*filhos[j]));
            }
        }
        if (!Composto(w)) {
            Examina(w, aqui, falhas);
        }
    }
}

// The window whole where a clerk sees it: a window on the screen, a child window in the work area;
// and at the size it was designed at, where it has one, within a few pixels.
void ConfereJanela(const QWidget& janela, const QString& nome, const QSize& desenho, QStringList& falhas) {
    QRect onde = janela.frameGeometry();
    QRect area = janela.screen()->availableGeometry();
    QSize tamanho = janela.size();
    if (const auto* moldura = qobject_cast<const QMdiSubWindow*>(&janela)) {
        onde = moldura->geometry();
        area = moldura->mdiArea()->viewport()->rect();
        tamanho = moldura->widget()->size();
    }
    if (!area.contains(onde)) {
        falhas.append(QStringLiteral("%1: %2,%3 %4x%5 not whole in its %6x%7 area")
                          .arg(nome)
                          .arg(onde.x())
                          .arg(onde.y())
                          .arg(onde.width())
                          .arg(onde.height())
                          .arg(area.width())
                          .arg(area.height()));
    }
    constexpr int kFolga = 4;
    if (desenho.isValid() && (std::abs(tamanho.width() - desenho.width()) > kFolga ||
                              std::abs(tamanho.height() - desenho.height()) > kFolga)) {
        falhas.append(QStringLiteral("%1: %2x%3, designed %4x%5")
                          .arg(nome)
                          .arg(tamanho.width())
                          .arg(tamanho.height())
                          .arg(desenho.width())
                          .arg(desenho.height()));
    }
}

// The window shown and laid out at its size; its faults, and its picture where asked.
QStringList Falhas(QWidget& janela, const QString& nome, const QSize& desenho = QSize()) {
    if (!janela.isVisible()) {
        janela.show();
    }
    // A changed control asks its parent for a new layout, and that one its own parent, each by an
    // event posted while the queue is being sent: one level of the window a pass.
    for (int passo = 0; passo < 12; ++passo) {
        QApplication::processEvents();
    }
    QStringList falhas;
    ConfereJanela(janela, nome, desenho, falhas);
    Examina(janela, nome, falhas);
    if (const QString pasta = qEnvironmentVariable("QUELTA_PASTA_TELAS"); !pasta.isEmpty()) {
        janela.grab().save(pasta + QLatin1Char('/') + nome + QStringLiteral(".png"), "PNG");
    }
    return falhas;
}

#define EXPECT_LEGIVEL(janela, nome, ...)                                                            \
    do {                                                                                             \
        const QStringList falhas_ = Falhas(janela, QStringLiteral(nome) __VA_OPT__(, ) __VA_ARGS__); \
        EXPECT_TRUE(falhas_.isEmpty()) << falhas_.join(QLatin1Char('\n')).toStdString();             \
    } while (false)

class TelasDoPrograma : public LoteDeTeste {
protected:
    void SetUp() override {
        LoteDeTeste::SetUp();
        // The screen a clerk has (ctest and scripts/telas-xvfb.sh give it).
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
        faturamento = std::make_unique<TdmFaturamento>();
        peca = std::make_unique<TdmPeca>();
    }
    void TearDown() override {
        peca.reset();
        faturamento.reset();
        LoteDeTeste::TearDown();
    }
    // The main window as the program opens it on a 1024x768 screen, the batch window inside.
    TfrmAtualizaDados& JanelaPrincipal(const QStringList& parametros = {}) {
        auto* tela = Janela(parametros).release();
        tela->setAttribute(Qt::WA_DeleteOnClose);
        menu->setGeometry(0, 0, 1024, 768);
        menu->show();
        QMdiSubWindow* moldura = menu->AdicionaJanela(*tela);
        moldura->setAttribute(Qt::WA_DeleteOnClose);
        moldura->showMaximized();
        return *tela;
    }
    std::unique_ptr<TdmFaturamento> faturamento;
    std::unique_ptr<TdmPeca> peca;
};

TEST_F(TelasDoPrograma, TheMainWindowOpensMaximisedWithTheBatchWindowFillingIt) {
    menu->Maximiza();
    menu->show();
    QApplication::processEvents();
    EXPECT_TRUE(menu->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(menu->frameGeometry(), menu->screen()->availableGeometry());

    TfrmAtualizaDados& lote = JanelaPrincipal();
    lote.FormCreate();
    QApplication::processEvents();
    auto* moldura = qobject_cast<QMdiSubWindow*>(lote.parentWidget());
    ASSERT_TRUE(moldura);
    EXPECT_EQ(moldura->geometry(), menu->mdiArea->viewport()->rect());
    EXPECT_LEGIVEL(*menu, "principal");
}

TEST_F(TelasDoPrograma, TheBatchWindowAfterARunShowsItsSummaryAndItsLog) {
    for (int i = 0; i < 3; ++i) {
        Grava(QStringLiteral("meridiano%1.xml").arg(i), LeAmostra(kMeridiano));
        Grava(QStringLiteral("vale%1.xml").arg(i), LeAmostra(kVale));
        Grava(QStringLiteral("horizonte%1.xml").arg(i), LeAmostra(kHorizonte));
        Grava(QStringLiteral("quebrado%1.xml").arg(i), LeAmostra(kQuebrado));
    }
    GravaOpcoes();
    TfrmAtualizaDados& lote = JanelaPrincipal({QStringLiteral("/AUT=S")});
    lote.FormCreate();
    QApplication::processEvents();
    // The summary shows its lines, one a result folder.
    EXPECT_EQ(lote.lblDicas->text().count(QLatin1Char('\n')), 6) << lote.lblDicas->text().toStdString();
    // The log is what a person reads after a run: it takes the room the window has, a line a row.
    QTableView& grade = *lote.grdLog;
    ASSERT_EQ(grade.model()->rowCount(), 13);
    EXPECT_GE(grade.viewport()->height(), 8 * grade.rowHeight(0));
    EXPECT_LE(grade.rowHeight(0), 2 * grade.fontMetrics().height());
    // Each line is there whole, the longer ones reached by scrolling sideways.
    int maisLonga = 0;
    for (int linha = 0; linha < grade.model()->rowCount(); ++linha) {
        const QString texto = grade.model()->index(linha, 0).data().toString();
        maisLonga = std::max(maisLonga, grade.fontMetrics().horizontalAdvance(texto));
        EXPECT_LT(grade.fontMetrics().horizontalAdvance(texto), grade.columnWidth(0)) << texto.toStdString();
    }
    if (maisLonga >= grade.viewport()->width()) {
        EXPECT_GT(grade.horizontalScrollBar()->maximum(), 0);
    }

    // Restored in the work area the window keeps a log a few lines high, whole in the area.
    auto* moldura = qobject_cast<QMdiSubWindow*>(lote.parentWidget());
    ASSERT_TRUE(moldura);
    moldura->showNormal();
    EXPECT_LEGIVEL(*moldura, "lote-restaurada");
    EXPECT_GE(grade.viewport()->height(), 4 * grade.rowHeight(0));
}

// After a run the summary's lines make the general panel taller; the options and the log give room.
TEST_F(TelasDoPrograma, TheBatchWindowAfterARunIsLaidOutWhole) {
    for (const char* nome : {"a.xml", "b.xml", "c.xml"}) {
        Grava(QString::fromLatin1(nome), LeAmostra(kMeridiano));
    }
    GravaOpcoes();
    JanelaPrincipal({QStringLiteral("/AUT=S")}).FormCreate();
    EXPECT_LEGIVEL(*menu, "lote-apos-execucao");
}

// The picture an unattended run leaves is taken as its last line is written: the log grid must
// show that line and the ones before it, drawn on the grid's own background.
TEST_F(TelasDoPrograma, ThePictureOfAnUnattendedRunShowsItsLogLines) {
    // Long names: with a warning's longer text the samples' own names reach as far.
    Grava(QStringLiteral("nfe400-meridiano-regime-normal-10-itens-pedido-montadora.xml"),
          LeAmostra(kMeridiano));
    Grava(QStringLiteral("nfe400-horizonte-duplicatas-volumes-icms-advertencia.xml"), LeAmostra(kHorizonte));
    GravaOpcoes();
    TfrmAtualizaDados& lote = JanelaPrincipal({QStringLiteral("/AUT=S")});
    QImage retrato;
    int alturaResumo = 0;
    lote.AoTerminarAutomatico = [&](int) {
        retrato = menu->grab().toImage();
        alturaResumo = lote.lblDicas->height();
    };
    lote.FormCreate();
    ASSERT_FALSE(retrato.isNull());
    EXPECT_EQ(retrato.width(), qRound(1024 * retrato.devicePixelRatio()));
    // The summary above the options shows all its lines in the picture.
    EXPECT_GE(alturaResumo, lote.lblDicas->minimumSizeHint().height());
    QTableView& grade = *lote.grdLog;
    ASSERT_EQ(grade.model()->rowCount(), 3);
    const QRgb fundo = grade.palette().color(QPalette::Base).rgb();
    const qreal escala = retrato.devicePixelRatio();
    int nomes = 0;
    for (int linha = 0; linha < 3; ++linha) {
        SCOPED_TRACE(linha);
        const QPoint canto = grade.viewport()->mapTo(menu.get(), QPoint(0, grade.rowViewportPosition(linha)));
        int deFundo = 0;
        int escritos = 0;
        for (int y = canto.y() + 2; y < canto.y() + grade.rowHeight(linha) - 2; ++y) {
            for (int x = canto.x() + 2; x < canto.x() + 300; ++x) {
                const QRgb cor = retrato.pixel(static_cast<int>(x * escala), static_cast<int>(y * escala));
                deFundo += cor == fundo;
                escritos += qGray(cor) < qGray(fundo) - 96;
            }
        }
        EXPECT_GT(deFundo, 0);
        EXPECT_GT(escritos, 10);
        // The file's name shows whole in the picture, inside the grid's visible width.
        const QString texto = grade.model()->index(linha, 0).data().toString();
        if (const qsizetype fim = texto.indexOf(QStringLiteral(".xml]")); fim > 0) {
            ++nomes;
            EXPECT_LT(grade.fontMetrics().horizontalAdvance(texto.left(fim + 5)), grade.viewport()->width())
                << texto.toStdString();
        }
    }
    EXPECT_EQ(nomes, 2);
}

TEST_F(TelasDoPrograma, TheBatchWindowBeforeARunAndItsPages) {
    TfrmAtualizaDados& lote = JanelaPrincipal();
    lote.FormCreate();
    EXPECT_LEGIVEL(*menu, "lote");
    lote.pgcOpcoes->setCurrentWidget(lote.tsExcluir);
    EXPECT_LEGIVEL(*menu, "lote-excluir");
    lote.pgcOpcoes->setCurrentWidget(lote.tsDePara);
    EXPECT_LEGIVEL(*menu, "lote-de-para");
    // The instructions show every line of their text.
    QPlainTextEdit& instrucoes = *lote.memInstrucoes;
    EXPECT_GE(instrucoes.viewport()->height(),
              instrucoes.blockCount() * instrucoes.fontMetrics().lineSpacing());
}

TEST_F(TelasDoPrograma, TheImportDialogAtItsSizeForAPersonAndForTheBatch) {
    {
        TfrmImportaNFe dialogo;
        dialogo.show();
        const int alturaTag =
            dialogo.lblTagItemXML->heightForWidth(dialogo.rdgTagItemXML->parentWidget()->width()) +
            dialogo.rdgTagItemXML->sizeHint().height() + 2 * 3;
        EXPECT_LEGIVEL(dialogo, "importa-nfe", QSize(366, 703 - alturaTag));
        EXPECT_EQ(
            dialogo.findChild<QScrollArea*>(QStringLiteral("sbxOpcoes"))->verticalScrollBar()->maximum(), 0);
    }
    {
        Aplicacao->MostrarParametrosTirvane = true;
        // A person's dialog opens centred on the main window.
        menu->setGeometry(0, 0, 1024, 768);
        menu->show();
        TfrmImportaNFe dialogo;
        dialogo.show();
        const QPoint desvio = dialogo.frameGeometry().center() - menu->frameGeometry().center();
        EXPECT_LE(desvio.manhattanLength(), 2) << desvio.x() << "," << desvio.y();
        // Filled as the batch fills it.
        dialogo.edtCodFornecedor->SetText(QStringLiteral("505"));
        dialogo.edtCodFornecedorExit();
        dialogo.edtTransacao->setText(QStringLiteral("P21"));
        dialogo.cbxTipoTransacao->SetKeyValue(QStringLiteral("P21"));
        dialogo.cbxTipoTransacaoClick();
        dialogo.edtDepartamento->SetText(QStringLiteral("10"));
        dialogo.edtNFe->setText(Amostra(kMeridiano));
        dialogo.EdtRetirar->setText(QStringLiteral("WWW"));
        dialogo.edtSufixo->setText(QStringLiteral("MMM"));
        dialogo.bPbTrasquel = true;
        // A supplier's name longer than its edit shows its beginning.
        EXPECT_EQ(dialogo.edtNomeFornecedor->cursorPosition(), 0);
        EXPECT_LEGIVEL(dialogo, "importa-nfe-lote", QSize(366, 703));
        // Every option in sight without scrolling, the chosen transaction whole in its list.
        EXPECT_EQ(
            dialogo.findChild<QScrollArea*>(QStringLiteral("sbxOpcoes"))->verticalScrollBar()->maximum(), 0);
        QComboBox& transacao = *dialogo.cbxTipoTransacao;
        QStyleOptionComboBox opcao;
        opcao.initFrom(&transacao);
        const QRect texto = transacao.style()->subControlRect(QStyle::CC_ComboBox, &opcao,
                                                              QStyle::SC_ComboBoxEditField, &transacao);
        EXPECT_GE(texto.width(), transacao.fontMetrics().horizontalAdvance(transacao.currentText()))
            << transacao.currentText().toStdString();
        Aplicacao->MostrarParametrosTirvane = false;
    }
}

TEST_F(TelasDoPrograma, TheItemWindowsShowTheirValuesWhole) {
    TfrmImportaNFe importacao;
    importacao.show();
    TClientDataSet& lista = *importacao.cdsitemseleciona;
    lista.Append();
    lista.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(1);
    lista.FieldByName(QStringLiteral("ITEM_ESTOQUE_XML")).SetAsString(QStringLiteral("MER-1001"));
    lista.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE_XML")).SetAsString(QStringLiteral("FILTRO DE OLEO"));
    lista.FieldByName(QStringLiteral("NCM_XML")).SetAsInteger(87083090);
    lista.FieldByName(QStringLiteral("NCM_CAD")).SetAsInteger(87083090);
    lista.Post();
    TfrmMntItemXML mapeamento;
    mapeamento.dtsCadastro->SetDataSet(&lista);
    EXPECT_LEGIVEL(mapeamento, "mapeamento-itens", QSize(870, 431));
    // The list shows its columns as designed, each whole with its title: the order hidden, the codes
    // and names.
    QTableView& itens = *mapeamento.grdCadastroTV;
    ASSERT_EQ(itens.model()->columnCount(), 5);
    EXPECT_TRUE(itens.isColumnHidden(0));
    for (int coluna = 1; coluna < 5; ++coluna) {
        SCOPED_TRACE(coluna);
        EXPECT_GE(itens.columnWidth(coluna), coluna % 2 == 1 ? 90 : 110);
        EXPECT_GE(itens.columnWidth(coluna), itens.horizontalHeader()->sectionSizeHint(coluna));
        EXPECT_LE(itens.columnViewportPosition(coluna) + itens.columnWidth(coluna),
                  itens.viewport()->width());
    }
    EXPECT_EQ(itens.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Código XML"));

    TfrmIncluiItemModal inclusao;
    TDataSet& item = inclusao.Item();
    item.Insert();
    item.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).SetAsString(QStringLiteral("MER-1001"));
    item.FieldByName(QStringLiteral("POSICAO_FISCAL")).SetAsString(QStringLiteral("87083090"));
    for (const char* aliquota : {"ALIQUOTA_IPI", "IMPOSTO_IMPORTACAO", "ALIQ_MAJORACAO_COFINS"}) {
        item.FieldByName(QString::fromLatin1(aliquota)).SetAsFloat(18);
    }
    for (const char* aliquota : {"PCT_PIS_IMPORTA", "PCT_COFINS_IMPORTA", "BASE_PIS", "BASE_COFINS"}) {
        item.FieldByName(QString::fromLatin1(aliquota)).SetAsFloat(100);
    }
    item.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).SetAsFloat(1234567.5);
    EXPECT_LEGIVEL(inclusao, "inclusao-item");
    // A tax code list narrower than its longest name opens wide enough to show it whole.
    TDBLookupComboBox& tributacao = *inclusao.cbxTributacaoE;
    int maisLongo = 0;
    for (int i = 0; i < tributacao.count(); ++i) {
        maisLongo =
            std::max(maisLongo, tributacao.view()->fontMetrics().horizontalAdvance(tributacao.itemText(i)));
    }
    EXPECT_LT(tributacao.width(), maisLongo);
    EXPECT_GT(tributacao.view()->minimumWidth(), maisLongo);

    // The parts found keep the widths the search designs for them, not Qt's default of 100.
    // Shown first, as a clerk meets it: showing the dialog closes the previous search. The demo's
    // descriptions are not in capitals, as the upper-case edit types them: the parts are found by code.
    TfrmSelUmItem busca;
    busca.show();
    busca.edtCodigo->setText(QStringLiteral("CD-4"));
    busca.btnProcurarClick();
    EXPECT_LEGIVEL(busca, "selecao-peca");
    QTableView& pecas = *busca.grdResultado;
    ASSERT_GT(pecas.model()->rowCount(), 0);
    int coluna = 0;
    while (coluna < pecas.model()->columnCount() &&
           pecas.model()->headerData(coluna, Qt::Horizontal).toString() !=
               QStringLiteral("Descrição do Item")) {
        ++coluna;
    }
    EXPECT_EQ(pecas.columnWidth(coluna), 200);
    TFrmBuscaNotasImportadas notas;
    EXPECT_LEGIVEL(notas, "notas-importadas", QSize(790, 470));
}

TEST_F(TelasDoPrograma, TheTransactionPickerShowsEveryCodeWhole) {
    TfrmAtualizaDados& lote = JanelaPrincipal();
    lote.FormCreate();
    bool examinou = false;
    QTimer::singleShot(0, qApp, [&] {
        for (QWidget* janela : QApplication::topLevelWidgets()) {
            if (auto* busca = qobject_cast<TfrmFindRegistro*>(janela); busca && busca->isVisible()) {
                examinou = true;
                EXPECT_LEGIVEL(*busca, "selecao-transacao", QSize(411, 431));
                // Each code of the key column shows whole.
                QTableView& grade = *busca->cxGrid;
                const int largura = grade.columnWidth(0);
                for (int linha = 0; linha < grade.model()->rowCount(); ++linha) {
                    const QString codigo = grade.model()->index(linha, 0).data().toString();
                    EXPECT_GE(largura, grade.fontMetrics().horizontalAdvance(codigo) + 8)
                        << codigo.toStdString();
                }
                busca->reject();
            }
        }
    });
    lote.bselTransacaoClick();
    EXPECT_TRUE(examinou);
}

TEST_F(TelasDoPrograma, TheSessionAndCustomerWindows) {
    TfrmLogin login;
    EXPECT_LEGIVEL(login, "login");
    TfrmMntSenha senha;
    EXPECT_LEGIVEL(senha, "troca-senha");
    TFrmSobre sobre;
    EXPECT_LEGIVEL(sobre, "sobre");
    TfrmBuscaUmCliente cliente;
    EXPECT_LEGIVEL(cliente, "busca-cliente");
    TfrmPesqCliente pesquisa;
    EXPECT_LEGIVEL(pesquisa, "pesquisa-cliente");
    TfrmMntCliSimplificado cadastro;
    EXPECT_LEGIVEL(cadastro, "cadastro-cliente");
    // A "..." button looks like a button, not like text.
    for (const QToolButton* botao : cadastro.findChildren<QToolButton*>()) {
        EXPECT_FALSE(botao->text() == QStringLiteral("...") && botao->autoRaise())
            << Nome(*botao).toStdString();
    }
    TfrmBuscaCEP cep;
    EXPECT_LEGIVEL(cep, "busca-cep");
    TfrmMntCEP cadastroCep;
    EXPECT_LEGIVEL(cadastroCep, "cadastro-cep", QSize(570, 425));
    cadastroCep.pgePrincipal->setCurrentWidget(cadastroCep.tabManutencao);
    EXPECT_LEGIVEL(cadastroCep, "cadastro-cep-manutencao");
}

// The customization entry points of a register window: the custom buttons of a plug-in's listing,
// each whole, in a window that holds them all.
TEST_F(TelasDoPrograma, TheEntryPointWindowShowsEveryCustomButton) {
    TfrmMntCEP cadastroCep;
    cadastroCep.btnPontoEntrada->show();
    cadastroCep.pgePrincipal->setCurrentWidget(cadastroCep.tabManutencao);
    EXPECT_LEGIVEL(cadastroCep, "cadastro-cep-ponto-entrada");
    TPontoEntrada pontos;
    pontos.JsonDLL = nlohmann::ordered_json::parse(
        R"({"BOTAOCUSTOMIZADO":[{"TEXTO":"Calcular","EVENTO":"btnCalcular"},)"
        R"({"TEXTO":"Recalcular o preço de venda sugerido","EVENTO":"btnPreco"},{"TEXTO":"Três","EVENTO":"btnTres"}]})");
    pontos.MontaFormPontoEntrada();
    EXPECT_LEGIVEL(pontos, "ponto-entrada");
}

// The environment switch and the internal mail: each dialog at its own size and on the 1024x768
// screen, the mail window maximised inside the main window as the program opens it.
TEST_F(TelasDoPrograma, TheEnvironmentSwitchAndTheMailWindows) {
    Aplicacao->Usuario = 1;
    Aplicacao->GrupoUsu = 1;
    TfrmMntAmbiente ambiente;
    EXPECT_LEGIVEL(ambiente, "troca-ambiente");
    ambiente.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_LEGIVEL(ambiente, "troca-ambiente-1024");

    // The parts-selection module the program's start-up creates holds the mail's datasets.
    TdmGeralBD geralBD;
    geralBD.PreparaCampos();
    menu->setGeometry(0, 0, 1024, 768);
    menu->show();
    menu->mniItemFixoClick(16000);
    auto* correio = menu->findChild<TfrmCorreio*>();
    ASSERT_NE(correio, nullptr);
    auto* moldura = qobject_cast<QMdiSubWindow*>(correio->parentWidget());
    ASSERT_NE(moldura, nullptr);
    EXPECT_LEGIVEL(*moldura, "correio", QSize(653, 423));
    moldura->showMaximized();
    EXPECT_LEGIVEL(*menu, "correio-1024");

    TfrmNovaMensagem nova;
    nova.edtPara->setText(QStringLiteral("BALCAO"));
    nova.edtAssunto->setText(QStringLiteral("Pedido de pecas"));
    nova.mmoMensagem->setPlainText(QStringLiteral("Chegaram as pastilhas de freio do pedido."));
    EXPECT_LEGIVEL(nova, "nova-mensagem");
    nova.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_LEGIVEL(nova, "nova-mensagem-1024");

    TfrmSelUsuario picker;
    EXPECT_LEGIVEL(picker, "selecao-usuarios");
    picker.rbtDoGrupo->click();
    picker.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_LEGIVEL(picker, "selecao-usuarios-1024");

    TfrmOpcoesCorreio opcoes;
    EXPECT_LEGIVEL(opcoes, "opcoes-correio");
    opcoes.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_LEGIVEL(opcoes, "opcoes-correio-1024");
}

// The record picker in its choose mode (search, result, buttons and chosen rows) and with its
// check column, and the choice dialog of a list.
TEST_F(TelasDoPrograma, TheRecordPickerAndTheListChoice) {
    TfrmBuscaUmRegistro escolha;
    escolha.EscolhaSelecao = true;
    escolha.PermiteSelTodos = true;
    escolha.LinhaSELECT = QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA");
    escolha.CampoBUSCA = QStringLiteral("NOME_FANTASIA");
    escolha.CriaCampos(QStringLiteral("Empresa"), ftInteger, 0, QStringLiteral("EMPRESA"));
    escolha.CriaCampos(QStringLiteral("Revenda"), ftInteger, 0, QStringLiteral("REVENDA"));
    escolha.CriaCampos(QStringLiteral("Nome fantasia"), ftString, 40, QStringLiteral("NOME_FANTASIA"));
    escolha.CriaIndice(QStringLiteral("Empresa;Revenda"));
    escolha.show();
    escolha.edtSeleciona->setText(QStringLiteral("Serra"));
    escolha.SpdBuscaCli->click();
    escolha.btnSelecionar->click();
    EXPECT_LEGIVEL(escolha, "busca-registro-escolha");
    escolha.reject();

    TfrmBuscaUmRegistro marcacao;
    marcacao.SelecaoMultipla = true;
    marcacao.CriaCampos(QStringLiteral("Empresa"), ftInteger, 0);
    marcacao.CriaCampos(QStringLiteral("Nome fantasia"), ftString, 40);
    marcacao.CriaDataSet();
    marcacao.cdsConsRegistro->AppendRecord({true, 1, QStringLiteral("Serra Azul Campinas")});
    marcacao.show();
    EXPECT_LEGIVEL(marcacao, "busca-registro-marcacao");
    marcacao.reject();

    bool examinou = false;
    QTimer::singleShot(0, qApp, [&] {
        if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            examinou = true;
            EXPECT_LEGIVEL(*dialogo, "escolha-lista");
            dialogo->reject();
        }
    });
    QString selecao = QStringLiteral("Revenda 2");
    TdmFuncoesGerais::InputComboBox(QStringLiteral("Revenda"),
                                    QStringLiteral("Escolha a revenda de destino:"),
                                    {QStringLiteral("Revenda 1"), QStringLiteral("Revenda 2")}, selecao);
    EXPECT_TRUE(examinou);
}

// The dialog of a change the database refused: at its size, the message a few lines high, the field
// names whole and room for the row's values.
TEST_F(TelasDoPrograma, TheReconcileErrorDialogAtItsSize) {
    TClientDataSet& empresas = *dmConexao->cdsTransacao;
    empresas.CommandText = QStringLiteral("select EMPRESA, NOME from GER_EMPRESA");
    empresas.Open();
    empresas.Append();
    empresas.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    empresas.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Duplicada"));
    empresas.Post();
    bool examinou = false;
    empresas.OnReconcileError = [&examinou](TClientDataSet& dados, EReconcileError& erro, TUpdateKind tipo,
                                            TReconcileAction& acao) {
        examinou = true;
        TReconcileErrorForm dialogo(dados, tipo, erro);
        EXPECT_LEGIVEL(dialogo, "erro-reconciliacao", QSize(594, 394));
        QTableWidget& grade = *dialogo.UpdateData;
        EXPECT_GE(grade.viewport()->height(), 6 * grade.verticalHeader()->defaultSectionSize());
        EXPECT_GE(grade.columnWidth(0), grade.horizontalHeader()->fontMetrics().horizontalAdvance(
                                            grade.horizontalHeaderItem(0)->text()));
        acao = raSkip;
    };
    empresas.ApplyUpdates(-1);
    EXPECT_TRUE(examinou);
    empresas.OnReconcileError = nullptr;
    empresas.CancelUpdates();
    empresas.Close();
}

// The month calendar at its size, placed from that size: at the screen's right edge it stays on the
// screen, and above its control it leaves the control in sight.
TEST_F(TelasDoPrograma, TheMonthCalendarAtItsSizeBesideItsControl) {
    const QRect tela = QGuiApplication::primaryScreen()->geometry();
    const QRect controle(tela.right() - 60, tela.bottom() - 30, 80, 25);
    TFCalMes calendario;
    calendario.SetVData(EncodeDate(2026, 3, 1));
    calendario.move(TMesAnoEdit::PosicaoCalendario(controle.topLeft(), controle.bottomRight() + QPoint(1, 1),
                                                   calendario.size(), tela));
    EXPECT_LEGIVEL(calendario, "calendario-mes", QSize(187, 172));
    EXPECT_FALSE(calendario.frameGeometry().intersects(controle));
}

// The period archive's wait windows: centred on the screen, each text whole inside its window.
TEST_F(TelasDoPrograma, ThePeriodArchivesWaitWindows) {
    const std::pair<TAguarde, const char*> esperas[] = {{TAguarde::SalvandoPeriodo, "aguarde-salvando"},
                                                        {TAguarde::GerandoArquivo, "aguarde-gerando"},
                                                        {TAguarde::CarregandoArquivo, "aguarde-carregando"}};
    for (const auto& [qual, nome] : esperas) {
        TJanelaAguarde aguarde(true, qual);
        QWidget& janela = *aguarde.Janela();
        const QStringList falhas = Falhas(janela, QString::fromLatin1(nome));
        EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(janela.geometry().center(), janela.screen()->availableGeometry().center()) << nome;
        const auto* rotulo = janela.findChild<QLabel*>(QStringLiteral("lblAguarde"));
        ASSERT_NE(rotulo, nullptr);
        const QRect texto = rotulo->fontMetrics().boundingRect(
            rotulo->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, rotulo->text());
        EXPECT_TRUE(rotulo->contentsRect().contains(texto)) << nome;
    }
}

}  // namespace
