#pragma once
// The layout grid: a table view over a dataset with the suite's look (named colours, optional
// zebra) and the per-user layout of the view kept in GER_GRID_USUARIO under the user, the owning
// form, the view and a counter. The standard layout (counter 0) is applied at the first paint; the
// designed layout stays in memory so that a user's changes can be undone.
//
// CONFIGURACAO holds the layout text of this grid followed by the colour block, both lines ended
// by CR LF:
//   <LAYOUT-GRADE>
//   COLUNA=<field>;<shown 1|0>;<width in pixels>;<visual position from 0>   (one per column)
//   ORDEM=<index field names of the dataset, ";"-separated; empty keeps the dataset's>
//   FILTRO=<find text, empty for none>
//   </LAYOUT-GRADE>
//   <CONFIGURACAO>
//   <COR-BKG-TITULO>colour</COR-BKG-TITULO>   ... GRUPO, LINHA, TOTTITULO, and
//   <LEG-BKG-VALOR>n</LEG-BKG-VALOR>
//   </CONFIGURACAO>
// A colour is written as its name ("clDefault", "clWhite", ...) or "$" and eight hex digits.

#include <QColor>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>

class QTabWidget;
class TColunasFixas;
class TDataSetModel;
class TcxGridDBChartView;
class TDataSource;
class TSQLConnection;

class TcxDBGridQOR : public QWidget {
    Q_OBJECT
public:
    explicit TcxDBGridQOR(QWidget* owner = nullptr);
    ~TcxDBGridQOR() override;

    int Usuario = 0;
    int Contador = 0;
    int Idioma = 1;
    QPointer<TSQLConnection> SQLConnection;
    QString ArqExcelExporta;
    QString ArqHTMLExporta;
    std::function<void(QObject*)> AfterRestore;
    bool Zebrar() const { return FZebrar; }
    void SetZebrar(bool valor);
    QString Tecnologia;
    QString NomeFormPai;
    bool RestauraConfig = true;
    // Frozen columns, the row indicator included: the first FixedCols - 1 columns of the view stay
    // on screen while the rest scrolls.
    int FixedCols = 1;
    QTableView* ColunasFixas() const;

    // The colours of the styles by name ("clDefault" or "$00RRGGBB"-style values) and the chart
    // value-caption setting.
    QString CorTitulo, CorGrupo, CorLinha, CorTotalTitulo;
    int LegendaGrafico = 0;
    static const QColor CorZebrado;  // 15918295

    // The active view: its object name is the view's name.
    QTableView* View;
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* fonte);

    // A chart view beside the table view: the views become tabs at the top, named by the views.
    void AdicionaGrafico(TcxGridDBChartView* grafico);
    QList<TcxGridDBChartView*> Graficos() const { return FGraficos; }
    // The level shown: the table view, or one of the chart views.
    QWidget* NivelAtivo() const;
    // Shows the level's tab and makes it the active one.
    void AtivaNivel(QWidget* nivel);
    // The suite's chart look: no legend, the views' tabs at the top.
    void SetarPadraoGraficoQOR(TcxGridDBChartView& grafico);
    void SetarVariaveisPadrao();
    void AjustaPropriedadesDefault(bool bLcReiniciaCores);
    bool RestauraPadraoGrid();
    bool GravaPadraoGrid(bool bLcSomenteUpdate);
    void RestauraConfiguracaoPadrao();
    void LimpaConfiguracao();
    // The colour block and one of its tags.
    QString StringConfigAuxiliar() const;
    static QString ObtemTagConfiguracao(const QString& texto, const QString& sLcTagIni);
    // The layout text of the view as it stands, and its application.
    QString LayoutAtual() const;
    void AplicaLayout(const QString& layout);
    // The stored value of the view (layout text and colour block) and its application.
    QByteArray Configuracao() const;
    void AplicaConfiguracao(const QByteArray& configuracao);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString NomeDono();
    QString Mensagem(const char* pt, const char* es) const;
    void AplicaEstilos();

    TDataSetModel* FModelo;
    TColunasFixas* FFixas;
    QTabWidget* FAbas = nullptr;
    QList<TcxGridDBChartView*> FGraficos;
    bool FZebrar = false;
    QString FLayoutsProjetados;
    QString FViewsTratadas;
};
