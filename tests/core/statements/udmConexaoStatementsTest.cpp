/*
 * Runs the connection's statement, transaction, logging and dataset write-back calls against a
 * test database. Each test acts through dmConexao and then counts rows with Conta, which takes a
 * table name and an optional where clause, so results are judged by what reached the tables as
 * well as by return values. Three pieces of state link the calls: the last error text, the rows of
 * GER_LOG_ERRO and the single transaction slot. Tests that look at the text or the log set them to
 * a known state first wherever an earlier call could have changed them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

using Comandos = ConexaoDeTeste;

// A query that finds nothing is not a failure. The numeric calls give -1 here but 0 when the
// statement itself fails, so callers can tell the two apart. The string call gives an empty text
// in both cases, and only the error text or the log separates them.
TEST_F(Comandos, QueryWithoutRowGivesMinusOneOrEmpty) {
    const QString semLinha = QStringLiteral("select EMPRESA from GER_EMPRESA where EMPRESA = -5");
    EXPECT_EQ(dmConexao->ExecutaSQLInteger(semLinha), -1);
    EXPECT_EQ(dmConexao->ExecutaSQLFloat(semLinha), -1);
    EXPECT_EQ(dmConexao->ExecutaSQLString(semLinha), "");
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_ERRO")), 0);
}

TEST_F(Comandos, ValuesOfTheFirstRow) {
    // ASSERT stops the test here, because the lookups below mean nothing without row 9.
    ASSERT_TRUE(
        dmConexao->ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (9, 'Nove')")));
    EXPECT_EQ(
        dmConexao->ExecutaSQLInteger(QStringLiteral("select EMPRESA from GER_EMPRESA where EMPRESA = 9")), 9);
    EXPECT_EQ(dmConexao->ExecutaSQLString(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 9")),
              "Nove");
    EXPECT_DOUBLE_EQ(dmConexao->ExecutaSQLFloat(QStringLiteral("select 2.5 from DUAL")), 2.5);
}

// One failing call. The rotina text is also looked up inside the logged MENSAGEM, so it must match
// the routine's name exactly and is more than a trace label.
struct CasoFalha {
    const char* rotina;
    std::function<bool()> executa;  // true when the call gave its failure value
};

TEST_F(Comandos, FailureKeepsTheTextAndWritesOneLogRow) {
    // The repeated blanks are deliberate: the last check of this test needs a statement whose
    // logged form differs from the one sent.
    const QString ruim = QStringLiteral("select   X  from   TABELA_QUE_NAO_EXISTE");
    // The failure values differ by return type: false, an empty string, 0 and 0. The lambdas
    // capture by reference, so they may only run while ruim is in scope.
    const std::vector<CasoFalha> casos = {
        {"ExecutaDML",
         [&] { return !dmConexao->ExecutaDML(QStringLiteral("delete from TABELA_QUE_NAO_EXISTE")); }},
        {"ExecutaSQLString", [&] { return dmConexao->ExecutaSQLString(ruim).isEmpty(); }},
        {"ExecutaSQLInteger", [&] { return dmConexao->ExecutaSQLInteger(ruim) == 0; }},
        {"ExecutaSQLFloat", [&] { return dmConexao->ExecutaSQLFloat(ruim) == 0; }},
    };
    for (const CasoFalha& caso : casos) {
        SCOPED_TRACE(caso.rotina);
        // An empty log and an empty error text at the start of each round tie what is found
        // afterwards to this case. Without the reset, the text of the previous failure would
        // satisfy the check, since a successful call does not clear it.
        ASSERT_TRUE(dmConexao->ExecutaDML(QStringLiteral("delete from GER_LOG_ERRO")));
        dmConexao->SetMensagemErro(QString());
        EXPECT_TRUE(caso.executa());
        EXPECT_TRUE(dmConexao->GetMensagemErro().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"),
                                                          Qt::CaseInsensitive));
        const QString filtro = QStringLiteral(
                                   "GER_LOG_ERRO where MENSAGEM = 'Erro ao executar a rotina [%1]'"
                                   " and FORMULARIO = 'udmConexaoServer' and USUARIO = 7"
                                   " and EMPRESA = 1 and REVENDA = 1 and VORN_DMS = 'N'"
                                   " and DTA_ERRO is not null")
                                   .arg(QString::fromLatin1(caso.rotina));
        // The first count checks the content of the row, the second that no other row was written
        // beside it.
        EXPECT_EQ(Conta(filtro), 1);
        EXPECT_EQ(Conta(QStringLiteral("GER_LOG_ERRO")), 1);
    }
    // The statement is logged with its blanks collapsed.
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_ERRO where SQL = 'select X from TABELA_QUE_NAO_EXISTE'")), 1);
}

// The error text stays until something replaces it. A non-empty text therefore does not prove that
// the latest call failed; the return value has to be checked first.
TEST_F(Comandos, SuccessfulCallAfterAFailureKeepsTheOldText) {
    EXPECT_EQ(dmConexao->ExecutaSQLInteger(QStringLiteral("select X from NAO_EXISTE")), 0);
    const QString texto = dmConexao->GetMensagemErro();
    ASSERT_FALSE(texto.isEmpty());
    EXPECT_EQ(dmConexao->ExecutaSQLInteger(QStringLiteral("select 3 from DUAL")), 3);
    EXPECT_EQ(dmConexao->GetMensagemErro(), texto);
}

TEST_F(Comandos, LoggedStatementIsCutTo4000Characters) {
    // The statement has 8 + 5000 + 17 = 5025 characters, so 1025 of them must be dropped for the
    // log row to hold 4000.
    const QString longo =
        QStringLiteral("select '") + QString(5000, QLatin1Char('a')) + QStringLiteral("' from NAO_EXISTE");
    EXPECT_EQ(dmConexao->ExecutaSQLString(longo), "");
    // Reading through a second connection also shows that the log row is visible outside the
    // connection that ran the failing statement.
    auto outra = banco.OpenConnection();
    auto cursor = outra->OpenCursor(QStringLiteral("select SQL from GER_LOG_ERRO"));
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).toString().size(), 4000);
}

// These two calls report failure through their return value and the error text, but leave
// GER_LOG_ERRO empty, unlike the four routines of the failure test above. The final count covers
// both failures at once.
TEST_F(Comandos, DirectAndParamStatementsFailWithoutLogRow) {
    EXPECT_FALSE(dmConexao->ExecutaDireto(QStringLiteral("delete from NAO_EXISTE")));
    TSQLDataSet comando;
    comando.SetCommandText(
        QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (:EMPRESA, :NOME)"));
    comando.Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(12);
    comando.Params.ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Repetida"));
    // The same command object is run twice with unchanged parameters, so the first run inserts key
    // 12 and the second one collides with it.
    EXPECT_TRUE(dmConexao->ExecutaDMLParam(comando));
    EXPECT_EQ(Conta(QStringLiteral("GER_EMPRESA where EMPRESA = 12 and NOME = 'Repetida'")), 1);

    EXPECT_FALSE(dmConexao->ExecutaDMLParam(comando));  // the key exists now
    EXPECT_FALSE(dmConexao->GetMensagemErro().isEmpty());
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_ERRO")), 0);
}

TEST_F(Comandos, ClonedConnectionRunsTheStatement) {
    EXPECT_TRUE(dmConexao->ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (31)"), true));
    EXPECT_EQ(Conta(QStringLiteral("GER_EMPRESA where EMPRESA = 31")), 1);
    // After a run with the second argument set to true, the shared dataset must be attached to the
    // main connection. If it stayed on another one, later statements would run outside the
    // caller's transaction.
    EXPECT_EQ(dmConexaoServer->sdsExecutaDML->SQLConnection(), dmConexao->SQLConnection);
}

// The second argument of TratarTransacao says whether a transaction was already open. When it is
// true, "C" and "R" leave the transaction alone, so nested code cannot end what its caller began.
// Row 40 disappears with the explicit rollback, and row 41 stays because "C" is then sent with
// false.
TEST_F(Comandos, OneTransactionSlot) {
    ASSERT_FALSE(dmConexao->EmTransacao());
    ASSERT_TRUE(dmConexao->IniciaTransacao());
    EXPECT_TRUE(dmConexao->EmTransacao());
    ASSERT_TRUE(dmConexao->ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (40)")));
    // Inside a caller's transaction nothing is committed or rolled back.
    dmConexao->TratarTransacao(QStringLiteral("C"), dmConexao->EmTransacao());
    dmConexao->TratarTransacao(QStringLiteral("R"), dmConexao->EmTransacao());
    EXPECT_TRUE(dmConexao->EmTransacao());
    EXPECT_TRUE(dmConexao->RollbackTransacao());
    EXPECT_FALSE(dmConexao->EmTransacao());
    EXPECT_EQ(Conta(QStringLiteral("GER_EMPRESA where EMPRESA = 40")), 0);

    // No transaction is open at this point, so EmTransacao gives false and "I" really starts one.
    dmConexao->TratarTransacao(QStringLiteral("I"), dmConexao->EmTransacao());
    EXPECT_TRUE(dmConexao->EmTransacao());
    ASSERT_TRUE(dmConexao->ExecutaDML(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (41)")));
    // The flag is a literal false because this test opened the transaction itself. Asking
    // EmTransacao here would give true, and the commit would be skipped as it was above.
    dmConexao->TratarTransacao(QStringLiteral("C"), false);
    EXPECT_FALSE(dmConexao->EmTransacao());
    EXPECT_EQ(Conta(QStringLiteral("GER_EMPRESA where EMPRESA = 41")), 1);

    // Committing with nothing open fails and keeps the text.
    dmConexao->SetMensagemErro(QString());
    EXPECT_FALSE(dmConexao->ComitaTransacao());
    EXPECT_FALSE(dmConexao->GetMensagemErro().isEmpty());
}

TEST_F(Comandos, SessionIdentifiersOfTheEmbeddedEngine) {
    bool numero = false;
    // The identifier arrives as text. toLongLong gives 0 for text that is not a number, and numero
    // tells that case from a real value.
    EXPECT_GT(dmConexao->RetornaIDBD().toLongLong(&numero), 0);
    EXPECT_TRUE(numero);
    EXPECT_GT(dmConexao->RetornaIDGeralBD(), 0);
}

// ---- result copies ----

struct CasoAgregados {
    const char* nome;
    QString tabela;
    QString chave;
    QStringList agregados;
    // Expected presence of an AfterPost handler. It follows the table name alone: a key without a
    // table gives no write-back.
    bool gravaDeVolta;
};

// The copy carries its table and key as the names of aggregates, table first, which stay inactive
// and invisible so that they compute nothing. With a single aggregate the name alone does not say
// which of the two it is, as the "table only" and "key only" cases show.
TEST_F(Comandos, RetornaDatasetCarriesTableAndKeyAsAggregates) {
    const std::vector<CasoAgregados> casos = {
        {"table and key", "GER_EMPRESA", "EMPRESA", {"GER_EMPRESA", "EMPRESA"}, true},
        {"table only", "GER_EMPRESA", "", {"GER_EMPRESA"}, true},
        {"key only", "", "EMPRESA", {"EMPRESA"}, false},
        {"neither", "", "", {}, false},
    };
    for (const CasoAgregados& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::unique_ptr<TClientDataSet> copia;
        ASSERT_TRUE(dmConexao->RetornaDataset(copia, QStringLiteral("select * from GER_EMPRESA"), caso.tabela,
                                              caso.chave));
        ASSERT_TRUE(copia->Active());
        QStringList nomes;
        for (int i = 0; i < copia->Aggregates.Count(); ++i) {
            EXPECT_FALSE(copia->Aggregates[i].Active);
            EXPECT_FALSE(copia->Aggregates[i].Visible);
            nomes << copia->Aggregates[i].Name;
        }
        EXPECT_EQ(nomes, caso.agregados);
        EXPECT_EQ(static_cast<bool>(copia->AfterPost), caso.gravaDeVolta);
        // The shared query dataset must be closed again once the rows are copied; the copy stays
        // open without it.
        EXPECT_FALSE(dmConexao->cdsConsulta->Active());
    }
}

// With a table and key given, each post or delete on the copy goes to the database at once, so
// ChangeCount returns to 0 without a separate apply call. The key fields are separated by
// semicolons and are the ones flagged pfInKey.
TEST_F(Comandos, RetornaDatasetWritesBackByTableAndKey) {
    std::unique_ptr<TClientDataSet> agenda;
    ASSERT_TRUE(dmConexao->RetornaDataset(
        agenda, QStringLiteral("select MENU, CONTADOR, PROCESSO from GER_AGENDAMENTO"),
        QStringLiteral("GER_AGENDAMENTO"), QStringLiteral("MENU;CONTADOR")));
    EXPECT_TRUE(agenda->FieldByName(QStringLiteral("MENU")).ProviderFlags & pfInKey);
    EXPECT_FALSE(agenda->FieldByName(QStringLiteral("PROCESSO")).ProviderFlags & pfInKey);

    // The values follow the order of the select list: MENU, CONTADOR, PROCESSO.
    agenda->AppendRecord({10, 1, 5});
    agenda->AppendRecord({10, 2, 6});
    EXPECT_EQ(agenda->ChangeCount(), 0);
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 10")), 2);

    ASSERT_TRUE(agenda->Locate(QStringLiteral("MENU;CONTADOR"), QVariantList{10, 2}));
    agenda->Edit();
    agenda->FieldByName(QStringLiteral("PROCESSO")).SetAsInteger(60);
    agenda->Post();
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 10 and CONTADOR = 2 and PROCESSO = 60")),
              1);

    // The cursor is still on the edited row (10, 2), so that one is deleted and (10, 1) remains
    // for the collision below.
    agenda->Delete();
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 10")), 1);

    // A refused insert (the key exists) leaves the row in edit with its change pending.
    ScriptedDialogs dialogos;
    agenda->AppendRecord({10, 1, 7});
    EXPECT_EQ(agenda->State(), dsEdit);
    EXPECT_GT(agenda->ChangeCount(), 0);
    EXPECT_FALSE(dmConexao->GetMensagemErro().isEmpty());
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 10")), 1);
}

// The table does not exist, so any statement sent for it would fail. A true result shows that an
// empty change log ends the call early.
TEST_F(Comandos, ApplyUpdatesMemWithoutChangesDoesNotReachTheServer) {
    TClientDataSet vazio;
    vazio.FieldDefs.Add(QStringLiteral("A"), ftInteger);
    vazio.CreateDataSet();
    EXPECT_TRUE(dmConexao->ApplyUpdatesMem(vazio, QStringLiteral("TABELA_QUE_NAO_EXISTE"), 0));
}

TEST_F(Comandos, ApplyUpdatesMemRefusesATableNameThatIsNotAName) {
    std::unique_ptr<TClientDataSet> empresas;
    // Without a table name the copy gets no write-back handler, so the appended row stays pending
    // until ApplyUpdatesMem is called.
    ASSERT_TRUE(dmConexao->RetornaDataset(empresas, QStringLiteral("select EMPRESA, NOME from GER_EMPRESA")));
    empresas->AppendRecord({77, QStringLiteral("x")});
    EXPECT_FALSE(dmConexao->ApplyUpdatesMem(*empresas, QStringLiteral("GER_EMPRESA where 1=1; --"), 0));
    // The refusal must keep the pending insert, because the next call applies that same change
    // under the plain table name.
    EXPECT_GT(empresas->ChangeCount(), 0);
    EXPECT_TRUE(dmConexao->ApplyUpdatesMem(*empresas, QStringLiteral("GER_EMPRESA"), 0));
    EXPECT_EQ(empresas->ChangeCount(), 0);
    EXPECT_EQ(Conta(QStringLiteral("GER_EMPRESA where EMPRESA = 77")), 1);
}

TEST_F(Comandos, GravaBancoInsertsUpdatesAndDeletesByThePrimaryKey) {
    // The JSON members are out of key order on purpose. Neither record exists yet, so both are
    // inserted, giving keys (3, 1) and (3, 2).
    const QString insere =
        QStringLiteral(R"({"tabela":"GER_AGENDAMENTO","dataset":[{"PROCESSO":5,"CONTADOR":1,"MENU":3},)"
                       R"({"PROCESSO":6,"CONTADOR":2,"MENU":3}]})");
    dmConexao->GravaBanco(insere);
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 3")), 2);

    // The "where" member lists the key fields separated by commas, not by semicolons as in
    // RetornaDataset. The record matches (3, 2), so PROCESSO goes from 6 to 9 and no third row
    // appears.
    dmConexao->GravaBanco(QStringLiteral(
        R"({"tabela":"GER_AGENDAMENTO","where":"MENU,CONTADOR","dataset":[{"MENU":3,"CONTADOR":2,"PROCESSO":9}]})"));
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 3 and CONTADOR = 2 and PROCESSO = 9")), 1);

    // Action "E" deletes by key. (3, 1) goes, (3, 99) matches nothing and raises no error, and (3,
    // 2) is the one row left.
    dmConexao->GravaBanco(QStringLiteral(
        R"({"tabela":"GER_AGENDAMENTO","acao":"E","dataset":[{"MENU":3,"CONTADOR":1},{"MENU":3,"CONTADOR":99}]})"));
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 3")), 1);

    EXPECT_THROW(dmConexao->GravaBanco(QStringLiteral(
                     R"({"tabela":"GER_AGENDAMENTO; drop table GER_EMPRESA","dataset":[{"MENU":1}]})")),
                 Exception);
}

TEST_F(Comandos, GravaBancoOnTheCallersDatasetCopiesByName) {
    // The record's members come in another order than the table's columns; the caller's
    // dataset applies its posts at once.
    dmConexao->UsaHandlersPadrao(*dmConexao->cdsAux);
    dmConexao->GravaBanco(
        QStringLiteral(R"({"tabela":"GER_AGENDAMENTO","dataset":[{"PROCESSO":8,"CONTADOR":4,"MENU":5}]})"),
        *dmConexao->cdsAux);
    // The filter names all three values, so a copy by position that mixed up 8, 4 and 5 would give
    // a count of 0.
    EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO where MENU = 5 and CONTADOR = 4 and PROCESSO = 8")), 1);
}

// The query runs once for each row of the dataset, with :MENU taken from the field of the same
// name. Menu 1 gives 10 and 20, joined as "10, 20" in CONTADOR order; menu 2 gives "30"; menu 3
// has no rows and ends up empty.
TEST_F(Comandos, PovoaColunaDatasetJoinsTheQueryRows) {
    for (const char* linha : {"(1, 1, 10)", "(1, 2, 20)", "(2, 1, 30)"}) {
        ASSERT_TRUE(dmConexao->ExecutaDML(
            QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR, PROCESSO) values ") +
            QString::fromLatin1(linha)));
    }
    TClientDataSet menus;
    menus.FieldDefs.Add(QStringLiteral("MENU"), ftInteger);
    menus.FieldDefs.Add(QStringLiteral("PROCESSOS"), ftString, 100);
    menus.CreateDataSet();
    menus.AppendRecord({1, QVariant()});
    menus.AppendRecord({2, QVariant()});
    menus.AppendRecord({3, QVariant()});
    ASSERT_TRUE(dmConexao->PovoaColunaDataset(
        menus, QStringLiteral("PROCESSOS"),
        QStringLiteral("select PROCESSO from GER_AGENDAMENTO where MENU = :MENU order by CONTADOR"),
        QStringLiteral(", ")));
    QStringList valores;
    for (menus.First(); !menus.Eof(); menus.Next()) {
        valores << menus.FieldByName(QStringLiteral("PROCESSOS")).AsString();
    }
    EXPECT_EQ(valores, (QStringList{"10, 20", "30", ""}));
    // An unknown target column is reported with false, not with an exception.
    EXPECT_FALSE(dmConexao->PovoaColunaDataset(menus, QStringLiteral("NAO_HA"),
                                               QStringLiteral("select 1 from DUAL"), QStringLiteral(",")));
}

}  // namespace
