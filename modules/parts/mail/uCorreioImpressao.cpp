/*
 * Prints one internal mail message on as many pages as its text needs and returns how many were
 * used. The text is first broken into lines with the body font, width and printer that later draw
 * it, so nothing has to be wrapped while painting. Each page repeats the full header and the
 * user's name at the foot, and the lines between them continue from where the last page stopped.
 */
#include "modules/parts/mail/uCorreioImpressao.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include "platform/datetime/DateTime.h"

namespace {

// The text broken into the lines a column of that width shows.
QStringList Quebra(const QString& texto, const QFont& fonte, qreal largura, QPaintDevice* dispositivo) {
    QStringList linhas;
    // CRLF becomes LF before the split, so no carriage return is left at the end of a paragraph to
    // be measured or drawn.
    for (const QString& paragrafo : QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
        QTextLayout layout(paragrafo, fonte, dispositivo);
        layout.beginLayout();
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
            // The width has to be set before the line is read: it decides how many characters the
            // line takes and where the next one starts.
            linha.setLineWidth(largura);
            linhas << paragrafo.mid(linha.textStart(), linha.textLength());
        }
        layout.endLayout();
        if (paragrafo.isEmpty()) {
            linhas << QString();
        }
    }
    return linhas;
}

}  // namespace

int ImprimeCorreio(QPrinter& impressora, const TImpressaoCorreio& dados) {
    QPainter pintor(&impressora);
    const QRectF pagina = impressora.pageLayout().paintRectPixels(impressora.resolution());
    // The painter's origin is the corner of the printable area, not of the sheet, so the rectangle
    // starts at 0,0 and takes only the size from pagina.
    const QRectF area(0, 0, pagina.width(), pagina.height());
    QFont normal(QStringLiteral("Sans Serif"), 10);
    QFont negrito = normal;
    negrito.setBold(true);
    QFont titulo = negrito;
    titulo.setPointSize(13);
    const qreal altura = QFontMetricsF(normal, &impressora).lineSpacing();
    // The widest label plus one line height gives a shared left edge for the four header values.
    const qreal rotulo = QFontMetricsF(negrito, &impressora).horizontalAdvance(QStringLiteral("Enviado em: ")) + altura;
    const QStringList linhas = Quebra(dados.Mensagem, normal, area.width(), &impressora);
    const QString data = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Now());

    int numero = 0;
    int proxima = 0;
    do {
        // The painter already starts on the first page; a new one is asked for only when lines are
        // left, so no blank sheet comes out.
        if (numero > 0) {
            impressora.newPage();
        }
        ++numero;
        qreal y = 0;
        // Draws at the current y, held by reference, and does not advance it; that is how a left
        // and a right text share one row.
        const auto escreve = [&](const QFont& fonte, const QString& texto, qreal x = 0,
                                 Qt::Alignment alinhamento = Qt::AlignLeft) {
            pintor.setFont(fonte);
            pintor.drawText(QRectF(x, y, area.width() - x, altura * 1.5), alinhamento | Qt::AlignVCenter, texto);
        };
        escreve(negrito, dados.Empresa);
        escreve(normal, QStringLiteral("Página: %1").arg(numero), 0, Qt::AlignRight);
        y += altura * 1.5;
        escreve(normal, dados.RazaoSocial);
        escreve(normal, QStringLiteral("Data: ") + data, 0, Qt::AlignRight);
        y += altura * 1.5;
        escreve(titulo, QStringLiteral("Email´s do Correio Eletrônico do Vorn DMS"), 0, Qt::AlignHCenter);
        y += altura * 2;
        escreve(titulo, dados.Titulo);
        y += altura * 2;
        const std::pair<const char*, QString> cabecalho[] = {{"De:", dados.De},
                                                             {"Enviado em:", dados.EnviadoEm},
                                                             {"Para:", dados.Para},
                                                             {"Assunto:", dados.Assunto}};
        for (const auto& [nome, valor] : cabecalho) {
            escreve(negrito, QString::fromUtf8(nome));
            escreve(normal, valor, rotulo);
            y += altura * 1.5;
        }
        pintor.drawLine(QPointF(0, y), QPointF(area.width(), y));
        y += altura;
        // The header takes 14 line heights and the foot keeps 2. On an area 60 lines high the text
        // runs from 14 to 58, which is 44 lines.
        const qreal rodape = area.height() - altura * 2;
        pintor.setFont(normal);
        while (proxima < linhas.size() && y + altura <= rodape) {
            pintor.drawText(QRectF(0, y, area.width(), altura), Qt::AlignLeft | Qt::AlignVCenter, linhas[proxima++]);
            y += altura;
        }
        pintor.drawLine(QPointF(0, rodape), QPointF(area.width(), rodape));
        y = rodape + altura * 0.25;
        escreve(normal, dados.Usuario);
    } while (proxima < linhas.size());
    pintor.end();
    return numero;
}
