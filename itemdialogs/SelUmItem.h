#pragma once
// The stock-item search ("Seleção de Peça"): finds stock items by public code or description, by
// its start, middle or end, and hands back the chosen one; its "Incluir" button registers a
// missing item on the spot.

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class TDataSetModel;
class TDataSource;

class TfrmSelUmItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelUmItem(QWidget* owner = nullptr);
    ~TfrmSelUmItem() override;

    QLineEdit* edtCodigo;
    QLineEdit* edtDescricao;
    QButtonGroup* radProcurarPelo;  // 0 "Início", 1 "Meio", 2 "Fim"
    QPushButton* btnProcurar;
    QTableView* grdResultado;
    TDataSource* dtsSeleciona;
    QPushButton* btnOk;
    QPushButton* btnCancelar;
    QPushButton* btnIncluirItem;
    QStatusBar* barMsg;

    // Set by the caller before showing.
    QString sPbEmpresaRevenda;  // SQL condition in place of the company filter
    QString sPbGrupo;           // SQL conditions added to the search
    QString sPbCategoria;
    QString sPbTipoIndustrializacao;
    QString sPbProgramaChamou;  // "SubstituiItem": only items without a substitute
    QString sNotaCws, sSerieCws, sTransacaoCws, sContadorCws;  // all four: items of that invoice
    QString CampoCodigo;

    // The choice, read after the dialog closed.
    int ItemEstoqueSelecionado = 0;
    QString ItemEstoquePubSelecionado;
    QString DescricaoItem;
    QString sPbEmpresaSelecionada;
    double ValorItemSelecionado = 0;
    double ValorItemAVista = 0;
    double ValorItemGarantia = 0;
    int CodTributaS = 0;

    // Shows the dialog modally; a run without a person at the screen cancels it unseen.
    int Executa();

    void btnProcurarClick();
    void btnOkClick();
    void btnCancelarClick();
    void btnIncluirItemClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CamposMudaram(QLineEdit* digitado);
    void LimpaResultado();

    TDataSetModel* FModelo;
};

// The typed text as a LIKE pattern that matches it literally: "\", "%" and "_" escaped with "\"
// (the statement says ESCAPE '\'), then the wildcards of the search kind (0 start, 1 middle,
// 2 end).
QString PadraoProcura(const QString& texto, int procurarPelo);
