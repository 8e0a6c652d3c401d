#pragma once
// The one-customer search dialog: the user finds customers by name, phone, plate or dealer number
// and picks one. OK hands back the chosen customer's code, name and numbers; nothing chosen, or a
// customer blocked under the personal-data rules, closes with Cancel.

#include <QDialog>
#include <QString>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;
class TDBGridQOR;
class TdmBuscaUmClienteFrm;

class TfrmBuscaUmCliente : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBuscaUmCliente(QWidget* owner = nullptr);
    ~TfrmBuscaUmCliente() override;

    int CodigoSelecionado = 0;
    QString NomeSelecionado;
    QString sPbTelefone, sPbDDD_Telefone, sPbCelular, sPbDDD_Celular, sPbFax, sPbDDD_Fax;
    bool bBuscaFornecedoreServicoTerceiro = false;
    bool bPbBuscaPossivelConjugeDependente = false;
    bool Consulta_LGPD = false;
    int iPvClienteSelecionado = 0;
    // Open the registration at once, pre-filled from NomeSelecionado, sPbTelefone, cpfCNPJ and email.
    bool InclusaoCliente = false;
    QString cpfCNPJ, email;
    bool bPbMarcaUsoNissan = false;

    QLineEdit* EdtNomeCli;
    QLineEdit* edtCelularCli;
    QLabel* lblPlacaVei;
    QLineEdit* EdtPlacaVei;
    QLabel* lblDN;
    QLineEdit* edtDN;
    QToolButton* SpdBuscaCli;
    QToolButton* btnIncluiCliente;
    QPushButton* BtnProcurar;
    QPushButton* BtnLimpar;
    TDBGridQOR* GrdClientes;
    TDBGridQOR* GrdVeiculos;
    QCheckBox* ChkExibeVeic;
    QPushButton* btnOk;
    QPushButton* btnCancelar;
    TDataSource* dtsCliente;
    TDataSource* dtsVeiculo;
    QTimer* tmrFechaTela;

    void SpdBuscaCliClick();
    void BtnProcurarClick();
    void btnIncluiClienteClick();
    void BtnLimparClick();
    // The rows the advanced search found.
    void ObterDadosDataSet(const TDataPacket& Dados);
    void ChkExibeVeicClick();
    void btnOkClick();
    void btnCancelarClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CarregaVeiculos();
    void LimpaSelecao();
    // Searches the customer just registered and closes with it shortly after.
    void BuscaCadastrado(int codigo, bool fornecedorServico);
    TdmBuscaUmClienteFrm* dmLogica;
    TClientDataSet* cdsPvConCliente = nullptr;
    TClientDataSet* cdsPvConVeiculo = nullptr;
    bool mostrado_ = false;
};
