/*
 * Configures the shared database connection from the application context, creates the server half
 * that runs statements on it, and forwards most calls to that half. AtribuiConexao has to come
 * first: it fills in the driver settings for the database kind and then creates the server half,
 * without which a forwarded call raises. Queries pass through the shared cdsConsulta, and
 * RetornaDataset hands the caller a separate copy whose posts and deletes return to the database
 * through ApplyUpdatesMem. Several methods catch a failure, leave its text with SetMensagemErro
 * and answer false. A timer trims memory, and an optional monitor writes the SQL trace to a text
 * file.
 */
#include "core/connection/udmConexao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

#include "core/connection/CatalogoScripts.h"
#include "core/utils/QORUtilsArquivos.h"
#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexaoServer.h"
#include "platform/text/TextUtils.h"

// The constructor leaves this pointer alone. The destructor resets it only when it points to the
// module being destroyed, so a second module can go without clearing the first.
TdmConexao* dmConexao = nullptr;

namespace {

// A day: a longer lock wait is no bound.
constexpr int kTempoLockMaximo = 86400;

}  // namespace

// Applies the exact-case rule: cdsServidores gives dspServidores, while CdsServidores would come
// back unchanged. The cast tells a TSQLDataSetVorn apart, for which the prefix is "sds":
// sdsTransacao gives dspTransacao.
QString NomeProvedor(const TClientDataSet& dataSet) {
    return NomeProvedor(dataSet.Name(), qobject_cast<const TSQLDataSetVorn*>(&dataSet) != nullptr,
                        TRegraNome::CaseSensitive);
}

// Only builds the components and hooks; no connection is opened and no dataset has a provider
// until CriaServidor binds them. Every component has this module as its parent, so Qt deletes them
// with it.
TdmConexao::TdmConexao(QObject* owner) : TDataModuleClient(owner) {
    SQLConnection = new TSQLConnection(this);
    SQLConnection->setObjectName(QStringLiteral("SQLConnection"));
    SQLConnection->LoginPrompt = false;
    SQLConnection->AfterConnect = [this] { SQLConnectionAfterConnect(); };
    SQLMonitor1 = new TSQLMonitor(this);
    SQLMonitor1->setObjectName(QStringLiteral("SQLMonitor1"));
    SQLMonitor1->OnLogTrace = [this] { SQLMonitor1LogTrace(); };
    cdsServidores = ClientDataSet(QStringLiteral("cdsServidores"));
    cdsAux = ClientDataSet(QStringLiteral("cdsAux"));
    cdsConsulta = ClientDataSet(QStringLiteral("cdsConsulta"));
    sdsTransacao = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsTransacao"));
    cdsTransacao = ClientDataSet(QStringLiteral("cdsTransacao"));

    tmrMemoria = new QTimer(this);
    tmrMemoria->setObjectName(QStringLiteral("tmrMemoria"));
    // In milliseconds, two and a half minutes. The ticks come from the event loop, so none arrives
    // while a long statement blocks this thread.
    tmrMemoria->setInterval(150000);
    connect(tmrMemoria, &QTimer::timeout, this, &TdmConexao::tmrMemoriaTimer);
    tmrMemoria->start();
}

// While the connection is open a call changes nothing, so new settings in the context take effect
// only when this runs again after a disconnect. Each call on a closed connection creates one more
// server half.
void TdmConexao::AtribuiConexao() {
    if (SQLConnection->Connected()) {
        return;
    }
    // The parameters are the ones set below, not ones loaded for the connection name at connect
    // time.
    SQLConnection->LoadParamsOnConnect = false;
    SQLConnection->LoginPrompt = false;
    // The trimmed text is stored back in the context, so other exact comparisons of the kind see
    // it too: " ORACLE " becomes "ORACLE". Case still counts, and "Oracle" would match none of the
    // tests.
    Aplicacao->BancoDados = Trim(Aplicacao->BancoDados);
    // Independent tests: a kind that matches none leaves the driver settings as they were.
    if (Aplicacao->BancoDados == QLatin1String("ORACLE")) {
        ConfiguraOracle();
    }
    if (Aplicacao->BancoDados == QLatin1String("INTERBASE")) {
        ConfiguraInterbase();
    }
    if (Aplicacao->BancoDados == QLatin1String("DB2")) {
        ConfiguraDB2();
    }
    if (Aplicacao->BancoDados == QLatin1String("SQLSERVER")) {
        ConfiguraSQLServer();
    }
    // Runs last, when the driver settings are complete, and also for a kind that matched no test.
    CriaServidor();
}

// The library name in DriverBanco, compared in exact case, chooses between the two Oracle drivers;
// the parameters are the same for both. The assignment replaces the whole list, so nothing from an
// earlier configuration survives. The database user comes from the context here, while the other
// kinds sign in under a fixed name.
void TdmConexao::ConfiguraOracle() {
    if (Aplicacao->DriverBanco == QLatin1String("dbexpoda40.dll")) {
        SQLConnection->DriverName = QStringLiteral("OracleAlternativo");
        SQLConnection->ConnectionName = QStringLiteral("Oracle Alternativo");
    } else {
        SQLConnection->DriverName = QStringLiteral("ORACLE");
        SQLConnection->ConnectionName = QStringLiteral("ORACLE");
    }
    SQLConnection->Params = {
        QStringLiteral("EnableBCD=False"),
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("Oracle TransIsolation=ReadCommited"),
        QStringLiteral("DataBase=") + Aplicacao->DataBase,
        QStringLiteral("User_Name=") + Aplicacao->UsuarioOracle,
        QStringLiteral("Password=") + Aplicacao->SenhadoBanco,
        QStringLiteral("UseUnicode=True"),
        QStringLiteral("CharLength=1"),
        QStringLiteral("TrimFixedChar=True"),
    };
}

// This kind has a single driver, whatever DriverBanco says. UsuarioPadraoFirebird only decides
// which of two passwords is asked of ValorSegredo; the user name stays the same.
void TdmConexao::ConfiguraInterbase() {
    SQLConnection->DriverName = QStringLiteral("Firebird");
    SQLConnection->ConnectionName = QStringLiteral("FBConnection");
    // The engine's own administrator signs in here, not the context's database user.
    const QString senha =
        ValorSegredo(Aplicacao->UsuarioPadraoFirebird ? TSegredoPadrao::SenhaFirebirdPadrao
                                                      : TSegredoPadrao::SenhaFirebirdAlternativa);
    SQLConnection->Params = {
        QStringLiteral("EnableBCD=False"),        QStringLiteral("BlobSize=-1"),
        QStringLiteral("CommitRetain=False"),     QStringLiteral("LocaleCode=0000"),
        QStringLiteral("RoleName=RoleName"),      QStringLiteral("IsolationLevel=ReadCommited"),
        QStringLiteral("WaitOnLocks=True"),       QStringLiteral("SQLDialect=3"),
        QStringLiteral("VendorLib=fbclient.dll"), QStringLiteral("DataBase=") + Aplicacao->DataBase,
        QStringLiteral("User_Name=sysdba"),       QStringLiteral("Password=") + senha,
    };
}

// DataBase is passed on whole, as for Oracle and Firebird; only the SQL Server set-up splits a
// host from it.
void TdmConexao::ConfiguraDB2() {
    SQLConnection->DriverName = QStringLiteral("DB2");
    SQLConnection->ConnectionName = QStringLiteral("DB2");
    SQLConnection->Params = {
        QStringLiteral("EnableBCD=False"),
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("LocaleCode=0000"),
        QStringLiteral("DB2 TransIsolation=ReadCommited"),
        QStringLiteral("DataBase=") + Aplicacao->DataBase,
        QStringLiteral("User_Name=QOR"),
        QStringLiteral("Password=") + Aplicacao->SenhadoBanco,
    };
}

void TdmConexao::ConfiguraSQLServer() {
    if (Aplicacao->DriverBanco == QLatin1String("dbexpsda40.dll")) {
        SQLConnection->DriverName = QStringLiteral("SQLServerAlternativo");
        SQLConnection->ConnectionName = QStringLiteral("SQL Server Alternativo");
    } else {
        SQLConnection->DriverName = QStringLiteral("MSSQL");
        SQLConnection->ConnectionName = QStringLiteral("MSSQLConnection");
    }
    // "host:database"; without a colon the whole text is the database.
    const QString& endereco = Aplicacao->DataBase;
    // Pos counts from 1 and gives 0 when there is no colon. For "srv:loja" it gives 4, so the host
    // is the first 3 characters and the database starts at 5. Only the first colon splits:
    // "srv:a:b" names the database "a:b", and ":loja" gives an empty host.
    const int doisPontos = Pos(QStringLiteral(":"), endereco);
    const QString host = doisPontos > 0 ? Copy(endereco, 1, doisPontos - 1) : QString();
    const QString banco = doisPontos > 0 ? Copy(endereco, doisPontos + 1) : endereco;

    QStringList params = {
        QStringLiteral("EnableBCD=False"),
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("HostName=") + host,
        QStringLiteral("DataBase=") + banco,
    };
    // The mirroring partner is an optional entry; without one the parameter is left out altogether
    // instead of being sent empty.
    if (!Aplicacao->Espelhado.isEmpty()) {
        params.append(QStringLiteral("Custom String=FailoverPartner=") + Aplicacao->Espelhado);
    }
    params += {
        QStringLiteral("User_Name=QOR"),
        QStringLiteral("Password=") + Aplicacao->SenhadoBanco,
        QStringLiteral("ErrorResourceFile="),
        QStringLiteral("LocaleCode=0000"),
        QStringLiteral("MSSQL TransIsolation=ReadCommited"),
        QStringLiteral("OS Authentication=False"),
    };
    SQLConnection->Params = params;
}

TdmConexao::~TdmConexao() {
    // The server halves remove their session row while the connection is still there.
    for (TdmConexaoServer* servidor :
         findChildren<TdmConexaoServer*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Left to QObject, the children would be deleted in creation order, and SQLConnection is
        // the first of them. The search returns its own list, so deleting a child does not disturb
        // the loop.
        delete servidor;
    }
    // The monitor is detached while both objects still exist, because the connection, the older
    // child, is destroyed before it.
    SQLMonitor1->SetSQLConnection(nullptr);
    if (dmConexao == this) {
        dmConexao = nullptr;
    }
}

// Creating the half also rebinds this module's client datasets to its providers, so cdsConsulta
// and the forwarded calls work on the same half.
void TdmConexao::CriaServidor() {
    // Each call adds a server half; the newest is the one in use, the others live with this module.
    dmConexaoServer = CriaServidorPar<TdmConexaoServer>();
}

// The single gate for forwarded calls: it raises where a null pointer would otherwise be used. The
// static cast relies on CriaServidor being what supplies the server; binding this module to
// another server type would break it.
TdmConexaoServer& TdmConexao::ServidorAtual() const {
    auto* servidor = static_cast<TdmConexaoServer*>(Servidor());
    if (!servidor) {
        throw EDatabaseError(QStringLiteral("dmConexaoServer não foi criado."));
    }
    return *servidor;
}

// Called by the connection's AfterConnect hook, so settings that belong to one database session
// are made again after a reconnect.
void TdmConexao::SQLConnectionAfterConnect() {
    LiberaMemoria();
    // The lock wait setting, in seconds; without it the connection waits its own 10 s.
    if (Aplicacao->TempoLock > 0) {
        // The limit is applied before the conversion to milliseconds: 30 gives 30000, and the
        // largest result, 86400 * 1000 = 86400000, fits an int, whereas an unlimited 3000000 would
        // overflow. Zero or a negative setting never gets here.
        SQLConnection->SetBusyTimeout(std::min(Aplicacao->TempoLock, kTempoLockMaximo) * 1000);
    }
    if (Aplicacao->BancoDados == QLatin1String("SQLSERVER")) {
        // Dates and messages in Brazilian conventions; a failure does not stop the connect.
        try {
            SQLConnection->ExecuteDirect(QStringLiteral("SET LANGUAGE 'Brazilian'"));
        } catch (const ESQLError& e) {
            // The connection may open before a server half exists. SetMensagemErro would then
            // raise out of this handler and stop the connect after all.
            if (Servidor()) {
                SetMensagemErro(e.Message());
            }
            qWarning().noquote() << "SET LANGUAGE:" << e.Message();
        }
    }
}

void TdmConexao::tmrMemoriaTimer() {
    if (MemoriaAcimaDoLimite(MemoriaUsadaKB())) {
        LiberaMemoria();
    }
}

// ---- statements: forwarded to the server half ----

bool TdmConexao::ExecutaDML(const QString& sPfComando, bool pClonaConexao, const TParams* Params) {
    // Like the other forwards below, this raises when no server half exists; it does not answer
    // false.
    return ServidorAtual().ExecutaDML(sPfComando, pClonaConexao, Params);
}

bool TdmConexao::ExecutaDireto(const QString& sPfComando) {
    return ServidorAtual().ExecutaDireto(sPfComando);
}

bool TdmConexao::ExecutaDMLParam(TSQLDataSet& sdsPfDataset) {
    return ServidorAtual().ExecutaDMLParam(sdsPfDataset);
}

QString TdmConexao::ExecutaSQLString(const QString& sPfComando) {
    return ServidorAtual().ExecutaSQLString(sPfComando);
}

// Gives the labels of the catalogue scripts that belong to the database's own version and have no
// row in GER_SQL_EXECUTADO. Each label is followed by a blank, so two pending scripts A and B give
// "A B ", and an empty text means nothing is pending. Versions are compared as exact text, and
// each matching script costs one query.
QString TdmConexao::RetornaScriptsPendentes() {
    QString resultado;
    const QString versao = ExecutaSQLString(QStringLiteral("select VERSAO from GER_DBVERSAO"));
    for (const TScriptCatalogo& script : CatalogoScripts()) {
        if (versao != QLatin1String(script.Versao))
            continue;
        // A failing look-up answers '' (and is logged), so the script counts as pending.
        if (ExecutaSQLString(QStringLiteral("select GUID_SQL   from GER_SQL_EXECUTADO  where GUID_SQL = ") +
                             QuotedStr(QString::fromLatin1(script.Guid)))
                .isEmpty())
            resultado += QString::fromLatin1(script.Rotulo) + QLatin1Char(' ');
    }
    return resultado;
}

int TdmConexao::ExecutaSQLInteger(const QString& sPfComando) {
    return ServidorAtual().ExecutaSQLInteger(sPfComando);
}

double TdmConexao::ExecutaSQLFloat(const QString& sPfComando) {
    return ServidorAtual().ExecutaSQLFloat(sPfComando);
}

QString TdmConexao::GetMensagemErro() const {
    return ServidorAtual().GetMensagemErro();
}

void TdmConexao::SetMensagemErro(const QString& sPfMensagemErro) {
    ServidorAtual().SetMensagemErro(sPfMensagemErro);
}

void TdmConexao::FechaSds(const QString& pNomeSds) {
    ServidorAtual().FechaSds(pNomeSds);
}

bool TdmConexao::IniciaTransacao() {
    return ServidorAtual().IniciaTransacao();
}

bool TdmConexao::ComitaTransacao() {
    return ServidorAtual().ComitaTransacao();
}

bool TdmConexao::RollbackTransacao() {
    return ServidorAtual().RollbackTransacao();
}

// Asks the connection itself, so unlike the three calls above it also works before a server half
// exists.
bool TdmConexao::EmTransacao() const {
    return SQLConnection->InTransaction();
}

// PEmTransacao says that an outer transaction was already open when the caller began, in which
// case its owner starts and ends it. Read EmTransacao() once before the "I" call and pass that
// same value to the later "C" or "R": read again after the start it would be true, and the commit
// would be skipped. Any other letter does nothing.
void TdmConexao::TratarTransacao(const QString& PTipo, bool PEmTransacao) {
    if (PEmTransacao) {
        return;
    }
    if (PTipo == QLatin1String("I")) {
        IniciaTransacao();
    } else if (PTipo == QLatin1String("C")) {
        ComitaTransacao();
    } else if (PTipo == QLatin1String("R")) {
        RollbackTransacao();
    }
}

QString TdmConexao::RetornaIDBD() {
    return ServidorAtual().RetornaIDBD();
}

double TdmConexao::RetornaIDGeralBD() {
    return ServidorAtual().RetornaIDGeralBD();
}

// ---- result copies ----

bool TdmConexao::AbreConsulta(const QString& sPfComando, const QString& pChave) {
    // The key must reach the server half before Open, because that is when the statement runs
    // there.
    if (!pChave.isEmpty()) {
        ServidorAtual().SetChaveSdsConsulta(pChave);
    }
    // cdsConsulta is shared, so each query discards the previous result; RetornaDataset copies the
    // data out for that reason. A failing Open leaves here as an exception, and the answer is true
    // whenever the method returns.
    cdsConsulta->Close();
    cdsConsulta->CommandText = sPfComando;
    cdsConsulta->Open();
    return true;
}

// The copy's table and key list travel as the names of inactive aggregates: its write-back
// handlers read them there.
std::unique_ptr<TClientDataSet> TdmConexao::NovoDataSetRetorno(const QString& pTabela,
                                                               const QString& pChave) {
    // The position of an aggregate carries its meaning: 0 is the table, 1 the key list, so the
    // table has to be added first. With a key but no table the key sits at 0, but then no
    // write-back handler exists to read it.
    auto copia = std::make_unique<TClientDataSet>();
    copia->OnReconcileError = &TDataModuleClient::cdsPadraoReconcileError;
    copia->AfterCancel = &TDataModuleClient::cdsPadraoAfterCancel;
    auto guardaNome = [&copia](const QString& nome) {
        TAggregate& agregado = copia->Aggregates.Add();
        agregado.Name = nome;
        agregado.Active = false;
        agregado.Visible = false;
    };
    if (!pTabela.isEmpty()) {
        // The caller owns the copy and may keep it longer than this module lives. The guarded
        // pointer then turns null and the write answers false instead of calling a destroyed
        // object.
        const QPointer<TdmConexao> conexao(this);
        auto grava = [conexao](TClientDataSet& cds) {
            const QString chave = cds.Aggregates.Count() > 1 ? cds.Aggregates[1].Name : QString();
            return conexao && conexao->ApplyUpdatesMem(cds, cds.Aggregates[0].Name, 0, chave);
        };
        copia->AfterPost = [grava](TDataSet& dataSet) {
            auto& cds = static_cast<TClientDataSet&>(dataSet);
            // After a failed write the row goes back into edit mode, so the values typed are kept
            // and can be corrected or cancelled.
            if (!grava(cds)) {
                cds.Edit();
            }
        };
        copia->AfterDelete = [grava](TDataSet& dataSet) {
            auto& cds = static_cast<TClientDataSet&>(dataSet);
            // A deleted row cannot be edited again, so the pending changes are undone and the row
            // returns. Changes written earlier were already merged by ApplyUpdatesMem and are not
            // undone.
            if (!grava(cds)) {
                cds.CancelUpdates();
            }
        };
        guardaNome(pTabela);
    }
    if (!pChave.isEmpty()) {
        guardaNome(pChave);
    }
    return copia;
}

bool TdmConexao::RetornaDataset(std::unique_ptr<TClientDataSet>& PfcdsTemp, const QString& sPfComando,
                                const QString& pTabela, const QString& pChave) {
    // Makes two attempts at most. If the first fails with a message containing "open dataset", in
    // any case, the server's dataset is closed and tentativa becomes 1; the same message a second
    // time takes the error path. A query that fails to open leaves the caller's PfcdsTemp as it
    // was.
    for (int tentativa = 0;; ++tentativa) {
        try {
            AbreConsulta(sPfComando, pChave);
            PfcdsTemp = NovoDataSetRetorno(pTabela, pChave);
            // The copy holds the rows itself, so cdsConsulta can be closed at once and used for
            // the next query.
            PfcdsTemp->SetData(cdsConsulta->Data());
            cdsConsulta->Close();
            return true;
        } catch (const Exception& e) {
            // The server's dataset was left open by an earlier failure: close it and try once more.
            if (tentativa == 0 && UpperCase(e.Message()).contains(QStringLiteral("OPEN DATASET"))) {
                ServidorAtual().FechaSds(QStringLiteral("sdsConsulta"));
                cdsConsulta->Close();
                continue;
            }
            cdsConsulta->Close();
            SetMensagemErro(e.Message());
            return false;
        }
    }
}

bool TdmConexao::ApplyUpdatesMem(TClientDataSet& pCds, const QString& pTabela, int pMaxErro,
                                 const QString& pChave) {
    // Without changes nothing is sent and the answer is true, so the write-back handlers take such
    // a post as a success.
    if (pCds.ChangeCount() == 0) {
        return true;
    }
    const bool resultado = ServidorAtual().ApplyUpdatesMem(pCds.Delta(), pTabela, pMaxErro, pChave);
    if (resultado) {
        // Merging empties the change log, otherwise the next call would send the same rows again.
        // After a failure the log stays, so the changes can be sent again or cancelled.
        pCds.MergeChangeLog();
    }
    return resultado;
}

void TdmConexao::GravaBanco(const QString& pJson) {
    ServidorAtual().GravaBanco(pJson);
}

// Builds a parametrised statement from the JSON record and runs it through pDataset, whose
// previous statement and parameters are lost. The key columns come from the record's own Where; if
// that is empty, they are the table's primary key in catalogue order, so rows ID and FILIAL become
// "ID,FILIAL".
void TdmConexao::GravaBanco(const QString& pJson, TClientDataSet& pDataset) {
    TRegistroGravacao registro = LeJsonGravaBanco(pJson);
    QString where = registro.Where;
    if (where.isEmpty()) {
        std::unique_ptr<TClientDataSet> chaves;
        // The table name reaches the catalogue query as a quoted literal.
        const QString texto =
            Aplicacao->BancoDados == QLatin1String("SQLSERVER")
                ? QStringLiteral(
                      "select COLUMN_NAME from INFORMATION_SCHEMA.KEY_COLUMN_USAGE where "
                      "OBJECTPROPERTY(OBJECT_ID(CONSTRAINT_SCHEMA + '.' + QUOTENAME(CONSTRAINT_NAME)), "
                      "'IsPrimaryKey') = 1 and TABLE_NAME = ") +
                      QuotedStr(registro.Tabela) + QStringLiteral(" order by ORDINAL_POSITION")
                : QStringLiteral(
                      "select ACC.COLUMN_NAME from USER_CONS_COLUMNS ACC      inner join "
                      "USER_CONSTRAINTS ACO on          (ACC.TABLE_NAME = ACO.TABLE_NAME       and "
                      "ACC.CONSTRAINT_NAME = ACO.CONSTRAINT_NAME) where ACO.TABLE_NAME = ") +
                      QuotedStr(registro.Tabela) +
                      QStringLiteral(" and ACO.CONSTRAINT_TYPE = 'P' order by POSITION");
        // The second text reads Oracle's catalogue views, so kinds other than these two skip the
        // look-up. Their key list stays empty, as it does when the query fails.
        const bool temCatalogo = Aplicacao->BancoDados == QLatin1String("SQLSERVER") ||
                                 Aplicacao->BancoDados == QLatin1String("ORACLE");
        if (temCatalogo && RetornaDataset(chaves, texto)) {
            QStringList colunas;
            for (chaves->First(); !chaves->Eof(); chaves->Next()) {
                colunas.append(chaves->Fields(0).AsString());
            }
            where = colunas.join(QLatin1Char(','));
        }
    }
    QStringList chavesUsadas;
    pDataset.Close();
    // This call has to come before the parameters are made, since chavesUsadas is empty until it
    // returns. Splitting an empty where gives a list with one empty entry, not an empty list.
    pDataset.CommandText =
        TextoGravaBanco(registro.Tabela, *registro.DataSet, where.split(QLatin1Char(',')), chavesUsadas);
    pDataset.Params.Clear();
    for (const QString& chave : chavesUsadas) {
        // Each parameter takes its type from the record's field of the same name, so every key
        // used must also be a field of the record.
        pDataset.Params.CreateParam(registro.DataSet->FieldByName(chave).DataType(), chave, ptInput);
    }
    GravaLinhasJson(*registro.DataSet, chavesUsadas, registro.Acao == QLatin1String("E"), pDataset);
}

bool TdmConexao::PovoaColunaDataset(TClientDataSet& pCds, const QString& pColuna, const QString& pSQL,
                                    const QString& pSeparador) {
    try {
        // For each row of pCds, runs pSQL and stores the first column of its result, joined with
        // the separator, in pColuna: results 10 and 20 with ";" give "10;20", and no result gives
        // an empty text. Each parameter in pSQL must bear the name of a field of pCds. This local
        // dataset is outside the module's name binding, so its provider is set by hand.
        TClientDataSet auxiliar;
        auxiliar.ProviderName = ServidorAtual().dspExecutaDMLParamDS->Name();
        auxiliar.SetProvider(ServidorAtual().dspExecutaDMLParamDS);
        auxiliar.CommandText = pSQL;
        for (const QString& nome : TSQLDataSet::ParseParamNames(pSQL)) {
            auxiliar.Params.CreateParam(ftUnknown, nome, ptInput);
        }
        pCds.First();
        while (!pCds.Eof()) {
            for (int i = 0; i < auxiliar.Params.Count(); ++i) {
                TParam& param = auxiliar.Params[i];
                const TField& campo = pCds.FieldByName(param.Name);
                // The type is unknown when the parameter is created; taking it from the field
                // gives even a null value a definite type.
                param.DataType = campo.DataType();
                param.Value = campo.Value();
            }
            auxiliar.Open();
            QStringList valores;
            for (auxiliar.First(); !auxiliar.Eof(); auxiliar.Next()) {
                valores.append(auxiliar.Fields(0).AsString());
            }
            pCds.Edit();
            pCds.FieldByName(pColuna).SetAsString(valores.join(pSeparador));
            // If pCds is a copy made with a table name, this post also writes the row to the
            // database through its AfterPost handler.
            pCds.Post();
            // The dataset must be closed before the next row, so that Open runs the statement
            // again with the new values.
            auxiliar.Close();
            pCds.Next();
        }
        return true;
    } catch (const Exception& e) {
        // Rows filled before the failure keep their new values, and pCds stays on the row where it
        // stopped.
        SetMensagemErro(e.Message());
        return false;
    }
}

// ---- sessions and the SQL trace ----

bool TdmConexao::IncluiSessaoUsuario(int Usuario) {
    // The session is recorded under the program's file name without its folder.
    const QString pExeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return ServidorAtual().IncluiSessaoUsuario(Usuario, pExeName);
}

void TdmConexao::RemoveSessaoAtiva() {
    ServidorAtual().RemoveSessaoAtiva();
}

double TdmConexao::RetornaIDSessaoUsuario() const {
    return ServidorAtual().RetornaIDSessaoUsuario();
}

// The connection is attached before tracing starts and detached after it stops. The list is
// emptied both ways, so a new trace starts without old lines; monitor.txt itself keeps its content
// until the next traced line is written.
void TdmConexao::HabilitaMonitor(bool pAtivar) {
    if (pAtivar) {
        SQLMonitor1->SetSQLConnection(SQLConnection);
        SQLMonitor1->SetActive(true);
    } else {
        SQLMonitor1->SetActive(false);
        SQLMonitor1->SetSQLConnection(nullptr);
    }
    SQLMonitor1->TraceList.clear();
}

void TdmConexao::SQLMonitor1LogTrace() {
    QStringList& lista = SQLMonitor1->TraceList;
    if (!SQLMonitor1->Active() || lista.isEmpty()) {
        return;
    }
    // Only the newest entry is treated, because earlier ones were cleaned and stamped when they
    // arrived.
    QString linha = lista.last();
    // One pass is not enough: four blanks become two, and only the next pass makes them one.
    while (linha.contains(QStringLiteral("  "))) {
        linha.replace(QStringLiteral("  "), QStringLiteral(" "));
    }
    linha = Trim(linha);
    // Entries with these prefixes are removed from the list and never reach the file. The test
    // comes after trimming, so leading blanks do not hide a prefix.
    for (const char* chamada : {"OCI", "INTER", "OLEDB", "DB2 -"}) {
        if (linha.startsWith(QLatin1String(chamada))) {
            lista.removeLast();
            return;
        }
    }
    lista.last() = DateTimeToStr(Now()) + QStringLiteral(" -  ") + linha;
    // The executable's own folder serves when there is no context yet or its folder is empty.
    const QString pasta = Aplicacao && !Aplicacao->PastaExecutavel.isEmpty()
                              ? Aplicacao->PastaExecutavel
                              : QCoreApplication::applicationDirPath();
    QFile arquivo(QDir(pasta).filePath(QStringLiteral("monitor.txt")));
    // The file is rewritten from the whole list on every entry, so it mirrors the list: the third
    // entry writes three lines. If it cannot be opened, the entry stays in the list and goes out
    // with the next successful write.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning().noquote() << "monitor.txt:" << arquivo.errorString();
        return;
    }
    QTextStream saida(&arquivo);
    for (const QString& item : lista) {
        saida << item << '\n';
    }
}
