// The report pair over the demo database: its wiring, the maintained agenda, the ad-hoc query and
// the pre-processor's SQL Server text.
#include <gtest/gtest.h>

#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/reports/UdmRelatoriosQuelta.h"
#include "modules/reports/UdmRelatoriosQueltaServer.h"
#include "platform/data/DataSetErrors.h"
#include "platform/data/Field.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Runs the report module against the test connection: SetUp builds a new TdmRelatoriosQuelta for
// each test, which then works through its datasets or query methods and checks the outcome in the
// returned data or by counting rows with Conta. The client side is reached through the relatorios
// member, the server side through the global dmRelatoriosQueltaServer, which no test here creates
// itself. The SQL Server test changes the shared Aplicacao->BancoDados and has to put it back.
class RelatoriosTest : public ConexaoDeTeste {
protected:
    RelatoriosTest() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        relatorios = std::make_unique<TdmRelatoriosQuelta>();
    }
    void TearDown() override {
        // The module is destroyed first, in the reverse order of SetUp, while what the base
        // fixture set up still stands.
        relatorios.reset();
        ConexaoDeTeste::TearDown();
    }
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmRelatoriosQuelta> relatorios;
};

TEST_F(RelatoriosTest, ClientDatasetsBindToTheProviderOfTheirOwnName) {
    EXPECT_EQ(dmRelatoriosQuelta, relatorios.get());
    const std::pair<const char*, const char*> casos[] = {{"cdsControleHoras", "dspControleHoras"},
                                                         {"cdsAux5", "dspAux5"},
                                                         {"sdsAux3", "dspAux3"},
                                                         {"cdsRelGer1", ""}};
    for (const auto& [nome, provedor] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(relatorios->DataSetPorNome(QString::fromLatin1(nome))->ProviderName, provedor);
    }
}

TEST_F(RelatoriosTest, AgendaRowsAreWrittenByMenuAndCounter) {
    TClientDataSet& cds = *relatorios->cdsAgenda;
    cds.Params.Clear();
    cds.Params.CreateParam(ftInteger, QStringLiteral("Menu")).SetAsInteger(10);
    cds.Open();
    cds.Append();
    cds.FieldByName(QStringLiteral("MENU")).SetAsInteger(10);
    cds.FieldByName(QStringLiteral("CONTADOR")).SetAsInteger(1);
    cds.FieldByName(QStringLiteral("FREQUENCIA")).SetAsInteger(2);
    cds.Post();
    cds.Edit();
    cds.FieldByName(QStringLiteral("FREQUENCIA")).SetAsInteger(3);
    cds.Post();
    // No ApplyUpdates is called, so the count is 1 only if Post itself reached the table and the
    // second Post updated the row keyed by 10 and 1.
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 10 and CONTADOR = 1 and FREQUENCIA = 3")),
              1);
}

TEST_F(RelatoriosTest, AdHocSelectAnswersItsRowsAsAPacket) {
    TClientDataSet cds;
    cds.SetData(relatorios->RetornaDataOleVariant(
        QStringLiteral("select EMPRESA, NOME from GER_EMPRESA where NOME like 'Serra%';")));
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOME")).AsString(), "Serra Azul Veiculos e Pecas");
}

TEST_F(RelatoriosTest, AdHocQueryRefusesAnythingButOneSelect) {
    // "selected" begins with the right letters but is another word, so a bare prefix check would
    // wrongly let it through.
    for (const char* texto : {"delete from GER_EMPRESA", "select 1 from DUAL; delete from GER_EMPRESA",
                              "update GER_EMPRESA set NOME = 'x'", "", "selected"}) {
        SCOPED_TRACE(texto);
        EXPECT_THROW(relatorios->RetornaDataOleVariant(QString::fromLatin1(texto)), EDatabaseError);
    }
    // A semicolon inside a literal or a comment does not separate statements, so this text still
    // counts as one select.
    EXPECT_TRUE(ComandoSelectUnico(QStringLiteral("select ';' from DUAL -- a; b\n")));
    EXPECT_EQ(Conta(QStringLiteral("GER_EMPRESA")), 1);
}

// On SQL Server every value is written into the text between markers, quotes doubled; a list
// placeholder is replaced too, and reopening changes only the values.
TEST_F(RelatoriosTest, SqlServerTextTakesTheValuesAndStaysStableOverOpens) {
    Aplicacao->BancoDados = QStringLiteral("SQLSERVER");
    TSQLDataSet& sds = dmRelatoriosQueltaServer->DataSetPorNome(QStringLiteral("sdsAux1"));
    sds.SetCommandText(QStringLiteral("select * from T where A in (:Empresa, :Revenda) and N = :Nome"));
    sds.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
    sds.Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(2);
    sds.Params.ParamByName(QStringLiteral("Nome")).SetAsString(QStringLiteral("d'Ávila"));
    // The handler is called directly instead of opening the dataset, so table T need not exist.
    dmRelatoriosQueltaServer->sdsPadraoBeforeOpen(sds);
    const QString primeiro = QStringLiteral(
        "select * from T where A in (/*Empresa*/'1', /*Revenda*/'2') and N = /*Nome*/'d''Ávila'");
    EXPECT_EQ(sds.CommandText(), primeiro);
    // The values now live in the text, so no parameter may remain to be bound.
    EXPECT_EQ(sds.Params.Count(), 0);
    for (int vez = 0; vez < 3; ++vez) {
        // Only Revenda is supplied again; its marker shows where the old value stands, while
        // Empresa and Nome keep theirs. Repeated passes must not pile up markers or quotes.
        sds.Params.CreateParam(ftString, QStringLiteral("Revenda")).SetAsString(QStringLiteral("3"));
        dmRelatoriosQueltaServer->sdsPadraoBeforeOpen(sds);
    }
    EXPECT_EQ(sds.CommandText(), QString(primeiro).replace(QStringLiteral("'2'"), QStringLiteral("'3'")));
    Aplicacao->BancoDados = QStringLiteral("ORACLE");
}

}  // namespace
