/*
 * Narrows the inherited postal-code form to a modal insertion with only the post and cancel
 * buttons. The caller has to fill sPbCEP before the form is shown, because FormShow copies it into
 * the new row.
 */
#include "modules/customers/IncluirCEP.h"

#include <QTabWidget>
#include <QToolButton>

#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/edits/DBEdit.h"
#include "controls/edits/DBComboBoxQOR.h"
#include "modules/customers/uCamposClientes.h"
#include "platform/data/ClientDataSet.h"

TfrmIncluirCEP::TfrmIncluirCEP(QWidget* owner) : TfrmMntCEP(owner) {
    setObjectName(QStringLiteral("frmIncluirCEP"));
    setWindowTitle(QStringLiteral("Inclusão CEP"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    for (int b = TDBNavigator::nbFirst; b <= TDBNavigator::nbRefresh; ++b) {
        navManutencao->Botao(static_cast<TDBNavigator::TBotao>(b))
            ->setVisible(b == TDBNavigator::nbPost || b == TDBNavigator::nbCancel);
    }
}

void TfrmIncluirCEP::FormShow() {
    TfrmMntCEP::FormShow();
    pgePrincipal->setCurrentWidget(tabManutencao);
    pgePrincipal->setTabVisible(pgePrincipal->indexOf(tabConsulta), false);
    // Comes after the base FormShow, which resets the form, and before setText, so the code lands
    // in the new row.
    cdsCEPCad->Insert();
    edtCEP->setText(sPbCEP);
    DBLookupComboBox3->setFocus();
}
