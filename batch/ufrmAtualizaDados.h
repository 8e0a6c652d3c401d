#pragma once
// The batch import window: the input folder, the entry transaction, the department and the
// item-code transforms, the run over the folder (Executar), the run log with its save and print,
// the supplier item-code load ("De Para") and the deletion of a batch invoice ("Excluir"). A thin
// shell over TProcessaLote, TLogExecucao and the register tasks; with "/AUT=S" it runs at once.

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "batch/uProcessaLote.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class TEditSelRegistro;
class TLarguraLinhaLog;
class TLogExecucao;
class TRadioGroup;
class TSelRegistro;
class TfrmImpErros;
class TfrmImportaNFe;

class TfrmAtualizaDados : public QWidget {
    Q_OBJECT
public:
    // Parametros: the program's switches (without the program).
    explicit TfrmAtualizaDados(const QStringList& Parametros, QWidget* parent = nullptr);
    ~TfrmAtualizaDados() override;

    // Restores the options and, with "/AUT=S", runs at once.
    void FormCreate();
    void btnExecutarClick();
    void btnFecharClick();
    void bselTransacaoClick();
    void ConfiguraDepartamento(const QString& Transacao);
    void btnLimparClick();
    void btnSelArquivoClick();
    void btnImportarDeParaClick();
    void btnExcluirClick();
    void btnSalvarLogClick();
    void btnImprimirClick();
    void edtDirEntradaXMLExit();
    // The printed log written as a PDF file; raises when it cannot be written.
    void GravaLogPDF(const QString& Caminho);
    // The import of one checked file through the import dialog in batch mode.
    TResultadoImportacao ImportaNotaViaTela(const QString& CodFornecedor, const QString& Caminho);
    // The switches of the copy that goes on after 50 files; the password travels in its environment.
    QStringList ArgumentosRelancamento() const;

    QString sPvAut = QStringLiteral("N");
    TResumoLote UltimoResumo;
    // The program started to go on after 50 files (the running program unless a caller says otherwise).
    QString ProgramaRelancamento;
    // Told, in an automatic run, how the program must end: 0 after a run, non-zero when it could not run.
    std::function<void(int)> AoTerminarAutomatico;
    // The import dialog each file is handed to (the program's own unless a caller says otherwise).
    std::function<std::unique_ptr<TfrmImportaNFe>()> NovoDialogo;
    // The file chosen for the user's save of the log (a save dialog on screen, nothing without a user).
    std::function<QString(const QString& Proposto)> EscolheArquivoLog;

    std::unique_ptr<TLogExecucao> Log;

    QFrame* pnlGeral;
    QGroupBox* grpDirEntrada;
    QLineEdit* edtDirEntradaXML;
    QToolButton* btnDirEntradaXML;
    QFrame* pnlDicas;
    QLabel* lblDicas;
    QTabWidget* pgcOpcoes;
    QWidget* tsPecasVeic;
    QGroupBox* grpTransacao;
    QLineEdit* edtTransacao;
    QToolButton* bselTransacao;
    QGroupBox* grpDepartamento;
    TEditSelRegistro* edtDepartamento;
    QGroupBox* grpRemover;
    QCheckBox* chbRemoverZeros;
    QCheckBox* chbRemoverEspacos;
    QCheckBox* chbRemoverBarras;
    QCheckBox* chbRemoveponto;
    TRadioGroup* rgpRetirar;
    QLineEdit* edtRetirar;
    QCheckBox* chbRemovertraco;
    QGroupBox* grpAcrescentar;
    TRadioGroup* radTipo;
    QLineEdit* edtSufixo;
    QPushButton* btnLimpar;
    QWidget* tsExcluir;
    QLineEdit* edtChave_Excluir;
    QPushButton* btnExcluir;
    QWidget* tsDePara;
    QLineEdit* edtArquivo;
    QToolButton* btnSelArquivo;
    QPushButton* btnImportarDePara;
    QPlainTextEdit* memInstrucoes;
    QTabWidget* pgcLog;
    QWidget* tsLog;
    QTableView* grdLog;
    QPushButton* btnSalvarLog;
    QPushButton* btnImprimir;
    QProgressBar* cxProgressBar;
    QPushButton* btnExecutar;
    QPushButton* btnFechar;
    TSelRegistro* SelecionaRegistros;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CriaControles();
    std::unique_ptr<TfrmImpErros> MontaRelatorio();
    void ProcessaPastaXML();
    // Saves the log and the options and starts the copy that goes on; the status to end with.
    int Relanca();
    bool RestauraOpcoesHerdadas();
    void TerminaAutomatico(int Codigo);
    void LimpaControlesFiltro(QWidget& Pai);
    void IniciaProgresso(const QString& Texto, int Maximo);
    void AvancaProgresso();
    void FocoEm(const QString& Controle);
    QString PastaPrograma() const;
    // Each log line repaints the whole grid, which at hundreds of files a second costs more than a
    // file: the grid takes new lines at most every kIntervaloLog ms, the last ones when that is up.
    void LinhaNoLog(const QString& Texto);
    void MostraLog();
    // The log's one column: the grid's width, or the longest line's when that is wider.
    void AjustaColunaLog();
    int larguraLog_ = 0;
    // The lines' widths in the grid's font (made again when the font changes).
    std::unique_ptr<TLarguraLinhaLog> larguraLinha_;
    static constexpr qint64 kIntervaloLog = 50;
    QElapsedTimer pinturaDoLog_;
    QTimer* mostraLog_;

    QStringList Parametros_;
    // The input folder the log holds the lines of: leaving the folder edit unchanged keeps them.
    QString pastaDoLog_;
    bool emExecucao_ = false;
    // The import dialog of the running run without a person, kept from one file to the next.
    std::unique_ptr<TfrmImportaNFe> dialogoDoLote_;
};
