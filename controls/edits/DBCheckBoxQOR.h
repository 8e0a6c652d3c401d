#pragma once
// The data-aware check box: checked for ValueChecked, clear for ValueUnchecked, grey (undetermined)
// for a null or any other value; a click writes the value into the field. And the navigator bar.

#include <QCheckBox>
#include <QToolButton>
#include <QWidget>

#include "platform/data/FieldDataLink.h"

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* owner = nullptr);
    ~TDBCheckBox() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* fonte) { FDataLink.SetDataSource(fonte); }
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& campo) { FDataLink.SetFieldName(campo); }
    bool ReadOnly() const { return FDataLink.ReadOnly; }
    void SetReadOnly(bool valor) { FDataLink.ReadOnly = valor; }
    TField* Field() const { return FDataLink.Field(); }
    QString ValueChecked = QStringLiteral("S");
    QString ValueUnchecked = QStringLiteral("N");

protected:
    void nextCheckState() override;

private:
    void DataChange();
    void UpdateData();

    TFieldDataLink FDataLink;
};

// A new or edited record never keeps an undetermined flag: every grey data-aware check box under
// form whose dataset is editing writes its ValueUnchecked into its field.
void AjustaCampoIndeterminado(QWidget& form);

// The navigator bar over a data source: first, prior, next, last, insert, delete, edit, post,
// cancel and refresh, each enabled as the dataset's state allows.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum TBotao { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    explicit TDBNavigator(QWidget* owner = nullptr);
    ~TDBNavigator() override;
    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* fonte);
    QToolButton* Botao(TBotao b) const { return FBotoes[b]; }
    void BtnClick(TBotao b);

private:
    class TLink : public TDataLink {
    public:
        explicit TLink(TDBNavigator& n) : n_(n) {}

    protected:
        void ActiveChanged() override { n_.Atualiza(); }
        void EditingChanged() override { n_.Atualiza(); }
        void DataSetChanged() override { n_.Atualiza(); }
        void DataSetScrolled() override { n_.Atualiza(); }

    private:
        TDBNavigator& n_;
    };
    void Atualiza();
    QToolButton* FBotoes[10];
    TLink FLink{*this};
};
