/*
 * Runs SQL text over one shared connection, logs failed statements to a table, writes rows back
 * through dataset and provider pairs, and keeps a session row alive for the logged-in user.
 * Construction builds the components first and then takes the connection from the owning client
 * module. Most statement calls reuse a few shared datasets, so each closes its dataset before
 * giving it new text. Failures caught here leave their text in one message field that the next
 * failure overwrites. A table name and a key list are handed to provider and dataset events
 * through fields, which must be set just before the call that fires the event.
 */
#include "core/connection/udmConexaoServer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include "core/net/QORUtilsRest.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "core/sql/QORUtilsSQL.h"

// The constructor does not set this. The destructor resets it, and only when it still points at
// the module being destroyed, so a newer instance keeps its place.
TdmConexaoServer* dmConexaoServer = nullptr;

namespace {

// The connection pair: exact-case names, no pre-translation, inlining only around sub-selects.
const TVariantePar kVarianteConexao{
    TRegraNome::CaseSensitive, TPreTraducao::Nenhuma, TInlining::SelectAninhado, false, true, true};

// RemoveSessaoAtiva also spells this name out inside its count query, so both places must change
// together.
const QString kAplicativoPrincipal = QStringLiteral("VornDMSPrincipal");
// Milliseconds, so 5 minutes. A tick renews the session row for 30 minutes, which leaves room for
// several skipped ticks before the row expires.
constexpr int kIntervaloSessoes = 300000;
// Characters kept of the error message and of the statement. The cut comes before quoting, so it
// cannot split a doubled quote.
constexpr int kLimiteLog = 4000;
// Compared with date differences counted in days, hence the division by 1440 at the point of use:
// 20 / 1440 is about 0.0139.
constexpr double kMinutosEntreLimpezas = 20;

// One table row per pair. The member pointers let CriaComponentes fill the module's public fields
// in a loop, so a new pair needs its two fields and a row in kPares.
struct TParDataSet {
    TSQLDataSet* TdmConexaoServer::*dataSet;
    TDataSetProvider* TdmConexaoServer::*provider;
    const char* nome;  // without the sds/dsp prefix
    const char* texto;
    // Pairs whose text is sent in at run time carry poAllowCommandText; those with a fixed
    // parameterised text have no such flag.
    TProviderOptions opcoes;
    TUpdateMode modo;
};

// The module's dataset and provider pairs with their designed texts and provider settings.
const TParDataSet kPares[] = {
    {&TdmConexaoServer::sdsSelRegistro, &TdmConexaoServer::dspSelRegistro, "SelRegistro", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsEditSelRegistro, &TdmConexaoServer::dspEditSelRegistro, "EditSelRegistro", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsBuscaUmRegistro, &TdmConexaoServer::dspBuscaUmRegistro, "BuscaUmRegistro", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsBuscaInativo, &TdmConexaoServer::dspBuscaInativo, "BuscaInativo", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsTipoTela, &TdmConexaoServer::dspTipoTela, "TipoTela", "", poAllowCommandText,
     upWhereAll},
    {&TdmConexaoServer::sdsAux, &TdmConexaoServer::dspAux, "Aux",
     "select EMPRESA from GER_EMPRESA where EMPRESA = 0", poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsDBGridQOR, &TdmConexaoServer::dspDBGridQOR, "DBGridQOR", "", poAllowCommandText,
     upWhereAll},
    {&TdmConexaoServer::sdsDBGridPanelQOR, &TdmConexaoServer::dspDBGridPanelQOR, "DBGridPanelQOR", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsConfigGrade, &TdmConexaoServer::dspConfigGrade, "ConfigGrade", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsConfigGradeAux, &TdmConexaoServer::dspConfigGradeAux, "ConfigGradeAux", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsConsulta, &TdmConexaoServer::dspConsulta, "Consulta", "",
     poAllowCommandText | poRetainServerOrder, upWhereAll},
    {&TdmConexaoServer::sdsFileTextCam, &TdmConexaoServer::dspFileTextCam, "FileTextCam", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsFileTextReg, &TdmConexaoServer::dspFileTextReg, "FileTextReg",
     "select * from GER_REGISTRO_CAPA where PROCESSO = :Processo", 0, upWhereAll},
    {&TdmConexaoServer::sdsExecutaDMLParamDS, &TdmConexaoServer::dspExecutaDMLParamDS, "ExecutaDMLParamDS",
     "", poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsTransacao, &TdmConexaoServer::dspTransacao, "Transacao", "", poAllowCommandText,
     upWhereAll},
    {&TdmConexaoServer::sdsGravaRegistro, &TdmConexaoServer::dspGravaRegistro, "GravaRegistro", "",
     poAllowCommandText, upWhereAll},
    {&TdmConexaoServer::sdsAgenda, &TdmConexaoServer::dspAgenda, "Agenda",
     "SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu", 0, upWhereKeyOnly},
    {&TdmConexaoServer::sdsAgendaProc, &TdmConexaoServer::dspAgendaProc, "AgendaProc",
     "SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu AND CONTADOR = :Contador order by FREQUENCIA", 0,
     upWhereKeyOnly},
    {&TdmConexaoServer::sdsEmailSMS, &TdmConexaoServer::dspEmailSMS, "EmailSMS", "",
     poAllowCommandText | poUseQuoteChar, upWhereKeyOnly},
    {&TdmConexaoServer::sdsRevendaAtual, &TdmConexaoServer::dspRevendaAtual, "RevendaAtual",
     "select * from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda", 0, upWhereAll},
    {&TdmConexaoServer::sdsAux1, &TdmConexaoServer::dspAux1, "Aux1", "", poAllowCommandText, upWhereAll},
};

// Table and column names of a write record reach SQL text as names: only identifiers pass.
void ConfereIdentificador(const QString& nome) {
    // Allows one optional prefix before a dot: GER_EMPRESA and DONO.GER_EMPRESA match, while an
    // empty name, 1TAB, A.B.C or a name with a blank does not. Being static, the pattern is built
    // once.
    static const QRegularExpression identificador(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    // ApplyUpdatesMem calls this inside its try block and turns the exception into false;
    // GravaBanco has no handler, so there it reaches the caller.
    if (!identificador.match(nome).hasMatch()) {
        throw EDatabaseError(QStringLiteral("Nome inválido para gravação: %1").arg(nome));
    }
}

// The format settings of the write loop: dates of the record read as "yyyy-mm-dd".
class TFormatoDataJson {
public:
    // The settings are copied in the initialiser, before the body changes two of them, so the
    // destructor has the earlier values to put back.
    TFormatoDataJson() : anterior_(FormatSettings()) {
        FormatSettings().ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        FormatSettings().DateSeparator = QLatin1Char('-');
    }
    // Runs on an exception too, so a failed write does not leave the changed date format behind.
    // Just the two changed settings are restored.
    ~TFormatoDataJson() {
        FormatSettings().ShortDateFormat = anterior_.ShortDateFormat;
        FormatSettings().DateSeparator = anterior_.DateSeparator;
    }
    // A copy would restore the settings a second time, possibly while the first object still needs
    // them.
    TFormatoDataJson(const TFormatoDataJson&) = delete;
    TFormatoDataJson& operator=(const TFormatoDataJson&) = delete;

private:
    TFormatSettings anterior_;
};

}  // namespace

// Builds the select that finds the target row of a write. For table T, fields MENU, NOME, CONTADOR
// and keys "contador", "menu", the condition is MENU = :MENU and CONTADOR = :CONTADOR: field order
// and field spelling win over those of the key list. A key with no matching field is dropped. The
// fields used come back in chavesUsadas, which GravaLinhasJson needs to fill the parameters.
QString TextoGravaBanco(const QString& tabela, const TClientDataSet& linhas, const QStringList& chaves,
                        QStringList& chavesUsadas) {
    ConfereIdentificador(tabela);
    QString condicoes;
    chavesUsadas.clear();
    for (int i = 0; i < linhas.FieldCount(); ++i) {
        const QString campo = linhas.Fields(i).FieldName();
        for (const QString& chave : chaves) {
            if (Trim(chave).compare(campo, Qt::CaseInsensitive) != 0) {
                continue;
            }
            // Only names that enter the SQL text are checked; the other fields are matched by name
            // against the opened target later.
            ConfereIdentificador(campo);
            condicoes += (condicoes.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" and ")) + campo +
                         QStringLiteral(" = :") + campo;
            chavesUsadas.append(campo);
        }
    }
    // With no usable key the select returns no row, so GravaLinhasJson appends each record and,
    // when deleting, finds nothing to delete.
    return QStringLiteral("select * from ") + tabela +
           (condicoes.isEmpty() ? QStringLiteral(" where 1 = 0") : QStringLiteral(" where ") + condicoes);
}

// Takes the source rows one by one, reopens destino on the row with the same key, and then
// deletes, edits or appends. The parameters named in chavesUsadas must already exist in destino,
// which is why GravaBanco fetches them first.
void GravaLinhasJson(TClientDataSet& linhas, const QStringList& chavesUsadas, bool exclusao,
                     TClientDataSet& destino) {
    // Must live for the whole loop, because the date parsing of the keys below depends on these
    // settings.
    const TFormatoDataJson formato;
    linhas.First();
    while (!linhas.Eof()) {
        // The select has to run again with this row's key values, so the set left open by the
        // previous row is closed first.
        destino.Close();
        for (const QString& chave : chavesUsadas) {
            const TField& campo = linhas.FieldByName(chave);
            TParam& param = destino.Params.ParamByName(chave);
            TDateTime data = 0;
            // A key whose text reads as a date is bound as a date-time, for example "2024-03-15".
            // A result of 10 days or less is not taken as a date, and the field's own value is
            // bound instead.
            if (TryStrToDateTime(campo.AsString(), data) && data > 10) {
                param.SetAsDateTime(data);
            } else {
                param.Value = campo.Value();
            }
        }
        destino.Open();
        if (exclusao) {
            // A row that is already gone is skipped without an error.
            if (!destino.IsEmpty()) {
                destino.Delete();
            }
        } else {
            // Insert or update is decided by what the key query found, so the record itself need
            // not say which one it is.
            if (destino.IsEmpty()) {
                destino.Append();
            } else {
                destino.Edit();
            }
            for (int i = 0; i < linhas.FieldCount(); ++i) {
                const TField& origem = linhas.Fields(i);
                // Source fields that the target table lacks are ignored. Target fields missing
                // from the source keep their value on an edit.
                if (TField* alvo = destino.FindField(origem.FieldName())) {
                    alvo->SetValue(origem.Value());
                }
            }
            // On cdsAux1 this fires the after-post handler installed in CriaComponentes, once per
            // source row.
            destino.Post();
        }
        linhas.Next();
    }
}

// The clock and the random part are held as replaceable functions, used by the session timer and
// the session number. The components are created before the connection is prepared.
TdmConexaoServer::TdmConexaoServer(QObject* owner) : TDataModuleServer(kVarianteConexao, owner) {
    setObjectName(QStringLiteral("dmConexaoServer"));
    RelogioLocal = [] { return Now(); };
    // Gives 0 to 9999; the upper bound is excluded.
    ParteAleatoria = [] { return static_cast<int>(QRandomGenerator::global()->bounded(10000)); };
    CriaComponentes();
    DSServerModuleCreate();
}

// The session row is deleted here, while the datasets it needs still exist; child objects are
// destroyed after this body has run.
TdmConexaoServer::~TdmConexaoServer() {
    DSServerModuleDestroy();
    if (dmConexaoServer == this) {
        dmConexaoServer = nullptr;
    }
}

void TdmConexaoServer::CriaComponentes() {
    sdsExecutaSQL = DataSet(QStringLiteral("sdsExecutaSQL"));
    sdsExecutaDML = DataSet(QStringLiteral("sdsExecutaDML"));
    sdsConsultaLoc = DataSet(QStringLiteral("sdsConsultaLoc"));
    sdsConsultaExt = DataSet(QStringLiteral("sdsConsultaExt"));
    for (const TParDataSet& par : kPares) {
        const TPar criado =
            Par(QString::fromLatin1(par.nome), QString::fromLatin1(par.texto), par.opcoes, par.modo);
        // Stores the created objects in the fields named by the table row. Code that uses those
        // fields must run after this loop.
        this->*par.dataSet = criado.sds;
        this->*par.provider = criado.dsp;
    }
    // The client end of the Aux1 pair, through which GravaBanco writes its rows. It is linked to
    // the provider directly as well as by name.
    cdsAux1 = new TClientDataSet(this);
    cdsAux1->SetName(QStringLiteral("cdsAux1"));
    cdsAux1->ProviderName = dspAux1->Name();
    cdsAux1->SetProvider(dspAux1);
    cdsAux1->AfterPost = &TDataModuleClient::cdsPadraoAfterPost;
    cdsAux1->AfterDelete = &TDataModuleClient::cdsPadraoAfterDelete;
    cdsAux1->AfterCancel = &TDataModuleClient::cdsPadraoAfterCancel;
    cdsAux1->OnReconcileError = &TDataModuleClient::cdsPadraoReconcileError;

    // Both schedule sets share one handler, which calls the standard one itself before changing
    // the key flags. The handler of sdsConsulta does not call the standard one.
    sdsAgenda->AfterOpen = [this](TDataSet& dataSet) { sdsAgendaAfterOpen(dataSet); };
    sdsAgendaProc->AfterOpen = [this](TDataSet& dataSet) { sdsAgendaAfterOpen(dataSet); };
    sdsConsulta->AfterOpen = [this](TDataSet& dataSet) { sdsConsultaAfterOpen(dataSet); };
    // Drops the parameters after a run, so the next command on this pair does not start with old
    // ones.
    dspExecutaDMLParamDS->AfterExecute = [this](TDataSetProvider&) { sdsExecutaDMLParamDS->Params.Clear(); };
    dspGravaRegistro->OnGetTableName = [this](TDataSetProvider&, TDataSet&, QString& tableName) {
        dspGravaRegistroGetTableName(tableName);
    };

    // Created stopped; IncluiSessaoUsuario starts it once there is a session number.
    tmrSessoes = new QTimer(this);
    tmrSessoes->setObjectName(QStringLiteral("tmrSessoes"));
    tmrSessoes->setInterval(kIntervaloSessoes);
    connect(tmrSessoes, &QTimer::timeout, this, &TdmConexaoServer::tmrSessoesTimer);
}

void TdmConexaoServer::DSServerModuleCreate() {
    SetaConexao(Aplicacao);
}

// The argument is ignored. The connection comes from the owner when that is a TdmConexao,
// otherwise from the global client module, and is null when there is neither. Both ids return to
// -1, meaning no session, and a pending key list is dropped.
void TdmConexaoServer::SetaConexao(QObject* /*apl*/) {
    idUsuario = -1;
    idSessaoAtiva = -1;
    sPvChave.clear();
    auto* cliente = qobject_cast<TdmConexao*>(parent());
    if (!cliente) {
        cliente = dmConexao;
    }
    PreparaServidor(cliente ? cliente->SQLConnection : nullptr);
}

void TdmConexaoServer::DSServerModuleDestroy() {
    // Comes before the datasets are closed, because removing the row runs statements on them. With
    // no session it returns at once.
    RemoveSessaoAtiva();
    for (TSQLDataSet* dataSet : findChildren<TSQLDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dataSet->Active()) {
            dataSet->Close();
        }
    }
}

// Every field is written on update; the schedule's key is its menu and counter.
void TdmConexaoServer::sdsAgendaAfterOpen(TDataSet& dataSet) {
    // Runs first so that the key flags set below are the ones that remain.
    sdsPadraoAfterOpen(dataSet);
    for (const char* chave : {"MENU", "CONTADOR"}) {
        if (TField* field = dataSet.FindField(QString::fromLatin1(chave))) {
            field->ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        }
    }
}

// The key list handed over by RetornaDataset marks the fields its copy is written back by.
void TdmConexaoServer::sdsConsultaAfterOpen(TDataSet& dataSet) {
    // No list was handed over, so the field flags stay as they are.
    if (sPvChave.isEmpty()) {
        return;
    }
    // Only the ends of the whole list are trimmed, so names are expected without blanks around the
    // semicolons. A name that is not in the query is skipped.
    for (const QString& chave : Trim(sPvChave).split(QLatin1Char(';'))) {
        if (TField* field = dataSet.FindField(chave)) {
            field->ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        }
    }
    // The list serves one opening; otherwise the next query would inherit these keys.
    sPvChave.clear();
}

// Supplies the table that ApplyUpdatesMem stored, unless the provider already has a name. The
// stored name is cleared either way, so it cannot reach a later, unrelated write.
void TdmConexaoServer::dspGravaRegistroGetTableName(QString& tableName) {
    if (tableName.isEmpty()) {
        tableName = sPvTabela;
    }
    sPvTabela.clear();
}

// Also false when there is no application context. Callers then use their other SQL text, written
// for SQL Server.
bool TdmConexaoServer::Oracle() const {
    return Aplicacao && DialetoOracle(Aplicacao->BancoDados);
}

// ---- statements ----

void TdmConexaoServer::GravaLogErro(TSQLDataSet& dataSet, const QString& mensagem, const QString& comando,
                                    const QString& rotina) {
    // The user, company and database kind of the log row come from the application context, so
    // without it nothing is logged.
    if (!Aplicacao) {
        return;
    }
    try {
        // Reuses the dataset whose statement has just failed, so its text is replaced and it runs
        // on whatever connection that dataset holds.
        dataSet.Close();
        // Passing the strings to one arg call fills the markers in a single pass, so a "%1" inside
        // the logged message or statement stays as text.
        const QString texto =
            QStringLiteral(
                "insert into GER_LOG_ERRO (USUARIO,    DTA_ERRO,   FORMULARIO, EMESSAGE,   SQL,        "
                "MENSAGEM,   EMPRESA,    REVENDA,    VORN_DMS)   values (%1,  %2,  %3,  %4,  %5,  %6,  "
                "%7,  %8,  'N' )")
                .arg(QString::number(Aplicacao->Usuario),
                     DataHoraPSql(Aplicacao->BancoDados, Aplicacao->DataHora(false, true)),
                     QStringLiteral("'udmConexaoServer'"), QuotedStr(Copy(mensagem, 1, kLimiteLog)),
                     QuotedStr(Copy(RetiraEspacosDuplos(comando, true), 1, kLimiteLog)),
                     QuotedStr(QStringLiteral("Erro ao executar a rotina [%1]").arg(rotina)),
                     QString::number(Aplicacao->Empresa), QString::number(Aplicacao->Revenda));
        dataSet.SetCommandText(texto);
        dataSet.ExecSQL();
    } catch (const Exception& e) {
        // The caller gets the first failure; this one only goes to the program's log.
        qWarning().noquote() << "GER_LOG_ERRO:" << e.Message();
    }
}

// Runs one statement, on a temporary second connection if asked. Work done on the clone is outside
// a transaction open on sqlCon, so a rollback there does not undo it. If the clone cannot be
// opened, the method returns before touching the shared dataset.
bool TdmConexaoServer::ExecutaDML(const QString& sPfComando, bool pClonaConexao, const TParams* Params) {
    std::unique_ptr<TSQLConnection> clone;
    TSQLConnection* conexao = sqlCon;
    if (pClonaConexao) {
        try {
            clone = sqlCon->CloneConnection();
            clone->Open();
            conexao = clone.get();
        } catch (const Exception& e) {
            sPvMensagemErro = QStringLiteral("Erro ao buscar/clonar a conexão - ") + e.Message();
            return false;
        }
    }
    bool resultado = true;
    sdsExecutaDML->Close();
    sdsExecutaDML->SetSQLConnection(conexao);
    try {
        sdsExecutaDML->SetCommandText(sPfComando);
        if (Params) {
            // Follows SetCommandText so that the values go to the parameters of the new statement.
            sdsExecutaDML->Params.AssignValues(*Params);
        }
        sdsExecutaDML->ExecSQL();
    } catch (const Exception& e) {
        resultado = false;
        // Kept before logging. GravaLogErro does not write this field, so the caller still sees
        // the first failure.
        sPvMensagemErro = e.Message();
        GravaLogErro(*sdsExecutaDML, e.Message(), sPfComando, QStringLiteral("ExecutaDML"));
    }
    // Needed before the clone is destroyed, since the dataset would otherwise point at a dead
    // connection. ExecutaDireto also takes its connection from this dataset.
    sdsExecutaDML->SetSQLConnection(sqlCon);
    if (clone) {
        try {
            clone->Close();
        } catch (const Exception& e) {
            // The result turns false here even if the statement itself ran, and this text replaces
            // an earlier message.
            resultado = false;
            sPvMensagemErro = QStringLiteral("Erro ao liberar a conexão - ") + e.Message();
        }
    }
    return resultado;
}

// Sends the text straight to the connection held by sdsExecutaDML, with no parameters. A failure
// sets the message but is not written to the log table.
bool TdmConexaoServer::ExecutaDireto(const QString& sPfComando) {
    try {
        sdsExecutaDML->SQLConnection()->ExecuteDirect(sPfComando);
        return true;
    } catch (const Exception& e) {
        sPvMensagemErro = e.Message();
        return false;
    }
}

bool TdmConexaoServer::ExecutaDMLParam(TSQLDataSet& sdsPfDataset) {
    try {
        // The caller's dataset stays on the shared connection afterwards. Its own text and
        // parameters are used as they are.
        sdsPfDataset.SetSQLConnection(sqlCon);
        sdsPfDataset.ExecSQL();
        return true;
    } catch (const Exception& e) {
        sPvMensagemErro = e.Message();
        return false;
    }
}

// The first value as text, integer or number; an invalid variant when the query gave no row.
QVariant TdmConexaoServer::ExecutaSQLValor(const QString& sPfComando, const QString& rotina, TValorSQL tipo) {
    // Two outcomes must stay apart: no row leaves the variant invalid, while a failure returns a
    // valid empty text or zero. ExecutaSQLInteger thus gives -1 for no row and 0 for a failed
    // query.
    sdsExecutaSQL->Close();
    try {
        sdsExecutaSQL->SetCommandText(sPfComando);
        sdsExecutaSQL->Open();
        QVariant valor;
        if (!sdsExecutaSQL->IsEmpty()) {
            const TField& campo = sdsExecutaSQL->Fields(0);
            switch (tipo) {
                case TValorSQL::Texto:
                    valor = campo.AsString();
                    break;
                case TValorSQL::Inteiro:
                    valor = campo.AsInteger();
                    break;
                case TValorSQL::Real:
                    valor = campo.AsFloat();
                    break;
            }
        }
        // Closes the shared dataset once the value has been copied out, so no cursor stays open
        // between calls.
        sdsExecutaSQL->Close();
        return valor;
    } catch (const Exception& e) {
        sPvMensagemErro = e.Message();
        GravaLogErro(*sdsExecutaSQL, e.Message(), sPfComando, rotina);
        switch (tipo) {
            case TValorSQL::Texto:
                return QString();
            case TValorSQL::Inteiro:
                return 0;
            case TValorSQL::Real:
                return 0.0;
        }
        return {};
    }
}

QString TdmConexaoServer::ExecutaSQLString(const QString& sPfComando) {
    return ExecutaSQLValor(sPfComando, QStringLiteral("ExecutaSQLString"), TValorSQL::Texto).toString();
}

int TdmConexaoServer::ExecutaSQLInteger(const QString& sPfComando) {
    const QVariant valor =
        ExecutaSQLValor(sPfComando, QStringLiteral("ExecutaSQLInteger"), TValorSQL::Inteiro);
    return valor.isValid() ? valor.toInt() : -1;
}

double TdmConexaoServer::ExecutaSQLFloat(const QString& sPfComando) {
    const QVariant valor = ExecutaSQLValor(sPfComando, QStringLiteral("ExecutaSQLFloat"), TValorSQL::Real);
    return valor.isValid() ? valor.toDouble() : -1;
}

// Uses a dataset of its own, so a result held by the shared ones is not disturbed. The standard
// before-open step is attached by hand because this set is not made by DataSet(). No row and
// failure both give an empty text; a failure also sets the message.
QString TdmConexaoServer::ExecutaSQLStringLocal(const QString& sPfComando) {
    TSQLDataSet consulta;
    consulta.SetName(QStringLiteral("sdsConsultaLocal"));
    consulta.SetSQLConnection(sqlCon);
    consulta.BeforeOpen = [this](TDataSet& aberto) { sdsPadraoBeforeOpen(aberto); };
    try {
        consulta.SetCommandText(sPfComando);
        consulta.Open();
        return consulta.IsEmpty() ? QString() : consulta.Fields(0).AsString();
    } catch (const Exception& e) {
        sPvMensagemErro = e.Message();
        return QString();
    }
}

// Must be called just before sdsConsulta is opened, since the next opening consumes the list.
void TdmConexaoServer::SetChaveSdsConsulta(const QString& pChave) {
    sPvChave = pChave;
}

// Sends a change log through the GravaRegistro provider. A bad table name, a failed opening or a
// failed write ends as false with a message, not as an exception.
bool TdmConexaoServer::ApplyUpdatesMem(const TDataPacket& delta, const QString& pTabela, int pMaxErro,
                                       const QString& pChave) {
    bool resultado = true;
    if (!pChave.isEmpty()) {
        // With a key given, rows are located by key fields alone and not by comparing the old
        // values too.
        dspGravaRegistro->UpdateMode = upWhereKeyOnly;
    }
    try {
        sdsGravaRegistro->Close();
        ConfereIdentificador(pTabela);
        TClientDataSet auxiliar;
        auxiliar.ProviderName = dspGravaRegistro->Name();
        auxiliar.SetProvider(dspGravaRegistro);
        // Opens the provider on a query that returns no rows. The table name becomes part of the
        // SQL, so it is checked first.
        auxiliar.CommandText = QStringLiteral("select 1 from ") + pTabela + QStringLiteral(" where 1 = 0");
        // Set ahead of the opening and the write, because dspGravaRegistroGetTableName reads it
        // during provider work.
        sPvTabela = pTabela;
        auxiliar.Open();
        int erros = 0;
        const TApplyResult aplicado = dspGravaRegistro->ApplyUpdates(delta, pMaxErro, erros);
        auxiliar.Reconcile(aplicado);
        // With pMaxErro 2, two refused rows still count as success and three do not. The first
        // refusal supplies the message.
        if (erros > pMaxErro) {
            resultado = false;
            sPvMensagemErro = aplicado.Errors.empty() ? QString() : aplicado.Errors.front().Message;
        }
    } catch (const Exception& e) {
        resultado = false;
        sPvMensagemErro = e.Message();
    }
    // Reached after a caught failure too; it restores the mode given in kPares, so the next caller
    // without a key compares all fields again.
    dspGravaRegistro->UpdateMode = upWhereAll;
    return resultado;
}

// Reads the key columns from the database catalogue and joins them with commas in key order, as in
// "MENU,CONTADOR", the form GravaBanco splits. Database kinds other than these two give an empty
// text. Exceptions pass to the caller.
QString TdmConexaoServer::ChavePrimaria(const QString& tabela) {
    QString texto;
    if (Aplicacao && Aplicacao->BancoDados == QLatin1String("SQLSERVER")) {
        texto = QStringLiteral(
                    "select COLUMN_NAME from INFORMATION_SCHEMA.KEY_COLUMN_USAGE where "
                    "OBJECTPROPERTY(OBJECT_ID(CONSTRAINT_SCHEMA + '.' + QUOTENAME(CONSTRAINT_NAME)), "
                    "'IsPrimaryKey') = 1 and TABLE_NAME = ") +
                QuotedStr(tabela) + QStringLiteral(" order by ORDINAL_POSITION");
    } else if (Oracle()) {
        texto =
            QStringLiteral(
                "select ACC.COLUMN_NAME from USER_CONS_COLUMNS ACC      inner join USER_CONSTRAINTS ACO on "
                "         (ACC.TABLE_NAME = ACO.TABLE_NAME       and ACC.CONSTRAINT_NAME = "
                "ACO.CONSTRAINT_NAME) where ACO.TABLE_NAME = ") +
            QuotedStr(tabela) + QStringLiteral(" and ACO.CONSTRAINT_TYPE = 'P' order by POSITION");
    } else {
        return QString();
    }
    sdsConsultaLoc->Close();
    sdsConsultaLoc->SetCommandText(texto);
    sdsConsultaLoc->Open();
    QStringList colunas;
    for (sdsConsultaLoc->First(); !sdsConsultaLoc->Eof(); sdsConsultaLoc->Next()) {
        colunas.append(sdsConsultaLoc->Fields(0).AsString());
    }
    sdsConsultaLoc->Close();
    return colunas.join(QLatin1Char(','));
}

// Where holds comma-separated key field names, not a condition; when empty, the table's primary
// key is used. The select built from them goes to sdsAux1, and the rows then pass through cdsAux1.
// Failures are thrown, not returned.
void TdmConexaoServer::GravaBanco(const QString& pJson) {
    TRegistroGravacao registro = LeJsonGravaBanco(pJson);
    const QString where = registro.Where.isEmpty() ? ChavePrimaria(registro.Tabela) : registro.Where;
    QStringList chavesUsadas;
    cdsAux1->Close();
    sdsAux1->SetCommandText(
        TextoGravaBanco(registro.Tabela, *registro.DataSet, where.split(QLatin1Char(',')), chavesUsadas));
    // Cleared so that the text just set on sdsAux1 is the one that runs, and so that parameters of
    // the previous record do not remain.
    cdsAux1->CommandText.clear();
    cdsAux1->Params.Clear();
    // Without keys the select has no parameters to fetch.
    if (!chavesUsadas.isEmpty()) {
        cdsAux1->FetchParams();
    }
    // The exact, upper-case "E" deletes; other values insert or update.
    GravaLinhasJson(*registro.DataSet, chavesUsadas, registro.Acao == QLatin1String("E"), *cdsAux1);
    cdsAux1->Close();
}

void TdmConexaoServer::FechaSds(const QString& pNomeSds) {
    DataSetPorNome(pNomeSds).Close();
}

// ---- transactions ----

bool TdmConexaoServer::IniciaTransacao() {
    try {
        sqlCon->StartTransaction();
        // Set after the start has succeeded, so a refused start leaves the flag unchanged.
        tPbTD = true;
        return true;
    } catch (const Exception& e) {
        sPvMensagemErro = e.Message();
        return false;
    }
}

bool TdmConexaoServer::ComitaTransacao() {
    try {
        sqlCon->Commit();
        tPbTD = false;
        return true;
    } catch (const Exception& e) {
        // Saved because the rollback may fail too and overwrite the message; the caller should see
        // why the commit failed.
        const QString mensagem = e.Message();
        RollbackTransacao();
        sPvMensagemErro = mensagem;
        return false;
    }
}

bool TdmConexaoServer::RollbackTransacao() {
    try {
        // Cleared before the call, so the flag is false even when the rollback throws.
        tPbTD = false;
        sqlCon->Rollback();
        return true;
    } catch (const Exception& e) {
        sPvMensagemErro = e.Message();
        return false;
    }
}

// Asks the connection, not the tPbTD flag, so it also sees a transaction begun by other code on
// the same connection.
bool TdmConexaoServer::EmTransacao() const {
    return sqlCon && sqlCon->InTransaction();
}

// In Oracle, V$MYSTAT has one row per statistic, all with the session's own SID, so DISTINCT
// reduces them to one.
QString TdmConexaoServer::RetornaIDBD() {
    return ExecutaSQLString(Oracle() ? QStringLiteral("SELECT DISTINCT SID FROM V$MYSTAT")
                                     : QStringLiteral("SELECT @@SPID SID"));
}

// Oracle gives the audit id of the session here, a different number from the SID of RetornaIDBD;
// otherwise both return the same @@SPID.
double TdmConexaoServer::RetornaIDGeralBD() {
    return ExecutaSQLFloat(
        Oracle() ? QStringLiteral("select AUDSID from GV$SESSION where AUDSID = userenv('sessionid')")
                 : QStringLiteral("SELECT @@SPID SID"));
}

// ---- sessions ----

bool TdmConexaoServer::IncluiSessaoUsuario(int Usuario, const QString& pExeName) {
    bool gravada = false;
    try {
        if (idSessaoAtiva > 0) {
            // A second login first removes the row of the earlier session, while its number is
            // still known.
            RemoveSessaoAtiva();
        }
        // Joins the digits as text: database session 57 and random part 4821 give 570004821. The
        // random part lets one database session get different numbers over time.
        const QString numero = RetornaIDBD() + QStringLiteral("000") + QString::number(ParteAleatoria());
        idSessaoAtiva = numero.toDouble();
        idUsuario = Usuario;
        // Called again with the new number, to clear a row that an earlier session may have left
        // under it.
        RemoveSessaoAtiva();
        // The Oracle form adds a fraction of a day: 1/24/60*30 is 30 minutes. The trailing comma
        // belongs to the list of values.
        const QString validade = Oracle() ? QStringLiteral("SYSDATE + (1/24/60*30), ")
                                          : QStringLiteral("dateadd(minute,30,current_timestamp), ");
        gravada =
            ExecutaDML(QStringLiteral("insert into GER_SESSAO_USUARIO       (ID, USUARIO, DTA_VALIDADE, "
                                      "NOME_APLICATIVO, EMPRESA, REVENDA, ID_BANCO) values (") +
                           FloatToStr(idSessaoAtiva) + QStringLiteral(" , ") + QString::number(Usuario) +
                           QStringLiteral(", ") + validade + QuotedStr(pExeName) + QStringLiteral(", ") +
                           QString::number(Aplicacao->Empresa) + QStringLiteral(", ") +
                           QString::number(Aplicacao->Revenda) + QStringLiteral(", ") +
                           FloatToStr(RetornaIDGeralBD()) + QLatin1Char(')'),
                       false);
    } catch (const Exception& e) {
        sPvMensagemErro = e.Message();
    }
    // The timer follows the session number, not the result of the insert.
    if (idSessaoAtiva > 0) {
        tmrSessoes->start();
    } else {
        tmrSessoes->stop();
    }
    return gravada;
}

// Deletes this session's row and, when no other program of the user remains, the main program's
// rows as well. The stored number is kept, so callers that need a new one assign it themselves.
void TdmConexaoServer::RemoveSessaoAtiva() {
    // Inside a transaction the delete would become part of the caller's work and could be rolled
    // back with it.
    if (idSessaoAtiva < 0 || EmTransacao()) {
        return;
    }
    const QString numero = FloatToStr(idSessaoAtiva);
    bool lido = false;
    // The user is read from the row, not from idUsuario. No row or a failed query gives text that
    // is not a number, and there is then nothing to remove.
    const int usuario =
        ExecutaSQLStringLocal(QStringLiteral("select USUARIO from GER_SESSAO_USUARIO where ID = ") + numero)
            .toInt(&lido);
    if (!lido) {
        return;
    }
    const int outros = ExecutaSQLInteger(
        QStringLiteral("select count(USUARIO) CONTADOR from GER_SESSAO_USUARIO where USUARIO = ") +
        QString::number(usuario) + QStringLiteral(" and NOME_APLICATIVO <> 'VornDMSPrincipal'"));
    // The count leaves out the main program but includes this row if it belongs to another one. A
    // count of 1 can therefore be this program alone, so the main rows go too; with 2, another
    // program is still open and they stay.
    if (outros < 2) {
        ExecutaDML(
            QStringLiteral("delete from GER_SESSAO_USUARIO  where ID = ") + numero +
                QStringLiteral(" or ID in (select ID from GER_SESSAO_USUARIO           where USUARIO = ") +
                QString::number(usuario) + QStringLiteral("           and NOME_APLICATIVO = ") +
                QuotedStr(kAplicativoPrincipal) + QLatin1Char(')'),
            false);
    } else {
        ExecutaDML(QStringLiteral("delete from GER_SESSAO_USUARIO  where ID = ") + numero, false);
    }
}

// Keep-alive of this program's row; whichever program first finds the suite's stamp old also
// clears the expired sessions of every program.
void TdmConexaoServer::tmrSessoesTimer() {
    // Skips the tick so that these updates do not join a transaction the user has open; the next
    // tick tries again.
    if (EmTransacao()) {
        return;
    }
    const QString agora = Oracle() ? QStringLiteral("SYSDATE") : QStringLiteral("CURRENT_TIMESTAMP");
    const double carimbo = ExecutaSQLFloat(
        QStringLiteral("select ULTIMA_ATUALIZACAO_SESSAO  from GER_EMPRESA  where EMPRESA = 1"));
    // No row gives -1 and a failed query 0, and both count as due. A stamp 15 minutes old differs
    // by about 0.0104 days and is left alone; at 21 minutes, about 0.0146, the cleanup runs. The
    // stamp is written with the database clock but compared with RelogioLocal.
    if (carimbo <= 0 || RelogioLocal() - carimbo > kMinutosEntreLimpezas / 1440.0) {
        // The stamp is renewed before the delete, so other programs that check meanwhile find it
        // fresh and skip the cleanup.
        ExecutaDML(QStringLiteral("update GER_EMPRESA  set ULTIMA_ATUALIZACAO_SESSAO = ") + agora +
                       QStringLiteral("  where EMPRESA = 1"),
                   false);
        if (!EmTransacao()) {
            ExecutaDML(QStringLiteral("delete from GER_SESSAO_USUARIO  where DTA_VALIDADE < ") + agora,
                       false);
        }
    }
    // Runs on each tick that gets this far, whether or not a cleanup was due.
    if (idSessaoAtiva > 0) {
        const QString validade = Oracle() ? QStringLiteral("SYSDATE + (1/24/60*30) ")
                                          : QStringLiteral("dateadd(minute,30,CURRENT_TIMESTAMP) ");
        ExecutaDML(QStringLiteral("update GER_SESSAO_USUARIO   set DTA_VALIDADE = ") + validade +
                       QStringLiteral("where ID = ") + FloatToStr(idSessaoAtiva),
                   false);
    }
}
