#pragma once
// The own-password change window: current password, new password with its strength and the
// confirmation; the rules are those of the password module.

#include <QDialog>
#include <memory>

#include "modules/general/session/udmSenhaFrm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmMntSenha : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMntSenha(QWidget* parent = nullptr);
    ~TfrmMntSenha() override;

    // Runs the module's preparation; the window does it when shown.
    void FormShow();
    void edtNovaSenhaChange();
    void btnOkClick();
    void btnCancelarClick();

    QLineEdit* edtSenhaAtual;
    QLineEdit* edtNovaSenha;
    QLineEdit* edtConfirmacao;
    QLabel* pnlFraca;
    QLabel* pnlMedia;
    QLabel* pnlForte;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void Avisa(const QString& texto);
    std::unique_ptr<TdmSenhaFrm> modulo_;
    std::unique_ptr<TPreparaSenhaResposta> preparo_;
};
