#pragma once
// The postal-code register ("Manutenção de C.E.P."): search by code, city, street or district; the
// record with its municipality codes checked against the municipality register; and the copy of a
// municipality's ISSQN rate to other cities chosen in a list.

#include <QStringList>
#include <QTimer>

#include "modules/customers/MntPadraoAva.h"
#include "platform/data/DataSet.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDBComboBoxQOR;
class TDBEdit;
class TDBEditNumero;
class TDBEditSelRegistro;
class TSelRegistro;
class TClientDataSet;

class TfrmMntCEP : public TfrmMntPadraoAva {
    Q_OBJECT
public:
    explicit TfrmMntCEP(QWidget* owner = nullptr);
    ~TfrmMntCEP() override;

    int CodigoCep = 0;
    // The selection text of the cities for the rate copy: "CITY;STATE" records separated by ",".
    QString sPvCidades;
    // The cities of the selection, each "CITY;STATE".
    QStringList Cidades;

    QLineEdit *edtCEPCon, *edtCidadeCon, *edtLogradouroCon, *edtBairroCon;
    TDBEdit* edtCEP;
    TDBComboBoxQOR* DBLookupComboBox2;
    TDBEdit* DBEdit5;
    TDBComboBoxQOR* DBLookupComboBox1;
    TDBComboBoxQOR* DBLookupComboBox3;
    TDBEdit *DBEdit3, *DBEdit4, *DBEdit1;
    TDBEditSelRegistro* edtMunicipio;
    TDBEdit *DBEdit6, *edtCodANP, *edtCodTom;
    QLabel* lblCodANP;
    TDBEditNumero* DBEditNumero2;
    TDBEdit *DBEditNumero3, *dbEdtCOD_MUNICIPIO_GOIANIA;
    QToolButton* btnLegenda;
    QGroupBox* gbxLegenda;
    QGroupBox* gpbDuplicacao;
    QToolButton* spbSelMunic;
    QPushButton* btnGrava;
    TSelRegistro* selecionaRegistros;
    QTimer* tmrMunicipio;
    TClientDataSet* cdsCEPCad;

    void btnProcurarClick();
    void LimpaCadastro();
    void spbSelMunicClick();
    // Cidades from sPvCidades.
    void PreencheCidades();
    void btnGravaClick();
    void btnLegendaClick();
    void DBEdit3Exit();
    bool PreencheCidade();
    QString BuscaNomeMunicipio(qint64 codigo) const;
    void HabilitaCidade();

protected:
    void FormShow() override;
    bool FormClose() override;
    void tabManutencaoShow() override;

private:
    void navManutencaoBeforeAction();
    void CadastroCEPBeforePost(TDataSet& ds);
    void CadastroCEPAfterPost(TDataSet& ds);
    void DesfazAuditoria();
    qint64 iLcCodMunicipioAnt = -1;
    bool bLcBloqCampoMunicipio = false;
    // The audit rows of the post under way wait for its apply in this transaction.
    bool auditoriaPendente_ = false;
    struct {
        TDataSet::TDataSetNotifyEvent AfterScroll, BeforePost, AfterPost;
        TDataSet::TDataSetErrorEvent OnPostError;
    } anteriores_;
    TClientDataSet* cdsEstado;
    TClientDataSet* cdsTipoVia;
};
