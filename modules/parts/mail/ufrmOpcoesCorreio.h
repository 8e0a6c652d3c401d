#pragma once
// The mail options: how often, in minutes, the main window looks for new messages of the user.

#include <QDialog>

class QPushButton;
class QSpinBox;

class TfrmOpcoesCorreio : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOpcoesCorreio(QWidget* parent = nullptr);

    void FormShow();
    void btnOKClick();

    QSpinBox* speIntervalo;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;
};
