/*
 * Collects log lines in a one-column client dataset and paints them as numbered pages on a
 * QPrinter. CriaArqErros has to come first, because IncluiLinha appends to the dataset it creates.
 * Imprime reads the rows back and does the painting for both GravaPDF and Visualiza. The titles,
 * NumeroDN and Orientacao are read at paint time, so the caller sets them before asking for either
 * output.
 */
#include "batch/ufrmImpErros.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "core/context/uAplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DialogService.h"

namespace {

// Serves both as the size of the DES_ERRO field and as the cut in IncluiLinha, so the two cannot
// drift apart.
constexpr int kTamanhoLinha = 132;

}  // namespace

TfrmImpErros::TfrmImpErros(QObject* owner) : QObject(owner), cdsErros(std::make_unique<TClientDataSet>()) {
    setObjectName(QStringLiteral("frmImpErros"));
    cdsErros->setObjectName(QStringLiteral("cdsErros"));
}

// The dataset is bound to the temporary file, so it is closed before the file is removed. An empty
// arquivo_ means CriaArqErros never ran and there is nothing to remove.
TfrmImpErros::~TfrmImpErros() {
    if (cdsErros->Active()) {
        cdsErros->Close();
    }
    if (!arquivo_.isEmpty()) {
        QFile::remove(arquivo_);
    }
}

void TfrmImpErros::CriaArqErros() {
    if (cdsErros->Active()) {
        cdsErros->Close();
    }
    // The name depends on the user number: user 7 gets TMP7.XML, and without Aplicacao it is
    // TMP0.XML.
    arquivo_ = QDir(QDir::tempPath())
                   .filePath(QStringLiteral("TMP") + QString::number(Aplicacao ? Aplicacao->Usuario : 0) +
                             QStringLiteral(".XML"));
    // A file left under this name by an earlier run goes before the dataset is bound to it.
    QFile::remove(arquivo_);
    cdsErros->FileName = arquivo_;
    cdsErros->FieldDefs.Clear();
    cdsErros->FieldDefs.Add(QStringLiteral("DES_ERRO"), ftString, kTamanhoLinha);
    cdsErros->CreateDataSet();
    // Rows are just appended and read back here, so a change log would only grow with each line.
    cdsErros->SetLogChanges(false);
}

void TfrmImpErros::IncluiLinha(const QString& Texto) {
    cdsErros->Append();
    cdsErros->FieldByName(QStringLiteral("DES_ERRO")).SetAsString(Texto.left(kTamanhoLinha));
    cdsErros->Post();
}

// Runs before the painter begins, so that the first page already has the orientation and Imprime
// measures the paint area with it. A value other than "L" leaves the printer's own orientation
// alone.
void TfrmImpErros::rlrPadraoBeforePrint(QPrinter& Impressora) {
    NomeEmpresa_ = Aplicacao ? Aplicacao->NomeEmpresa : QString();
    RazaoSocial_ = Aplicacao ? Aplicacao->RazaoSocial : QString();
    NomeUsuario_ = Aplicacao ? Aplicacao->NomeUsuario : QString();
    if (Orientacao == QLatin1String("L")) {
        Impressora.setPageOrientation(QPageLayout::Landscape);
    }
}

int TfrmImpErros::Imprime(QPrinter& Impressora) {
    rlrPadraoBeforePrint(Impressora);
    QPainter pintor;
    if (!pintor.begin(&Impressora)) {
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão do relatório."));
    }
    const QRect area = Impressora.pageLayout().paintRectPixels(Impressora.resolution());
    // The painter's origin is the corner of the printable area, so only the size is kept and the
    // margins are not added a second time.
    const QRect pagina(0, 0, area.width(), area.height());
    QFont fonteTitulo = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fonteTitulo.setPointSize(10);
    fonteTitulo.setBold(true);
    QFont fonteCabecalho = fonteTitulo;
    fonteCabecalho.setBold(false);
    fonteCabecalho.setPointSize(8);
    // A fixed-width font keeps the columns of the result lines in line; 132 of them fill a landscape row.
    QFont fonteLinha = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fonteLinha.setPointSizeF(7);

    QStringList linhas;
    for (cdsErros->First(); !cdsErros->Eof(); cdsErros->Next()) {
        linhas.append(cdsErros->FieldByName(QStringLiteral("DES_ERRO")).AsString());
    }
    const QString emissao = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));

    pintor.setFont(fonteLinha);
    // Measured through the painter, because the pixel height of a font depends on the resolution
    // of the device being painted.
    const int alturaLinha = pintor.fontMetrics().lineSpacing();
    pintor.setFont(fonteTitulo);
    const int alturaTitulo = pintor.fontMetrics().lineSpacing();
    const int alturaCabecalho = alturaTitulo * 4 + alturaLinha;
    const int alturaRodape = alturaTitulo + alturaLinha;
    // With a page of 1000 pixels, titles of 40 and lines of 30, the header takes 190 and the
    // footer 70, leaving 740 / 30 = 24 lines. The minimum of 1 keeps the page loop advancing on a
    // tiny page; with 0 it would never end.
    const int porPagina = std::max(1, (pagina.height() - alturaCabecalho - alturaRodape) / alturaLinha);

    int numero = 0;
    qsizetype proxima = 0;
    // The body runs once even without lines, so an empty log still gives one page with header and
    // footer. At 24 lines a page, 50 lines give pages of 24, 24 and 2, and the result is 3.
    do {
        if (numero > 0) {
            Impressora.newPage();
        }
        ++numero;
        pintor.setFont(fonteTitulo);
        int y = 0;
        const QRect faixa(0, y, pagina.width(), alturaTitulo);
        pintor.drawText(faixa, Qt::AlignLeft | Qt::AlignVCenter, NomeEmpresa_);
        pintor.drawText(faixa, Qt::AlignHCenter | Qt::AlignVCenter, Titulo1);
        pintor.setFont(fonteCabecalho);
        pintor.drawText(faixa, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Emissão: ") + emissao);
        y += alturaTitulo;
        const QRect faixa2(0, y, pagina.width(), alturaTitulo);
        pintor.setFont(fonteTitulo);
        pintor.drawText(faixa2, Qt::AlignLeft | Qt::AlignVCenter, RazaoSocial_);
        pintor.drawText(faixa2, Qt::AlignHCenter | Qt::AlignVCenter, Titulo2);
        pintor.setFont(fonteCabecalho);
        pintor.drawText(faixa2, Qt::AlignRight | Qt::AlignVCenter,
                        QStringLiteral("Página: ") + QString::number(numero));
        y += alturaTitulo;
        pintor.drawText(QRect(0, y, pagina.width(), alturaTitulo), Qt::AlignLeft | Qt::AlignVCenter,
                        QStringLiteral("Número DN: ") + NumeroDN);
        y += alturaTitulo + alturaTitulo / 2;
        pintor.drawLine(0, y, pagina.width(), y);
        y += alturaLinha / 2;

        pintor.setFont(fonteLinha);
        for (int i = 0; i < porPagina && proxima < linhas.size(); ++i, ++proxima) {
            pintor.drawText(QRect(0, y, pagina.width(), alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                            linhas.at(proxima));
            y += alturaLinha;
        }

        const int rodape = pagina.height() - alturaTitulo;
        pintor.drawLine(0, rodape, pagina.width(), rodape);
        pintor.setFont(fonteCabecalho);
        pintor.drawText(QRect(0, rodape, pagina.width(), alturaTitulo), Qt::AlignRight | Qt::AlignVCenter,
                        NomeUsuario_);
    } while (proxima < linhas.size());
    pintor.end();
    return numero;
}

void TfrmImpErros::GravaPDF(const QString& Caminho) {
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(Caminho);
    impressora.setPageSize(QPageSize(QPageSize::A4));
    Imprime(impressora);
    // Imprime raises by itself when painting cannot start; this check covers a file that is absent
    // even so.
    if (!QFile::exists(Caminho)) {
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo [%1].").arg(Caminho));
    }
}

void TfrmImpErros::Visualiza() {
    // A run without a person has nobody to look at a preview.
    if (Dialogs().Mode() != TDialogMode::OnScreen) {
        return;
    }
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setPageSize(QPageSize(QPageSize::A4));
    // Set here so that the preview opens in the right orientation, before Imprime sets it again on
    // painting.
    if (Orientacao == QLatin1String("L")) {
        impressora.setPageOrientation(QPageLayout::Landscape);
    }
    QPrintPreviewDialog previa(&impressora);
    previa.setWindowTitle(Titulo1);
    // The preview may ask for the pages more than once, for instance after a change of page setup.
    // Imprime copes because it rewinds the dataset and starts its page count anew each time.
    connect(&previa, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* destino) { Imprime(*destino); });
    previa.exec();
}
