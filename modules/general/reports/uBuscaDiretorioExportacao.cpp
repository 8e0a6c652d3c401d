/*
 * Builds a modal dialog with one file name field, a browse button and OK and Cancel, and returns
 * the name as text. The browse button opens a save dialog that only fills in the field, so a name
 * may equally be typed by hand. PedeArquivoExportacao runs the whole exchange, and nothing here
 * creates or opens the file.
 */
#include "modules/general/reports/uBuscaDiretorioExportacao.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DialogService.h"

TfrmBuscaDiretorioExportacao::TfrmBuscaDiretorioExportacao(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmBuscaDiretorioExportacao"));
    setWindowTitle(QStringLiteral("Seleciona Diretório de exportação "));
    resize(520, 115);
    gbxArquivo = new QGroupBox(QStringLiteral("Diretório/Nome do Arquivo "), this);
    edtArquivo = new QLineEdit(gbxArquivo);
    edtArquivo->setObjectName(QStringLiteral("edtArquivo"));
    edtArquivo->setToolTip(QStringLiteral("Arquivo texto"));
    btnExplora = new QPushButton(QStringLiteral("..."), gbxArquivo);
    btnExplora->setObjectName(QStringLiteral("btnExplora"));
    auto* linha = new QHBoxLayout(gbxArquivo);
    linha->addWidget(edtArquivo, 1);
    linha->addWidget(btnExplora);
    pnlBotoesDir = new QWidget(this);
    pnlBotoesDir->setObjectName(QStringLiteral("pnlBotoesDir"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), pnlBotoesDir);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), pnlBotoesDir);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* botoes = new QHBoxLayout(pnlBotoesDir);
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    auto* coluna = new QVBoxLayout(this);
    coluna->addWidget(gbxArquivo);
    coluna->addWidget(pnlBotoesDir);
    sdArqTexto = new QFileDialog(this, QStringLiteral("Save"));
    sdArqTexto->setAcceptMode(QFileDialog::AcceptSave);
    // Keeps the save dialog's question before an existing file is chosen; a name typed straight
    // into the field does not pass through it.
    sdArqTexto->setOption(QFileDialog::DontConfirmOverwrite, false);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnExplora, &QPushButton::clicked, this, &TfrmBuscaDiretorioExportacao::btnExploraClick);
}

void TfrmBuscaDiretorioExportacao::btnExploraClick() {
    sdArqTexto->setNameFilter(QStringLiteral("*.*"));
    // With no default suffix the name stays as the user gave it, without an added extension.
    sdArqTexto->setDefaultSuffix(QString());
    // Cancelling the save dialog leaves what was already typed.
    if (sdArqTexto->exec() == QDialog::Accepted && !sdArqTexto->selectedFiles().isEmpty()) {
        edtArquivo->setText(sdArqTexto->selectedFiles().constFirst());
    }
}

QString PedeArquivoExportacao() {
    // Must come before the dialog is built, since exec would wait for an answer that nobody can
    // give.
    if (TDialogService::Instance().Mode() == TDialogMode::Headless) {
        return QString();
    }
    TfrmBuscaDiretorioExportacao dialogo(QApplication::activeWindow());
    // OK with an empty field also returns empty text, so callers cannot tell it from Cancel.
    return dialogo.exec() == QDialog::Accepted ? dialogo.edtArquivo->text() : QString();
}
