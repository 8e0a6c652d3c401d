/*
 * Forwards three checks to VerificacoesServer with the same results, adding only what the screen
 * needs. The credit check can block for many seconds, so a wait window is held open by an object
 * that lives exactly as long as the call. The space check takes its message callback from dmGeral.
 */
#include "modules/general/integrations/udmFuncoesGeraisVerificacoes.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <memory>

#include "modules/general/integrations/udmFuncoesGeraisServerVerificacoes.h"
#include "modules/general/session/udmGeral.h"
#include "platform/ui/DialogService.h"

namespace VerificacoesCliente {
namespace {

// The borderless wait of the ERP's answer, centred on the screen, with the hourglass cursor.
class TAguardaSAP {
public:
    TAguardaSAP() {
        // In any other dialog mode janela_ stays null, and the destructor then leaves the cursor
        // alone.
        if (Dialogs().Mode() != TDialogMode::OnScreen)
            return;
        janela_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Dialog);
        janela_->setObjectName(QStringLiteral("frmAguardaSAP"));
        janela_->setFixedSize(330, 80);
        // The window is the label's parent and deletes it, so no separate release is needed.
        auto* painel = new QLabel(QStringLiteral("Aguardando Verificação de crédito no SAP..."), janela_.get());
        painel->setObjectName(QStringLiteral("pnlAguardaSAP"));
        painel->setGeometry(0, 0, 330, 80);
        painel->setAlignment(Qt::AlignCenter);
        painel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        painel->setStyleSheet(QStringLiteral("color: teal;"));
        QFont fonte = painel->font();
        fonte.setPointSize(12);
        painel->setFont(fonte);
        if (const QScreen* tela = QGuiApplication::primaryScreen())
            janela_->setGeometry(
                QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, janela_->size(), tela->availableGeometry()));
        janela_->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The call that follows blocks this thread, so the window must be painted now.
        QApplication::processEvents();
    }
    ~TAguardaSAP() {
        if (!janela_)
            return;
        janela_.reset();
        // Override cursors are stacked, so each one set needs exactly one restore.
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
    }

private:
    std::unique_ptr<QWidget> janela_;
};

}  // namespace

bool VerificaClienteSAP(int pCliente, double& pVlrLimite, double& pVlrUtilizado, double& pVlrDisponivel,
                        int& pCodClienteFaturamento) {
    // It needs a name: an unnamed temporary would be destroyed before the check began.
    const TAguardaSAP aguarda;
    return VerificacoesServer::VerificaClienteSAP(pCliente, pVlrLimite, pVlrUtilizado, pVlrDisponivel,
                                                  pCodClienteFaturamento);
}

void VerificaTablespaces() {
    // Without dmGeral the check still runs, but its warnings are dropped.
    VerificacoesServer::VerificaTablespaces(dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr);
}

bool VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString& pMensagemInativo) {
    return VerificacoesServer::VerificaCentroCustoInativo(pEmpresa, pRevenda, pVendedor, pMensagemInativo);
}

}  // namespace VerificacoesCliente
