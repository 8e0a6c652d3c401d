/*
 * Runs a query data set against a test database, both alone and as the source behind a provider
 * and a client data set. In the chain, opening the client sends its parameters down to the query
 * and brings rows and field flags back up; edits then wait in the client until ApplyUpdates turns
 * them into statements. Results are read again straight from the database, so that what was
 * written is told apart from what is merely pending. Other tests cover parameter marks, fields of
 * a reopened set, master and detail, transactions and unique keys.
 */
#include <gtest/gtest.h>

#include "platform/data/DataSetProvider.h"
#include "platform/data/DataSource.h"
#include "platform/data/SampleData.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLDataSet.h"
#include "support/TestDatabase.h"

namespace {

// Holds the chain of connection, query, provider and client that the tests share, over a table
// with the rows 1 Matriz, 2 Filial and 3 Outra. SetUp links the chain but opens nothing, so a test
// can still change the text, hooks or update mode before its first open.
class SQLDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [id, name] : {std::pair{1, "Matriz"}, {2, "Filial"}, {3, "Outra"}}) {
            TParams p;
            p.CreateParam(ftInteger, "E", ptInput).SetAsInteger(id);
            p.CreateParam(ftString, "N", ptInput).SetAsString(name);
            db.Connection().Execute("insert into GER_EMPRESA (EMPRESA, NOME) values (:E, :N)", &p);
        }
        sds.SetName("sdsEmpresa");
        sds.SetSQLConnection(&db.Connection());
        sds.SetCommandText(
            "select EMPRESA, NOME, NUMERO_FILIAIS from GER_EMPRESA where EMPRESA >= :EMPRESA "
            "order by EMPRESA");
        // The flags are set in a hook because opening builds the fields anew, so flags set once
        // would not last past a close. The hook asks for EMPRESA by name; a test whose select
        // lacks that column has to take the hook off first.
        sds.AfterOpen = [](TDataSet& ds) {
            for (int i = 0; i < ds.FieldCount(); ++i) {
                ds.Fields(i).ProviderFlags = pfInUpdate;
            }
            // Replaces what the loop gave this field: with upWhereKeyOnly, EMPRESA alone then
            // finds the row to change.
            ds.FieldByName("EMPRESA").ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        };
        dsp.SetDataSet(&sds);
        dsp.UpdateMode = upWhereKeyOnly;
        cds.SetProvider(&dsp);
        cds.ProviderName = "dspEmpresa";
        // The query's condition is EMPRESA >= :EMPRESA, so 1 lets all three rows in.
        cds.Params.CreateParam(ftInteger, "EMPRESA", ptInput).SetAsInteger(1);
    }

    // Two changes to apply: the second row moved onto the first's key (refused), the third renamed.
    void EditsARefusedKeyAndAName() {
    // Nothing is refused here: Post only records the change in the client, and the clash of keys
    // shows when the caller applies the updates.
    cds.Open();
    cds.Locate("EMPRESA", 2);
    cds.Edit();
    cds.FieldByName("EMPRESA").SetAsInteger(1);  // the key of another row
    cds.Post();
    cds.Locate("EMPRESA", 3);
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Terceira");
    cds.Post();
    }

    // Uses a data set of its own, so the names come from the database and not from the client's
    // pending rows.
    QString Names() {
        TSQLDataSet q;
        q.SetSQLConnection(&db.Connection());
        q.SetCommandText("select NOME from GER_EMPRESA order by EMPRESA");
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            out << q.Fields(0).AsString();
        }
        return out.join(',');
    }

    // Members are destroyed in reverse order, so the client goes before the provider, the provider
    // before the query and the query before the connection, each ahead of what it points at. Keep
    // this order when adding members.
    TTestDatabase db;
    TSQLDataSet sds;
    TDataSetProvider dsp;
    TClientDataSet cds;
};

}  // namespace

// A colon counts as a mark only outside quoted text, quoted names and both kinds of comment. A
// name repeated in another case is listed once, as first spelled, so :A and :a give A; a closing
// parenthesis ends a name.
TEST(SQLDataSetParams, ParsedFromMarks) {
    const struct {
        const char* sql;
        const char* names;
    } cases[] = {
        {"select * from T where A = :A and B = :b", "A,b"},
        {"select * from T where A = :A or :a is null", "A"},
        {"select ':X', \"Y:Z\" from T -- :C\n where D = :D /* :E */", "D"},
        {"select TO_CHAR(D, 'HH24:MI') from T where E = :EMPRESA)", "EMPRESA"},
        {"select 1 from DUAL", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TSQLDataSet::ParseParamNames(c.sql).join(','), c.names) << c.sql;
    }
}

TEST_F(SQLDataSetTest, OpenBuildsFieldsFromColumns) {
    // With 2 the query gives rows 2 and 3, so the set opens on Filial.
    sds.Params.ParamByName("EMPRESA").SetAsInteger(2);
    sds.Open();
    EXPECT_EQ(sds.RecordCount(), 2);
    EXPECT_EQ(sds.FieldByName("NOME").AsString(), "Filial");
    EXPECT_TRUE(IsStringType(sds.FieldByName("NOME").DataType()));
    EXPECT_EQ(sds.FieldByName("NOME").Size, 60);
    EXPECT_TRUE(IsNumericType(sds.FieldByName("EMPRESA").DataType()));
    EXPECT_TRUE(sds.FieldByName("NUMERO_FILIAIS").IsNull());
    EXPECT_THROW(sds.Edit(), EDatabaseError);
    EXPECT_THROW(sds.SetCommandText("select 1 from DUAL"), EDatabaseError);  // open dataset
    sds.Close();
    sds.SetCommandText("select NOME from GER_EMPRESA where EMPRESA = :EMPRESA");
    // A new text has its marks parsed again, but a parameter whose name was there before keeps its
    // value.
    EXPECT_EQ(sds.Params.ParamByName("EMPRESA").AsInteger(), 2);  // value kept
}

namespace {

// What a field shows of itself, for comparing a reopened set's fields with a new set's.
QString Describe(TField& f) {
    // Callables cannot be compared, so events and the lookup set are described only as present or
    // absent. OnChange and OnValidate share one place, which reads as set when either of them is.
    // The display text at the end brings in the current row's value as the field would show it.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(f.Name, f.FieldName(), QString::number(static_cast<int>(f.DataType())),
                    QString::number(f.Size), QString::number(f.Precision),
                    f.DisplayLabel + f.DisplayFormat + f.EditMask, QString::number(f.DisplayWidth),
                    QString::number(static_cast<int>(f.Alignment)),
                    QStringLiteral("%1%2%3%4|%5|%6%7%8%9")
                        .arg(f.Visible)
                        .arg(f.Required)
                        .arg(f.ReadOnly)
                        .arg(f.ProviderFlags)
                        .arg(f.ConstraintErrorMessage + f.KeyFields + f.LookupKeyFields + f.LookupResultField)
                        .arg(!f.LookupDataSet.isNull())
                        .arg(static_cast<bool>(f.OnChange) || static_cast<bool>(f.OnValidate))
                        .arg(static_cast<bool>(f.OnGetText))
                        .arg(static_cast<bool>(f.OnSetText))) +
           QLatin1Char('|') + f.DisplayText();
}

// The list follows column order, so comparing two of them also compares the number and order of
// the fields.
QStringList DescribeAll(TDataSet& ds) {
    QStringList out;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        out << Describe(ds.Fields(i));
    }
    return out;
}

}  // namespace

// Whatever was done to the fields of one open, the next open's fields are as a new set's: same
// names, types and sizes, no labels, events or flags left over, the set's current name, and of two
// columns of one name the first found.
TEST_F(SQLDataSetTest, AReopenedSetHasFieldsAsNew) {
    // Never opened; it only serves as something for the fields to point at, and being declared
    // first it outlives the set whose fields do so.
    TSQLDataSet other;
    // The steps between one text and the next are: no change, columns swapped, a second NOME
    // added, NOME respelled in lower case, NOME turned into a converted number, and back to the
    // start. Each open thus meets fields left by a text that is equal or differs in one way.
    const QString texts[] = {
        "select EMPRESA, NOME, NUMERO_FILIAIS from GER_EMPRESA order by EMPRESA",
        "select EMPRESA, NOME, NUMERO_FILIAIS from GER_EMPRESA order by EMPRESA",
        "select NOME, EMPRESA, NUMERO_FILIAIS from GER_EMPRESA order by EMPRESA",
        "select EMPRESA, NOME, NUMERO_FILIAIS, NOME from GER_EMPRESA order by EMPRESA",
        "select EMPRESA, NOME as nome, NUMERO_FILIAIS from GER_EMPRESA order by EMPRESA",
        "select EMPRESA, to_char(NUMERO_FILIAIS) NOME, NUMERO_FILIAIS from GER_EMPRESA order by EMPRESA",
        "select EMPRESA, NOME, NUMERO_FILIAIS from GER_EMPRESA order by EMPRESA",
    };
    TSQLDataSet q;
    q.SetSQLConnection(&db.Connection());
    int run = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The number alternates between 1 and 0, so every reopening happens under another name
        // than the open before it.
        q.SetName(QStringLiteral("sdsRodada%1").arg(++run % 2));
        q.SetCommandText(text);
        q.Open();
        // The reference is a set that was never open before, given the same name, connection and
        // text.
        TSQLDataSet fresh;
        fresh.SetName(q.Name());
        fresh.SetSQLConnection(&db.Connection());
        fresh.SetCommandText(text);
        fresh.Open();
        EXPECT_EQ(DescribeAll(q), DescribeAll(fresh));
        EXPECT_EQ(q.MakePacket(false).Fields, fresh.MakePacket(false).Fields);
        // Lookup ignores case. In the text with two NOME columns, at 1 and 3, the one at 1 must be
        // found.
        EXPECT_EQ(q.FindField("nome"), &q.Fields(text.startsWith("select NOME") ? 0 : 1));
        // Changes everything only after the comparison, so that the next round has leftovers to
        // get rid of.
        for (int i = 0; i < q.FieldCount(); ++i) {
            TField& f = q.Fields(i);
            f.DisplayLabel = "rótulo";
            f.DisplayFormat = "0.00";
            f.EditMask = "999";
            f.DisplayWidth = 7;
            f.Alignment = taCenter;
            f.Visible = false;
            f.Required = true;
            f.ReadOnly = true;
            f.ProviderFlags = pfHidden;
            f.ConstraintErrorMessage = "x";
            f.LookupDataSet = &other;
            f.KeyFields = f.LookupKeyFields = f.LookupResultField = "K";
            f.OnChange = [](TField&) {};
            f.OnValidate = [](TField&) {};
            f.OnGetText = [](TField&, QString& out, bool) { out = "mudado"; };
            f.OnSetText = [](TField&, const QString&) {};
            // There are as many x's as letters in the set's name, so a name made of set name and
            // field name would differ from this one in content but not in length or ending.
            f.Name = QString(q.Name().size(), QLatin1Char('x')) + f.FieldName();
        }
        // A packet was already made of these fields before they were changed, so this one must not
        // repeat the earlier description.
        ASSERT_EQ(q.MakePacket(false).Fields[0].ProviderFlags, pfHidden);  // described as changed
        q.Close();
        EXPECT_EQ(q.FieldCount(), 0);
        EXPECT_EQ(q.FindField("NOME"), nullptr);
    }
}

// A field left as it was made is taken up again as it stands: one changed in a single way only
// must still come back as new.
TEST_F(SQLDataSetTest, AReopenedFieldChangedInOneWayOnlyIsAsNew) {
    TSQLDataSet other;
    // Each entry touches one property only. A property newly added to the field and to Describe
    // needs an entry here as well, or a leftover of it alone would go unnoticed.
    const std::function<void(TField&)> changes[] = {
        [](TField& f) { f.DisplayLabel = "r"; },
        [](TField& f) { f.DisplayFormat = "0"; },
        [](TField& f) { f.EditMask = "9"; },
        [](TField& f) { f.DisplayWidth = 3; },
        [](TField& f) { f.Alignment = taCenter; },
        [](TField& f) { f.Visible = false; },
        [](TField& f) { f.Required = true; },
        [](TField& f) { f.ReadOnly = true; },
        [](TField& f) { f.Precision = 4; },
        [](TField& f) { f.Size = 99; },
        [](TField& f) { f.ProviderFlags |= pfInKey; },
        [](TField& f) { f.ConstraintErrorMessage = "x"; },
        [&other](TField& f) { f.LookupDataSet = &other; },
        [](TField& f) { f.KeyFields = "K"; },
        [](TField& f) { f.LookupKeyFields = "K"; },
        [](TField& f) { f.LookupResultField = "K"; },
        [](TField& f) { f.OnChange = [](TField&) {}; },
        [](TField& f) { f.OnValidate = [](TField&) {}; },
        [](TField& f) { f.OnGetText = [](TField&, QString& out, bool) { out = "mudado"; }; },
        [](TField& f) { f.OnSetText = [](TField&, const QString&) {}; },
        [](TField& f) { f.Name = "outro"; },
    };
    sds.SetName("sdsEmpresa");
    sds.SetCommandText("select EMPRESA, NOME from GER_EMPRESA order by EMPRESA");
    sds.Open();
    // Taken from the first open, before any change, and used as the measure for every round.
    const QStringList fresh = DescribeAll(sds);
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // Both a number and a text column are changed, as their untouched sizes and types differ.
        changes[i](sds.Fields(0));
        changes[i](sds.Fields(1));
        sds.Close();
        sds.Open();
        EXPECT_EQ(DescribeAll(sds), fresh);
    }
}

TEST_F(SQLDataSetTest, BeforeOpenMayRewriteTextAndClearParams) {
    sds.BeforeOpen = [this](TDataSet&) {
        const QString value = sds.Params.ParamByName("EMPRESA").AsString();
        QString text = sds.CommandText();
        sds.SetCommandText(text.replace(":EMPRESA", "/*EMPRESA*/'" + value + "'"));
        sds.Params.Clear();
    };
    cds.Params.ParamByName("EMPRESA").SetAsInteger(3);
    cds.Open();
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Outra");
}

TEST_F(SQLDataSetTest, ClientChangesReachTheDatabase) {
    cds.Open();
    // The flags set on the query's fields by the fixture's hook must have travelled to the
    // client's fields.
    EXPECT_EQ(cds.FieldByName("EMPRESA").ProviderFlags, pfInUpdate | pfInWhere | pfInKey);
    cds.Locate("EMPRESA", 2);
    cds.Edit();
    // The apostrophe would end the text early if the value were pasted into the statement without
    // care.
    cds.FieldByName("NOME").SetAsString("Filial O'Neil");
    cds.Post();
    cds.Locate("EMPRESA", 3);
    cds.Delete();
    // Values follow the order of the columns: EMPRESA, NOME, NUMERO_FILIAIS. With this the batch
    // holds one update, one delete and one insert.
    cds.AppendRecord({9, "Nova", 4});
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(Names(), "Matriz,Filial O'Neil,Nova");
    // ApplyUpdates was called with no transaction open, so it must leave none behind.
    EXPECT_FALSE(db.Connection().InTransaction());
}

// A change of a known shape binds new values to the statement already compiled; a row edited
// back to what it held writes nothing.
TEST_F(SQLDataSetTest, RowsOfOneShapeReuseTheCompiledStatementAndUnchangedRowsRunNone) {
    cds.Open();
    TSQLConnection& connection = db.Connection();
    // With the caller's transaction already open, ApplyUpdates neither starts nor commits one, so
    // no such statement gets into the trace, which has to be empty for the unchanged row.
    connection.StartTransaction();
    QStringList run;
    connection.OnTrace = [&run](const QString& sql) { run << sql; };
    // An ASSERT inside a lambda leaves only the lambda; the test itself goes on after a failed
    // Locate.
    auto rename = [this](int empresa, const QString& nome) {
        ASSERT_TRUE(cds.Locate("EMPRESA", empresa));
        cds.Edit();
        cds.FieldByName("NOME").SetAsString(nome);
        cds.Post();
        EXPECT_EQ(cds.ApplyUpdates(0), 0);
    };
    rename(1, "Sede");
    // Only the changed column is set and only the key is in the condition, so renaming any row
    // gives this same text.
    const QString update = "update GER_EMPRESA set NOME = :P1 where EMPRESA = :P2";
    EXPECT_TRUE(run.contains(update)) << run.join('\n').toStdString();

    run.clear();
    // Counted after the first rename, which may still compile statements; the second must then run
    // the same text without preparing any.
    const TSQLStatementCounts before = connection.StatementCounts();
    rename(2, "Loja");
    EXPECT_EQ(connection.StatementCounts().Prepared - before.Prepared, 0);
    EXPECT_EQ(run.count(update), 1);

    run.clear();
    rename(3, "Outra");  // the value it holds
    EXPECT_TRUE(run.isEmpty()) << run.join('\n').toStdString();
    // The hook writes to a list local to this test, while the connection belongs to the fixture
    // and lives longer, so it is taken off before the test ends.
    connection.OnTrace = nullptr;
    connection.Commit();
    EXPECT_EQ(Names(), "Sede,Loja,Outra");
}

// Rows of changing shapes, some met before, each write their own values to their own columns and
// find their row by its own original values (a null one as null).
TEST_F(SQLDataSetTest, StatementsReusedAcrossShapesBindEachRowsOwnValues) {
    dsp.UpdateMode = upWhereAll;
    sds.AfterOpen = nullptr;  // every field in the where clause
    // Gives row 2 a number to be found by, while rows 1 and 3 still hold null there, so the
    // conditions differ in shape too.
    db.Connection().ExecuteDirect("update GER_EMPRESA set NUMERO_FILIAIS = 5 where EMPRESA = 2");
    cds.Open();
    struct TEdit {
        int Company;
        const char* Name;  // null: left as it is
        int Branches;      // -1: left as it is
    };
    // The first three edits set the name alone, the number alone, then both. The last three repeat
    // those kinds on rows whose stored values have changed: row 3 is first found with a null
    // number and later with 7.
    const TEdit edits[] = {
        {1, "Sede", -1},     {2, nullptr, 6}, {3, "Loja", 7},
        {2, "Filial 2", -1}, {1, nullptr, 8}, {3, "Outra 3", 9},
    };
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(edit.Company);
        ASSERT_TRUE(cds.Locate("EMPRESA", edit.Company));
        cds.Edit();
        if (edit.Name) {
            cds.FieldByName("NOME").SetAsString(edit.Name);
        }
        if (edit.Branches >= 0) {
            cds.FieldByName("NUMERO_FILIAIS").SetAsInteger(edit.Branches);
        }
        cds.Post();
        // Applied after every edit, so a later edit must look for what the earlier one wrote: the
        // second change of row 2 has to find 6 and no longer 5.
        ASSERT_EQ(cds.ApplyUpdates(0), 0);
    }
    EXPECT_EQ(Names(), "Sede,Filial 2,Outra 3");
    TSQLDataSet branches;
    branches.SetSQLConnection(&db.Connection());
    branches.SetCommandText("select NUMERO_FILIAIS from GER_EMPRESA order by EMPRESA");
    QStringList read;
    for (branches.Open(); !branches.Eof(); branches.Next()) {
        read << branches.Fields(0).AsString();
    }
    EXPECT_EQ(read.join(','), "8,6,9");
}

// The table is asked for once per applied row; a new text names a new one.
TEST_F(SQLDataSetTest, TableNameFollowsTheText) {
    EXPECT_EQ(sds.PSGetTableName(), "GER_EMPRESA");
    // The table is that of the outer select, not the one in the subquery. The third text then
    // returns to the first table, so a name remembered from the text between would show.
    sds.SetCommandText("select NOME from GER_FILIAL where EMPRESA = (select 1 from GER_EMPRESA)");
    EXPECT_EQ(sds.PSGetTableName(), "GER_FILIAL");
    sds.SetCommandText("select EMPRESA from GER_EMPRESA");
    EXPECT_EQ(sds.PSGetTableName(), "GER_EMPRESA");
}

TEST_F(SQLDataSetTest, WhereAllDetectsRowChangedByAnotherUser) {
    dsp.UpdateMode = upWhereAll;
    sds.AfterOpen = nullptr;  // every field in the where clause
    cds.Open();
    // Written behind the client's back, after it has read Matriz as the original name.
    db.Connection().ExecuteDirect("update GER_EMPRESA set NOME = 'Mudou' where EMPRESA = 1");
    // No Locate is needed, as the client still stands on its first row, which is company 1.
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Minha");
    cds.Post();
    QString message;
    cds.OnReconcileError = [&message](TClientDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
        message = e.Message();
    };
    // The condition includes the original name Matriz, which no row holds any more, so the update
    // touches nothing and is counted as an error. The other user's name stays.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(message, "Record not found or changed by another user");
    EXPECT_EQ(Names(), "Mudou,Filial,Outra");
}

TEST_F(SQLDataSetTest, DatesAndNumbersMatchInWhereAllClauses) {
    // The time of day is a fraction of a day that binary cannot hold exactly, so a value changed
    // on its way to the database or back would no longer match in a condition.
    const TDateTime stamp = EncodeDateTime(2024, 2, 29, 13, 45, 10, 0);
    dsp.UpdateMode = upWhereAll;
    sds.AfterOpen = nullptr;
    sds.SetCommandText(
        "select EMPRESA, NOME, NUMERO_FILIAIS, ULTIMA_ATUALIZACAO_SESSAO from GER_EMPRESA "
        "where EMPRESA >= :EMPRESA");
    cds.Open();
    cds.Locate("EMPRESA", 2);
    cds.Edit();
    cds.FieldByName("ULTIMA_ATUALIZACAO_SESSAO").SetAsDateTime(stamp);
    cds.FieldByName("NUMERO_FILIAIS").SetAsInteger(12);
    cds.Post();
    // In this round the row is still found by a null date and a null number; it only puts the
    // values in place for the next one.
    ASSERT_EQ(cds.ApplyUpdates(0), 0);
    cds.Close();
    cds.Open();  // read back, then change again with the date and number in the where clause
    cds.Locate("EMPRESA", 2);
    EXPECT_DOUBLE_EQ(cds.FieldByName("ULTIMA_ATUALIZACAO_SESSAO").AsDateTime(), stamp);
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Filial 2");
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(Names(), "Matriz,Filial 2,Outra");
}

TEST_F(SQLDataSetTest, DatabaseRefusalBecomesReconcileErrorAndRollsBack) {
    cds.Open();
    cds.Locate("EMPRESA", 1);
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Primeiro");
    cds.Post();
    // The third column is left out. The insert clashes with row 2, while the update of row 1 is
    // valid and raises no error of its own.
    cds.AppendRecord({2, "Duplicada"});  // primary key taken
    int errors = 0;
    cds.OnReconcileError = [&errors](TClientDataSet&, EReconcileError&, TUpdateKind kind, TReconcileAction&) {
        EXPECT_EQ(kind, ukInsert);
        ++errors;
    };
    // With 0 errors allowed, the single refusal undoes the whole batch. Both changes stay pending
    // in the client, so they can be corrected and applied again.
    EXPECT_EQ(cds.ApplyUpdates(0), 1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Names(), "Matriz,Filial,Outra");  // the update was rolled back with it
    EXPECT_EQ(cds.ChangeCount(), 2);
}

// Three branches of one company, edited through a dataset whose key names only the company: the
// change of one branch must not rename the others, whoever holds the transaction.
TEST_F(SQLDataSetTest, ChangeThroughAPartialKeyIsRefusedAndUndone) {
    // Gives company 1 the branches 1, 2 and 3, named Loja 1 to Loja 3.
    db.Connection().ExecuteDirect(
        "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) "
        "select 1, EMPRESA, 'Loja ' || EMPRESA from GER_EMPRESA");
    // The fixture's hook still marks EMPRESA alone as key, so the condition for any branch is
    // EMPRESA = 1, which fits all three rows.
    sds.SetCommandText("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA where EMPRESA = :EMPRESA");
    auto branches = [this] {
        auto cursor = db.Connection().OpenCursor("select NOME_FANTASIA from GER_REVENDA order by REVENDA");
        QStringList out;
        while (cursor->Next()) {
            out << cursor->Value(0).toString();
        }
        return out.join(',');
    };
    for (const bool callersTransaction : {false, true}) {
        SCOPED_TRACE(callersTransaction ? "caller's transaction" : "own transaction");
        if (callersTransaction) {
            db.Connection().StartTransaction();
            // Stands for the caller's own work, which undoing the refused changes must not take
            // with it.
            db.Connection().ExecuteDirect("update GER_EMPRESA set NUMERO_FILIAIS = 3 where EMPRESA = 1");
        }
        // Closing drops the pending changes of the first round; were they kept, the second round
        // would count four and not two.
        cds.Close();
        cds.Open();
        cds.Locate("REVENDA", 2);
        cds.Edit();
        cds.FieldByName("NOME_FANTASIA").SetAsString("Renomeada");
        cds.Post();
        cds.Locate("REVENDA", 3);
        cds.Delete();
        QStringList messages;
        cds.OnReconcileError = [&messages](TClientDataSet&, EReconcileError& e, TUpdateKind,
                                           TReconcileAction&) { messages << e.Message(); };
        // With -1 there is no limit on errors, so the delete is tried even though the update has
        // been refused; each of them would touch three rows.
        EXPECT_EQ(cds.ApplyUpdates(-1), 2);
        EXPECT_EQ(messages.join('|'),
                  "Update affected more than 1 record.|Update affected more than 1 record.");
        EXPECT_EQ(cds.ChangeCount(), 2);
        // A transaction of ApplyUpdates's own is ended by it, while one the caller opened is left
        // for the caller to end.
        EXPECT_EQ(db.Connection().InTransaction(), callersTransaction);
        if (callersTransaction) {
            db.Connection().Commit();
        }
        EXPECT_EQ(branches(), "Loja 1,Loja 2,Loja 3");
    }
    // The caller's own statement in that transaction stays.
    sds.Close();
    sds.SetCommandText("select NUMERO_FILIAIS from GER_EMPRESA where EMPRESA = 1");
    // This select has no EMPRESA column, which the fixture's hook would ask for.
    sds.AfterOpen = nullptr;
    sds.Open();
    EXPECT_EQ(sds.Fields(0).AsInteger(), 3);
}

TEST_F(SQLDataSetTest, ChangeTheDatabaseRefusesLeavesTheOtherRowsWritten) {
    EditsARefusedKeyAndAName();
    // With no limit on errors, the refused key counts as one and the rename is still written. Only
    // the refused change stays pending.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_FALSE(db.Connection().InTransaction());
    EXPECT_EQ(Names(), "Matriz,Filial,Terceira");
}

TEST_F(SQLDataSetTest, DataSourceFillsSameNamedParamsAndFollowsTheMaster) {
    // Companies 1 and 2 get branches under company 1, and company 3 gets one under company 2. The
    // master rows 1, 2 and 3 therefore have two, one and no detail rows.
    db.Connection().ExecuteDirect(
        "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) "
        "select case when EMPRESA < 3 then 1 else 2 end, EMPRESA, 'Loja ' || EMPRESA from GER_EMPRESA");
    cds.Open();
    // Declared before the detail set, so it is destroyed after the set that follows it.
    TDataSource dsEmpresa;
    dsEmpresa.SetDataSet(&cds);
    TSQLDataSet lojas;
    lojas.SetSQLConnection(&db.Connection());
    lojas.SetCommandText(
        "select NOME_FANTASIA from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA > :MINIMA order by "
        "REVENDA");
    lojas.Params.ParamByName("MINIMA").SetAsInteger(0);  // no master field of that name: kept
    lojas.SetDataSource(&dsEmpresa);
    int reads = 0;
    // Every opening of the detail passes through this hook, so the count shows how often the rows
    // were read again.
    lojas.BeforeOpen = [&reads](TDataSet&) { ++reads; };
    lojas.Open();
    EXPECT_EQ(Column(lojas, "NOME_FANTASIA"), "Loja 1,Loja 2");
    cds.Next();
    EXPECT_EQ(Column(lojas, "NOME_FANTASIA"), "Loja 3");
    // One read for the Open and one for the move to company 2.
    EXPECT_EQ(reads, 2);
    cds.Edit();  // the master row changes, its key does not: nothing to read again
    cds.FieldByName("NOME").SetAsString("Outro nome");
    cds.Post();
    EXPECT_EQ(reads, 2);
    cds.Last();
    // Company 3 has no branches: the detail is read again and comes out empty, rather than keeping
    // the rows of company 2.
    EXPECT_TRUE(lojas.IsEmpty());
    EXPECT_EQ(lojas.Params.ParamByName("EMPRESA").AsInteger(), 3);
}

TEST_F(SQLDataSetTest, ExecSQLRunsWithoutOpening) {
    sds.SetCommandText("update GER_EMPRESA set NUMERO_FILIAIS = :N where EMPRESA = :E");
    sds.Params.ParamByName("N").SetAsInteger(5);
    sds.Params.ParamByName("E").SetAsInteger(1);
    // The result is the number of rows the statement changed.
    EXPECT_EQ(sds.ExecSQL(), 1);
    EXPECT_FALSE(sds.Active());
    EXPECT_THROW(sds.ExecSQL(true), ESQLError);  // markers sent unchanged, no binding
    sds.SetCommandText("select NUMERO_FILIAIS from GER_EMPRESA where EMPRESA = 1");
    sds.AfterOpen = nullptr;
    sds.Open();
    // The 5 comes from the first run; the refused second run changed nothing.
    EXPECT_EQ(sds.Fields(0).AsInteger(), 5);
}

// Follows the Oracle rule that an empty text is the same as null, here for a value written
// straight into the table.
TEST_F(SQLDataSetTest, EmptyTextReadsAsNull) {
    db.Connection().ExecuteDirect("update GER_EMPRESA set NOME = '' where EMPRESA = 3");
    sds.Params.ParamByName("EMPRESA").SetAsInteger(3);
    sds.Open();
    EXPECT_TRUE(sds.FieldByName("NOME").IsNull());
}

TEST_F(SQLDataSetTest, NoConnectionRaises) {
    // Stands alone, with no connection set, so opening must raise an error the caller can catch.
    TSQLDataSet lone;
    lone.SetCommandText("select 1 from DUAL");
    EXPECT_THROW(lone.Open(), EDatabaseError);
}

// The second group's sum passes the largest whole number: the database fails that row, and the set
// says so with the database's message rather than ending at the first row.
TEST_F(SQLDataSetTest, ARowTheDatabaseFailsToGiveIsReportedNotReadAsTheEnd) {
    TSQLDataSet q;
    q.SetSQLConnection(&db.Connection());
    // Group 1 sums to 1 and can be given. Group 2 adds 9223372036854775807, the largest signed
    // 64-bit number, to itself, so the failure comes only when the second row is fetched.
    q.SetCommandText(
        "select G, sum(N) from (select 1 as G, 1 as N from DUAL union all "
        "select 2, 9223372036854775807 from DUAL union all select 2, 9223372036854775807 from DUAL) "
        "group by G order by G");
    try {
        q.Open();
        // Reached only if the failure was swallowed; a count of 1 in the message would mean it was
        // taken for the end of the rows.
        ADD_FAILURE() << "opened with " << q.RecordCount() << " rows";
    } catch (const ESQLError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("overflow"), Qt::CaseInsensitive))
            << e.Message().toStdString();
    }
}

// A number with decimals reads as the number written: 80.96, not a near neighbour of it.
TEST_F(SQLDataSetTest, NumbersWithDecimalsReadAsWritten) {
    db.Connection().ExecuteDirect(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, VAL_ICMS, QUANTIDADE) values (1, 1, 1, '1', 'E01', 0, 1, 80.96, "
        "-1155.8425)");
    TSQLDataSet q;
    q.SetSQLConnection(&db.Connection());
    q.SetCommandText("select VAL_ICMS, QUANTIDADE from FAT_MOVIMENTO_ITEM");
    q.Open();
    // Compared with EXPECT_EQ and not with a tolerance, because a result one step away from the
    // nearest binary value of 80.96 must fail.
    EXPECT_EQ(q.Fields(0).AsFloat(), 80.96);
    EXPECT_EQ(q.Fields(1).AsFloat(), -1155.8425);
}

// A change found by the table's whole primary key touches one row at most, so it runs without a
// savepoint: a refused one is still undone whole by the engine (its trigger's row with it) inside
// the caller's transaction, and the other rows are written.
TEST_F(SQLDataSetTest, ChangeFoundByAUniqueKeyNeedsNoSavepointAndARefusedOneLeavesNothing) {
    QStringList run;
    // Records every statement run from here on, so that the list can be searched for savepoints
    // afterwards.
    db.Connection().ObserveStatements([&run](TSQLRunStatement&& s) { run << QString::fromUtf8(s.Sql); });
    db.Connection().StartTransaction();
    // Runs before the trigger exists, so it leaves no row in GER_REVENDA to disturb the count at
    // the end.
    db.Connection().ExecuteDirect("update GER_EMPRESA set NUMERO_FILIAIS = 3 where EMPRESA = 1");
    // Every update of a company first adds a branch 9 under its old number. For the refused change
    // of row 2 that insert comes before the clash of keys, so undoing only the update itself would
    // leave a row for company 2 behind.
    db.Connection().ExecuteDirect(
        "create trigger TR_EMPRESA_REVENDA before update on GER_EMPRESA begin "
        "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (old.EMPRESA, 9, new.NOME); end");
    EditsARefusedKeyAndAName();
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    // The observer writes to a list local to this test, so it is removed before the list goes.
    db.Connection().ObserveStatements(nullptr);
    db.Connection().Commit();
    EXPECT_EQ(run.filter("SAVEPOINT", Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(Names(), "Matriz,Filial,Terceira");
    // The tables are joined without a condition, so company 1 is paired with every branch: one
    // result row means one branch in all, the one added for the renamed company 3.
    auto cursor = db.Connection().OpenCursor(
        "select E.NUMERO_FILIAIS, R.EMPRESA, R.NOME_FANTASIA from GER_EMPRESA E, GER_REVENDA R "
        "where E.EMPRESA = 1");
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).toInt(), 3);  // the caller's own statement stays
    EXPECT_EQ(cursor->Value(1).toInt(), 3);
    EXPECT_EQ(cursor->Value(2).toString(), "Terceira");
    EXPECT_FALSE(cursor->Next());  // nothing of the refused change
}

// Only keys that pin one row by plain equality count.
TEST_F(SQLDataSetTest, UniqueKeysAreThoseOfWholeColumnIndexes) {
    // Column D gets only indexes that must not count. The partial one lets D repeat wherever C is
    // not above 0, the plain one lets it repeat anywhere, and the other two compare lower(D) or D
    // without case, not D itself.
    db.Connection().ExecuteDirect(
        "create table T_CHAVES (A NUMBER(5) not null, B VARCHAR2(3), C NUMBER(5), D VARCHAR2(3), "
        "constraint PK_T_CHAVES primary key (A, B))");
    db.Connection().ExecuteDirect("create unique index UX_T_CHAVES_C on T_CHAVES (C, A)");
    db.Connection().ExecuteDirect("create unique index UX_T_CHAVES_PARCIAL on T_CHAVES (D) where C > 0");
    db.Connection().ExecuteDirect("create unique index UX_T_CHAVES_EXPRESSAO on T_CHAVES (lower(D))");
    db.Connection().ExecuteDirect("create unique index UX_T_CHAVES_NOCASE on T_CHAVES (D collate nocase)");
    db.Connection().ExecuteDirect("create index IX_T_CHAVES_D on T_CHAVES (D)");
    QStringList keys;
    for (const QStringList& key : sds.PSUniqueKeys("T_CHAVES")) {
        keys << key.join('+');
    }
    // The keys are sorted because their order does not matter, but the columns within a key are
    // not: C+A must keep the order of its index.
    keys.sort();
    EXPECT_EQ(keys.join(','), "A+B,C+A");
    // An unknown table gives an empty list and raises nothing.
    EXPECT_TRUE(sds.PSUniqueKeys("T_NENHUMA").empty());
}
