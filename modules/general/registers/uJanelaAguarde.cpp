/*
 * Shows a wait message in a window that belongs to the object: the constructor builds, centres and
 * paints it, and destroying the object closes it. The caller keeps the object in scope for as long
 * as the work lasts.
 */
#include "modules/general/registers/uJanelaAguarde.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace {

struct TTextoAguarde {
    QString texto;
    QRect rotulo;  // inside the 500 by 200 window
    int fonte;
};

TTextoAguarde Texto(TAguarde qual) {
    switch (qual) {
        case TAguarde::SalvandoPeriodo:
            return {QStringLiteral("Aguarde, salvando os dados para exportação..."), QRect(50, 80, 400, 100), 14};
        case TAguarde::GerandoArquivo:
            return {QStringLiteral("Aguarde, gerando o arquivo..."), QRect(100, 80, 300, 100), 14};
        case TAguarde::CarregandoArquivo: break;
    }
    return {QStringLiteral("Aguarde, carregando o arquivo..."), QRect(80, 80, 340, 100), 16};
}

}  // namespace

TJanelaAguarde::TJanelaAguarde(bool mostra, TAguarde qual) {
    // janela_ stays null here, so Janela() returns null and callers must check for that.
    if (!mostra) {
        return;
    }
    const auto [texto, rotulo, fonte] = Texto(qual);
    janela_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Dialog);
    janela_->setObjectName(QStringLiteral("frmAguarde"));
    janela_->setFixedSize(500, 200);
    // The selector goes by object name, which keeps the border off the label inside.
    janela_->setStyleSheet(QStringLiteral("#frmAguarde { border: 1px solid gray; }"));
    auto* mensagem = new QLabel(texto, janela_.get());
    mensagem->setObjectName(QStringLiteral("lblAguarde"));
    mensagem->setGeometry(rotulo);
    mensagem->setAlignment(Qt::AlignCenter);
    mensagem->setWordWrap(true);
    QFont grande = mensagem->font();
    grande.setPointSize(fonte);
    mensagem->setFont(grande);
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        // On a free area of 1920 by 1040 starting at 0,0 the window lands at 710,420.
        janela_->setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, janela_->size(), tela->availableGeometry()));
    }
    janela_->show();
    // Lets the window paint now, since the caller's work may keep the event loop from running.
    QApplication::processEvents();
}
