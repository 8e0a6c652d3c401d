/*
 * Works as the client side of the general services: it opens the database connection, holds the
 * register datasets with their checks and defaults, caches permissions and web menus, and hands
 * other requests to dmGeralServer_. The constructor creates the datasets, then the server through
 * SetaConexao, then binds the handlers; ConexaoOK opens the connection, with a second driver when
 * the first attempt fails. Messages from the server return through cbMensagemGeral to
 * TrataMensagemGeral, which shows a dialog or queues an error for the timer. Several calls pass
 * dates as text, so both sides depend on matching date formats.
 */
#include "modules/general/session/udmGeral.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMetaObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <optional>

#include "core/connection/SQLDataSetVorn.h"
#include "core/connection/uRelogioDaNota.h"
#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "core/messages/uMensagemWeb.h"
#include "core/net/QORUtilsRest.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/utils/QORUtilsDocumentos.h"
#include "modules/general/registers/uRegistroAuditado.h"
#include "modules/general/registers/uSkarnMetodos.h"
#include "modules/general/session/ufrmMsgErro.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

// Points at the current module: the constructor sets it and the destructor of that same object
// clears it, so users must allow for null outside the module's life.
TdmGeral* dmGeral = nullptr;

// A replaceable hook. The quit is queued because a direct quit does nothing while no event loop is
// running, as during start-up; the queued one is carried out once the loop runs. Without an
// application object nothing happens.
std::function<void()> TerminaAplicacao = [] {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
};

namespace {

const QString kErroConexao = QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados.");

// Driver libraries of the two driver families by database kind; other kinds keep theirs.
QString DriverDaFamilia(const QString& bancoDados, bool primeira) {
    if (bancoDados == QLatin1String("ORACLE")) {
        return primeira ? QStringLiteral("dbexpoda40.dll") : QStringLiteral("dbxora30.dll");
    }
    if (bancoDados == QLatin1String("INTERBASE")) {
        return primeira ? QStringLiteral("dbexpida40.dll") : QStringLiteral("dbxint30.dll");
    }
    if (bancoDados == QLatin1String("SQLSERVER")) {
        return primeira ? QStringLiteral("dbexpsda40.dll") : QStringLiteral("dbxmss30.dll");
    }
    return QString();
}

// Guards the value kept by MomentoPeloTexto: the same moment written and read back with other
// separators or patterns may give another result, so a change in one of these six settings makes
// the kept value unusable.
bool MesmosFormatos(const TFormatSettings& a, const TFormatSettings& b) {
    return a.DateSeparator == b.DateSeparator && a.TimeSeparator == b.TimeSeparator &&
           a.ShortDateFormat == b.ShortDateFormat && a.LongDateFormat == b.LongDateFormat &&
           a.ShortTimeFormat == b.ShortTimeFormat && a.LongTimeFormat == b.LongTimeFormat;
}

// The moment as the server hands it over, through its text (whole seconds); the last one is kept
// per thread, as the reads of one invoice all give its moment.
TDateTime MomentoPeloTexto(TDateTime momento) {
    struct TUltimo {
        TDateTime Momento = 0;
        TFormatSettings Formatos;
        TDateTime Valor = 0;
    };
    thread_local std::optional<TUltimo> ultimo;
    if (!ultimo || ultimo->Momento != momento || !MesmosFormatos(ultimo->Formatos, FormatSettings())) {
        // Writing the moment as text and reading it back drops what the text does not show:
        // 10:15:30.750 comes back as 10:15:30. The formats are stored with the result so that the
        // next call can compare them.
        ultimo = TUltimo{momento, FormatSettings(), StrToDateTime(DateTimeToStr(momento))};
    }
    return ultimo->Valor;
}

const QString kMenuSomenteWeb = QStringLiteral(
    "Este menu só pode ser acessado através do Vorn DMS (Web).\r\nContate o administrador do sistema "
    "solicitando a instalação/atualização.");
// The part of the configured web address that AbreMenuWeb replaces when a menu belongs to another
// web application.
const QString kAplicacaoPrincipal = QStringLiteral("VornDMSPrincipal");

QString Num(qint64 valor) {
    return QString::number(valor);
}

// Text comes out without its quotes and other values as JSON text: 12 gives "12". Null gives the
// word "null", unlike a member that is absent, which RecebeErro leaves empty.
QString TextoJson(const nlohmann::json& valor) {
    return valor.is_string() ? QString::fromStdString(valor.get<std::string>())
                             : QString::fromStdString(valor.dump());
}

// A client dataset of the module with its parameters (see DeclaraParametros).
struct TDeclaracaoGeral {
    // The object name the dataset is created under and later found by, so it must be spelled as in
    // DeclaraRegistros and kAuditados.
    const char* nome;
    const char* parametros;
};

// An entry here creates the dataset; DeclaraRegistros then needs a matching line to fill the
// member pointer. The names in kAuditados must also appear here, because LigaRegistros uses the
// dataset it finds without testing for null.
const TDeclaracaoGeral kRegistros[] = {
    {"cdsEmpresa", ""},
    {"cdsRevenda", "EMPRESA"},
    {"cdsRevendaAtual", "Empresa;Revenda"},
    {"cdsEstado", ""},
    {"cdsICMSSimplesNac", "Empresa;Revenda"},
    {"cdsImpressora", "Empresa;Revenda"},
    {"cdsObservacaoPadrao", "Empresa;Revenda"},
    {"cdsMarca", ""},
    {"cdsMarcaVodida", ""},
    {"cdsTipoVia", ""},
    {"cdsDepartamento", "Empresa;Revenda"},
    {"cdsCadDepartamento", "Empresa;Revenda"},
    {"cdsConDepartamento", "Empresa;Revenda"},
    {"cdsDocumento", "Empresa"},
    {"cdsCodigoTributacao", "Empresa"},
    {"cdsCodigoTributacaoSai", "Empresa"},
    {"cdsCodigoTributacaoBonif", "Empresa"},
    {"cdsMenu", ""},
    {"cdsMntNumerador", "Empresa;Revenda"},
    {"cdsMotivo", "Empresa;Revenda"},
    {"cdsMotivo1", "Empresa;Revenda"},
    {"cdsRomaneioUsuario", "Empresa;Revenda;Usuario"},
    {"cdsGrupo", ""},
    {"cdsGrupoMenu", "GRUPO"},
    {"cdsUsuario", "Login:A"},
    {"cdsUsuarioV", "Usuario"},
    {"cdsUsuarioCon", ""},
    {"cdsUsuarioConUsuLog", ""},
    {"cdsUsuarioConAlt", ""},
    {"cdsServidorNFe", ""},
    {"cdsBuscaCliente", ""},
    {"cdsDigitroStatus", ""},
    {"cdsContatosAbertos", ""},
    {"cdsUsuarioRevendaCon", "Usuario"},
    {"cdsRevendaEIS", "EMPRESA_QUELTA;REVENDA_QUELTA"},
    {"cdsAprovacao", "Empresa;Revenda;Aprovacao"},
    // The lists filter by approver; their "Aprovacao" numbers a request posted through them.
    {"cdsAprovacoes", "Empresa;Revenda;UsuarioAprovador;Status:A;Aprovacao"},
    {"cdsConAprovacao", "Empresa;Revenda;UsuarioAprovador;Aprovacao"},
    {"cdsMntAprovacao", "Empresa;Revenda;Aprovacao"},
    {"cdsRealizaChamada", "Cliente"},
};

// Audited registers: dataset, table and key fields (the extra checks are bound by name).
struct TAuditadoGeral {
    const char* nome;
    const char* tabela;
    // Column names parted by semicolons; LigaRegistros splits them into a list, so spaces between
    // them would become part of a name.
    const char* chave;
};

// Extra checks follow the dataset's name and not its table: cdsRevenda and cdsRevendaAtual are
// both on GER_REVENDA, but VerificaRevenda is bound to the first alone.
const TAuditadoGeral kAuditados[] = {
    {"cdsEmpresa", "GER_EMPRESA", "EMPRESA"},
    {"cdsRevenda", "GER_REVENDA", "EMPRESA;REVENDA"},
    {"cdsRevendaAtual", "GER_REVENDA", "EMPRESA;REVENDA"},
    {"cdsEstado", "GER_ESTADO", "UF"},
    {"cdsICMSSimplesNac", "FAT_ICMS_SIMPLES_NACIONAL", "EMPRESA;REVENDA;ANO;MES"},
    {"cdsImpressora", "GER_IMPRESSORA", "EMPRESA;REVENDA;IMPRESSORA"},
    {"cdsObservacaoPadrao", "GER_OBSERVACAO_PADRAO", "EMPRESA;REVENDA;OBSERVACAO_PADRAO"},
    {"cdsMarca", "GER_MARCA", "MARCA"},
    {"cdsMarcaVodida", "GER_MARCA", "MARCA"},
    {"cdsTipoVia", "GER_TIPOVIA", "TIPOVIA"},
    {"cdsDepartamento", "GER_DEPARTAMENTO", "EMPRESA;REVENDA;DEPARTAMENTO"},
    {"cdsDocumento", "GER_DOCUMENTO", "EMPRESA;DOCUMENTO"},
    {"cdsCodigoTributacao", "GER_CODIGO_TRIBUTACAO", "EMPRESA;CODIGO_TRIBUTACAO"},
    {"cdsCodigoTributacaoSai", "GER_CODIGO_TRIBUTACAO", "EMPRESA;CODIGO_TRIBUTACAO"},
    {"cdsCodigoTributacaoBonif", "GER_CODIGO_TRIBUTACAO", "EMPRESA;CODIGO_TRIBUTACAO"},
    {"cdsMenu", "GER_MENU", "MENU"},
    {"cdsMntNumerador", "GER_NUMERADOR", "EMPRESA;REVENDA;NUMERADOR;TABELA"},
};

void Texto(TDataSet& dataSet, const char* campo, const QString& valor) {
    dataSet.FieldByName(QString::fromLatin1(campo)).SetAsString(valor);
}

// The first column of the first row of a statement with bound values (null when no row).
QVariant PrimeiroValor(const QString& sql, const TParams* params = nullptr) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, params);
    // A missing row and a null column look the same to the caller. ContaAux and VerificaNumerador
    // turn both into 0.
    return cursor->Next() ? cursor->Value(0) : QVariant();
}

}  // namespace

// ---- creation and connection ----

TdmGeral::TdmGeral(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmGeral"));
    // Set before anything else is built, so that code reached from the steps below already finds
    // the module through the global pointer.
    dmGeral = this;
    cdsDBVersao = ClientDataSet(QStringLiteral("cdsDBVersao"));
    cdsLogErro = ClientDataSet(QStringLiteral("cdsLogErro"));
    cdsDefault = ClientDataSet(QStringLiteral("cdsDefault"));
    cdsPreparaCampos = ClientDataSet(QStringLiteral("cdsPreparaCampos"));
    cdsPermissaoFuncao = ClientDataSet(QStringLiteral("cdsPermissaoFuncao"));
    cdsPermissaoMenuA = ClientDataSet(QStringLiteral("cdsPermissaoMenuA"));
    cdsPermissaoMenuB = ClientDataSet(QStringLiteral("cdsPermissaoMenuB"));
    // The three permission caches are left out of this list: they are filled with SetData from the
    // server's answer instead of being opened.
    for (TClientDataSet* cds : {cdsDBVersao, cdsLogErro, cdsDefault, cdsPreparaCampos}) {
        UsaHandlersPadrao(*cds);
    }
    // Creates the registers and fills their member pointers, which LigaRegistros uses further
    // down; the two cannot change places.
    DeclaraRegistros();
    tmrMensagemErro = new QTimer(this);
    tmrMensagemErro->setObjectName(QStringLiteral("tmrMensagemErro"));
    // One second between the last error received and its report, as RecebeErro starts the timer
    // again for a new error.
    tmrMensagemErro->setInterval(1000);
    connect(tmrMensagemErro, &QTimer::timeout, this, &TdmGeral::tmrMensagemErroTimer);

    // Comes before the handlers are bound, since it creates dmGeralServer_, which the audit
    // handlers and many services of this module use when they run.
    SetaConexao(Aplicacao);
    LigaRegistros();
    LigaAprovacoes();
    // Matches no user number, so the first CarregaMenusUsuario does not take its cache for a
    // loaded one.
    iPvUsuarioAnt = -1;
}

TdmGeral::~TdmGeral() {
    // If another module has taken over the global pointer in the meantime, that one stays
    // registered.
    if (dmGeral == this) {
        dmGeral = nullptr;
    }
}

// A library that is missing or refuses the database version ends the program; start-up goes on
// until control returns to the event loop.
void TdmGeral::SetaConexao(QObject*) {
    // The argument is unnamed and unused. The server is created anew here, which is why the user
    // marks below are reset as well.
    dmGeralServer_ = CriaServidorPar<TdmGeralServer>();
    QString versaoDll;
    try {
        // There are two ways to fail: a false result means the library refused the database's
        // version and left its own version in versaoDll; an exception tells the reason itself.
        // Both show a message and ask for the end of the program, but the rest of this method
        // still runs.
        if (!dmGeralServer_->CriadmServer(versaoDll)) {
            ExibeMensagem(QStringLiteral("Versão da DLL RAVuvev01.dll ") + versaoDll +
                              QStringLiteral(" incompatível com banco versão ") + Aplicacao->VersaoBD,
                          mtError, {mbOK});
            TerminaAplicacao();
        }
    } catch (const Exception& e) {
        ExibeMensagem(e.Message(), mtError, {mbOK});
        TerminaAplicacao();
    }
    // Rows read through an earlier server must not answer for the new one. As -1 equals no user,
    // the next permission question loads its cache again.
    iPvUsuarioMenu = -1;
    iPvUsuarioFuncao = -1;
    cdsDefault->FetchParams();
    // Looked up after FetchParams, which fills the parameter list. A statement without CONTADOR1
    // gives null and is left as it is; otherwise the fetched type is replaced with BCD.
    if (TParam* contador = cdsDefault->Params.FindParam(QStringLiteral("CONTADOR1"))) {
        contador->DataType = ftBCD;
    }
    sPvNomeUnitAnt.clear();
    bPbNaoMostraTela = false;
}

void TdmGeral::FinalizaGeral01() {
    dmGeralServer_->FinalizaGeral01();
}

// Two callbacks are prepared: the shared one of the utilities, which CallbackUtils hands out, and
// this module's own. The second captures this, so it must not be called once the module has been
// destroyed.
void TdmGeral::CriaCallbacks() {
    TMessageCallback::CreateCallback();
    cbMensagemGeral = std::make_shared<udmGeral::TMessageCallback>(
        [this](const nlohmann::json& arg) { return TrataMensagemGeral(arg); });
}

// One attempt to connect. Failure leaves as an exception from the steps below, which ConexaoOK
// catches; a normal return gives true. For ORACLE the first attempt uses dbexpoda40.dll and the
// second dbxora30.dll.
bool TdmGeral::TentaConectar(bool primeiraTentativa) {
    const QString driver = DriverDaFamilia(Aplicacao->BancoDados, primeiraTentativa);
    if (!driver.isEmpty()) {
        // Must be in place before the connection is configured and opened. For a database kind
        // without a driver family the text is empty, and both attempts use the driver already
        // configured.
        Aplicacao->DriverBanco = driver;
    }
    dmConexao->AtribuiConexao();
    dmConexao->SQLConnection->Open();
    // Closed first so that the version row is read again through the connection just opened, and
    // not kept from an earlier one.
    cdsDBVersao->Close();
    cdsDBVersao->Open();
    CriaCallbacks();
    // The language and the version belong to the first attempt; when the second one connects, the
    // context keeps the version it had.
    if (primeiraTentativa && Aplicacao->BancoDados == QLatin1String("SQLSERVER")) {
        dmConexao->ExecutaDML(QStringLiteral("SET LANGUAGE 'Brazilian'"));
        const QString versao =
            dmConexao->ExecutaSQLString(QStringLiteral("select SERVERPROPERTY('productversion') VERSAO"));
        // The part before the first point is the major version: "15.0.2000.5" gives 15. A text
        // without a point leaves the context's version untouched.
        if (versao.contains(QLatin1Char('.'))) {
            Aplicacao->VersaoSQLServer = versao.left(versao.indexOf(QLatin1Char('.'))).toInt();
        }
    }
    if (primeiraTentativa && Aplicacao->BancoDados == QLatin1String("ORACLE")) {
        auto cursor = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("select substr(VERSION,1,2) VERSAO from v$instance"));
        if (cursor->Next()) {
            const double versao = cursor->Value(0).toDouble();
            // A text that is not a number converts to 0; the small threshold keeps such a result
            // out of the context.
            if (versao > 0.005) {
                Aplicacao->VersaoOracle = versao;
            }
        }
    }
    if (primeiraTentativa) {
        TecnologiaPadrao.clear();
    }
    BancoDadosPadrao = Aplicacao->BancoDados;
    return true;
}

// Goes from one driver family to the other and reports to the user after both have failed; the
// reason for each failure goes to the log. Exceptions end here, so the caller gets a plain yes or
// no.
bool TdmGeral::ConexaoOK() {
    try {
        return TentaConectar(true);
    } catch (const std::exception& primeira) {
        qWarning() << "Primeira tentativa de conexão:" << primeira.what();
    }
    try {
        return TentaConectar(false);
    } catch (const std::exception& segunda) {
        qWarning() << "Segunda tentativa de conexão:" << segunda.what();
    }
    // With this flag set the failure is told by the result alone, without a window.
    if (!bPbNaoMostraTela) {
        ExibeMensagem(kErroConexao, mtError, {mbOK});
    }
    return false;
}

// ---- server messages and error reports ----

nlohmann::json TdmGeral::TrataMensagemGeral(const nlohmann::json& Arg) {
    // Answers the server's messages by their shape. An object is an error report and is queued; a
    // text is a kind, the separator and the message; anything else is ignored. The result is false
    // except for a confirmation answered with Yes, which gives true, and an input box, which gives
    // the text entered.
    if (Arg.is_object()) {
        RecebeErro(Arg);
        return false;
    }
    if (!Arg.is_string()) {
        return false;
    }
    // Lets waiting events such as repaints run before a dialog blocks the screen. Handlers may run
    // inside this call, so the state of the module can differ afterwards.
    QCoreApplication::processEvents();
    const QString texto = QString::fromStdString(Arg.get<std::string>());
    const int separador = texto.indexOf(SeparadorMensagem);
    // A text without the separator carries no kind, so the whole of it is shown as a warning.
    if (separador < 0) {
        ExibeMensagemAplicacao(texto, mtWarning, {mbOK});
        return false;
    }
    const QString mensagem = texto.mid(separador + SeparadorMensagem.size());
    // The kinds are tried in this order and the first one found decides. A text with the separator
    // but no known kind falls through to a warning.
    if (texto.contains(QLatin1String("mtInformation"))) {
        ExibeMensagemAplicacao(mensagem, mtInformation, {mbOK});
    } else if (texto.contains(QLatin1String("mtError"))) {
        ExibeMensagemAplicacao(mensagem, mtError, {mbOK});
    } else if (texto.contains(QLatin1String("mtConfirmation"))) {
        // The one kind whose dialog result goes back to the server as a yes or no; closing it
        // without Yes counts as no.
        return ExibeMensagemAplicacao(mensagem, mtConfirmation, {mbYes, mbNo}) == mrYes;
    } else if (texto.contains(QLatin1String("mtCustom"))) {
        ExibeMensagemAplicacao(mensagem, mtCustom, {mbOK});
    } else if (texto.contains(QLatin1String("InputBox"))) {
        // The message is split again into caption, prompt and default. The value method gives an
        // empty text for a part that was not sent, so a shorter message is accepted.
        const QStringList partes = mensagem.split(SeparadorMensagem);
        TInputDialogSpec entrada;
        entrada.Caption = partes.value(0);
        entrada.Prompt = partes.value(1);
        entrada.Default = partes.value(2);
        QString valor = entrada.Default;
        if (!Dialogs().ShowInput(entrada, valor)) {
            // A cancelled dialog answers with the default, whatever was typed before cancelling.
            // The server cannot tell this from the user accepting the default.
            valor = entrada.Default;
        }
        return valor.toStdString();
    } else {
        ExibeMensagemAplicacao(mensagem, mtWarning, {mbOK});
    }
    return false;
}

// Every error object is queued, so a second one arriving before the timer is reported too.
void TdmGeral::RecebeErro(const nlohmann::json& objeto) {
    // The report is read into a local object first. Neither the members nor the queue change until
    // the numbers have been checked, so a malformed report leaves the earlier state as it was.
    TErroPendente erro;
    bool numerosOk = true;
    // Numbers are expected as text: "12" sets 12, and "x" marks the report as invalid. A value of
    // another JSON type is passed over, and the field keeps its initial value.
    auto numero = [&numerosOk](const nlohmann::json& valor, int& destino) {
        if (!valor.is_string()) {
            return;
        }
        bool ok = false;
        const int lido = QString::fromStdString(valor.get<std::string>()).toInt(&ok);
        if (!ok) {
            numerosOk = false;
            return;
        }
        destino = lido;
    };
    for (const auto& [nome, valor] : objeto.items()) {
        if (nome == "PForm") {
            erro.Form = TextoJson(valor);
        } else if (nome == "PMens") {
            erro.Mens = TextoJson(valor);
        } else if (nome == "PSQL") {
            erro.SQL = TextoJson(valor);
        } else if (nome == "PEmesage") {
            erro.Emesage = TextoJson(valor);
        } else if (nome == "PUsuario") {
            numero(valor, erro.Usuario);
        } else if (nome == "PEmpresa") {
            numero(valor, erro.Empresa);
        } else if (nome == "PRevenda") {
            numero(valor, erro.Revenda);
        }
    }
    // Raised after the loop and not inside the lambda, so one bad number among the three refuses
    // the whole report.
    if (!numerosOk) {
        throw EConvertError(QStringLiteral("Número inválido no aviso de erro."));
    }
    // These members hold the data of the latest report alone; the queue below keeps the ones still
    // waiting to be shown.
    sPtForm = erro.Form;
    sPtMens = erro.Mens;
    sPtSQL = erro.SQL;
    sPtEmesage = erro.Emesage;
    iPtUsuario = erro.Usuario;
    iPtEmpresa = erro.Empresa;
    iPtRevenda = erro.Revenda;
    errosPendentes_.push_back(erro);
    // Starting a timer that is already running restarts its interval, so a burst of errors is
    // reported together, one second after the last of them.
    tmrMensagemErro->start();
}

void TdmGeral::tmrMensagemErroTimer() {
    // Stopped before the reports are shown, because a report's window may process events and the
    // timer would otherwise fire again during it.
    tmrMensagemErro->stop();
    while (!errosPendentes_.empty()) {
        // Copied and taken off the queue before its window appears. An error that arrives
        // meanwhile can then be added without disturbing this one, and this one is not shown
        // twice; the loop picks up the new one.
        const TErroPendente erro = errosPendentes_.front();
        errosPendentes_.pop_front();
        MensagemErro(erro.Form, erro.Mens, erro.SQL, erro.Emesage, erro.Usuario, erro.Empresa, erro.Revenda,
                     Aplicacao->DataHora(false, true));
    }
}

void TdmGeral::MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                            const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                            TDateTime PDataHora) {
    // The log entry is written before the window is shown, so the record does not wait for the
    // user to close it.
    TfrmMsgErro janela;
    janela.GravaLogErro(PForm, PMens, PSQL, PEmesage, PUsuario, PEmpresa, PRevenda, PDataHora);
    janela.Exibe();
}

// ---- counters ----

qint64 TdmGeral::BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                                    int PIncremento) {
    // The callback goes along so that the server's messages reach TrataMensagemGeral while the
    // number is being fetched.
    return dmGeralServer_->BuscaProximoNumero(PEmpresa, PRevenda, PTabela, PCampo, cbMensagemGeral.get(),
                                              PIncremento);
}

qint64 TdmGeral::BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda,
                                        const QString& PTabela, const QString& PCampo, int PIncremento) {
    // Works on the connection the caller passes instead of the module's choice, and takes no
    // callback, so no message comes back through TrataMensagemGeral here.
    return dmGeralServer_->BuscaProximoNumeroTran(PConexao, PEmpresa, PRevenda, PTabela, PCampo, PIncremento);
}

// ---- taxes and after-sales contacts ----

void TdmGeral::CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro,
                                      double PValor_Item, bool PEstPecas_St, const QString& PEntradaSaida,
                                      const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
                                      double PPercentPis, double PPercentCofins, double& PBaseICMS,
                                      double& PAliqICMS, double& PValorICMS, double& PIsento, double& POutros,
                                      double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
                                      double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis,
                                      double& PValorPis, double& PBaseCofins, double& PValorCofins) {
    // The parameters from PBaseICMS on are references and carry the results back. They share the
    // type double and are matched by position alone, so the compiler would not notice two of them
    // swapped.
    dmGeralServer_->CalculaImpostoNFAjuste(
        PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item, PEstPecas_St, PEntradaSaida,
        PCalculaPisCofins, PPctPis, PPctCofins, PPercentPis, PPercentCofins, PBaseICMS, PAliqICMS, PValorICMS,
        PIsento, POutros, PBaseICMSRet, PValorICMSRet, PBaseICMS_Outros, PAliqICMS_Outros, PValorICMS_Outros,
        PBasePis, PValorPis, PBaseCofins, PValorCofins);
}

int TdmGeral::RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                         int Tributacao, QChar TipoItem, const QString& UFForaMunicipio, const QString& NCM,
                         int PIndicadorPresenca, double EndClienteEmissaoNF) {
    // The server takes the item type as a text, so the single character is wrapped into one.
    return dmGeralServer_->RetornaCFO(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, QString(TipoItem),
                                      UFForaMunicipio, NCM, PIndicadorPresenca, EndClienteEmissaoNF);
}

const QString& TdmGeral::LeiturasRetornaCFO() {
    // Built once and returned by reference, so the reference stays good until the program ends.
    // The statement names four tables and is not run here.
    static const QString leituras = QStringLiteral(
        "select 1 from FAT_CLIENTE, FAT_REF_NCM_COD_TRIB, FAT_REF_CODIGO_FISCAL, GER_CODIGO_TRIBUTACAO");
    return leituras;
}

const QString& TdmGeral::LeiturasRetornaCodTributacao() {
    static const QString leituras = QStringLiteral("select 1 from GER_CODIGO_TRIBUTACAO");
    return leituras;
}

void TdmGeral::NotaEmImportacao(bool emCurso) {
    dmGeralServer_->NotaEmImportacao(emCurso);
}

void TdmGeral::LoteEmImportacao(bool emCurso) {
    dmGeralServer_->LoteEmImportacao(emCurso);
}

int TdmGeral::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                   int pCodCliente, const QString& NCM, int PIndicadorPresenca) {
    return dmGeralServer_->RetornaCodTributacao(Empresa, Revenda, TipoTransacao, CodTributacao, pCodCliente, NCM,
                                                PIndicadorPresenca);
}

int TdmGeral::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                   QString& vCodBeneficioFiscal, int pCodCliente, const QString& NCM,
                                   int PIndicadorPresenca) {
    // Same question as the overload above, but answered by another server method, which also fills
    // vCodBeneficioFiscal. Passing a QString variable as the fifth argument is what selects this
    // overload.
    return dmGeralServer_->RetornaCodTributacaoBenef(Empresa, Revenda, TipoTransacao, CodTributacao,
                                                     vCodBeneficioFiscal, pCodCliente, NCM, PIndicadorPresenca);
}

void TdmGeral::RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                      int Cliente, int Tributacao, const QString& TipoItem,
                                      const QString& UFForaMunicipio, const QString& NCM, double& PctPISRefNCM,
                                      double& PctCOFINSRefNCM, double& PBasePISNCM, double& PBaseCOFINSNCM) {
    // The last four arguments are references filled by the server; what they hold on entry is
    // handed over as well.
    dmGeralServer_->RetornaPctPisPctCofins(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, TipoItem,
                                           UFForaMunicipio, NCM, PctPISRefNCM, PctCOFINSRefNCM, PBasePISNCM,
                                           PBaseCOFINSNCM);
}

void TdmGeral::GravaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente,
                                    qint64 Contato, int Usuario, const QString& Tipo, const QString& Banco,
                                    const QString& TipoServicoOS, const QString& TipoVeiculo,
                                    const QString& pChassi) {
    dmGeralServer_->GravaContatoPosVenda(Conexao, Empresa, Revenda, Cliente, Contato, Usuario, Tipo, Banco,
                                         TipoServicoOS, TipoVeiculo, pChassi);
}

void TdmGeral::GravaContatoPosVenda(int Empresa, int Revenda, int Cliente, qint64 Contato, int Usuario,
                                    const QString& Tipo, const QString& Banco, const QString& TipoServicoOS,
                                    const QString& TipoVeiculo, const QString& pChassi) {
    // Same record on the shared connection; callers who work on a connection of their own use the
    // overload above.
    GravaContatoPosVenda(dmConexao->SQLConnection, Empresa, Revenda, Cliente, Contato, Usuario, Tipo, Banco,
                         TipoServicoOS, TipoVeiculo, pChassi);
}

// ---- permissions, password, clock ----

void TdmGeral::IndiceUnico(TClientDataSet& cds, const QString& campos, bool primario) {
    // The old definitions are cleared because the cache is refilled under the same index name.
    // With primario false the options are 0, and despite this method's name the index then accepts
    // repeated keys. FindKey searches the fields of the index chosen here, so callers must give
    // values in that order.
    cds.IndexDefs.Clear();
    cds.IndexDefs.Add(QStringLiteral("IDX_CHAVE"), campos, primario ? (ixPrimary | ixUnique) : 0);
    cds.SetIndexName(QStringLiteral("IDX_CHAVE"));
}

// Keeps one user's functions and asks the server again for another user or while the cache is
// closed or empty. A user without functions is therefore read again at each call, and alternating
// between two users loads every time.
bool TdmGeral::PermissaoFuncao(int PUsuario, int PFuncao) {
    if (!cdsPermissaoFuncao->Active() || cdsPermissaoFuncao->IsEmpty() || PUsuario != iPvUsuarioFuncao) {
        iPvUsuarioFuncao = PUsuario;
        cdsPermissaoFuncao->SetData(dmGeralServer_->PermissaoFuncaoA(PUsuario));
        IndiceUnico(*cdsPermissaoFuncao, QStringLiteral("FUNCAO"), false);
    }
    // User 0 passes without a lookup, though the cache has been filled for it by then.
    if (PUsuario == 0) {
        return true;
    }
    return cdsPermissaoFuncao->FindKey({PFuncao});
}

bool TdmGeral::CarregaMenus(TClientDataSet& cache, bool primario) {
    if (cache.Active() && !cache.IsEmpty() && Aplicacao->Usuario == iPvUsuarioMenu) {
        return false;
    }
    // The two caches hold the same columns and differ in their index. Copying the rows from the
    // other one, when it is open under the current user's mark, spares a call to the server.
    TClientDataSet& outro = &cache == cdsPermissaoMenuA ? *cdsPermissaoMenuB : *cdsPermissaoMenuA;
    if (outro.Active() && iPvUsuarioMenu == Aplicacao->Usuario) {
        cache.SetData(outro.Data());
    } else {
        iPvUsuarioMenu = Aplicacao->Usuario;
        cache.SetData(dmGeralServer_->PermissaoMenuA(Aplicacao->Usuario));
    }
    // By MENU alone a menu may occur several times, once per company and branch, so that index
    // must allow repeats. With all three columns the key is primary and unique.
    IndiceUnico(cache, primario ? QStringLiteral("MENU;EMPRESA;REVENDA") : QStringLiteral("MENU"), primario);
    return true;
}

bool TdmGeral::PermissaoMenu(int TagMenu) {
    CarregaMenus(*cdsPermissaoMenuA, false);
    int posicao = 0;
    // Group 0 and the menus on the permanently visible list pass without a lookup. Find requires
    // posicao, but the position itself is not used.
    if (Aplicacao->GrupoUsu == 0 || Aplicacao->LstMenuSempreVisivel.Find(TagMenu, posicao)) {
        return true;
    }
    return cdsPermissaoMenuA->FindKey({TagMenu});
}

bool TdmGeral::PermissaoMenu(int TagMenu, int empresa, int revenda) {
    CarregaMenus(*cdsPermissaoMenuB, true);
    int posicao = 0;
    if (Aplicacao->GrupoUsu == 0 || Aplicacao->LstMenuSempreVisivel.Find(TagMenu, posicao)) {
        return true;
    }
    // Follows the field order of the index, MENU;EMPRESA;REVENDA: menu 100 released in company 1,
    // branch 2 is found by {100, 1, 2} and not by {100, 1, 3}.
    return cdsPermissaoMenuB->FindKey({TagMenu, empresa, revenda});
}

bool TdmGeral::ValidaSenhaUsuario(int PUsuario, const QString& PSenha) {
    return dmGeralServer_->ValidaSenhaUsuario(PUsuario, PSenha);
}

TDateTime TdmGeral::DataBD() {
    // The server's date arrives as text and is read with the program's current date format, so
    // both sides have to write dates alike.
    return StrToDate(dmGeralServer_->DataBD());
}

TDateTime TdmGeral::DataHoraBD(bool DataBanco, bool FusoHorario) {
    // Within an invoice the server answers with the invoice's moment, as the program's own clock.
    if (TRelogioDaNota::Ativo()) {
        // No call to the server is made here: the moment comes from the context and is reduced to
        // the same whole seconds that the text from the server would give.
        return MomentoPeloTexto(Aplicacao->DataHora(DataBanco, FusoHorario));
    }
    return StrToDateTime(dmGeralServer_->DataHoraBD(DataBanco, FusoHorario));
}

// ---- campaign and telephony ----

bool TdmGeral::MostrarCampanhas() {
    return dmGeralServer_->MostrarCampanhas();
}

void TdmGeral::SetaNroCampanha(int NroCampanha, const QString& TipoCampanha) {
    // Number and type are kept together in this module and not passed to the server;
    // BuscaNroCampanha returns the pair, the type through its reference argument.
    Nro_Campanha = NroCampanha;
    Tipo_Campanha = TipoCampanha;
}

int TdmGeral::BuscaNroCampanha(QString& TipoCampanha) const {
    TipoCampanha = Tipo_Campanha;
    return Nro_Campanha;
}

bool TdmGeral::UtilizaIntegracaoCentralTelefonica() {
    return dmGeralServer_->UtilizaIntegracaoCentralTelefonica();
}

void TdmGeral::SetAtendeLigacao(bool pValor) {
    // The state of the phone call lives in the server module. This setter and the ones below write
    // it there, and AtendeLigacao, DDDLigacaoTelefonica and NroLigacaoTelefonica read it back, so
    // nothing is cached on this side.
    dmGeralServer_->SetAtendeLigacao(pValor);
}

void TdmGeral::SetDDDLigacaoTelefonica(int pValor) {
    dmGeralServer_->SetDDDLigacaoTelefonica(pValor);
}

void TdmGeral::SetNroLigacaoTelefonica(qint64 pValor) {
    dmGeralServer_->SetNroLigacaoTelefonica(pValor);
}

void TdmGeral::SetaLigacaoTelefonica(int DDD, qint64 Numero) {
    dmGeralServer_->SetaLigacaoTelefonica(DDD, Numero);
}

bool TdmGeral::AtendeLigacao() const {
    return dmGeralServer_->AtendeLigacao();
}

int TdmGeral::DDDLigacaoTelefonica() const {
    return dmGeralServer_->DDDLigacaoTelefonica();
}

qint64 TdmGeral::NroLigacaoTelefonica() const {
    return dmGeralServer_->NroLigacaoTelefonica();
}

void TdmGeral::FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, qint64 Contato, int DDD,
                                      qint64 Telefone, const QString& Origem) {
    dmGeralServer_->FechaContatoLigacaoTel(Empresa, Revenda, Cliente, Contato, DDD, Telefone, Origem);
}

bool TdmGeral::PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString& Tipo,
                                       QString& contatos, int Cliente) {
    return dmGeralServer_->PossuiAtendimentoAberto(Empresa, Revenda, Vendedor, Tipo, contatos, Cliente);
}

// ---- web menus ----

bool TdmGeral::VerificaMenuWebEAbreNavegador(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai) {
    // True tells the caller that the menu has been dealt with here and its desktop window should
    // not open: it was released for the web, or it exists on the web alone and was refused with a
    // message. False leaves the desktop window to the caller. The service's list is asked first,
    // since that lookup also finds the web application the menu belongs to.
    bool liberado = MenuDisponivelWEB(iPfMenu, iPfMenuPai);
    if (!liberado) {
        liberado = ForcarAberturaMenuWEB(iPfMenu);
    }
    if (liberado) {
        // Without this flag the method just answers whether the web version applies; the browser
        // stays closed.
        if (bPfAbreNavegador) {
            AbreMenuWeb(Num(iPfMenu));
        }
        return true;
    }
    // Reached when neither source released the menu. For 15020, one of the listed menus, the user
    // gets the message and the result is still true.
    if (MenuSomenteWeb(iPfMenu)) {
        ExibeMensagem(kMenuSomenteWeb, mtError, {mbOK});
        return true;
    }
    return false;
}

bool TdmGeral::MenuDisponivelWEB(int iPfMenu, int iPfMenuPai) {
    // Cleared before the search so that the application of an earlier menu is not used for this
    // one. If the menu is released through ForcarAberturaMenuWEB instead, the text stays empty and
    // AbreMenuWeb keeps the configured address.
    sPvAplicacaoWeb.clear();
    if (Aplicacao->URLVornDMS.isEmpty()) {
        return false;
    }
    CarregaMenusLiberadosWeb(iPfMenuPai);
    // The list is still null after a failed request, which has already been reported to the user;
    // the menu then counts as not released.
    if (!ListaMenusVornDMS) {
        return false;
    }
    for (const TMenuUsuario& item : ListaMenusVornDMS->Menus) {
        int menu = 0;
        // Menu numbers arrive as text. An entry that is not a number is passed over instead of
        // raising.
        if (TryStrToInt(item.menu, menu) && menu == iPfMenu) {
            sPvAplicacaoWeb = item.aplicacao;
            return true;
        }
    }
    return false;
}

bool TdmGeral::ForcarAberturaMenuWEB(int iPfMenu) {
    // Without a configured web address there is nothing to open, so the database is not read at
    // all.
    if (Aplicacao->URLVornDMS.isEmpty()) {
        return false;
    }
    CarregaMenusUsuario();
    return cdsPvMenuWeb->FindKey({iPfMenu});
}

// The browser gets one argument and no shell: the page that forwards it to the address, so that
// the token and its password stay off every command line.
void TdmGeral::AbreMenuWeb(const QString& sPfMenu, const QStringList& sPfParametros) {
    const QString navegador = NavegadorWeb();
    QString endereco = Aplicacao->URLVornDMS;
    // Swaps the application's name inside the configured address; an address that does not contain
    // the main name comes out unchanged. An empty name or the main application needs no swap.
    if (!sPvAplicacaoWeb.isEmpty() && sPvAplicacaoWeb != kAplicacaoPrincipal) {
        endereco.replace(kAplicacaoPrincipal, sPvAplicacaoWeb);
    }
    // The menu number serves as the route the page goes to after the login.
    endereco = EnderecoExternalLogin(endereco, DadosExternalLoginSessao(sPfMenu));
    if (!sPfParametros.isEmpty()) {
        QString lista;
        // A single parameter goes in exactly as given: 5 makes [5]. Several are put in quotes: a
        // and b make ["a","b"]. Callers with one text value must therefore bring its quotes
        // themselves if they want them.
        if (sPfParametros.size() == 1) {
            lista = sPfParametros.first();
        } else {
            QStringList entreAspas;
            for (const QString& parametro : sPfParametros) {
                // Empty parameters are dropped when there are several, so the ones after them move
                // up: "1", "" and "3" give a list of two.
                if (!parametro.isEmpty()) {
                    entreAspas.append(QLatin1Char('"') + parametro + QLatin1Char('"'));
                }
            }
            lista = entreAspas.join(QLatin1Char(','));
        }
        endereco += QStringLiteral("&urlParams=") + CodificaBase64(QLatin1Char('[') + lista + QLatin1Char(']'));
    }
    // LinhaExternalLogin writes the forwarding page first and raises if the address is not a web
    // one or the page cannot be written. A browser that does not start raises nothing; it leaves a
    // line in the log.
    if (!QProcess::startDetached(navegador, {LinhaExternalLogin(endereco)})) {
        qWarning() << "Não foi possível iniciar o navegador" << navegador;
    }
}

// ---- helpers of other operations ----

void TdmGeral::MarcaAlteracaoEcommerce() {
    const QString empresa = Num(Aplicacao->Empresa);
    const QString revenda = Num(Aplicacao->Revenda);
    // Read once, so that the three updates below carry the same moment.
    const QString agora = DataHoraPSql(Aplicacao->BancoDados, DataHoraBD(false, true));
    // Stamps the stock items of the company that have no index of their own (null or 0), belong to
    // the current branch and are marked as integrated. Items with their own index are left alone.
    dmConexao->ExecutaDML(
        QStringLiteral("update PEC_ITEM_ESTOQUE   set DTA_ALTER_PRECO_ECOMMERCE = ") + agora +
        QStringLiteral(" where EMPRESA = ") + empresa +
        QStringLiteral("   and (INDICE_VARIRADAVURI is null or INDICE_VARIRADAVURI = 0)"
                       "   and exists (select 1 from PEC_ITEM_REVENDA R"
                       "                where R.EMPRESA = PEC_ITEM_ESTOQUE.EMPRESA"
                       "                  and R.REVENDA = ") +
        revenda +
        QStringLiteral("                  and R.ITEM_ESTOQUE = PEC_ITEM_ESTOQUE.ITEM_ESTOQUE)"
                       "   and exists (select 1 from PEC_ITENS_INTEGRADOS I"
                       "                where I.EMPRESA = PEC_ITEM_ESTOQUE.EMPRESA"
                       "                  and I.ITEM_ESTOQUE = PEC_ITEM_ESTOQUE.ITEM_ESTOQUE"
                       "                  and I.INTEGRADO = 'S')"));
    // Kits are chosen by company, without the branch, and must be active as well as integrated.
    dmConexao->ExecutaDML(QStringLiteral("update PEC_KIT   set DTA_ULTIMA_ALTERACAO = ") + agora +
                          QStringLiteral(" where EMPRESA = ") + empresa +
                          QStringLiteral("   and KIT_ATIVO = 'S'"
                                         "   and exists (select 1 from PEC_KITS_INTEGRADOS K"
                                         "                where K.EMPRESA = PEC_KIT.EMPRESA"
                                         "                  and K.KIT = PEC_KIT.KIT"
                                         "                  and K.INTEGRADO = 'S')"));
    // The integrated groups are the one set filtered directly by company and branch.
    dmConexao->ExecutaDML(QStringLiteral("update PEC_GRUPOS_INTEGRADOS   set DTA_ALTERACAO = ") + agora +
                          QStringLiteral(" where EMPRESA = ") + empresa +
                          QStringLiteral("   and REVENDA = ") + revenda);
}

QString TdmGeral::PadraoEnviaPdfNfe() {
    const QString envia = dmConexao->ExecutaSQLString(
        QStringLiteral("select NFE_ENVIA_PDF from GER_REVENDA where EMPRESA = ") + Num(Aplicacao->Empresa) +
        QStringLiteral("   and REVENDA = ") + Num(Aplicacao->Revenda));
    // The answer is narrowed to S or N: a null, an empty text or a missing branch row gives N. New
    // department rows take their NFE_ENVIA_PDF from here.
    return envia == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
}

void TdmGeral::CarregaMenusUsuario() {
    // The cache belongs to one user, company and branch. A change in one of the three drops it,
    // and otherwise an existing list is used again.
    if (Aplicacao->Usuario != iPvUsuarioAnt || Aplicacao->Empresa != iPvEmpresaMenuAnt ||
        Aplicacao->Revenda != iPvRevendaMenuAnt) {
        cdsPvMenuWeb.reset();
    }
    if (cdsPvMenuWeb) {
        return;
    }
    std::unique_ptr<TClientDataSet> menus;
    // The rows go into a local dataset first. If the read fails, the exception leaves the cache
    // empty, so the next call tries again.
    if (!dmConexao->RetornaDataset(
            menus, QStringLiteral("select MENU, PRIVILEGIO from GER_USUARIO_MENU where EMPRESA = ") +
                       Num(Aplicacao->Empresa) + QStringLiteral("   and REVENDA = ") +
                       Num(Aplicacao->Revenda) + QStringLiteral("   and USUARIO = ") +
                       Num(Aplicacao->Usuario) + QStringLiteral("   and PRIVILEGIO = 'L' order by MENU"))) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    // ForcarAberturaMenuWEB searches with FindKey, which needs this index on MENU.
    IndiceUnico(*menus, QStringLiteral("MENU"), false);
    cdsPvMenuWeb = std::move(menus);
    iPvUsuarioAnt = Aplicacao->Usuario;
    iPvEmpresaMenuAnt = Aplicacao->Empresa;
    iPvRevendaMenuAnt = Aplicacao->Revenda;
}

void TdmGeral::CarregaMenusLiberadosWeb(int iPfMenuPai) {
    // The marks are stored before the request is made, but a failed request leaves the list null,
    // and a null list is asked for again at the next call.
    if (Aplicacao->Empresa != iPvEmpresaAnt || Aplicacao->Revenda != iPvRevendaAnt ||
        Aplicacao->Usuario != iPvUsuarioWebAnt) {
        ListaMenusVornDMS.reset();
        iPvEmpresaAnt = Aplicacao->Empresa;
        iPvRevendaAnt = Aplicacao->Revenda;
        iPvUsuarioWebAnt = Aplicacao->Usuario;
    }
    if (ListaMenusVornDMS) {
        return;
    }
    QString url = Aplicacao->APIVornDMS() + QStringLiteral("/Geral/Cadastros/Usuarios/MenusLiberadosWEB/?") +
                  QStringLiteral("empresa=") + Num(Aplicacao->Empresa) + QStringLiteral("&revenda=") +
                  Num(Aplicacao->Revenda) + QStringLiteral("&usuario=") + Num(Aplicacao->Usuario);
    // The parent menu narrows the request when one is given; 0 or less leaves the parameter out.
    if (iPfMenuPai > 0) {
        url += QStringLiteral("&menupai=") + Num(iPfMenuPai);
    }
    try {
        const QString resposta = RequisicaoJSON(url, QStringLiteral("GET"), QString(), true, true);
        // The service's answer is wrapped as the Menus member because FromJson expects an object:
        // [] becomes {"Menus": []}. That gives an empty list that is not null, which counts as
        // loaded and is not requested again.
        ListaMenusVornDMS = std::make_unique<TListaMenus>(
            TListaMenus::FromJson(QStringLiteral("{\"Menus\": ") + resposta + QStringLiteral("}")));
    } catch (const std::exception& e) {
        // The program's own exceptions carry their text as a QString; for others, such as those of
        // the JSON parser, what() is read as UTF-8. The failure ends here with a message, and the
        // caller sees a null list.
        const auto* erro = dynamic_cast<const Exception*>(&e);
        ExibeMensagem(QStringLiteral("Falha ao carregar os menus Web.\r\n") +
                          (erro ? erro->Message() : QString::fromUtf8(e.what())),
                      mtError, {mbOK});
    }
}

// ---- web API ----

QString TdmGeral::RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo,
                                 bool PAjustaCodificacao, bool PAutenticaVornDMS, QIODevice* PMemoryRetorno) {
    // The stream for the reply is handed on just for requests that log in to Vorn DMS; for others
    // null is passed, and the caller's stream is not given to the server.
    return dmGeralServer_->RequisicaoJSON(PUrl, PTipo, PCorpo, PAjustaCodificacao, PAutenticaVornDMS,
                                          PAutenticaVornDMS ? PMemoryRetorno : nullptr);
}

bool TdmGeral::MonitorAtivo() {
    return dmGeralServer_->MonitorAtivo();
}

void TdmGeral::RegistraMonitor(const QString& sPfRegistro) {
    dmGeralServer_->RegistraMonitor(sPfRegistro);
}

void TdmGeral::GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao,
                                int PSeveridade, const QString& PDescricao) {
    dmGeralServer_->GravaSisLogAsync(PEmpresa, PRevenda, PUsuario, PProcesso, POperacao, PSeveridade,
                                     PDescricao);
}

// ---- session variables ----

void TdmGeral::AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar, int& iDiasPreAgendado,
                                  int& iDiasToleranciaPre, int& iDiasToleranciaLem, bool& pBuscarDados,
                                  TDateTime& pDataLembrar, TDateTime& pDataPreAgendado,
                                  TDateTime& pDataToleranciaPre, TDateTime& pDataToleranciaLem) {
    // The server takes and returns these four dates as text, so they are written before the call
    // and read back after it. Even a date the server does not change loses its fraction of a
    // second on the way.
    QString lembrar = DateTimeToStr(pDataLembrar);
    QString preAgendado = DateTimeToStr(pDataPreAgendado);
    QString toleranciaPre = DateTimeToStr(pDataToleranciaPre);
    QString toleranciaLem = DateTimeToStr(pDataToleranciaLem);
    dmGeralServer_->AtualizaParametros(pClienteOSGarantiaFabrica, iDiasLembrar, iDiasPreAgendado,
                                       iDiasToleranciaPre, iDiasToleranciaLem, pBuscarDados, lembrar,
                                       preAgendado, toleranciaPre, toleranciaLem, cbMensagemGeral.get());
    // Read back after the call has succeeded: if the server raises, the caller's dates keep their
    // values.
    pDataLembrar = StrToDateTime(lembrar);
    pDataPreAgendado = StrToDateTime(preAgendado);
    pDataToleranciaPre = StrToDateTime(toleranciaPre);
    pDataToleranciaLem = StrToDateTime(toleranciaLem);
}

void TdmGeral::AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP,
                                QString& pRamalUsuario, QString& pModalidade, QString& pTipoMarca,
                                int& pVendedorUsuario, int& pDepartamentoUsuario, int& pMecanicoUsuario) {
    dmGeralServer_->AtualizaVarLogin(pUsuario, pEmpresa, pRevenda, pIP, pRamalUsuario, pModalidade,
                                     pTipoMarca, pVendedorUsuario, pDepartamentoUsuario, pMecanicoUsuario);
}

void TdmGeral::AtualizaTotalOutros(const TTotaisOutros& totais) {
    dmGeralServer_->AtualizaTotalOutros(totais);
}

// ---- other services ----

bool TdmGeral::LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                                     TDateTime pDataInicialMovimento, bool pEncerramento) {
    return dmGeralServer_->LancaEncerramentoItem(PEmpresa, PRevenda, Codigo_Interno,
                                                 DateTimeToStr(pDataInicialMovimento), pEncerramento);
}

QString TdmGeral::ListaDLL() {
    return dmGeralServer_->ListaDLL();
}

bool TdmGeral::EncerrarOSPorSolicitacaoScania() {
    return dmGeralServer_->EncerrarOSPorSolicitacaoScania();
}

bool TdmGeral::ConsultarAnaliseCreditoDeps(int iPfEmpresa, int iPfRevenda, int iPfCliente,
                                           QString& sPfRetorno, bool bPfVerificarUtilizaIntegracao) {
    return dmGeralServer_->ConsultarAnaliseCreditoDeps(iPfEmpresa, iPfRevenda, iPfCliente, sPfRetorno,
                                                       bPfVerificarUtilizaIntegracao);
}

QString TdmGeral::TrataRetornoVornDMS(const QString& PRetorno) {
    // A static method of the server class, so this one works without a server object.
    return TdmGeralServer::TrataRetornoVornDMS(PRetorno);
}

// ---- registers ----

void TdmGeral::DeclaraRegistros() {
    // First creates the datasets of the table as named children of the module, then looks each
    // member up by its name. The two halves have to agree, since the members are plain pointers
    // used elsewhere without a test.
    for (const TDeclaracaoGeral& registro : kRegistros) {
        DeclaraParametros(*ClientDataSet(QString::fromLatin1(registro.nome)), registro.parametros);
    }
    const auto membro = [this](const char* nome) {
        // Searches direct children alone, and gives null when the name is not in kRegistros; a
        // misspelled name shows up at the first use and not here.
        return findChild<TClientDataSet*>(QString::fromLatin1(nome), Qt::FindDirectChildrenOnly);
    };
    cdsEmpresa = membro("cdsEmpresa");
    cdsRevenda = membro("cdsRevenda");
    cdsRevendaAtual = membro("cdsRevendaAtual");
    cdsEstado = membro("cdsEstado");
    cdsICMSSimplesNac = membro("cdsICMSSimplesNac");
    cdsImpressora = membro("cdsImpressora");
    cdsObservacaoPadrao = membro("cdsObservacaoPadrao");
    cdsMarca = membro("cdsMarca");
    cdsMarcaVodida = membro("cdsMarcaVodida");
    cdsTipoVia = membro("cdsTipoVia");
    cdsDepartamento = membro("cdsDepartamento");
    cdsCadDepartamento = membro("cdsCadDepartamento");
    cdsConDepartamento = membro("cdsConDepartamento");
    cdsDocumento = membro("cdsDocumento");
    cdsCodigoTributacao = membro("cdsCodigoTributacao");
    cdsCodigoTributacaoSai = membro("cdsCodigoTributacaoSai");
    cdsCodigoTributacaoBonif = membro("cdsCodigoTributacaoBonif");
    cdsMenu = membro("cdsMenu");
    cdsMntNumerador = membro("cdsMntNumerador");
    cdsMotivo = membro("cdsMotivo");
    cdsMotivo1 = membro("cdsMotivo1");
    cdsRomaneioUsuario = membro("cdsRomaneioUsuario");
    cdsGrupo = membro("cdsGrupo");
    cdsGrupoMenu = membro("cdsGrupoMenu");
    cdsUsuario = membro("cdsUsuario");
    cdsUsuarioV = membro("cdsUsuarioV");
    cdsUsuarioCon = membro("cdsUsuarioCon");
    cdsUsuarioConUsuLog = membro("cdsUsuarioConUsuLog");
    cdsUsuarioConAlt = membro("cdsUsuarioConAlt");
    cdsServidorNFe = membro("cdsServidorNFe");
    cdsBuscaCliente = membro("cdsBuscaCliente");
    cdsDigitroStatus = membro("cdsDigitroStatus");
    cdsContatosAbertos = membro("cdsContatosAbertos");
    cdsUsuarioRevendaCon = membro("cdsUsuarioRevendaCon");
    cdsRevendaEIS = membro("cdsRevendaEIS");
    cdsAprovacao = membro("cdsAprovacao");
    cdsAprovacoes = membro("cdsAprovacoes");
    cdsConAprovacao = membro("cdsConAprovacao");
    cdsMntAprovacao = membro("cdsMntAprovacao");
    cdsRealizaChamada = membro("cdsRealizaChamada");
    // These are the registers that are not in kAuditados; the audited ones get their handlers from
    // AuditaRegistro. The three look-ups cdsBuscaCliente, cdsDigitroStatus and cdsContatosAbertos
    // are in neither group. This runs before LigaRegistros, which sets special handlers on some of
    // the same datasets.
    for (TClientDataSet* cds :
         {cdsMotivo, cdsMotivo1, cdsCadDepartamento, cdsConDepartamento, cdsRomaneioUsuario, cdsGrupo,
          cdsGrupoMenu, cdsUsuario, cdsUsuarioV, cdsUsuarioCon, cdsUsuarioConUsuLog, cdsUsuarioConAlt,
          cdsServidorNFe, cdsUsuarioRevendaCon, cdsRevendaEIS, cdsAprovacao, cdsAprovacoes, cdsConAprovacao,
          cdsMntAprovacao, cdsRealizaChamada}) {
        UsaHandlersPadrao(*cds);
    }
}

void TdmGeral::LigaRegistros() {
    // Collects the extra checks by dataset name before the loop below joins them to the table and
    // key of kAuditados. A rule whose name is missing from kAuditados would not be bound at all.
    QHash<QString, TRegraAuditada> regras;
    regras[QStringLiteral("cdsRevenda")].antesGravar = [this](TClientDataSet& cds) { VerificaRevenda(cds); };
    // The same method serves two moments of a save: false while the changes are being applied,
    // true once they have been applied.
    regras[QStringLiteral("cdsRevenda")].comAplicacao = [this](TClientDataSet& cds) {
        GravaRevendaComplementos(cds, false);
    };
    regras[QStringLiteral("cdsRevenda")].aposAplicar = [this](TClientDataSet& cds) {
        GravaRevendaComplementos(cds, true);
    };
    regras[QStringLiteral("cdsMenu")].antesExcluir = [this](TClientDataSet& cds) {
        VerificaMenuExclusao(cds);
    };
    regras[QStringLiteral("cdsMenu")].antesGravar = [this](TClientDataSet& cds) {
        VerificaMenuDesativacao(cds);
    };
    regras[QStringLiteral("cdsMntNumerador")].antesGravar = [this](TClientDataSet& cds) {
        VerificaNumerador(cds);
    };
    for (const TAuditadoGeral& registro : kAuditados) {
        const QString nome = QString::fromLatin1(registro.nome);
        // Gives an empty rule for a dataset without extra checks, which is then audited with its
        // table and key alone. The result is a copy, so filling it in does not change the map.
        TRegraAuditada regra = regras.value(nome);
        regra.tabela = QString::fromLatin1(registro.tabela);
        // "EMPRESA;REVENDA;ANO;MES" becomes a list of four column names.
        regra.chave = QString::fromLatin1(registro.chave).split(QLatin1Char(';'));
        // The lambda fetches sdsAux when the audit needs it and not now, so it follows a server
        // that SetaConexao has replaced in the meantime.
        AuditaRegistro(*findChild<TClientDataSet*>(nome, Qt::FindDirectChildrenOnly), regra, cdsLcDelete,
                       [this]() -> TSQLDataSet& { return *dmGeralServer_->sdsAux; });
    }
    // Only the company's deletes are audited; its posts are written as every register's.
    cdsEmpresa->BeforePost = nullptr;
    // Stands after the loop so that the handlers AuditaRegistro bound to this dataset do not
    // replace it.
    cdsEmpresa->AfterPost = &TDataModuleClient::cdsPadraoAfterPost;

    auto abrindoEmpresa = std::make_shared<bool>(false);
    // Opening the branches needs the companies open. Opening those scrolls them, and their scroll
    // handler would close and reopen the branches in the middle of this very open. The shared flag
    // holds that handler back, and the catch block clears it so that a failed open does not
    // silence later scrolls.
    cdsRevenda->BeforeOpen = [this, abrindoEmpresa](TDataSet& ds) {
        cdsPadraoBeforeOpen(ds);
        if (!cdsEmpresa->Active()) {
            *abrindoEmpresa = true;
            try {
                cdsEmpresa->Open();
                // Puts the company list on the context's company, so that it agrees with the
                // parameter set below.
                cdsEmpresa->Locate(QStringLiteral("EMPRESA"), Aplicacao->Empresa);
            } catch (...) {
                *abrindoEmpresa = false;
                throw;
            }
            *abrindoEmpresa = false;
        }
        // The parameter comes from the context whatever the caller put there. That is why
        // cdsEmpresaAfterScroll changes the context's company for the time of its open.
        static_cast<TClientDataSet&>(ds)
            .Params.ParamByName(QStringLiteral("EMPRESA"))
            .SetAsInteger(Aplicacao->Empresa);
    };
    cdsEmpresa->AfterScroll = [this, abrindoEmpresa](TDataSet&) {
        if (!*abrindoEmpresa) {
            cdsEmpresaAfterScroll();
        }
    };
    cdsRevenda->AfterOpen = [](TDataSet& ds) {
        // The 0 in the mask's second part keeps the punctuation out of the stored value, so the
        // field holds the digits alone.
        ds.FieldByName(QStringLiteral("CNPJ")).EditMask = QStringLiteral("99\\.999\\.999\\.0000\\-00;0;_");
        for (const char* campo : {"HORARIO_BLOQUEIO_INI", "HORARIO_BLOQUEIO_FIM"}) {
            // These two columns may be absent, hence the test for null. The mask fixes the seconds
            // as literal zeros, and its 1 stores the separators too: 08:30 is kept as 08:30:00.
            if (TField* hora = ds.FindField(QString::fromLatin1(campo))) {
                hora->EditMask = QStringLiteral("!90:00:\\0\\0;1;_");
            }
        }
    };
    cdsRevenda->AfterInsert = [this](TDataSet&) { cdsRevendaAfterInsert(); };

    // A row refused by a check constraint asks for the version's complementary script.
    for (TClientDataSet* cds : {cdsCodigoTributacao, cdsCodigoTributacaoSai, cdsCodigoTributacaoBonif}) {
        cds->OnReconcileError = [](TClientDataSet& ds, EReconcileError& e, TUpdateKind tipo,
                                   TReconcileAction& acao) {
            // The test looks for the word in the error's text, in whatever case. After the message
            // acao stays as it came in; other errors go on to the standard handler.
            if (e.Message().toUpper().contains(QStringLiteral("CHECK"))) {
                ExibeMensagem(QStringLiteral("Execute o scrip complementar da versão 2.07."), mtError,
                              {mbOK});
                return;
            }
            cdsPadraoReconcileError(ds, e, tipo, acao);
        };
    }

    // Defaults of new rows.
    for (TClientDataSet* cds : {cdsMotivo, cdsMotivo1}) {
        cds->AfterInsert = [](TDataSet& ds) { Texto(ds, "TIPO_MOTIVO", QStringLiteral("T")); };
    }
    for (TClientDataSet* cds : {cdsDepartamento, cdsCadDepartamento, cdsConDepartamento}) {
        cds->AfterInsert = [this](TDataSet& ds) {
            Texto(ds, "COBRA_TAXA", QStringLiteral("N"));
            // Reads the branch's setting from the database at each new row, so a changed setting
            // counts without reopening the register.
            Texto(ds, "NFE_ENVIA_PDF", PadraoEnviaPdfNfe());
        };
    }
    cdsCadDepartamento->BeforePost = [](TDataSet& ds) {
        TField& modalidade = ds.FieldByName(QStringLiteral("MODALIDADE"));
        // Filled just before the post and not on insert, so a row edited to an empty value gets V
        // as well.
        if (modalidade.IsNull()) {
            modalidade.SetAsString(QStringLiteral("V"));
        }
    };
    cdsDocumento->AfterInsert = [](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        Texto(ds, "TIPO", QStringLiteral("C"));
    };
    // Each key the row lacks comes from the dataset's own parameter of the same name.
    cdsRomaneioUsuario->BeforePost = [](TDataSet& ds) {
        // A key the row already has is kept, so the parameters count just for the missing ones.
        // They must hold the current company, branch and user by the time of the post.
        const auto& cds = static_cast<TClientDataSet&>(ds);
        for (const char* campo : {"EMPRESA", "REVENDA", "USUARIO"}) {
            TField& chave = ds.FieldByName(QString::fromLatin1(campo));
            if (chave.IsNull()) {
                chave.SetValue(cds.Params.ParamByName(QString::fromLatin1(campo)).Value);
            }
        }
    };

    // Groups and their menus.
    auto abrindoGrupo = std::make_shared<bool>(false);
    // Same problem as with companies and branches: opening the groups scrolls them, and their
    // handler would reopen this dataset while it is opening. The flag prevents it, and the scope
    // guard clears it even when the open raises.
    cdsGrupoMenu->BeforeOpen = [this, abrindoGrupo](TDataSet& ds) {
        cdsPadraoBeforeOpen(ds);
        if (!cdsGrupo->Active() && !*abrindoGrupo) {
            *abrindoGrupo = true;
            const auto volta = qScopeGuard([abrindoGrupo] { *abrindoGrupo = false; });
            cdsGrupo->Open();
        }
        // Set after the groups are open, so it follows the current group. Without groups the
        // parameter is null instead of the number of a group seen earlier.
        static_cast<TClientDataSet&>(ds).Params.ParamByName(QStringLiteral("GRUPO")).Value =
            cdsGrupo->IsEmpty() ? QVariant() : cdsGrupo->FieldByName(QStringLiteral("GRUPO")).Value();
    };
    cdsGrupo->AfterScroll = [this, abrindoGrupo](TDataSet&) {
        if (*abrindoGrupo) {
            return;
        }
        // The menus are read for one group at a time; closing and opening sends them through
        // BeforeOpen, which takes the new group's number.
        cdsGrupoMenu->Close();
        cdsGrupoMenu->Open();
    };
    cdsGrupoMenu->AfterInsert = [this](TDataSet& ds) {
        // A new row belongs to the group the list stands on, so the user does not enter the
        // number.
        ds.FieldByName(QStringLiteral("GRUPO"))
            .SetValue(cdsGrupo->FieldByName(QStringLiteral("GRUPO")).Value());
    };
    cdsServidorNFe->AfterInsert = [](TDataSet& ds) {
        Texto(ds, "CRIADO", QStringLiteral("N"));
        Texto(ds, "ATIVO", QStringLiteral("N"));
    };
    const auto larguraUsuario = [](TDataSet& ds) {
        if (TField* usuario = ds.FindField(QStringLiteral("USUARIO"))) {
            usuario->DisplayWidth = 7;
        }
    };
    for (TClientDataSet* cds : {cdsUsuarioCon, cdsUsuarioConUsuLog, cdsUsuarioConAlt}) {
        cds->AfterOpen = larguraUsuario;
    }
    // Both adjust the user register's column, whichever of the two was opened.
    for (TClientDataSet* cds : {cdsUsuario, cdsUsuarioV}) {
        // The lambda is copied into the handler, so it stays valid after this method returns.
        cds->AfterOpen = [this, larguraUsuario](TDataSet&) { larguraUsuario(*cdsUsuario); };
    }
    // Read-only look-ups: nothing to keep for an apply.
    for (TClientDataSet* cds : {cdsBuscaCliente, cdsDigitroStatus, cdsContatosAbertos}) {
        cds->AfterOpen = [](TDataSet& ds) { static_cast<TClientDataSet&>(ds).SetLogChanges(false); };
    }
}

qint64 TdmGeral::ContaAux(const QString& sql) {
    // For statements that count: without a row the invalid value converts to 0.
    return PrimeiroValor(sql).toLongLong();
}

// The company's branch list is read with the company the user is on as the context's company for
// the moment of the open; the context's own company comes back whatever the open does.
void TdmGeral::cdsEmpresaAfterScroll() {
    // The branches are closed before the test, so an empty company list leaves none on screen from
    // the company before.
    cdsRevenda->Close();
    if (cdsEmpresa->IsEmpty()) {
        return;
    }
    const int empresa = cdsEmpresa->FieldByName(QStringLiteral("EMPRESA")).AsInteger();
    cdsRevenda->Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    // Setting the parameter above is not enough, as the BeforeOpen of cdsRevenda overwrites it
    // with the context's company. With the session in company 1 and the list on company 3, the
    // context holds 3 during the open and then 1 again.
    const int anterior = Aplicacao->Empresa;
    Aplicacao->Empresa = empresa;
    const auto volta = qScopeGuard([anterior] { Aplicacao->Empresa = anterior; });
    cdsRevenda->Open();
}

void TdmGeral::cdsRevendaAfterInsert() {
    // The company the list stands on comes first; the context's own is used when that list is
    // closed or empty.
    const int empresa = cdsEmpresa->Active() && !cdsEmpresa->IsEmpty()
                            ? cdsEmpresa->FieldByName(QStringLiteral("EMPRESA")).AsInteger()
                            : Aplicacao->Empresa;
    // The starting CNPJ comes from branch 1 of the same company, cut to its common part, because
    // VerificaRevenda refuses a branch whose part differs. The user completes the rest. Without a
    // branch 1 the field starts empty.
    const QString cnpj = PrimeiroValor(QStringLiteral("select CNPJ from GER_REVENDA  where EMPRESA = ") +
                                       Num(empresa) + QStringLiteral(" and   REVENDA = 1"))
                             .toString();
    TClientDataSet& ds = *cdsRevenda;
    ds.FieldByName(QStringLiteral("CNPJ"))
        .SetAsString(cnpj.isEmpty() ? QString() : Aplicacao->BuscaCnpjBase(cnpj));
    ds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    ds.FieldByName(QStringLiteral("DTA_PROCESSAMENTO")).SetAsDateTime(Date());
    for (const char* campo :
         {"DESC_ICMS", "SEPARAR_NOTAS_PECAS_ST", "BLOQ_VENDA_VEIC_NOVO_OS_INT",
          "BLOQ_VENDA_VEIC_USADO_OS_INT", "CDCI_AUTOMATICO", "ESTPECAS_ST", "SOMA_FRETEPF_ICMRET"}) {
        Texto(ds, campo, QStringLiteral("N"));
    }
    for (const char* campo :
         {"PCT_IR", "PCT_IR_SERVICOS_GOVERNO", "PCT_ISSQN", "PCT_PIS", "PCT_COFINS", "MARGEM_LUCRO"}) {
        // Percentages start at 0 and not null, so calculations on a new branch find a number.
        ds.FieldByName(QString::fromLatin1(campo)).SetAsInteger(0);
    }
    // This column may be absent, so it is looked up with FindField and skipped when not there,
    // unlike the fields above.
    if (TField* conversao = ds.FindField(QStringLiteral("EH_ENCERRAMES_CONVERSAO"))) {
        conversao->SetAsString(QStringLiteral("S"));
    }
}

void TdmGeral::VerificaRevenda(TClientDataSet& cds) {
    // Three checks before a branch is posted: the CNPJ is valid, its common part agrees with the
    // company's other branches, and the FlyChat fields are filled when that integration is on. A
    // check that fails shows its message and then aborts, which stops the post.
    const QString cnpj = cds.FieldByName(QStringLiteral("CNPJ")).AsString();
    if (!ValidaCNPJ(cnpj)) {
        ExibeMensagem(QStringLiteral("CNPJ informado não é válido."), mtWarning, {mbOK});
        Abort();
    }
    const QString raiz = Aplicacao->BuscaCnpjBase(cnpj);
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA"))
        .SetAsInteger(cds.FieldByName(QStringLiteral("EMPRESA")).AsInteger());
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select CNPJ from GER_REVENDA where EMPRESA = :EMPRESA"), &params);
    // The rows come from the database and include the stored version of a branch being edited. Its
    // old CNPJ is compared too, so the common part of a saved branch cannot be changed here; the
    // first branch of a company has nothing to match.
    while (cursor->Next()) {
        if (Aplicacao->BuscaCnpjBase(cursor->Value(0).toString()) != raiz) {
            ExibeMensagem(
                QStringLiteral("[Erro 2011] Parte inicial do CNPJ deve ser igual em todas as revendas "
                               "cadastradas."),
                mtError, {mbOK});
            Abort();
        }
    }
    // Checked when the column exists and holds S. Missing fields are gathered into one message, so
    // the user sees the whole list at once and not one field per attempt.
    TField* integracao = cds.FindField(QStringLiteral("USA_INTEGRACAO_FLYCHAT"));
    if (integracao && integracao->AsString() == QLatin1String("S")) {
        QString faltam;
        const auto texto = [&cds](const char* campo) {
            return cds.FieldByName(QString::fromLatin1(campo)).AsString();
        };
        const auto numero = [&cds](const char* campo) {
            return cds.FieldByName(QString::fromLatin1(campo)).AsInteger();
        };
        if (texto("TIPO_TRANSACAO_FLYCHAT").isEmpty()) {
            faltam += QStringLiteral("Tipos de Transação na aba FlyChats.\r\n");
        }
        if (numero("USUARIO_FLYCHAT") == 0) {
            faltam += QStringLiteral("Usuário na aba FlyChats.\r\n");
        }
        if (texto("VENDEDORES_FLYCHAT").isEmpty()) {
            faltam += QStringLiteral("Vendedores na aba FlyChats.\r\n");
        }
        if (numero("DEPARTAMENTO_FLYCHAT") == 0) {
            faltam += QStringLiteral("Departamento na aba FlyChats.\r\n");
        }
        if (!faltam.isEmpty()) {
            ExibeMensagem(QStringLiteral("ATENÇÃO. É necessário informar os campos abaixo: \r\n") + faltam,
                          mtWarning, {mbOK});
            Abort();
        }
    }
}

void TdmGeral::GravaRevendaComplementos(TClientDataSet& cds, bool aposAplicar) {
    // Runs twice for one save. The first pass, during the apply, handles what depends on the old
    // values and ends with the return; the second, after the apply, settles the head branch.
    const int empresa = cds.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
    const int revenda = cds.FieldByName(QStringLiteral("REVENDA")).AsInteger();
    if (!aposAplicar) {
        // A column the dataset lacks counts as unchanged. The comparison belongs to the first
        // pass, while the values before the edit are still there to compare.
        const auto mudou = [&cds](const char* nome) {
            const TField* campo = cds.FindField(QString::fromLatin1(nome));
            return campo && campo->OldValue() != campo->Value();
        };
        // Either of these two values changing marks the integrated items, kits and groups with a
        // new change date, through MarcaAlteracaoEcommerce.
        if (mudou("COEF_PADRAO_VARIRADAVURI") || mudou("PRECIFICACAO_VARIRADAVURI")) {
            MarcaAlteracaoEcommerce();
        }
        if (Aplicacao->Sistema != QLatin1String("NFE")) {
            AtualizaRevendaEIS(empresa, revenda, iPbEmpresaEIS, iPbRevendaEIS);
        }
        return;
    }
    // There can be one head branch in the whole table. The update has no where clause on purpose:
    // saving company 1, branch 2 with S gives S to that row and N to the others, of other
    // companies too. A branch saved with another value changes nothing here.
    if (cds.FieldByName(QStringLiteral("EMPRESA_REVENDA_MATRIZ")).AsString() == QLatin1String("S") &&
        !dmConexao->ExecutaDML(QStringLiteral("UPDATE GER_REVENDA ") +
                               QStringLiteral("SET    EMPRESA_REVENDA_MATRIZ =  CASE ") +
                               QStringLiteral("WHEN EMPRESA = ") + Num(empresa) + QStringLiteral(" ") +
                               QStringLiteral("AND  REVENDA = ") + Num(revenda) + QStringLiteral(" THEN ") +
                               QStringLiteral("'S' ") + QStringLiteral("ELSE ") + QStringLiteral("'N' ") +
                               QStringLiteral("END"))) {
        // ExecutaDML reports a failure by its result, so it is turned into an exception here for
        // the save to fail visibly.
        throw EDatabaseError(dmConexao->GetMensagemErro());
    }
}

void TdmGeral::VerificaMenuExclusao(TClientDataSet& cds) {
    const QString menu = Num(cds.FieldByName(QStringLiteral("MENU")).AsInteger());
    const std::pair<QString, QString> contagens[] = {
        {QStringLiteral("select count(distinct MENU) from GER_MENU where MENU_PAI = "),
         QStringLiteral("Este item de menu possui [%s] sub-menus. Impossível excluir.")},
        {QStringLiteral("select count(distinct GRUPO) from GER_GRUPO_MENU where MENU = "),
         QStringLiteral("Este item de menu está liberado para [%s] Grupos de Usuários. Impossível excluir.")},
        {QStringLiteral("select count(distinct USUARIO) from GER_USUARIO_MENU where MENU = "),
         QStringLiteral("Este item de menu está liberado para [%s] Usuários. Impossível excluir.")},
    };
    // The first count above zero stops the delete: with 3 submenus the message shows [3], and
    // groups and users are not counted any more. The menu number comes from an integer field, so
    // appending it to the statement is enough.
    for (const auto& [sql, aviso] : contagens) {
        const qint64 quantidade = ContaAux(sql + menu);
        if (quantidade > 0) {
            ExibeMensagem(QString(aviso).replace(QStringLiteral("%s"), Num(quantidade)), mtWarning, {mbOK});
            Abort();
        }
    }
}

void TdmGeral::VerificaMenuDesativacao(TClientDataSet& cds) {
    const TField* ativo = cds.FindField(QStringLiteral("ATIVO"));
    // Concerns rows that are being saved as inactive; for others, and without the ATIVO column,
    // there is nothing to check.
    if (!ativo || ativo->AsString() != QLatin1String("N")) {
        return;
    }
    const qint64 ativos = ContaAux(
        QStringLiteral("select count(distinct MENU) from GER_MENU where MENU_PAI = ") +
        Num(cds.FieldByName(QStringLiteral("MENU")).AsInteger()) + QStringLiteral(" and ATIVO = 'S'"));
    if (ativos > 0) {
        ExibeMensagem(
            QStringLiteral("Este item de menu possui [%1] sub-menus. Impossível Desativá-lo").arg(ativos),
            mtWarning, {mbOK});
        // The edit is thrown away before the abort, so the row goes back to its stored state.
        // VerificaRevenda differs: it aborts with the edit still open for correction.
        cds.Cancel();
        Abort();
    }
}

// Only a table and a column the database's catalogue knows reach the statement's text.
void TdmGeral::VerificaNumerador(TClientDataSet& cds) {
    // Makes sure the next number of a counter lies above the highest one already used in its
    // table. Names are trimmed and put in upper case because Oracle's USER_TAB_COLUMNS stores
    // ordinary names that way and the comparisons are exact.
    const QString tabela = Trim(cds.FieldByName(QStringLiteral("TABELA")).AsString()).toUpper();
    const QString numerador = Trim(cds.FieldByName(QStringLiteral("NUMERADOR")).AsString()).toUpper();
    TParams params;
    params.CreateParam(ftString, QStringLiteral("TABELA")).SetAsString(tabela);
    QStringList colunas;
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select COLUMN_NAME from USER_TAB_COLUMNS where TABLE_NAME = :TABELA"), &params);
    while (cursor->Next()) {
        colunas.append(cursor->Value(0).toString().toUpper());
    }
    // A table without columns in the catalogue does not exist for this user, so the counter is
    // refused.
    if (colunas.isEmpty()) {
        ExibeMensagem(QStringLiteral("Tabela [%1] não encontrada no banco de dados.").arg(tabela), mtWarning,
                      {mbOK});
        Abort();
    }
    const QString empresa = Num(Aplicacao->Empresa);
    const QString revenda = Num(Aplicacao->Revenda);
    QString sql;
    // The coupon counter is not looked up as a column: its highest number is the largest invoice
    // number of series ECF among outgoing movements of the current company and branch.
    if (numerador == QLatin1String("NUMERO_CUPOM")) {
        sql = QStringLiteral(
                  "select max(FMC.NUMERO_NOTA_FISCAL) NUMERO  from FAT_MOVIMENTO_CAPA FMC,        "
                  "FAT_TIPO_TRANSACAO FTT  WHERE FMC.SERIE_NOTA_FISCAL = 'ECF'   and FMC.EMPRESA = ") +
              empresa + QStringLiteral("   and FMC.REVENDA = ") + revenda +
              QStringLiteral("   and FMC.TIPO_TRANSACAO = FTT.TIPO_TRANSACAO ") +
              QStringLiteral("   and FTT.TIPO = 'S' ");
    } else if (colunas.contains(numerador)) {
        sql = QStringLiteral(" select max(") + numerador + QStringLiteral(") NUMERO") +
              QStringLiteral(" from ") + tabela;
        // The maximum is narrowed by the columns the table really has: by company when there is
        // one, and by branch only within the company. A table with neither is measured as a whole.
        if (colunas.contains(QStringLiteral("EMPRESA"))) {
            sql += QStringLiteral(" where EMPRESA = ") + empresa;
            if (colunas.contains(QStringLiteral("REVENDA"))) {
                sql += QStringLiteral("   and REVENDA = ") + revenda;
            }
        }
    } else {
        // The counter's name is not a column of the table, so there is no highest number to
        // compare with and the row is accepted.
        return;
    }
    const QVariant maior = PrimeiroValor(sql);
    // An empty table gives a null maximum, taken as 0, so the next number must then be at least 1.
    const qint64 numero = maior.isNull() ? 0 : maior.toLongLong();
    // Equal is refused too: with 150 as the highest number used, 150 is rejected and 151 accepted.
    if (numero >= cds.FieldByName(QStringLiteral("PROXIMO_NUMERO")).AsLargeInt()) {
        ExibeMensagem(QStringLiteral("Número menor que o mínimo [%1] aceitável para esta tabela").arg(numero),
                      mtWarning, {mbOK});
        Abort();
    }
}

// ---- commercial and fiscal services ----

namespace {

// Creates the utilities' shared callback at the first need, for calls made before CriaCallbacks
// has run. The pointer stays owned by cbMensagemUtils, so callers must not delete it.
TJSONCallback* CallbackUtils() {
    if (!cbMensagemUtils) {
        TMessageCallback::CreateCallback();
    }
    return cbMensagemUtils.get();
}

// The same number is written out in the message of ExisteNFMesmaNumeracaoSerieFornecedor; a change
// here needs the text changed too.
constexpr int kFuncaoNotaRepetida = 456;

}  // namespace

void TdmGeral::IntervaloMsgTimer(int pUsuario, bool& pAbreMensagem, bool& pAbreAutoriza, bool& pAbreSolicita) {
    dmGeralServer_->IntervaloMsgTimer(pUsuario, pAbreMensagem, pAbreAutoriza, pAbreSolicita);
}

bool TdmGeral::AchouDirNFe(QString& pPasta) {
    return dmGeralServer_->AchouDirNFe(pPasta);
}

bool TdmGeral::AchouSchemaNfe() {
    return dmGeralServer_->AchouSchemaNfe();
}

int TdmGeral::Desconto_Individual(int Item_Estoque, double Pct_Desconto, bool VerificarPermissaoItem,
                                  int Nro_cliente, const QString& OrigemContato) {
    // The short form hands on 0 for both the part's price and the policy.
    return Desconto_Individual(Item_Estoque, Pct_Desconto, 0, VerificarPermissaoItem, Nro_cliente, 0, OrigemContato);
}

int TdmGeral::Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca,
                                  bool VerificarPermissaoItem, int Nro_cliente, int Politica,
                                  const QString& OrigemContato) {
    return dmGeralServer_->Desconto_Individual(Item_Estoque, Pct_Desconto, Vlr_Peca, VerificarPermissaoItem,
                                               Nro_cliente, Politica, OrigemContato);
}

int TdmGeral::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao,
                             TDateTime PData) {
    // The date crosses as text; the promotion's price comes back through the reference and the
    // result is the server's.
    return dmGeralServer_->ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, PrecoPromocao, DateTimeToStr(PData));
}

int TdmGeral::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao) {
    // Without a date the question is put for the context's processing date, which need not be
    // today's.
    return ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, PrecoPromocao, Aplicacao->DataProcessamento);
}

int TdmGeral::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno) {
    double descartado = 0;
    // For callers interested in the result alone; the price has to be received somewhere and is
    // dropped.
    return ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, descartado);
}

void TdmGeral::SetsPbDepartamentoPromocao(const QString& pValor) {
    // Kept in the server's Promocoes object and not in this module, so the getter below reads the
    // same value.
    dmGeralServer_->Promocoes.sPbDepartamentoPromocao = pValor;
}

QString TdmGeral::sPbDepartamentoPromocao() const {
    return dmGeralServer_->Promocoes.sPbDepartamentoPromocao;
}

double TdmGeral::DiasUteis(int Mes, int Ano) {
    // The overloads of DiasUteis go to differently named server methods: A for a month, B for a
    // range of dates and C for one reference date. The month forms also pass the utilities'
    // callback.
    return dmGeralServer_->DiasUteisA(Mes, Ano, CallbackUtils());
}

double TdmGeral::DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano) {
    return dmGeralServer_->DiasUteisEmpRev(Empresa, Revenda, Mes, Ano, CallbackUtils());
}

double TdmGeral::DiasUteis(TDateTime DataIni, TDateTime DataFim) {
    return dmGeralServer_->DiasUteisB(DateTimeToStr(DataIni), DateTimeToStr(DataFim));
}

double TdmGeral::DiasUteis(TDateTime DataRef) {
    return dmGeralServer_->DiasUteisC(DateTimeToStr(DataRef));
}

int TdmGeral::VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                                     int Status, const QString& Tipo_Servico_OS, TDateTime DataProcessamento,
                                     const QString& BancoDados, const QString& pParcelas) {
    // Goes to variant A, which gives the result alone. The overload below goes to variant B, which
    // also returns two totals through references and takes a flag about the current contact.
    return dmGeralServer_->VerificaCreditoClienteA(Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Status,
                                                   Tipo_Servico_OS, DateTimeToStr(DataProcessamento), BancoDados,
                                                   pParcelas);
}

int TdmGeral::VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                                     int Status, const QString& Tipo_Servico_OS, TDateTime DataProcessamento,
                                     const QString& BancoDados, double& dPfTotPrazo, double& dPfTotVencido,
                                     const QString& pParcelas, bool pConsideraContatoAtual) {
    return dmGeralServer_->VerificaCreditoClienteB(Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Status,
                                                   Tipo_Servico_OS, DateTimeToStr(DataProcessamento), BancoDados,
                                                   dPfTotPrazo, dPfTotVencido, pParcelas, pConsideraContatoAtual);
}

int TdmGeral::BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem) {
    return dmGeralServer_->BuscaFormularioNotas(PSaidaEntrada, POrigem, CallbackUtils());
}

QString TdmGeral::BuscaSerieNota(int CodFormulario) {
    return dmGeralServer_->BuscaSerieNota(CodFormulario, CallbackUtils());
}

int TdmGeral::BuscaNumeroNF(int PCodFormulario, const QString& PScan) {
    return dmGeralServer_->BuscaNumeroNF(PCodFormulario, PScan);
}

bool TdmGeral::ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada,
                                                     const QString& pSerieNotaDigitada,
                                                     const QString& pClienteNotaDigitada, QString& pNroNotaExistente,
                                                     QString& pSerieExistente, QString& pCodFornecNotaExistente) {
    // True means the invoice must not be entered. The server finds the repeated number and fills
    // the three reference arguments, and empresaRevenda serves the message alone. Nothing found
    // gives false at once, without a question.
    QString empresaRevenda;
    if (!dmGeralServer_->ExisteNFMesmaNumeracaoSerieFornecedor(pNroNotaDigitada, pSerieNotaDigitada,
                                                               pClienteNotaDigitada, pNroNotaExistente,
                                                               pSerieExistente, pCodFornecNotaExistente,
                                                               empresaRevenda)) {
        return false;
    }
    // Checked before the text is built, since the question at its end appears just for users who
    // may go on.
    const bool podeSeguir = PermissaoFuncao(Aplicacao->Usuario, kFuncaoNotaRepetida);
    // The five values are put in with a single arg call, so a percent sign inside a supplier's or
    // series' text is not taken for another placeholder.
    const QString texto =
        QStringLiteral("Nota Fiscal/Série já foi digitada para o mesmo fornecedor(CNPJ/CPF).\r\nNota Fiscal [%1 - %2]\r\n"
                       "Fornecedor  [%3]\r\nEmpresa/Revenda [%4] %5\r\n\r\nNão será possível cadastrar a nova "
                       "nota\r\nO usuário deve possuir a função 456 para incluir uma nova nota com a mesma numeração.")
            .arg(pNroNotaExistente, pSerieExistente, pCodFornecNotaExistente, empresaRevenda,
                 podeSeguir ? QStringLiteral(". Prosseguir?") : QString());
    if (!podeSeguir) {
        ExibeMensagem(texto, mtWarning, {mbOK});
        return true;
    }
    TMessageDialogSpec pergunta = DialogoLocalizado(texto, mtConfirmation, {mbYes, mbNo});
    // With no one there to answer, the reply is No, so an unattended run does not accept a
    // repeated invoice.
    pergunta.HeadlessAnswer = mbNo;
    // Anything but a clear Yes, closing the window included, refuses the invoice.
    return TDialogService::Instance().ShowMessage(pergunta) != mrYes;
}

bool TdmGeral::bPbFormularioEhNFe() const {
    // Read from the server's Formularios object, like the two series below; this module keeps no
    // copy.
    return dmGeralServer_->Formularios.bPbFormularioEhNFe;
}

QString TdmGeral::sPbSerieNFe() const {
    return dmGeralServer_->Formularios.sPbSerieNFe;
}

QString TdmGeral::sPbSerieNFeContingencia() const {
    return dmGeralServer_->Formularios.sPbSerieNFeContingencia;
}

QString TdmGeral::SelQueryStr(const QString& pCmd) {
    return dmGeralServer_->SelQueryStr(pCmd);
}

int TdmGeral::SelQueryInt(const QString& pCmd) {
    return dmGeralServer_->SelQueryInt(pCmd);
}

QString TdmGeral::Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli) {
    return dmGeralServer_->Procura_Email(email_casa, email_trabalho, CodCli);
}

QString TdmGeral::Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                                    const QString& celular, int CodCli) {
    return dmGeralServer_->Procura_Telefones(ddd, telefone, dddcelular, celular, CodCli);
}

QString TdmGeral::BuscaNomeCliente(int Cliente) {
    return dmGeralServer_->BuscaNomeCliente(Cliente);
}

void TdmGeral::GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto, const QString& Mensagem) {
    dmGeralServer_->GravaMensagem(UsuarioOrigem, UsuarioDestino, Assunto, Mensagem);
}

void TdmGeral::EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                          const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                          const QString& pNomeConsultor) {
    dmGeralServer_->EnviaEmail(pAssunto, pMensagem, pDestinatario, pAnexo, pEmailResposta, pEmailCopia,
                               pNomeConsultor);
}

int TdmGeral::BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento) {
    // Departamento is a reference and receives a second result beside the returned number.
    return dmGeralServer_->BuscaVendedorPorUsuario(Empresa, Revenda, Usuario, Departamento);
}

int TdmGeral::BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor) {
    return dmGeralServer_->BuscaUsuarioPorVendedor(Empresa, Revenda, Vendedor);
}

int TdmGeral::BuscaGerenteUsuario(int PUsuario) {
    return dmGeralServer_->BuscaGerenteUsuario(PUsuario);
}
