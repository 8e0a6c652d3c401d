#pragma once
// The print link of a layout grid: the rows of its active view, or the picture of its active
// chart, under a page header of three parts (left, centre, right) and a footer, printed fitted to
// the page width or at a scale, and shown in a print preview.

#include <QObject>
#include <QPointer>
#include <QStringList>

class QPainter;
class QPrinter;
class QRectF;
class QTableView;
class QWidget;
class TcxDBGridQOR;

// Fit to pages: the content is shrunk to the page width. Adjust: printed at PercentualEscala.
enum class TEscalaPagina { epAjusta, epCabeNasPaginas };

class TdxGridReportLink : public QObject {
    Q_OBJECT
public:
    explicit TdxGridReportLink(QObject* owner = nullptr);

    QPointer<TcxDBGridQOR> Grade;
    QString TituloRelatorio;
    // Thousandths of a millimetre, as the page settings of the suite's reports are written.
    int MargemSuperior = 25000;
    int MargemRodape = 10000;
    // Header and footer lines; "[Página #]" prints the page number.
    QStringList CabecalhoEsquerda, CabecalhoCentro, CabecalhoDireita, RodapeDireita;
    TEscalaPagina Escala = TEscalaPagina::epCabeNasPaginas;
    int PercentualEscala = 100;

    // Prints every page on the printer; the number of pages.
    int Imprime(QPrinter& impressora);
    // The modal print preview; a run without a person at the screen shows nothing.
    void Preview();

private:
    void Cabecalho(QPainter& p, const QPrinter& impressora, const QRectF& pagina, int numero) const;
    int ImprimeTabela(QPrinter& impressora, QPainter& p, const QTableView& vista);
    int ImprimeGrafico(QPrinter& impressora, QPainter& p, QWidget& grafico);
};
