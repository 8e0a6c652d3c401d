#pragma once
// The base of the register maintenance windows ("Form Manutenção Padrão Avançado"): a query page
// (filter tab and result grid) and a maintenance page (the record's fields and a navigator), the
// keyboard scheme all registers share, the text export of the result and the totals of its value
// columns, and the customization entry points of the menu that opened it. A register window lays its filter fields in pnlFiltro, its record fields in pnlCampos,
// binds its dataset to dtsCadastro and hooks its own search on btnProcurar.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "platform/data/DataSource.h"

class QLabel;
class QFrame;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TDBGridQOR;
class TDBNavigator;
class TPontoEntrada;

class TfrmMntPadraoAva : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMntPadraoAva(QWidget* owner = nullptr);
    ~TfrmMntPadraoAva() override;

    int Substituto = 0;
    QWidget* PrimeiroCampo = nullptr;
    QWidget* PrimeiroCampoConsulta = nullptr;
    std::function<void()> PosConfirmacao;

    QTabWidget* pgePrincipal;
    QWidget* tabConsulta;
    QTabWidget* pgeConsulta;
    QWidget* tabFiltro;
    QWidget* pnlFiltro;
    QPushButton *btnProcurar, *btnLimpar, *btnFecharCon;
    QWidget* tabResultado;
    TDBGridQOR* grdResultado;
    QFrame* pnlPadraoAva;
    QToolButton* SpbPadraoAva;
    QLabel* labTotalizacao;
    QWidget* tabManutencao;
    QFrame* pnlCentral;
    QWidget* pnlCampos;
    QFrame* pnlNavigator;
    QPushButton* btnFechar;
    QToolButton* btnPontoEntrada;
    TDBNavigator* navManutencao;
    QStatusBar* barMsg;
    TDataSource* dtsCadastro;
    TDataSource* dtsItemSelec;

    // The filter tab holds a value somewhere.
    bool FiltroPreenchido(QWidget* container) const;
    void LimpaFiltro(QWidget* container);
    // The keyboard scheme on every input control of the container that has none of its own.
    void ConfiguraTeclas(QWidget* container);
    void EdtConsultaChange();
    void btnLimparClick();
    void MostraResultado();
    void AbreRegistro();
    void MostraManutencao();
    void SpbPadraoAvaClick();
    // The export file of the result: the processing date's digits and the user's code.
    QString ArquivoExportacao() const;
    // The entry-point window: shown modally when the window has a customization plug-in.
    void btnPontoEntradaClick();
    TPontoEntrada& PontoEntrada() const { return *FPontoEntrada; }
    // Handles a key of the scheme; true when it acted.
    bool DBEditKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    virtual void FormShow();
    // False keeps the window open.
    virtual bool FormClose();
    virtual void tabManutencaoShow();
    virtual void dtsCadastroStateChange();
    TDataSet* Cadastro() const { return dtsCadastro->DataSet(); }
    bool Editando() const;

private:
    void tabResultadoShow();
    bool FocaPrimeiroDBEdit(QWidget* container, bool soChave);
    std::unique_ptr<TPontoEntrada> FPontoEntrada;
    bool mostrado_ = false;
    bool fechando_ = false;
};
