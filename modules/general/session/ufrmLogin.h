#pragma once
// The login dialog: identifies the user, checks that the user may work now, and fills the
// application context with the user, company and branch. Runs by dialog, by the user and password
// handed in (automatic login), by two bare command-line parameters, or by a web token.

#include <QDialog>
#include <QStringList>

#include "platform/ui/DialogTypes.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TClientDataSet;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    bool LogaUsuario(const QString& UsuarioLoginAutomatico, const QString& SenhaLoginAutomatico,
                     const QString& EmpresaLoginAutomatico, const QString& RevendaLoginAutomatico,
                     const QString& DtaRetroativaAutomatica, const QString& tokenAutomatico);
    void btnOkClick();
    void FormShow();

    // The program's command-line parameters (without the program); the application's by default.
    QStringList ParametrosLinha;
    // The "/MARCA" value taken by FormShow, upper case.
    QString MarcaLogo;

    QLineEdit* edtUsuario;
    QLineEdit* edtSenha;
    QDateEdit* dtpData;
    QLabel* lblVersoes;
    QPushButton* btnOk;
    QPushButton* btnCancelar;
    QWidget* pnlLogos;  // the default logos
    QWidget* pnlVW;     // one logo per edition
    QLabel* imgEdicao;

    int iPvForcaSenha = 0;
    QString dta_compilacao;
    QString EmpresaAutomatico;
    QString RevendaAutomatico;
    bool bPbTokenValido = false;
    int Tentativas = 0;
    bool bPbEncerra = false;

    // Whether a copy of this program runs for the user on this station: a logged-in copy holds a
    // lock on this file for as long as it runs, which the system lets go when it dies.
    static QString ArquivoSessaoNaEstacao(int Usuario);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Automatico() const;
    // A refusal: the message goes to "logquelta.txt" in automatic mode when loga, else to a box;
    // the login ends as failed and the dialog closes without a result.
    void Recusa(const QString& texto, TMsgDlgType tipo, bool loga);
    // In automatic mode to "logquelta.txt", else to a box of that kind; the login goes on.
    void Informa(const QString& texto, TMsgDlgType tipo);
    void Encerra();
    bool VerificaSessaoUnica(const TClientDataSet& usuario);
    bool ValidaToken();
    bool SenhaConfere(const TClientDataSet& usuario);
    void PreencheContexto(const TClientDataSet& usuario);
    bool ExigeTrocaSenha(const TClientDataSet& usuario);

    QString sPvSenhaDoBanco;
    QString sPvToken;
};

extern TfrmLogin* frmLogin;

// The file that receives the refusals and warnings of an automatic login.
QString ArquivoLogQuelta();
