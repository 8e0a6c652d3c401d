/*
 * Checks TDataSetProvider against a fake server dataset, comparing the exact SQL text and bound
 * values that a client's change log turns into. Opening the client pulls the server's packet
 * through the provider, edits gather in the client's log, and ApplyUpdates sends them back as
 * statements that the fake only writes down as text. Tests steer the outcome beforehand through
 * the row count the fake reports, its transaction flag and the provider's options, then read the
 * recorded lists, the log's count and what the reconcile handler was given. The recorded lists
 * keep growing while the fake lives, so a test that compares one apply at a time clears them
 * first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/data/DataSetProvider.h"
#include "platform/data/SampleData.h"

namespace {

// A server dataset without a database: serves a fixed packet and records the statements the
// provider runs through it.
class TFakeServerDataSet : public TDataSet {
public:
    // What each open serves. Statements don't touch it, so closing and reopening the client brings
    // back the sample values however many updates were "applied" before.
    TDataPacket Rows;
    QString Text = "select ID, NOME, VALOR, DTA, ATIVO from GER_T t where ID > :ID";
    TParams Params;
    QStringList Statements;  // sql | param values
    QStringList Transactions;
    QStringList Savepoints;
    QStringList Queries;  // sql | param values
    TDataPacket Current;  // what a query finds
    // Set by a test to play a caller that already has a transaction running; the start and end
    // overrides below keep it up to date when the provider opens its own.
    bool InTransaction = false;
    // Row count reported for a statement, chosen from its SQL. The default of 1 makes each change
    // succeed; 0 stands for a row that was not found, and more than 1 for a key that matched
    // several.
    std::function<int(const QString&)> Affected = [](const QString&) { return 1; };
    std::function<void()> WhileRunning;  // runs inside a statement, before it is recorded

    // Same name as the :ID in Text, since a data request matches the client's values to the
    // server's params by name.
    TFakeServerDataSet() { Params.CreateParam(ftUnknown, "ID", ptInput); }
    TParams* PSGetParams() override { return &Params; }
    QString PSGetCommandText() const override { return Text; }
    void PSSetCommandText(const QString& text) override { Text = text; }
    int PSExecuteStatement(const QString& sql, const TParams& params) override {
        if (WhileRunning) {
            // The hook is emptied before it is called, so a statement that the hook itself sends
            // through this dataset does not start it again and recurse. The params are read only
            // after it returns, which would expose a nested statement that had overwritten the
            // outer one's values.
            std::exchange(WhileRunning, nullptr)();
        }
        QStringList values;
        for (int i = 0; i < params.Count(); ++i) {
            values << params[i].AsString();
        }
        // Decimals print with a comma, the same sign that separates the values: "3,5,3" is 3.5
        // followed by 3. Refused statements are recorded too, as the count is worked out
        // afterwards.
        Statements << sql + " | " + values.join(',');
        return Affected(sql);
    }
    // Reads go to Queries, so that a test can compare Statements without the re-reading of refused
    // rows mixed in. The SQL is not interpreted: Current is handed back whatever was asked, and
    // while a test leaves it empty the row counts as not found.
    int PSExecuteStatement(const QString& sql, const TParams& params, TDataPacket& resultSet) override {
        QStringList values;
        for (int i = 0; i < params.Count(); ++i) {
            values << params[i].AsString();
        }
        Queries << sql + " | " + values.join(',');
        resultSet = Current;
        return static_cast<int>(Current.Rows.size());
    }
    // Only the calls are noted. No data is rolled back, so tests judge the provider by the order
    // of "savepoint", "keep" and "undo".
    void PSStartSavepoint() override { Savepoints << "savepoint"; }
    void PSEndSavepoint(bool keep) override { Savepoints << (keep ? "keep" : "undo"); }
    bool PSInTransaction() const override { return InTransaction; }
    void PSStartTransaction() override {
        InTransaction = true;
        Transactions << "start";
    }
    void PSEndTransaction(bool commit) override {
        InTransaction = false;
        Transactions << (commit ? "commit" : "rollback");
    }

protected:
    void InternalOpen() override { LoadPacket(Rows, false); }
};

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        TClientDataSet sample;
        FillSample(sample);
        server.Rows = sample.Data();
        // Runs at each server open, before the provider reads the packet, and the flags travel
        // with the packet to the client's fields. A test that needs a table without a key sets
        // this hook to nullptr.
        server.AfterOpen = [](TDataSet& ds) {
            for (int i = 0; i < ds.FieldCount(); ++i) {
                ds.Fields(i).ProviderFlags = pfInUpdate | pfInWhere;
            }
            ds.FieldByName("ID").ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
            ds.FieldByName("ATIVO").ProviderFlags = 0;  // a joined display column
        };
        provider.SetDataSet(&server);
        cds.SetProvider(&provider);
        // The fake does not filter by this value, so 0 still yields all four sample rows.
        cds.Params.CreateParam(ftInteger, "ID", ptInput).SetAsInteger(0);
    }

    // Leaves one posted change in the log. Called again while the set is open, it adds to the same
    // log instead of starting afresh. A failed ASSERT here only leaves this helper; the calling
    // test goes on.
    void OpenAndEditName(int id, const QString& name) {
        cds.Open();
        ASSERT_TRUE(cds.Locate("ID", id));
        cds.Edit();
        cds.FieldByName("NOME").SetAsString(name);
        cds.Post();
    }

    // The declaration order matters: members are destroyed in reverse, so the client goes before
    // the provider it points to, and the provider before its server.
    TFakeServerDataSet server;
    TDataSetProvider provider;
    TClientDataSet cds;
};

}  // namespace

TEST_F(ProviderTest, DataRequestCopiesParamsRunsServerHooksAndCloses) {
    QStringList log;
    // Logs the parameter as the hook sees it, which proves that the client's 7 was copied before
    // the server's BeforeOpen ran and not just before the rows were read.
    server.BeforeOpen = [&](TDataSet&) { log << "BeforeOpen " + server.Params.ParamByName("ID").AsString(); };
    server.AfterClose = [&](TDataSet&) { log << "AfterClose"; };
    cds.Params.ParamByName("ID").SetAsInteger(7);
    cds.Open();
    EXPECT_EQ(log.join('|'), "BeforeOpen 7|AfterClose");
    EXPECT_FALSE(server.Active());
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_EQ(cds.FieldByName("ID").ProviderFlags, pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(cds.FieldByName("ATIVO").ProviderFlags, 0u);
}

TEST_F(ProviderTest, ServerDataSetLeftOpenIsReadAgainForNewParams) {
    server.Open();
    int opens = 0;
    // Installed after the test's own open, so the count holds only the opens made by the provider.
    // Rows already loaded may belong to other parameter values, hence the second read.
    server.BeforeOpen = [&opens](TDataSet&) { ++opens; };
    cds.Open();
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(server.Active());
}

// A server open hook that writes the values into the text clears the params; the next open
// must still hand it the client's new values, not leave the old text with the old value.
TEST_F(ProviderTest, ParamsClearedByServerHookComeBackAtNextOpen) {
    QStringList seen;
    server.BeforeOpen = [&](TDataSet&) {
        const TParam* id = server.Params.FindParam("ID");
        // FindParam gives null for a missing parameter, so a lost one shows up as "none" in the
        // compared text instead of ending the test inside the hook.
        seen << (id ? id->AsString() : QStringLiteral("none"));
        server.Params.Clear();
    };
    cds.Params.ParamByName("ID").SetAsInteger(1);
    cds.Open();
    cds.Close();
    cds.Params.ParamByName("ID").SetAsInteger(2);
    cds.Open();
    EXPECT_EQ(seen.join('|'), "1|2");
}

TEST_F(ProviderTest, CommandTextOnlyWhenAllowed) {
    cds.CommandText = "select * from OUTRA";
    EXPECT_THROW(cds.Open(), EDatabaseError);
    // This assignment replaces the whole option set. The refused open before it leaves the client
    // closed, so the same CommandText can simply be tried again.
    provider.Options = poAllowCommandText;
    cds.Open();
    EXPECT_EQ(server.Text, "select * from OUTRA");
}

// One row of the update mode table; expected is a complete Statements entry, SQL and values
// together.
struct UpdateModeCase {
    TUpdateMode mode;
    TProviderOptions options;
    int id;
    const char* expected;
};

TEST_F(ProviderTest, UpdateStatementByUpdateMode) {
    // Assigned columns take the first parameter numbers, the conditions follow with the values as
    // read. Key-only mode uses ID, upWhereAll adds the other columns flagged for the where clause,
    // and upWhereChanged adds just the changed ones. A null old value becomes "is null" and uses
    // up no parameter: for ID 3 VALOR is null, so DTA is :P4 and not :P5. ATIVO has no flags and
    // appears nowhere.
    const UpdateModeCase cases[] = {
        {upWhereKeyOnly, 0, 1, "update GER_T set NOME = :P1 where ID = :P2 | Novo,1"},
        {upWhereAll, 0, 1,
         "update GER_T set NOME = :P1 where ID = :P2 and NOME = :P3 and VALOR = :P4 and DTA = :P5 "
         "| Novo,1,Ana,10,5,15/03/2023"},
        {upWhereAll, 0, 3,
         "update GER_T set NOME = :P1 where ID = :P2 and NOME = :P3 and VALOR is null and DTA = :P4 "
         "| Novo,3,Carla,17/03/2023"},
        {upWhereChanged, 0, 1, "update GER_T set NOME = :P1 where ID = :P2 and NOME = :P3 | Novo,1,Ana"},
        {upWhereKeyOnly, poUseQuoteChar, 1,
         "update \"GER_T\" set \"NOME\" = :P1 where \"ID\" = :P2 | Novo,1"},
    };
    for (const UpdateModeCase& c : cases) {
        provider.UpdateMode = c.mode;
        provider.Options = c.options;
        server.Statements.clear();
        // Reading the rows again restores "Ana". Without it row 1 would still hold "Novo" from the
        // case before, and setting "Novo" once more would write nothing.
        cds.Close();
        OpenAndEditName(c.id, "Novo");
        EXPECT_EQ(cds.ApplyUpdates(-1), 0);
        EXPECT_EQ(server.Statements.join('\n'), c.expected);
        EXPECT_EQ(cds.ChangeCount(), 0);
    }
}

// Statement texts are kept by the shape of a row's change: rows of one table whose changes
// differ in the columns they write or find the row by (or a null among them) need texts of their
// own, and a row of a known shape binds its own values to the kept text.
TEST_F(ProviderTest, EachShapeOfChangeGetsItsOwnStatement) {
    provider.UpdateMode = upWhereAll;
    cds.Open();
    // Each call logs a change of a single column, so the column name and the nulls in the row
    // decide the shape of the statement.
    auto edit = [this](int id, const char* field, const QVariant& value) {
        ASSERT_TRUE(cds.Locate("ID", id));
        cds.Edit();
        cds.FieldByName(field).SetValue(value);
        cds.Post();
    };
    // A null valor is left out of the insert's column list, which gives the two inserts below
    // different shapes: (ID, NOME) for row 9 and (ID, NOME, VALOR) for row 10.
    auto append = [this](int id, const char* name, const QVariant& valor) {
        cds.Append();
        cds.FieldByName("ID").SetAsInteger(id);
        cds.FieldByName("NOME").SetAsString(name);
        cds.FieldByName("VALOR").SetValue(valor);
        cds.Post();
    };
    edit(1, "NOME", "Novo");
    edit(3, "NOME", "Outro");  // VALOR is null: found by "is null"
    edit(2, "VALOR", 5.0);
    append(9, "X", QVariant());
    append(10, "Y", 1.0);
    ASSERT_TRUE(cds.Locate("ID", 4));
    cds.Delete();
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    // The statements come out in the order the changes were logged, not in the order of the rows:
    // 1, 3, 2, then the inserts 9 and 10, then the delete of 4.
    EXPECT_EQ(server.Statements.join('\n'),
              "update GER_T set NOME = :P1 where ID = :P2 and NOME = :P3 and VALOR = :P4 and DTA = :P5 "
              "| Novo,1,Ana,10,5,15/03/2023\n"
              "update GER_T set NOME = :P1 where ID = :P2 and NOME = :P3 and VALOR is null and DTA = :P4 "
              "| Outro,3,Carla,17/03/2023\n"
              "update GER_T set VALOR = :P1 where ID = :P2 and NOME = :P3 and VALOR = :P4 and DTA = :P5 "
              "| 5,2,bruno,200,16/03/2023\n"
              "insert into GER_T (ID, NOME) values (:P1, :P2) | 9,X\n"
              "insert into GER_T (ID, NOME, VALOR) values (:P1, :P2, :P3) | 10,Y,1\n"
              "delete from GER_T where ID = :P1 and NOME = :P2 and VALOR = :P3 and DTA is null "
              "| 4,Davi,1000");

    // Known shapes again, with other values; then the same change under another update mode.
    server.Statements.clear();
    // Row 1 is now looked for with NOME = "Novo": after the first apply the written value counts
    // as the one read, so the kept text must be bound with fresh old values.
    edit(1, "NOME", "Mais");
    append(11, "Z", QVariant());
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    // The same column of the same row changes again, so only the mode differs. A text kept without
    // regard to the mode would still carry the conditions on NOME, VALOR and DTA.
    provider.UpdateMode = upWhereKeyOnly;
    edit(1, "NOME", "Fim");
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(server.Statements.join('\n'),
              "update GER_T set NOME = :P1 where ID = :P2 and NOME = :P3 and VALOR = :P4 and DTA = :P5 "
              "| Mais,1,Novo,10,5,15/03/2023\n"
              "insert into GER_T (ID, NOME) values (:P1, :P2) | 11,Z\n"
              "update GER_T set NOME = :P1 where ID = :P2 | Fim,1");
}

// A set's packets share one list of field descriptions while its fields stay as they are; a
// field's flags changed between two applies reach the next statement, and a packet taken before
// keeps the flags it was made with.
TEST_F(ProviderTest, PacketsShareFieldDescriptionsUntilAFieldChanges) {
    provider.UpdateMode = upWhereKeyOnly;
    OpenAndEditName(1, "Novo");
    // Kept past the apply and the flag change below, to compare an older packet with a newer one.
    const TDataPacket before = cds.Delta();
    EXPECT_TRUE(before.Fields.SharesWith(cds.Delta().Fields));
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);

    // Makes NOME part of the key on the client's field alone; the server is not opened again, so
    // the new flags can reach the statement only through the next delta.
    cds.FieldByName("NOME").ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
    ASSERT_TRUE(cds.Locate("ID", 2));
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Outro");
    cds.Post();
    const TDataPacket after = cds.Delta();
    EXPECT_FALSE(after.Fields.SharesWith(before.Fields));
    // Index 1 is NOME. The older packet must not see the change, although it shared its list with
    // the set until then.
    EXPECT_EQ(before.Fields[1].ProviderFlags, pfInUpdate | pfInWhere);
    EXPECT_EQ(after.Fields[1].ProviderFlags, pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    // With NOME in the key, even key-only mode adds it to the condition, and by its old value: row
    // 2 is found by "bruno" while "Outro" is written.
    EXPECT_EQ(server.Statements.join('\n'),
              "update GER_T set NOME = :P1 where ID = :P2 | Novo,1\n"
              "update GER_T set NOME = :P1 where ID = :P2 and NOME = :P3 | Outro,2,bruno");
}

// A field's update flag taken away after a change of its shape was applied: neither a change nor
// an insert writes it any more.
TEST_F(ProviderTest, FieldTakenOutOfUpdatesIsNoLongerWritten) {
    provider.UpdateMode = upWhereKeyOnly;
    auto editNameAndValue = [this](int id, const QString& name, double value) {
        ASSERT_TRUE(cds.Locate("ID", id));
        cds.Edit();
        cds.FieldByName("NOME").SetAsString(name);
        cds.FieldByName("VALOR").SetAsFloat(value);
        cds.Post();
        EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    };
    cds.Open();
    editNameAndValue(1, "Um", 7);
    // Dropping pfInUpdate keeps NOME editable in the client, but its new value stays out of the
    // SQL: the edit to "Dois" below writes only VALOR.
    cds.FieldByName("NOME").ProviderFlags = pfInWhere;
    editNameAndValue(2, "Dois", 8);
    // The values fill the columns in order, so "Nova" goes to NOME and must be missing from the
    // insert, leaving ID and VALOR.
    cds.AppendRecord({9, "Nova", 3});
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(server.Statements.join('\n'),
              "update GER_T set NOME = :P1, VALOR = :P2 where ID = :P3 | Um,7,1\n"
              "update GER_T set VALOR = :P1 where ID = :P2 | 8,2\n"
              "insert into GER_T (ID, VALOR) values (:P1, :P2) | 9,3");
}

// A row of the same shape written from inside a running statement (a database hook applying
// its own changes) must not take the running statement's values.
TEST_F(ProviderTest, StatementRunFromInsideAnotherOfItsShapeKeepsBothRowsValues) {
    provider.UpdateMode = upWhereKeyOnly;
    // With a transaction already running, neither the outer nor the nested apply starts or ends
    // one of its own.
    server.InTransaction = true;
    // A second client on the same provider, so that both changes go through the same kept
    // statement text.
    TClientDataSet other;
    other.SetProvider(&provider);
    other.Params.CreateParam(ftInteger, "ID", ptInput).SetAsInteger(0);
    other.Open();
    ASSERT_TRUE(other.Locate("ID", 2));
    other.Edit();
    other.FieldByName("NOME").SetAsString("Dois");
    other.Post();
    // Fires inside the statement for "Um", before that one is recorded, which is why "Dois" comes
    // first in the list. Were both rows bound to one shared set of params, the outer entry would
    // read "Dois,2" as well.
    server.WhileRunning = [&other] { EXPECT_EQ(other.ApplyUpdates(-1), 0); };
    OpenAndEditName(1, "Um");
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(server.Statements.join('\n'),
              "update GER_T set NOME = :P1 where ID = :P2 | Dois,2\n"
              "update GER_T set NOME = :P1 where ID = :P2 | Um,1");
}

// A change's statement writes every column the change made differ, however it came about: edits
// before the apply add up, an inserted row takes its later edits, a value set back writes
// nothing, a refused row writes its correction, and rows changed in a packet are compared whole.
TEST_F(ProviderTest, StatementWritesEveryColumnTheLoggedChangeMadeDiffer) {
    // Each history builds a log in its own way and leaves it pending; the loop below then applies
    // it and compares just that apply. An empty expected text means that no statement is sent,
    // though the change still has to leave the log.
    const struct {
        const char* name;
        std::function<void()> history;
        const char* expected;
    } cases[] = {
        {"two edits",
         [this] {
             OpenAndEditName(1, "Novo");
             cds.Edit();
             cds.FieldByName("VALOR").SetAsFloat(7);
             cds.Post();
         },
         "update GER_T set NOME = :P1, VALOR = :P2 where ID = :P3 | Novo,7,1"},
        {"insert edited",
         [this] {
             cds.Open();
             cds.AppendRecord({9, "Nova"});
             cds.Edit();
             cds.FieldByName("VALOR").SetAsFloat(7);
             cds.Post();
         },
         "insert into GER_T (ID, NOME, VALOR) values (:P1, :P2, :P3) | 9,Nova,7"},
        {"set back",
         [this] {
             // The second call finds the set open and edits the logged row, whose old value is
             // still "Ana". New and old then agree, so there is nothing to write.
             OpenAndEditName(1, "Novo");
             OpenAndEditName(1, "Ana");
         },
         ""},
        {"corrected",
         [this] {
             OpenAndEditName(1, "Novo");
             // Refuses the first apply so that the handler runs. Its raCorrect keeps the row
             // pending with VALOR 7 added to the earlier NOME change, and both must show in the
             // next statement.
             server.Affected = [](const QString&) { return 0; };
             cds.OnReconcileError = [](TClientDataSet& ds, EReconcileError&, TUpdateKind,
                                       TReconcileAction& action) {
                 ds.FieldByName("VALOR").SetNewValue(7.0);
                 action = raCorrect;
             };
             EXPECT_EQ(cds.ApplyUpdates(-1), 1);
             // Accepts statements again and drops the refused one from the list, leaving the
             // loop's own apply as the only one compared.
             server.Affected = [](const QString&) { return 1; };
             server.Statements.clear();
         },
         "update GER_T set NOME = :P1, VALOR = :P2 where ID = :P3 | Novo,7,1"},
        {"packet",
         [this] {
             OpenAndEditName(1, "Novo");
             TDataPacket data = cds.Data();
             // Values[2] is VALOR, changed directly in the packet. No field assignment marks it as
             // changed, so only comparing the row's new and old values can find it.
             data.Rows[0].Values[2] = 7.0;
             cds.SetData(data);
         },
         "update GER_T set NOME = :P1, VALOR = :P2 where ID = :P3 | Novo,7,1"},
    };
    provider.UpdateMode = upWhereKeyOnly;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cds.Close();
        // Removes the handler left behind by the "corrected" case, which would otherwise stay set
        // for the next one.
        cds.OnReconcileError = nullptr;
        server.Statements.clear();
        c.history();
        EXPECT_EQ(cds.ApplyUpdates(-1), 0);
        EXPECT_EQ(server.Statements.join('\n'), c.expected);
        EXPECT_EQ(cds.ChangeCount(), 0);
    }
}

// A delta of the columns ID (the key) and V, one row for each pair of values given.
TDataPacket DeltaOfV(TFieldType type, TUpdateStatus status,
                     const std::vector<std::pair<QVariant, QVariant>>& values) {
    TDataPacket delta;
    // Only ID carries pfInKey, so under key-only mode the condition is on ID alone and V decides
    // whether there is anything to write.
    delta.Fields = std::vector<TPacketField>{{"ID", ftInteger, 0, 0, false, pfInUpdate | pfInWhere | pfInKey},
                                             {"V", type, 20, 0, false, pfInUpdate | pfInWhere}};
    qint64 id = 0;
    for (const auto& [before, now] : values) {
        ++id;
        // The pair is given as before and now, but the row takes the present values first. For the
        // first pair {5, 6} that makes the values {1, 6} and the old values {1, 5}. ID is equal in
        // both, so it does not count as changed.
        delta.Rows.push_back({id, status, id, {id, now}, {id, before}});
    }
    return delta;
}

// A column is written when its value differs from the one read: values of one type by value,
// others as the data set compares them, a null only against a value.
TEST_F(ProviderTest, ChangedColumnsAreTheOnesWhoseValuesDiffer) {
    // A different type alone is no change: 5 against 5.0, and "7" against 7, write nothing. A null
    // and an empty string are equal as well, while a null variant against 0 is a change, as is a
    // difference in case only.
    const struct {
        QVariant before;
        QVariant now;
        bool written;
    } cases[] = {
        {5, 5, false},
        {5, 6, true},
        {qint64(1) << 40, (qint64(1) << 40) + 1, true},
        {5, qint64(5), false},
        {5, 5.0, false},
        {0.0, -0.0, false},
        {1.5, 1.25, true},
        {QString("a"), QString("a"), false},
        {QString("a"), QString("A"), true},
        {QString(), QString(""), false},
        {QVariant(), QVariant(), false},
        {QVariant(), 0, true},
        {0.0, QVariant(), true},
        {QString("7"), 7, false},
        {true, false, true},
    };
    provider.UpdateMode = upWhereKeyOnly;
    server.InTransaction = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.toString().toStdString() + " -> " + c.now.toString().toStdString());
        server.Statements.clear();
        int errors = 0;
        // The delta goes straight to the provider, without a client set that might convert the
        // values first. V is declared as a string in all cases, so the numbers arrive in a type
        // other than the field's.
        provider.ApplyUpdates(DeltaOfV(ftString, usModified, {{c.before, c.now}}), -1, errors);
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(server.Statements.size(), c.written ? 1 : 0);
    }
}

// Rows of one shape from sets whose fields have other types share the statement's text, each
// bound by its own fields' types.
TEST_F(ProviderTest, RowsOfOneShapeAreBoundByTheirOwnFieldsTypes) {
    provider.UpdateMode = upWhereKeyOnly;
    server.InTransaction = true;
    // The same number, 45000, under two field types: bound as a date it prints 15/03/2023, bound
    // as a float it prints 45000.
    const TDataPacket asDates = DeltaOfV(ftDate, usInserted, {{QVariant(), 45000.0}});
    const TDataPacket asNumbers = DeltaOfV(ftFloat, usInserted, {{QVariant(), 45000.0}});
    int errors = 0;
    // The order switches the type in both directions and repeats one, so a text kept together with
    // the types of the row that first used it would show in the list.
    for (const TDataPacket* delta : {&asDates, &asNumbers, &asNumbers, &asDates}) {
        provider.ApplyUpdates(*delta, -1, errors);
    }
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(server.Statements.join('\n'),
              "insert into GER_T (ID, V) values (:P1, :P2) | 1,15/03/2023\n"
              "insert into GER_T (ID, V) values (:P1, :P2) | 1,45000\n"
              "insert into GER_T (ID, V) values (:P1, :P2) | 1,45000\n"
              "insert into GER_T (ID, V) values (:P1, :P2) | 1,15/03/2023");
}

TEST_F(ProviderTest, InsertAndDeleteInLogOrderInOneTransaction) {
    provider.UpdateMode = upWhereKeyOnly;
    cds.Open();
    // Row 2 is deleted and its key used again at once, so the delete must be sent first; the other
    // way round the insert would meet a key still in use.
    cds.Locate("ID", 2);
    cds.Delete();
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(2);
    // The apostrophe arrives unchanged in the values part, since the name is bound as a parameter
    // and not written into the SQL.
    cds.FieldByName("NOME").SetAsString("O'Brien");
    cds.FieldByName("ATIVO").SetAsString("S");  // no update flag: never written
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(server.Statements.join('\n'),
              "delete from GER_T where ID = :P1 | 2\n"
              "insert into GER_T (ID, NOME) values (:P1, :P2) | 2,O'Brien");
    EXPECT_EQ(server.Transactions.join(','), "start,commit");
}

TEST_F(ProviderTest, CallersTransactionIsLeftToTheCaller) {
    // A provider that committed here would end work that the caller may still want to roll back.
    server.InTransaction = true;
    OpenAndEditName(1, "Novo");
    cds.ApplyUpdates(-1);
    EXPECT_TRUE(server.Transactions.isEmpty());
}

TEST_F(ProviderTest, TableNameEventOverridesFromClause) {
    // The handler receives the name taken from the server's text with the alias t already removed,
    // and whatever it leaves in table is used in the statement.
    provider.OnGetTableName = [](TDataSetProvider&, TDataSet&, QString& table) {
        EXPECT_EQ(table, "GER_T");
        table = "GER_OUTRA";
    };
    OpenAndEditName(1, "Novo");
    cds.ApplyUpdates(-1);
    // value(0) yields an empty string for an empty list, so a missing statement fails the check
    // without an index out of range.
    EXPECT_TRUE(server.Statements.value(0).startsWith("update GER_OUTRA set"));
}

TEST_F(ProviderTest, AQuotedTableNameNamesTheTableItsUnquotedTextNamed) {
    // An unquoted SQL name is not case-sensitive, a quoted one is. Quoting ger_t as written would
    // name another table, so the provider has to upper-case it first.
    server.Text = "select ID, NOME, VALOR, DTA, ATIVO from ger_t t where ID > :ID";
    provider.Options = poUseQuoteChar;
    provider.UpdateMode = upWhereKeyOnly;
    OpenAndEditName(1, "Novo");
    cds.ApplyUpdates(-1);
    EXPECT_TRUE(
        server.Statements.value(0).startsWith("update \"GER_T\" set \"NOME\" = :P1 where \"ID\" = :P2"));
}

TEST_F(ProviderTest, KeyOnlyWithoutKeyFlagsIsAnError) {
    provider.UpdateMode = upWhereKeyOnly;
    // Without the hook no field is flagged as key. Key-only mode then has no condition to write,
    // and an update without one would change the whole table, so the row is refused before
    // anything is sent.
    server.AfterOpen = nullptr;
    OpenAndEditName(1, "Novo");
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_TRUE(server.Statements.isEmpty());
    EXPECT_EQ(cds.ChangeCount(), 1);
}

TEST_F(ProviderTest, RowNotFoundIsReconciledWithValues) {
    // Only updates miss their row. Current stays empty too, so reading the row again finds nothing
    // and CurValue has no value below.
    server.Affected = [](const QString& sql) { return sql.startsWith("update") ? 0 : 1; };
    provider.UpdateMode = upWhereKeyOnly;
    OpenAndEditName(1, "Novo");
    QString message;
    TUpdateKind kind = ukInsert;
    // The optional separates a field without a new value from one whose new value is null; a plain
    // QVariant would mix up the two.
    std::optional<QVariant> newNome, newValor;
    QVariant oldNome;
    cds.OnReconcileError = [&](TClientDataSet& ds, EReconcileError& e, TUpdateKind k,
                               TReconcileAction& action) {
        message = e.Message();
        kind = k;
        newNome = ds.FieldByName("NOME").NewValue();
        newValor = ds.FieldByName("VALOR").NewValue();
        oldNome = ds.FieldByName("NOME").OldValue();
        EXPECT_FALSE(ds.FieldByName("NOME").CurValue().has_value());
        // raSkip is already set when the handler is called, so a handler that does nothing leaves
        // the change pending.
        EXPECT_EQ(action, raSkip);
    };
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(message, "Record not found or changed by another user");
    EXPECT_EQ(kind, ukModify);
    ASSERT_TRUE(newNome.has_value());
    EXPECT_EQ(newNome->toString(), "Novo");
    EXPECT_FALSE(newValor.has_value());  // unchanged: unassigned, not null
    EXPECT_EQ(oldNome.toString(), "Ana");
    EXPECT_EQ(cds.ChangeCount(), 1);  // skipped: still pending
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Novo");
}

// A key that matches several rows must not change them all: the statement is undone and the
// row is refused like any other.
TEST_F(ProviderTest, ChangeOrDeleteMustTouchExactlyOneRow) {
    const struct {
        bool remove;
        int affected;
        const char* message;
        const char* savepoints;
    } cases[] = {
        {false, 1, "", "savepoint,keep"},
        {false, 0, "Record not found or changed by another user", "savepoint,keep"},
        {false, 3, "Update affected more than 1 record.", "savepoint,undo"},
        {true, 2, "Update affected more than 1 record.", "savepoint,undo"},
    };
    // With 0 rows touched there is nothing to undo, so the savepoint is kept although the row is
    // refused. Only a count above 1 has changed rows that must be put back.
    provider.UpdateMode = upWhereKeyOnly;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.affected) + (c.remove ? " delete" : " update"));
        // The same count also answers the insert appended below. It is accepted even with 0 or 3,
        // so the error total can only come from the update or delete.
        server.Affected = [&c](const QString&) { return c.affected; };
        server.Savepoints.clear();
        // Throws away the change a refused case left pending, which would otherwise be applied
        // again and counted in the next one.
        cds.Close();
        if (c.remove) {
            cds.Open();
            cds.Locate("ID", 1);
            cds.Delete();
        } else {
            OpenAndEditName(1, "Novo");
        }
        cds.AppendRecord({9, "Nova"});  // an insert writes its one row unguarded
        QString message;
        cds.OnReconcileError = [&message](TClientDataSet&, EReconcileError& e, TUpdateKind,
                                          TReconcileAction&) { message = e.Message(); };
        // An empty message marks the case that succeeds: its first character is the terminating
        // zero, which tests as false.
        EXPECT_EQ(cds.ApplyUpdates(-1), *c.message ? 1 : 0);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(server.Savepoints.join(','), c.savepoints);
        EXPECT_EQ(cds.ChangeCount(), *c.message ? 1 : 0);
    }
}

TEST_F(ProviderTest, RefusedChangeIsReadAgainByItsKey) {
    server.Affected = [](const QString& sql) { return sql.startsWith("update") ? 0 : 1; };
    provider.UpdateMode = upWhereAll;
    // The row as the database would now hold it. It has no ATIVO, in line with the columns that
    // the provider asks for.
    TClientDataSet now;
    now.FieldDefs.Add("ID", ftInteger);
    now.FieldDefs.Add("NOME", ftString, 20);
    now.FieldDefs.Add("VALOR", ftFloat);
    now.FieldDefs.Add("DTA", ftDate);
    now.CreateDataSet();
    now.AppendRecord({1, "Ana", 99.0, 45000.0});  // another user changed VALOR
    server.Current = now.Data();
    OpenAndEditName(1, "Novo");
    std::optional<QVariant> curNome, curValor;
    cds.OnReconcileError = [&](TClientDataSet& ds, EReconcileError&, TUpdateKind, TReconcileAction&) {
        curNome = ds.FieldByName("NOME").CurValue();
        curValor = ds.FieldByName("VALOR").CurValue();
    };
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    // Only the table's columns are read (ATIVO has no flags), by the key's original value.
    EXPECT_EQ(server.Queries.join('\n'), "select ID, NOME, VALOR, DTA from GER_T where ID = :P1 | 1");
    // The current value is reported only where the database differs from the value first read.
    // NOME is still "Ana" there, while VALOR went from 10.5 to 99.
    EXPECT_FALSE(curNome.has_value());  // the database holds the old value: no conflict
    ASSERT_TRUE(curValor.has_value());
    EXPECT_DOUBLE_EQ(curValor->toDouble(), 99.0);

    server.Queries.clear();
    server.AfterOpen = nullptr;  // no key: nothing to find the row by
    cds.Close();
    OpenAndEditName(1, "Novo");
    cds.ApplyUpdates(-1);
    EXPECT_TRUE(server.Queries.isEmpty());
    // It held 99 from the first round, so finding it empty also shows that the handler ran again
    // for the second refusal.
    EXPECT_FALSE(curValor.has_value());
}

// A reconcile answer, with the log's count and row 1's NOME expected after the apply.
struct ActionCase {
    TReconcileAction action;
    int changeCount;
    const char* nome;
};

TEST_F(ProviderTest, ReconcileActions) {
    // Skip and abort leave the change waiting. Cancel and refresh drop it and return to "Ana".
    // Merge takes it out of the log but keeps "Novo" as the row's value. Correct keeps it waiting
    // with the new value the handler assigned.
    const ActionCase cases[] = {
        {raSkip, 1, "Novo"},   {raAbort, 1, "Novo"}, {raCancel, 0, "Ana"},
        {raRefresh, 0, "Ana"}, {raMerge, 0, "Novo"}, {raCorrect, 1, "Corrigido"},
    };
    server.Affected = [](const QString&) { return 0; };
    for (const ActionCase& c : cases) {
        cds.Close();
        OpenAndEditName(1, "Novo");
        cds.OnReconcileError = [&c](TClientDataSet& ds, EReconcileError&, TUpdateKind,
                                    TReconcileAction& action) {
            // The corrected value has to be assigned inside the handler, before the action is
            // returned; the other actions need no value.
            if (c.action == raCorrect) {
                ds.FieldByName("NOME").SetNewValue("Corrigido");
            }
            action = c.action;
        };
        cds.ApplyUpdates(-1);
        EXPECT_EQ(cds.ChangeCount(), c.changeCount) << static_cast<int>(c.action);
        // Located again so that the check does not depend on where the apply left the cursor.
        cds.Locate("ID", 1);
        EXPECT_EQ(cds.FieldByName("NOME").AsString(), c.nome) << static_cast<int>(c.action);
    }
}

TEST_F(ProviderTest, MaxErrorsLimitRollsBackAndKeepsEverythingPending) {
    // Matches the update of NOME and none of the deletes, so just the middle one of the three
    // logged changes is refused.
    server.Affected = [](const QString& sql) { return sql.contains("NOME = :P1 where ID = :P2") ? 0 : 1; };
    provider.UpdateMode = upWhereKeyOnly;
    cds.Open();
    cds.Locate("ID", 4);
    cds.Delete();
    cds.Locate("ID", 1);
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Falha");
    cds.Post();
    cds.Locate("ID", 2);
    cds.Delete();

    // A limit of 0 allows no error. The delete of 4 succeeds, the update of 1 fails and the delete
    // of 2 is not sent. The rollback takes the first delete back as well, so all three changes
    // must stay in the log.
    EXPECT_EQ(cds.ApplyUpdates(0), 1);
    EXPECT_EQ(server.Transactions.join(','), "start,rollback");
    EXPECT_EQ(server.Statements.size(), 2);  // stopped at the first error
    EXPECT_EQ(cds.ChangeCount(), 3);

    server.Statements.clear();
    server.Transactions.clear();
    // With -1 errors do not stop the run: the third statement is sent, the transaction is
    // committed, and the two deletes leave the log.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(server.Transactions.join(','), "start,commit");
    EXPECT_EQ(server.Statements.size(), 3);
    EXPECT_EQ(cds.ChangeCount(), 1);  // only the refused row is left
    cds.Locate("ID", 1);
    EXPECT_EQ(cds.UpdateStatus(), usModified);
}

TEST_F(ProviderTest, ApplyFromAfterPostAndAfterDelete) {
    server.Affected = [](const QString& sql) { return sql.startsWith("delete") ? 0 : 1; };
    // Applies from inside the set's own event, so by then the posted row must be in the log and
    // the set able to accept the merge. Had the update been refused, Edit would leave the state at
    // dsEdit, which the check for dsBrowse would catch.
    cds.AfterPost = [](TDataSet& ds) {
        auto& c = static_cast<TClientDataSet&>(ds);
        if (c.ApplyUpdates(-1) > 0) {
            c.Edit();
        }
    };
    cds.AfterDelete = [](TDataSet& ds) {
        auto& c = static_cast<TClientDataSet&>(ds);
        if (c.ApplyUpdates(-1) > 0) {
            // Deletes are refused here, so undoing the log is what brings the row back and returns
            // the record count to 4.
            c.CancelUpdates();
        }
    };
    OpenAndEditName(1, "Novo");
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.ChangeCount(), 0);
    cds.Delete();
    EXPECT_EQ(cds.RecordCount(), 4);  // refused: the deleted row came back
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(ProviderTest, DeltaAppliedThroughAnotherProviderThenMerged) {
    cds.Open();
    cds.Locate("ID", 3);
    cds.Edit();
    cds.FieldByName("VALOR").SetAsFloat(3.5);
    cds.Post();

    TFakeServerDataSet writer;
    // Only the table name is taken from this text. The columns, their flags and the key come from
    // the delta, so the writer is never opened and needs none of them.
    writer.Text = "select 1 from GER_X where 1 = 0";
    TDataSetProvider dspGravaRegistro;
    dspGravaRegistro.SetDataSet(&writer);
    dspGravaRegistro.UpdateMode = upWhereKeyOnly;
    int errors = -1;
    const TApplyResult result = dspGravaRegistro.ApplyUpdates(cds.Delta(), 0, errors);
    EXPECT_EQ(errors, 0);
    // The values are 3.5 for VALOR and 3 for ID.
    EXPECT_EQ(writer.Statements.join('\n'), "update GER_X set VALOR = :P1 where ID = :P2 | 3,5,3");
    EXPECT_EQ(result.Applied.size(), 1u);
    // The other provider knows nothing of this client, whose log still holds the change after the
    // apply. Merging accepts it by hand; otherwise the next apply would send it again.
    cds.MergeChangeLog();
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(ProviderTest, BeforeUpdateRecordCanApplyItself) {
    // The delta set stands on the row being handled. Setting applied to true makes the provider
    // send no statement for it and still count it as done, so the delete leaves the log.
    provider.BeforeUpdateRecord = [](TDataSetProvider&, TDataSet&, TClientDataSet& delta, TUpdateKind kind,
                                     bool& applied) {
        EXPECT_EQ(kind, ukDelete);
        EXPECT_EQ(delta.FieldByName("ID").AsInteger(), 2);
        applied = true;
    };
    cds.Open();
    cds.Locate("ID", 2);
    cds.Delete();
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_TRUE(server.Statements.isEmpty());
    EXPECT_EQ(cds.ChangeCount(), 0);
}

// Rows applied without a refusal only lose their log: the view keeps its rows, order and place.
TEST_F(ProviderTest, FullyAppliedChangesLeaveTheViewAsItWas) {
    // The order by NOME makes the edit move a row: "Carla" becomes "Aline" and goes to the front,
    // so a view rebuilt in another order or with "bruno" back in it would not match.
    cds.SetIndexFieldNames("NOME");
    OpenAndEditName(3, "Aline");
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(5);
    cds.FieldByName("NOME").SetAsString("Bia");
    cds.Post();
    ASSERT_TRUE(cds.Locate("ID", 2));
    cds.Delete();
    ASSERT_TRUE(cds.Locate("ID", 5));
    const QString names = Column(cds, "NOME");
    // Located once more after Column has read the rows, so that the position noted next is the one
    // of row 5.
    ASSERT_TRUE(cds.Locate("ID", 5));
    const int recNo = cds.RecNo();
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(cds.RecNo(), recNo);
    EXPECT_EQ(cds.UpdateStatus(), usUnmodified);
    EXPECT_EQ(Column(cds, "NOME"), names);
    EXPECT_EQ(names, "Aline,Ana,Bia,Davi");
}

TEST_F(ProviderTest, RefreshRefusedWhileChangesPending) {
    OpenAndEditName(1, "Novo");
    // Reading the rows again would lose the logged edit, so the call is refused until the log is
    // emptied, here by CancelUpdates.
    EXPECT_THROW(cds.Refresh(), EDatabaseError);
    cds.CancelUpdates();
    cds.SetRecNo(3);
    cds.Refresh();
    EXPECT_EQ(cds.RecNo(), 3);
}

TEST_F(ProviderTest, ExecuteAndFetchParams) {
    int executed = 0;
    provider.AfterExecute = [&executed](TDataSetProvider&) { ++executed; };
    cds.FetchParams();
    // The client had its own ID parameter from SetUp, so a count of 1 shows that fetching does not
    // add a second one.
    ASSERT_EQ(cds.Params.Count(), 1);
    EXPECT_EQ(cds.Params[0].Name, "ID");
    EXPECT_THROW(cds.Execute(), EDatabaseError);  // the fake cannot execute
    // The event belongs to a successful execution; the exception must keep it from running.
    EXPECT_EQ(executed, 0);
}
