// The integration modules of the general functions: made for one call on the connection and kind
// it hands them, each translating with its own copy of the open hook.
#include <QPointer>

#include "modules/general/sales/udmIntegracaoVornDMSFuncoesGerais.h"
#include "modules/general/sales/udmIntegracaoVornDMSGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

using IntegracaoVornDMS = ConexaoDeTeste;

// The text is set first because it brings the parameters A and B into being, so it must contain
// both markers. An empty string stands for a missing value: the tests below expect such a
// parameter to be null.
void Valores(TSQLDataSet& dataSet, const QString& texto, const QString& a, const QString& b) {
    dataSet.SetCommandText(texto);
    dataSet.Params.ParamByName(QStringLiteral("A")).SetAsString(a);
    dataSet.Params.ParamByName(QStringLiteral("B")).SetAsString(b);
}

TEST_F(IntegracaoVornDMS, ModuleLivesForTheCallOnly) {
    // A QPointer turns null when its object is destroyed, so it can still be asked after the block
    // has ended.
    QPointer<TdmIntegracaoVornDMSGeral> durante;
    {
        TModuloDaChamada<TdmIntegracaoVornDMSGeral> modulo(dmIntegracaoVornDMSGeral);
        durante = dmIntegracaoVornDMSGeral;
        ASSERT_EQ(durante.data(), &*modulo);
        // Without a Qt parent, the scope object alone decides when the module dies.
        EXPECT_EQ(modulo->parent(), nullptr);
        EXPECT_EQ(modulo->Provedor(QStringLiteral("dspAux"))->DataSet(), modulo->sdsAux);
        {
            // A nested call gets its own module through the same global pointer. On leaving, the
            // pointer must return to the outer module and not to null, or the rest of the outer
            // call would lose it.
            TModuloDaChamada<TdmIntegracaoVornDMSGeral> interno(dmIntegracaoVornDMSGeral);
            EXPECT_EQ(dmIntegracaoVornDMSGeral, &*interno);
        }
        EXPECT_EQ(dmIntegracaoVornDMSGeral, durante.data());
    }
    EXPECT_TRUE(durante.isNull());
    EXPECT_EQ(dmIntegracaoVornDMSGeral, nullptr);
}

TEST_F(IntegracaoVornDMS, PreparedDatasetQueriesTheCallsConnection) {
    ASSERT_TRUE(
        dmConexao->ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (3, 'X')")));
    TModuloDaChamada<TdmIntegracaoVornDMSFuncoesGerais> modulo(dmIntegracaoVornDMSFuncoesGerais);
    // The kind of database is plain text on the module and steers the open hook, so it is set
    // before the data set is opened.
    modulo->sPbBanco = QStringLiteral("ORACLE");
    TSQLDataSet& aux = *modulo->sdsAux;
    // The data set has to be given the connection before Open.
    modulo->PreparaDataSet(aux, dmConexao->SQLConnection);
    EXPECT_EQ(aux.SQLConnection(), dmConexao->SQLConnection);
    aux.SetCommandText(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = :EMPRESA"));
    aux.Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(3);
    aux.Open();
    EXPECT_EQ(aux.Fields(0).AsString(), QStringLiteral("X"));
    EXPECT_EQ(aux.Params.Count(), 1);  // on Oracle the values stay bound
    EXPECT_EQ(modulo->Provedor(QStringLiteral("dspAux"))->UpdateMode, upWhereKeyOnly);
    // This data set is reached by its object name among the module's children, so renaming it
    // would break the lookup.
    EXPECT_NE(modulo->findChild<TSQLDataSet*>(QStringLiteral("sdsAuxClassificacao")), nullptr);
}

TEST_F(IntegracaoVornDMS, OnSqlServerTheCreditCheckModuleInlinesOnlyNestedSelects) {
    TdmIntegracaoVornDMSGeral geral;
    geral.sPbBanco = QStringLiteral("SQLSERVER");
    geral.iPbRevenda = 4;
    TSQLDataSet& aux = *geral.sdsAux;
    const QString simples = QStringLiteral("select * from T where A = :A and B = :B");
    // Without a nested select the hook must leave both the text and the two bound values
    // untouched.
    Valores(aux, simples, QStringLiteral("1"), QStringLiteral("2"));
    geral.sdsPadraoBeforeOpen(aux);
    EXPECT_EQ(aux.CommandText(), simples);
    EXPECT_EQ(aux.Params.Count(), 2);

    Valores(aux, QStringLiteral("select * from T where A = :A and B in (select B from U where C = :B)"),
            QStringLiteral("1"), QString());
    // The hook is called directly and nothing is opened, so neither a SQL Server nor the tables T
    // and U are needed.
    geral.sdsPadraoBeforeOpen(aux);
    // The value 1 is written into the text as a quoted literal, with the parameter name kept
    // beside it as an SQL comment. B has no value and stays a marker.
    EXPECT_TRUE(aux.CommandText().contains(QStringLiteral("/*A*/'1'"))) << aux.CommandText().toStdString();
    EXPECT_TRUE(aux.CommandText().contains(QStringLiteral(":B"))) << aux.CommandText().toStdString();
    ASSERT_EQ(aux.Params.Count(), 1);  // only the placeholder left in the text, without a value
    EXPECT_TRUE(aux.Params[0].IsNull());
}

TEST_F(IntegracaoVornDMS, OnSqlServerTheClassificationModuleInlinesEveryStatement) {
    TdmIntegracaoVornDMSFuncoesGerais funcoes;
    funcoes.sPbBanco = QStringLiteral("SQLSERVER");
    TSQLDataSet& aux = *funcoes.sdsAux;
    // This statement has the same shape as the one the other module leaves alone, so the two hooks
    // cannot be swapped for each other.
    Valores(aux, QStringLiteral("select * from T where A = :A and B = :B"), QStringLiteral("1"), QString());
    funcoes.sdsPadraoBeforeOpen(aux);
    // Only the start is compared, which leaves room for anything the hook puts after the last
    // marker.
    EXPECT_TRUE(aux.CommandText().startsWith(QStringLiteral("select * from T where A = /*A*/'1' and B = :B")))
        << aux.CommandText().toStdString();
    ASSERT_EQ(aux.Params.Count(), 1);
    EXPECT_TRUE(aux.Params[0].IsNull());
}

}  // namespace
