/*
 * Gives the program one shared object, dmGeral, for connecting, checking permissions, reporting
 * errors, opening web menus and reaching the server half. Tax, counter, telephony and log calls
 * pass straight to the twin that SetaConexao creates, so that step comes first in the object's
 * life. ConexaoOK opens the database and builds the message callback that some server calls
 * receive. Text arriving through that callback is shown at once, while error objects wait in a
 * queue for a timer. Menu and permission lists are cached here and reused between calls.
 */
#include "modules/general/udmGeral.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QProcess>
#include <QTimer>

#include "core/QORUtilsRest.h"
#include "core/QORUtilsSQLClausulas.h"
#include "core/SQLDataSetVorn.h"
#include "core/uAplicacao.h"
#include "core/uMensagemWeb.h"
#include "core/udmConexao.h"
#include "modules/general/ufrmMsgErro.h"
#include "platform/data/Field.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

TdmGeral* dmGeral = nullptr;

// The quit is queued rather than called directly, so it also takes effect when requested before
// the event loop has started. Without an application object nothing happens.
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
    // An empty name tells TentaConectar to leave DriverBanco as it is.
    return QString();
}

const QString kMenuSomenteWeb = QStringLiteral(
    "Este menu só pode ser acessado através do Vorn DMS (Web).\r\nContate o administrador do sistema "
    "solicitando a instalação/atualização.");
// This name is both an application value compared with the menu list and the piece of the web
// address that AbreMenuWeb swaps for another application.
const QString kAplicacaoPrincipal = QStringLiteral("VornDMSPrincipal");

QString Num(qint64 valor) {
    return QString::number(valor);
}

// Strings are taken without their JSON quotes and other values as their JSON text: "abc" gives
// abc, 12 gives 12 and null gives the word null.
QString TextoJson(const nlohmann::json& valor) {
    return valor.is_string() ? QString::fromStdString(valor.get<std::string>())
                             : QString::fromStdString(valor.dump());
}

}  // namespace

// ---- creation and connection ----

TdmGeral::TdmGeral(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmGeral"));
    // The global is set before the rest of the construction, so code reached from SetaConexao can
    // already find this module.
    dmGeral = this;
    cdsDBVersao = ClientDataSet(QStringLiteral("cdsDBVersao"));
    cdsLogErro = ClientDataSet(QStringLiteral("cdsLogErro"));
    cdsDefault = ClientDataSet(QStringLiteral("cdsDefault"));
    cdsPermissaoFuncao = ClientDataSet(QStringLiteral("cdsPermissaoFuncao"));
    cdsPermissaoMenuA = ClientDataSet(QStringLiteral("cdsPermissaoMenuA"));
    cdsPermissaoMenuB = ClientDataSet(QStringLiteral("cdsPermissaoMenuB"));
    // The three permission datasets are not in this list; they are filled with SetData from
    // packets instead of being opened.
    for (TClientDataSet* cds : {cdsDBVersao, cdsLogErro, cdsDefault}) {
        UsaHandlersPadrao(*cds);
    }
    tmrMensagemErro = new QTimer(this);
    tmrMensagemErro->setObjectName(QStringLiteral("tmrMensagemErro"));
    tmrMensagemErro->setInterval(1000);
    connect(tmrMensagemErro, &QTimer::timeout, this, &TdmGeral::tmrMensagemErroTimer);

    SetaConexao(Aplicacao);
    iPvUsuarioAnt = -1;
}

TdmGeral::~TdmGeral() {
    // The global is cleared only while it still points here, so destroying an older instance does
    // not unregister a newer one.
    if (dmGeral == this) {
        dmGeral = nullptr;
    }
}

// A library that is missing or refuses the database version ends the program; start-up goes on
// until control returns to the event loop.
void TdmGeral::SetaConexao(QObject*) {
    // The server half has to exist before CriadmServer opens its library, and the forwarding
    // methods below use this same pointer without testing it.
    dmGeralServer_ = CriaServidorPar<TdmGeralServer>();
    QString versaoDll;
    try {
        if (!dmGeralServer_->CriadmServer(versaoDll)) {
            ExibeMensagem(QStringLiteral("Versão da DLL RAVuvev01.dll ") + versaoDll +
                              QStringLiteral(" incompatível com banco versão ") + Aplicacao->VersaoBD,
                          mtError, {mbOK});
            // This only asks for the end of the program, so the lines after the try block still
            // run and must work after a failed session.
            TerminaAplicacao();
        }
    } catch (const Exception& e) {
        ExibeMensagem(e.Message(), mtError, {mbOK});
        TerminaAplicacao();
    }
    // No session user is expected to be -1, so the next permission check finds a different user
    // and loads its data from the server.
    iPvUsuarioMenu = -1;
    iPvUsuarioFuncao = -1;
    // The parameters are fetched first because the type of CONTADOR1 is then overridden on the
    // fetched list. FindParam gives null when the statement has no such parameter, and the
    // override is skipped.
    cdsDefault->FetchParams();
    if (TParam* contador = cdsDefault->Params.FindParam(QStringLiteral("CONTADOR1"))) {
        contador->DataType = ftBCD;
    }
    sPvNomeUnitAnt.clear();
    bPbNaoMostraTela = false;
}

void TdmGeral::FinalizaGeral01() {
    dmGeralServer_->FinalizaGeral01();
}

void TdmGeral::CriaCallbacks() {
    TMessageCallback::CreateCallback();
    // The callback captures this module, so it must not be called after the module is destroyed.
    // Server calls receive it as a plain pointer from get(), while ownership stays in
    // cbMensagemGeral.
    cbMensagemGeral = std::make_shared<udmGeral::TMessageCallback>(
        [this](const nlohmann::json& arg) { return TrataMensagemGeral(arg); });
}

// Failure leaves this method as an exception; it has no path that returns false. For ORACLE the
// first attempt uses dbexpoda40.dll and the second dbxora30.dll. The driver is stored in Aplicacao
// before the connection settings are assigned and the connection is opened.
bool TdmGeral::TentaConectar(bool primeiraTentativa) {
    const QString driver = DriverDaFamilia(Aplicacao->BancoDados, primeiraTentativa);
    if (!driver.isEmpty()) {
        Aplicacao->DriverBanco = driver;
    }
    dmConexao->AtribuiConexao();
    dmConexao->SQLConnection->Open();
    // The version dataset is closed first so that it is read again through the connection just
    // opened. An error here counts as a failed attempt too.
    cdsDBVersao->Close();
    cdsDBVersao->Open();
    CriaCallbacks();
    if (primeiraTentativa && Aplicacao->BancoDados == QLatin1String("SQLSERVER")) {
        dmConexao->ExecutaDML(QStringLiteral("SET LANGUAGE 'Brazilian'"));
        const QString versao =
            dmConexao->ExecutaSQLString(QStringLiteral("select SERVERPROPERTY('productversion') VERSAO"));
        // Only the part before the first dot is kept, so "12.3.4" gives 12. Text without a dot
        // leaves the stored version unchanged.
        if (versao.contains(QLatin1Char('.'))) {
            Aplicacao->VersaoSQLServer = versao.left(versao.indexOf(QLatin1Char('.'))).toInt();
        }
    }
    if (primeiraTentativa && Aplicacao->BancoDados == QLatin1String("ORACLE")) {
        auto cursor = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral("select substr(VERSION,1,2) VERSAO from v$instance"));
        if (cursor->Next()) {
            const double versao = cursor->Value(0).toDouble();
            // Text that does not convert to a number reads as 0 and leaves the stored version
            // unchanged.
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

// The first failure is only logged, because the second driver family may still connect. The user
// sees the message after both attempts fail, unless bPbNaoMostraTela asks for silence; the result
// is false either way. A database kind with no drivers listed above is simply tried twice with the
// driver already set.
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
    if (!bPbNaoMostraTela) {
        ExibeMensagem(kErroConexao, mtError, {mbOK});
    }
    return false;
}

// ---- server messages and error reports ----

nlohmann::json TdmGeral::TrataMensagemGeral(const nlohmann::json& Arg) {
    // The argument has two forms: an object is an error report and goes to the queue, while a
    // string is a message to show. The answer goes back to the server as JSON: true or false for a
    // confirmation, a text for an input box and false for the rest.
    if (Arg.is_object()) {
        RecebeErro(Arg);
        return false;
    }
    if (!Arg.is_string()) {
        return false;
    }
    // Pending window events are handled before the dialog opens, so other handlers of the program
    // may run at this point.
    QCoreApplication::processEvents();
    const QString texto = QString::fromStdString(Arg.get<std::string>());
    const int separador = texto.indexOf(SeparadorMensagem);
    // Text without a separator has no kind in front of it and is shown whole as a warning.
    if (separador < 0) {
        ExibeMensagemAplicacao(texto, mtWarning, {mbOK});
        return false;
    }
    const QString mensagem = texto.mid(separador + SeparadorMensagem.size());
    // The kind is searched for in the whole text and the first test that matches decides. Text
    // with a separator but no known kind ends in the last branch, as a warning.
    if (texto.contains(QLatin1String("mtInformation"))) {
        ExibeMensagemAplicacao(mensagem, mtInformation, {mbOK});
    } else if (texto.contains(QLatin1String("mtError"))) {
        ExibeMensagemAplicacao(mensagem, mtError, {mbOK});
    } else if (texto.contains(QLatin1String("mtConfirmation"))) {
        return ExibeMensagemAplicacao(mensagem, mtConfirmation, {mbYes, mbNo}) == mrYes;
    } else if (texto.contains(QLatin1String("mtCustom"))) {
        ExibeMensagemAplicacao(mensagem, mtCustom, {mbOK});
    } else if (texto.contains(QLatin1String("InputBox"))) {
        // After the kind come caption, prompt and default, separated by the same mark. value()
        // gives an empty string for a missing part, so a shorter message still opens the box.
        const QStringList partes = mensagem.split(SeparadorMensagem);
        TInputDialogSpec entrada;
        entrada.Caption = partes.value(0);
        entrada.Prompt = partes.value(1);
        entrada.Default = partes.value(2);
        QString valor = entrada.Default;
        // Cancelling answers with the default, the same as accepting it unchanged. The discarded
        // value may already have been edited by the dialog.
        if (!Dialogs().ShowInput(entrada, valor)) {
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
    TErroPendente erro;
    bool numerosOk = true;
    // Converts a number sent as text. A value that is not a string is skipped and the field keeps
    // its initial value; text that does not convert is remembered in numerosOk while the loop goes
    // on.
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
    // The check comes before the members and the queue are touched, so one bad number rejects the
    // whole report and leaves earlier ones in place.
    if (!numerosOk) {
        throw EConvertError(QStringLiteral("Número inválido no aviso de erro."));
    }
    // These members hold the latest report; the queue holds every one still to be shown.
    sPtForm = erro.Form;
    sPtMens = erro.Mens;
    sPtSQL = erro.SQL;
    sPtEmesage = erro.Emesage;
    iPtUsuario = erro.Usuario;
    iPtEmpresa = erro.Empresa;
    iPtRevenda = erro.Revenda;
    errosPendentes_.push_back(erro);
    // Starting a running timer begins its second again. Errors arriving at 0 ms and 600 ms are
    // therefore both handled at about 1600 ms.
    tmrMensagemErro->start();
}

void TdmGeral::tmrMensagemErroTimer() {
    // The timer repeats by nature, so it is stopped here and runs again only when RecebeErro
    // starts it.
    tmrMensagemErro->stop();
    while (!errosPendentes_.empty()) {
        // The entry is copied and removed before its window opens. If the window lets another
        // error in meanwhile, that one joins the end of the queue without disturbing the entry
        // being shown, and this loop can pick it up.
        const TErroPendente erro = errosPendentes_.front();
        errosPendentes_.pop_front();
        // The time passed on is read when the report is handled, not when the error arrived.
        MensagemErro(erro.Form, erro.Mens, erro.SQL, erro.Emesage, erro.Usuario, erro.Empresa, erro.Revenda,
                     Aplicacao->DataHora(false, true));
    }
}

void TdmGeral::MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                            const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                            TDateTime PDataHora) {
    TfrmMsgErro janela;
    // The log is written before the window is shown, so the record does not wait for the user to
    // close it.
    janela.GravaLogErro(PForm, PMens, PSQL, PEmesage, PUsuario, PEmpresa, PRevenda, PDataHora);
    janela.Exibe();
}

// ---- counters ----

qint64 TdmGeral::BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                                    int PIncremento) {
    // The general callback goes along so that the server can show its messages through
    // TrataMensagemGeral. It is null until CriaCallbacks has run.
    return dmGeralServer_->BuscaProximoNumero(PEmpresa, PRevenda, PTabela, PCampo, cbMensagemGeral.get(),
                                              PIncremento);
}

qint64 TdmGeral::BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda,
                                        const QString& PTabela, const QString& PCampo, int PIncremento) {
    // This form works on the caller's connection, so the counter can take part in that
    // connection's transaction. It passes no message callback.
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
    // The results come back through the reference parameters. Many neighbours share the type
    // double, so two swapped arguments would still compile; keep the order equal to the server's
    // declaration.
    dmGeralServer_->CalculaImpostoNFAjuste(
        PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item, PEstPecas_St, PEntradaSaida,
        PCalculaPisCofins, PPctPis, PPctCofins, PPercentPis, PPercentCofins, PBaseICMS, PAliqICMS, PValorICMS,
        PIsento, POutros, PBaseICMSRet, PValorICMSRet, PBaseICMS_Outros, PAliqICMS_Outros, PValorICMS_Outros,
        PBasePis, PValorPis, PBaseCofins, PValorCofins);
}

int TdmGeral::RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                         int Tributacao, QChar TipoItem, const QString& UFForaMunicipio, const QString& NCM,
                         int PIndicadorPresenca, double EndClienteEmissaoNF) {
    // The item type is a single character here and a string on the server, hence the conversion.
    return dmGeralServer_->RetornaCFO(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, QString(TipoItem),
                                      UFForaMunicipio, NCM, PIndicadorPresenca, EndClienteEmissaoNF);
}

void TdmGeral::NotaEmImportacao(bool emCurso) {
    dmGeralServer_->NotaEmImportacao(emCurso);
}

int TdmGeral::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                   int pCodCliente, const QString& NCM, int PIndicadorPresenca) {
    return dmGeralServer_->RetornaCodTributacao(Empresa, Revenda, TipoTransacao, CodTributacao, pCodCliente, NCM,
                                                PIndicadorPresenca);
}

int TdmGeral::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                   QString& vCodBeneficioFiscal, int pCodCliente, const QString& NCM,
                                   int PIndicadorPresenca) {
    // The overload with vCodBeneficioFiscal maps to a server method of another name and also
    // brings back the benefit code through that reference.
    return dmGeralServer_->RetornaCodTributacaoBenef(Empresa, Revenda, TipoTransacao, CodTributacao,
                                                     vCodBeneficioFiscal, pCodCliente, NCM, PIndicadorPresenca);
}

void TdmGeral::RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                      int Cliente, int Tributacao, const QString& TipoItem,
                                      const QString& UFForaMunicipio, const QString& NCM, double& PctPISRefNCM,
                                      double& PctCOFINSRefNCM, double& PBasePISNCM, double& PBaseCOFINSNCM) {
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
    // Without a connection argument the contact is written on the program's own connection.
    // Callers working on another connection need the overload above.
    GravaContatoPosVenda(dmConexao->SQLConnection, Empresa, Revenda, Cliente, Contato, Usuario, Tipo, Banco,
                         TipoServicoOS, TipoVeiculo, pChassi);
}

// ---- permissions, password, clock ----

void TdmGeral::IndiceUnico(TClientDataSet& cds, const QString& campos, bool primario) {
    // Old definitions are cleared so that IDX_CHAVE can be added again after each load. Making it
    // the current index is what lets FindKey search by these fields, in this order. With primario
    // false no uniqueness is asked for, so repeated keys are accepted.
    cds.IndexDefs.Clear();
    cds.IndexDefs.Add(QStringLiteral("IDX_CHAVE"), campos, primario ? (ixPrimary | ixUnique) : 0);
    cds.SetIndexName(QStringLiteral("IDX_CHAVE"));
}

bool TdmGeral::PermissaoFuncao(int PUsuario, int PFuncao) {
    // The list is read again for a different user and also whenever it is empty, so a user without
    // any function causes a server call at each check.
    if (!cdsPermissaoFuncao->Active() || cdsPermissaoFuncao->IsEmpty() || PUsuario != iPvUsuarioFuncao) {
        iPvUsuarioFuncao = PUsuario;
        cdsPermissaoFuncao->SetData(dmGeralServer_->PermissaoFuncaoA(PUsuario));
        IndiceUnico(*cdsPermissaoFuncao, QStringLiteral("FUNCAO"), false);
    }
    // User 0 may use every function, whatever the list holds.
    if (PUsuario == 0) {
        return true;
    }
    return cdsPermissaoFuncao->FindKey({PFuncao});
}

bool TdmGeral::CarregaMenus(TClientDataSet& cache, bool primario) {
    // The return value tells whether rows were loaded by this call; neither PermissaoMenu overload
    // uses it.
    if (cache.Active() && !cache.IsEmpty() && Aplicacao->Usuario == iPvUsuarioMenu) {
        return false;
    }
    TClientDataSet& outro = &cache == cdsPermissaoMenuA ? *cdsPermissaoMenuB : *cdsPermissaoMenuA;
    // Both caches take the same rows and differ in their index, so a packet held by one can fill
    // the other without a server call.
    if (outro.Active() && iPvUsuarioMenu == Aplicacao->Usuario) {
        cache.SetData(outro.Data());
    } else {
        iPvUsuarioMenu = Aplicacao->Usuario;
        cache.SetData(dmGeralServer_->PermissaoMenuA(Aplicacao->Usuario));
    }
    // The index must match the keys the callers pass to FindKey: the menu alone for one cache,
    // menu, company and branch for the other. In the first, one menu can occur for several
    // branches, so its index is not unique.
    IndiceUnico(cache, primario ? QStringLiteral("MENU;EMPRESA;REVENDA") : QStringLiteral("MENU"), primario);
    return true;
}

bool TdmGeral::PermissaoMenu(int TagMenu) {
    CarregaMenus(*cdsPermissaoMenuA, false);
    int posicao = 0;
    // Group 0 and menus in the always-visible list pass without a permission row. Find needs
    // posicao as an output, but its value is not used here.
    if (Aplicacao->GrupoUsu == 0 || Aplicacao->LstMenuSempreVisivel.Find(TagMenu, posicao)) {
        return true;
    }
    // Searching by menu alone succeeds when the user has it in any of the loaded branches. For
    // menu 10 allowed in company 1, branch 2, this gives true whatever the session's branch is.
    return cdsPermissaoMenuA->FindKey({TagMenu});
}

bool TdmGeral::PermissaoMenu(int TagMenu, int empresa, int revenda) {
    CarregaMenus(*cdsPermissaoMenuB, true);
    int posicao = 0;
    if (Aplicacao->GrupoUsu == 0 || Aplicacao->LstMenuSempreVisivel.Find(TagMenu, posicao)) {
        return true;
    }
    // Here the whole key must match: menu 10 allowed in company 1, branch 2 is refused when asked
    // for company 1, branch 3.
    return cdsPermissaoMenuB->FindKey({TagMenu, empresa, revenda});
}

bool TdmGeral::ValidaSenhaUsuario(int PUsuario, const QString& PSenha) {
    return dmGeralServer_->ValidaSenhaUsuario(PUsuario, PSenha);
}

TDateTime TdmGeral::DataBD() {
    // Dates come from the server half as text, so both halves must agree on the date format. The
    // same holds for DataHoraBD below.
    return StrToDate(dmGeralServer_->DataBD());
}

TDateTime TdmGeral::DataHoraBD(bool DataBanco, bool FusoHorario) {
    return StrToDateTime(dmGeralServer_->DataHoraBD(DataBanco, FusoHorario));
}

// ---- campaign and telephony ----

bool TdmGeral::MostrarCampanhas() {
    return dmGeralServer_->MostrarCampanhas();
}

void TdmGeral::SetaNroCampanha(int NroCampanha, const QString& TipoCampanha) {
    // Number and type are stored as a pair and stay until the next call; BuscaNroCampanha returns
    // the number and hands the type back by reference.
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
    // The state of the phone call is kept in the server half. The setters and getters here pass
    // through to it, so there is no second copy to keep in step.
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
    // The server receives contatos by reference, so the caller's text can be changed by this call.
    return dmGeralServer_->PossuiAtendimentoAberto(Empresa, Revenda, Vendedor, Tipo, contatos, Cliente);
}

// ---- web menus ----

bool TdmGeral::VerificaMenuWebEAbreNavegador(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai) {
    // A true result means the desktop window must not open. The released list is asked first, then
    // the user's own menu rights, and last whether the menu exists only on the web. The first call
    // also records which web application owns the menu, which AbreMenuWeb reads later.
    bool liberado = MenuDisponivelWEB(iPfMenu, iPfMenuPai);
    if (!liberado) {
        liberado = ForcarAberturaMenuWEB(iPfMenu);
    }
    if (liberado) {
        // With bPfAbreNavegador false the caller learns that the menu belongs to the web, but no
        // browser starts.
        if (bPfAbreNavegador) {
            AbreMenuWeb(Num(iPfMenu));
        }
        return true;
    }
    if (MenuSomenteWeb(iPfMenu)) {
        ExibeMensagem(kMenuSomenteWeb, mtError, {mbOK});
        // The refused menu also counts as handled; returning false here would let the desktop
        // window open after the message.
        return true;
    }
    return false;
}

bool TdmGeral::MenuDisponivelWEB(int iPfMenu, int iPfMenuPai) {
    // Cleared on every call, so the application found for an earlier menu is not used for this
    // one. A menu opened through ForcarAberturaMenuWEB therefore goes to the address as
    // configured.
    sPvAplicacaoWeb.clear();
    if (Aplicacao->URLVornDMS.isEmpty()) {
        return false;
    }
    CarregaMenusLiberadosWeb(iPfMenuPai);
    // The list is still null when the request failed; the loader has already told the user.
    if (!ListaMenusVornDMS) {
        return false;
    }
    for (const TMenuUsuario& item : ListaMenusVornDMS->Menus) {
        int menu = 0;
        // Menu codes arrive as text. An entry that is not a whole number is passed over instead of
        // ending the search.
        if (TryStrToInt(item.menu, menu) && menu == iPfMenu) {
            sPvAplicacaoWeb = item.aplicacao;
            return true;
        }
    }
    return false;
}

bool TdmGeral::ForcarAberturaMenuWEB(int iPfMenu) {
    if (Aplicacao->URLVornDMS.isEmpty()) {
        return false;
    }
    CarregaMenusUsuario();
    // The dataset holds only rows with privilege L for the session's user and branch, so finding
    // the menu code is enough.
    return cdsPvMenuWeb->FindKey({iPfMenu});
}

// The browser gets one argument and no shell: the address and the token reach it as they are.
void TdmGeral::AbreMenuWeb(const QString& sPfMenu, const QStringList& sPfParametros) {
    const QString navegador =
        Aplicacao->NavegadorPadrao.isEmpty() ? QStringLiteral("chrome.exe") : Aplicacao->NavegadorPadrao;
    QString endereco = Aplicacao->URLVornDMS;
    // An address containing VornDMSPrincipal has that piece replaced by the menu's own
    // application. Otherwise, or when no application was recorded, the address is used as
    // configured.
    if (!sPvAplicacaoWeb.isEmpty() && sPvAplicacaoWeb != kAplicacaoPrincipal) {
        endereco.replace(kAplicacaoPrincipal, sPvAplicacaoWeb);
    }
    TDadosExternalLogin dados;
    dados.empresa = Aplicacao->Empresa;
    dados.revenda = Aplicacao->Revenda;
    dados.user.login = Aplicacao->LoginUsuario;
    dados.user.senha = Aplicacao->sPbSenhaUsuario;
    // The menu number travels inside the token, so the address itself stays the same for every
    // menu of one application.
    dados.pathFrontend = sPfMenu;
    const QString token = CodificaBase64(QString::fromStdString(dados.ToJson().dump()));
    QString linha = QStringLiteral("--app=") + endereco + QStringLiteral("/#/externallogin?token=") + token;
    if (!sPfParametros.isEmpty()) {
        QString lista;
        // A single parameter goes in as it is, so 15 becomes [15] and the caller decides whether
        // it needs quotes. With several, each is quoted and empty ones are left out: a, an empty
        // text and b become ["a","b"].
        if (sPfParametros.size() == 1) {
            lista = sPfParametros.first();
        } else {
            QStringList entreAspas;
            for (const QString& parametro : sPfParametros) {
                if (!parametro.isEmpty()) {
                    entreAspas.append(QLatin1Char('"') + parametro + QLatin1Char('"'));
                }
            }
            lista = entreAspas.join(QLatin1Char(','));
        }
        linha += QStringLiteral("&urlParams=") + CodificaBase64(QLatin1Char('[') + lista + QLatin1Char(']'));
    }
    // The command line carries the session's password: it is never logged.
    if (!QProcess::startDetached(navegador, {linha})) {
        qWarning() << "Não foi possível iniciar o navegador" << navegador;
    }
}

// ---- helpers of other operations ----

void TdmGeral::MarcaAlteracaoEcommerce() {
    const QString empresa = Num(Aplicacao->Empresa);
    const QString revenda = Num(Aplicacao->Revenda);
    // The time is read once from the database and shared by the three updates, so all marked rows
    // carry the same moment. DataHoraPSql receives the database kind because the value is written
    // into the statement as text.
    const QString agora = DataHoraPSql(Aplicacao->BancoDados, DataHoraBD(false, true));
    // Only items with no index, or index 0, that are already integrated are marked. The branch is
    // tested through PEC_ITEM_REVENDA, while the updated row itself is matched by company.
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
    // Kits are selected by company alone: active ones with an integrated entry, whatever the
    // branch.
    dmConexao->ExecutaDML(QStringLiteral("update PEC_KIT   set DTA_ULTIMA_ALTERACAO = ") + agora +
                          QStringLiteral(" where EMPRESA = ") + empresa +
                          QStringLiteral("   and KIT_ATIVO = 'S'"
                                         "   and exists (select 1 from PEC_KITS_INTEGRADOS K"
                                         "                where K.EMPRESA = PEC_KIT.EMPRESA"
                                         "                  and K.KIT = PEC_KIT.KIT"
                                         "                  and K.INTEGRADO = 'S')"));
    dmConexao->ExecutaDML(QStringLiteral("update PEC_GRUPOS_INTEGRADOS   set DTA_ALTERACAO = ") + agora +
                          QStringLiteral(" where EMPRESA = ") + empresa +
                          QStringLiteral("   and REVENDA = ") + revenda);
}

QString TdmGeral::PadraoEnviaPdfNfe() {
    const QString envia = dmConexao->ExecutaSQLString(
        QStringLiteral("select NFE_ENVIA_PDF from GER_REVENDA where EMPRESA = ") + Num(Aplicacao->Empresa) +
        QStringLiteral("   and REVENDA = ") + Num(Aplicacao->Revenda));
    // Anything other than exactly S, an empty result included, counts as N, so callers have two
    // values to handle.
    return envia == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
}

void TdmGeral::CarregaMenusUsuario() {
    // The list belongs to one user, company and branch. A change in any of the three discards it,
    // and the next lines read it again.
    if (Aplicacao->Usuario != iPvUsuarioAnt || Aplicacao->Empresa != iPvEmpresaMenuAnt ||
        Aplicacao->Revenda != iPvRevendaMenuAnt) {
        cdsPvMenuWeb.reset();
    }
    if (cdsPvMenuWeb) {
        return;
    }
    std::unique_ptr<TClientDataSet> menus;
    if (!dmConexao->RetornaDataset(
            menus, QStringLiteral("select MENU, PRIVILEGIO from GER_USUARIO_MENU where EMPRESA = ") +
                       Num(Aplicacao->Empresa) + QStringLiteral("   and REVENDA = ") +
                       Num(Aplicacao->Revenda) + QStringLiteral("   and USUARIO = ") +
                       Num(Aplicacao->Usuario) + QStringLiteral("   and PRIVILEGIO = 'L' order by MENU"))) {
        // A failed query raises before the cache and its keys are stored, so the next call tries
        // again.
        throw Exception(dmConexao->GetMensagemErro());
    }
    IndiceUnico(*menus, QStringLiteral("MENU"), false);
    // The dataset is stored after its index is ready, because ForcarAberturaMenuWEB calls FindKey
    // on it straight away.
    cdsPvMenuWeb = std::move(menus);
    iPvUsuarioAnt = Aplicacao->Usuario;
    iPvEmpresaMenuAnt = Aplicacao->Empresa;
    iPvRevendaMenuAnt = Aplicacao->Revenda;
}

void TdmGeral::CarregaMenusLiberadosWeb(int iPfMenuPai) {
    if (Aplicacao->Empresa != iPvEmpresaAnt || Aplicacao->Revenda != iPvRevendaAnt ||
        Aplicacao->Usuario != iPvUsuarioWebAnt) {
        // The session's keys are recorded before the request. If the request then fails, the list
        // stays null, and that alone makes the next call ask again.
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
    // The parent menu is sent only when it is positive; 0 leaves the request without that filter.
    if (iPfMenuPai > 0) {
        url += QStringLiteral("&menupai=") + Num(iPfMenuPai);
    }
    try {
        const QString resposta = RequisicaoJSON(url, QStringLiteral("GET"), QString(), true, true);
        // The answer is wrapped because FromJson expects an object with a Menus member: an answer
        // of [] becomes {"Menus": []}, a loaded but empty list.
        ListaMenusVornDMS = std::make_unique<TListaMenus>(
            TListaMenus::FromJson(QStringLiteral("{\"Menus\": ") + resposta + QStringLiteral("}")));
    } catch (const std::exception& e) {
        // The platform's own exceptions carry their message as a QString; for other exceptions
        // what() is read as UTF-8. The error ends here, so a web failure does not stop the menu
        // check.
        const auto* erro = dynamic_cast<const Exception*>(&e);
        ExibeMensagem(QStringLiteral("Falha ao carregar os menus Web.\r\n") +
                          (erro ? erro->Message() : QString::fromUtf8(e.what())),
                      mtError, {mbOK});
    }
}

// ---- web API ----

QString TdmGeral::RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo,
                                 bool PAjustaCodificacao, bool PAutenticaVornDMS, QIODevice* PMemoryRetorno) {
    // The caller's device is passed on only for authenticated requests; without authentication the
    // server half receives null in its place.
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
    // The server half takes these dates as text and may change them, so they travel in local
    // strings. They are converted back after the call, when the integer and flag references have
    // already been updated.
    QString lembrar = DateTimeToStr(pDataLembrar);
    QString preAgendado = DateTimeToStr(pDataPreAgendado);
    QString toleranciaPre = DateTimeToStr(pDataToleranciaPre);
    QString toleranciaLem = DateTimeToStr(pDataToleranciaLem);
    dmGeralServer_->AtualizaParametros(pClienteOSGarantiaFabrica, iDiasLembrar, iDiasPreAgendado,
                                       iDiasToleranciaPre, iDiasToleranciaLem, pBuscarDados, lembrar,
                                       preAgendado, toleranciaPre, toleranciaLem, cbMensagemGeral.get());
    pDataLembrar = StrToDateTime(lembrar);
    pDataPreAgendado = StrToDateTime(preAgendado);
    pDataToleranciaPre = StrToDateTime(toleranciaPre);
    pDataToleranciaLem = StrToDateTime(toleranciaLem);
}

void TdmGeral::AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP,
                                QString& pRamalUsuario, QString& pModalidade, QString& pTipoMarca,
                                int& pVendedorUsuario, int& pDepartamentoUsuario, int& pMecanicoUsuario) {
    // The six values from pRamalUsuario onward are references, through which the login's data
    // comes back to the caller.
    dmGeralServer_->AtualizaVarLogin(pUsuario, pEmpresa, pRevenda, pIP, pRamalUsuario, pModalidade,
                                     pTipoMarca, pVendedorUsuario, pDepartamentoUsuario, pMecanicoUsuario);
}

void TdmGeral::AtualizaTotalOutros(const TTotaisOutros& totais) {
    dmGeralServer_->AtualizaTotalOutros(totais);
}

// ---- other services ----

double TdmGeral::MovimentaItem(int PEmpresa, int PRevenda, int PCodigoInterno, double PQuantidade,
                               const QString& PCampo, const QString& POpcao) {
    return dmGeralServer_->MovimentaItem(PEmpresa, PRevenda, PCodigoInterno, PQuantidade, PCampo, POpcao);
}

bool TdmGeral::LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                                     TDateTime pDataInicialMovimento, bool pEncerramento) {
    // The starting date is turned into text for the server half, as in AtualizaParametros.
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
    // The method is static on the server class, so it does not use the twin held by this object.
    return TdmGeralServer::TrataRetornoVornDMS(PRetorno);
}
