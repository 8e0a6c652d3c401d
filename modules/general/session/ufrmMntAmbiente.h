#pragma once
// The environment window: the user picks another processing date and another of the branches open
// to the user; on OK it records the choice, moves the session row and loads the user's cash desk,
// salesperson and department of the new branch. The main form applies the choice to the context.

#include <QDialog>
#include <QStringList>

#include "platform/datetime/DateTime.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class TfrmMntAmbiente : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMntAmbiente(QWidget* parent = nullptr);

    // Fills the list, the date and the labels; the window does it when shown.
    void FormShow();
    // The closing rules for a result: the stock-count lock, the choice and the session row. Returns
    // the result that stands (Cancel when refused).
    int FormClose(int resultado);

    // The text of a list entry: "[" company "." branch "] " name.
    static QString TextoRevenda(int empresa, int revenda, const QString& nome);
    // Moves the session row of this connection to a company and branch.
    static void MoveSessao(int empresa, int revenda);

    TDateTime NovaData = 0;
    int NovaEmpresa = 0;
    int NovaRevenda = 0;

    QDateEdit* dtpData;
    QComboBox* cbxRevenda;
    QLabel* lblBanco;
    QLabel* lblLocal;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool RecusaPorApuracao(int empresa, int revenda);
    void CarregaUsuario(int empresa, int revenda);
    bool preparado_ = false;
};
