/*
 * Runs the client datasets of incoming invoices and the rules around posting and deleting their
 * headers and items. The constructor derives one client dataset per provider of the server twin,
 * then attaches the handlers. A header post is checked, opens a transaction or savepoint, gets its
 * numbers and its audit, and is applied in the AfterPost handler, which also ends that
 * transaction. The open transaction, the headers last read for a key and the last apply error are
 * shared members, so these steps depend on their order. Deletes keep a copy of the row for the
 * audit.
 */
#include "modules/incoming/udmNotasEntrada.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/messages/DlgFrontend.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/sql/QORUtilsSQL.h"
#include "core/connection/SQLDataSetVorn.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntradaServer.h"
#include "platform/data/Field.h"
#include "platform/data/RememberedFields.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

TdmNotasEntrada* dmNotasEntrada = nullptr;

namespace {

const QString kSavepoint = QStringLiteral("NOTAS_ENTRADA_POST");
const QString kTabelaCapa = QStringLiteral("FAT_MOVIMENTO_CAPA");
const QString kFormatoValor = QStringLiteral("###,###,##0.00");
const QString kContatoDaCapa = QStringLiteral(
    "select CLIENTE, DEPARTAMENTO from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
    "CONTATO = :CONTATO");
// The counter search stops below this value.
constexpr int kLimiteContador = 99999;

constexpr TFieldNameLiteral kChaveNota[] = {"EMPRESA",           "REVENDA",        "NUMERO_NOTA_FISCAL",
                                            "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO", "CONTADOR"};

// The dependent rows of a DL note, cleared in this order before the note itself goes.
const char* const kDependentesDL[] = {"FAT_NOTAS_VENDEDOR", "FAT_MOVIMENTO_DESC_LIVRE",
                                      "OFI_NF_REMESSA_REQ_SERVTERC", "FAT_MOVIMENTO_NFE",
                                      "FAT_MOVIMENTO_NFE_HISTORICO"};

bool SqlServer() {
    return Aplicacao && Aplicacao->BancoDados == QLatin1String("SQLSERVER");
}

// A field by a literal name, remembered: the rules ask the same few names of the header and item
// sets at every post.
TField& Campo(TDataSet& dataSet, TFieldNameLiteral nome) {
    // Being thread_local, the remembered fields of one thread are not seen by another.
    thread_local TRememberedFields campos;
    return campos.Field(dataSet, nome);
}

// Counts an empty text as missing too, which a plain IsNull test would let through for the note
// number and series.
bool Vazio(const TField& campo) {
    return campo.IsNull() || campo.AsString().isEmpty();
}

// A refusal of a rule: its message, then the silent abort; the dataset stays in edit or insert.
[[noreturn]] void Recusa(const QString& mensagem, TMsgDlgType tipo = mtInformation) {
    ExibeMensagem(mensagem, tipo, {mbOK});
    Abort();
}

// A name the dataset lacks is skipped, so one list of formats can serve sets with different
// columns.
void FormataCampos(TDataSet& dataSet, std::initializer_list<std::pair<const char*, QString>> formatos) {
    for (const auto& [nome, formato] : formatos) {
        if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
            campo->DisplayFormat = formato;
        }
    }
}

// The six key values of the header as text, joined by "-" (old values for a deleted row).
QString MontaTextoChave(TDataSet& dataSet, bool valoresAntigos) {
    QString texto;
    texto.reserve(48);
    for (const TFieldNameLiteral& nome : kChaveNota) {
        const TField& campo = Campo(dataSet, nome);
        // The address comparison recognises the first element, so the separator goes between
        // values and not before them: company 1, branch 2, note 500, series A, transaction X and
        // counter 0 give "1-2-500-A-X-0".
        if (&nome != &kChaveNota[0]) {
            texto.append(QLatin1Char('-'));
        }
        texto.append(valoresAntigos ? campo.ValueToString(campo.OldValue()) : campo.AsString());
    }
    return texto;
}

// The key text of the current values. The posts of one header, each audited, share its key: the
// text is made again only when a value or a field's type is not the last key's.
QString TextoChave(TDataSet& dataSet, bool valoresAntigos) {
    // Old values bypass the remembered text entirely: they neither use it nor replace it.
    if (valoresAntigos) {
        return MontaTextoChave(dataSet, true);
    }
    struct TParte {
        TFieldType tipo = ftUnknown;
        QVariant valor;
    };
    thread_local std::array<TParte, std::size(kChaveNota)> lembradas;
    thread_local QString lembrado;
    // A null text means nothing is remembered yet, or that a rebuild was interrupted. Either way
    // the key is built again.
    bool mesma = !lembrado.isNull();
    for (std::size_t i = 0; i < std::size(kChaveNota); ++i) {
        const TField& campo = Campo(dataSet, kChaveNota[i]);
        TParte& parte = lembradas[i];
        QVariant valor = campo.Value();
        // The type is compared along with the value because the text is made by the field. From
        // the first difference on, mesma stays false, so the remaining parts are overwritten
        // without comparing. The parts before it were equal and can stay.
        if (mesma && (parte.tipo != campo.DataType() || !MesmoValorAuditado(parte.valor, valor))) {
            // Forgotten first: a key left half read by a failure is never taken for the last one.
            mesma = false;
            lembrado = QString();
        }
        if (!mesma) {
            parte = {campo.DataType(), std::move(valor)};
        }
    }
    if (!mesma) {
        lembrado = MontaTextoChave(dataSet, false);
    }
    return lembrado;
}

// The key the headers of a note are read by, in a list made once a thread and refilled: a read
// makes no parameters, and their names stay the texts the engine matched its placeholders with.
const TParams& ChaveDasNotas(TDataSet& capa) {
    // The returned list belongs to the thread and is refilled by the next call, so a caller must
    // finish its read before asking for another key. CONTADOR is left out on purpose of the
    // search: the read has to return the headers of all counters.
    thread_local TParams params{{ftInteger, QStringLiteral("EMPRESA")},
                                {ftInteger, QStringLiteral("REVENDA")},
                                {ftInteger, QStringLiteral("NUMERO_NOTA_FISCAL")},
                                {ftString, QStringLiteral("SERIE_NOTA_FISCAL")},
                                {ftString, QStringLiteral("TIPO_TRANSACAO")}};
    // The values are set by position, so the order here must follow the list above.
    params[0].SetAsInteger(Campo(capa, "EMPRESA").AsInteger());
    params[1].SetAsInteger(Campo(capa, "REVENDA").AsInteger());
    params[2].SetAsInteger(Campo(capa, "NUMERO_NOTA_FISCAL").AsLargeInt());
    params[3].SetAsString(Campo(capa, "SERIE_NOTA_FISCAL").AsString());
    params[4].SetAsString(Campo(capa, "TIPO_TRANSACAO").AsString());
    return params;
}

// The key of a note as bound parameters and the matching condition.
TParams ChaveDaNota(TDataSet& capa) {
    // Returns an independent list, with CONTADOR included, so it identifies one header and stays
    // valid after the row is gone from the dataset. The parameter names must match the
    // placeholders of kCondicaoNota.
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Campo(capa, "EMPRESA").AsInteger());
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Campo(capa, "REVENDA").AsInteger());
    params.CreateParam(ftInteger, QStringLiteral("NUMERO_NOTA_FISCAL"))
        .SetAsInteger(Campo(capa, "NUMERO_NOTA_FISCAL").AsLargeInt());
    params.CreateParam(ftString, QStringLiteral("SERIE_NOTA_FISCAL"))
        .SetAsString(Campo(capa, "SERIE_NOTA_FISCAL").AsString());
    params.CreateParam(ftString, QStringLiteral("TIPO_TRANSACAO"))
        .SetAsString(Campo(capa, "TIPO_TRANSACAO").AsString());
    params.CreateParam(ftInteger, QStringLiteral("CONTADOR"))
        .SetAsInteger(Campo(capa, "CONTADOR").AsInteger());
    return params;
}

// The parameter lists for these two statements are made in ValoresDaOperacao and filled by index
// in BuscaContador. A column added here has to be added in all three places.
const QString kInsereOperacaoGeral = QStringLiteral(
    "INSERT INTO GER_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO, DES_OPERACAO, USUARIO) VALUES "
    "(:EMPRESA, :REVENDA, :OPERACAO, :DTA_OPERACAO, :DES_OPERACAO, :USUARIO)");
const QString kInsereOperacaoFaturamento = QStringLiteral(
    "INSERT INTO FAT_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO) VALUES (:EMPRESA, :REVENDA, "
    ":OPERACAO, :DTA_OPERACAO)");
const QString kDescricaoOperacao = QStringLiteral("NOTA FISCAL DE ENTRADA");

// The bound values of the two operation rows, in lists made once a thread and refilled for each
// header.
TParams& ValoresDaOperacao(bool geral) {
    // The positions matter: BuscaContador fills index 0 to 5 of this list and index 0 to 3 of the
    // shorter one.
    thread_local TParams valoresGeral{
        {ftInteger, QStringLiteral("EMPRESA")},     {ftInteger, QStringLiteral("REVENDA")},
        {ftInteger, QStringLiteral("OPERACAO")},    {ftDateTime, QStringLiteral("DTA_OPERACAO")},
        {ftString, QStringLiteral("DES_OPERACAO")}, {ftInteger, QStringLiteral("USUARIO")}};
    thread_local TParams valoresFaturamento{{ftInteger, QStringLiteral("EMPRESA")},
                                            {ftInteger, QStringLiteral("REVENDA")},
                                            {ftInteger, QStringLiteral("OPERACAO")},
                                            {ftDateTime, QStringLiteral("DTA_OPERACAO")}};
    return geral ? valoresGeral : valoresFaturamento;
}

const QString kCondicaoNota = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO_NOTA_FISCAL and "
    "SERIE_NOTA_FISCAL = :SERIE_NOTA_FISCAL and TIPO_TRANSACAO = :TIPO_TRANSACAO and CONTADOR = :CONTADOR");

}  // namespace

// The order of the steps counts. The twin must exist before its providers can be listed, the sets
// must exist before they are bound, and the parameters are fetched once the sets have their
// providers. The handlers come after CriaComponentes because they replace some of the handlers it
// attaches.
TdmNotasEntrada::TdmNotasEntrada(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmNotasEntrada"));
    dmNotasEntrada = this;
    servidor_ = new TdmNotasEntradaServer(this);
    CriaComponentes();
    VinculaDataSets(*servidor_);
    // The designed parameters of every set, as the client declares them.
    for (TClientDataSet* dataSet : findChildren<TClientDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Sets without a provider have no designed parameters to fetch. sdsAuxiliar is left out
        // because its statement and parameters are set by the code that uses it.
        if (dataSet->Provider() && dataSet != sdsAuxiliar) {
            dataSet->FetchParams();
        }
    }
    LigaHandlers();
    MsgFront = std::make_unique<TDlgFrontend>();
}

TdmNotasEntrada::~TdmNotasEntrada() {
    // Rolls back a transaction that a failed post may have left open, so nothing half written
    // survives the module.
    TerminaTransacao(false);
    // The global is cleared only while it still points to this object. If a newer instance has
    // taken it over, destroying the older one must not disturb it.
    if (dmNotasEntrada == this) {
        dmNotasEntrada = nullptr;
    }
}

// Looks at direct children only and returns null for an unknown name.
TClientDataSet* TdmNotasEntrada::DataSetPorNome(const QString& nome) const {
    return findChild<TClientDataSet*>(nome, Qt::FindDirectChildrenOnly);
}

// The source is owned by this module. A null dataset is allowed and leaves the source unbound
// until someone assigns one.
TDataSource* TdmNotasEntrada::FonteDeDados(const char* nome, TDataSet* dataSet) {
    auto* fonte = new TDataSource(this);
    fonte->setObjectName(QString::fromLatin1(nome));
    fonte->SetDataSet(dataSet);
    return fonte;
}

// One client dataset per provider of the twin, in the twin's order; then the statement set and the
// in-memory sets.
void TdmNotasEntrada::CriaComponentes() {
    for (TDataSetProvider* provider :
         servidor_->findChildren<TDataSetProvider*>(QString(), Qt::FindDirectChildrenOnly)) {
        // This provider gets no ordinary client dataset because sdsAuxiliar is created for it
        // further down, with another class.
        if (provider->Name() == QLatin1String("dspAuxiliar")) {
            continue;
        }
        // The name is the provider's with its first three letters replaced: dspNFEntrada gives
        // cdsNFEntrada. Renaming a provider in the twin therefore makes the lookup below return
        // null, and LigaHandlers dereferences many of those pointers.
        TClientDataSet* dataSet = ClientDataSet(QStringLiteral("cds") + provider->Name().mid(3));
        UsaHandlersPadrao(*dataSet);
        // Set after UsaHandlersPadrao, so these two handlers stand over the defaults.
        // ReconcileSemUsuario still falls back to the default one when a user is present.
        dataSet->OnReconcileError = [this](TClientDataSet& ds, EReconcileError& e, TUpdateKind kind,
                                           TReconcileAction& action) {
            ReconcileSemUsuario(ds, e, kind, action);
        };
        // Gives a dataset immediate apply after a post. For sets whose BeforePost opens no
        // transaction, AplicaCapa just applies and reports.
        dataSet->AfterPost = [this](TDataSet& ds) { AplicaCapa(ds); };
    }
    const auto porNome = [this](const char* nome) { return DataSetPorNome(QString::fromLatin1(nome)); };
    cdsNFEntradaCon = porNome("cdsNFEntradaCon");
    cdsNFEntradaConDL = porNome("cdsNFEntradaConDL");
    cdsMovInternaCapa = porNome("cdsMovInternaCapa");
    cdsNFEntradaConn = porNome("cdsNFEntradaConn");
    cdsNFEntradaConncaixa = porNome("cdsNFEntradaConncaixa");
    cdsNFEntrada = porNome("cdsNFEntrada");
    cdsNotaEntrada = porNome("cdsNotaEntrada");
    cdsNotaEntradaDL = porNome("cdsNotaEntradaDL");
    cdsNFEFiltro = porNome("cdsNFEFiltro");
    cdsNFEntradaForCon = porNome("cdsNFEntradaForCon");
    cdsNotaTransf = porNome("cdsNotaTransf");
    cdsRemessaTerceiros = porNome("cdsRemessaTerceiros");
    cdsNFEntradaItem = porNome("cdsNFEntradaItem");
    cdsItemNF = porNome("cdsItemNF");
    cdsNFTItem = porNome("cdsNFTItem");
    cdsItemTransf = porNome("cdsItemTransf");
    cdsItemTransf2 = porNome("cdsItemTransf2");
    cdsItemNFCon = porNome("cdsItemNFCon");
    cdsItemNFConn = porNome("cdsItemNFConn");
    cdsItemNFConncaixa = porNome("cdsItemNFConncaixa");
    cdsNFEntradaItemCon = porNome("cdsNFEntradaItemCon");
    cdsItemNFCon2 = porNome("cdsItemNFCon2");
    cdsMovInternaItens = porNome("cdsMovInternaItens");
    cdsMovInternaCon = porNome("cdsMovInternaCon");
    cdsILivreCon = porNome("cdsILivreCon");
    cdsIDLivre = porNome("cdsIDLivre");
    cdsTipoTransacao = porNome("cdsTipoTransacao");
    cdsTransacaoDespesa = porNome("cdsTransacaoDespesa");
    cdsViaTransporte = porNome("cdsViaTransporte");
    cdsCodFiscalOper = porNome("cdsCodFiscalOper");
    cdsCodFiscalOperSvc = porNome("cdsCodFiscalOperSvc");
    cdsCodFiscalOperSt = porNome("cdsCodFiscalOperSt");
    cdsCodFiscal = porNome("cdsCodFiscal");
    cdsCodFiscalNCM = porNome("cdsCodFiscalNCM");
    cdsCodTributNFEntrada = porNome("cdsCodTributNFEntrada");
    cdsCodFiscalPestServ = porNome("cdsCodFiscalPestServ");
    cdsGerOperacao = porNome("cdsGerOperacao");
    cdsCaixa = porNome("cdsCaixa");
    cdsCondicao = porNome("cdsCondicao");
    cdsDepartamento = porNome("cdsDepartamento");
    cdsFonte = porNome("cdsFonte");
    cdsMotivo = porNome("cdsMotivo");
    cdsPecasPedido = porNome("cdsPecasPedido");
    cdsRevenda = porNome("cdsRevenda");
    cdsEmpresaRevenda = porNome("cdsEmpresaRevenda");
    cdsOrcamento = porNome("cdsOrcamento");
    cdsOrcamentos = porNome("cdsOrcamentos");
    cdsFormaPagto = porNome("cdsFormaPagto");
    cdsFrenteCaixa = porNome("cdsFrenteCaixa");
    cdsRomaneio = porNome("cdsRomaneio");
    cdsUsuarioRomaneio = porNome("cdsUsuarioRomaneio");
    cdsLogGM = porNome("cdsLogGM");
    cdsParametrosMovInterna = porNome("cdsParametrosMovInterna");
    cdsCategoriaDesc = porNome("cdsCategoriaDesc");
    // Uses the dataset class that runs a statement assigned at run time. ValidaDiasNotaRetroativa
    // closes it, sets its text and parameters, and closes it again after the read.
    sdsAuxiliar = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAuxiliar"));

    cdsLog = ClientDataSet(QStringLiteral("cdsLog"));
    cdsLog1 = ClientDataSet(QStringLiteral("cdsLog1"));
    cdsNCMsDaDI = ClientDataSet(QStringLiteral("cdsNCMsDaDI"));
    cdsFreteNFe = ClientDataSet(QStringLiteral("cdsFreteNFe"));
    cdsItemDevolucao = ClientDataSet(QStringLiteral("cdsItemDevolucao"));
    cdsitemseleciona = ClientDataSet(QStringLiteral("cdsitemseleciona"));

    dtsCapa = FonteDeDados("dtsCapa", cdsNFEntradaCon);
    dtsNFEntradaCon = FonteDeDados("dtsNFEntradaCon", cdsNFEntradaCon);
    dtsItem = FonteDeDados("dtsItem", cdsNFEntradaItem);
    dtsNFEntradaItem = FonteDeDados("dtsNFEntradaItem", cdsNFEntradaItem);
    dtsNCMsDaDI = FonteDeDados("dtsNCMsDaDI", cdsNCMsDaDI);
    dtsFreteNFe = FonteDeDados("dtsFreteNFe", cdsFreteNFe);
    dtsitemseleciona = FonteDeDados("dtsitemseleciona", cdsitemseleciona);
    // Bound to the parts module's sets by their users, once that module exists.
    dtsItemRevenda = FonteDeDados("dtsItemRevenda", nullptr);
    dtsIESelecionado = FonteDeDados("dtsIESelecionado", nullptr);
    dtsIERSelecionado = FonteDeDados("dtsIERSelecionado", nullptr);
    dtsObservacao = FonteDeDados("dtsObservacao", nullptr);
    dtsSelecionaItemNissan = FonteDeDados("dtsSelecionaItemNissan", nullptr);
}

void TdmNotasEntrada::LigaHandlers() {
    // Sets that carry no handlers at all.
    for (TClientDataSet* dataSet :
         {cdsItemTransf, cdsItemTransf2, cdsRevenda, cdsEmpresaRevenda, cdsFormaPagto, cdsUsuarioRomaneio,
          cdsParametrosMovInterna, cdsCategoriaDesc}) {
        // Without AfterPost, a post to one of these sets is not applied to the database by this
        // module and stays a pending change of the set.
        dataSet->AfterPost = nullptr;
        dataSet->AfterDelete = nullptr;
        dataSet->AfterCancel = nullptr;
        dataSet->OnReconcileError = nullptr;
    }
    // Unlike the sets above, this one keeps its OnReconcileError handler.
    cdsRemessaTerceiros->AfterPost = nullptr;
    cdsRemessaTerceiros->AfterDelete = nullptr;
    cdsRemessaTerceiros->AfterCancel = nullptr;

    // Both sets share the same handlers. In the post rules, the values checked and filled are
    // those of cdsNFEntradaCon, while the transaction and the audit belong to the set that raised
    // the event.
    for (TClientDataSet* capa : {cdsNFEntradaCon, cdsMovInternaCapa}) {
        capa->AfterInsert = [this](TDataSet& ds) { cdsNFEntradaConAfterInsert(ds); };
        capa->BeforePost = [this](TDataSet& ds) { cdsNFEntradaConBeforePost(ds); };
        capa->BeforeDelete = [this](TDataSet& ds) { cdsNFEntradaConBeforeDelete(ds); };
        capa->AfterDelete = [this](TDataSet& ds) { cdsNFEntradaConAfterDelete(ds); };
    }
    // Posting this item set runs the header rules as well: the item set is the one posted,
    // cdsNFEntradaCon the one whose values are checked.
    cdsItemNFCon->BeforePost = [this](TDataSet& ds) { cdsNFEntradaConBeforePost(ds); };
    cdsNFEntradaConDL->AfterInsert = [this](TDataSet& ds) { cdsNFEntradaConDLAfterInsert(ds); };
    cdsNFEntradaConDL->BeforePost = [this](TDataSet& ds) { cdsNFEntradaConDLBeforePost(ds); };
    // Replaces the generic AfterPost of CriaComponentes. The DL handler calls AplicaCapa itself
    // before it links the request.
    cdsNFEntradaConDL->AfterPost = [this](TDataSet& ds) { cdsNFEntradaConDLAfterPost(ds); };
    cdsNFEntradaConDL->BeforeDelete = [this](TDataSet& ds) { cdsNFEntradaConDLBeforeDelete(ds); };
    cdsNFEntradaConDL->AfterDelete = [this](TDataSet& ds) { cdsNFEntradaConDLAfterDelete(ds); };
    // A post that fails after its rules wrote their rows takes those rows back.
    for (TClientDataSet* capa : {cdsNFEntradaCon, cdsMovInternaCapa, cdsItemNFCon, cdsNFEntradaConDL}) {
        // The comparison matters because the transaction may belong to another dataset, and a
        // failure here must not end that one.
        capa->OnPostError = [this](TDataSet& ds, EDatabaseError&, TDataAction&) {
            if (transacao_.dataSet == &ds) {
                TerminaTransacao(false);
            }
        };
    }
    for (TClientDataSet* item : {cdsItemNF, cdsNFTItem}) {
        item->BeforePost = [this](TDataSet& ds) { cdsItemNFBeforePost(ds); };
    }
    cdsIDLivre->AfterInsert = [this](TDataSet& ds) { cdsIDLivreAfterInsert(ds); };
    cdsFrenteCaixa->AfterInsert = [](TDataSet& ds) {
        Campo(ds, "ENVIADO_SEFAZ").SetAsString(QStringLiteral("N"));
    };

    // The formats are attached when a set opens, so a field that is created by the opening can be
    // found by name.
    const auto formatosItem = [](TDataSet& ds) {
        FormataCampos(ds,
                      {{"QUANTIDADE", QStringLiteral("####0.000")}, {"VAL_TOTAL_NOTA_ITEM", kFormatoValor}});
    };
    for (TClientDataSet* item : {cdsItemNFCon, cdsItemNFConn, cdsItemNFConncaixa, cdsMovInternaItens}) {
        item->AfterOpen = formatosItem;
    }
    cdsILivreCon->AfterOpen = [](TDataSet& ds) {
        FormataCampos(ds, {{"QUANTIDADE", QStringLiteral("####0.0000")},
                           {"VAL_UNITARIO_NOTA_ITEM", kFormatoValor},
                           {"VAL_TOTAL_NOTA_ITEM", kFormatoValor}});
    };
    cdsIDLivre->AfterOpen = [](TDataSet& ds) {
        FormataCampos(ds, {{"QUANTIDADE", QStringLiteral("####0.000")},
                           {"VAL_UNITARIO_NOTA_ITEM", kFormatoValor},
                           {"VAL_TOTAL_NOTA_ITEM", kFormatoValor}});
    };
    cdsMovInternaCapa->AfterOpen = [](TDataSet& ds) {
        FormataCampos(ds, {{"TOT_NOTA_FISCAL", kFormatoValor}});
    };
}

// ---- the transaction of a header post ----

void TdmNotasEntrada::IniciaTransacao(const TDataSet& dataSet) {
    // A post that failed before its apply left its transaction behind: nothing of it stays.
    TerminaTransacao(false);
    // There are three cases. With no transaction open, the post starts its own and may commit it.
    // Inside a caller's transaction it sets a savepoint, so a refusal undoes this post and leaves
    // the caller's earlier work. With TransacaoTudoOuNada it sets neither, and undoing is left to
    // the caller.
    TSQLConnection* conexao = dmConexao->SQLConnection;
    transacao_.conexao = conexao;
    transacao_.dataSet = &dataSet;
    if (!conexao->InTransaction()) {
        conexao->StartTransaction();
        transacao_.propria = true;
    } else if (!TransacaoTudoOuNada) {
        // SQL Server has its own statement for a savepoint; the other databases take the SAVEPOINT
        // form.
        conexao->ExecuteDirect(
            (SqlServer() ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) + kSavepoint);
        transacao_.pontoDeSalvamento = true;
    }
}

void TdmNotasEntrada::TerminaTransacao(bool confirma) {
    // The state is copied and cleared before anything is executed. A second call, for example from
    // an outer catch after an inner step already ended the transaction, finds no connection and
    // does nothing, and a failing commit is not attempted twice.
    TSQLConnection* conexao = transacao_.conexao;
    const bool propria = transacao_.propria;
    const bool pontoDeSalvamento = transacao_.pontoDeSalvamento;
    transacao_ = TTransacao();
    if (conexao) {
        // What was read under an ended transaction or savepoint is not kept.
        notasDaChave_.reset();
    }
    // Nothing can be ended on a closed connection, and trying would hide the error that led here
    // behind a new one.
    if (!conexao || !conexao->Connected()) {
        return;
    }
    // A commit happens only for a transaction this module started. For a savepoint, confirming
    // means leaving the rows in the caller's transaction.
    if (propria) {
        if (confirma) {
            conexao->Commit();
        } else {
            conexao->Rollback();
        }
        return;
    }
    // Without a savepoint a refused post's rows are undone with the caller's whole transaction.
    if (!pontoDeSalvamento) {
        return;
    }
    if (!confirma) {
        conexao->ExecuteDirect((SqlServer() ? QStringLiteral("ROLLBACK TRANSACTION ")
                                            : QStringLiteral("ROLLBACK TO SAVEPOINT ")) +
                               kSavepoint);
    }
    // Rolling back to a savepoint does not remove it, so on the embedded engine it is released
    // after success and failure alike. Otherwise savepoints of the same name would pile up inside
    // a long caller transaction.
    if (conexao->Embedded()) {
        conexao->ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
    }
}

// ---- applying at once ----

// Applies the post at once; a header's rows written by its rules are kept only with it. A refused
// row returns to edit; without a user its error is the caller's.
void TdmNotasEntrada::AplicaCapa(TDataSet& DataSet) {
    auto& cds = static_cast<TClientDataSet&>(DataSet);
    // Read before the apply, because AplicaNaTransacao clears transacao_ when it ends the
    // transaction. It is true when the post ran inside a caller's transaction without a savepoint.
    const bool tudoOuNada =
        transacao_.dataSet == &cds && !transacao_.propria && !transacao_.pontoDeSalvamento;
    if (AplicaNaTransacao(cds) > 0) {
        // Back to edit first, then the error: LevantaErroAplicacao throws when a message was kept,
        // and the row must already be open for correction by then. Without a kept message the user
        // has seen the error and the method simply returns, except in the all-or-nothing case.
        cds.Edit();
        LevantaErroAplicacao();
        // The rules' rows stand in the caller's transaction: the caller learns of the refusal.
        if (tudoOuNada) {
            Abort();
        }
    }
}

// Applies the dataset's changes and ends the transaction its post opened, if it opened one:
// committed only when every row went through.
int TdmNotasEntrada::AplicaNaTransacao(TClientDataSet& cds) {
    // Also decided before the apply. A dataset that opened no transaction is applied all the same,
    // and a transaction of another dataset is left alone.
    const bool comTransacao = transacao_.dataSet == &cds;
    // Clears what an earlier apply left, so the error raised afterwards belongs to this one.
    erroAplicacao_.clear();
    int erros = 0;
    try {
        // The -1 sets no limit on errors: the rows that can be applied are tried, and the result
        // is the number refused.
        erros = cds.ApplyUpdates(-1);
    } catch (...) {
        // An exception skips the normal end below, so the transaction has to be rolled back here
        // before it is passed on.
        if (comTransacao) {
            TerminaTransacao(false);
        }
        throw;
    }
    if (comTransacao) {
        // One refused row is enough to undo the whole unit, including operation numbers and audit
        // rows written by the post rules.
        TerminaTransacao(erros == 0);
    }
    return erros;
}

void TdmNotasEntrada::AplicaExclusao(TClientDataSet& dataSet) {
    erroAplicacao_.clear();
    if (dataSet.ApplyUpdates(-1) > 0) {
        // Cancelling brings the deleted row back into the dataset and also drops any other pending
        // change in it. It is done before the error is raised, so the caller finds the dataset as
        // it was last read.
        dataSet.CancelUpdates();
        LevantaErroAplicacao();
    }
}

void TdmNotasEntrada::ReconcileSemUsuario(TClientDataSet& dataSet, EReconcileError& e, TUpdateKind updateKind,
                                          TReconcileAction& action) {
    // With nobody to answer a dialog, the message is kept and the row skipped. The skip leaves it
    // counted as an error, which is how the apply methods notice. If several rows are refused, the
    // last message is the one kept.
    if (Dialogs().Mode() == TDialogMode::Headless) {
        erroAplicacao_ = e.Message();
        action = raSkip;
        return;
    }
    cdsPadraoReconcileError(dataSet, e, updateKind, action);
}

void TdmNotasEntrada::LevantaErroAplicacao() {
    if (!erroAplicacao_.isEmpty()) {
        // Copied and cleared before the throw, so the same error cannot be raised again by a later
        // operation. With no message kept the method does nothing.
        const QString erro = erroAplicacao_;
        erroAplicacao_.clear();
        throw EDatabaseError(erro);
    }
}

// ---- header rules ----

void TdmNotasEntrada::cdsNFEntradaConAfterInsert(TDataSet&) {
    Campo(*cdsNFEntradaCon, "VALDESCONTO").SetAsFloat(0);
    Campo(*cdsNFEntradaCon, "VALDESCONTO_MO").SetAsFloat(0);
    Campo(*cdsNFEntradaCon, "DTA_DOCUMENTO").SetAsDateTime(Aplicacao->DataProcessamento);
    Campo(*cdsNFEntradaCon, "DTA_ENTRADA_SAIDA").SetAsDateTime(Aplicacao->DataProcessamento);
    Campo(*cdsNFEntradaCon, "VIA_TRANSPORTE").SetAsInteger(1);
}

void TdmNotasEntrada::cdsNFEntradaConDLAfterInsert(TDataSet&) {
    TClientDataSet& capa = *cdsNFEntradaConDL;
    // Field values can be set only in edit or insert, so in another state the defaults are skipped
    // and no error arises.
    if (capa.State() != dsEdit && capa.State() != dsInsert) {
        return;
    }
    Campo(capa, "VALDESCONTO").SetAsFloat(0);
    Campo(capa, "VALDESCONTO_MO").SetAsFloat(0);
    Campo(capa, "DTA_DOCUMENTO").SetAsDateTime(Aplicacao->DataProcessamento);
    Campo(capa, "DTA_ENTRADA_SAIDA").SetAsDateTime(Aplicacao->DataProcessamento);
    Campo(capa, "VIA_TRANSPORTE").SetAsInteger(1);
}

void TdmNotasEntrada::cdsNFEntradaConBeforePost(TDataSet& DataSet) {
    RegrasCapa(static_cast<TClientDataSet&>(DataSet), *cdsNFEntradaCon, false);
}

void TdmNotasEntrada::cdsNFEntradaConDLBeforePost(TDataSet& DataSet) {
    RegrasCapa(static_cast<TClientDataSet&>(DataSet), *cdsNFEntradaConDL, true);
}

// Works in two stages. The first checks the header and can refuse it while no transaction of this
// post is open. The second, after IniciaTransacao, writes the contact, the numbers and the audit.
// The rules read and fill capa, but transaction and audit follow posting, which can be a different
// dataset.
void TdmNotasEntrada::RegrasCapa(TClientDataSet& posting, TClientDataSet& capa, bool dl) {
    // Headers kept from an earlier post are dropped, so the duplicate check reads the table as it
    // is now.
    notasDaChave_.reset();
    const QString modalidade = Campo(capa, "MODALIDADE").AsString();
    const TDateTime documento = Campo(capa, "DTA_DOCUMENTO").AsDateTime();
    const TDateTime entrada = Campo(capa, "DTA_ENTRADA_SAIDA").AsDateTime();

    // Dates and modality.
    if (modalidade == QLatin1String("T") || modalidade == QLatin1String("C")) {
        // Modalities T and C may enter a note late, within the number of days the branch allows,
        // and so skip the month check below. ValidaDiasNotaRetroativa has already shown its
        // message when it returns false.
        if (!ValidaDiasNotaRetroativa(Campo(capa, "EMPRESA").AsInteger(), Campo(capa, "REVENDA").AsInteger(),
                                      documento, entrada, modalidade)) {
            Abort();
        }
    } else if (dl || Campo(capa, "STATUS").AsString() != QLatin1String("A")) {
        // Month and year are compared, not a distance in days: an entry of 31 March is refused on
        // 1 April although one day lies between them. Modality U is exempt, and so is a header
        // outside the DL variant whose status is already A.
        const QDate dataEntrada = DateTimeToQDate(entrada);
        const QDate processamento = DateTimeToQDate(Aplicacao->DataProcessamento);
        if ((dataEntrada.month() != processamento.month() || dataEntrada.year() != processamento.year()) &&
            modalidade != QLatin1String("U")) {
            Recusa(QStringLiteral(
                "Mês e Ano de Entrada do Documento devem coincidir com Mês e Ano de Processamento."));
        }
    }
    // The DL variant compares the full values; the other cuts the time from the issue date. With
    // an issue of 45000.5 and an entry of 45000.0, DL refuses while the other accepts, since 45000
    // is not below 45000.
    const bool antesDaEmissao = dl ? documento > entrada : entrada < std::trunc(documento);
    if (antesDaEmissao) {
        Recusa(QStringLiteral("Data de Entrada do Documento não pode ser menor que Data de Emissão."));
    }

    const bool inserindo = capa.State() == dsInsert;
    if (!inserindo) {
        if (capa.State() == dsEdit) {
            for (const TFieldNameLiteral flag : {TFieldNameLiteral("INTEGRA_SPED_PIS_COFINS"),
                                                 TFieldNameLiteral("INTEGRACAO_LIVRO_FISCAL")}) {
                // An edit fills a missing flag with "S" but keeps a value already there.
                if (Campo(capa, flag).IsNull()) {
                    Campo(capa, flag).SetAsString(QStringLiteral("S"));
                }
            }
        }
        // A consolidated or cancelled note is closed: the edit is refused, not silently dropped.
        const TField& status = Campo(capa, "STATUS");
        // The stored status decides, not the one being edited: a note stored as "F" is refused
        // even if the same edit changes the status to "A". The current value is used when there is
        // no old one.
        const QString gravado = status.OldValue().isNull() ? status.AsString() : status.OldValue().toString();
        if (gravado == QLatin1String("F") || gravado == QLatin1String("C")) {
            Recusa(QStringLiteral("Nota fiscal consolidada ou cancelada não pode ser alterada."));
        }
    } else {
        // The presets fill only empty fields and come before the required checks, so a DL header
        // with a preset supplier passes the test that follows.
        if (dl && !sPbClienteDLVendaAOrdem.isEmpty() && Campo(capa, "CLIENTE").IsNull()) {
            Campo(capa, "CLIENTE").SetAsString(sPbClienteDLVendaAOrdem);
        }
        if (Campo(capa, "CLIENTE").IsNull()) {
            Recusa(QStringLiteral("Necessário informar fornecedor."));
        }
        if (dl && !sPbTipoTranDLVendaAOrdem.isEmpty() && Campo(capa, "TIPO_TRANSACAO").IsNull()) {
            Campo(capa, "TIPO_TRANSACAO").SetAsString(sPbTipoTranDLVendaAOrdem);
        }
        // When the program numbers the note itself, number and series are assigned further down
        // and just the department is required. Otherwise they come from outside and have to be
        // checked, here and against the stored notes.
        if (imprime_nota) {
            if (dl && !sPbDeptoDLVendaAOrdem.isEmpty() && Campo(capa, "DEPARTAMENTO").IsNull()) {
                Campo(capa, "DEPARTAMENTO").SetAsString(sPbDeptoDLVendaAOrdem);
            }
            if (Campo(capa, "DEPARTAMENTO").IsNull()) {
                Recusa(QStringLiteral("Necessário informar todos os parâmetros do programa."));
            }
        } else {
            if (!dl &&
                (Vazio(Campo(capa, "NUMERO_NOTA_FISCAL")) || Vazio(Campo(capa, "SERIE_NOTA_FISCAL")))) {
                Recusa(QStringLiteral("[Erro 2236] Necessário informar o número e série da Nota Fiscal."));
            }
            // An empty counter is checked as counter 0.
            const int contador = Campo(capa, "CONTADOR").AsInteger();
            // The supplier is part of the test because two suppliers can use the same note number.
            // With counter 0 stored for supplier 10, a note of supplier 20 passes and
            // BuscaContador then gives it counter 1, while another one of supplier 10 with counter
            // 0 is refused.
            const qint64 cliente = Campo(capa, "CLIENTE").AsLargeInt();
            const auto& notas = NotasDaChave(capa).notas;
            // A stored header without a supplier matches nobody, so it does not count as a
            // duplicate.
            const bool duplicada = std::any_of(notas.begin(), notas.end(), [&](const auto& nota) {
                return nota.first == contador && !nota.second.isNull() && nota.second.toLongLong() == cliente;
            });
            if (duplicada) {
                Recusa(QStringLiteral(
                           "Combinação de Número de Nota Fiscal, Fornecedor e Contador já Cadastrada."),
                       mtError);
            }
        }
    }

    // Every write from here on is one unit with the apply that follows the post.
    IniciaTransacao(posting);
    try {
        if (inserindo) {
            if (imprime_nota) {
                // An existing contact is kept. A new one has to be created before the number is
                // set, because the contact number becomes the note number.
                if (Campo(capa, "CONTATO").IsNull()) {
                    const int contato = dmCAC->NovoContatoSemReler(
                        QStringLiteral("F"), QStringLiteral("NOTA FISCAL ENTRADA"), QStringLiteral("P"),
                        QStringLiteral("E"), Campo(capa, "DEPARTAMENTO").AsInteger(), Tipo_Contato,
                        Sub_Tipo_Contato, Aplicacao->Usuario, Aplicacao->Usuario,
                        Campo(capa, "CLIENTE").AsInteger(), Forma_Contato, Origem_Trafego, 0, QString(),
                        QString(), 0, 0);
                    Campo(capa, "CONTATO").SetAsInteger(contato);
                }
                // A DL header of modality U keeps the number and series it came with, even when
                // the program prints the note.
                if (!dl || modalidade != QLatin1String("U")) {
                    Campo(capa, "NUMERO_NOTA_FISCAL").SetAsInteger(Campo(capa, "CONTATO").AsLargeInt());
                    Campo(capa, "SERIE_NOTA_FISCAL").SetAsString(Serie_Nota);
                }
            }
            // Must follow the assignment of number and series: both are part of the key whose free
            // counter is searched.
            BuscaContador(capa);
            Campo(capa, "USUARIO").SetAsInteger(Aplicacao->Usuario);
            Campo(capa, "STATUS").SetAsString(QStringLiteral("A"));
            // The row's own modality was read at the top, and the checks used that value. From
            // here on the header carries Modalidade_Nota.
            Campo(capa, "MODALIDADE").SetAsString(Modalidade_Nota);
            for (const TFieldNameLiteral flag : {TFieldNameLiteral("INTEGRACAO_LIVRO_FISCAL"),
                                                 TFieldNameLiteral("INTEGRA_SPED_PIS_COFINS")}) {
                // On insert any value other than "S" or "N", null included, becomes "S". This is
                // stricter than the edit branch above, which replaces null alone.
                const QString valor = Campo(capa, flag).AsString();
                if (valor != QLatin1String("S") && valor != QLatin1String("N")) {
                    Campo(capa, flag).SetAsString(QStringLiteral("S"));
                }
            }
            Campo(capa, "CANCELAR").SetAsString(imprime_nota ? QStringLiteral("C") : QStringLiteral("E"));
        }
        // Only an edit has an earlier contact to bring in line; on insert the contact was created
        // or supplied with the header.
        if (capa.State() == dsEdit) {
            AtualizaContato(capa);
        }
        if (dl) {
            ReferenciaRemessa(capa);
        }
        // The audit comes last so that it sees the numbers, flags and references filled above. It
        // lies inside the transaction, so a refused apply takes it back too.
        if (posting.State() == dsEdit || posting.State() == dsInsert) {
            GravaAuditoria(posting, posting.State() == dsEdit ? QStringLiteral("A") : QStringLiteral("I"));
        }
    } catch (...) {
        // AfterPost will not run after a failure here, so this is the place that undoes the rows
        // already written.
        TerminaTransacao(false);
        throw;
    }
}

// Draws the two operation numbers, finds the first free counter of the key and writes the two
// operation rows, all inside the post's transaction: the numerator's row lock keeps a competing
// post of the branch waiting until this one is applied, and a refused post leaves nothing behind.
void TdmNotasEntrada::BuscaContador(TClientDataSet& capa) {
    TSQLConnection* conexao = dmConexao->SQLConnection;
    // The numbers are drawn for the session's company and branch. The counter search below uses
    // the company and branch stored in the header.
    const int empresa = Aplicacao->Empresa;
    const int revenda = Aplicacao->Revenda;
    const qint64 operacao = dmGeral->BuscaProximoNumeroTran(
        conexao, empresa, revenda, QStringLiteral("GER_OPERACAO"), QStringLiteral("OPERACAO"), 1);
    const qint64 fatOperacao = dmGeral->BuscaProximoNumeroTran(
        conexao, empresa, revenda, QStringLiteral("FAT_OPERACAO"), QStringLiteral("OPERACAO"), 1);

    // The counters the key already uses: the first gap from 0 is the new counter.
    int contador = 0;
    // Relies on the rows coming ordered by counter. With 0, 1 and 3 in use, contador goes to 1,
    // then 2, and 3 is greater than 2, so the loop stops and 2 is the gap. With no rows it stays
    // 0. Negative counters are passed over.
    for (const auto& nota : NotasDaChave(capa).notas) {
        if (nota.first < 0) {
            continue;
        }
        if (nota.first > contador || nota.first >= kLimiteContador) {
            break;
        }
        contador = nota.first + 1;
    }
    // The list has served its purpose and will be out of date once this header is applied.
    notasDaChave_.reset();
    // If every counter from 0 to 99998 is used, the last step sets contador to 99999 and the note
    // is refused.
    if (contador >= kLimiteContador) {
        // Ended before the message, so a transaction of this post does not stay open while a
        // dialog waits for the user. The catch in RegrasCapa ends it again without effect.
        TerminaTransacao(false);
        Recusa(
            QStringLiteral("Não há contador livre para esta nota fiscal: os contadores de 0 a %1 já estão em "
                           "uso.")
                .arg(kLimiteContador - 1),
            mtError);
    }
    // Taken once, so the two operation rows carry the same moment.
    const TDateTime momento = Aplicacao->DataHora(false, true);
    TParams& geral = ValoresDaOperacao(true);
    geral[0].SetAsInteger(empresa);
    geral[1].SetAsInteger(revenda);
    geral[2].SetAsInteger(operacao);
    geral[3].SetAsDateTime(momento);
    geral[4].SetAsString(kDescricaoOperacao);
    geral[5].SetAsInteger(Aplicacao->Usuario);
    TParams& faturamento = ValoresDaOperacao(false);
    faturamento[0].SetAsInteger(empresa);
    faturamento[1].SetAsInteger(revenda);
    faturamento[2].SetAsInteger(fatOperacao);
    faturamento[3].SetAsDateTime(momento);
    // Follows the statement being run, so the error report names the insert that actually failed.
    const QString* comando = &kInsereOperacaoGeral;
    try {
        conexao->Execute(kInsereOperacaoGeral, &geral);
        comando = &kInsereOperacaoFaturamento;
        conexao->Execute(kInsereOperacaoFaturamento, &faturamento);
    } catch (const Exception& erro) {
        // No header gets numbers without their operation rows.
        TerminaTransacao(false);
        // Called after the rollback, so whatever MensagemErro does is not part of what was undone.
        // The Abort that follows stops the post without a second message.
        dmGeral->MensagemErro(objectName(), QStringLiteral("Erro ao incluir operação."), *comando,
                              erro.Message(), Aplicacao->Usuario, empresa, revenda,
                              Aplicacao->DataHora(false, true));
        Abort();
    }
    // The header receives its numbers after both inserts have succeeded, so a failure above leaves
    // these three fields untouched.
    Campo(capa, "OPERACAO").SetAsInteger(operacao);
    Campo(capa, "FATOPERACAO").SetAsInteger(fatOperacao);
    Campo(capa, "CONTADOR").SetAsInteger(contador);
}

// Gives the key as plain values for comparing with a kept one. The fields must be the same as in
// ChaveDasNotas, or a kept list could be taken for another note's.
QVariantList TdmNotasEntrada::ValoresDaChave(TDataSet& capa) {
    return {Campo(capa, "EMPRESA").AsInteger(), Campo(capa, "REVENDA").AsInteger(),
            Campo(capa, "NUMERO_NOTA_FISCAL").AsLargeInt(), Campo(capa, "SERIE_NOTA_FISCAL").AsString(),
            Campo(capa, "TIPO_TRANSACAO").AsString()};
}

// Read again unless the kept headers are of the same key and were read inside the transaction that
// is still open: no other connection writes under it (the engine's write lock, the server's
// snapshot), and this post writes no header before its apply.
const TdmNotasEntrada::TNotasDaChave& TdmNotasEntrada::NotasDaChave(TDataSet& capa) {
    TSQLConnection* conexao = dmConexao->SQLConnection;
    const QVariantList chave = ValoresDaChave(capa);
    // In a post without a caller's transaction the duplicate check reads before the transaction
    // starts, so BuscaContador reads again under the lock. Inside a caller's transaction the first
    // read is reused.
    if (notasDaChave_ && notasDaChave_->emTransacao && notasDaChave_->chave == chave &&
        conexao->InTransaction()) {
        return *notasDaChave_;
    }
    // Records whether a transaction was open at the time of the read; a list read outside one is
    // not reused.
    TNotasDaChave lidas{chave, {}, conexao->InTransaction()};
    const TParams& params = ChaveDasNotas(capa);
    // The ordering by CONTADOR is a condition of the gap search in BuscaContador, not a matter of
    // presentation.
    auto linhas = conexao->OpenCursor(
        QStringLiteral(
            "select CONTADOR, CLIENTE from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = "
            ":REVENDA and NUMERO_NOTA_FISCAL = :NUMERO_NOTA_FISCAL and SERIE_NOTA_FISCAL = "
            ":SERIE_NOTA_FISCAL and TIPO_TRANSACAO = :TIPO_TRANSACAO order by CONTADOR"),
        &params);
    while (linhas->Next()) {
        // The supplier is kept as a variant so that null stays distinct from 0 in the duplicate
        // check.
        lidas.notas.emplace_back(linhas->Value(0).toInt(), linhas->Value(1));
    }
    notasDaChave_ = std::move(lidas);
    // The reference points into the member, so it must not be used after notasDaChave_ is reset or
    // filled again.
    return *notasDaChave_;
}

void TdmNotasEntrada::AtualizaContato(TClientDataSet& capa) {
    // Compares first, to save opening and posting the contact when it already matches.
    if (ContatoJaAtualizado(capa)) {
        return;
    }
    TClientDataSet& contato = *dmCAC->cdsIncluiContato;
    // Closed before the parameters change, so that Open reads the contact of this header and not
    // the one read before.
    contato.Close();
    contato.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao->Empresa);
    contato.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao->Revenda);
    contato.Params.ParamByName(QStringLiteral("Contato")).SetAsInteger(Campo(capa, "CONTATO").AsLargeInt());
    contato.Open();
    if (contato.IsEmpty()) {
        return;
    }
    contato.Edit();
    // Copies the raw value, so an empty supplier or department in the header empties it in the
    // contact too.
    Campo(contato, "CLIENTE").SetValue(Campo(capa, "CLIENTE").Value());
    Campo(contato, "DEPARTAMENTO").SetValue(Campo(capa, "DEPARTAMENTO").Value());
    contato.Post();
}

// The contact row already holds the header's supplier and department: opening and posting it would
// change nothing, not even its audit. Most header edits leave both as they are.
bool TdmNotasEntrada::ContatoJaAtualizado(TClientDataSet& capa) {
    const TField& cliente = Campo(capa, "CLIENTE");
    const TField& departamento = Campo(capa, "DEPARTAMENTO");
    // An empty field cannot be settled by the numeric comparison below, so the full update runs
    // and copies the null.
    if (cliente.IsNull() || departamento.IsNull()) {
        return false;
    }
    // Compares as integer and as floating point: 12.5 in the table against 12 in the header fails
    // the second test. A value that is null or of a non-numeric type counts as different, which
    // leads to an update and not to a skipped one.
    const auto igual = [](const QVariant& gravado, const TField& campo) {
        const int tipo = gravado.metaType().id();
        const bool numero =
            tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Double;
        return numero && !gravado.isNull() && gravado.toLongLong() == campo.AsLargeInt() &&
               gravado.toDouble() == campo.AsFloat();
    };
    TSQLConnection* conexao = dmConexao->SQLConnection;
    const qint64 contato = Campo(capa, "CONTATO").AsLargeInt();
    // The contact recorded by ContatoFeito can replace the query when company, branch and contact
    // agree, a transaction is open and the read version is still the recorded one. A negative
    // version rules the shortcut out. In all other cases the row is read.
    if (contatoFeito_ && contatoFeito_->contato == contato && contatoFeito_->empresa == Aplicacao->Empresa &&
        contatoFeito_->revenda == Aplicacao->Revenda && contatoFeito_->versao >= 0 &&
        conexao->InTransaction() && conexao->ReadVersion(kContatoDaCapa) == contatoFeito_->versao) {
        return igual(QVariant(contatoFeito_->cliente), cliente) &&
               igual(QVariant(contatoFeito_->departamento), departamento);
    }
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    chave.CreateParam(ftInteger, QStringLiteral("CONTATO")).SetAsInteger(contato);
    auto linha = conexao->OpenCursor(kContatoDaCapa, &chave);
    if (!linha->Next()) {
        // No contact: nothing to update.
        return true;
    }
    return igual(linha->Value(0), cliente) && igual(linha->Value(1), departamento);
}

void TdmNotasEntrada::ContatoFeito(qint64 contato, qint64 cliente, qint64 departamento) {
    // Takes the read version at this moment, so it has to be called after the contact was written.
    // A version that differs later makes ContatoJaAtualizado go back to the table.
    contatoFeito_ = TContatoFeito{Aplicacao->Empresa,
                                  Aplicacao->Revenda,
                                  contato,
                                  cliente,
                                  departamento,
                                  dmConexao->SQLConnection->ReadVersion(kContatoDaCapa)};
}

void TdmNotasEntrada::ReferenciaRemessa(TClientDataSet& capa) {
    TClientDataSet& remessa = *cdsRemessaTerceiros;
    // The reference is filled on insert alone, and only when a request row is current and the
    // header names an original operation. Otherwise the fields keep what they have.
    if (!remessa.Active() || remessa.IsEmpty() || capa.State() != dsInsert ||
        Campo(capa, "FATOPERACAO_ORIGINAL").IsNull()) {
        return;
    }
    Campo(capa, "DTA_PROCESSAMENTO").SetAsDateTime(Aplicacao->DataHora(true, true));
    Campo(capa, "NF_REFERENCIAL_NOTA").SetValue(Campo(remessa, "NUMERO_NOTA_FISCAL").Value());
    Campo(capa, "NF_REFERENCIAL_SERIE").SetValue(Campo(remessa, "SERIE_NOTA_FISCAL").Value());
    Campo(capa, "NF_REFERENCIAL_CONTADOR").SetValue(Campo(remessa, "CONTADOR").Value());
    Campo(capa, "NF_REFERENCIAL_TRANSACAO").SetValue(Campo(remessa, "TIPO_TRANSACAO").Value());
}

void TdmNotasEntrada::GravaAuditoria(TClientDataSet& posting, const QString& tipo) {
    // The key text is made from the posted dataset, which therefore has to carry the six key
    // columns.
    dmFuncoesGerais->GravaLogAlteracao(posting, kTabelaCapa, TextoChave(posting, false), tipo, -1, -1);
}

bool TdmNotasEntrada::ValidaDiasNotaRetroativa(int PEmpresa, int PRevenda, TDateTime PDataDocumento,
                                               TDateTime PDataEntrada, const QString& PModalidade) {
    // The comparison includes the time of day, so for modality T two values on the same day but at
    // different hours are refused.
    if (PModalidade == QLatin1String("T") && PDataDocumento != PDataEntrada) {
        ExibeMensagem(
            QStringLiteral("Para nota retroativa, a data do documento tem que ser igual a data de entrada."),
            mtInformation, {mbOK});
        return false;
    }
    sdsAuxiliar->Close();
    sdsAuxiliar->CommandText = QStringLiteral(
        "select DIAS_UTILIZAR_NFRETROATIVA from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA");
    sdsAuxiliar->Params.Clear();
    sdsAuxiliar->Params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa);
    sdsAuxiliar->Params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(PRevenda);
    sdsAuxiliar->Open();
    // A branch that is not found allows 0 days, as does an empty setting.
    const int limite = sdsAuxiliar->IsEmpty() ? 0 : sdsAuxiliar->Fields(0).AsInteger();
    sdsAuxiliar->Close();
    // Both dates are expected without a time of day; a time would count as part of a day.
    const qint64 dias =
        static_cast<qint64>(std::trunc(Aplicacao->DataProcessamento) - std::trunc(PDataEntrada));
    // Processing on day 45010 and entry on day 45007 make 3 days: a limit of 3 accepts, a limit of
    // 2 refuses. An entry after the processing date gives a negative count and passes with a limit
    // of 0.
    if (limite >= dias) {
        return true;
    }
    ExibeMensagem(
        QStringLiteral("Dias de retroatividade [%1] é superior a [%2] dias informado no cadastro de "
                       "\"Empresas e Revendas\", aba \"Parâmetros > NF. Eletrônica > NF-e\".")
            .arg(dias)
            .arg(limite),
        mtInformation, {mbOK});
    return false;
}

// ---- header delete ----

void TdmNotasEntrada::GuardaExcluido(TClientDataSet& dataSet) {
    cdsLcDelete = std::make_unique<TClientDataSet>();
    // Copies the data before the delete, since the row can no longer be read from the dataset when
    // the audit is written. The record number is set afterwards, once the copy has rows, so that
    // its current row is the one being deleted.
    cdsLcDelete->SetData(dataSet.Data());
    cdsLcDelete->SetRecNo(dataSet.RecNo());
}

void TdmNotasEntrada::cdsNFEntradaConBeforeDelete(TDataSet& DataSet) {
    GuardaExcluido(static_cast<TClientDataSet&>(DataSet));
}

void TdmNotasEntrada::cdsNFEntradaConAfterDelete(TDataSet& DataSet) {
    auto& cds = static_cast<TClientDataSet&>(DataSet);
    // Raises the error when the delete is refused and a message was kept, so the audit below is
    // not reached.
    AplicaExclusao(cds);
    // Pending changes mean the delete did not reach the database, and then nothing is audited.
    if (cds.ChangeCount() > 0 || !cdsLcDelete) {
        return;
    }
    // The key is taken from the old values of the copy, so an unsaved change to a key field does
    // not alter the key in the audit.
    dmFuncoesGerais->GravaLogAlteracao(*cdsLcDelete, kTabelaCapa, TextoChave(*cdsLcDelete, true),
                                       QStringLiteral("E"), -1, -1);
}

// ---- DL variant ----

void TdmNotasEntrada::cdsNFEntradaConDLAfterPost(TDataSet& DataSet) {
    AplicaCapa(DataSet);
    // AplicaCapa puts a refused header back into edit, so browse state here tells that the note
    // was stored and can be linked.
    if (cdsRemessaTerceiros->Active() && DataSet.State() == dsBrowse) {
        VinculaRemessa(static_cast<TClientDataSet&>(DataSet));
    }
}

// Links the posted note to the current outside-service request; a link of the same kind is never
// doubled. The note is already stored: a failing link does not undo it.
void TdmNotasEntrada::VinculaRemessa(TClientDataSet& capa) {
    TClientDataSet& remessa = *cdsRemessaTerceiros;
    if (remessa.IsEmpty()) {
        return;
    }
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Campo(capa, "EMPRESA").AsInteger());
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Campo(capa, "REVENDA").AsInteger());
    params.CreateParam(ftInteger, QStringLiteral("NRO_REQUISICAO_SERV"))
        .SetAsInteger(Campo(remessa, "NRO_REQUISICAO_SERV").AsLargeInt());
    params.CreateParam(ftInteger, QStringLiteral("NUMERO_NOTA_FISCAL"))
        .SetAsInteger(Campo(capa, "NUMERO_NOTA_FISCAL").AsLargeInt());
    params.CreateParam(ftString, QStringLiteral("SERIE_NOTA_FISCAL"))
        .SetAsString(Campo(capa, "SERIE_NOTA_FISCAL").AsString());
    params.CreateParam(ftString, QStringLiteral("TIPO_TRANSACAO"))
        .SetAsString(Campo(capa, "TIPO_TRANSACAO").AsString());
    params.CreateParam(ftInteger, QStringLiteral("CONTADOR"))
        .SetAsInteger(Campo(capa, "CONTADOR").AsInteger());
    // The kind follows the request's status: "F" gives "E", anything else gives "S". Since the
    // kind is part of the duplicate test below, one request can hold one link of each.
    params.CreateParam(ftString, QStringLiteral("TIPO_REMESSA"))
        .SetAsString(Campo(remessa, "STATUS").AsString() == QLatin1String("F") ? QStringLiteral("E")
                                                                               : QStringLiteral("S"));
    // The carriage returns are needed as separators: without them a parameter name or DUAL would
    // run into WHERE. Oracle needs a table to select from, hence DUAL. When a link of this request
    // and kind exists, the select returns no row and the insert adds nothing, without an error.
    const QString comando =
        QStringLiteral(
            "INSERT INTO OFI_NF_REMESSA_REQ_SERVTERC (EMPRESA, REVENDA, NRO_REQUISICAO_SERV, "
            "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, TIPO_REMESSA)\r") +
        QStringLiteral(
            "SELECT :EMPRESA, :REVENDA, :NRO_REQUISICAO_SERV, :NUMERO_NOTA_FISCAL, :SERIE_NOTA_FISCAL, "
            ":TIPO_TRANSACAO, :CONTADOR, :TIPO_REMESSA") +
        (DialetoOracle(Aplicacao->BancoDados) ? QStringLiteral(" FROM DUAL\r") : QStringLiteral("\r")) +
        QStringLiteral(
            "WHERE  NOT EXISTS (SELECT 1 FROM OFI_NF_REMESSA_REQ_SERVTERC X WHERE X.EMPRESA = :EMPRESA "
            "AND X.REVENDA = :REVENDA AND X.NRO_REQUISICAO_SERV = :NRO_REQUISICAO_SERV AND "
            "X.TIPO_REMESSA = :TIPO_REMESSA)");
    try {
        dmConexao->SQLConnection->Execute(comando, &params);
    } catch (const Exception& erro) {
        ExibeMensagem(erro.Message(), mtError, {mbOK});
    }
}

// The dependent rows of a linked DL note and the note itself go together or not at all.
void TdmNotasEntrada::cdsNFEntradaConDLBeforeDelete(TDataSet& DataSet) {
    auto& capa = static_cast<TClientDataSet&>(DataSet);
    GuardaExcluido(capa);
    // Taken while the row is still there, and used for the check and for all the deletes below.
    const TParams chave = ChaveDaNota(capa);
    auto vinculo = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("SELECT * FROM OFI_NF_REMESSA_REQ_SERVTERC ") + kCondicaoNota, &chave);
    // A note without a link opens no transaction here; the delete is then simply applied by the
    // AfterDelete handler.
    if (!vinculo->Next()) {
        return;
    }
    // Closes the cursor before the transaction starts and rows of the table it reads are deleted.
    vinculo.reset();
    IniciaTransacao(capa);
    try {
        // The transaction stays open after this loop. The header row itself is deleted when the
        // AfterDelete handler applies the change, and that call commits or rolls back everything
        // together.
        for (const char* tabela : kDependentesDL) {
            dmConexao->SQLConnection->Execute(
                QStringLiteral("DELETE FROM ") + QString::fromLatin1(tabela) + kCondicaoNota, &chave);
        }
    } catch (...) {
        TerminaTransacao(false);
        throw;
    }
}

void TdmNotasEntrada::cdsNFEntradaConDLAfterDelete(TDataSet& DataSet) {
    auto& cds = static_cast<TClientDataSet&>(DataSet);
    // Ends the transaction opened before the delete, if there was one. When the row is refused the
    // dependent rows come back with the rollback, and CancelUpdates restores the header in the
    // dataset.
    if (AplicaNaTransacao(cds) > 0) {
        cds.CancelUpdates();
        LevantaErroAplicacao();
        return;
    }
    if (cdsLcDelete) {
        // Written after the commit, so when the delete opened its own transaction this audit is
        // not part of it.
        dmFuncoesGerais->GravaLogAlteracao(*cdsLcDelete, kTabelaCapa, TextoChave(*cdsLcDelete, true),
                                           QStringLiteral("E"), -1, -1);
    }
}

// ---- item rules ----

// Fills the row of the set being posted: the session's company and branch, the header's key where
// the row has none, and the counted total from the invoiced one.
void TdmNotasEntrada::cdsItemNFBeforePost(TDataSet& DataSet) {
    Campo(DataSet, "EMPRESA").SetAsInteger(Aplicacao->Empresa);
    Campo(DataSet, "REVENDA").SetAsInteger(Aplicacao->Revenda);
    for (const TFieldNameLiteral nome :
         {TFieldNameLiteral("SERIE_NOTA_FISCAL"), TFieldNameLiteral("NUMERO_NOTA_FISCAL"),
          TFieldNameLiteral("TIPO_TRANSACAO"), TFieldNameLiteral("CONTADOR")}) {
        // A value the row already has is kept. The others are copied as text and converted by the
        // receiving field, numbers included.
        if (Campo(DataSet, nome).IsNull()) {
            Campo(DataSet, nome).SetAsString(Campo(*cdsNFEntradaCon, nome).AsString());
        }
    }
    // Only null is replaced; a total of 0 entered on purpose stays.
    if (Campo(DataSet, "VAL_TOTAL_REAL_ITEM").IsNull()) {
        Campo(DataSet, "VAL_TOTAL_REAL_ITEM").SetValue(Campo(DataSet, "VAL_TOTAL_NOTA_ITEM").Value());
    }
}

void TdmNotasEntrada::cdsIDLivreAfterInsert(TDataSet& DataSet) {
    const TParams& params = cdsIDLivre->Params;
    struct TCampoDoParametro {
        TFieldNameLiteral campo;
        const char* param;
    };
    // Pairs each key column with the query parameter that holds its value. A new row thus belongs
    // to the note the set was opened for, without looking at the header dataset.
    const TCampoDoParametro chave[] = {{"EMPRESA", "Empresa"},
                                       {"REVENDA", "Revenda"},
                                       {"NUMERO_NOTA_FISCAL", "NumeroNota"},
                                       {"SERIE_NOTA_FISCAL", "SerieNota"},
                                       {"TIPO_TRANSACAO", "TipoTransacao"},
                                       {"CONTADOR", "Contador"}};
    for (const auto& [campo, param] : chave) {
        Campo(DataSet, campo).SetValue(params.ParamByName(QString::fromLatin1(param)).Value);
    }
    Campo(DataSet, "TIPO").SetAsString(QStringLiteral("I"));
    Campo(DataSet, "INCIDE_IRRF").SetAsString(QStringLiteral("N"));
    Campo(DataSet, "VAL_DESCONTO").SetAsFloat(0);
    Campo(DataSet, "VAL_DESCONTO_IRRF").SetAsFloat(0);
    Campo(DataSet, "CALCULAR_PISST_COFINSST_CSLL").SetAsString(QStringLiteral("N"));
}

// ---- checks offered to callers ----

bool TdmNotasEntrada::VerificaLog(const QString& identificacao, TDateTime DtMovto) {
    // The server side takes the moment as text, so the date is converted here.
    return servidor_->VerificaLog(identificacao, DateTimeToStr(DtMovto));
}

QString TdmNotasEntrada::GetCommandTextsdsDepartamento() const {
    return servidor_->GetCommandTextsdsDepartamento();
}

bool TdmNotasEntrada::ValidarMovInterna(int iPfEmpresa, int iPfRevenda, int iPfNumeroNF,
                                        const QString& sPfSerieNF, const QString& sPfTransacaoNF,
                                        int iPfContador, QString& sPfMensagem) {
    // Emptied first, so an old text of the caller does not mix with this result. The method
    // returns true when nothing is left over on either side.
    sPfMensagem.clear();
    struct TSaldo {
        QString publico;
        float quantidade = 0;
    };
    // The map is ordered by item code, so the message lists the items in that order whichever
    // query they came from.
    std::map<qint64, TSaldo> saldos;
    TClientDataSet& consulta = *cdsMovInternaCon;
    // Takes the parameters by value, so the branch list can be used for the first query and then
    // extended for the second.
    const auto abre = [&consulta](const QString& texto, TParams params) {
        consulta.Close();
        consulta.CommandText = texto;
        consulta.Params = std::move(params);
        consulta.Open();
    };
    TParams filial;
    filial.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(iPfEmpresa);
    filial.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(iPfRevenda);
    abre(QStringLiteral(
             " SELECT PMI.ITEM_ESTOQUE, PMI.QUANTIDADE , PIE.ITEM_ESTOQUE_PUB  FROM PEC_MOV_INTERNA PMI "
             "INNER JOIN PEC_ITEM_ESTOQUE PIE ON (PMI.EMPRESA = PIE.EMPRESA AND PMI.ITEM_ESTOQUE = "
             "PIE.ITEM_ESTOQUE)  WHERE PMI.EMPRESA = :EMPRESA AND PMI.REVENDA = :REVENDA AND "
             "PMI.STATUS_ENTRADA = 'P' ORDER BY PMI.ITEM_ESTOQUE "),
         filial);
    for (consulta.First(); !consulta.Eof(); consulta.Next()) {
        // Creates the balance at 0 on first sight, so several pending movements of one item add
        // up.
        TSaldo& saldo = saldos[Campo(consulta, "ITEM_ESTOQUE").AsLargeInt()];
        if (saldo.publico.isEmpty()) {
            saldo.publico = Campo(consulta, "ITEM_ESTOQUE_PUB").AsString();
        }
        saldo.quantidade += static_cast<float>(Campo(consulta, "QUANTIDADE").AsFloat());
    }
    TParams nota = filial;
    nota.CreateParam(ftInteger, QStringLiteral("NUMERO")).SetAsInteger(iPfNumeroNF);
    nota.CreateParam(ftString, QStringLiteral("SERIE")).SetAsString(sPfSerieNF);
    nota.CreateParam(ftString, QStringLiteral("TRANSACAO")).SetAsString(sPfTransacaoNF);
    nota.CreateParam(ftInteger, QStringLiteral("CONTADOR")).SetAsInteger(iPfContador);
    abre(QStringLiteral(
             " SELECT FMI.ITEM_ESTOQUE, FMI.QUANTIDADE , PIE.ITEM_ESTOQUE_PUB  FROM FAT_MOVIMENTO_ITEM FMI "
             "INNER JOIN PEC_ITEM_ESTOQUE PIE ON (FMI.EMPRESA = PIE.EMPRESA AND FMI.ITEM_ESTOQUE = "
             "PIE.ITEM_ESTOQUE)  WHERE FMI.EMPRESA = :EMPRESA AND FMI.REVENDA = :REVENDA AND "
             "FMI.NUMERO_NOTA_FISCAL = :NUMERO AND FMI.SERIE_NOTA_FISCAL = :SERIE AND "
             "FMI.TIPO_TRANSACAO = :TRANSACAO AND FMI.CONTADOR = :CONTADOR ORDER BY FMI.ITEM_ESTOQUE "),
         nota);
    for (consulta.First(); !consulta.Eof(); consulta.Next()) {
        const qint64 item = Campo(consulta, "ITEM_ESTOQUE").AsLargeInt();
        const auto quantidade = static_cast<float>(Campo(consulta, "QUANTIDADE").AsFloat());
        auto achado = saldos.find(item);
        // The note's quantities are subtracted from the pending ones. With 10 pending, note rows
        // of 6 and 4 leave 4 and then match exactly, which removes the item. An item with no
        // pending balance enters with a negative quantity.
        if (achado == saldos.end()) {
            saldos[item] = {Campo(consulta, "ITEM_ESTOQUE_PUB").AsString(), -quantidade};
        } else if (achado->second.quantidade != quantidade) {
            achado->second.quantidade -= quantidade;
        } else {
            saldos.erase(achado);
        }
    }
    consulta.Close();
    for (const auto& [item, saldo] : saldos) {
        // The sign tells the side: 10 pending against 12 in the note leaves -2, reported as 2 too
        // many, while 7 in the note leaves 3, reported as 3 missing.
        if (saldo.quantidade <= 0) {
            sPfMensagem += QStringLiteral("\r\nPara item ") + saldo.publico + QStringLiteral(" sobrou ") +
                           FloatToStr(-saldo.quantidade) + QStringLiteral(" na NF Entrada");
        } else {
            sPfMensagem += QStringLiteral("\r\nPara item ") + saldo.publico + QStringLiteral(" faltou ") +
                           FloatToStr(saldo.quantidade) + QStringLiteral(" na NF Entrada");
        }
    }
    return saldos.empty();
}
