/*
 * Builds the client datasets of the parts module from their declarations and hangs the event
 * handlers on them that validate, audit and apply each change. A post runs through BeforePost,
 * which checks the record and notes the audit type in sPvTipoAuditoria, and then AfterPost, which
 * applies it through AplicaPost. A delete first leaves a copy in cdsLcDelete, from which the audit
 * key is read once the row is gone. The constructor has to create the datasets before it wires
 * them, and the methods at the end pass their calls to dmPecaServer.
 */
#include "modules/parts/module/udmPeca.h"

#include <tuple>

#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/uDataSetsPeca.h"
#include "modules/parts/module/uEditadoPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

TdmPeca* dmPeca = nullptr;

using Pecas::Executa;
using Pecas::TBlocoAplicacao;

namespace {

QString Texto(const char* texto) {
    return QString::fromUtf8(texto);
}

// The values of the key columns of the current record joined by "-".
QString ChaveDe(const TDataSet& dataSet, const QString& colunas) {
    QStringList partes;
    for (const QString& coluna : colunas.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        partes.append(dataSet.FieldByName(coluna).AsString());
    }
    return partes.join(QLatin1Char('-'));
}

// Gives "A" for an edit, "I" for an insert and an empty text for other states. It has to be asked
// before the post completes, because the dataset then leaves the edit or insert state.
QString TipoAuditoria(const TDataSet& dataSet) {
    if (dataSet.State() == dsEdit) {
        return QStringLiteral("A");
    }
    return dataSet.State() == dsInsert ? QStringLiteral("I") : QString();
}

void Auditoria(TDataSet& dataSet, const QString& tabela, const QString& chave, const QString& tipo) {
    // An empty type, as TipoAuditoria gives outside edit and insert, writes no audit row.
    if (!tipo.isEmpty()) {
        dmFuncoesGerais->GravaLogAlteracao(dataSet, tabela, chave, tipo, -1, -1);
    }
}

bool Vazio(const TField& campo) {
    return campo.IsNull() || campo.AsString().isEmpty();
}

// A required text field: the message line when it is empty.
void AbandonaSeVazio(TDataSet& dataSet, const QString& campo) {
    if (Vazio(dataSet.FieldByName(campo))) {
        // Meant for BeforePost handlers: Abort leaves the handler, so the record is not posted and
        // the user can fill the field.
        ExibeMensagem(QStringLiteral("Descrição deve ser preenchido!\n"), mtInformation, {mbOK});
        Abort();
    }
}

}  // namespace

TdmPeca::TdmPeca(QObject* owner) : TDataModuleClient(owner) {
    // The datasets come first, so that dmPeca is not set before they exist and are wired. The
    // server half is created last.
    CriaComponentes();
    dmPeca = this;
    SetaConexao(Aplicacao);
}

TdmPeca::~TdmPeca() {
    // Cleared only while it still points here, so destroying an older instance does not take the
    // global away from a newer one.
    if (dmPeca == this) {
        dmPeca = nullptr;
    }
}

// Creates one dataset per declaration, with its parameters, its display formats and, where the
// declaration asks for it, the standard handlers. The member pointers are then looked up by name
// and the events wired last, since LigaEventos dereferences those pointers.
void TdmPeca::CriaComponentes() {
    for (const TDataSetPeca& declaracao : DataSetsPeca()) {
        const QString nome = QString::fromLatin1(declaracao.Nome);
        TClientDataSet* dataSet = ConsultaCliente(nome)
                                      ? ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sds") + nome)
                                      : ClientDataSet(QStringLiteral("cds") + nome);
        for (const QString& parametro :
             Texto(declaracao.Parametros).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The parameters are created without a type, as the declaration carries names only;
            // the values are given before the dataset is opened.
            dataSet->Params.CreateParam(ftUnknown, parametro);
        }
        const QString formatos = Texto(declaracao.Formatos);
        if (!formatos.isEmpty()) {
            // The text is captured by value because the handler runs at later opens, long after
            // this loop variable is gone.
            dataSet->AfterOpen = [formatos](TDataSet& aberto) { AplicaFormatos(aberto, formatos); };
        }
        // Has to happen before LigaEventos: LigaRegistro takes an AfterPost that is already set as
        // the sign that posts are applied at once. Client queries are left without these handlers.
        if (declaracao.Aplicacao == TAplicacaoPeca::Imediata && !ConsultaCliente(nome)) {
            UsaHandlersPadrao(*dataSet);
        }
    }
    // The promotion selection lives in memory only: no provider answers its name.
    TClientDataSet* promocao = ClientDataSet(QStringLiteral("cdsSelPromocao"));
    promocao->FieldDefs.Add(QStringLiteral("ITEM_ESTOQUE"), ftInteger);
    for (const char* campo : {"DESCONTO", "PRECO", "QUANTIDADE"}) {
        promocao->FieldDefs.Add(QString::fromLatin1(campo), ftFloat);
    }
    // The lookup throws on an unknown name, so a declaration that is renamed or removed without
    // its pointer here fails in the constructor and not at the first use.
    auto porNome = [this](const char* nome) { return &DataSetPorNome(QString::fromLatin1(nome)); };
    cdsCategoria = porNome("cdsCategoria");
    cdsSubCategoria = porNome("cdsSubCategoria");
    cdsUnidadeMedida = porNome("cdsUnidadeMedida");
    cdsTipoPedido = porNome("cdsTipoPedido");
    cdsGrupoDesconto = porNome("cdsGrupoDesconto");
    cdsGrupoDescontoUF = porNome("cdsGrupoDescontoUF");
    cdsGrupo = porNome("cdsGrupo");
    cdsGrpItem = porNome("cdsGrpItem");
    cdsSubGrpItem = porNome("cdsSubGrpItem");
    cdsParametros = porNome("cdsParametros");
    cdsLocalAtendimento = porNome("cdsLocalAtendimento");
    cdsAredPrecoMarkUp = porNome("cdsAredPrecoMarkUp");
    cdsReajusteMarkUp = porNome("cdsReajusteMarkUp");
    cdsIntegracoes = porNome("cdsIntegracoes");
    cdsCorItemEstoque = porNome("cdsCorItemEstoque");
    cdsItemEstoque = porNome("cdsItemEstoque");
    cdsItemEstoqueCursor = porNome("cdsItemEstoqueCursor");
    cdsSelecionado = porNome("cdsSelecionado");
    cdsItemSelec = porNome("cdsItemSelec");
    cdsIESelecionado = porNome("cdsIESelecionado");
    cdsIEConAnterior = porNome("cdsIEConAnterior");
    cdsIEConSubstituto = porNome("cdsIEConSubstituto");
    cdsItemRevenda = porNome("cdsItemRevenda");
    cdsIERSelecionado = porNome("cdsIERSelecionado");
    cdsItemAlternativo = porNome("cdsItemAlternativo");
    cdsFornecedores = porNome("cdsFornecedores");
    cdsPecasKit = porNome("cdsPecasKit");
    cdsItemKit = porNome("cdsItemKit");
    cdsreconhist = porNome("cdsreconhist");
    cdsarmazemhist = porNome("cdsarmazemhist");
    cdsAuxPecas = porNome("cdsAuxPecas");
    cdsAuxPecas1 = porNome("cdsAuxPecas1");
    // CriaComponentes gives the "sds" prefix only together with the class TSQLDataSetVorn, so a
    // name found with that prefix makes the cast valid. A declaration that ConsultaCliente no
    // longer accepts would be named "cds" and the lookup would throw.
    sdsAAux = static_cast<TSQLDataSetVorn*>(porNome("sdsAAux"));
    sdsBAux = static_cast<TSQLDataSetVorn*>(porNome("sdsBAux"));
    sdsAlteraItem = static_cast<TSQLDataSetVorn*>(porNome("sdsAlteraItem"));
    LigaEventos();
}

TClientDataSet& TdmPeca::DataSetPorNome(const QString& nome) const {
    // Looks only at the direct children of the module, so a dataset of the same name deeper in the
    // tree is not taken. Callers get a reference and need no null check.
    auto* dataSet = findChild<TClientDataSet*>(nome, Qt::FindDirectChildrenOnly);
    if (!dataSet) {
        throw Exception(QStringLiteral("TdmPeca: componente não encontrado: ") + nome);
    }
    return *dataSet;
}

// Called at every open. For "PRECO=0.00|?CUSTO=0.000" PRECO must be among the fields, while CUSTO
// gets its format only if the opened statement returns it.
void TdmPeca::AplicaFormatos(TDataSet& dataSet, const QString& formatos) {
    for (const QString& item : formatos.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        QString campo = item.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first "=", so a format may itself contain that sign; it
        // cannot contain "|", which separates the items.
        const QString formato = item.section(QLatin1Char('='), 1);
        if (campo.startsWith(QLatin1Char('?'))) {
            campo.remove(0, 1);
            if (TField* opcional = dataSet.FindField(campo)) {
                opcional->DisplayFormat = formato;
            }
            continue;
        }
        dataSet.FieldByName(campo).DisplayFormat = formato;
    }
}

// The argument is not used. The server half created here is what the forwarding methods at the end
// of the class call, so none of them may run before this.
void TdmPeca::SetaConexao(QObject*) {
    dmPecaServer = CriaServidorPar<TdmPecaServer>();
    dmPecaServer->CriadmServer();
}

// ---- the register family ----

bool TdmPeca::AplicaPost(TClientDataSet& dataSet, const std::function<void()>& auditoria,
                         const std::function<void()>& aposSucesso) {
    // Applies a posted record in one block together with its audit and its follow-up step. Either
    // function may be empty and is then skipped. The result tells the caller whether the record
    // was stored; false means that the dataset is back in edit.
    TBlocoAplicacao bloco;
    // Runs before ApplyUpdates, while the change is still pending in the dataset, and inside the
    // block, so that a refused record takes its audit row back with it.
    if (auditoria) {
        auditoria();
    }
    // With -1 the apply does not stop at an error limit, and the result is the number of records
    // refused. One is enough to undo the block. Edit then reopens the record so that the user can
    // correct it, and AposGravar recognises the refusal by that state.
    if (dataSet.ApplyUpdates(-1) > 0) {
        bloco.Desfaz();
        dataSet.Edit();
        return false;
    }
    // Runs before Confirma, so what it writes is confirmed together with the record.
    if (aposSucesso) {
        aposSucesso();
    }
    bloco.Confirma();
    return true;
}

// Keeps a copy of the data, placed at the record number about to be deleted. After the delete the
// row can no longer be read from the dataset itself, but AplicaExclusao and its key functions
// still need its columns. Each delete replaces the copy of the one before, whichever dataset it
// came from.
void TdmPeca::AntesExcluir(TClientDataSet& dataSet) {
    cdsLcDelete = std::make_unique<TClientDataSet>();
    cdsLcDelete->SetData(dataSet.Data());
    cdsLcDelete->SetRecNo(dataSet.RecNo());
}

bool TdmPeca::AplicaExclusao(TClientDataSet& dataSet, const QString& tabela,
                             const std::function<QString()>& chave) {
    // CancelUpdates brings the refused row back on the client. It empties the whole change log, so
    // other changes still pending in the dataset are dropped as well.
    if (dataSet.ApplyUpdates(-1) > 0) {
        dataSet.CancelUpdates();
        return false;
    }
    // The key comes as a function so that it is worked out only here, after the delete was
    // accepted and with the copy present; the functions passed in may therefore read cdsLcDelete
    // without a check.
    if (cdsLcDelete) {
        Auditoria(*cdsLcDelete, tabela, chave(), QStringLiteral("E"));
    }
    return true;
}

void TdmPeca::LigaRegistro(TClientDataSet& dataSet, const QString& tabela, const QString& chave,
                           std::function<void(TClientDataSet&)> antesGravar) {
    // Read before AfterPost is replaced below, and captured by BeforePost, so both handlers agree
    // on who writes the audit. LigaRegistro has to run before a dataset gets an AfterPost of its
    // own: a handler set earlier would count as immediate apply and then be overwritten.
    const bool imediata = static_cast<bool>(dataSet.AfterPost);
    dataSet.BeforePost = [this, tabela, chave, antesGravar, imediata](TDataSet& gravando) {
        auto& cds = static_cast<TClientDataSet&>(gravando);
        // Goes first because it may abort the post, and because the key columns it fills, such as
        // EMPRESA, have to be in place when ChaveDe reads them for the audit.
        if (antesGravar) {
            antesGravar(cds);
        }
        sPvTipoAuditoria = TipoAuditoria(cds);
        // A change that stays in the change log is audited now; one applied at once is audited
        // together with its apply.
        if (!imediata) {
            Auditoria(cds, tabela, ChaveDe(cds, chave), sPvTipoAuditoria);
        }
    };
    if (imediata) {
        dataSet.AfterPost = [this, tabela, chave](TDataSet& gravado) {
            auto& cds = static_cast<TClientDataSet&>(gravado);
            // The type was noted in BeforePost because the state no longer shows it here. It is
            // copied at once, since sPvTipoAuditoria is shared by all registers and another post
            // would overwrite it.
            const QString tipo = sPvTipoAuditoria;
            AplicaPost(cds, [&] { Auditoria(cds, tabela, ChaveDe(cds, chave), tipo); });
        };
    }
    // The delete handlers are set for both kinds of dataset: a delete is applied at once even
    // where posts stay in the change log.
    dataSet.BeforeDelete = [this](TDataSet& excluindo) {
        AntesExcluir(static_cast<TClientDataSet&>(excluindo));
    };
    dataSet.AfterDelete = [this, tabela, chave](TDataSet& excluido) {
        AplicaExclusao(static_cast<TClientDataSet&>(excluido), tabela,
                       [this, chave] { return ChaveDe(*cdsLcDelete, chave); });
    };
}

// The order within each group counts. LigaRegistro sets BeforePost, BeforeDelete and AfterDelete,
// and AfterPost where posts are immediate, so an assignment that is to replace one of these has to
// follow it. AfterInsert and AfterScroll are not touched by it and may be set before or after.
void TdmPeca::LigaEventos() {
    LigaRegistro(*cdsCategoria, QStringLiteral("PEC_CATEGORIA"), QStringLiteral("EMPRESA;CATEGORIA"));
    // Replaces the handler LigaRegistro has just set, because the items have to be updated too.
    // The dataset has to be declared Imediata: otherwise BeforePost would audit the change and
    // cdsCategoriaAfterPost would audit it a second time.
    cdsCategoria->AfterPost = [this](TDataSet& dataSet) { cdsCategoriaAfterPost(dataSet); };
    LigaRegistro(*cdsSubCategoria, QStringLiteral("PEC_SUB_CATEGORIA"),
                 QStringLiteral("EMPRESA;SUB_CATEGORIA"));
    LigaRegistro(*cdsUnidadeMedida, QStringLiteral("PEC_UNIDADE_MEDIDA"), QStringLiteral("UNIDADE_MEDIDA"));
    LigaRegistro(*cdsTipoPedido, QStringLiteral("PEC_TIPO_PEDIDO"), QStringLiteral("TIPO"));
    LigaRegistro(DataSetPorNome(QStringLiteral("cdsIndiceFinanceiro")),
                 QStringLiteral("FIN_INDICE_FINANCEIRO"), QStringLiteral("EMPRESA;INDICE"));
    LigaRegistro(DataSetPorNome(QStringLiteral("cdsSegmento")), QStringLiteral("FAT_SEGMENTO"),
                 QStringLiteral("SEGMENTO"));
    LigaRegistro(*cdsGrupoDesconto, QStringLiteral("PEC_GRUPO_DESCONTO"),
                 QStringLiteral("EMPRESA;GRUPO_DESCONTO"), [](TClientDataSet& cds) {
                     // A missing percentage is stored as 0, and the company is that of the session
                     // at every post, on edits as well as inserts.
                     if (cds.FieldByName(QStringLiteral("PCT_DESC_MONOFASICAS")).IsNull()) {
                         cds.FieldByName(QStringLiteral("PCT_DESC_MONOFASICAS")).SetAsFloat(0);
                     }
                     cds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
                 });
    // Keeps the rows by state in step with the discount group: each move to another group closes
    // the detail, hands it the new key and opens it again. The parameters have to be set while it
    // is closed, since they are used by the open.
    cdsGrupoDesconto->AfterScroll = [this](TDataSet& dataSet) {
        cdsGrupoDescontoUF->Close();
        cdsGrupoDescontoUF->Params.ParamByName(QStringLiteral("EMPRESA")).Value =
            dataSet.FieldByName(QStringLiteral("EMPRESA")).Value();
        cdsGrupoDescontoUF->Params.ParamByName(QStringLiteral("GRUPO")).Value =
            dataSet.FieldByName(QStringLiteral("GRUPO_DESCONTO")).Value();
        cdsGrupoDescontoUF->Open();
    };
    // A new detail row takes its key from the group the master stands on, so the master must not
    // move between the insert and the copy.
    cdsGrupoDescontoUF->AfterInsert = [this](TDataSet& dataSet) {
        dataSet.FieldByName(QStringLiteral("EMPRESA"))
            .SetValue(cdsGrupoDesconto->FieldByName(QStringLiteral("EMPRESA")).Value());
        dataSet.FieldByName(QStringLiteral("GRUPO_DESCONTO"))
            .SetValue(cdsGrupoDesconto->FieldByName(QStringLiteral("GRUPO_DESCONTO")).Value());
    };
    LigaRegistro(*cdsGrupo, QStringLiteral("PEC_GRUPO"), QStringLiteral("MARCA;GRUPO"),
                 [this](TClientDataSet& cds) {
                     // Compares the stored value with the new one, both as text. It has to be done
                     // before the post, as cdsGrupoAfterPost learns of the change only through the
                     // flag. A mask going from "00.00" to "00.000" sets it; posting the same mask
                     // again clears it.
                     auto mudou = [&cds](const char* nome) {
                         const TField& campo = cds.FieldByName(QString::fromLatin1(nome));
                         return campo.ValueToString(campo.OldValue()) != campo.AsString();
                     };
                     alterou_edicao = mudou("MASCARA_EDICAO");
                     alterou_classificacao = mudou("MASCARA_CLASSIFICACAO");
                 });
    cdsGrupo->AfterInsert = [](TDataSet& dataSet) {
        for (const auto& [campo, valor] :
             {std::pair{"IDENTIFICACAO_GRUPO", "P"}, std::pair{"GRUPO_DA_MONTADORA", "S"},
              std::pair{"EDICAO_INFORMADA", "S"}, std::pair{"PRECO_AUTOMATICO", "N"},
              std::pair{"CALC_CUSTO_REPOSICAO", "S"}}) {
            dataSet.FieldByName(QString::fromLatin1(campo)).SetAsString(QString::fromLatin1(valor));
        }
    };
    // Takes the place of the common handler, under the same condition as for the category: the
    // audit is written there and must not be written in BeforePost too.
    cdsGrupo->AfterPost = [this](TDataSet& dataSet) { cdsGrupoAfterPost(dataSet); };
    LigaRegistro(*cdsParametros, QStringLiteral("PEC_PARAMETRO"), QStringLiteral("EMPRESA;REVENDA"),
                 [](TClientDataSet& cds) {
                     TField& meioTurno = cds.FieldByName(QStringLiteral("VALOR_MEIO_TURNO"));
                     // Keeps the value between 0 and 1: null or -0.5 becomes 0, 1.5 becomes 1 and
                     // 0.5 stays as it is.
                     if (meioTurno.IsNull() || meioTurno.AsFloat() < 0) {
                         meioTurno.SetAsFloat(0);
                     } else if (meioTurno.AsFloat() > 1) {
                         meioTurno.SetAsFloat(1);
                     }
                 });
    // Takes back the delete handlers just set. A delete of the parameters is thus neither copied,
    // audited nor applied here, and stays in the change log until the dataset is applied.
    cdsParametros->BeforeDelete = nullptr;
    cdsParametros->AfterDelete = nullptr;
    LigaRegistro(*cdsLocalAtendimento, QStringLiteral("PEC_LOCAL_ATENDIMENTO"),
                 QStringLiteral("EMPRESA;REVENDA;LOCAL"));
    cdsLocalAtendimento->AfterInsert = [](TDataSet& dataSet) {
        dataSet.FieldByName(QStringLiteral("TIPO_LOCAL")).SetAsString(QStringLiteral("B"));
    };
    LigaRegistro(*cdsAredPrecoMarkUp, QStringLiteral("PEC_ARREDONDA_MARKUP"),
                 QStringLiteral("EMPRESA;COD_ARREDONDA_MARKUP"));
    // The check runs as the first step of BeforePost, so a refused range aborts before an audit
    // type is noted.
    LigaRegistro(*cdsReajusteMarkUp, QStringLiteral("PEC_REAJUSTE_MARKUP"),
                 QStringLiteral("EMPRESA;COD_REAJUSTE_MARKUP"),
                 [this](TClientDataSet& cds) { cdsReajusteMarkUpBeforePost(cds); });

    // The integrations are wired by hand and not through LigaRegistro: AplicaPost gets an empty
    // audit function, and the clearing of the configurations takes the place of the follow-up
    // step, inside the same block.
    cdsIntegracoes->AfterInsert = [this](TDataSet& dataSet) { cdsIntegracoesAfterInsert(dataSet); };
    cdsIntegracoes->BeforePost = [this](TDataSet& dataSet) { cdsIntegracoesBeforePost(dataSet); };
    cdsIntegracoes->AfterPost = [this](TDataSet& dataSet) {
        AplicaPost(static_cast<TClientDataSet&>(dataSet), {},
                   [this, &dataSet] { LimpaConfiguracoesIntegracao(dataSet); });
    };
    cdsIntegracoes->BeforeDelete = [this](TDataSet& dataSet) { cdsIntegracoesBeforeDelete(dataSet); };

    // The two events work as a pair: BeforeInsert reads the identification from the row the user
    // stands on, and OnNewRecord writes it into the new row, where those columns start empty.
    for (TClientDataSet* historico : {cdsreconhist, cdsarmazemhist}) {
        historico->BeforeInsert = [this](TDataSet& dataSet) { HistoricoBeforeInsert(dataSet); };
    }
    // Each history numbers its extensions from its own table.
    cdsreconhist->OnNewRecord = [this](TDataSet& dataSet) {
        HistoricoNewRecord(dataSet, QStringLiteral("PEC_RECON_HISTORICO"));
    };
    cdsarmazemhist->OnNewRecord = [this](TDataSet& dataSet) {
        HistoricoNewRecord(dataSet, QStringLiteral("PEC_ARMAZENAGEM_HISTORICO"));
    };

    LigaRegistrosComplementares();

    cdsItemEstoque->AfterInsert = [](TDataSet& dataSet) {
        // Fields can be written only in insert or edit, so a dataset found in browse is put into
        // insert before the defaults are set.
        if (dataSet.State() == dsBrowse) {
            dataSet.Insert();
        }
        dataSet.FieldByName(QStringLiteral("MANUFATURA_PROPRIA_TERCEIROS")).SetAsString(QStringLiteral("T"));
        dataSet.FieldByName(QStringLiteral("ARREDONDA_TRUNCA")).SetAsString(QStringLiteral("T"));
        dataSet.FieldByName(QStringLiteral("BASE_DA_TROCA")).SetAsString(QStringLiteral("N"));
    };
    cdsItemEstoque->BeforePost = [this](TDataSet& dataSet) { cdsItemEstoqueBeforePost(dataSet); };
    cdsItemEstoque->AfterPost = [this](TDataSet& dataSet) { cdsItemEstoqueAfterPost(dataSet); };
    cdsItemEstoque->BeforeDelete = [this](TDataSet& dataSet) {
        AntesExcluir(static_cast<TClientDataSet&>(dataSet));
    };
    cdsItemEstoque->AfterDelete = [this](TDataSet& dataSet) {
        // The audit key is the item's public code, read from the copy because the deleted row is
        // gone from the dataset.
        AplicaExclusao(static_cast<TClientDataSet&>(dataSet), QStringLiteral("PEC_ITEM_ESTOQUE"), [this] {
            return cdsLcDelete->FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).AsString();
        });
    };
    cdsItemRevenda->BeforePost = [this](TDataSet& dataSet) { cdsItemRevendaBeforePost(dataSet); };
    cdsItemRevenda->AfterPost = [this](TDataSet& dataSet) { cdsItemRevendaAfterPost(dataSet); };
    cdsItemRevenda->BeforeDelete = [this](TDataSet& dataSet) {
        AntesExcluir(static_cast<TClientDataSet&>(dataSet));
    };
    cdsItemRevenda->AfterDelete = [this](TDataSet& dataSet) {
        // The audit key is the public code here too, but it is read from PEC_ITEM_ESTOQUE by the
        // company and item of the deleted row. The copy can be read without a check because
        // BeforeDelete runs ahead of this event.
        const QVariant codigo = Pecas::Valor(
            QStringLiteral(
                "select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = "
                ":ITEM"),
            {{"EMPRESA", cdsLcDelete->FieldByName(QStringLiteral("EMPRESA")).Value()},
             {"ITEM", cdsLcDelete->FieldByName(QStringLiteral("ITEM_ESTOQUE")).Value()}});
        AplicaExclusao(static_cast<TClientDataSet&>(dataSet), QStringLiteral("PEC_ITEM_REVENDA"),
                       [codigo] { return codigo.toString(); });
    };
}

void TdmPeca::AposGravar(TClientDataSet& dataSet, std::function<void(TClientDataSet&)> passo) {
    // Adds a step behind the handler already present instead of replacing it. It has to be called
    // after LigaRegistro, which would otherwise overwrite the chain. Without an earlier handler
    // the step still runs once the post ends in browse.
    const TDataSet::TDataSetNotifyEvent anterior = dataSet.AfterPost;
    dataSet.AfterPost = [anterior, passo](TDataSet& gravado) {
        if (anterior) {
            anterior(gravado);
        }
        // A refused post is back in edit.
        if (gravado.State() == dsBrowse) {
            passo(static_cast<TClientDataSet&>(gravado));
        }
    };
}

void TdmPeca::LigaRegistrosComplementares() {
    auto porNome = [this](const char* nome) -> TClientDataSet& {
        return DataSetPorNome(QString::fromLatin1(nome));
    };
    // Fills a default only where the field is empty, so a value the user entered stays.
    auto texto = [](TDataSet& dataSet, const char* campo, const char* valor) {
        TField& alvo = dataSet.FieldByName(QString::fromLatin1(campo));
        if (Vazio(alvo)) {
            alvo.SetAsString(QString::fromLatin1(valor));
        }
    };
    // Unlike the defaults above, this overwrites what is there: the row is stored under the
    // company, and if asked the dealership, of the current session.
    auto sessao = [](TDataSet& dataSet, bool revenda) {
        dataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        if (revenda) {
            dataSet.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        }
    };
    auto marcaParametros = [this](TClientDataSet&) { alterou_parametros = true; };

    LigaRegistro(porNome("cdsConfImpressora"), QStringLiteral("PEC_CONFIG_IMP"),
                 QStringLiteral("EMPRESA;REVENDA;CONFIGURACAO"));
    LigaRegistro(porNome("cdsLoteEconomico"), QStringLiteral("PEC_LOTE_ECONOMICO"),
                 QStringLiteral("EMPRESA;COD_LOTE"),
                 [texto](TClientDataSet& cds) { texto(cds, "MULTIMARCAS_GM", "N"); });
    LigaRegistro(porNome("cdsEmbalagem"), QStringLiteral("PEC_EMBALAGEM"),
                 QStringLiteral("EMPRESA;ID_EMBALAGEM"),
                 [sessao](TClientDataSet& cds) { sessao(cds, false); });
    LigaRegistro(porNome("cdsClassFiscal"), QStringLiteral("PEC_CLASS_FISCAL"),
                 QStringLiteral("CLASSIFICACAO;COD_SEGMENTO_NCM"), [texto](TClientDataSet& cds) {
                     texto(cds, "MONOFASICA", "N");
                     texto(cds, "UTILIZACAO_NCM", "P");
                     // This column is part of the audit key, so the default has to be in place
                     // before BeforePost goes on to the audit.
                     texto(cds, "COD_SEGMENTO_NCM", "01");
                     // Renewed at every post, whether or not anything else changed. In this format
                     // "mm" is the month and "nn" the minutes.
                     cds.FieldByName(QStringLiteral("DTA_ALTERACAO"))
                         .SetAsString(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), Now()));
                 });
    for (const auto& [nome, tabela, tipo] :
         {std::tuple{"cdsModFrequencia", "PEC_MODELO_FREQUENCIA", "TIPO_PONTUACAO"},
          std::tuple{"cdsModConsumo", "PEC_MODELO_CONSUMO", "TIPO_MODELO"}}) {
        TClientDataSet& modelos = porNome(nome);
        // Held in a string of its own, which the handler captures by value, because the handler
        // outlives the loop.
        const QString campoTipo = QString::fromLatin1(tipo);
        modelos.AfterInsert = [campoTipo](TDataSet& dataSet) {
            dataSet.FieldByName(campoTipo).SetAsString(QStringLiteral("M"));
        };
        LigaRegistro(modelos, QString::fromLatin1(tabela), QStringLiteral("EMPRESA;MODELO"),
                     [](TClientDataSet& cds) {
                         // The column names are built with two digits, month 3 giving MES03.
                         // Months left empty are stored as 0; those with a value are not touched.
                         for (int mes = 1; mes <= 12; ++mes) {
                             TField& campo =
                                 cds.FieldByName(QStringLiteral("MES%1").arg(mes, 2, 10, QLatin1Char('0')));
                             if (campo.IsNull()) {
                                 campo.SetAsFloat(0);
                             }
                         }
                     });
        // The flag is raised after the post and not in BeforePost, so a refused record does not
        // mark the parameters as changed.
        AposGravar(modelos, marcaParametros);
    }
    AposGravar(porNome("cdsModReposicao"), marcaParametros);
    // The supplier codes of an item are audited on posts only.
    LigaRegistro(*cdsFornecedores, QStringLiteral("PEC_ITEM_FORNECEDOR"), QStringLiteral("ITEM_ESTOQUE"));
    cdsFornecedores->BeforeDelete = nullptr;
    // Puts the standard handler back, so a delete still takes the common path but without the copy
    // and the audit that LigaRegistro had added.
    cdsFornecedores->AfterDelete = &TDataModuleClient::cdsPadraoAfterDelete;
    TClientDataSet& precoMinimo = porNome("cdsPrecoMinimo");
    // CLASS_ABC and CLASS_XYZ belong to the audit key below, so a new row starts with a value in
    // both.
    precoMinimo.AfterInsert = [](TDataSet& dataSet) {
        for (const auto& [campo, valor] : {std::pair{"CLASS_ABC", "A"}, std::pair{"CLASS_XYZ", "1"},
                                           std::pair{"TIPO_CUSTO", "M"}, std::pair{"FORMULA_PADRAO", "N"}}) {
            dataSet.FieldByName(QString::fromLatin1(campo)).SetAsString(QString::fromLatin1(valor));
        }
        for (const char* campo : {"PCT_IMPOSTOS", "PCT_DESPESAS", "MARGEM_CONTRIB"}) {
            dataSet.FieldByName(QString::fromLatin1(campo)).SetAsFloat(0);
        }
    };
    LigaRegistro(precoMinimo, QStringLiteral("PEC_PRECO_MINIMO"),
                 QStringLiteral("EMPRESA;REVENDA;DEPARTAMENTO;GRUPO_DESCONTO;CLASS_ABC;CLASS_XYZ"),
                 [sessao](TClientDataSet& cds) { sessao(cds, true); });
    porNome("cdsPrecoMinimoUF").BeforePost = [sessao](TDataSet& dataSet) { sessao(dataSet, true); };
    TClientDataSet& previsao = porNome("cdsPrevisaoEntregaPedido");
    LigaRegistro(previsao, QStringLiteral("PEC_PREVISAO_ENTREGA_PED"),
                 QStringLiteral("EMPRESA;REVENDA;CODIGO;TIPO_PEDIDO;CATEGORIA"),
                 [sessao](TClientDataSet& cds) { sessao(cds, true); });
    // Reads the rows again from the server. Since AposGravar runs it only in browse, a refused
    // record that the user is still correcting is not disturbed.
    AposGravar(previsao, [](TClientDataSet& cds) { cds.Refresh(); });

    // These four registers share the same shape: sorted by ID, numbered from their own table and
    // refused without a name. They are not passed to LigaRegistro, so no audit is wired for them
    // here.
    for (const auto& [nome, tabela] : {std::pair{"cdsTamanhoItemEstoque", "PEC_TAMANHO_ITEM_ESTOQUE"},
                                       std::pair{"cdsFlagItemEstoque", "PEC_FLAG_ITEM_ESTOQUE"},
                                       std::pair{"cdsTagItemEstoque", "PEC_TAG_ITEM_ESTOQUE"},
                                       std::pair{"cdsCorItemEstoque", "PEC_COR_ITEM_ESTOQUE"}}) {
        TClientDataSet& registro = porNome(nome);
        const QString tabelaNumero = QString::fromLatin1(tabela);
        registro.SetIndexFieldNames(QStringLiteral("ID"));
        // The number is taken when the row is inserted, not when it is posted, so the ID is
        // already visible while the user fills in the rest.
        registro.AfterInsert = [tabelaNumero](TDataSet& dataSet) {
            dataSet.FieldByName(QStringLiteral("ID"))
                .SetAsInteger(Pecas::ProximoNumero(Aplicacao->Empresa, Aplicacao->Revenda, tabelaNumero,
                                                   QStringLiteral("ID")));
        };
        registro.BeforePost = [](TDataSet& dataSet) { AbandonaSeVazio(dataSet, QStringLiteral("NOME")); };
    }
    TClientDataSet& agrupa = porNome("cdsAgrupaItens");
    agrupa.AfterInsert = [sessao](TDataSet& dataSet) {
        sessao(dataSet, true);
        dataSet.FieldByName(QStringLiteral("ID"))
            .SetAsInteger(Pecas::ProximoNumero(Aplicacao->Empresa, Aplicacao->Revenda,
                                               QStringLiteral("PEC_AGRUPA_ITENS"), QStringLiteral("ID")));
    };
    agrupa.BeforePost = [](TDataSet& dataSet) {
        // Both checks add to one text before it is shown, so a user who left code and description
        // empty sees both lines at once.
        QString mensagem;
        if (Vazio(dataSet.FieldByName(QStringLiteral("CODIGO")))) {
            mensagem += QStringLiteral("Código deve ser preenchido! \n");
        }
        if (Vazio(dataSet.FieldByName(QStringLiteral("NOME")))) {
            mensagem += QStringLiteral("Descrição deve ser preenchido!\n");
        }
        if (!mensagem.isEmpty()) {
            ExibeMensagem(mensagem, mtInformation, {mbOK});
            Abort();
        }
        // Reached only after the checks have passed, so a refused post does not change the date.
        dataSet.FieldByName(QStringLiteral("DTA_ALTER_COMMERCE"))
            .SetAsDateTime(dmGeral->DataHoraBD(false, true));
    };
    TClientDataSet& kit = porNome("cdsKit");
    kit.AfterInsert = [](TDataSet& dataSet) {
        if (dataSet.State() == dsBrowse) {
            dataSet.Insert();
        }
        // Only a company that is not positive is replaced, so one already set on the new row is
        // kept, while the type, the price option and the two prices are always set.
        if (dataSet.FieldByName(QStringLiteral("EMPRESA")).AsInteger() <= 0) {
            dataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        }
        dataSet.FieldByName(QStringLiteral("TIPO")).SetAsString(QStringLiteral("K"));
        dataSet.FieldByName(QStringLiteral("CALCULA_PRECO")).SetAsString(QStringLiteral("N"));
        dataSet.FieldByName(QStringLiteral("PRECO_PECAS")).SetAsFloat(0);
        dataSet.FieldByName(QStringLiteral("PRECO_SERVICOS")).SetAsFloat(0);
    };
    for (TClientDataSet* linhas : {cdsPecasKit, &porNome("cdsServicosKit")}) {
        // A line without a kit takes the number the lines were opened with, which ties it to the
        // kit on display. The pointer is captured by value, as the loop variable ends with the
        // loop; it is the same dataset that fires the event.
        linhas->BeforePost = [linhas](TDataSet& dataSet) {
            if (dataSet.FieldByName(QStringLiteral("KIT")).AsInteger() <= 0) {
                dataSet.FieldByName(QStringLiteral("KIT"))
                    .SetValue(linhas->Params.ParamByName(QStringLiteral("Kit")).Value);
            }
            if (dataSet.FieldByName(QStringLiteral("EMPRESA")).AsInteger() <= 0) {
                dataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            }
        };
    }
}

// The category's discount group reaches its items only once the category itself is stored.
void TdmPeca::cdsCategoriaAfterPost(TDataSet& dataSet) {
    auto& cds = static_cast<TClientDataSet&>(dataSet);
    // Copied first for the same reason as in LigaRegistro: the member is shared and may change
    // while the record is applied.
    const QString tipo = sPvTipoAuditoria;
    AplicaPost(
        cds,
        [&] {
            Auditoria(cds, QStringLiteral("PEC_CATEGORIA"), ChaveDe(cds, QStringLiteral("EMPRESA;CATEGORIA")),
                      tipo);
        },
        [&] {
            const TField& grupo = cds.FieldByName(QStringLiteral("GRUPO_DESCONTO"));
            // A category without a discount group leaves its items as they are; their group is not
            // cleared.
            if (Vazio(grupo)) {
                return;
            }
            // Runs as the follow-up step of AplicaPost, before the block is confirmed, so the
            // category and its items are confirmed together. It overwrites the group of every item
            // in the category, including one set on an item by itself.
            Executa(QStringLiteral(
                        "update PEC_ITEM_ESTOQUE set GRUPO_DESCONTO = :GRUPO where EMPRESA = :EMPRESA and "
                        "CATEGORIA = :CATEGORIA"),
                    {{"GRUPO", grupo.Value()},
                     {"EMPRESA", cds.FieldByName(QStringLiteral("EMPRESA")).Value()},
                     {"CATEGORIA", cds.FieldByName(QStringLiteral("CATEGORIA")).Value()}});
        });
}

// The items of a group whose classification mask changed get their classification code again,
// only once the group itself is stored; blocks of 1000 items are committed as they go.
void TdmPeca::cdsGrupoAfterPost(TDataSet& dataSet) {
    auto& cds = static_cast<TClientDataSet&>(dataSet);
    const QString tipo = sPvTipoAuditoria;
    const bool gravado = AplicaPost(cds, [&] {
        Auditoria(cds, QStringLiteral("PEC_GRUPO"), ChaveDe(cds, QStringLiteral("MARCA;GRUPO")), tipo);
    });
    // The flag needs no reset here, because BeforePost works it out again at every post of a
    // group.
    if (!gravado || !alterou_classificacao) {
        return;
    }
    // Asked after AplicaPost has confirmed its block, so no block stays open while the user
    // decides, and answering no leaves the group stored.
    if (ExibeMensagem(QStringLiteral("Confirma repassar itens do grupo, alterando o código invertido?"),
                      mtConfirmation, {mbYes, mbNo}) != mrYes) {
        return;
    }
    const QString mascara = cds.FieldByName(QStringLiteral("MASCARA_CLASSIFICACAO")).AsString();
    cdsItemEstoque->Close();
    // The item dataset of the module is borrowed for this run. It is closed first, which ends
    // whatever was open in it, and it keeps this statement and these two parameters afterwards;
    // code that opens it later for another purpose has to set its own.
    cdsItemEstoque->CommandText =
        QStringLiteral(" select *    from PEC_ITEM_ESTOQUE      where MARCA = :MARCA     and GRUPO = :GRUPO");
    cdsItemEstoque->Params.Clear();
    cdsItemEstoque->Params.CreateParam(ftUnknown, QStringLiteral("MARCA")).Value =
        cds.FieldByName(QStringLiteral("MARCA")).Value();
    cdsItemEstoque->Params.CreateParam(ftUnknown, QStringLiteral("GRUPO")).Value =
        cds.FieldByName(QStringLiteral("GRUPO")).Value();
    cdsItemEstoque->Open();
    // Held by pointer so that the loop can end one block and start the next, and so that the catch
    // can drop the one still open.
    auto bloco = std::make_unique<TBlocoAplicacao>();
    try {
        while (!cdsItemEstoque->Eof()) {
            // With the mask emptied the items are passed over without an update and keep the code
            // they had.
            if (!mascara.isEmpty()) {
                // The slashes are taken out before the new mask is laid, so "AB/12/3" goes in as
                // "AB123".
                const QString edicao =
                    StringReplace(cdsItemEstoque->FieldByName(QStringLiteral("ITEM_EDICAO")).AsString(),
                                  QStringLiteral("/"), QString(), rfReplaceAll);
                Executa(
                    QStringLiteral("update PEC_ITEM_ESTOQUE set CODIGO_INVERTIDO = :CODIGO where EMPRESA = "
                                   ":EMPRESA and ITEM_ESTOQUE = :ITEM"),
                    {{"CODIGO", ConverteCodigoClassificacao(MontaCodigoClassificacao(edicao, mascara))},
                     {"EMPRESA", cdsItemEstoque->FieldByName(QStringLiteral("EMPRESA")).Value()},
                     {"ITEM", cdsItemEstoque->FieldByName(QStringLiteral("ITEM_ESTOQUE")).Value()}});
            }
            cdsItemEstoque->Next();
            // Tested after Next, so it fires on reaching record 1000, with 999 items done. For
            // 2500 items the blocks hold 999, 1000 and 501, the last one confirmed after the loop.
            if (cdsItemEstoque->RecNo() % 1000 == 0) {
                bloco->Confirma();
                bloco = std::make_unique<TBlocoAplicacao>();
            }
        }
        bloco->Confirma();
    } catch (const std::exception&) {
        // Drops the open block without Confirma. The blocks confirmed earlier stay, so after a
        // failure part of the items carry the new code and the group itself remains stored.
        bloco.reset();
    }
    cdsItemEstoque->Close();
}

// A range that shares any value with another code's range is refused.
void TdmPeca::cdsReajusteMarkUpBeforePost(TClientDataSet& cds) {
    if (cds.FieldByName(QStringLiteral("PRECO_BASE")).IsNull()) {
        ExibeMensagem(QStringLiteral("Verificar as seguintes informações:\n\nPreço Base"), mtWarning, {mbOK});
        Abort();
    }
    // Two ranges overlap when each starts no later than the other ends. With 10 to 20 stored, 20
    // to 30 is refused because both hold 20, while 21 to 30 passes, as 20 is not >= 21. The
    // record's own code is left out so that it can be edited, and the order puts the lowest
    // conflicting code first.
    const QVariant outro = Pecas::Valor(
        QStringLiteral("select COD_REAJUSTE_MARKUP from PEC_REAJUSTE_MARKUP where EMPRESA = :EMPRESA and "
                       "COD_REAJUSTE_MARKUP <> :CODIGO and VALOR1 <= :VALOR2 and VALOR2 >= :VALOR1 order by "
                       "COD_REAJUSTE_MARKUP"),
        {{"EMPRESA", Aplicacao->Empresa},
         {"CODIGO", cds.FieldByName(QStringLiteral("COD_REAJUSTE_MARKUP")).Value()},
         {"VALOR1", cds.FieldByName(QStringLiteral("VALOR1")).AsFloat()},
         {"VALOR2", cds.FieldByName(QStringLiteral("VALOR2")).AsFloat()}});
    // An invalid or null result means that no other range was found, and the post goes on.
    if (outro.isValid() && !outro.isNull()) {
        ExibeMensagem(
            QStringLiteral("Atenção! Já existe código de Reajuste cadastrado - [%1] - para este intervalo "
                           "de valores.")
                .arg(outro.toString()),
            mtError, {mbOK});
        Abort();
    }
}

void TdmPeca::cdsIntegracoesAfterInsert(TDataSet& dataSet) {
    dataSet.FieldByName(QStringLiteral("ID_INTEGRACAO"))
        .SetAsInteger(
            Pecas::ProximoNumero(1, 1, QStringLiteral("PEC_INTEGRACOES"), QStringLiteral("ID_INTEGRACAO")) +
            1);
    dataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    dataSet.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    dataSet.FieldByName(QStringLiteral("ACTIVE")).SetAsString(QStringLiteral("S"));
}

void TdmPeca::cdsIntegracoesBeforePost(TDataSet& dataSet) {
    AbandonaSeVazio(dataSet, QStringLiteral("INTEGRACAO"));
}

// Called from AfterPost once the integration has been applied and before the block is confirmed.
// It reports its own failure and returns false instead of throwing, so the exception does not
// reach AplicaPost and the integration is still confirmed.
bool TdmPeca::LimpaConfiguracoesIntegracao(TDataSet& dataSet) {
    try {
        Executa(QStringLiteral(
                    "UPDATE PEC_INTEGRACOES SET CONFIGURACOES = NULL WHERE EMPRESA = :EMPRESA AND REVENDA "
                    "= :REVENDA AND ID_INTEGRACAO = :ID"),
                {{"EMPRESA", dataSet.FieldByName(QStringLiteral("EMPRESA")).Value()},
                 {"REVENDA", dataSet.FieldByName(QStringLiteral("REVENDA")).Value()},
                 {"ID", dataSet.FieldByName(QStringLiteral("ID_INTEGRACAO")).Value()}});
        return true;
    } catch (const std::exception& erro) {
        ExibeMensagem(QString::fromUtf8(erro.what()), mtError, {mbOK});
        return false;
    }
}

// The integration's dependent rows go in one transaction: the first failure undoes them all,
// is reported, and keeps the integration itself.
void TdmPeca::cdsIntegracoesBeforeDelete(TDataSet& dataSet) {
    const QVariant id = dataSet.FieldByName(QStringLiteral("ID_INTEGRACAO")).AsInteger();
    TBlocoAplicacao bloco;
    try {
        // The order matters for the SFTP tables: the paths are found through a subselect on
        // PEC_INTEGRACOES_SFTP, so they have to go before the rows of that table. Each command
        // takes the same single parameter, ID.
        for (const char* comando : {"DELETE FROM PEC_INTEGRACOES_CONTROLE WHERE ID_INTEGRACAO = :ID",
                                    "DELETE FROM PEC_INTEGRACOES_ML WHERE ID_INTEGRACAO = :ID",
                                    "DELETE FROM PEC_INTEGRACOES_PLUGGTO WHERE ID_INTEGRACAO = :ID",
                                    "DELETE FROM PEC_ITENS_INTEGRADOS WHERE INTEGRACAO = :ID",
                                    "DELETE FROM PEC_INTEGRACOES_SFTP_PATH WHERE ID_INTSFPT IN (SELECT "
                                    "ID_INTSFPT FROM PEC_INTEGRACOES_SFTP "
                                    "WHERE ID_INTEGRACAO = :ID)",
                                    "DELETE FROM PEC_INTEGRACOES_SFTP WHERE ID_INTEGRACAO = :ID",
                                    "DELETE FROM PEC_INTEGRACOES_FILA WHERE ID_INTEGRACAO = :ID"}) {
            Executa(QString::fromLatin1(comando), {{"ID", id}});
        }
        bloco.Confirma();
    } catch (const std::exception& erro) {
        // Undone before the message is shown, so the block is not left open while the user reads
        // it. Abort then leaves BeforeDelete, which stops the delete of the integration.
        bloco.Desfaz();
        ExibeMensagem(QStringLiteral("Não foi possível remover dados da integração:[ ") +
                          QString::fromUtf8(erro.what()) + QStringLiteral("]"),
                      mtInformation, {mbOK});
        Abort();
    }
}

// Has to run while the dataset still stands on the source row. The values are kept as text in
// members shared by both histories, so each insert overwrites those of the one before.
void TdmPeca::HistoricoBeforeInsert(TDataSet& dataSet) {
    auto texto = [&dataSet](const char* nome) {
        return dataSet.FieldByName(QString::fromLatin1(nome)).AsString();
    };
    PEmpresa = texto("EMPRESA");
    PRevenda = texto("REVENDA");
    Pnota = texto("NUMERO_NOTA_FISCAL");
    Pserie = texto("SERIE_NOTA_FISCAL");
    Pordem = texto("ORDEM");
    Ptrans = texto("TIPO_TRANSACAO");
    Pitem = texto("ITEM_ESTOQUE");
}

void TdmPeca::HistoricoNewRecord(TDataSet& dataSet, const QString& tabela) {
    if (PEmpresa.isEmpty()) {
        HistoricoBeforeInsert(dataSet);
    }
    // Finds the highest extension number of the same invoice item. The table name is joined into
    // the text because a parameter can only stand for a value; it comes from the constants in
    // LigaEventos. ORDEM is copied to the new row but does not take part in the search.
    const QVariant maximo = Pecas::Valor(
        QStringLiteral("select max(NRO_PRORROGACAO) from ") + tabela +
            QStringLiteral(
                " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and "
                "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO and ITEM_ESTOQUE = :ITEM"),
        {{"EMPRESA", PEmpresa.toInt()},
         {"REVENDA", PRevenda.toInt()},
         {"NOTA", Pnota.toLongLong()},
         {"SERIE", Pserie},
         {"TRANSACAO", Ptrans},
         {"ITEM", Pitem.toLongLong()}});
    dataSet.FieldByName(QStringLiteral("NRO_PRORROGACAO"))
        .SetAsInteger(maximo.isNull() ? 1 : maximo.toLongLong() + 1);
    dataSet.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).SetAsString(Pnota);
    dataSet.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).SetAsString(Pserie);
    dataSet.FieldByName(QStringLiteral("TIPO_TRANSACAO")).SetAsString(Ptrans);
    dataSet.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsString(Pitem);
    dataSet.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa.toInt());
    dataSet.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(PRevenda.toInt());
    dataSet.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(Pordem.toInt());
    dataSet.FieldByName(QStringLiteral("USU_PRORROGACAO")).SetAsInteger(Aplicacao->Usuario);
    dataSet.FieldByName(QStringLiteral("CONTADOR")).SetAsInteger(0);
    // Both dates start at the processing date of the session, not at the clock of the machine.
    dataSet.FieldByName(QStringLiteral("DTA_ALTERADA")).SetAsDateTime(Aplicacao->DataProcessamento);
    dataSet.FieldByName(QStringLiteral("DTA_PRORROGACAO")).SetAsDateTime(Aplicacao->DataProcessamento);
}

// ---- small services and forwarders ----

QString TdmPeca::BuscaTipoTransacao() {
    // Reads the setting from the server at each call, so a change stored in the parameters is seen
    // at once. The two values joined into the text are integers and need no quotes.
    return dmConexao->ExecutaSQLString(
        QStringLiteral(" select TIPO_TRANSACAO  from PEC_PARAMETRO  where empresa = ") +
        IntToStr(Aplicacao->Empresa) + QStringLiteral(" and revenda = ") + IntToStr(Aplicacao->Revenda));
}

QString TdmPeca::BuscaTipoTransacaoSimulacao() {
    // Same search as BuscaTipoTransacao, but on the column kept for simulations.
    return dmConexao->ExecutaSQLString(
        QStringLiteral(" select TIPO_TRANSACAO_SIMULACAO  from PEC_PARAMETRO  where empresa = ") +
        IntToStr(Aplicacao->Empresa) + QStringLiteral(" and revenda = ") + IntToStr(Aplicacao->Revenda));
}

QString TdmPeca::sPbMensagemTran() const {
    // The text lives in the server half only. The getter and the setter both go to that one field,
    // so a message set by the server during a call can be read here without copying it back.
    return dmPecaServer->sPbMensagemTran;
}

void TdmPeca::setsPbMensagemTran(const QString& texto) {
    dmPecaServer->sPbMensagemTran = texto;
}

bool TdmPeca::UtilizaPoliticaAbc(int pEmpresa, int pRevenda) {
    // The policy questions are answered by the server half; dmPecaServer has to exist, which the
    // constructor sees to.
    return dmPecaServer->UtilizaPoliticaAbc(pEmpresa, pRevenda);
}

bool TdmPeca::UtilizaPoliticaOrigem(int pEmpresa, int pRevenda) {
    return dmPecaServer->UtilizaPoliticaOrigem(pEmpresa, pRevenda);
}

bool TdmPeca::UtilizaPoliticaOrigemPercentual(int pEmpresa, int pRevenda, const QString& pOrigemPeca,
                                              double& pPercent) {
    // The percentage comes back through pPercent, which is passed on by reference.
    return dmPecaServer->UtilizaPoliticaOrigemPercentual(pEmpresa, pRevenda, pOrigemPeca, pPercent);
}

void TdmPeca::BuscaAliquotaISS(int PCodTributacao, double& PAliquota_iss, double& PBase_ICMS,
                               int& POperacao_fiscal, QString& PIsento_Outro) {
    // The last four arguments are handed on by reference, so the server half can write straight
    // into the caller's variables.
    dmPecaServer->BuscaAliquotaISS(PCodTributacao, PAliquota_iss, PBase_ICMS, POperacao_fiscal,
                                   PIsento_Outro);
}
