#pragma once
// The compose dialog of the internal mail: recipients' logins, subject and text; Enviar stores one
// message per recipient and closes with OK only when every row was stored.

#include <QDialog>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TfrmSelUsuario;

class TfrmNovaMensagem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNovaMensagem(QWidget* parent = nullptr);

    void btnEnviarClick();
    // The picker's checked logins become "Para".
    void btnParaClick();
    // The message text from a text file, or into one.
    void btnAbrirClick();
    void btnSalvarClick();

    // Run the picker modally and ask for a file (empty: none); tests replace them.
    std::function<int(TfrmSelUsuario&)> ExecutaSelUsuario;
    std::function<QString(bool salvar)> EscolheArquivo;

    QLineEdit* edtPara;
    QLineEdit* edtAssunto;
    QPlainTextEdit* mmoMensagem;
    QPushButton* btnPara;
    QPushButton* btnAbrir;
    QPushButton* btnSalvar;
    QPushButton* btnEnviar;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;
};
