/*
 * Wires a server half, which owns SQL datasets and their providers, to a client half whose client
 * datasets find those providers by name. PreparaServidor must run before VinculaDataSets, which
 * hands on the connection stored by it. Opening a client dataset binds it again; opening a server
 * dataset adapts its command text to the database kind, on SQL Server possibly with parameter
 * values written in, and closing it puts a stored text back. With the standard handlers, posts and
 * deletes are applied at once and a refused row goes to the reconcile dialog.
 */
#include "core/connection/uDataModulePair.h"

#include "core/sql/QORUtilsSQL.h"
#include "core/connection/ReconcileError.h"
#include "core/connection/SQLDataSetVorn.h"
#include "core/context/uAplicacao.h"
#include "core/messages/uMensagemWeb.h"
#include "platform/text/TextUtils.h"

#include <QRegularExpression>

namespace {

const QString kSqlServer = QStringLiteral("SQLSERVER");

// Whether the statement holds a SELECT after its first one (a sub-select).
bool TemSelectAninhado(const QString& texto) {
    const QString maiusculo = UpperCase(texto);
    // The search resumes one character after the first SELECT, so that one cannot match again:
    // "SELECT A FROM (SELECT B" leaves "ELECT A FROM (SELECT B", where the second is found.
    // Without any SELECT the result is false.
    const QString resto = Copy(maiusculo, Pos(QStringLiteral("SELECT"), maiusculo) + 1, maiusculo.size());
    return Pos(QStringLiteral("SELECT"), resto) > 1;
}

// End (1-based, inclusive) of the first quoted value starting at or after inicio; a doubled
// quote belongs to the value. 0 when no value closes.
int FimValorEntreAspas(const QString& texto, int inicio) {
    const int abre = PosEx(QStringLiteral("'"), texto, inicio);
    if (abre == 0) {
        return 0;
    }
    for (int i = abre + 1; i <= texto.size(); ++i) {
        if (texto[i - 1] != QLatin1Char('\'')) {
            continue;
        }
        // The index i is 1-based, so texto[i] is the character after the quote. In 'a''b' the
        // quotes at 3 and 4 are skipped as a pair and the result is 6.
        if (i < texto.size() && texto[i] == QLatin1Char('\'')) {
            ++i;
            continue;
        }
        return i;
    }
    return 0;
}

// The 0-based positions of the parameter's placeholders: ":" and the name, ending the text or
// followed by a blank, ")" or "," (a parameter in a list); the name matched ignoring case.
QList<qsizetype> Marcadores(const QString& texto, const QString& nome) {
    // The look-ahead keeps a name from matching the start of a longer one: EMP is not found in
    // ":EMPRESA". It takes no characters, so the blank or bracket after the placeholder survives
    // the replacement.
    const QRegularExpression padrao(QLatin1Char(':') + QRegularExpression::escape(nome) +
                                        QStringLiteral("(?=[\\s),]|$)"),
                                    QRegularExpression::CaseInsensitiveOption);
    QList<qsizetype> posicoes;
    for (auto achados = padrao.globalMatch(texto); achados.hasNext();) {
        posicoes.append(achados.next().capturedStart());
    }
    return posicoes;
}

// Writes one parameter's value into the text; false when the text holds no place for it. A
// placeholder becomes the marker and the quoted value; a marker left by an earlier open gets the
// new value in place of the old one, so that repeated opens neither keep old values nor add blanks.
bool InlineParametro(QString& texto, const QString& nome, const QString& valorSQL) {
    const QString marcador = QStringLiteral("/*") + nome + QStringLiteral("*/");
    const QList<qsizetype> placeholders = Marcadores(texto, nome);
    if (!placeholders.isEmpty()) {
        for (auto it = placeholders.crbegin(); it != placeholders.crend(); ++it) {
            texto.replace(*it, nome.size() + 1, marcador + valorSQL);
        }
        return true;
    }
    const int posicao = Pos(UpperCase(marcador), UpperCase(texto));
    if (posicao == 0) {
        return false;
    }
    const QString resto = Copy(texto, posicao, texto.size());
    QString antigo;
    const int branco = Pos(QStringLiteral(" "), resto);
    if (branco == 0) {
        antigo = resto;
    } else if (!Copy(resto, 1, branco).contains(QLatin1Char('\''))) {
        antigo = Copy(resto, 1, branco);
    } else {
        const int fim = FimValorEntreAspas(resto, 1);
        antigo = fim > 0 ? Copy(resto, 1, fim) : resto;
    }
    const QString novo = marcador + valorSQL + (antigo.endsWith(QLatin1Char(' ')) ? QStringLiteral(" ") : QString());
    texto = StringReplace(texto, antigo, novo, rfReplaceAll | rfIgnoreCase);
    return true;
}

// Keeps one row per dataset name, matching the unique index on SDS: a later open overwrites the
// stored text.
void GuardaTexto(TClientDataSet& comandos, const QString& nome, const QString& texto) {
    if (comandos.Locate(QStringLiteral("SDS"), nome)) {
        comandos.Edit();
    } else {
        comandos.Append();
        comandos.FieldByName(QStringLiteral("SDS")).SetAsString(nome);
    }
    comandos.FieldByName(QStringLiteral("COMANDO")).SetAsString(texto);
    comandos.Post();
}

}  // namespace

// Replaces the first occurrence of the prefix: "cdsCliente" gives "dspCliente", and so does
// "sdsCliente" for a TSQLDataSetVorn unless the rule is SomenteCds. A name without the prefix
// comes back unchanged and is looked up as it is.
QString NomeProvedor(const QString& nomeDataSet, bool sqlDataSetVorn, TRegraNome regra) {
    const bool porSds = sqlDataSetVorn && regra != TRegraNome::SomenteCds;
    const QString prefixo = porSds ? QStringLiteral("sds") : QStringLiteral("cds");
    const Qt::CaseSensitivity caixa =
        regra == TRegraNome::IgnoraCaixa ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString nome = nomeDataSet;
    const qsizetype posicao = nome.indexOf(prefixo, 0, caixa);
    if (posicao >= 0) {
        nome.replace(posicao, prefixo.size(), QStringLiteral("dsp"));
    }
    return nome;
}

// Runs just before a server dataset opens. For database kinds other than SQL Server it translates
// the text and leaves the parameters to be bound; the rest of the function is for SQL Server.
void AdaptaComandoAbertura(TSQLDataSet& dataSet, const TVariantePar& variante, const QString& bancoDados,
                           int revenda, TClientDataSet* comandos) {
    QString texto = dataSet.CommandText();
    if (bancoDados != kSqlServer) {
        dataSet.SetCommandText(AdaptaSQLBanco(texto, bancoDados, revenda, false));
        return;
    }
    // Stored before any rewriting, so that sdsPadraoAfterClose can bring the placeholders back for
    // the next open.
    if (comandos && dataSet.Params.Count() > 0) {
        GuardaTexto(*comandos, dataSet.Name(), texto);
    }
    if (variante.TrocaQuebraLinha) {
        // InlineParametro ends an unquoted old value at a blank, not at a line break.
        texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
        texto += QLatin1Char(' ');
    }
    bool inlinou = false;
    if (variante.Inlining == TInlining::TodoComando || TemSelectAninhado(texto)) {
        for (int i = 0; i < dataSet.Params.Count(); ++i) {
            const TParam& param = dataSet.Params[i];
            const QString valor = param.AsString();
            if (valor.isEmpty() && !variante.InlinaVazios) {
                continue;
            }
            // A null parameter is written as NULL without quotes, but it gets here only when the
            // variant inlines empty values, since its text is empty.
            const QString literal = param.IsNull() ? QStringLiteral("NULL") : QuotedStr(valor);
            if (InlineParametro(texto, param.Name, literal)) {
                inlinou = true;
            }
        }
    }
    if (inlinou) {
        dataSet.Params.Clear();
    }
    if (variante.Inlining == TInlining::TodoComando) {
        // The inlined text becomes the command text: trimmed, so that opens add no blanks to it.
        dataSet.SetCommandText(Trim(AdaptaSQLBanco(texto, bancoDados, revenda, false)));
    } else if (inlinou || dataSet.Params.Count() == 0) {
        dataSet.SetCommandText(Trim(AdaptaSQLBanco(texto, bancoDados, revenda, false)));
    }
}

// Replaces the flags instead of adding to them, so a field that needs key or where flags must get
// them after this has run.
void sdsPadraoAfterOpen(TDataSet& dataSet) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        dataSet.Fields(i).ProviderFlags = pfInUpdate;
    }
}

int TDataModuleVorn::ShowModalVorn() {
    return ExibeFormularioWeb(*this);
}

// ---- server half ----

TDataModuleServer::TDataModuleServer(const TVariantePar& variante, QObject* owner)
    : TDataModuleVorn(owner), variante_(variante) {}

TDataModuleServer::~TDataModuleServer() = default;

// The module becomes the parent, which is how PreparaServidor and the lookups by name reach the
// dataset.
TSQLDataSet* TDataModuleServer::DataSet(const QString& nome, const QString& texto) {
    auto* dataSet = new TSQLDataSet(this);
    dataSet->SetName(nome);
    dataSet->MaxBlobSize = -1;
    dataSet->SetCommandText(texto);
    return dataSet;
}

TDataSetProvider* TDataModuleServer::Provider(const QString& nome, TDataSet* dataSet, TProviderOptions opcoes,
                                              TUpdateMode modo) {
    auto* provider = new TDataSetProvider(this);
    provider->SetName(nome);
    provider->SetDataSet(dataSet);
    provider->Options = opcoes;
    provider->UpdateMode = modo;
    return provider;
}

// The prefixes are the ones NomeProvedor relies on: "Cliente" makes sdsCliente and dspCliente, and
// a client dataset cdsCliente then finds dspCliente.
TDataModuleServer::TPar TDataModuleServer::Par(const QString& nome, const QString& texto,
                                               TProviderOptions opcoes, TUpdateMode modo) {
    TSQLDataSet* sds = DataSet(QStringLiteral("sds") + nome, texto);
    return {sds, Provider(QStringLiteral("dsp") + nome, sds, opcoes, modo)};
}

TDataSetProvider* TDataModuleServer::Provedor(const QString& nome) const {
    // Qt's findChild takes a null name as any name, so without the test a nameless request could
    // return an unrelated provider.
    return nome.isEmpty() ? nullptr : findChild<TDataSetProvider*>(nome, Qt::FindDirectChildrenOnly);
}

// Null when no provider fits. Under IgnoraCaixa the providers are compared one by one, because
// findChild matches names by case; the first match in child order wins.
TDataSetProvider* TDataModuleServer::ProvedorDoDataSet(const QString& nomeDataSet,
                                                       bool sqlDataSetVorn) const {
    const QString nome = NomeProvedor(nomeDataSet, sqlDataSetVorn, variante_.RegraNome);
    if (variante_.RegraNome != TRegraNome::IgnoraCaixa) {
        return Provedor(nome);
    }
    for (TDataSetProvider* provider :
         findChildren<TDataSetProvider*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (provider->Name().compare(nome, Qt::CaseInsensitive) == 0) {
            return provider;
        }
    }
    return nullptr;
}

TSQLDataSet& TDataModuleServer::DataSetPorNome(const QString& nome) const {
    auto* dataSet = findChild<TSQLDataSet*>(nome, Qt::FindDirectChildrenOnly);
    if (!dataSet) {
        throw EDatabaseError(QStringLiteral("Component '%1' not found").arg(nome));
    }
    return *dataSet;
}

int TDataModuleServer::RevendaArgumento() const {
    return variante_.RevendaDoContexto && Aplicacao ? Aplicacao->Revenda : 1;
}

// Readies the direct child datasets for a connection. The text store comes first, since the loop
// hooks AfterClose only when the store exists, and a repeated call keeps the existing store.
void TDataModuleServer::PreparaServidor(TSQLConnection* conexao) {
    sqlCon = conexao;
    if (variante_.GuardaTextos && !cdsComandosds) {
        cdsComandosds = new TClientDataSet(this);
        cdsComandosds->SetName(QStringLiteral("cdsComandosds"));
        cdsComandosds->FieldDefs.Add(QStringLiteral("SDS"), ftString, 50);
        // A memo, so that a designed text of any length is kept.
        cdsComandosds->FieldDefs.Add(QStringLiteral("COMANDO"), ftMemo);
        cdsComandosds->IndexDefs.Add(QStringLiteral("IDX_SDS"), QStringLiteral("SDS"), ixPrimary | ixUnique);
        cdsComandosds->SetIndexName(QStringLiteral("IDX_SDS"));
        cdsComandosds->SetLogChanges(false);
        cdsComandosds->CreateDataSet();
    }
    const QString banco = Aplicacao ? Aplicacao->BancoDados : QString();
    const int revenda = Aplicacao ? Aplicacao->Revenda : 0;
    for (TSQLDataSet* dataSet : findChildren<TSQLDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A handler the module set itself is kept, and then it must call sdsPadraoBeforeOpen if
        // the text is to be adapted.
        if (!dataSet->BeforeOpen) {
            dataSet->BeforeOpen = [this](TDataSet& aberto) { sdsPadraoBeforeOpen(aberto); };
        }
        if (cdsComandosds && !dataSet->AfterClose) {
            dataSet->AfterClose = [this](TDataSet& fechado) { sdsPadraoAfterClose(fechado); };
        }
        dataSet->GetMetadata = false;
        dataSet->SetSQLConnection(conexao);
        const QString texto = dataSet->CommandText();
        const bool traduz =
            variante_.PreTraducao == TPreTraducao::TodoTexto ||
            (variante_.PreTraducao == TPreTraducao::TextosComParametro && texto.contains(QLatin1Char(':')));
        if (traduz && !texto.isEmpty()) {
            dataSet->SetCommandText(AdaptaSQLBanco(texto, banco, revenda, true));
        }
    }
}

void TDataModuleServer::sdsPadraoBeforeOpen(TDataSet& dataSet) {
    auto* sds = qobject_cast<TSQLDataSet*>(&dataSet);
    if (!sds) {
        return;
    }
    const QString banco = Aplicacao ? Aplicacao->BancoDados : QString();
    AdaptaComandoAbertura(*sds, variante_, banco, RevendaArgumento(), cdsComandosds);
}

// Datasets that never had a text stored, such as those without parameters, keep their current
// command text.
void TDataModuleServer::sdsPadraoAfterClose(TDataSet& dataSet) {
    auto* sds = qobject_cast<TSQLDataSet*>(&dataSet);
    if (!sds || !cdsComandosds || cdsComandosds->IsEmpty()) {
        return;
    }
    if (cdsComandosds->Locate(QStringLiteral("SDS"), sds->Name())) {
        sds->SetCommandText(cdsComandosds->FieldByName(QStringLiteral("COMANDO")).AsString());
    }
}

// ---- client half ----

TDataModuleClient::TDataModuleClient(QObject* owner) : TDataModuleVorn(owner) {}

// Sets the datasets to tClientServer because under tDataSnap their ExecSQL raises an error. The
// server is remembered so that cdsPadraoBeforeOpen can bind again at each open.
void TDataModuleClient::VinculaDataSets(TDataModuleServer& servidor) {
    servidor_ = &servidor;
    for (TClientDataSet* dataSet : findChildren<TClientDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* vorn = qobject_cast<TSQLDataSetVorn*>(dataSet)) {
            vorn->SetSQLConnection(servidor.sqlCon);
            vorn->Tecnologia = tClientServer;
        }
        Vincula(*dataSet, &servidor);
        if (!dataSet->BeforeOpen) {
            dataSet->BeforeOpen = [this](TDataSet& aberto) { cdsPadraoBeforeOpen(aberto); };
        }
    }
}

// Without a server or a matching provider, both the name and the provider are cleared, so no
// earlier binding survives.
void TDataModuleClient::Vincula(TClientDataSet& dataSet, const TDataModuleServer* servidor) const {
    const bool vorn = qobject_cast<TSQLDataSetVorn*>(&dataSet) != nullptr;
    TDataSetProvider* provider = servidor ? servidor->ProvedorDoDataSet(dataSet.Name(), vorn) : nullptr;
    dataSet.ProviderName = provider ? provider->Name() : QString();
    dataSet.SetProvider(provider);
}

void TDataModuleClient::cdsPadraoBeforeOpen(TDataSet& dataSet) {
    if (auto* cds = qobject_cast<TClientDataSet*>(&dataSet)) {
        Vincula(*cds, servidor_);
    }
}

// Overwrites handlers already assigned, unlike the BeforeOpen hook, so a module's own handlers
// must be set after this call.
void TDataModuleClient::UsaHandlersPadrao(TClientDataSet& dataSet) {
    dataSet.AfterPost = &TDataModuleClient::cdsPadraoAfterPost;
    dataSet.AfterDelete = &TDataModuleClient::cdsPadraoAfterDelete;
    dataSet.AfterCancel = &TDataModuleClient::cdsPadraoAfterCancel;
    dataSet.OnReconcileError = &TDataModuleClient::cdsPadraoReconcileError;
}

// A refused row stays in the change log; the user corrects it and posts again.
void TDataModuleClient::cdsPadraoAfterPost(TDataSet& dataSet) {
    auto& cds = static_cast<TClientDataSet&>(dataSet);
    // The -1 sets no limit on errors, and the result is the number of refused rows. Edit puts the
    // row back in edit state for the correction.
    if (cds.ApplyUpdates(-1) > 0) {
        cds.Edit();
    }
}

// A refused delete brings the row back.
void TDataModuleClient::cdsPadraoAfterDelete(TDataSet& dataSet) {
    auto& cds = static_cast<TClientDataSet&>(dataSet);
    if (cds.ApplyUpdates(-1) > 0) {
        // Empties the whole change log, not just the deleted row's entry.
        cds.CancelUpdates();
    }
}

void TDataModuleClient::cdsPadraoAfterCancel(TDataSet& dataSet) {
    auto& cds = static_cast<TClientDataSet&>(dataSet);
    // Cancelling the edit that follows a refused post leaves the refused change in the log;
    // dropping it here returns the row to its state before that change.
    if (cds.ChangeCount() > 0) {
        cds.CancelUpdates();
    }
}

void TDataModuleClient::cdsPadraoReconcileError(TClientDataSet& dataSet, EReconcileError& e,
                                                TUpdateKind updateKind, TReconcileAction& action) {
    // Called for a refused row while ApplyUpdates runs; raSkip leaves the change pending, raAbort
    // stops the update.
    action = TrataErroReconciliacao(dataSet, updateKind, e);
}
