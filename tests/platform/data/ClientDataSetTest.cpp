#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <tuple>

#include "platform/data/DataSetProvider.h"
#include "platform/data/DataSource.h"
#include "platform/data/SampleData.h"

TEST(ClientDataSet, ChangeLogStatusesAndCount) {
    TClientDataSet cds;
    FillSample(cds);
    EXPECT_EQ(cds.ChangeCount(), 0);
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Ana Maria");
    cds.Post();
    EXPECT_EQ(cds.UpdateStatus(), usModified);
    EXPECT_EQ(cds.FieldByName("NOME").OldValue().toString(), "Ana");
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Ana Paula");
    cds.Post();
    EXPECT_EQ(cds.FieldByName("NOME").OldValue().toString(), "Ana");  // still the value as read
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(5);
    cds.Post();
    EXPECT_EQ(cds.UpdateStatus(), usInserted);
    cds.Locate("ID", 2);
    cds.Delete();
    EXPECT_EQ(cds.ChangeCount(), 3);
    EXPECT_EQ(cds.RecordCount(), 4);

    const TDataPacket delta = cds.Delta();
    ASSERT_EQ(delta.Rows.size(), 3u);
    EXPECT_EQ(delta.Rows[0].Status, usModified);
    EXPECT_EQ(delta.Rows[1].Status, usInserted);
    EXPECT_EQ(delta.Rows[2].Status, usDeleted);

    cds.Edit();  // an edit that changes nothing is not logged
    cds.FieldByName("NOME").SetAsString("Carla");
    cds.Post();
    EXPECT_EQ(cds.ChangeCount(), 3);
}

// Only an assignment since Edit can make a field differ from its old value, unless the row already
// waits in the log with an earlier change; outside an edit nothing is ruled out.
TEST(ClientDataSet, MayHaveChangedFollowsTheEditsAssignments) {
    TClientDataSet cds;
    FillSample(cds);
    TField& nome = cds.FieldByName("NOME");
    TField& valor = cds.FieldByName("VALOR");
    EXPECT_TRUE(cds.MayHaveChanged(nome));  // browsing
    cds.Edit();
    EXPECT_FALSE(cds.MayHaveChanged(nome));
    nome.SetAsString("Ana");  // the same value is still an assignment
    EXPECT_TRUE(cds.MayHaveChanged(nome));
    EXPECT_FALSE(cds.MayHaveChanged(valor));
    nome.SetAsString("Ana Maria");
    cds.Post();
    cds.Edit();  // the row now holds a logged change: its old values are the ones read
    EXPECT_TRUE(cds.MayHaveChanged(nome));
    EXPECT_TRUE(cds.MayHaveChanged(valor));
    cds.Cancel();
    cds.MergeChangeLog();
    cds.Edit();
    EXPECT_FALSE(cds.MayHaveChanged(nome));
    cds.Cancel();
    cds.Append();
    EXPECT_TRUE(cds.MayHaveChanged(valor));
    cds.Cancel();
}

TEST(ClientDataSet, CancelUpdatesBringsEverythingBack) {
    TClientDataSet cds;
    FillSample(cds);
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("X");
    cds.Post();
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(5);
    cds.Post();
    cds.Locate("ID", 2);
    cds.Delete();
    cds.CancelUpdates();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(Column(cds, "ID"), "1,2,3,4");
    EXPECT_EQ(Column(cds, "NOME"), "Ana,bruno,Carla,Davi");
}

TEST(ClientDataSet, InsertedThenDeletedRowLeavesNoTrace) {
    TClientDataSet cds;
    FillSample(cds);
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(5);
    cds.Post();
    cds.Delete();
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST(ClientDataSet, MergeChangeLogAndLogChangesOff) {
    TClientDataSet cds;
    FillSample(cds);
    cds.Locate("ID", 1);
    cds.Delete();
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Y");
    cds.Post();
    cds.MergeChangeLog();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.FieldByName("NOME").OldValue().toString(), "Y");
    cds.CancelUpdates();
    EXPECT_EQ(Column(cds, "ID"), "2,3,4");

    cds.SetLogChanges(false);
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(8);
    cds.Post();
    cds.First();
    cds.Delete();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(Column(cds, "ID"), "3,4,8");
}

TEST(ClientDataSet, DataPacketCarriesDefinitionsFlagsRowsAndChangeLog) {
    TClientDataSet source;
    FillSample(source);
    source.FieldByName("ID").ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
    source.Edit();
    source.FieldByName("NOME").SetAsString("Mudada");
    source.Post();

    TClientDataSet copy;
    copy.SetData(source.Data());
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.ChangeCount(), 1);
    EXPECT_EQ(copy.FieldByName("ID").ProviderFlags, pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(copy.FieldByName("NOME").Size, 20);
    EXPECT_EQ(Column(copy, "NOME"), "Mudada,bruno,Carla,Davi");
    copy.First();
    EXPECT_EQ(copy.FieldByName("NOME").OldValue().toString(), "Ana");
    copy.CancelUpdates();
    EXPECT_EQ(Column(copy, "NOME"), "Ana,bruno,Carla,Davi");
    // The copy is independent of its source.
    EXPECT_EQ(source.ChangeCount(), 1);
}

TEST(ClientDataSet, UniqueIndexRaisesKeyViolation) {
    TClientDataSet cds;
    DefineSample(cds);
    cds.IndexDefs.Add("IDX_SDS", "ID", ixPrimary | ixUnique);
    cds.IndexDefs.Add("IDX_NOME", "NOME", 0);
    cds.SetIndexName("IDX_SDS");
    cds.CreateDataSet();
    cds.AppendRecord({2, "b"});
    cds.AppendRecord({1, "a"});
    cds.AppendRecord({3, "a"});  // not unique: allowed
    EXPECT_EQ(Column(cds, "ID"), "1,2,3");
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(2);
    try {
        cds.Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Key violation.");
    }
    EXPECT_EQ(cds.State(), dsInsert);
    cds.Cancel();
    ASSERT_TRUE(cds.FindKey({2}));
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "b");
    cds.Edit();  // editing a row keeps its own key
    cds.FieldByName("NOME").SetAsString("bb");
    cds.Post();
    cds.Delete();  // a deleted row's key is free again
    cds.AppendRecord({2, "novo"});
    EXPECT_EQ(cds.RecordCount(), 3);
}

TEST(ClientDataSet, Aggregates) {
    TClientDataSet cds;
    FillSample(cds);
    TAggregate& total = cds.Aggregates.Add();
    total.Name = "TOTAL";
    total.Expression = "SUM(VALOR)";
    total.Active = true;
    TAggregate& storage = cds.Aggregates.Add();
    storage.Name = "GER_EMPRESA";
    EXPECT_TRUE(total.Value().isNull());  // AggregatesActive is off
    cds.AggregatesActive = true;
    EXPECT_DOUBLE_EQ(total.Value().toDouble(), 1210.5);
    const struct {
        const char* expression;
        QVariant expected;
    } cases[] = {
        {"count(*)", 4},        {"COUNT(VALOR)", 3},   {"MIN(VALOR)", 10.5},
        {"max(NOME)", "bruno"}, {"AVG(VALOR)", 403.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cds.AggregateValue(c.expression), c.expected) << c.expression;
    }
    cds.SetFilter("ATIVO = 'S'");
    cds.SetFiltered(true);
    EXPECT_DOUBLE_EQ(total.Value().toDouble(), 10.5);
    EXPECT_TRUE(storage.Value().isNull());
    EXPECT_EQ(cds.Aggregates.Find("ger_empresa"), &storage);
}

TEST(ClientDataSet, FileNameLoadsAndSaves) {
    QTemporaryDir dir;
    const QString file = dir.filePath("LOG.XML");
    {
        TClientDataSet cds;
        cds.FileName = file;
        DefineSample(cds);
        cds.CreateDataSet();
        cds.AppendRecord({1, "linha"});
        cds.Close();
    }
    TClientDataSet again;
    again.FileName = file;
    again.Open();
    EXPECT_EQ(Column(again, "NOME"), "linha");
    EXPECT_EQ(again.ChangeCount(), 1);
}

// A refresh that reads the columns in another order binds the fields by name; the next open of
// the same packet must not take them up again as if they stood in the columns' order.
TEST(ClientDataSet, ReopenAfterARefreshThatReorderedTheColumnsReadsEachByName) {
    TClientDataSet src;
    FillSample(src);
    TDataSetProvider provider;
    provider.SetDataSet(&src);
    TClientDataSet cds;
    cds.SetProvider(&provider);
    cds.Open();
    EXPECT_EQ(cds.Fields(0).FieldName(), "ID");

    TDataPacket reordered;
    // ID and VALOR trade places: of the same size, only their names tell them apart.
    reordered.Fields = std::vector<TPacketField>{{"VALOR", ftFloat},
                                                 {"NOME", ftString, 20},
                                                 {"ID", ftInteger},
                                                 {"DTA", ftDate},
                                                 {"ATIVO", ftString, 1}};
    reordered.Rows.push_back(
        {1, usUnmodified, 0, {2.5, QStringLiteral("Ana"), 1, QVariant(), QVariant()}, {}});
    src.SetData(reordered);
    cds.Refresh();
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 1);

    cds.Close();
    cds.Open();
    EXPECT_EQ(cds.Fields(0).FieldName(), "VALOR");
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(cds.FieldByName("VALOR").AsFloat(), 2.5);
}

TEST(ClientDataSet, OpenWithoutProviderOrDataRaises) {
    TClientDataSet cds;
    try {
        cds.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Missing data provider or data packet.");
    }
}

TEST(ClientDataSet, EmptyDataSetAndRecreate) {
    TClientDataSet cds;
    FillSample(cds);
    cds.EmptyDataSet();
    EXPECT_TRUE(cds.IsEmpty());
    cds.FieldDefs.Clear();
    cds.FieldDefs.Add("OUTRO", ftString, 5);
    cds.CreateDataSet();  // on an open set: definitions are re-created
    EXPECT_EQ(cds.FieldCount(), 1);
    EXPECT_NE(cds.FindField("OUTRO"), nullptr);
}

TEST(ClientDataSet, UniqueKeysFollowEditsDeletesAndUndo) {
    TClientDataSet cds;
    DefineSample(cds);
    cds.IndexDefs.Add("", "ID;ATIVO", ixUnique);
    cds.CreateDataSet();
    for (int i = 1; i <= 200; ++i) {
        cds.AppendRecord({i, QString::number(i), QVariant(), QVariant(), "S"});
    }
    EXPECT_THROW(cds.AppendRecord({150, "x", QVariant(), QVariant(), "S"}), EDatabaseError);
    cds.Cancel();
    cds.AppendRecord({150, "x", QVariant(), QVariant(), "N"});  // other key
    ASSERT_TRUE(cds.Locate("ID;ATIVO", QVariantList{7, "S"}));
    cds.Edit();
    cds.FieldByName("ID").SetAsInteger(700);  // frees 7/S
    cds.Post();
    cds.AppendRecord({7, "de novo", QVariant(), QVariant(), "S"});
    cds.CancelUpdates();  // every change since the merge is undone, 7/S is the original row again
    EXPECT_EQ(cds.RecordCount(), 0);
    cds.AppendRecord({1, "a", QVariant(), QVariant(), "S"});
    cds.MergeChangeLog();
    EXPECT_THROW(cds.AppendRecord({1, "b", QVariant(), QVariant(), "S"}), EDatabaseError);
}

// Items of the sample rows: EMP refers to the sample's ID.
TEST(ClientDataSet, DetailFollowsItsMasterRow) {
    TClientDataSet master;
    FillSample(master);
    TDataSource dsMaster;
    dsMaster.SetDataSet(&master);
    TClientDataSet detail;
    detail.FieldDefs.Add("ITEM", ftInteger);
    detail.FieldDefs.Add("EMP", ftInteger);
    detail.FieldDefs.Add("DESCR", ftString, 10);
    detail.CreateDataSet();
    for (const auto& [item, emp, descr] : {std::tuple{2, 1, "b"}, {1, 1, "a"}, {1, 2, "c"}, {1, 3, "d"}}) {
        detail.AppendRecord({item, emp, descr});
    }
    detail.SetIndexFieldNames("EMP;ITEM");
    detail.SetMasterFields("ID");
    detail.SetMasterSource(&dsMaster);
    EXPECT_EQ(Column(detail, "DESCR"), "a,b");
    master.Next();
    EXPECT_EQ(Column(detail, "DESCR"), "c");
    detail.Append();  // a new item belongs to the current master row
    EXPECT_EQ(detail.FieldByName("EMP").AsInteger(), 2);
    detail.FieldByName("ITEM").SetAsInteger(2);
    detail.FieldByName("DESCR").SetAsString("novo");
    detail.Post();
    EXPECT_EQ(Column(detail, "DESCR"), "c,novo");
    master.Locate("ID", 4);
    EXPECT_TRUE(detail.IsEmpty());
    master.SetFilter("ID = 3");
    master.SetFiltered(true);
    EXPECT_EQ(Column(detail, "DESCR"), "d");
    master.Close();
    EXPECT_TRUE(detail.IsEmpty());
    detail.SetMasterSource(nullptr);
    EXPECT_EQ(detail.RecordCount(), 5);
    detail.SetMasterFields("ID;NOME;ATIVO");
    EXPECT_THROW(detail.SetMasterSource(&dsMaster), EDatabaseError);  // three fields, two in the index
}

// An invoice with its items inside each row, as a dataset field of the invoice.
TEST(ClientDataSet, NestedDataSetFieldHoldsEachRowsDetailRows) {
    TClientDataSet master;
    master.SetName("cdsNota");
    master.AddField("NOTA", ftInteger);
    auto& itens = static_cast<TDataSetField&>(master.AddField("ITENS", ftDataSet));
    TClientDataSet* detail = itens.NestedDataSet();
    EXPECT_EQ(detail->Name(), "cdsNotaITENS");
    detail->FieldDefs.Add("ITEM", ftInteger);
    detail->FieldDefs.Add("QTD", ftFloat);
    master.CreateDataSet();
    EXPECT_FALSE(detail->Active());  // no invoice yet

    master.Append();
    master.FieldByName("NOTA").SetAsInteger(1);
    detail->AppendRecord({1, 2.0});  // into the invoice being inserted
    detail->AppendRecord({2, 5.0});
    EXPECT_EQ(master.State(), dsInsert);
    master.Post();
    master.AppendRecord({2});
    detail->AppendRecord({7, 1.0});  // the invoice in browse is edited and posted
    EXPECT_EQ(master.State(), dsBrowse);
    master.First();
    EXPECT_EQ(Column(*detail, "ITEM"), "1,2");
    master.Next();
    EXPECT_EQ(Column(*detail, "ITEM"), "7");
    EXPECT_EQ(detail->ChangeCount(), 0);  // the change log is the master's

    master.MergeChangeLog();
    detail->Edit();
    detail->FieldByName("QTD").SetAsFloat(3);
    detail->Post();
    EXPECT_EQ(master.UpdateStatus(), usModified);
    master.First();
    detail->Last();
    detail->Delete();
    EXPECT_EQ(master.ChangeCount(), 2);
    master.CancelUpdates();
    EXPECT_EQ(Column(*detail, "ITEM"), "1,2");
    master.Last();
    EXPECT_EQ(Column(*detail, "QTD"), "1");

    master.Edit();  // a cancelled edit of the invoice takes its items' changes with it
    detail->EmptyDataSet();
    master.Cancel();
    EXPECT_EQ(detail->RecordCount(), 1);

    // Packets and files carry the nested rows.
    QTemporaryDir dir;
    master.Data().SaveToFile(dir.filePath("notas.dat"));
    TClientDataSet copy;
    copy.SetData(TDataPacket::LoadFromFile(dir.filePath("notas.dat")));
    auto* field = dynamic_cast<TDataSetField*>(&copy.FieldByName("ITENS"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Column(*field->NestedDataSet(), "QTD"), "2,5");
    EXPECT_EQ(copy.FieldByName("ITENS").AsString(), "(DataSet)");
    EXPECT_THROW(copy.Edit(); copy.FieldByName("ITENS").SetAsString("x"), EDatabaseError);
    master.Close();
    EXPECT_FALSE(detail->Active());
}
