/*
 * Builds the compose window in code and turns its three inputs into one call to Correio::Envia,
 * which either lets the dialog accept or names the field that gets the focus. Para can be typed or
 * replaced by the picker's logins, and the text can come from a file or go to one. The picker and
 * the file dialogs are reached through two std::function members that the constructor fills, so a
 * replacement has to be assigned after construction.
 */
#include "modules/parts/mail/ufrmNovaMensagem.h"

#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/messages/QORUtilsMensagens.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/parts/mail/uCorreio.h"
#include "modules/parts/mail/ufrmSelUsuario.h"

namespace {

constexpr int kTamanhoAssunto = 40;
// Counted in QString units with line breaks included, so 1990 letters and 10 breaks fill it.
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
    btnPara = new QPushButton(QStringLiteral("Para..."), this);
    btnPara->setObjectName(QStringLiteral("btnPara"));
    btnAbrir = new QPushButton(QStringLiteral("Abrir"), this);
    btnAbrir->setObjectName(QStringLiteral("btnAbrir"));
    btnSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnEnviar = new QPushButton(QStringLiteral("Enviar"), this);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto* para = new QHBoxLayout;
    para->addWidget(edtPara, 1);
    para->addWidget(btnPara);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Para"), para);
    campos->addRow(QStringLiteral("Assunto"), edtAssunto);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnAbrir);
    botoes->addWidget(btnSalvar);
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
        // setText moves the cursor to the end, so the position is kept and put back; otherwise a
        // letter typed in the middle of a login would send the next one to the end. setText emits
        // no textEdited, so this handler does not call itself.
        const int posicao = edtPara->cursorPosition();
        edtPara->setText(texto.toUpper());
        edtPara->setCursorPosition(posicao);
    });
    connect(mmoMensagem, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText fires textChanged again, but the text then has 2000 characters, the test
        // fails and the recursion stops there. A text of 2100 loses its last 100, also when it was
        // loaded from a file.
        if (mmoMensagem->toPlainText().size() > kTamanhoMensagem) {
            mmoMensagem->setPlainText(mmoMensagem->toPlainText().left(kTamanhoMensagem));
        }
    });
    ExecutaSelUsuario = [](TfrmSelUsuario& picker) { return picker.exec(); };
    EscolheArquivo = [this](bool salvar) {
        const QString filtro = QStringLiteral("Texto (*.txt);;Todos (*)");
        return salvar ? QFileDialog::getSaveFileName(this, QStringLiteral("Salvar"), QString(), filtro)
                      : QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(), filtro);
    };
    connect(btnPara, &QPushButton::clicked, this, [this] { btnParaClick(); });
    connect(btnAbrir, &QPushButton::clicked, this, [this] { btnAbrirClick(); });
    connect(btnSalvar, &QPushButton::clicked, this, [this] { btnSalvarClick(); });
    connect(btnEnviar, &QPushButton::clicked, this, [this] { btnEnviarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmNovaMensagem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With Para already filled before the dialog is shown, the cursor goes straight to the text.
    if (edtPara->text().isEmpty()) {
        edtPara->setFocus();
    } else {
        mmoMensagem->setFocus();
    }
}

void TfrmNovaMensagem::btnEnviarClick() {
    QString campo;
    // On refusal campo tells where to put the focus; a name other than the two tested below, or
    // none, leads to Para. The dialog stays open with its contents.
    if (Correio::Envia(edtPara->text(), edtAssunto->text(), mmoMensagem->toPlainText(), campo)) {
        accept();
        return;
    }
    if (campo == QLatin1String("Assunto")) {
        edtAssunto->setFocus();
    } else if (campo == QLatin1String("Mensagem")) {
        mmoMensagem->setFocus();
    } else {
        edtPara->setFocus();
    }
}

void TfrmNovaMensagem::btnParaClick() {
    TfrmSelUsuario picker(this);
    if (ExecutaSelUsuario(picker) != QDialog::Accepted) {
        return;
    }
    // Replaces what was typed, with commas and no spaces between logins, as in ANA,RUI. Accepting
    // the picker with nothing checked empties the field.
    edtPara->setText(picker.lstUsuarios.join(QLatin1Char(',')));
    edtAssunto->setFocus();
}

void TfrmNovaMensagem::btnAbrirClick() {
    const QString caminho = EscolheArquivo(false);
    if (caminho.isEmpty()) {
        return;
    }
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        ExibeMensagem(arquivo.errorString(), mtError, {mbOK});
        return;
    }
    mmoMensagem->setPlainText(TextoDeAnsi(arquivo.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfrmNovaMensagem::btnSalvarClick() {
    const QString caminho = EscolheArquivo(true);
    if (caminho.isEmpty()) {
        return;
    }
    // A local copy, because replace works in place and must not touch the editor. An empty message
    // still splits into one empty line.
    QString texto = mmoMensagem->toPlainText();
    const QString falha =
        GravaLinhasAnsi(caminho, texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n')));
    if (!falha.isEmpty()) {
        ExibeMensagem(falha, mtError, {mbOK});
    }
}
