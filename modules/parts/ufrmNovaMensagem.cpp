/*
 * Builds the compose dialog in code, keeps its input within limits while the user types, and
 * leaves the sending to Correio::Envia. A successful send accepts the dialog; a refused one keeps
 * it open with the text intact, and the field name Envia hands back decides where the focus goes.
 */
#include "modules/parts/ufrmNovaMensagem.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/parts/uCorreio.h"

namespace {

constexpr int kTamanhoAssunto = 40;
constexpr int kTamanhoMensagem = 2000;

}  // namespace

TfrmNovaMensagem::TfrmNovaMensagem(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNovaMensagem"));
    setWindowTitle(QStringLiteral("Nova Mensagem"));
    edtPara = new QLineEdit(this);
    edtPara->setObjectName(QStringLiteral("edtPara"));
    edtAssunto = new QLineEdit(this);
    edtAssunto->setObjectName(QStringLiteral("edtAssunto"));
    edtAssunto->setMaxLength(kTamanhoAssunto);
    mmoMensagem = new QPlainTextEdit(this);
    mmoMensagem->setObjectName(QStringLiteral("mmoMensagem"));
    btnEnviar = new QPushButton(QStringLiteral("Enviar"), this);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Para"), edtPara);
    campos->addRow(QStringLiteral("Assunto"), edtAssunto);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnEnviar);
    botoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(mmoMensagem);
    layout->addLayout(botoes);
    resize(520, 360);

    // Logins are typed in capitals.
    connect(edtPara, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // setText moves the cursor to the end, so its place is saved and put back. It does not
        // emit textEdited, so this handler is not called again.
        const int posicao = edtPara->cursorPosition();
        edtPara->setText(texto.toUpper());
        edtPara->setCursorPosition(posicao);
    });
    // QPlainTextEdit has no maximum length of its own. A paste that makes 2005 characters is cut
    // to 2000; setPlainText then fires this signal once more, and the length test ends it there.
    connect(mmoMensagem, &QPlainTextEdit::textChanged, this, [this] {
        if (mmoMensagem->toPlainText().size() > kTamanhoMensagem) {
            mmoMensagem->setPlainText(mmoMensagem->toPlainText().left(kTamanhoMensagem));
        }
    });
    connect(btnEnviar, &QPushButton::clicked, this, [this] { btnEnviarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// A recipient filled in before showing sends the user straight to the text.
void TfrmNovaMensagem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (edtPara->text().isEmpty()) {
        edtPara->setFocus();
    } else {
        mmoMensagem->setFocus();
    }
}

void TfrmNovaMensagem::btnEnviarClick() {
    QString campo;
    if (Correio::Envia(edtPara->text(), edtAssunto->text(), mmoMensagem->toPlainText(), campo)) {
        accept();
        return;
    }
    // These names must match what Envia writes to campo; any other value leads to the recipients.
    if (campo == QLatin1String("Assunto")) {
        edtAssunto->setFocus();
    } else if (campo == QLatin1String("Mensagem")) {
        mmoMensagem->setFocus();
    } else {
        edtPara->setFocus();
    }
}
