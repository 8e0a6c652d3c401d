#pragma once
// The internal mail window: the session user's received messages (Entrada), sent messages
// (Enviados) and trash (Lixeira), with reading, removal, answers and new messages. A child window
// of the main window; at most one exists.

#include <QWidget>
#include <functional>

#include "modules/parts/mail/uCorreio.h"
#include "modules/parts/mail/uCorreioImpressao.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TfrmNovaMensagem;
class TfrmOpcoesCorreio;

class TfrmCorreio : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCorreio(QWidget* parent = nullptr);

    void FormShow();
    void btnReceberClick();
    void pgcCorreioChange();
    // The row of the active list becomes the set's current row; on Entrada it is marked as read.
    void SelecionaLinha(int linha);
    void btnExcluirClick();
    void btnNovaClick();
    void btnResponderClick();
    void btnEncaminharClick();
    // The current message of the active page, in the print preview.
    void btnImprimirClick();
    void btnOpcoesClick();
    // A message asking for counter service hands its contact to the parts counter window.
    void grdEntradaDblClick();
    TPaginaCorreio PaginaAtual() const;
    QTableWidget* Lista(TPaginaCorreio pagina) const;

    // Runs the compose dialog modally; tests replace it to fill and send without a user.
    std::function<int(TfrmNovaMensagem&)> ExecutaNovaMensagem;
    std::function<int(TfrmOpcoesCorreio&)> ExecutaOpcoes;
    // Shows the printout (Qt's print preview); tests replace it to print into a file.
    std::function<void(const TImpressaoCorreio&)> VisualizaImpressao;

    QTabWidget* pgcCorreio;
    QTableWidget* grdEntrada;
    QTableWidget* grdEnviados;
    QTableWidget* grdLixeira;
    QPlainTextEdit* mmoMensagem;
    QCheckBox* chkTodas;
    QPushButton* btnNova;
    QPushButton* btnExcluir;
    QPushButton* btnResponder;
    QPushButton* btnEncaminhar;
    QPushButton* btnReceber;
    QPushButton* btnImprimir;
    QPushButton* btnOpcoes;
    QPushButton* btnFechar;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Preenche();
    void Fecha();
    void Compoe(const QString& para, const QString& assunto, const QString& corpo);
    bool preparado_ = false;
    bool preenchendo_ = false;
};
