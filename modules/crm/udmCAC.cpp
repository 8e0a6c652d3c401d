/*
 * Builds the client datasets of the CAC area from tables of names, attaches their rules and
 * forwards the contact operations to the paired server module. The constructor declares the
 * datasets, then wires validation, auditing, default values, master-detail links and display
 * formats, and last creates the server half. Handlers run later, when a form opens, edits or posts
 * a dataset, and read the session's company and branch from Aplicacao at that moment. New contacts
 * end in one server call, after which the written row may be read back into cdsIncluiContato.
 */
#include "modules/crm/udmCAC.h"

#include <QHash>
#include <utility>

#include "core/messages/QORUtilsMensagens.h"
#include "core/connection/SQLDataSetVorn.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/registers/uRegistroAuditado.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

// The current instance, set by the constructor and cleared by the destructor of that same
// instance.
TdmCAC* dmCAC = nullptr;

// The order of the steps matters. LigaRegras looks up datasets that DeclaraRegistros creates, and
// SetaConexao connects sdsAux and sdsAux2, which come from there too. Aplicacao and dmConexao must
// exist before the handlers or SetaConexao use them.
TdmCAC::TdmCAC(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmCAC"));
    dmCAC = this;
    DeclaraRegistros();
    LigaRegras();
    SetaConexao(Aplicacao);
    // No company, branch or user is chosen yet; -1 keeps this apart from a number such as 0 or 1.
    iPvEmpresa = -1;
    iPvRevenda = -1;
    iPvUsuario = -1;
    bPvPermiteUber = false;
}

TdmCAC::~TdmCAC() {
    // A later instance may have taken the pointer over. The test keeps the destruction of an older
    // one from clearing it.
    if (dmCAC == this) {
        dmCAC = nullptr;
    }
}

namespace {

// A client dataset of the area with its parameters: "Nome" an integer, "Nome:A" a text, "Nome:D" a
// date-time.
struct TDeclaracao {
    // Becomes the dataset's object name, by which DataSetPorNome finds it again.
    const char* nome;
    // Names are separated by semicolons, and an empty text declares none. The order counts for the
    // details, because LigaDetalhe fills their parameters by position.
    const char* parametros;
};

// Audited registers: the dataset, its table, the fields of the audit key and its parameters.
struct TAuditado {
    const char* nome;
    const char* tabela;
    // Field names separated by semicolons; Audita splits them into a list.
    const char* chave;
    const char* parametros;
};

// The parameters select what is loaded and the key identifies one row, so the two often differ.
// cdsTextoCarta, for example, is opened with Empresa alone and loads by company, while its audit
// needs EMPRESA and TEXTO_CARTA. A new audited register needs a row here, and a line in
// DeclaraRegistros if it is also reached through a member.
const TAuditado kAuditados[] = {
    {"cdsIncluiContato", "CAC_CONTATO", "EMPRESA;REVENDA;CONTATO", "Empresa;Revenda;Contato"},
    {"cdsOrigemTrafego", "CAC_ORIGEM_TRAFEGO", "EMPRESA;ORIGEM_TRAFEGO", "Empresa"},
    {"cdsTextoCarta", "CAC_TEXTO_CARTA", "EMPRESA;TEXTO_CARTA", "Empresa"},
    {"cdsFormaContato", "CAC_FORMA_CONTATO", "EMPRESA;FORMA_CONTATO", "Empresa"},
    {"cdsEscolha", "CAC_ESCOLHA", "EMPRESA;ESCOLHA", "Empresa"},
    {"cdsQuestionario", "CAC_QUESTIONARIO", "EMPRESA;QUESTIONARIO", "Empresa"},
    {"cdsTipoContato", "CAC_TIPO_CONTATO", "EMPRESA;TIPO_CONTATO", "Empresa"},
    {"cdsSubTipoContato", "CAC_SUB_TIPO_CONTATO", "EMPRESA;TIPO_CONTATO;SUB_TIPO_CONTATO",
     "Empresa;Tipo_Contato"},
    {"cdsPassatempo", "CAC_PASSATEMPO", "PASSATEMPO", ""},
    {"cdsRamoAtividade", "CAC_RAMO_ATIVIDADE", "RAMO_ATIVIDADE", ""},
    {"cdsSubRamoAtividade", "CAC_SUB_RAMO_ATIVIDADE", "RAMO_ATIVIDADE;SUB_RAMO_ATIVIDADE", "RAMO_ATIVIDADE"},
    {"cdsCategInteresse", "CAC_CATEGORIA_INTERESSE", "EMPRESA;REVENDA;CATEGORIA_INTERESSE",
     "Empresa;Revenda"},
    {"cdsPrazoIntencaoCompra", "CAC_PRAZO_INTENCAO_COMPRA", "EMPRESA;REVENDA;PRAZO_INTENCAO_COMPRA",
     "Empresa;Revenda"},
    {"cdsParametro", "CAC_PARAMETRO", "EMPRESA;REVENDA", "Empresa;Revenda"},
    {"cdsCampanha", "CAC_CAMPANHA", "EMPRESA;CAMPANHA", "Empresa"},
    {"cdsMovimMarketShare", "CAC_MOVIMENTO_MARKET_SHARE", "EMPRESA;REVENDA;LANCAMENTO", ""},
    {"cdsExeAutomatica", "CAC_EXE_AUTOMATICA", "EMPRESA;REVENDA;EXE_AUTOMATICA", "empresa;revenda"},
    {"cdsListaEventos", "CAC_LISTA_EVENTOS", "EMPRESA;EVENTO", "Empresa"},
    {"cdsAgendaPesquisa", "CAC_AGENDA_PESQUISA", "EMPRESA;REVENDA;AGENDA_PESQUISA", "Empresa;Revenda"},
    {"cdsCargo", "CAC_CARGO", "EMPRESA;CARGO", "Empresa"},
    {"cdsTipoAtendimento", "CAC_TIPO_ATENDIMENTO", "EMPRESA;COD_TIPO_ATENDIMENTO", "Empresa"},
    // The group's code is the table's GRUPO_GRAFICOS.
    {"cdsGrupoGraficos", "CAC_GRUPO_GRAFICOS", "EMPRESA;GRUPO_GRAFICOS", "Empresa"},
    {"cdsStatusContato", "CAC_STATUS_CONTATO", "EMPRESA;STATUS_CONTATO", "Empresa"},
    {"cdsSituacaoAgenda", "CAC_STATUS_AGENDA", "EMPRESA;STATUS_AGENDA", "Empresa"},
    {"cdsTipoTrafego", "CAC_TIPO_TRAFEGO", "EMPRESA;TIPO_TRAFEGO", "Empresa"},
    {"cdsCanalAcesso", "CAC_CANAL_ACESSO", "EMPRESA;CANAL_ACESSO", "Empresa"},
    {"cdsPeriodoTroca", "CAC_PERIODO_TROCA", "EMPRESA;REVENDA;PERIODO_TROCA", "empresa;revenda"},
    {"cdsAlertaContatosAtraso", "CAC_ALERTAS_CONTATOS", "EMPRESA;REVENDA", "empresa;revenda"},
};

// Plain registers: written at once, not audited.
const TDeclaracao kSimples[] = {
    {"cdsQuestao", "Empresa"},
    {"cdsQueEscolhaCon", "Empresa;Questao"},
    {"cdsQueQuestaoCon", "EMPRESA;QUESTIONARIO"},
    {"cdsInteresse", ""},
    {"cdsIncluiInteresse", "Empresa;Revenda;Contato"},
    {"cdsProvidencia", "Empresa;Revenda;Contato"},
    {"cdsCadQuestao", "Empresa"},
    {"cdsFormaContato2", "Empresa"},
    {"cdsTabelasInternas", ""},
    {"cdsGravaContato", ""},
    {"cdsContatoCliente", "Cliente"},
    {"cdsFrequenciaVisita", ""},
    {"cdsFrequenciaVisitaRegiao", "REGIAO"},
    {"cdsBloqueioAgenda", "Empresa;Revenda;Vendedor;DataBloqueio:D"},
    {"cdsHorarioRecepcao", "Empresa;Revenda"},
    {"cdsPeriodotrocaCliente", "cliente"},
    {"cdsZrvParametro", "Empresa;Revenda"},
};

// Queries without handlers of their own; the last two have no provider and are filled by their
// users.
const TDeclaracao kConsultas[] = {
    {"cdsQueEscolha", "Empresa;Questao"},
    {"cdsQueQuestao", "Empresa;Questionario"},
    {"cdsBolsaVeiculo", "Empresa;Placa:A"},
    {"cdsBolsaOpcional", "Empresa;MODELO:A;Placa:A"},
    {"cdsClienteSel", ""},
    {"cdsCampoFiltro", ""},
    {"cdsConQuestionario", "Empresa"},
    {"cdsVeiculos", ""},
    {"cdsSelOS", ""},
    {"cdsSelecao", ""},
    {"cdsSelCliente", ""},
    {"cdsFiltroSelecao", ""},
    {"cdsDuplicata", ""},
    {"cdsDupPagamento", ""},
    {"cdsConContato", ""},
    {"cdsConProvidencia", ""},
    {"cdsValorContato", ""},
    {"cdsResposta", ""},
    {"cdsQQQuestao", ""},
    {"cdsQEEscolha", ""},
    {"cdsRegraAcesso", ""},
    {"cdsConResposta", ""},
    {"cdsBuscaSel", ""},
    {"cdsConsulta", ""},
    {"cdsRevisao", ""},
    {"cdsServicoPeriodico", ""},
    {"cdsConAux", ""},
    {"cdsCheckResposta", ""},
    {"cdsDetCliente", ""},
    {"cdsLocal", ""},
    {"cdsAgenda", ""},
    {"cdsConFreqVisita", ""},
};

// How fields are shown (and typed): dataset, field, display format, edit mask. A field the
// dataset does not have is left alone.
struct TFormato {
    // Must name a dataset declared in one of the tables above, because LigaRegras looks it up with
    // DataSetPorNome, which throws on an unknown name.
    const char* dataSet;
    const char* campo;
    const char* exibicao;
    // Rows with three values get an empty mask, which is still assigned and so replaces a mask the
    // field had.
    const char* mascara = "";
};

// The formats follow the Delphi notation, where 0 is a digit shown even when absent, # one shown
// only when present, and nn the minutes. With ###,###,##0.00 the value 1234.5 shows two decimals
// and one thousands separator. The mask of MELHOR_HORARIO lets the user type hours and minutes and
// fixes the seconds at 00; its 1 keeps the literal characters in the stored text.
const TFormato kFormatos[] = {
    {"cdsOrigemTrafego", "ORIGEM_TRAFEGO", "###0"},
    {"cdsTextoCarta", "TEXTO_CARTA", "###0"},
    {"cdsFormaContato", "FORMA_CONTATO", "###0"},
    {"cdsFormaContato2", "FORMA_CONTATO", "###0"},
    {"cdsEscolha", "ESCOLHA", "#########0"},
    {"cdsQuestionario", "QUESTIONARIO", "#########0"},
    {"cdsTipoContato", "TIPO_CONTATO", "#########0"},
    {"cdsQuestao", "QUESTAO", "#########0"},
    {"cdsMovimMarketShare", "QUANTIDADE", "#########0"},
    {"cdsMovimMarketShare", "VALOR", "###,###,##0.00"},
    {"cdsProvidencia", "MELHOR_HORARIO", "hh:nn:ss", "!90:00:\\0\\0;1;_"},
    {"cdsAgenda", "HORA", "hh:nn"},
};

// Null and the empty text count alike. A text of blanks is not empty here.
bool Vazio(const TField& campo) {
    return campo.IsNull() || campo.AsString().isEmpty();
}

// Field name and value are read as Latin-1, so literals passed here must stay plain ASCII: an
// accented letter in a UTF-8 source would arrive as two characters.
void Texto(TDataSet& dataSet, const char* campo, const char* valor) {
    dataSet.FieldByName(QString::fromLatin1(campo)).SetAsString(QString::fromLatin1(valor));
}

void Inteiro(TDataSet& dataSet, const char* campo, qint64 valor) {
    dataSet.FieldByName(QString::fromLatin1(campo)).SetAsInteger(valor);
}

// Takes the company and branch at the moment of the call, so a record started after a change of
// branch gets the new one.
void EmpresaRevendaDaSessao(TDataSet& dataSet) {
    Inteiro(dataSet, "EMPRESA", Aplicacao->Empresa);
    Inteiro(dataSet, "REVENDA", Aplicacao->Revenda);
}

// A field's value as a bound parameter of the same kind.
void Parametro(TParams& params, const QString& nome, const TField& campo) {
    // The parameter takes its type from the field and not from the value, so it is typed even when
    // the field is null.
    params.CreateParam(campo.DataType(), nome).Value = campo.Value();
}

}  // namespace

TClientDataSet& TdmCAC::DataSetPorNome(const QString& nome) const {
    // Only direct children are searched, so a dataset of the same name owned by a module below
    // this one is not picked up.
    auto* dataSet = findChild<TClientDataSet*>(nome, Qt::FindDirectChildrenOnly);
    if (dataSet == nullptr) {
        // A mistyped name stops here with the name in the message, instead of giving a null
        // pointer that fails later somewhere else.
        throw EDatabaseError(QStringLiteral("Dataset '%1' not found").arg(nome));
    }
    return *dataSet;
}

// Creates the datasets from the three tables and then points the members at them. The tables
// differ in the handlers given: plain registers get the standard ones here, audited registers get
// theirs from Audita, and queries get none at this stage.
void TdmCAC::DeclaraRegistros() {
    for (const TAuditado& registro : kAuditados) {
        DeclaraParametros(*ClientDataSet(QString::fromLatin1(registro.nome)), registro.parametros);
    }
    for (const TDeclaracao& registro : kSimples) {
        TClientDataSet& dataSet = *ClientDataSet(QString::fromLatin1(registro.nome));
        DeclaraParametros(dataSet, registro.parametros);
        // LigaRegras later replaces or clears some of these handlers, so this has to run first.
        UsaHandlersPadrao(dataSet);
    }
    for (const TDeclaracao& consulta : kConsultas) {
        DeclaraParametros(*ClientDataSet(QString::fromLatin1(consulta.nome)), consulta.parametros);
    }
    // These are SQL datasets rather than client datasets; they get their connection in
    // SetaConexao.
    sdsAux = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAux"));
    sdsAux2 = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAux2"));

    // The members are filled by name from the datasets created above. A name missing from the
    // tables throws while the module is being built. Datasets without a member are reached through
    // DataSetPorNome.
    const auto membro = [this](const char* nome) { return &DataSetPorNome(QString::fromLatin1(nome)); };
    cdsIncluiContato = membro("cdsIncluiContato");
    cdsIncluiInteresse = membro("cdsIncluiInteresse");
    cdsOrigemTrafego = membro("cdsOrigemTrafego");
    cdsTextoCarta = membro("cdsTextoCarta");
    cdsFormaContato = membro("cdsFormaContato");
    cdsEscolha = membro("cdsEscolha");
    cdsQuestionario = membro("cdsQuestionario");
    cdsTipoContato = membro("cdsTipoContato");
    cdsSubTipoContato = membro("cdsSubTipoContato");
    cdsCargo = membro("cdsCargo");
    cdsPassatempo = membro("cdsPassatempo");
    cdsRamoAtividade = membro("cdsRamoAtividade");
    cdsSubRamoAtividade = membro("cdsSubRamoAtividade");
    cdsCampanha = membro("cdsCampanha");
    cdsListaEventos = membro("cdsListaEventos");
    cdsCategInteresse = membro("cdsCategInteresse");
    cdsPrazoIntencaoCompra = membro("cdsPrazoIntencaoCompra");
    cdsParametro = membro("cdsParametro");
    cdsMovimMarketShare = membro("cdsMovimMarketShare");
    cdsExeAutomatica = membro("cdsExeAutomatica");
    cdsAgendaPesquisa = membro("cdsAgendaPesquisa");
    cdsTipoAtendimento = membro("cdsTipoAtendimento");
    cdsGrupoGraficos = membro("cdsGrupoGraficos");
    cdsStatusContato = membro("cdsStatusContato");
    cdsSituacaoAgenda = membro("cdsSituacaoAgenda");
    cdsTipoTrafego = membro("cdsTipoTrafego");
    cdsCanalAcesso = membro("cdsCanalAcesso");
    cdsPeriodoTroca = membro("cdsPeriodoTroca");
    cdsAlertaContatosAtraso = membro("cdsAlertaContatosAtraso");
    cdsQuestao = membro("cdsQuestao");
    cdsQueEscolhaCon = membro("cdsQueEscolhaCon");
    cdsQueQuestaoCon = membro("cdsQueQuestaoCon");
    cdsInteresse = membro("cdsInteresse");
    cdsProvidencia = membro("cdsProvidencia");
    cdsZrvParametro = membro("cdsZrvParametro");
}

// Collects the special rules by dataset name and audits the registers in one loop, then sets the
// plain handlers, new-record values, links and formats. It must follow DeclaraRegistros, because
// it uses the members and overrides handlers assigned there.
void TdmCAC::LigaRegras() {
    QHash<QString, TRegrasRegistro> regras;

    // One contact form per form type: posting a type takes it from the company's other forms.
    regras[QStringLiteral("cdsFormaContato")] = {
        nullptr,
        [](TClientDataSet& cds) {
            const TField& tipo = cds.FieldByName(QStringLiteral("TIPO_FORMA_CONTATO"));
            // A form without a type claims nothing, so the others keep theirs.
            if (Vazio(tipo)) {
                return;
            }
            // Example: in company 1, form 3 is posted with a type that form 2 holds. The update
            // sets the type of form 2 to null, while form 3 is left out by the condition on FORMA.
            // The company is the session's.
            TParams params;
            params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            Parametro(params, QStringLiteral("TIPO"), tipo);
            Parametro(params, QStringLiteral("FORMA"), cds.FieldByName(QStringLiteral("FORMA_CONTATO")));
            dmConexao->SQLConnection->Execute(
                QStringLiteral(
                    "update CAC_FORMA_CONTATO set TIPO_FORMA_CONTATO = null where EMPRESA = :EMPRESA "
                    "and TIPO_FORMA_CONTATO = :TIPO and FORMA_CONTATO <> :FORMA"),
                &params);
        },
        TRecusaPost::VoltaEdicao, true};
    // One traffic type per kind: the company's others of that kind fall back to kind "O".
    regras[QStringLiteral("cdsTipoTrafego")] = {
        nullptr,
        [](TClientDataSet& cds) {
            const TField& tipo = cds.FieldByName(QStringLiteral("TIPO"));
            // Without a kind there is nothing to take from the other traffic types.
            if (Vazio(tipo)) {
                return;
            }
            // Several traffic types may share kind O: posting one sets the others of kind O to O
            // again, which changes no value. For another kind, say X held by type 4, posting type
            // 7 with X turns type 4 into O and leaves 7 alone.
            TParams params;
            params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            Parametro(params, QStringLiteral("TIPO"), tipo);
            Parametro(params, QStringLiteral("TIPO_TRAFEGO"),
                      cds.FieldByName(QStringLiteral("TIPO_TRAFEGO")));
            dmConexao->SQLConnection->Execute(
                QStringLiteral(
                    "update CAC_TIPO_TRAFEGO set TIPO = 'O' where EMPRESA = :EMPRESA and TIPO = :TIPO "
                    "and TIPO_TRAFEGO <> :TIPO_TRAFEGO"),
                &params);
        },
        TRecusaPost::VoltaEdicao, true};
    // A colour marks one active schedule status, and one active status is the interval.
    regras[QStringLiteral("cdsSituacaoAgenda")].antesGravar = [](TClientDataSet& cds) {
        // Tells whether the company has another active status that meets the filter. The record's
        // own code is excluded, so saving a status again does not clash with itself. The filter
        // texts are literals written below, and the compared value is bound as a parameter.
        const auto existeOutro = [&cds](const QString& filtro, const TField* valor) {
            TParams params;
            params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            Parametro(params, QStringLiteral("STATUS"), cds.FieldByName(QStringLiteral("STATUS_AGENDA")));
            // VALOR is bound only when the filter mentions it; the interval test compares with a
            // literal and passes null.
            if (valor != nullptr) {
                Parametro(params, QStringLiteral("VALOR"), *valor);
            }
            return dmConexao->SQLConnection
                ->OpenCursor(
                    QStringLiteral("select STATUS_AGENDA from CAC_STATUS_AGENDA where EMPRESA = :EMPRESA "
                                   "and STATUS_AGENDA <> :STATUS and ATIVO = 'S' and ") +
                        filtro,
                    &params)
                ->Next();
        };
        const TField& cor = cds.FieldByName(QStringLiteral("COR"));
        // A status without a colour skips the query, so several may go without one.
        if (!Vazio(cor) && existeOutro(QStringLiteral("COR = :VALOR"), &cor)) {
            ExibeMensagem(QStringLiteral("Cor selecionada para outra situação."), mtError, {mbOK});
            // Abort raises the silent exception, which stops the post without a text of its own.
            // The message therefore has to be shown before it.
            Abort();
        }
        // The type is tested first, so the query runs only for a status of type I.
        if (cds.FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("I") &&
            existeOutro(QStringLiteral("TIPO = 'I'"), nullptr)) {
            ExibeMensagem(QStringLiteral("Já existe um status do tipo <Intervalo> cadastrado."), mtError,
                          {mbOK});
            Abort();
        }
    };
    // A subtype without code or description is quietly not posted.
    regras[QStringLiteral("cdsSubTipoContato")] = {
        [](TClientDataSet& cds) {
            // Either field missing is enough. No message is shown, and Descarta is the answer to
            // the refused post.
            if (Vazio(cds.FieldByName(QStringLiteral("SUB_TIPO_CONTATO"))) ||
                Vazio(cds.FieldByName(QStringLiteral("DES_SUB_TIPO_CONTATO")))) {
                Abort();
            }
        },
        nullptr, TRecusaPost::Descarta};
    // Has no check of its own; only the way a refused post is handled differs from the default.
    regras[QStringLiteral("cdsTipoContato")].recusa = TRecusaPost::Descarta;
    // A pending change of the line of business's detail is written first.
    regras[QStringLiteral("cdsRamoAtividade")].antesGravar = [this](TClientDataSet&) {
        // CheckBrowseMode posts a changed row and raises on a closed dataset, hence the test for
        // an open one.
        if (cdsSubRamoAtividade->Active()) {
            cdsSubRamoAtividade->CheckBrowseMode();
        }
    };
    // An alert takes the next number of its company and branch when it is first written.
    regras[QStringLiteral("cdsAlertaContatosAtraso")].antesGravar = [](TClientDataSet& cds) {
        // An edited alert keeps its number. Drawing it at the write, and not when the record is
        // started, means that an alert cancelled before posting asks for none.
        if (cds.State() == dsInsert) {
            Inteiro(cds, "SEQUENCIA_ALERTA",
                    dmGeral->BuscaProximoNumero(cds.FieldByName(QStringLiteral("EMPRESA")).AsInteger(),
                                                cds.FieldByName(QStringLiteral("REVENDA")).AsInteger(),
                                                QStringLiteral("CAC_ALERTAS_CONTATOS"),
                                                QStringLiteral("SEQUENCIA_ALERTA"), 1));
        }
    };
    // Runs after the rules are complete, because each one is copied out here. value() gives a
    // default rule to registers without an entry and adds nothing to the hash.
    for (const TAuditado& registro : kAuditados) {
        const QString nome = QString::fromLatin1(registro.nome);
        Audita(DataSetPorNome(nome), QString::fromLatin1(registro.tabela),
               QString::fromLatin1(registro.chave), regras.value(nome));
    }

    // Plain registers whose refused post drops the change, and the one that only writes its posts.
    cdsQueEscolhaCon->AfterPost = &TDataModuleClient::cdsPadraoAfterDelete;
    // UsaHandlersPadrao assigned these three in DeclaraRegistros; they are cleared here, so they
    // must not be assigned again later.
    cdsZrvParametro->AfterDelete = nullptr;
    cdsZrvParametro->AfterCancel = nullptr;
    cdsZrvParametro->OnReconcileError = nullptr;
    // These come from the table of queries and so have no standard handlers; only the one for
    // refused changes is added.
    for (const char* nome : {"cdsQueEscolha", "cdsQueQuestao", "cdsBolsaOpcional"}) {
        DataSetPorNome(QString::fromLatin1(nome)).OnReconcileError =
            &TDataModuleClient::cdsPadraoReconcileError;
    }

    // Values of a new record.
    cdsOrigemTrafego->OnNewRecord = [](TDataSet& ds) { Inteiro(ds, "EMPRESA", Aplicacao->Empresa); };
    cdsEscolha->OnNewRecord = [](TDataSet& ds) { Texto(ds, "TIPO_ESCOLHA", "E"); };
    cdsQuestionario->OnNewRecord = [](TDataSet& ds) {
        Texto(ds, "ATIVO", "S");
        Texto(ds, "CAMPO_OBRIGATORIO", "N");
    };
    // The number is drawn as soon as the entry is started, unlike that of an alert. It is asked
    // for company 1 and branch 1 whatever the session's, so the entries of the different branches
    // share one sequence.
    cdsMovimMarketShare->OnNewRecord = [](TDataSet& ds) {
        EmpresaRevendaDaSessao(ds);
        Inteiro(ds, "LANCAMENTO",
                dmGeral->BuscaProximoNumero(1, 1, QStringLiteral("CAC_MOVIMENTO_MARKET_SHARE"),
                                            QStringLiteral("LANCAMENTO"), 1));
    };
    cdsExeAutomatica->OnNewRecord = [](TDataSet& ds) {
        EmpresaRevendaDaSessao(ds);
        // The date of the last run starts at a fixed day far in the past instead of null, so
        // comparisons with it have a value to work on.
        ds.FieldByName(QStringLiteral("DTA_ULTIMA_EXECUCAO")).SetAsDateTime(EncodeDate(1900, 1, 1));
    };
    cdsAgendaPesquisa->OnNewRecord = [](TDataSet& ds) {
        Texto(ds, "SITUACAO", "A");
        Texto(ds, "TIPO_TEMPO", "H");
        Texto(ds, "TIPO_RESULTADO", "C");
    };
    cdsTipoAtendimento->OnNewRecord = [](TDataSet& ds) { Texto(ds, "EFETIVO", "S"); };
    cdsStatusContato->OnNewRecord = [](TDataSet& ds) {
        Texto(ds, "ATIVO", "S");
        Texto(ds, "TIPO_VISUALIZACAO", "T");
    };
    cdsSituacaoAgenda->OnNewRecord = [](TDataSet& ds) {
        Texto(ds, "ATIVO", "S");
        Texto(ds, "TIPO", "N");
    };
    cdsTipoTrafego->OnNewRecord = [](TDataSet& ds) {
        Texto(ds, "ATIVO", "S");
        Texto(ds, "TIPO", "O");
    };
    cdsCanalAcesso->OnNewRecord = [](TDataSet& ds) { Texto(ds, "ATIVO", "S"); };
    // The company and branch filled in here are the ones that the rule above reads when it numbers
    // the alert at its first write.
    cdsAlertaContatosAtraso->OnNewRecord = [](TDataSet& ds) {
        EmpresaRevendaDaSessao(ds);
        for (const char* campo : {"ENVIAR_EMAIL_VENDEDOR", "NOTIFICAR_GERENTE", "ENVIAR_EMAIL_GERENTE"}) {
            Texto(ds, campo, "N");
        }
        Texto(ds, "STATUS_ATENDIMENTO", "A");
        Inteiro(ds, "TEMPO_ATRASO", 0);
        Inteiro(ds, "INTERVALO_EXIBICAO", 0);
        Texto(ds, "TIPO_ALERTA", "A");
        Texto(ds, "DES_TEXTO_ALERTA", "Contato em atraso (Dia.Hor:Min:Seg):");
    };
    cdsQuestao->OnNewRecord = [](TDataSet& ds) { Texto(ds, "TIPO_QUESTAO", "U"); };
    cdsInteresse->OnNewRecord = [](TDataSet& ds) {
        Texto(ds, "PRETENDIDO_NU", "N");
        Inteiro(ds, "POSSIBILIDADE_FECHAR", 0);
    };
    cdsIncluiInteresse->OnNewRecord = [](TDataSet& ds) { Texto(ds, "PRETENDIDO_NU", "N"); };
    cdsProvidencia->OnNewRecord = [](TDataSet& ds) { Inteiro(ds, "POSSIBILIDADE_FECHAR", 0); };

    // The filter belongs to the dataset and would outlive the closing, hiding rows at the next
    // opening. Filtering is switched off before the text is cleared, so the rows are not filtered
    // again in between.
    cdsQuestionario->BeforeClose = [](TDataSet& ds) {
        ds.SetFiltered(false);
        ds.SetFilter(QString());
    };

    // The fields are listed in the order of the detail's declared parameters, here Empresa then
    // Questao, because the values are matched by position. The master's AfterScroll and the
    // detail's BeforeOpen and OnNewRecord are taken over by the link.
    LigaDetalhe(*cdsQuestao, *cdsQueEscolhaCon, {QStringLiteral("EMPRESA"), QStringLiteral("QUESTAO")},
                false);
    LigaDetalhe(*cdsQuestionario, *cdsQueQuestaoCon,
                {QStringLiteral("EMPRESA"), QStringLiteral("QUESTIONARIO")}, false);
    LigaDetalhe(*cdsRamoAtividade, *cdsSubRamoAtividade, {QStringLiteral("RAMO_ATIVIDADE")}, false);
    // With true, the subtypes are read again only when the key of the contact type changes, not at
    // each scroll event.
    LigaDetalhe(*cdsTipoContato, *cdsSubTipoContato,
                {QStringLiteral("EMPRESA"), QStringLiteral("TIPO_CONTATO")}, true);

    // A dataset has one AfterOpen, so its formats are gathered first: cdsMovimMarketShare has two
    // rows, QUANTIDADE and VALOR, and a handler for each row would leave only the last. The
    // pointers stay valid after this method because they point into the static table.
    QHash<QString, QList<const TFormato*>> formatos;
    for (const TFormato& formato : kFormatos) {
        formatos[QString::fromLatin1(formato.dataSet)].append(&formato);
    }
    for (auto it = formatos.cbegin(); it != formatos.cend(); ++it) {
        const QList<const TFormato*> lista = it.value();
        // Applied at each opening, when the fields exist. The handler keeps its own copy of the
        // list, since the hash is gone by then.
        DataSetPorNome(it.key()).AfterOpen = [lista](TDataSet& ds) {
            for (const TFormato* formato : lista) {
                // FindField gives null for a field that the query did not return, and that format
                // is skipped.
                if (TField* campo = ds.FindField(QString::fromLatin1(formato->campo))) {
                    campo->DisplayFormat = QString::fromLatin1(formato->exibicao);
                    campo->EditMask = QString::fromLatin1(formato->mascara);
                }
            }
        };
    }
}

// Every post and delete is written at once together with its audit.
void TdmCAC::Audita(TClientDataSet& dataSet, const QString& tabela, const QString& chave,
                    const TRegrasRegistro& regras) {
    // Combines the table's description of a register with its special rule into the form that
    // AuditaRegistro takes.
    TRegraAuditada regra;
    regra.tabela = tabela;
    // EMPRESA;REVENDA;CONTATO, for example, becomes a list of three field names, and PASSATEMPO a
    // list of one.
    regra.chave = chave.split(QLatin1Char(';'));
    regra.antesGravar = regras.antesGravar;
    regra.comAplicacao = regras.comAplicacao;
    regra.recusa = regras.recusa;
    regra.releAposGravar = regras.releAposGravar;
    // The server's dataset is looked up when a change is written and not now: during construction
    // this runs before SetaConexao has created dmCACServer_.
    AuditaRegistro(dataSet, regra, cdsLcDelete,
                   [this]() -> TSQLDataSet& { return *dmCACServer_->sdsExecutaDML; });
}

// Ties a detail to its master in both directions: opening the detail opens the master if needed
// and takes its key, and moving in the master reopens the detail. The handlers hold references to
// both datasets, so the two must live equally long; here both belong to this module.
void TdmCAC::LigaDetalhe(TClientDataSet& mestre, TClientDataSet& detalhe, const QStringList& campos,
                         bool soQuandoMuda) {
    // Shared by the two handlers and kept alive by them after this method returns. It is true only
    // while the detail is opening its master.
    auto abrindo = std::make_shared<bool>(false);
    detalhe.BeforeOpen = [this, &mestre, campos, abrindo](TDataSet& ds) {
        // This handler replaces the standard one, so the standard work has to be called by hand.
        cdsPadraoBeforeOpen(ds);
        auto& cds = static_cast<TClientDataSet&>(ds);
        // Opening the master moves it to its first row and fires its AfterScroll. Without the
        // flag, that would close and open the detail in the middle of the detail's own opening.
        if (!mestre.Active()) {
            *abrindo = true;
            // The flag is also reset when the master fails to open. Otherwise later scrolling
            // would no longer refresh the detail.
            try {
                mestre.Open();
            } catch (...) {
                *abrindo = false;
                throw;
            }
            *abrindo = false;
        }
        for (int i = 0; i < campos.size(); ++i) {
            // The position in campos is the position of the parameter. An empty master has no row
            // to read, so the parameters become null and do not keep the key of an earlier row.
            cds.Params[i].Value = mestre.IsEmpty() ? QVariant() : mestre.FieldByName(campos[i]).Value();
        }
    };
    mestre.AfterScroll = [&mestre, &detalhe, campos, soQuandoMuda, abrindo](TDataSet&) {
        // The detail is already on its way to being opened and reads the master's key itself once
        // this opening is done.
        if (*abrindo) {
            return;
        }
        // The detail's parameters still hold the key it was last opened with. If they say company
        // 1, type 5 and the master stands on 1 and 5, nothing is read again; on 1 and 6 the detail
        // is reopened. A closed detail skips the comparison and is opened.
        if (soQuandoMuda && detalhe.Active()) {
            bool igual = true;
            for (int i = 0; i < campos.size() && igual; ++i) {
                igual = detalhe.Params[i].Value == mestre.FieldByName(campos[i]).Value();
            }
            if (igual) {
                return;
            }
        }
        // Closing first makes the opening run the query again, and BeforeOpen then picks up the
        // new key. A detail that was closed is opened by the first move in the master.
        detalhe.Close();
        detalhe.Open();
    };
    // A new detail row takes the master's key, so it belongs to the row on which the master stands
    // at that moment.
    detalhe.OnNewRecord = [&mestre, campos](TDataSet& ds) {
        for (const QString& campo : campos) {
            ds.FieldByName(campo).SetValue(mestre.FieldByName(campo).Value());
        }
    };
}
// Creates the server half and connects the two auxiliary datasets. dmConexao must already exist.
// The forwarders below need dmCACServer_, so they can be called once this has run.
void TdmCAC::SetaConexao(QObject*) {
    dmCACServer_ = CriaServidorPar<TdmCACServer>();
    for (TSQLDataSetVorn* vorn : {sdsAux, sdsAux2}) {
        vorn->SetSQLConnection(dmConexao->SQLConnection);
        vorn->Tecnologia = tClientServer;
    }
    dmCACServer_->CriadmServer();
}

// The shortest form: it adds the session's company and branch and passes 0 for ContatoOrigem. The
// three overloads differ in the integers that follow Origem_Trafego, and the full argument list
// used here selects the last of them.
int TdmCAC::NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                        const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                        int Encaminhado, int Cliente, int Forma, int Origem_Trafego,
                        TDateTime DataHoraContato, const QString& TipoAtendimento, const QString& TipoTrafego,
                        int Ano_Agenda, int Mes_Agenda) {
    return NovoContato(Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo, Sub_Tipo, Usuario,
                       Encaminhado, Cliente, Forma, Origem_Trafego, Aplicacao->Empresa, Aplicacao->Revenda, 0,
                       DataHoraContato, TipoAtendimento, TipoTrafego, Ano_Agenda, Mes_Agenda);
}

// For a contact in a given company and branch; it too passes 0 for ContatoOrigem.
int TdmCAC::NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                        const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                        int Encaminhado, int Cliente, int Forma, int Origem_Trafego, int Empresa, int Revenda,
                        TDateTime DataHoraContato, const QString& TipoAtendimento, const QString& TipoTrafego,
                        int Ano_Agenda, int Mes_Agenda) {
    return NovoContato(Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo, Sub_Tipo, Usuario,
                       Encaminhado, Cliente, Forma, Origem_Trafego, Empresa, Revenda, 0, DataHoraContato,
                       TipoAtendimento, TipoTrafego, Ano_Agenda, Mes_Agenda);
}

int TdmCAC::NovoContato(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                        const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                        int Encaminhado, int Cliente, int Forma, int Origem_Trafego, int Empresa, int Revenda,
                        int ContatoOrigem, TDateTime DataHoraContato, const QString& TipoAtendimento,
                        const QString& TipoTrafego, int Ano_Agenda, int Mes_Agenda) {
    // The contact is written first. If that raises, cdsIncluiContato is left as it was.
    const int contato =
        GravaNovoContato(Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo, Sub_Tipo, Usuario,
                         Encaminhado, Cliente, Forma, Origem_Trafego, Empresa, Revenda, ContatoOrigem,
                         DataHoraContato, TipoAtendimento, TipoTrafego, Ano_Agenda, Mes_Agenda);
    // The row is read back where it was written: the company and branch of the call.
    AbreIncluiContato(Empresa, Revenda, contato);
    return contato;
}

// Writes with the session's company and branch but leaves out the reading back, which spares a
// query when the caller needs just the number.
int TdmCAC::NovoContatoSemReler(const QString& Situacao, const QString& Des_Contato,
                                const QString& Ativo_Passivo, const QString& Origem, int Departamento,
                                int Tipo, int Sub_Tipo, int Usuario, int Encaminhado, int Cliente, int Forma,
                                int Origem_Trafego, TDateTime DataHoraContato, const QString& TipoAtendimento,
                                const QString& TipoTrafego, int Ano_Agenda, int Mes_Agenda) {
    // Closed so that the row of an earlier contact is not taken for the new one. A caller that
    // wants the row has to open the dataset itself.
    cdsIncluiContato->Close();
    return GravaNovoContato(Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo, Sub_Tipo,
                            Usuario, Encaminhado, Cliente, Forma, Origem_Trafego, Aplicacao->Empresa,
                            Aplicacao->Revenda, 0, DataHoraContato, TipoAtendimento, TipoTrafego, Ano_Agenda,
                            Mes_Agenda);
}

namespace {

// A moment up to noon of the calendar's first day stands for none, read back or not: the contact then
// takes the database's clock, and no text of it is made to be read again.
QString TextoDaHoraContato(TDateTime DataHoraContato) {
    // The comparison is strict: 0, 0.5 and negative values give the empty text, while 45000.25
    // gives a date with its time.
    return DataHoraContato > 0.5 ? DateTimeToStr(DataHoraContato) : QString();
}

}  // namespace

// The single way to the server for the NovoContato forms and NovoContatoSemReler; it leaves
// cdsIncluiContato alone. The moment of the contact crosses as text.
int TdmCAC::GravaNovoContato(const QString& Situacao, const QString& Des_Contato,
                             const QString& Ativo_Passivo, const QString& Origem, int Departamento, int Tipo,
                             int Sub_Tipo, int Usuario, int Encaminhado, int Cliente, int Forma,
                             int Origem_Trafego, int Empresa, int Revenda, int ContatoOrigem,
                             TDateTime DataHoraContato, const QString& TipoAtendimento,
                             const QString& TipoTrafego, int Ano_Agenda, int Mes_Agenda) {
    // Without dmGeral a null callback is passed, so this call does not need that module to exist.
    // The callback stands between ContatoOrigem and the date text.
    return dmCACServer_->NovoContato(
        Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo, Sub_Tipo, Usuario, Encaminhado,
        Cliente, Forma, Origem_Trafego, Empresa, Revenda, ContatoOrigem,
        dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, TextoDaHoraContato(DataHoraContato), TipoAtendimento,
        TipoTrafego, Ano_Agenda, Mes_Agenda);
}

void TdmCAC::AbreIncluiContato(int Empresa, int Revenda, int Contato) {
    // Parameters are set on the closed dataset, so the opening runs the query with the new key and
    // does not show rows fetched for the old one.
    cdsIncluiContato->Close();
    cdsIncluiContato->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Empresa);
    cdsIncluiContato->Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Revenda);
    cdsIncluiContato->Params.ParamByName(QStringLiteral("Contato")).SetAsInteger(Contato);
    cdsIncluiContato->Open();
}

int TdmCAC::NovoContatoTran(const QString& Situacao, const QString& Des_Contato, const QString& Ativo_Passivo,
                            const QString& Origem, int Departamento, int Tipo, int Sub_Tipo, int Usuario,
                            int Encaminhado, int Cliente, int Forma, int Origem_Trafego,
                            const QString& TipoAtendimento, const QString& TipoTrafego, const QString& DDD_1,
                            const QString& Telefone_1, const QString& Telefone_2, const QString& Telefone_3,
                            int Revenda) {
    // Passed on as given, with a branch but no company and no message callback. Unlike
    // NovoContato, it does not touch cdsIncluiContato, which may still show an earlier contact.
    return dmCACServer_->NovoContatoTran(Situacao, Des_Contato, Ativo_Passivo, Origem, Departamento, Tipo,
                                         Sub_Tipo, Usuario, Encaminhado, Cliente, Forma, Origem_Trafego,
                                         TipoAtendimento, TipoTrafego, DDD_1, Telefone_1, Telefone_2,
                                         Telefone_3, Revenda);
}

// Writes one interest for a contact through cdsIncluiInteresse and returns its number. The dataset
// is closed at the end, so rows that a form had open in it are gone after the call.
int TdmCAC::NovoInteresse(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfAno,
                          const QString& sPfModelo, const QString& sPfNovoUsado,
                          const QString& sPfCombustivel, const QString& sPfChassi, double dPfQuantidade,
                          double dPfValor) {
    // Asked for company 1 and branch 1 whatever the contact's, so the numbers of the different
    // branches come from one sequence.
    const qint64 numero =
        dmGeral->BuscaProximoNumero(1, 1, QStringLiteral("CAC_INTERESSE"), QStringLiteral("INTERESSE"), 1);
    cdsIncluiInteresse->Close();
    cdsIncluiInteresse->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(iPfEmpresa);
    cdsIncluiInteresse->Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(iPfRevenda);
    cdsIncluiInteresse->Params.ParamByName(QStringLiteral("Contato")).SetAsInteger(iPfContato);
    // A row can be inserted only into an open dataset. Opening it with the contact's key loads the
    // interests that the contact already has.
    cdsIncluiInteresse->Open();
    cdsIncluiInteresse->Insert();
    // Shortens the assignments below; it returns the field of the row being inserted.
    auto campo = [this](const char* nome) -> TField& {
        return cdsIncluiInteresse->FieldByName(QString::fromLatin1(nome));
    };
    campo("INTERESSE").SetAsInteger(numero);
    campo("EMPRESA").SetAsInteger(iPfEmpresa);
    campo("REVENDA").SetAsInteger(iPfRevenda);
    campo("CONTATO").SetAsInteger(iPfContato);
    campo("MODELO").SetAsString(sPfModelo);
    campo("TIPO_MOEDA").SetAsString(QStringLiteral("R"));
    campo("POSSIBILIDADE_FECHAR").SetAsInteger(0);
    campo("QTD_PRETENDIDA").SetAsFloat(dPfQuantidade);
    campo("PRECO").SetAsFloat(dPfValor);
    // Insert has already run OnNewRecord, which sets N here; the caller's value replaces it, so
    // this must come after Insert.
    campo("PRETENDIDO_NU").SetAsString(sPfNovoUsado);
    campo("CHASSI").SetAsString(sPfChassi);
    campo("ANO").SetAsInteger(iPfAno);
    campo("COMBUSTIVEL").SetAsString(sPfCombustivel);
    cdsIncluiInteresse->Post();
    cdsIncluiInteresse->Close();
    // The sequence works with 64 bits and the result with 32, so the number has to stay within the
    // range of int.
    return int(numero);
}

// The plain form used to drop the server's reason; it hands it back like the other two.
int TdmCAC::NovaProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                            int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                            const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                            QString& MsgErro, const QString& sPfTentativaValida,
                            const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                            const QString& sPfReclamacao, const QString& sPfJustificativa,
                            const QString& sResgateSVT, const QString& sDescricacoMotivoSVToutros) {
    // The date becomes text whatever its value; the lower limit used for a contact's moment does
    // not apply here.
    return dmCACServer_->NovaProvidencia(
        iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfUsuarioEncaminhado, iPfFormaContato,
        iPfFormaNovoContato, sPfDescricao, DateTimeToStr(tPfDataNovoContato), Ipfmotivo, MsgErro,
        sPfTentativaValida, sPfVendaPerdida, sPfAgendaTipoProvidencia, sPfReclamacao, sPfJustificativa,
        sResgateSVT, sDescricacoMotivoSVToutros);
}

// Takes the same arguments as NovaProvidencia and adds nothing, so a change made there reaches the
// callers of this name as well.
int TdmCAC::NovaProvidenciaMsgErro(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                                   int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                                   const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                                   QString& MsgErro, const QString& sPfTentativaValida,
                                   const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                                   const QString& sPfReclamacao, const QString& sPfJustificativa,
                                   const QString& sResgateSVT, const QString& sDescricacoMotivoSVToutros) {
    return NovaProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfUsuarioEncaminhado,
                           iPfFormaContato, iPfFormaNovoContato, sPfDescricao, tPfDataNovoContato, Ipfmotivo,
                           MsgErro, sPfTentativaValida, sPfVendaPerdida, sPfAgendaTipoProvidencia,
                           sPfReclamacao, sPfJustificativa, sResgateSVT, sDescricacoMotivoSVToutros);
}

// Another name for the same call, with the same parameter order; it too depends wholly on
// NovaProvidencia.
int TdmCAC::NovaProvidenciaMotivoSVT(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                                     int iPfUsuarioEncaminhado, int iPfFormaContato, int iPfFormaNovoContato,
                                     const QString& sPfDescricao, TDateTime tPfDataNovoContato, int Ipfmotivo,
                                     QString& MsgErro, const QString& sPfTentativaValida,
                                     const QString& sPfVendaPerdida, const QString& sPfAgendaTipoProvidencia,
                                     const QString& sPfReclamacao, const QString& sPfJustificativa,
                                     const QString& sResgateSVT, const QString& sDescricaoMotivoSVToutros) {
    return NovaProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfUsuarioEncaminhado,
                           iPfFormaContato, iPfFormaNovoContato, sPfDescricao, tPfDataNovoContato, Ipfmotivo,
                           MsgErro, sPfTentativaValida, sPfVendaPerdida, sPfAgendaTipoProvidencia,
                           sPfReclamacao, sPfJustificativa, sResgateSVT, sDescricaoMotivoSVToutros);
}

void TdmCAC::FechaContato(int ixEmpresa, int ixRevenda, int ixContato, const QString& aSituacao,
                          const QString& aResultado, TDateTime dDataFechamento) {
    // The closing date crosses as text in the current date format, so the receiving side has to
    // read that same format.
    dmCACServer_->FechaContato(ixEmpresa, ixRevenda, ixContato, aSituacao, aResultado,
                               DateTimeToStr(dDataFechamento));
}

bool TdmCAC::AtualizaStatusProvidenciaHyundai(int iPfEmpresa, int iPfRevenda, int iPfContato,
                                              int iPfProvidencia, bool bPvVisitaAgendada,
                                              bool bPvVisitaReagedada, int pStatusVisita) {
    return dmCACServer_->AtualizaStatusProvidenciaHyundai(iPfEmpresa, iPfRevenda, iPfContato, iPfProvidencia,
                                                          bPvVisitaAgendada, bPvVisitaReagedada,
                                                          pStatusVisita);
}

bool TdmCAC::PostCacAtividade(int pEmpresa, int pRevenda, int pContato, const QString& pAtividade, int pFicha,
                              const QString& pStatus, const QString& pDtaContatoAgendado,
                              const QString& pDtaContatoRealizado, const QString& pObservacao,
                              bool pEmTransacao, const QString& pChassi, int pAvaliacao,
                              const QString& pNumeroNotaFiscal, const QString& pSerieNotaFiscal,
                              const QString& pTipoTransacao, const QString& pContador) {
    // The two dates come as text from the caller and are not checked or converted here. The
    // callback, null without dmGeral, goes in after pAtividade, so the server's argument order
    // differs from this method's.
    return dmCACServer_->PostCacAtividade(
        pEmpresa, pRevenda, pContato, pAtividade, dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, pFicha,
        pStatus, pDtaContatoAgendado, pDtaContatoRealizado, pObservacao, pEmTransacao, pChassi, pAvaliacao,
        pNumeroNotaFiscal, pSerieNotaFiscal, pTipoTransacao, pContador);
}

bool TdmCAC::IncluiPendenciasFicha(int pEmpresa, int pRevenda, int pContato, const QString& pNovoUsado,
                                   const QString& pChassi, const QString& pNota) {
    // Here the callback stands after pContato, ahead of the vehicle and note data.
    return dmCACServer_->IncluiPendenciasFicha(pEmpresa, pRevenda, pContato,
                                               dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, pNovoUsado,
                                               pChassi, pNota);
}

bool TdmCAC::LiberaAtendimentoCliente(int iPfCliente) {
    return dmCACServer_->LiberaAtendimentoCliente(iPfCliente, dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr);
}

int TdmCAC::AgendamentoPeriodoTroca(int pEmpresa, int pRevenda, int pVendedor, int pUsuario, const QString& PVeiculo) {
    return dmCACServer_->AgendamentoPeriodoTroca(pEmpresa, pRevenda, pVendedor, pUsuario, PVeiculo,
                                                 dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr);
}

// sPbMensagemErro links one call to the next: it keeps the text of the last attempt, which the
// caller can read after the call and which decides whether a call with pMotivo -1 is made at all.
bool TdmCAC::IntegraCRMGM(int pEmpresa, int pRevenda, int pContato, int pMetodo, int pMotivo, int pNovoContato,
                          bool pOpcao, bool pFecha, const QString& pTipoLead, const QString& pServiceType,
                          bool pVeiculoNovo) {
    // If an earlier call left a text, a call with pMotivo -1 returns false without reaching the
    // server, and the text stays. A call with another reason, say 3, goes on and clears it. With
    // no text left over, -1 goes through like the others.
    if (pMotivo == -1 && !sPbMensagemErro.isEmpty()) {
        return false;
    }
    // Cleared before the call, so a text found afterwards belongs to this attempt and not to an
    // earlier one.
    sPbMensagemErro.clear();
    return dmCACServer_->IntegraCRMGM(pEmpresa, pRevenda, pContato, pMetodo, pMotivo, pNovoContato, pOpcao, pFecha,
                                      pTipoLead, pServiceType, pVeiculoNovo, sPbMensagemErro);
}
