/*
 * Declares a dialog with two tabs, one holding the fields for a new customer and the other the
 * fields for linking data to an existing one. Widgets, option flags and lookup datasets are public
 * members, so code outside the class can set them up and read them, while the tab builders and the
 * TdmMntCliSimplificadoFrm pointer stay private. Nr_Cliente and Nome_Cliente start as 0 and an
 * empty string. The click, exit and change handlers are plain public methods, not Qt slots, so
 * they have to be connected by function pointer or lambda.
 */
#pragma once
// The simplified customer registration ("Dados do Cliente"): the clerk types the essential data of
// a new customer; the logic module checks and writes it. OK closes when a customer was registered
// or an existing one chosen, leaving its code and name in Nr_Cliente and Nome_Cliente.

#include <QDialog>
#include <QString>

#include "modules/customers/GerPalvinClasses.h"
#include "platform/data/ClientDataSet.h"

// Forward declarations are enough because the class holds these types only through pointers; code
// that calls into one of them must include its own header.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TDatePicker;
class TDBComboBoxQOR;
class TdmMntCliSimplificadoFrm;
class TfrmBuscaUmCliente;

class TfrmMntCliSimplificado : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMntCliSimplificado(QWidget* owner = nullptr);
    ~TfrmMntCliSimplificado() override;

    bool VerificaTelefone = false;
    bool BPVCategoria = false;
    int iPVCategoria = 0;
    int iPvIdPalvin = 0;
    QString sPvFisJur;
    bool ObrigaCPF = false;
    bool bObrigaCPFParametro = false;
    // These ten raw pointers start null, so whoever uses one must know that it has been assigned.
    TClientDataSet *cdsPvCategoriaCliente = nullptr, *cdsPvTipoVia = nullptr, *cdsPvSegmento = nullptr,
                   *cdsPvEstado = nullptr, *cdsPvCEP = nullptr, *cdsPvRegiao = nullptr,
                   *cdsPvRamoAtividade = nullptr, *cdsPvProfissoes = nullptr, *cdsPvVendedor = nullptr,
                   *cdsPvCadastro = nullptr;
    TPalvinConfiguracaoModel ConfiguracaoPalvin;
    int Nr_Cliente = 0;
    QString Nome_Cliente;
    QString Tipo;
    bool bPbMarcaUsoNissan = false;

    // From here on the widget pointers have no initial value, unlike the dataset pointers above.
    // Reading one before it is assigned is undefined behaviour, so a widget added here must also
    // be created.
    QTabWidget* pgcCliente;
    QWidget* tabIncluir;
    QWidget* tabVincular;
    // Tab "Incluir Cliente".
    QLineEdit* edtNome;
    QLabel* LabTelefone;
    QLineEdit *edtDDD, *edtTelefone, *edtRamal, *edtDDD_Celular, *edtCelular;
    QLabel* labPaisCelular;
    QLineEdit* edtPaisCelular;
    QLineEdit* edtCEP;
    QToolButton* btnProcura;
    TDBComboBoxQOR* cbxTipoVia;
    QLineEdit *edtEndereco, *edtComplemento, *edtBairro, *edtCidade;
    TDBComboBoxQOR* cbxUF;
    QLineEdit *edtEmailCasa, *edtEmailTrabalho;
    QLineEdit* edtOrigemCadastro;
    QToolButton* btnSelOrigem;
    TDBComboBoxQOR *cbxCategoria, *cbxSegmento;
    QLabel* labDataNascimento;
    TDatePicker* edtDataNascimento;
    QLabel* labEstadoCivil;
    QComboBox* edtEstadoCivil;
    QCheckBox* edt_ICMS_COMO_DESCONTO;
    QLabel* labCNPJCPF;
    QLineEdit* edtCNPJ;
    QPushButton* btnBuscaClienteDataLake;
    QLabel* labID;
    QLineEdit* edtInscricaoEstadual;
    QLabel* labProfissao;
    TDBComboBoxQOR* cbxRamoAtividade;
    QGroupBox* radTipoPessoa;
    QRadioButton *rbtFisica, *rbtJuridica;
    QPushButton *btnOK, *btnCancel;
    QFrame* pnlDadosAdicionais;
    TDBComboBoxQOR *cbxRegiao, *cbxVendedor;
    QToolButton* btnSelVendedor;
    QLineEdit* edtVendedor;
    QLabel* labCNH;
    QLineEdit* edtCNH;
    // Tab "Vincular à Cliente".
    QLineEdit *edtCodCliente, *edtNomeClienteSel;
    QToolButton* btnProcuraCliente;
    QRadioButton *rbtTelefone, *rbtCelular, *rbtFax, *rbtComercial;
    QLineEdit *edtIncDDDTelefone, *edtIncTelefone, *edtIncDDDCelular, *edtIncCelular, *edtIncDDDFax,
        *edtIncFax, *edtIncDDDComercial, *edtIncComercial;
    QLabel *lblDDDComercial, *lblComercial;
    QPushButton *BtnAtualizaCliente, *BtnCancelaInclusao;

    // The person kind: 0 "Física", 1 "Jurídica", -1 none.
    int TipoPessoa() const;
    void SetTipoPessoa(int indice);

    void btnOKClick();
    void edtCEPExit();
    void btnProcuraClick();
    void edtCNPJExit();
    void radTipoPessoaClick();
    void btnSelOrigemClick();
    void btnSelVendedorClick();
    void cbxVendedorClick();
    void btnBuscaClienteDataLakeClick();
    void btnProcuraClienteClick();
    void edtCodClienteChange();
    void BtnAtualizaClienteClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Sees only the events of objects on which installEventFilter was called with this dialog.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MontaIncluir();
    void MontaVincular();
    void FormShow();
    void MarcaTelefone(QRadioButton* marcado);
    // Has no initial value, in contrast to frmBuscaUmCliente below, which starts null and can be
    // tested.
    TdmMntCliSimplificadoFrm* dmLogica;
    QButtonGroup* grpTipoPessoa;
    TfrmBuscaUmCliente* frmBuscaUmCliente = nullptr;
    bool mostrado_ = false;
};
