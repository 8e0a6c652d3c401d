#pragma once
// The suite's base form for maintaining one table: the record list with its search field, title
// ordering and filter row on the left, the record's fields on the right, the navigator, the keys,
// the prompt for an unsaved record on close, print preview and spreadsheet export of the list.

#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolButton;
class TDBEdit;
class TDBNavigator;
class TDataSetModel;
class TDataSource;
class TFiltroColuna;

// One designed column of the record list.
struct TColunaCadastro {
    QString FieldName;
    QString Titulo;
    int Largura = 64;
    bool Visivel = true;
};

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TfrmMntPadrao : public QDialog {
    Q_OBJECT
public:
    // Builds the form and runs its create handler.
    TfrmMntPadrao(QWidget* owner, bool web);
    ~TfrmMntPadrao() override;

    QWidget* pnlEsquerdo;
    QTableView* grdCadastro;
    QWidget* pnlProcura;
    QLabel* lblProcura;
    QLineEdit* edtProcura;
    QWidget* cxGrdMntPadrao;
    QTableView* grdCadastroTV;
    QWidget* pnlFiltroTV;
    QList<TFiltroColuna*> FiltrosTV;  // the filter row, one edit per view column
    QWidget* pnlNovoMntPadrao;
    QToolButton* btnExcelNovoMntPadrao;
    QToolButton* btnImpressoraNovoMntPadrao;
    QSplitter* splCentral;
    QWidget* pnlCentral;
    TDBEdit* edtChave;
    QWidget* pnlNavigator;
    TDBNavigator* navCadastro;
    QPushButton* btnFechar;
    QPushButton* btnIncluiPadrao;
    QPushButton* btnAlteraPadrao;
    QPushButton* btnGravaPadrao;
    QPushButton* btnCancelaPadrao;
    QPushButton* btnExcluirPadrao;
    QStatusBar* barMsg;
    TDataSource* dtsCadastro;

    // Made by the create handler: the designed title of every list column, in order.
    std::unique_ptr<QStringList> LstNomeCol;
    QString sLcTituloRelatorio;
    bool bpvWeb = false;
    bool VAbrirOrdenada = false;
    bool VCom_Tabs = false;

    // The list's designed columns (the template the view is built from).
    void DefineColunas(const QList<TColunaCadastro>& colunas);
    const QList<TColunaCadastro>& Colunas() const { return FColunas; }
    QString TituloColuna(int coluna) const;

    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormClose(TCloseAction& Action);

    void btnFecharClick();
    void btnExcelNovoMntPadraoClick();
    void btnImpressoraNovoMntPadraoClick();
    void edtProcuraChange();
    // A click on the title of the classic list's column.
    void grdCadastroTituloClick(int coluna);
    void grdCadastroTVDataControllerFilterChanged();
    // A view column sorted ascending by the user.
    void grdCadastroTVDataControllerSortingChanged(int coluna);
    void dtsCadastroStateChange();
    // True when the key was handled.
    bool EditKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void NumericoChange() {}
    void NumericoExit() {}

    // The print title, made from the caption on first use.
    QString TituloRelatorio();
    // The page the print preview shows: header parts, the list's visible columns and rows.
    QString RelatorioHtml();
    // The list as a spreadsheet file (an HTML table that spreadsheet programs open as a sheet).
    void ExportaPlanilha(const QString& arquivo);
    // The view's filter row as a dataset filter text, empty when no column is filtered.
    QString TextoFiltroTV() const;

protected:
    // For descendants, which run their own create handler at the end of their construction.
    TfrmMntPadrao(QWidget* owner, bool web, bool semCriacao);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void AtribuiTeclas(QWidget* container);

private:
    void MontaForm();
    void OrdenaPor(int coluna);
    void ImprimeCadastro();
    void ExportaExcel();
    void Status(const QString& texto);

    QList<TColunaCadastro> FColunas;
    TDataSetModel* FModeloClassico;
    TDataSetModel* FModeloTV;
    QStringList FCamposTV;  // the view's fields, in column order
    bool FTeclasAtribuidas = false;
};
