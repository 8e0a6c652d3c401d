/*
 * Sets up the CRM's named datasets and providers for clients to open, and records customer
 * contacts, their follow-ups and their activities. Short reads go through Consulta and short
 * writes through Executa, each on a dataset shared by the whole module, so a result has to be read
 * and closed before the next read. Part of the work is handed to two libraries loaded at run time,
 * which must be started before use. NovoContato, NovaProvidencia and PostCacAtividade start a
 * transaction when none is running and set a savepoint otherwise, so that a failure undoes their
 * own work and leaves the caller's.
 */
#include "modules/crm/udmCACServer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/datetime/DateTime.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/libs/SiblingText.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "siblings/KVCRM01/KVCRM01.h"
#include "siblings/VornLeadsVW/VornLeadsVW.h"

// Points to the module constructed last and owns nothing. The destructor sets it back to null when
// it still points to the module being destroyed, so code that uses it has to allow for null before
// construction and after destruction.
TdmCACServer* dmCACServer = nullptr;

namespace {

const TVariantePar kVarianteCAC{};

// Date-times are handled here as doubles that count days, so a second is 1/86400 of a day, about
// 0.0000116. The bound below is sixty of these, one minute.
constexpr double kUmSegundo = 1.0 / 86400.0;
// How far a burst of contacts may run ahead of the clock to keep one second each.
constexpr double kAdiantamentoMaximo = 60 * kUmSegundo;

// The registers and look-ups with a statement of their own: base name, statement, provider options
// and update mode.
struct TRegistro {
    // Written without prefix: the constructor gives it to Par, and the dataset is later found as
    // "sds" plus this name, as with "IncluiContato" and sdsIncluiContato. Renaming an entry
    // therefore also means changing the look-ups by name and the matching entry of kFlags.
    const char* nome;
    // Values are left as named parameters, such as :Empresa, which must be filled before the
    // dataset is opened. Only the entries whose options hold poAllowCommandText let the client
    // replace this text.
    const char* sql;
    TProviderOptions opcoes = 0;
    // Decides how an update finds its row again. upWhereAll also compares the old values of the
    // other fields, so a row changed meanwhile is not matched; upWhereKeyOnly goes by the fields
    // marked as key.
    TUpdateMode modo = upWhereAll;
    const char* nomeSql = nullptr;  // the SQL dataset's name when it is not "sds" + nome
};

// Each entry becomes one dataset and provider pair in the constructor. The values are filled by
// position, which is why an entry that needs just another update mode still writes the 0 for its
// options first. The two views that join a description, QueEscolhaCon and QueQuestaoCon, depend on
// kFlags to keep the joined column out of their updates.
const TRegistro kRegistros[] = {
    {"OrigemTrafego", "select * from CAC_ORIGEM_TRAFEGO where EMPRESA = :Empresa order by ORIGEM_TRAFEGO"},
    {"TextoCarta", "select * from CAC_TEXTO_CARTA where EMPRESA = :Empresa order by TEXTO_CARTA"},
    {"FormaContato", "select * from CAC_FORMA_CONTATO where EMPRESA = :Empresa order by FORMA_CONTATO"},
    {"FormaContato2", "select * from CAC_FORMA_CONTATO where EMPRESA = :Empresa order by FORMA_CONTATO"},
    {"Escolha", "select * from CAC_ESCOLHA where EMPRESA = :Empresa order by ESCOLHA"},
    {"Questao", "select * from CAC_QUESTAO where EMPRESA = :Empresa order by QUESTAO"},
    {"Questionario", "select * from CAC_QUESTIONARIO where EMPRESA = :Empresa order by QUESTIONARIO"},
    {"ConQuestionario", "select * from CAC_QUESTIONARIO where EMPRESA = :Empresa order by QUESTIONARIO"},
    {"TipoContato", "select * from CAC_TIPO_CONTATO where EMPRESA = :Empresa order by TIPO_CONTATO"},
    {"SubTipoContato",
     "select * from CAC_SUB_TIPO_CONTATO where EMPRESA = :Empresa and TIPO_CONTATO = :Tipo_Contato "
     "order by SUB_TIPO_CONTATO"},
    {"QueEscolha",
     "select * from CAC_QUE_ESCOLHA where EMPRESA = :Empresa and QUESTAO = :Questao order by ORDEM_ESCOLHA"},
    {"QueEscolhaCon",
     "select QE.*, E.DES_ESCOLHA from CAC_QUE_ESCOLHA QE, CAC_ESCOLHA E where QE.EMPRESA = :Empresa "
     "and QE.QUESTAO = :Questao and E.EMPRESA = QE.EMPRESA and E.ESCOLHA = QE.ESCOLHA order by "
     "QE.ORDEM_ESCOLHA",
     0, upWhereKeyOnly},
    {"QueQuestao",
     "select * from CAC_QUE_QUESTAO where EMPRESA = :Empresa and QUESTIONARIO = :Questionario "
     "order by ORDEM_QUESTAO"},
    {"QueQuestaoCon",
     "select QQ.*, Q.DES_QUESTAO from CAC_QUE_QUESTAO QQ, CAC_QUESTAO Q where QQ.EMPRESA = :Empresa "
     "and QQ.QUESTIONARIO = :Questionario and Q.EMPRESA = QQ.EMPRESA and Q.QUESTAO = QQ.QUESTAO "
     "order by QQ.ORDEM_QUESTAO",
     0, upWhereKeyOnly},
    {"CadQuestao",
     "select distinct Q.* from CAC_QUESTAO Q where Q.EMPRESA = :Empresa and exists (select 1 from "
     "CAC_QUE_ESCOLHA QE where QE.EMPRESA = Q.EMPRESA and QE.QUESTAO = Q.QUESTAO) order by Q.QUESTAO"},
    {"IncluiContato",
     "select * from CAC_CONTATO where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato"},
    {"Providencia",
     "select * from CAC_PROVIDENCIA where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato "
     "order by PROVIDENCIA"},
    {"Interesse", "select * from CAC_INTERESSE where INTERESSE < 0"},
    {"IncluiInteresse",
     "select * from CAC_INTERESSE where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato "
     "order by INTERESSE"},
    {"BolsaVeiculo", "select * from VEI_BOLSA_VEICULO where EMPRESA = :Empresa and PLACA = :Placa"},
    {"BolsaOpcional",
     "select * from VEI_BOLSA_OPCIONAL where EMPRESA = :Empresa and MODELO = :MODELO and PLACA = :Placa"},
    {"Passatempo", "select * from CAC_PASSATEMPO order by PASSATEMPO"},
    {"RamoAtividade", "select * from CAC_RAMO_ATIVIDADE where RAMO_ATIVIDADE < 9999 order by RAMO_ATIVIDADE",
     0, upWhereKeyOnly},
    {"SubRamoAtividade",
     "select * from CAC_SUB_RAMO_ATIVIDADE where RAMO_ATIVIDADE = :RAMO_ATIVIDADE order by "
     "SUB_RAMO_ATIVIDADE",
     0, upWhereKeyOnly},
    {"CampoFiltro", "select * from CAC_CAMPO_FILTRO order by CAMPO_FILTRO", 0, upWhereKeyOnly},
    {"ClienteSel", "select * from CAC_CLIENTE_SEL", poAllowCommandText},
    {"CategInteresse",
     "select * from CAC_CATEGORIA_INTERESSE where EMPRESA = :Empresa and REVENDA = :Revenda "
     "order by CATEGORIA_INTERESSE"},
    {"PrazoIntencaoCompra",
     "select * from CAC_PRAZO_INTENCAO_COMPRA where EMPRESA = :Empresa and REVENDA = :Revenda "
     "order by PRAZO_INTENCAO_COMPRA"},
    {"TabelasInternas", "select * from REN_TABELA_INTERNA where IDENTIF is not null"},
    {"Parametro", "select * from CAC_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"},
    {"Campanha", "select * from CAC_CAMPANHA where EMPRESA = :Empresa order by EMPRESA, CAMPANHA"},
    {"ContatoCliente", "select * from FAT_CLIENTE_CONTATO where CLIENTE = :Cliente order by NOME_CONTATO"},
    {"ExeAutomatica", "select * from CAC_EXE_AUTOMATICA where EMPRESA = :Empresa and REVENDA = :Revenda"},
    {"FrequenciaVisita", "select * from CAC_FREQUENCIA_VISITA order by TAMANHO_FROTA, PROPENSAO_COMPRA"},
    {"FrequenciaVisitaRegiao",
     "select * from CAC_FREQUENCIA_VISITA_REGIAO where REGIAO = :REGIAO order by REGIAO, TAMANHO_FROTA, "
     "PROPENSAO_COMPRA"},
    {"ListaEventos", "select * from CAC_LISTA_EVENTOS where EMPRESA = :Empresa order by EVENTO"},
    {"AgendaPesquisa",
     "select * from CAC_AGENDA_PESQUISA where EMPRESA = :Empresa and REVENDA = :Revenda order by "
     "AGENDA_PESQUISA"},
    {"Cargo", "select * from CAC_CARGO where EMPRESA = :Empresa order by CARGO", 0, upWhereAll, "sdscARGO"},
    {"TipoAtendimento",
     "select * from CAC_TIPO_ATENDIMENTO where EMPRESA = :Empresa order by COD_TIPO_ATENDIMENTO"},
    {"GrupoGraficos", "select * from CAC_GRUPO_GRAFICOS where EMPRESA = :Empresa"},
    {"StatusContato", "select * from CAC_STATUS_CONTATO where EMPRESA = :Empresa order by STATUS_CONTATO"},
    {"SituacaoAgenda", "select * from CAC_STATUS_AGENDA where EMPRESA = :Empresa order by STATUS_AGENDA"},
    {"BloqueioAgenda",
     "select * from CAC_BLOQUEIO_AGENDA where EMPRESA = :Empresa and REVENDA = :Revenda and VENDEDOR = "
     ":Vendedor "
     "and DTA_BLOQUEIO_INI = :DataBloqueio order by EMPRESA, REVENDA, VENDEDOR, DTA_BLOQUEIO_INI"},
    {"HorarioRecepcao",
     "select * from OFI_HORARIO_RECEPCAO where EMPRESA = :Empresa and REVENDA = :Revenda order by "
     "HORARIO_RECEPCAO",
     0, upWhereKeyOnly},
    {"TipoTrafego", "select * from CAC_TIPO_TRAFEGO where EMPRESA = :Empresa order by TIPO_TRAFEGO"},
    {"CanalAcesso", "select * from CAC_CANAL_ACESSO where EMPRESA = :Empresa order by CANAL_ACESSO"},
    {"PeriodotrocaCliente",
     "select * from FAT_CLIENTE_PERIODO_TROCA where CLIENTE = :Cliente order by MODELO"},
    {"PeriodoTroca",
     "select * from CAC_PERIODO_TROCA where EMPRESA = :Empresa and REVENDA = :Revenda order by "
     "PERIODO_TROCA"},
    {"ZrvParametro", "select * from ZRV_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda",
     poAllowCommandText | poUseQuoteChar},
    {"AlertaContatosAtraso",
     "select * from CAC_ALERTAS_CONTATOS where EMPRESA = :Empresa and REVENDA = :Revenda "
     "order by DEPARTAMENTO, VENDEDOR, STATUS_ATENDIMENTO"},
};

// Datasets whose statement the client sends.
const char* const kComandosAbertos[] = {
    "Veiculos",     "SelOS",         "Selecao",      "SelCliente",       "FiltroSelecao",
    "DetCliente",   "Duplicata",     "DupPagamento", "ConContato",       "ConProvidencia",
    "ValorContato", "QQQuestao",     "QEEscolha",    "Resposta",         "RegraAcesso",
    "ConResposta",  "BuscaSel",      "Consulta",     "Revisao",          "ServicoPeriodico",
    "ConAux",       "CheckResposta", "GravaContato", "MovimMarketShare",
};

// The key fields marked at every open, and joined fields never written.
struct TFlagsAbertura {
    // The full dataset name with its "sds" prefix, unlike the base name in TRegistro. The
    // constructor looks it up, so it must belong to a pair made from one of the two lists above.
    const char* dataSet;
    // These fields identify the row in an update and may also be changed. Names are compared
    // without regard to case.
    QStringList chave;
    // These fields get no flag at all, so the provider neither writes them nor looks for the row
    // by them.
    QStringList semFlag;
};

// A field in neither list is written but not used to find the row. In sdsQueQuestaoCon, for
// example, EMPRESA, QUESTIONARIO and QUESTAO find the row, ORDEM_QUESTAO is just written, and
// DES_QUESTAO is left alone because it comes from the joined CAC_QUESTAO and is no column of
// CAC_QUE_QUESTAO.
const TFlagsAbertura kFlags[] = {
    {"sdsFiltroSelecao", {"EMPRESA", "REVENDA", "PASTA_SELECAO", "SELECAO", "CAMPO_FILTRO"}, {}},
    {"sdsAgendaPesquisa", {"EMPRESA", "REVENDA", "AGENDA_PESQUISA"}, {}},
    {"sdsCampoFiltro", {"CAMPO_FILTRO"}, {}},
    {"sdsCategInteresse", {"EMPRESA", "REVENDA", "CATEGORIA_INTERESSE"}, {}},
    {"sdsPrazoIntencaoCompra", {"EMPRESA", "REVENDA", "PRAZO_INTENCAO_COMPRA"}, {}},
    {"sdsQueQuestaoCon", {"EMPRESA", "QUESTIONARIO", "QUESTAO"}, {"DES_QUESTAO"}},
    // The choice view is keyed by its own table's columns: question and choice.
    {"sdsQueEscolhaCon", {"EMPRESA", "QUESTAO", "ESCOLHA"}, {"DES_ESCOLHA"}},
    {"sdsRamoAtividade", {"RAMO_ATIVIDADE"}, {}},
    {"sdsSubRamoAtividade", {"RAMO_ATIVIDADE", "SUB_RAMO_ATIVIDADE"}, {}},
    {"sdsZrvParametro", {"EMPRESA", "REVENDA"}, {}},
    {"sdsMovimMarketShare", {"EMPRESA", "REVENDA", "LANCAMENTO"}, {}},
    {"sdsExeAutomatica", {"EMPRESA", "REVENDA", "EXE_AUTOMATICA"}, {}},
};

QString Txt(qint64 valor) {
    return QString::number(valor);
}

// A comma-separated list of user numbers, each a number (anything else is left out).
QList<int> ListaUsuarios(const QString& lista) {
    QList<int> usuarios;
    for (const QString& parte : lista.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // toInt refuses a piece unless the whole of it is a number that fits an int, so "12,
        // 7,,x9" gives 12 and 7: the blank is trimmed, the empty piece is skipped by split and
        // "x9" fails. Order and duplicates are kept.
        const int usuario = parte.trimmed().toInt(&ok);
        if (ok) {
            usuarios.append(usuario);
        }
    }
    return usuarios;
}

// Builds the message for a contact whose insert failed, by looking in the database's error text
// for parts of constraint names. The search respects case and the first match wins. The numbers in
// brackets are the ones the caller sent, so the user sees which code was refused. Each message
// begins with its kind, mtError, parted from the text by "#$#"; whoever reads the callback relies
// on that form.
QString ErroGravacaoContato(const QString& erro, int Departamento, int Tipo, int Sub_Tipo, int Forma) {
    if (erro.contains(QLatin1String("GERDEPTO"))) {
        return QStringLiteral("mtError#$#Departamento [") + Txt(Departamento) +
               QStringLiteral(
                   "] invalido.\r\n\r\nEste usuário não possui cadastro de vendedor.\r\nO cadastro deve "
                   "ser feito em [Faturamento - Cadastros - Vendedores - Cadastro Vendedores].");
    }
    if (erro.contains(QLatin1String("CACSUBTIPC"))) {
        return QStringLiteral("mtError#$#Tipo/Subtipo [") + Txt(Tipo) + QStringLiteral("/") + Txt(Sub_Tipo) +
               QStringLiteral("] invalido.");
    }
    if (erro.contains(QLatin1String("CACFOR"))) {
        return QStringLiteral("mtError#$#Forma de Contato [") + Txt(Forma) + QStringLiteral("] invalido.");
    }
    // An error that holds none of the three names gets this general text; the database's own
    // wording is not passed on.
    return QStringLiteral("mtError#$#Erro na gravação do contato.");
}

// The insert of a row from its bound columns. A contact's row names the same columns call after
// call: the text is made again only when they change.
QString TextoInsert(const QString& tabela, const TParams& params) {
    // One statement is remembered, the last one made, whatever its table. The three values belong
    // together: table and names are the key, the text is the result.
    static QString ultimaTabela;
    static QStringList ultimosNomes;
    static QString ultimoTexto;
    // The size is compared first because the loop indexes ultimosNomes by the positions of params.
    // Order counts as well: the same columns in another order do not match, and the text is made
    // again.
    bool igual = tabela == ultimaTabela && ultimosNomes.size() == params.Count();
    for (int i = 0; igual && i < params.Count(); ++i) {
        igual = ultimosNomes[i] == params[i].Name;
    }
    if (igual) {
        return ultimoTexto;
    }
    ultimaTabela = tabela;
    ultimosNomes.clear();
    for (int i = 0; i < params.Count(); ++i) {
        ultimosNomes.append(params[i].Name);
    }
    // For table CAC_CONTATO with EMPRESA and CONTATO this gives "insert into CAC_CONTATO (EMPRESA,
    // CONTATO) values (:EMPRESA, :CONTATO)". Just the names enter the text; the values are bound
    // later, so a parameter's name must be exactly its column's name.
    QStringList colunas;
    QStringList valores;
    for (int i = 0; i < params.Count(); ++i) {
        colunas.append(params[i].Name);
        valores.append(QStringLiteral(":") + params[i].Name);
    }
    ultimoTexto = QStringLiteral("insert into ") + tabela + QStringLiteral(" (") +
                  colunas.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                  valores.join(QStringLiteral(", ")) + QStringLiteral(")");
    return ultimoTexto;
}

// Stores the value as it is, zero and negative numbers included. Use InteiroOuNulo where such a
// number means that there is no value.
void Inteiro(TParams& params, const QString& nome, qint64 valor) {
    params.CreateParam(ftLargeint, nome).SetAsInteger(valor);
}

// The parameter is created in every case, so its column stays in the insert; below 1 it gets no
// value and the column is written as null. Thus 5 is stored as 5, and 0 or -1 as null.
void InteiroOuNulo(TParams& params, const QString& nome, qint64 valor) {
    TParam& param = params.CreateParam(ftLargeint, nome);
    if (valor >= 1) {
        param.SetAsInteger(valor);
    }
}

// The current campaign's number when its type is the contact's origin; 0 otherwise.
int CampanhaDoContato(const QString& Origem) {
    // Filled by the call below, which returns the campaign's type through this argument. The
    // comparison with Origem must therefore come after the call.
    QString tipo;
    const int campanha = dmGeral->BuscaNroCampanha(tipo);
    return campanha > 0 && tipo == Origem ? campanha : 0;
}

// The whole second at or before a time, so that stored times compare as they are written.
double SegundoInteiro(double quando) {
    // A whole second kept as a fraction of a day can come back a hair too small: 43201 seconds may
    // read as 43200.9999999, and floor alone would give the second before. The added millionth of
    // a second lifts such a value over the edge, while a true fraction such as 43200.7 still goes
    // down to 43200.
    return std::floor(quando * 86400.0 + 1e-6) / 86400.0;
}

// The first row of a query, read through a cursor (which fetches every row that matches: the
// query should match few). Its values read as a dataset's fields would read them (an empty text is
// null).
class TPrimeiraLinha {
public:
    // Opens the cursor and steps to the first row at once. The cursor belongs to the object and
    // lives as long as it does, so values can be read at any later point of the same scope.
    TPrimeiraLinha(TSQLConnection& conexao, const QString& sql, const TParams& params)
        : cursor_(conexao.OpenCursor(sql, &params)), achou_(cursor_->Next()) {}
    // Ask this before reading values: the readers below go straight to the cursor and do not test
    // whether a row was found. A query on an aggregate such as max gives a row even when nothing
    // matched, and there Nulo is the test that counts.
    bool IsEmpty() const { return !achou_; }
    QString Texto(int i) const {
        const QVariant v = Valor(i);
        return v.isNull() ? QString() : v.toString();
    }
    qint64 Inteiro(int i) const { return VariantAsLargeInt(Valor(i)); }
    double DataHora(int i) const { return VariantAsDateTime(Valor(i)); }
    bool Nulo(int i) const { return Valor(i).isNull(); }

private:
    // Every reader goes through here, so that an empty text counts as null for all of them. The
    // type is checked first, and the string is then looked at in place, without a conversion or a
    // copy; a QVariant that holds an empty string would not report itself as null.
    QVariant Valor(int i) const {
        QVariant v = cursor_->Value(i);
        if (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isEmpty()) {
            return QVariant();
        }
        return v;
    }
    // Must stay declared before achou_: members are initialised in the order of their declaration,
    // and achou_ gets its value by calling Next() on this cursor.
    std::unique_ptr<TSQLCursor> cursor_;
    bool achou_;
};

// The columns of a contact's row, in the order its insert names them.
enum TColunaContato : int {
    // These values are positions in the list of LinhaDoContato, from cEmpresa at 0 to cPreVenda at
    // 36. A column added or moved here has to be added or moved at the same place there, or values
    // would be bound to the wrong column without any error from the compiler.
    cEmpresa, cRevenda, cContato, cDtaContato, cSituacao, cDesContato, cAtivoPassivo, cDepartamento,
    cTipoContato, cSubTipoContato, cUsuarioAbriu, cEncaminhadoOriginal, cEncaminhado, cCliente,
    cFormaContato, cOrigemTrafego, cTipoTrafego, cOrigem, cContatoOrigem, cMesAgendamento,
    cAnoAgendamento, cDdd1, cTelefone1, cMelhorTelefone, cDdd2, cTelefone2, cCampanha, cCodigoLead,
    cCodigoOrigem, cStatusLeads, cNumeroDN, cClienteMarca, cDtaLeads, cContemplacao, cHorario,
    cTipoAtendimento, cPreVenda
};

// A contact's row, every value null: the list is made once a thread and emptied for each contact,
// which names the same columns as every other.
TParams& LinhaDoContato() {
    // The caller gets a reference to the thread's own list, and the next call on the same thread
    // empties it. A contact must therefore be written before another row is begun.
    thread_local TParams linha{{ftLargeint, QStringLiteral("EMPRESA")},
                               {ftLargeint, QStringLiteral("REVENDA")},
                               {ftLargeint, QStringLiteral("CONTATO")},
                               {ftDateTime, QStringLiteral("DTA_CONTATO")},
                               {ftString, QStringLiteral("SITUACAO")},
                               {ftString, QStringLiteral("DES_CONTATO")},
                               {ftString, QStringLiteral("ATIVO_PASSIVO")},
                               {ftLargeint, QStringLiteral("DEPARTAMENTO")},
                               {ftLargeint, QStringLiteral("TIPO_CONTATO")},
                               {ftLargeint, QStringLiteral("SUB_TIPO_CONTATO")},
                               {ftLargeint, QStringLiteral("USUARIO_ABRIU")},
                               {ftLargeint, QStringLiteral("USUARIO_ENCAMINHADO_ORIGINAL")},
                               {ftLargeint, QStringLiteral("USUARIO_ENCAMINHADO")},
                               {ftLargeint, QStringLiteral("CLIENTE")},
                               {ftLargeint, QStringLiteral("FORMA_CONTATO")},
                               {ftLargeint, QStringLiteral("ORIGEM_TRAFEGO")},
                               {ftString, QStringLiteral("TIPO_TRAFEGO")},
                               {ftString, QStringLiteral("ORIGEM")},
                               {ftLargeint, QStringLiteral("CONTATO_ORIGEM")},
                               {ftLargeint, QStringLiteral("MES_AGENDAMENTO")},
                               {ftLargeint, QStringLiteral("ANO_AGENDAMENTO")},
                               {ftLargeint, QStringLiteral("DDD_1")},
                               {ftLargeint, QStringLiteral("TELEFONE_1")},
                               {ftLargeint, QStringLiteral("MELHOR_TELEFONE")},
                               {ftLargeint, QStringLiteral("DDD_2")},
                               {ftLargeint, QStringLiteral("TELEFONE_2")},
                               {ftLargeint, QStringLiteral("CAMPANHA")},
                               {ftString, QStringLiteral("CODIGO_LEAD_NA_RENAULT")},
                               {ftString, QStringLiteral("CODIGO_LEAD_NA_ORIGEM")},
                               {ftLargeint, QStringLiteral("STATUS_LEADS")},
                               {ftString, QStringLiteral("NUMERO_DN")},
                               {ftString, QStringLiteral("EH_CLIENTE_RENAULT")},
                               {ftDateTime, QStringLiteral("DTA_LEADS_ORIGEM")},
                               {ftString, QStringLiteral("SITUACAO_CONTEMPLACAO")},
                               {ftString, QStringLiteral("HORARIO_ATENDIMENTO")},
                               {ftString, QStringLiteral("TIPO_ATENDIMENTO")},
                               {ftLargeint, QStringLiteral("PRE_VENDA")}};
    // Without this, columns set for just some contacts, such as the lead fields or the campaign,
    // would keep the previous contact's values and be stored in the new row.
    for (int i = 0; i < linha.Count(); ++i) {
        linha[i].Clear();
    }
    return linha;
}

}  // namespace

// Adds one parameter whose type is chosen by a letter: A for text, N for a whole number, D for a
// date, H for a date with time and F for a decimal number. An empty value still adds the
// parameter, without a value, so that the column is written as null. Any other letter adds
// nothing.
void FormataValorCampo(TParams& params, const QString& nome, const QString& Valor, const QString& Tipo) {
    if (Tipo == QLatin1String("A")) {
        TParam& param = params.CreateParam(ftString, nome);
        if (!Valor.isEmpty()) {
            param.SetAsString(Valor);
        }
    } else if (Tipo == QLatin1String("N")) {
        TParam& param = params.CreateParam(ftLargeint, nome);
        if (!Valor.isEmpty()) {
            // toLongLong gives 0 for text that is not a whole number, so "12a" is stored as 0;
            // only an empty text becomes null.
            param.SetAsInteger(Valor.toLongLong());
        }
    } else if (Tipo == QLatin1String("D")) {
        TParam& param = params.CreateParam(ftDate, nome);
        if (!Valor.isEmpty()) {
            param.SetAsDate(StrToDate(Valor));
        }
    } else if (Tipo == QLatin1String("H")) {
        TParam& param = params.CreateParam(ftDateTime, nome);
        if (!Valor.isEmpty()) {
            param.SetAsDateTime(StrToDateTime(Valor));
        }
    } else if (Tipo == QLatin1String("F")) {
        TParam& param = params.CreateParam(ftFloat, nome);
        if (!Valor.isEmpty()) {
            // A copy, because remove and replace change the string itself. Dots are taken as
            // thousands separators and the comma as the decimal mark: "1.234,56" becomes
            // "1234,56", then "1234.56", and is stored as 1234.56. A text that uses the dot as
            // decimal mark does not fit: "12.5" would be read as 125.
            QString numero = Valor;
            param.SetAsFloat(
                numero.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
        }
    }
}

// Makes the pairs first, then keeps pointers to the datasets the methods use, then hangs the field
// flags on the datasets that need them, and connects the whole at the end. The look-ups by name
// depend on that order. dmConexao must already exist, because SetaConexao reads its connection.
TdmCACServer::TdmCACServer(QObject* owner) : TDataModuleServer(kVarianteCAC, owner) {
    setObjectName(QStringLiteral("dmCACServer"));
    dmCACServer = this;
    for (const TRegistro& registro : kRegistros) {
        const QString nome = QString::fromLatin1(registro.nome);
        // Taken by Cargo alone, whose dataset is called "sdscARGO" while its provider is still
        // "dspCargo". The pair is then put together by hand, since Par is given just one base
        // name.
        if (registro.nomeSql != nullptr) {
            Provider(QStringLiteral("dsp") + nome,
                     DataSet(QString::fromLatin1(registro.nomeSql), QString::fromLatin1(registro.sql)),
                     registro.opcoes, registro.modo);
        } else {
            Par(nome, QString::fromLatin1(registro.sql), registro.opcoes, registro.modo);
        }
    }
    for (const char* nome : kComandosAbertos) {
        // FiltroSelecao is the one dataset of this list that is updated by key alone; its key
        // fields are marked through kFlags when it opens.
        const bool chave = qstrcmp(nome, "FiltroSelecao") == 0;
        // The statement is empty: the client must send its own before opening, which
        // poAllowCommandText permits.
        Par(QString::fromLatin1(nome), QString(), poAllowCommandText, chave ? upWhereKeyOnly : upWhereAll);
    }
    sdsAux = Par(QStringLiteral("Aux"), QString(), poAllowCommandText | poUseQuoteChar).sds;
    Par(QStringLiteral("Aux2"), QString(), poAllowCommandText | poUseQuoteChar);
    Provider(QStringLiteral("dspLocal"), DataSet(QStringLiteral("qryLocal")));
    // Works only after the loop above, which has made this dataset from its entry in kRegistros.
    sdsIncluiContato = &DataSetPorNome(QStringLiteral("sdsIncluiContato"));

    // These datasets have no provider here and serve the module's own methods. Consulta reads
    // through sdsConsultaLoc1; Executa and RefreshTelefones write through sdsConsultaLoc2, so that
    // a write does not close a result that is still being read. sdsExecutaDML carries the insert
    // of NovoContatoTran and sets the savepoints.
    sdsExecutaDML = DataSet(QStringLiteral("sdsExecutaDML"));
    sdsConsultaLoc = DataSet(QStringLiteral("sdsConsultaLoc"));
    sdsConsultaLoc1 = DataSet(QStringLiteral("sdsConsultaLoc1"));
    sdsConsultaLoc2 = DataSet(QStringLiteral("sdsConsultaLoc2"));
    sdsConsultaLoc3 = DataSet(QStringLiteral("sdsConsultaLoc3"));
    sdsSelCliServ = DataSet(QStringLiteral("sdsSelCliServ"));

    for (const TFlagsAbertura& flags : kFlags) {
        // The lists are copied into the handler, which runs after each open, when the fields exist
        // and can be given their flags.
        const QStringList chave = flags.chave;
        const QStringList semFlag = flags.semFlag;
        DataSetPorNome(QString::fromLatin1(flags.dataSet)).AfterOpen = [chave, semFlag](TDataSet& dataSet) {
            AjustaProviderFlags(dataSet, chave, semFlag);
        };
    }
    // Comes last, so that every dataset and provider made above is there when PreparaServidor
    // receives the connection.
    SetaConexao(Aplicacao);
}

// The libraries are finished first, while their handles are still held by the members. The global
// pointer is cleared only when it is this module's, because a module created later may already
// have taken it over.
TdmCACServer::~TdmCACServer() {
    DataModuleDestroy();
    if (dmCACServer == this) {
        dmCACServer = nullptr;
    }
}

// The argument is not used: the connection is that of dmConexao, whoever calls.
void TdmCACServer::SetaConexao(QObject*) {
    PreparaServidor(dmConexao->SQLConnection);
}

// Call it after construction and before any method that needs the CRM library. The leads library
// is not loaded here; its flag goes down, and AtualizaLeadVW starts it at the first use.
void TdmCACServer::CriadmServer() {
    IniciaDLLCRM();
    inicializouVornLeadsVW = false;
}

// The session identifier of the calling thread's remote session: none exist in this process. A
// library that is missing or refuses the start is reported; the contact road does not need it.
void TdmCACServer::IniciaDLLCRM() {
    iPvIDSessao = 0;
    // Lowered before anything can fail, so that a failed load or a refused start leaves the module
    // marked as not started and CRM01 turns calls away.
    inicializouCRM01_ = false;
    QString falha;
    try {
        crm01_ = TSiblingLibrary::Load(QStringLiteral("KVCRM01"));
        // The function's type is taken from its declaration in the library's header, so the
        // arguments are checked by the compiler. The name in quotes is not: it has to be the same
        // as the declared one, here and at every other Export.
        auto inicializa = crm01_->Export<decltype(&DLL_InicializaCRM01)>("DLL_InicializaCRM01");
        // A result other than 0 means that the library accepted the database version. On a refusal
        // crm01_ stays loaded, which is why CRM01 tests the flag as well as the pointer.
        inicializouCRM01_ =
            inicializa(dmConexao->SQLConnection, SiblingTextArg(Aplicacao->VersaoBD), iPvIDSessao) != 0;
        if (!inicializouCRM01_) {
            falha = QStringLiteral("A biblioteca ") + crm01_->FileName() +
                    QStringLiteral(" recusou a versão do banco de dados ") + Aplicacao->VersaoBD +
                    QStringLiteral(".");
        }
    } catch (const ELibraryError& erro) {
        falha = erro.Message();
    }
    if (!falha.isEmpty()) {
        // The user is told and the method returns normally, so the start of the program goes on.
        // Operations that need the library fail later, in CRM01, with their own message.
        ExibeMensagem(QStringLiteral("Não foi possível inicializar a biblioteca do CRM.\r\n") + falha,
                      mtError, {mbOK});
    }
}

// The way to the CRM library for every operation after the start. It throws when the library is
// not ready, and otherwise hands it the current application object, connection and session before
// returning it. Fetch the library through this method for each operation: a reference kept from
// earlier would skip that refresh.
TSiblingLibrary& TdmCACServer::CRM01() {
    if (!crm01_ || !inicializouCRM01_) {
        throw ELibraryError(QStringLiteral("A biblioteca do CRM não foi inicializada."));
    }
    crm01_->Export<decltype(&DLL_AtualizaTAplicacaoCRM01)>("DLL_AtualizaTAplicacaoCRM01")(
        Aplicacao, dmConexao->SQLConnection, iPvIDSessao);
    return *crm01_;
}

// Gives the session as JSON text, for example {"empresa":1,"revenda":2,"usuario":7}. The ordered
// type keeps the keys in the order written here.
QString TdmCACServer::ParametrosSessao() const {
    const nlohmann::ordered_json parametros{
        {"empresa", Aplicacao->Empresa}, {"revenda", Aplicacao->Revenda}, {"usuario", Aplicacao->Usuario}};
    return QString::fromStdString(parametros.dump());
}

// Serves the CRM entries that take one text and answer with one text. The function type is that of
// DLL_ReagendaContatosCRM01 whatever name is passed, so entrada may only name an entry with
// exactly that signature; neither the compiler nor the look-up by name would notice another one.
// The same output text holds the answer on success and the reason when the result is 0, and in the
// second case it is thrown.
QString TdmCACServer::ChamaTextoCRM(const char* entrada, const QString& parametros) {
    TSiblingLibrary& crm = CRM01();
    TSiblingText resposta(crm);
    if (crm.Export<decltype(&DLL_ReagendaContatosCRM01)>(entrada)(resposta.Out(), SiblingTextArg(parametros),
                                                                  iPvIDSessao) == 0) {
        throw ELibraryError(resposta.Text());
    }
    return resposta.Text();
}

QString TdmCACServer::reagendaContatosVencidos() {
    return ChamaTextoCRM("DLL_ReagendaContatosCRM01", ParametrosSessao());
}

// The caller writes the parameter text, and it goes to the library unchanged; the session's values
// are not added.
QString TdmCACServer::resgateContatos(const QString& parametros) {
    return ChamaTextoCRM("DLL_ResgateContatosCRM01", parametros);
}

QString TdmCACServer::bloqueiaUsuario(const QString& parametros) {
    return ChamaTextoCRM("DLL_BloqueiaUsuarioCRM01", parametros);
}

// Success gives nothing back. A result of 0 is turned into an exception that carries the library's
// reason.
void TdmCACServer::verificaTempoLimiteResgate() {
    TSiblingLibrary& crm = CRM01();
    TSiblingText erro(crm);
    if (crm.Export<decltype(&DLL_VerificaTempoLimiteResgateCRM01)>("DLL_VerificaTempoLimiteResgateCRM01")(
            erro.Out(), SiblingTextArg(ParametrosSessao()), iPvIDSessao) == 0) {
        throw ELibraryError(erro.Text());
    }
}

void TdmCACServer::EnviaCorreioMarketingPerseguicao() {
    // Built here rather than taken from ParametrosSessao because this entry is sent the company
    // and branch without the user.
    const nlohmann::ordered_json parametros{{"empresa", Aplicacao->Empresa}, {"revenda", Aplicacao->Revenda}};
    TSiblingLibrary& crm = CRM01();
    TSiblingText erro(crm);
    if (crm.Export<decltype(&DLL_EnviaCorreioMarketingPerseguicaoCRM01)>(
            "DLL_EnviaCorreioMarketingPerseguicaoCRM01")(
            erro.Out(), SiblingTextArg(QString::fromStdString(parametros.dump())), iPvIDSessao) == 0) {
        throw ELibraryError(erro.Text());
    }
}

// A negative answer is the library's sign of failure and is thrown; 0 is passed back like any
// other user number, so the caller has to deal with it.
int TdmCACServer::BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario) {
    const int usuario = CRM01().Export<decltype(&DLL_BuscaUsuarioResgateCRM01)>(
        "DLL_BuscaUsuarioResgateCRM01")(iPfEmpresa, iPfRevenda, iPfUsuario, iPvIDSessao);
    if (usuario < 0) {
        throw ELibraryError(
            QStringLiteral("A biblioteca do CRM não encontrou o usuário de resgate do usuário %1.")
                .arg(iPfUsuario));
    }
    return usuario;
}

// Finds the status number that the branch has configured for what happened to a visit and writes
// it, with the present time, to one follow-up. The result is true whenever the statements ran;
// failures come out as exceptions, and whether a row was really found is not reported.
bool TdmCACServer::AtualizaStatusProvidenciaHyundai(int iPfEmpresa, int iPfRevenda, int iPfContato,
                                                    int iPfProvidencia, bool bPvVisitaAgendada,
                                                    bool bPvVisitaReagedada, int pStatusVisita) {
    QString coluna;
    // The order is the priority: a scheduled visit wins over a rescheduled one, and pStatusVisita
    // counts only when both flags are false. With false, false and 1 the column is
    // STATUS_CLIENTE_N_COMPARECEU. A number other than 0, 1 or 2 leaves the name empty; the query
    // is then skipped and the status stays 0.
    if (bPvVisitaAgendada) {
        coluna = QStringLiteral("STATUS_VISITA_AGENDADA");
    } else if (bPvVisitaReagedada) {
        coluna = QStringLiteral("STATUS_VISITA_REAGENDADA");
    } else if (pStatusVisita == 0) {
        coluna = QStringLiteral("STATUS_CLIENTE_COMPARECEU");
    } else if (pStatusVisita == 1) {
        coluna = QStringLiteral("STATUS_CLIENTE_N_COMPARECEU");
    } else if (pStatusVisita == 2) {
        coluna = QStringLiteral("STATUS_CLIENTE_CANCELOU");
    }
    TParams chave;
    Inteiro(chave, QStringLiteral("EMPRESA"), iPfEmpresa);
    Inteiro(chave, QStringLiteral("REVENDA"), iPfRevenda);
    int status = 0;
    if (!coluna.isEmpty()) {
        // A column's name cannot be a bound parameter in SQL, so it is joined into the text. That
        // works because it can only be one of the fixed names above. A branch without a parameter
        // row gives status 0.
        TSQLDataSet& parametro =
            Consulta(QStringLiteral("select ") + coluna +
                         QStringLiteral(" from HYU_PARAMETRO where EMPRESA = :EMPRESA and "
                                        "REVENDA = :REVENDA"),
                     chave);
        status = parametro.IsEmpty() ? 0 : parametro.Fields(0).AsInteger();
        parametro.Close();
    }
    // Starts as a copy of the key, so that company and branch need not be bound again for the
    // update.
    TParams linha(chave);
    Inteiro(linha, QStringLiteral("CONTATO"), iPfContato);
    Inteiro(linha, QStringLiteral("PROVIDENCIA"), iPfProvidencia);
    Inteiro(linha, QStringLiteral("STATUS_CONTATO"), status);
    linha.CreateParam(ftDateTime, QStringLiteral("DTA_PROVIDENCIA")).SetAsDateTime(Now());
    Executa(QStringLiteral("update CAC_PROVIDENCIA set STATUS_CONTATO = :STATUS_CONTATO, DTA_PROVIDENCIA = "
                           ":DTA_PROVIDENCIA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = "
                           ":CONTATO and PROVIDENCIA = :PROVIDENCIA"),
            linha);
    return true;
}

// Creates a follow-up through the CRM library and, for a branch that sends its leads on, reports
// the step to the leads library in the same unit of work. It gives back the library's result, or
// -1 after a standard exception, with the reason in msgErro and its own work undone. Callers must
// therefore test the result instead of waiting for an exception.
int TdmCACServer::NovaProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                                  int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                                  const QString& sPfDescricao, const QString& tPfDataNovoContato,
                                  int Ipfmotivo, QString& msgErro, const QString& sPfTentativaValida,
                                  const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                                  const QString& sPfReclamacao, const QString& sPfJustificativa,
                                  const QString& sResgateSVT, const QString& sDescricacoMotivoSVToutros) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // Remembered for the whole method: whoever started the transaction has to end it. Inside a
    // caller's transaction just the savepoint is ended, in either direction.
    const bool transacaoPropria = !conexao.InTransaction();
    if (transacaoPropria) {
        conexao.StartTransaction();
    } else {
        sdsExecutaDML->PSStartSavepoint();
    }
    try {
        TSiblingLibrary& crm = CRM01();
        TSiblingText erro(crm);
        int resultado = 0;
        // A text in sResgateSVT selects the entry that takes two more texts, this one and its
        // description. The other arguments are the same in both calls and must be kept in step.
        if (!sResgateSVT.isEmpty()) {
            resultado =
                crm.Export<decltype(&DLL_CriaNovaProvidenciaMotivoSVT)>("DLL_CriaNovaProvidenciaMotivoSVT")(
                    iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfUsuarioEncaminhado, iPfFormaContato,
                    iPfFormaNovoContato, SiblingTextArg(sPfDescricao), SiblingTextArg(tPfDataNovoContato),
                    Ipfmotivo, erro.Out(), SiblingTextArg(sPfTentativaValida),
                    SiblingTextArg(sPfVendaPerdida), SiblingTextArg(sPfAgendaTipoProvidencia),
                    SiblingTextArg(sPfReclamacao), SiblingTextArg(sPfJustificativa),
                    SiblingTextArg(sResgateSVT), SiblingTextArg(sDescricacoMotivoSVToutros), iPvIDSessao);
        } else {
            resultado = crm.Export<decltype(&DLL_CriaNovaProvidenciaMsgErroCRM01)>(
                "DLL_CriaNovaProvidenciaMsgErroCRM01")(
                iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfUsuarioEncaminhado, iPfFormaContato,
                iPfFormaNovoContato, SiblingTextArg(sPfDescricao), SiblingTextArg(tPfDataNovoContato),
                Ipfmotivo, erro.Out(), SiblingTextArg(sPfTentativaValida), SiblingTextArg(sPfVendaPerdida),
                SiblingTextArg(sPfAgendaTipoProvidencia), SiblingTextArg(sPfReclamacao),
                SiblingTextArg(sPfJustificativa), iPvIDSessao);
        }
        // Only -1 counts as a failure here; any other result goes on, and 1 has a meaning of its
        // own further down. The throw leads to the handler below, which undoes the work and
        // replaces msgErro by the longer text.
        if (resultado == -1) {
            msgErro = erro.Text();
            throw Exception(QStringLiteral("Não foi possível criar a providência.\r\n") + msgErro);
        }
        // Done before the commit, so that a lead refused by the other side also takes back the
        // follow-up just created.
        if (integraLeadsVW(iPfEmpresa, iPfRevenda)) {
            int codigo = 1;
            QString reagendamento;
            TDateTime novoContato = 0;
            // The code sent is the first that applies: the one configured for the motive, then 10
            // when the library answered 1, then 9 for a new date at least 90 days away, and 1 in
            // the remaining cases. The new date travels along only with code 9.
            if (Ipfmotivo > 0) {
                codigo = BuscaCodigoEnvioVW(iPfEmpresa, iPfRevenda, Ipfmotivo);
            } else if (resultado == 1) {
                codigo = 10;
            } else if (TryStrToDateTime(tPfDataNovoContato, novoContato) &&
                       std::abs(std::trunc(novoContato - Aplicacao->DataHora(false, true))) >= 90) {
                // The distance is cut to whole days and taken without sign. From day 45000.6 to
                // 45090.7 it is 90.1, cut to 90, and the code is 9; to 45090.5 it is 89.9, cut to
                // 89, and the code stays 1. A text that is not a date does not get here either.
                codigo = 9;
                reagendamento = tPfDataNovoContato;
            }
            // The reply is checked at once, because AtualizaLeadVW throws only when the call
            // itself fails; an error reported inside the reply becomes an exception in
            // ConfereRespostaLead. The last three arguments mark a first sending and not a repeat.
            ConfereRespostaLead(AtualizaLeadVW(
                iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, codigo, reagendamento,
                retornaUltimoLeadVWContato(iPfEmpresa, iPfRevenda, iPfContato), false, -1, QString()));
        }
        if (transacaoPropria) {
            conexao.Commit();
        } else {
            sdsExecutaDML->PSEndSavepoint(true);
        }
        return resultado;
    } catch (const std::exception& e) {
        if (transacaoPropria) {
            conexao.Rollback();
        } else {
            sdsExecutaDML->PSEndSavepoint(false);
        }
        // The platform's exceptions carry their message as a QString, which is taken as it is.
        // Others offer just the bytes of what(), read here as UTF-8.
        const auto* propria = dynamic_cast<const Exception*>(&e);
        msgErro = propria ? propria->Message() : QString::fromUtf8(e.what());
        // Comes after the undo, so that what it reads and logs is no part of the work taken back.
        // It catches its own failures, and the reason given to the caller stays the first one.
        RegistraFalhaProvidenciaVW(iPfEmpresa, iPfRevenda, iPfContato, msgErro);
        return -1;
    }
}

// Closes the contact through the CRM library, then reports the result "R" to the leads library
// when the branch uses it. No transaction is started here: an exception from the second part
// reaches the caller after the library's closing has already returned with success.
void TdmCACServer::FechaContato(int ixEmpresa, int ixRevenda, int ixContato, const QString& aSituacao,
                                const QString& aResultado, const QString& dDataFechamento) {
    TSiblingLibrary& crm = CRM01();
    TSiblingText erro(crm);
    if (crm.Export<decltype(&DLL_FechaContatoCRM01)>("DLL_FechaContatoCRM01")(
            erro.Out(), ixEmpresa, ixRevenda, ixContato, SiblingTextArg(aSituacao),
            SiblingTextArg(aResultado), SiblingTextArg(dDataFechamento), iPvIDSessao) == 0) {
        throw ELibraryError(erro.Text());
    }
    if (aResultado == QLatin1String("R") && integraLeadsVW(ixEmpresa, ixRevenda)) {
        TParams chave;
        Inteiro(chave, QStringLiteral("EMPRESA"), ixEmpresa);
        Inteiro(chave, QStringLiteral("REVENDA"), ixRevenda);
        Inteiro(chave, QStringLiteral("CONTATO"), ixContato);
        TSQLDataSet& vendedor = Consulta(
            QStringLiteral(
                "select V.USUARIO from FAT_VENDEDOR V, CAC_CONTATO C where C.EMPRESA = :EMPRESA and "
                "C.REVENDA = :REVENDA and C.CONTATO = :CONTATO and V.EMPRESA = C.EMPRESA and V.REVENDA = "
                "C.REVENDA and V.USUARIO = C.USUARIO_ENCAMINHADO"),
            chave);
        // Copied out before the dataset is closed, since retornaUltimoLeadVWContato runs another
        // Consulta on the same dataset below. The user is the one the contact was forwarded to,
        // provided that FAT_VENDEDOR lists that user for the branch; otherwise 0 is sent.
        const int usuario = vendedor.IsEmpty() ? 0 : vendedor.Fields(0).AsInteger();
        vendedor.Close();
        AtualizaLeadVW(ixEmpresa, ixRevenda, ixContato, usuario, 7,
                       DateTimeToStr(Aplicacao->DataHora(false, true)),
                       retornaUltimoLeadVWContato(ixEmpresa, ixRevenda, ixContato), false, -1, QString());
    }
}

// Says whether the branch sends its leads on. A branch without a parameter row, or with anything
// but "S" in the column, counts as no.
bool TdmCACServer::integraLeadsVW(int empresa, int revenda) {
    TParams chave;
    Inteiro(chave, QStringLiteral("EMPRESA"), empresa);
    Inteiro(chave, QStringLiteral("REVENDA"), revenda);
    TSQLDataSet& parametro =
        Consulta(QStringLiteral("select UTILIZA_INTEGRACAO_LEADVW from CAC_PARAMETRO where "
                                "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                 chave);
    const bool integra = !parametro.IsEmpty() && parametro.Fields(0).AsString() == QLatin1String("S");
    parametro.Close();
    return integra;
}

// A contact can have several leads; the descending order puts the highest number first, and just
// that row is read. The result is 0 when the contact has none.
int TdmCACServer::retornaUltimoLeadVWContato(int empresa, int revenda, int contato) {
    TParams chave;
    Inteiro(chave, QStringLiteral("EMPRESA"), empresa);
    Inteiro(chave, QStringLiteral("REVENDA"), revenda);
    Inteiro(chave, QStringLiteral("CONTATO"), contato);
    TSQLDataSet& lead =
        Consulta(QStringLiteral("select ID_LEAD_VW from CAC_LEAD_CONTATO where EMPRESA = :EMPRESA and "
                                "REVENDA = :REVENDA and CONTATO = :CONTATO order by ID_LEAD_VW desc"),
                 chave);
    const int id = lead.IsEmpty() ? 0 : lead.Fields(0).AsInteger();
    lead.Close();
    return id;
}

// Goes from the motive to its lead situation and from there to the code to send. The result is -1
// when the motive does not exist, has no matching situation, or the situation holds no code.
// NovaProvidencia passes the result on without changing it.
int TdmCACServer::BuscaCodigoEnvioVW(int Empresa, int Revenda, int Motivo) {
    TParams chave;
    Inteiro(chave, QStringLiteral("EMPRESA"), Empresa);
    Inteiro(chave, QStringLiteral("REVENDA"), Revenda);
    Inteiro(chave, QStringLiteral("MOTIVO"), Motivo);
    TSQLDataSet& codigo =
        Consulta(QStringLiteral("select S.CODIGO_ENVIO_VW from GER_MOTIVO M, CAC_SITUACAO_LEAD_VW S "
                                "where M.EMPRESA = :EMPRESA and M.REVENDA = :REVENDA and M.MOTIVO = "
                                ":MOTIVO and S.SITUACAO = M.SITUACAO_LEAD_VW"),
                 chave);
    const int resultado = codigo.IsEmpty() || codigo.Fields(0).IsNull() ? -1 : codigo.Fields(0).AsInteger();
    codigo.Close();
    return resultado;
}

// A start that fails leaves the flag down: the next update tries again.
void TdmCACServer::IniciaDLLLeadsVW() {
    // The library is loaded once and kept, so a second try after a refused start repeats the start
    // alone.
    if (!leadsVW_) {
        leadsVW_ = TSiblingLibrary::Load(QStringLiteral("VornLeadsVW"));
    }
    inicializouVornLeadsVW =
        leadsVW_->Export<decltype(&DLL_Inicializa_VornLeadsVW)>("DLL_Inicializa_VornLeadsVW")(
            dmConexao->SQLConnection, SiblingTextArg(Aplicacao->VersaoBD), iPvIDSessao) != 0;
}

// Sends one update of a lead as JSON and gives back the library's reply as text. A result of 0
// from the library is thrown with its reason. The content of the reply is not looked at here: a
// caller that cares whether the update was accepted passes it to ConfereRespostaLead, as
// NovaProvidencia does.
QString TdmCACServer::AtualizaLeadVW(int empresa, int revenda, int contato, int usuarioAtualizacao,
                                     int codigoAtualizacao, const QString& dataReagendamento, int idLead,
                                     bool reenvio, int sequenciaReenvio,
                                     const QString& dataAtualizacaoReenvio) {
    nlohmann::ordered_json lead;
    lead["Empresa"] = empresa;
    lead["Revenda"] = revenda;
    lead["Contato"] = contato;
    lead["UsuarioAtualizacao"] = usuarioAtualizacao;
    lead["CodigoAtualizacao"] = codigoAtualizacao;
    // toStdString gives UTF-8, which the JSON library requires when the object is written out as
    // text.
    lead["DataReagendamento"] = dataReagendamento.toStdString();
    lead["Reenvio"] = reenvio;
    lead["SequenciaReenvio"] = sequenciaReenvio;
    lead["DataAtualizacaoReenvio"] = dataAtualizacaoReenvio.toStdString();
    lead["IdLead"] = idLead;
    // The library is started at the first lead rather than with the program, so a branch that
    // sends none does without it.
    if (!inicializouVornLeadsVW) {
        IniciaDLLLeadsVW();
    }
    // The library receives the current application object and connection before each lead, as
    // CRM01 does for its own library, because company, branch or user may have changed since the
    // last one.
    leadsVW_->Export<decltype(&DLL_AtualizaTAplicacao_VornLeadsVW)>("DLL_AtualizaTAplicacao_VornLeadsVW")(
        Aplicacao, dmConexao->SQLConnection, iPvIDSessao);
    TSiblingText resposta(*leadsVW_);
    TSiblingText erro(*leadsVW_);
    const QString texto = QString::fromStdString(lead.dump());
    if (leadsVW_->Export<decltype(&DLL_AtualizaLead_VornLeadsVW)>("DLL_AtualizaLead_VornLeadsVW")(
            resposta.Out(), erro.Out(), SiblingTextArg(texto), iPvIDSessao) == 0) {
        throw ELibraryError(erro.Text());
    }
    return resposta.Text();
}

// Throws when the reply reports an error, that is, when its Codigo is greater than 0. The parser
// is told not to throw; a text that is not JSON then gives a value that is no object, and it is
// let through like a reply without Codigo.
void TdmCACServer::ConfereRespostaLead(const QString& resposta) {
    const nlohmann::json objeto = nlohmann::json::parse(resposta.toStdString(), nullptr, false);
    if (!objeto.is_object()) {
        return;
    }
    const auto codigo = objeto.find("Codigo");
    if (codigo == objeto.end()) {
        return;
    }
    // The code is accepted as a number or as text: 3 and "3" both give 3. A text that is no
    // number, or a value of another type, leaves 0 and raises nothing.
    qint64 valor = 0;
    if (codigo->is_number_integer()) {
        valor = codigo->get<qint64>();
    } else if (codigo->is_string()) {
        valor = QString::fromStdString(codigo->get<std::string>()).toLongLong();
    }
    if (valor > 0) {
        const auto descricao = objeto.find("Descricao");
        // The description is used only when it is a text; without one the exception still goes
        // out, with an empty message.
        throw Exception(descricao != objeto.end() && descricao->is_string()
                            ? QString::fromStdString(descricao->get<std::string>())
                            : QString());
    }
}

// Failures while the module goes are of no use to anybody any more.
void TdmCACServer::DataModuleDestroy() {
    // The destructor calls this, and an exception that left a destructor would end the program;
    // hence the handler that lets failures go. A library is finished only if its start had
    // succeeded.
    try {
        if (crm01_ && inicializouCRM01_) {
            crm01_->Export<decltype(&DLL_FinalizaCRM01)>("DLL_FinalizaCRM01")(iPvIDSessao);
        }
        if (leadsVW_ && inicializouVornLeadsVW) {
            leadsVW_->Export<decltype(&DLL_Finaliza_VornLeadsVW)>("DLL_Finaliza_VornLeadsVW")(iPvIDSessao);
        }
    } catch (const std::exception&) {
    }
}

// Takes the full dataset name, "sds" included.
void TdmCACServer::FechaSds(const QString& pNomeSds) {
    DataSetPorNome(pNomeSds).Close();
}

// Gives each field of an opened dataset its part in updates, replacing the flags it had. The key
// list is asked first, so a name in both lists counts as key. For sdsSubRamoAtividade,
// RAMO_ATIVIDADE and SUB_RAMO_ATIVIDADE find the row and the rest of the columns are just written.
void TdmCACServer::AjustaProviderFlags(TDataSet& DataSet, const QStringList& chave,
                                       const QStringList& semFlag) {
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField& campo = DataSet.Fields(i);
        if (chave.contains(campo.FieldName(), Qt::CaseInsensitive)) {
            campo.ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        } else if (semFlag.contains(campo.FieldName(), Qt::CaseInsensitive)) {
            campo.ProviderFlags = 0;
        } else {
            campo.ProviderFlags = pfInUpdate;
        }
    }
}

// Runs a query on the shared dataset sdsConsultaLoc1 and returns that dataset, not a copy. The
// next Consulta closes it and puts other rows in its place, so callers copy what they need, close
// it and only then call anything that may query again. That includes small helpers such as
// BuscaNumeroDN.
TSQLDataSet& TdmCACServer::Consulta(const QString& sql, const TParams& params) {
    sdsConsultaLoc1->Close();
    // The loop below walks the parameters that belong to the new statement, so the text has to be
    // set first. Matching goes by name: values that the statement does not mention are ignored,
    // which lets one list serve several queries.
    sdsConsultaLoc1->SetCommandText(sql);
    for (int i = 0; i < sdsConsultaLoc1->Params.Count(); ++i) {
        if (const TParam* valor = params.FindParam(sdsConsultaLoc1->Params[i].Name)) {
            sdsConsultaLoc1->Params[i].Assign(*valor);
        }
    }
    sdsConsultaLoc1->Open();
    return *sdsConsultaLoc1;
}

// An empty text gives no moment: the contact takes the database's clock.
double TdmCACServer::HoraContato(const QString& pDataHoraContato, int Empresa, int Revenda) {
    const double informada = pDataHoraContato.isEmpty() ? 0 : StrToDateTime(pDataHoraContato);
    // A given moment is used as it is, without rounding to a second and without a look at earlier
    // contacts. The test leaves out 0, the value that stands for no moment.
    if (informada > 0.5) {
        return informada;
    }
    // The day is the processing date and the time of day comes from the database. With processing
    // date 45000 and a database clock of 45001.25 the result is 45000.25, six in the morning of
    // the processing day.
    const double agora =
        SegundoInteiro(Int(Aplicacao->DataProcessamento) + Frac(dmGeral->DataHoraBD(false, true)));
    TParams params;
    Inteiro(params, QStringLiteral("EMPRESA"), Empresa);
    Inteiro(params, QStringLiteral("REVENDA"), Revenda);
    // One row through the index on (EMPRESA, REVENDA, DTA_CONTATO), however many contacts the
    // branch holds.
    const TPrimeiraLinha ultimo(
        *dmConexao->SQLConnection,
        QStringLiteral("select max(DTA_CONTATO) from CAC_CONTATO where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA"),
        params);
    // max answers with one row even when the branch has no contact, and the value in it is then
    // null; this is why both tests are needed.
    if (ultimo.IsEmpty() || ultimo.Nulo(0)) {
        return agora;
    }
    // The next second after the branch's latest contact keeps a burst in its order, as the wait
    // of one second did; past the bound the burst shares a second and its numbers keep the order.
    const double seguinte = SegundoInteiro(ultimo.DataHora(0)) + kUmSegundo;
    // With the clock at 10:00:00, a latest contact at 10:00:07 gives 10:00:08, and one at 09:59:00
    // gives 10:00:00, since the clock is the lower bound. A latest contact at 10:05:00 would ask
    // for 10:05:01, but the limit of one minute gives 10:01:00.
    return std::max(agora, std::min(seguinte, agora + kAdiantamentoMaximo));
}

// Notices go out with sender 0. The moment is a wish: GravaMensagemHoraLivre moves it to a later
// second when the one asked for is taken.
void TdmCACServer::GravaAviso(int usuarioDestino, const QString& assunto, const QString& texto,
                              double quando) {
    GravaMensagemHoraLivre(*sdsConsultaLoc2->SQLConnection(), 0, usuarioDestino, assunto, texto, quando);
}

// Reads for the session's company and branch, not for those of a contact. A missing row gives an
// empty text, and the callers then leave the column null.
QString TdmCACServer::BuscaNumeroDN() {
    TParams params;
    Inteiro(params, QStringLiteral("EMPRESA"), Aplicacao->Empresa);
    Inteiro(params, QStringLiteral("REVENDA"), Aplicacao->Revenda);
    TSQLDataSet& dn = Consulta(
        QStringLiteral("select NUMERO_DN from REN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        params);
    const QString numero = dn.IsEmpty() ? QString() : dn.Fields(0).AsString();
    dn.Close();
    return numero;
}

// Answers "S" or "N", the form in which the contact's column takes it. One matching vehicle is
// enough, so the query asks just for a constant and no value is read from it.
QString TdmCACServer::ClientePossuiVeiculoRenault(int Cliente) {
    TParams params;
    Inteiro(params, QStringLiteral("CLIENTE"), Cliente);
    TSQLDataSet& veiculo = Consulta(
        QStringLiteral("select 1 from OFI_FICHA_PROPRIETARIO P, OFI_FICHA_SEGUIMENTO S, REN_MOLICAR M where "
                       "P.CLIENTE = :CLIENTE and S.CHASSI = P.CHASSI and M.MOLICAR = S.MOLICAR and M.MARCA = "
                       "'RENAULT'"),
        params);
    const bool possui = !veiculo.IsEmpty();
    veiculo.Close();
    return possui ? QStringLiteral("S") : QStringLiteral("N");
}

// Opens a contact: draws its number, fixes its moment, reads customer and branch, writes notices,
// inserts the row, closes the phone contact that led to it and brings the customer's phones up to
// date, all as one unit. It gives back the number. The result is 0 when no number can be drawn or
// the insert itself fails; the reason, where there is one, goes to cbPfMensagem. Any other failure
// is undone and thrown on.
int TdmCACServer::NovoContato(const QString& Situacao, const QString& Des_Contato,
                              const QString& Ativo_Passivo, const QString& Origem, int Departamento, int Tipo,
                              int Sub_Tipo, int Usuario, int Encaminhado, int Cliente, int Forma,
                              int Origem_Trafego, int Empresa, int Revenda, int ContatoOrigem,
                              TJSONCallback* cbPfMensagem, const QString& pDataHoraContato,
                              const QString& TipoAtendimento, const QString& TipoTrafego, int Ano_Agenda,
                              int Mes_Agenda) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // The caller's transaction (an imported invoice) keeps its own work when this contact fails.
    const bool transacaoPropria = !conexao.InTransaction();
    if (transacaoPropria) {
        conexao.StartTransaction();
    } else {
        sdsExecutaDML->PSStartSavepoint();
    }
    // The shared datasets are closed first, because the step that failed may have left one open,
    // and then exactly what this call began is undone: its transaction or its savepoint.
    auto desfaz = [&] {
        sdsConsultaLoc1->Close();
        sdsConsultaLoc2->Close();
        if (transacaoPropria) {
            conexao.Rollback();
        } else {
            sdsExecutaDML->PSEndSavepoint(false);
        }
    };
    // True just around the insert. The handlers at the end use it to tell a refused row, which is
    // explained to the user, from any other failure, which is thrown on.
    bool gravando = false;
    try {
        // A counter that cannot be drawn ends the call with 0 and its reason, as the contact's own
        // failures do; the caller does not expect it to raise.
        qint64 numero = 0;
        try {
            numero = dmGeral->BuscaProximoNumeroTran(
                &conexao, Empresa, Revenda, QStringLiteral("CAC_CONTATO"), QStringLiteral("CONTATO"), 1);
        } catch (const Exception& erro) {
            desfaz();
            if (cbPfMensagem != nullptr) {
                cbPfMensagem->Execute(
                    nlohmann::json((QStringLiteral("mtError#$#") + erro.Message()).toStdString()));
            }
            return 0;
        }
        // A number of 0 counts as not drawn. The call ends as for an error, but without a message,
        // since there is no reason to give.
        if (numero == 0) {
            desfaz();
            return 0;
        }
        const double dataHora = HoraContato(pDataHoraContato, Empresa, Revenda);
        // The notices go by the first letter of Origem, while the lead and phone rules further
        // down compare the whole text. An empty Origem gives a null character, which matches none
        // of the letters.
        const QChar origem = Origem.isEmpty() ? QChar() : Origem.at(0);
        const bool visita = origem == QLatin1Char('O') || origem == QLatin1Char('V');

        // The customer.
        TParams chaveCliente;
        Inteiro(chaveCliente, QStringLiteral("CLIENTE"), Cliente);
        const TPrimeiraLinha cliente(
            conexao,
            QStringLiteral(
                "select NOME, DDD_TELEFONE, TELEFONE, DDD_CELULAR, CELULAR, DDD_FAX, FAX, TIPOCLI, "
                "CLIENTE_VIP, USU_INDICOU_VIP from FAT_CLIENTE where CLIENTE = :CLIENTE"),
            chaveCliente);
        // A customer that is not found does not stop the contact: name and category stay empty,
        // the phones stay 0 and are written as null, and the refresh of the other contacts is left
        // out.
        const bool achouCliente = !cliente.IsEmpty();
        QString nome, categoria, vip;
        qint64 telefones[6] = {0, 0, 0, 0, 0, 0};  // DDD, phone, mobile DDD, mobile, fax DDD, fax
        int usuarioVip = 0;
        if (achouCliente) {
            nome = cliente.Texto(0);
            for (int i = 0; i < 6; ++i) {
                // Columns 1 to 6 of the query land in positions 0 to 5, with each area code just
                // before its number. RefreshTelefones relies on the same order, so the query, this
                // array and its column list change together.
                telefones[i] = cliente.Inteiro(1 + i);
            }
            categoria = cliente.Texto(7).left(1);
            vip = cliente.Texto(8);
            usuarioVip = static_cast<int>(cliente.Inteiro(9));
        }

        // The branch's contact parameters.
        TParams chaveRevenda;
        Inteiro(chaveRevenda, QStringLiteral("EMPRESA"), Empresa);
        Inteiro(chaveRevenda, QStringLiteral("REVENDA"), Revenda);
        const TPrimeiraLinha parametro(
            conexao,
            QStringLiteral("select TIPO_ATENDIMENTO, ALERTA_CLIENTE_RECLAMACAO, VALIDADE_RECLAMACAO_CLIENTE, "
                           "USU_ALERTA_CLIENTE_RECLAMACAO, MAIL_USU_C1, MAIL_USU_C2, MAIL_USU_C3 from "
                           "CAC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
            chaveRevenda);
        QString tipoAtendimento = TipoAtendimento;
        QString alertaReclamacao, usuariosReclamacao, rotuloCategoria, usuariosCategoria;
        int validadeReclamacao = 0;
        if (!parametro.IsEmpty()) {
            // A type given by the caller wins; the branch's own is just the default.
            if (tipoAtendimento.isEmpty()) {
                tipoAtendimento = parametro.Texto(0);
            }
            alertaReclamacao = parametro.Texto(1);
            validadeReclamacao = static_cast<int>(parametro.Inteiro(2));
            usuariosReclamacao = parametro.Texto(3);
            if (visita) {
                static const char* const kRotulos[3] = {"Ouro", "Prata", "Bronze"};
                // The category's digit becomes an index: "1" gives 0, "2" gives 1, "3" gives 2.
                // Category "2" is thus called "Prata" and takes column 4 + 1, MAIL_USU_C2. An
                // empty category gives -1 and a letter such as "A" gives 16; both fall outside the
                // range, and no special notice is sent.
                const int indice = categoria.isEmpty() ? -1 : categoria.at(0).unicode() - '1';
                if (indice >= 0 && indice < 3) {
                    rotuloCategoria = QString::fromLatin1(kRotulos[indice]);
                    usuariosCategoria = parametro.Texto(4 + indice);  // MAIL_USU_C1..C3
                }
            }
        }

        // Runs through Consulta, so no other result of that dataset may still be in use when it is
        // called. Both places that use it respect this. An unknown department gives an empty name,
        // and the notice is still written.
        auto nomeDepartamento = [&] {
            TParams chave(chaveRevenda);
            Inteiro(chave, QStringLiteral("DEPARTAMENTO"), Departamento);
            TSQLDataSet& departamento = Consulta(
                QStringLiteral("select NOME from GER_DEPARTAMENTO where EMPRESA = :EMPRESA and REVENDA = "
                               ":REVENDA and DEPARTAMENTO = :DEPARTAMENTO"),
                chave);
            const QString nomeDepto = departamento.IsEmpty() ? QString() : departamento.Fields(0).AsString();
            departamento.Close();
            return nomeDepto;
        };
        // The database's time is read only for the notices that carry it.
        std::optional<double> agoraLido;
        // The first reading is kept and given back to the later notices. All of them then count
        // from one moment, which keeps the offsets of 2 and 5 seconds meaningful.
        auto agora = [&agoraLido] {
            if (!agoraLido) {
                agoraLido = Aplicacao->DataHora(false, true);
            }
            return *agoraLido;
        };

        // Notices of special and VIP customers.
        if (visita) {
            const QString departamento = nomeDepartamento();
            if (!rotuloCategoria.isEmpty() && !usuariosCategoria.isEmpty()) {
                const QString texto = QStringLiteral("Foi aberto um contato para o cliente ") +
                                      rotuloCategoria + QStringLiteral(" [") + nome +
                                      QStringLiteral("] no departamento de ") + departamento;
                TParams nenhum;
                TSQLDataSet& usuarios =
                    Consulta(QStringLiteral("select USUARIO from GER_USUARIO order by USUARIO"), nenhum);
                // The recipients are gathered first and written to after the query is closed.
                // Going through the registered users rather than the list means that a number
                // without a user gets no notice, and a number listed twice gets one.
                QList<int> destinos;
                const QList<int> lista = ListaUsuarios(usuariosCategoria);
                for (usuarios.First(); !usuarios.Eof(); usuarios.Next()) {
                    if (lista.contains(usuarios.Fields(0).AsInteger())) {
                        destinos.append(usuarios.Fields(0).AsInteger());
                    }
                }
                usuarios.Close();
                for (int destino : destinos) {
                    GravaAviso(destino, QStringLiteral("VISITA DE CLIENTE ESPECIAL"), texto, agora());
                }
            }
            // Independent of the category above: the same visit can give a notice to both groups.
            // The five seconds set this one after those of the category.
            if (vip == QLatin1String("S") && usuarioVip > 0) {
                GravaAviso(usuarioVip, QStringLiteral("VISITA DE CLIENTE VIP"),
                           QStringLiteral("Foi aberto um contato para o cliente VIP [") + nome +
                               QStringLiteral("] no departamento de ") + departamento,
                           agora() + 5 * kUmSegundo);
            }
        }

        // Notices of customers with complaints.
        if (alertaReclamacao == QLatin1String("S") && !usuariosReclamacao.isEmpty() &&
            (visita || origem == QLatin1Char('P'))) {
            // The query below asks whether this customer has, in this branch, a contact whose type
            // is described as a complaint or a follow-up marked with RECLAMACAO = 'S'. The key
            // starts as a copy of the branch's, and the customer is added to it.
            TParams chave(chaveRevenda);
            Inteiro(chave, QStringLiteral("CLIENTE"), Cliente);
            QString sql = QStringLiteral(
                "select 1 from CAC_CONTATO C where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and "
                "C.CLIENTE = "
                ":CLIENTE and (exists (select 1 from CAC_TIPO_CONTATO T where T.EMPRESA = C.EMPRESA and "
                "T.TIPO_CONTATO = C.TIPO_CONTATO and T.DES_TIPO_CONTATO = 'RECLAMAÇÃO') or exists (select 1 "
                "from "
                "CAC_PROVIDENCIA P where P.EMPRESA = C.EMPRESA and P.REVENDA = C.REVENDA and P.CONTATO = "
                "C.CONTATO "
                "and P.RECLAMACAO = 'S'))");
            // The validity counts in months: with 6, on 15 July, contacts from 15 January onwards
            // are considered. With 0 or less the condition is left out and complaints of any age
            // count. The parameter is created together with its condition, so both exist or
            // neither does.
            if (validadeReclamacao > 0) {
                sql += QStringLiteral(" and C.DTA_CONTATO >= :DESDE");
                chave.CreateParam(ftDateTime, QStringLiteral("DESDE"))
                    .SetAsDateTime(IncMonth(agora(), -validadeReclamacao));
            }
            TSQLDataSet& reclamacoes = Consulta(sql, chave);
            const bool temReclamacao = !reclamacoes.IsEmpty();
            reclamacoes.Close();
            if (temReclamacao) {
                const QString texto = QStringLiteral("Foi aberto um contato para o cliente [") + nome +
                                      QStringLiteral("] no departamento de ") + nomeDepartamento();
                // Each number in the list gets its notice directly, without the look at the
                // registered users that the category's notices have.
                for (int destino : ListaUsuarios(usuariosReclamacao)) {
                    GravaAviso(destino, QStringLiteral("ATENDIMENTO P/CLIENTE COM RECLAMAÇÃO"), texto,
                               agora() + 2 * kUmSegundo);
                }
            }
        }

        // Pre-sale number, drawn inside the same transaction.
        iPbPrevenda = 0;
        // The number in iPbPrevenda is set back to 0 just before, so that a contact without a
        // pre-sale does not take over the number of the one before it; inteiroOuNulo later writes
        // that 0 as null. A member carries the number so that it can still be read after the call.
        if (bPbPrevenda) {
            iPbPrevenda = int(dmGeral->BuscaProximoNumeroTran(
                &conexao, Empresa, Revenda, QStringLiteral("GER_NUMERADOR"), QStringLiteral("PRE_VENDA"), 1));
        }

        // The contact row.
        TParams& linha = LinhaDoContato();
        // Writes a text only when there is one. LinhaDoContato has emptied the row, so a skipped
        // column goes into the insert as null and not as an empty text. The helper below does the
        // same for numbers under 1.
        auto texto = [&linha](TColunaContato coluna, const QString& valor) {
            if (!valor.isEmpty()) {
                linha[coluna].SetAsString(valor);
            }
        };
        auto inteiroOuNulo = [&linha](TColunaContato coluna, qint64 valor) {
            if (valor >= 1) {
                linha[coluna].SetAsInteger(valor);
            }
        };
        linha[cEmpresa].SetAsInteger(Empresa);
        linha[cRevenda].SetAsInteger(Revenda);
        linha[cContato].SetAsInteger(numero);
        linha[cDtaContato].SetAsDateTime(dataHora);
        texto(cSituacao, Situacao);
        // Apostrophes are taken out of the description before it is stored: "copo d'agua" is kept
        // as "copo dagua".
        texto(cDesContato, QString(Des_Contato).remove(QLatin1Char('\'')));
        texto(cAtivoPassivo, Ativo_Passivo);
        linha[cDepartamento].SetAsInteger(Departamento);
        linha[cTipoContato].SetAsInteger(Tipo);
        linha[cSubTipoContato].SetAsInteger(Sub_Tipo);
        linha[cUsuarioAbriu].SetAsInteger(Usuario);
        linha[cEncaminhadoOriginal].SetAsInteger(Encaminhado);
        linha[cEncaminhado].SetAsInteger(Encaminhado);
        linha[cCliente].SetAsInteger(Cliente);
        linha[cFormaContato].SetAsInteger(Forma);
        linha[cOrigemTrafego].SetAsInteger(Origem_Trafego);
        texto(cTipoTrafego, TipoTrafego);
        texto(cOrigem, Origem);
        inteiroOuNulo(cContatoOrigem, ContatoOrigem);
        inteiroOuNulo(cMesAgendamento, Mes_Agenda);
        inteiroOuNulo(cAnoAgendamento, Ano_Agenda);
        // Phones of any length are kept, nine-digit numbers as well.
        inteiroOuNulo(cDdd1, telefones[0]);
        inteiroOuNulo(cTelefone1, telefones[1]);
        // Set to 1 when the customer has a first phone and left null otherwise.
        inteiroOuNulo(cMelhorTelefone, telefones[1] >= 1 ? 1 : 0);
        inteiroOuNulo(cDdd2, telefones[2]);
        // The fax pair, positions 4 and 5, has no column in this row; RefreshTelefones writes it
        // further down.
        inteiroOuNulo(cTelefone2, telefones[3]);
        inteiroOuNulo(cCampanha, CampanhaDoContato(Origem));
        // The lead columns are filled for this brand and this origin alone. For other contacts
        // they stay in the statement as null, which keeps the column list, and with it the
        // remembered insert text, the same from contact to contact.
        const bool lead = Aplicacao->Marca() == QLatin1String("RENA") && Origem == QLatin1String("V");
        if (lead) {
            TParam& codigoLead = linha[cCodigoLead];
            TParam& codigoOrigem = linha[cCodigoOrigem];
            TParam& statusLead = linha[cStatusLeads];
            TParam& numeroDN = linha[cNumeroDN];
            TParam& clienteMarca = linha[cClienteMarca];
            TParam& dataLead = linha[cDtaLeads];
            TParam& contemplacao = linha[cContemplacao];
            TParam& horario = linha[cHorario];
            // The contact's own number serves as the lead's code on both sides, because the lead
            // is born here with the contact.
            codigoLead.SetAsString(Txt(numero));
            codigoOrigem.SetAsString(Txt(numero));
            statusLead.SetAsInteger(4);
            const QString dn = BuscaNumeroDN();
            if (!dn.isEmpty()) {
                numeroDN.SetAsString(dn);
            }
            clienteMarca.SetAsString(ClientePossuiVeiculoRenault(Cliente));
            dataLead.SetAsDateTime(dataHora);
            contemplacao.SetAsString(QStringLiteral("*"));
            horario.SetAsString(QStringLiteral("01"));
        }
        texto(cTipoAtendimento, tipoAtendimento);
        inteiroOuNulo(cPreVenda, iPbPrevenda);

        // Raised only now: what comes before is lookups, notices and the pre-sale number, whose
        // failures are no fault of the contact's row and must reach the caller as they are.
        gravando = true;
        // The row's parameters bind as they are: each names its own column once.
        conexao.Execute(TextoInsert(QStringLiteral("CAC_CONTATO"), linha), &linha);
        gravando = false;

        // The call in progress led to this service: its phone contact is closed in the same
        // transaction, and the call is let go only once everything is written.
        const bool fechaLigacao =
            dmGeral->NroLigacaoTelefonica() > 0 &&
            (Origem == QLatin1String("O") || Origem == QLatin1String("V") || Origem == QLatin1String("P"));
        if (fechaLigacao) {
            dmGeral->FechaContatoLigacaoTel(Empresa, Revenda, Cliente, numero,
                                            dmGeral->DDDLigacaoTelefonica(), dmGeral->NroLigacaoTelefonica(),
                                            Origem);
        }
        // Runs after the insert, so the new contact is also found when its situation is 'A'; this
        // is how it comes to its fax columns.
        if (achouCliente) {
            RefreshTelefones(Cliente, telefones);
        }
        if (transacaoPropria) {
            conexao.Commit();
        } else {
            sdsExecutaDML->PSEndSavepoint(true);
        }
        // Kept apart from the closing above: if the commit fails, the call's number and area code
        // are still there for another try.
        if (fechaLigacao) {
            dmGeral->SetNroLigacaoTelefonica(0);
            dmGeral->SetDDDLigacaoTelefonica(0);
        }
        return int(numero);
    } catch (const Exception& erro) {
        desfaz();
        // A failure outside the insert has been undone by now and goes on unchanged to the caller,
        // who must be ready for an exception as well as for a result of 0.
        if (!gravando) {
            throw;
        }
        if (cbPfMensagem != nullptr) {
            cbPfMensagem->Execute(nlohmann::json(
                ErroGravacaoContato(erro.Message(), Departamento, Tipo, Sub_Tipo, Forma).toStdString()));
        }
        return 0;
    } catch (...) {
        // Whatever is not a platform exception, such as an error from the standard library, is
        // also undone before it leaves; otherwise the transaction or savepoint would stay open.
        desfaz();
        throw;
    }
}

// Copies the customer's known phones to that customer's open contacts, in whatever branch, where
// at least one of them differs. A number of 0 means unknown and is skipped, so it does not wipe
// out a phone that a contact already has. It starts no transaction of its own and works inside the
// caller's.
void TdmCACServer::RefreshTelefones(int Cliente, const qint64 (&telefones)[6]) {
    static const char* const kColunas[6] = {"DDD_1",      "TELEFONE_1", "DDD_2",
                                            "TELEFONE_2", "DDD_3",      "TELEFONE_3"};
    TParams params;
    Inteiro(params, QStringLiteral("CLIENTE"), Cliente);
    QStringList diferencas;
    QStringList atribuicoes;
    for (int i = 0; i < 6; ++i) {
        if (telefones[i] == 0) {
            continue;
        }
        const QString coluna = QString::fromLatin1(kColunas[i]);
        // The "V" in front tells the new value from the column: DDD_1 is compared with :VDDD_1. It
        // also keeps these names apart from the row's key, on which the binding further down
        // depends.
        Inteiro(params, QStringLiteral("V") + coluna, telefones[i]);
        // In SQL a comparison with null is not true, so "DDD_1 <> :VDDD_1" alone would pass over
        // contacts that have no phone yet.
        diferencas.append(QStringLiteral("(") + coluna + QStringLiteral(" <> :V") + coluna +
                          QStringLiteral(" or ") + coluna + QStringLiteral(" is null)"));
        // A contact that is found gets every known phone, not just the one that differs.
        atribuicoes.append(coluna + QStringLiteral(" = :V") + coluna);
    }
    // Without a known phone the condition would be empty and the statement incomplete, so nothing
    // is asked or written.
    if (diferencas.isEmpty()) {
        return;
    }
    TSQLDataSet& abertos = Consulta(
        QStringLiteral("select EMPRESA, REVENDA, CONTATO from CAC_CONTATO where SITUACAO = 'A' and CLIENTE = "
                       ":CLIENTE and (") +
            diferencas.join(QStringLiteral(" or ")) + QStringLiteral(")"),
        params);
    // The list stays open on sdsConsultaLoc1 while the updates run on sdsConsultaLoc2. Calling
    // Consulta inside this loop would close the list being read.
    for (abertos.First(); !abertos.Eof(); abertos.Next()) {
        sdsConsultaLoc2->Close();
        sdsConsultaLoc2->SetCommandText(
            QStringLiteral("update CAC_CONTATO set ") + atribuicoes.join(QStringLiteral(", ")) +
            QStringLiteral(" where CONTATO = :CONTATO and CLIENTE = :CLIENTE and EMPRESA "
                           "= :EMPRESA and REVENDA = :REVENDA"));
        for (int i = 0; i < sdsConsultaLoc2->Params.Count(); ++i) {
            TParam& param = sdsConsultaLoc2->Params[i];
            // The phones and the customer come from params. What is not found there is EMPRESA,
            // REVENDA or CONTATO, and is taken from the field of the same name in the current row.
            if (const TParam* valor = params.FindParam(param.Name)) {
                param.Assign(*valor);
            } else {
                param.SetAsInteger(abertos.FieldByName(param.Name).AsLargeInt());
            }
        }
        sdsConsultaLoc2->ExecSQL();
    }
    abertos.Close();
}

// Opens a contact inside the caller's transaction. It starts none and sets no savepoint, so a
// failure goes to the caller, who has to undo the work. Unlike NovoContato it sends no notices,
// leaves other contacts alone and takes the phones as texts from the caller. The company is the
// session's, and so is the branch when revenda is 0.
int TdmCACServer::NovoContatoTran(const QString& Situacao, const QString& Des_Contato,
                                  const QString& Ativo_Passivo, const QString& Origem, int Departamento,
                                  int Tipo, int Sub_Tipo, int Usuario, int Encaminhado, int Cliente,
                                  int Forma, int Origem_Trafego, const QString& TipoAtendimento,
                                  const QString& TipoTrafego, const QString& DDD_1, const QString& Telefone_1,
                                  const QString& Telefone_2, const QString& Telefone_3, int revenda) {
    const int empresa = Aplicacao->Empresa;
    const int filial = revenda == 0 ? Aplicacao->Revenda : revenda;
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    const qint64 numero = dmGeral->BuscaProximoNumeroTran(
        &conexao, empresa, filial, QStringLiteral("CAC_CONTATO"), QStringLiteral("CONTATO"), 1);
    QString tipoAtendimento = TipoAtendimento;
    // The branch's parameter is read only when the caller gives no type. If it gives none either,
    // the column is left out of the insert.
    if (tipoAtendimento.isEmpty()) {
        TParams chave;
        Inteiro(chave, QStringLiteral("EMPRESA"), empresa);
        Inteiro(chave, QStringLiteral("REVENDA"), filial);
        TSQLDataSet& parametro =
            Consulta(QStringLiteral("select TIPO_ATENDIMENTO from CAC_PARAMETRO where EMPRESA = "
                                    ":EMPRESA and REVENDA = :REVENDA"),
                     chave);
        if (!parametro.IsEmpty()) {
            tipoAtendimento = parametro.Fields(0).AsString();
        }
        parametro.Close();
    }
    // The same mix as in HoraContato, processing date and database time, but taken as it is: it is
    // not cut to a whole second and not moved past the branch's latest contact.
    const double dataHora = Int(Aplicacao->DataProcessamento) + Frac(dmGeral->DataHoraBD(false, true));

    TParams linha;
    Inteiro(linha, QStringLiteral("EMPRESA"), empresa);
    Inteiro(linha, QStringLiteral("REVENDA"), filial);
    Inteiro(linha, QStringLiteral("CONTATO"), numero);
    linha.CreateParam(ftDateTime, QStringLiteral("DTA_CONTATO")).SetAsDateTime(dataHora);
    linha.CreateParam(ftString, QStringLiteral("SITUACAO")).SetAsString(Situacao);
    linha.CreateParam(ftString, QStringLiteral("DES_CONTATO")).SetAsString(Des_Contato);
    linha.CreateParam(ftString, QStringLiteral("ATIVO_PASSIVO")).SetAsString(Ativo_Passivo);
    Inteiro(linha, QStringLiteral("DEPARTAMENTO"), Departamento);
    Inteiro(linha, QStringLiteral("TIPO_CONTATO"), Tipo);
    Inteiro(linha, QStringLiteral("SUB_TIPO_CONTATO"), Sub_Tipo);
    Inteiro(linha, QStringLiteral("USUARIO_ABRIU"), Usuario);
    Inteiro(linha, QStringLiteral("USUARIO_ENCAMINHADO_ORIGINAL"), Encaminhado);
    Inteiro(linha, QStringLiteral("USUARIO_ENCAMINHADO"), Encaminhado);
    Inteiro(linha, QStringLiteral("CLIENTE"), Cliente);
    Inteiro(linha, QStringLiteral("FORMA_CONTATO"), Forma);
    Inteiro(linha, QStringLiteral("ORIGEM_TRAFEGO"), Origem_Trafego);
    linha.CreateParam(ftString, QStringLiteral("ORIGEM")).SetAsString(Origem);
    // The letter N turns the text into a number; an empty text leaves the column null.
    FormataValorCampo(linha, QStringLiteral("DDD_1"), DDD_1, QStringLiteral("N"));
    FormataValorCampo(linha, QStringLiteral("TELEFONE_1"), Telefone_1, QStringLiteral("N"));
    FormataValorCampo(linha, QStringLiteral("TELEFONE_2"), Telefone_2, QStringLiteral("N"));
    FormataValorCampo(linha, QStringLiteral("TELEFONE_3"), Telefone_3, QStringLiteral("N"));
    // Here an optional column is left out when it has no value, so the column list differs between
    // contacts and TextoInsert makes its text again whenever it changes.
    if (const int campanha = CampanhaDoContato(Origem); campanha > 0) {
        Inteiro(linha, QStringLiteral("CAMPANHA"), campanha);
    }
    if (!tipoAtendimento.isEmpty()) {
        FormataValorCampo(linha, QStringLiteral("TIPO_ATENDIMENTO"), tipoAtendimento, QStringLiteral("A"));
    }
    if (!TipoTrafego.isEmpty()) {
        FormataValorCampo(linha, QStringLiteral("TIPO_TRAFEGO"), TipoTrafego, QStringLiteral("A"));
    }
    // The same brand and origin rule as in NovoContato, with the same fixed values. A change to
    // the lead columns has to be made in both methods.
    if (Aplicacao->Marca() == QLatin1String("RENA") && Origem == QLatin1String("V")) {
        FormataValorCampo(linha, QStringLiteral("CODIGO_LEAD_NA_RENAULT"), Txt(numero), QStringLiteral("A"));
        FormataValorCampo(linha, QStringLiteral("CODIGO_LEAD_NA_ORIGEM"), Txt(numero), QStringLiteral("A"));
        Inteiro(linha, QStringLiteral("STATUS_LEADS"), 4);
        FormataValorCampo(linha, QStringLiteral("NUMERO_DN"), BuscaNumeroDN(), QStringLiteral("A"));
        FormataValorCampo(linha, QStringLiteral("EH_CLIENTE_RENAULT"), ClientePossuiVeiculoRenault(Cliente),
                          QStringLiteral("A"));
        linha.CreateParam(ftDateTime, QStringLiteral("DTA_LEADS_ORIGEM")).SetAsDateTime(dataHora);
        FormataValorCampo(linha, QStringLiteral("SITUACAO_CONTEMPLACAO"), QStringLiteral("*"),
                          QStringLiteral("A"));
        FormataValorCampo(linha, QStringLiteral("HORARIO_ATENDIMENTO"), QStringLiteral("01"),
                          QStringLiteral("A"));
    }
    sdsExecutaDML->Close();
    // The text is set before the values because the parameters are looked up by name in the new
    // statement. Text and values come from the same list, so each name is found.
    sdsExecutaDML->SetCommandText(TextoInsert(QStringLiteral("CAC_CONTATO"), linha));
    for (int i = 0; i < linha.Count(); ++i) {
        sdsExecutaDML->Params.ParamByName(linha[i].Name).Assign(linha[i]);
    }
    sdsExecutaDML->ExecSQL();
    return int(numero);
}

// Runs a statement on sdsConsultaLoc2 and gives back what ExecSQL returns. Each parameter the
// statement names must be in params, since it is fetched with ParamByName; Consulta, in contrast,
// passes over those it does not find. Values that the statement does not name do no harm. The
// separate dataset leaves a result of Consulta open and readable.
int TdmCACServer::Executa(const QString& sql, const TParams& params) {
    sdsConsultaLoc2->Close();
    sdsConsultaLoc2->SetCommandText(sql);
    for (int i = 0; i < sdsConsultaLoc2->Params.Count(); ++i) {
        sdsConsultaLoc2->Params[i].Assign(params.ParamByName(sdsConsultaLoc2->Params[i].Name));
    }
    return sdsConsultaLoc2->ExecSQL();
}

// Puts GravaAtividade inside a transaction or savepoint and turns a standard exception into false
// and a warning in the log. The caller must look at the result, for nothing is thrown or sent to
// the callback, which is not used. Whether a transaction is running is asked of the connection;
// pEmTransacao does not decide it.
bool TdmCACServer::PostCacAtividade(int pEmpresa, int pRevenda, int pContato, const QString& pAtividade,
                                    TJSONCallback*, int pFicha, const QString& pStatus,
                                    const QString& pDtaContatoAgendado, const QString& pDtaContatoRealizado,
                                    const QString& pObservacao, bool pEmTransacao, const QString& pChassi,
                                    int pAvaliacao, const QString& pNumeroNotaFiscal,
                                    const QString& pSerieNotaFiscal, const QString& pTipoTransacao,
                                    const QString& pContador) {
    // A failure used to leave the statements before it written (a temperature without its
    // activity): the activity, the card and the order now go together.
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    const bool transacaoPropria = !conexao.InTransaction();
    if (transacaoPropria) {
        conexao.StartTransaction();
    } else {
        sdsExecutaDML->PSStartSavepoint();
    }
    try {
        GravaAtividade(pEmpresa, pRevenda, pContato, pAtividade, pFicha, pStatus, pDtaContatoAgendado,
                       pDtaContatoRealizado, pObservacao, pEmTransacao, pChassi, pAvaliacao,
                       pNumeroNotaFiscal, pSerieNotaFiscal, pTipoTransacao, pContador);
        if (transacaoPropria) {
            conexao.Commit();
        } else {
            sdsExecutaDML->PSEndSavepoint(true);
        }
        return true;
    } catch (const std::exception& e) {
        // The step that failed may have left its query open; it is closed before the work is
        // undone.
        sdsConsultaLoc1->Close();
        if (transacaoPropria) {
            conexao.Rollback();
        } else {
            sdsExecutaDML->PSEndSavepoint(false);
        }
        qWarning("Atividade %s do contato %d não gravada: %s", qUtf8Printable(pAtividade), pContato,
                 e.what());
        return false;
    }
}

// Finishes the pending activity or adds a new one, then moves the card's temperature if the
// activity calls for it, and records such a change as an activity "FSR" by calling itself once
// more. It has no transaction of its own and throws on failure: go through PostCacAtividade, so
// that the activity, the card and the order stand or fall together.
void TdmCACServer::GravaAtividade(int pEmpresa, int pRevenda, int pContato, const QString& pAtividade,
                                  int pFicha, const QString& pStatus, const QString& pDtaContatoAgendado,
                                  const QString& pDtaContatoRealizado, const QString& pObservacao, bool,
                                  const QString& pChassi, int pAvaliacao, const QString& pNumeroNotaFiscal,
                                  const QString& pSerieNotaFiscal, const QString& pTipoTransacao,
                                  const QString& pContador) {
    // Gives the card's new temperature for an activity code. Several codes may lead to the same
    // letter, as FSP, PNF and CBF do to "P". A code that is not listed, such as RTD, leaves the
    // card as it is.
    static const QHash<QString, QString> kTemperaturas{
        {QStringLiteral("NEG"), QStringLiteral("A")}, {QStringLiteral("D"), QStringLiteral("D")},
        {QStringLiteral("ENT"), QStringLiteral("E")}, {QStringLiteral("BFT"), QStringLiteral("F")},
        {QStringLiteral("I"), QStringLiteral("I")},   {QStringLiteral("DES"), QStringLiteral("K")},
        {QStringLiteral("FSP"), QStringLiteral("P")}, {QStringLiteral("PNF"), QStringLiteral("P")},
        {QStringLiteral("CBF"), QStringLiteral("P")}, {QStringLiteral("PFO"), QStringLiteral("U")},
        {QStringLiteral("BRE"), QStringLiteral("X")}, {QStringLiteral("QOR"), QStringLiteral("A")},
    };
    TParams chave;
    Inteiro(chave, QStringLiteral("EMPRESA"), pEmpresa);
    Inteiro(chave, QStringLiteral("REVENDA"), pRevenda);
    Inteiro(chave, QStringLiteral("CONTATO"), pContato);
    // These three values are prepared once for both ways below. An empty text gives a parameter
    // without a value, and that null is carried on by Assign.
    TParams valores;
    FormataValorCampo(valores, QStringLiteral("DTA_CONTATO_AGENDADO"), pDtaContatoAgendado,
                      QStringLiteral("H"));
    FormataValorCampo(valores, QStringLiteral("DTA_CONTATO_REALIZADO"), pDtaContatoRealizado,
                      QStringLiteral("H"));
    FormataValorCampo(valores, QStringLiteral("OBSERVACAO"), pObservacao, QStringLiteral("A"));

    // With 0 the card is taken from the contact's first activity, the one with the lowest
    // ID_ATIVIDADE. A contact without activities keeps 0, and the activity is stored with that.
    int ficha = pFicha;
    if (ficha == 0) {
        TSQLDataSet& primeira =
            Consulta(QStringLiteral("select FICHA from CAC_ATIVIDADE where EMPRESA = :EMPRESA and "
                                    "REVENDA = :REVENDA and CONTATO = :CONTATO order by "
                                    "ID_ATIVIDADE"),
                     chave);
        ficha = primeira.IsEmpty() ? 0 : primeira.Fields(0).AsInteger();
        primeira.Close();
    }
    // A status from the caller wins. Without one, RTD is stored as "N" and any other activity as
    // "R". Some later steps test pStatus, the value as it was passed, and not this one.
    const QString status = !pStatus.isEmpty()                   ? pStatus
                           : pAtividade == QLatin1String("RTD") ? QStringLiteral("N")
                                                                : QStringLiteral("R");
    TParams atividade(chave);
    Inteiro(atividade, QStringLiteral("FICHA"), ficha);
    atividade.CreateParam(ftString, QStringLiteral("COD_ATIVIDADE")).SetAsString(pAtividade);
    // Looks for the activity of the same code and card that is still pending, status 'P'. The
    // descending order puts the newest first, and that is the one to be finished.
    TSQLDataSet& pendente = Consulta(
        QStringLiteral(
            "select ID_ATIVIDADE from CAC_ATIVIDADE where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
            "CONTATO = :CONTATO and FICHA = :FICHA and COD_ATIVIDADE = :COD_ATIVIDADE and STATUS = 'P' "
            "order by ID_ATIVIDADE desc"),
        atividade);
    const qint64 idPendente = pendente.IsEmpty() ? 0 : pendente.Fields(0).AsLargeInt();
    const bool existePendente = !pendente.IsEmpty();
    pendente.Close();

    // A pending activity is finished in place when the new status is something else. If "P"
    // arrives again, or nothing is pending, a new row is added. So "P" followed by "R" leaves one
    // row, with status "R".
    if (existePendente && status != QLatin1String("P")) {
        TParams linha(atividade);
        Inteiro(linha, QStringLiteral("ID_ATIVIDADE"), idPendente);
        linha.CreateParam(ftString, QStringLiteral("STATUS")).SetAsString(status);
        linha.CreateParam(ftString, QStringLiteral("OBSERVACAO"))
            .Assign(valores.ParamByName(QStringLiteral("OBSERVACAO")));
        QString sql = QStringLiteral(
            "update CAC_ATIVIDADE set STATUS = :STATUS, OBSERVACAO = :OBSERVACAO, INTEGRADO = 'N'");
        // The date is written only when the caller passed "R" in so many words; an "R" that came
        // from the default above leaves the stored date as it is. Condition and parameter are
        // added together, because Executa needs a value for each name in the statement.
        if (pStatus == QLatin1String("R")) {
            linha.CreateParam(ftDateTime, QStringLiteral("DTA_CONTATO_REALIZADO"))
                .Assign(valores.ParamByName(QStringLiteral("DTA_CONTATO_REALIZADO")));
            sql += QStringLiteral(", DTA_CONTATO_REALIZADO = :DTA_CONTATO_REALIZADO");
        }
        Executa(sql + QStringLiteral(
                          " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                          "FICHA = :FICHA and COD_ATIVIDADE = :COD_ATIVIDADE and ID_ATIVIDADE = "
                          ":ID_ATIVIDADE"),
                linha);
    } else {
        // Drawn inside the transaction that holds the activity: a failure gives the number back.
        const qint64 id = dmGeral->BuscaProximoNumeroTran(dmConexao->SQLConnection, pEmpresa, pRevenda,
                                                          QStringLiteral("CAC_ATIVIDADE"),
                                                          QStringLiteral("ID_ATIVIDADE"), 1);
        TParams linha(atividade);
        Inteiro(linha, QStringLiteral("ID_ATIVIDADE"), id);
        linha.CreateParam(ftString, QStringLiteral("STATUS")).SetAsString(status);
        linha.CreateParam(ftDateTime, QStringLiteral("DTA_ATIVIDADE")).SetAsDateTime(Now());
        // Carries the scheduled date, the date done and the note over under their own names and
        // types, nulls included. Since the row's names become the insert's columns, the names in
        // valores have to be real columns.
        for (int i = 0; i < valores.Count(); ++i) {
            linha.CreateParam(valores[i].DataType, valores[i].Name).Assign(valores[i]);
        }
        FormataValorCampo(linha, QStringLiteral("CHASSI"), pChassi, QStringLiteral("A"));
        InteiroOuNulo(linha, QStringLiteral("AVALIACAO"), pAvaliacao);
        FormataValorCampo(linha, QStringLiteral("NUMERO_NOTA_FISCAL"), pNumeroNotaFiscal,
                          QStringLiteral("N"));
        FormataValorCampo(linha, QStringLiteral("SERIE_NOTA_FISCAL"), pSerieNotaFiscal, QStringLiteral("A"));
        FormataValorCampo(linha, QStringLiteral("TIPO_TRANSACAO"), pTipoTransacao, QStringLiteral("A"));
        FormataValorCampo(linha, QStringLiteral("CONTADOR"), pContador, QStringLiteral("N"));
        linha.CreateParam(ftString, QStringLiteral("INTEGRADO")).SetAsString(QStringLiteral("N"));
        Executa(TextoInsert(QStringLiteral("CAC_ATIVIDADE"), linha), linha);
    }

    const auto temperatura = kTemperaturas.constFind(pAtividade);
    // The card is touched only for an activity passed as "R" that has a temperature. FSR is shut
    // out by name because it is the record of such a change: this ends the call that the method
    // makes to itself below. Past this point the iterator is valid and may be read.
    if (pStatus != QLatin1String("R") || pAtividade == QLatin1String("FSR") ||
        temperatura == kTemperaturas.cend()) {
        return;
    }
    TParams cartao;
    Inteiro(cartao, QStringLiteral("EMPRESA"), pEmpresa);
    Inteiro(cartao, QStringLiteral("REVENDA"), pRevenda);
    Inteiro(cartao, QStringLiteral("FICHA"), ficha);
    TSQLDataSet& atual =
        Consulta(QStringLiteral("select TEMPERATURA from CAC_FICHA where EMPRESA = :EMPRESA and "
                                "REVENDA = :REVENDA and FICHA = :FICHA"),
                 cartao);
    // Read before the update, which overwrites it; the last step compares it with the new letter
    // to see whether anything changed.
    const QString anterior = atual.IsEmpty() ? QString() : atual.Fields(0).AsString();
    atual.Close();
    cartao.CreateParam(ftString, QStringLiteral("TEMPERATURA")).SetAsString(*temperatura);
    Executa(QStringLiteral(
                "update CAC_FICHA set TEMPERATURA = :TEMPERATURA where EMPRESA = :EMPRESA and REVENDA = "
                ":REVENDA and FICHA = :FICHA"),
            cartao);
    // For this brand a CBF activity also moves the vehicle order. The order is found from the card
    // through its main contact and that contact's proposal.
    if (Aplicacao->Marca() == QLatin1String("ZRVK") && pAtividade == QLatin1String("CBF")) {
        TSQLDataSet& pedido = Consulta(
            QStringLiteral(
                "select P.PEDIDO from CAC_FICHA F, CAC_CONTATO C, VEI_PROPOSTA P where F.EMPRESA = "
                ":EMPRESA and F.REVENDA = :REVENDA and F.FICHA = :FICHA and C.EMPRESA = F.EMPRESA and "
                "C.REVENDA = F.REVENDA and C.CONTATO = F.CONTATO_PRINCIPAL and P.CONTATO = C.CONTATO"),
            cartao);
        // A card without a vehicle order has no order to move; the activity stands.
        if (!pedido.IsEmpty() && !pedido.Fields(0).IsNull()) {
            // The order's number is copied into the parameters while the query is still open, and
            // the query is closed before the update runs.
            TParams situacao;
            Inteiro(situacao, QStringLiteral("EMPRESA"), pEmpresa);
            Inteiro(situacao, QStringLiteral("PEDIDO"), pedido.Fields(0).AsLargeInt());
            pedido.Close();
            Executa(QStringLiteral(
                        "update VEI_PEDIDO set SITUACAO = 8 where EMPRESA = :EMPRESA and PEDIDO = :PEDIDO"),
                    situacao);
        } else {
            pedido.Close();
        }
    }
    // Records the change only when there was one. A card at "A" that gets ENT goes to "E" and
    // gains an FSR activity; a second ENT finds "E" and adds none. The inner call stops at the
    // test for FSR above, so it goes one level deep and no further.
    if (anterior != *temperatura) {
        GravaAtividade(pEmpresa, pRevenda, pContato, QStringLiteral("FSR"), ficha, QStringLiteral("R"),
                       QString(), DateTimeToStr(Now()), pObservacao, true, QString(), 0, QString(), QString(),
                       QString(), QString());
    }
}

// After a vehicle is invoiced, records the events of its card for the one brand that uses them;
// for other brands it does nothing and answers true. The result is true in the remaining cases as
// well: PostCacAtividade reports a failed activity in the log, and its result is not passed on.
bool TdmCACServer::IncluiPendenciasFicha(int pEmpresa, int pRevenda, int pContato,
                                         TJSONCallback* cbPfMensagem, const QString& pNovoUsado,
                                         const QString& pChassi, const QString& pNota) {
    if (Aplicacao->Marca() != QLatin1String("ZRVK")) {
        return true;
    }
    // A used vehicle may have come in through an appraisal, so the event for that is tried first.
    // It does not depend on the contact having a card.
    if (pNovoUsado == QLatin1String("U")) {
        RegistraEventoAvaliacao(pChassi, pContato);
    }
    TParams chave;
    Inteiro(chave, QStringLiteral("EMPRESA"), pEmpresa);
    Inteiro(chave, QStringLiteral("REVENDA"), pRevenda);
    Inteiro(chave, QStringLiteral("CONTATO"), pContato);
    TSQLDataSet& cartao =
        Consulta(QStringLiteral("select FICHA from CAC_FICHA where EMPRESA = :EMPRESA and REVENDA = "
                                ":REVENDA and CONTATO_PRINCIPAL = :CONTATO order by FICHA"),
                 chave);
    const int ficha = cartao.IsEmpty() ? 0 : cartao.Fields(0).AsInteger();
    cartao.Close();
    // The lowest card number whose main contact is this one was taken. Without such a card there
    // is nothing to hang the activity on, and it is left out.
    if (ficha > 0) {
        PostCacAtividade(pEmpresa, pRevenda, pContato, QStringLiteral("BFT"), cbPfMensagem, ficha,
                         QStringLiteral("R"), QString(), DateTimeToStr(Now()),
                         QStringLiteral("FATURAMENTO DO VEICULO NOTA FISCAL: ") + pNota, true, QString(), 0,
                         QString(), QString(), QString(), QString());
    }
    return true;
}

// Follows a chain from the chassis to its appraisal with situation 'A' and from there to a
// proposal, and registers an event for the contact when the chain is complete. A missing link ends
// the method quietly. Company and branch are the session's.
void TdmCACServer::RegistraEventoAvaliacao(const QString& Chassi, int Contato) {
    if (Chassi.isEmpty()) {
        return;
    }
    TParams params;
    Inteiro(params, QStringLiteral("EMPRESA"), Aplicacao->Empresa);
    Inteiro(params, QStringLiteral("REVENDA"), Aplicacao->Revenda);
    params.CreateParam(ftString, QStringLiteral("CHASSI")).SetAsString(Chassi);
    TSQLDataSet& avaliacao =
        Consulta(QStringLiteral("select AVALIACAO from VEI_AVALIACAO where EMPRESA = :EMPRESA and "
                                "CHASSI = :CHASSI and SITUACAO = 'A'"),
                 params);
    const qint64 numero = avaliacao.IsEmpty() ? 0 : avaliacao.Fields(0).AsLargeInt();
    avaliacao.Close();
    if (numero < 1) {
        return;
    }
    // The same list grows from query to query. REVENDA was in it from the start, though the first
    // query does not name it; Consulta ignores what a statement does not use.
    Inteiro(params, QStringLiteral("AVALIACAO"), numero);
    TSQLDataSet& proposta = Consulta(
        QStringLiteral(
            "select P.PROPOSTA from VEI_AVALIACAO_FICHA F, VEI_AVALIACAO_PROPOSTA A, VEI_PROPOSTA P where "
            "F.EMPRESA = :EMPRESA and F.REVENDA = :REVENDA and F.AVALIACAO = :AVALIACAO and F.TIPO = 'A' "
            "and A.EMPRESA = F.EMPRESA and A.AVALIACAO = F.AVALIACAO and P.EMPRESA = A.EMPRESA and "
            "P.PROPOSTA = A.PROPOSTA"),
        params);
    const qint64 numeroProposta = proposta.IsEmpty() ? 0 : proposta.Fields(0).AsLargeInt();
    proposta.Close();
    // The proposal's number is not stored with the event; it serves only to show that the
    // appraisal belongs to a proposal that exists.
    if (numeroProposta < 1) {
        return;
    }
    TParams nenhum;
    TSQLDataSet& maior =
        Consulta(QStringLiteral("select coalesce(max(ID), 0) + 1 from ZRV_LISTA_EVENTOS"), nenhum);
    // An aggregate gives one row whatever the table holds, so there is no test for an empty
    // result. With no events coalesce turns the null into 0 and the first number is 1.
    const qint64 id = maior.Fields(0).AsLargeInt();
    maior.Close();
    TParams evento;
    Inteiro(evento, QStringLiteral("ID"), id);
    Inteiro(evento, QStringLiteral("EMPRESA"), Aplicacao->Empresa);
    Inteiro(evento, QStringLiteral("REVENDA"), Aplicacao->Revenda);
    Inteiro(evento, QStringLiteral("CONTATO"), Contato);
    evento.CreateParam(ftDateTime, QStringLiteral("DTA_EVENTO")).SetAsDateTime(Now());
    Executa(QStringLiteral(
                "insert into ZRV_LISTA_EVENTOS (ID, EMPRESA, REVENDA, CONTATO, EVENTO, DTA_EVENTO, STATUS) "
                "values (:ID, :EMPRESA, :REVENDA, :CONTATO, 'FAU', :DTA_EVENTO, 'P')"),
            evento);
}

// The log is a help for the automaker's support, never a reason to fail: its own failure is let go
// with a warning.
void TdmCACServer::RegistraFalhaProvidenciaVW(int empresa, int revenda, int contato, const QString& msgErro) {
    try {
        // Both conditions must hold, brand and brand type; otherwise the failure is not logged
        // here.
        if (Aplicacao->Marca() != QLatin1String("VW") || Aplicacao->TipoMarca != QLatin1String("A")) {
            return;
        }
        TParams chave;
        Inteiro(chave, QStringLiteral("EMPRESA"), empresa);
        Inteiro(chave, QStringLiteral("REVENDA"), revenda);
        Inteiro(chave, QStringLiteral("CONTATO"), contato);
        TSQLDataSet& agendamento = Consulta(
            QStringLiteral(
                "select AGENDAMENTO_OSS_GM from OFI_ATENDIMENTO where EMPRESA = :EMPRESA and REVENDA = "
                ":REVENDA and CONTATO = :CONTATO and AGENDAMENTO_OSS_GM is not null"),
            chave);
        // A field that holds just blanks counts as no scheduling, which the query's test for null
        // would let through.
        const bool agendado = !agendamento.IsEmpty() && !agendamento.Fields(0).AsString().trimmed().isEmpty();
        agendamento.Close();
        if (agendado) {
            GravaLogSOBVW(QStringLiteral("Erro ao gravar providência - ") + msgErro);
        }
    } catch (const std::exception& e) {
        qWarning("Log da providência não gravado: %s", e.what());
    }
}

// Adds one line to the day's file, for example LogVornSOBVW2024_03_05.txt, in the application's
// file directory. Opening creates the file but not the directory, which must exist. A file that
// cannot be opened raises an exception, which RegistraFalhaProvidenciaVW catches. The file is
// closed when the method ends.
void TdmCACServer::GravaLogSOBVW(const QString& Texto) {
    const QString nome = QStringLiteral("LogVornSOBVW") +
                         FormatDateTime(QStringLiteral("yyyy_mm_dd"), Now()) + QStringLiteral(".txt");
    QFile arquivo(QDir(Aplicacao->DirArquivos).filePath(nome));
    if (!arquivo.open(QIODevice::Append | QIODevice::Text)) {
        throw Exception(QStringLiteral("Não foi possível abrir ") + arquivo.fileName());
    }
    const QString linha = FormatDateTime(QStringLiteral("dd-mm-yy hh:nn:ss.zzz"), Now()) +
                          QStringLiteral(" Emp.Rev ") + QString::number(Aplicacao->Empresa) +
                          QStringLiteral(".") + QString::number(Aplicacao->Revenda) + QStringLiteral(" - ") +
                          Texto + QStringLiteral("\n");
    arquivo.write(linha.toUtf8());
}

// Writes one notice from a user to another, at the wanted second or, if that pair already has
// notices there or later, one second after its latest. The connection is the caller's, so the
// notice belongs to whatever transaction is running on it and is undone with it.
void GravaMensagemHoraLivre(TSQLConnection& Conexao, int UsuarioOrigem, int UsuarioDestino,
                            const QString& Assunto, const QString& Texto, double Quando) {
    // Times are stored as day numbers: a second is taken by any notice within half a second of it,
    // and each second is worked out from the whole count, so that no rounding adds up. One look at
    // the pair's latest notice finds the free second, however many notices a busy run wrote ahead
    // of the clock (probing second by second grew with each of them and gave up after a minute).
    const double primeiro = std::floor(Quando * 86400.0 + 1e-6);
    TParams params;
    // The search starts half a second before the wanted one, so that a notice stored a hair below
    // it through rounding is still found.
    params.CreateParam(ftDateTime, QStringLiteral("DE")).SetAsDateTime((primeiro - 0.5) / 86400.0);
    Inteiro(params, QStringLiteral("USUARIO_ORIGEM"), UsuarioOrigem);
    Inteiro(params, QStringLiteral("USUARIO_DESTINO"), UsuarioDestino);
    auto ultimo =
        Conexao.OpenCursor(QStringLiteral("select max(DTA_MENSAGEM) from GER_MENSAGEM where "
                                          "DTA_MENSAGEM >= :DE and USUARIO_ORIGEM = :USUARIO_ORIGEM "
                                          "and USUARIO_DESTINO = :USUARIO_DESTINO"),
                           &params);
    double segundo = primeiro;
    if (ultimo->Next() && !ultimo->Value(0).isNull()) {
        // The stored time is rounded to its nearest second before one is added. If second 100 is
        // wanted and the latest is 103, kept as 102.9999998, it rounds to 103 and the notice gets
        // 104. With no notice from 99.5 on, the result is 100. The maximum keeps the notice from
        // landing before the wanted second.
        segundo = std::max(primeiro, std::floor(ultimo->Value(0).toDouble() * 86400.0 + 0.5) + 1);
    }
    TParams linha;
    linha.CreateParam(ftDateTime, QStringLiteral("DTA_MENSAGEM")).SetAsDateTime(segundo / 86400.0);
    Inteiro(linha, QStringLiteral("USUARIO_ORIGEM"), UsuarioOrigem);
    Inteiro(linha, QStringLiteral("USUARIO_DESTINO"), UsuarioDestino);
    linha.CreateParam(ftString, QStringLiteral("ASSUNTO")).SetAsString(Assunto);
    linha.CreateParam(ftString, QStringLiteral("MENSAGEM")).SetAsString(Texto);
    Conexao.Execute(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, "
                                   "ASSUNTO, MENSAGEM, SITUACAO) values (:DTA_MENSAGEM, :USUARIO_ORIGEM, "
                                   ":USUARIO_DESTINO, :ASSUNTO, :MENSAGEM, 'N')"),
                    &linha);
}
