/*
 * Client side of the billing data: creates client datasets for the server twin's providers and
 * adds in-memory ones for working lists. Posting an audited dataset runs AuditaAntesDoPost, the
 * post and then AplicaAuditado; deleting with audit runs GuardaExcluido, the delete and then
 * AuditaExclusao, so log and record are kept or undone together. auditoria_, auditado_, exclusao_
 * and cdsLcDelete carry the state between those events. The mandatory-field check loads the
 * configured names into cdsCamposObr2 and looks them up in the customer row held by cdsAuxiliar.
 * The parameter save writes the category flags and the record as one unit.
 */
#include "modules/billing/udmFaturamento2.h"

#include <QStringList>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/billing/udmFaturamento2Server.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"

TdmFaturamento2* dmFaturamento2 = nullptr;

namespace {

const QString kSavepoint = QStringLiteral("FAT2_AUDITORIA");
const QString kFormatoValor = QStringLiteral("###,###,##0.00");

// The order matters: it is the order in which TextoChave joins the values into the key text of the
// audit log.
const QStringList kChaveDadoAdicional = {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"),
                                         QStringLiteral("CONTATO"), QStringLiteral("ORIGEM")};

// The category flags, in the order the parameter save writes them.
const char* const kFlagsCategoria[] = {"OBRIGA_CAMPOS_CLI_ESPECIAL",  "OBRIGA_CAMPOS_CLI_NORMAL",
                                       "OBRIGA_CAMPOS_CLI_PRATA",     "OBRIGA_CAMPOS_CLI_OURO",
                                       "OBRIGA_CAMPOS_CLI_BRONZE",    "OBRIGA_CAMPOS_CLI_LISTA_NEGRA",
                                       "OBRIGA_CAMPOS_CLI_PROSPECCAO"};

bool SqlServer() {
    return Aplicacao && Aplicacao->BancoDados == QLatin1String("SQLSERVER");
}

// The display format of the named numeric fields that the dataset has.
void FormataCampos(TDataSet& dataSet, std::initializer_list<const char*> campos, const QString& formato) {
    for (const char* nome : campos) {
        if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
            campo->DisplayFormat = formato;
        }
    }
}

// The key of the audited record: its key values as text, joined by "-"; old values for a delete.
QString TextoChave(const TDataSet& dataSet, const QStringList& chave, bool valoresAntigos) {
    // With EMPRESA 1, REVENDA 2, CONTATO 345 and ORIGEM 7 the text is "1-2-345-7".
    QStringList valores;
    for (const QString& nome : chave) {
        const TField& campo = dataSet.FieldByName(nome);
        valores.append(valoresAntigos ? campo.ValueToString(campo.OldValue()) : campo.AsString());
    }
    return valores.join(QLatin1Char('-'));
}

void AdicionaDescricao(QString& resultado, const QString& descricao) {
    // The first description goes in without a separator; each later one follows a comma and a line
    // break.
    resultado = resultado.isEmpty() ? descricao : resultado + QStringLiteral(", \r\n") + descricao;
}

}  // namespace

TdmFaturamento2::TdmFaturamento2(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmFaturamento2"));
    dmFaturamento2 = this;
    SetaConexao(Aplicacao);
}

TdmFaturamento2::~TdmFaturamento2() {
    // A module created later may have taken over the global pointer, so it is cleared only while
    // it still points to this one.
    if (dmFaturamento2 == this) {
        dmFaturamento2 = nullptr;
    }
}

void TdmFaturamento2::SetaConexao(QObject*) {
    // The twin is built first because its providers decide which client datasets CriaComponentes
    // creates. It is owned by this module and goes away with it.
    auto* servidor = new TdmFaturamento2Server(this);
    CriaComponentes(*servidor);
    VinculaDataSets(*servidor);
}

TClientDataSet* TdmFaturamento2::DataSetPorNome(const QString& nome) const {
    // Only direct children are searched, and an unknown name gives null. The callers in
    // CriaComponentes use the result unchecked, so a provider renamed or removed in the twin must
    // be changed here too.
    return findChild<TClientDataSet*>(nome, Qt::FindDirectChildrenOnly);
}

// One client dataset per provider of the twin, in the twin's order, then the in-memory ones.
void TdmFaturamento2::CriaComponentes(const TdmFaturamento2Server& servidor) {
    for (TDataSetProvider* provider :
         servidor.findChildren<TDataSetProvider*>(QString(), Qt::FindDirectChildrenOnly)) {
        // This provider gets no client dataset, so looking up its "cds" name finds nothing.
        if (provider->Name() == QLatin1String("dspBuscaValoresPelsor")) {
            continue;
        }
        // The first three letters of the provider's name are replaced: "dspParametro" becomes
        // "cdsParametro".
        TClientDataSet* dataSet = ClientDataSet(QStringLiteral("cds") + provider->Name().mid(3));
        UsaHandlersPadrao(*dataSet);
    }
    // The members are shortcuts to datasets the loop has just created, so they can be filled only
    // after it.
    cdsObservacaoNota2 = DataSetPorNome(QStringLiteral("cdsObservacaoNota2"));
    cdsObservacaoNota = DataSetPorNome(QStringLiteral("cdsObservacaoNota"));
    cdsDadoAdicional = DataSetPorNome(QStringLiteral("cdsDadoAdicional"));
    cdsDadoAdicionalMovida = DataSetPorNome(QStringLiteral("cdsDadoAdicionalMovida"));
    cdsDadoAdicionalEmbalagem = DataSetPorNome(QStringLiteral("cdsDadoAdicionalEmbalagem"));
    cdsParametro = DataSetPorNome(QStringLiteral("cdsParametro"));
    cdsAuxiliar = DataSetPorNome(QStringLiteral("cdsAuxiliar"));
    cdsAuxiliar2 = DataSetPorNome(QStringLiteral("cdsAuxiliar2"));

    const QString dadoAdicional = QStringLiteral("FAT_DADO_ADICIONAL");
    // These assignments come after UsaHandlersPadrao in the loop above, since they replace events
    // of the same datasets and the last handler assigned is the one that runs. The two note
    // datasets pass false and so get no delete audit.
    UsaAuditoria(*cdsObservacaoNota2, dadoAdicional, kChaveDadoAdicional, false);
    UsaAuditoria(*cdsObservacaoNota, dadoAdicional, kChaveDadoAdicional, false);
    UsaAuditoria(*cdsDadoAdicional, dadoAdicional, kChaveDadoAdicional, true);
    UsaAuditoria(*cdsDadoAdicionalMovida, dadoAdicional, kChaveDadoAdicional, true);
    // The packaging rows add ID_EMBALAGEM to the key, so their audit text has five values instead
    // of four.
    UsaAuditoria(*cdsDadoAdicionalEmbalagem, QStringLiteral("FAT_DADOS_ADIC_EMBALAGENS"),
                 kChaveDadoAdicional + QStringList{QStringLiteral("ID_EMBALAGEM")}, true);

    cdsParametro->BeforePost = [this](TDataSet& dataSet) { cdsParametroBeforePost(dataSet); };
    cdsParametro->AfterPost = [this](TDataSet& dataSet) { cdsParametroAfterPost(dataSet); };

    // The formats are set after opening, when the dataset has its fields. The lookup result is
    // used unchecked, so each name below must belong to a provider of the twin.
    const auto formatos = [this](const char* nome, std::function<void(TDataSet&)> handler) {
        DataSetPorNome(QString::fromLatin1(nome))->AfterOpen = std::move(handler);
    };
    formatos("cdsNotaFiscal", [](TDataSet& d) { FormataCampos(d, {"TOT_NOTA_FISCAL"}, kFormatoValor); });
    formatos("cdsLancamentoContabil",
             [](TDataSet& d) { FormataCampos(d, {"VAL_LANCAMENTO"}, kFormatoValor); });
    formatos("cdsLctoContabil", [](TDataSet& d) { FormataCampos(d, {"VAL_LANCAMENTO"}, kFormatoValor); });
    formatos("cdsTitulo", [](TDataSet& d) { FormataCampos(d, {"VAL_TITULO"}, kFormatoValor); });
    formatos("cdsTitulos", [](TDataSet& d) { FormataCampos(d, {"VAL_TITULO", "DEVOLUCAO"}, kFormatoValor); });
    formatos("cdsNotasIntegradas", [](TDataSet& d) {
        FormataCampos(d, {"TOTAL_NOTA", "VAL_LANCAMENTO"}, kFormatoValor);
    });
    formatos("cdsPagamentosTitulo", [](TDataSet& d) {
        FormataCampos(d,
                      {"VAL_PAGAMENTO", "VAL_DESCONTO", "VAL_ACRESCIMO", "VAL_MULTA", "VAL_CONTRIBUICAO",
                       "VAL_FLOOR_PLAN", "VAL_HOLD_BACK", "VAL_BONUS"},
                      kFormatoValor);
    });
    formatos("cdsProcessoDespesa", [](TDataSet& d) { FormataCampos(d, {"VAL_PROCESSO"}, kFormatoValor); });
    formatos("cdsRefPoliticaCond", [](TDataSet& d) {
        FormataCampos(d, {"PERACRESCIMO", "PERDESCONTO"}, QStringLiteral("##,##0.00"));
        FormataCampos(d, {"NROPAGAMENTOS"}, QStringLiteral("###0"));
    });
    // Records are fetched in packets of 20 instead of the whole result at once.
    DataSetPorNome(QStringLiteral("cdsBuscaFormulario"))->PacketRecords = 20;

    CriaTituloAux();
    // These two have no provider behind them; VerificaCamposObr and AbreCdsToboao define their
    // columns and create them empty when they are needed.
    cdsCamposObr2 = ClientDataSet(QStringLiteral("cdsCamposObr2"));
    cdsToboaoSerra = ClientDataSet(QStringLiteral("cdsToboaoSerra"));
    dtsCamposObr2 = new TDataSource(this);
    dtsCamposObr2->setObjectName(QStringLiteral("dtsCamposObr2"));
    dtsCamposObr2->SetDataSet(cdsCamposObr2);
    dtsToboaoSerra = new TDataSource(this);
    dtsToboaoSerra->setObjectName(QStringLiteral("dtsToboaoSerra"));
    dtsToboaoSerra->SetDataSet(cdsToboaoSerra);
    // This source is created without a dataset; the two above are linked at once.
    dtsReducaoZ = new TDataSource(this);
    dtsReducaoZ->setObjectName(QStringLiteral("dtsReducaoZ"));
    PreparaCadastros();
}

void TdmFaturamento2::CriaTituloAux() {
    cdsTituloAux = ClientDataSet(QStringLiteral("cdsTituloAux"));
    cdsTituloAux->FieldDefs.Add(QStringLiteral("POSICAO"), ftInteger);
    cdsTituloAux->FieldDefs.Add(QStringLiteral("TITULO"), ftFloat);
    cdsTituloAux->FieldDefs.Add(QStringLiteral("DUPLICATA"), ftString, 2);
    cdsTituloAux->FieldDefs.Add(QStringLiteral("DATA"), ftDate);
    cdsTituloAux->FieldDefs.Add(QStringLiteral("VALOR"), ftFloat);
    cdsTituloAux->FieldDefs.Add(QStringLiteral("VALOR_SELECIONADO"), ftFloat);
    cdsTituloAux->FieldDefs.Add(QStringLiteral("CLIENTE"), ftInteger);
    // POSICAO is the unique key, so two rows cannot share a position, and the rows are kept in
    // that order.
    cdsTituloAux->IndexDefs.Add(QStringLiteral("INDICE1"), QStringLiteral("POSICAO"), ixPrimary | ixUnique);
    cdsTituloAux->SetIndexName(QStringLiteral("INDICE1"));
    // The limits on VALOR_SELECIONADO are applied before the row is stored, so they hold for rows
    // posted by code as well as for those typed by a user.
    cdsTituloAux->BeforePost = [this](TDataSet& dataSet) { cdsTituloAuxBeforePost(dataSet); };
    cdsTituloAux->AfterOpen = [](TDataSet& d) {
        FormataCampos(d, {"VALOR", "VALOR_SELECIONADO"}, kFormatoValor);
    };
}

// ---- the change audit ----

void TdmFaturamento2::UsaAuditoria(TClientDataSet& dataSet, const QString& tabela, const QStringList& chave,
                                   bool auditaExclusao, TDataSet::TDataSetNotifyEvent antesDoPost,
                                   TDataSet::TDataSetNotifyEvent cascata) {
    // The table name, key list and extra handler are captured by value, because the events fire
    // long after this method has returned.
    dataSet.BeforePost = [this, tabela, chave, antesDoPost](TDataSet& d) {
        if (antesDoPost) {
            antesDoPost(d);
        }
        // The caller's own handler has run by now, so the audit sees the values it filled in or
        // changed.
        AuditaAntesDoPost(static_cast<TClientDataSet&>(d), tabela, chave);
    };
    dataSet.AfterPost = [this](TDataSet& d) { AplicaAuditado(static_cast<TClientDataSet&>(d)); };
    // A post that fails after its audit was written takes the audit back.
    dataSet.OnPostError = [this](TDataSet& d, EDatabaseError&, TDataAction&) {
        // The check skips a post that failed before its audit was opened, or one of another
        // dataset, whose failure must not undo this unit.
        if (auditado_ == &d) {
            auditado_ = nullptr;
            TerminaTransacao(auditoria_, false);
        }
    };
    if (auditaExclusao) {
        dataSet.BeforeDelete = [this, cascata](TDataSet& d) {
            GuardaExcluido(static_cast<TClientDataSet&>(d), cascata);
        };
        dataSet.AfterDelete = [this, tabela, chave](TDataSet& d) {
            AuditaExclusao(static_cast<TClientDataSet&>(d), tabela, chave);
        };
    } else {
        // Without delete audit both events are emptied, which also removes handlers set earlier; a
        // delete is then not applied from AfterDelete.
        dataSet.AfterDelete = nullptr;
        dataSet.AfterCancel = nullptr;
    }
}

// The audit rows and the applied record are one unit: the rows written here are kept only when
// the apply after the post succeeds.
void TdmFaturamento2::AuditaAntesDoPost(TClientDataSet& dataSet, const QString& tabela, const QStringList& chave) {
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert) {
        return;
    }
    // The log marks a change with "A" and an insert with "I"; AuditaExclusao uses "E" for a
    // delete.
    const QString tipo = dataSet.State() == dsEdit ? QStringLiteral("A") : QStringLiteral("I");
    auditoria_ = IniciaTransacao();
    // The mark tells AplicaAuditado and OnPostError that the open unit belongs to this dataset. It
    // is set before the log is written, and the catch below removes it again if the log fails.
    auditado_ = &dataSet;
    try {
        dmFuncoesGerais->GravaLogAlteracao(dataSet, tabela, TextoChave(dataSet, chave, false),
                                           tipo, -1, -1);
    } catch (...) {
        auditado_ = nullptr;
        TerminaTransacao(auditoria_, false);
        // Passing the exception on stops the post, so a record is not saved without its audit row.
        throw;
    }
}

void TdmFaturamento2::AplicaAuditado(TClientDataSet& dataSet) {
    // The answer is kept in a local and the mark cleared before the apply, so a later event cannot
    // end the same unit a second time.
    const bool auditado = auditado_ == &dataSet;
    auditado_ = nullptr;
    int erros = 0;
    try {
        erros = dataSet.ApplyUpdates(-1);
    } catch (...) {
        if (auditado) {
            TerminaTransacao(auditoria_, false);
        }
        throw;
    }
    if (auditado) {
        // One refused record is enough to take the audit back: with erros 0 the unit is confirmed,
        // with 1 or more it is undone.
        TerminaTransacao(auditoria_, erros == 0);
    }
    if (erros > 0) {
        // The record goes back into edit mode so that the user can correct the refused values and
        // post again.
        dataSet.Edit();
    }
}

// What a delete takes with it (a cascade), the applied delete and its audit are one unit: a
// refused delete leaves everything as it was.
void TdmFaturamento2::GuardaExcluido(TClientDataSet& dataSet, const TDataSet::TDataSetNotifyEvent& cascata) {
    // A delete that was begun but did not reach AfterDelete may have left its unit open; it is
    // undone before a new one starts. With no open unit this call does nothing.
    TerminaTransacao(exclusao_, false);
    exclusao_ = IniciaTransacao();
    try {
        if (cascata) {
            // The cascade runs inside the unit, so the dependent rows it removes come back if the
            // delete itself is refused.
            cascata(dataSet);
        }
        cdsLcDelete = std::make_unique<TClientDataSet>();
        // After the delete the row is gone from the dataset, so the data is copied now and the
        // copy placed on the same record, where AuditaExclusao reads the key and the values to
        // log.
        cdsLcDelete->SetData(dataSet.Data());
        cdsLcDelete->SetRecNo(dataSet.RecNo());
    } catch (...) {
        TerminaTransacao(exclusao_, false);
        throw;
    }
}

void TdmFaturamento2::AuditaExclusao(TClientDataSet& dataSet, const QString& tabela, const QStringList& chave) {
    try {
        // The delete is applied first and logged afterwards, so a refused one is not logged.
        if (dataSet.ApplyUpdates(-1) > 0) {
            TerminaTransacao(exclusao_, false);
            // The database still has the row, so the pending delete is dropped and the record
            // shows again in the dataset.
            dataSet.CancelUpdates();
            return;
        }
        if (cdsLcDelete) {
            // The key comes from the old values of the copy made before the delete, not from
            // dataSet, which now stands on another record or on none.
            dmFuncoesGerais->GravaLogAlteracao(*cdsLcDelete, tabela, TextoChave(*cdsLcDelete, chave, true),
                                               QStringLiteral("E"), -1, -1);
        }
    } catch (...) {
        TerminaTransacao(exclusao_, false);
        throw;
    }
    TerminaTransacao(exclusao_, true);
}

// Opens a unit of writes and returns what TerminaTransacao needs to end it. With no transaction
// running it starts one and owns it; inside a running one it sets a savepoint, so that undoing the
// unit spares the caller's earlier writes.
TdmFaturamento2::TTransacao TdmFaturamento2::IniciaTransacao() {
    TTransacao transacao;
    transacao.conexao = dmConexao->SQLConnection;
    if (!transacao.conexao->InTransaction()) {
        transacao.conexao->StartTransaction();
        transacao.propria = true;
    } else {
        transacao.conexao->ExecuteDirect(
            (SqlServer() ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) + kSavepoint);
    }
    return transacao;
}

void TdmFaturamento2::TerminaTransacao(TTransacao& transacao, bool confirma) {
    TSQLConnection* conexao = transacao.conexao;
    // The unit is marked as ended before anything is sent, so a second call on it returns at once,
    // even when the commit or rollback throws. The error paths rely on this.
    transacao.conexao = nullptr;
    if (!conexao) {
        return;
    }
    if (transacao.propria) {
        if (confirma) {
            conexao->Commit();
        } else {
            conexao->Rollback();
        }
        return;
    }
    // A confirmed savepoint needs no statement of its own here: its writes stay in the outer
    // transaction, whose owner decides whether they last.
    if (!confirma) {
        conexao->ExecuteDirect((SqlServer() ? QStringLiteral("ROLLBACK TRANSACTION ")
                                            : QStringLiteral("ROLLBACK TO SAVEPOINT ")) +
                               kSavepoint);
    }
    // The savepoint is released after a confirm and also after a rollback, which undoes the writes
    // but leaves the savepoint itself in place.
    if (conexao->Embedded()) {
        conexao->ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
    }
}

// ---- mandatory customer fields ----

void TdmFaturamento2::VerificaCamposObr(const QString& PTabela) {
    // The list is rebuilt from nothing for each table: the dataset is closed before its
    // definitions are cleared, and CreateDataSet then makes it empty with the two columns added
    // here.
    cdsCamposObr2->Close();
    cdsCamposObr2->FieldDefs.Clear();
    cdsCamposObr2->ClearFields();
    cdsCamposObr2->FieldDefs.Add(QStringLiteral("NOME_CAMPO"), ftString, 40);
    cdsCamposObr2->FieldDefs.Add(QStringLiteral("DESCRICAO_CAMPO"), ftString, 40);
    cdsCamposObr2->IndexDefs.Clear();
    cdsCamposObr2->CreateDataSet();

    // The names are read through cdsAuxiliar2 because cdsAuxiliar holds the customer row that
    // AdicionaVazios is about to check.
    cdsAuxiliar2->Close();
    cdsAuxiliar2->CommandText = QStringLiteral(
        "select NOME_CAMPO,        DESCRICAO_CAMPO   from FAT_CAMPOS_OBRIGATORIOS  where TABELA = :TABELA   "
        "and "
        "OBRIGATORIO = 'S'");
    cdsAuxiliar2->Params.Clear();
    cdsAuxiliar2->Params.CreateParam(ftString, QStringLiteral("TABELA")).SetAsString(PTabela);
    cdsAuxiliar2->Open();
    for (cdsAuxiliar2->First(); !cdsAuxiliar2->Eof(); cdsAuxiliar2->Next()) {
        cdsCamposObr2->Append();
        cdsCamposObr2->FieldByName(QStringLiteral("NOME_CAMPO"))
            .SetAsString(cdsAuxiliar2->FieldByName(QStringLiteral("NOME_CAMPO")).AsString());
        cdsCamposObr2->FieldByName(QStringLiteral("DESCRICAO_CAMPO"))
            .SetAsString(cdsAuxiliar2->FieldByName(QStringLiteral("DESCRICAO_CAMPO")).AsString());
        cdsCamposObr2->Post();
    }
    cdsAuxiliar2->Close();
}

bool TdmFaturamento2::VerificaTipoClienteObr(const QString& pTipoCliente) {
    // The rule lives in the server twin. The cast is not checked at run time and relies on
    // SetaConexao having created a TdmFaturamento2Server.
    return static_cast<TdmFaturamento2Server*>(Servidor())->VerificaTipoClienteObr(pTipoCliente);
}

void TdmFaturamento2::AdicionaVazios(const QString& tabela, QString& resultado, bool ignoraFone,
                                     bool ignoraCep) {
    // cdsAuxiliar must already be open on the customer's row of this table, with all its columns,
    // because the configured names are looked up there one by one.
    VerificaCamposObr(tabela);
    for (cdsCamposObr2->First(); !cdsCamposObr2->Eof(); cdsCamposObr2->Next()) {
        const QString nome = cdsCamposObr2->FieldByName(QStringLiteral("NOME_CAMPO")).AsString();
        // ignoraFone exempts the main phone, and ignoraCep the delivery and billing postal codes;
        // the other configured fields are still checked.
        if ((ignoraFone && nome == QLatin1String("FONE_PRINCIPAL")) ||
            (ignoraCep && (nome == QLatin1String("CEP_ENTREGA") || nome == QLatin1String("CEP_COBRANCA")))) {
            continue;
        }
        if (cdsAuxiliar->FieldByName(nome).AsString().isEmpty()) {
            AdicionaDescricao(resultado,
                              cdsCamposObr2->FieldByName(QStringLiteral("DESCRICAO_CAMPO")).AsString());
        }
    }
}

// Returns the descriptions of the mandatory fields the customer has left empty, or an empty text
// when nothing is missing. It checks the general row first and then, depending on FISJUR, the row
// for a person or for a company.
QString TdmFaturamento2::CamposObrNaoPreenchidosCli(int pCliente) {
    // Opens a select for this customer in cdsAuxiliar, replacing what was there, and tells whether
    // it found a row.
    const auto abre = [this, pCliente](const QString& texto) {
        cdsAuxiliar->Close();
        cdsAuxiliar->CommandText = texto;
        cdsAuxiliar->Params.Clear();
        cdsAuxiliar->Params.CreateParam(ftInteger, QStringLiteral("CLIENTE")).SetAsInteger(pCliente);
        cdsAuxiliar->Open();
        return !cdsAuxiliar->IsEmpty();
    };
    QString resultado;
    // An unknown customer also gives an empty text, so the result alone does not prove that the
    // customer exists.
    if (!abre(QStringLiteral("select FC.*  from FAT_CLIENTE FC  where FC.CLIENTE = :CLIENTE"))) {
        return resultado;
    }
    const QString marca = Aplicacao->Marca();
    // The parameter is read just for the brand "NISS"; for the others it stays false and no field
    // is exempted.
    bool nissanDI = false;
    if (marca == QLatin1String("NISS")) {
        nissanDI =
            dmConexao->ExecutaSQLInteger(
                QStringLiteral("SELECT NP.UTILIZA_NISSAN_DI FROM NIS_PARAMETRO NP WHERE NP.EMPRESA = %1 "
                               "AND NP.REVENDA = %2")
                    .arg(Aplicacao->Empresa)
                    .arg(Aplicacao->Revenda)) != 0;
    }
    const bool estrangeiro =
        cdsAuxiliar->FieldByName(QStringLiteral("CLIENTE_ESTRANGEIRO")).AsString() == QLatin1String("S");
    // FISJUR and the foreign flag are kept in locals because the next select replaces the row they
    // come from.
    const QString fisJur = cdsAuxiliar->FieldByName(QStringLiteral("FISJUR")).AsString();
    // With the parameter on, the phone is exempted for each customer, but the postal codes just
    // for a foreign one.
    AdicionaVazios(QStringLiteral("FAT_CLIENTE"), resultado, nissanDI, nissanDI && estrangeiro);
    if (fisJur == QLatin1String("F")) {
        if (abre(QStringLiteral("select FPF.*  from FAT_PESSOA_FISICA FPF  where FPF.CLIENTE = :CLIENTE"))) {
            AdicionaVazios(QStringLiteral("FAT_PESSOA_FISICA"), resultado, false, false);
        }
    } else if (fisJur != QLatin1String("O") &&
               (marca == QLatin1String("RENA") || marca == QLatin1String("NISS"))) {
        // This branch takes the values of FISJUR other than "F" and "O", an empty one included,
        // and just for these two brands. Without a company row nothing is added.
        if (abre(
                QStringLiteral("select FPJ.*  from FAT_PESSOA_JURIDICA FPJ  where FPJ.CLIENTE = :CLIENTE"))) {
            AdicionaVazios(QStringLiteral("FAT_PESSOA_JURIDICA"), resultado, false, false);
            // RESPONSAVEL is required here even when the configured list does not name it.
            if (cdsAuxiliar->FieldByName(QStringLiteral("RESPONSAVEL")).AsString().isEmpty()) {
                AdicionaDescricao(resultado, QStringLiteral("Responsável"));
            }
        }
    }
    cdsAuxiliar->Close();
    return resultado;
}

void TdmFaturamento2::AbreCdsToboao() {
    // Each call throws away the previous rows and leaves an open, empty list with two columns. The
    // dataset object stays the same, so dtsToboaoSerra remains linked to it.
    cdsToboaoSerra->Close();
    cdsToboaoSerra->FieldDefs.Clear();
    cdsToboaoSerra->ClearFields();
    cdsToboaoSerra->FieldDefs.Add(QStringLiteral("TRANSACAO"), ftString, 5);
    cdsToboaoSerra->FieldDefs.Add(QStringLiteral("COD_ATIVIDADE"), ftString, 10);
    cdsToboaoSerra->IndexDefs.Clear();
    cdsToboaoSerra->CreateDataSet();
}

// ---- billing parameters ----

void TdmFaturamento2::cdsParametroBeforePost(TDataSet& dataSet) {
    // The session's company and branch overwrite whatever the record held, and the UPDATE in
    // cdsParametroAfterPost finds its row by these same two fields.
    dataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    dataSet.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
}

// The category flags are written to the saved branch's row with the row itself, all or nothing.
void TdmFaturamento2::cdsParametroAfterPost(TDataSet& dataSet) {
    auto& cds = static_cast<TClientDataSet&>(dataSet);
    QStringList atribuicoes;
    TParams params;
    for (const char* flag : kFlagsCategoria) {
        const QString nome = QString::fromLatin1(flag);
        // Each flag gives " NAME = :NAME"; joined with " ," they form the SET list, and the
        // parameter created below has the same name as the column.
        atribuicoes.append(QLatin1Char(' ') + nome + QStringLiteral(" = :") + nome);
        const QString valor = cds.FieldByName(nome).AsString();
        TParam& param = params.CreateParam(ftString, nome);
        // On SQL Server an empty flag is written as NULL; on the other databases the empty text is
        // passed on as it is.
        if (valor.isEmpty() && SqlServer()) {
            param.Clear();
        } else {
            param.SetAsString(valor);
        }
    }
    // The key is taken from the saved record, as set in BeforePost, so the flags go to the same
    // branch as the record.
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA"))
        .SetAsInteger(cds.FieldByName(QStringLiteral("EMPRESA")).AsInteger());
    params.CreateParam(ftInteger, QStringLiteral("REVENDA"))
        .SetAsInteger(cds.FieldByName(QStringLiteral("REVENDA")).AsInteger());
    const QString comando = QStringLiteral("UPDATE FAT_PARAMETRO SET") +
                            atribuicoes.join(QStringLiteral(" ,")) +
                            QStringLiteral(" WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA");
    TTransacao transacao = IniciaTransacao();
    try {
        dmConexao->SQLConnection->Execute(comando, &params);
    } catch (const std::exception& erro) {
        TerminaTransacao(transacao, false);
        dmGeral->MensagemErro(objectName(), QStringLiteral("Erro ao atualizar parâmetros."), comando,
                              QString::fromUtf8(erro.what()), Aplicacao->Usuario, Aplicacao->Empresa,
                              Aplicacao->Revenda, Aplicacao->DataHora(false, true));
        // The failure is reported and not thrown. The record returns to edit mode, and the return
        // leaves it unapplied, so neither the flags nor the rest of the record reach the database.
        cds.Edit();
        return;
    }
    int erros = 0;
    try {
        erros = cds.ApplyUpdates(-1);
    } catch (...) {
        TerminaTransacao(transacao, false);
        throw;
    }
    // The flags written above are kept only if the record was applied without errors; otherwise
    // they are undone with it.
    TerminaTransacao(transacao, erros == 0);
    if (erros > 0) {
        cds.Edit();
    }
}

void TdmFaturamento2::cdsTituloAuxBeforePost(TDataSet& dataSet) {
    TField& valor = dataSet.FieldByName(QStringLiteral("VALOR"));
    TField& selecionado = dataSet.FieldByName(QStringLiteral("VALOR_SELECIONADO"));
    // The chosen amount is cut in two steps, first to the title's own value and then to
    // Vlr_Maximo_Adto. With VALOR 100, a choice of 150 becomes 100, and with a maximum of 80 it
    // ends as 80.
    if (valor.AsFloat() < selecionado.AsFloat()) {
        selecionado.SetAsFloat(valor.AsFloat());
    }
    // This test reads the field again, so it works on the amount already limited by the first
    // step.
    if (selecionado.AsFloat() > Vlr_Maximo_Adto) {
        selecionado.SetAsFloat(Vlr_Maximo_Adto);
    }
}
