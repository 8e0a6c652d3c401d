#pragma once
// The chart view of the layout grid: the rows of a dataset as a column, bar, pie, line or area
// diagram, one series per value field over the category field, with value captions placed by the
// grid's legend setting (0 none, 1 centre, 2 to 4 the suite's positions per diagram).

#include <QChartView>
#include <QStringList>

#include "platform/data/DataSource.h"

enum class TDiagramaGrafico { dgColuna, dgBarra, dgPizza, dgLinha, dgArea };

class TcxGridDBChartView : public QChartView {
    Q_OBJECT
public:
    explicit TcxGridDBChartView(QWidget* owner = nullptr);
    ~TcxGridDBChartView() override;

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* fonte);
    QString CampoCategoria;
    QStringList CamposValores;
    // The series' names, one per value field; a missing one is the field's name.
    QStringList NomesSeries;
    int QuantidadeSeries() const { return static_cast<int>(CamposValores.size()); }
    QString NomeSerie(int serie) const;
    bool SerieVisivel(int serie) const { return !FOcultas.contains(serie); }
    void SetSerieVisivel(int serie, bool visivel);
    TDiagramaGrafico Diagrama() const { return FDiagrama; }
    void SetDiagrama(TDiagramaGrafico valor);
    // Reads the rows again and redraws.
    void Atualiza();
    // Value captions of the legend setting; a setting outside 0 to 4 leaves them as they are.
    void AplicaLegenda(int configuracao);
    int Legenda() const { return FLegenda; }

private:
    class TLink : public TDataLink {
    public:
        explicit TLink(TcxGridDBChartView& g) : g_(g) {}

    protected:
        void ActiveChanged() override { g_.Atualiza(); }
        void DataSetChanged() override { g_.Atualiza(); }

    private:
        TcxGridDBChartView& g_;
    };
    TLink FLink{*this};
    TDiagramaGrafico FDiagrama = TDiagramaGrafico::dgColuna;
    int FLegenda = 0;
    bool FLendo = false;
    QList<int> FOcultas;
};
