/*
 * Checks a client data module and its server half working together, from binding by name to
 * writing rows back. The small agenda pair declared here supplies both halves: the server owns
 * provider dspAgenda, and the client's datasets look for it by their own names under the variant's
 * rule. The database tests share the connection dmConexao and the global Aplicacao. The open-hook
 * cases call AdaptaComandoAbertura on loose datasets and compare the resulting text and parameter
 * count. The last test answers a modal question from a second thread, through the shared
 * ContextoWeb.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "core/connection/SQLDataSetVorn.h"
#include "core/connection/uDataModulePair.h"
#include "core/messages/uMensagemWeb.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// A small pair, declared as the later modules declare theirs.
class TdmAgendaServer : public TDataModuleServer {
public:
    // The provider and its AfterOpen hook are set up first and PreparaServidor runs last, so the
    // connection is handed over once the pair is fully declared.
    TdmAgendaServer(const TVariantePar& variante, QObject* owner) : TDataModuleServer(variante, owner) {
        dspAgenda =
            Par(QStringLiteral("Agenda"),
                QStringLiteral("select MENU, CONTADOR, PROCESSO from GER_AGENDAMENTO where MENU = :MENU"),
                0, upWhereKeyOnly)
                .dsp;
        // This lambda takes the place of the standard hook, so it calls sdsPadraoAfterOpen itself.
        // The key flags come after that call, so that they are the ones left standing.
        dspAgenda->DataSet()->AfterOpen = [](TDataSet& dataSet) {
            sdsPadraoAfterOpen(dataSet);
            // With upWhereKeyOnly the fields marked pfInKey identify the row to update or delete.
            // MENU alone is not enough: the tests hold rows (4, 1) and (4, 2), which differ only
            // in CONTADOR.
            dataSet.FieldByName(QStringLiteral("MENU")).ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
            dataSet.FieldByName(QStringLiteral("CONTADOR")).ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        };
        PreparaServidor(dmConexao->SQLConnection);
    }
    TDataSetProvider* dspAgenda;
};

// Client half whose dataset names each try one side of the name rule: the plain prefix, the prefix
// in capitals, a second "cds" at the end, the "sds" prefix on a TSQLDataSetVorn, and a name with
// no provider behind it.
class TdmAgenda : public TDataModuleClient {
public:
    explicit TdmAgenda(const TVariantePar& variante) : TDataModuleClient(nullptr) {
        cdsAgenda = ClientDataSet(QStringLiteral("cdsAgenda"));
        CDSAgenda = ClientDataSet(QStringLiteral("CDSAgenda"));
        cdsAgendacds = ClientDataSet(QStringLiteral("cdsAgendacds"));
        sdsAgenda = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAgenda"));
        cdsPropria = ClientDataSet(QStringLiteral("cdsPropria"));
        // An open handler of its own, which does nothing. It is set before VinculaDataSets runs,
        // and the dataset is expected to stay without a provider even when opened.
        cdsPropria->BeforeOpen = [](TDataSet&) {};
        UsaHandlersPadrao(*cdsAgenda);
        servidor = new TdmAgendaServer(variante, this);
        // Binding comes last because it matches the datasets created above against the providers
        // of a server that must already be built.
        VinculaDataSets(*servidor);
    }
    TClientDataSet* cdsAgenda;
    TClientDataSet* CDSAgenda;
    TClientDataSet* cdsAgendacds;
    TSQLDataSetVorn* sdsAgenda;
    TClientDataSet* cdsPropria;
    TdmAgendaServer* servidor;
};

const TVariantePar kExata{};
// Only the name rule is given here; the other settings of the variant keep their defaults.
const TVariantePar kSemCaixa{TRegraNome::IgnoraCaixa};
const TVariantePar kSomenteCds{TRegraNome::SomenteCds};

// One row of the name table: the dataset name, whether the dataset is a TSQLDataSetVorn, the rule,
// and the provider name expected.
struct CasoNome {
    const char* nome;
    bool vorn;
    TRegraNome regra;
    const char* provedor;
};

// A recognised prefix at the start becomes "dsp" and the rest is kept, so "cdsItemcds" gives
// "dspItemcds" with its last three letters untouched. A name whose prefix the rule does not accept
// comes back unchanged, as "CdsItem" does when case counts.
TEST(NomeProvedorPar, FirstPrefixByTheVariantsRule) {
    const CasoNome casos[] = {
        {"cdsItemEstoque", false, TRegraNome::CaseSensitive, "dspItemEstoque"},
        {"sdsItemEstoque", true, TRegraNome::CaseSensitive, "dspItemEstoque"},
        {"cdsItemcds", false, TRegraNome::CaseSensitive, "dspItemcds"},
        {"CdsItem", false, TRegraNome::CaseSensitive, "CdsItem"},
        {"CdsItem", false, TRegraNome::IgnoraCaixa, "dspItem"},
        {"SDSItem", true, TRegraNome::IgnoraCaixa, "dspItem"},
        {"sdsItem", true, TRegraNome::SomenteCds, "sdsItem"},
        {"cdsItem", true, TRegraNome::SomenteCds, "dspItem"},
    };
    for (const CasoNome& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(NomeProvedor(QString::fromLatin1(caso.nome), caso.vorn, caso.regra), caso.provedor);
    }
}

using Par = ConexaoDeTeste;

TEST_F(Par, ClientDatasetsBindByNameUnderTheVariantsRule) {
    TdmAgenda exata(kExata);
    EXPECT_EQ(exata.cdsAgenda->Provider(), exata.servidor->dspAgenda);
    EXPECT_EQ(exata.sdsAgenda->Provider(), exata.servidor->dspAgenda);
    EXPECT_EQ(exata.sdsAgenda->SQLConnection(), dmConexao->SQLConnection);
    // In the case-sensitive variant "CDS" is not a prefix, so the name does not lead to dspAgenda.
    EXPECT_EQ(exata.CDSAgenda->Provider(), nullptr);
    // Only the leading prefix is swapped, which gives dspAgendacds, a provider the server does not
    // have.
    EXPECT_EQ(exata.cdsAgendacds->Provider(), nullptr);

    TdmAgenda semCaixa(kSemCaixa);
    EXPECT_EQ(semCaixa.CDSAgenda->Provider(), semCaixa.servidor->dspAgenda);

    TdmAgenda somenteCds(kSomenteCds);
    // SomenteCds does not translate the "sds" prefix, so even the TSQLDataSetVorn stays unbound
    // here.
    EXPECT_EQ(somenteCds.sdsAgenda->Provider(), nullptr);
    EXPECT_EQ(somenteCds.cdsAgenda->Provider(), somenteCds.servidor->dspAgenda);
}

TEST_F(Par, OwnOpenHandlerIsKeptAndOthersRebindAtOpen) {
    TdmAgenda par(kExata);
    EXPECT_EQ(par.cdsPropria->Provider(), nullptr);
    // Undoes the binding made by the constructor, so that a provider found after Open can only
    // have been set during the open.
    par.cdsAgenda->SetProvider(nullptr);
    par.cdsAgenda->Params.CreateParam(ftInteger, QStringLiteral("MENU")).SetAsInteger(1);
    par.cdsAgenda->Open();
    EXPECT_EQ(par.cdsAgenda->Provider(), par.servidor->dspAgenda);
    // The dataset's own handler binds nothing, so it reaches the open without a provider and must
    // raise.
    EXPECT_THROW(par.cdsPropria->Open(), EDatabaseError);
}

// Each Post or Delete must be in the database when the call returns, with no separate apply step.
// The tests therefore count rows through the connection rather than trust the client's copy.
TEST_F(Par, PostAndDeleteReachTheDatabaseAtOnce) {
    ASSERT_TRUE(dmConexao->ExecutaDML(
        QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR, PROCESSO) values (4, 1, 5)")));
    TdmAgenda par(kExata);
    TClientDataSet& agenda = *par.cdsAgenda;
    agenda.Params.CreateParam(ftInteger, QStringLiteral("MENU")).SetAsInteger(4);
    agenda.Open();
    ASSERT_EQ(agenda.RecordCount(), 1);

    agenda.Edit();
    agenda.FieldByName(QStringLiteral("PROCESSO")).SetAsInteger(15);
    agenda.Post();
    // An empty change log means the edit was applied and merged, not merely stored in the client.
    EXPECT_EQ(agenda.ChangeCount(), 0);
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 4 and PROCESSO = 15")), 1);

    // AppendRecord also posts. The values follow the order of the select: MENU, CONTADOR,
    // PROCESSO.
    agenda.AppendRecord({4, 2, 25});
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 4")), 2);

    // The row just appended, (4, 2), is still current, so the count falls from 2 to 1 and row (4,
    // 1) remains for the edit below.
    agenda.Delete();
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 4")), 1);

    // Cancelling an edit leaves nothing pending.
    agenda.Edit();
    agenda.FieldByName(QStringLiteral("PROCESSO")).SetAsInteger(99);
    agenda.Cancel();
    EXPECT_EQ(agenda.ChangeCount(), 0);
}

// The database refuses a second (4, 1). The user is told through the dialog service, the record
// stays open for correction, and the stored row is untouched.
TEST_F(Par, RefusedPostAsksTheDialogServiceAndStaysInEdit) {
    ASSERT_TRUE(dmConexao->ExecutaDML(
        QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR, PROCESSO) values (4, 1, 5)")));
    TdmAgenda par(kExata);
    TClientDataSet& agenda = *par.cdsAgenda;
    agenda.Params.CreateParam(ftInteger, QStringLiteral("MENU")).SetAsInteger(4);
    agenda.Open();
    ScriptedDialogs dialogos;
    // The answer is queued beforehand because the dialog is requested inside AppendRecord, before
    // control returns here.
    dialogos.Answer(mrOk);
    agenda.AppendRecord({4, 1, 6});  // the key exists
    EXPECT_EQ(agenda.State(), dsEdit);
    EXPECT_EQ(dialogos.Shown().size(), 1u);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 4")), 1);

    // A refused delete brings the row back.
    agenda.Cancel();
    // Removes the row behind the client's back, so that the client's own delete finds nothing to
    // remove and is refused.
    ASSERT_TRUE(dmConexao->ExecutaDML(QStringLiteral("delete from GER_AGENDAMENTO where MENU = 4")));
    ASSERT_TRUE(agenda.Locate(QStringLiteral("CONTADOR"), 1));
    agenda.Delete();
    EXPECT_EQ(agenda.RecordCount(), 1);
    EXPECT_EQ(agenda.ChangeCount(), 0);
}

// ---- the open hook ----

std::unique_ptr<TSQLDataSet> DataSetCom(const QString& texto,
                                        const QList<std::pair<QString, QString>>& valores) {
    auto dataSet = std::make_unique<TSQLDataSet>();
    dataSet->SetName(QStringLiteral("sdsTeste"));
    // The text goes in before the values: its :Name marks create the parameters that ParamByName
    // then looks up.
    dataSet->SetCommandText(texto);
    for (const auto& [nome, valor] : valores) {
        dataSet->Params.ParamByName(nome).SetAsString(valor);
    }
    return dataSet;
}

// One open of a server dataset: the inlining mode, the database kind, the command with its values,
// and what must be left of both afterwards.
struct CasoAbertura {
    const char* nome;
    TInlining inlining;
    QString banco;
    QString texto;
    QList<std::pair<QString, QString>> valores;
    QString esperado;
    // An inlined parameter is removed from the list, so this counts the ones still bound.
    int parametrosRestantes;
};

TEST(AberturaServidor, ParametersAreInlinedOnSqlServerByTheVariant) {
    const QString aninhado = QStringLiteral(
        "select A from T where EMPRESA = :Empresa and B in (select B from U where NOME = :Nome)");
    const std::vector<CasoAbertura> casos = {
        {"oracle never inlines",
         TInlining::SelectAninhado,
         "ORACLE",
         aninhado,
         {{"Empresa", "1"}, {"Nome", "x"}},
         aninhado,
         2},
        {"sub-select with quote in a text value",
         TInlining::SelectAninhado,
         "SQLSERVER",
         aninhado,
         {{"Empresa", "1"}, {"Nome", "d'Ávila"}},
         "select A from T where EMPRESA = /*Empresa*/'1' and B in (select B from U where NOME = "
         "/*Nome*/'d''Ávila')",
         0},
        {"no sub-select keeps the parameters",
         TInlining::SelectAninhado,
         "SQLSERVER",
         "select A from T where EMPRESA = :Empresa",
         {{"Empresa", "1"}},
         "select A from T where EMPRESA = :Empresa",
         1},
        {"every statement inlines",
         TInlining::TodoComando,
         "SQLSERVER",
         "select A from T where EMPRESA = :Empresa",
         {{"Empresa", "1"}},
         "select A from T where EMPRESA = /*Empresa*/'1'",
         0},
        {"empty value stays bound",
         TInlining::TodoComando,
         "SQLSERVER",
         "select A from T where EMPRESA = :Empresa and NOME = :Nome",
         {{"Empresa", "3"}, {"Nome", ""}},
         "select A from T where EMPRESA = /*Empresa*/'3' and NOME = :Nome",
         1},
    };
    for (const CasoAbertura& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto dataSet = DataSetCom(caso.texto, caso.valores);
        TVariantePar variante;
        variante.Inlining = caso.inlining;
        AdaptaComandoAbertura(*dataSet, variante, caso.banco, 1, nullptr);
        EXPECT_EQ(dataSet->CommandText(), caso.esperado);
        EXPECT_EQ(dataSet->Params.Count(), caso.parametrosRestantes);
    }
}

TEST(AberturaServidor, MarkerCarriesTheOldValueToTheNextOpen) {
    auto dataSet =
        DataSetCom(QStringLiteral("select A from T where EMPRESA = :Empresa and B in (select B from U)"),
                   {{"Empresa", "1"}});
    const TVariantePar variante;
    AdaptaComandoAbertura(*dataSet, variante, QStringLiteral("SQLSERVER"), 1, nullptr);
    EXPECT_EQ(dataSet->CommandText(),
              "select A from T where EMPRESA = /*Empresa*/'1' and B in (select B from U)");
    dataSet->Params.CreateParam(ftString, QStringLiteral("Empresa")).SetAsString(QStringLiteral("2 3"));
    AdaptaComandoAbertura(*dataSet, variante, QStringLiteral("SQLSERVER"), 1, nullptr);
    EXPECT_EQ(dataSet->CommandText(),
              "select A from T where EMPRESA = /*Empresa*/'2 3' and B in (select B from U)");
}

TEST_F(Par, KeptDesignedTextComesBackAfterClose) {
    TVariantePar variante;
    variante.GuardaTextos = true;
    TdmAgenda par(variante);
    // The database kind is global, so the test sets it back to ORACLE at its end.
    Aplicacao->BancoDados = QStringLiteral("SQLSERVER");
    auto& sds = static_cast<TSQLDataSet&>(*par.servidor->dspAgenda->DataSet());
    const QString desenhado = sds.CommandText();
    sds.Params.ParamByName(QStringLiteral("MENU")).SetAsInteger(1);
    // The hooks are called directly; the test needs their effect on the text, not an open cursor.
    par.servidor->sdsPadraoBeforeOpen(sds);
    ASSERT_NE(par.servidor->cdsComandosds, nullptr);
    EXPECT_TRUE(par.servidor->cdsComandosds->Locate(QStringLiteral("SDS"), QStringLiteral("sdsAgenda")));
    // Stands for a text changed after the open. Without a different text here, the comparison
    // below would pass even if AfterClose did nothing.
    sds.SetCommandText(QStringLiteral("select 1 from DUAL"));
    par.servidor->sdsPadraoAfterClose(sds);
    EXPECT_EQ(sds.CommandText(), desenhado);
    Aplicacao->BancoDados = QStringLiteral("ORACLE");
}

// ---- the web front end ----

// Plays the front end: waits for the published question and answers it from its own thread.
int MostraPeloFrontEnd(TDataModuleVorn& modulo, int resposta, QString& componente) {
    // Clears any earlier question and answer, because the thread takes the first non-empty
    // callback text as the new question.
    ContextoWeb().SetRetornoCallback(QString());
    ContextoWeb().SetMensagemWebConfirmacao(nullptr);
    std::thread frente([resposta, &componente] {
        // Polls every 10 ms for at most 500 rounds, about five seconds.
        for (int i = 0; i < 500 && ContextoWeb().RetornoCallback().isEmpty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto pergunta = nlohmann::json::parse(ContextoWeb().RetornoCallback().toStdString());
        componente = QString::fromStdString(pergunta["nomeComponente"].get<std::string>());
        auto confirmacao = std::make_shared<TMensagemWebConfirmacao>();
        // The answer carries the id of the question it belongs to.
        confirmacao->id = pergunta["id"].get<double>();
        confirmacao->Resposta = resposta;
        confirmacao->Tipo = ttForm;
        ContextoWeb().SetMensagemWebConfirmacao(confirmacao);
    });
    // Blocks this thread until the answer arrives, which is why the front end needs a thread of
    // its own and must be started first.
    const int resultado = modulo.ShowModalVorn();
    // The thread writes componente through a reference, so it must end before the caller reads
    // that string.
    frente.join();
    ContextoWeb().MensagemPergunta.reset();
    ContextoWeb().SetRetornoCallback(QString());
    return resultado;
}

TEST_F(Par, BothHalvesAskTheFrontEndToShowThemselves) {
    TdmAgenda par(kExata);
    QString componente;
    // The two halves get different answers, 6 and 2, so a result left over from the first call
    // cannot pass for the second.
    EXPECT_EQ(MostraPeloFrontEnd(par, 6, componente), 6);
    EXPECT_EQ(componente, QString::fromLatin1(par.metaObject()->className()));
    EXPECT_EQ(MostraPeloFrontEnd(*par.servidor, 2, componente), 2);
    EXPECT_EQ(componente, QString::fromLatin1(par.servidor->metaObject()->className()));
}

}  // namespace
