/*
 * Prints the active level of a grid, either as a drawn table or as a picture of the chart. Imprime
 * opens the painter and picks the path by the type of the level; both paths reserve the top and
 * footer margins, which Cabecalho fills. Margins and header are measured in printer pixels,
 * whereas table cells are laid out in screen pixels and scaled by the painter. Preview hands
 * Imprime to the preview dialog as its page source.
 */
#include "controls/grids/dxGridReportLink.h"

#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <algorithm>
#include <cmath>

#include "controls/grids/cxDBGridQOR.h"
#include "platform/ui/DialogService.h"

namespace {

const QString kPagina = QStringLiteral("[Página #]");
constexpr double kPolegadaMm = 25.4;
constexpr double kTelaDpi = 96.0;

// Thousandths of a millimetre to inches to device pixels: 25000 is 25 mm, about 0.984 inch, or
// some 591 pixels at 600 dpi.
double MilesimosParaPixels(int milesimos, const QPrinter& impressora) {
    return milesimos / 1000.0 / kPolegadaMm * impressora.resolution();
}

}  // namespace

TdxGridReportLink::TdxGridReportLink(QObject* owner) : QObject(owner) {}

void TdxGridReportLink::Cabecalho(QPainter& p, const QPrinter& impressora, const QRectF& pagina, int numero) const {
    const auto texto = [numero](const QStringList& linhas) {
        return linhas.join(QLatin1Char('\n')).replace(kPagina, QString::number(numero));
    };
    const QRectF topo(pagina.left(), pagina.top(), pagina.width(), MilesimosParaPixels(MargemSuperior, impressora));
    p.drawText(topo, Qt::AlignLeft | Qt::AlignTop, texto(CabecalhoEsquerda));
    p.drawText(topo, Qt::AlignHCenter | Qt::AlignTop, texto(CabecalhoCentro));
    p.drawText(topo, Qt::AlignRight | Qt::AlignTop, texto(CabecalhoDireita));
    const double rodape = MilesimosParaPixels(MargemRodape, impressora);
    // The footer box is as high as its margin and ends at the page bottom; with bottom alignment,
    // extra lines grow upwards.
    const QRectF baixo(pagina.left(), pagina.bottom() - rodape, pagina.width(), rodape);
    p.drawText(baixo, Qt::AlignRight | Qt::AlignBottom, texto(RodapeDireita));
}

int TdxGridReportLink::Imprime(QPrinter& impressora) {
    // The painter lives until this method returns, so the pages drawn by the called method belong
    // to one print job.
    QPainter p(&impressora);
    QWidget* nivel = Grade ? Grade->NivelAtivo() : nullptr;
    if (auto* vista = qobject_cast<QTableView*>(nivel)) {
        return ImprimeTabela(impressora, p, *vista);
    }
    if (nivel) {
        return ImprimeGrafico(impressora, p, *nivel);
    }
    // With no grid or no active level, one page with just header and footer comes out.
    Cabecalho(p, impressora, QRectF(QPointF(0, 0), impressora.pageLayout().paintRectPixels(impressora.resolution()).size()), 1);
    return 1;
}

int TdxGridReportLink::ImprimeTabela(QPrinter& impressora, QPainter& p, const QTableView& vista) {
    // The origin is 0,0 because the painter starts at the corner of the printable area; only the
    // size of the paint rectangle is needed.
    const QRectF pagina(QPointF(0, 0), impressora.pageLayout().paintRectPixels(impressora.resolution()).size());
    const double topo = MilesimosParaPixels(MargemSuperior, impressora);
    const double rodape = MilesimosParaPixels(MargemRodape, impressora);
    const QHeaderView* cab = vista.horizontalHeader();
    QList<int> colunas;
    double largura = 0;
    for (int visual = 0; visual < cab->count(); ++visual) {
        // Walks the visual positions, so columns print in the order the user dragged them to, and
        // keeps logical indexes for the model calls.
        const int logica = cab->logicalIndex(visual);
        if (!vista.isColumnHidden(logica)) {
            colunas << logica;
            largura += vista.columnWidth(logica);
        }
    }
    // Drawing happens in screen pixels, scaled to the printer.
    double escala = impressora.resolution() / kTelaDpi;
    // At 600 dpi the scale starts at 6.25. Columns 1000 pixels wide would need 6250, so a page of
    // 4500 brings the scale down to 4.5. Narrower tables are not enlarged.
    if (Escala == TEscalaPagina::epCabeNasPaginas && largura * escala > pagina.width()) {
        escala = pagina.width() / largura;
    } else if (Escala == TEscalaPagina::epAjusta) {
        escala *= PercentualEscala / 100.0;
    }
    QFont fonte = vista.font();
    // A pixel size follows the painter's scale alone; a point size would also be converted by the
    // printer's resolution and come out far too large.
    fonte.setPixelSize(std::max(8, QFontMetrics(vista.font()).height() - 3));
    const double alturaLinha = QFontMetrics(vista.font()).height() + 6;
    const double corpo = (pagina.height() - topo - rodape) / escala;
    // Lines that fit, less one for the column headings and one more for a title: a body of 900
    // with lines of 21 holds 42, leaving 41 rows, or 40 with a title. The minimum of 1 keeps the
    // division below valid.
    const int porPagina = std::max(1, static_cast<int>(corpo / alturaLinha) - (TituloRelatorio.isEmpty() ? 1 : 2));
    const QAbstractItemModel* modelo = vista.model();
    const int linhas = modelo ? modelo->rowCount() : 0;
    // Rounds up: 100 rows at 41 per page make 3 pages. An empty table still prints one page with
    // its headings.
    const int paginas = std::max(1, (linhas + porPagina - 1) / porPagina);
    for (int n = 0; n < paginas; ++n) {
        if (n > 0) {
            impressora.newPage();
        }
        // The previous page left the painter moved and scaled, while the header expects plain
        // printer pixels.
        p.resetTransform();
        Cabecalho(p, impressora, pagina, n + 1);
        // The move comes before the scale because topo is in printer pixels; the other way round
        // it would be multiplied by escala.
        p.translate(0, topo);
        p.scale(escala, escala);
        p.setFont(fonte);
        double y = 0;
        if (!TituloRelatorio.isEmpty()) {
            p.drawText(QRectF(0, y, pagina.width() / escala, alturaLinha), Qt::AlignCenter, TituloRelatorio);
            y += alturaLinha;
        }
        // Draws one line of cells and moves y down, so the calls must follow the order on paper.
        const auto linha = [&](const std::function<QString(int)>& texto, bool titulo) {
            double x = 0;
            for (const int c : colunas) {
                const QRectF celula(x, y, vista.columnWidth(c), alturaLinha);
                if (titulo) {
                    p.fillRect(celula, QColor(0xE0, 0xE0, 0xE0));
                }
                p.drawRect(celula);
                // The alignment of row 0 serves the whole column; headings, and columns without
                // one, go left and vertically centred.
                const QVariant alinhamento = titulo ? QVariant() : modelo->index(0, c).data(Qt::TextAlignmentRole);
                const auto a = alinhamento.isValid() ? Qt::Alignment(alinhamento.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter);
                p.drawText(celula.adjusted(3, 0, -3, 0), a, texto(c));
                x += vista.columnWidth(c);
            }
            y += alturaLinha;
        };
        linha([modelo](int c) { return modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); }, true);
        for (int r = n * porPagina; r < std::min(linhas, (n + 1) * porPagina); ++r) {
            linha([modelo, r](int c) { return modelo->index(r, c).data(Qt::DisplayRole).toString(); }, false);
        }
    }
    return paginas;
}

int TdxGridReportLink::ImprimeGrafico(QPrinter& impressora, QPainter& p, QWidget& grafico) {
    const QRectF pagina(QPointF(0, 0), impressora.pageLayout().paintRectPixels(impressora.resolution()).size());
    const double topo = MilesimosParaPixels(MargemSuperior, impressora);
    const double rodape = MilesimosParaPixels(MargemRodape, impressora);
    Cabecalho(p, impressora, pagina, 1);
    const QPixmap imagem = grafico.grab();
    const QRectF corpo(0, topo, pagina.width(), pagina.height() - topo - rodape);
    QSizeF tamanho = QSizeF(imagem.size()) * (impressora.resolution() / kTelaDpi);
    // Fitting also enlarges, unlike the table: an 800 by 400 picture in a body of 4500 by 6000
    // becomes 4500 by 2250. Otherwise it keeps its screen size times the percentage.
    if (Escala == TEscalaPagina::epCabeNasPaginas) {
        tamanho.scale(corpo.size(), Qt::KeepAspectRatio);
    } else {
        tamanho *= PercentualEscala / 100.0;
    }
    p.drawPixmap(QRectF(corpo.topLeft(), tamanho), imagem, QRectF(imagem.rect()));
    return 1;
}

void TdxGridReportLink::Preview() {
    // Leaves before the modal exec, which would wait for someone to close the dialog.
    if (TDialogService::Instance().Mode() == TDialogMode::Headless) {
        return;
    }
    QPrinter impressora(QPrinter::HighResolution);
    QPrintPreviewDialog previa(&impressora, Grade ? Grade->window() : nullptr);
    previa.setObjectName(QStringLiteral("dxPrintPreview"));
    previa.resize(1000, 700);
    // The dialog can ask for the pages again, for instance after a change of page setup; Imprime
    // starts afresh on the printer it is given.
    connect(&previa, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* destino) { Imprime(*destino); });
    previa.exec();
}
