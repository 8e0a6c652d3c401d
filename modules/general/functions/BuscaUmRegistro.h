#pragma once
// The record picker ("Selecione um registro"): the rows of a search or of a list the caller
// builds, ticked one by one or all at once (multi-select), or moved into a list of chosen rows
// (choose mode), with the detail rows of the current row below when the caller gives them.

#include <QDialog>
#include <QStringList>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldType.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class TDataSetModel;
class TFiltroBuscaEstendida;

class TfrmBuscaUmRegistro : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBuscaUmRegistro(QWidget* owner = nullptr);
    ~TfrmBuscaUmRegistro() override;

    bool SelecaoMultipla = false;
    bool EscolhaSelecao = false;
    bool PermiteSelTodos = false;
    bool TemDetalhes = false;
    bool VAbrirOrdenada = false;
    QString LinhaSELECT;
    QString LinhaJOIN;
    QString LinhaORDEM;
    QString CampoBUSCA;
    QString LinhaSELECT_Detalhe;
    QString CamposChave;
    QString CamposSelecionados;
    QString NomeCampoSelecionados;
    QString vIndice;
    QString SQL_Busca;
    QStringList LstCampos;
    QStringList LstCamposDetalhe;
    QStringList LstNomeCol;
    QStringList ListaCamposChave;
    QString SelecaoString;
    int iColuna = 0;
    int iColunaSelecao = 0;
    int iColunaDetalhe = 0;

    void CriaCampos(const QString& TNome, TFieldType TTipo, int TTamanho, const QString& TCampoSQL = QString());
    void CriaCamposDetalhe(const QString& TNome, TFieldType TTipo, int TTamanho,
                           const QString& TCampoSQL = QString());
    void CriaDataSet();
    void CriaIndice(const QString& TIndice);
    void SelecionaRegistros(const QString& RegSelecionados);
    void FinalizaSelecao();
    // Runs the search (typed text bound) into the result rows, and the detail statement.
    void CarregaRegistros();
    // Shows the window modally; a run without a person at the screen answers as cancelled.
    int Executa();

    void btnMarcaTodosClick();
    void btnNenhumClick();
    void btnSelecionarClick();
    void btnSelTodosClick();
    void btnRemoverClick();
    void BitBtn2Click();

    QFrame* pnlSELECAO;
    QLabel* lblCampoBusca;
    QLineEdit* edtSeleciona;
    QPushButton* SpdBuscaCli;
    QFrame* pnlConsulta;
    QLineEdit* edtProcura;
    QTableView* cxdbgrdcnpConsulta;
    QFrame* pnlDetalhe;
    QTableView* cxdbgrdcnpDetalhe;
    QFrame* PanelBotoes;
    QFrame* pnlButtons;
    QPushButton* btnSelecionar;
    QPushButton* btnRemover;
    QPushButton* btnSelTodos;
    QPushButton* BitBtn2;
    QFrame* pnlSelecionado;
    QTableView* cxdbgrdcnpSelecionado;
    QFrame* pnlProcura;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnMarcaTodos;
    QPushButton* btnNenhum;
    QStatusBar* barMsg;

    TClientDataSet* cdsConsRegistro;
    TDataSource* dtsConsRegistro;
    TClientDataSet* cdsConsDetalhe;
    TDataSource* dtsConDetalhe;
    TClientDataSet* cdsSelecionado;
    TDataSource* dtsSelecionado;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void MontaSQLBusca();
    void FiltraDetalhe();
    void Marca(bool valor);
    // Copies the current result row into the chosen rows unless one with its index values is there.
    void CopiaParaSelecionados();
    void AtualizaColunas();
    // Columns as wide as their contents, the window widened within the screen to show them whole.
    void AjustaColunas();

    QStringList FColunas;
    QStringList FColunasDetalhe;
    TDataSetModel* FModelo;
    TDataSetModel* FModeloDetalhe;
    TDataSetModel* FModeloSelecionado;
    TFiltroBuscaEstendida* FFiltro;
};
