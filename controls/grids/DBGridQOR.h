#pragma once
// The plain data grid: an optional SEL check column, ordering by a title click (with the "_ORD"
// and "_ORDEMLINHA" companions and the "[*]" mark), a zebra, captions the user renames, frozen
// columns, the per-user column state in GER_USUARIO_GRID, and Shift+E export to a ";" text file.

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTableView>

#include "controls/grids/ColunasFixas.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class TDataSetModel;
class TDataSource;
class TSQLConnection;

// Orders the grid's dataset by the column at x of a click on the title row (y inside the title
// row), by the column's "_ORD" companion or after "_ORDEMLINHA", and marks its caption with "[*]".
void OrdenaGridTitulo(QTableView& grid, int x, int y);
// The same for a column given by its index, after the fixed leading fields prefixo (with its ";").
void OrdenaColuna(TDataSetModel& modelo, int coluna, const QString& prefixo);

// The small dialog that asks for the export file.
class TBuscaDirExp : public QDialog {
    Q_OBJECT
public:
    explicit TBuscaDirExp(QWidget* owner = nullptr);
    bool bPbForcarCSV = false;
    int iPbIdioma = 1;
    QGroupBox* gbxArquivo;
    QLineEdit* edtArquivo;
    QPushButton* btnExplora;
    QPushButton* btnOk;
    QPushButton* btnCancelar;
    void btnExploraClick();

protected:
    void showEvent(QShowEvent* event) override;
};

class TDBGridQOR : public QTableView {
    Q_OBJECT
public:
    explicit TDBGridQOR(QWidget* owner = nullptr);
    ~TDBGridQOR() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* fonte);
    TDataSetModel* Modelo() const { return FModelo; }

    int FixedCols = 1;
    bool GridSelecao = false;
    bool Ordenar = true;
    bool Zebrar() const { return FZebrar; }
    void SetZebrar(bool valor);
    bool GravarEstado = true;
    QPointer<TSQLConnection> SQLConnection;
    QString NomeFormPai;
    QString Tecnologia;
    QString CamposOrdenacaoFixa;
    int Idioma = 1;
    int Usuario = 0;
    static const QColor CorZebra;  // 16773087
    // The SEL column's images: 0 for an unmarked row, 1 for a marked one (without both, a check box).
    QList<QPixmap> ImageListSelecao;

    QString Titulo(int coluna) const;
    void SetTitulo(int coluna, const QString& titulo);
    // Marked with Ctrl: the columns with i + 2 not above FixedCols are frozen.
    bool Fixa(int coluna) const { return coluna + 2 <= FixedCols; }

    void MarcarTodos();
    void DesMarcarTodos();
    void LeEstado();
    void GravaEstado();
    void EsqueceEstado();
    void ExportToTxt();
    // Writes the export file (header and one line per record); raises on a file error.
    void GravaArquivoExportacao(const QString& arquivo);
    // A title released: the ordering and the state; right button renames, with Ctrl freezes.
    void TituloSolto(int coluna, Qt::MouseButton botao, Qt::KeyboardModifiers teclas);
    void CelulaClicada(int linha, int coluna);
    TBuscaDirExp* DialogoExportacao() const { return FDialogo; }
    // The view laid over the first FixedCols - 1 data columns that keeps them on screen while the
    // rest scrolls; hidden when none is frozen.
    QTableView* ColunasFixas() const { return FFixas; }
    void AtualizaColunasFixas();
    // Draws a SEL cell with its image; false when the cell is drawn as any other.
    bool DesenhaSelecao(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString NomeForm() const;
    QString Mensagem(const char* pt, const char* es) const;
    void Marca(bool valor);
    int ColunaSel() const;

    TDataSetModel* FModelo;
    TColunasFixas* FFixas = nullptr;
    int FFixasMostradas = -1;
    bool FZebrar = true;
    bool FOrdenando = false;
    bool FEstadoLido = false;
    TBuscaDirExp* FDialogo = nullptr;
};
