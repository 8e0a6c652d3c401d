#pragma once
// A table model over a dataset for the grids: one column per visible field, one row per visible
// row of the dataset (filter and order applied). The texts are read once per change of the data,
// so painting never moves the dataset's cursor; a Boolean field shows and edits as a check box.
// A row posted into the view is read alone and inserted, so that a growing log costs the same per
// line at its end as at its start and the view keeps its selection and scroll.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "platform/data/DataSource.h"

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* owner = nullptr);
    ~TDataSetModel() override;

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* fonte);
    TDataSet* DataSet() const { return FLink.DataSet(); }
    // The fields shown, in order; empty shows every field of the dataset.
    void SetColunas(const QStringList& campos);
    QStringList Colunas() const { return FColunas; }
    QString CampoDaColuna(int coluna) const;
    // Field names whose cells may be edited (check boxes post at once).
    QStringList CamposEditaveis;
    // Rows painted with the alternate background.
    bool Zebrar = false;
    QColor CorZebra{0xF0, 0xF0, 0xF0};
    // A field whose column shows an empty title (case-insensitive).
    QString CampoSemTitulo;
    // Rows appended at the end reach the views together at the next pass of the event loop, when
    // the views would first show them: a log that grows by many lines between two paints pays one
    // insertion for them. Any other change of the data announces them first.
    bool AgrupaLinhasNoFim = false;
    // Reads every row again.
    void Recarrega();
    // Tells the views now of the rows appended and not announced yet (AgrupaLinhasNoFim), if any.
    void AnunciaLinhas();

    int rowCount(const QModelIndex& pai = QModelIndex()) const override;
    int columnCount(const QModelIndex& pai = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel) override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    // A caption of its own for a column's field; empty gives the field's display name back.
    bool setHeaderData(int secao, Qt::Orientation orientacao, const QVariant& valor,
                       int papel = Qt::EditRole) override;
    // The same by field name, also while the dataset is closed and the field has no column.
    void SetTituloCampo(const QString& campo, const QString& titulo);

signals:
    // The dataset's current row moved (0-based; -1 without rows).
    void LinhaAtualMudou(int linha);

private:
    class TLink : public TDataLink {
    public:
        explicit TLink(TDataSetModel& modelo) : modelo_(modelo) {}

    protected:
        void ActiveChanged() override { modelo_.Recarrega(); }
        void DataSetChanged() override { modelo_.Recarrega(); }
        void RecordInserted() override { modelo_.LinhaIncluida(); }
        void DataSetScrolled() override { modelo_.Rolou(); }
        void RecordChanged(TField*) override { modelo_.LinhaMudou(); }

    private:
        TDataSetModel& modelo_;
    };
    struct TLinha {
        QVariantList Valores;
        QStringList Textos;
    };
    TLinha LeLinhaAtual() const;
    QStringList CamposVisiveis() const;
    void Rolou();
    void LinhaMudou();
    void LinhaIncluida();

    TLink FLink{*this};
    QStringList FColunas;
    QStringList FCampos;  // the fields of the columns as they stand
    std::vector<TLinha> FLinhas;
    QHash<QString, QString> FTitulos;  // by field name
    bool FLendo = false;
    // The rows the views know of while appended ones wait to be announced; -1 when none wait.
    int FAnunciadas = -1;
};
