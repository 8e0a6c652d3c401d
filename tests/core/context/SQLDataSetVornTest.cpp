/*
 * Checks the pair of data modules that links client datasets to server providers, and the SQL
 * dataset that both reads rows and runs statements. Most tests start from the connected fixture,
 * put SQL into CommandText and then call Open, ExecSQL or Refresh. Results are read from the
 * dataset's fields or, for writes, by a separate count over the same connection. The two plain
 * tests use no fixture: they check how names map to providers and the values a new dataset starts
 * with.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/connection/SQLDataSetVorn.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "core/connection/udmConexaoServer.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

// The connection pair set up on a fresh embedded database and connected.
class ParConexaoAberto : public ConexaoDeTeste {
protected:
    // Gives the first column of the first row, or -1 when the query returns no row, so that a
    // missing result can't pass for a count of 0.
    int Contagem(const QString& sql) {
        auto cursor = banco.Connection().OpenCursor(sql);
        return cursor->Next() ? cursor->Value(0).toInt() : -1;
    }
};

TEST_F(ParConexaoAberto, ClientDatasetsAreBoundToTheProvidersOfTheirNames) {
    EXPECT_EQ(dmConexao->cdsAux->ProviderName, "dspAux");
    EXPECT_EQ(dmConexao->cdsAux->Provider(), dmConexaoServer->dspAux);
    EXPECT_EQ(dmConexao->cdsConsulta->Provider(), dmConexaoServer->dspConsulta);
    EXPECT_EQ(dmConexao->sdsTransacao->Provider(), dmConexaoServer->dspTransacao);
    EXPECT_EQ(dmConexao->cdsTransacao->Provider(), dmConexaoServer->dspTransacao);
    EXPECT_EQ(dmConexao->sdsTransacao->SQLConnection(), dmConexao->SQLConnection);
    // A null provider is the expected state for this one, not a failed binding.
    EXPECT_EQ(dmConexao->cdsServidores->Provider(), nullptr);
    EXPECT_EQ(dmConexaoServer->sdsAgenda->SQLConnection(), dmConexao->SQLConnection);
}

TEST(NomeProvedor, FirstPrefixOnlyAndCaseSensitive) {
    const struct {
        const char* nome;
        bool vorn;
        const char* provedor;
    } casos[] = {
        {"cdsAux", false, "dspAux"},
        {"cdsAuxcds", false, "dspAuxcds"},
        {"sdsTransacao", true, "dspTransacao"},
        {"sdsTransacao", false, "sdsTransacao"},
        {"CdsAux", false, "CdsAux"},
    };
    // The prefix that is replaced depends on the class as well as the name: sdsTransacao becomes
    // dspTransacao for a TSQLDataSetVorn but stays as it is for a plain TClientDataSet. In
    // cdsAuxcds only the leading cds changes, and a capital C stops the match.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::unique_ptr<TClientDataSet> dataSet =
            caso.vorn ? std::make_unique<TSQLDataSetVorn>() : std::make_unique<TClientDataSet>();
        dataSet->SetName(QString::fromLatin1(caso.nome));
        EXPECT_EQ(NomeProvedor(*dataSet), caso.provedor);
    }
}

TEST_F(ParConexaoAberto, ClientDatasetReadsThroughTheRebindingOpen) {
    // The database turns the null into x, so the value shows that text set on the client dataset
    // was run on the server side.
    dmConexao->cdsConsulta->CommandText = QStringLiteral("select NVL(null, 'x') as VALOR from DUAL");
    dmConexao->cdsConsulta->Open();
    EXPECT_EQ(dmConexao->cdsConsulta->FieldByName(QStringLiteral("VALOR")).AsString(), "x");
}

TEST_F(ParConexaoAberto, ScheduleKeyIsMenuAndCounter) {
    banco.Connection().ExecuteDirect(
        QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR, FREQUENCIA) values (5, 1, 2)"));
    TSQLDataSet& agenda = *dmConexaoServer->sdsAgenda;
    // The parameter has to be filled before Open, which runs the query; 5 matches the row just
    // inserted.
    agenda.Params.ParamByName(QStringLiteral("Menu")).SetAsInteger(5);
    agenda.Open();
    EXPECT_EQ(agenda.FieldByName(QStringLiteral("MENU")).ProviderFlags, pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(agenda.FieldByName(QStringLiteral("CONTADOR")).ProviderFlags, pfInUpdate | pfInWhere | pfInKey);
    // The flags are compared whole, so FREQUENCIA would fail here if it also took part in finding
    // the row.
    EXPECT_EQ(agenda.FieldByName(QStringLiteral("FREQUENCIA")).ProviderFlags, pfInUpdate);
}

TEST_F(ParConexaoAberto, ExecSQLRunsTheTextWithoutOpeningTheDataset) {
    TSQLDataSetVorn& sds = *dmConexao->sdsTransacao;
    sds.CommandText = QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (7, 'Sete')");
    EXPECT_TRUE(sds.ExecSQL(true));
    EXPECT_FALSE(sds.Active());
    EXPECT_EQ(Contagem(QStringLiteral("select count(*) from GER_EMPRESA where EMPRESA = 7")), 1);

    // The database's own error reaches the caller unchanged.
    EXPECT_THROW(sds.ExecSQL(true), ESQLError);
    // A failing statement must throw with false as the argument, just as it does with true.
    sds.CommandText = QStringLiteral("delete from TABELA_QUE_NAO_EXISTE");
    EXPECT_THROW(sds.ExecSQL(false), ESQLError);
}

TEST_F(ParConexaoAberto, ExecSQLLeavesAnOpenDatasetAsItWas) {
    TSQLDataSetVorn& sds = *dmConexao->sdsTransacao;
    sds.CommandText = QStringLiteral("select 1 as UM from DUAL");
    sds.Open();
    // The new text replaces the select while its rows are still open. ExecSQL must run it without
    // touching them, so the one record and its UM field stay readable.
    sds.CommandText = QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (8, 'Oito')");
    sds.ExecSQL(true);
    EXPECT_TRUE(sds.Active());
    EXPECT_EQ(sds.RecordCount(), 1);
    EXPECT_EQ(sds.FieldByName(QStringLiteral("UM")).AsInteger(), 1);
}

TEST_F(ParConexaoAberto, RefreshWithPendingChangesFails) {
    TSQLDataSetVorn& sds = *dmConexao->sdsTransacao;
    sds.CommandText = QStringLiteral("select EMPRESA, NOME from GER_EMPRESA");
    sds.Open();
    sds.Append();
    sds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(9);
    sds.Post();
    // Without a pending change the throw below would prove nothing about pending changes.
    ASSERT_GT(sds.ChangeCount(), 0);
    EXPECT_THROW(sds.Refresh(), EDatabaseError);
}

TEST(TSQLDataSetVorn, TechnologyOrdinalsAreTheSuitesAndClientServerFromCreation) {
    EXPECT_EQ(static_cast<int>(tDataSnap), 0);
    EXPECT_EQ(static_cast<int>(tClientServer), 1);
    EXPECT_EQ(TSQLDataSetVorn().Tecnologia, tClientServer);
    EXPECT_EQ(ConexaoServerClientPadrao, nullptr);
}

TEST_F(ParConexaoAberto, DataSnapTechnologyRefusesStatementsAndRefreshReopens) {
    TSQLDataSetVorn& sds = *dmConexao->sdsTransacao;
    sds.Tecnologia = tDataSnap;
    sds.CommandText = QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (6, 'Seis')");
    // Caught by hand so that the message can be checked; FAIL covers the path where nothing is
    // thrown.
    try {
        sds.ExecSQL(true);
        FAIL() << "the statement ran";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("DataSnap")));
    }
    EXPECT_EQ(Contagem(QStringLiteral("select count(*) from GER_EMPRESA where EMPRESA = 6")), 0);

    sds.CommandText = QStringLiteral("select EMPRESA, NOME from GER_EMPRESA");
    sds.Open();
    sds.Append();
    sds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(9);
    sds.Post();
    // This row goes in past the dataset, so it can show up there only if Refresh reads the
    // database again.
    banco.Connection().ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (5, 'Cinco')"));
    sds.Refresh();  // closes and reopens: the pending row goes, the database's rows come back
    EXPECT_TRUE(sds.Active());
    EXPECT_EQ(sds.ChangeCount(), 0);
    // Just row 5 is left: row 6 was refused and row 9 was posted locally but never applied.
    EXPECT_EQ(sds.RecordCount(), 1);
    sds.Tecnologia = tClientServer;
}

}  // namespace
