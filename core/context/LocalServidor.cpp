/*
 * Builds a small modal dialog that takes a folder path and closes as accepted only once
 * conexao.dat is found in that folder. Each edit of the field decides whether OK can be pressed,
 * and the OK handler makes the check on disk. The caller reads the path from edtLocalServidor
 * after exec() returns.
 */
#include "core/context/LocalServidor.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "platform/text/TextUtils.h"

TfrmLocalServidor::TfrmLocalServidor(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Local Servidor"));
    resize(368, 122);
    lblLocalServidor = new QLabel(QStringLiteral("Informe o caminho do servidor"), this);
    edtLocalServidor = new QLineEdit(this);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    // The field starts empty and textChanged fires only on a change, so the starting state has to
    // be set here.
    btnOk->setEnabled(false);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblLocalServidor);
    layout->addWidget(edtLocalServidor);
    layout->addLayout(botoes);

    connect(edtLocalServidor, &QLineEdit::textChanged, this, &TfrmLocalServidor::edtLocalServidorChange);
    connect(btnOk, &QPushButton::clicked, this, &TfrmLocalServidor::btnOkClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLocalServidor::edtLocalServidorChange() {
    // Blanks alone count as no path.
    btnOk->setEnabled(!Trim(edtLocalServidor->text()).isEmpty());
}

void TfrmLocalServidor::btnOkClick() {
    const QString arquivo =
        ConfigAplicacao::ArquivoNaPasta(edtLocalServidor->text(), QStringLiteral("conexao.dat"));
    if (QFileInfo::exists(arquivo)) {
        // The dialog closes only on this branch; after the warning below it stays open, so the
        // user can correct the path or cancel.
        accept();
        return;
    }
    ExibeMensagem(QStringLiteral("Caminho inválido. Arquivo [%1] não foi encontrado.")
                      .arg(QStringLiteral("conexao.dat")),
                  mtWarning, {mbOK});
}
