#pragma once
// The new stock item ("Inclusão de Item Estoque"): one item's codes, group, brand, units, prices,
// tax codes and NCM data, with help to pick the NCM and to copy its tax rates. Its data source
// is bound to the parts module's cdsItemEstoque; the caller inserts the row and fills what it
// knows before showing it.

#include <QDialog>
#include <memory>

#include "modules/parts/module/uEditadoPeca.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class TDBEdit;
class TDBEditNumero;
class TDBEditSelRegistro;
class TDBLookupComboBox;
class TDataSet;
class TDataSource;
class TSQLDataSet;

// The hidden mask edit that lays a public code into a group's edit mask.
using TEditado = TEditadoPeca;

class TfrmIncluiItemModal : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIncluiItemModal(QWidget* owner = nullptr);
    ~TfrmIncluiItemModal() override;

    TDataSource* dtsCadastro;
    TDBEdit* DBEdtChaves;  // ITEM_ESTOQUE_PUB
    TDBEdit* edtMarca;
    TDBLookupComboBox* cbxMarca;
    TDBEditNumero* edtGrupo;
    TDBLookupComboBox* cbxGrupo;
    TDBEdit* edtDescricao;
    TDBEdit* edtGrupoDesconto;
    TDBLookupComboBox* cbxGrupoDesconto;
    TDBEdit* edtUnidadeMedida;
    TDBLookupComboBox* cbxUnidadeMedida;
    TDBEditNumero* edtQtdEmbalagem;
    TDBEditNumero* edtCategoria;
    TDBLookupComboBox* cbxCategoria;
    TDBEditNumero* edtPesoItem;
    TDBEditNumero* edtPrecoAVista;
    TDBEditNumero* edtPrecoPublico;
    TDBEditNumero* edtPrecoGarantia;
    TDBEdit* edtItemEdicao;
    QGroupBox* grpNCM;
    QLabel* lblNCM;
    TDBEditNumero* edtNCM;
    QPushButton* btnSelNCM;
    TDBEditSelRegistro* edtSegmentoNCM;
    TDBEditNumero* edtBasePis;
    TDBEditNumero* edtBaseCofins;
    QButtonGroup* rgpOrigemPeca;  // 0 "N - Nacional", 1 "I - Importada"
    TDBEditNumero* edtAliquotaIPI;
    TDBEditNumero* edtPctPisImporta;
    TDBEditNumero* edtPctCofinsImporta;
    TDBEditNumero* edtCodigoExTarifario;
    TDBEditNumero* edtImpostoImportacao;
    TDBEditNumero* edtAliqMajoracaoCofins;
    TDBEdit* edtCEST;
    TDBEdit* edtEanGtin;
    TDBEdit* edtEanTribGtin;
    TDBEditNumero* edtTributacaoE;
    TDBLookupComboBox* cbxTributacaoE;
    TDBEditNumero* edtTributacaoS;
    TDBLookupComboBox* cbxTributacaoS;
    TDBEditNumero* edtTributacaoBonif;
    TDBLookupComboBox* cbxTributacaoBonif;
    TDBEditSelRegistro* edtUnidadeConversao;
    QPushButton* btnAtualizar;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

    bool bPvObrigarNCM = false;
    QString Acrescimo_Desconto = QStringLiteral("S");
    QString sPbTipoIndustrializacao;
    QString CampoCodigo;
    int ItemEstoqueSelecionado = 0;
    std::unique_ptr<TEditado> Editado;

    // The item being registered (the parts module's cdsItemEstoque).
    TDataSet& Item() const;

    // Shows the dialog modally; a run without a person at the screen cancels it unseen.
    int Executa();

    void HabilitaCamposNCM();
    void DBEditNumero2Exit();  // the group's masks applied to the public code
    // False (the NCM field keeps the focus) when the typed NCM is not registered.
    bool edtNCMExit();
    void btnSelNCMClick();
    void btnAtualizarClick();
    void btnOkClick();
    void btnCancelarClick();
    // Esc and the window's close button ask as the cancel button does.
    void reject() override { btnCancelarClick(); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void dtsMarcaDataChange();
    // Stores the item and its relation row; false (the dialog stays) on any refusal or error.
    bool GravaItem();

    std::unique_ptr<TSQLDataSet> cdsMarca;
    std::unique_ptr<TSQLDataSet> cdsCodigoTributacao;
    bool FMostrado = false;
};

// The NCM register's rates copied into the item: imported or national part, the EX tariff's IPI
// rate, the bases when the item has no EX tariff, and the NCM's CEST for an item without one.
void AplicaValoresNCM(TDataSet& item, const TDataSet& ncm, bool importada);
