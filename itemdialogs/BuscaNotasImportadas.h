#pragma once
// The search of received documents ("Busca de Notas Pendentes de Importação"): picks an NF-e or
// CT-e that the document download stored in FAT_XMLNFE_RECEBIDO, writes its XML to a file named
// after its access key and hands back that file and the emitter's customer code.

#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class TClientDataSet;
class TDataSetModel;
class TDataSource;
class TDatePicker;

class TFrmBuscaNotasImportadas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaNotasImportadas(QWidget* owner = nullptr);
    ~TFrmBuscaNotasImportadas() override;

    QTabWidget* pgcBusca;
    QLineEdit* edtCNPJ;
    QSpinBox* edtNumeroNota;
    QSpinBox* edtSerie;
    TDatePicker* edtDataIni;
    TDatePicker* edtDataFin;
    QCheckBox* ckbNotasJaImportadas;
    QButtonGroup* rgpTipo;  // 0 "Nota Fiscal", 1 "Conhecimento de Frete"; none at start
    QCheckBox* chkSelecionarNotasOutrosFornec;
    QPushButton* btnLimpar;
    QPushButton* btnBuscar;
    QTableView* grdNotas;
    QPushButton* btnSelecionar;
    QPushButton* btnCancelar;
    TDataSource* dtsNotasImportadas;
    std::unique_ptr<TClientDataSet> cdsNotasImportadas;

    // Set by the caller.
    QString BancoDados;
    QString DirArquivos;
    QString CNPJDestinatario;
    bool bPvUsaConhFreteAutomatico = false;
    // The result.
    QString CaminhoNotaGravada;
    QString CodigoClienteEmitente;

    // Shows the dialog modally; a run without a person at the screen cancels it unseen.
    int Executa();

    static QString RetiraMascaraCNPJ(const QString& texto);
    // A CNPJ kept as a number shown as "00.000.000/0000-00".
    static QString FormataCNPJ(const QString& texto);

    // The kind chosen: -1 none, 0 "Nota Fiscal", 1 "Conhecimento de Frete".
    int Tipo() const;
    void SetTipo(int tipo);
    void rgpTipoClick();
    void btnLimparClick();
    // The search statement for the criteria as they stand.
    QString ComandoBusca() const;
    void btnBuscarClick();
    void btnSelecionarClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();

    TDataSetModel* FModelo;
};

// Writes a received document's XML text to a file in the encoding its declaration names (UTF-8
// when it names none): written whole or not at all. Raises on a write error.
void GravaXmlRecebido(const QString& arquivo, const QString& xml);
