#pragma once
// The postal-code search ("Consulta de C.E.P."): codes found by the start of the city and/or street;
// OK hands back the chosen row.

#include <QDialog>
#include <QString>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class TDBGridQOR;

class TfrmBuscaCEP : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBuscaCEP(QWidget* owner = nullptr);
    ~TfrmBuscaCEP() override;

    int CEP = 0;
    QString UF, Bairro, Cidade, TipoVia, Logradouro;

    QLineEdit* EdtCidade;
    QLineEdit* EdtLogradouro;
    QToolButton* SpdBusca;
    QPushButton* BtnLimpar;
    TDBGridQOR* GrdCEPs;
    QPushButton* btnOk;
    QPushButton* btnCancelar;
    TDataSource* dtsCEP;

    void SpdBuscaClick();
    void BtnLimparClick();
    void btnOkClick();
    void btnCancelarClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LimpaResultado();
    TClientDataSet* cdsPvCEP;
};
