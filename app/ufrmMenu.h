#pragma once
// The main window: an MDI frame with the status bar of the session, the main menu of the fixed
// commands and the pop-up menu. It sets up the connection and the shared modules, reads the switches,
// logs the user in and opens the batch import window; it also offers the saved form options.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/utils/QORUtilsListas.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;
class TClientDataSet;
class TFrmSobre;

class TfrmMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMenu(QWidget* parent = nullptr);
    ~TfrmMenu() override;

    // Start-up: connection, context and shared modules. False when the program must end.
    bool FormCreate();
    // First show: switches, login, batch window. False when the program must end.
    bool FormShow();
    // The main window opens maximised: the state, and the screen's free area itself where no window
    // manager applies the state.
    void Maximiza();
    bool EfetuaLogin(const QString& Usuario, const QString& Senha, const QString& Empresa,
                     const QString& Revenda);
    // True when the updater was started and the program must end.
    bool VerificaAtualizacao();
    void FormClose();
    bool JaExiste(const QWidget* PForm) const;
    // Writes the status bar panels of the session.
    void PreencheBarraStatus();

    // Fixed commands by number (the menu item's tag): records the use, then runs the command.
    void mniItemFixoClick(int Tag);
    void ExecutaItemMenu(int Tag) { mniItemFixoClick(Tag); }
    // The scheduled process of that menu number (switches "/PRO=" and "/MEN="); the program then ends.
    void ExecutaAgenda(const QString& Menu);
    // The batch window: shown when open, else created by CriaTelaLote (the program hands it in, as
    // this library does not link the batch); with "/AUT=S" its creation runs the whole batch.
    void AbreTelaLote();
    std::function<QWidget*(TfrmMenu&)> CriaTelaLote;
    QWidget* TelaLote() const { return telaLote_; }
    // Closes every child window.
    void FechaJanelas();
    // The message check: the timer's interval from the user's row, and one check at once.
    void IniciaVerificacaoMensagens();
    void tmrIntervaloMsgTimer();
    // The environment switch (command 11000 and a double click on the status bar): the chosen date,
    // company and branch become the session's; a branch whose data cannot be loaded puts the
    // previous ones back, session row included.
    void TrocaAmbiente();
    // Adds a child window to the work area at the size it was designed at (its layout's wish when it
    // has none), whole in the area also when it is restored from maximised.
    QMdiSubWindow* AdicionaJanela(QWidget& Janela);
    // The internal mail window (command 16000): shown when open, else created as a child window.
    void ExibeCorreio();
    QWidget* Correio() const { return correio_; }
    // The pop-up's SQL monitor switch: the check mark says whether the trace runs.
    void MonitordeSQLmonitortxt1Click();
    // The pop-up's way back to the batch window, closed by an environment switch or by hand.
    void Abretelaprograma1Click();

    // The menu builder over GER_MENU. An item is an action whose data is its menu number; null
    // stands for the main menu itself. Each number is placed once (lstMenus), each level filled once
    // (lstPossuiTodosFilhos); a submenu is filled when it opens.
    void MontaMenu(QAction* Item);
    // Places the item's first child, so that the item opens a submenu; false when it has none.
    bool PossuiFilhos(QAction* Item);
    void MenuPrincipalHighlighted(QAction* Item);
    // Starts the outside program of a menu row, without a shell and only from the program's folder
    // (TAplicacao.PastaExecutavel).
    void mniItemVariavelClick(int Menu);
    // Status panel 2 shows the number of the highlighted menu entry.
    void DisplayHint(const QString& Hint);

    // Saved form options.
    void GravaDefault(QWidget& PForm, QWidget& PPai, bool PGravar, int Contador, const QString& Titulo);
    void ObjetoToDefault(QWidget& PForm, QWidget& PPai, QString& Config);
    // Reads the configuration of one saved panel: the query and its key's named values; no value when
    // the panel has no row. A caller may keep the answer while nothing writes GER_DEFAULT.
    using TLeituraDefault = std::function<std::optional<QString>(
        const QString& sql, const std::vector<std::pair<const char*, QVariant>>& chave)>;
    // Without spContadores or an open set, `leitura` (when given) reads the panel's one row.
    void RestauraDefault(QWidget& PForm, QWidget& PPai, int Contador, bool spContadores, bool bpAberto,
                         const TLeituraDefault& leitura = {});
    void DefaultToObjeto(QWidget& PForm, QWidget& PPai, const QString& Config);

    // The program's command-line parameters (without the program); the application's by default.
    QStringList ParametrosLinha;
    QString ProcessoLoginAutomatico;
    QString Config;
    TIntList lstMenus;
    TIntList lstPossuiTodosFilhos;

    QMdiArea* mdiArea;
    QStatusBar* barAmbiente;
    QLabel* pnlStatus[4];
    QMenuBar* mnuPrincipal;
    QMenu* popMenu;
    QAction* mniTrocaSenha;  // 14000
    QAction* mniSobre;       // 999000
    QAction* mniSair;        // 19000
    QAction* MonitordeSQLmonitortxt1;
    QAction* Abretelaprograma1;
    QTimer* tmrIntervaloMsg;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool IniciaSessao();
    bool ChaveConfere();
    // False when a module asked the program to end.
    bool CriaModulos();
    std::unique_ptr<TClientDataSet> AbreDefault(QWidget& PForm, int Contador, int Contador1);
    QAction* ItemFixo(QMenu& menu, const QString& caption, int Tag);
    void RegistraUsoMenu(int Tag);
    struct TLinhaMenu {
        int Menu = 0;
        QString DesMenu;
        QString Tipo;
        QString Programa;
    };
    // The rows under Item that the user may see; for PossuiFilhos the always-visible half of a
    // group user's rows leaves the separators out.
    std::vector<TLinhaMenu> LeMenus(QAction* Item, bool Filhos);
    // Creates and places one entry under Pai (null: the main menu) and records its number.
    void PoeItemMenu(QAction* Pai, const TLinhaMenu& Linha);
    bool dicaInstalada_ = false;
    void ExibeSobre();
    std::unique_ptr<TClientDataSet> cdsDefault_;
    QPointer<TFrmSobre> frmSobre_;
    QPointer<QWidget> telaLote_;
    QPointer<QWidget> correio_;
    bool fechado_ = false;
};

extern TfrmMenu* frmMenu;

// The workstation's first IPv4 address that is not the loop-back one.
QString EnderecoIPLocal();
