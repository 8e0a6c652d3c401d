#pragma once
// The data-aware combo: Items are the texts shown, Values the values stored in the field (same
// index); an item without a value stores its text.

#include <QComboBox>
#include <QStringList>

#include "platform/data/FieldDataLink.h"

class TDBComboBoxQOR : public QComboBox {
    Q_OBJECT
public:
    explicit TDBComboBoxQOR(QWidget* owner = nullptr);
    ~TDBComboBoxQOR() override;

    QStringList Items() const;
    void SetItems(const QStringList& itens);
    QStringList Values;
    // The stored value of the chosen item; empty when none is chosen.
    QString Value() const;
    void SetValue(const QString& valor);

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* fonte) { FDataLink.SetDataSource(fonte); }
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& campo) { FDataLink.SetFieldName(campo); }
    bool ReadOnly() const { return FDataLink.ReadOnly; }
    void SetReadOnly(bool valor) { FDataLink.ReadOnly = valor; }

signals:
    void Changed();

private:
    QString ValorDoIndice(int indice) const;
    void Mudou();
    void DataChange();
    void UpdateData();

    TFieldDataLink FDataLink;
    bool FMostrando = false;
    bool FEditando = false;
};
