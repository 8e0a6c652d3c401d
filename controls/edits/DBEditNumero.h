#pragma once
// The numeric edit bound to a field of a dataset: the typing rules of the free-standing edit, the
// field's value shown with the mask, the typed number written back to the field on leaving or post.

#include <QLineEdit>

#include "platform/data/FieldDataLink.h"

class TDBEditNumero : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEditNumero(QWidget* owner = nullptr);
    ~TDBEditNumero() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* fonte) { FDataLink.SetDataSource(fonte); }
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& campo) { FDataLink.SetFieldName(campo); }
    TField* Field() const { return FDataLink.Field(); }
    bool ReadOnly() const { return FDataLink.ReadOnly; }
    void SetReadOnly(bool valor);
    bool Modified() const { return FDataLink.Modified(); }

    QString MascaraEdicao;
    unsigned DecimalPlaces = 2;
    bool DecimalPlacesAlwaysShown = false;
    QString DisplayFormat;
    double MaxValue = 0;
    bool ShowButton = true;
    double Value = 0;

signals:
    void Changed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MostraCampo();
    void GravaCampo();
    void Mudou();
    void Reescreve(const QString& texto);
    void AbreCalculadora();
    bool EmEdicao() const;

    TFieldDataLink FDataLink;
    QString val_entrada;
    QString ult_texto;
    bool sem_eventos = false;
    bool limpar = false;
    int iPvQtdVezesTeclaCtrl = 0;
};
