/*
 * Declares a dialog that its creator sets up through public members before showing it. The filter
 * widgets and buttons are raw pointers with no initialiser here, so the constructor has to assign
 * them before a handler or a caller dereferences one. The private datasets start as null instead,
 * and dmLogica is known here only by a forward declaration.
 */
#pragma once
// The customer filter search ("Pesquisa Clientes"): the rows matching the filled filters go into the
// caller's client dataset (bound to dtsConCliente before showing); the dialog closes when something
// was found.

#include <QDialog>
#include <QString>
#include <functional>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TDatePicker;
class TDBComboBoxQOR;
class TEditNumero;
class TRadioGroup;
class TdmPesqClienteFrm;

using TOnObterDadosDataSet = std::function<void(const TDataPacket& Dados)>;

class TfrmPesqCliente : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPesqCliente(QWidget* owner = nullptr);
    ~TfrmPesqCliente() override;

    // An empty std::function throws when called, so test it before raising it. The packet comes by
    // const reference, so a handler that needs it after returning must keep its own copy.
    TOnObterDadosDataSet OnObterDadosDataSet;
    QString Ultimo_Contato;
    bool bPbBuscaPossivelConjugeDependente = false;
    bool bBuscaFornecedoreServicoTerceiro = false;

    TRadioGroup* RgpPessoa;
    QLineEdit* EdtCGCCPF;
    TEditNumero* edtrg;
    QLineEdit *EdtNome, *EdtCidade, *EdtUf, *edtEndereco;
    QLineEdit *EdtCep, *EdtDDD, *EdtTelefone, *edtDDDCelular, *edtCelular;
    QCheckBox* ChkNascimento;
    QGroupBox* grpNascimento;
    TDatePicker *DtpIni, *DtpFim;
    TRadioGroup* RgpClassifica;
    QCheckBox* chkCategoriaCli;
    QGroupBox* grpCategoriaCli;
    TDBComboBoxQOR* DBCbxCategoria;
    TDBComboBoxQOR *DBRAMO1, *DBRAMO2;
    TEditNumero *EdtValorBusca, *EdtValorBusca2;
    QPushButton *BtnPesquisar, *BtnLimpar, *BtnFechar;
    TDataSource* dtsConCliente;

    void BtnPesquisarClick();
    void BtnLimparClick();
    void RgpPessoaClick();
    void ChkNascimentoClick();
    void chkCategoriaCliClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TdmPesqClienteFrm* dmLogica;
    TClientDataSet* cdsPvCategoriaCli = nullptr;
    TClientDataSet* cdsPvRamoAtividade = nullptr;
    // One dialog can receive several show events; a flag per instance tells the first from later
    // ones.
    bool mostrado_ = false;
};
