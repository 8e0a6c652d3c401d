#pragma once
// The dialog that asks for the server folder (the folder of "conexao.dat") when the program's own
// configuration file does not name it yet.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLocalServidor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLocalServidor(QWidget* parent = nullptr);

    QLabel* lblLocalServidor;
    QLineEdit* edtLocalServidor;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

private:
    void edtLocalServidorChange();
    void btnOkClick();
};
