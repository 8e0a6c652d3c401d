#pragma once
// The compose dialog of the internal mail: recipients' logins, subject and text; Enviar stores one
// message per recipient and closes with OK only when every row was stored.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmNovaMensagem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNovaMensagem(QWidget* parent = nullptr);

    void btnEnviarClick();

    QLineEdit* edtPara;
    QLineEdit* edtAssunto;
    QPlainTextEdit* mmoMensagem;
    QPushButton* btnEnviar;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;
};
