/*
 * Turns the rows of a linked dataset into a chart. Changes of source, diagram or series
 * visibility, and the notices of the data link, lead to Atualiza, which builds a fresh QChart,
 * swaps it for the one shown and has AplicaLegenda put the captions back. Hidden series are kept
 * as indexes into CamposValores. The walk moves the dataset's own cursor, so FLendo turns away
 * calls that arrive meanwhile. CampoCategoria and CamposValores are plain members: after changing
 * them, call Atualiza.
 */
#include "controls/grids/cxGridDBChartView.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <memory>

TcxGridDBChartView::TcxGridDBChartView(QWidget* owner) : QChartView(owner) {
    setRenderHint(QPainter::Antialiasing);
}

// Detaches the link while the view is still whole, because its callbacks run Atualiza on this
// object.
TcxGridDBChartView::~TcxGridDBChartView() {
    FLink.SetDataSource(nullptr);
}

void TcxGridDBChartView::SetDataSource(TDataSource* fonte) {
    FLink.SetDataSource(fonte);
    Atualiza();
}

void TcxGridDBChartView::SetDiagrama(TDiagramaGrafico valor) {
    FDiagrama = valor;
    Atualiza();
}

// value() gives an empty string for an index out of range, so a short NomesSeries falls back to
// the field name, and an index beyond both lists gives an empty name.
QString TcxGridDBChartView::NomeSerie(int serie) const {
    const QString nome = NomesSeries.value(serie);
    return nome.isEmpty() ? CamposValores.value(serie) : nome;
}

void TcxGridDBChartView::SetSerieVisivel(int serie, bool visivel) {
    // Leaving when nothing changes keeps an index from entering FOcultas twice and spares a walk
    // over the dataset.
    if (SerieVisivel(serie) == visivel) {
        return;
    }
    if (visivel) {
        FOcultas.removeAll(serie);
    } else {
        FOcultas << serie;
    }
    Atualiza();
}

void TcxGridDBChartView::Atualiza() {
    if (FLendo) {
        return;  // walking the rows tells the links again
    }
    if (const TDataSet* ds = FLink.DataSet(); ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)) {
        return;  // walking now would drop the row being typed; its post redraws
    }
    FLendo = true;
    // Clears FLendo however the method is left, an exception included; a flag left set would block
    // later redraws.
    struct TFim {
        bool& lendo;
        ~TFim() { lendo = false; }
    } fim{FLendo};
    auto grafico = std::make_unique<QChart>();
    // The chart is new on each pass, so its legend has to be hidden again.
    grafico->legend()->hide();
    TDataSet* ds = FLink.DataSet();
    // A closed dataset or an unknown category field leaves the new chart empty, which replaces the
    // old drawing instead of keeping stale rows on screen.
    if (ds && ds->Active() && ds->FindField(CampoCategoria)) {
        QStringList categorias;
        // One list per value field, one number per row: two fields over three rows give two lists
        // of three, in step with categorias.
        QList<QList<double>> valores(CamposValores.size());
        const int atual = ds->RecNo();
        ds->DisableControls();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            categorias << ds->FieldByName(CampoCategoria).DisplayText();
            for (int i = 0; i < CamposValores.size(); ++i) {
                valores[i] << ds->FieldByName(CamposValores.at(i)).AsFloat();
            }
        }
        // The row goes back before EnableControls, so that controls wake up on the row the user
        // was on. A position of 0 or less has no row to return to.
        if (atual > 0) {
            ds->SetRecNo(atual);
        }
        ds->EnableControls();
        if (FDiagrama == TDiagramaGrafico::dgPizza) {
            auto* pizza = new QPieSeries;
            // A pie shows one series, the first visible one: with series 0 hidden and 1 shown, the
            // slices come from valores[1]. With none visible, primeira reaches the size of valores
            // and the pie stays empty.
            int primeira = 0;
            while (primeira < valores.size() && !SerieVisivel(primeira)) {
                ++primeira;
            }
            for (int r = 0; primeira < valores.size() && r < categorias.size(); ++r) {
                pizza->append(categorias.at(r), valores.at(primeira).at(r));
            }
            grafico->addSeries(pizza);
        } else if (FDiagrama == TDiagramaGrafico::dgColuna || FDiagrama == TDiagramaGrafico::dgBarra) {
            QAbstractBarSeries* barras = FDiagrama == TDiagramaGrafico::dgColuna
                                             ? static_cast<QAbstractBarSeries*>(new QBarSeries)
                                             : static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries);
            for (int i = 0; i < CamposValores.size(); ++i) {
                if (!SerieVisivel(i)) {
                    continue;
                }
                auto* conjunto = new QBarSet(ds->FieldByName(CamposValores.at(i)).DisplayName());
                for (const double v : valores.at(i)) {
                    *conjunto << v;
                }
                barras->append(conjunto);
            }
            grafico->addSeries(barras);
            // The series and the axis must both be in the chart before attachAxis can join them.
            // Categories run along the bottom for columns and up the left side for horizontal
            // bars.
            auto* eixo = new QBarCategoryAxis;
            eixo->append(categorias);
            grafico->addAxis(eixo, FDiagrama == TDiagramaGrafico::dgColuna ? Qt::AlignBottom : Qt::AlignLeft);
            barras->attachAxis(eixo);
        } else {
            for (int i = 0; i < CamposValores.size(); ++i) {
                if (!SerieVisivel(i)) {
                    continue;
                }
                auto* linha = new QLineSeries;
                for (int r = 0; r < valores.at(i).size(); ++r) {
                    // The x value is the row's position counted from 0; line and area diagrams do
                    // not show the category texts.
                    linha->append(r, valores.at(i).at(r));
                }
                if (FDiagrama == TDiagramaGrafico::dgArea) {
                    auto* area = new QAreaSeries(linha);
                    grafico->addSeries(area);
                } else {
                    grafico->addSeries(linha);
                }
            }
            grafico->createDefaultAxes();
        }
    }
    // setChart takes ownership of the new chart and hands the previous one back to the caller, so
    // it is deleted here, after the swap.
    QChart* antigo = chart();
    setChart(grafico.release());
    delete antigo;
    // New series start without captions, so the setting in force is applied again to them.
    const int legenda = FLegenda;
    FLegenda = -1;
    AplicaLegenda(legenda);
}

void TcxGridDBChartView::AplicaLegenda(int configuracao) {
    if (configuracao < 0 || configuracao > 4) {
        return;
    }
    FLegenda = configuracao;
    const bool visivel = configuracao > 0;
    for (QAbstractSeries* serie : chart()->series()) {
        if (auto* barras = qobject_cast<QAbstractBarSeries*>(serie)) {
            // Indexed by the setting; entry 0 merely fills the place, since captions are hidden
            // then. Setting 2 puts them at the inside base of a column but at the centre of a
            // horizontal bar.
            static const QAbstractBarSeries::LabelsPosition coluna[] = {
                QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsCenter,
                QAbstractBarSeries::LabelsInsideBase, QAbstractBarSeries::LabelsInsideEnd,
                QAbstractBarSeries::LabelsOutsideEnd};
            static const QAbstractBarSeries::LabelsPosition barra[] = {
                QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsCenter,
                QAbstractBarSeries::LabelsCenter, QAbstractBarSeries::LabelsInsideEnd,
                QAbstractBarSeries::LabelsOutsideEnd};
            barras->setLabelsVisible(visivel);
            barras->setLabelsPosition(FDiagrama == TDiagramaGrafico::dgBarra ? barra[configuracao]
                                                                             : coluna[configuracao]);
        } else if (auto* pizza = qobject_cast<QPieSeries*>(serie)) {
            static const QPieSlice::LabelPosition posicoes[] = {
                QPieSlice::LabelInsideNormal, QPieSlice::LabelInsideNormal, QPieSlice::LabelOutside,
                QPieSlice::LabelInsideTangential, QPieSlice::LabelOutside};
            for (QPieSlice* fatia : pizza->slices()) {
                fatia->setLabelVisible(visivel);
                fatia->setLabelPosition(posicoes[configuracao]);
                // Leader lines only for the last setting.
                fatia->setLabelArmLengthFactor(configuracao == 4 ? 0.15 : 0.0);
            }
        } else if (auto* linha = qobject_cast<QXYSeries*>(serie)) {
            linha->setPointLabelsVisible(visivel);
        } else if (auto* area = qobject_cast<QAreaSeries*>(serie)) {
            area->setPointLabelsVisible(visivel);
        }
    }
}
