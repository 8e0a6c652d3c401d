#pragma once
// The plain data-aware edit: shows a field's text, puts the dataset into edit when the user types
// and writes the text into the field on leaving or post. And the data-aware lookup list: the rows
// of a list dataset by their descriptions, the chosen row's key written into the field.

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "platform/data/FieldDataLink.h"

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* owner = nullptr);
    ~TDBEdit() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* fonte) { FDataLink.SetDataSource(fonte); }
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& campo) { FDataLink.SetFieldName(campo); }
    TField* Field() const { return FDataLink.Field(); }
    bool ReadOnly() const { return FDataLink.ReadOnly; }
    void SetReadOnly(bool valor);
    // Typed text turned to upper case as it is typed.
    bool Maiusculas = false;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void MostraCampo();
    void GravaCampo();
    void Mudou();
    void AtualizaSomenteLeitura();

    TFieldDataLink FDataLink;
    bool FMostrando = false;
};

class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* owner = nullptr);
    ~TDBLookupComboBox() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* fonte) { FDataLink.SetDataSource(fonte); }
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& campo) { FDataLink.SetFieldName(campo); }
    TField* Field() const { return FDataLink.Field(); }
    // The list: its rows as they stand now (call again after the list is filtered or reopened).
    void CarregaLista(TDataSet& lista, const QString& campoChave, const QString& campoLista);

private:
    void MostraCampo();
    void Escolheu(int indice);

    TFieldDataLink FDataLink;
    bool FMostrando = false;
};
