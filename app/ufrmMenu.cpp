/*
 * Runs the main window: it starts the session, logs the user in, builds the menu from the
 * database, carries out commands and keeps saved form options. FormCreate has to succeed before
 * FormShow, because it makes the connection, the context and the modules that the rest reaches
 * through globals. FormShow then logs in, which opens the batch window, and may go on to a menu
 * command or a scheduled process. Menu entries carry an integer that leads either to a command
 * handled here or to an external program. The flag fechado_ tells steps still on the stack that
 * the window has closed beneath them.
 */
#include "app/ufrmMenu.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <iterator>

#include "app/uDefaultTela.h"
#include "app/uParametrosLinha.h"
#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uFrmSobre.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/ufrmLogin.h"
#include "modules/general/session/ufrmMntAmbiente.h"
#include "modules/general/session/ufrmMntSenha.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/parts/mail/ufrmCorreio.h"
#include "modules/reports/UdmRelatoriosQuelta.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/TextUtils.h"

TfrmMenu* frmMenu = nullptr;

namespace {

// No IPv4 address has a part above 255, so the station mark of a scheduled process cannot equal
// that of a real machine.
const QString kEstacaoProcesso = QStringLiteral("999.999.999.999");

// The numbers the builder shows of the suite's menu tree: this program's own range and commands,
// and the window commands at the end.
bool MenuDestePrograma(int menu) {
    // MontaMenu drops the rows this refuses: 14000 and 999000 pass, 220004 and 42900 do not,
    // although mniItemFixoClick answers 42900. A new command meant to come from the menu table
    // needs its number accepted here and a case there.
    static const int avulsos[] = {10000, 12000, 14000, 14500, 16000, 18900, 19000, 220003};
    return (menu >= 220005 && menu <= 230000) || menu >= 979999 ||
           std::find(std::begin(avulsos), std::end(avulsos), menu) != std::end(avulsos);
}

// A program named by a menu row: an executable file inside the folder (symbolic links resolved),
// or empty. A relative name is taken from the folder.
QString ProgramaNaPasta(const QString& pasta, const QString& programa) {
    // The canonical path resolves links and ".." and is empty when the folder does not exist,
    // which refuses the program.
    const QString raiz = QFileInfo(pasta).canonicalFilePath();
    if (programa.isEmpty() || raiz.isEmpty()) {
        return QString();
    }
    const QFileInfo arquivo(QDir::isAbsolutePath(programa) ? programa : QDir(raiz).filePath(programa));
    const QString real = arquivo.canonicalFilePath();
    const QFileInfo alvo(real);
    // The comparison uses the resolved file, so a name with ".." or a link leading out of the
    // folder is refused. The added slash matters: without it, "/opt/app2/x" would pass as lying
    // inside "/opt/app".
    if (real.isEmpty() || !real.startsWith(raiz + QLatin1Char('/')) || !alvo.isFile() ||
        !alvo.isExecutable()) {
        return QString();
    }
    return real;
}

}  // namespace

QString EnderecoIPLocal() {
    QString endereco = QStringLiteral("127.0.0.1");
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0) {
        return endereco;
    }
    for (ifaddrs* item = lista; item; item = item->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before the family is
        // read.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
        char texto[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &ipv4->sin_addr, texto, sizeof texto);
        if (QString::fromLatin1(texto) != QLatin1String("127.0.0.1")) {
            endereco = QString::fromLatin1(texto);
            break;
        }
    }
    freeifaddrs(lista);
    return endereco;
}

TfrmMenu::TfrmMenu(QWidget* parent)
    : QMainWindow(parent), ParametrosLinha(QCoreApplication::arguments().mid(1)) {
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("Importa XML de NFe de entrada para Ressarcimento de ICMS-ST (Legado)"));
    mdiArea = new QMdiArea(this);
    setCentralWidget(mdiArea);

    mnuPrincipal = new QMenuBar(this);
    mnuPrincipal->setObjectName(QStringLiteral("mnuPrincipal"));
    setMenuBar(mnuPrincipal);

    barAmbiente = new QStatusBar(this);
    barAmbiente->setObjectName(QStringLiteral("barAmbiente"));
    barAmbiente->setToolTip(QStringLiteral("Duplo clique para alterar ambiente"));
    barAmbiente->setSizeGripEnabled(false);
    const int larguras[4] = {80, 120, 50, 50};
    for (int i = 0; i < 4; ++i) {
        pnlStatus[i] = new QLabel(barAmbiente);
        pnlStatus[i]->setObjectName(QStringLiteral("pnlStatus%1").arg(i));
        pnlStatus[i]->setMinimumWidth(larguras[i]);
        pnlStatus[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        barAmbiente->addWidget(pnlStatus[i], i == 3 ? 1 : 0);  // the last panel takes the rest
    }
    setStatusBar(barAmbiente);
    barAmbiente->installEventFilter(this);
    // A double click on a panel goes to the label and not to the bar, so the filter is installed
    // on both for eventFilter to see it.
    for (QLabel* painel : pnlStatus) {
        painel->installEventFilter(this);
    }

    // The fixed commands that exist; the others join as their windows do.
    QMenu* mnuSistema = mnuPrincipal->addMenu(QStringLiteral("&Sistema"));
    mnuSistema->setObjectName(QStringLiteral("mnuSistema"));
    mniTrocaSenha = ItemFixo(*mnuSistema, QStringLiteral("Alterar &Senha"), 14000);
    mniSobre = ItemFixo(*mnuSistema, QStringLiteral("S&obre"), 999000);
    mnuSistema->addSeparator();
    mniSair = ItemFixo(*mnuSistema, QStringLiteral("Sai&r"), 19000);

    popMenu = new QMenu(this);
    popMenu->setObjectName(QStringLiteral("popMenu"));
    MonitordeSQLmonitortxt1 = popMenu->addAction(QStringLiteral("Monitor de SQL (monitor.txt)"));
    MonitordeSQLmonitortxt1->setObjectName(QStringLiteral("MonitordeSQLmonitortxt1"));
    MonitordeSQLmonitortxt1->setCheckable(true);
    connect(MonitordeSQLmonitortxt1, &QAction::triggered, this, [this] { MonitordeSQLmonitortxt1Click(); });
    Abretelaprograma1 = popMenu->addAction(QStringLiteral("Abre tela programa"));
    Abretelaprograma1->setObjectName(QStringLiteral("Abretelaprograma1"));
    connect(Abretelaprograma1, &QAction::triggered, this, [this] { Abretelaprograma1Click(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& ponto) { popMenu->popup(mapToGlobal(ponto)); });

    tmrIntervaloMsg = new QTimer(this);
    tmrIntervaloMsg->setObjectName(QStringLiteral("tmrIntervaloMsg"));
    connect(tmrIntervaloMsg, &QTimer::timeout, this, [this] { tmrIntervaloMsgTimer(); });
    frmMenu = this;
}

TfrmMenu::~TfrmMenu() {
    // A window built later has taken the global over, and destroying this one must not clear it.
    if (frmMenu == this) {
        frmMenu = nullptr;
    }
}

bool TfrmMenu::FormCreate() {
    // The formats are set before anything else runs, because dates are turned into text through
    // them, in the status bar as in saved options.
    TFormatSettings& formato = FormatSettings();
    formato.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    formato.DateSeparator = QLatin1Char('/');
    formato.ShortTimeFormat = QStringLiteral("hh:nn:ss");
    formato.TimeSeparator = QLatin1Char(':');

    dmConexao = new TdmConexao(qApp);
    Aplicacao = new TAplicacao(qApp);
    // A step that raises (a configuration file that cannot be read, a password file of another
    // installation, a missing sibling library) ends the start-up with its message, as a step that
    // refuses does with its own.
    try {
        return IniciaSessao();
    } catch (const std::exception& erro) {
        ExibeMensagem(QString::fromUtf8(erro.what()), mtError, {mbOK});
        return false;
    }
}

bool TfrmMenu::IniciaSessao() {
    // The order matters: the settings name the server folder, the folder gives the cipher its key,
    // and the modules need an open connection. The || stops at the first step that refuses, so the
    // later ones do not run on missing settings.
    if (!Aplicacao->AbriArqIni() || !Aplicacao->AbriArqDat() || !Aplicacao->VersaoOk()) {
        return false;
    }
    // The cipher's key lies in the server folder, beside the connection file.
    DefineDiretorioChave(Aplicacao->LocalServidor);
    try {
        dmConexao->AtribuiConexao();
        dmConexao->SQLConnection->Open();
    } catch (const std::exception& erro) {
        // The cause goes to the log, while the user sees just the numbered message.
        qWarning() << "Conexão:" << erro.what();
        ExibeMensagem(QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados."), mtError,
                      {mbOK});
        return false;
    }
    if (!CriaModulos()) {
        return false;
    }
    ProcessoLoginAutomatico = ParametroProcesso(ParametrosLinha);
    Aplicacao->ProcessoLoginAutomatico = ProcessoLoginAutomatico;
    // The station address is settled before any login can run. FormClose compares the user's
    // stored mark with this same value when it releases the station.
    Aplicacao->IP = ProcessoLoginAutomatico.isEmpty() ? EnderecoIPLocal() : kEstacaoProcesso;
    if (!dmGeral->ConexaoOK() || !ChaveConfere()) {
        return false;
    }
    dmGeralBD->PreparaCampos();
    return true;
}

// A server folder without its key is a new installation only while the database holds no
// enciphered password; otherwise the key was lost, and one made now would read none of them.
bool TfrmMenu::ChaveConfere() {
    const QString chave = ArquivoChave();
    // The query runs just when the key file is missing. Its answer comes back as text, so the
    // count is compared with "0", and another answer refuses the start.
    if (QFileInfo::exists(chave) ||
        dmConexao->ExecutaSQLString(QStringLiteral(
            "select count(*) from GER_USUARIO where LENGTH(SENHA) > 0")) == QLatin1String("0")) {
        return true;
    }
    ExibeMensagem(QStringLiteral("O arquivo de chave [%1] não existe, mas as senhas do banco de dados foram "
                                 "cifradas com ele. Restaure-o da cópia de segurança.")
                      .arg(chave),
                  mtError, {mbOK});
    return false;
}

bool TfrmMenu::CriaModulos() {
    // A module whose sibling library is missing or refuses the database asks the program to end
    // after showing why: the start-up stops here, before any login could run.
    struct TRestauraTermino {
        // Puts the previous handler back however this method ends, also when a module's
        // constructor raises. The handler installed below holds a reference to the local encerrar,
        // which would dangle if it stayed in place after the return.
        const std::function<void()> anterior;
        ~TRestauraTermino() { TerminaAplicacao = anterior; }
    } restaura{TerminaAplicacao};
    bool encerrar = false;
    // The previous handler is still called, so a request to end keeps its usual effect; the flag
    // adds the knowledge that start-up must report failure.
    TerminaAplicacao = [&encerrar, termina = restaura.anterior] {
        encerrar = true;
        termina();
    };
    dmGeral = new TdmGeral(qApp);
    frmLogin = new TfrmLogin;
    // The window flags are passed along because setParent without them would turn the login window
    // into a plain child drawn inside this one.
    frmLogin->setParent(this, frmLogin->windowFlags());
    frmLogin->ParametrosLinha = ParametrosLinha;
    new TdmFuncoesGerais(qApp);
    new TdmGeralBD(qApp);
    new TdmRelatoriosQuelta(qApp);
    return !encerrar;
}

bool TfrmMenu::FormShow() {
    const QString usuario = ParametroChave(ParametrosLinha, QStringLiteral("/USU"), true);
    QString senha = ParametroChave(ParametrosLinha, QStringLiteral("/SEN"), true);
    // A relaunched program receives the password whole through its environment.
    const QString senhaHerdada = TomaSenhaRelancamento();
    // The inherited password is taken from the environment even when "/SEN" gives one, so that the
    // variable is gone before this process starts others. A password from the switch is
    // upper-cased, while the inherited one keeps its letters as they were.
    if (senha.isEmpty()) {
        senha = senhaHerdada;
    }
    const QString empresa = ParametroChave(ParametrosLinha, QStringLiteral("/EMP"), false);
    const QString revenda = ParametroChave(ParametrosLinha, QStringLiteral("/REV"), false);
    Aplicacao->MenuLoginAutomatico = ParametroChave(ParametrosLinha, QStringLiteral("/MEN"), false);
    if (!usuario.isEmpty() && !senha.isEmpty()) {
        Aplicacao->ELoginAutomatico = true;
    }
    if (Aplicacao->ELoginAutomatico) {
        PausaLoginAutomatico(2000);
    }
    // The login also creates the batch window, and an automatic batch runs to its end inside that
    // creation. By the time this call returns, the main window may therefore have been closed
    // already, which is why fechado_ is looked at next.
    if (!EfetuaLogin(usuario, senha, empresa, revenda)) {
        return false;
    }
    if (fechado_) {
        // The batch window's automatic run relaunched the program or ended it.
        return true;
    }
    Maximiza();
    IniciaVerificacaoMensagens();
    const QString menu = Aplicacao->MenuLoginAutomatico;
    if (!menu.isEmpty()) {
        // Without a scheduled process, "/MEN" is a command number, and text that is no number
        // raises to the caller. With one, it is the menu half of the key ExecutaAgenda looks up.
        if (ProcessoLoginAutomatico.isEmpty()) {
            bool ok = false;
            const int numero = menu.toInt(&ok);
            if (!ok) {
                throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(menu));
            }
            ExecutaItemMenu(numero);
        } else {
            ExecutaAgenda(menu);
        }
    }
    return true;
}

void TfrmMenu::Maximiza() {
    if (const QScreen* tela = screen()) {
        setGeometry(tela->availableGeometry());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool TfrmMenu::EfetuaLogin(const QString& Usuario, const QString& Senha, const QString& Empresa,
                           const QString& Revenda) {
    // True here means that the updater has been started, so this copy must end instead of logging
    // in. Callers see the same false as for a refused login, and both FormShow's caller and
    // command 12000 close the window on it.
    if (VerificaAtualizacao()) {
        return false;
    }
    if (!frmLogin->LogaUsuario(Usuario, Senha, Empresa, Revenda, QString(), QString())) {
        return false;
    }
    PreencheBarraStatus();
    AbreTelaLote();
    // Creating the batch window may have closed this one; a message timer must not start after
    // that.
    if (!fechado_) {
        IniciaVerificacaoMensagens();
    }
    return true;
}

void TfrmMenu::AbreTelaLote() {
    // The stored pointer counts only while the MDI area still lists its window, because the user
    // may have closed it since. JaExiste compares addresses and does not look inside the window,
    // so it can be asked about one that is gone.
    if (telaLote_ && JaExiste(telaLote_)) {
        telaLote_->show();
        mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(telaLote_->parentWidget()));
        return;
    }
    // The creator is handed in from outside, by the program's entry, which keeps this class free
    // of the batch window's type. While it is empty, nothing opens.
    if (CriaTelaLote) {
        telaLote_ = CriaTelaLote(*this);
    }
}

void TfrmMenu::Abretelaprograma1Click() {
    AbreTelaLote();
}

void TfrmMenu::ExecutaAgenda(const QString& Menu) {
    // Runs one scheduled process: its row names the form, the options panel and the button. The
    // menu command opens the form, which is then found by object name, given its saved options,
    // and made to work by a click on its button. The main window closes at the end, whether or not
    // the form was found.
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("MENU")).SetAsInteger(Menu.toInt());
    chave.CreateParam(ftInteger, QStringLiteral("CONTADOR")).SetAsInteger(ProcessoLoginAutomatico.toInt());
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    auto agenda = conexao.OpenCursor(
        QStringLiteral(
            "select MENU, FORMULARIO, PANEL, BOTAO, DIRETORIO, EMAIL_DESTINO, PERIODO, ULTIMA_GERACAO, CONTADOR "
            "from GER_AGENDAMENTO where MENU = :MENU and CONTADOR = :CONTADOR"),
        &chave);
    if (!agenda->Next()) {
        // Nobody waits at the screen of a scheduled process: the missing row goes to its message file.
        ExibeMensagem(QStringLiteral("Processo agendado [%1] do menu [%2] não encontrado.")
                          .arg(ProcessoLoginAutomatico, Menu),
                      mtError, {mbOK});
        close();
        return;
    }
    const int menu = agenda->Value(0).toInt();
    const QString formulario = agenda->Value(1).toString();
    const QString painel = agenda->Value(2).toString();
    const QString botao = agenda->Value(3).toString();
    const QString diretorio = agenda->Value(4).toString();
    const QString destino = agenda->Value(5).toString();
    const QString periodo = agenda->Value(6).toString();
    const QVariant ultima = agenda->Value(7);
    const int contador = agenda->Value(8).toInt();
    // The values have been copied out, and the cursor is closed before the command opens a form
    // with queries of its own and before the same row is updated.
    agenda.reset();
    mniItemFixoClick(menu);
    // The search covers all descendants of this window, so the form must have been opened inside
    // it under the object name stored in the row. If it is not found, the time of the last run
    // stays unchanged.
    if (QWidget* tela = formulario.isEmpty() ? nullptr : findChild<QWidget*>(formulario)) {
        Aplicacao->AgendCamin = diretorio;
        Aplicacao->AgendDest = destino;
        // The scheduled values replace what the form restored for its user, their dates rolled to
        // today, and are kept for the next run.
        if (QWidget* opcoes = painel.isEmpty() ? nullptr : tela->findChild<QWidget*>(painel)) {
            dmFuncoesGerais->RestauraAgenda(*tela, *opcoes, contador, menu);
            // A row that has never run has a null date, which is passed on as 0.
            dmFuncoesGerais->AtualizaDatas(*tela, *opcoes, periodo,
                                           ultima.isNull() ? 0 : DateOf(VariantAsDateTime(ultima)));
            dmFuncoesGerais->GravaAgenda(*tela, *opcoes, true, contador, menu, botao);
        }
        TParams momento = chave;
        momento.CreateParam(ftDateTime, QStringLiteral("ULTIMA"))
            .SetAsDateTime(Aplicacao->DataHora(false, true));
        // The time is written before the button is clicked, so it records when the run started and
        // not that it succeeded.
        conexao.Execute(
            QStringLiteral("update GER_AGENDAMENTO set ULTIMA_GERACAO = :ULTIMA where MENU = :MENU and "
                           "CONTADOR = :CONTADOR"),
            &momento);
        if (auto* acao = botao.isEmpty() ? nullptr : tela->findChild<QAbstractButton*>(botao)) {
            acao->click();
        }
        // Inside the MDI area the frame has to be closed, as closing just the content would go
        // past it; a form opened outside the area is closed itself.
        if (auto* moldura = qobject_cast<QMdiSubWindow*>(tela->parentWidget())) {
            moldura->close();
        } else {
            tela->close();
        }
    }
    close();
}

bool TfrmMenu::eventFilter(QObject* objeto, QEvent* evento) {
    // The filter is installed on the status bar and its four labels, so a label arriving here is
    // one of the panels. Returning true keeps the double click from being handled further.
    if (evento->type() == QEvent::MouseButtonDblClick &&
        (objeto == barAmbiente || qobject_cast<QLabel*>(objeto) != nullptr)) {
        TrocaAmbiente();
        return true;
    }
    return QMainWindow::eventFilter(objeto, evento);
}

void TfrmMenu::TrocaAmbiente() {
    // The windows are closed before the dialog opens, since what they show belongs to the current
    // company and branch. They stay closed if the dialog is cancelled.
    FechaJanelas();
    TfrmMntAmbiente ambiente(this);
    if (ambiente.exec() != QDialog::Accepted) {
        return;
    }
    // The old values are kept because BuscaDadosRevenda reads the new ones from the context. If it
    // refuses them, the three values go back, the session is moved back to the old pair, and the
    // old branch's data is loaded again.
    const TDateTime data = Aplicacao->DataProcessamento;
    const int empresa = Aplicacao->Empresa;
    const int revenda = Aplicacao->Revenda;
    Aplicacao->DataProcessamento = ambiente.NovaData;
    Aplicacao->Empresa = ambiente.NovaEmpresa;
    Aplicacao->Revenda = ambiente.NovaRevenda;
    if (!Aplicacao->BuscaDadosRevenda(true)) {
        Aplicacao->DataProcessamento = data;
        Aplicacao->Empresa = empresa;
        Aplicacao->Revenda = revenda;
        TfrmMntAmbiente::MoveSessao(empresa, revenda);
        Aplicacao->BuscaDadosRevenda(true);
        return;
    }
    PreencheBarraStatus();
    auto vendedor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select vendedor from fat_vendedor  where empresa = ") +
        QString::number(Aplicacao->Empresa) + QStringLiteral("   and revenda = ") +
        QString::number(Aplicacao->Revenda) + QStringLiteral("   and usuario = ") +
        QString::number(Aplicacao->Usuario));
    if (vendedor->Next()) {
        Aplicacao->VendedorUsuario = vendedor->Value(0).toInt();
    }
    vendedor.reset();
    AbreTelaLote();
}

QMdiSubWindow* TfrmMenu::AdicionaJanela(QWidget& Janela) {
    // A size set explicitly wins over the window's own suggestion.
    const QSize desenho = Janela.testAttribute(Qt::WA_Resized) ? Janela.size() : Janela.sizeHint();
    QMdiSubWindow* moldura = mdiArea->addSubWindow(&Janela);
    // The frame's title and border around the window, as the frame measures them.
    const QSize moldurado = desenho + moldura->sizeHint() - Janela.sizeHint();
    // With a design of 800x600, a window hint of 400x300 and a frame hint of 410x330, the border
    // takes 10x30 and the frame becomes 810x630. Width and height are each cut to the visible
    // area, so on one of 1024x600 the result is 810x600.
    moldura->resize(moldurado.boundedTo(mdiArea->viewport()->size()));
    return moldura;
}

void TfrmMenu::ExibeCorreio() {
    // The mail window is reused while the MDI area still lists it; once closed, a new one is made.
    if (!correio_ || !JaExiste(correio_)) {
        correio_ = new TfrmCorreio;
        AdicionaJanela(*correio_);
    }
    correio_->show();
    mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(correio_->parentWidget()));
}

void TfrmMenu::FechaJanelas() {
    mdiArea->closeAllSubWindows();
    Aplicacao->SetPosicaoForm(60);
}

void TfrmMenu::IniciaVerificacaoMensagens() {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(Aplicacao->Usuario);
    auto usuario = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select INTERVALO_MSG from GER_USUARIO where USUARIO = :USUARIO"), &params);
    // A user without a row counts as 0 minutes. The interval is stored in minutes and the timer
    // counts milliseconds: 5 gives 300000. The old timer is stopped first, so that a new login
    // with interval 0 does not go on with the previous user's interval.
    const int minutos = usuario->Next() ? usuario->Value(0).toInt() : 0;
    tmrIntervaloMsg->stop();
    // An interval of 0 checks once, now, and never again.
    if (minutos > 0) {
        tmrIntervaloMsg->setInterval(minutos * 60000);
        tmrIntervaloMsg->start();
    }
    tmrIntervaloMsgTimer();
}

void TfrmMenu::tmrIntervaloMsgTimer() {
    bool mensagem = false;
    bool autoriza = false;
    bool solicita = false;
    // The three flags are filled by reference. Their texts are joined into one, such as "Nova
    // mensagem - Autorização pendente", and with none set the panel is cleared. The same panel
    // shows the menu hints of DisplayHint, so the later of the two replaces the other.
    dmGeral->IntervaloMsgTimer(Aplicacao->Usuario, mensagem, autoriza, solicita);
    QStringList avisos;
    if (mensagem) {
        avisos.append(QStringLiteral("Nova mensagem"));
    }
    if (autoriza) {
        avisos.append(QStringLiteral("Autorização pendente"));
    }
    if (solicita) {
        avisos.append(QStringLiteral("Autorização respondida"));
    }
    pnlStatus[2]->setText(avisos.join(QStringLiteral(" - ")));
}

void TfrmMenu::PreencheBarraStatus() {
    pnlStatus[0]->setText(DateToStr(Aplicacao->DataProcessamento));
    pnlStatus[1]->setText(QStringLiteral("Usuário: ") + Aplicacao->LoginUsuario);
    pnlStatus[2]->clear();
    pnlStatus[3]->setText(QStringLiteral("Empresa/Revenda [") + QString::number(Aplicacao->Empresa) +
                          QStringLiteral(".") + QString::number(Aplicacao->Revenda) + QStringLiteral("] - ") +
                          Aplicacao->RevendaRodape);
}

bool TfrmMenu::VerificaAtualizacao() {
    // Answers true in one case alone: the updater was started and this copy has to make room for
    // it. A missing update folder or an updater that does not start shows its message, yet returns
    // false, so the login goes on.
    const QFileInfo programa(QCoreApplication::applicationFilePath());
    const QDateTime atual = programa.lastModified();
    if (Aplicacao->DirAtualizacao.isEmpty() || !QDir(Aplicacao->DirAtualizacao).exists()) {
        ExibeMensagem(
            QStringLiteral("Não foi possível localizar o diretório configurado para verificar se há nova "
                           "versão do Vorn DMS.\r\nConfigure-o para poder utilizar o sistema."),
            mtConfirmation, {mbOK});
        return false;
    }
    const QFileInfo candidato(
        ConfigAplicacao::ArquivoNaPasta(Aplicacao->DirAtualizacao, programa.fileName()));
    // The candidate has this program's own file name and must be strictly newer; an equal
    // modification time counts as the same version.
    if (!candidato.exists() || candidato.lastModified() <= atual) {
        return false;
    }
    // Started with an argument list: no shell sees the paths.
    const QString atualizador = QDir(programa.absolutePath()).filePath(QStringLiteral("QORUpd"));
    // Started detached, so that the updater lives on when this program ends.
    if (QProcess::startDetached(
            atualizador, {candidato.absoluteFilePath(), programa.absoluteFilePath(), programa.fileName()})) {
        return true;
    }
    ExibeMensagem(
        QStringLiteral("[Erro 2099] Não foi possível realizar a atualização do Vorn DMS.\r\nArquivo "
                       "QuelteUpd.exe não encontrado."),
        mtError, {mbOK});
    return false;
}

QAction* TfrmMenu::ItemFixo(QMenu& menu, const QString& caption, int Tag) {
    QAction* item = menu.addAction(caption);
    item->setObjectName(QStringLiteral("mni%1").arg(Tag));
    item->setData(Tag);
    // The number is captured by value and also stored as the action's data. Fixed items are not
    // entered in lstMenus, so the builder does not count them among its own entries.
    connect(item, &QAction::triggered, this, [this, Tag] { mniItemFixoClick(Tag); });
    return item;
}

void TfrmMenu::mniItemFixoClick(int Tag) {
    // The use is recorded before the command runs, so the row holds the user, company and branch
    // under which it was chosen, even when the command changes them or closes the program.
    RegistraUsoMenu(Tag);
    switch (Tag) {
        case 11000:
            TrocaAmbiente();
            break;
        case 12000:
            // Empty values leave the identification to the login window. A login that does not go
            // through ends the program, so nobody carries on in the earlier user's session.
            if (!EfetuaLogin(QString(), QString(), QString(), QString())) {
                close();
            }
            break;
        case 14000: {
            TfrmMntSenha troca(this);
            troca.exec();
            break;
        }
        case 16000:
            ExibeCorreio();
            break;
        case 19000:
            close();
            break;
        case 42900:
            AbreTelaLote();
            break;
        case 982000:
            mdiArea->cascadeSubWindows();
            break;
        case 983000:
            mdiArea->tileSubWindows();
            break;
        case 984000:
            FechaJanelas();
            break;
        case 999000:
            ExibeSobre();
            break;
        // A menu row of type "F" whose number has no case ends up here and gets the message.
        default:
            ExibeMensagem(QStringLiteral("Função Inválida. Opção: ") + QString::number(Tag), mtCustom,
                          {mbOK});
            break;
    }
}

// The use of a command is a statistic: a failed insert stops nothing.
void TfrmMenu::RegistraUsoMenu(int Tag) {
    if (!dmConexao || !Aplicacao) {
        return;
    }
    dmConexao->ExecutaDML(
        QStringLiteral(" insert into ger_log_acesso_menu  (usuario, empresa, revenda, menu, "
                       "datahora_acesso)  values ( ") +
        QString::number(Aplicacao->Usuario) + QStringLiteral(",") + QString::number(Aplicacao->Empresa) +
        QStringLiteral(",") + QString::number(Aplicacao->Revenda) + QStringLiteral(",") +
        QString::number(Tag) + QStringLiteral(",") +
        DataHoraPSql(Aplicacao->BancoDados, Aplicacao->DataHora(false, true)) + QStringLiteral(")"));
}

void TfrmMenu::ExibeSobre() {
    if (!frmSobre_) {
        frmSobre_ = new TFrmSobre(this);
        // The window has this one as its parent, and the flag keeps it a separate top-level
        // window. It is created once and shown again on later calls.
        frmSobre_->setWindowFlag(Qt::Window);
    }
    frmSobre_->show();
    frmSobre_->raise();
    frmSobre_->activateWindow();
}

void TfrmMenu::MonitordeSQLmonitortxt1Click() {
    // The action has already switched its check mark when this runs, so isChecked gives the new
    // state.
    const bool ligado = MonitordeSQLmonitortxt1->isChecked();
    dmConexao->HabilitaMonitor(ligado);
    pnlStatus[0]->setText(ligado ? QStringLiteral("Monitor") : DateToStr(Aplicacao->DataProcessamento));
}

// ---------------------------------------------------------------------------------------------
// The menu builder.

std::vector<TfrmMenu::TLinhaMenu> TfrmMenu::LeMenus(QAction* Item, bool Filhos) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(Aplicacao->Usuario);
    // Without an item the top level is read, the rows whose parent is null; with one, the rows
    // whose parent is that item's number.
    QString pai = QStringLiteral(" is null ");
    if (Item) {
        pai = QStringLiteral(" = :PAI");
        params.CreateParam(ftInteger, QStringLiteral("PAI")).SetAsInteger(Item->data().toInt());
    }
    const QString colunas = QStringLiteral("select M.MENU, M.MENU_PAI, M.DES_MENU, M.TIPO, M.PROGRAMA");
    QString sql;
    // A user with a group sees the active rows granted to him in this company and branch, plus
    // those on the list of entries visible to everyone. Group 0 needs no grants, and user 0 sees
    // inactive rows as well.
    if (Aplicacao->GrupoUsu != 0) {
        QStringList sempreVisiveis;
        for (int i = 0; i < Aplicacao->LstMenuSempreVisivel.Count(); ++i) {
            sempreVisiveis << QString::number(Aplicacao->LstMenuSempreVisivel.GetInts(i));
        }
        // SQL does not accept an empty "in ()", so an empty list becomes "in (null)", which
        // matches no row.
        const QString lista =
            QStringLiteral(" in (") +
            (sempreVisiveis.isEmpty() ? QStringLiteral("null") : sempreVisiveis.join(u',')) +
            QStringLiteral(")");
        // The named parameter appears once per half: each half gets its own copy.
        QString pai2 = pai;
        if (Item) {
            pai2 = QStringLiteral(" = :PAI2");
            params.CreateParam(ftInteger, QStringLiteral("PAI2")).SetAsInteger(Item->data().toInt());
        }
        // The union removes duplicates, so a row that is both granted and on the visible list
        // comes once. When a level is being built, separators need no grant; when children are
        // being looked for, they are left out of the second half, as a separator alone makes no
        // submenu.
        sql = colunas +
              QStringLiteral(
                  " from  GER_MENU M, GER_USUARIO_MENU U where M.MENU     = U.MENU and   M.MENU_PAI ") +
              pai +
              QStringLiteral(
                  " and   U.EMPRESA  = :EMPRESA and   U.REVENDA  = :REVENDA and   U.USUARIO  = "
                  ":USUARIO and   M.ATIVO    = 'S'") +
              QStringLiteral(" union ") + colunas + QStringLiteral(" from  GER_MENU M where M.MENU_PAI ") +
              pai2 + QStringLiteral(" and   M.ATIVO      = 'S'") +
              (Filhos
                   ? QStringLiteral(" and   M.MENU") + lista
                   : QStringLiteral(" and  (M.MENU") + lista + QStringLiteral("   or  M.DES_MENU   = '-')")) +
              QStringLiteral(" order by 1");
    } else {
        sql =
            QStringLiteral("select MENU, MENU_PAI, DES_MENU, TIPO, PROGRAMA from  GER_MENU where MENU_PAI ") +
            pai + (Aplicacao->Usuario != 0 ? QStringLiteral(" and   ATIVO = 'S'") : QString()) +
            QStringLiteral(" order by MENU");
    }
    // The rows are read in full before any is placed, because placing one looks for its children
    // and runs this query again for the level below.
    std::vector<TLinhaMenu> linhas;
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    while (cursor->Next()) {
        linhas.push_back({cursor->Value(0).toInt(), cursor->Value(2).toString(), cursor->Value(3).toString(),
                          cursor->Value(4).toString()});
    }
    return linhas;
}

void TfrmMenu::MontaMenu(QAction* Item) {
    // Connected once, although this method runs for several levels; a second connection would
    // handle each hover twice.
    if (!dicaInstalada_) {
        connect(mnuPrincipal, &QMenuBar::hovered, this,
                [this](QAction* acao) { DisplayHint(acao->toolTip()); });
        dicaInstalada_ = true;
    }
    for (const TLinhaMenu& linha : LeMenus(Item, false)) {
        if (MenuDestePrograma(linha.Menu)) {
            PoeItemMenu(Item, linha);
        }
    }
    // Marks this parent as complete, with 0 standing for the menu bar, so that
    // MenuPrincipalHighlighted does not load the level again. The list is sorted again after the
    // addition for the Find calls that follow.
    lstPossuiTodosFilhos.Add(Item ? Item->data().toInt() : 0);
    lstPossuiTodosFilhos.Sort();
}

bool TfrmMenu::PossuiFilhos(QAction* Item) {
    int posicao = 0;
    // Does more than answer: it places the first child not yet in the menu and stops there. That
    // one child gives the item a submenu that can open, and opening it loads the others through
    // MenuPrincipalHighlighted. As PoeItemMenu calls back here for the child, one branch is built
    // down to its first leaf.
    for (const TLinhaMenu& linha : LeMenus(Item, true)) {
        if (linha.Menu == 220004 || linha.DesMenu == QLatin1String("-") ||
            lstMenus.Find(linha.Menu, posicao)) {
            continue;
        }
        PoeItemMenu(Item, linha);
        return true;
    }
    return false;
}

void TfrmMenu::PoeItemMenu(QAction* Pai, const TLinhaMenu& Linha) {
    QWidget* destino = mnuPrincipal;
    if (Pai) {
        // The submenu is made with the first child. Its aboutToShow is what loads the remaining
        // children, so a level costs its full query only when it is opened.
        if (!Pai->menu()) {
            auto* submenu = new QMenu(this);
            submenu->setObjectName(Pai->objectName() + QStringLiteral("Menu"));
            connect(submenu, &QMenu::aboutToShow, this, [this, Pai] { MenuPrincipalHighlighted(Pai); });
            connect(submenu, &QMenu::hovered, this, [this](QAction* acao) { DisplayHint(acao->toolTip()); });
            Pai->setMenu(submenu);
        }
        destino = Pai->menu();
    }
    int posicao = 0;
    const bool separador = Linha.DesMenu == QLatin1String("-");
    // A number is placed once in the whole menu. This is also what lets MontaMenu pass over the
    // child that PossuiFilhos had placed earlier.
    if (lstMenus.Find(Linha.Menu, posicao)) {
        return;
    }
    // The last entry the builder placed here (the window's own fixed menu does not count).
    QAction* anterior = nullptr;
    for (QAction* acao : destino->actions()) {
        if (lstMenus.Find(acao->data().toInt(), posicao)) {
            anterior = acao;
        }
    }
    // A separator is refused at the start of the builder's entries and right after another: "-",
    // A, "-", "-", B comes out as A, "-", B.
    if (separador && (!anterior || anterior->isSeparator())) {
        return;
    }
    auto* item = new QAction(Linha.DesMenu, this);
    item->setObjectName(QStringLiteral("mni%1").arg(Linha.Menu));
    // The number must be stored before PossuiFilhos runs, since LeMenus takes the parent's key
    // from it.
    item->setData(Linha.Menu);
    item->setToolTip(QStringLiteral("MenuOpcao:%1").arg(Linha.Menu));
    item->setSeparator(separador);
    // Recorded before its children are looked for, so a row that names itself as an ancestor ends.
    lstMenus.Add(Linha.Menu);
    lstMenus.Sort();
    // The handlers capture this copy, because Linha refers to a row that is gone by the time the
    // user clicks.
    const int numero = Linha.Menu;
    if (!separador) {
        // The order of the tests decides: an item with children just opens its submenu, even when
        // its row also names a program. After that, type "F" leads to the commands handled here
        // and a program name to an external start.
        if (PossuiFilhos(item)) {
            // The submenu fills itself when it opens.
        } else if (Linha.Tipo == QLatin1String("F")) {
            connect(item, &QAction::triggered, this, [this, numero] { mniItemFixoClick(numero); });
        } else if (!Linha.Programa.isEmpty()) {
            connect(item, &QAction::triggered, this, [this, numero] { mniItemVariavelClick(numero); });
        } else if (numero == 980000) {
            connect(item, &QAction::triggered, this, [this, item] { MenuPrincipalHighlighted(item); });
        }
    }
    destino->addAction(item);
}

void TfrmMenu::MenuPrincipalHighlighted(QAction* Item) {
    int posicao = 0;
    if (!lstPossuiTodosFilhos.Find(Item ? Item->data().toInt() : 0, posicao)) {
        MontaMenu(Item);
    }
}

void TfrmMenu::DisplayHint(const QString& Hint) {
    // The text after a "|" is the long form of a hint, and without one the whole text is used.
    // "MenuOpcao:" has 10 characters, so "MenuOpcao:220010" shows "220010"; a hint without that
    // prefix clears the panel.
    const int barra = Hint.indexOf(QLatin1Char('|'));
    const QString longo = barra >= 0 ? Hint.mid(barra + 1) : Hint;
    pnlStatus[2]->setText(longo.startsWith(QLatin1String("MenuOpcao:")) ? longo.mid(10, 20) : QString());
}

void TfrmMenu::mniItemVariavelClick(int Menu) {
    // The row is read again at the click, so a program path changed since the menu was built takes
    // effect.
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("MENU")).SetAsInteger(Menu);
    auto linha = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select PROGRAMA, PARAMETROS from GER_MENU where MENU = :MENU"), &chave);
    if (!linha->Next()) {
        ExibeMensagem(QStringLiteral("[Erro 2013] Programa não foi encontrado."), mtError, {mbOK});
        return;
    }
    const QString programa = linha->Value(0).toString();
    const QString parametros = linha->Value(1).toString();
    linha.reset();
    // No shell reads the row's text, and the password never shows in a process list: the programs
    // that log in with the session's user take the password from their environment.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Removed first, so that a password inherited by this process cannot pass to programs that
    // should not receive it.
    ambiente.remove(QString::fromLatin1(VariavelSenhaRelancamento));
    QStringList argumentos;
    // These two programs get the login name as their sole argument, and the parameters of the row
    // are not used. For the others the text is split at spaces, with quotes keeping words
    // together: a "b c" gives two arguments.
    if (Menu == 40001 || Menu == 100001) {
        argumentos << Aplicacao->LoginUsuario;
        PreparaSenhaRelancamento(ambiente, Aplicacao->sPbSenhaUsuario);
    } else {
        argumentos = QProcess::splitCommand(parametros);
    }
    const QString executavel = ProgramaNaPasta(Aplicacao->PastaExecutavel, programa);
    QProcess processo;
    processo.setProgram(executavel);
    processo.setArguments(argumentos);
    processo.setProcessEnvironment(ambiente);
    // An empty path covers a missing file, one outside the program folder and one that cannot be
    // executed. It shows the same message as a start that fails.
    if (executavel.isEmpty() || !processo.startDetached()) {
        ExibeMensagem(QStringLiteral("[Erro 2014] Programa não encontrado no Diretório: [%1]. \r\nAcesse: "
                                     "Configuração > Cadastros > Menus/Usuários > Manutenção de Menus.\r\n"
                                     "Encontre a aplicação desejada e Ajuste o diretório correspondente à "
                                     "localização correta do programa.")
                          .arg(programa),
                      mtError, {mbOK});
    }
}

bool TfrmMenu::JaExiste(const QWidget* PForm) const {
    for (QMdiSubWindow* janela : mdiArea->subWindowList()) {
        // Callers may hold either the frame or the window inside it, so both are compared.
        if (janela == PForm || janela->widget() == PForm) {
            return true;
        }
    }
    return false;
}

void TfrmMenu::FormClose() {
    // A close can come more than once, for instance from a batch run and then from the program's
    // entry, and the mark must be released once.
    if (fechado_ || !dmConexao || !Aplicacao) {
        return;
    }
    // Set before the work below, because EfetuaLogin and FormShow read it when control returns to
    // them.
    fechado_ = true;
    try {
        dmConexao->HabilitaMonitor(false);
        if (!Aplicacao->LoginUsuario.isEmpty()) {
            // The condition on IP clears the mark only while it is still this station's: a user
            // who has since entered at another station keeps the mark made there.
            dmConexao->ExecutaDML(QStringLiteral(" update ger_usuario  set IP = null  where usuario = ") +
                                  QString::number(Aplicacao->Usuario) + QStringLiteral(" and   IP = ") +
                                  QuotedStr(Aplicacao->IP));
        }
    } catch (const std::exception& erro) {
        // Clearing the station mark at the end is best effort.
        qWarning() << "Estação do usuário não liberada:" << erro.what();
    }
}

void TfrmMenu::closeEvent(QCloseEvent* event) {
    // The inner windows close first, while the connection and the session are still in use, and
    // the station mark is released after them.
    mdiArea->closeAllSubWindows();
    FormClose();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Saved form options.

std::unique_ptr<TClientDataSet> TfrmMenu::AbreDefault(QWidget& PForm, int Contador, int Contador1) {
    std::unique_ptr<TClientDataSet> dados;
    // Contador1 widens the read: with 0 the row of Contador is wanted, while with 999 the rows of
    // all counters below 999 come in one query, enough for a form with several panels.
    const QString sql = QStringLiteral("SELECT * FROM GER_DEFAULT WHERE EMPRESA = ") +
                        QString::number(Aplicacao->Empresa) + QStringLiteral(" AND REVENDA = ") +
                        QString::number(Aplicacao->Revenda) + QStringLiteral(" AND FORMULARIO = ") +
                        QuotedStr(PForm.objectName()) + QStringLiteral(" AND USUARIO = ") +
                        QString::number(Aplicacao->Usuario) + QStringLiteral(" AND (CONTADOR = ") +
                        QString::number(Contador) + QStringLiteral(" or CONTADOR < ") +
                        QString::number(Contador1) + QStringLiteral(")");
    if (!dmConexao->RetornaDataset(dados, sql, QStringLiteral("GER_DEFAULT"),
                                   QStringLiteral("EMPRESA;REVENDA;FORMULARIO;USUARIO;CONTADOR"))) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    return dados;
}

// The leading :: is needed because the member has the same name as the free function and hides it.
void TfrmMenu::ObjetoToDefault(QWidget&, QWidget& PPai, QString& config) {
    ::ObjetoToDefault(PPai, config);
}

void TfrmMenu::DefaultToObjeto(QWidget&, QWidget& PPai, const QString& config) {
    ::DefaultToObjeto(PPai, config);
}

void TfrmMenu::GravaDefault(QWidget& PForm, QWidget& PPai, bool PGravar, int Contador,
                            const QString& Titulo) {
    auto dados = AbreDefault(PForm, Contador, 0);
    // Not saving means forgetting: the stored row, if there is one, is deleted.
    if (!PGravar) {
        if (!dados->IsEmpty()) {
            dados->Delete();
        }
        return;
    }
    if (dados->IsEmpty()) {
        dados->Append();
    } else {
        dados->Edit();
    }
    // ObjetoToDefault appends to the text, so what an earlier save left in this member has to go
    // first.
    Config.clear();
    ObjetoToDefault(PForm, PPai, Config);
    dados->FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    dados->FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    dados->FieldByName(QStringLiteral("FORMULARIO")).SetAsString(PForm.objectName());
    dados->FieldByName(QStringLiteral("USUARIO")).SetAsInteger(Aplicacao->Usuario);
    dados->FieldByName(QStringLiteral("CONTADOR")).SetAsInteger(Contador);
    dados->FieldByName(QStringLiteral("CONFIGURACAO")).SetAsString(Config);
    dados->FieldByName(QStringLiteral("TITULO")).SetAsString(Titulo);
    dados->Post();
}

namespace {

const QString kConsultaDefault = QStringLiteral(
    "SELECT CONFIGURACAO FROM GER_DEFAULT WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND FORMULARIO = "
    ":FORMULARIO AND USUARIO = :USUARIO AND CONTADOR = :CONTADOR");

std::optional<QString> LeDefault(const QString& sql,
                                 const std::vector<std::pair<const char*, QVariant>>& chave) {
    TParams params;
    for (const auto& [nome, valor] : chave) {
        // Text values become string parameters and everything else an integer, so a key value must
        // be one of these two kinds.
        const bool texto = valor.typeId() == QMetaType::QString;
        TParam& param = params.CreateParam(texto ? ftString : ftInteger, QString::fromLatin1(nome));
        if (texto) {
            param.SetAsString(valor.toString());
        } else {
            param.SetAsInteger(valor.toInt());
        }
    }
    auto linha = dmConexao->SQLConnection->OpenCursor(sql, &params);
    // No row gives nullopt, which differs from a row with an empty text: in the first case the
    // caller leaves the controls alone.
    if (!linha->Next()) {
        return std::nullopt;
    }
    return linha->Value(0).toString();
}

}  // namespace

void TfrmMenu::RestauraDefault(QWidget& PForm, QWidget& PPai, int Contador, bool spContadores, bool bpAberto,
                               const TLeituraDefault& leitura) {
    try {
        // A form with several panels reads once. The first call passes spContadores true and
        // bpAberto false and keeps the rows, the next ones pass both true and reuse them, and the
        // last passes spContadores false, which frees them. A single panel passes both false and
        // takes this short road with one row; leitura, when given, does that read with the same
        // query and key.
        if (!spContadores && (!bpAberto || !cdsDefault_)) {
            // Nothing is kept for another panel: the panel's one row is all there is to read.
            cdsDefault_.reset();
            const std::vector<std::pair<const char*, QVariant>> chave = {{"EMPRESA", Aplicacao->Empresa},
                                                                         {"REVENDA", Aplicacao->Revenda},
                                                                         {"FORMULARIO", PForm.objectName()},
                                                                         {"USUARIO", Aplicacao->Usuario},
                                                                         {"CONTADOR", Contador}};
            const std::optional<QString> config =
                leitura ? leitura(kConsultaDefault, chave) : LeDefault(kConsultaDefault, chave);
            if (config) {
                DefaultToObjeto(PForm, PPai, *config);
            }
            return;
        }
        if (!bpAberto || !cdsDefault_) {
            cdsDefault_ = AbreDefault(PForm, Contador, spContadores ? 999 : 0);
        }
        cdsDefault_->SetFilter(QStringLiteral("CONTADOR = ") + QString::number(Contador));
        cdsDefault_->SetFiltered(true);
        if (!cdsDefault_->IsEmpty()) {
            cdsDefault_->First();
            DefaultToObjeto(PForm, PPai, cdsDefault_->FieldByName(QStringLiteral("CONFIGURACAO")).AsString());
        }
        // The filter is removed so that the next panel can find its own row in the kept set.
        cdsDefault_->SetFiltered(false);
        cdsDefault_->SetFilter(QString());
        if (!spContadores) {
            cdsDefault_.reset();
        }
    } catch (const std::exception&) {
        // A failed read or a value that does not convert ends here. The kept rows are dropped, and
        // the delete below takes the rows of all counters of this form for the user in this
        // company and branch, so the same text cannot fail again at the next opening.
        cdsDefault_.reset();
        ExibeMensagem(
            QStringLiteral("Não foi possível restaurar as opções de filtro gravadas para seu usuário nesta "
                           "tela. As opções de filtro serão apagadas e serão recriadas na próxima vez que "
                           "forem informadas."),
            mtInformation, {mbOK});
        if (!dmConexao->ExecutaDML(
                QStringLiteral(" delete   from GER_DEFAULT  where FORMULARIO = ") +
                QuotedStr(PForm.objectName()) + QStringLiteral("    and EMPRESA    = ") +
                QString::number(Aplicacao->Empresa) + QStringLiteral("    and REVENDA    = ") +
                QString::number(Aplicacao->Revenda) + QStringLiteral("    and USUARIO    = ") +
                QString::number(Aplicacao->Usuario))) {
            throw Exception(dmConexao->GetMensagemErro());
        }
    }
}
