/*
 * Exercises the client dataset, its fields and the data sources and links that watch it. The tests
 * build a set through FillSample, DefineSample, field definitions or a hand-made packet, drive it
 * through Edit or Append, field writes and Post or Cancel, and read the outcome back through the
 * fields, Column, Data or Delta. Rows edited but not yet posted are told apart from stored rows
 * throughout, as are old values from current ones. Texts of numbers and dates follow
 * FormatSettings(), which lives outside the sets, so expected texts such as "10,5" depend on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/data/DataSource.h"
#include "platform/data/FieldCompare.h"
#include "platform/data/FieldDataLink.h"
#include "platform/data/SampleData.h"
#include "platform/text/FormatSettings.h"

// Positions count from 1 and the two flags are about having tried to leave the set. Next on the
// last row stays on ID 4, and of the two Prior calls from row 2 the first reaches row 1 and the
// second has nowhere to go, leaving RecNo at 1 with Bof set.
TEST(DataSet, NavigationFlagsAndRecNo) {
    TClientDataSet cds;
    FillSample(cds);
    EXPECT_TRUE(cds.Bof());
    EXPECT_FALSE(cds.Eof());
    EXPECT_EQ(cds.RecordCount(), 4);
    cds.Last();
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.RecNo(), 4);
    cds.Next();
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 4);
    cds.SetRecNo(2);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "bruno");
    cds.Prior();
    cds.Prior();
    EXPECT_TRUE(cds.Bof());
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(Column(cds, "ID"), "1,2,3,4");
}

// With no rows both flags hold at once, so loops written on Eof or on Bof end before their first
// pass. RecNo is -1 rather than 0, reading a field gives null instead of raising, and only the
// Delete, which needs a row, is refused.
TEST(DataSet, EmptySetIsBofAndEof) {
    TClientDataSet cds;
    DefineSample(cds);
    cds.CreateDataSet();
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_TRUE(cds.Bof());
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.RecNo(), -1);
    EXPECT_TRUE(cds.FieldByName("NOME").IsNull());
    EXPECT_THROW(cds.Delete(), EDatabaseError);
}

TEST(DataSet, FieldLookupByName) {
    TClientDataSet cds;
    FillSample(cds);
    // The addresses are compared, so both calls must hand out the very same field object and not
    // merely an equal one. FindField answers nullptr for an unknown name where FieldByName raises.
    EXPECT_EQ(cds.FindField("nome"), &cds.FieldByName("NOME"));
    EXPECT_EQ(cds.FindField("NADA"), nullptr);
    try {
        cds.FieldByName("NADA");
        // Reached only when FieldByName returned normally; without it a missing exception would
        // let the test pass unnoticed.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'NADA' not found");
    }
    EXPECT_EQ(cds.Fields(1).FieldName(), "NOME");
    // Field indexes count from 0, unlike RecNo, so NOME, the second field, is number 1.
    EXPECT_EQ(cds.Fields(1).Index(), 1);
}

// A wide set finds its fields through a table of the names: it must find what the plain
// comparison finds (ASCII letters in any case, nothing else folded), the first of two fields of
// one name, and follow the fields as they are made again.
TEST(DataSet, WideSetFindsFieldsAsTheNameComparisonDoes) {
    // Builds a packet of integer columns without rows: the lookups below depend on the field names
    // alone.
    auto packet = [](const QStringList& names) {
        TDataPacket p;
        for (const QString& name : names) {
            p.Fields.push_back({name, ftInteger});
        }
        return p;
    };
    // The order of the names fixes the indexes used below: COL0 to COL37 take 0 to 37, the second
    // "col5" takes 38, the accented name 39, and the long names start at 40.
    QStringList names;
    for (int i = 0; i < 38; ++i) {
        names << QStringLiteral("COL%1").arg(i);
    }
    names << "col5" << QString::fromUtf8("AÇÃO");  // a query may bring two columns of one name
    // Long names, told apart or found whatever the case of any of their characters.
    const QStringList longNames = {"VAL_BASE_ICMS_ST", "VAL_BASE_ICMS_SU", "VALOR_TOTAL_X", "VALOR_TOTAL_Y",
                                   "PERC_REDUCAO_BASE_ICMS", "PERC_REDUCAO_BASE_ICMZ"};
    names << longNames;
    TClientDataSet cds;
    cds.SetData(packet(names));
    for (int i = 0; i < 38; ++i) {
        // The mixed case forces a folded comparison. For i = 5 both COL5 and the later col5 fit,
        // and the answer must be field 5, not 38.
        EXPECT_EQ(cds.FindField(QStringLiteral("Col%1").arg(i)), &cds.Fields(i)) << i;
    }
    // Several long names come in pairs that differ in their last character alone, so a lookup that
    // judged by length and the leading characters would return the wrong one of a pair. Lower and
    // original case are both asked, since they must lead to the same field.
    for (int i = 0; i < longNames.size(); ++i) {
        EXPECT_EQ(cds.FindField(longNames[i].toLower()), &cds.Fields(40 + i)) << longNames[i].toStdString();
        EXPECT_EQ(cds.FindField(longNames[i]), &cds.Fields(40 + i)) << longNames[i].toStdString();
    }
    // One character short of two existing names: a common beginning is no match.
    EXPECT_EQ(cds.FindField("VAL_BASE_ICMS_S"), nullptr);
    EXPECT_EQ(cds.FindField("VALOR_TOTAL_Z"), nullptr);
    EXPECT_EQ(cds.FindField("COL5"), &cds.Fields(5));
    // Here just the ASCII letters changed case and the accented capitals stayed, so the name is
    // found. In the next lookup the accented letters are small, which counts as a different name.
    EXPECT_EQ(cds.FindField(QString::fromUtf8("aÇÃo")), &cds.Fields(39));
    EXPECT_EQ(cds.FindField(QString::fromUtf8("AçãO")), nullptr);
    EXPECT_EQ(cds.FindField("COL"), nullptr);
    EXPECT_EQ(cds.FindField(""), nullptr);

    // New data brings new fields. An old name must stop being found and a new one must lead to the
    // new object, the ninth field having index 8.
    cds.SetData(packet({"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1"}));
    EXPECT_EQ(cds.FindField("COL1"), nullptr);
    EXPECT_EQ(cds.FindField("i1"), &cds.Fields(8));

    // The set is closed and its fields dropped before fields are added by hand, so names of the
    // earlier packets cannot clash with these.
    cds.Close();
    cds.ClearFields();
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
        cds.AddField(name, ftInteger);
    }
    // Asked before the ninth field is added on purpose: whatever this lookup prepared for eight
    // fields must not hide LAST afterwards.
    EXPECT_EQ(cds.FindField("h"), &cds.Fields(7));
    // A duplicate is refused without regard to case when added by hand, though a packet may carry
    // two columns of one name. The refused field takes no index, so LAST still gets 8.
    EXPECT_THROW(cds.AddField("b", ftString), EDatabaseError);
    cds.AddField("LAST", ftInteger);
    EXPECT_EQ(cds.FindField("last"), &cds.Fields(8));
}

TEST(DataSet, ValuesFollowFormatSettings) {
    TFormatSettingsGuard guard;
    TClientDataSet cds;
    FillSample(cds);
    TField& valor = cds.FieldByName("VALOR");
    TField& dta = cds.FieldByName("DTA");
    EXPECT_EQ(valor.AsString(), "10,5");
    EXPECT_EQ(dta.AsString(), "15/03/2023");
    // DisplayFormat shapes DisplayText: 10.5 is shown with two decimals as "10,50". The commas in
    // the mask stand for grouping and its point for the decimal mark, whatever characters the
    // settings use for them.
    valor.DisplayFormat = "###,###,##0.00";
    EXPECT_EQ(valor.DisplayText(), "10,50");
    // No field is told of this change. The next AsString must read the settings anew, so the same
    // stored date turns from "15/03/2023" into "2023-03-15".
    FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    FormatSettings().DateSeparator = '-';
    EXPECT_EQ(dta.AsString(), "2023-03-15");

    cds.Edit();
    EXPECT_THROW(valor.SetAsString("1.234,5"), EConvertError);  // thousands separators are not read
    valor.SetAsString("7,25");
    EXPECT_DOUBLE_EQ(valor.AsFloat(), 7.25);
    // An empty text makes a number null, not zero.
    cds.FieldByName("ID").SetAsString("");
    EXPECT_TRUE(cds.FieldByName("ID").IsNull());
    cds.FieldByName("NOME").SetAsString("Ana   ");
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Ana");  // trailing blanks go
    // Thirty characters go into a field of size 20. The surplus is dropped silently, without an
    // exception.
    cds.FieldByName("NOME").SetAsString(QString(30, 'x'));
    EXPECT_EQ(cds.FieldByName("NOME").AsString().size(), 20);  // cut to the field's size
    cds.Cancel();
}

// Each field type keeps what its typed setter wrote, tells null from an empty text, and keeps the
// value before an edit as its old value.
TEST(DataSet, TypedValuesRoundTripWithNullAndOldValues) {
    struct TCase {
        TFieldType Type;
        QVariant First;
        QVariant Second;
    };
    // The pairs lie at spots where a detour through another type would show. 9007199254740993 is
    // one above 2 to the 53rd, which a double would round to ...992; the memo ends in blanks that
    // must stay; the blob is given its length because its first byte is zero and would otherwise
    // end it at once.
    const std::vector<TCase> cases = {
        {ftSmallint, qint64(-7), qint64(12)},
        {ftInteger, qint64(2147483647), qint64(0)},
        {ftLargeint, qint64(9007199254740993), qint64(-1)},
        {ftFloat, 10.125, -0.5},
        {ftCurrency, 1234.56, 0.01},
        {ftBCD, 3.3, 4.4},
        {ftDate, 45000.0, 45001.0},
        {ftDateTime, 45000.75, 45002.25},
        {ftBoolean, true, false},
        {ftString, QStringLiteral("Ab"), QStringLiteral("ç")},
        {ftMemo, QStringLiteral("linha  "), QStringLiteral("x\ny")},
        {ftBlob, QByteArray("\x00\x01", 2), QByteArray("z")},
    };
    TClientDataSet cds;
    // ID takes index 0, which is why case i is reached as Fields(i + 1) although its name is F
    // followed by i.
    cds.FieldDefs.Add("ID", ftInteger);
    for (size_t i = 0; i < cases.size(); ++i) {
        // A size is given for the string column alone; the other types are defined with 0.
        cds.FieldDefs.Add(QStringLiteral("F%1").arg(i), cases[i].Type, cases[i].Type == ftString ? 10 : 0);
    }
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(1);
    for (size_t i = 0; i < cases.size(); ++i) {
        cds.Fields(static_cast<int>(i) + 1).SetValue(cases[i].First);
    }
    cds.Post();
    // Makes the posted values the starting point. Without it the row would still count as an
    // insertion in the change log, and the old values checked below would not be those of First.
    cds.MergeChangeLog();
    cds.Edit();
    for (size_t i = 0; i < cases.size(); ++i) {
        cds.Fields(static_cast<int>(i) + 1).SetValue(cases[i].Second);
    }
    cds.Post();
    for (size_t i = 0; i < cases.size(); ++i) {
        const TField& f = cds.Fields(static_cast<int>(i) + 1);
        SCOPED_TRACE(f.FieldName().toStdString());
        EXPECT_EQ(f.Value(), cases[i].Second);
        // The post does not move the old value forward: it stays at what the row held when the log
        // was merged.
        EXPECT_EQ(f.OldValue(), cases[i].First);
    }
    EXPECT_EQ(cds.FieldByName("F0").AsInteger(), 12);
    EXPECT_EQ(cds.FieldByName("F2").AsLargeInt(), -1);
    EXPECT_DOUBLE_EQ(cds.FieldByName("F3").AsFloat(), -0.5);
    EXPECT_DOUBLE_EQ(cds.FieldByName("F7").AsDateTime(), 45002.25);
    EXPECT_FALSE(cds.FieldByName("F8").AsBoolean());
    EXPECT_EQ(cds.FieldByName("F10").AsString(), "x\ny");
    EXPECT_EQ(cds.FieldByName("F11").AsBytes(), QByteArray("z"));

    // An empty text is null for every type; null reads as zero, false or empty.
    cds.Edit();
    // Starts at 1 to leave ID with its value and clear just the columns under test.
    for (int i = 1; i < cds.FieldCount(); ++i) {
        cds.Fields(i).SetAsString(QString());
        EXPECT_TRUE(cds.Fields(i).IsNull()) << i;
    }
    cds.Post();
    EXPECT_EQ(cds.FieldByName("F1").AsInteger(), 0);
    EXPECT_FALSE(cds.FieldByName("F8").AsBoolean());
    EXPECT_EQ(cds.FieldByName("F9").AsString(), "");
    EXPECT_EQ(cds.FieldByName("F9").OldValue(), QVariant(QStringLiteral("Ab")));  // still as read
}

// The typed setters store a value of the field's own kind without turning it over: whatever the
// field's type, each must leave what SetValue leaves for the same value.
TEST(DataSet, TypedSettersStoreWhatSetValueStores) {
    // The position gives the name: F3 is the float, F9 the string and F11 the boolean. The checks
    // after the loops rely on these names, so a type put in the middle would shift them.
    const TFieldType types[] = {ftSmallint, ftInteger, ftLargeint, ftFloat,  ftCurrency, ftBCD,
                                ftDate,     ftTime,    ftDateTime, ftString, ftMemo,     ftBoolean};
    // Covers an empty text, blanks alone, trailing and leading blanks, a decimal comma, and nine
    // characters for a string field of size 6. Many of these are no value for a number or a date,
    // where the two setters must agree in refusing them.
    const QString texts[] = {"", "  ", "12", "abc  ", "3,75", " x ", "123456789"};
    const double numbers[] = {0.0, -2.5, 7.0, 45000.75, 1e15};
    const qint64 integers[] = {0, -1, 42, 9007199254740993};
    TFormatSettingsGuard guard;
    TClientDataSet cds;
    for (size_t i = 0; i < std::size(types); ++i) {
        cds.FieldDefs.Add(QStringLiteral("F%1").arg(i), types[i], types[i] == ftString ? 6 : 0);
    }
    cds.CreateDataSet();
    cds.Append();
    // What the setter stores, or the error it raises.
    const auto stored = [&cds](TField& f, const std::function<void(TField&)>& set) {
        // Clearing first keeps the value of one call from passing for the result of the next. It
        // also makes the order in which EXPECT_EQ evaluates its two arguments irrelevant, as both
        // write to the same field.
        f.Clear();
        try {
            set(f);
        } catch (const std::exception&) {
            // An error becomes an ordinary result, so two setters that both raise compare equal
            // and one that raises against one that stores does not. The kind of error is not
            // compared.
            return QVariant(QStringLiteral("<raised>"));
        }
        return f.Value();
    };
    for (int i = 0; i < cds.FieldCount(); ++i) {
        TField& f = cds.Fields(i);
        // On a failure this names the field type by its number, since the messages below give just
        // the value written.
        SCOPED_TRACE(static_cast<int>(f.DataType()));
        for (const QString& text : texts) {
            EXPECT_EQ(stored(f, [&text](TField& x) { x.SetAsString(text); }),
                      stored(f, [&text](TField& x) { x.SetValue(text); }))
                << text.toStdString();
        }
        for (double number : numbers) {
            EXPECT_EQ(stored(f, [number](TField& x) { x.SetAsFloat(number); }),
                      stored(f, [number](TField& x) { x.SetValue(number); }))
                << number;
            EXPECT_EQ(stored(f, [number](TField& x) { x.SetAsDateTime(number); }),
                      stored(f, [number](TField& x) { x.SetValue(number); }))
                << number;
        }
        for (qint64 integer : integers) {
            EXPECT_EQ(stored(f, [integer](TField& x) { x.SetAsInteger(integer); }),
                      stored(f, [integer](TField& x) { x.SetValue(integer); }))
                << integer;
        }
    }
    // With trimming off the two blanks stay. The text has four characters, so the size of 6 does
    // not cut it and trimming is the one thing tested.
    cds.DisableStringTrim = true;
    cds.FieldByName("F9").SetAsString("ab  ");
    EXPECT_EQ(cds.FieldByName("F9").Value(), QVariant(QStringLiteral("ab  ")));
    // The appended row was never posted, so this takes it away and leaves the set empty and
    // browsing.
    cds.Cancel();
    // A typed write is checked and told as any other.
    EXPECT_THROW(cds.FieldByName("F3").SetAsFloat(1), EDatabaseError);  // not editing
    // The set has no row at this point, and Edit must still provide one that can be written, as
    // the writes below succeed.
    cds.Edit();
    TField& valor = cds.FieldByName("F3");
    QStringList log;
    // The handler runs when the field already shows the new value, which is how it can judge it
    // through f. Throwing refuses the write, and the field must then go back to what it held
    // before.
    valor.OnValidate = [&log](TField& f) {
        log << "validate " + f.AsString();
        if (f.AsFloat() < 0) {
            throw EDatabaseError("negativo");
        }
    };
    valor.OnChange = [&log](TField& f) { log << "change " + f.AsString(); };
    valor.SetAsFloat(2.5);
    EXPECT_THROW(valor.SetAsFloat(-1), EDatabaseError);
    EXPECT_EQ(valor.AsFloat(), 2.5);
    // The refused -1 reached the check but raised no change event, so handlers of OnChange see
    // accepted values alone.
    EXPECT_EQ(log.join('|'), "validate 2,5|change 2,5|validate -1");
    // The refusal of the second write does not undo the first: 2.5 is still pending and the row
    // still counts as modified.
    EXPECT_TRUE(cds.Modified());
    valor.ReadOnly = true;
    EXPECT_THROW(valor.SetAsFloat(3), EDatabaseError);
    cds.Cancel();
}

// A number written a second time in one edit takes the field's quick way: whatever changed
// between the two writes (a check, an event, a source, the state) must still be heeded.
TEST(DataSet, RepeatedNumberWritesHeedWhatChangedSinceTheFirst) {
    // Holds references to the locals of one run, so a change can reach the set, the field, the
    // source and the log through a single argument. It must not outlive that run.
    struct Edit {
        TClientDataSet& cds;
        TField& field;
        TDataSource& source;
        QStringList& log;
    };
    // One thing that happens between two writes to the same field, with the outcome expected of
    // the second write.
    struct Case {
        const char* what;
        std::function<void(Edit&)> change;
        const char* log;  // what the second write told, then the field's value
    };
    // The expected text joins what happened during the second write to the value left at the end.
    // After a post the write is refused and 11, the first write, stays; after a cancel it is
    // refused too, but the value is the one from before the edit.
    const Case cases[] = {
        {"nothing", [](Edit&) {}, "12"},
        {"a change event", [](Edit& e) { e.field.OnChange = [&e](TField&) { e.log << "change"; }; }, "change|12"},
        {"a check that refuses",
         [](Edit& e) { e.field.OnValidate = [](TField&) { throw EDatabaseError("no"); }; }, "raised|11"},
        {"the field made read-only", [](Edit& e) { e.field.ReadOnly = true; }, "raised|11"},
        {"posted", [](Edit& e) { e.cds.Post(); }, "raised|11"},
        {"cancelled", [](Edit& e) { e.cds.Cancel(); }, "raised|10,5"},
        {"a source that shows the values",
         [](Edit& e) {
             // The handler logs just the calls that name a field, which is how a write to one
             // value is told. Calls without a field, such as those for a whole row, would
             // otherwise add entries to the expected text.
             e.source.SetOnDataChange([&e](TDataSource&, TField* f) {
                 if (f) {
                     e.log << "shown";
                 }
             });
             e.source.SetDataSet(&e.cds);
         },
         "shown|12"},
    };
    for (const Case& c : cases) {
        // Runs each case twice with a fresh set: VALOR through SetAsFloat and ID through
        // SetAsInteger, as the two setters could each miss a change on their own.
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", integer" : ", float"));
            TClientDataSet cds;
            FillSample(cds);
            TDataSource source;
            QStringList log;
            Edit e{cds, cds.FieldByName(whole ? "ID" : "VALOR"), source, log};
            const auto write = [&e, whole](double v) {
                whole ? e.field.SetAsInteger(static_cast<qint64>(v)) : e.field.SetAsFloat(v);
            };
            cds.Edit();
            // The first write must go through before the change is made, so that the second one is
            // a repeated write within the same edit.
            write(11);
            c.change(e);
            try {
                write(12);
            } catch (const EDatabaseError&) {
                log << "raised";
            }
            log << e.field.AsString();
            // The table gives the starting value of VALOR. For the integer run the first row's ID
            // is 1, so "raised|10,5" is turned into "raised|1"; the other texts hold no "10,5" and
            // stay as they are.
            EXPECT_EQ(log.join('|'), QString::fromLatin1(c.log).replace("10,5", whole ? "1" : "10,5"));
        }
    }
}

// A set with calculated fields works them out again on every write, the second one too.
TEST(DataSet, RepeatedNumberWritesKeepCalculatedFieldsCurrent) {
    TClientDataSet cds;
    cds.AddField("VALOR", ftFloat);
    cds.AddField("QTD", ftInteger);
    TField& total = cds.AddField("TOTAL", ftFloat, fkCalculated);
    cds.OnCalcFields = [](TDataSet& ds) {
        // Writing a calculated field is allowed here because the set is calculating, which is also
        // why this needs no Edit of its own.
        ds.FieldByName("TOTAL").SetAsFloat(ds.FieldByName("VALOR").AsFloat() * ds.FieldByName("QTD").AsInteger());
    };
    cds.CreateDataSet();
    cds.Append();
    for (int i = 1; i <= 3; ++i) {
        cds.FieldByName("VALOR").SetAsFloat(i);
        cds.FieldByName("QTD").SetAsInteger(i + 1);
        // Both factors change in each round, and total is read without a post between. In round 2
        // the product is 2 * 2 = 4 after VALOR and 2 * 3 = 6 after QTD; a stale result would still
        // show 4 or the 2 of round 1.
        EXPECT_DOUBLE_EQ(total.AsFloat(), i * (i + 1.0));
    }
    cds.Post();
    // Three accepted writes give no standing permission: once posted, the field refuses a write
    // until the next Edit.
    EXPECT_THROW(cds.FieldByName("VALOR").SetAsFloat(1), EDatabaseError);
}

// A number written over one of its own kind changes the edited row only: the stored row, its
// packet and the old value keep what was read until the post, and a cancel brings it back.
TEST(DataSet, NumberWrittenOverItsOwnKindTouchesOnlyTheEditedRow) {
    TClientDataSet cds;
    FillSample(cds);
    // Taken before the edit as the yardstick for the stored rows; it must itself stay unchanged
    // while the set is being edited.
    const TDataPacket before = cds.Data();
    TField& id = cds.FieldByName("ID");
    TField& valor = cds.FieldByName("VALOR");
    cds.Edit();
    // VALOR is written twice with ID in between, so the second write meets a value of the edit
    // itself and not the one read, while the old value must still be 10.5 and not 11.5.
    valor.SetAsFloat(11.5);
    id.SetAsInteger(7);
    valor.SetAsFloat(12.5);
    EXPECT_EQ(valor.AsFloat(), 12.5);
    EXPECT_EQ(valor.OldValue(), QVariant(10.5));
    EXPECT_EQ(id.OldValue(), QVariant(qint64(1)));
    EXPECT_TRUE(cds.MayHaveChanged(valor));
    // A packet asked for in the middle of an edit shows the stored rows, without the pending 12.5
    // and 7.
    EXPECT_EQ(cds.Data(), before);
    cds.Cancel();
    EXPECT_EQ(valor.AsFloat(), 10.5);
    // A second edit after a cancel starts again from the stored row, so its old value is 10.5 and
    // not something the cancelled edit left behind.
    cds.Edit();
    valor.SetAsFloat(13.5);
    cds.Post();
    EXPECT_EQ(valor.AsFloat(), 13.5);
    EXPECT_EQ(valor.OldValue(), QVariant(10.5));
    // The cancelled edit leaves no trace in the change log; just the posted one counts.
    EXPECT_EQ(cds.ChangeCount(), 1);
}

// A number written over a cell that holds no number of its kind (nothing, a typed null, another
// kind read from elsewhere) holds just that number, and the stored row keeps what it held.
TEST(DataSet, NumberWrittenOverAnyCellHoldsJustTheNumber) {
    // Typed nulls stand beside the plain empty variant because they carry a type without a value:
    // writing a number into such a cell must clear the null as well as set the number. The text
    // and the integer are kinds a float column would not normally hold.
    const QVariant held[] = {QVariant(), QVariant(QMetaType::fromType<double>()),
                             QVariant(QMetaType::fromType<qint64>()), QVariant(qint64(3)),
                             QVariant(QStringLiteral("4,5")), QVariant(7.25)};
    TDataPacket packet;
    // The same held value goes into both columns of a row, so the float and the integer setter
    // each meet all six kinds.
    packet.Fields = std::vector<TPacketField>{{"VALOR", ftFloat}, {"QTD", ftInteger}};
    for (const QVariant& v : held) {
        packet.Rows.push_back({0, usUnmodified, 0, {v, v}, {}, {}});
    }
    TClientDataSet cds;
    cds.SetData(packet);
    for (int row = 0; row < static_cast<int>(std::size(held)); ++row) {
        SCOPED_TRACE(row);
        cds.SetRecNo(row + 1);
        cds.Edit();
        cds.FieldByName("VALOR").SetAsFloat(2.5);
        cds.FieldByName("QTD").SetAsInteger(-4);
        const QVariant valor = cds.FieldByName("VALOR").Value();
        const QVariant qtd = cds.FieldByName("QTD").Value();
        // Null state, type and number are checked apart. A variant that kept its null flag or its
        // former type could still convert to the right number.
        EXPECT_FALSE(valor.isNull());
        EXPECT_EQ(valor.typeId(), QMetaType::Double);
        EXPECT_EQ(valor.toDouble(), 2.5);
        EXPECT_EQ(qtd.typeId(), QMetaType::LongLong);
        EXPECT_EQ(qtd.toLongLong(), -4);
        // Compared with the packet that was loaded, so a write that reached through to a cell
        // shared with the stored row would be seen before the post.
        EXPECT_EQ(cds.Data().Rows[static_cast<size_t>(row)].Values, packet.Rows[static_cast<size_t>(row)].Values);
        cds.Post();
        // The row posted last stands at the end of the log. It carries the new values along with
        // the row as it was first read, including its nulls and values of other kinds.
        const TDataRow& logged = cds.Delta().Rows.back();
        EXPECT_EQ(logged.Values, (QVariantList{2.5, qint64(-4)}));
        EXPECT_EQ(logged.Original, packet.Rows[static_cast<size_t>(row)].Values);
    }
}

// A text written over a cell of any kind (nothing, a typed null, a text, a number read from
// elsewhere) holds just that text, trimmed and cut as the field keeps texts, and nothing for an
// empty one; the stored row keeps what it held until the post.
TEST(DataSet, TextWrittenOverAnyCellHoldsJustTheText) {
    const QVariant held[] = {QVariant(), QVariant(QMetaType::fromType<QString>()),
                             QVariant(QStringLiteral("velho")), QVariant(qint64(3))};
    // Each entry gives one text and what the two columns must make of it. "comprido" has eight
    // characters, so the text field of size 6 keeps "compri" and the memo all of it; three blanks
    // trim to nothing, hence null, in the text field, while the memo keeps them. Just the empty
    // text is null in both.
    const struct {
        QString text;
        QVariant nome;  // a text field of size 6
        QVariant obs;   // a memo
    } writes[] = {
        {"novo", "novo", "novo"},     {"novo   ", "novo", "novo   "}, {"comprido", "compri", "comprido"},
        {"", QVariant(), QVariant()}, {"   ", QVariant(), "   "},
    };
    TDataPacket packet;
    packet.Fields = std::vector<TPacketField>{{"NOME", ftString, 6}, {"OBS", ftMemo}};
    for (const QVariant& v : held) {
        packet.Rows.push_back({0, usUnmodified, 0, {v, v}, {}, {}});
    }
    TClientDataSet cds;
    cds.SetData(packet);
    for (int row = 0; row < static_cast<int>(std::size(held)); ++row) {
        for (const auto& w : writes) {
            SCOPED_TRACE(QStringLiteral("row %1, '%2'").arg(row).arg(w.text).toStdString());
            // Positions are set anew for every write, as row counts from 0 and RecNo from 1.
            // Together with the Cancel at the end of the round this makes each text meet the value
            // the row was loaded with.
            cds.SetRecNo(row + 1);
            cds.Edit();
            cds.FieldByName("NOME").SetAsString(w.text);
            cds.FieldByName("OBS").SetAsString(w.text);
            for (const auto& [name, expected] : {std::pair{"NOME", w.nome}, std::pair{"OBS", w.obs}}) {
                const QVariant value = cds.FieldByName(name).Value();
                EXPECT_EQ(value.isNull(), expected.isNull()) << name;
                EXPECT_EQ(value, expected) << name;
                // A null has no type to check: the test leaves open which type an empty cell
                // carries and asks for a string just where a text is expected.
                if (!expected.isNull()) {
                    EXPECT_EQ(value.typeId(), QMetaType::QString) << name;
                }
            }
            EXPECT_EQ(cds.Data().Rows[static_cast<size_t>(row)].Values,
                      packet.Rows[static_cast<size_t>(row)].Values);
            cds.Cancel();
        }
        // The rounds above were all cancelled, so this post is the first change to the row, and
        // its log entry must give the loaded values as the original ones.
        cds.Edit();
        cds.FieldByName("NOME").SetAsString("posto  ");
        cds.Post();
        const TDataRow& logged = cds.Delta().Rows.back();
        EXPECT_EQ(logged.Values.at(0), QVariant(QStringLiteral("posto")));
        EXPECT_EQ(logged.Original, packet.Rows[static_cast<size_t>(row)].Values);
    }
}

TEST(DataSet, BadNumberTextRaisesAndKeepsValue) {
    TClientDataSet cds;
    FillSample(cds);
    cds.Edit();
    // The text is converted before anything is stored, so the failed write leaves 10.5 standing
    // and the edit goes on.
    EXPECT_THROW(cds.FieldByName("VALOR").SetAsString("abc"), EConvertError);
    EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), 10.5);
}

TEST(DataSet, AbortInBeforePostKeepsRowInEdit) {
    TClientDataSet cds;
    FillSample(cds);
    // A check before posting that lets the row pass when NOME holds a text. Abort leaves through
    // an EAbort, which ends Post before the row is stored.
    cds.BeforePost = [](TDataSet& ds) {
        if (ds.FieldByName("NOME").AsString().isEmpty()) {
            Abort();
        }
    };
    cds.Edit();
    cds.FieldByName("NOME").Clear();
    EXPECT_THROW(cds.Post(), EAbort);
    // The refused post must not end the edit: the user's row is still there to be corrected, and
    // the same Post then succeeds.
    EXPECT_EQ(cds.State(), dsEdit);
    cds.FieldByName("NOME").SetAsString("Outra");
    cds.Post();
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Outra");

    cds.Append();
    cds.FieldByName("ID").SetAsInteger(9);
    // A new row without NOME is refused in the same way and stays an insertion, so it can still be
    // cancelled, which brings the count back to four.
    EXPECT_THROW(cds.Post(), EAbort);
    EXPECT_EQ(cds.State(), dsInsert);
    cds.Cancel();
    EXPECT_EQ(cds.RecordCount(), 4);
}

TEST(DataSet, RequiredFieldRefusesPost) {
    TClientDataSet cds;
    FillSample(cds);
    cds.Append();
    cds.FieldByName("NOME").SetAsString("Sem id");
    // The sample demands an ID, and this row has NOME alone.
    EXPECT_THROW(cds.Post(), EDatabaseError);
    EXPECT_EQ(cds.State(), dsInsert);
    // A requirement set or dropped after posts were checked holds from the next post.
    cds.FieldByName("ID").Required = false;
    // The same pending row, refused a moment ago, is posted now that ID is no longer demanded; it
    // did not have to be entered again.
    cds.Post();
    cds.FieldByName("NOME").Required = true;
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(9);
    EXPECT_THROW(cds.Post(), EDatabaseError);
}

TEST(DataSet, EventsFireInOrder) {
    TClientDataSet cds;
    DefineSample(cds);
    QStringList log;
    // Makes a handler that logs its own name. The name is captured as a pointer, which holds
    // because the callers pass string literals.
    auto note = [&log](const char* name) { return [&log, name](TDataSet&) { log << name; }; };
    cds.AfterOpen = note("AfterOpen");
    cds.BeforeInsert = note("BeforeInsert");
    // Sets a default for ATIVO between BeforeInsert and AfterInsert, while the new row can already
    // be written. The default survives the post, as the check on ATIVO shows.
    cds.OnNewRecord = [&log](TDataSet& ds) {
        log << "OnNewRecord";
        ds.FieldByName("ATIVO").SetAsString("S");
    };
    cds.AfterInsert = note("AfterInsert");
    cds.BeforePost = note("BeforePost");
    cds.AfterPost = note("AfterPost");
    cds.BeforeEdit = note("BeforeEdit");
    cds.AfterEdit = note("AfterEdit");
    cds.BeforeCancel = note("BeforeCancel");
    cds.AfterCancel = note("AfterCancel");
    cds.BeforeDelete = note("BeforeDelete");
    cds.AfterDelete = note("AfterDelete");
    cds.BeforeClose = note("BeforeClose");
    cds.AfterClose = note("AfterClose");
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(1);
    cds.Post();
    EXPECT_EQ(cds.FieldByName("ATIVO").AsString(), "S");
    cds.Edit();
    cds.Cancel();
    cds.Delete();
    cds.Close();
    // Each action adds its own pair and nothing else: the cancel brings no post events, and
    // closing the set tells no deletion.
    EXPECT_EQ(log.join(' '),
              "AfterOpen BeforeInsert OnNewRecord AfterInsert BeforePost AfterPost BeforeEdit AfterEdit "
              "BeforeCancel AfterCancel BeforeDelete AfterDelete BeforeClose AfterClose");
}

TEST(DataSet, ScrollPostsPendingEdit) {
    TClientDataSet cds;
    FillSample(cds);
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Mudou");
    // Moving away from a changed row stores it without an explicit Post, which is why the state is
    // back to browsing and the new name is found on return.
    cds.Next();
    EXPECT_EQ(cds.State(), dsBrowse);
    cds.First();
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Mudou");
    cds.Insert();  // untouched insert is dropped on scroll
    cds.Last();
    EXPECT_EQ(cds.RecordCount(), 4);
    // The default is written by the set's own event and not by the user. The row must therefore
    // still count as untouched, or moving through a set after an Append would leave rows holding
    // just defaults.
    cds.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("ATIVO").SetAsString("S"); };
    cds.Append();  // defaults alone do not count as a change
    cds.First();
    EXPECT_EQ(cds.RecordCount(), 4);
}

TEST(DataSet, InsertGoesBeforeCurrentRowAppendAtEnd) {
    TClientDataSet cds;
    FillSample(cds);
    cds.SetRecNo(2);
    cds.Insert();
    cds.FieldByName("ID").SetAsInteger(10);
    cds.Post();
    // The new row took position 2 and pushed the former second row to 3, and the cursor stays on
    // the row just posted.
    EXPECT_EQ(cds.RecNo(), 2);
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(11);
    cds.Post();
    // Append ignores where the cursor stands. With four sample rows and the one inserted, the new
    // row is the sixth.
    EXPECT_EQ(cds.RecNo(), 6);
    EXPECT_EQ(Column(cds, "ID"), "1,10,2,3,4,11");
}

TEST(DataSet, DeleteLoopRemovesEveryRow) {
    TClientDataSet cds;
    FillSample(cds);
    cds.First();
    // Delete leaves the cursor on the row that followed, so Next is called just when nothing was
    // deleted; calling it in both branches would skip rows. Here 1 goes, the cursor is on 2 and
    // steps to 3, 3 goes, and 4, whose ATIVO is null and reads as empty, is passed to reach the
    // end.
    while (!cds.Eof()) {
        if (cds.FieldByName("ATIVO").AsString() == "S") {
            cds.Delete();
        } else {
            cds.Next();
        }
    }
    EXPECT_EQ(Column(cds, "ID"), "2,4");
}

// One search with the ID of the row it must stop at.
struct LocateCase {
    const char* fields;
    QVariant values;
    TLocateOptions options;
    int expectedId;  // 0: not found
};

TEST(DataSet, LocateCases) {
    // Field names are separated by semicolons, with blanks around them ignored, and their values
    // come as a list in the same order; a single field may take a list of one. The options decide
    // the match: "Car" fails as a whole key, while "car" finds Carla with both options set. A null
    // key finds the row whose field is null, and a text key is converted for number fields.
    const LocateCase cases[] = {
        {"ID", 3, 0, 3},
        {"ID", QStringLiteral("2"), 0, 2},
        {"NOME", QStringLiteral("bruno"), 0, 2},
        {"NOME", QStringLiteral("BRUNO"), 0, 0},
        {"NOME", QStringLiteral("BRUNO"), loCaseInsensitive, 2},
        {"NOME", QStringLiteral("Car"), 0, 0},
        {"NOME", QStringLiteral("car"), loCaseInsensitive | loPartialKey, 3},
        {"NOME;ATIVO", QVariantList{QStringLiteral("Carla"), QStringLiteral("S")}, 0, 3},
        {"NOME;ATIVO", QVariantList{QStringLiteral("Carla"), QStringLiteral("N")}, 0, 0},
        {"ATIVO", QVariant(), 0, 4},
        {"VALOR", 200, 0, 2},
        // The key is taken to the field's form once and compared with every row after.
        {"ID", QStringLiteral("4"), 0, 4},
        {"VALOR", 1000, 0, 4},
        {"DTA", QDate(2023, 3, 16), 0, 2},
        {"NOME", QVariantList{QStringLiteral("davi")}, loCaseInsensitive, 4},
        {" ID ", 3, 0, 3},
        {"ATIVO; NOME ", QVariantList{QVariant(), QStringLiteral("Davi")}, 0, 4},
    };
    TClientDataSet cds;
    FillSample(cds);
    for (const LocateCase& c : cases) {
        // Puts the cursor back on row 1, so that no case depends on where the previous one stopped
        // and a failed search can be seen not to have moved it.
        cds.First();
        const bool found = cds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.expectedId != 0) << c.fields << " " << c.values.toString().toStdString();
        if (found) {
            EXPECT_EQ(cds.FieldByName("ID").AsInteger(), c.expectedId) << c.fields;
        } else {
            EXPECT_EQ(cds.RecNo(), 1) << "a failed Locate does not move";
        }
    }
}

// A key the field cannot take raises as soon as a row holds a value to compare it with, and
// only then.
TEST(DataSet, KeyTheFieldCannotTakeRaisesOnlyAgainstAValue) {
    TClientDataSet cds;
    FillSample(cds);
    // The sample rows hold IDs and dates, so the key has to be converted to be compared, and "abc"
    // is neither a number nor a date.
    EXPECT_ANY_THROW(cds.Locate("ID", QStringLiteral("abc")));
    EXPECT_ANY_THROW(cds.Lookup("DTA", QStringLiteral("abc"), "ID"));
    TClientDataSet empty;
    DefineSample(empty);
    empty.CreateDataSet();
    // Without rows there is nothing to compare, so the same key simply finds nothing.
    EXPECT_FALSE(empty.Locate("ID", QStringLiteral("abc")));
    // Fills ID and NOME and leaves the rest null. The row exists now, but VALOR and DTA hold no
    // value, so the bad key is still not converted.
    empty.AppendRecord({5, QStringLiteral("sem valor")});
    EXPECT_FALSE(empty.Locate("VALOR", QStringLiteral("abc")));
    EXPECT_TRUE(empty.Lookup("DTA", QStringLiteral("abc"), "NOME").isNull());
}

TEST(DataSet, LookupDoesNotMove) {
    TClientDataSet cds;
    FillSample(cds);
    cds.SetRecNo(4);
    EXPECT_EQ(cds.Lookup("ID", 2, "NOME").toString(), "bruno");
    // One result field gives a plain value, several give a list in the order asked. A key that is
    // not found gives null, which a caller cannot tell from a found row whose field is null.
    EXPECT_EQ(cds.Lookup("ID", 2, "NOME;ATIVO").toList(), (QVariantList{"bruno", "N"}));
    EXPECT_TRUE(cds.Lookup("ID", 99, "NOME").isNull());
    EXPECT_EQ(cds.RecNo(), 4);
}

TEST(DataSet, BookmarksFollowTheRowNotItsPosition) {
    TClientDataSet cds;
    FillSample(cds);
    // A set that was never opened has no row to mark and answers with a null bookmark instead of
    // raising.
    EXPECT_TRUE(TClientDataSet().GetBookmark().IsNull());
    cds.Locate("ID", 3);
    TBookmark carla = cds.GetBookmark();
    cds.Locate("ID", 2);
    const TBookmark bruno = cds.Bookmark();
    // The comparison goes by the present order of the rows: bruno, second, comes before Carla,
    // third. Once the set is sorted by VALOR the same two bookmarks compare the other way round.
    EXPECT_LT(cds.CompareBookmarks(bruno, carla), 0);

    cds.SetIndexFieldNames("VALOR");  // Carla (null) comes first now
    // Another row is added after the bookmarks were taken, so a bookmark that stored a position
    // could now lead to the wrong row.
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(5);
    cds.Post();
    int scrolls = 0;
    // Attached after the append, so it counts the one move made by GotoBookmark.
    cds.AfterScroll = [&scrolls](TDataSet&) { ++scrolls; };
    cds.GotoBookmark(carla);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Carla");
    EXPECT_EQ(scrolls, 1);
    EXPECT_GT(cds.CompareBookmarks(bruno, carla), 0);

    // Carla has ATIVO = 'S' and is hidden by this filter. Her bookmark is invalid while she cannot
    // be reached and valid again once the filter is off, because the row itself still exists;
    // bruno's stays invalid, since his row is deleted.
    cds.SetFilter("ATIVO = 'N'");
    cds.SetFiltered(true);
    EXPECT_FALSE(cds.BookmarkValid(carla));
    EXPECT_THROW(cds.GotoBookmark(carla), EDatabaseError);
    // Setting the bookmark moves the cursor there, so the Delete that follows removes bruno and no
    // other row.
    cds.SetBookmark(bruno);
    cds.Delete();
    EXPECT_FALSE(cds.BookmarkValid(bruno));
    cds.SetFiltered(false);
    EXPECT_TRUE(cds.BookmarkValid(carla));

    cds.SetData(cds.Data());  // the rows are read again: old bookmarks are lost
    EXPECT_FALSE(cds.BookmarkValid(carla));
    cds.FreeBookmark(carla);
    EXPECT_TRUE(carla.IsNull());
}

// A filter and the IDs of the rows it lets through, joined by commas in the order of the set.
struct FilterCase {
    const char* filter;
    const char* ids;
};

TEST(DataSet, FilterExpressions) {
    // Rows with a null fail comparisons of either sense: ATIVO of row 4 is null, so neither <> 'S'
    // nor not (ATIVO = 'S') lets it through, and it takes IS NULL to get it. A comma is a decimal
    // mark in 10,5 but separates values in IN (1,3). A star at the end of a text matches any
    // ending, while 'Ca' without it does not find Carla. Dividing by zero raises nothing and lets
    // no row pass.
    const FilterCase cases[] = {
        {"ATIVO = 'S'", "1,3"},
        {"ATIVO = 'S' ", "1,3"},
        {"ATIVO <> 'S'", "2"},
        {"(ATIVO = 'S') and (ID > 1)", "3"},
        {"ATIVO = 'N' OR ATIVO IS NULL", "2,4"},
        {" ATIVO = 'N' or ATIVO is null ", "2,4"},
        {"VALOR is not null", "1,2,4"},
        {"VALOR >= 10,5 AND  VALOR <= 200,00", "1,2"},
        {"VALOR >= 100.5", "2,4"},
        {"ID = 2", "2"},
        {"[ID] <= 2", "1,2"},
        {"not (ATIVO = 'S')", "2"},
        {"NOME like 'C%'", "3"},
        {"NOME like '%a'", "1,3"},
        {"NOME = 'O''Neil'", ""},
        {"DTA > '15/03/2023'", "2,3"},
        {"ID < 3 and (ATIVO = 'S' or VALOR > 100)", "1,2"},
        {"ID IN (1, 3)", "1,3"},
        {"ID in (1,3,4)", "1,3,4"},
        {"ID NOT IN (1,3)", "2,4"},
        {"ATIVO NOT IN ('S')", "2"},
        {"ID IN (1, 2) AND NOME = 'b*'", "2"},
        {"UPPER(NOME) = 'BRUNO'", "2"},
        {"lower([NOME]) LIKE 'c%'", "3"},
        {"NOME = 'Ca*'", "3"},
        {"NOME <> 'Ca*'", "1,2,4"},
        {"NOME = 'Ca'", ""},
        {"NOME + '!' = 'Ana!'", "1"},
        {"VALOR * 2 > 300", "2,4"},
        {"VALOR + 10 = 20,5", "1"},
        {"(VALOR - 100) * 2 >= 200", "2,4"},
        {"ID * 2 = 4", "2"},
        {"-ID < -3", "4"},
        {"VALOR / 0 > 1", ""},
        {"DTA + 1 > '16/03/2023'", "2,3"},
    };
    TClientDataSet cds;
    FillSample(cds);
    for (const FilterCase& c : cases) {
        cds.SetFilter(c.filter);
        cds.SetFiltered(true);
        EXPECT_EQ(Column(cds, "ID"), c.ids) << c.filter;
        // Splitting an empty text would give one empty piece, so the filters that let nothing
        // through are counted as 0 separately.
        EXPECT_EQ(cds.RecordCount(), QString(c.ids).isEmpty() ? 0 : QString(c.ids).split(',').size())
            << c.filter;
        cds.SetFiltered(false);
    }
    EXPECT_EQ(cds.RecordCount(), 4);
}

TEST(DataSet, FilterCaseInsensitiveOptionAndSyntaxError) {
    TClientDataSet cds;
    FillSample(cds);
    cds.SetFilter("NOME = 'BRUNO'");
    cds.SetFiltered(true);
    EXPECT_EQ(cds.RecordCount(), 0);
    cds.FilterOptions = foCaseInsensitive;
    // FilterOptions is assigned on its own, so the test turns the filter off and on to have the
    // rows chosen again under the new option.
    cds.SetFiltered(false);
    cds.SetFiltered(true);
    EXPECT_EQ(Column(cds, "ID"), "2");
    // Setting another filter while filtering is on takes effect at once, without turning it off
    // and on.
    cds.SetFilter("NOME = 'BR*'");
    EXPECT_EQ(Column(cds, "ID"), "2");
    // This replaces the earlier option instead of adding to it. The filter is written in small
    // letters like "bruno" itself, so it is the star, now an ordinary character, and not the case
    // that makes it fail.
    cds.FilterOptions = foNoPartialCompare;
    cds.SetFilter("NOME = 'br*'");
    EXPECT_EQ(cds.RecordCount(), 0);
    // Besides broken syntax the list has expressions that are well formed but of the wrong kind:
    // ID alone is no condition, 2 cannot stand after AND, a comparison cannot be added to 1, and
    // UPPER needs a text. SetFilter itself raises, before any row is read.
    for (const char* invalid : {"NOME = = 'x'", "NADA = 1", "ID", "ID IN ()", "ID IN 1", "ID = 1 AND 2",
                                "FOO(NOME) = 'x'", "ID + = 1", "(ID = 1) + 1 = 2", "UPPER(NOME = 'x')"}) {
        EXPECT_THROW(cds.SetFilter(invalid), EDatabaseError) << invalid;
    }
}

TEST(DataSet, PostedRowThatNoLongerPassesLeavesTheFilter) {
    TClientDataSet cds;
    FillSample(cds);
    cds.SetFilter("(ATIVO = 'S')");
    cds.SetFiltered(true);
    ASSERT_TRUE(cds.Locate("ID", 3));
    cds.Edit();
    cds.FieldByName("ATIVO").SetAsString("N");
    // The row is stored but no longer belongs to the view, so just row 1 is left to see.
    cds.Post();
    EXPECT_EQ(Column(cds, "ID"), "1");
    cds.Append();  // a new row that fails the filter disappears as well
    cds.FieldByName("ID").SetAsInteger(7);
    cds.FieldByName("ATIVO").SetAsString("N");
    cds.Post();
    EXPECT_EQ(cds.RecordCount(), 1);
}

TEST(DataSet, OnFilterRecordCombinesWithFilter) {
    TClientDataSet cds;
    FillSample(cds);
    // Both tests must accept a row: the filter text leaves 1 and 3, and this handler turns 1 away.
    // Locate searches what is left, so it does not find 1 although the row is stored.
    cds.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("ID").AsInteger() != 1; };
    cds.SetFilter("ATIVO = 'S'");
    cds.SetFiltered(true);
    EXPECT_EQ(Column(cds, "ID"), "3");
    EXPECT_FALSE(cds.Locate("ID", 1));
}

TEST(DataSet, IndexFieldNamesSortAndKeepOrderOnInsert) {
    TClientDataSet cds;
    FillSample(cds);
    cds.SetIndexFieldNames("VALOR");
    EXPECT_EQ(Column(cds, "ID"), "3,1,2,4");  // null first
    // The second field decides where the first is equal: row 4 with its null ATIVO comes first,
    // then bruno with N, then Ana and Carla, who share S.
    cds.SetIndexFieldNames("ATIVO; NOME");
    EXPECT_EQ(Column(cds, "ID"), "4,2,1,3");
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(5);
    cds.FieldByName("NOME").SetAsString("Bia");
    cds.FieldByName("ATIVO").SetAsString("S");
    cds.Post();
    // The row was appended at the end but lands at its sorted place on the post: Bia falls between
    // Ana and Carla, and the cursor goes with her to position 4.
    EXPECT_EQ(cds.RecNo(), 4);
    EXPECT_EQ(Column(cds, "ID"), "4,2,1,5,3");
    // An empty list gives up the sorting. The rows return to the order they were added in, with 5
    // last, as sorting never moved the stored rows.
    cds.SetIndexFieldNames("");
    EXPECT_EQ(Column(cds, "ID"), "1,2,3,4,5");
    EXPECT_THROW(cds.SetIndexFieldNames("NADA"), EDatabaseError);
}

TEST(DataSet, CalculatedAndLookedUpFields) {
    // Declared before the set that looks into it, as the lookup field keeps its address; being
    // destroyed later, it is still there for as long as cds may use it.
    TClientDataSet cidades;
    cidades.FieldDefs.Add("COD", ftInteger);
    cidades.FieldDefs.Add("NOME_CIDADE", ftString, 30);
    cidades.CreateDataSet();
    cidades.AppendRecord({1, "Curitiba"});
    cidades.AppendRecord({2, "Joinville"});

    TClientDataSet cds;
    cds.AddField("ID", ftInteger);
    cds.AddField("CIDADE", ftInteger);
    cds.AddField("VALOR", ftFloat);
    TField& dobro = cds.AddField("DOBRO", ftFloat, fkCalculated);
    TField& cidade = cds.AddField("NOME_CIDADE", ftString, fkLookup, 30);
    cidade.LookupDataSet = &cidades;
    // Two pairs of names work together: the value of CIDADE in this set is searched in COD of the
    // other, and NOME_CIDADE of the row found there becomes the value here.
    cidade.KeyFields = "CIDADE";
    cidade.LookupKeyFields = "COD";
    cidade.LookupResultField = "NOME_CIDADE";
    int calls = 0;
    // Runs in a state of its own, which is what allows DOBRO to be written; the same write is
    // refused further down, where the set is merely being edited.
    cds.OnCalcFields = [&calls](TDataSet& ds) {
        ++calls;
        EXPECT_EQ(ds.State(), dsCalcFields);
        ds.FieldByName("DOBRO").SetAsFloat(ds.FieldByName("VALOR").AsFloat() * 2);
    };
    cds.CreateDataSet();
    EXPECT_EQ(cds.FieldCount(), 5);
    // Three values for five fields: they fill the data fields, and the other two are worked out,
    // 1.5 * 2 = 3 and city 2, Joinville.
    cds.AppendRecord({1, 2, 1.5});
    EXPECT_DOUBLE_EQ(dobro.AsFloat(), 3.0);
    EXPECT_EQ(cidade.AsString(), "Joinville");
    EXPECT_GT(calls, 0);

    cds.Edit();
    cds.FieldByName("VALOR").SetAsFloat(4);
    cds.FieldByName("CIDADE").SetAsInteger(1);
    EXPECT_DOUBLE_EQ(dobro.AsFloat(), 8.0);  // recalculated while editing
    EXPECT_EQ(cidade.AsString(), "Curitiba");
    EXPECT_THROW(dobro.SetAsFloat(1), EDatabaseError);
    cds.Post();
    // Sorting and filtering reach fields that are not stored. DOBRO is 8 here, so the row passes.
    cds.SetIndexFieldNames("NOME_CIDADE");
    cds.SetFilter("DOBRO > 5");
    cds.SetFiltered(true);
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_FALSE(cds.Data().Fields.empty());
    EXPECT_EQ(cds.Data().Fields.size(), 3u);  // only data fields travel
}

// Packets of one set share their field descriptions: a packet whose list is changed gets a list
// of its own, and neither the set nor its other packets see the change.
TEST(DataSet, APacketsChangedFieldListIsItsOwn) {
    TClientDataSet cds;
    FillSample(cds);
    const TDataPacket kept = cds.Data();
    TDataPacket changed = cds.Data();
    // Needed as a starting condition: were the lists separate from the outset, the checks below
    // would prove nothing about separating them on a change.
    ASSERT_TRUE(changed.Fields.SharesWith(kept.Fields));
    // The first write to the shared list makes the copy; the push_back that follows works on the
    // list that is already its own.
    changed.Fields[1].Name = "APELIDO";
    changed.Fields.push_back({"EXTRA", ftInteger});
    EXPECT_FALSE(changed.Fields.SharesWith(kept.Fields));
    EXPECT_EQ(changed.Fields.size(), 6u);
    EXPECT_EQ(kept.Fields.size(), 5u);
    EXPECT_EQ(kept.Fields[1].Name, "NOME");
    EXPECT_EQ(cds.Data().Fields, kept.Fields);
    EXPECT_TRUE(cds.Data().Fields.SharesWith(kept.Fields));

    TClientDataSet other;
    other.SetData(changed);
    EXPECT_EQ(Column(other, "APELIDO"), "Ana,bruno,Carla,Davi");
    // The rows in the packet were made before EXTRA existed and have no value for it. Loading
    // fills the gap with null, hence four empty texts joined by three commas.
    EXPECT_EQ(Column(other, "EXTRA"), ",,,");
}

// A set's packets keep their field descriptions only while nothing they tell changed: a field's
// size, requirement or flags set after a packet was made, other definitions, or other fields.
TEST(DataSet, PacketDescriptionsFollowTheFieldsAndDefinitions) {
    TClientDataSet cds;
    FillSample(cds);
    const TDataPacket first = cds.Data();
    EXPECT_TRUE(cds.Data().Fields.SharesWith(first.Fields));
    // Makes a new packet on each call and copies one description out of it, so a check never looks
    // at a description made before the change under test.
    const auto described = [&cds](int i) { return cds.Data().Fields[static_cast<size_t>(i)]; };
    cds.FieldByName("NOME").ProviderFlags = pfInUpdate | pfInKey;
    EXPECT_EQ(described(1).ProviderFlags, pfInUpdate | pfInKey);
    cds.FieldByName("VALOR").Required = true;
    EXPECT_TRUE(described(2).Required);
    cds.FieldByName("ATIVO").Size = 3;
    EXPECT_EQ(described(4).Size, 3);
    EXPECT_EQ(first.Fields[1].ProviderFlags, pfInUpdate | pfInWhere);  // a packet made keeps its own
    // The change is made to a definition this time and not to a field, and the next packet must
    // show it as well.
    cds.FieldDefs[2].Precision = 3;
    EXPECT_EQ(described(2).Precision, 3);
    // Once nothing changes any more, two packets made in a row share one list again, so the
    // changes above did not end the sharing for good.
    const TDataPacket changed = cds.Data();
    EXPECT_TRUE(cds.Data().Fields.SharesWith(changed.Fields));

    // Definitions of the same count and types under other names, then fields of one's own.
    cds.Close();
    cds.FieldDefs.Clear();
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        cds.FieldDefs.Add(name, ftInteger);
    }
    cds.CreateDataSet();
    EXPECT_EQ(described(3).Name, "D");
    EXPECT_EQ(described(3).DataType, ftInteger);
    TFieldDefs copied = cds.FieldDefs;
    cds.Close();
    // The fields are added in the order E, A, B, C, D while the definitions stay A to E. The
    // packet follows the definitions, so the flag given to E shows at index 4; matching the two by
    // position would have put it on A.
    cds.AddField("E", ftInteger).ProviderFlags = pfHidden;
    cds.AddField("A", ftInteger);
    cds.AddField("B", ftInteger);
    cds.AddField("C", ftInteger);
    cds.AddField("D", ftInteger);
    cds.CreateDataSet();
    EXPECT_EQ(described(4).ProviderFlags, pfHidden);
    EXPECT_EQ(described(0).ProviderFlags, pfInUpdate | pfInWhere);
    cds.Close();
    // Removes the fields added by hand, so that the next CreateDataSet makes them from the
    // definitions and the set ends up with the single column Z.
    cds.ClearFields();
    copied.Clear();
    copied.Add("Z", ftString, 4);
    cds.FieldDefs = copied;
    cds.CreateDataSet();
    ASSERT_EQ(cds.Data().Fields.size(), 1u);
    EXPECT_EQ(described(0).Name, "Z");
    EXPECT_EQ(described(0).Size, 4);

    // Reopened over the same columns, the fields are set back to what their definitions tell.
    const TDataPacket packet = cds.Data();
    cds.FieldByName("Z").ProviderFlags = pfInKey;
    cds.FieldByName("Z").Required = true;
    EXPECT_EQ(described(0).ProviderFlags, pfInKey);
    // The packet was taken before the flags were changed, so loading it must undo both settings
    // although the column is the same.
    cds.SetData(packet);
    EXPECT_EQ(described(0).ProviderFlags, pfInUpdate | pfInWhere);
    EXPECT_FALSE(described(0).Required);
}

TEST(DataSet, ADataFieldWrittenWhileCalculatingShowsItsValueWithoutEditing) {
    TClientDataSet cds;
    cds.AddField("ID", ftInteger);
    cds.AddField("ROTULO", ftString, fkData, 10);
    cds.AddField("MARCA", ftString, fkCalculated, 1);  // fields are calculated only with such a field
    cds.OnCalcFields = [](TDataSet& ds) {
        ds.FieldByName("ROTULO").SetAsString("item " + ds.FieldByName("ID").AsString());
    };
    cds.CreateDataSet();
    // Stores "x" in ROTULO, yet reading shows what the handler wrote over it, "item 7". That write
    // happens while calculating, so it neither opens an edit nor marks the row as modified.
    cds.AppendRecord({7, "x"});
    EXPECT_EQ(cds.FieldByName("ROTULO").AsString(), "item 7");
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_FALSE(cds.Modified());
}

TEST(DataSet, PersistentFieldMissingFromDataRaisesOnOpen) {
    TClientDataSet source;
    FillSample(source);
    TClientDataSet cds;
    cds.AddField("ID", ftInteger);
    cds.AddField("SOBRENOME", ftString, fkData, 20);
    // The data has no SOBRENOME to fill the field that was added by hand. Opening fails as a whole
    // and leaves the set closed, not open with a part of its fields.
    EXPECT_THROW(cds.SetData(source.Data()), EDatabaseError);
    EXPECT_FALSE(cds.Active());
}

TEST(DataSet, ControlsDisabledHoldBackNotifications) {
    TClientDataSet cds;
    FillSample(cds);
    TDataSource source;
    int dataChanges = 0;
    int stateChanges = 0;
    source.SetOnDataChange([&dataChanges](TDataSource&, TField*) { ++dataChanges; });
    source.OnStateChange = [&stateChanges](TDataSource&) { ++stateChanges; };
    source.SetDataSet(&cds);
    // Attaching to an open set may itself tell a state change, so the count starts anew. The count
    // of data changes is not reset: Next must then be the one call that was told.
    stateChanges = 0;
    cds.Next();
    EXPECT_EQ(dataChanges, 1);
    cds.DisableControls();
    EXPECT_TRUE(cds.ControlsDisabled());
    // Edit, write, post and scroll would each notify the source if controls were enabled; both
    // counts must stay where they were.
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("x");
    cds.Post();
    cds.Last();
    EXPECT_EQ(dataChanges, 1);
    EXPECT_EQ(stateChanges, 0);
    cds.EnableControls();
    // What was held back is made up for with one call of each kind, however many changes there
    // were. The state change is told even though the set is browsing again, just as before.
    EXPECT_EQ(dataChanges, 2);
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(source.State(), dsBrowse);
}

// The handlers of a source often capture locals of a scope that ends before the source does.
TEST(DataSource, DestroyingTheSourceRunsNoHandlerAndEmptiesItsLinks) {
    TClientDataSet cds;
    FillSample(cds);
    // Log and link live outside the block, so they can still be examined after the source inside
    // it is gone.
    QStringList calls;
    TFieldDataLink link;
    link.SetFieldName("NOME");
    {
        TDataSource source;
        source.OnStateChange = [&calls](TDataSource&) { calls << "state"; };
        source.SetOnDataChange([&calls](TDataSource&, TField*) { calls << "data"; });
        source.OnUpdateData = [&calls](TDataSource&) { calls << "update"; };
        source.SetDataSet(&cds);
        link.SetDataSource(&source);
        link.OnActiveChange = [&calls, &link] { calls << (link.Active() ? "link on" : "link off"); };
        // Drops what the setup logged, leaving just what happens when the source is destroyed at
        // the end of the block.
        calls.clear();
    }
    // The link is told that it lost its source, but none of the source's own three handlers ran,
    // though going inactive is a change of state.
    EXPECT_EQ(calls.join('|'), "link off");
    EXPECT_EQ(link.DataSource(), nullptr);
    cds.Next();  // the dataset no longer knows the source
    EXPECT_EQ(calls.join('|'), "link off");
}

namespace {
// A control that only counts the values written into the row it shows.
struct TWriteWatch : TDataLink {
    int writes = 0;
    void RecordChanged(TField* field) override { writes += field ? 1 : 0; }
};
}  // namespace

// A write is told to every source that shows the dataset's values, however the source came to
// show them or stopped, and to no other; a dataset that counted a source wrongly would pass the
// write by.
TEST(DataSource, FieldWritesReachTheSourcesThatShowValues) {
    TClientDataSet cds;
    FillSample(cds);
    TClientDataSet other;
    FillSample(other);
    // Held by pointer so that one of the steps can destroy it while the dataset and the second
    // source live on.
    auto source = std::make_unique<TDataSource>();
    TDataSource second;
    TWriteWatch watch;
    int handled = 0;
    int handledBySecond = 0;
    const auto handler = [&handled](TDataSource&, TField* field) { handled += field ? 1 : 0; };
    // A change to who is watching, with the number of calls a single field write must then cause
    // in each of the three places. Every step builds on the ones before it, so their order cannot
    // be changed freely.
    struct Step {
        const char* what;
        std::function<void()> change;
        int handled;
        int watched;
        int handledBySecond;
    };
    // Each way in or out of showing values is taken: through a handler, a link, enabling, the
    // choice of dataset and destruction. The step that disables the second source twice checks
    // that repeating a setting counts once, as a single enabling must be enough to bring the write
    // through.
    const Step steps[] = {
        {"handler set before the dataset",
         [&] {
             source->SetOnDataChange(handler);
             source->SetDataSet(&cds);
         },
         1, 0, 0},
        {"handler cleared", [&] { source->SetOnDataChange(nullptr); }, 0, 0, 0},
        {"a link joins", [&] { watch.SetDataSource(source.get()); }, 0, 1, 0},
        {"source disabled", [&] { source->SetEnabled(false); }, 0, 0, 0},
        {"enabled with the handler again",
         [&] {
             source->SetEnabled(true);
             source->SetOnDataChange(handler);
         },
         1, 1, 0},
        {"the link leaves, the handler stays", [&] { watch.SetDataSource(nullptr); }, 1, 0, 0},
        {"moved to another dataset", [&] { source->SetDataSet(&other); }, 0, 0, 0},
        {"back on the dataset", [&] { source->SetDataSet(&cds); }, 1, 0, 0},
        {"a second source shows the values",
         [&] {
             second.SetOnDataChange([&handledBySecond](TDataSource&, TField* f) { handledBySecond += f ? 1 : 0; });
             second.SetDataSet(&cds);
         },
         1, 0, 1},
        {"the first source destroyed", [&] { source.reset(); }, 0, 0, 1},
        {"the second disabled twice and enabled once",
         [&] {
             second.SetEnabled(false);
             second.SetEnabled(false);
             second.SetEnabled(true);
         },
         0, 0, 1},
    };
    for (const Step& step : steps) {
        step.change();
        // Zeroed after the change, because the change itself may notify; what remains is the
        // effect of the one write below.
        handled = handledBySecond = watch.writes = 0;
        cds.Edit();
        cds.FieldByName("NOME").SetAsString(QStringLiteral("x"));
        // Puts the row back, so the next step begins without a pending edit that a scroll or
        // another dataset could disturb.
        cds.Cancel();
        EXPECT_EQ(handled, step.handled) << step.what;
        EXPECT_EQ(watch.writes, step.watched) << step.what;
        EXPECT_EQ(handledBySecond, step.handledBySecond) << step.what;
    }
}

// A source outliving its dataset forgets it: setting it up again touches nothing gone.
TEST(DataSource, SourceOutlivingItsDatasetIsSetUpAgainSafely) {
    TDataSource source;
    {
        TClientDataSet cds;
        FillSample(cds);
        source.SetOnDataChange([](TDataSource&, TField*) {});
        source.SetDataSet(&cds);
    }
    // The dataset took itself out of the source when it was destroyed, so no stale address is left
    // behind.
    EXPECT_EQ(source.DataSet(), nullptr);
    // These calls would normally be passed on to the dataset; with none attached they must work on
    // the source alone.
    source.SetOnDataChange(nullptr);
    source.SetEnabled(false);
    TClientDataSet next;
    FillSample(next);
    int handled = 0;
    source.SetEnabled(true);
    source.SetOnDataChange([&handled](TDataSource&, TField* f) { handled += f ? 1 : 0; });
    source.SetDataSet(&next);
    next.Edit();
    next.FieldByName("NOME").SetAsString(QStringLiteral("y"));
    // Exactly one call: the settings changed while no dataset was attached must neither silence
    // the source nor make it count twice on the new one.
    EXPECT_EQ(handled, 1);
}

TEST(DataSet, FieldEvents) {
    TClientDataSet cds;
    FillSample(cds);
    TField& nome = cds.FieldByName("NOME");
    QStringList log;
    nome.OnValidate = [&log](TField& f) {
        log << "validate " + f.AsString();
        if (f.AsString() == "ruim") {
            throw EDatabaseError("recusado");
        }
    };
    nome.OnChange = [&log](TField& f) { log << "change " + f.AsString(); };
    // The flag tells the two readings apart: DisplayText asks with true and gets the brackets,
    // Text asks with false and gets the plain value. The handler reads the value through AsString,
    // which does not call it again.
    nome.OnGetText = [](TField& f, QString& text, bool display) {
        text = display ? "<" + f.AsString() + ">" : f.AsString();
    };
    // SetText goes through this handler, so "bom" is stored as "BOM" and the check and the change
    // event see the capitals. SetAsString does not come through here, which is why "ruim" reaches
    // the check in small letters.
    nome.OnSetText = [](TField& f, const QString& text) { f.SetAsString(text.toUpper()); };
    cds.Edit();
    nome.SetText("bom");
    EXPECT_THROW(nome.SetAsString("ruim"), EDatabaseError);
    EXPECT_EQ(nome.AsString(), "BOM");
    EXPECT_EQ(nome.DisplayText(), "<BOM>");
    EXPECT_EQ(nome.Text(), "BOM");
    EXPECT_EQ(log.join('|'), "validate BOM|change BOM|validate ruim");
}

TEST(DataSet, OnPostErrorDecidesWhatAFailedPostDoes) {
    TClientDataSet cds;
    DefineSample(cds);
    // Defined before the set is created; this key on ID is what makes a second row with the same
    // ID fail on Post.
    cds.IndexDefs.Add("PK", "ID", ixPrimary);
    cds.CreateDataSet();
    cds.AppendRecord({1, "a"});
    TDataAction answer = daAbort;
    int calls = 0;
    // The action set here decides how Post goes on. With daAbort it leaves through EAbort and the
    // row stays an insertion; with daRetry the row is posted again, which succeeds just because
    // the handler has changed the ID from 1 to 2.
    cds.OnPostError = [&](TDataSet& ds, EDatabaseError& e, TDataAction& action) {
        ++calls;
        EXPECT_EQ(e.Message(), "Key violation.");
        if (answer == daRetry) {
            ds.FieldByName("ID").SetAsInteger(2);  // corrected, then tried again
        }
        action = answer;
    };
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(1);
    EXPECT_THROW(cds.Post(), EAbort);
    EXPECT_EQ(cds.State(), dsInsert);
    answer = daRetry;
    cds.Post();
    // One call for each failed attempt: the corrected retry passed without asking again.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Column(cds, "ID"), "1,2");
}

// The quick null test agrees with QVariant's own on every kind a row or a parameter holds.
TEST(DataSet, QuickNullAndTypeTestsAgreeWithTheVariants) {
    QObject object;
    // Puts nulls that carry a type beside real values of the same type, such as a null double and
    // 0.0, as well as empty texts, null and set pointers, and a packet as a custom type. What
    // counts as null is not written down here but taken from QVariant in the loop.
    const QVariant values[] = {QVariant(),
                               QVariant(QMetaType::fromType<double>()),
                               QVariant(QMetaType::fromType<QString>()),
                               QVariant(QMetaType::fromType<qlonglong>()),
                               QVariant(0.0),
                               QVariant(qlonglong(0)),
                               QVariant(QString()),
                               QVariant(QString("x")),
                               QVariant(QByteArray()),
                               QVariant(false),
                               QVariant::fromValue(nullptr),
                               QVariant::fromValue(static_cast<QObject*>(nullptr)),
                               QVariant::fromValue(&object),
                               QVariant::fromValue(TDataPacket())};
    for (const QVariant& v : values) {
        // An empty variant has no type name, and building a text from a null pointer is not
        // allowed, so a name is put in its place.
        SCOPED_TRACE(v.metaType().name() ? v.metaType().name() : "invalid");
        EXPECT_EQ(IsNullValue(v), !v.isValid() || v.isNull());
        const int registered = v.typeId();  // registers a custom type on first ask
        EXPECT_EQ(TypeOf(v), registered);
    }
}
