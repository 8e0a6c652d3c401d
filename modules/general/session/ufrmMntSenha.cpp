/*
 * Checks a new password typed by the user and hands the change to a TdmSenhaFrm module. The first
 * show runs the module's preparation, whose reply is kept in preparo_ and supplies the rules
 * copied into the request. Typing repaints the three strength labels. OK tests the fields locally,
 * sends the request and acts on the reply, and closing lets a prepared module finish. A null
 * preparo_ means that the preparation has not run.
 */
#include "modules/general/session/ufrmMntSenha.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "platform/text/TextUtils.h"

namespace {

// An empty text still shows the label as a coloured bar, so the strength reads as a number of lit
// labels with the word in the last one.
void PintaPainel(QLabel* painel, const QString& texto, const QString& cor) {
    painel->setText(texto);
    painel->setStyleSheet(QStringLiteral("background-color: %1; color: white;").arg(cor));
    painel->setVisible(true);
}

}  // namespace

TfrmMntSenha::TfrmMntSenha(QWidget* parent) : QDialog(parent), modulo_(std::make_unique<TdmSenhaFrm>()) {
    setObjectName(QStringLiteral("frmMntSenha"));
    setWindowTitle(QStringLiteral("Altera Senha"));
    edtSenhaAtual = new QLineEdit(this);
    edtNovaSenha = new QLineEdit(this);
    edtConfirmacao = new QLineEdit(this);
    for (QLineEdit* edit : {edtSenhaAtual, edtNovaSenha, edtConfirmacao}) {
        edit->setEchoMode(QLineEdit::Password);
    }
    edtSenhaAtual->setObjectName(QStringLiteral("edtSenhaAtual"));
    edtNovaSenha->setObjectName(QStringLiteral("edtNovaSenha"));
    edtConfirmacao->setObjectName(QStringLiteral("edtConfirmacao"));
    pnlFraca = new QLabel(this);
    pnlMedia = new QLabel(this);
    pnlForte = new QLabel(this);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Senha Atual"), edtSenhaAtual);
    campos->addRow(QStringLiteral("Nova Senha"), edtNovaSenha);
    campos->addRow(QStringLiteral("Confirma Senha"), edtConfirmacao);
    auto* forca = new QHBoxLayout;
    for (QLabel* painel : {pnlFraca, pnlMedia, pnlForte}) {
        painel->setAlignment(Qt::AlignCenter);
        painel->setVisible(false);
        forca->addWidget(painel);
    }
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(forca);
    layout->addLayout(botoes);

    // textChanged also fires when code sets the text, so the labels follow the field in both
    // cases.
    connect(edtNovaSenha, &QLineEdit::textChanged, this, [this] { edtNovaSenhaChange(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

TfrmMntSenha::~TfrmMntSenha() = default;

void TfrmMntSenha::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!preparo_) {
        FormShow();
    }
}

void TfrmMntSenha::FormShow() {
    preparo_ = modulo_->PreparaSenha();
}

void TfrmMntSenha::edtNovaSenhaChange() {
    // All three are reset first because a weaker password lights fewer labels: going from strong
    // to weak would otherwise leave two green ones beside the red.
    for (QLabel* painel : {pnlFraca, pnlMedia, pnlForte}) {
        painel->setVisible(false);
        painel->clear();
    }
    if (edtNovaSenha->text().isEmpty()) {
        return;
    }
    switch (modulo_->ForcadaSenhaFrm(edtNovaSenha->text())) {
        case 0:
            PintaPainel(pnlFraca, QStringLiteral("Fraca"), QStringLiteral("red"));
            break;
        case 1:
            PintaPainel(pnlFraca, QString(), QStringLiteral("blue"));
            PintaPainel(pnlMedia, QStringLiteral("Media"), QStringLiteral("blue"));
            break;
        // Any value other than 0 and 1 counts as strong. So 0 lights one red label, 1 two blue
        // ones and the rest three green ones.
        default:
            PintaPainel(pnlFraca, QString(), QStringLiteral("green"));
            PintaPainel(pnlMedia, QString(), QStringLiteral("green"));
            PintaPainel(pnlForte, QStringLiteral("Forte"), QStringLiteral("green"));
            break;
    }
}

void TfrmMntSenha::Avisa(const QString& texto) {
    ExibeMensagem(texto, mtWarning, {mbOK});
    edtNovaSenha->setFocus();
}

void TfrmMntSenha::btnOkClick() {
    // Code may call this without showing the window, and preparo_ is dereferenced below.
    if (!preparo_) {
        FormShow();
    }
    const QString nova = edtNovaSenha->text();
    // Trimming serves only this test and the comparison with the current password; the
    // confirmation is compared, and the password sent, exactly as typed.
    if (Trim(nova).isEmpty()) {
        return Avisa(QStringLiteral("Senha não pode estar em branco."));
    }
    if (nova != edtConfirmacao->text()) {
        return Avisa(QStringLiteral("\"Senha\" e \"Confirma senha\" devem ser iguais."));
    }
    // Spaces at the ends do not make a password new: "abc " after "abc" is refused.
    if (Trim(nova) == Trim(edtSenhaAtual->text())) {
        return Avisa(QStringLiteral("Nova Senha não pode ser igual Senha Atual."));
    }
    TTrocaSenha pedido;
    // The rules read at preparation travel with the request, so those in preparo_ are the ones
    // sent, however long the window has been open.
    pedido.ForcaSenha = preparo_->ForcaSenha;
    pedido.NroSenhas = preparo_->NroSenhas;
    pedido.UsaControleSenhas = preparo_->UsaControleSenhas;
    pedido.SenhaAtual = edtSenhaAtual->text();
    pedido.SenhaNova = nova;
    auto resposta = modulo_->TrocaSenha(pedido);
    // The session keeps the new password only once the change went through.
    if (resposta->Ok) {
        Aplicacao->sPbSenhaUsuario = nova;
    }
    // The message decides what happens to the window. Without one it stays open; with one it
    // closes as accepted after the box, unless the module asks for a retry.
    if (resposta->MensagemErro.isEmpty()) {
        return;
    }
    ExibeMensagem(resposta->MensagemErro, mtWarning, {mbOK});
    if (resposta->Acao == arRetry) {
        edtNovaSenha->setFocus();
    } else {
        accept();
    }
}

void TfrmMntSenha::btnCancelarClick() {
    reject();
}

void TfrmMntSenha::done(int result) {
    // Runs for OK and Cancel alike, but only when there was a preparation to finish.
    if (preparo_) {
        modulo_->FinalizaMntSenha();
    }
    QDialog::done(result);
}
