/*
 * Serves a user session: it registers the datasets and providers that screens read and edit
 * through, and answers calls on counters, taxes, permissions, telephony, login data and credit.
 * The constructor builds the datasets by name and ends in SetaConexao, which binds them to the
 * connection. Afterwards the methods share a few pieces of state: the scratch query behind
 * PrimeiraLinha, the loaded permission list with its user, and two libraries created on first use.
 * Calls that compute or write through the general library first hand it the current context,
 * because the connection may differ between calls. Many other methods just pass their arguments to
 * free functions or to helper objects, adding callbacks into this module.
 */
#include "modules/general/session/udmGeralServer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/net/QORUtilsRest.h"
#include "core/sql/QORUtilsSQL.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/uRelogioDaNota.h"
#include "core/connection/udmConexao.h"
#include "modules/general/commerce/uGeralAvisos.h"
#include "modules/general/commerce/uGeralCalendario.h"
#include "modules/general/commerce/uGeralConsultas.h"
#include "modules/general/commerce/uGeralCredito.h"
#include "modules/general/commerce/uGeralDesconto.h"
#include "modules/general/email/uGeralEmail.h"
#include "modules/general/taxes/uReferenciaFiscal.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/sales/udmIntegracaoVornDMSGeral.h"
#include "platform/data/Field.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

// Points to the module constructed last. The constructor sets it and the destructor clears it, but
// only while it still points to the module being destroyed.
TdmGeralServer* dmGeralServer = nullptr;

namespace {

// Provider names ignore case; designed texts with parameters are translated once and kept.
const TVariantePar kVarianteGeral{
    TRegraNome::IgnoraCaixa, TPreTraducao::TextosComParametro, TInlining::SelectAninhado, true, true, true};

// Fewest future calendar dates AtualizaParametros accepts before it computes the agenda dates: 14
// dates bring the notice and skip the computation, 15 are enough.
constexpr int kMinimoDiasUteis = 15;
// One string carries both a kind, mtInformation, and the message, parted by the #$# mark.
// AtualizaParametros sends it whole to the callback, as a JSON string.
const QString kAvisoCalendario = QStringLiteral(
    "mtInformation#$#O calendário para o próximo mês não está cadastrado.\rAcesse o menu: Configuração > "
    "Cadastros > Calendário, e inclua os dados solicitados.");

// Turns name and value pairs into query parameters, choosing the type from the variant. A double
// is bound as a date-time, so a decimal amount must not be passed this way: 12.5 would become a
// date at noon. Whatever is neither text nor double goes through toLongLong, so an empty variant
// is bound as 0 and not as null; a caller that needs a null creates the parameter itself.
TParams Parametros(const TValoresConsulta& valores) {
    TParams params;
    for (const auto& [nome, valor] : valores) {
        TParam& param = params.CreateParam(ftUnknown, QString::fromLatin1(nome));
        switch (valor.typeId()) {
            case QMetaType::QString:
                param.SetAsString(valor.toString());
                break;
            case QMetaType::Double:
                param.SetAsDateTime(valor.toDouble());
                break;
            default:
                param.SetAsInteger(valor.toLongLong());
        }
    }
    return params;
}

// A number as the caller wrote it for SQL: digits with an optional sign and decimal point.
QString NumeroSQL(const QString& texto, const char* nome) {
    // Matches 12, -3 and 10.50; refuses an empty text, 1,5 with a comma, +2, .5 and 1e3. Both
    // anchors are needed, because the accepted text becomes part of the statement itself instead
    // of a bound parameter.
    static const QRegularExpression numero(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    const QString limpo = Trim(texto);
    if (!numero.match(limpo).hasMatch()) {
        // The message gives the parameter's name and the text as it came, before trimming, so that
        // the wrong one among many totals can be found.
        throw EDatabaseError(QStringLiteral("Valor inválido em %1: %2").arg(QLatin1String(nome), texto));
    }
    return limpo;
}

// The registers edited through the general module: provider base name, statement and key fields
// (the update's where clause).
struct TRegistroGeral {
    // Base name from which Par names the pair: "Menu" gives the dataset that SetsdsMenuAfterOpen
    // looks up as "sdsMenu".
    const char* nome;
    const char* sql;
    // Columns that identify a row, compared with the dataset's columns without regard to case. A
    // column listed both here and in semFlags counts as a key, since the key test comes first.
    const char* chave;
    // Joined or display columns: never written.
    const char* semFlags = "";
    // The dataset's text always returns every key column: a missing one is an error.
    bool chaveCompleta = false;
};

// The constructor walks this table and makes one dataset and provider pair per row, so a new
// register needs no more than a new row. Rows with the same statement, such as Motivo and Motivo1,
// still get a pair each and can be open at the same time. A key must identify a single row of the
// table, because updates and deletes use it alone to find their target.
const TRegistroGeral kRegistrosGeral[] = {
    {"Empresa", "select * from GER_EMPRESA where EMPRESA < 100 order by EMPRESA", "EMPRESA", "", true},
    {"Revenda", "select * from GER_REVENDA where EMPRESA = :EMPRESA order by REVENDA", "EMPRESA;REVENDA", "",
     true},
    {"RevendaAtual", "select * from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda",
     "EMPRESA;REVENDA"},
    {"Estado", "select * from GER_ESTADO order by UF", "UF"},
    {"ICMSSimplesNac",
     "select * from FAT_ICMS_SIMPLES_NACIONAL where EMPRESA = :Empresa and REVENDA = :Revenda "
     "order by ANO, MES",
     "EMPRESA;REVENDA;ANO;MES"},
    {"Impressora",
     "select * from GER_IMPRESSORA where EMPRESA = :Empresa and REVENDA = :Revenda order by IMPRESSORA",
     "EMPRESA;REVENDA;IMPRESSORA", "", true},
    {"ObservacaoPadrao",
     "select * from GER_OBSERVACAO_PADRAO where EMPRESA = :Empresa and REVENDA = :Revenda "
     "order by OBSERVACAO_PADRAO",
     "EMPRESA;REVENDA;OBSERVACAO_PADRAO"},
    {"Marca", "select * from GER_MARCA order by MARCA", "MARCA"},
    {"MarcaVodida", "select * from GER_MARCA order by MARCA", "MARCA"},
    {"TipoVia", "select * from GER_TIPOVIA order by TIPOVIA", "TIPOVIA"},
    {"Departamento",
     "select * from GER_DEPARTAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda order by DEPARTAMENTO",
     "EMPRESA;REVENDA;DEPARTAMENTO"},
    {"CadDepartamento",
     "select * from GER_DEPARTAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda order by DEPARTAMENTO",
     "EMPRESA;REVENDA;DEPARTAMENTO"},
    {"ConDepartamento",
     "select * from GER_DEPARTAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda order by DEPARTAMENTO",
     "EMPRESA;REVENDA;DEPARTAMENTO"},
    {"Documento", "select * from GER_DOCUMENTO where EMPRESA = :Empresa order by DOCUMENTO",
     "EMPRESA;DOCUMENTO"},
    {"CodigoTributacao",
     "select * from GER_CODIGO_TRIBUTACAO where EMPRESA = :Empresa order by CODIGO_TRIBUTACAO",
     "EMPRESA;CODIGO_TRIBUTACAO"},
    {"CodigoTributacaoSai",
     "select * from GER_CODIGO_TRIBUTACAO where EMPRESA = :Empresa order by CODIGO_TRIBUTACAO",
     "EMPRESA;CODIGO_TRIBUTACAO"},
    {"CodigoTributacaoBonif",
     "select * from GER_CODIGO_TRIBUTACAO where EMPRESA = :Empresa order by CODIGO_TRIBUTACAO",
     "EMPRESA;CODIGO_TRIBUTACAO"},
    {"Menu", "select * from GER_MENU order by MENU", "MENU", "ICONE"},
    {"MntNumerador",
     "select * from GER_NUMERADOR where EMPRESA = :Empresa and REVENDA = :Revenda order by NUMERADOR, TABELA",
     "EMPRESA;REVENDA;NUMERADOR;TABELA"},
    {"Motivo", "select * from GER_MOTIVO where EMPRESA = :Empresa and REVENDA = :Revenda order by MOTIVO",
     "EMPRESA;REVENDA;MOTIVO"},
    {"Motivo1", "select * from GER_MOTIVO where EMPRESA = :Empresa and REVENDA = :Revenda order by MOTIVO",
     "EMPRESA;REVENDA;MOTIVO"},
    {"RomaneioUsuario",
     "select * from GER_USUARIO_ROMANEIO where EMPRESA = :Empresa and REVENDA = :Revenda and USUARIO = "
     ":Usuario",
     "EMPRESA;REVENDA;USUARIO"},
    {"Grupo", "select * from GER_GRUPO order by GRUPO", "GRUPO", "", true},
    {"GrupoMenu", "select * from GER_GRUPO_MENU where GRUPO = :GRUPO order by MENU", "GRUPO;MENU"},
    {"Usuario", "select * from GER_USUARIO where LOGIN = :Login", "USUARIO"},
    // The user lists of the screens; a screen may give a text of its own without the key.
    {"UsuarioCon", "select * from GER_USUARIO where USUARIO >= 0 order by NOME", "USUARIO"},
    {"UsuarioCon1", "select * from GER_USUARIO where USUARIO >= 0 order by NOME", "USUARIO"},
    {"UsuarioV", "select * from GER_USUARIO where USUARIO = :Usuario", "USUARIO"},
    {"UsuarioConUsuLog", "select USUARIO, LOGIN from GER_USUARIO order by LOGIN", "USUARIO"},
    {"UsuarioConAlt",
     "select NOME, USUARIO, SENHA, DTA_ULT_TROCA_SENHA from GER_USUARIO where USUARIO >= 0 order by NOME",
     "USUARIO"},
    {"UsuarioRevendaCon", "SELECT * FROM GER_USUARIO_REVENDA WHERE USUARIO = :Usuario",
     "USUARIO;EMPRESA;REVENDA"},
    {"RevendaEIS",
     "select * from EIS_REVENDA where EMPRESA_QUELTA = :EMPRESA_QUELTA and REVENDA_QUELTA = :REVENDA_QUELTA",
     "EMPRESA;REVENDA"},
    {"Aprovacao",
     "select * from GER_APROVACAO where EMPRESA = :Empresa and REVENDA = :Revenda and APROVACAO = :Aprovacao",
     "EMPRESA;REVENDA;APROVACAO"},
    // A null status lists the requests still waiting.
    {"Aprovacoes",
     "select * from GER_APROVACAO where EMPRESA = :Empresa and REVENDA = :Revenda and USUARIO_APROV = "
     ":UsuarioAprovador and coalesce(APROVADO, ' ') = coalesce(:Status, ' ') order by APROVACAO",
     "EMPRESA;REVENDA;APROVACAO"},
    {"ConAprovacao",
     "select * from GER_APROVACAO where EMPRESA = :Empresa and REVENDA = :Revenda and USUARIO_APROV = "
     ":UsuarioAprovador order by APROVACAO",
     "EMPRESA;REVENDA;APROVACAO"},
    {"MntAprovacao",
     "select * from GER_APROVACAO where EMPRESA = :Empresa and REVENDA = :Revenda and APROVACAO = :Aprovacao",
     "EMPRESA;REVENDA;APROVACAO"},
    // The call screen: the customer with the number being called, which the screen edits.
    {"RealizaChamada",
     "select CLIENTE, NOME, FISJUR, DDD_TELEFONE DDD_PESSOA, TELEFONE FONE_PESSOA from FAT_CLIENTE where "
     "CLIENTE = :Cliente",
     "CLIENTE", "DDD_PESSOA;FONE_PESSOA"},
    {"Itens",
     "select * from FAT_MOVIMENTO_ITEM where EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = "
     ":NumeroNotaFiscal and SERIE_NOTA_FISCAL = :SerieNotaFiscal and TIPO_TRANSACAO = :TipoTransacao and "
     "CONTADOR = :Contador order by ORDEM",
     "EMPRESA;REVENDA;NUMERO_NOTA_FISCAL;SERIE_NOTA_FISCAL;TIPO_TRANSACAO;CONTADOR;ORDEM"},
    {"Nota",
     "select * from FAT_MOVIMENTO_CAPA where EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = "
     ":NumeroNotaFiscal and SERIE_NOTA_FISCAL = :SerieNotaFiscal and TIPO_TRANSACAO = :TipoTransacao and "
     "CONTADOR = :Contador",
     "EMPRESA;REVENDA;NUMERO_NOTA_FISCAL;SERIE_NOTA_FISCAL;TIPO_TRANSACAO;CONTADOR"},
    {"LogReserva", "select * from VEI_HISTORICO_RESERVA where VEICULO = :Veiculo order by ID_HIST_RESERVA",
     "ID_HIST_RESERVA"},
    // A campaign's contacts with the campaign's own columns, which a post never writes.
    {"ConCampanha",
     "select CCO.*, CCO.RESULTADO RETORNO_CAMPANHA2, CCA.DES_CAMPANHA, CCA.DTA_VALIDADE_INI, "
     "CCA.DTA_VALIDADE_FIM, CCA.TIPO from CAC_CONTATO CCO, CAC_CAMPANHA CCA where CCO.EMPRESA = :Empresa and "
     "CCO.REVENDA = :Revenda and CCO.CAMPANHA = :Campanha and CCA.EMPRESA = CCO.EMPRESA and CCA.CAMPANHA = "
     "CCO.CAMPANHA order by CCO.CONTATO",
     "EMPRESA;REVENDA;CONTATO", "RETORNO_CAMPANHA2;DES_CAMPANHA;DTA_VALIDADE_INI;DTA_VALIDADE_FIM;TIPO"},
    // The quick-access entries: the screens give the text.
    {"AcessoRapido", "", "EMPRESA;REVENDA;FORMULARIO;USUARIO;CONTADOR;ORDEM", "", true},
    {"Agenda",
     "SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu AND CONTADOR = :Contador order by FREQUENCIA",
     "MENU;CONTADOR"},
};

// Key columns written, used to find the row and marked as key; joined columns left alone; the rest
// written only.
std::function<void(TDataSet&)> ChavesDoRegistro(const TRegistroGeral& registro) {
    // The lists are split once and copied into the returned function, which therefore doesn't
    // depend on registro staying alive. An empty semFlags must give an empty list; without
    // SkipEmptyParts it would hold one empty name.
    const QStringList chave = QString::fromLatin1(registro.chave).split(QLatin1Char(';'));
    const QStringList semFlags = QString::fromLatin1(registro.semFlags).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool completa = registro.chaveCompleta;
    return [chave, semFlags, completa](TDataSet& dataSet) {
        // FieldByName is called for its check alone: it raises an error when the column isn't in
        // the result, and its return value is dropped.
        if (completa) {
            for (const QString& campo : chave) {
                dataSet.FieldByName(campo);
            }
        }
        // Runs after each opening, because the fields and their flags depend on the text just
        // opened. In RealizaChamada, for example, CLIENTE becomes a key used in the where clause,
        // DDD_PESSOA and FONE_PESSOA get no flags at all, and NOME is written but not used to find
        // the row.
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            TField& campo = dataSet.Fields(i);
            campo.ProviderFlags = chave.contains(campo.FieldName(), Qt::CaseInsensitive)
                                      ? pfInUpdate | pfInWhere | pfInKey
                                  : semFlags.contains(campo.FieldName(), Qt::CaseInsensitive) ? TProviderFlags()
                                                                                              : pfInUpdate;
        }
    };
}

// Kept out of the table because the constructor builds this pair by hand and keeps it in members.
// The statement is empty here since it is given there; what this entry supplies is the key. The
// key names the column CONTADOR, although the statement's parameter is called CONTADOR1.
const TRegistroGeral kRegistroDefault = {"Default", "", "EMPRESA;REVENDA;FORMULARIO;USUARIO;CONTADOR"};

}  // namespace

// ---- request bodies ----

nlohmann::ordered_json TRequestSisLog::ToJson(bool) const {
    // Body of the log request. The severity isn't part of it: GravaSisLogAsync puts that in the
    // address. The bool argument has no effect on the result.
    return {{"Empresa", Empresa},   {"Revenda", Revenda},   {"Usuario", Usuario},
            {"Processo", Processo}, {"Operacao", Operacao}, {"Descricao", Descricao.toStdString()}};
}

nlohmann::ordered_json TRequestAnaliseCreditoDeps::ToJson(bool) const {
    return {{"Empresa", Empresa}, {"Revenda", Revenda}, {"Cliente", Cliente}};
}

// ---- creation and end ----

TdmGeralServer::TdmGeralServer(QObject* owner) : TDataModuleServer(kVarianteGeral, owner) {
    setObjectName(QStringLiteral("dmGeralServer"));
    dmGeralServer = this;
    // Par returns a dataset and its provider. Pairs used by name elsewhere in the class are kept
    // in members; the ones built from the table further down are reached by name.
    const auto dbVersao = Par(QStringLiteral("DBVersao"),
                              QStringLiteral("select * from GER_DBVERSAO where VERSAO is not null"));
    sdsDBVersao = dbVersao.sds;
    dspDBVersao = dbVersao.dsp;
    const auto logErro = Par(QStringLiteral("LogErro"),
                             QStringLiteral("select * from GER_LOG_ERRO where USUARIO is not null"));
    sdsLogErro = logErro.sds;
    dspLogErro = logErro.dsp;
    const auto padrao =
        Par(QStringLiteral("Default"),
            QStringLiteral("select * from GER_DEFAULT where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                           "and FORMULARIO = :FORMULARIO and USUARIO = :USUARIO and CONTADOR = "
                           ":CONTADOR1"));
    sdsDefault = padrao.sds;
    dspDefault = padrao.dsp;
    // The key flags can't be set here directly, because the fields exist only once the dataset is
    // open; the handler sets them at that moment.
    sdsDefault->AfterOpen = ChavesDoRegistro(kRegistroDefault);
    const auto funcao =
        Par(QStringLiteral("PermissaoFuncao"),
            QStringLiteral("select USUARIO, FUNCAO from GER_FUNCAO_USUARIO where USUARIO = :USUARIO"));
    sdsPermissaoFuncao = funcao.sds;
    dspPermissaoFuncao = funcao.dsp;
    const auto menu =
        Par(QStringLiteral("PermissaoMenuA"),
            QStringLiteral("select DISTINCT MENU, EMPRESA, REVENDA from GER_USUARIO_MENU where USUARIO = "
                           ":USUARIO"));
    sdsPermissaoMenuA = menu.sds;
    dspPermissaoMenuA = menu.dsp;
    // These datasets have no provider, so they serve the module's own methods: this one reads the
    // user row for ValidaSenhaUsuario.
    sdsConsUsuario = DataSet(QStringLiteral("sdsConsUsuario"),
                             QStringLiteral("select * from GER_USUARIO where USUARIO = :Usuario"));
    // Given no text: EmTransacao uses it to start and end savepoints.
    sdsAux = DataSet(QStringLiteral("sdsAux"));
    // The query whose columns a client dataset's persistent fields mirror (its text comes with it).
    Par(QStringLiteral("PreparaCampos"));
    // Scratch query of PrimeiraLinha and of the methods that loop over a result. DataBD has the
    // second one to itself, so reading the date leaves a result open in the first untouched.
    sdsConsultaLoc = DataSet(QStringLiteral("sdsConsultaLoc"));
    sdsConsultaLoc1 = DataSet(QStringLiteral("sdsConsultaLoc1"));
    // Updates and deletes find their row by its key alone.
    for (const TRegistroGeral& registro : kRegistrosGeral) {
        // poAllowCommandText lets the client side replace the statement, which an entry with an
        // empty text, such as AcessoRapido, depends on.
        const TPar par = Par(QString::fromLatin1(registro.nome), QString::fromLatin1(registro.sql),
                             poAllowCommandText, upWhereKeyOnly);
        par.sds->AfterOpen = ChavesDoRegistro(registro);
    }
    // The NF-e servers' register and the read-only look-ups: their screens give the text.
    for (const char* nome : {"ServidorNFe", "BuscaCliente", "DigitroStatus", "ContatosAbertos"}) {
        Par(QString::fromLatin1(nome));
    }

    // Makes a client dataset fed by a provider of this same module. It is linked both by name and
    // by pointer, and the module, passed as owner, is the one to destroy it.
    auto clientePropio = [this](const QString& nome, TDataSetProvider* provider) {
        auto* cds = new TClientDataSet(this);
        cds->SetName(nome);
        cds->ProviderName = provider->Name();
        cds->SetProvider(provider);
        return cds;
    };
    cdsDefault = clientePropio(QStringLiteral("cdsDefault"), dspDefault);
    cdsPermissaoFuncao = clientePropio(QStringLiteral("cdsPermissaoFuncao"), dspPermissaoFuncao);
    cdsPermissaoMenuA = clientePropio(QStringLiteral("cdsPermissaoMenuA"), dspPermissaoMenuA);
    // Has to come last: SetaConexao fetches the parameters of cdsDefault and prepares the
    // datasets, so all of them must exist by then.
    SetaConexao(Aplicacao);
}

// The library sessions are ended first, while the members they use still exist. The pointer test
// matters when a newer module has already taken over dmGeralServer: clearing it regardless would
// leave that module unreachable.
TdmGeralServer::~TdmGeralServer() {
    DSServerModuleDestroy();
    if (dmGeralServer == this) {
        dmGeralServer = nullptr;
    }
}

// Can be called again when the connection changes: it drops what belonged to the former one and
// prepares the datasets anew. Without dmConexao they are prepared with a null connection. The
// object argument isn't used.
void TdmGeralServer::SetaConexao(QObject*) {
    // Forgets whose permissions are loaded, so that PermissaoFuncaoServer loads again for a real
    // user instead of trusting a list read over the former connection.
    iPvUsuarioFuncao = -1;
    PreparaServidor(dmConexao ? dmConexao->SQLConnection : nullptr);
    cdsDefault->FetchParams();
    // The type is corrected after FetchParams, because that call fills the parameter list and
    // would undo a type set earlier. The search tolerates a statement without this parameter.
    if (TParam* contador = cdsDefault->Params.FindParam(QStringLiteral("CONTADOR1"))) {
        contador->DataType = ftBCD;
    }
    EmpresaA = -1;
    RevendaA = -1;
}

// A rejection by the general library names only its version; one by the parts library adds its own.
bool TdmGeralServer::CriadmServer(QString& pVersaoDll) {
    // Opens the session in both libraries and tells whether they accept the database version. The
    // session number is stored because DSServerModuleDestroy must end the same session that was
    // opened here.
    QString versaoExtra;
    iPvIDSessao = IDSessao();
    bool aceita = Geral01().Inicializa(Aplicacao->VersaoBD, iPvIDSessao);
    // The short circuit matters: the parts library is asked only after the general one has
    // accepted, so a refusal by the first leaves versaoExtra empty.
    if (aceita && !Pecas01().Inicializa(Aplicacao->VersaoBD, iPvIDSessao)) {
        versaoExtra = QStringLiteral(" e KVPecas01.dll ") + Pecas01().Versao();
        aceita = false;
    }
    // The version text is filled on success too. If the parts library refuses, it reads as the
    // general version followed by " e KVPecas01.dll " and the parts version.
    pVersaoDll = Geral01().Versao() + versaoExtra;
    return aceita;
}

// Tests the pointers instead of calling Geral01 and Pecas01, which would create a library just to
// end it. Errors are logged and go no further, since the destructor calls this method and an
// exception leaving a destructor ends the program.
void TdmGeralServer::DSServerModuleDestroy() {
    try {
        if (geral01_) {
            geral01_->Finaliza(iPvIDSessao);
        }
        if (pecas01_) {
            pecas01_->Finaliza(iPvIDSessao);
        }
    } catch (const std::exception& e) {
        qWarning() << "Finalização das bibliotecas:" << e.what();
    }
}

// Creates the library on the first call and returns the same object from then on. Callers get a
// reference that is valid as long as the module lives and must not delete it.
TRAVuvev01& TdmGeralServer::Geral01() {
    if (!geral01_) {
        geral01_ = std::make_unique<TRAVuvev01>();
    }
    return *geral01_;
}

TKVPecas01& TdmGeralServer::Pecas01() {
    if (!pecas01_) {
        pecas01_ = std::make_unique<TKVPecas01>();
    }
    return *pecas01_;
}

// Gives the library the program's state, the connection and the session number for the call that
// follows. It is repeated before each such call because the previous one may have left another
// connection behind, as BuscaProximoNumeroTran does with its caller's.
void TdmGeralServer::EntregaContextoGeral(TSQLConnection* conexao) {
    Geral01().AtualizaTAplicacao(Aplicacao, conexao, IDSessao());
}

void TdmGeralServer::FechaSds(const QString& pNomeSds) {
    DataSetPorNome(pNomeSds).Close();
}

// Runs a query and returns the values of its first row in column order. No row gives an empty
// list, which is different from a row with a null column, so callers must test isEmpty before
// indexing. It closes and reuses sdsConsultaLoc, so it must not be called inside a loop that is
// still reading that dataset.
QVariantList TdmGeralServer::PrimeiraLinha(const QString& sql, const TParams& params) {
    sdsConsultaLoc->Close();
    // The text goes first because setting it builds the parameter list that the next lines fill.
    sdsConsultaLoc->SetCommandText(sql);
    sdsConsultaLoc->Params.AssignValues(params);
    // Each parameter of the statement is matched by name and assigned whole, with its type. A name
    // present on just one side is passed over, so callers may hand in more parameters than the
    // text uses.
    for (int i = 0; i < sdsConsultaLoc->Params.Count(); ++i) {
        if (const TParam* dado = params.FindParam(sdsConsultaLoc->Params[i].Name)) {
            sdsConsultaLoc->Params[i].Assign(*dado);
        }
    }
    sdsConsultaLoc->Open();
    QVariantList linha;
    // The values are copied out before the dataset is closed, so the result remains usable after
    // the next query.
    if (!sdsConsultaLoc->IsEmpty()) {
        for (int i = 0; i < sdsConsultaLoc->FieldCount(); ++i) {
            linha.append(sdsConsultaLoc->Fields(i).Value());
        }
    }
    sdsConsultaLoc->Close();
    return linha;
}

// ---- counters ----

qint64 TdmGeralServer::BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela,
                                          const QString& PCampo, TJSONCallback* cbPfMensagem,
                                          int PIncremento) {
    // Works on the program's own connection. A caller that holds a transaction on another
    // connection uses BuscaProximoNumeroTran instead.
    EntregaContextoGeral(dmConexao->SQLConnection);
    return Geral01().BuscaProximoNumero(PEmpresa, PRevenda, PTabela, PCampo, cbPfMensagem, PIncremento,
                                        Aplicacao->BancoDados, Aplicacao->VersaoSQLServer, IDSessao());
}

qint64 TdmGeralServer::BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda,
                                              const QString& PTabela, const QString& PCampo,
                                              int PIncremento) {
    // The context must carry the same connection as the call, so the caller's is handed over here
    // in place of the program's. The next library call made through this module hands over its own
    // again.
    EntregaContextoGeral(PConexao);
    return Geral01().BuscaProximoNumeroTran(PConexao, PEmpresa, PRevenda, PTabela, PCampo, PIncremento,
                                            Aplicacao->BancoDados, Aplicacao->VersaoSQLServer, IDSessao());
}

// ---- taxes and after-sales contacts ----

void TdmGeralServer::CalculaImpostoNFAjuste(
    int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro, double PValor_Item, bool PEstPecas_St,
    const QString& PEntradaSaida, const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
    double PPercentPis, double PPercentCofins, double& PBaseICMS, double& PAliqICMS, double& PValorICMS,
    double& PIsento, double& POutros, double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
    double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis, double& PValorPis,
    double& PBaseCofins, double& PValorCofins) {
    // The arguments up to PPercentCofins are input; from PBaseICMS on they are references through
    // which the library returns its results. Nearly all of them are doubles passed by position, so
    // the compiler won't notice two that are swapped: keep the order of both lists in step.
    EntregaContextoGeral(dmConexao->SQLConnection);
    Geral01().CalculaImpostoNFAjuste(
        PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item, PEstPecas_St, PEntradaSaida,
        PCalculaPisCofins, PPctPis, PPctCofins, PPercentPis, PPercentCofins, PBaseICMS, PAliqICMS, PValorICMS,
        PIsento, POutros, PBaseICMSRet, PValorICMSRet, PBaseICMS_Outros, PAliqICMS_Outros, PValorICMS_Outros,
        PBasePis, PValorPis, PBaseCofins, PValorCofins, IDSessao());
}

// ---- fiscal look-ups ----

int TdmGeralServer::RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                               int Cliente, int Tributacao, const QString& TipoItem,
                               const QString& UFForaMunicipio, const QString& NCM, int PIndicadorPresenca,
                               double EndClienteEmissaoNF) {
    // The last argument reaches this method as a number but goes to the library as text, through
    // FloatToStr.
    EntregaContextoGeral(dmConexao->SQLConnection);
    return Geral01().RetornaCFO(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, TipoItem,
                                UFForaMunicipio, NCM, PIndicadorPresenca, FloatToStr(EndClienteEmissaoNF),
                                IDSessao());
}

void TdmGeralServer::NotaEmImportacao(bool emCurso) {
    Geral01().Nota(emCurso, IDSessao());
}

void TdmGeralServer::LoteEmImportacao(bool emCurso) {
    Geral01().Lote(emCurso, IDSessao());
}

// For callers with no use for the benefit code: it is received in a local variable and dropped, so
// both versions share one path and give the same taxation code.
int TdmGeralServer::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao,
                                         int CodTributacao, int pCodCliente, const QString& NCM,
                                         int PIndicadorPresenca) {
    QString beneficio;
    return RetornaCodTributacaoBenef(Empresa, Revenda, TipoTransacao, CodTributacao, beneficio, pCodCliente,
                                     NCM, PIndicadorPresenca);
}

int TdmGeralServer::RetornaCodTributacaoBenef(int Empresa, int Revenda, const QString& TipoTransacao,
                                              int CodTributacao, QString& vCodigoBeneficioFiscal,
                                              int pCodCliente, const QString& NCM, int PIndicadorPresenca) {
    // vCodigoBeneficioFiscal is a second result: the reference goes straight to the library, while
    // the return value is the taxation code.
    EntregaContextoGeral(dmConexao->SQLConnection);
    return Geral01().RetornaCodTributacao(Empresa, Revenda, TipoTransacao, CodTributacao,
                                          vCodigoBeneficioFiscal, pCodCliente, NCM, PIndicadorPresenca,
                                          IDSessao());
}

void TdmGeralServer::RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF,
                                            const QString& TipoTransacao, int Cliente, int Tributacao,
                                            const QString& TipoItem, const QString& UFForaMunicipio,
                                            const QString& NCM, double& PctPISRefNCM, double& PctCOFINSRefNCM,
                                            double& PBasePISNCM, double& PBaseCOFINSNCM) {
    // The rule itself is in PctPisCofinsNCM, which knows nothing of this module's datasets: it
    // asks for rows through the function passed here. Each of its queries therefore runs on
    // sdsConsultaLoc and closes what was open there. The four percentages and bases come back
    // through the last references.
    PctPisCofinsNCM(
        [this](const QString& sql, const TValoresConsulta& valores) {
            return PrimeiraLinha(sql, Parametros(valores));
        },
        Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, TipoItem, UFForaMunicipio, NCM,
        PctPISRefNCM, PctCOFINSRefNCM, PBasePISNCM, PBaseCOFINSNCM);
}

// The library writes on the connection it was handed, the program's; Conexao is not passed on.
void TdmGeralServer::GravaContatoPosVenda(TSQLConnection*, int Empresa, int Revenda, int Cliente,
                                          qint64 Contato, int Usuario, const QString& Tipo,
                                          const QString& Banco, const QString& TipoServicoOS,
                                          const QString& TipoVeiculo, const QString& pChassi) {
    EntregaContextoGeral(dmConexao->SQLConnection);
    Geral01().GravaContatoPosVenda(Empresa, Revenda, Cliente, Contato, Usuario, Tipo, Banco, TipoServicoOS,
                                   TipoVeiculo, pChassi, IDSessao());
}

// ---- campaign ----

bool TdmGeralServer::MostrarCampanhas() {
    const QVariantList linha = PrimeiraLinha(
        QStringLiteral("select MOSTRAR_CAMPANHAS from CAC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA"),
        Parametros({{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}}));
    return !linha.isEmpty() && linha[0].toString() == QLatin1String("S");
}

// Leaves a campaign for a later BuscaNroCampanha. The pair stays in the module until the next call
// here, also after it has been read.
void TdmGeralServer::SetaNroCampanha(int NroCampanha, const QString& TipoCampanha) {
    Nro_Campanha = NroCampanha;
    Tipo_Campanha = TipoCampanha;
}

int TdmGeralServer::BuscaNroCampanha(QString& TipoCampanha) const {
    TipoCampanha = Tipo_Campanha;
    return Nro_Campanha;
}

// ---- telephony ----

bool TdmGeralServer::UtilizaIntegracaoCentralTelefonica() {
    const QVariantList linha = PrimeiraLinha(
        QStringLiteral("select INTEGRACAO_CENTRAL_TELEFONICA from CAC_PARAMETRO where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA"),
        Parametros({{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}}));
    return !linha.isEmpty() && linha[0].toString() == QLatin1String("S");
}

void TdmGeralServer::SetaLigacaoTelefonica(int DDD, qint64 Numero) {
    FDDDLigacaoTelefonica = DDD;
    FNroLigacaoTelefonica = Numero;
}

void TdmGeralServer::FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, qint64 Contato, int DDD,
                                            qint64 Telefone, const QString& Origem) {
    // Cleared before the look-up, so that the call counts as no longer attended even when no
    // contact is found and the method returns early.
    FAtendeLigacao = false;
    TParams chave = Parametros(
        {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CLIENTE", Cliente}, {"TELEFONE", Telefone}});
    QString sql = QStringLiteral(
        "select CONTATO, FORMA_CONTATO from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
        "CLIENTE = :CLIENTE and TELEFONE_1 = :TELEFONE and ORIGEM = 'T'");
    // Without an area code the number is looked up in any of them.
    if (DDD != 0) {
        sql += QStringLiteral(" and DDD_1 = :DDD");
        chave.CreateParam(ftInteger, QStringLiteral("DDD")).SetAsInteger(DDD);
    }
    // Several contacts may match the number; the descending order makes the first row the one with
    // the highest number. With contacts 41 and 57, it is 57 that gets closed.
    const QVariantList ligacao = PrimeiraLinha(sql + QStringLiteral(" order by CONTATO desc"), chave);
    if (ligacao.isEmpty()) {
        return;
    }
    const qint64 contatoTel = ligacao[0].toLongLong();
    // Kept as a variant so that a null can be told from 0 when the note is written.
    const QVariant forma = ligacao[1];

    QString texto;
    // The first letter alone decides, and case counts. An empty text gives a null character that
    // matches no branch; in that case, as with any other letter, the note is written with an empty
    // text.
    const QChar origem = Origem.isEmpty() ? QChar() : Origem.at(0);
    const QString prefixo = QStringLiteral("Aberto contato nro. ") + QString::number(Contato);
    if (origem == QLatin1Char('O')) {
        texto = prefixo + QStringLiteral(" na oficina.");
    } else if (origem == QLatin1Char('P')) {
        texto = prefixo + QStringLiteral(" em peças.");
    } else if (origem == QLatin1Char('V')) {
        texto = prefixo + QStringLiteral(" em veículos.");
    }

    // The close and its note are one piece of work: a failed note leaves the contact open.
    TSQLConnection& conexao = *sqlCon;
    EmTransacao([&] {
        // Key shared by the three statements below. Each adds its own parameters to a copy, so
        // that none of them carries values meant for another.
        TParams contato = Parametros({{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CONTATO", contatoTel}});
        TParams fecha(contato);
        fecha.CreateParam(ftDateTime, QStringLiteral("AGORA")).SetAsDateTime(Aplicacao->DataHora(true, true));
        conexao.Execute(QStringLiteral("update CAC_CONTATO set DTA_FECHAMENTO = :AGORA, SITUACAO = 'F' where "
                                       "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                        &fecha);

        // Numbers the note within its contact. With notes up to 4 the new one is 5. With none, max
        // still returns one row holding a null, which converts to 0 and gives 1.
        const QVariantList ultima = PrimeiraLinha(
            QStringLiteral("select max(PROVIDENCIA) from CAC_PROVIDENCIA where EMPRESA = :EMPRESA and "
                           "REVENDA = :REVENDA and CONTATO = :CONTATO"),
            contato);
        const qint64 providencia = (ultima.isEmpty() ? 0 : ultima[0].toLongLong()) + 1;

        TParams nota(contato);
        nota.CreateParam(ftLargeint, QStringLiteral("PROVIDENCIA")).SetAsInteger(providencia);
        nota.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(Aplicacao->Usuario);
        // The parameter is created even without a value, because the statement names it. Left
        // unset, it keeps its integer type and goes in as null.
        TParam& paramForma = nota.CreateParam(ftInteger, QStringLiteral("FORMA_CONTATO"));
        if (!forma.isNull()) {
            paramForma.SetAsInteger(forma.toInt());
        }
        // The note is dated with the processing date, whereas the closing above uses the current
        // date and time; the two can differ.
        nota.CreateParam(ftDateTime, QStringLiteral("DATA")).SetAsDateTime(Aplicacao->DataProcessamento);
        nota.CreateParam(ftString, QStringLiteral("TEXTO")).SetAsString(texto);
        conexao.Execute(
            QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, "
                           "FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, "
                           "DES_PROVIDENCIA, ATIVO_PASSIVO, USUARIO_ENCAMINHADO) values (:EMPRESA, :REVENDA, "
                           ":CONTATO, :PROVIDENCIA, :USUARIO, :FORMA_CONTATO, 'F', 'R', :DATA, :TEXTO, 'P', "
                           ":USUARIO)"),
            &nota);
        // True tells EmTransacao to keep the work. Failures arrive there as exceptions.
        return true;
    });
}

// Runs corpo as one unit that is kept or undone as a whole. With no transaction open it starts its
// own; inside a caller's transaction it uses a savepoint, so undoing this piece leaves the
// caller's earlier work in place. corpo decides by its result: true keeps, false undoes, an
// exception undoes and goes on to the caller. The same result is returned.
bool TdmGeralServer::EmTransacao(const std::function<bool()>& corpo) {
    TSQLConnection& conexao = *sqlCon;
    // Must be read before StartTransaction and kept: asked later, the connection would report a
    // transaction in either case and the ending would take the wrong branch.
    const bool transacaoPropria = !conexao.InTransaction();
    if (transacaoPropria) {
        conexao.StartTransaction();
    } else {
        sdsAux->PSStartSavepoint();
    }
    bool mantem = false;
    try {
        // mantem stays false until corpo has finished.
        mantem = corpo();
    } catch (...) {
        if (transacaoPropria) {
            conexao.Rollback();
        } else {
            sdsAux->PSEndSavepoint(false);
        }
        throw;
    }
    // Inside a caller's transaction nothing is committed here: ending the savepoint with mantem
    // settles this piece, and the final commit is left to the caller.
    if (!transacaoPropria) {
        sdsAux->PSEndSavepoint(mantem);
    } else if (mantem) {
        conexao.Commit();
    } else {
        conexao.Rollback();
    }
    return mantem;
}

// Lists contacts in situation 0 or 1 whose validity ended before the processing date and that have
// no service order. Returns whether there were any and puts their numbers in contatos. That text
// isn't cleared first: the numbers are added to what the caller passed, so it should normally come
// in empty.
bool TdmGeralServer::PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString& Tipo,
                                             QString& contatos, int Cliente) {
    TParams params = Parametros({{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"VENDEDOR", Vendedor}});
    params.CreateParam(ftString, QStringLiteral("ORIGEM")).SetAsString(Tipo);
    params.CreateParam(ftDateTime, QStringLiteral("DATA")).SetAsDateTime(Aplicacao->DataProcessamento);
    QString sql = QStringLiteral(
        "select ATE.CONTATO from OFI_ATENDIMENTO ATE where ATE.EMPRESA = :EMPRESA and ATE.REVENDA = :REVENDA "
        "and ATE.ORIGEM = :ORIGEM and ATE.SITUACAO in (0, 1) and ATE.VENDEDOR = :VENDEDOR and "
        "ATE.DTA_VALIDADE < :DATA and not exists (select 1 from OFI_ORDEM_SERVICO OOS where OOS.EMPRESA = "
        "ATE.EMPRESA and OOS.REVENDA = ATE.REVENDA and OOS.CONTATO = ATE.CONTATO)");
    // Zero or a negative customer means no filter. The clause and its parameter are added
    // together, because the assignment below expects each name in the text to have an entry.
    if (Cliente > 0) {
        sql += QStringLiteral(" and ATE.CLIENTE_EMISSAO_NF = :CLIENTE");
        params.CreateParam(ftInteger, QStringLiteral("CLIENTE")).SetAsInteger(Cliente);
    }
    sdsConsultaLoc->Close();
    sdsConsultaLoc->SetCommandText(sql + QStringLiteral(" order by ATE.CONTATO"));
    for (int i = 0; i < sdsConsultaLoc->Params.Count(); ++i) {
        // The search result is used without a test, so a new parameter in the statement must also
        // be added to params.
        sdsConsultaLoc->Params[i].Assign(*params.FindParam(sdsConsultaLoc->Params[i].Name));
    }
    sdsConsultaLoc->Open();
    bool achou = false;
    for (sdsConsultaLoc->First(); !sdsConsultaLoc->Eof(); sdsConsultaLoc->Next()) {
        // Contacts 12 and 15 leave the text "12, 15, " here; the separator after the last one is
        // the reason for RetiraVirgulasExtremas below.
        contatos += sdsConsultaLoc->Fields(0).AsString() + QStringLiteral(", ");
        achou = true;
    }
    sdsConsultaLoc->Close();
    contatos = RetiraVirgulasExtremas(contatos);
    return achou;
}

// ---- permissions, password, clock ----

TDataPacket TdmGeralServer::PermissaoFuncaoA(int PUsuario) {
    iPvUsuarioFuncao = PUsuario;
    cdsPermissaoFuncao->Close();
    // The parameters are fetched before the value is set, because fetching fills the list again.
    cdsPermissaoFuncao->FetchParams();
    cdsPermissaoFuncao->Params.ParamByName(QStringLiteral("USUARIO")).SetAsInteger(PUsuario);
    cdsPermissaoFuncao->Open();
    return cdsPermissaoFuncao->Data();
}

// Asks the database on each call, so a permission just granted or removed counts at once;
// PermissaoFuncaoServer answers from a loaded list instead. User 0 is allowed everything without a
// query. Both values are integers, which is why they can be placed in the text without binding.
bool TdmGeralServer::PermissaoFuncao(int PUsuario, int PFuncao) {
    if (PUsuario == 0) {
        return true;
    }
    return !PrimeiraLinha(
                QStringLiteral("select USUARIO from GER_FUNCAO_USUARIO where USUARIO = %1 and FUNCAO = %2")
                    .arg(PUsuario)
                    .arg(PFuncao),
                TParams())
                .isEmpty();
}

bool TdmGeralServer::PermissaoFuncaoServer(int PUsuario, int PFuncao) {
    // Loads again when the list is closed, is empty or belongs to another user. Otherwise it is
    // reused as it is, so a change made in the table meanwhile isn't seen until the next load.
    if (!cdsPermissaoFuncao->Active() || cdsPermissaoFuncao->IsEmpty() || PUsuario != iPvUsuarioFuncao) {
        PermissaoFuncaoA(PUsuario);
    }
    // The client's loads share this dataset and come without the index.
    if (cdsPermissaoFuncao->IndexName() != QLatin1String("IDX_CHAVE")) {
        // FindKey searches the current index, so FUNCAO has to be its first field. The old
        // definitions are cleared first so that IDX_CHAVE isn't defined twice.
        cdsPermissaoFuncao->IndexDefs.Clear();
        cdsPermissaoFuncao->IndexDefs.Add(QStringLiteral("IDX_CHAVE"), QStringLiteral("FUNCAO"), {});
        cdsPermissaoFuncao->SetIndexName(QStringLiteral("IDX_CHAVE"));
    }
    // Tested after the load, so the shared dataset holds the list of user 0 even though the answer
    // doesn't depend on it.
    if (PUsuario == 0) {
        return true;
    }
    return cdsPermissaoFuncao->FindKey({PFuncao});
}

// Loads afresh on each call and returns the packet. Unlike the function permissions, no user is
// remembered for this list.
TDataPacket TdmGeralServer::PermissaoMenuA(int pUsuario) {
    cdsPermissaoMenuA->Close();
    cdsPermissaoMenuA->FetchParams();
    cdsPermissaoMenuA->Params.ParamByName(QStringLiteral("USUARIO")).SetAsInteger(pUsuario);
    cdsPermissaoMenuA->Open();
    return cdsPermissaoMenuA->Data();
}

// Both sides go through the cipher in upper case, so the comparison ignores the case of letters.
bool TdmGeralServer::ValidaSenhaUsuario(int PUsuario, const QString& PSenha) {
    // Closed before the parameter changes, since an open dataset would go on showing the row of
    // the former user.
    sdsConsUsuario->Close();
    sdsConsUsuario->Params.ParamByName(QStringLiteral("Usuario")).SetAsInteger(PUsuario);
    sdsConsUsuario->Open();
    const bool existe = !sdsConsUsuario->IsEmpty();
    const QString guardada =
        existe ? sdsConsUsuario->FieldByName(QStringLiteral("SENHA")).AsString() : QString();
    sdsConsUsuario->Close();
    // An unknown user is refused before the comparison, because guardada is then just an empty
    // text and stands for no stored password.
    if (!existe) {
        return false;
    }
    return Cript(UpperCase(DeCript(guardada))) == Cript(UpperCase(PSenha));
}

// Returns the database server's current date, without the time, as text. It doesn't use the local
// clock.
QString TdmGeralServer::DataBD() {
    TDateTime data = 0;
    sdsConsultaLoc1->Close();
    if (DialetoOracle(Aplicacao->BancoDados)) {
        // The date travels as day, month and year text and is read back by StrToDate, so the
        // format here must agree with the one StrToDate expects.
        sdsConsultaLoc1->SetCommandText(QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL"));
        sdsConsultaLoc1->Open();
        data = StrToDate(sdsConsultaLoc1->Fields(0).AsString());
    } else {
        // The table is there just to supply a row for the expression; none of its columns are
        // read.
        sdsConsultaLoc1->SetCommandText(QStringLiteral(
            "SELECT cast(CURRENT_TIMESTAMP as date) Campo1 from GER_DBVERSAO where VERSAO is not null"));
        sdsConsultaLoc1->Open();
        // Int removes a time of day the driver may have left in the value: 45000.75 becomes 45000.
        data = Int(sdsConsultaLoc1->Fields(0).AsDateTime());
    }
    sdsConsultaLoc1->Close();
    return DateToStr(data);
}

QString TdmGeralServer::DataHoraBD(bool DataBanco, bool FusoHorario) {
    // The library reads the same clock statement and adds the same hours and processing date as the
    // program's own read: within an invoice both give the invoice's moment.
    if (TRelogioDaNota::Ativo()) {
        return DateTimeToStr(Aplicacao->DataHora(DataBanco, FusoHorario));
    }
    EntregaContextoGeral(dmConexao->SQLConnection);
    return DateTimeToStr(Geral01().DataHoraBD(DataBanco, FusoHorario, IDSessao()));
}

// ---- web API ----

QString TdmGeralServer::RequisicaoJSON(const QString& PUrl, const QString& PTipo, const QString& PCorpo,
                                       bool PAjustaCodificacao, bool PAutenticaVornDMS,
                                       QIODevice* PMemoryRetorno) {
    // Read once, so that a request and its reply are both traced or both left out even if the
    // monitor is switched in between.
    const bool monitor = MonitorAtivo();
    if (monitor) {
        RegistraMonitor(PTipo + QStringLiteral(" - ") + PUrl);
        if (!PCorpo.isEmpty()) {
            RegistraMonitor(QStringLiteral("Request: ") + PCorpo);
        }
    }
    QString retorno;
    if (PAutenticaVornDMS) {
        const QString base = Aplicacao->APIVornDMS();
        QString rota = PUrl;
        // Callers pass a full address, but the authenticated call takes the base and the route
        // apart. With the base removed, base/SisLog/X becomes SisLog/X; an address that doesn't
        // contain the base passes through whole.
        rota.replace(base + QStringLiteral("/"), QString(), Qt::CaseSensitive);
        // PMemoryRetorno is used on this path alone, and PAjustaCodificacao on the other alone.
        retorno =
            ExecutaRequisicaoAutenticada(base, rota, PTipo, PCorpo, Aplicacao->LoginUsuario,
                                         Aplicacao->sPbSenhaUsuario, Aplicacao->Usuario, PMemoryRetorno);
    } else {
        retorno =
            ExecutaRequisicao(PUrl, PTipo, PCorpo, PAjustaCodificacao, QStringLiteral("application/json"));
    }
    if (monitor && !retorno.isEmpty()) {
        // Replies may carry credentials (a service's password or token): the trace never shows them.
        static const QRegularExpression kSegredo(
            QStringLiteral("(\"(?:senha|password|token|access_token)\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""),
            QRegularExpression::CaseInsensitiveOption);
        // The masking works on a copy, so the caller still receives the full reply. For example,
        // "token": "abc" is traced as "token": "***": the first group keeps the name and the
        // colon, and the second part of the pattern steps over escaped quotes to reach the true
        // end of the value.
        RegistraMonitor(QStringLiteral("Response: ") +
                        QString(retorno).replace(kSegredo, QStringLiteral("\\1\"***\"")));
    }
    return retorno;
}

// Tests dmConexao first, so tracing code can run before the connection module exists.
bool TdmGeralServer::MonitorAtivo() const {
    return dmConexao && dmConexao->SQLMonitor1->Active();
}

// Checks the monitor itself, so it can be called without asking MonitorAtivo first. The line is
// added before the notification, so a listener finds it in the list.
void TdmGeralServer::RegistraMonitor(const QString& sPfRegistro) {
    if (!MonitorAtivo()) {
        return;
    }
    dmConexao->SQLMonitor1->TraceList.append(sPfRegistro);
    if (dmConexao->SQLMonitor1->OnLogTrace) {
        dmConexao->SQLMonitor1->OnLogTrace();
    }
}

// The severity goes at the end of the address and the other values in the body. The reply is
// dropped, but the request is made within this call, and an error in it reaches the caller.
void TdmGeralServer::GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao,
                                      int PSeveridade, const QString& PDescricao) {
    TRequestSisLog requisicao;
    requisicao.Empresa = PEmpresa;
    requisicao.Revenda = PRevenda;
    requisicao.Usuario = PUsuario;
    requisicao.Processo = PProcesso;
    requisicao.Operacao = POperacao;
    requisicao.Descricao = PDescricao;
    RequisicaoJSON(Aplicacao->APIVornDMS() + QStringLiteral("/SisLog/GravarLogAplicacaoAsync/") +
                       QString::number(PSeveridade),
                   QStringLiteral("POST"), QString::fromStdString(requisicao.ToJson().dump()), false, true);
}

// ---- error report ----

void TdmGeralServer::MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                                  const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                                  const QString&, TJSONCallback* cbPfMensagem) {
    // Hands the error to the client as one object. User, company and branch travel as text, not as
    // JSON numbers. The callback is used without a test, so it must not be null here, unlike in
    // AtualizaParametros.
    nlohmann::ordered_json erro;
    erro["PForm"] = PForm.toStdString();
    erro["PMens"] = PMens.toStdString();
    erro["PSQL"] = PSQL.toStdString();
    erro["PEmesage"] = PEmesage.toStdString();
    erro["PUsuario"] = QString::number(PUsuario).toStdString();
    erro["PEmpresa"] = QString::number(PEmpresa).toStdString();
    erro["PRevenda"] = QString::number(PRevenda).toStdString();
    cbPfMensagem->Execute(nlohmann::json::parse(erro.dump()));
}

// ---- session variables ----

void TdmGeralServer::AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar,
                                        int& iDiasPreAgendado, int& iDiasToleranciaPre,
                                        int& iDiasToleranciaLem, bool& pBuscarDados, QString& pDataLembrar,
                                        QString& pDataPreAgendado, QString& pDataToleranciaPre,
                                        QString& pDataToleranciaLem, TJSONCallback* cbPfMensagem) {
    const TParams sessao = Parametros({{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}});
    const QVariantList fabricante = PrimeiraLinha(
        QStringLiteral(
            "select FABRICANTE from OFI_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
            "OS_GARANTIA_FABRICA = 'S'"),
        sessao);
    if (!fabricante.isEmpty()) {
        Aplicacao->ClienteOSGarantiaFabrica = fabricante.at(0).toInt();
    } else if (Aplicacao->ClienteOSGarantiaFabrica != 0) {
        Aplicacao->ClienteOSGarantiaFabrica = 0;
    }
    const QVariantList dias = PrimeiraLinha(
        QStringLiteral(
            "select AGENDA_DIAS_LEMBRAR, AGENDA_DIAS_PREAGENDA, AGENDA_DIAS_TOLER_PRE, "
            "AGENDA_DIAS_TOLER_LEM from OFI_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        sessao);
    if (!dias.isEmpty()) {
        iDiasLembrar = dias.at(0).toInt();
        iDiasPreAgendado = dias.at(1).toInt();
        iDiasToleranciaPre = dias.at(2).toInt();
        iDiasToleranciaLem = dias.at(3).toInt();
    }

    TParams calendario = sessao;
    calendario.CreateParam(ftDateTime, QStringLiteral("DATA")).SetAsDateTime(Aplicacao->DataProcessamento);
    sdsConsultaLoc->Close();
    // Ordered by date and starting after the processing date, so the n-th row is the n-th such day
    // and a count can be used directly as a position.
    sdsConsultaLoc->SetCommandText(QStringLiteral(
        "select DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
        "DTA_CALENDARIO > :DATA and TIPO_DA_DATA = 'N' order by DTA_CALENDARIO"));
    for (int i = 0; i < sdsConsultaLoc->Params.Count(); ++i) {
        // ParamByName raises an error for a name it doesn't find, so the statement and the
        // parameter list must be changed together.
        sdsConsultaLoc->Params[i].Assign(calendario.ParamByName(sdsConsultaLoc->Params[i].Name));
    }
    sdsConsultaLoc->Open();
    // Copied to a vector because the dates are needed by position, which also frees the scratch
    // query.
    std::vector<TDateTime> diasUteis;
    for (sdsConsultaLoc->First(); !sdsConsultaLoc->Eof(); sdsConsultaLoc->Next()) {
        diasUteis.push_back(sdsConsultaLoc->Fields(0).AsDateTime());
    }
    sdsConsultaLoc->Close();

    // The notice is optional and depends on a callback; stopping the computation doesn't. The
    // dates already held in the session are then returned unchanged.
    if (diasUteis.size() < kMinimoDiasUteis) {
        if (cbPfMensagem) {
            cbPfMensagem->Execute(nlohmann::json(kAvisoCalendario.toStdString()));
        }
        pBuscarDados = false;
    }
    if (pBuscarDados) {
        TDateTime corrente = Now();
        // Returns the date at the given count and remembers it, so a count of zero or less repeats
        // the previous result and the order of the four calls below matters. With 20 dates and
        // counts 3, 0, 5 and 25 the results are the 3rd, again the 3rd, the 5th and the 20th, the
        // last available. If the first count is 0, its result is the current moment.
        auto avanca = [&corrente, &diasUteis](int contagem) {
            if (contagem > 0 && !diasUteis.empty()) {
                corrente = diasUteis[std::min<size_t>(contagem, diasUteis.size()) - 1];
            }
            return corrente;
        };
        Aplicacao->DataLembrar = avanca(iDiasLembrar);
        Aplicacao->DataPreAgendado = avanca(iDiasPreAgendado);
        Aplicacao->DataToleranciaPre = avanca(iDiasToleranciaPre);
        Aplicacao->DataToleranciaLem = avanca(iDiasToleranciaLem);
    }
    // The output is taken from the session whether or not the dates were computed just now, so the
    // caller receives valid texts in both cases.
    pClienteOSGarantiaFabrica = Aplicacao->ClienteOSGarantiaFabrica;
    pDataLembrar = DateTimeToStr(Aplicacao->DataLembrar);
    pDataPreAgendado = DateTimeToStr(Aplicacao->DataPreAgendado);
    pDataToleranciaPre = DateTimeToStr(Aplicacao->DataToleranciaPre);
    pDataToleranciaLem = DateTimeToStr(Aplicacao->DataToleranciaLem);
}

void TdmGeralServer::AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP,
                                      QString& pRamalUsuario, QString& pModalidade, QString& pTipoMarca,
                                      int& pVendedorUsuario, int& pDepartamentoUsuario,
                                      int& pMecanicoUsuario) {
    // The station mark is the login's own record: a failed write reaches the login, which then fails.
    const TParams usuario = Parametros({{"USUARIO", pUsuario}});
    // A copy, because usuario is used again below by a query that has no IP. The update also
    // clears the record of wrong passwords typed.
    TParams ip = usuario;
    ip.CreateParam(ftString, QStringLiteral("IP")).SetAsString(pIP);
    sqlCon->Execute(QStringLiteral("update GER_USUARIO set IP = :IP, DTA_DIGITACAO_SENHA_ERRADA = NULL, "
                                   "NRO_DIGITACAO_SENHA_ERRADA = NULL where USUARIO = :USUARIO"),
                    &ip);
    // From here on a failure is just logged, so missing details don't stop the login. The output
    // arguments are filled at the end of the block; after a failure they keep the caller's values,
    // although the session may already hold some of the new ones.
    try {
        const QVariantList ramal = PrimeiraLinha(
            QStringLiteral("select ramal_telefonico from GER_USUARIO where USUARIO = :USUARIO"), usuario);
        if (!ramal.isEmpty()) {
            Aplicacao->RamalUsuario = ramal.at(0).toString();
        }
        const TParams chave =
            Parametros({{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}, {"USUARIO", pUsuario}});
        const QVariantList vendedor = PrimeiraLinha(
            QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :EMPRESA "
                           "and REVENDA = :REVENDA and USUARIO = :USUARIO"),
            chave);
        // As with the other look-ups here, no row leaves the session's present value as it is.
        if (!vendedor.isEmpty()) {
            Aplicacao->VendedorUsuario = vendedor.at(0).toInt();
            Aplicacao->DepartamentoUsuario = vendedor.at(1).toInt();
        }
        // Depends on the query above, which sets the department. For a user with no seller row,
        // the department the session already held is used.
        const QVariantList modalidade = PrimeiraLinha(
            QStringLiteral(
                "select MODALIDADE from GER_DEPARTAMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                "and DEPARTAMENTO = :DEPARTAMENTO"),
            Parametros({{"EMPRESA", pEmpresa},
                        {"REVENDA", pRevenda},
                        {"DEPARTAMENTO", Aplicacao->DepartamentoUsuario}}));
        if (!modalidade.isEmpty()) {
            Aplicacao->Modalidade = modalidade.at(0).toString();
        }
        const QVariantList mecanico = PrimeiraLinha(
            QStringLiteral(
                "select mecanico from ofi_mecanico where empresa = :EMPRESA and revenda = :REVENDA and "
                "usuario = :USUARIO"),
            chave);
        if (!mecanico.isEmpty()) {
            Aplicacao->MecanicoUsuario = mecanico.at(0).toInt();
        }
        const QVariantList marca = PrimeiraLinha(
            QStringLiteral(
                "select TIPO_MARCA from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
            Parametros({{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}}));
        if (!marca.isEmpty()) {
            Aplicacao->TipoMarca = marca.at(0).toString();
        }
        pRamalUsuario = Aplicacao->RamalUsuario;
        pVendedorUsuario = Aplicacao->VendedorUsuario;
        pDepartamentoUsuario = Aplicacao->DepartamentoUsuario;
        pModalidade = Aplicacao->Modalidade;
        pMecanicoUsuario = Aplicacao->MecanicoUsuario;
        pTipoMarca = Aplicacao->TipoMarca;
    } catch (const std::exception& e) {
        qWarning() << "AtualizaVarLogin:" << e.what();
    }
}

// The totals reach the statement as checked number texts; the transaction and series are bound.
void TdmGeralServer::AtualizaTotalOutros(const TTotaisOutros& t) {
    // The two arg calls fill the markers in order of their number: the first takes %1 to %9, the
    // second the lowest ones left, %10 to %18. The order of the arguments must therefore follow
    // the numbering. The second call can't mistake an inserted value for a marker, because
    // NumeroSQL lets no percent sign through.
    const QString sql =
        QStringLiteral(
            "update FAT_MOVIMENTO_CAPA set VAL_BASE_ICMS = %1, VAL_ICMS = %2, VAL_ISENTO = %3, "
            "VAL_OUTROS_ICMS = %4, TOT_CUSTO_MEDIO = %5, TOT_CUSTO_MEDIO_SEM_ICMSRET = %6, "
            "VAL_BASE_ICM_RETIDO = %7, VAL_ICMS_RETIDO = %8, BASE_ICMS_AUX_OUTROS = %9, "
            "VALOR_ICMS_AUX_OUTROS = %10, VAL_BASE_PIS = %11, VAL_PIS = %12, VAL_BASE_COFINS = %13, "
            "VAL_COFINS = %14, BASE_ICMSRET_ARECOLHER = %15, VALOR_ICMSRET_ARECOLHER = %16 where "
            "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = %17 and NUMERO_NOTA_FISCAL = %18 "
            "and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO")
            .arg(NumeroSQL(t.PBaseICMS, "PBaseICMS"), NumeroSQL(t.PValorICMS, "PValorICMS"),
                 NumeroSQL(t.PIsento, "PIsento"), NumeroSQL(t.POutros, "POutros"),
                 NumeroSQL(t.PCustoComICMSRet, "PCustoComICMSRet"),
                 NumeroSQL(t.PCustoSemICMSRet, "PCustoSemICMSRet"), NumeroSQL(t.PBaseICMSRet, "PBaseICMSRet"),
                 NumeroSQL(t.PValorICMSRet, "PValorICMSRet"),
                 NumeroSQL(t.PBaseICMS_Outros, "PBaseICMS_Outros"))
            .arg(NumeroSQL(t.PValorICMS_Outros, "PValorICMS_Outros"), NumeroSQL(t.PBasePis, "PBasePis"),
                 NumeroSQL(t.PValorPis, "PValorPis"), NumeroSQL(t.PBaseCofins, "PBaseCofins"),
                 NumeroSQL(t.PValorCofins, "PValorCofins"),
                 NumeroSQL(t.PBaseICMSRetARecol, "PBaseICMSRetARecol"),
                 NumeroSQL(t.PValorICMSRetARecol, "PValorICMSRetARecol"),
                 NumeroSQL(t.PNrContato, "PNrContato"), NumeroSQL(t.PNrNota, "PNrNota"));
    // Company and branch come from the session, not from the caller's totals, so the update
    // reaches invoices of the current branch alone.
    TParams params = Parametros({{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}});
    params.CreateParam(ftString, QStringLiteral("SERIE")).SetAsString(t.PSerie);
    params.CreateParam(ftString, QStringLiteral("TRANSACAO")).SetAsString(t.PTransacao);
    sqlCon->Execute(sql, &params);
}

// ---- other services ----

bool TdmGeralServer::LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                                           const QString& pDataInicialMovimento, bool pEncerramento) {
    // Converted before the library is touched, so that a malformed date raises its error first.
    const TDateTime data = StrToDateTime(pDataInicialMovimento);
    Pecas01().AtualizaTAplicacao(Aplicacao, dmConexao->SQLConnection, IDSessao());
    return Pecas01().LancaEncerramentoItem(PEmpresa, PRevenda, Codigo_Interno, data, pEncerramento);
}

double TdmGeralServer::MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                                     const QString& PCampo, const QString& Opcao, double Quantidade,
                                     bool UsaTransacao) {
    // The parts library receives the program's connection as context, while the movement itself is
    // given PConexao as an explicit argument.
    Pecas01().AtualizaTAplicacao(Aplicacao, dmConexao->SQLConnection, IDSessao());
    return Pecas01().MovimentaItemCon(PConexao, PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao, Quantidade,
                                      UsaTransacao);
}

double TdmGeralServer::CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote,
                                              bool pGeral) {
    return Custos.CalculaCustoFidelidade(PEmpresa, PRevenda, Codigo_Interno, Perc_Lote, pGeral);
}

void TdmGeralServer::CalculaCustoFidelidadeDataset(TDataPacket& pCds) {
    Custos.CalculaCustoFidelidadeDataset(pCds);
}

// The three numbers are accepted but have no effect: the transaction type and the amount alone
// decide the result.
double TdmGeralServer::CalculaPrecoAcrescimo(int, int, int, const QString& PTipoTransacao, double PValor) {
    return ::CalculaPrecoAcrescimo(PTipoTransacao, PValor);
}

double TdmGeralServer::CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao,
                                         int pCliente) {
    // The cost rule asks back for the taxation code through the function given here, which adds
    // the customer, an empty NCM and a presence indicator of 0. It captures the arguments by
    // reference, so it is valid only during this call.
    return ::CalculaPrecoCusto(Empresa, Revenda, ItemEstoque, TipoTransacao, [&](int codigo) {
        return RetornaCodTributacao(Empresa, Revenda, TipoTransacao, codigo, pCliente, QString(), 0);
    });
}

// Libraries of the program's folder: ".dll" and ".bpl" as the suite names them, ".so" on this platform.
QString TdmGeralServer::ListaDLL() {
    // Builds a heading line with the folder and then one line per library, with name and
    // modification date parted by a bar and sorted by name.
    const QString pasta = QCoreApplication::applicationDirPath();
    QString lista = QStringLiteral("DLL pasta Client ") + pasta + QStringLiteral("\n");
    const QDir dir(pasta);
    for (const QFileInfo& arquivo : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (arquivo.fileName().startsWith(QLatin1Char('.'))) {
            continue;
        }
        // Upper case makes the comparison ignore case. suffix gives what follows the last dot, so
        // libx.so is listed but libx.so.1, whose suffix is 1, is not.
        const QString extensao = QStringLiteral(".") + arquivo.suffix().toUpper();
        if (extensao != QLatin1String(".DLL") && extensao != QLatin1String(".BPL") &&
            extensao != QLatin1String(".SO")) {
            continue;
        }
        lista += arquivo.fileName() + QStringLiteral("|") +
                 DateTimeToStr(QDateTimeToDateTime(arquivo.lastModified())) + QStringLiteral("\n");
    }
    return lista;
}

bool TdmGeralServer::EncerrarOSPorSolicitacaoScania() {
    // Other brands are answered without a query.
    if (Aplicacao->Marca() != QLatin1String("SCA")) {
        return false;
    }
    try {
        const QVariantList linha = PrimeiraLinha(
            QStringLiteral(
                "select ENCERRAR_OS_POR_SOLICITACAO from OFI_PARAMETRO where EMPRESA = :EMPRESA and "
                "REVENDA = :REVENDA"),
            Parametros({{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}}));
        return !linha.isEmpty() && linha.at(0).toString() == QLatin1String("S");
    } catch (const std::exception& e) {
        // A setting that can't be read counts as switched off, so the caller gets no exception
        // from the query.
        qWarning() << "EncerrarOSPorSolicitacaoScania:" << e.what();
        return false;
    }
}

bool TdmGeralServer::ConsultarAnaliseCreditoDeps(int iPfEmpresa, int iPfRevenda, int iPfCliente,
                                                 QString& sPfRetorno, bool bPfVerificarUtilizaIntegracao) {
    // Cleared at the start, so that an answer given without asking the service comes with an empty
    // text instead of an old one.
    sPfRetorno.clear();
    try {
        QString chave = QStringLiteral("N");
        if (bPfVerificarUtilizaIntegracao) {
            const QVariantList linha = PrimeiraLinha(
                QStringLiteral(
                    "select coalesce(ATIVO, 'N') from GER_INTEGRA_DEPS where EMPRESA = :EMPRESA and "
                    "REVENDA = :REVENDA"),
                Parametros({{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}}));
            // A branch with no row is treated like one with the integration switched off.
            chave = linha.isEmpty() ? QStringLiteral("N") : linha.at(0).toString();
        }
        // P and H go on to the service. With any other value the method returns true, so the
        // caller isn't held back by an analysis that isn't in use.
        if (chave != QLatin1String("P") && chave != QLatin1String("H")) {
            return true;
        }
        TRequestAnaliseCreditoDeps requisicao;
        requisicao.Empresa = iPfEmpresa;
        requisicao.Revenda = iPfRevenda;
        requisicao.Cliente = iPfCliente;
        QString resposta = RequisicaoJSON(
            Aplicacao->APIVornDMS() + QStringLiteral("/IntegracaoDeps/ConsultarAnaliseCreditoDeps"),
            QStringLiteral("POST"), QString::fromStdString(requisicao.ToJson().dump()), false, true);
        // Prepares the reply for display and for the test below. A reply of "Ok cliente|limite
        // 10", quotes included, becomes OK CLIENTE, a line break and LIMITE 10; it contains OK
        // CLIENTE, so the result is true.
        resposta = resposta.toUpper();
        resposta.replace(QLatin1Char('|'), QLatin1Char('\r'));
        resposta.remove(QLatin1Char('"'));
        sPfRetorno = resposta;
        return resposta.contains(QLatin1String("OK CLIENTE"), Qt::CaseInsensitive);
    } catch (const std::exception& e) {
        // A failure returns false, like a refusal; the text, which holds the error's message, is
        // what tells the two apart.
        sPfRetorno += QStringLiteral(" ") + QString::fromUtf8(e.what());
        return false;
    }
}

// Turns a reply that is a JSON text into plain text for display. It removes one pair of outer
// quotes and turns the written sequence \r\n into a real line break; other escapes stay as they
// are.
QString TdmGeralServer::TrataRetornoVornDMS(const QString& PRetorno) {
    QString texto = PRetorno;
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (texto.size() >= 2 && texto.startsWith(QLatin1Char('"')) && texto.endsWith(QLatin1Char('"'))) {
        texto = texto.mid(1, texto.size() - 2);
    }
    texto.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    return texto;
}

// ---- commercial and fiscal services ----

void TdmGeralServer::IntervaloMsgTimer(int /*pUsuario*/, bool& pAbreMensagem, bool& pAbreAutoriza,
                                       bool& pAbreSolicita) {
    ::IntervaloMsgTimer(pAbreMensagem, pAbreAutoriza, pAbreSolicita);
}

bool TdmGeralServer::AchouDirNFe(QString& pPasta) {
    // The leading :: is essential here and in the similar methods below: the bare name would find
    // this method first and call itself without end.
    return ::AchouDirNFe(pPasta);
}

bool TdmGeralServer::AchouSchemaNfe() {
    return ::AchouSchemaNfe();
}

int TdmGeralServer::Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca,
                                        bool VerificarPermissaoItem, int Nro_cliente, int Politica,
                                        const QString& OrigemContato) {
    // The discount rule asks for permissions through the function passed here, which answers for
    // the session's user and reads the database each time. Promocoes is the same object that
    // ItemEmPromocao and DefinirUtilizaPrecoMarkup use.
    return ::Desconto_Individual(
        Promocoes, [this](int funcao) { return PermissaoFuncao(Aplicacao->Usuario, funcao); }, Item_Estoque,
        Pct_Desconto, Vlr_Peca, VerificarPermissaoItem, Nro_cliente, Politica, OrigemContato);
}

int TdmGeralServer::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao,
                                   const QString& PData) {
    // The date arrives as text and must be in the format StrToDateTime reads; otherwise it raises
    // an error before the search.
    return Promocoes.ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, PrecoPromocao, StrToDateTime(PData));
}

void TdmGeralServer::DefinirUtilizaPrecoMarkup(int Departamento) {
    Promocoes.DefinirUtilizaPrecoMarkup(Departamento,
                                        [this](int funcao) { return PermissaoFuncao(Aplicacao->Usuario, funcao); });
}

double TdmGeralServer::DiasUteisA(int Mes, int Ano, TJSONCallback* cbPfMensagem) {
    // Uses the session's company and branch. The third argument is the same pair as text: company
    // 1 and branch 2 give 12 here, but 1.2 in DiasUteisEmpRev.
    return uGeralCalendario::DiasUteisMes(Aplicacao->Empresa, Aplicacao->Revenda,
                                          QString::number(Aplicacao->Empresa) + QString::number(Aplicacao->Revenda),
                                          Mes, Ano, cbPfMensagem);
}

double TdmGeralServer::DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, TJSONCallback* cbPfMensagem) {
    return uGeralCalendario::DiasUteisMes(Empresa, Revenda,
                                          QString::number(Empresa) + QLatin1Char('.') + QString::number(Revenda), Mes,
                                          Ano, cbPfMensagem);
}

double TdmGeralServer::DiasUteisB(const QString& pDataIni, const QString& pDataFim) {
    return uGeralCalendario::DiasUteisPeriodo(StrToDateTime(pDataIni), StrToDateTime(pDataFim));
}

double TdmGeralServer::DiasUteisC(const QString& DataRef) {
    return uGeralCalendario::DiasUteisData(StrToDateTime(DataRef));
}

int TdmGeralServer::VerificaCreditoClienteA(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS,
                                            int Cliente, int Status, const QString& Tipo_Servico_OS,
                                            const QString& DataProcessamento, const QString& BancoDados,
                                            const QString& pParcelas) {
    // modulo is local and ends with this call, so nothing obtained from it should be kept
    // afterwards. The check runs on the program's connection.
    TModuloDaChamada<TdmIntegracaoVornDMSGeral> modulo(dmIntegracaoVornDMSGeral);
    return modulo->VerificaCreditoClienteA(dmConexao->SQLConnection, Empresa, Revenda, Contato, Contador, Nro_OS,
                                           Cliente, Status, Tipo_Servico_OS, DataProcessamento, BancoDados,
                                           pParcelas);
}

int TdmGeralServer::VerificaCreditoClienteB(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS,
                                            int Cliente, int Status, const QString& Tipo_Servico_OS,
                                            const QString& /*DataProcessamento*/, const QString& /*BancoDados*/,
                                            double& dPfTotPrazo, double& dPfTotVencido, const QString& pParcelas,
                                            bool pConsideraContatoAtual) {
    // The date and the bank passed on to VerificaCreditoClienteA are the ones the free function
    // gives to the callback; this method's own arguments of that kind are ignored. The two totals
    // come back through their references.
    return ::VerificaCreditoClienteB(
        Cliente, Contato, Status, dPfTotPrazo, dPfTotVencido, pParcelas, pConsideraContatoAtual,
        [&](const QString& data, const QString& banco) {
            return VerificaCreditoClienteA(Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Status,
                                           Tipo_Servico_OS, data, banco, pParcelas);
        });
}

int TdmGeralServer::BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem,
                                         TJSONCallback* cbPfMensagem) {
    return Formularios.BuscaFormularioNotas(PSaidaEntrada, POrigem, cbPfMensagem);
}

QString TdmGeralServer::BuscaSerieNota(int CodFormulario, TJSONCallback* cbPfMensagem) {
    return Formularios.BuscaSerieNota(CodFormulario, cbPfMensagem);
}

int TdmGeralServer::BuscaNumeroNF(int PCodFormulario, const QString& PScan) {
    // Takes the next number of the counter that NumeradorNF names for the form and PScan, raising
    // it by one. The counter is a 64-bit number cut down to int here, so invoice numbers must fit
    // in an int.
    return int(BuscaProximoNumeroTran(dmConexao->SQLConnection, Aplicacao->Empresa, Aplicacao->Revenda,
                                      QStringLiteral("FAT_MOVIMENTO_CAPA"),
                                      TFormulariosNota::NumeradorNF(PCodFormulario, PScan), 1));
}

bool TdmGeralServer::ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada,
                                                           const QString& pSerieNotaDigitada,
                                                           const QString& pClienteNotaDigitada,
                                                           QString& pNroNotaExistente, QString& pSerieExistente,
                                                           QString& pCodFornecNotaExistente, QString& pEmpRevenda) {
    return TFormulariosNota::ExisteNFMesmaNumeracaoSerieFornecedor(pNroNotaDigitada, pSerieNotaDigitada,
                                                                   pClienteNotaDigitada, pNroNotaExistente,
                                                                   pSerieExistente, pCodFornecNotaExistente,
                                                                   pEmpRevenda);
}

QString TdmGeralServer::SelQueryStr(const QString& pCmd) {
    return ::SelQueryStr(pCmd);
}

int TdmGeralServer::SelQueryInt(const QString& pCmd) {
    return ::SelQueryInt(pCmd);
}

QString TdmGeralServer::Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli) {
    return ::Procura_Email(email_casa, email_trabalho, CodCli);
}

QString TdmGeralServer::Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                                          const QString& celular, int CodCli) {
    return ::Procura_Telefones(ddd, telefone, dddcelular, celular, CodCli);
}

QString TdmGeralServer::BuscaNomeCliente(int Cliente) {
    return ::BuscaNomeCliente(Cliente);
}

void TdmGeralServer::GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto,
                                   const QString& Mensagem) {
    // The message is written by the library, on the program's connection handed over here.
    EntregaContextoGeral(dmConexao->SQLConnection);
    Geral01().GravaMensagem(UsuarioOrigem, UsuarioDestino, Assunto, Mensagem, IDSessao());
}

void TdmGeralServer::EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                                const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                                const QString& pNomeConsultor) {
    ::EnviaEmail(pAssunto, pMensagem, pDestinatario, pAnexo, pEmailResposta, pEmailCopia, pNomeConsultor,
                 [this](int origem, int destino, const QString& assunto, const QString& texto) {
                     // Gives the e-mail function a way to leave an internal message through the
                     // library without knowing this module.
                     GravaMensagem(origem, destino, assunto, texto);
                 });
}

int TdmGeralServer::BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento) {
    const QVariantList vendedor = PrimeiraLinhaSQL(
        QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and USUARIO = :USUARIO"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), Empresa)
            .Inteiro(QStringLiteral("REVENDA"), Revenda)
            .Inteiro(QStringLiteral("USUARIO"), Usuario)
            .Params);
    // value, unlike indexing, accepts a position past the end. A user with no seller row therefore
    // gets 0 both as the result and in Departamento, replacing what the caller had there.
    Departamento = vendedor.value(1).toInt();
    return vendedor.value(0).toInt();
}

// Reverse of BuscaVendedorPorUsuario. The conversion turns a missing row or a null into 0, so 0
// must be read as not found; it is also the number that PermissaoFuncao lets do everything.
int TdmGeralServer::BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor) {
    return PrimeiroValorSQL(QStringLiteral("select USUARIO from FAT_VENDEDOR where EMPRESA = :EMPRESA and REVENDA = "
                                           ":REVENDA and VENDEDOR = :VENDEDOR"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), Empresa)
                                .Inteiro(QStringLiteral("REVENDA"), Revenda)
                                .Inteiro(QStringLiteral("VENDEDOR"), Vendedor)
                                .Params)
        .toInt();
}

// Returns 0 both for an unknown user and for one with no manager recorded.
int TdmGeralServer::BuscaGerenteUsuario(int PUsuario) {
    return PrimeiroValorSQL(QStringLiteral("select GERENTE from GER_USUARIO where USUARIO = :USUARIO"),
                            TValoresSQL().Inteiro(QStringLiteral("USUARIO"), PUsuario).Params)
        .toInt();
}

// Switches the key handling of the menu dataset off with true and back on with false. While it is
// off, opening the dataset leaves the field flags as they are; the change takes effect at the next
// opening, not on a dataset already open.
void TdmGeralServer::SetsdsMenuAfterOpen(bool pbNulo) {
    // Found by the name that Par gave it. If it isn't there the method does nothing and reports
    // nothing.
    auto* menu = findChild<TSQLDataSet*>(QStringLiteral("sdsMenu"));
    if (!menu) {
        return;
    }
    if (pbNulo) {
        menu->AfterOpen = nullptr;
        return;
    }
    // The handler is rebuilt from the same table row the constructor used, so both give equal
    // flags: MENU as key, and ICONE left out of the updates.
    for (const TRegistroGeral& registro : kRegistrosGeral) {
        if (qstrcmp(registro.nome, "Menu") == 0) {
            menu->AfterOpen = ChavesDoRegistro(registro);
        }
    }
}
