/*
 * Runs the login dialog and the login sequence behind it. LogaUsuario prepares the fields and then
 * submits values from its arguments, submits two command-line parameters, or shows the dialog. All
 * three ways reach btnOkClick, which checks the user, password or token, branch, password age and
 * open sessions against the database and fills Aplicacao on the way. The outcome travels in the
 * dialog result and in bPbEncerra, so a step that returns without setting Accepted means no login.
 * A lock file per program and user tells a later start on the same station whether the copy that
 * opened a session is still running.
 */
#include "modules/general/session/ufrmLogin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QDateEdit>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsArquivos.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/udmGeralServicos.h"
#include "modules/general/session/udmGeralSkins.h"
#include "modules/general/session/ufrmMntSenha.h"
#include "platform/data/ClientDataSet.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/TextUtils.h"

TfrmLogin* frmLogin = nullptr;

namespace {

// Shown both for an unknown login and for a wrong password, so the text does not tell the two
// cases apart.
const QString kSenhaInvalida = QStringLiteral("Usuário ou senha inválida.");
// When Aplicacao->IP has this value, step 15 of btnOkClick skips the notice about another station.
const QString kEstacaoProcesso = QStringLiteral("999.999.999.999");

QString Num(qint64 valor) {
    return QString::number(valor);
}

// Runs a query and hands over the dataset. A failed query throws with the connection's message, so
// callers only have to test IsEmpty.
std::unique_ptr<TClientDataSet> Le(const QString& sql) {
    std::unique_ptr<TClientDataSet> dados;
    if (!dmConexao->RetornaDataset(dados, sql)) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    return dados;
}

// A column that the row does not have reads as empty text, so a flag test against "S" or "N" is
// then simply false.
QString Texto(const TClientDataSet& dados, const char* campo) {
    TField* f = dados.FindField(QLatin1String(campo));
    return f ? f->AsString() : QString();
}

}  // namespace

QString ArquivoLogQuelta() {
    return ConfigAplicacao::ArquivoNaPasta(Aplicacao->PastaExecutavel, QStringLiteral("logquelta.txt"));
}

namespace {

// The automatic login's log; when it cannot be written the text goes to the error output.
void GravaLogLogin(const QString& texto) {
    try {
        GravaLogArquivo(ArquivoLogQuelta(), texto);
    } catch (const Exception& erro) {
        std::fprintf(stderr, "%s\n(%s)\n", qUtf8Printable(texto), qUtf8Printable(erro.Message()));
        std::fflush(stderr);
    }
}

// The lock of this copy's session on this station, held until the process ends.
struct TSessaoNaEstacao {
    QString arquivo;
    // -1 means no lock is held. The descriptor has to stay open, because closing it releases the
    // flock.
    int fd = -1;
};

// One static object per process, so a second login in the same process finds the lock taken by the
// first.
TSessaoNaEstacao& SessaoNaEstacao() {
    static TSessaoNaEstacao sessao;
    return sessao;
}

// Takes the lock of a session file; -1 while another running copy holds it.
int TravaSessaoNaEstacao(const QString& arquivo) {
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor; an inherited copy
    // would hold the lock after this process had ended. An open that fails also yields -1, which
    // callers treat like a lock held elsewhere.
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes the call return at once instead of waiting for the other copy to end.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// This copy now runs the user's session here: the lock says so to a later start on this station.
void MarcaSessaoNaEstacao(int usuario) {
    TSessaoNaEstacao& sessao = SessaoNaEstacao();
    const QString arquivo = TfrmLogin::ArquivoSessaoNaEstacao(usuario);
    // The same user logging in again keeps the lock already held. Opening the file a second time
    // would collide with this process's own lock, since flock belongs to the open file
    // description.
    if (sessao.fd >= 0 && sessao.arquivo == arquivo) {
        return;
    }
    if (sessao.fd >= 0) {
        ::close(sessao.fd);
    }
    // If the lock was not obtained, fd stays -1 and the next call for the same user tries again,
    // because the test above requires a valid descriptor.
    sessao = {arquivo, TravaSessaoNaEstacao(arquivo)};
}

// No running copy of this program, other than this one, has the user's session on this station.
bool SessaoNaEstacaoLivre(int usuario) {
    const QString arquivo = TfrmLogin::ArquivoSessaoNaEstacao(usuario);
    // A lock held by this process counts as free. It must be tested first, since a second open of
    // the file would be refused by our own lock.
    if (SessaoNaEstacao().fd >= 0 && SessaoNaEstacao().arquivo == arquivo) {
        return true;
    }
    // Only a probe: the lock is taken and released again straight away. MarcaSessaoNaEstacao takes
    // the lasting one after the session is recorded.
    const int fd = TravaSessaoNaEstacao(arquivo);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

// Builds a hidden file name in the program's folder from the executable name and the user number.
// For an executable "app" and user 12 it is ".app.sessao.12", so different programs or users do
// not block each other.
QString TfrmLogin::ArquivoSessaoNaEstacao(int Usuario) {
    return ConfigAplicacao::ArquivoNaPasta(
        Aplicacao->PastaExecutavel, QStringLiteral(".") +
                                        QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                                        QStringLiteral(".sessao.") + QString::number(Usuario));
}

// mid(1) drops the program name, so ParametrosLinha holds just the real parameters.
TfrmLogin::TfrmLogin(QWidget* parent)
    : QDialog(parent), ParametrosLinha(QCoreApplication::arguments().mid(1)) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Identificação "));
    edtUsuario = new QLineEdit(this);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario->setMaxLength(15);
    // textEdited fires for typing and not for setText, so the setText below does not call this
    // handler again. Values filled in by LogaUsuario therefore keep their case.
    connect(edtUsuario, &QLineEdit::textEdited, this, [this](const QString& texto) {
        if (texto != texto.toUpper()) {
            // setText moves the cursor to the end; restoring it lets the user type in the middle
            // of the name.
            const int cursor = edtUsuario->cursorPosition();
            edtUsuario->setText(texto.toUpper());
            edtUsuario->setCursorPosition(cursor);
        }
    });
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    dtpData = new QDateEdit(this);
    dtpData->setObjectName(QStringLiteral("dtpData"));
    dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpData->setCalendarPopup(true);
    lblVersoes = new QLabel(this);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    pnlLogos = new QLabel(QStringLiteral("Quelta"), this);
    pnlVW = new QWidget(this);
    imgEdicao = new QLabel(pnlVW);
    (new QHBoxLayout(pnlVW))->addWidget(imgEdicao);
    pnlVW->setVisible(false);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Usuário"), edtUsuario);
    campos->addRow(QStringLiteral("Senha"), edtSenha);
    campos->addRow(QStringLiteral("Data (247)"), dtpData);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(lblVersoes);
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlVW);
    layout->addWidget(pnlLogos);
    layout->addLayout(campos);
    layout->addLayout(botoes);

    // The filter lets Enter in any of the three fields submit the login through eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{edtUsuario, edtSenha, dtpData}) {
        w->installEventFilter(this);
    }
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmLogin::~TfrmLogin() {
    if (frmLogin == this) {
        frmLogin = nullptr;
    }
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that bit is masked out before the test.
        // Enter together with Ctrl, Shift or Alt goes on to the normal handling.
        if (enter && (tecla->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            btnOkClick();
            // The key is consumed here; passed on, it could also trigger the dialog's default
            // button and submit twice.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs when the window appears. The paths of LogaUsuario that call btnOkClick directly do not show
// it and so do not need FormShow.
void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Chooses the edition label from the parameters and the Aplicacao flags. The flag tests are
// independent, so when several are set the last one wins, XQV over the others.
void TfrmLogin::FormShow() {
    MarcaLogo.clear();
    for (const QString& parametro : ParametrosLinha) {
        const QStringList partes = parametro.split(QLatin1Char('='));
        // "/marca=suzuki" gives MarcaLogo "SUZUKI". A parameter without "=" gives an empty brand,
        // and a repeated one replaces the earlier.
        if (partes.value(0).toUpper() == QLatin1String("/MARCA")) {
            MarcaLogo = partes.value(1).toUpper();
        }
    }
    QString edicao;
    if (Aplicacao->MostrarParametrosZorvek) {
        edicao = QStringLiteral("ZORVEK");
    }
    if (Aplicacao->MostrarParametrosVW) {
        edicao = QStringLiteral("VW");
    }
    if (Aplicacao->MostrarParametrosTirvane) {
        edicao = QStringLiteral("TIRVANE");
    }
    if (Aplicacao->MostrarParametrosXQV) {
        // The brand from the command line matters for XQV alone, and just for these two values;
        // any other brand shows "XQV".
        edicao = (MarcaLogo == QLatin1String("MITSUBISHI") || MarcaLogo == QLatin1String("SUZUKI"))
                     ? MarcaLogo
                     : QStringLiteral("XQV");
    }
    if (!edicao.isEmpty()) {
        pnlLogos->setVisible(false);
        lblVersoes->move(155, 150);
        pnlVW->setVisible(true);
        imgEdicao->setText(edicao);
    }
    edtUsuario->setFocus();
}

// Resets the state of the previous attempt, then picks the way to log in. Returns true only when
// btnOkClick got through to its last step.
bool TfrmLogin::LogaUsuario(const QString& UsuarioLoginAutomatico, const QString& SenhaLoginAutomatico,
                            const QString& EmpresaLoginAutomatico, const QString& RevendaLoginAutomatico,
                            const QString& DtaRetroativaAutomatica, const QString& tokenAutomatico) {
    // Must be set before btnOkClick runs, which passes it to VerificaVersao in step 19.
    dta_compilacao = QStringLiteral("17/01/2026 - 01:47");
    lblVersoes->setText(QStringLiteral("V 5.17 b   -   5.17 p"));
    // The date has to reach DataProcessamento before the date field is loaded from it, because
    // PreencheContexto later reads the field back.
    if (!DtaRetroativaAutomatica.isEmpty()) {
        Aplicacao->DataProcessamento = StrToDate(DtaRetroativaAutomatica);
    }
    dtpData->setDate(DateTimeToQDate(Aplicacao->DataProcessamento));
    edtUsuario->clear();
    edtSenha->clear();
    edtUsuario->setText(UsuarioLoginAutomatico.isEmpty() ? Aplicacao->LoginPadrao : UsuarioLoginAutomatico);
    edtSenha->setText(SenhaLoginAutomatico.isEmpty() ? Aplicacao->SenhaPadrao : SenhaLoginAutomatico);
    EmpresaAutomatico = EmpresaLoginAutomatico;
    RevendaAutomatico = RevendaLoginAutomatico;
    sPvToken.clear();
    // With a token the password field is emptied on purpose, also of the default password:
    // SenhaConfere refuses an empty password, and that refusal is what leads btnOkClick to
    // ValidaToken.
    if (!tokenAutomatico.isEmpty()) {
        sPvToken = tokenAutomatico;
        edtSenha->clear();
    }
    Tentativas = 0;
    bPbEncerra = false;
    // Starting from Rejected makes every early return of btnOkClick count as a failed login.
    setResult(QDialog::Rejected);

    if (!UsuarioLoginAutomatico.isEmpty() &&
        (!SenhaLoginAutomatico.isEmpty() || !tokenAutomatico.isEmpty())) {
        // Runs without showing the window, so the result is read directly instead of coming from
        // exec().
        btnOkClick();
        return !bPbEncerra && result() == QDialog::Accepted;
    }
    // Two bare parameters: user and password.
    const bool doisParametros = ParametrosLinha.size() == 2 &&
                                !ParametrosLinha[0].startsWith(QLatin1Char('/')) &&
                                !ParametrosLinha[1].startsWith(QLatin1Char('/'));
    // Applies to the first login of the process only. Once LoginUsuario is filled, a change of
    // user goes to the dialog instead of repeating the command line.
    if (doisParametros && Aplicacao->LoginUsuario.isEmpty()) {
        edtSenha->setText(ParametrosLinha[1]);
        edtUsuario->setText(ParametrosLinha[0]);
        btnOkClick();
        return result() == QDialog::Accepted;
    }
    // Without a screen nobody can answer the dialog: the login ends as failed instead of waiting.
    if (Dialogs().Mode() == TDialogMode::Headless) {
        GravaLogLogin(
            QStringLiteral("Login sem usuário e senha informados: não há quem responda à tela de "
                           "identificação."));
        bPbEncerra = true;
        return false;
    }
    // A refused password leaves btnOkClick without closing the dialog, so the person can try again
    // within this one exec().
    return exec() == QDialog::Accepted;
}

// Decides where messages go: with automatic login on, Informa writes to the log file instead of
// opening a message.
bool TfrmLogin::Automatico() const {
    return Aplicacao->ELoginAutomatico;
}

// Ends the attempt as rejected. done() is needed only to leave a running exec(); for a window that
// is not shown, the result and bPbEncerra are enough.
void TfrmLogin::Encerra() {
    bPbEncerra = true;
    setResult(0);
    if (isVisible()) {
        done(0);
    }
}

// Reports the reason and ends the login. With loga false the text goes to ExibeMensagem even in an
// automatic login.
void TfrmLogin::Recusa(const QString& texto, TMsgDlgType tipo, bool loga) {
    if (loga && Automatico()) {
        GravaLogLogin(texto);
    } else {
        ExibeMensagem(texto, tipo, {mbOK});
    }
    Encerra();
}

// Reports without ending anything; the caller decides whether the login goes on.
void TfrmLogin::Informa(const QString& texto, TMsgDlgType tipo) {
    if (Automatico()) {
        GravaLogLogin(texto);
    } else {
        ExibeMensagem(texto, tipo, {mbOK});
    }
}

// The order of the steps matters: the password is checked before Aplicacao receives the user, and
// the branch is loaded before the password-change test that queries by it. Steps that call Encerra
// or Recusa close the dialog, while a plain return leaves it open for another try.
void TfrmLogin::btnOkClick() {
    // 1. A database still waiting for the monthly-closing converter stops everything.
    if (dmConexao->ExecutaSQLString(QStringLiteral("select ATUALIZADO from GER_DBVERSAO")) ==
        QLatin1String("N")) {
        TMessageDialogSpec aviso = DialogoLocalizado(
            QStringLiteral(
                "Para continuar, é necessário rodar o conversor de encerramento mensal.\r\n"
                "Execute o programa conversor de encerramento mensal e entre novamente no sistema."),
            mtWarning, {mbOK});
        aviso.Caption = QStringLiteral("Aviso");
        Dialogs().ShowMessage(aviso);
        Encerra();
        TerminaAplicacao();
        return;
    }
    // 2. Password criterion of company 1, branch 1.
    const QString criterio = dmConexao->ExecutaSQLString(
        QStringLiteral("select CRITERIO_SEGURANCA_SENHA from GER_REVENDA where EMPRESA = 1 and REVENDA = 1"));
    // An empty or non-numeric criterion becomes 0, which makes SenhaConfere ignore upper and lower
    // case.
    iPvForcaSenha = StrToIntDef(criterio, 0);

    // 3. The user.
    const QString login = edtUsuario->text();
    auto usuario = Le(QStringLiteral("select * from GER_USUARIO where LOGIN = ") + QuotedStr(login));
    if (usuario->IsEmpty()) {
        // The token wording appears only when a token was given and has not been confirmed.
        const QString texto =
            (sPvToken.isEmpty() || bPbTokenValido)
                ? kSenhaInvalida
                : QStringLiteral("Usuário inválido, verifique se login VornDMS(web) está ativo!");
        Informa(texto, mtWarning);
        // An automatic login has nobody to correct the entry, so it ends here; on screen the
        // dialog stays open.
        if (Automatico()) {
            bPbEncerra = true;
        }
        return;
    }
    const int codigo = usuario->FieldByName(QStringLiteral("USUARIO")).AsInteger();

    // 4. Default branch of the user.
    int empresa = 1;
    // Company 1, branch 1 are used just for the stock-count query when the user has no default
    // branch. Step 10 refuses such a user later.
    int revenda = 1;
    auto padrao = Le(QStringLiteral("select EMPRESA, REVENDA from GER_USUARIO_REVENDA where USUARIO = ") +
                     Num(codigo) + QStringLiteral(" and PADRAO = 'S'"));
    if (!padrao->IsEmpty()) {
        empresa = padrao->FieldByName(QStringLiteral("EMPRESA")).AsInteger();
        revenda = padrao->FieldByName(QStringLiteral("REVENDA")).AsInteger();
    }

    // 5. Stock count running.
    auto contagem = Le(QStringLiteral("select S.USUARIO, U.NOME from GER_SESSAO_USUARIO S, GER_USUARIO U "
                                      "where U.USUARIO = S.USUARIO and S.EMPRESA = ") +
                       Num(empresa) + QStringLiteral(" and S.REVENDA = ") + Num(revenda) +
                       QStringLiteral(" and S.ACERTA_ESTOQUE = 'S' order by S.USUARIO"));
    if (!contagem->IsEmpty()) {
        const QString texto = QStringLiteral("O usuário ") + Texto(*contagem, "NOME") +
                              QStringLiteral(" está executando o processo de Apuração de quantidades ") +
                              QStringLiteral("e saldos do estoque, para todo o estoque.");
        // During a stock count only user number 0 may go on, and only after answering Yes below.
        if (codigo != 0) {
            return Recusa(texto + QStringLiteral(" Login cancelado."), mtInformation, false);
        }
        if (ExibeMensagem(texto + QStringLiteral(" Fazer login?"), mtWarning, {mbYes, mbNo}) != mrYes) {
            return Encerra();
        }
    }

    // 6. A second login in this process frees the previous user's station.
    if (!Aplicacao->LoginUsuario.isEmpty() &&
        !dmConexao->ExecutaDML(QStringLiteral(" update ger_usuario  set IP = null  where usuario = ") +
                               Num(Aplicacao->Usuario) + QStringLiteral(" and   IP = ") +
                               QuotedStr(Aplicacao->IP))) {
        // The where clause limits the update to a row that still carries this station's IP, so a
        // mark set from another station stays.
        return Recusa(dmConexao->GetMensagemErro(), mtError, true);
    }

    // 7. Inactive or blocked.
    if (Texto(*usuario, "ATIVO") == QLatin1String("N")) {
        return Recusa(QStringLiteral("Usuário inativo não permite Login."), mtWarning, true);
    }
    if (Texto(*usuario, "BLOQUEADO") == QLatin1String("S")) {
        return Recusa(QStringLiteral("Usuário bloqueado não permite Login.\r\nFavor entrar em contato com o "
                                     "Administrador do Sistema para desbloqueio."),
                      mtWarning, true);
    }

    // 8. Password, else the web token.
    if (!SenhaConfere(*usuario)) {
        // ValidaToken overwrites LoginUsuario, and Usuario is changed for its look-up. Both are
        // kept here so that a refused token puts back the user who was logged in before.
        const int usuarioAnterior = Aplicacao->Usuario;
        const QString loginAnterior = Aplicacao->LoginUsuario;
        Aplicacao->Usuario = codigo;  // the token's branch look-up is the typed user's
        if (!ValidaToken()) {
            Aplicacao->Usuario = usuarioAnterior;
            Aplicacao->LoginUsuario = loginAnterior;
            const QString texto =
                (sPvToken.isEmpty() || bPbTokenValido)
                    ? kSenhaInvalida
                    : QStringLiteral("Token inválido, verifique se login VornDMS(web) está ativo!");
            Informa(texto, mtWarning);
            if (Automatico()) {
                bPbEncerra = true;
            }
            return;
        }
    }

    // 9. The session's user.
    PreencheContexto(*usuario);

    // 10 and 11. Company and branch.
    if (padrao->IsEmpty()) {
        return Recusa(QStringLiteral("[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o "
                                     "administrador do sistema."),
                      mtError, false);
    }
    if (!Aplicacao->BuscaRevendaPadraoUsuario(EmpresaAutomatico, RevendaAutomatico, true) ||
        !Aplicacao->BuscaDadosRevenda(true)) {
        return Encerra();
    }

    // 12 and 13. Password change due.
    if (ExigeTrocaSenha(*usuario)) {
        // Stops without Accepted, even when the password was just changed: the person has to
        // confirm the login again.
        return;
    }

    // 14. Single session.
    if (Aplicacao->MenuLoginAutomatico.isEmpty() && VerificaSessaoUnica(*usuario)) {
        return Recusa(
            QStringLiteral("Usuário [%1] já está logado no sistema. Estação [%2]. Não é permitido abrir "
                           "nova sessão.")
                .arg(login, Texto(*usuario, "IP")),
            mtWarning, false);
    }

    // 15. Logged in at another station.
    const QString ipUsuario = Texto(*usuario, "IP");
    // Being logged in at another station is only reported here; the refusal for single-session
    // users was already decided in step 14.
    if (!ipUsuario.isEmpty() && Aplicacao->IP != kEstacaoProcesso && Aplicacao->IP != ipUsuario) {
        Informa(QStringLiteral("Usuário [%1] já está logado no sistema. Estação [%2].").arg(login, ipUsuario),
                mtWarning);
    }

    // 16. Login variables and the user's skin.
    QString ramal;
    QString modalidade;
    QString tipoMarca;
    int vendedor = 0;
    int departamento = 0;
    int mecanico = 0;
    // The values go to local variables first, so an exception leaves the fields of Aplicacao as
    // PreencheContexto set them.
    try {
        dmGeral->AtualizaVarLogin(Aplicacao->Usuario, Aplicacao->Empresa, Aplicacao->Revenda, Aplicacao->IP,
                                  ramal, modalidade, tipoMarca, vendedor, departamento, mecanico);
    } catch (const Exception& erro) {
        return Recusa(erro.Message(), mtError, true);
    }
    Aplicacao->RamalUsuario = ramal;
    Aplicacao->Modalidade = modalidade;
    Aplicacao->TipoMarca = tipoMarca;
    Aplicacao->VendedorUsuario = vendedor;
    Aplicacao->DepartamentoUsuario = departamento;
    Aplicacao->MecanicoUsuario = mecanico;
    VerificaSkin();

    // 17. Processing date and database date.
    const TDateTime dataBanco = dmGeral->DataBD();
    // A different date is only announced; the login continues with the date chosen in the dialog.
    if (dataBanco != Aplicacao->DataProcessamento) {
        Informa(QStringLiteral("Aviso\r\nData de Processamento [%1]\r\nData do Banco de Dados [%2].")
                    .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), Aplicacao->DataProcessamento),
                         FormatDateTime(QStringLiteral("dd/mm/yyyy"), dataBanco)),
                mtInformation);
    }

    // 18. Session.
    dmFuncoesGerais->PovoaUsa4CasasDecimais();
    // The old value is kept because the flag is raised before the session is recorded and must
    // return to it when the recording fails.
    const bool jaLogou = Aplicacao->JaLogou;
    Aplicacao->JaLogou = true;
    Aplicacao->AtualizaAplicacaoServer();
    if (!dmConexao->IncluiSessaoUsuario(Aplicacao->Usuario)) {
        Aplicacao->JaLogou = jaLogou;  // this login did not go through
        return Recusa(dmConexao->GetMensagemErro(), mtError, true);
    }
    // Taken after the session is recorded, so VerificaSessaoUnica in a later start can tell this
    // live session from one left by a dead copy.
    MarcaSessaoNaEstacao(Aplicacao->Usuario);

    // 19. Program version and the production base.
    try {
        dmFuncoesGerais->VerificaVersao(dta_compilacao, QString());
        if (!EhBaseDeProducao() && Aplicacao->StatusUsuario == QLatin1String("A") &&
            Aplicacao->ProcessoLoginAutomatico.isEmpty()) {
            ExibeMensagem(
                QStringLiteral(
                    "Esta base é proveniente de uma restauração de backup, o que carecteriza ser uma base de "
                    "testes."
                    "\r\nPara ativar uma base de produção acesse Configuração > Cadastros > Empresas e "
                    "Revendas, "
                    "aba Parâmetros > Troca de Senha / Banco de dados, botão [Ativar base como produção]."),
                mtWarning, {mbOK});
        }
    } catch (const Exception& erro) {
        // The missing-class case is recognised by its message text, so a change in that wording
        // would send it to the general branch.
        if (erro.Message().contains(QLatin1String("Classe não registrada"))) {
            Informa(
                QStringLiteral("Classe não Registrada, favor registrar as seguintes DLL's:\r\nCapicom.dll, "
                               "Msxml5.dll e Msxml6.dll"),
                mtWarning);
        } else {
            Informa(erro.Message(), mtWarning);
        }
        // An exception in this step leaves the result at Rejected. An automatic run ends, while on
        // screen the dialog stays open.
        bPbEncerra = Automatico();
        return;
    }

    // 20.
    setResult(QDialog::Accepted);
    // A hidden window needs just the result, which LogaUsuario reads; a visible one needs accept()
    // to end its exec().
    if (isVisible()) {
        accept();
    }
}

// Compares the encrypted forms and leaves the stored one in sPvSenhaDoBanco, which
// PreencheContexto reads afterwards, also when the login succeeds by token.
bool TfrmLogin::SenhaConfere(const TClientDataSet& usuario) {
    const QString armazenada = Texto(usuario, "SENHA");
    if (iPvForcaSenha != 0) {
        sPvSenhaDoBanco = armazenada;
    } else {
        // With criterion 0 both sides are turned to upper case: a stored "Abc1" is decrypted,
        // raised to "ABC1" and encrypted again, and a typed "abc1" becomes "ABC1" in the field, so
        // they match. With any other criterion case counts.
        sPvSenhaDoBanco = Cript(UpperCase(DeCript(armazenada)));
        edtSenha->setText(UpperCase(edtSenha->text()));
    }
    // An empty typed password never matches, also against an empty stored one.
    return !edtSenha->text().isEmpty() && Cript(edtSenha->text()) == sPvSenhaDoBanco;
}

// Copies the user row into Aplicacao. SenhaConfere must have run before, since it fills
// sPvSenhaDoBanco.
void TfrmLogin::PreencheContexto(const TClientDataSet& usuario) {
    auto inteiro = [&usuario](const char* campo) {
        return usuario.FieldByName(QLatin1String(campo)).AsInteger();
    };
    auto real = [&usuario](const char* campo) { return usuario.FieldByName(QLatin1String(campo)).AsFloat(); };
    Aplicacao->LoginUsuario = edtUsuario->text();
    Aplicacao->Usuario = inteiro("USUARIO");
    Aplicacao->NomeUsuario = Texto(usuario, "NOME");
    Aplicacao->Gerente = inteiro("GERENTE");
    Aplicacao->StatusUsuario = Texto(usuario, "STATUS");
    Aplicacao->GrupoUsu = inteiro("GRUPO");
    Aplicacao->Pct_Usuario = real("PCTDESC_PERMITIDO");
    Aplicacao->Pct_Usuario_MO = real("PCTDESC_PERMITIDO_MO");
    Aplicacao->Limite_Credito_Usu = real("LIMITE_CREDITO");
    // The date chosen in the dialog takes effect here, with the time set to midnight.
    Aplicacao->DataProcessamento = QDateTimeToDateTime(QDateTime(dtpData->date(), QTime(0, 0)));
    Aplicacao->DtaUltTrocaSenha = usuario.FieldByName(QStringLiteral("DTA_ULT_TROCA_SENHA")).AsDateTime();
    // With criterion 0 this is the upper-case form of the password, because SenhaConfere rebuilt
    // the stored value that way.
    Aplicacao->sPbSenhaUsuario = DeCript(sPvSenhaDoBanco);
    // A row without this column gives a maximum time of 0.
    TField* tempo = usuario.FindField(QStringLiteral("TEMPO_MAXIMO"));
    Aplicacao->TempoMaximo = tempo ? tempo->AsInteger() : 0;
    // Clears what a previous user left; step 16 fills these three again for the new user.
    Aplicacao->VendedorUsuario = 0;
    Aplicacao->MecanicoUsuario = 0;
    Aplicacao->RamalUsuario.clear();
}

// True means the login must stop here, either because a change is due or because the password has
// expired. The two sources are the check in Aplicacao and the first-access rule of the branch.
bool TfrmLogin::ExigeTrocaSenha(const TClientDataSet& usuario) {
    bool devida = false;
    // A login by an automatic process skips this check, but the first-access rule below still
    // applies to it.
    if (Aplicacao->ProcessoLoginAutomatico.isEmpty() && Aplicacao->VerificaTrocaSenha()) {
        devida = Aplicacao->UsuarioTrocaSenha || Aplicacao->UsuarioSenhaExpirada;
        if (!Aplicacao->UsuarioTrocaSenha && devida) {
            return true;  // expired and not changed now: the login stops here
        }
    }
    // Both flags must be "S": the branch's and the user's own. The branch is the one that
    // btnOkClick loaded just before.
    if (!devida) {
        devida =
            dmConexao->ExecutaSQLString(QStringLiteral("select TROCA_SENHA_USR_NOVO from GER_REVENDA where "
                                                       "EMPRESA = ") +
                                        Num(Aplicacao->Empresa) + QStringLiteral(" and REVENDA = ") +
                                        Num(Aplicacao->Revenda)) == QLatin1String("S") &&
            Texto(usuario, "ALTERA_SENHA_PRIMEIRO_ACESSO") == QLatin1String("S");
    }
    if (!devida) {
        return false;
    }
    // A run without a person cannot change the password: it ends as failed. A login from the
    // switches has its person at the screen, who gets the form.
    if (Dialogs().Mode() == TDialogMode::Headless) {
        GravaLogLogin(QStringLiteral("Usuário [%1] precisa alterar a senha antes de entrar no sistema.")
                          .arg(Aplicacao->LoginUsuario));
        bPbEncerra = true;
        return true;
    }
    TfrmMntSenha troca(this);
    troca.exec();
    // Returned whatever the form's outcome, so changing the password does not by itself complete
    // the login.
    return true;
}

// True when a user restricted to one session already has a live one in this program; btnOkClick
// then refuses the login.
bool TfrmLogin::VerificaSessaoUnica(const TClientDataSet& usuario) {
    if (Texto(usuario, "UTILIZAR_SESSAO_UNICA") != QLatin1String("S")) {
        return false;
    }
    const QString programa = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The descending order puts the session with the latest validity in the first row, the only
    // one examined.
    auto sessoes = Le(QStringLiteral("select DTA_VALIDADE from GER_SESSAO_USUARIO where USUARIO = ") +
                      Num(Aplicacao->Usuario) + QStringLiteral(" and NOME_APLICATIVO = ") +
                      QuotedStr(programa) + QStringLiteral(" order by DTA_VALIDADE desc"));
    if (sessoes->IsEmpty()) {
        return false;
    }
    const TDateTime validade = sessoes->Fields(0).AsDateTime();
    // Dates count in days, so 1440.0 / 86400.0 is 1440 seconds, or 24 minutes. A session valid
    // until 10:30 blocks a new one up to 10:06; after that it no longer counts as live. A validity
    // of zero or less does not block either.
    if (validade <= 0 || Aplicacao->DataHora(false, true) > validade - 1440.0 / 86400.0) {
        return false;
    }
    // A session of this station whose copy died is not kept for its half hour: this start takes it
    // over.
    if (Texto(usuario, "IP") == Aplicacao->IP && SessaoNaEstacaoLivre(Aplicacao->Usuario)) {
        // The lock file speaks for this station alone, so it is consulted only when the user's
        // recorded IP is this one. The delete removes all the user's sessions of this program, and
        // the login then goes on.
        dmConexao->ExecutaDML(QStringLiteral("delete from GER_SESSAO_USUARIO where USUARIO = ") +
                                  Num(Aplicacao->Usuario) + QStringLiteral(" and NOME_APLICATIVO = ") +
                                  QuotedStr(programa),
                              false);
        return false;
    }
    return true;
}

// Asks the web service whether the token belongs to the typed login. The caller must have put that
// user's number in Aplicacao->Usuario first and must restore it, with LoginUsuario, after a
// refusal.
bool TfrmLogin::ValidaToken() {
    bPbTokenValido = false;
    if (sPvToken.isEmpty()) {
        return false;
    }
    try {
        Aplicacao->LoginUsuario = edtUsuario->text();
        if (Aplicacao->BuscaRevendaPadraoUsuario(EmpresaAutomatico, RevendaAutomatico, true) &&
            Aplicacao->BuscaDadosRevenda(true)) {
            // The token is confirmed for this login only: a token of another user is refused.
            const QString corpo =
                QStringLiteral("{ \"Token\": ") +
                QString::fromStdString(nlohmann::json(sPvToken.toStdString()).dump()) +
                QStringLiteral(", \"Login\": ") +
                QString::fromStdString(nlohmann::json(edtUsuario->text().toStdString()).dump()) +
                QStringLiteral(" }");
            // dump() adds the quotes and escapes the content, so a token or login containing a
            // quotation mark still gives valid JSON in the body.
            const QString resposta = ExecutaRequisicao(
                Aplicacao->APIVornDMS() + QStringLiteral("/Geral/Cadastros/Usuarios/ValidarToken"),
                QStringLiteral("POST"), corpo, false, QStringLiteral("application/json"));
            // Only the exact answer "true" confirms the token; any other text counts as a refusal.
            bPbTokenValido = resposta == QLatin1String("true");
        }
    } catch (const std::exception& erro) {
        // A failure during the look-up or the request is logged and treated as an unconfirmed
        // token, so btnOkClick takes its normal refusal path.
        qWarning() << "Validação do token:" << erro.what();
        bPbTokenValido = false;
    }
    return bPbTokenValido;
}
