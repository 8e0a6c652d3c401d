/*
 * Edits one column, INTERVALO_MSG, of the session user's row in the general module's shared users
 * set. Showing the dialog loads the value with OK off, a change of the spin box turns OK on, and
 * OK finds the row again, posts it and closes only if the post went through. Both steps go through
 * LinhaDoUsuario, which leaves the shared cursor on the right row or throws.
 */
#include "modules/parts/mail/ufrmOpcoesCorreio.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/text/Exceptions.h"

namespace {

// The session user's row of the general module's users set, opened when closed.
TClientDataSet& LinhaDoUsuario() {
    TClientDataSet& usuarios = *dmGeral->cdsUsuario;
    usuarios.ReadOnly = false;
    TParam& login = usuarios.Params.ParamByName(QStringLiteral("Login"));
    // The set may be open for another login, so being active is not enough: it is reopened when
    // its parameter differs from the session's login.
    if (!usuarios.Active() || login.AsString() != Aplicacao->LoginUsuario) {
        usuarios.Close();
        login.SetAsString(Aplicacao->LoginUsuario);
        usuarios.Open();
    }
    if (!usuarios.Locate(QStringLiteral("USUARIO"), Aplicacao->Usuario)) {
        throw Exception(QStringLiteral("Usuário [%1] não encontrado.").arg(Aplicacao->Usuario));
    }
    return usuarios;
}

}  // namespace

TfrmOpcoesCorreio::TfrmOpcoesCorreio(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOpcoesCorreio"));
    setWindowTitle(QStringLiteral("Opções de Correio Eletrônico"));
    speIntervalo = new QSpinBox(this);
    speIntervalo->setObjectName(QStringLiteral("speIntervalo"));
    // The spin box clamps what it is given: a stored 0 shows as 1 and a stored 120 as 99.
    speIntervalo->setRange(1, 99);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Verificar novas mensagens a cada"), this));
    linha->addWidget(speIntervalo);
    linha->addWidget(new QLabel(QStringLiteral("minutos."), this));
    linha->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(linha);
    layout->addStretch();
    layout->addLayout(botoes);
    resize(380, 120);
    // Going back to the first value does not turn OK off again.
    connect(speIntervalo, &QSpinBox::valueChanged, this, [this] { btnOK->setEnabled(true); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOpcoesCorreio::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Without the user's row there is nothing to change: the box says why and OK stays off.
void TfrmOpcoesCorreio::FormShow() {
    // Without the blocker, setValue would fire valueChanged and turn OK on before the user changed
    // anything.
    const QSignalBlocker quieto(speIntervalo);
    btnOK->setEnabled(false);
    try {
        speIntervalo->setValue(LinhaDoUsuario().FieldByName(QStringLiteral("INTERVALO_MSG")).AsInteger());
    } catch (const Exception& e) {
        ExibeMensagem(e.Message(), mtError, {mbOK});
    }
}

void TfrmOpcoesCorreio::btnOKClick() {
    TClientDataSet* linha = nullptr;
    try {
        // Located again instead of kept from FormShow, since the set is shared and its cursor may
        // have moved meanwhile.
        linha = &LinhaDoUsuario();
    } catch (const Exception& e) {
        ExibeMensagem(e.Message(), mtError, {mbOK});
        return;
    }
    TClientDataSet& usuarios = *linha;
    usuarios.Edit();
    usuarios.FieldByName(QStringLiteral("INTERVALO_MSG")).SetAsInteger(speIntervalo->value());
    usuarios.Post();  // applied at once; a refused row comes back in edit
    // A set that has not returned to browse did not store the row, so the dialog stays open and
    // the restart notice is not shown.
    if (usuarios.State() != dsBrowse) {
        return;
    }
    ExibeMensagem(QStringLiteral("A aplicação precisa ser reinicializada para que as novas configurações sejam "
                                 "aplicadas."),
                  mtInformation, {mbOK});
    accept();
}
