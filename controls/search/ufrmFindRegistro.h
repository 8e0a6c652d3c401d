#pragma once
// The search dialog ("Selecione um registro"): the rows of a search in a grid with a find box that
// filters as the user types, a check column when several rows may be marked, and the buttons to
// mark all, mark none, confirm and cancel.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "core/utils/QORUtilsListas.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldType.h"

class QLineEdit;
class TCamposColumns;
class QPushButton;
class TFiltroBuscaEstendida;
class QStatusBar;
class QTableView;
class QTimer;
class TDataSetModel;
class TSQLConnection;
class TSQLDataSet;

class TfrmFindRegistro : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindRegistro(QWidget* owner = nullptr);
    ~TfrmFindRegistro() override;

    bool SelecaoMultipla = false;
    QString BancoDados;
    bool VAbrirOrdenada = false;
    TStringLista ListaCamposChave;

    void CriaCampos(const QString& TNome, TFieldType TTipo, int TTamanho,
                    const QString& TCampoSQL = QString());
    void CriaCamposGrid(const QString& TituloCampo, int Index);
    void CriaDataSet();
    void CriaIndice(const QString& TIndice);
    void SelecionaRegistros(const QString& RegSelecionados);
    QString VerificaColunaInativo(const QString& pCommandText);
    bool VerificaTipoTelaManutencao();
    void FinalizaSelecao();
    // The grid columns and the result's fields for the fields of origem, in order, with the titles,
    // widths and masks of colunas; fields without a column take their names; then CriaDataSet.
    void MontaCampos(TDataSet& origem, const TCamposColumns& colunas);
    // The connection the inactive-record filter asks.
    void SetConexaoInativos(TSQLConnection* conexao);

    // Shows the dialog modally; a run without a person at the screen cancels it unseen.
    int Executa();
    // The find box's text applied now (it applies itself 500 ms after the last key stroke).
    void AplicaBusca();
    // The grid row the user is on moves the result's current row.
    void VaiParaLinhaVisivel(int linha);
    int LinhasVisiveis() const;

    TClientDataSet* cdsConsRegistro;
    TDataSource* dtsConsRegistro;
    TSQLDataSet* sdsBuscaInativo;
    QTableView* cxGrid;
    QLineEdit* edtBusca;
    QPushButton* btnMarcaTodos;
    QPushButton* btnNenhum;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QStatusBar* StatusBar;

    void btnMarcaTodosClick();
    void btnNenhumClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The width of a column of that many characters under that title.
    int LarguraColuna(int Caracteres, const QString& Titulo) const;
    void FormCreate();
    void FormShow();
    void Marca(bool valor, bool doUltimo);
    void AtualizaColunas();

    TDataSetModel* FModelo;
    TFiltroBuscaEstendida* FFiltro;
    QTimer* FTempoBusca;
    QStringList FColunasGrid;  // field names of the grid columns, in order
    QStringList LstNomeCol;
    QStringList LstCampos;
    QStringList LstCamposDetalhe;
    QString FUltimaSelecao;
    bool FSeguindo = false;
};
